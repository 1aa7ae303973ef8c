#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# The window's X connection killed under the program (xkill, xdotool
# windowkill: the server drops the client): the run ends through the quit
# path as when the window is closed, with exit code 4 and the result written
# back to CNTRL.DAT, not with Xlib's exit 1. A sound device that cannot be
# opened is told in one line. Skipped (with a line saying why)
# where the programs were built without SDL2 or Xvfb or xdotool is missing.
# Usage: window_kill.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window kill" "$1" "$2" xdotool

# A sound device that cannot be opened: the run says so in one line of its
# own, without the sound library's lines, and flies on.
export DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=alsa AUDIODEV=kn_no_such_device KN_TRACE=$work/trace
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
# Some frames of the mission first, so there is a flight to write back.
for _ in $(seq 120); do [ "$(cat "$work/trace" 2> /dev/null | wc -l)" -ge 20 ] && break; sleep 0.5; done

xdotool windowkill "$window"
for _ in $(seq 60); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
if kill -0 "$kn" 2> /dev/null; then
    fail "the run went on after its X connection was killed"
else
    wait "$kn"
    rc=$?
    kn=
    [ "$rc" = 4 ] || fail "kn exited with $rc after the X connection was killed, expected 4: $(tail -5 "$work/kn.out")"
    grep -qF "host: the connection to the display was lost; the run ends" "$work/kn.out" ||
        fail "no line saying why the run ended: $(grep host: "$work/kn.out")"
    grep -qxF "Result flag: 1" "$work/kn.out" || fail "no result after the X connection was killed: $(tail -5 "$work/kn.out")"
    [ "$(grep -c "no sound device can be opened" "$work/kn.out")" = 1 ] ||
        fail "not one line saying there is no sound: $(grep -i sound "$work/kn.out")"
    grep -q "ALSA lib" "$work/kn.out" && fail "the sound library's own lines were shown: $(grep "ALSA lib" "$work/kn.out")"
    [ "$(stat -c %s "$work/demo/bin/CNTRL.DAT")" = 3972 ] || fail "CNTRL.DAT is not 3972 bytes"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window kill: all passed"
