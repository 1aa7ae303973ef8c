#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# A box that puts the drawn pointer on a button brings the window's pointer
# along: the quit question (Alt+Q) opens with the pointer on YES, and a click
# without a move, with the window's pointer left in a corner before the box,
# answers YES: the run ends as quitting does (exit code 4, the result written
# back). Skipped (with a line saying why)
# where the programs were built without SDL2 or Xvfb or xdotool is missing.
# Usage: window_box.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window box" "$1" "$2" xdotool

export DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=dummy KN_TRACE=$work/trace
unset KN_INPUT WAYLAND_DISPLAY KN_FREEMEM
timeout 240 "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1 &
kn=$!

window=
for _ in $(seq 120); do
    window=$(xdotool search --name '^Kestrin$' 2> /dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { echo "FAIL: no window named Kestrin appeared: $(cat "$work/kn.out")"; exit 1; }
for _ in $(seq 120); do [ "$(cat "$work/trace" 2> /dev/null | wc -l)" -ge 20 ] && break; sleep 0.5; done

# No window manager: the keyboard follows the pointer, which stays in the
# window's top left corner, far from the box's buttons.
xdotool mousemove --window "$window" 3 3
sleep 0.5
xdotool key alt+q
sleep 2
xdotool click 1
for _ in $(seq 40); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
if kill -0 "$kn" 2> /dev/null; then
    fail "a click without a move did not answer the button the box put the pointer on"
else
    wait "$kn"
    rc=$?
    kn=
    [ "$rc" = 4 ] || fail "kn exited with $rc after the click on YES, expected 4: $(tail -5 "$work/kn.out")"
    grep -qxF "You quit the mission" "$work/kn.out" || fail "not quit: $(tail -5 "$work/kn.out")"
    grep -qxF "Result flag: 1" "$work/kn.out" || fail "no result after the quit: $(tail -5 "$work/kn.out")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window box: all passed"
