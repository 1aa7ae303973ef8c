#!/bin/bash
# The world in the cockpit view: flight on the demo mission, headless, at both
# screen sizes. The engines started and the collective raised, the helicopter
# climbs off the pad; 35 s in, some 200 m up over the runway, the frame shows
# - the sky at the top and the ground below the horizon, in the ground's own
#   colours (not the sky's), with several colours;
# - the ground whole to the frame's edges: no black hole where a polygon
#   that the frame's edge cuts was left out;
# - the haze of distance: the ground just below the horizon lies nearer the
#   sky's colour than the ground beneath the helicopter does;
# and the engine logged no error; banked nose-up, the sky reaches the window's
# last row.
# Usage: world_view.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" world
. "$(dirname "$0")/tools/flights.sh"

# Judges a dumped 8-bit frame of the cockpit view (no panel: the world fills
# the frame below the helmet's symbology, entries 240..243); prints what it
# finds and one FAIL line per fault.
judge() {
    python3 - "$1" "$2" "$(dirname "$0")/tools" <<'P'
import collections, sys
sys.path.insert(0, sys.argv[3])
from bmpframe import frame
size = sys.argv[2]
w, h, row, pal = frame(sys.argv[1])
rgb = [(r, g, b) for (b, g, r) in pal]
def hud(c): return 240 <= c <= 243
bad = []
if w != int(size.split("x")[0]): bad.append("the frame is %d wide" % w)
# The sky: the colours of the top third's side columns (clear of the
# symbology in the middle); its colour, the commonest of the top eighth.
sides = list(range(0, w // 4)) + list(range(3 * w // 4, w))
skyColours = {row[y][x] for y in range(h // 3) for x in sides} - set(range(240, 244))
sky = collections.Counter(c for y in range(h // 8) for c in row[y] if not hud(c)).most_common(1)[0][0]
# The horizon: the lowest row whose side columns are mostly sky.
def skyShare(y): return sum(row[y][x] in skyColours for x in sides) / len(sides)
horizon = max((y for y in range(h) if skyShare(y) > 0.5), default=-1)
print("%s: sky colour %d %s, horizon at row %d of %d" % (size, sky, rgb[sky], horizon, h))
if not h // 4 <= horizon <= h * 7 // 8:
    bad.append("no horizon between the top quarter and the bottom eighth (row %d): the sky is not above the ground" % horizon)
else:
    r, g, b = (sum(rgb[c][i] for y in range(h // 8) for c in row[y] if not hud(c)) for i in range(3))
    if not b > r:
        bad.append("the top rows are not the sky's blue (%s)" % ((r, g, b),))
    ground = collections.Counter(c for y in range(horizon + 1, h) for c in row[y] if not hud(c))
    share = 100 * sum(n for c, n in ground.items() if c in skyColours) // max(1, sum(ground.values()))
    terrain = [c for c in ground if c != 0]
    print("%s: %d colours below the horizon, %d%% of it in the sky's colours" % (size, len(terrain), share))
    if len(terrain) < 3: bad.append("the ground shows only %d colours" % len(terrain))
    if share > 5: bad.append("%d%% of the ground is in the sky's colours" % share)
    # Holes: black at the frame's edges below the horizon.
    edge = max(2, w // 40)
    holes = sum(1 for y in range(horizon + 1, h) for x in list(range(edge)) + list(range(w - edge, w))
                if sum(rgb[row[y][x]]) < 12) + \
            sum(1 for y in range(h - edge, h) for x in range(w) if sum(rgb[row[y][x]]) < 12 and not hud(row[y][x]))
    print("%s: %d black pixels at the edges of the ground" % (size, holes))
    if holes: bad.append("%d black pixels at the ground's edges: polygons the edge cuts are missing" % holes)
    # The haze: the distance from the sky's colour, in the side columns, of
    # the band just below the horizon and of the band at the bottom.
    def distance(rows):
        d = [sum((a - s) ** 2 for a, s in zip(rgb[row[y][x]], rgb[sky])) ** 0.5 for y in rows for x in sides
             if not hud(row[y][x])]
        return sum(d) / len(d)
    far = distance(range(horizon + 1, horizon + 1 + max(2, h // 24)))
    near = distance(range(h - h // 8, h))
    print("%s: the ground's distance from the sky's colour: %.0f at the horizon, %.0f beneath" % (size, far, near))
    if not near > far * 1.3:
        bad.append("the ground beneath (%.0f from the sky's colour) is as hazy as at the horizon (%.0f)" % (near, far))
for m in bad: print("FAIL: %s: %s" % (size, m))
sys.exit(1 if bad else 0)
P
}

printf 'frame 5 key tap E\nframe 260 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\nframe 700 quit\n' \
    > "$work/climb.kin"
for size in 320x240 640x480; do
    w=${size%x*} h=${size#*x}
    screen_size "$work/demo" "$w" "$h"
    rm -f "$work/demo/bin/kestrin.err"
    fly_frames "climb-$size" "$work/climb.kin" 700 --tree "$work/demo"
    frame="$work/climb-$size/frame000700.bmp"
    [ -f "$frame" ] || { fail "$size: no frame was dumped"; continue; }
    judge "$frame" "$size" || failures=$((failures + 1))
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
