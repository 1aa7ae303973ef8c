#!/bin/bash
# Sends a quit signal (TERM, INT, HUP) at a number of moments while a box or
# screen waits for the player (the quit question, the options screen, the
# pause, the map), headless with a script that cannot go on there (its next
# line keyed to a frame, or a "wait" the map's frames never let come) and in
# a window under Xvfb (xdotool's keys, no script). Each run must end as a
# quit with its result: exit 4, "Result flag: 1". Prints a line for each that
# does not, then the figures; exits 1 if there was one.
# Usage: box_signals.sh <bin-dir> <source-dir> [DELAYS]   (seconds after the box is up)
set -u
# Job control: a job started in the background takes an interrupt, as one
# started from a terminal does (without it the shell has it ignore SIGINT),
# in a process group of its own.
set -m
. "$(dirname "$0")/window.sh"
window_test "box signals" "$1" "$2" xdotool
delays=${3:-0.1 0.5 1 2 3 4}
trace=$work/trace
runs=0 bad=0
judge() {   # <what> <rc> <out>
    runs=$((runs + 1))
    if [ "$2" != 4 ] || ! grep -qxF "Result flag: 1" "$3"; then
        bad=$((bad + 1))
        echo "$1: exit $2: $(grep -v '^\.*$' "$3" | grep -v '^kn: [a-z]* NULL' | head -2 | tr '\n' ' ')"
    fi
}
box_keys() {   # the script lines and the xdotool keys that open each box
    case $1 in
        quit) echo "frame 40 key down LAlt|frame 40 key tap Q|frame 40 key up LAlt|alt+q" ;;
        options) echo "frame 40 key tap Esc|Escape" ;;
        pause) echo "frame 40 key tap P|p" ;;
        map) echo "frame 40 key down LShift|frame 40 key tap M|frame 40 key up LShift|wait key tap Esc|shift+m" ;;
    esac
}
for box in quit options pause map; do
    IFS='|' read -ra parts <<< "$(box_keys $box)"
    keys=${parts[-1]}
    unset 'parts[-1]'
    for signal in TERM INT HUP; do
        for delay in $delays; do
            # Headless: the box is up once frame 39 is traced (the pass that shows frame 40 opens it).
            { printf '%s\n' "${parts[@]}"; echo "frame 1000000 quit"; } > "$work/box.kin"
            rm -f "$trace"
            KN_HOST=headless KN_INPUT=$work/box.kin KN_TRACE=$trace "$bin/kn" --tree "$work/demo" \
                --mission CAMP001 > "$work/out" 2>&1 &
            kn=$!
            for _ in $(seq 600); do
                awk '$34 >= 39 { f = 1 } END { exit !f }' "$trace" 2> /dev/null && break
                sleep 0.05
            done
            sleep "$delay"
            kill -"$signal" -- "-$kn" 2> /dev/null
            wait "$kn"
            judge "headless $box SIG$signal at $delay s" $? "$work/out"
            kn=
            # In the window: the box is up once the flight stands still.
            rm -f "$trace"
            DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=dummy KN_TRACE=$trace "$bin/kn" --tree "$work/demo" \
                --mission CAMP001 > "$work/out" 2>&1 &
            kn=$!
            window=$(DISPLAY=$display find_window)
            DISPLAY=$display xdotool mousemove --window "$window" 3 3
            await '$1 >= 30' 60
            DISPLAY=$display xdotool key "$keys"
            before=-1
            for _ in $(seq 40); do
                now=$(wc -l < "$trace")
                [ "$now" = "$before" ] && break
                before=$now
                sleep 0.3
            done
            sleep "$delay"
            kill -"$signal" -- "-$kn" 2> /dev/null
            wait "$kn"
            judge "window $box SIG$signal at $delay s" $? "$work/out"
            kn=
        done
    done
done
echo "box signals: $runs runs, $((runs - bad)) ended as a quit with the result, $bad did not"
[ "$bad" = 0 ]
