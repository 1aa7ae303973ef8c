#!/bin/bash
# The joystick calibration screen as a player uses it, headless on the demo
# tree with a scripted game port: Alt+J in flight opens it; the stick, rudder
# and throttle are centred, Space goes on, each axis is moved to both ends and
# Space accepts. joycal.dat then holds the centres, extremes, the read count
# (the largest maximum and a twentieth more) and the sensitivity shift 1, the
# rest of the file as it was. Esc in the extremes step leaves the file byte
# for byte as it was; so do a calibration that fails its check (which leads
# back to the centre step) and the command without a joystick on the port.
# The calibration screen's instructions are read from a frame, row under row.
# A stick calibrated once but not on the port at the next start leaves the
# collective to the keyboard, and plugged in then its lever takes nothing
# until it meets the collective (the view says so). A stick unplugged for a
# moment in the extremes step is no extreme; a stored calibration the reads cannot use (one made
# so before, the factory axes stored with a kind, a sensitivity shift of 8)
# holds no control.
# Usage: joystick_calibration.sh <bin-dir> <source-dir>
set -u
src=$(cd "$2" && pwd)
source "$(dirname "$0")/tools/headless.sh" "$1" joycal
tree="$work/demo/bin"

# A calibration file of a joystick with throttle and rudder (kind 2), dead
# zone 5, shift 0, the throttle inverted, and an old calibration.
python3 - "$work/joycal.before" << 'EOF'
import struct, sys
codes = list(range(1, 15))
names = b"".join(("BUTTON %d" % i).encode().ljust(20, b"\0") for i in range(14))
data = struct.pack("<14i", *codes) + names + struct.pack("<iiB i", 1, 1, 2, 200)
data += struct.pack("<12i", 300, 40, 160, 300, 40, 160, 300, 40, 160, 300, 40, 160)
data += struct.pack("<3i", 0, 5, 1)
assert len(data) == 409
open(sys.argv[1], "wb").write(data)
EOF

# The file a good calibration leaves: axis counts run 20..320 with 170 at
# the centre of the scripted range.
python3 - "$work/joycal.before" "$work/joycal.expected" << 'EOF'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<i", d, 345, 320 + 320 // 20)
struct.pack_into("<9i", d, 349, 320, 20, 170, 320, 20, 170, 320, 20, 170)
struct.pack_into("<2i", d, 385, 320, 20)
struct.pack_into("<i", d, 397, 1)
open(sys.argv[2], "wb").write(d)
EOF

run() {   # run <name>: the script $work/<name>.kin; exit code in rc
    KN_INPUT="$work/$1.kin" KN_FRAMES="$work/$1.frames" KN_FRAME_EVERY=1 timeout 120 "$bin/kn" --tree "$work/demo" \
        > "$work/$1.out" 2>&1
    rc=$?
}
centred() { printf 'frame 1 joy axis 0 0\n+0 joy axis 1 0\n+0 joy axis 2 0\n+0 joy axis 3 0\n'; }
open_screen() { printf 'frame 5 key down LAlt\n+0 key tap J\n+0 key up LAlt\n'; }
space() { printf 'wait key tap Space\n'; }
sweep() {   # every axis to both ends and back
    for a in 0 1 2 3; do printf 'wait joy axis %s 32767\nwait joy axis %s -32768\nwait joy axis %s 0\n' $a $a $a; done
}

# ---------------------------------------------------------------- a good calibration
cp "$work/joycal.before" "$tree/joycal.dat"
mkdir -p "$work/good.frames"
{ centred; open_screen; space; sweep; space; printf 'frame 300 quit\n'; } > "$work/good.kin"
run good
[ "$rc" = 4 ] || fail "the calibrated flight exited with $rc: $(tail -3 "$work/good.out")"
if ! cmp -s "$work/joycal.expected" "$tree/joycal.dat"; then
    fail "joycal.dat after the calibration differs: $(cmp -l "$work/joycal.expected" "$tree/joycal.dat" | head -5)"
