#!/bin/bash
# The landing zone's offer: headless flight on the demo mission, a hop off the
# pad and back down onto it. Seven seconds after the touchdown the box asks
# what to do (the run waits on it), and its three answers:
#   Continue (C)          nothing is served: the engines run on;
#   Rearm and refuel (R)  the engines stop while the ground crew rearms and
#                         then refuels, and start again when they are done;
#   End mission (E)       the mission ends there (exit code 3, ended alive).
# The box comes only once the helicopter is at rest on the ground: not while
# it lifts a few centimetres after E on the pad with the collective rising,
# nor while it still rolls after an engine-off touchdown. The refuel fills the
# tanks (the trace's weight comes back), and the time the box is up is no
# game time whatever its answer (Y, which does nothing there, keeps it up a
# second first).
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
wait       key tap Y
wait       key tap Y
wait       key tap Y
wait       key tap Y
wait       key tap $1
frame 3400 quit
EOF
    rm -f "$work/$1.trace"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" timeout 120 "$bin/kn" --tree "$work/demo" > "$work/$1.out" 2>&1
    rc=$?
}

# Fields: 1 frame, 2 time, 12 rotor, 13 ground, 38 weight.
# The frame of the touchdown back on the pad after the hop.
landed() { awk '$13 == 0 { up = 1 } up && $13 == 1 { print $1; exit }' "$1"; }
# The box's time is no game time: no pass of the trace follows the one
# before by more than a frame's step (0.05 s).
timeline() {
    awk 'NR > 1 && $2 - t > 0.1 { printf "game time %.3f s at pass %d after %.3f s", $2, $1, t; exit 1 } { t = $2 }' "$1"
}

run C
[ "$rc" = 4 ] || fail "Continue: the run exited with $rc: $(tail -3 "$work/C.out")"
down=$(landed "$work/C.trace")
[ -n "$down" ] || fail "Continue: the helicopter never came back down on the pad"
awk '$13 == 3 { print "crashed at frame " $1; exit 1 }' "$work/C.trace" || fail "Continue: the hop crashed"
awk -v d="${down:-0}" '$1 > d && $12 < 99 { print "rotor " $12 " at frame " $1; exit 1 }' "$work/C.trace" ||
    fail "Continue: the engines stopped although nothing was served"
lines=$(wc -l < "$work/C.trace")
[ "$lines" -ge 2900 ] || fail "Continue: only $lines passes (the mission should fly on)"
jump=$(timeline "$work/C.trace") || fail "Continue: $jump"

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
# The refuel fills the tanks: what the hop burned comes back, the weight
# after the service that of the full tanks the mission starts with.
awk 'NR == 1 { full = $38 } $13 == 0 { up = 1 } up && $13 == 1 && !down { down = $1; before = $38 }
    down && $38 > most { most = $38 }
    END { if (!(full - before >= 0.002 && most >= full - 0.0001)) {
              printf "weight %.4f at the start, %.4f at the touchdown, at most %.4f after it", full, before, most; exit 1 } }' \
    "$work/R.trace" || fail "Rearm: the refuel did not fill the tanks"
jump=$(timeline "$work/R.trace") || fail "Rearm: $jump"

run E
[ "$rc" = 3 ] || fail "End mission: the run exited with $rc: $(tail -3 "$work/E.out")"
grep -qxF "End kind: 0 (alive)" "$work/E.out" || fail "End mission: not ended alive: $(tail -4 "$work/E.out")"
[ -n "$(landed "$work/E.trace")" ] || fail "End mission: it ended before the helicopter was back on the pad"
# The mission's last pass, the box's, follows the one before by a frame.
jump=$(timeline "$work/E.trace") || fail "End mission: $jump"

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

# An engine-off touchdown rolled on: the hop's descent with Up held 6 or 8
# frames, E (the engines off) some 4 m up; she touches down in the landing
# zone at 8 or 11 m/s and rolls a half second or more on the brakes. The
# box waits until she is at rest (E answers it: the trace's last line is
# the box's pass).
for up in 6 8; do
    printf '%s\n' "frame 5 key tap E" "frame 260 key down Equals" "+80 key up Equals" "+0 key down Minus" \
        "+44 key up Minus" "frame 440 key down Up" "+$up key up Up" "frame 530 key tap E" "wait key tap E" \
        "frame 3400 quit" > "$work/roll$up.kin"
    rm -f "$work/roll$up.trace"
    KN_INPUT="$work/roll$up.kin" KN_TRACE="$work/roll$up.trace" timeout 120 "$bin/kn" --tree "$work/demo" \
        > "$work/roll$up.out" 2>&1
    grep -qxF "End kind: 0 (alive)" "$work/roll$up.out" ||
        fail "Rolled on with Up $up frames: not ended alive at the box: $(tail -2 "$work/roll$up.out")"
    down=$(landed "$work/roll$up.trace")
    # The row rolls: still moving a quarter second after the touchdown.
    awk -v d="${down:-0}" '$1 == d + 5 && $9 < 13 { exit 1 } $1 == d + 5 { seen = 1 } END { exit !seen }' \
        "$work/roll$up.trace" || fail "Rolled on with Up $up frames: at rest a quarter second after the touchdown"
    bad=$(tail -1 "$work/roll$up.trace" | awk '$13 != 1 || $9 >= 13 || $10 != 0 {
              printf "the box came at pass %d: ground state %d, %.2f m/s over the ground, climb %.2f m/s", $1, $13, $9 / 128, $10 / 128 }')
    [ -z "$bad" ] || fail "Rolled on with Up $up frames: $bad"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "landing zone: all passed"
