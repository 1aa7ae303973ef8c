#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# The demo mission in a window on a private X server: closing the window, as a
# window manager's close button does, quits the mission through the same path
# as the player's confirmed quit: flight exits with code 4 and writes
# CNTRL.DAT. Skipped (with a line saying why) where the programs were built
# without SDL2 or the X server or its Python binding is missing.
# Usage: window_close.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window close" "$1" "$2" xlib

export DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=dummy
unset KN_INPUT WAYLAND_DISPLAY KN_FREEMEM
# The real clock runs here: the mission would go on for hours, so the window
# is closed as soon as it is up; timeout only guards a program that ignores it.
# The limits are generous: a sanitizer build on a busy machine starts slowly.
timeout 240 "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1 &
kn=$!
# Closed again every second while the program runs, should a request reach
# the window before the program looks at its events.
seen=0
for _ in $(seq 240); do
    kill -0 "$kn" 2> /dev/null || break
    /usr/bin/python3 "$src/tests/e2e/tools/close_window.py" Kestrin 1 && seen=1
    sleep 1
done
[ "$seen" = 1 ] || fail "no window named Kestrin appeared"
wait "$kn"
rc=$?
[ "$rc" = 4 ] || fail "kn exited with $rc, expected 4: $(cat "$work/kn.out")"
grep -q "the input comes from" "$work/kn.out" && fail "a windowed run got the headless script"
grep -qxF "kn: flight exited with code 4 (the player quit)" "$work/kn.out" || fail "no quit line: $(cat "$work/kn.out")"
grep -qxF "Result flag: 1" "$work/kn.out" || fail "no result flag: $(cat "$work/kn.out")"
[ "$(stat -c %s "$work/demo/bin/CNTRL.DAT")" = 3972 ] || fail "CNTRL.DAT is not 3972 bytes"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window close: all passed"
