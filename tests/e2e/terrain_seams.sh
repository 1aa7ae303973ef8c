#!/bin/bash
# The ground is closed: no sky shows through it where terrain blocks of
# different detail meet. CAMP001 flown headless at 320x240 and 640x480: engines
# started, lifted off, the autopilot flying the route, first in the mission's
# cockpit view (the helmet symbology, no panel), then in the chase view (F8).
# In every dumped frame of the flight, no pixel below the horizon is sky (a
# colour of the tree's sky images) between ground pixels above and below it:
# the seams between detail levels showed as rows of such dots and short
# dashes. The tree's haze is one table, the nearest: the farther tables
# shade distant ground towards the sky's own colours, which would pass for
# sky here.
# Usage: terrain_seams.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" seams
. "$(dirname "$0")/tools/flights.sh"

cat > "$work/fly.kin" << K
frame 5 key tap E
$(take_off_kin 260 6 380)
frame 700 key tap F8
frame 1000 quit
K
sed -i "s/^NumHazeTables=.*/NumHazeTables=1/" "$work/demo/bin/DEMO.ini"
grep -q "^NumHazeTables=1$" "$work/demo/bin/DEMO.ini" || fail "no [Haze] NumHazeTables in DEMO.ini"
for s in 320x240 640x480; do
    screen_size "$work/demo" "${s%x*}" "${s#*x}"
    fly_frames "$s" "$work/fly.kin" 10 --tree "$work/demo" --mission CAMP001
done
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import glob, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame

sky = set()
for f in glob.glob(work + "/demo/bin/sky*.raw"):
    sky |= set(open(f, "rb").read())
if not sky:
    print("FAIL: no sky image in the tree")
    sys.exit(1)

bad = []
for s in ("320x240", "640x480"):
    frames = sorted(glob.glob("%s/%s/frame*.bmp" % (work, s)))
    # The flight: the cockpit view from frame 450, the chase view from 750.
    flown = [f for f in frames if int(f[-10:-4]) >= 450 and not 700 <= int(f[-10:-4]) < 750]
    if len(flown) < 40:
        bad.append("%s: only %d frames of the flight dumped" % (s, len(flown)))
        continue
    worst, total, ground = (0, ""), 0, 0
    for path in flown:
        w, h, rows, _ = frame(path)
        holes = []
        cols, earths, starts = [], [], []
        for x in range(w):
            col = [rows[y][x] in sky for y in range(h)]
            # Ground: neither sky nor the helmet symbology (240..243) drawn
            # over the world.
            earth = [not col[y] and not 240 <= rows[y][x] <= 243 for y in range(h)]
            # The ground starts below the column's last run of three pixels
            # that are not ground; the horizon's own ragged row or two is
            # left out.
            g = 0
            for y in range(h - 2):
                if not (earth[y] or earth[y + 1] or earth[y + 2]):
                    g = y + 3
            ground += h - g
            cols.append(col)
            earths.append(earth)
            starts.append(g)
        # A unit standing on the horizon (the helicopter in the chase view)
        # hides the sky above it: its column's ground would start at the unit,
        # and the horizon's row showing between the unit and the ground would
        # pass for a hole. The ground starts no higher than in the columns
        # beside it, as far as a unit is wide.
        reach = w // 10
        for x in range(w):
            col, earth = cols[x], earths[x]
            g = max(starts[max(0, x - reach):x + reach + 1])
            holes += [(x, y) for y in range(g + 3, h - 1) if col[y] and earth[y - 1] and earth[y + 1]]
        total += len(holes)
        if len(holes) > worst[0]:
            worst = (len(holes), "%s: %d sky pixels in the ground, e.g. %s" % (path[-15:], len(holes), holes[:6]))
    print("%s: %d frames, %d sky pixels between ground pixels in all" % (s, len(flown), total))
    if ground < len(flown) * w * h // 5:
        bad.append("%s: the frames show too little ground to judge" % s)
    if total:
        bad.append("%s %s" % (s, worst[1]))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "terrain_seams: ok"
