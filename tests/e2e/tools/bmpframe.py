#!/usr/bin/env python3
# The one reader of the dumped 8-bit frames for the end-to-end checks:
# frame(path) gives its width, height, rows of palette indices (top first,
# whether the file stores its rows bottom-up, as the programs write them, or
# top-down with a negative height) and its palette of (blue, green, red);
# rows(path) the rows alone. Scripts put this folder first in sys.path and
# import it.
# Run as a program it prints how many pixels of the rectangle (x0, y0)-(x1, y1)
# (inclusive) show a different colour in two frames of the same size.
# Usage: bmpframe.py A.bmp B.bmp X0 Y0 X1 Y1
import struct
import sys


def frame(path):
    b = open(path, "rb").read()
    off = struct.unpack_from("<I", b, 10)[0]
    head = struct.unpack_from("<I", b, 14)[0]
    w, h = struct.unpack_from("<ii", b, 18)
    pal = [tuple(b[14 + head + 4 * i: 17 + head + 4 * i]) for i in range(256)]
    stride = (w + 3) & ~3
    order = range(h - 1, -1, -1) if h > 0 else range(-h)
    rows = [b[off + r * stride: off + r * stride + w] for r in order]
    return w, abs(h), rows, pal


def rows(path):
    return frame(path)[2]


if __name__ == "__main__":
    _, _, a, pa = frame(sys.argv[1])
    _, _, b, pb = frame(sys.argv[2])
    x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
    print(sum(pa[a[y][x]] != pb[b[y][x]] for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)))
