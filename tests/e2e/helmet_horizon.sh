#!/bin/bash
# The helmet's horizon line stops short of the texts it would cross: CAMP003
# on the pad, the helmet display without the panel, headless at 320x240 and
# 640x480. There the horizon runs along the row of the weapon's name (RF
# HELLFIRE) and the sight's mode (TADS ACQ). The name's first letters read
# glyph by glyph out of the frame (the line ran through them), and the
# columns beside the name, one pixel wide at 320x240 and two at 640x480, hold
# no pixel of the symbology over its rows: the line ends before the text and
# goes on after it.
# Usage: helmet_horizon.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" horizon
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "helmet horizon: skipped: no python3"; exit 77; }

printf 'frame 60 quit\n' > "$work/pad.kin"
for s in 320x240 640x480; do
    sed -i "s/^XResVideoMode=.*/XResVideoMode=${s%x*}/; s/^YResVideoMode=.*/YResVideoMode=${s#*x}/" "$work/demo/bin/zq.ini"
    mkdir -p "$work/$s"
    KN_INPUT="$work/pad.kin" KN_FRAMES="$work/$s" KN_FRAME_EVERY=20 timeout 120 "$bin/kn" --tree "$work/demo" \
        --mission CAMP003 --variant radar > "$work/$s.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || fail "$s: kn exited with $rc: $(tail -3 "$work/$s.out")"
done
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work = sys.argv[1], sys.argv[2]
bad = []
name = "RF HELLFIRE"
for s, font in (("320x240", glyphs(src, "tiny")), ("640x480", glyphs(src, "std8"))):
    for n in (40, 60):
        f = Frame("%s/%s/frame%06d.bmp" % (work, s, n))
        k = 2 if f.w == 640 else 1
        what = "%s frame %d" % (s, n)
        # The weapon's name stands in the middle half of the screen.
        at = [(x, y) for y in range(f.h // 4, 3 * f.h // 4) for x in range(f.w // 4, 3 * f.w // 4)
              if read(f, font, x, y, 2) == name[:2]]
        if not at:
            bad.append("%s: '%s' does not read in the helmet display" % (what, name))
            continue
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
echo "helmet_horizon: ok"
