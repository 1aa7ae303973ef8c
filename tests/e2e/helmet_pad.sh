#!/bin/bash
# The helmet display on CAMP003's pad as the light fades, without the panel,
# headless at 320x240 and 640x480:
# - the horizon line stops short of the texts it would cross: there it runs
#   along the row of the sight's mode (TADS ACQ). The mode's first letters
#   read glyph by glyph out of the frame (the line ran through them), and the
#   columns beside it, one pixel wide at 320x240 and two at 640x480, hold no
#   pixel of the symbology over its rows: the line ends before the text and
#   goes on after it;
# - the symbology stands out from whatever lies beside it: every pixel next
#   to one of the symbology's (the eight around it) differs from it by a
#   contrast ratio of at least 3:1 in the frame's own colours (the pad's
#   light greys beside the distance to go stood at 2.1:1).
# Usage: helmet_pad.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" helmetpad
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "helmet pad: skipped: no python3"; exit 77; }

printf 'frame 60 quit\n' > "$work/pad.kin"
fly_sizes "" "$work/pad.kin" 20 --tree "$work/demo" --mission CAMP003 --variant radar
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work = sys.argv[1], sys.argv[2]
bad = []

def luminance(f, i):
    # The frame's palette: blue, green, red an entry.
    b, g, r = f.pal[i]
    lin = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in (r / 255, g / 255, b / 255)]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]

def weakest_edge(f):
    own = luminance(f, 240)
    ratio = {}
    worst, count = None, 0
    for y in range(f.h):
        row = f.row(y)
        for x in range(f.w):
            if row[x] != 240:
                continue
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    v = f.at(x + dx, y + dy)
                    if v in (240, -1):
                        continue
                    if v not in ratio:
                        l = luminance(f, v)
                        ratio[v] = (max(own, l) + 0.05) / (min(own, l) + 0.05)
                    if ratio[v] < 3.0:
                        count += 1
                    if worst is None or ratio[v] < worst[0]:
                        worst = (ratio[v], v)
    return worst, count
name = "TADS ACQ"
for s, font in (("320x240", glyphs(src, "tiny")), ("640x480", glyphs(src, "std8"))):
    for n in (40, 60):
        f = Frame("%s/%s/frame%06d.bmp" % (work, s, n))
        k = 2 if f.w == 640 else 1
        what = "%s frame %d" % (s, n)
        # The sight's mode stands in the middle half of the screen.
        at = [(x, y) for y in range(f.h // 4, 3 * f.h // 4) for x in range(f.w // 4, 3 * f.w // 4)
              if read(f, font, x, y, 2) == name[:2]]
        if not at:
            bad.append("%s: '%s' does not read in the helmet display" % (what, name))
            continue
        worst, count = weakest_edge(f)
        print("%s: the weakest edge of the symbology %.2f:1 (colour %d), %d below 3:1" % (what, worst[0], worst[1], count))
        if count:
            bad.append("%s: %d pixels beside the symbology stand under 3:1 from it (the weakest %.2f:1)" %
                       (what, count, worst[0]))
        x, y = at[0]
        width = sum(font[0][c][0] for c in name) - 1
        beside = [(xx, yy) for yy in range(y, y + font[1]) for xx in list(range(x - k, x)) +
                  list(range(x + width, x + width + k)) if f.at(xx, yy) == 240]
        print("%s: '%s' at (%d, %d), %d pixels of symbology beside it" % (what, name, x, y, len(beside)))
        if beside:
            bad.append("%s: the symbology touches '%s' at its sides (%d pixels)" % (what, name, len(beside)))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "helmet_pad: ok"
