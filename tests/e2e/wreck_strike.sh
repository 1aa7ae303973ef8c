#!/bin/bash
# Every wreck of the player's helicopter strikes where it comes to lie, with
# the death camera on (CAMP002 climbing off the pad on 90 % collective, the
# gunships shooting it down): held by the hover hold from a range of frames
# (killed from under 5 m to some 60 m up) and flown on the autopilot's route
# (killed some 30 m up, its last falling step ending within half a metre of
# its rest). In each flight, in the frame the wreck comes to lie or the one
# after, the sprite count (trace field 23) grows past the count before it
# (the fire or splash and the explosion arrive; no trail sprite is placed
# then, so without the strike the count can only stay or fall as older
# sprites end); the fall
# takes as long as a free fall from the kill's height and climb, neither a
# fifth shorter nor a fifth longer (at half gravity it took 1.4 times as
# long); and
# the wreck lies level on the pad's flat ground (pitch and roll within 2
# degrees) for the rest of the death view; the trace does not mark it down
# (ground state 3) while it still falls. Wrecks that came within half a
# metre of the ground in the air never struck and lay at their tumble's
# attitude.
# On the river (copies of CAMP002 whose player starts beside it, engines
# running, facing it; lifted off on 90 % collective, flown forwards a
# moment and dropped on 0 %, so it strikes some 300 m on), judged on every
# saved frame of the death view: dropped onto a block drawn as water some
# 450 m off the river's own course (360 m wide), or onto one some 550 m off
# the course where it runs along the blocks' edge (drawn as sand, a gap in
# the river, before), no frame from 1.5 s after the strike on shows fire's
# hot colours (entries 201..206: the wreck burned on what looked like water,
# whose class was land off the course); and in
# copies without sprites, there and on the river's course itself, nothing
# below the horizon but the water's blue shows (the wreck floated whole).
# Usage: wreck_strike.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" wreckstrike
command -v python3 > /dev/null || { echo "wreck strike: skipped: no python3"; exit 77; }
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
grep -q "^DeathCam=1" "$work/demo/bin/zq.ini" || fail "no DeathCam in zq.ini"

climb='frame 10 key tap E\nframe 300 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\n'
names=""
for at in 336 345 352 360 375 390 420 450; do
    printf "${climb}frame $at key tap H\nframe 12100 quit\n" > "$work/hold$at.kin"
    names="$names hold$at"
done
printf "${climb}frame 330 key down LShift\n+1 key tap A\n+1 key up LShift\nframe 12100 quit\n" > "$work/route.kin"
names="$names route"
for n in $names; do
    KN_INPUT="$work/$n.kin" KN_TRACE="$work/$n.trace" timeout 120 "$bin/kn" --tree "$work/demo" --mission CAMP002 \
        > "$work/$n.out" 2>&1
    rc=$?
    [ "$rc" = 3 ] || fail "$n: kn exited with $rc (not the death view's end): $(tail -3 "$work/$n.out")"
done
[ "$failures" = 0 ] || exit 1

# river NAME X Y HEADING [bare]: a copy of the demo tree whose CAMP002 player
# starts at (X, Y) m facing HEADING with the engines running (sprites off
# with bare), dropped there; every frame saved in $work/NAME.frames.
river() {
    local t="$work/$1"
    cp -r "$work/demo" "$t"
    [ -n "${5:-}" ] && sed -i 's/^MaxBitmaps=.*/MaxBitmaps=0/' "$t/bin/zq.ini"
    python3 - "$(find "$t" -iname CAMP002.IFF | head -1)" "$2" "$3" "$4" << 'Q' || fail "$1: no player in CAMP002.IFF"
import struct, sys
path, x, y, heading = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
b = bytearray(open(path, "rb").read())
for chunk in (b"PLYA", b"PLYL"):
    at = b.index(chunk) + 9   # type, then x y z and heading
    assert struct.unpack_from("<iii", b, at)[2] == -1
    struct.pack_into("<iiii", b, at, x * 128, y * 128, -1, heading * 65536)
at = b.index(b"THEATRE\0", b.index(b"GMST")) + 8   # the engines' flag
b[at] = 1
open(path, "wb").write(bytes(b))
Q
    mkdir "$t.frames"
    KN_INPUT="$work/drop.kin" KN_TRACE="$t.trace" KN_FRAMES="$t.frames" KN_FRAME_EVERY=1 timeout 60 "$bin/kn" \
        --tree "$t" --mission CAMP002 > "$t.out" 2>&1
    local rc=$?
    [ "$rc" = 3 ] || fail "$1: kn exited with $rc (not the death view's end): $(tail -3 "$t.out")"
}
printf '%s\n' "frame 5 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" "frame 240 key down Up" "frame 300 key up Up" \
    "frame 300 key down LCtrl" "+1 key tap 0" "+1 key up LCtrl" "frame 700 quit" > "$work/drop.kin"
# At 18,944 m north the block from x 33792 to 34816 m is drawn as water; the
# river's course (360 m) runs from 33725 to 34085 m there: from the land east
# of it westwards onto the water off the course. At 21,960 m north the course
# runs from 32898 to 33258 m on the block drawn as water east of x 32768 m:
# from the sand west of it eastwards onto the course. At 30,200 m north the
# course runs from 31530 to 31880 m, its middle on the block drawn as water
# from x 30720 to 31744 m: from the land west of it eastwards.
river offriver 34830 18944 270
river edgeriver 30700 30200 90
river offriver-bare 34830 18944 270 bare
river onriver-bare 32758 21960 90 bare
[ "$failures" = 0 ] || exit 1