fi
big=$(find "$work/good.frames" -name '*.bmp' -size +300k | wc -l)
[ "$big" -gt 0 ] || fail "no 640x480 frame of the calibration screen was shown"
# The centre step's instructions can be read: each row is found whole, each
# below the one before (rows drawn over each other spoil one another).
font="$work/demo/data/fonts/ledfntsm.fnt"
[ -f "$font" ] || font=$(find "$work/demo/data" -iname ledfntsm.fnt | head -1)
rows=none
for f in $(find "$work/good.frames" -name '*.bmp' -size +300k | sort); do
    at=$(python3 "$src/tests/e2e/tools/findtext.py" "$f" "$font" "CENTER ALL" 300 100 520 300 any)
    [ "$at" = none ] && continue
    rows=""
    for text in "CENTER ALL" "INPUT" "DEVICES" "AND PRESS" "SPACE"; do
        rows="$rows $(python3 "$src/tests/e2e/tools/findtext.py" "$f" "$font" "$text" 300 100 520 300 any | awk '{print $2}')"
    done
    break
done
echo "$rows" | awk '{ for (i = 1; i <= 5; ++i) if ($i !~ /^[0-9]+$/ || (i > 1 && $i <= $(i - 1))) exit 1 }' ||
    fail "the calibration screen's centre step cannot be read: rows at $rows (CENTER ALL, INPUT, DEVICES, AND PRESS, SPACE)"

# ---------------------------------------------------------------- the dead zone, a step a press
# In the extremes step = and - move the dead zone one step a press, however
# short the press (a tap delivered whole between two looks) and however fast
# the screen's loop runs: three taps of =, one of -, then = held a quarter
# of a second (less than the half second before it repeats) leave 5 + 3 - 1
# + 1 = 8 stored with the calibration.
cp "$work/joycal.before" "$tree/joycal.dat"
python3 - "$work/joycal.expected" "$work/joycal.dead8" << 'EOF2'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<i", d, 401, 8)
open(sys.argv[2], "wb").write(d)
EOF2
{ centred; open_screen; space
  printf 'wait key tap Equals\nwait key tap Equals\nwait key tap Equals\nwait key tap Minus\n'
  printf 'wait key down Equals\nwait key up Equals\n'
  sweep; space; printf 'frame 300 quit\n'; } > "$work/deadzone.kin"
mkdir -p "$work/deadzone.frames"
run deadzone
[ "$rc" = 4 ] || fail "the calibration with the dead zone set exited with $rc: $(tail -3 "$work/deadzone.out")"
stored=$(python3 -c 'import struct, sys; print(struct.unpack_from("<i", open(sys.argv[1], "rb").read(), 401)[0])' "$tree/joycal.dat")
echo "dead zone 5, three taps of =, one of -, = held a quarter of a second: stored $stored"
cmp -s "$work/joycal.dead8" "$tree/joycal.dat" ||
    fail "the dead zone's presses: stored $stored, not 8 ($(cmp -l "$work/joycal.dead8" "$tree/joycal.dat" | head -3))"
# Until the lever has moved nothing tells where it stands (the file's old
# calibration is none the port can fly by): on the page that reads the dead
# zone (6), the COLLECTIVE column has no reading (it read "0", its marker at
# the top, wherever the lever was).
font="$work/demo/data/fonts/ledfntsm.fnt"
[ -f "$font" ] || font=$(find "$work/demo/data" -iname ledfntsm.fnt | head -1)
reading=
for f in $(find "$work/deadzone.frames" -name '*.bmp' -size +300k | sort); do
    [ "$(python3 "$src/tests/e2e/tools/findtext.py" "$f" "$font" "(6)" 350 200 465 235 any)" = none ] && continue
    reading=$(python3 "$src/tests/e2e/tools/findtext.py" "$f" "$font" "0" 470 310 525 340 any)
    break
done
[ -n "$reading" ] || fail "no frame of the extremes step read the dead zone (6)"
[ "${reading:-none}" = none ] || fail "the lever not yet moved read \"0\" under COLLECTIVE at $reading"

# ---------------------------------------------------------------- unplugged in the extremes step
# A loose cable: the stick goes for a few frames while it is swept. Those
# reads are no extremes (a one-shot that never ends is no stick): the file
# is the one of a clean calibration.
cp "$work/joycal.before" "$tree/joycal.dat"
{ centred; open_screen; space
  printf 'wait joy axis 0 32767\nwait joy axis 0 off\n+0 joy axis 1 off\n+0 joy axis 3 off\n'
  printf 'wait joy axis 0 32767\n+0 joy axis 1 0\n+0 joy axis 3 0\n'
  sweep; space; printf 'frame 300 quit\n'; } > "$work/glitch.kin"
