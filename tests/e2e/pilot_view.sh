#!/bin/bash
# What the pilot sees, headless on the demo tree at 320x240 (the helmet also
# at 640x480), one row of the table below a check:
# - smoke over the sky reads as smoke, not as blue, by day, at dusk and at
#   night: the death view of a helicopter lost on its pad (CAMP002 shot down
#   by day; CAMP003 crashed at dusk, and crashed in a copy of CAMP003 whose
#   light starts at its darkest), each flown again in a copy of its tree
#   whose smoke leaves the background (the same flight and frames but for
#   the smoke's colours). Where that frame shows the sky (entries 224..239)
#   and the frame with the smoke differs, the smoke's colour (in that
#   frame's palette) is no bluer than the sky behind it or than a grey:
#   blue's lead over the mean of red and green,
#   doubled, stands at most one 6-bit step (8) above the sky's or 0 (smoke
#   over a clear day came out in deeper blues than the sky beside it);
#   at dusk and night no more green either: no smoke pixel over the sky
#   stands more than three 6-bit steps (12) greener than both the sky behind
#   and a grey (over the dusk's dark purple zenith smoke was drawn in
#   (12,28,4), thousands of pixels a flight); the explosion of the crash at
#   dusk and at night keeps a white-hot core (its brightest pixel at least
#   210 bright, red and green at least 200) and a hot ball (60 pixels or
#   more of bright red ahead of green ahead of blue): the dusk fade dulled
#   the core to (170,146,101) and (138,109,60) and the ball to ochre (5 and
#   0 hot pixels) (judged over the death view's first 8 frames: the core's
#   white flickers in and out with the dither and lasts some 7 frames);
# - the death view after the shoot-down on the pad shows the wreck: its
#   frames differ from the same flight's with the player's model removed;
# - shot down in the air (CAMP002 in the hover hold some 60 m over the pad),
#   the wreck falls: it lies on the ground (under 3 m up, crashed) for the
#   last 4 s of the death view, and the view's camera then looks at it there
#   from close by; it hung where it was hit, the hover hold still flying it;
# - the helmet's texts on the pad stand clear of its symbols: each reads
#   glyph by glyph, and the ring of one unit around it holds no symbology
#   (the flight path symbol, where it rests on the ground, covered the
#   weapon's name); the same in the F2 view while the look turns from level
#   to 50 degrees up, the pitch ladder passing the texts (its "30" stood on
#   "LOBL LAUNCH" and its rung on "TADS ACQ" at 34 degrees up); and on the
#   autopilot's route, where "AP" stood on "NAV"; there, the time compressed
#   with T, "2X", "4X" and "8X" read over AP in the cockpit view and the
#   TADS view, and none at 1X (the helmet showed the mission file's factor,
#   never T's); in a 60-degree bank with
#   the F2 look turning up, the texts read clear and no pitch ladder label
#   has other symbology within a unit of it ("30" stood on the S of
#   "TADS ACQ", "-45" on the altitude tape's ticks); looking straight up, over
#   the zenith's dithered blues, each word's dark edge is whole (every pixel
#   beside its letters black) or absent: it broke into dots;
# - the engine page's bars stay under their names at both sizes while the
#   engines start on CAMP001's pad (the temperatures run above 100, past
#   the scale, and their bars reached into the labels T1 and T2); the
#   column right of the 640x480 page is the panel's;
# - on the pad, the TSD's titles (its top rows' text) have only black round
#   them: the route lines ran through them;
# - the mouse pointer, resting by the left MFD's top-left corner, keeps two
#   units off the page's title (it touched it in every frame).
# Usage: pilot_view.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" pilotview
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "pilot view: skipped: no python3"; exit 77; }

