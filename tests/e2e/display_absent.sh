#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build has the window).
# A DISPLAY that names an X server that is not there (a stale one after ssh,
# a server that has gone): a run that wants a window, by KN_HOST=sdl or by
# KN_HOST unset with a display named, stops at once with exit code 8 and a
# message naming KN_HOST and the display, instead of flying unseen on the
# real clock until killed. Nothing is written back to CNTRL.DAT, and nothing
# else is said before: not that there is no sound device (the display is
# asked first), not the display libraries' own lines. A run told to be
# headless while a display is named is not said to have no display.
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
unset KN_INPUT KN_FREEMEM WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR
# A sound device that cannot be opened, as on a machine without a sound card.
export SDL_AUDIODRIVER=alsa AUDIODEV=kn_no_such_device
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
    # Between kn's line that starts the program and its exit code: the
    # refusal alone.
    said_between=$(sed -n '/^kn: flight NULL/,/^kn: flight exited/p' "$work/$name.out" | sed '1d;$d')
    [ "$(echo "$said_between" | wc -l)" = 1 ] && [ "${said_between#host: }" != "$said_between" ] ||
        fail "$name: more was said than the refusal: $said_between"
    grep -qxF "No result: the program did not write CNTRL.DAT back." "$work/$name.out" ||
        fail "$name: a result was printed: $(cat "$work/$name.out")"
done <<T
sdl|sdl|KN_HOST=sdl
unset||KN_HOST is unset, so with a display named the run opens a window
T

# KN_HOST=headless with a display named and no script of the user's: the
# tree's script is used because headless was asked for, not for want of a
# display. (The tree's script made short.)
printf 'frame 5 quit\n' > "$work/demo/bin/demo.kin"
DISPLAY="$display" KN_HOST=headless timeout 60 "$bin/kn" --tree "$work/demo" > "$work/headless.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "headless: kn exited with $rc, expected 4: $(tail -4 "$work/headless.out")"
grep -qxF "kn: KN_HOST=headless and no KN_INPUT: the input comes from $work/demo/bin/demo.kin" "$work/headless.out" ||
    fail "headless: kn does not say why the tree's script is used: $(grep '^kn:' "$work/headless.out")"
grep -qi "no display" "$work/headless.out" && fail "headless: a display named was said to be none: $(cat "$work/headless.out")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "display absent: all passed"
