#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# A stick on the windowed host: SDL's virtual joystick (4 axes, 8 buttons, a
# hat), which the program attaches and moves as the test writes to the file
# KN_TEST_STICK names, with a saved calibration (STICK WITH HAT, rudder and
# throttle) and the sound effects on, as the demo has them:
#   - plugged in at the start, the start says in one line which device is on
#     the game port and that it is calibrated;
#   - centred, with the throttle lever full forward, the helicopter climbs
#     with the wings level and the heading still (the calibration's counts
#     and the flight's are the same);
#   - in the F2 view, the hat pushed right looks right, pushed left looks
#     left;
#   - the collective keys act beside the lever ("-" held, Ctrl+4) and their
#     collective stays until the lever is moved through it;
#   - unplugged in flight, the collective stays where the lever left it and
#     the keyboard moves it ("-" held);
#   - Alt+J with the stick unplugged keeps the set-up: plugged in again,
#     with its lever at idle, the stick's lever leaves the collective where
#     the keys put it until it is pushed through it, then takes it; plugged
#     in again with the lever at full, the same;
#   - the throttle lever full forward is full collective;
#   - a game controller arriving in flight, or plugged in again after the
#     keys moved the collective, leaves the collective where it is; its
#     left stick resting 9 % off its centre asks for no cyclic; its right
#     stick pushed up for a moment raises the collective, which stays when
#     the stick springs back, and the keys still move it;
#   - the game controller calibrated with Alt+J as docs/flying.md says (the
#     right stick up two seconds, then down two), with the centre taken
#     while a hand holds the left stick 20 % off: back in the flight the
#     collective is where it was and the stick let go asks for no cyclic;
#   - a kind stored with the factory axes (the JOYSTICK page accepted with
#     no stick plugged in): the start says the stick is not calibrated, and
#     the stick at rest holds nothing.
# Skipped (with a line saying why) where the programs were built without SDL2
# or Xvfb or xdotool is missing.
# Usage: window_joystick.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window joystick" "$1" "$2" xdotool

# Stick x, y and the rudder 20..320 around 170, the throttle 20..320, dead
# zone 5, sensitivity shift 1, the throttle inverted (forward is full), the
# demo's button codes.
python3 - "$work/demo/bin/joycal.dat" << 'EOF'
import struct, sys
codes = [1, 2, 4, 8, 3, 12, 0x10, 0x20, 0x40, 0x80, 5, 6, 9, 10]
names = b"".join(("BUTTON %d" % i).encode().ljust(20, b"\0") for i in range(14))
data = struct.pack("<14i", *codes) + names + struct.pack("<iiBi", 1, 1, 3, 336)
data += struct.pack("<12i", 320, 20, 170, 320, 20, 170, 320, 20, 170, 320, 20, 170)
data += struct.pack("<3i", 1, 5, 1)
open(sys.argv[1], "wb").write(data)
EOF
cp "$work/demo/bin/joycal.dat" "$work/joycal.first"
stick="$work/stick"
tell() { echo "$1" >> "$stick"; sleep 0.3; }
# Two collectives (or any two readings) within 0.02 of each other.
unchanged() { awk -v a="$1" -v b="$2" 'BEGIN { d = b - a; if (d < 0) d = -d; exit !(d < 0.02) }'; }
# plug BEFORE WHAT DEVICE SECONDS: the device arrives (DEVICE: the lines that
# attach it and set its axes); SECONDS later the collective is still BEFORE,
# where it was before: what the device arrives with does not take it.
# $plugged is the collective then.
plug() {
    printf '%b' "$3" >> "$stick"
    sleep "$4"
    plugged=$(field 11)
    echo "$2: collective $1 -> $plugged"
    unchanged "$1" "$plugged" || fail "$2 moved the collective from $1 to $plugged"
}
printf 'attach 4 8 1\naxis 3 32767\n' > "$stick"
export KN_TEST_STICK=$stick

fly_in_window
grep -q 'joystick: .* is on the game port, calibrated as STICK WITH HAT (rudder on, throttle on)$' "$work/kn.out" ||
    fail "the start did not tell of the calibrated stick: $(grep -i joystick "$work/kn.out" || tail -2 "$work/kn.out")"

# ---------------------------------------------------------------- centred, lever forward
tell "axis 3 -32768"
await '$11 >= 0.9 && $13 == 0' 10 || fail "the lever full forward did not lift off: $(tail -1 "$trace")"
# Full lever is full collective (the lever's travel starts at its
# calibrated end, not at count 0).
await '$11 >= 0.999' 5 || fail "the lever full forward gave collective $(field 11), not full"
h0=$(field 6)
sleep 2
line=$(tail -1 "$trace")
echo "climbing hands off: heading $h0 -> $(echo "$line" | awk '{print $6}'), roll $(echo "$line" | awk '{print $8}')"
echo "$line" | awk -v h0="$h0" '{ d = $6 - h0; if (d < 0) d = -d; if (d > 180) d = 360 - d
    r = $8 < 0 ? -$8 : $8; exit !(d < 0.3 && r < 0.3) }' ||
    fail "the centred stick drifts: heading $h0 -> $(echo "$line" | awk '{print $6}'), roll $(echo "$line" | awk '{print $8}')"

