#!/usr/bin/env python3
# Finds the pitch ladder's numbers in a dumped helmet frame and whether each
# stands by a line of the symbology. The symbology's pixels (240) are split
# into pieces (pixels touching, the eight round each); a piece that is
# exactly one glyph of the demo font (graphics/demofont.cpp) is a character,
# and characters side by side on one row, each at the last one's advance,
# make a word. A ladder number is a word of "30", "45", "60", "75" or their
# negatives with no glyph just before or after it (the power readout's "%"),
# outside the readouts' fields (their places from the view centre: the
# height and altitude at 48 right, the airspeed and power at 68 left, each
# four glyphs wide), and not on the heading tape's row (its labels are
# two-digit headings, "30" among them). A line is a piece at least 5 units
# long that is not a glyph (the tape's ticks are 4).
# A number stands by its rung when a line stands within 8 units of the
# number's box, or of that box moved from the ladder's middle row towards
# its rung by up to 24 units (a number of 75 degrees stands 21 under its
# rung): up the ladder for a number over the horizon, down for one under
# it, the ladder turned by the bank (the player's roll, degrees, positive
# to the right) when it is given.
# Usage: laddernumbers.py SOURCE-DIR CENTRE-Y ROLL FRAME.bmp...: for each
# frame its numbers, those that stand without their rung marked "alone".
# As a module: numbers(frame, font, centre_y, roll).
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helmettext import Frame, glyphs, read  # noqa: E402

LABELS = ("30", "-30", "45", "-45", "60", "-60", "75", "-75")
# (x from the view centre, y from it, glyphs) of the readouts that show
# numbers: height, altitude, airspeed, power; y of the tape's labels.
READOUTS = ((48, -2, 4), (48, -26, 4), (-68, -2, 4), (-68, -26, 4))
TAPE_ROW = -69
LINE, REACH, TOWARDS = 5, 8, 24


def pieces(fr, colour=240):
    """The pieces of the colour's pixels: a list of (pixels, x0, y0, x1, y1)
    and each pixel's piece."""
    ink = set()
    c = bytes([colour])
    for y in range(fr.h):
        row = bytes(fr.row(y))
        x = row.find(c)
        while x >= 0:
            ink.add((x, y))
            x = row.find(c, x + 1)
    owner, out = {}, []
    for p in ink:
        if p in owner:
            continue
        n = len(out)
        owner[p] = n
        stack, pts = [p], [p]
        while stack:
            x, y = stack.pop()
            for q in ((x - 1, y - 1), (x, y - 1), (x + 1, y - 1), (x - 1, y), (x + 1, y),
                      (x - 1, y + 1), (x, y + 1), (x + 1, y + 1)):
                if q in ink and q not in owner:
                    owner[q] = n
                    stack.append(q)
                    pts.append(q)
        xs, ys = [q[0] for q in pts], [q[1] for q in pts]
        out.append((pts, min(xs), min(ys), max(xs), max(ys)))
    return out, owner


_shapes = {}


def shapes(font):
    """A one-piece glyph's ink, moved to its box's corner, to (char, dx, dy):
    the glyph's cell stands dx, dy up and left of its ink's box."""
    key = id(font[0])
    if key not in _shapes or _shapes[key][0] is not font[0]:
        table = {}
        for ch, (_, ink) in sorted(font[0].items()):
            if not ink or not ch.strip():
                continue
            dx, dy = min(c for c, _ in ink), min(r for _, r in ink)
            table.setdefault(frozenset((c - dx, r - dy) for c, r in ink), (ch, dx, dy))
        _shapes[key] = (font[0], table)
    return _shapes[key][1]


def numbers(fr, font, centre_y, roll=0.0):
    """[(text, x, y, alone)] of the frame's ladder numbers: their cells' top
    left, and whether they stand without their rung."""
    k = fr.w // 320
    cx, cy = 160 * k, centre_y * k
    # The helmet's pane: 80 either side of the centre, 70 above it to 38 below.
    inside = lambda x, y: cx - 80 * k <= x < cx + 80 * k and cy - 70 * k <= y < cy + 38 * k
    parts, owner = pieces(fr)
    table = shapes(font)
    chars, glyph = {}, set()
    for n, (pts, x0, y0, x1, y1) in enumerate(parts):
        if max(x1 - x0, y1 - y0) + 1 >= 8 * k:
            continue
        hit = table.get(frozenset((x - x0, y - y0) for x, y in pts))
        if hit:
            ch, dx, dy = hit
            chars[(x0 - dx, y0 - dy)] = ch
            glyph.add(n)
    out = []
    for (x, y), ch in chars.items():
        if ch not in "-0123456789":
            continue
        # Only a word's first character starts one.
        if any(chars.get((x - font[0][c][0], y)) == c for c in font[0]):
            continue
        text, xx = "", x
        while (x, y) in chars or (xx, y) in chars:
            c = chars.get((xx, y))
            if c is None:
                break
            text += c
            xx += font[0][c][0]
        if text not in LABELS or not inside(x, y):
            continue
        after = read(fr, font, xx, y, 1)
        before = [c for c, (a, _) in font[0].items() if c.strip() and read(fr, font, x - a, y, 1) == c]
        if (after != " " and after != "?") or before:
            continue
        if text == "30" and y == cy + TAPE_ROW * k:
            continue
        if any(y == cy + ry * k and cx + rx * k <= x < cx + rx * k + n * font[0]["0"][0] for rx, ry, n in READOUTS):
            continue
        width = xx - x - 1
        r = REACH * k
        # Up the ladder on the screen, turned by the bank.
        a = math.radians(roll)
        sign = -1 if text.startswith("-") else 1
        ux, uy = -math.sin(a) * sign, -math.cos(a) * sign
        near = set()
        for step in range(0, TOWARDS + 1, 2):
            ox, oy = int(round(ux * step * k)), int(round(uy * step * k))
            near |= {owner[(px, py)] for py in range(y + oy - r, y + oy + font[1] + r)
                     for px in range(x + ox - r, x + ox + width + r) if (px, py) in owner}
        alone = not any(n not in glyph and max(parts[n][3] - parts[n][1], parts[n][4] - parts[n][2]) + 1 >= LINE * k
                        for n in near)
        out.append((text, x, y, alone))
    return sorted(out, key=lambda t: (t[2], t[1]))


if __name__ == "__main__":
    src, centre_y, roll = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    fonts = {}
    for path in sys.argv[4:]:
        fr = Frame(path)
        name = "tiny" if fr.w == 320 else "std8"
        font = fonts.setdefault(name, glyphs(src, name))
        found = numbers(fr, font, centre_y, roll)
        print(os.path.basename(path), " ".join("%s@%d,%d%s" % (t, x, y, " alone" if a else "") for t, x, y, a in found))
