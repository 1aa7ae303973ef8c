#!/bin/bash
# The sweep of explosions ending under time compression (not in the suite:
# about 3 s a point). kill_view.sh's flight (CAMP002, a gunship brought down
# by Stingers from the chase view, the death camera on), with T pressed once,
# twice or three times (2x, 4x, 8x) at each of the frames given, before,
# as and after the kill view comes up (trace frame 1006, shown frame 1028),
# so the gunship's explosion and the Stingers' hits end at every phase of a
# large frame step. Every frame from 1000 on is saved and judged by
# firepops.py: no explosion ends with a flash of its first picture. Prints a
# line a point; exits 1 if one pops.
# Usage: compressed_kills.sh BIN-DIR SOURCE-DIR ["STEPS"] ["FRAMES"] (by
# default 1 2 3 and every second frame from 1000 to 1046; frames after the
# last Stinger at 870 and before the quit at 1180).
set -u
source "$(dirname "$0")/headless.sh" "$1" compressed-kills
tools=$(cd "$2" && pwd)/tests/e2e/tools
. "$tools/flights.sh"
steps=${3:-1 2 3} at=${4:-$(seq 1000 2 1046)}
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
for n in $steps; do
    for f in $at; do
        taps="frame $f key tap T"
        for _ in $(seq 2 "$n"); do taps="$taps\n+1 key tap T"; done
        stinger_kill_kin "frame 660 key tap F8" | sed "s/^frame 1180 quit\$/$taps\n&/" > "$work/p.kin"
        rm -rf "$work/p"
        mkdir "$work/p"
        KN_INPUT="$work/p.kin" KN_FRAMES="$work/p" KN_FRAME_EVERY=1 timeout 120 "$bin/kn" --tree "$work/demo" \
            --mission CAMP002 --loadout 9 > "$work/p.out" 2>&1
        rc=$?
        kill=$(grep -c "^Enemy losses: 1 of group 20" "$work/p.out")
        [ "$rc" = 4 ] && [ "$kill" = 1 ] || { fail "${n} T at $f: exit $rc, kills $kill"; continue; }
        echo -n "$((1 << n))x from frame $f: "
        timeout 120 python3 "$tools/firepops.py" "$work/p" 1000 1180 || failures=$((failures + 1))
    done
done
[ "$failures" = 0 ] || { echo "compressed kills: $failures points failed"; exit 1; }
echo "compressed kills: ok"
