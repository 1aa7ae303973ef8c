#!/bin/bash
# The state trace of a headless run of the demo mission: with KN_TRACE every
# pass of the frame loop appends one line of fifty-three fields (god/trace.cpp),
# the frame numbers count up, game time advances by a frame's time, the
# helicopter sits on the pad (ground state 1) with finite numbers, the
# helmet's objective readouts name the one unmet kill with no target boxed
# and the weapon reads SAFE on the Hellfires, and a
# second run with the same input writes the same trace.
# Usage: state_trace.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" trace
printf 'frame 100 quit\n' > "$work/run.kin"
for n in 1 2; do
    KN_INPUT="$work/run.kin" KN_TRACE="$work/trace$n.txt" "$bin/kn" --tree "$work/demo" > "$work/kn$n.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || fail "run $n exited with $rc: $(cat "$work/kn$n.out")"
done
trace="$work/trace1.txt"
[ -s "$trace" ] || { echo "FAIL: no trace written"; exit 1; }
lines=$(wc -l < "$trace")
[ "$lines" -ge 50 ] || fail "only $lines trace lines for 100 frames"
awk 'NF != 53 { print "line " NR " has " NF " fields"; exit 1 }' "$trace" || fail "malformed trace line"
# The lesson's fields (its step, its words, its picture) read -1 in flight.
awk '$37 != -1 || $39 != -1 || $40 != -1 { print "frame " $1 ": " $37, $39, $40; exit 1 }' "$trace" ||
    fail "lesson fields set in flight"
grep -qiE 'nan|inf' "$trace" && fail "a trace value is not finite"
awk 'NR > 1 && $1 != prev + 1 { print "frame " $1 " after " prev; bad = 1 } { prev = $1 } END { exit bad }' "$trace" ||
    fail "frame numbers do not count up"
awk 'NR > 1 && $2 <= t { print "time " $2 " after " t; bad = 1 } { t = $2 } END { exit bad }' "$trace" ||
    fail "game time does not advance"
awk '$13 != 1 { print "ground state " $13 " at frame " $1; exit 1 }' "$trace" || fail "the helicopter left the pad"
# On the pad its height above the ground is the skids' clearance: under 2 m.
awk '$36 <= 0 || $36 > 256 { print "frame " $1 ": " $36; exit 1 }' "$trace" || fail "height above the pad not that of the skids"
# Far from the enemy at the start: nothing warns, locks or flies.
awk '$19 != 0 || $20 != 0 || $21 != 0 || $22 != 0 { print "frame " $1 ": " $19, $20, $21, $22; exit 1 }' "$trace" ||
    fail "combat at the start of the mission"
awk '$25 != 0 || $26 != 0 || $27 != 0 { print "frame " $1 ": " $25, $26, $27; exit 1 }' "$trace" ||
    fail "shots of the player, the wingman or the tanks at the start of the mission"
# The demo mission's one objective, the bunker, unmet; no target, so none
# marked; the master arm off (SAFE) with the Hellfires (type 6) selected.
awk '$45 != 0 || $46 != 1 || $47 != 13 || $48 != 6 { print "frame " $1 ": " $45, $46, $47, $48; exit 1 }' "$trace" ||
    fail "the objective, objectives left, weapon status or weapon at the start of the mission"
# On the pad the helmet's route readouts name the pad itself (W01, 00.0 KM)
# until the navigation steps on to the route's next waypoint (W02, 05.7 KM:
# the run by identifier flies the mission's route), and the airspeed reads 0.
awk '$51 != 0 || !(($49 == 1 && $50 == 0) || ($49 == 2 && $50 == 57)) { print "frame " $1 ": " $49, $50, $51; exit 1 }
     { last = $49 " " $50 } END { if (last != "2 57") { print "last: " last; exit 1 } }' "$trace" ||
    fail "the waypoint, its distance or the airspeed on the pad"
cmp -s "$trace" "$work/trace2.txt" || fail "two runs with the same input traced differently"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "state trace: all passed"
