#!/bin/bash
# A rocket seen from the cockpit as it leaves: CAMP002 with rockets (loadout
# 7), headless at 320x240 and 640x480, the rockets armed and selected on the
# pad and one fired, against the same run without the shot; every frame is
# saved. The cockpit views leave the own helicopter's model out, so a rocket
# still beside the fuselage, a couple of metres under the eye, would fill the
# screen's bottom with one flat face of its body for a frame (a grey wedge of
# some 440 pixels at 640x480, one colour from edge to edge). The first frame
# that shows the shot shows a rocket clear of the airframe, shaded, with its
# smoke: no region of one colour holds as much as a third of what changed.
# Usage: launch_view.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" launchview
. "$(dirname "$0")/tools/flights.sh"

# Master arm, three station steps to the rockets, then (in the "fire" run)
# one shot.
for r in still fire; do
    {
        echo "frame 40 key tap M"
        for f in 44 48 52; do echo "frame $f key tap W"; done
        [ $r = fire ] && echo "frame 60 key tap Enter"
        echo "frame 72 quit"
    } > "$work/$r.kin"
done
for s in 320x240 640x480; do
    screen_size "$work/demo" "${s%x*}" "${s#*x}"
    for r in still fire; do
        fly_frames "$r-$s" "$work/$r.kin" 1 --tree "$work/demo" --mission CAMP002 --loadout 7
    done
done
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$2" "$work" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame
work = sys.argv[2]

def load(path):
    f = Frame(path)
    return [f.row(y) for y in range(abs(f.h))], f.w, abs(f.h)

def largest_flat(fire, still, w, h):
    # The largest 4-connected region of one colour among the changed pixels.
    seen = set()
    largest = 0
    for y in range(h):
        for x in range(w):
            if fire[y][x] == still[y][x] or (x, y) in seen:
                continue
            c = fire[y][x]
            stack, n = [(x, y)], 0
            seen.add((x, y))
            while stack:
                px, py = stack.pop()
                n += 1
                for qx, qy in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if (0 <= qx < w and 0 <= qy < h and (qx, qy) not in seen and fire[qy][qx] == c and
                            still[qy][qx] != c):
                        seen.add((qx, qy))
                        stack.append((qx, qy))
            largest = max(largest, n)
    return largest

bad = []
for s, least in (("320x240", 150), ("640x480", 600)):
    first = None
    for n in range(55, 72):
        name = "frame%06d.bmp" % n
        fire, w, h = load("%s/fire-%s/%s" % (work, s, name))
        still, _, _ = load("%s/still-%s/%s" % (work, s, name))
        changed = sum(1 for y in range(h) for x in range(w) if fire[y][x] != still[y][x])
        if changed == 0:
            continue
        if first is None:
            first = n
            flat = largest_flat(fire, still, w, h)
            print("%s: the shot first shows in %s: %d pixels changed, the largest one-colour region %d" %
                  (s, name, changed, flat))
            if 3 * flat >= changed:
                bad.append("%s %s: %d of the %d pixels the shot changed are one flat region" %
                           (s, name, flat, changed))
        if changed >= least:
            break
    else:
        bad.append("%s: the rocket and its smoke never reach %d pixels in frames 55..71" % (s, least))
    if first is None:
        bad.append("%s: the shot never shows" % s)
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "launch_view: ok"
