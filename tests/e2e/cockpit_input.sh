#!/bin/bash
# The cockpit answers the mouse and follows the flight, headless at 320x240
# on the demo mission: clicks on the right MFD's TSD range and filter buttons
# change what the page shows, a right-drag over the TSD leaves a priority
# fire zone with its "PF0" label, and starting the engines lights the engine
# light and moves the engine readouts while the trace shows the rotor
# turning.
# Usage: cockpit_input.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" cpit

# Green pixels, distinct colours and a checksum of a frame's rectangle.
area() { python3 "$(dirname "$0")/tools/bmparea.py" "$@"; }

# The right MFD (the TSD) lies at (232, 167), 72 x 72; its range button at
# (61, 3)-(71, 7), its filter button at (54, 8)-(71, 12).
mx=232 my=167
cat > "$work/cockpit.kin" <<K
frame 5  key tap F1
frame 38 mouse move $((mx + 66)) $((my + 5))
frame 42 mouse down left
frame 43 mouse up left
frame 45 mouse move $((mx + 60)) $((my + 10))
frame 47 mouse down left
frame 48 mouse up left
frame 52 mouse move $((mx + 10)) $((my + 20))
frame 54 mouse down right
frame 56 mouse move $((mx + 40)) $((my + 45))
frame 60 mouse up right
frame 64 key tap E
frame 150 quit
K
mkdir -p "$work/frames"
KN_INPUT="$work/cockpit.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=10 KN_TRACE="$work/trace.txt" \
    "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "kn exited with $rc: $(cat "$work/kn.out")"
f() { printf '%s/frames/frame%06d.bmp' "$work" "$1"; }
for n in 40 50 60 80 150; do [ -f "$(f $n)" ] || fail "frame $n was not dumped"; done
if [ "$failures" -eq 0 ]; then
    # The range name and the filter name in the TSD's top right corner.
    read -r _ _ titleBefore <<< "$(area "$(f 40)" $((mx + 54)) $my $((mx + 71)) $((my + 12)))"
    read -r _ _ titleAfter <<< "$(area "$(f 50)" $((mx + 54)) $my $((mx + 71)) $((my + 12)))"
    [ "$titleBefore" != "$titleAfter" ] || fail "the range and filter clicks left the TSD's names as they were"
    # The zone: its four sides about the dragged rectangle (10, 20)-(40, 45)
    # (the TSD's distance estimate moves the corners by a few pixels) and
    # its label "PF0" by the top-left corner.
    read -r zoneBefore _ _ <<< "$(area "$(f 50)" $((mx + 4)) $((my + 12)) $((mx + 46)) $((my + 52)))"
    read -r zoneAfter _ _ <<< "$(area "$(f 80)" $((mx + 4)) $((my + 12)) $((mx + 46)) $((my + 52)))"
    read -r labelBefore _ _ <<< "$(area "$(f 50)" $((mx + 6)) $((my + 14)) $((mx + 22)) $((my + 24)))"
    read -r labelAfter _ _ <<< "$(area "$(f 80)" $((mx + 6)) $((my + 14)) $((mx + 22)) $((my + 24)))"
    echo "zone $zoneBefore -> $zoneAfter, label $labelBefore -> $labelAfter green pixels"
    [ "$zoneAfter" -ge $((zoneBefore + 80)) ] || fail "no fire zone drawn about the dragged rectangle"
    [ "$labelAfter" -ge $((labelBefore + 12)) ] || fail "no fire-zone label at the zone's corner"
    # The engines: light 3 at (146, 167), the torque and temperature readouts.
    read -r _ _ lightBefore <<< "$(area "$(f 60)" 146 167 154 173)"
    read -r _ _ lightAfter <<< "$(area "$(f 80)" 146 167 154 173)"
    [ "$lightBefore" != "$lightAfter" ] || fail "the engine light did not change when the engines started"
    read -r _ _ readBefore <<< "$(area "$(f 60)" 103 194 222 214)"
    read -r _ _ readAfter <<< "$(area "$(f 150)" 103 194 222 214)"
    [ "$readBefore" != "$readAfter" ] || fail "the engine readouts did not move with the engines"
    awk '$1 > 80 && $12 > 0 { spun = 1 } END { exit !spun }' "$work/trace.txt" ||
        fail "the trace shows no rotor speed: $(tail -1 "$work/trace.txt")"
fi
[ ! -s "$work/demo/bin/kestrin.err" ] || fail "the engine logged: $(cat "$work/demo/bin/kestrin.err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "cockpit input: all passed"
