#!/usr/bin/env python3
# Prints, for the rectangle (x0, y0)-(x1, y1) (inclusive) of a dumped 8-bit
# frame: the number of pixels in the display greens (240 and 246..255), the
# number of distinct colours and a checksum of the pixels.
# Usage: bmparea.py FRAME.bmp X0 Y0 X1 Y1
import struct
import sys
import zlib

b = open(sys.argv[1], "rb").read()
x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
off = struct.unpack("<I", b[10:14])[0]
w, h = struct.unpack("<ii", b[18:26])
stride = (w + 3) & ~3


def row(y):
    r = h - 1 - y if h > 0 else y
    return b[off + r * stride: off + r * stride + w]


px = b"".join(row(y)[x0:x1 + 1] for y in range(y0, y1 + 1))
print(sum(1 for c in px if c == 240 or c >= 246), len(set(px)), zlib.crc32(px))
