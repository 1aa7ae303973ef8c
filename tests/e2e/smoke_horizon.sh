#!/bin/bash
# A smoke column is as dense over the sky as over the ground where it rises
# across the horizon, by day (CAMP002) and at dusk (CAMP003): the helicopter
# lifted off its pad on 90 % collective and dropped on 0 %, so it crashes,
# and the death view watches its wreck's column rise past the horizon. Each
# flight is flown three times in trees that differ only in the smoke's
# mappings (the flight, its random draws and its frames are otherwise the
# same): as built, with the smoke clear (its greys leave the background:
# what lies behind the smoke) and with its greys copied (which grey of the
# puff lies on top at each pixel). At each smoke pixel of the eight rows
# above the horizon and the eight below it, the density is the part of the
# way from the background's colour to the grey's that the shown colour went,
# in the frame's own palette (the dusk's fade included); over the death
# view's frames the column's mean density above the horizon is within 0.1 of
# its mean below it, and at dusk, where the fading light thins the smoke,
# it shows (above 0.03) and is no denser on either side than by day (within
# 0.05). At dusk the column was half again as dense over the sky (one set of
# blends for every sky palette and light: 0.35 over it, 0.23 under it), a
# dark patch cut off at the horizon; with the day's blends at dusk it was
# four times as dense on both sides (0.63 and 0.56, against 0.22 and 0.17
# by day): no step at the horizon, but a dark column.
# Usage: smoke_horizon.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" smokehorizon
command -v python3 > /dev/null || { echo "smoke horizon: skipped: no python3"; exit 77; }
tools="$(dirname "$0")/tools"
. "$tools/flights.sh"
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
grep -q "^DeathCam=1" "$work/demo/bin/zq.ini" || fail "no DeathCam in zq.ini"
printf 'frame 10 key tap E\nframe 300 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\nframe 420 key down LCtrl\n+1 key tap 0\n+1 key up LCtrl\nframe 3000 quit\n' \
    > "$work/crash.kin"
smoke_trees
for m in CAMP002 CAMP003; do
    for t in demo clear grey; do
        mkdir -p "$work/$m-$t"
        KN_INPUT="$work/crash.kin" KN_FRAMES="$work/$m-$t" KN_FRAME_EVERY=10 timeout 120 "$bin/kn" --tree "$work/$t" \
            --mission "$m" > "$work/$m-$t.out" 2>&1
        rc=$?
        [ "$rc" = 3 ] || fail "$m $t: kn exited with $rc (not the death view's end): $(tail -3 "$work/$m-$t.out")"
    done
done
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$work" "$tools" << 'P' || failures=$((failures + 1))
import os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from dusk_kills import density

bad = []
mean = {}
for mission in ("CAMP002", "CAMP003"):
    found = {"sky": [], "ground": []}
    names = sorted(os.listdir("%s/%s-demo" % (work, mission)))
    for name in names:
        paths = ["%s/%s-%s/%s" % (work, mission, t, name) for t in ("demo", "clear", "grey")]
        if all(os.path.exists(p) for p in paths):
            for band, values in density([paths]).items():
                found[band] += values
    if min(len(found["sky"]), len(found["ground"])) < 300:
        bad.append("%s: %d smoke pixels over the sky and %d over the ground by the horizon: no column to judge" %
                   (mission, len(found["sky"]), len(found["ground"])))
        continue
    sky = sum(found["sky"]) / len(found["sky"])
    ground = sum(found["ground"]) / len(found["ground"])
    print("%s: the column's density by the horizon %.3f over the sky (%d pixels), %.3f over the ground (%d)" %
          (mission, sky, len(found["sky"]), ground, len(found["ground"])))
    mean[mission] = {"sky": sky, "ground": ground}
    if abs(sky - ground) > 0.1:
        bad.append("%s: the column is %.2f dense over the sky and %.2f over the ground: a step at the horizon" %
                   (mission, sky, ground))
if len(mean) == 2:
    for band in ("sky", "ground"):
        day, dusk = mean["CAMP002"][band], mean["CAMP003"][band]
        if not 0.03 < dusk <= day + 0.05:
            bad.append("the column by the horizon over the %s is %.2f dense at dusk, %.2f by day" % (band, dusk, day))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P
[ "$failures" = 0 ] || exit 1
echo "smoke horizon: ok"