timeout 120 python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
bad = []


def death(name):
    """The death view's saved frames after the strike, with where the wreck struck (m)."""
    rows = [line.split() for line in open("%s/%s.trace" % (work, name))]
    strike = next((r for r in rows if r[12] == "3"), None)
    if not strike:
        return None, []
    shown = [int(r[33]) for r in rows if r[14] == "10" and int(r[0]) >= int(strike[0])]
    paths = ["%s/%s.frames/frame%06d.bmp" % (work, name, n) for n in shown]
    return (int(strike[2]) / 128, int(strike[3]) / 128), [p for p in paths if os.path.exists(p)]


for name, where in (("offriver", (34300, 34800)), ("edgeriver", (30720, 31500))):
    at, paths = death(name)
    fire = [(os.path.basename(p), sum(b"".join(frame(p)[2]).count(c) for c in range(201, 207))) for p in paths[30:]]
    print("%s: the wreck at %s; fire's pixels from 1.5 s on, the most: %s" %
          (name, at, max(fire, key=lambda f: f[1]) if fire else None))
    if len(fire) < 60:
        bad.append("%s: only %d frames of the death view after the strike" % (name, len(fire)))
    elif at is None or not where[0] < at[0] < where[1]:
        bad.append("%s: the wreck struck at %s, not on the water block off the course" % (name, at))
    burning = [f for f in fire if f[1] >= 5]
    if burning:
        bad.append("%s: the wreck burns on the water, %d frames from 1.5 s after the strike on, as %s" %
                   (name, len(burning), burning[0]))
for name, where in (("offriver-bare", (34300, 34800)), ("onriver-bare", (32898, 33258))):
    at, paths = death(name)
    if len(paths) < 60 or at is None or not where[0] < at[0] < where[1]:
        bad.append("%s: the wreck struck at %s with %d frames of the death view after it" % (name, at, len(paths)))
        continue
    worst = (-1, "")
    for p in paths[2::4]:
        w, h, px, pal = frame(p)
        # Below the horizon (the lowest row of the sky's entries) and the
        # far shore beyond the water, only the water's blues.
        top = max((y for y in range(h) for x in (0, w // 2, w - 1) if 224 <= px[y][x] <= 239), default=0) + 12
        land_entries = bytes(1 if c[0] < max(c[1:3]) else 0 for c in pal)
        land = sum(row.translate(land_entries).count(1) for row in px[top:])
        worst = max(worst, (land, os.path.basename(p)))
    print("%s: the wreck at %s; pixels not of the water's blue below the horizon, the most: %s" % (name, at, worst))
    if worst[0]:
        bad.append("%s: the wreck shows on the water: %d pixels in %s" % (name, worst[0], worst[1]))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

timeout 120 python3 - "$work" $names << 'P' || failures=$((failures + 1))
import math, sys
work, names = sys.argv[1], sys.argv[2:]
bad = []
for name in names:
    rows = [line.split() for line in open("%s/%s.trace" % (work, name))]
    first = next((i for i, f in enumerate(rows) if f[14] == "10"), None)
    if first is None:
        bad.append("%s: no death view" % name)
        continue
    rest = rows[-1][35]
    down = next(i for i in range(first, len(rows)) if all(f[35] == rest for f in rows[i:]))
    before, at = rows[down - 1], rows[down]
    tilt = max(max(abs(float(f[6])), abs(float(f[7]))) for f in rows[down:])
    print("%s: killed %.1f m up climbing %.1f m/s at frame %s; down at frame %s, %d sprites after %d; tilted at most %.1f degrees" %
          (name, int(rows[first - 1][35]) / 128, float(rows[first - 1][9]) / 128, rows[first - 1][0], at[0], int(at[22]),
           int(before[22]), tilt))
    # The strike's sprites come in the frame it lies; sprites placed a
    # lifetime before (the kill's own explosion, when the fall lasts as long
    # as it burns) may end in that same frame, so the count is judged over it
    # and the frame after, in which nothing but the strike's fire places one.
    after = rows[down + 1] if down + 1 < len(rows) else at
    if max(int(at[22]), int(after[22])) <= int(before[22]):
        bad.append("%s: no strike where the wreck came to lie (frames %s and %s: %s and %s sprites after %s)" %
                   (name, at[0], after[0], at[22], after[22], before[22]))
    # Free fall from the kill's height h with its climb v then (field 10):
    # (v + sqrt(v^2 + 2gh)) / g s; frames are 0.05 s.
    h = max(int(rows[first - 1][35]) - int(rest), 0) / 128
    v = float(rows[first - 1][9]) / 128
    fall = (v + math.sqrt(v * v + 2 * 9.81 * h)) / 9.81 / 0.05
    if not 0.8 * fall - 1 <= down - first + 1 <= 1.2 * fall + 1:
        bad.append("%s: the wreck came down in %d frames, not as it falls (%.0f frames of free fall from %.1f m at %.1f m/s)" %
                   (name, down - first + 1, fall, h, v))
    if tilt > 2:
        bad.append("%s: the wreck lies tilted %.1f degrees on the pad's flat ground" % (name, tilt))
    # Falling, the wreck is not yet down: the ground state (field 13) reads 3
    # only once it is within half a metre of where it comes to lie.
    early = next((f for f in rows[first - 1:down] if f[12] == "3" and int(f[35]) > int(rest) + 64), None)
    if early:
        bad.append("%s: the wreck was marked crashed at frame %s, %.1f m up" %
                   (name, early[0], (int(early[35]) - int(rest)) / 128))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P
[ "$failures" = 0 ] || exit 1
echo "wreck strike: ok"
