#!/bin/bash
# The sweep of kills through CAMP003's dusk (not in the suite: some minutes a
# point). At each point the helicopter lifts off its pad and is dropped from
# some 30 m at that second of the mission, so it is killed there; the death
# view watches its explosion and its wreck's column of smoke rise across the
# horizon. Each point is flown in three trees that differ only in the smoke's
# mappings (as built, smoke clear, smoke greys copied; see smoke_horizon.sh),
# and judged on the dumped frames by dusk_kills.py: the explosion's core
# white-hot and its ball hot-coloured, no smoke over the sky greener than the
# sky and the grey, and the column's density over the sky within 0.1 of its
# density over the ground.
# Usage: dusk_kills.sh BIN-DIR SOURCE-DIR [STEP [FIRST [LAST]]] (seconds:
# every 30 s from 30 to 300 unless given). KN_DUSK_TREE=DIR flies a tree
# made elsewhere (an older mkworld's) instead of a fresh one.
set -u
source "$(dirname "$0")/headless.sh" "$1" dusk-kills
src=$(cd "$2" && pwd)
step=${3:-30} first=${4:-30} last=${5:-300}
tools="$src/tests/e2e/tools"
if [ -n "${KN_DUSK_TREE:-}" ]; then
    rm -rf "$work/demo"
    cp -r "$KN_DUSK_TREE" "$work/demo"
fi
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
for t in clear grey; do
    cp -r "$work/demo" "$work/$t"
    timeout 60 python3 "$tools/smokemaps.py" "$(find "$work/$t" -iname demo.mdf | head -1)" "$t" ||
        fail "$t: the smoke mappings were not found"
done
[ "$failures" = 0 ] || exit 1
# 20 frames a second: the engines started 400 frames before the drop, the
# lift-off on 90 % collective 120 frames before it.
for s in $(seq "$first" "$step" "$last"); do
    drop=$((s * 20))
    printf '%s\n' "frame $((drop - 400)) key tap E" "frame $((drop - 120)) key down LCtrl" "+1 key tap 9" \
        "+1 key up LCtrl" "frame $drop key down LCtrl" "+1 key tap 0" "+1 key up LCtrl" \
        "frame $((drop + 3000)) quit" > "$work/kill.kin"
    for t in demo clear grey; do
        rm -rf "$work/f-$t"
        mkdir -p "$work/f-$t"
        KN_INPUT="$work/kill.kin" KN_TRACE="$work/$t.trace" KN_FRAMES="$work/f-$t" KN_FRAME_EVERY=5 \
            timeout 900 "$bin/kn" --tree "$work/$t" --mission CAMP003 > "$work/$t.out" 2>&1
        rc=$?
        [ "$rc" = 3 ] || fail "$s s $t: kn exited with $rc (not the death view's end): $(tail -2 "$work/$t.out")"
    done
    timeout 600 python3 "$tools/dusk_kills.py" "$s" "$work" || failures=$((failures + 1))
done
[ "$failures" = 0 ] || { echo "dusk kills: $failures points failed"; exit 1; }
echo "dusk kills: ok"
