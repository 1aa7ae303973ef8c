#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build has the window).
# A DISPLAY that names an X server that is not there (a stale one after ssh,
# a server that has gone): a run that wants a window, by KN_HOST=sdl or by
# KN_HOST unset with a display named, stops at once with exit code 8 and a
# message naming KN_HOST and the display, instead of flying unseen on the
# real clock until killed. Nothing is written back to CNTRL.DAT.
# Usage: display_absent.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
skip() { echo "display absent: skipped: $*"; exit 77; }
ldd "$bin/flight" 2> /dev/null | grep -q libSDL2 || skip "flight was built without SDL2"

work=$(mktemp -d /tmp/kn-e2e-nodisplay-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "$0")/tools/demo.sh"
demo_tree "$work/demo"

display=
for n in $(seq 240 290); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
[ -n "$display" ] || skip "no X display number free"
unset KN_INPUT KN_FREEMEM WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
printf 'frame 5 quit\n' > "$work/quit.kin"

while IFS='|' read -r name host said; do
    if [ -n "$host" ]; then export KN_HOST=$host; else unset KN_HOST; fi
    # The script would end a headless run at once; a window run ignores it.
    DISPLAY="$display" KN_INPUT="$work/quit.kin" timeout 60 "$bin/kn" --tree "$work/demo" > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 8 ] || fail "$name: kn exited with $rc, expected 8: $(tail -4 "$work/$name.out")"
    grep -qF "host: $said: the window cannot be opened on DISPLAY=$display: " "$work/$name.out" ||
        fail "$name: the message does not name KN_HOST and the display: $(grep host: "$work/$name.out")"
    grep -qF "(KN_HOST=headless runs without one)" "$work/$name.out" || fail "$name: no word of the way out"
    grep -qxF "No result: the program did not write CNTRL.DAT back." "$work/$name.out" ||
        fail "$name: a result was printed: $(cat "$work/$name.out")"
done <<T
sdl|sdl|KN_HOST=sdl
unset||KN_HOST is unset, so with a display named the run opens a window
T

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "display absent: all passed"
