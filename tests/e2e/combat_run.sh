#!/bin/bash
# The enemy finds and fights the player: headless runs of the demo mission
# watched through the state trace (god/trace.cpp; fields 19 rwr, 20 locks,
# 21 missiles, 22 tracers, 23 sprites).
#   1. Flown north from the pad past the SAM site (master arm never on): far
#      out nothing warns; nearer the site's radar shows on the radar warning
#      receiver, the site locks on only after its lock time, and then
#      launches at the helicopter: missiles fly, trailing smoke sprites.
#   2. Sitting on the pad with the engines off: the mission's units fight on
#      their own; a missile flies although the player never fired, and the
#      enemy's tanks, gone out to meet the friendly armour at the line, fire
#      their guns at it (field 27, their shells in flight).
# Usage: combat_run.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" combat
. "$(dirname "$0")/tools/flights.sh"

# ---------------------------------------------------------------- 1. towards the SAM site
cat > "$work/north.kin" << 'EOF'
frame 5    key tap E
frame 260  key down Equals
+80        key up Equals
+44        key down Up
frame 2000 quit
EOF
fly_trace north
[ "$rc" = 4 ] || fail "north: the run exited with $rc: $(tail -3 "$work/north.out")"
trace="$work/north.trace"
# The first frame at which field $1 is positive, or nothing.
first() { awk -v f="$1" '$f > 0 { print $1; exit }' "$trace"; }
rwr=$(first 19)
lock=$(first 20)
missile=$(first 21)
echo "north: radar warning at frame ${rwr:-none}, lock at ${lock:-none}, first missile at ${missile:-none}"
[ -n "$rwr" ] || fail "the SAM site's radar never showed on the radar warning receiver"
[ -n "$lock" ] || fail "the SAM site never locked on"
[ -n "$missile" ] || fail "no missile was launched at the helicopter"
if [ -n "$rwr" ] && [ -n "$lock" ] && [ -n "$missile" ]; then
    # Far from the site at the start: nothing for 30 s.
    awk '$2 < 30 && ($19 || $20 || $21) { print "frame " $1 ": " $19, $20, $21; exit 1 }' "$trace" ||
        fail "warnings or missiles before the site could see the helicopter"
    # The lock builds over the site's lock time after it finds the helicopter.
    [ "$lock" -ge $((rwr + 20)) ] || fail "the lock (frame $lock) came within a second of the first warning ($rwr)"
    [ "$missile" -gt "$lock" ] || fail "a missile (frame $missile) flew before the lock ($lock)"
    # The SAM site stands 3500 m east and 7000 m north of the pad (128 units to
    # the metre); the lock came within its reach, the start was beyond it.
    awk -v l="$lock" 'NR == 1 { x0 = $3; y0 = $4 }
        $1 == l { dx = x0 + 3500 * 128 - $3; dy = y0 + 7000 * 128 - $4; d = sqrt(dx * dx + dy * dy) / 128
                  if (d > 7000 || d < 1000) { print "lock at " d " m from the site"; exit 1 } }' "$trace" ||
        fail "the lock came at the wrong distance"
    awk -v m="$missile" '$1 >= m && $21 > 0 && $23 > 0 { s = 1 } END { exit !s }' "$trace" ||
        fail "the missiles in flight showed no sprites (smoke)"
    awk '$13 == 3 { print "crashed at frame " $1; exit 1 }' "$trace" || fail "the flight crashed"
fi

# ---------------------------------------------------------------- 2. the units fight on their own
printf 'frame 8000 quit\n' > "$work/pad.kin"
fly_trace pad
[ "$rc" = 4 ] || fail "pad: the run exited with $rc: $(tail -3 "$work/pad.out")"
trace="$work/pad.trace"
awk '$13 != 1 { print "ground state " $13 " at frame " $1; exit 1 }' "$trace" || fail "pad: the helicopter left the pad"
fired=$(first 21)
echo "pad: first missile of the mission's units at frame ${fired:-none}"
[ -n "$fired" ] || fail "pad: no unit fired a missile in 300 s of the mission"
shelled=$(first 27)
echo "pad: first tank shell at frame ${shelled:-none}"
[ -n "$shelled" ] || fail "pad: the enemy's tanks fired no shell in 400 s of the mission"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "combat run: all passed"
