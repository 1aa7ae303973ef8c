#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# The window's X connection killed under the program (xkill, xdotool
# windowkill: the server drops the client): the run ends through the quit
# path as when the window is closed, with exit code 4 and the result written
# back to CNTRL.DAT, not with Xlib's exit 1, and not left waiting for ever.
# So while flying, and while a box waits for the player, showing nothing new:
# the quit question (Alt+Q) and the pause box (P). A sound device that cannot
# be opened is told in one line. The X server killed in the program's first
# seconds ends each try with exit code 8 or 4, never a crash, Xlib's exit 1
# or a spin. An X server stopped in flight (alive, not answering): Ctrl+C
# or SIGTERM ends the run the quit way with its result. Skipped (with a line
# saying why) where the programs were built without SDL2 or Xvfb or xdotool
# is missing.
# Usage: window_kill.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window kill" "$1" "$2" xdotool

export DISPLAY=$display KN_HOST=sdl KN_TRACE=$work/trace
unset KN_INPUT WAYLAND_DISPLAY KN_FREEMEM

# killed NAME KEYS: flies the demo mission in a window, presses KEYS (none:
# the connection is killed in flight) and kills the window's X connection
# once the flight stands still under the box; the run must end through the
# quit path within half a minute.
killed() {
    local name=$1 keys=$2 window= rc lines
    rm -f "$work/trace" "$work/demo/bin/CNTRL.DAT"
    timeout 240 "$bin/kn" --tree "$work/demo" > "$work/$name.out" 2>&1 &
    kn=$!
    window=$(find_window)
    if [ -z "$window" ]; then
        fail "$name: no window named Kestrin appeared: $(cat "$work/$name.out")"
        return
    fi
    # Some frames of the mission first, so there is a flight to write back.
    for _ in $(seq 120); do [ "$(cat "$work/trace" 2> /dev/null | wc -l)" -ge 20 ] && break; sleep 0.5; done
    if [ -n "$keys" ]; then
        # No window manager: the keyboard follows the pointer.
        xdotool mousemove --window "$window" 3 3
        xdotool key "$keys"
        # The box is up once the frame loop stops passing.
        lines=-1
        for _ in $(seq 40); do
            sleep 0.5
            [ "$(wc -l < "$work/trace")" = "$lines" ] && break
            lines=$(wc -l < "$work/trace")
        done
    fi
    xdotool windowkill "$window"
    for _ in $(seq 60); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
    if kill -0 "$kn" 2> /dev/null; then
        fail "$name: the run went on after its X connection was killed"
        end_run
        return
    fi
    wait "$kn"
    rc=$?
    kn=
    [ "$rc" = 4 ] || fail "$name: kn exited with $rc after the X connection was killed, expected 4: $(tail -5 "$work/$name.out")"
    grep -qF "host: the connection to the display was lost; the run ends" "$work/$name.out" ||
        fail "$name: no line saying why the run ended: $(grep host: "$work/$name.out")"
    grep -qxF "Result flag: 1" "$work/$name.out" || fail "$name: no result after the X connection was killed: $(tail -5 "$work/$name.out")"
    [ "$(stat -c %s "$work/demo/bin/CNTRL.DAT" 2> /dev/null)" = 3972 ] || fail "$name: CNTRL.DAT is not 3972 bytes"
}

# In flight, with a sound device that cannot be opened: the run says so in
# one line of its own, without the sound library's lines, and flies on.
SDL_AUDIODRIVER=alsa AUDIODEV=kn_no_such_device killed flying ""
[ "$(grep -c "no sound device can be opened" "$work/flying.out")" = 1 ] ||
    fail "not one line saying there is no sound: $(grep -i sound "$work/flying.out")"
grep -q "ALSA lib" "$work/flying.out" && fail "the sound library's own lines were shown: $(grep "ALSA lib" "$work/flying.out")"

export SDL_AUDIODRIVER=dummy
while IFS='|' read -r name keys; do
    killed "$name" "$keys"
done <<T
quit-question|alt+q
pause-box|p
T