mkdir -p "$work/glitch.frames"
run glitch
[ "$rc" = 4 ] || fail "the calibration with a glitch exited with $rc: $(tail -3 "$work/glitch.out")"
cmp -s "$work/joycal.expected" "$tree/joycal.dat" ||
    fail "a stick unplugged for a moment in the extremes step was stored: $(cmp -l "$work/joycal.expected" "$tree/joycal.dat" | head -5)"

# ---------------------------------------------------------------- Esc in the extremes step
cp "$work/joycal.before" "$tree/joycal.dat"
mkdir -p "$work/esc.frames"
{ centred; open_screen; space; printf 'wait joy axis 0 32767\nwait key tap Esc\nframe 300 quit\n'; } \
    > "$work/esc.kin"
run esc
[ "$rc" = 4 ] || fail "the flight after Esc exited with $rc: $(tail -3 "$work/esc.out")"
cmp -s "$work/joycal.before" "$tree/joycal.dat" || fail "Esc changed joycal.dat"

# ---------------------------------------------------------------- a failed calibration
# Dead zone 50 and a stick moved less than 50 counts from its centre: the
# error page, Space back to the centre step, Esc there.
python3 - "$work/joycal.before" "$tree/joycal.dat" << 'EOF'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<i", d, 401, 50)
open(sys.argv[2], "wb").write(d)
EOF
cp "$tree/joycal.dat" "$work/joycal.dead50"
mkdir -p "$work/short.frames"
{ centred; open_screen; space
  printf 'wait joy axis 0 8000\nwait joy axis 0 -8000\nwait joy axis 1 8000\nwait joy axis 1 -8000\n'
  space; space; printf 'wait key tap Esc\nframe 300 quit\n'; } > "$work/short.kin"
run short
[ "$rc" = 4 ] || fail "the failed calibration did not go back to the centre step ($rc): $(tail -3 "$work/short.out")"
cmp -s "$work/joycal.dead50" "$tree/joycal.dat" || fail "a failed calibration changed joycal.dat"

# ---------------------------------------------------------------- no joystick on the port
cp "$work/joycal.before" "$tree/joycal.dat"
mkdir -p "$work/none.frames"
{ open_screen; printf 'frame 100 quit\n'; } > "$work/none.kin"
run none
[ "$rc" = 4 ] || fail "the flight without a joystick exited with $rc: $(tail -3 "$work/none.out")"
cmp -s "$work/joycal.before" "$tree/joycal.dat" || fail "the command without a joystick changed joycal.dat"

# ---------------------------------------------------------------- a 2-axis stick on the JOYSTICK page
# A fresh tree's first run opens the options screen on the JOYSTICK page
# (rows from y 100, ten pixels apart): FOUR-BUTTON STICK ticks the throttle
# box, CALIBRATE finds no rudder and no throttle on the port, and ACCEPT
# keeps them off: joycal.dat says kind 2 without rudder or throttle.
rm -f "$tree/joycal.dat" "$tree/onetime.dat"
click() { printf 'wait mouse move %s %s\nwait mouse down left\nwait mouse up left\n' "$1" "$2"; }
{ printf 'frame 1 joy axis 0 0\n+0 joy axis 1 0\n'; click 200 125; click 200 215; space
  printf 'wait joy axis 0 32767\nwait joy axis 0 -32768\nwait joy axis 0 0\n'
  printf 'wait joy axis 1 32767\nwait joy axis 1 -32768\nwait joy axis 1 0\n'
  space; printf 'wait mouse move 220 410\nwait mouse down left\nframe 400 mouse up left\nframe 420 quit\n'; } \
    > "$work/twoaxis.kin"
run twoaxis
[ "$rc" = 4 ] || fail "the 2-axis set-up exited with $rc: $(tail -3 "$work/twoaxis.out")"
got=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(); print(*struct.unpack_from("<iiB", d, 336))' \
    "$tree/joycal.dat" 2> /dev/null)
[ "$got" = "-1 -1 2" ] || fail "after a 2-axis stick's calibration and ACCEPT joycal.dat's throttle, rudder, kind are '$got', not '-1 -1 2'"
touch "$tree/onetime.dat"

