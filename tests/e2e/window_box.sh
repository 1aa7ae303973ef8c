#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# A key let go while a box is up does not act after the box has closed (= held
# for the collective, Alt+Q, = let go under the question, N: the collective
# stays). A box that puts the drawn pointer on a button brings the window's pointer
# along: the quit question (Alt+Q) opens with the pointer on YES. A click
# without a move (a person back from a break, bringing the window forward)
# answers nothing; moved off and back on to YES, a click answers YES: the run
# ends as quitting does (exit code 4, the result written back). Skipped (with
# a line saying why)
# where the programs were built without SDL2 or Xvfb or xdotool is missing.
# Usage: window_box.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window box" "$1" "$2" xdotool

export DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=dummy KN_TRACE=$work/trace
unset KN_INPUT WAYLAND_DISPLAY KN_FREEMEM
timeout 240 "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1 &
kn=$!

window=$(find_window)
[ -n "$window" ] || { echo "FAIL: no window named Kestrin appeared: $(cat "$work/kn.out")"; exit 1; }
for _ in $(seq 120); do [ "$(cat "$work/trace" 2> /dev/null | wc -l)" -ge 20 ] && break; sleep 0.5; done

lines() { wc -l < "$work/trace"; }
# Holds a key (or a combination) down for ms milliseconds, as a hand does.
press() { xdotool keydown "$1"; sleep "0.$2"; xdotool keyup "$1"; }

# A key let go inside a box does not act once the box is closed: = held
# (collective up), Alt+Q, = let go under the question, N. The collective
# (field 11 of the trace; the flight model takes the input a pass later)
# stops at what it was when the question came up. The engines first, since
# the collective moves only with the rotor up.
xdotool mousemove --window "$window" 3 3
press e 150
for _ in $(seq 80); do
    awk 'END { exit !($12 >= 95) }' "$work/trace" && break
    sleep 0.25
done
xdotool keydown equal
sleep 0.5
press alt+q 100
sleep 1
asked=$(lines)
xdotool keyup equal
sleep 0.5
[ "$(lines)" = "$asked" ] || fail "the flight went on while the quit question was up"
press n 150
for _ in $(seq 40); do [ "$(lines)" -ge $((asked + 25)) ] && break; sleep 0.25; done
# Line asked + 1 is the pass the question came up in; the one after shows
# what that pass's keys did; from there on nothing may move the collective.
after=$(awk -v from=$((asked + 2)) 'NR >= from && NR <= from + 20 { print $11 }' "$work/trace" | sort -u)
rose=$(awk -v at=$((asked + 2)) 'NR == at { print ($11 > 0) }' "$work/trace")
[ "$rose" = 1 ] || fail "= held before the question did not move the collective: $(sed -n "$((asked - 2)),$((asked + 4))p" "$work/trace" | cut -d' ' -f1,11,12)"
[ "$(echo "$after" | wc -l)" = 1 ] ||
    fail "= let go under the question still moved the collective after it: $(echo $after)"

# No window manager: the keyboard follows the pointer, which stays in the
# window's top left corner, far from the box's buttons.
xdotool mousemove --window "$window" 3 3
sleep 0.5
xdotool key alt+q
# The box is up once the flight stands still (no new trace lines for a
# second); a busy machine can take longer than any fixed wait.
for _ in $(seq 40); do
    before=$(lines)
    sleep 1
    [ "$(lines)" = "$before" ] && break
done
sleep 0.5
asked=$(lines)
# The box put the window's pointer on YES: a click there without a move
# leaves the question up and the flight standing.
xdotool click 1
sleep 2
xdotool click 1
sleep 2
if ! kill -0 "$kn" 2> /dev/null; then
    wait "$kn"
    fail "a click without a move answered the box (kn exited with $?): $(tail -3 "$work/kn.out")"
    kn=
fi
[ -z "$kn" ] || [ "$(lines)" = "$asked" ] || fail "the flight went on after a click without a move under the quit question"
if [ -n "$kn" ]; then
    # Off and back on to the same spot: now the click answers.
    eval "$(xdotool getmouselocation --shell)"
    xdotool mousemove $((X + 30)) $((Y + 30))
    sleep 0.5
    xdotool mousemove "$X" "$Y"
    sleep 0.5
    xdotool click 1
    for _ in $(seq 40); do kill -0 "$kn" 2> /dev/null || break; sleep 0.5; done
    if kill -0 "$kn" 2> /dev/null; then
        fail "a click after a move on to YES did not answer the box"
    else
        wait "$kn"
        rc=$?
        kn=
        [ "$rc" = 4 ] || fail "kn exited with $rc after the click on YES, expected 4: $(tail -5 "$work/kn.out")"
        grep -qxF "You quit the mission" "$work/kn.out" || fail "not quit: $(tail -5 "$work/kn.out")"
        grep -qxF "Result flag: 1" "$work/kn.out" || fail "no result after the quit: $(tail -5 "$work/kn.out")"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window box: all passed"
