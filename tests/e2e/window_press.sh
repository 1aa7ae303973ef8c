#!/bin/bash
# Sanitizer build: not run (it has no SDL2; the normal build runs the window).
# How many frames a press of "-" is in a window, as a desktop delivers it
# (real X key events from xdotool on a private X server): from 50 % (Ctrl+5)
# each frame the key is seen down lowers the collective 1.25 %. Presses of
# 50 and 300 ms, the shortest and the longest ordinary ones, each a few times
# as they fall differently against the frames. Every one must be a length
# the README's landing is flown with (tools/landing.sh's landing_presses,
# which landing_press.sh and scripts/landing_sweep.sh fly), and a 300 ms press
# at least 5 frames.
# Skipped (with a line saying why) where the programs were built without SDL2
# or Xvfb or xdotool is missing.
# Usage: window_press.sh <bin-dir> <source-dir>
set -u
. "$(dirname "$0")/tools/window.sh"
window_test "window press" "$1" "$2" xdotool
. "$src/tests/e2e/tools/landing.sh"
longest=0
for n in $landing_presses; do [ "$n" -gt "$longest" ] && longest=$n; done

fly_in_window

# press MS: Ctrl+5, then "-" held MS milliseconds (one xdotool run, so that
# the release is not late); prints the frames the press lowered the lever by.
press() {
    xdotool key ctrl+5
    await '$11 == 0.500' 10 || { echo "?"; return; }
    sleep 0.5
    xdotool keydown minus sleep "$(awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }')" keyup minus
    sleep 1
    awk -v c="$(field 11)" 'BEGIN { printf "%d", (0.5 - c) / 0.0125 + 0.5 }'
}
# A machine busy with other work can stretch one press by a frame or two as
# the events or the frames come late: a length outside the landing's range
# fails only when it is most of the tries, not one of six.
for ms in 50 300; do
    seen=
    outside=0
    for _ in 1 2 3 4 5 6; do
        n=$(press "$ms")
        seen="$seen $n"
        case $n in
        '' | *[!0-9]*) fail "a $ms ms press of \"-\": the collective did not read 50 % after Ctrl+5: $(tail -1 "$trace")"; break ;;
        esac
        if [ "$n" -lt 1 ] || [ "$n" -gt "$longest" ] || { [ "$ms" -ge 300 ] && [ "$n" -lt 5 ]; }; then
            outside=$((outside + 1))
        fi
    done
    echo "a $ms ms press of \"-\" in frames:$seen"
    [ "$outside" -le 2 ] ||
        fail "$outside of 6 presses of $ms ms were outside what the landing is flown with (1 to $longest frames, a 300 ms press at least 5):$seen"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "window press: all passed"
