#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# The demo mission in a window on a private X server, driven by real X key
# and pointer events (xdotool), as a desktop delivers them:
#   - a press of "=" and of "-" of a tenth of a second moves the collective a
#     few percent, and it stays there after the release; "=" held for a
#     second moves it about a quarter of its range (1.25 % a frame);
#   - No to the quit question (Alt+Q) brings the colours back;
#   - closing the version box (Alt+V) brings the colours back;
#   - the pause, quit and version boxes in the cockpit view show the pointer
#     (it moves in the picture), whichever page of the ring is on screen;
#     Enter with the pointer on OK closes the pause box;
#   - a click on the TSD's range button right after the pointer went there
#     changes the range it shows, every time;
#   - destroying the window (as a window manager's kill does) ends the run
#     through the quit path: exit code 4 and CNTRL.DAT.
# Skipped (with a line saying why) where the programs were built without SDL2
# or Xvfb, xdotool or the X Python binding is missing.
# Usage: window_input.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window input" "$1" "$2" xdotool xlib

shot() { /usr/bin/python3 "$src/tests/e2e/tools/window_shot.py" Kestrin; }
coloured() { shot | awk '{print $2}'; }
# One xdotool run per gesture: a new process for the release would come late.
press() { xdotool keydown "$1" sleep "$2" keyup "$1"; }

# ---------------------------------------------------------------- the collective
fly_in_window
sleep 1
c0=$(field 11)
press equal 0.1
sleep 1.5
c1=$(field 11)
sleep 1
c1b=$(field 11)
press minus 0.1
sleep 1.5
c2=$(field 11)
press equal 1
sleep 2.5
c3=$(field 11)
echo "collective: $c0, after = $c1 ($c1b a second later), after - $c2, after = held 1 s $c3"
awk -v a="$c0" -v b="$c1" 'BEGIN { exit !(b - a > 0.01 && b - a < 0.09) }' ||
    fail "a press of = moved the collective from $c0 to $c1 (a few percent wanted)"
[ "$c1" = "$c1b" ] || fail "the collective went on after the release of =: $c1, then $c1b"
awk -v a="$c1" -v b="$c2" 'BEGIN { exit !(a - b > 0.01 && a - b < 0.09) }' ||
    fail "a press of - moved the collective from $c1 to $c2 (a few percent wanted)"
awk -v a="$c2" -v b="$c3" 'BEGIN { exit !(b - a > 0.15 && b - a < 0.35) }' ||
    fail "= held for a second moved the collective from $c2 to $c3 (about a quarter of the range wanted)"

# ---------------------------------------------------------------- No to the quit question
[ "$(coloured)" -gt 0 ] || fail "the flight is grey before the quit question"
xdotool key alt+q
sleep 1.5
[ "$(coloured)" = 0 ] || fail "the quit question is not shown over a grey world"
xdotool key n
sleep 1.5
[ "$(coloured)" -gt 0 ] || fail "No to the quit question left the world grey"
kill -0 "$kn" 2> /dev/null || fail "No to the quit question ended the run"

# ---------------------------------------------------------------- the version box
xdotool key F1
sleep 1
xdotool key alt+v
sleep 1.5
[ "$(coloured)" = 0 ] || fail "the version box is not shown over a grey world"
xdotool key Return
sleep 1.5
[ "$(coloured)" -gt 0 ] || fail "closing the version box left the world grey"

# ---------------------------------------------------------------- the pointer over the boxes
# The world stands still under a box: the picture changes only where the
# pointer moves. Four boxes, so that the ring's pages come round.
area() { /usr/bin/python3 "$src/tests/e2e/tools/window_shot.py" Kestrin "$@" | awk '{print $4}'; }
pointer_moves() {
    xdotool mousemove --window "$window" 100 100
    sleep 0.4
    local a b
    a=$(area)
    xdotool mousemove --window "$window" 300 200
    sleep 0.4
    b=$(area)
    [ "$a" != "$b" ]
}
for box in p alt+q alt+v p; do
    xdotool key "$box"
    sleep 1.2
    pointer_moves || fail "no pointer moves over the box of $box"
    case $box in
    p)  # OK lies at (320, 267)
        xdotool mousemove --window "$window" 320 267
        sleep 0.4
        xdotool key Return ;;
    alt+q) xdotool key n ;;
    *) xdotool key o ;;
    esac
    sleep 1
    [ "$(coloured)" -gt 0 ] || { fail "the box of $box did not close"; xdotool key Escape; sleep 1; }
done

# ---------------------------------------------------------------- a click right after a move
# The right MFD shows the TSD; its range button is at (596, 344), the range
# it shows at the top right. The pointer waits on the left MFD between
# clicks; every click changes the range.
tsd() { area 570 334 639 360; }
xdotool mousemove --window "$window" 100 400
sleep 0.5
lost=0
for _ in 1 2 3 4 5 6; do
    before=$(tsd)
    # The pointer stays on the button until the game has surely looked (a
    # busy machine can run the flight's frames late), then leaves it so the
    # range can be read; the picture may take a few frames to show it.
    xdotool mousemove --window "$window" 596 344 click 1 sleep 1.5 mousemove --window "$window" 100 400
    seen=0
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.3
        [ "$(tsd)" != "$before" ] && { seen=1; break; }
    done
    [ "$seen" = 1 ] || lost=$((lost + 1))
done
echo "clicks on the TSD's range button right after a move: $lost of 6 lost"
[ "$lost" = 0 ] || fail "$lost of 6 clicks on the TSD's range button right after a move were lost"

# ---------------------------------------------------------------- the window destroyed
xdotool windowclose "$window"
for _ in $(seq 60); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
if kill -0 "$kn" 2> /dev/null; then
    fail "the run went on after its window was destroyed"
else
    wait "$kn"
    rc=$?
    kn=
    [ "$rc" = 4 ] || fail "kn exited with $rc after the window was destroyed, expected 4: $(tail -5 "$work/kn.out")"
    grep -qxF "Result flag: 1" "$work/kn.out" || fail "no result after the window was destroyed: $(tail -5 "$work/kn.out")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window input: all passed"