# ---------------------------------------------------------------- the hat
# In the F2 view the hat looks the way it is pushed: right turns the camera
# right of the nose, left brings it back and past to the left.
look() { tail -1 "$trace" | awk '{ d = $28 - $6; while (d > 180) d -= 360; while (d < -180) d += 360; print d }'; }
xdotool key F2
sleep 0.5
l0=$(look)
tell "hat 2"
sleep 1
l1=$(look)
tell "hat 0"
tell "hat 8"
sleep 2
l2=$(look)
tell "hat 0"
echo "the hat: the camera $l0 degrees right of the nose, $l1 with the hat right, $l2 after it was pushed left"
awk -v a="$l0" -v b="$l1" -v c="$l2" 'BEGIN { exit !(b > a + 10 && c < b - 10 && c < a) }' ||
    fail "the hat does not look the way it is pushed: $l0 centred, $l1 right, $l2 left"
xdotool key F1
sleep 0.3

# ---------------------------------------------------------------- the keys beside the lever
# The lever (full) has the collective. "-" held a second lowers it, and it
# stays there on release with the lever left alone; Ctrl+4 sets 40 % and it
# stays; the lever pulled back to the middle has not met it yet and leaves
# it; pulled on past it (a quarter) it takes the collective, and back to the
# middle it flies it again. Then the lever goes back to full.
xdotool keydown minus sleep 1 keyup minus
sleep 0.5
k1=$(field 11)
sleep 1
k2=$(field 11)
xdotool key ctrl+4
sleep 1
k3=$(field 11)
tell "axis 3 0"
sleep 0.7
k4=$(field 11)
tell "axis 3 16384"
tell "axis 3 0"
sleep 0.7
k5=$(field 11)
echo "the lever full: - held 1 s leaves collective $k1, $k2 a second later; Ctrl+4 $k3; the lever to the middle $k4; through 40 % and back to the middle $k5"
awk -v a="$k1" -v b="$k2" 'BEGIN { d = b - a; if (d < 0) d = -d; exit !(a < 0.85 && d < 0.01) }' ||
    fail "beside the lever at full, - held 1 s left collective $k1, then $k2"
awk -v a="$k3" -v b="$k4" 'BEGIN { exit !(a > 0.39 && a < 0.41 && b > 0.39 && b < 0.41) }' ||
    fail "beside the lever, Ctrl+4 left collective $k3, $k4 with the lever at the middle"
awk -v a="$k5" 'BEGIN { exit !(a > 0.45 && a < 0.56) }' ||
    fail "the lever moved through the keys' collective did not take it: $k5 with the lever at the middle"
# The lever full again for what follows.
tell "axis 3 -32768"
await '$11 >= 0.999' 5 || fail "the lever full forward again gave collective $(field 11)"

# ---------------------------------------------------------------- unplugged
c0=$(field 11)
tell detach
sleep 1.5
c1=$(field 11)
awk -v a="$c0" -v b="$c1" 'BEGIN { exit !(b > a - 0.02) }' ||
    fail "unplugged, the collective went from $c0 to $c1"
xdotool keydown minus sleep 1 keyup minus
sleep 0.5
c2=$(field 11)
echo "collective: lever $c0, unplugged $c1, after - held $c2"
awk -v a="$c1" -v b="$c2" 'BEGIN { exit !(a - b > 0.1) }' ||
    fail "unplugged, - held did not lower the collective ($c1 -> $c2)"

# ---------------------------------------------------------------- plugged in again
# Alt+J with no stick: nothing to calibrate, and the set-up stays for the
# stick plugged in next. Its lever arrives at idle under the collective the
# keys hold: it waits until it is pushed through the collective.
xdotool key alt+j
sleep 0.5
plug "$c2" "the stick plugged in again after Alt+J with its lever at idle" 'attach 4 8 1\naxis 3 32767\n' 1
tell "axis 3 -32768"
sleep 0.4
c3a=$(field 11)
tell "axis 3 0"
sleep 0.9
c3b=$(field 11)
echo "its lever full: collective $c3a; in the middle: $c3b"
awk -v a="$c3a" -v b="$c3b" 'BEGIN { exit !(a >= 0.99 && b > 0.45 && b < 0.56) }' ||
    fail "plugged in after Alt+J without it, the lever pushed through the collective did not take it: full $c3a, middle $c3b"
# Out and in again with the lever at full, over the collective.
tell detach
plug "$c3b" "the stick plugged in again with its lever at full" 'attach 4 8 1\naxis 3 -32768\n' 1

