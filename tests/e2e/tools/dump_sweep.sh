#!/bin/bash
# The sweep of the fuel dump's column through CAMP003's dusk (not in the
# suite: about 5 s a point). At each darkness of the dusk (10, the light the
# mission starts in, to 24, the night it ends in; a step every 20 s of the
# mission), each screen size and each distance, the flight of
# dump_column.sh: the player starts south of the dump facing it, lifts into
# the hover and kills the dump with the radar's Hellfire, and the death
# camera watches its column rise across the horizon; flown in the three
# trees of smoke_horizon.sh and judged with dusk_kills.py's kill_column():
# the column's density over the sky within 0.1 of its density over the
# ground. Prints a line a point; exits 1 if a point fails.
# Usage: dump_sweep.sh BIN-DIR SOURCE-DIR ["LEVELS"] ["SIZES"] ["METRES"]
# (by default every darkness 10..24, 320x240 and 640x480, 600 m).
set -u
source "$(dirname "$0")/headless.sh" "$1" dump-sweep
tools=$(cd "$2" && pwd)/tests/e2e/tools
. "$tools/flights.sh"
levels=${3:-$(seq 10 24)} sizes=${4:-320x240 640x480} metres=${5:-600}
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
smoke_trees
[ "$failures" = 0 ] || exit 1
for m in $metres; do
    for s in $sizes; do
        for level in $levels; do
            for t in demo clear grey; do
                screen_size "$work/$t" "${s%x*}" "${s#*x}"
                dump_fly "point-$t" "$t" "$level" "$m" 2
            done
            timeout 300 python3 - "$work" "$tools" "$m m $s darkness $level" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[2])
from dusk_kills import kill_column
shown, sky, above, ground, below = kill_column(sys.argv[1], "point")
if shown < 20 or min(above, below) < 300:
    print("%s: FAIL: %d frames of the kill view, %d and %d smoke pixels" % (sys.argv[3], shown, above, below))
    sys.exit(1)
gap = sky - ground
print("%s: %.3f over the sky (%d), %.3f over the ground (%d), %+.3f%s" %
      (sys.argv[3], sky, above, ground, below, gap, "  FAIL" if abs(gap) > 0.1 else ""))
sys.exit(1 if abs(gap) > 0.1 else 0)
P
        done
    done
done
[ "$failures" = 0 ] || { echo "dump sweep: $failures points failed"; exit 1; }
echo "dump sweep: ok"