sed -i 's/^DeathCam=0/DeathCam=1/; s/^FullOnFlightModel=0/FullOnFlightModel=1/' "$work/demo/bin/zq.ini"
grep -q "^DeathCam=1" "$work/demo/bin/zq.ini" || fail "no DeathCam in zq.ini"
# The night: CAMP003's light (ENVI's first fade level, after five longs and
# the sky palette) starts at the level it fades to.
cp -r "$work/demo" "$work/night"
python3 - "$(find "$work/night" -iname CAMP003.IFF | head -1)" << 'P' || fail "CAMP003.IFF has no ENVI chunk to darken"
import sys
path = sys.argv[1]
b = bytearray(open(path, "rb").read())
at = b.index(b"ENVI") + 8 + 5 * 4 + 1
assert b[at] == 10 and b[at + 10] == 24
b[at] = 24
open(path, "wb").write(bytes(b))
P
for t in demo night; do
    cp -r "$work/$t" "$work/$t-clear"
    timeout 60 python3 "$src/tests/e2e/tools/smokemaps.py" "$(find "$work/$t-clear" -iname demo.mdf | head -1)" clear ||
        fail "$t: the smoke mappings were not found"
done
cp -r "$work/demo" "$work/demo-bare"
sed -i 's/^MaxBitmaps=.*/MaxBitmaps=0/' "$work/demo-bare/bin/zq.ini"
cp -r "$work/demo-bare" "$work/nomodel"
no_model "$work/nomodel" AHBASIC0 WRKHELI0

# CAMP002 left alone until the gunships destroy it on the pad; CAMP003
# lifted off and dropped back onto the pad from some 50 m.
printf 'frame 2600 quit\n' > "$work/idle.kin"
printf '%s\n' "frame 5 key tap E" "frame 270 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" \
    "frame 420 key down LCtrl" "+1 key tap 1" "+1 key up LCtrl" "frame 700 quit" > "$work/crash.kin"
# fly NAME TREE KIN MISSION...: frames every 10 (or every $EVERY) into
# $work/NAME, the trace in $work/NAME.trace; the flight ends with the death
# view (exit 3).
fly() {
    local name=$1 tree=$2 kin=$3 rc
    shift 3
    mkdir -p "$work/$name"
    KN_INPUT="$kin" KN_TRACE="$work/$name.trace" KN_FRAMES="$work/$name" KN_FRAME_EVERY="${EVERY:-10}" timeout 120 \
        "$bin/kn" --tree "$work/$tree" --mission "$@" > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 3 ] || fail "$name: kn exited with $rc: $(tail -3 "$work/$name.out")"
}
fly day demo "$work/idle.kin" CAMP002
fly day-clear demo-clear "$work/idle.kin" CAMP002
fly day-bare demo-bare "$work/idle.kin" CAMP002
fly wreck-none nomodel "$work/idle.kin" CAMP002
# CAMP002 climbing off the pad on 90 % collective into the hover hold, which
# the gunships shoot down.
printf '%s\n' "frame 5 key tap E" "frame 270 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" \
    "frame 450 key tap H" "frame 3000 quit" > "$work/shot.kin"
fly shot demo-bare "$work/shot.kin" CAMP002
for t in demo night; do
    n=$([ "$t" = demo ] && echo dusk || echo night)
    fly "$n" "$t" "$work/crash.kin" CAMP003 --variant radar
    fly "$n-clear" "$t-clear" "$work/crash.kin" CAMP003 --variant radar
    # The fire's first frames, every one: its white-hot core lasts only a few.
    EVERY=1 fly "$n-fire" "$t" "$work/crash.kin" CAMP003 --variant radar
done

# The helmet on CAMP001's pad, with the panel (F1) and without.
printf 'frame 5 key tap E\nframe 40 key tap F1\nframe 61 quit\n' > "$work/pad.kin"
fly_sizes pad- "$work/pad.kin" 30 --tree "$work/demo" --mission CAMP001
# The helmet in the F2 view while the look turns up (keypad 8 held) from
# level to straight up: the pitch ladder's labels and rungs pass the texts.
printf 'frame 10 key tap E\nframe 60 key tap F2\nframe 80 key down KP8\nframe 140 key up KP8\nframe 161 quit\n' \
    > "$work/look.kin"
fly_sizes look- "$work/look.kin" 2 --tree "$work/demo" --mission CAMP001
# A 60-degree bank to the right (the stick held over in forward flight), the
# look in the F2 view turning up from frame 380 while the bank holds: the
# pitch ladder's labels pass the texts and the tapes, turned with the bank.
printf '%s\n' 'frame 5 key tap E' 'frame 260 key down LCtrl' '+0 key tap 7' '+0 key up LCtrl' 'frame 280 key down Up' \
    'frame 320 key up Up' 'frame 330 key down Right' 'frame 370 key tap F2' 'frame 380 key down KP8' \
    'frame 420 key up KP8' 'frame 430 key up Right' 'frame 431 quit' > "$work/bank.kin"
