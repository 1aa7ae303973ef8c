#!/bin/bash
# Sanitizer build: not run (long flights with every frame saved; the code
# they reach runs under the sanitizers in the other death-view flights).
# Kills watched by the kill view, headless on CAMP002 with Stingers and the
# death camera on ([CAMERAS] DeathCam), from a low hover over the pad:
# - a gunship: the TADS view (F3) takes it, the chase view (F8) comes up and
#   Stingers go at it from some 2 km until one brings it down;
# - the jet, in a copy of the mission without the gunships whose jet comes
#   25 s in, 4 km north, running in over the pad: Stingers go at it from the
#   TADS view; hit 2.2 km out, it falls and strikes the ground 1.7 km north.
# Every frame is saved, and judged on its pixels:
# - the kill view is level: over every frame of it the horizon (the lowest
#   pixel of the sky's colours, entries 224..239, in each column) runs across
#   the picture with its left and right quarters within 2 degrees of each
#   other, in the picture's upper half but below its top quarter (the kill
#   view took the wreck's attitude as it struck: the gunship's pitched 18
#   degrees further down and rolled 8.4, the horizon across the top corners;
#   the falling jet's pitched 40 and rolled 30, no sky at all);
# - the kill view ends back in the view the kill was made from (state trace
#   field 15): the chase view (it went to the cockpit view F1), the TADS;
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
stinger_kill_kin "frame 660 key tap F8" | sed 's/^frame 1180 quit$/frame 1032 key tap T\n+1 key tap T\n&/' > "$work/fast.kin"
{ stinger_hover_kin; printf 'frame %s key tap Enter\n' 600 660; echo "frame 900 quit"; } > "$work/jet.kin"
# The jet's copy of the mission is made last: the other two fly the gunships.
for name in kill fast jet; do
    [ "$name" = jet ] && jet_run "$work/demo" 0 4000 150 180
    mkdir "$work/$name.frames"
    KN_INPUT="$work/$name.kin" KN_TRACE="$work/$name.trace" KN_FRAMES="$work/$name.frames" KN_FRAME_EVERY=1 timeout 120 \
        "$bin/kn" --tree "$work/demo" --mission CAMP002 --loadout 9 > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || fail "$name: the flight exited with $rc: $(tail -3 "$work/$name.out")"
done
grep -q "^Enemy losses: 1 of group 20" "$work/kill.out" || fail "no gunship was brought down: $(grep losses "$work/kill.out")"
grep -q "^Enemy losses: 1 of group 20" "$work/fast.out" ||
    fail "no gunship was brought down with time compression: $(grep losses "$work/fast.out")"
grep -q "^Enemy losses: 1 of group 11 (Frogfoot)" "$work/jet.out" || fail "the jet was not brought down: $(grep losses "$work/jet.out")"
[ "$failures" = 0 ] || exit 1

timeout 120 python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
import killview
import firepops
bad = []


def path(name, n):
    return "%s/%s.frames/frame%06d.bmp" % (work, name, n)


for name, made in (("kill", "8"), ("jet", "5")):
    rows = killview.trace("%s/%s.trace" % (work, name))
    kill = killview.around_kill(rows)
    print("%s: views in order (view, from frame): %s" % (name, [(v, r[0]) for v, r in killview.views(rows)]))
    if kill is None:
        bad.append("%s: no kill view" % name)
        continue
    before, _, after = kill
    if before != made:
        bad.append("%s: the kill was made from view %s, not view %s" % (name, before, made))
    if after != made:
        bad.append("%s: the kill view made from view %s ended in view %s" % (name, made, after))
    # The kill view's horizon, every third frame.
    shown = [int(r[killview.SHOWN]) for r in rows if r[killview.VIEW] == "10"]
    shown = [n for n in shown if os.path.exists(path(name, n))]
    worst = None
    for n in shown[::3]:
        complaint = killview.level(path(name, n))
        if complaint:
            bad.append("%s: kill view frame %d: %s" % (name, n, complaint))
            break
        tilt, row, _ = killview.horizon(path(name, n))
        if worst is None or abs(tilt) > abs(worst[1]):
            worst = (n, tilt, row)
    print("%s: kill view: %d frames; the most tilted horizon (frame, degrees, row) %s" % (name, len(shown), worst))
    if len(shown) < 60:
        bad.append("%s: the kill view showed only %d frames" % (name, len(shown)))

# Explosions: no flash of a fireball's first picture.
for name in ("kill", "jet"):
    rows = killview.trace("%s/%s.trace" % (work, name))
    fiery, pops = firepops.pops([path(name, n) for n in range(1, int(rows[-1][killview.SHOWN]) + 1)])
    print("%s: explosions: %d frames with 1000 pixels of fire or more" % (name, fiery))
    if fiery < 10:
        bad.append("%s: only %d frames show an explosion" % (name, fiery))
    for p in pops:
        bad.append("%s: an explosion ends with a flash of its first picture: %s" % (name, p))
fiery, pops = firepops.pops([path("fast", n) for n in range(1000, 1181)])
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
