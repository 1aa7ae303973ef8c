#!/bin/bash
# A helicopter on the pad stands on its shadow: CAMP001 headless at 320x240
# and 640x480, the chase view (F8) at the start, once with shadows on and
# once off (the flight is the same). The pixels that differ are the visible
# part of the shadow; the helicopter is what stands out from the pad's own
# colour in the shadows-off frame, in the columns about the shadow's middle.
# Landed, its lowest row reaches the shadow's top row (a helicopter drawn
# some 2 m above its gear left 6 rows of pad between them at 320x240 and 12
# at 640x480). The shadow lies in the lower half of the picture, the sky at
# its top.
# Usage: landed_shadow.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" shadow
. "$(dirname "$0")/tools/flights.sh"

cat > "$work/chase.kin" << 'K'
frame 30 key tap F8
frame 40 quit
K
cp -r "$work/demo" "$work/bare"
sed -i "s/^Shadows=1/Shadows=0/" "$work/bare/bin/zq.ini"
grep -q "^Shadows=0" "$work/bare/bin/zq.ini" || fail "no Shadows in zq.ini"
grep -q "^Shadows=1" "$work/demo/bin/zq.ini" || fail "the demo tree's shadows are not on"
for s in 320x240 640x480; do
    for t in demo bare; do
        screen_size "$work/$t" "${s%x*}" "${s#*x}"
        fly_frames "$t-$s" "$work/chase.kin" 40 --tree "$work/$t" --mission CAMP001
    done
done
[ "$failures" = 0 ] || exit 1

timeout 120 python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import collections, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame

bad = []
for s in ("320x240", "640x480"):
    w, h, on, _ = frame("%s/demo-%s/frame000040.bmp" % (work, s))
    _, _, off, _ = frame("%s/bare-%s/frame000040.bmp" % (work, s))
    shadow = [(x, y) for y in range(h) for x in range(w) if on[y][x] != off[y][x]]
    if len(shadow) < 20:
        bad.append("%s: %d shadow pixels: no shadow to judge" % (s, len(shadow)))
        continue
    xs = sorted(x for x, _ in shadow)
    mid = xs[len(xs) // 2]
    band = range(mid - w // 80, mid + w // 80 + 1)
    top = min(y for x, y in shadow if x in band)
    bottom = max(y for _, y in shadow)
    # The pad's colour: the commonest in the band's rows around the shadow.
    pad = collections.Counter(off[y][x] for y in range(top - h // 10, bottom + 1) for x in band).most_common(1)[0][0]
    # The helicopter: rows above the shadow's bottom with something else than
    # the pad in the band, going up from the shadow until a row of pad alone.
    lowest = max((y for y in range(h // 3, bottom + 1) for x in band
                  if off[y][x] != pad and all(off[r][x] == pad for r in range(y + 1, bottom + 1))), default=-1)
    # The chase camera looks down on the pad from above and behind: the
    # shadow lies on the ground in the lower half of the picture, and the
    # top rows show the sky, not the pad.
    sky = collections.Counter(c for y in range(h // 12) for c in off[y]).most_common(1)[0][0]
    if top < h // 2:
        bad.append("%s: the shadow lies in rows %d..%d, in the upper half: the picture is upside down" % (s, top, bottom))
    if sky == pad:
        bad.append("%s: the top rows show the pad's colour, not the sky" % s)
    gap = top - lowest - 1
    print("%s: shadow rows %d..%d, the helicopter's lowest row %d, %d rows of pad between them" %
          (s, top, bottom, lowest, max(gap, 0)))
    if lowest < 0:
        bad.append("%s: no helicopter above the shadow" % s)
    elif gap > 0:
        bad.append("%s: %d rows of pad between the landed helicopter and its shadow" % (s, gap))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "landed_shadow: ok"
