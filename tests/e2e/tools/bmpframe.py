#!/usr/bin/env python3
# A dumped 8-bit frame: frame(path) gives its width, height, rows of palette
# indices (top first) and its palette of (blue, green, red). Run as a
# program it prints how many pixels of the rectangle (x0, y0)-(x1, y1)
# (inclusive) show a different colour in two frames of the same size.
# Usage: bmpframe.py A.bmp B.bmp X0 Y0 X1 Y1
import struct
import sys


def frame(path):
    b = open(path, "rb").read()
    off = struct.unpack("<I", b[10:14])[0]
    w, h = struct.unpack("<ii", b[18:26])
    pal = [tuple(b[54 + 4 * i: 57 + 4 * i]) for i in range(256)]
    stride = (w + 3) & ~3
    rows = [b[off + (h - 1 - y) * stride: off + (h - 1 - y) * stride + w] for y in range(h)]
    return w, h, rows, pal


if __name__ == "__main__":
    _, _, a, pa = frame(sys.argv[1])
    _, _, b, pb = frame(sys.argv[2])
    x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
    print(sum(pa[a[y][x]] != pb[b[y][x]] for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)))