# ---------------------------------------------------------------- calibrated, not plugged in
# The stick calibrated before is not on the port at this start: its axes do
# not answer, so the keyboard keeps the collective ("=" lifts it). Plugged
# in then with its lever at idle, the lever leaves the collective where the
# keys put it, and the view says it is away from the collective.
cp "$work/joycal.expected" "$tree/joycal.dat"
mkdir -p "$work/absent.frames"
{ printf 'frame 5 key tap E\nframe 260 key down Equals\n+40 key up Equals\n'
  printf 'frame 340 joy axis 0 0\n+0 joy axis 1 0\n+0 joy axis 2 0\n+0 joy axis 3 32767\nframe 370 quit\n'; } \
    > "$work/absent.kin"
KN_TRACE="$work/absent.trace" run absent
[ "$rc" = 4 ] || fail "the flight with the stick unplugged exited with $rc: $(tail -3 "$work/absent.out")"
awk '$11 > m { m = $11 } END { exit !(m >= 0.2 && $11 > m - 0.02) }' "$work/absent.trace" ||
    fail "with the stick unplugged = did not raise the collective, or the stick plugged in with its lever at idle took it: $(tail -1 "$work/absent.trace" | cut -d' ' -f1-13)"
grep -q '^joystick:' "$work/absent.out" && fail "a start without a stick told of one: $(grep '^joystick:' "$work/absent.out")"
told=none
for f in $(ls "$work"/absent.frames/*.bmp | tail -25); do
    told=$(python3 "$src/tests/e2e/tools/findtext.py" "$f" "$work/demo/data/fonts/tinyfont.fnt" "Throttle lever away" 0 0 319 239 any)
    [ "$told" != none ] && break
done
[ "$told" != none ] || fail "the stick's lever arriving away from the collective: the view did not say so"

# ---------------------------------------------------------------- a stored calibration the reads cannot use
# What a stick unplugged in the extremes step left before: stick x's
# maximum 4095 (the read's length) and a read count of 4299, which the port
# cannot read with; and the input file's factory axes (255/0/127), which
# the JOYSTICK page stored for a kind accepted with no stick. Neither holds
# a control: with the stick on the port at rest or with none, Ctrl+9 takes
# the collective to 90 % and the helicopter lifts off level.
python3 - "$work/joycal.expected" "$work/joycal.unplugged" "$work/joycal.factory" "$work/joycal.shift" << 'EOF2'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<i", d, 345, 4299)
struct.pack_into("<i", d, 349, 4095)
open(sys.argv[2], "wb").write(d)
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<12i", d, 349, *([255, 0, 127] * 4))
open(sys.argv[3], "wb").write(d)
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<i", d, 397, 8)
open(sys.argv[4], "wb").write(d)
EOF2
for cal in unplugged factory; do
    for port in stick none; do
        cp "$work/joycal.$cal" "$tree/joycal.dat"
        { [ $port = stick ] && centred
          printf 'frame 5 key tap E\nframe 260 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\nframe 520 quit\n'; } \
            > "$work/$cal-$port.kin"
        KN_TRACE="$work/$cal-$port.trace" run "$cal-$port"
        [ "$rc" = 4 ] || fail "$cal, $port: the flight exited with $rc: $(tail -3 "$work/$cal-$port.out")"
        awk '{ r = $8 < 0 ? -$8 : $8; if (r > m) m = r }
             END { exit !($11 >= 0.85 && $13 == 0 && m < 1) }' "$work/$cal-$port.trace" ||
            fail "$cal calibration, $port on the port: Ctrl+9 did not lift her off level: $(tail -1 "$work/$cal-$port.trace")"
    done
done

# A good calibration with a sensitivity shift of 8, which leaves every
# value at 0 (its lever, in the middle, would pin the collective at
# nothing) holds no control: with the rotor up, Ctrl+9 takes the
# collective to 90 %.
cp "$work/joycal.shift" "$tree/joycal.dat"
{ centred; printf 'frame 5 key tap E\nframe 260 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\nframe 300 quit\n'; } \
    > "$work/shift.kin"
KN_TRACE="$work/shift.trace" run shift
[ "$rc" = 4 ] || fail "shift 8: the flight exited with $rc: $(tail -3 "$work/shift.out")"
tail -1 "$work/shift.trace" | awk '{ exit !($11 >= 0.85) }' ||
    fail "a stored sensitivity shift of 8 holds the collective: $(tail -1 "$work/shift.trace" | cut -d' ' -f1-13)"

[ "$failures" = 0 ] && echo "joystick calibration: all passed"
exit $((failures > 0))
