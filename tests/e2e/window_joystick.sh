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
#   - unplugged in flight, the collective stays where the lever left it and
#     the keyboard moves it ("-" held);
#   - plugged in again, the lever takes the collective again;
#   - the throttle lever full forward is full collective;
#   - a game controller arriving in flight, or plugged in again after the
#     keys moved the collective, leaves the collective where it is; its
#     right stick pushed up for a moment raises the collective, which stays
#     when the stick springs back, and the keys still move it.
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
awk -v c="$c3" 'BEGIN { exit !(c > 0.45 && c < 0.56) }' ||
    fail "plugged in again, the lever in the middle left the collective at $c3"

# ---------------------------------------------------------------- a game controller
# Its lever exists only in the program. A pad paired in flight takes up the
# collective where the keys left it (it arrives with its lever at the
# back); its right stick pushed up for a moment raises the collective, which
# stays when the stick springs back; the keys still move the collective
# while the lever is left alone; and plugged in again after that the pad
# does not put its old lever back.
tell detach
sleep 0.5
c4a=$(field 11)
printf 'controller\naxis 4 -32768\naxis 5 -32768\n' >> "$stick"
sleep 1.5
c4=$(field 11)
echo "game controller arriving: collective $c4a before, $c4 after"
awk -v a="$c4a" -v b="$c4" 'BEGIN { d = b - a; if (d < 0) d = -d; exit !(d < 0.02) }' ||
    fail "the game controller arriving moved the collective from $c4a to $c4"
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
printf 'controller\naxis 4 -32768\naxis 5 -32768\n' >> "$stick"
sleep 1.5
c8=$(field 11)
echo "keys: collective $c7; the pad plugged in again: $c8"
awk -v a="$c7" -v b="$c8" 'BEGIN { d = b - a; if (d < 0) d = -d; exit !(d < 0.02) }' ||
    fail "the game controller plugged in again moved the collective from $c7 to $c8"

end_run
[ "$failures" = 0 ] && echo "window joystick: all passed"
exit $((failures > 0))
