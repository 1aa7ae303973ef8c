#!/bin/bash
# The world in the cockpit view: flight on the demo mission, headless, at both
# screen sizes. A frame a second in shows sky above the horizon and the
# textured ground below it in the world window above the panel, and the engine
# logged no error; banked nose-up, the sky reaches the window's last row.
# Usage: world_view.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" world
. "$(dirname "$0")/tools/flights.sh"

# Prints, for a dumped 8-bit frame, its width and for its world window (rows
# 0..bottom from the top): the most common colour of the top rows, of the
# ground rows, the number of colours among the ground rows other than black
# and the helmet symbology's (240..243), and the share (percent) of the
# ground rows in the top rows' colour.
measure() {
    python3 - "$1" "$2" "$(dirname "$0")/tools" <<'P'
import collections, sys
sys.path.insert(0, sys.argv[3])
from bmpframe import frame
w, _, row, _ = frame(sys.argv[1])
bottom = int(sys.argv[2])
top = collections.Counter(b"".join(row[y] for y in range(0, bottom // 8)))
ground = collections.Counter(b"".join(row[y] for y in range(bottom * 3 // 4, bottom + 1)))
sky = top.most_common(1)[0][0]
terrain = [c for c in ground if c != 0 and not 240 <= c <= 243]
print(w, sky, ground.most_common(1)[0][0], len(terrain), 100 * ground[sky] // sum(ground.values()))
P
}

for size in 320x240 640x480; do
    w=${size%x*} h=${size#*x}
    screen_size "$work/demo" "$w" "$h"
    rm -rf "$work/frames" && mkdir "$work/frames"
    printf 'frame 20 quit\n' > "$work/quit.kin"
    KN_INPUT="$work/quit.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=20 "$bin/kn" --tree "$work/demo" \
        > "$work/kn.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || { fail "$size: kn exited with $rc: $(cat "$work/kn.out")"; continue; }
    frame=$(ls "$work/frames"/*.bmp 2>/dev/null | tail -1)
    [ -n "$frame" ] || { fail "$size: no frame was dumped"; continue; }
    # The cockpit view with the panel: the world window ends above the panel.
    bottom=$([ "$w" = 320 ] && echo 164 || echo 328)
    read -r width sky groundColour colours skyShare <<< "$(measure "$frame" "$bottom")"
    [ "$width" = "$w" ] || fail "$size: the frame is not $w wide"
    [ "$sky" != "$groundColour" ] || fail "$size: the ground rows are the colour of the sky ($sky)"
    [ "$colours" -ge 3 ] || fail "$size: the ground shows only $colours colours"
    [ "$skyShare" -le 5 ] || fail "$size: $skyShare% of the ground rows are sky"
    [ ! -s "$work/demo/bin/kestrin.err" ] || fail "$size: the engine logged: $(cat "$work/demo/bin/kestrin.err")"
done

# The view's last rows in a bank: with the panel (F1), lifted off, the stick
# held back and to the left (RealisticCollective, FullDynamics and
# FullyAerobatic), the nose comes up about 17 degrees and the helicopter banks
# about 11 to the left, so the horizon leaves the right sixteenth of the world
# window: there the window is sky to its last row, each pixel a colour the sky
# has above it (not black, nor a stale pixel of an earlier frame).
sed -i 's/^RealisticCollective=.*/RealisticCollective=1/; s/^FullDynamics=.*/FullDynamics=1/;
        s/^FullyAerobatic=.*/FullyAerobatic=1/' "$work/demo/bin/zq.ini"
printf '%s\n' "frame 5 key tap E" "frame 260 key down LCtrl" "+1 key tap 6" "+1 key up LCtrl" "frame 500 key tap F1" \
    "frame 560 key down LCtrl" "+1 key tap 5" "+1 key up LCtrl" "frame 570 key down Down" "frame 575 key down Left" \
    "frame 700 quit" > "$work/bank.kin"
for size in 320x240 640x480; do
    w=${size%x*} h=${size#*x}
    screen_size "$work/demo" "$w" "$h"
    rm -rf "$work/bank"
    fly_frames "bank" "$work/bank.kin" 700 --tree "$work/demo"
    frame=$(ls "$work/bank"/*.bmp 2>/dev/null | tail -1)
    [ -n "$frame" ] || { fail "$size bank: no frame was dumped"; continue; }
    # The world window's last row (above the panel).
    last=$([ "$w" = 320 ] && echo 164 || echo 328)
    bad=$(python3 - "$frame" "$last" "$(dirname "$0")/tools" << 'P'
import sys
sys.path.insert(0, sys.argv[3])
from bmpframe import frame
w, _, row, _ = frame(sys.argv[1])
last = int(sys.argv[2])
columns = range(w - w // 16, w)
sky = {row[y][x] for y in range(0, last * 3 // 4) for x in columns}
odd = [(x, y) for y in range(last * 3 // 4, last + 1) for x in columns if row[y][x] not in sky]
if odd:
    x, y = odd[0]
    print("%d pixels not of the sky's colours, the first at x %d, y %d (colour %d)" % (len(odd), x, y, row[y][x]))
P
)
    [ -z "$bad" ] || fail "$size, banked nose-up, the world window's last rows: $bad"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "world view: all passed"
