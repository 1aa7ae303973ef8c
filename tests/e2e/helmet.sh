#!/bin/bash
# What a pilot reads in the cockpit, from headless runs on the demo tree with
# frames saved where it matters, at 320x240 and at 640x480:
# - on the pad, in the cockpit view with the panel: the helmet's time to go
#   to the waypoint 5.7 km off, at rest, reads 99:59, its height above
#   ground 0; in a climb the time is minutes and the height reads in feet;
# - without the panel (the look-ahead view F2 and the TADS view F3) the top
#   of the helmet symbology is there: the heading tape and the mode word;
# - night vision (N) leaves the attitude indicator's sky its daylight blue;
# - CAMP002 flies the one-display cockpit: the radar-warning scope and the
#   engine bars where the second display would be;
# - every lesson's instruction, walked through step by step with the skip
#   key, with the panel and without it (F2), reads clearly over whatever lies
#   behind it;
# - after a bank to the right, the TADS view's sight raised (F3, KP8): every
#   pitch ladder number stands by its rung (a line near it or towards its
#   rung, laddernumbers.py); a number whose rung lay beyond the window stood
#   alone and read as one of the texts beside it ("45" before "76%", on the
#   heading tape's row as a heading).
# The runs come first; one reader then checks all their frames.
# Usage: helmet.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" helmet
src=$(cd "$2" && pwd)

# The screen size of flight (zq.ini) and of tutor (tut.ini).
size() {
    sed -i "s/^XResVideoMode=.*/XResVideoMode=$1/; s/^YResVideoMode=.*/YResVideoMode=$2/" \
        "$work/demo/bin/zq.ini" "$work/demo/bin/tut.ini"
}
# run NAME KIN EVERY EXPECTED-EXIT kn-arguments...: frames into $work/NAME
run() {
    local name=$1 kin=$2 every=$3 expected=$4 rc
    shift 4
    mkdir -p "$work/$name"
    KN_INPUT="$kin" KN_FRAMES="$work/$name" KN_FRAME_EVERY="$every" timeout 300 "$bin/kn" --tree "$work/demo" "$@" \
        > "$work/$name.out" 2>&1
    rc=$?
    [[ " $expected " == *" $rc "* ]] || fail "$name ($*) exited with $rc: $(tail -3 "$work/$name.out")"
}

# The bank and the sight raised, after frame 450 of both CAMP001 flights:
# the stick right for 40 frames, then F3 and KP8 for 40 (the sight 30
# degrees up and more); the ladder judged from frame 520 to 640.
cat > "$work/bank.kin" << 'KIN'
frame 455  key down Right
frame 495  key up Right
frame 500  key tap F3
frame 505  key down KP8
frame 545  key up KP8
frame 651  quit
KIN
# CAMP001 at 320x240, a frame every 10: engines at 5, F1 brings the panel;
# 100 on the pad (the route's first point is the pad, its second 5.7 km
# off); 150 with night vision; 200 in F2; 250 in F3; collective 90 % at 270
# once the rotor is up; 450 in the climb; then the bank.
cat > "$work/fly.kin" << 'KIN'
frame 5    key tap E
frame 10   key tap F1
frame 120  key tap N
frame 160  key tap N
frame 170  key tap F2
frame 220  key tap F3
frame 260  key tap F1
frame 270  key down LCtrl
+0         key tap 9
+0         key up LCtrl
KIN
cat "$work/bank.kin" >> "$work/fly.kin"
size 320 240
KN_TRACE="$work/small.trace" run small "$work/fly.kin" 10 4 --mission CAMP001
# CAMP002: the engines running for 10 s, the panel shown.
printf 'frame 5 key tap E\nframe 10 key tap F1\nframe 201 quit\n' > "$work/one.kin"
run one "$work/one.kin" 100 4 --mission CAMP002
# CAMP001 at 640x480, a frame every 20: 80 in F2, 100 in F3, 140 back in
# the cockpit view with the panel (the engines started at 5, the helicopter
# still on the pad); the lift-off at 270, the climb and the bank.
printf 'frame 5 key tap E\nframe 60 key tap F2\nframe 90 key tap F3\nframe 110 key tap F1\n' > "$work/big.kin"
printf 'frame 270 key down LCtrl\n+0 key tap 9\n+0 key up LCtrl\n' >> "$work/big.kin"
cat "$work/bank.kin" >> "$work/big.kin"
size 640 480
KN_TRACE="$work/big.trace" run big "$work/big.kin" 20 4 --mission CAMP001
# The lessons: Alt+Scroll Lock skips a step every 30 frames; a frame every 16.
for i in $(seq 1 15); do printf 'frame %d key down LAlt\n+0 key tap ScrollLock\n+2 key up LAlt\n' $((30 * i)); done \
    > "$work/skip.kin"
