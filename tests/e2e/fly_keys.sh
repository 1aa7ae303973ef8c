#!/bin/bash
# The keys fly the helicopter: headless flight on the demo mission with a
# scripted keyboard, watched through the state trace. E starts the engines
# (the rotor winds up while the helicopter stays on the pad), holding "="
# raises the collective until it lifts off (once the collective carries its
# weight) and climbs; P pauses without game time passing; Alt+Q asks first:
# N flies on, Y ends with code 4;
# Alt+E with Y ends the mission with code 3. With FULL DYNAMICS the
# autopilot takes the helicopter to its cruise, 110 knots.
# Usage: fly_keys.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" keys
. "$(dirname "$0")/tools/flights.sh"

# ---------------------------------------------------------------- start-up, lift-off, pause, quit
cat > "$work/fly.kin" << 'EOF'
frame 5    key tap E
frame 260  key down Equals
+80        key up Equals
+20        key tap P
wait       key tap Enter
+60        key down LAlt
+0         key tap Q
+0         key up LAlt
wait       key tap N
+20        key down LAlt
+0         key tap Q
+0         key up LAlt
wait       key tap Y
EOF
fly_trace fly
[ "$rc" = 4 ] || fail "the confirmed quit exited with $rc: $(cat "$work/fly.out")"
trace="$work/fly.trace"
[ -s "$trace" ] || { echo "FAIL: no trace written"; exit 1; }
# Fields: 1 frame, 2 time, 5 z, 10 climb, 11 collective, 12 rotor, 13 ground.
awk '$12 > 0 && $13 == 1 { spun = 1 } END { exit !spun }' "$trace" || fail "the rotor never turned on the pad"
awk '$12 >= 99 { full = 1 } END { exit !full }' "$trace" || fail "the rotor never reached full speed"
awk '$11 > 0 && $12 < 90 { print "collective " $11 " at rotor " $12; exit 1 }' "$trace" ||
    fail "the collective moved before the rotor was up to speed"
first=$(awk 'NR == 1 { print $5 }' "$trace")
awk -v z0="$first" '$13 == 0 && $5 > z0 + 2000 && $10 > 0 { up = 1 } END { exit !up }' "$trace" ||
    fail "the helicopter never lifted off and climbed: last line $(tail -1 "$trace")"
# It leaves the pad only once the collective gives the rotor the thrust to
# carry it: the demo helicopter hovers at 60 % of its power, about half in the
# ground's cushion, far from a tenth of it.
liftoff=$(awk 'NR > 1 && $13 == 0 && was == 1 { print $1, $11; exit } { was = $13 }' "$trace")
read -r liftFrame liftCollective <<< "${liftoff:-none 0}"
awk -v c="$liftCollective" 'BEGIN { exit !(c >= 0.3) }' ||
    fail "the helicopter left the pad at frame $liftFrame with the collective at $liftCollective"
awk 'NR > 1 && ($2 - t > 0.052 || $2 - t < 0.048) { print "time " t " -> " $2 " at frame " $1; bad = 1 } { t = $2 } END { exit bad }' "$trace" ||
    fail "game time jumped (the pause or a box let time pass)"
# The quit declined with N: the loop ran on past the first box.
passes=$(wc -l < "$trace")
[ "$passes" -ge 340 ] || fail "only $passes passes: the declined quit ended the run"

# ---------------------------------------------------------------- end mission
printf 'frame 20 key down LAlt\n+0 key tap E\n+0 key up LAlt\nwait key tap Y\n' > "$work/end.kin"
fly_trace end
[ "$rc" = 3 ] || fail "the confirmed end exited with $rc: $(cat "$work/end.out")"
grep -qxF "kn: flight exited with code 3 (the mission ended)" "$work/end.out" || fail "no end line: $(cat "$work/end.out")"

# ---------------------------------------------------------------- the autopilot with full dynamics
# FULL DYNAMICS on the options screen: [DYNAMICS] RealisticCollective and
# FullDynamics. Lift off at 90 % collective (frame 400), the autopilot from
# frame 700: 100 knots (6585 world units per second) within 60 s, then its
# 110 knots within 5 over the level ground before the first hill (60 to 95 s
# after it took over; no wind, so the ground speed is the air speed).
sed -i 's/^RealisticCollective=.*/RealisticCollective=1/; s/^FullDynamics=.*/FullDynamics=1/' "$work/demo/bin/zq.ini"
cat > "$work/auto.kin" << EOF
frame 5    key tap E
$(take_off_kin)
frame 2700 quit
EOF
rm -f "$work/auto.trace"
KN_INPUT="$work/auto.kin" KN_TRACE="$work/auto.trace" timeout 120 "$bin/kn" --tree "$work/demo" --mission CAMP001 \
    > "$work/auto.out" 2>&1
[ -s "$work/auto.trace" ] || fail "full dynamics: no trace: $(cat "$work/auto.out")"
# Fields: 1 frame, 9 ground speed, 13 ground state.
reached=$(awk '$1 > 702 && $9 >= 6585 { print $1; exit }' "$work/auto.trace")
[ -n "$reached" ] && [ "$reached" -le $((702 + 60 * 20)) ] ||
    fail "full dynamics: 100 knots not within 60 s of the autopilot (frame ${reached:-never})"
left=$(awk '$1 >= 702 + 60 * 20 && $1 <= 702 + 95 * 20 && ($9 < 6914 || $9 > 7573 || $13 != 0) {
                printf "frame %d: %.1f knots, ground state %d", $1, $9 / 128 / 0.514444, $13; exit }' "$work/auto.trace")
[ -z "$left" ] || fail "full dynamics: the cruise left 110 +- 5 knots ($left)"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "fly keys: all passed"
