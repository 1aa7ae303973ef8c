#!/bin/bash
# A developer run (zq.ini [Backdoors] FullOnFlightModel=1) reports each
# finished start-up step in status.err, and memory.err names it too: main's own
# steps, the mission set-up's and the mission load's, in the order they run.
# Steps of modules still to come may stand between them.
# Usage: startup_steps.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" steps
sed -i 's/^FullOnFlightModel=0/FullOnFlightModel=1/' "$work/demo/bin/zq.ini"
grep -q '^FullOnFlightModel=1' "$work/demo/bin/zq.ini" || { echo "the demo tree's zq.ini has no debug switch"; exit 1; }
printf 'frame 1 quit\n' > "$work/quit.kin"

# in_order <file> <step>...: every step appears in the file, in this order.
in_order() {
    local file=$1 step line=0 found
    shift
    for step in "$@"; do
        found=$(tail -n +"$((line + 1))" "$file" | grep -nxF -m1 -- "$step" | cut -d: -f1)
        if [ -z "$found" ]; then
            echo "'$step' missing or out of order"
            return 1
        fi
        line=$((line + found))
    done
}

for prog in flight tutor; do
    flag=
    [ "$prog" = tutor ] && flag=--tutor
    rm -f "$work/demo/bin/status.err" "$work/demo/bin/memory.err"
    KN_INPUT="$work/quit.kin" "$bin/kn" --tree "$work/demo" $flag > "$work/$prog.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || fail "$prog exited with $rc: $(cat "$work/$prog.out")"
    status="$work/demo/bin/status.err"
    [ -s "$status" ] || { fail "$prog wrote no status.err"; continue; }
    tr -d '\r' < "$status" | sed -n 's/^Memory Used\/Left: .*   Initialized //p' > "$work/steps.txt"
    steps=("**** STARTUP ****" "Start Memory Check"
        "ZQ.INI" "Object Lists" "Initial Mission Parameters"
        "Terrain System" "OA System" "Bitmap System" "Camera" "Register Systems"
        "Bitmaps" "Sound System" "Bitching Betty" "Mouse" "Input Maps"
        "Weapon List" "MISSION FORM" "Player Helicopter - Apache")
    # The demo mission flies with a wingman; the first lesson alone.
    [ "$prog" = flight ] && steps+=("Wingman Helicopter - Apache")
    steps+=("Mission Objects" "Inanimate Ground Objects" "Init Target Lists" "Mission File" "Tracers")
    [ "$prog" = tutor ] && steps+=("Tutorial System")
    steps+=("**** MAIN LOOP ****" "Speech Buffers" "Cockpit Shapes" "Sound effects")
    why=$(in_order "$work/steps.txt" "${steps[@]}") || fail "$prog's status.err: $why; it holds: $(cat "$work/steps.txt")"
    sed -n 's/^Initialized //p' "$work/demo/bin/memory.err" | tr -d '\r' > "$work/memsteps.txt"
    why=$(in_order "$work/memsteps.txt" "${steps[@]}") || fail "$prog's memory.err: $why"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "start-up steps: all passed"
