#!/bin/bash
# The landing zone's offer: headless flight on the demo mission, a hop off the
# pad and back down onto it. Seven seconds after the touchdown the box asks
# what to do (the run waits on it), and its three answers:
#   Continue (C)          nothing is served: the engines run on;
#   Rearm and refuel (R)  the engines stop while the ground crew rearms and
#                         then refuels, and start again when they are done;
#   End mission (E)       the mission ends there (exit code 3, ended alive).
# The box comes only once the helicopter is at rest on the ground: not while
# it lifts a few centimetres after E on the pad with the collective rising.
# Usage: landing_zone.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" landing

# run KEY: hops, lands, answers the box with KEY; trace in $work/KEY.trace.
run() {
    cat > "$work/$1.kin" << EOF
frame 5    key tap E
frame 260  key down Equals
+80        key up Equals
+0         key down Minus
+44        key up Minus
wait       key tap $1
frame 3400 quit
EOF
    rm -f "$work/$1.trace"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" timeout 120 "$bin/kn" --tree "$work/demo" > "$work/$1.out" 2>&1
    rc=$?
}

# Fields: 1 frame, 2 time, 12 rotor, 13 ground.
# The frame of the touchdown back on the pad after the hop.
landed() { awk '$13 == 0 { up = 1 } up && $13 == 1 { print $1; exit }' "$1"; }

run C
[ "$rc" = 4 ] || fail "Continue: the run exited with $rc: $(tail -3 "$work/C.out")"
down=$(landed "$work/C.trace")
[ -n "$down" ] || fail "Continue: the helicopter never came back down on the pad"
awk '$13 == 3 { print "crashed at frame " $1; exit 1 }' "$work/C.trace" || fail "Continue: the hop crashed"
awk -v d="${down:-0}" '$1 > d && $12 < 99 { print "rotor " $12 " at frame " $1; exit 1 }' "$work/C.trace" ||
    fail "Continue: the engines stopped although nothing was served"
lines=$(wc -l < "$work/C.trace")
[ "$lines" -ge 2900 ] || fail "Continue: only $lines passes (the mission should fly on)"

run R
[ "$rc" = 4 ] || fail "Rearm: the run exited with $rc: $(tail -3 "$work/R.out")"
down=$(landed "$work/R.trace")
# The engines are off for the service: the rotor winds down, then, once the
# rearm (63 s) and the refuel (48 s) are done, it runs up to full speed again.
awk -v d="${down:-0}" '$1 > d && $12 < 50 { low = $1 } low && $12 >= 99.9 { up = 1 } END { exit !(low && up) }' \
    "$work/R.trace" || fail "Rearm: the rotor did not wind down for the service and up again after it"
awk -v d="${down:-0}" '$1 > d && $12 < 99 && !s { s = $2 } s && $12 >= 99.9 && !e { e = $2 }
    END { if (e - s < 100 || e - s > 125) { print "engines off from " s " s to " e " s"; exit 1 } }' "$work/R.trace" ||
    fail "Rearm: the service did not last the rearm and the refuel"

run E
[ "$rc" = 3 ] || fail "End mission: the run exited with $rc: $(tail -3 "$work/E.out")"
grep -qxF "End kind: 0 (alive)" "$work/E.out" || fail "End mission: not ended alive: $(tail -4 "$work/E.out")"
[ -n "$(landed "$work/E.trace")" ] || fail "End mission: it ended before the helicopter was back on the pad"

# E (the engines off) pressed on the pad while "=" still raises the
# collective, "=" held 2 s more, as she lifts a few centimetres (at frames
# 280 to 283; from 282 she settles back rolling): the box waits until she is
# at rest on the ground again; E answers it (End
# mission), so the trace's last line is the frame the box came.
for at in 280 281 282 283; do
    printf '%s\n' "frame 5 key tap E" "frame 260 key down Equals" "frame $at key tap E" "+40 key up Equals" \
        "wait key tap E" "frame 3000 quit" > "$work/off$at.kin"
    rm -f "$work/off$at.trace"
    KN_INPUT="$work/off$at.kin" KN_TRACE="$work/off$at.trace" timeout 120 "$bin/kn" --tree "$work/demo" \
        > "$work/off$at.out" 2>&1
    grep -qxF "End kind: 0 (alive)" "$work/off$at.out" ||
        fail "E at frame $at on the pad: not ended alive at the box: $(tail -2 "$work/off$at.out")"
    bad=$(tail -1 "$work/off$at.trace" | awk '$13 != 1 || $9 >= 13 || $10 != 0 {
              printf "the box came at pass %d: ground state %d, %.2f m/s over the ground, climb %.2f m/s", $1, $13, $9 / 128, $10 / 128 }')
    [ -z "$bad" ] || fail "E at frame $at on the pad: $bad"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "landing zone: all passed"