fly_sizes bank- "$work/bank.kin" 8 --tree "$work/demo" --mission CAMP001
# The autopilot's route after the lift-off (the helmet shows AP over NAV);
# then T three times, the world 2, 4 and 8 times as fast (frames 1020, 1040,
# 1060), the TADS view (F3) at 8X (1080), T once more back to 1X (1100) and
# again to 2X (1120).
printf '%s\n' 'frame 10 key tap E' 'frame 400 key down LCtrl' '+1 key tap 9' '+1 key up LCtrl' \
    'frame 700 key down LShift' '+1 key tap A' '+1 key up LShift' 'frame 1005 key tap T' 'frame 1025 key tap T' \
    'frame 1045 key tap T' 'frame 1065 key tap F3' 'frame 1085 key tap T' 'frame 1105 key tap T' 'frame 1121 quit' \
    > "$work/route.kin"
fly_sizes route- "$work/route.kin" 20 --tree "$work/demo" --mission CAMP001
# The engine page on the right MFD while the engines start.
printf 'frame 5 key tap E\nframe 40 key tap F1\nframe 41 key tap 0x34\nframe 151 quit\n' > "$work/engine.kin"
fly_sizes engine- "$work/engine.kin" 10 --tree "$work/demo" --mission CAMP001 --variant radar
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import glob, math, os, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from bmpframe import frame
from helmettext import Frame, glyphs, read
from dusk_kills import death_view, fire, fire_judged, hue
src, work = sys.argv[1], sys.argv[2]
bad = []


def death_frames(name):
    """{camera: [frame paths]} of the run's death view (view 10) as saved."""
    out = {}
    for line in open("%s/%s.trace" % (work, name)):
        f = line.split()
        path = "%s/%s/frame%06d.bmp" % (work, name, int(f[33]))
        if f[14] == "10" and os.path.exists(path):
            out.setdefault(tuple(f[15:18] + f[27:30]), []).append(path)
    return out


def blue(c):
    b, g, r = c[:3]
    return 2 * b - r - g


def smoke(name):
    shown = [p for paths in death_frames(name).values() for p in paths]
    if not shown:
        return ["%s: no death view" % name]
    judged, worst, out = 0, None, []
    for path in shown:
        clear = "%s/%s-clear/%s" % (work, name, os.path.basename(path))
        if not os.path.exists(clear):
            out.append("%s: no frame %s of the flight without the smoke's colours" % (name, os.path.basename(path)))
            continue
        _, _, back, _ = frame(clear)
        w, h, rows, pal = frame(path)
        for y in range(h):
            for x in range(w):
                s, k = rows[y][x], back[y][x]
                if s == k or not 224 <= k <= 239:
                    continue
                judged += 1
                over = blue(pal[s]) - max(blue(pal[k]), 0)
                if worst is None or over > worst[0]:
                    worst = (over, os.path.basename(path), x, y, pal[s][::-1], pal[k][::-1])
    print("%s: %d smoke pixels over the sky; the bluest stands %s over the sky or a grey" % (name, judged, worst))
    if judged < 200:
        out.append("%s: only %d pixels of smoke over the sky to judge" % (name, judged))
    elif worst[0] > 8:
        out.append("%s: smoke over the sky is bluer than the sky behind it: %s at (%d, %d) shows %s over %s" %
                   (name, worst[1], worst[2], worst[3], worst[4], worst[5]))
    return out


def wreck():
    shown, none = death_frames("day-bare"), death_frames("wreck-none")
    cameras = [c for c in shown if c in none]
    if not cameras:
        return ["wreck: no death view from the same camera with and without the model"]
    a, b = Frame(shown[cameras[0]][-1]), Frame(none[cameras[0]][-1])
    differ = sum(1 for y in range(a.h) for x in range(a.w) if a.at(x, y) != b.at(x, y))
    print("wreck: %d pixels of the death view show the helicopter" % differ)
    return [] if differ >= 100 else ["wreck: the death view on the pad shows no wreck (%d pixels)" % differ]


