#!/usr/bin/env python3
# Reads a line of helmet text out of a dumped 8-bit frame: the pixels of the
# symbology slot (240) from (X, Y), its top left, matched glyph by glyph
# against the demo fonts' art in graphics/demofont.cpp. Prints the text
# read, '?' where no glyph matches (and stops there).
# Usage: helmettext.py SOURCE-DIR FRAME.bmp X Y tiny|std8 CHARS
# As a module: glyphs(), Frame and read() for other checks.
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpframe import frame  # noqa: E402


def glyphs(src, font):
    """{char: (advance, set of (column, row) ink)} and the font's height."""
    art = open(src + "/graphics/demofont.cpp").read()
    name, height = {"std8": ("kStd8", 8), "tiny": ("kTiny", 5)}[font]
    start = art.index(name + "[] = {")
    block = art[start:art.index("};", start)]
    out = {}
    for m in re.finditer(r"\{'(\\?.)', \"([^\"]*)\"\}", block):
        rows = m.group(2).split("/")
        ink = {(c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v == "#"}
        out[m.group(1)[-1]] = (max(len(r) for r in rows) + 1, ink)
    return out, height


class Frame:
    """A dumped frame (bmpframe.frame) with its pixels by position."""

    def __init__(self, path):
        self.w, self.h, self.rows, self.pal = frame(path)

    def at(self, x, y):
        if x < 0 or y < 0 or x >= self.w or y >= self.h:
            return -1
        return self.rows[y][x]

    def row(self, y):
        return self.rows[y]


_index = {}


def match(frame, table, x, y, colour=240):
    """The glyph whose cell at (x, y) the colour's pixels fill exactly, or None."""
    gl, height = table
    key = id(gl)
    # The entry keeps its table: a table freed and another made at the same
    # address must not find the first one's patterns.
    if key not in _index or _index[key][0] is not gl:
        # By advance: the ink pattern to its glyph; letters before the space
        # (a glyph that matches ink beats an empty cell), the first of equals.
        by = {}
        for ch in sorted(gl, key=lambda c: (c == " ", c)):
            advance, ink = gl[ch]
            by.setdefault(advance, {}).setdefault(frozenset(ink), ch)
        _index[key] = (gl, sorted(by.items(), key=lambda kv: -len(kv[1])))
    for advance, patterns in _index[key][1]:
        lit = frozenset((c, r) for c in range(advance) for r in range(height) if frame.at(x + c, y + r) == colour)
        if lit in patterns:
            return patterns[lit]
    return None


def read(frame, table, x, y, count, colour=240):
    text = ""
    for _ in range(count):
        ch = match(frame, table, x, y, colour)
        if ch is None:
            return text + "?"
        text += ch
        x += table[0][ch][0]
    return text


if __name__ == "__main__":
    src, path, x, y, font, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], int(sys.argv[6])
    print(read(Frame(path), glyphs(src, font), x, y, count))
