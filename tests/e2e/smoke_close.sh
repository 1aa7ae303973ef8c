#!/bin/bash
# Smoke flown through close to the eye shades off, not a stack of squares:
# CAMP001 with rockets (loadout 7), headless at 320x240 and 640x480, lifted
# off and cruising on the autopilot, the rockets armed and two fired, so the
# helicopter flies on into the smoke of its own launch beside the cockpit,
# where a pixel of a puff covers many of the screen. The same run without
# sprites (MaxBitmaps=0; the flight is the same) gives the background: the
# pixels that differ are the sprites. Inside them, no square of one colour
# over a background that is not one colour there is larger than a few
# pixels (enlarged puff pixels showed as squares of 15 to 33).
# Usage: smoke_close.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" smokeclose
. "$(dirname "$0")/tools/flights.sh"

cat > "$work/fly.kin" << K
frame 5 key tap E
$(take_off_kin 260 6 380)
frame 600 key tap M
frame 604 key tap W
frame 608 key tap W
frame 612 key tap W
frame 640 key tap Enter
frame 644 key tap Enter
frame 667 quit
K
cp -r "$work/demo" "$work/bare"
sed -i "s/^MaxBitmaps=.*/MaxBitmaps=0/" "$work/bare/bin/zq.ini"
grep -q "^MaxBitmaps=0$" "$work/bare/bin/zq.ini" || fail "no MaxBitmaps in zq.ini"
for s in 320x240 640x480; do
    for t in demo bare; do
        screen_size "$work/$t" "${s%x*}" "${s#*x}"
        fly_frames "$t-$s" "$work/fly.kin" 6 --tree "$work/$t" --mission CAMP001 --loadout 7
    done
done
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame

def squares(rows, w, h, mask=None):
    """The side of the largest one-colour square ending at each pixel (within the mask)."""
    side = [[0] * w for _ in range(h)]
    for y in range(h):
        row, up = rows[y], rows[y - 1]
        for x in range(w):
            if mask is not None and not mask[y][x]:
                continue
            c = row[x]
            inside = mask is None or (mask[y - 1][x] and mask[y][x - 1] and mask[y - 1][x - 1])
            if x and y and inside and up[x] == c and row[x - 1] == c and up[x - 1] == c:
                side[y][x] = 1 + min(side[y - 1][x], side[y][x - 1], side[y - 1][x - 1])
            else:
                side[y][x] = 1
    return side

bad = []
for s, limit, least in (("320x240", 8, 4000), ("640x480", 12, 16000)):
    largest_area = 0
    for n in (648, 654, 660, 666):
        name = "frame%06d.bmp" % n
        w, h, fire, _ = frame("%s/demo-%s/%s" % (work, s, name))
        _, _, bare, _ = frame("%s/bare-%s/%s" % (work, s, name))
        sprites = [[fire[y][x] != bare[y][x] for x in range(w)] for y in range(h)]
        area = sum(map(sum, sprites))
        largest_area = max(largest_area, area)
        mine, back = squares(fire, w, h, sprites), squares(bare, w, h)
        # A square counts where the background under it is not one colour
        # and not the sky's (entries 224..239): thin smoke over the sky, even
        # or clouded, may well come out even.
        largest = max((mine[y][x] for y in range(h) for x in range(w)
                       if mine[y][x] > back[y][x] and not 224 <= bare[y][x] <= 239), default=0)
        print("%s %s: %d sprite pixels, the largest square of one colour %d" % (s, name, area, largest))
        if largest > limit:
            bad.append("%s %s: the smoke holds a square of one colour %d pixels wide (at most %d)" %
                       (s, name, largest, limit))
    if largest_area < least:
        bad.append("%s: at most %d pixels of sprites: no smoke close up to judge" % (s, largest_area))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "smoke_close: ok"
