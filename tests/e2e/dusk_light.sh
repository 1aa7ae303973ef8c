#!/bin/bash
# The light of CAMP003's dusk, from one headless flight of seven minutes with
# frames saved: the engines started and a full climb, so the lower rows of the
# picture show the terrain; at the end night vision (N) comes on.
# - the sky's brightest part (its clouds: the 90th percentile of the top
#   rows' brightness) darkens with the ground (the mean brightness of the
#   palette's ground shades) as the light fades: between an early and a late
#   frame it keeps no more than a quarter more of its light than the ground;
# - with night vision the terrain keeps a spread of shades (the standard
#   deviation of the lower rows' brightness), not one even green;
# - the palette's ground shades are earth and grass, with less blue than red
#   or green, and green with night vision.
# Usage: dusk_light.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" dusk
src=$(cd "$2" && pwd)

cat > "$work/dusk.kin" << 'KIN'
frame 5    key tap E
frame 270  key down LCtrl
+0         key tap 9
+0         key up LCtrl
frame 8386 key tap N
frame 8401 quit
KIN
mkdir -p "$work/frames"
KN_INPUT="$work/dusk.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=600 timeout 300 "$bin/kn" --tree "$work/demo" \
    --mission CAMP003 --variant radar > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "kn exited with $rc: $(tail -3 "$work/kn.out")"

python3 - "$src" "$work/frames" << 'P' || failures=$((failures + 1))
import statistics, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame
frames = sys.argv[2]

def light(n):
    f = Frame("%s/frame%06d.bmp" % (frames, n))
    lum = [0.299 * r + 0.587 * g + 0.114 * b for (b, g, r) in f.pal]
    # The horizon lies below row 130, the helmet's symbology (240 and up)
    # over it; the lowest 40 rows show the ground.
    sky = sorted(lum[c] for y in range(0, 130) for c in f.row(y) if c < 240)
    ground = [lum[c] for y in range(200, 240) for c in f.row(y)]
    return sky[len(sky) * 9 // 10], statistics.mean(lum[16:192]), statistics.pstdev(ground)

def shades(n):
    # The mean red, green and blue of the palette's ground shades.
    f = Frame("%s/frame%06d.bmp" % (frames, n))
    return tuple(statistics.mean(c[k] for c in f.pal[16:192]) for k in (2, 1, 0))

bad = []
# 600: the climb under way; 7800: the light well down.
sky0, ground0, _ = light(600)
sky1, ground1, _ = light(7800)
print("dusk: clouds %.0f -> %.0f, ground %.1f -> %.1f" % (sky0, sky1, ground0, ground1))
if not (ground1 < ground0 and sky1 < sky0):
    bad.append("dusk: the light did not fade (clouds %.0f -> %.0f, ground %.1f -> %.1f)" % (sky0, sky1, ground0, ground1))
elif (sky1 / sky0) > 1.25 * (ground1 / ground0):
    bad.append("dusk: the clouds kept their light (%.2f of it) while the ground fell to %.2f" %
               (sky1 / sky0, ground1 / ground0))
# The ground's shades are earth and grass, their blue the weakest of the
# three; with night vision they are green.
r, g, b = shades(600)
print("dusk: the ground's shades average red %.0f, green %.0f, blue %.0f" % (r, g, b))
if not (b < r and b < g):
    bad.append("dusk: the ground's shades are blue (red %.0f, green %.0f, blue %.0f): the palette's channels are mixed up" % (r, g, b))
r, g, b = shades(8400)
print("night vision: the ground's shades average red %.0f, green %.0f, blue %.0f" % (r, g, b))
if not (g > r and g > b):
    bad.append("night vision: the ground's shades are not green (red %.0f, green %.0f, blue %.0f)" % (r, g, b))
_, _, spread = light(8400)
print("night vision: the ground's shades spread %.1f" % spread)
if spread < 10:
    bad.append("night vision: the ground is one even shade (spread %.1f)" % spread)
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "dusk_light: ok"