printf 'frame 481 quit\n' >> "$work/skip.kin"
# The same with the panel off (F2) at the start.
{ echo "frame 2 key tap F2"; cat "$work/skip.kin"; } > "$work/skipf2.kin"
for s in 320x240 640x480; do
    size "${s%x*}" "${s#*x}"
    for n in 1 2 3 4; do run "tut$n-$s" "$work/skip.kin" 16 "3 4" --tutor --mission "TUT0$n"; done
    for n in 2 3 4; do run "tut$n-$s-f2" "$work/skipf2.kin" 16 "3 4" --tutor --mission "TUT0$n"; done
done
# Last (its flight leaves the helicopter it flew in the tree's CNTRL.DAT):
# CAMP001 at 320x240 once more, a frame every 4: lifted at 70 % power and
# nosed down, a short bank right (to some 7 degrees), then F3 and the sight
# raised: by frame 596 the "-30" stands by "HELLFIRE", whose band cut its
# dashed rung down to a few pixels.
printf '%s\n' 'frame 5 key tap E' 'frame 260 key down LCtrl' '+0 key tap 7' '+0 key up LCtrl' 'frame 280 key down Up' \
    'frame 320 key up Up' 'frame 330 key down Right' 'frame 345 key up Right' 'frame 372 key tap F3' \
    'frame 380 key down KP8' 'frame 560 key up KP8' 'frame 570 key down KP2' 'frame 621 quit' > "$work/cut.kin"
size 320 240
KN_TRACE="$work/cut.trace" run cut "$work/cut.kin" 4 "3 4" --mission CAMP001

python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import glob, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, match, read
src, work = sys.argv[1], sys.argv[2]
tiny, std8 = glyphs(src, "tiny"), glyphs(src, "std8")
bad = []

def frame(run, n):
    return Frame("%s/%s/frame%06d.bmp" % (work, run, n))

def expect(what, run, n, x, y, font, text):
    got = read(frame(run, n), font, x, y, len(text))
    if got != text: bad.append("%s: read '%s', expected '%s'" % (what, got, text))
    return got

# The helmet's texts, relative to the view centre: (160, 70) with the panel,
# (160, 136) without; doubled at 640x480. Time to go (48, 21), waypoint
# (48, 14), height (48, -2), the mode word (-60, -45).
expect("waypoint on the pad", "small", 100, 208, 84, tiny, "W02")
expect("time to go on the pad", "small", 100, 208, 91, tiny, "99:59")
expect("height on the pad", "small", 100, 208, 68, tiny, "   0")
togo = read(frame("small", 450), tiny, 208, 91, 5)
if not (len(togo) == 5 and togo[2] == ":" and togo.replace(":", "").isdigit() and togo != "99:59"):
    bad.append("time to go in the climb reads '%s'" % togo)
climb = read(frame("small", 450), tiny, 208, 68, 4)
if not (climb.strip().isdigit() and 20 <= int(climb) <= 1420):
    bad.append("height in the climb reads '%s', expected feet from 20 to 1420" % climb)
for n in (200, 250):
    expect("mode word without the panel (frame %d)" % n, "small", n, 100, 91, tiny, "TRANS")
    f = frame("small", n)
    tape = sum(f.at(x, y) == 240 for x in range(130, 191) for y in range(67, 80))
    if tape < 20: bad.append("no heading tape without the panel (frame %d)" % n)
expect("time to go on the pad at 640x480", "big", 140, 416, 182, std8, "99:59")
for n in (80, 100):
    expect("mode word without the panel at 640x480 (frame %d)" % n, "big", n, 200, 182, std8, "TRANS")

# The attitude indicator's sky (above its centre, 160 192) by day and with
# night vision: the panel's copy of its colour, as blue as by day.
def rgb(f, i):
    blue, green, red = f.pal[i]
    return red, green, blue
day, night = frame("small", 100), frame("small", 150)
di, ni = day.at(160, 184), night.at(160, 184)
d, n = rgb(day, di), rgb(night, ni)
if not (ni == di + 32 and d[:2] == n[:2] and 0 <= n[2] - d[2] <= 8):
    bad.append("night vision changed the attitude indicator's sky: day %d %s, night %d %s" % (di, d, ni, n))

