#!/usr/bin/env python3
# Prints, for the rectangle (x0, y0)-(x1, y1) (inclusive) of a dumped 8-bit
# frame: the number of pixels in the display greens (240 and 246..255), the
# number of distinct colours and a checksum of the pixels.
# Usage: bmparea.py FRAME.bmp X0 Y0 X1 Y1
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpframe import rows  # noqa: E402

x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
image = rows(sys.argv[1])
px = b"".join(image[y][x0:x1 + 1] for y in range(y0, y1 + 1))
print(sum(1 for c in px if c == 240 or c >= 246), len(set(px)), zlib.crc32(px))
