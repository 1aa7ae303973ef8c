#!/usr/bin/env python3
"""Judges a kill's frames in fading light, on the dumped frames of one
flight flown in three trees that differ only in the smoke's mappings (as
built, smoke clear, smoke greys copied; see smokemaps.py). Scripts import
fire(), hue() and density(); run as a program it judges one point of
dusk_kills.sh: dusk_kills.py SECONDS WORK (frames in WORK/f-demo, f-clear,
f-grey, traces WORK/demo.trace)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpframe import frame  # noqa: E402

SKY = range(224, 240)


def lum(c):
    b, g, r = c[:3]
    return 0.299 * r + 0.587 * g + 0.114 * b


def fire(paths):
    """An explosion's light over the frames `paths` (its first second or
    so): the brightest pixel outside the sky (the core) and the count of
    hot-coloured pixels (red ahead, bright: the ball). Returns (core rgb,
    its brightness, the most hot pixels in a frame)."""
    core, hot = (0, 0, 0), 0
    for path in paths:
        w, h, rows, pal = frame(path)
        n = 0
        for y in range(h):
            row = rows[y]
            for x in range(w):
                i = row[x]
                if i in SKY:
                    continue
                b, g, r = pal[i][:3]
                if lum((b, g, r)) > lum(core[::-1]):
                    core = (r, g, b)
                if r >= 160 and r >= g >= b and r - b >= 60:
                    n += 1
        hot = max(hot, n)
    return core, lum(core[::-1]), hot


def fire_judged(core, bright, hot):
    """What is wrong with an explosion's light as fire() found it: a core
    not white-hot (brightness under 210, red or green under 200) or fewer
    than 60 hot-coloured pixels (a dull ball)."""
    bad = []
    if bright < 210 or min(core[:2]) < 200:
        bad.append("the explosion's core is %s, not white-hot" % (core,))
    if hot < 60:
        bad.append("the explosion shows %d hot-coloured pixels" % hot)
    return bad


def greener(c):
    b, g, r = c[:3]
    return 2 * g - r - b


def hue(pairs):
    """Smoke over the sky: for each (frame, the same frame with the smoke
    clear) the pixels where the clear one shows the sky and the shown one
    differs. Returns (pixels judged, those greener than both the sky behind
    and grey by more than three 6-bit steps (12: a blend's rounding), the
    worst as (excess, name, x, y, shown rgb, sky rgb))."""
    judged, off, worst = 0, 0, None
    for path, clear in pairs:
        _, _, back, _ = frame(clear)
        w, h, rows, pal = frame(path)
        for y in range(h):
            for x in range(w):
                s, k = rows[y][x], back[y][x]
                if s == k or k not in SKY:
                    continue
                judged += 1
                over = greener(pal[s]) - max(greener(pal[k]), 0)
                if over > 12:
                    off += 1
                if worst is None or over > worst[0]:
                    worst = (over, os.path.basename(path), x, y, pal[s][2::-1], pal[k][2::-1])
    return judged, off, worst


K = 8


def density(triples):
    """A column's density by the horizon (see smoke_horizon.sh) over the
    frames (shown, smoke clear, smoke greys copied): {"sky": [..], "ground":
    [..]}, each smoke pixel's part of the way from the background's colour
    to its grey's, in the frame's own palette, in the eight rows above the
    horizon and the eight below it."""
    into = {"sky": [], "ground": []}
    for real, clear, grey in triples:
        w, h, r, pr = frame(real)
        _, _, c, pc = frame(clear)
        _, _, g, _ = frame(grey)
        for x in range(w):
            horizon = 0
            while horizon < h and c[horizon][x] in SKY:
                horizon += 1
            if horizon < K or horizon > h - K:
                continue
            for band, rows in (("sky", range(horizon - K, horizon)), ("ground", range(horizon, horizon + K))):
                for y in rows:
                    top = g[y][x]
                    if not 1 <= top <= 15 or top == c[y][x]:
                        continue
                    back, shown, smoke = pc[c[y][x]], pr[r[y][x]], pr[top]
                    d = [smoke[k] - back[k] for k in range(3)]
                    span = sum(v * v for v in d)
                    if span < 24 * 24:   # a grey too near its background shows no density
                        continue
                    into[band].append(sum((shown[k] - back[k]) * d[k] for k in range(3)) / span)
    return into


def kill_column(work, name):
    """The column's density by the horizon over the last death view of the
    flight WORK/NAME-demo (its trace NAME-demo.trace, its frames in the
    folder NAME-demo and, flown again in the trees with the smoke clear and
    with its greys copied, in NAME-clear and NAME-grey): (the frames judged,
    the mean density over the sky or None, its pixels, the mean over the
    ground or None, its pixels)."""
    shown = death_view("%s/%s-demo.trace" % (work, name), "%s/%s-demo" % (work, name))
    found = density([(p, p.replace("-demo/", "-clear/"), p.replace("-demo/", "-grey/")) for p in shown])
    mean = lambda v: sum(v) / len(v) if v else None
    return len(shown), mean(found["sky"]), len(found["sky"]), mean(found["ground"]), len(found["ground"])


def death_view(trace, frames):
    """The shown frames' paths of the flight's last death view (view 10: a
    kill view of another unit's shows before it), in order."""
    out, last = [], None
    for line in open(trace):
        f = line.split()
        if f[14] != "10":
            last = None
            continue
        if last is None:
            out, last = [], f
        path = "%s/frame%06d.bmp" % (frames, int(f[33]))
        if os.path.exists(path) and path not in out:
            out.append(path)
    return out


def main():
    s, work = int(sys.argv[1]), sys.argv[2]
    shown = death_view("%s/demo.trace" % work, "%s/f-demo" % work)
    bad = []
    if len(shown) < 20:
        print("%3d s: FAIL: only %d frames of the death view" % (s, len(shown)))
        return 1
    other = lambda p, t: "%s/f-%s/%s" % (work, t, os.path.basename(p))
    core, bright, hot = fire(shown[:8])
    judged, off, worst = hue([(p, other(p, "clear")) for p in shown if os.path.exists(other(p, "clear"))])
    d = density([(p, other(p, "clear"), other(p, "grey")) for p in shown
                 if os.path.exists(other(p, "clear")) and os.path.exists(other(p, "grey"))])
    sky = sum(d["sky"]) / len(d["sky"]) if d["sky"] else float("nan")
    ground = sum(d["ground"]) / len(d["ground"]) if d["ground"] else float("nan")
    print("%3d s: core %s (brightness %.0f), %d hot pixels; smoke over the sky %d pixels, %d greener (worst %s); "
          "density %.3f over the sky (%d), %.3f over the ground (%d)" %
          (s, core, bright, hot, judged, off, worst and worst[:1] + worst[4:], sky, len(d["sky"]), ground,
           len(d["ground"])))
    bad += fire_judged(core, bright, hot)
    if off:
        bad.append("%d pixels of smoke over the sky greener than the sky and the grey, worst %s" % (off, worst))
    if min(len(d["sky"]), len(d["ground"])) >= 300 and abs(sky - ground) > 0.1:
        bad.append("the column is %.2f dense over the sky, %.2f over the ground" % (sky, ground))
    for b in bad:
        print("%3d s: FAIL: %s" % (s, b))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