# CAMP002: the scope (centre 268, 186): its black face, the cross in the
# dark green; six bars 10 pixels apart from x 240, feet at y 234, the
# running engines' temperatures and turbine speeds standing; no second MFD.
one = frame("one", 200)
if one.at(258, 183) != 193: bad.append("CAMP002: no radar-warning scope face (%d)" % one.at(258, 183))
if one.at(268, 181) != 244: bad.append("CAMP002: no radar-warning scope cross (%d)" % one.at(268, 181))
bars = [sum(1 for y in range(212, 235) if one.at(240 + 10 * i, y) not in (193, 198)) for i in range(6)]
if min(bars) < 1 or min(bars[2:]) < 5: bad.append("CAMP002: engine bars %s" % bars)
if 246 <= one.at(268, 220) <= 255: bad.append("CAMP002: a second display is drawn")

# The lessons. The text of a step is centred on the screen's middle row, or
# for a highlight step 40 rows from the top or the bottom (away from what it
# frames): one to three lines of the screen font (the small one at 320x240,
# the 8-pixel one at 640x480; the first lesson's pictures show at 640x480),
# a line's height apart. It is drawn in the palette's nearest to white over
# a black backing wherever it lands (the panel, the helmet symbology, a
# picture): a readable line is one whose rows, over the text and a pixel
# around it, hold its glyphs and one backing colour and nothing else, with a
# contrast of at least 7 between the two.
def luminance(rgb):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b

def lines_at(f, table, mid, n, ink, pal):
    height = table[1]
    line = height + 1
    half = (n + 2) * line // 2
    texts = []
    for top in [mid - half + line * (k + 1) for k in range(n)]:
        xs = [x for y in range(top, top + height) for x, c in enumerate(f.row(y)) if c == ink]
        if not xs:
            return None
        first, last = min(xs), max(xs)
        for start in range(first - 3, first + 1):
            x, text = start, ""
            while x <= last:
                ch = match(f, table, x, top, ink)
                if ch is None:
                    break
                text += ch
                x += table[0][ch][0]
            if x > last:
                break
        else:
            return None
        around = {f.at(c, r) for c in range(start - 1, x) for r in range(top - 1, top + height + 1)} - {ink}
        if len(around) != 1:
            return None
        back = around.pop()
        lo, hi = sorted((luminance(pal[back]), luminance(pal[ink])))
        if (hi + 0.05) / (lo + 0.05) < 7:
            return None
        texts.append(text.strip())
    return texts

for size in ("320x240", "640x480"):
    for run in ["tut%d-%s" % (n, size) for n in (1, 2, 3, 4)] + ["tut%d-%s-f2" % (n, size) for n in (2, 3, 4)]:
        shown, near, helmet = 0, set(), 0
        for path in sorted(glob.glob("%s/%s/frame*.bmp" % (work, run))):
            f = Frame(path)
            height = abs(f.h)
            table = tiny if height == 240 else std8
            # The helmet's top: above the panel, or in the middle without it.
            band = range(height // 4, height // 2) if run.endswith("f2") else range(0, height // 4)
            helmet += any(240 in f.row(y) for y in band)
            pal = [c[::-1] for c in f.pal]
            white = [sum((255 - v) ** 2 for v in pal[i]) for i in range(256)]
            inks = [i for i in range(256) if white[i] == min(white)]
            for mid in (height // 2, height - 40, 40):
                if any(lines_at(f, table, mid, n, ink, pal) for n in (1, 2, 3) for ink in inks):
                    shown += 1
                    near.add(mid)
                    break
        if shown < 5: bad.append("%s: an instruction was read in only %d frames" % (run, shown))
        # The fourth lesson's route readouts are framed above the middle: their
        # text stands at the bottom, over the panel (or the view without it).
        if run.startswith("tut4") and height - 40 not in near:
            bad.append("%s: the highlight step's text was not read at row %d" % (run, height - 40))
        # The first lesson shows pictures and no world: its helmet only in passing.
        if helmet < 5 and not run.startswith("tut1"): bad.append("%s: the helmet was shown in only %d frames" % (run, helmet))

# The pitch ladder's numbers after the bank, the sight raised: each by its
# rung (the ladder turned by the player's roll from the state trace, its
# field 8 by the frame shown, field 34), and some shown (the 30s stand beside
# the view's middle).
from laddernumbers import numbers
for run, font, frames in (("small", tiny, range(520, 641, 20)), ("big", std8, range(520, 641, 20)),
                          ("cut", tiny, range(380, 621, 4))):
    shown = 0
    roll = {int(f[33]): float(f[7]) for f in (line.split() for line in open("%s/%s.trace" % (work, run)))}
    for n in frames:
        for text, x, y, alone in numbers(frame(run, n), font, 136, roll.get(n, 0.0)):
            shown += 1
            if alone: bad.append("%s frame %d: the ladder number '%s' at %d %d stands without its rung" % (run, n, text, x, y))
    if shown < 7: bad.append("%s: only %d ladder numbers read after the bank" % (run, shown))

for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "helmet: ok"