# An X server that is there but does not answer (stopped in flight): a
# Ctrl+C to the run's process group, or a SIGTERM to the program alone, ends
# the run the quit way within seconds, saying why, with exit code 4 and the
# result written back, instead of leaving it waiting in the X call for ever.
# With the server answering, a SIGTERM is a plain quit: nothing said of the
# display.
signalled() {
    local name=$1 whom=$2 server=$3 rc prog
    rm -f "$work/trace" "$work/demo/bin/CNTRL.DAT"
    # A job of its own, as a terminal's is: its own process group, and the
    # interrupt not ignored as a script's background command has it.
    set -m
    "$bin/kn" --tree "$work/demo" > "$work/$name.out" 2>&1 &
    kn=$!
    set +m
    for _ in $(seq 120); do [ "$(cat "$work/trace" 2> /dev/null | wc -l)" -ge 20 ] && break; sleep 0.5; done
    if [ "$server" = stopped ]; then
        kill -STOP "$xpid"
        sleep 1
    fi
    if [ "$whom" = group ]; then
        kill -INT -- "-$kn"
    else
        prog=$(pgrep -P "$kn")
        kill -TERM "$prog"
    fi
    for _ in $(seq 40); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
    kill -CONT "$xpid"
    if kill -0 "$kn" 2> /dev/null; then
        fail "$name: the run went on after the signal (the X server $server)"
        end_run
        return
    fi
    wait "$kn"
    rc=$?
    kn=
    [ "$rc" = 4 ] || fail "$name: kn exited with $rc, expected 4: $(tail -5 "$work/$name.out")"
    if [ "$server" = stopped ]; then
        grep -qF "host: the display does not answer; the run ends" "$work/$name.out" ||
            fail "$name: no line saying why the run ended: $(grep host: "$work/$name.out")"
    else
        grep -q "^host: " "$work/$name.out" && fail "$name: the host spoke of the display: $(grep host: "$work/$name.out")"
    fi
    grep -qxF "Result flag: 1" "$work/$name.out" || fail "$name: no result: $(tail -5 "$work/$name.out")"
    [ "$(stat -c %s "$work/demo/bin/CNTRL.DAT" 2> /dev/null)" = 3972 ] || fail "$name: CNTRL.DAT is not 3972 bytes"
}
while IFS='|' read -r name whom server; do
    signalled "$name" "$whom" "$server"
done <<T
frozen-interrupt|group|stopped
frozen-term|program|stopped
answering-term|program|answering
T

# The X server itself killed in the program's first seconds (SDL's display
# set-up, the window and its renderer being made, the first pictures): each
# try ends within half a minute with exit code 8 (before the window is up)
# or 4 (the run ended as a quit, its result written back), saying that the
# connection was lost; never a crash, Xlib's exit 1 or a run left spinning.
# Each try has an X server of its own.
kill "$xpid" 2> /dev/null
wait "$xpid" 2> /dev/null
for delay in 0.1 0.4 0.7 1.0 1.3 1.6 1.9 2.2 2.5 2.8; do
    start_xvfb
    rm -f "$work/demo/bin/CNTRL.DAT"
    DISPLAY=$display timeout 240 "$bin/kn" --tree "$work/demo" > "$work/early.out" 2>&1 &
    kn=$!
    sleep "$delay"
    kill -KILL "$xpid"
    wait "$xpid" 2> /dev/null
    for _ in $(seq 60); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
    if kill -0 "$kn" 2> /dev/null; then
        fail "X server killed after ${delay}s: the run went on: $(tail -3 "$work/early.out")"
        end_run
        continue
    fi
    wait "$kn"
    rc=$?
    kn=
    case $rc in
        8) grep -q "DISPLAY=$display" "$work/early.out" ||
            fail "X server killed after ${delay}s: exit code 8 without naming the display: $(tail -3 "$work/early.out")" ;;
        4) grep -qF "host: the connection to the display was lost; the run ends" "$work/early.out" &&
            grep -qxF "Result flag: 1" "$work/early.out" ||
            fail "X server killed after ${delay}s: exit code 4 without the reason or the result: $(tail -5 "$work/early.out")" ;;
        *) fail "X server killed after ${delay}s: exit code $rc, expected 4 or 8: $(tail -5 "$work/early.out")" ;;
    esac
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window kill: all passed"
