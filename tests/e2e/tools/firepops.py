#!/usr/bin/env python3
"""Explosions that end with a flash of their first picture, judged on saved
frames: pops(paths) walks the frames in order (None or a missing file breaks
the run) and returns (frames with 1000 pixels of fire or more, the pops).
A pop is a frame whose fire's hot colours (entries 201..206) cover 300
pixels or more but at most half the area of the frame before, with the
white-hot and the yellow (201, 202) 60 % or more of it, where the frame
before showed 1000 or more, at most 30 % of them white-hot or yellow: the
engine shows a sprite's frame 0 once more in the frame its last loop ends,
and a fireball whose frame 0 was its small white-hot ball popped back to it.
Run as a program: firepops.py FRAME-DIR FIRST LAST prints the pops of the
frames frameFIRST..frameLAST and exits 1 if there is one."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpframe import rows  # noqa: E402


def pops(paths):
    last, found, fiery = None, [], 0
    for path in paths:
        if path is None or not os.path.exists(path):
            last = None
            continue
        data = b"".join(rows(path))
        hot = data.count(201) + data.count(202)
        fire = hot + sum(data.count(c) for c in range(203, 207))
        fiery += fire >= 1000
        if last and last[0] >= 1000 and 300 <= fire <= last[0] / 2 and hot >= 0.6 * fire and last[1] <= 0.3 * last[0]:
            found.append("%s: %d pixels of fire, %d white-hot or yellow, after %d, %d" %
                         (os.path.basename(path), fire, hot, last[0], last[1]))
        last = (fire, hot)
    return fiery, found


if __name__ == "__main__":
    folder, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    fiery, found = pops(["%s/frame%06d.bmp" % (folder, n) for n in range(first, last + 1)])
    print("%d frames with 1000 pixels of fire or more; %d pops" % (fiery, len(found)))
    for f in found:
        print("pop: " + f)
    sys.exit(1 if found else 0)