# ---------------------------------------------------------------- a game controller
# Its lever exists only in the program. A pad paired in flight takes up the
# collective where the keys left it (it arrives with its lever at the
# back); its right stick pushed up for a moment raises the collective, which
# stays when the stick springs back; the keys still move the collective
# while the lever is left alone; and plugged in again after that the pad
# does not put its old lever back.
pad='controller\naxis 4 -32768\naxis 5 -32768\n'
tell detach
sleep 0.5
plug "$(field 11)" "the game controller arriving" "$pad" 1.5
c4=$plugged
# A worn pad's left stick resting 9 % off its centre asks for nothing.
printf 'axis 0 2949\naxis 1 -2949\n' >> "$stick"
sleep 0.8
rest=$(tail -1 "$trace" | awk '{print $52, $53}')
printf 'axis 0 0\naxis 1 0\n' >> "$stick"
echo "the pad's stick resting 9 % off: cyclic $rest"
[ "$rest" = "0.000 0.000" ] || fail "the pad's stick resting 9 % off asks for cyclic $rest"
tell "axis 3 -32768"
sleep 0.7
tell "axis 3 0"
sleep 1.2
c5=$(field 11)
sleep 1
c6=$(field 11)
echo "game controller: collective $c5 after a push up, $c6 a second later"
awk -v a="$c4" -v b="$c5" -v c="$c6" 'BEGIN { d = b - c; if (d < 0) d = -d; exit !(b > a + 0.1 && d < 0.01) }' ||
    fail "the game controller's lever: collective $c4, $c5 after a push up, $c6 a second after the release"
xdotool keydown minus sleep 0.6 keyup minus
sleep 0.5
c7=$(field 11)
awk -v a="$c6" -v b="$c7" 'BEGIN { exit !(a - b > 0.1) }' ||
    fail "with the pad's lever left alone, - held did not lower the collective ($c6 -> $c7)"
tell detach
plug "$c7" "the game controller plugged in again after the keys" "$pad" 1.5
c8=$plugged

# ---------------------------------------------------------------- the game controller calibrated
# As docs/flying.md says: Alt+J; the centre (a hand resting on the left
# stick holds it 20 % off); the sticks and triggers to their ends, the right
# stick up for two seconds and down for two; Space. Nothing of it reaches
# the flight: the collective stays, and the stick let go flies level.
xdotool key alt+j
sleep 1
tell "axis 0 6553"
xdotool key space
sleep 0.5
# (A trigger let go reads -32768 on the virtual device.)
printf 'axis 0 -32768\naxis 1 -32768\naxis 4 32767\naxis 3 -32768\n' >> "$stick"
sleep 2
printf 'axis 0 32767\naxis 1 32767\naxis 4 -32768\naxis 5 32767\naxis 3 32767\n' >> "$stick"
sleep 2
printf 'axis 0 0\naxis 1 0\naxis 5 -32768\naxis 3 0\n' >> "$stick"
sleep 0.4
xdotool key space
sleep 1.5
line=$(tail -1 "$trace")
c9=$(echo "$line" | awk '{print $11}')
rest=$(echo "$line" | awk '{print $52, $53}')
echo "calibrated as the docs say: collective $c8 -> $c9, the stick let go asks for cyclic $rest"
unchanged "$c8" "$c9" ||
    fail "the game controller's calibration moved the collective from $c8 to $c9"
[ "$rest" = "0.000 0.000" ] || fail "after a centre taken 20 % off, the stick let go asks for cyclic $rest"
cmp -s "$work/demo/bin/joycal.dat" "$work/joycal.first" && fail "the game controller's calibration was not accepted"

end_run

# ---------------------------------------------------------------- a kind stored without a calibration
# What the JOYSTICK page stored for STICK WITH HAT accepted with no stick
# plugged in: the kind with the input file's factory axes (255/0/127). The
# next start, with the stick plugged in and at rest, says it is not
# calibrated, and the stick holds nothing: Ctrl+9 lifts her off level and
# without a drift.
python3 - "$work/demo/bin/joycal.dat" << 'EOF'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<12i", d, 349, *([255, 0, 127] * 4))
open(sys.argv[1], "wb").write(d)
EOF
printf 'attach 4 8 1\n' > "$stick"
sleep 2   # the ended run's processes let go of the tree
fly_in_window
grep -q 'joystick: .* is on the game port, set up as STICK WITH HAT but not calibrated: ' "$work/kn.out" ||
    fail "the start did not say the stick is not calibrated: $(grep -i joystick "$work/kn.out" || tail -2 "$work/kn.out")"
x0=$(field 3)
y0=$(field 4)
xdotool key ctrl+9
await '$11 >= 0.85 && $13 == 0' 20 || fail "uncalibrated stick at rest: Ctrl+9 did not lift off: $(tail -1 "$trace")"
sleep 3
line=$(tail -1 "$trace")
echo "uncalibrated stick at rest, Ctrl+9: $(echo "$line" | cut -d' ' -f1-13)"
echo "$line" | awk -v x0="$x0" -v y0="$y0" '{ r = $8 < 0 ? -$8 : $8; d = sqrt(($3 - x0) ^ 2 + ($4 - y0) ^ 2)
    exit !(r < 1 && d < 640) }' ||
    fail "the uncalibrated stick at rest moved her: roll $(echo "$line" | awk '{print $8}'), from ($x0, $y0) to $(echo "$line" | awk '{print $3, $4}')"
end_run
[ "$failures" = 0 ] && echo "window joystick: all passed"
exit $((failures > 0))
