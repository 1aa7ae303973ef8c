#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# The watchdog meant for scripts ends a run whose script has run out, and no
# run a person flies in a window. With its ten minutes cut to 1 s
# (KN_SCRIPT_LIMIT, for tests): a headless run whose script ran out without
# quit is ended at it (exit code 10, the words saying so), while the mission
# in a window without a script, with real key events from xdotool, is left
# far past it in each moment a player lingers in: flying, the pause, the quit
# question and the END MISSION box (each answered "no"), the map and the
# options screen (left with CANCEL); then Alt+Q, Y ends it as quitting does (exit code 4, the
# result written back). A lesson in the window outlives it the same way.
# Skipped (with a line saying why) where the programs were built without SDL2
# or Xvfb or xdotool is missing.
# Usage: window_idle.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window idle" "$1" "$2" xdotool
export KN_SCRIPT_LIMIT=1
# Longer than the limit: each moment below is held this long.
hold=1.2

# ---------------------------------------------------------------- a script that ran out
printf 'frame 5 key tap E\n' > "$work/out.kin"
KN_HOST=headless KN_INPUT=$work/out.kin timeout 120 "$bin/kn" --tree "$work/demo" > "$work/out.txt" 2>&1
rc=$?
[ "$rc" = 10 ] || fail "a script that ran out: kn exited with $rc, expected 10: $(tail -3 "$work/out.txt")"
grep -qF 'the script ran out after line 1 without "quit", and the program has run on for 1 s of clock time' \
    "$work/out.txt" || fail "a script that ran out: not said: $(tail -3 "$work/out.txt")"

# ---------------------------------------------------------------- in the window
export DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=dummy KN_TRACE=$work/trace
unset KN_INPUT WAYLAND_DISPLAY KN_FREEMEM
trace=$work/trace
lines() { wc -l < "$trace"; }
# A box or screen is up once the flight stands still (no new trace lines for
# 0.3 s).
still() {
    for _ in $(seq 40); do
        local before
        before=$(lines)
        sleep 0.3
        [ "$(lines)" = "$before" ] && return 0
    done
    return 1
}
# Flying again after a box: the trace grows.
flying() {
    local before
    before=$(lines)
    for _ in $(seq 40); do
        [ "$(lines)" -gt "$before" ] && return 0
        sleep 0.25
    done
    return 1
}
# Starts kn with the arguments in a window and waits for its flight.
start() {
    rm -f "$trace"
    timeout 240 "$bin/kn" --tree "$work/demo" "$@" > "$work/kn.out" 2>&1 &
    kn=$!
    window=$(find_window)
    [ -n "$window" ] || { echo "FAIL: no window named Kestrin appeared: $(cat "$work/kn.out")"; exit 1; }
    xdotool mousemove --window "$window" 3 3
    await '$1 >= 30' 60 || fail "the flight did not start: $(tail -3 "$work/kn.out")"
}
# Alt+Q, Y: the run ends as quitting does, its result written back.
quit() {
    xdotool key alt+q
    still || fail "$1: the quit question did not stop the flight"
    xdotool key y
    for _ in $(seq 40); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
    wait "$kn"
    local rc=$?
    kn=
    [ "$rc" = 4 ] || fail "$1: kn exited with $rc, expected 4: $(tail -5 "$work/kn.out")"
    grep -qxF "$2" "$work/kn.out" || fail "$1: not quit: $(tail -5 "$work/kn.out")"
    grep -qxF "Result flag: 1" "$work/kn.out" || fail "$1: no result: $(tail -5 "$work/kn.out")"
    grep -q "scripted input" "$work/kn.out" && fail "$1: the watchdog for scripts spoke: $(grep "scripted input" "$work/kn.out")"
}

start
sleep "$hold"
# WHAT KEY LEAVE...: KEY opens the moment, held past the limit; the xdotool
# commands LEAVE leave it.
moment() {
    local what=$1 open=$2
    shift 2
    xdotool key "$open"
    still || fail "$what did not stop the flight"
    sleep "$hold"
    kill -0 "$kn" 2> /dev/null || { fail "$what: the run ended: $(tail -3 "$work/kn.out")"; return; }
    xdotool "$@"
    flying || fail "$what: the flight did not go on after it"
}
moment "the pause" p key Return
moment "the quit question" alt+q key n
moment "the END MISSION box" alt+e key n
moment "the map" shift+m key Escape
# Its CANCEL button; the window shows the screen at its own size.
moment "the options screen" Escape mousemove --window "$window" 420 410 click 1
quit "the mission" "You quit the mission"

start --tutor --mission TUT01
sleep "$hold"
quit "the lesson" "You quit the lesson"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window idle: all passed"
