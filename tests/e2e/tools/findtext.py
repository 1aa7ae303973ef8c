#!/usr/bin/env python3
# Finds a text written in a bitmap font in a rectangle of a dumped 8-bit
# frame: a place where every pixel of the text's glyphs has one colour of the
# display greens (240, 246..255) and most other pixels of the text's box do
# not; with COLOUR given, pixels of that palette entry instead, and with "any",
# any one colour (as a box's text on the grey palette). Prints the first such
# place's x and y, or "none".
# Usage: findtext.py FRAME.bmp FONT.fnt TEXT X0 Y0 X1 Y1 [COLOUR|any]
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpframe import frame  # noqa: E402

w, h, image, _ = frame(sys.argv[1])
font = open(sys.argv[2], "rb").read()
text = sys.argv[3]
x0, y0, x1, y1 = (int(v) for v in sys.argv[4:8])
any_colour = len(sys.argv) > 8 and sys.argv[8] == "any"


def pixel(x, y):
    return image[y][x]


# The font: glyph count, height and background at 4, 8 and 12; the glyph
# offsets from 16; each glyph its width, then its rows.
count, height, background = struct.unpack("<III", font[4:16])
ink = set()   # (x, y) of the text's glyph pixels, from its top-left corner
width = 0
for ch in text.encode():
    if ch >= count:
        sys.exit("no glyph for %r" % chr(ch))
    (at,) = struct.unpack("<I", font[16 + 4 * ch:20 + 4 * ch])
    if at == 0:
        sys.exit("no glyph for %r" % chr(ch))
    (gw,) = struct.unpack("<i", font[at:at + 4])
    gw = max(gw, 0)
    for gy in range(height):
        for gx in range(gw):
            if font[at + 4 + gy * gw + gx] != background:
                ink.add((width + gx, gy))
    width += gw
if not ink:
    sys.exit("the text has no pixels")


def green(c):
    if len(sys.argv) > 8 and not any_colour:
        return c == int(sys.argv[8])
    return c == 240 or c >= 246


ink_list = sorted(ink)


def one_colour(x, y):
    """The colour of every glyph pixel at (x, y), or None when they differ."""
    c = pixel(x + ink_list[0][0], y + ink_list[0][1])
    for gx, gy in ink_list:
        if pixel(x + gx, y + gy) != c:
            return None
    return c


for y in range(max(y0, 0), min(y1, h - 1) - height + 2):
    for x in range(max(x0, 0), min(x1, w - 1) - width + 2):
        c = one_colour(x, y)
        if c is None or not (any_colour or green(c)):
            continue
        others = [pixel(x + gx, y + gy) for gy in range(height) for gx in range(width) if (gx, gy) not in ink]
        if sum(1 for p in others if p == c) * 2 <= len(others):
            print(x, y)
            sys.exit(0)
print("none")
