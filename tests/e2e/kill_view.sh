#!/bin/bash
# Sanitizer build: not run (one long flight with every frame saved; the code
# it reaches runs under the sanitizers in the other death-view flights).
# A kill made from the chase view, headless on CAMP002 with Stingers and the
# death camera on ([CAMERAS] DeathCam): the helicopter hovers low over the
# pad, the TADS view (F3) takes the first gunship, the chase view (F8) comes
# up and Stingers go at it from some 2 km until one brings it down. Every
# frame is saved, and judged on its pixels:
# - the kill view is level: over every frame of it the horizon (the lowest
#   pixel of the sky's colours, entries 224..239, in each column) runs across
#   the picture with its left and right quarters within 2 degrees of each
#   other, in the picture's upper half but below its top quarter (the kill
#   view took the falling gunship's attitude: pitched 18 degrees further
#   down and rolled 8.4, the horizon ran across the top corners);
# - the kill view ends back in the chase view the kill was made from (state
#   trace field 15; it went to the cockpit view F1);
# - no explosion ends with a flash of its first picture: no frame shows
#   fire's hot colours (entries 201..206) over at most half the area they
#   covered the frame before with the white-hot and the yellow (201, 202)
#   the most of it, where the frame before was mostly the cooler reds (the
#   engine shows a sprite's frame 0 once more in the frame its last loop
#   wraps, and the fireball's frame 0 was its small white-hot ball: the
#   gunship's explosion popped back to it for a frame);
# - nor under time compression: the same flight with T pressed twice (4x)
#   as the kill view comes up, every frame saved: no pop (a frame step of
#   several sprite frames ran past frame 0 of the last pass into the small
#   white-hot ball of a pass never played).
# Usage: kill_view.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" killview
. "$(dirname "$0")/tools/flights.sh"
command -v python3 > /dev/null || { echo "kill view: skipped: no python3"; exit 77; }
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
grep -q "^DeathCam=1" "$work/demo/bin/zq.ini" || fail "no DeathCam in zq.ini"

stinger_kill_kin "frame 660 key tap F8" > "$work/kill.kin"
mkdir "$work/frames"
KN_INPUT="$work/kill.kin" KN_TRACE="$work/kill.trace" KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 timeout 120 \
    "$bin/kn" --tree "$work/demo" --mission CAMP002 --loadout 9 > "$work/kill.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "the flight exited with $rc: $(tail -3 "$work/kill.out")"
grep -q "^Enemy losses: 1 of group 20" "$work/kill.out" || fail "no gunship was brought down: $(grep losses "$work/kill.out")"
stinger_kill_kin "frame 660 key tap F8" | sed 's/^frame 1180 quit$/frame 1032 key tap T\n+1 key tap T\n&/' > "$work/fast.kin"
mkdir "$work/fast"
KN_INPUT="$work/fast.kin" KN_FRAMES="$work/fast" KN_FRAME_EVERY=1 timeout 120 \
    "$bin/kn" --tree "$work/demo" --mission CAMP002 --loadout 9 > "$work/fast.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "the flight with time compression exited with $rc: $(tail -3 "$work/fast.out")"
grep -q "^Enemy losses: 1 of group 20" "$work/fast.out" ||
    fail "no gunship was brought down with time compression: $(grep losses "$work/fast.out")"
[ "$failures" = 0 ] || exit 1

timeout 120 python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import math, os, statistics, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
import firepops
bad = []
rows = [line.split() for line in open(work + "/kill.trace")]
# Fields: 1 frame, 13 ground state, 15 view, 34 the saved frame's number.
views = []
for r in rows:
    if not views or views[-1][0] != r[14]:
        views.append((r[14], r[0]))
print("views in order (view, from frame): %s" % views)
seen = [v for v, _ in views]
if "10" not in seen:
    bad.append("no kill view")
else:
    at = seen.index("10")
    before, after = seen[at - 1] if at else None, seen[at + 1] if at + 1 < len(seen) else None
    if before != "8":
        bad.append("the kill was made from view %s, not the chase view" % before)
    if after != "8":
        bad.append("the kill view made from the chase view ended in view %s" % after)


def path(n):
    return "%s/frames/frame%06d.bmp" % (work, n)


# The kill view's horizon, frame by frame.
shown = [int(r[33]) for r in rows if r[14] == "10" and os.path.exists(path(int(r[33])))]
worst = None
for n in shown[::3]:
    w, h, px, _ = frame(path(n))
    # Every fourth column, from the bottom up.
    low = []
    for x in range(0, w, 4):
        low.append(next((y + 1 for y in range(h - 1, -1, -1) if 224 <= px[y][x] <= 239), None))
    q = len(low) // 4
    left, right = [y for y in low[:q] if y is not None], [y for y in low[-q:] if y is not None]
    if len(left) < q // 2 or len(right) < q // 2:
        bad.append("kill view frame %d: the sky shows in only %d and %d of the %d columns judged at the left and the right" %
                   (n, len(left), len(right), q))
        break
    l, r = statistics.median(left), statistics.median(right)
    tilt = math.degrees(math.atan2(r - l, w - w // 4))
    row = (l + r) / 2
    if worst is None or abs(tilt) > abs(worst[1]):
        worst = (n, tilt, row)
    if abs(tilt) > 2 or not h / 4 <= row <= h / 2:
        bad.append("kill view frame %d: the horizon is tilted %.1f degrees and at row %.0f of %d" % (n, tilt, row, h))
        break
print("kill view: %d frames; the most tilted horizon %s" % (len(shown), worst))
if len(shown) < 60:
    bad.append("the kill view showed only %d frames" % len(shown))

# Explosions: no flash of a fireball's first picture.
fiery, pops = firepops.pops([path(n) for n in range(1, int(rows[-1][33]) + 1)])
print("explosions: %d frames with 1000 pixels of fire or more" % fiery)
if fiery < 10:
    bad.append("only %d frames show an explosion" % fiery)
for p in pops:
    bad.append("an explosion ends with a flash of its first picture: " + p)
fiery, pops = firepops.pops(["%s/fast/frame%06d.bmp" % (work, n) for n in range(1000, 1181)])
print("with time compression: %d frames with 1000 pixels of fire or more" % fiery)
if fiery < 5:
    bad.append("with time compression only %d frames show an explosion" % fiery)
for p in pops:
    bad.append("with time compression an explosion ends with a flash of its first picture: " + p)
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "kill_view: all passed"
