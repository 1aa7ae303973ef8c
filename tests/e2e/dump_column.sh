#!/bin/bash
# Sanitizer build: not run (the smoke's tables and the kill view run under
# the sanitizers in smoke_horizon.sh).
# The fuel dump's own column of smoke at dusk is as dense over the sky as
# over the ground where it rises across the horizon. The dump puffs every
# half second for a minute and a half, so its column is far denser than a
# wreck's (smoke_horizon.sh), its puffs lying over one another. In copies of
# CAMP003 whose player starts 600 m south of the dump facing it with the
# engines running (the SAM site moved 20 km east) and whose light is held at
# one darkness of the dusk (its step time made a million seconds), the
# helicopter lifts into the hover and the radar's Hellfire kills the dump;
# the death camera's 5 s of the kill watch its column rise across the
# horizon. Each flight is flown in the three trees of smoke_horizon.sh (as
# built, smoke clear, smoke greys copied) and judged the same way, with
# dusk_kills.py's density(): over the kill view the column's mean density
# in the eight rows above the horizon is within 0.1 of its mean in the
# eight below, at darkness 20 of the dusk's 10 to 24 at 320x240 and at
# darkness 23, the deep dusk, at 640x480 (there one colour a grey and sky
# could not follow the fall of night: 0.36 over the sky against 0.25;
# tools/dump_sweep.sh sweeps every darkness).
# Usage: dump_column.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" dumpcolumn
command -v python3 > /dev/null || { echo "dump column: skipped: no python3"; exit 77; }
tools="$(dirname "$0")/tools"
. "$tools/flights.sh"
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
grep -q "^DeathCam=1" "$work/demo/bin/zq.ini" || fail "no DeathCam in zq.ini"
smoke_trees
[ "$failures" = 0 ] || exit 1

for point in "20 320 240" "23 640 480"; do
    read -r level width height <<< "$point"
    for t in demo clear grey; do
        screen_size "$work/$t" "$width" "$height"
        dump_fly "dump-$t" "$t" "$level" 600 8
    done
    [ "$failures" = 0 ] || exit 1

    timeout 120 python3 - "$work" "$tools" "darkness $level at ${width}x$height" << 'P' || failures=$((failures + 1))
import sys
work, where = sys.argv[1], sys.argv[3]
sys.path.insert(0, sys.argv[2])
from dusk_kills import kill_column

bad = []
shown, sky, above, ground, below = kill_column(work, "dump")
if shown < 10 or min(above, below) < 300:
    bad.append("%s: %d frames of the dump's kill view, %d smoke pixels over the sky and %d over the ground by the horizon" %
               (where, shown, above, below))
else:
    print("the dump's column at %s: %.3f over the sky, %.3f over the ground" % (where, sky, ground))
    if abs(sky - ground) > 0.1:
        bad.append("the dump's column at %s is %.2f dense over the sky and %.2f over the ground" % (where, sky, ground))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P
done
[ "$failures" = 0 ] || exit 1
echo "dump column: ok"
