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
#   - unplugged in flight, the collective stays where the lever left it and
#     the keyboard moves it ("-" held);
#   - plugged in again, the lever takes the collective again;
#   - a game controller's right stick pushed up for a moment raises the
#     collective, which stays when the stick springs back.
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
stick="$work/stick"
tell() { echo "$1" >> "$stick"; sleep 0.3; }
printf 'attach 4 8 1\naxis 3 32767\n' > "$stick"
export KN_TEST_STICK=$stick

fly_in_window
grep -q 'joystick: .* is on the game port, calibrated as STICK WITH HAT (rudder on, throttle on)$' "$work/kn.out" ||
    fail "the start did not tell of the calibrated stick: $(grep -i joystick "$work/kn.out" || tail -2 "$work/kn.out")"

# ---------------------------------------------------------------- centred, lever forward
tell "axis 3 -32768"
await '$11 >= 0.9 && $13 == 0' 10 || fail "the lever full forward did not lift off: $(tail -1 "$trace")"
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
printf 'attach 4 8 1\naxis 3 0\n' >> "$stick"
sleep 1.5
c3=$(field 11)
echo "plugged in again, the lever in the middle: collective $c3"
awk -v c="$c3" 'BEGIN { exit !(c > 0.38 && c < 0.5) }' ||
    fail "plugged in again, the lever in the middle left the collective at $c3"

# ---------------------------------------------------------------- a game controller
# Its right stick moves a lever that stays where it is left: pushed up for a
# second, then let go, the collective holds.
tell detach
printf 'controller\naxis 4 -32768\naxis 5 -32768\n' >> "$stick"
sleep 1.5
c4=$(field 11)
tell "axis 3 -32768"
sleep 0.7
tell "axis 3 0"
sleep 1.2
c5=$(field 11)
sleep 1
c6=$(field 11)
echo "game controller: collective $c4 with the lever at the back, $c5 after a push up, $c6 a second later"
awk -v a="$c4" -v b="$c5" -v c="$c6" 'BEGIN { d = b - c; if (d < 0) d = -d; exit !(a < 0.05 && b > 0.2 && b < 0.8 && d < 0.01) }' ||
    fail "the game controller's lever: collective $c4 at the back, $c5 after a push up, $c6 a second after the release"

end_run
[ "$failures" = 0 ] && echo "window joystick: all passed"
exit $((failures > 0))
