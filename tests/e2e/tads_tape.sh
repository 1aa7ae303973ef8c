#!/bin/bash
# Sanitizer build: not run (it checks the demo art of the TADS page, whose drawing mfd_pages.sh runs
# under the sanitizers).
# The TADS page's heading tape reads over the day sensor's picture: CAMP001
# headless at 320x240 and 640x480, the panel up (F1), the left MFD stepped to
# the TADS page and its sensor button clicked over to DTV, whose sky is about
# as light as the display green. Across the tape's top rows, where every tick
# stands, the picture and the ticks are set apart by sharp steps of
# brightness (a quarter of the full range and more), at least three to a tick
# in each of those rows (a tick on its black edges, the edges against the
# sky: four where the sky is light enough): the plain green ticks made
# hardly any.
# Usage: tads_tape.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" tadstape
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)

for s in 320x240 640x480; do
    k=$([ "$s" = 320x240 ] && echo 1 || echo 2)
    screen_size "$work/demo" "${s%x*}" "${s#*x}"
    # The left MFD's page key twice (system, then TADS), then a click on the
    # sensor's name (MFD units (54, 64) from the MFD's corner at (16, 167)),
    # the pointer moved away afterwards.
    cat > "$work/$s.kin" << K
frame 3 key tap F1
frame 120 key tap 0x33
frame 130 key tap 0x33
frame 140 mouse move $((72 * k)) $((233 * k))
frame 142 mouse down left
frame 144 mouse up left
frame 160 mouse move $((300 * k)) $((100 * k))
frame 181 quit
K
    fly_frames "$s" "$work/$s.kin" 10 --tree "$work/demo" --mission CAMP001
done
[ "$failures" = 0 ] || exit 1

timeout 120 python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work = sys.argv[1], sys.argv[2]
bad = []
for s in ("320x240", "640x480"):
    f = Frame("%s/%s/frame000180.bmp" % (work, s))
    k = 2 if f.w == 640 else 1
    x0, y0 = 16 * k, 167 * k
    name = read(f, glyphs(src, "tiny" if k == 1 else "std8"), x0 + 54 * k, y0 + 64 * k, 3)
    if name != "DTV":
        bad.append("%s: the sensor reads '%s', not DTV: no day picture to judge" % (s, name))
        continue
    lum = [0.299 * r + 0.587 * g + 0.114 * b for (b, g, r) in f.pal]
    # The tape's middle 32 units (0.4 pixels a degree, a tick every 10
    # degrees: eight ticks), its top two rows (two units below the MFD's
    # top), where every tick stands.
    rows = range(y0 + 2 * k, y0 + 4 * k)
    steps = sum(1 for y in rows for x in range(x0 + 24 * k, x0 + 56 * k)
                if abs(lum[f.at(x, y)] - lum[f.at(x - 1, y)]) >= 64)
    want = 8 * 3 * len(rows)
    print("%s: %d sharp steps along the tape's top rows (at least %d)" % (s, steps, want))
    if steps < want:
        bad.append("%s: the heading tape stands out from the day picture by only %d sharp steps (at least %d)" %
                   (s, steps, want))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "tads_tape: ok"
