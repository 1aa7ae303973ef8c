#!/usr/bin/env python3
# What the kill view checks read from a flight with the death camera on: the
# state trace's views in order and the horizon of a dumped frame. Scripts put
# this folder first in sys.path and import it.
import math
import statistics

from bmpframe import frame

# Trace fields (counted from 0): 0 the frame, 14 the view, 27..29 the camera's
# heading, pitch and roll, 33 the saved frame's number.
VIEW, SHOWN = 14, 33


def trace(path):
    return [line.split() for line in open(path)]


def views(rows):
    """The views in order, each with the trace row it began on."""
    out = []
    for r in rows:
        if not out or out[-1][0] != r[VIEW]:
            out.append((r[VIEW], r))
    return out


def around_kill(rows):
    """The view before the first kill view, the kill view's first row and the
    view after it (None when it ran to the end), or None without a kill view."""
    seen = views(rows)
    names = [v for v, _ in seen]
    if "10" not in names:
        return None
    at = names.index("10")
    return (names[at - 1] if at else None, seen[at][1], names[at + 1] if at + 1 < len(names) else None)


def horizon(path):
    """(tilt in degrees, row) of the horizon in a saved frame: the lowest pixel
    of the sky's colours (entries 224..239) in every fourth column, the median
    of the left quarter's against the right quarter's; None when the sky shows
    in fewer than half the columns of either quarter."""
    w, h, px, _ = frame(path)
    low = [next((y + 1 for y in range(h - 1, -1, -1) if 224 <= px[y][x] <= 239), None) for x in range(0, w, 4)]
    q = len(low) // 4
    left, right = [y for y in low[:q] if y is not None], [y for y in low[-q:] if y is not None]
    if len(left) < q // 2 or len(right) < q // 2:
        return None
    l, r = statistics.median(left), statistics.median(right)
    return math.degrees(math.atan2(r - l, w - w // 4)), (l + r) / 2, h


def level(path, band=True):
    """A complaint when the frame's horizon is missing, tilted more than 2
    degrees, or (with band) outside the picture's upper half below its top
    quarter; else None."""
    got = horizon(path)
    if got is None:
        return "the sky shows in too few columns at the left or the right"
    tilt, row, h = got
    if abs(tilt) > 2 or (band and not h / 4 <= row <= h / 2):
        return "the horizon is tilted %.1f degrees and at row %.0f of %d" % (tilt, row, h)
    return None
