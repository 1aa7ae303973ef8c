#!/usr/bin/python3
# What a window shows, read back from the X server: prints "coloured N digest
# HEX", N the pixels whose red, green and blue differ (none on a grey
# palette), HEX a digest of the picture (a pointer that moves changes it).
# Usage: window_shot.py TITLE [X0 Y0 X1 Y1]  (uses $DISPLAY; exit 1 when there
# is no such window); with a rectangle (window pixels, inclusive) only that.
import hashlib
import sys

from Xlib import X, display

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from close_window import find  # noqa: E402


def main():
    d = display.Display()
    window = find(d.screen().root, sys.argv[1])
    if window is None:
        return 1
    g = window.get_geometry()
    x0, y0, x1, y1 = 0, 0, g.width - 1, g.height - 1
    if len(sys.argv) == 6:
        x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
        x1, y1 = min(x1, g.width - 1), min(y1, g.height - 1)
    raw = window.get_image(x0, y0, x1 - x0 + 1, y1 - y0 + 1, X.ZPixmap, 0xFFFFFFFF).data
    coloured = 0
    for i in range(0, len(raw) - 3, 4):
        b, gr, r = raw[i], raw[i + 1], raw[i + 2]
        if abs(r - gr) > 8 or abs(gr - b) > 8:
            coloured += 1
    print("coloured %d digest %s" % (coloured, hashlib.md5(raw).hexdigest()))
    return 0


sys.exit(main())