def shot_down():
    rows = [line.split() for line in open("%s/shot.trace" % work)]
    dead = [f for f in rows if f[14] == "10"]
    if not dead:
        return ["shot down: no death view"]
    hit, end = dead[0], rows[-1]
    down = [f for f in dead if int(f[35]) < 3 * 128 and f[12] == "3"]
    print("shot down: hit %s m up at frame %s; down from frame %s; at the end %s m up, ground %s, frame %s" %
          (int(hit[35]) // 128, hit[0], down[0][0] if down else "-", int(end[35]) // 128, end[12], end[0]))
    if int(hit[35]) < 40 * 128:
        return ["shot down: hit only %d m up, not in the air" % (int(hit[35]) // 128)]
    if not down or down[-1] is not end:
        return ["shot down: the wreck is %.1f m up at the end, not on the ground" % (int(end[35]) / 128)]
    if int(end[0]) - int(down[0][0]) < 80:
        return ["shot down: the wreck lay on the ground only %d frames before the end" % (int(end[0]) - int(down[0][0]))]
    # The view's camera looks at the wreck where it lies, from close by.
    x, y, z, cx, cy, cz = (int(v) for v in end[2:5] + end[15:18])
    dx, dy, dz = x - cx, y - cy, z - cz
    far = math.sqrt(dx * dx + dy * dy + dz * dz) / 128
    bearing = math.degrees(math.atan2(dx, dy)) % 360
    below = -math.degrees(math.atan2(dz, math.hypot(dx, dy)))
    off = max(abs((bearing - float(end[27]) + 180) % 360 - 180), abs(below - float(end[28])))
    print("shot down: at the end the view's camera stands %.0f m from the wreck, %.1f degrees off it" % (far, off))
    if far > 100 or off > 5:
        return ["shot down: the death view does not look at the wreck on the ground (%.0f m away, %.1f degrees off)" %
                (far, off)]
    return []


def helmet(size, name, flight="pad", texts=("TRANS", "TADS ACQ", "HELLFIRE", "LOBL LAUNCH", "SAFE"), edge=False,
           absent=()):
    """Each text reads and no symbology touches it; with edge, each word's
    dark edge (the pixels beside its letters) is whole or absent; none of
    the texts `absent` reads."""
    f = Frame("%s/%s-%s/frame%06d.bmp" % (work, flight, size, name))
    font = glyphs(src, "tiny" if f.w == 320 else "std8")
    k = f.w // 320
    out = []
    # A text's first letter has ink within two pixels of its cell's top left.
    starts = {(x - dx, y - dy) for y in range(f.h) for x in range(f.w) if f.at(x, y) == 240
              for dx in range(3) for dy in range(3)}
    first = {}
    for x, y in sorted(starts, key=lambda p: (p[1], p[0])):
        first.setdefault(read(f, font, x, y, 2), []).append((x, y))
    for text in absent:
        if any(read(f, font, p[0], p[1], len(text)) == text for p in first.get(text[:2], [])):
            out.append("%s frame %s: '%s' shows" % (size, name, text))
    for text in texts:
        at = [p for p in first.get(text[:2], []) if read(f, font, p[0], p[1], len(text)) == text]
        what = "%s frame %s: '%s'" % (size, name, text)
        if not at:
            out.append(what + " does not read")
            continue
        x, y = at[0]
        width = sum(font[0][c][0] for c in text) - 1
        ring = [(xx, yy) for yy in range(y - k, y + font[1] + k) for xx in range(x - k, x + width + k)
                if not (x <= xx < x + width and y <= yy < y + font[1]) and f.at(xx, yy) == 240]
        if ring:
            out.append("%s at (%d, %d): %d pixels of symbology touch it" % (what, x, y, len(ring)))
        left = x
        for word in text.split(" ") if edge else ():
            right = left + sum(font[0][c][0] for c in word) - 1
            ink = {(xx, yy) for yy in range(y, y + font[1]) for xx in range(left, right) if f.at(xx, yy) == 240}
            beside = {(xx + dx, yy + dy) for xx, yy in ink for dx in (-1, 0, 1) for dy in (-1, 0, 1)} - ink
            dark = [p for p in beside if max(f.pal[f.at(*p)][:3]) == 0]
            if dark and len(dark) < len(beside):
                out.append("%s: the word '%s' has a broken dark edge: %d of the %d pixels beside it black" %
                           (what, word, len(dark), len(beside)))
            left = right + 1 + font[0][" "][0]
    return out


def ladder_labels(size, name, flight):
    """The pitch ladder's labels (upright numbers at the rungs' ends) that
    show: each reads whole with no other symbology in the unit round it."""
    f = Frame("%s/%s-%s/frame%06d.bmp" % (work, flight, size, name))
    font = glyphs(src, "tiny" if f.w == 320 else "std8")
    k = f.w // 320
    labels = ("30", "-30", "45", "-45", "60", "-60", "75", "-75")
    ink = [(x, y) for y in range(f.h) for x in range(f.w) if f.at(x, y) == 240]
    starts = {(x - dx, y - dy) for x, y in ink for dx in range(3) for dy in range(3)}
    out, seen = [], 0
    for x, y in sorted(starts, key=lambda p: (p[1], p[0])):
        first = read(f, font, x, y, 1)
        for text in (t for t in labels if t[0] == first):
            if read(f, font, x, y, len(text)) != text:
                continue
            width = sum(font[0][c][0] for c in text) - 1
            # A number of its own: no letter reads in the cell after it or
            # in one before it (not a part of a longer text).
            after = read(f, font, x + width + 1, y, 1)
            before = [c for c, (a, _) in font[0].items() if c != " " and read(f, font, x - a, y, 1) == c]
            if (after != " " and after[-1:] != "?") or before:
                continue
            seen += 1
            ring = [(xx, yy) for yy in range(y - k, y + font[1] + k) for xx in range(x - k, x + width + k)
                    if not (x <= xx < x + width and y <= yy < y + font[1]) and f.at(xx, yy) == 240]
            if ring:
                out.append("%s frame %s: the ladder's '%s' at (%d, %d) touches %d pixels of other symbology" %
                           (size, name, text, x, y, len(ring)))
    return out, seen


def engine(size):
    """Over the frames of the engine page: no bar pixel (the green) above the
    labels' lowest row or beside a label pixel."""
    out, seen = [], 0
    for path in sorted(glob.glob("%s/engine-%s/frame*.bmp" % (work, size)))[5:]:
        f = Frame(path)
        k = f.w // 320
        x0, y0 = 232 * k, 167 * k
        label = [(x, y) for y in range(25 * k) for x in range(70 * k) if f.at(x0 + x, y0 + y) not in (0, 240, 249)]
        if not label:
            out.append("%s: %s shows no engine labels" % (size, os.path.basename(path)))
            continue
        seen += 1
        low = max(y for _, y in label)
        near = {(x + dx, y + dy) for x, y in label for dx in range(-k, k + 1) for dy in range(-k, k + 1)}
        bar = [(x, y) for y in range(low + k + 1) for x in range(70 * k)
               if f.at(x0 + x, y0 + y) == 240 and (y <= low or (x, y) in near)]
        if bar:
            out.append("%s: %s: %d bar pixels touch the labels, the first at %s" %
                       (size, os.path.basename(path), len(bar), bar[0]))
    print("engine page %s: %d frames judged" % (size, seen))
    return out


def tsd_titles(size):
    """The TSD on the right MFD: no pixel but the text's green and black
    within one unit of its titles' text."""
    f = Frame("%s/pad-%s/frame%06d.bmp" % (work, size, 60))
    k = f.w // 320
    x0, y0 = 232 * k, 167 * k
    text = [(x, y) for y in range(12 * k) for x in range(70 * k) if f.at(x0 + x, y0 + y) == 240]
    touch = {(x + dx, y + dy) for x, y in text for dx in range(-k, k + 1) for dy in range(-k, k + 1)
             if f.at(x0 + x + dx, y0 + y + dy) not in (0, 240)}
    print("TSD %s: %d pixels of title text" % (size, len(text)))
    if len(text) < 40:
        return ["%s: the TSD shows %d pixels of title text" % (size, len(text))]
    return ["%s: %d pixels of the TSD's lines touch its titles, as at %s" % (size, len(touch), sorted(touch)[0])] \
        if touch else []


def pointer(size):
    """The left MFD's corner on the pad: the pointer (white) there, and none
    of it within two units of the title's text."""
    f = Frame("%s/pad-%s/frame%06d.bmp" % (work, size, 60))
    k = f.w // 320
    x0, y0 = 16 * k, 167 * k
    area = [(x, y) for y in range(-4 * k, 16 * k) for x in range(-4 * k, 40 * k)]
    white = {p for p in area if min(f.pal[f.at(x0 + p[0], y0 + p[1])]) >= 240}
    text = [p for p in area if p[1] < 8 * k and f.at(x0 + p[0], y0 + p[1]) == 240]
    near = [(x + dx, y + dy) for x, y in text for dx in range(-2 * k, 2 * k + 1) for dy in range(-2 * k, 2 * k + 1)
            if (x + dx, y + dy) in white]
    print("pointer %s: %d white pixels, %d pixels of title text, %d near it" % (size, len(white), len(text), len(near)))
    if len(white) < 5 or len(text) < 20:
        return ["%s: no pointer (%d) or no title (%d) at the left MFD's corner" % (size, len(white), len(text))]
    return ["%s: the pointer touches the left MFD's title at %s" % (size, near[0])] if near else []


for n in ("day", "dusk", "night"):
    bad += smoke(n)
for n in ("dusk", "night"):
    shown = death_view("%s/%s.trace" % (work, n), "%s/%s" % (work, n))
    core, bright, hot = fire(death_view("%s/%s-fire.trace" % (work, n), "%s/%s-fire" % (work, n))[:8])
    clear = ["%s/%s-clear/%s" % (work, n, os.path.basename(p)) for p in shown]
    judged, off, worst = hue([(p, c) for p, c in zip(shown, clear) if os.path.exists(c)])
    print("%s: the explosion's core %s (brightness %.0f), %d hot pixels; %d pixels of smoke over the sky, "
          "%d greener than the sky and a grey (worst %s)" % (n, core, bright, hot, judged, off, worst))
    bad += ["%s: %s" % (n, b) for b in fire_judged(core, bright, hot)]
    if off:
        bad.append("%s: %d pixels of smoke over the sky greener than the sky and a grey, worst %s" % (n, off, worst))
bad += wreck()
bad += shot_down()
for s in ("320x240", "640x480"):
    for n in (30, 60):
        bad += helmet(s, n)
    # From level to 50 degrees up (the camera's pitch, trace field 29, moves
    # about 2.25 degrees a frame from frame 85).
    for n in range(84, 108, 2):
        bad += helmet(s, n, "look")
    # Straight up, over the zenith's dithered blues: each word's dark edge is
    # whole or absent (judged pixel by pixel it broke into dots).
    for n in range(130, 162, 6):
        bad += helmet(s, n, "look", edge=True)
    # Banked 60 degrees (from frame 370), the look turning up: the texts
    # read clear and the ladder's labels touch nothing ("30" stood on the S
    # of "TADS ACQ", "-45" on the altitude tape's ticks).
    labels = 0
    for n in range(376, 432, 8):
        bad += helmet(s, n, "bank")
        found, seen = ladder_labels(s, n, "bank")
        bad += found
        labels += seen
    print("bank %s: %d ladder labels judged" % (s, labels))
    if labels < 6:
        bad.append("%s: only %d ladder labels showed in the bank" % (s, labels))
    bad += helmet(s, 1000, "route", ("AP", "NAV", "TADS ACQ"), absent=("2X", "4X", "8X"))
    # The time compression over AP, read clear, and gone at 1X.
    for n, shown, texts in ((1020, "2X", ("AP", "NAV")), (1040, "4X", ("AP", "NAV")), (1060, "8X", ("AP", "NAV")),
                            (1080, "8X", ("AP", "TADS ACQ")), (1100, None, ("AP", "TADS ACQ")),
                            (1120, "2X", ("AP", "TADS ACQ"))):
        bad += helmet(s, n, "route", texts + ((shown,) if shown else ()),
                      absent=tuple(t for t in ("1X", "2X", "4X", "8X") if t != shown))
    bad += engine(s)
    bad += tsd_titles(s)
    bad += pointer(s)
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "pilot_view: ok"
