#!/bin/bash
# A scripted visit to the navigation map from the flight: Shift+M opens it,
# a left click selects waypoint 2 and a right click moves it, the zoom-in
# button zooms, the briefing button shows the briefing, Down scrolls it, the
# briefing button brings the map back and Esc leaves. The briefing's lines
# stand apart (descenders clear of the next line). The map's frames show
# the theatre picture, the player's icon and the SAM site's threat ring at
# their places; the selected waypoint's name reads clear of its ring and of
# the route's legs; a selected unit's name and role (CAMP001's SAM site,
# "Secondary", and its ammunition bunker, the objective, "Primary": it read
# "Friend") read whole, their letters edged in black over the map's lines
# and circles; the control block written at the end carries the moved
# waypoint; game time does not run while the map is up.
# The quit question (Alt+X) stores the screen in BG.RAW while it covers the
# map; a BG.RAW that cannot be written (read-only, or a bin folder that takes
# no new file) only leaves the screen unstored: answered No, the map is drawn
# again and the flight goes on. (In a read-only bin the end of the run cannot
# write CNTRL.DAT either, and says so.) The CPU a still map takes over ten
# seconds of clock time is reported.
# Usage: navmap.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" navmap
# The launcher's control block first; the mission named on the command line
# then brings its own route.
printf 'frame 1 quit\n' > "$work/quit.kin"
KN_INPUT="$work/quit.kin" "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1
cat > "$work/map.kin" <<'K'
frame 60 key down LShift
+1 key tap M
+1 key up LShift
+20 mouse move 211 223
+2 mouse down left
+2 mouse up left
+3 mouse move 251 203
+2 mouse down right
+2 mouse up right
+5 mouse move 474 356
+2 mouse down left
+2 mouse up left
+5 mouse move 520 218
+2 mouse down left
+2 mouse up left
+5 key tap Down
+5 mouse down left
+2 mouse up left
+5 key tap Esc
+30 quit
K
mkdir "$work/frames"
(cd "$work/demo/bin" && KN_INPUT="$work/map.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 KN_TRACE="$work/trace.txt" \
    "$bin/flight" NULL camp001 > "$work/flight.out" 2>&1)
rc=$?
[ "$rc" = 4 ] || fail "flight exited with $rc: $(tail -5 "$work/flight.out")"

# A unit selected on CAMP001's map (the SAM site, its name over the front
# line and waypoint 2's circle): the frame after the click.
printf '%s\n' 'frame 60 key down LShift' '+1 key tap M' '+1 key up LShift' '+20 mouse move 236 213' \
    '+2 mouse down left' '+2 mouse up left' '+10 quit' > "$work/unit.kin"
# The ammunition bunker, CAMP001's objective: the map zoomed in twice, the
# bunker in the middle of its ring of tanks.
printf '%s\n' 'frame 60 key down LShift' '+1 key tap M' '+1 key up LShift' '+20 mouse move 474 356' \
    '+2 mouse down left' '+2 mouse up left' '+5 mouse down left' '+2 mouse up left' '+5 mouse move 192 125' \
    '+2 mouse down left' '+2 mouse up left' '+10 quit' > "$work/bunker.kin"
cp -r "$work/demo" "$work/unit-tree"
for u in unit bunker; do
    mkdir "$work/$u"
    KN_INPUT="$work/$u.kin" KN_FRAMES="$work/$u" KN_FRAME_EVERY=5 timeout 120 "$bin/kn" --tree "$work/unit-tree" \
        --mission CAMP001 > "$work/$u.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || fail "the selection of $u: kn exited with $rc: $(tail -3 "$work/$u.out")"
done

python3 - "$work" "$(dirname "$0")/tools" <<'P' || failures=$((failures + 1))
import glob, struct, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
import bmpframe
bad = []
def frame(path):
    w, h, rows, pal = bmpframe.frame(path)
    def px(x, y):
        return pal[rows[y][x]][::-1]
    return w, h, px
frames = sorted(glob.glob(work + "/frames/*.bmp"))
maps = [f for f in frames if frame(f)[0] == 640]
if len(maps) < 40:
    bad.append("only %d map frames" % len(maps))
else:
    w, h, px = frame(maps[3])
    # The picture: colours of land, not the black of an empty view.
    land = sum(1 for x in range(90, 370, 20) for y in range(95, 375, 20) if px(x, y) != (0, 0, 0))
    if land < 180: bad.append("the theatre picture is not shown (%d land samples)" % land)
    # The player's icon at the pad, view (136, 174).
    near = [px(215 + dx, 257 + dy) for dx in range(-9, 10) for dy in range(-9, 10)]
    if not any(r > 200 and g > 200 and b < 80 for r, g, b in near): bad.append("no player icon at the pad")
    # The SAM site's ring, 37 view pixels around view (157, 130).
    ring = [px(79 + 157 + 37 + d, 83 + 130) for d in (-1, 0, 1)] + [px(79 + 157, 83 + 130 - 37 + d) for d in (-1, 0, 1)]
    if not any(r > 240 and g < 10 and b < 10 for r, g, b in ring): bad.append("no threat ring around the SAM site")
    # The briefing view: white text on black where the map was.
    def briefing(f):
        px = frame(f)[2]
        samples = [px(x, y) for x in range(84, 378, 2) for y in range(85, 395, 3)]
        black = sum(1 for c in samples if c == (0, 0, 0))
        white = sum(1 for c in samples if min(c) > 200)
        return black > len(samples) // 2 and white >= 40
    if not any(briefing(f) for f in maps): bad.append("the briefing text was never shown")
    # Its lines stand apart: the rows holding white text run no taller than
    # one line of the body's font (8 rows with its descenders); without
    # spacing a paragraph's lines ran together, 16 and 24 rows.
    for f in [f for f in maps if briefing(f)][:1]:
        px = frame(f)[2]
        runs, run = [], 0
        for y in range(85, 396):
            if any(min(px(x, y)) > 200 for x in range(84, 378)):
                run += 1
            elif run:
                runs.append(run)
                run = 0
        if not runs or max(runs) > 9:
            bad.append("the briefing's lines run together (rows of text in a run: %s)" % runs)
# The selected waypoint's label ("LINE", waypoint 2 from its selection on)
# reads glyph by glyph in the map's frames, and the pixel round it holds
# neither the selection's yellow ring nor a route leg (both covered it).
from helmettext import Frame, glyphs, read
font = glyphs(sys.argv[2] + "/../../..", "std8")
clear = 0
for path in maps:
    f = Frame(path)
    white = [k for k, c in enumerate(f.pal) if min(c[:3]) >= 250]
    ink = [(x, y) for y in range(83, 397) for x in range(79, 393) if f.at(x, y) in white]
    starts = {(x - dx, y - dy, f.at(x, y)) for x, y in ink for dx in range(3) for dy in range(3)}
    at = [(x, y, k) for x, y, k in sorted(starts) if read(f, font, x, y, 1, k) == "L" and read(f, font, x, y, 4, k) == "LINE"]
    if not at: continue
    x, y, k = at[0]
    width = sum(font[0][c][0] for c in "LINE") - 1
    ring = [f.pal[f.at(xx, yy)][:3][::-1] for yy in range(y - 1, y + 9) for xx in range(x - 1, x + width + 1)
            if not (x <= xx < x + width and y <= yy < y + 8)]
    touch = [c for c in ring if (c[0] > 200 and c[1] > 200 and c[2] < 80) or (c[0] > 100 and c[1] < 30 and 40 < c[2] < 90)]
    if touch: bad.append("%s: the ring or a leg touches the label LINE at (%d, %d): %s" % (path[-15:], x, y, touch[:3]))
    else: clear += 1
print("navmap: the label LINE reads clear in %d frames" % clear)
# The selected unit's name and role read whole: every pixel next to a letter
# of theirs is the letters' white or the black of their edge (the map's grey
# front line ran through the name, a waypoint's circle through its role).
# The role is the unit's part in the mission: the bunker, the objective, is
# "Primary" (it read "Friend").
for unit, texts in (("unit", ("SAM site", "Secondary")), ("bunker", ("Ammunition bunker", "Primary"))):
    last = sorted(glob.glob(work + "/" + unit + "/*.bmp"))
    if not last:
        bad.append("no frame of the selection of " + unit)
        continue
    f = Frame(last[-1])
    white = [k for k, c in enumerate(f.pal) if min(c[:3]) >= 250]
    found = {}
    ink = [(x, y, f.at(x, y)) for y in range(83, 397) for x in range(79, 393) if f.at(x, y) in white]
    for x, y, k in sorted({(x - dx, y - dy, k) for x, y, k in ink for dx in range(3) for dy in range(3)}):
        for text in texts:
            if text not in found and read(f, font, x, y, len(text), k) == text:
                found[text] = (x, y, k)
    for text in texts:
        if text not in found:
            bad.append("the selected unit's label '%s' does not read" % text)
            continue
        x, y, k = found[text]
        width = sum(font[0][c][0] for c in text) - 1
        letters = [(xx, yy) for yy in range(y, y + 8) for xx in range(x, x + width) if f.at(xx, yy) == k]
        beside = {(xx + dx, yy + dy) for xx, yy in letters for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
        other = [(p, f.pal[f.at(*p)][:3][::-1]) for p in sorted(beside)
                 if f.at(*p) != k and max(f.pal[f.at(*p)][:3]) > 16]
        print("navmap: the label '%s' at (%d, %d): %d pixels beside its letters not black" % (text, x, y, len(other)))
        if other:
            bad.append("the selected unit's label '%s': the map shows beside its letters, as %s" % (text, other[:3]))
if clear < 5: bad.append("the selected waypoint's label LINE reads clear in only %d frames" % clear)
# The moved waypoint in the control block: view (172, 120) at zoom factor 1.
d = open(work + "/demo/bin/CNTRL.DAT", "rb").read()
kinds = [struct.unpack_from("<i", d, 0x6A8 + 84 * i)[0] for i in range(16)]
x, y = struct.unpack_from("<ii", d, 0x6A8 + 84 + 4)
wx, wy = int(172 / 0.296875 * 6144), int((1024 - 120 / 0.296875) * 6144)
if abs(x - wx) > 64 or abs(y - wy) > 64: bad.append("waypoint 2 at (%d, %d), not at (%d, %d)" % (x, y, wx, wy))
if kinds[:5] != [0, 0, 0, 0, -1]: bad.append("the route's kinds are %s" % kinds[:5])
# Game time: no step between two passes of the frame loop is longer than two frames.
times = [float(l.split()[1]) for l in open(work + "/trace.txt")]
jumps = [b - a for a, b in zip(times, times[1:])]
if max(jumps) > 0.1001: bad.append("game time jumped by %.3f s" % max(jumps))
for m in bad: print("FAIL:", m)
sys.exit(1 if bad else 0)
P

# ---------------------------------------------------------------- BG.RAW that cannot be written
cat > "$work/question.kin" <<'K'
frame 60 key down LShift
+1 key tap M
+1 key up LShift
+10 key down LAlt
+0 key tap X
+0 key up LAlt
wait key tap N
+10 key tap Esc
+30 quit
K
# question NAME [COMMAND PREFIX...]: flight in bin with the quit question
# answered No; trace, output and exit code (rc) under NAME.
question() {
    local name=$1
    shift
    rm -rf "$work/$name.trace" "$work/$name.frames"
    mkdir -p "$work/$name.frames"
    chmod 777 "$work/$name.frames"
    (cd "$work/demo/bin" && KN_INPUT="$work/question.kin" KN_TRACE="$work/$name.trace" \
        KN_FRAMES="$work/$name.frames" KN_FRAME_EVERY=1 timeout 120 "$@" "$bin/flight" NULL camp001 \
        > "$work/$name.out" 2>&1)
    rc=$?
    # The map as it was before the question: its buttons drawn again where
    # the box covered them.
    python3 - "$work/$name.frames" "$(dirname "$0")/tools" <<'P' || fail "$name: the map was not drawn again after the question"
import glob, sys
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
def panel(path):
    w, h, rows, _ = frame(path)
    if w != 640: return None
    return [rows[y][420:620] for y in range(70, 340)]
maps = [p for p in (panel(f) for f in sorted(glob.glob(sys.argv[1] + "/*.bmp"))) if p]
sys.exit(0 if len(maps) > 8 and maps[3] == maps[-1] else 1)
P
    rm -rf "$work/$name.frames"
    # The flight went on after the map: the map comes after 32 passes, then
    # 30 more are flown.
    [ "$(cat "$work/$name.trace" 2> /dev/null | wc -l)" -ge 60 ] || fail "$name: the flight did not go on after the map"
    grep -q "BG.RAW" "$work/$name.out" && fail "$name: stopped on BG.RAW: $(tail -3 "$work/$name.out")"
}
printf 'an older screen' > "$work/demo/bin/BG.RAW"
chmod 444 "$work/demo/bin/BG.RAW"
question readonly-file
[ "$rc" = 4 ] || fail "a read-only BG.RAW: exited with $rc: $(tail -3 "$work/readonly-file.out")"
[ "$(cat "$work/demo/bin/BG.RAW")" = "an older screen" ] || fail "a read-only BG.RAW was changed"
rm -f "$work/demo/bin/BG.RAW"
# The bin folder read-only; root may write anywhere, so it runs as nobody
# (the engine opens its resource files for update).
chmod -R a+rX "$work"
chmod -R a+w "$work/demo/data"
chmod 1777 "$work"
chmod a-w "$work/demo/bin"
as=()
[ "$(id -u)" = 0 ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
question readonly-bin "${as[@]}"
chmod u+w "$work/demo/bin"
[ "$rc" = 1 ] || fail "a read-only bin: exited with $rc: $(tail -3 "$work/readonly-bin.out")"
grep -q "CNTRL.DAT" "$work/readonly-bin.out" || fail "a read-only bin: the end did not name CNTRL.DAT"
[ ! -e "$work/demo/bin/BG.RAW" ] || fail "a BG.RAW was written into a read-only bin"

# ---------------------------------------------------------------- a still map
# The map with the pointer resting on a button for ten seconds of clock time
# (700 retraces), against a visit that leaves at once: the CPU the still
# screen took is reported, not judged.
still() {
    printf 'frame 60 key down LShift\n+1 key tap M\n+1 key up LShift\n+5 mouse move 520 218\n+%s key tap Esc\n+5 quit\n' "$2" \
        > "$work/$1.kin"
    local TIMEFORMAT='%3U %3S'
    { time (cd "$work/demo/bin" && KN_INPUT="$work/$1.kin" "$bin/flight" NULL camp001 > "$work/$1.out" 2>&1); } \
        2> "$work/$1.cpu"
    awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/$1.cpu"
}
brief=$(still brief 1)
long=$(still long 700)
echo "navmap: CPU of a run whose map stays still for 10 s of clock time: $long ms; leaving the map at once: $brief ms"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "navmap: all passed"
