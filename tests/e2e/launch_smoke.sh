#!/bin/bash
# The smoke a rocket salvo leaves looks like smoke, not like a stack of grey
# squares: CAMP002 with rockets (loadout 7), headless at 320x240 and 640x480,
# the rockets armed and selected on the pad and fired twice, against the same
# run without the two shots. The pixels that differ between the two runs are
# the rockets and their smoke trail (a few frames after the shots it passes
# close to the eye, where every pixel of the sprite covers several of the
# screen). Inside that area no square of one colour is larger than a few
# pixels: the puffs shade from pixel to pixel and thin out at their edges.
# Usage: launch_smoke.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" smoke
. "$(dirname "$0")/tools/flights.sh"

# Master arm, three station steps to the rockets, then (in the "fire" run)
# two shots.
for r in still fire; do
    {
        echo "frame 40 key tap M"
        for f in 44 48 52; do echo "frame $f key tap W"; done
        [ $r = fire ] && { echo "frame 60 key tap Enter"; echo "frame 64 key tap Enter"; }
        echo "frame 81 quit"
    } > "$work/$r.kin"
done
for s in 320x240 640x480; do
    screen_size "$work/demo" "${s%x*}" "${s#*x}"
    for r in still fire; do
        fly_frames "$r-$s" "$work/$r.kin" 8 --tree "$work/demo" --mission CAMP002 --loadout 7
    done
done
[ "$failures" = 0 ] || exit 1

python3 - "$2" "$work" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame
work = sys.argv[2]

def load(path):
    f = Frame(path)
    return [f.row(y) for y in range(abs(f.h))], f.w, abs(f.h)

bad = []
for s, limit in (("320x240", 5), ("640x480", 9)):
    for n in (72, 80):
        name = "frame%06d.bmp" % n
        fire, w, h = load("%s/fire-%s/%s" % (work, s, name))
        still, _, _ = load("%s/still-%s/%s" % (work, s, name))
        smoke = [[fire[y][x] != still[y][x] for x in range(w)] for y in range(h)]
        area = sum(map(sum, smoke))
        # The side of the largest square of one colour inside the smoke.
        side = [[0] * w for _ in range(h)]
        largest = 0
        for y in range(h):
            row, up = fire[y], fire[y - 1]
            for x in range(w):
                if not smoke[y][x]:
                    continue
                c = row[x]
                if (x and y and smoke[y - 1][x] and smoke[y][x - 1] and smoke[y - 1][x - 1] and
                        up[x] == c and row[x - 1] == c and up[x - 1] == c):
                    side[y][x] = 1 + min(side[y - 1][x], side[y][x - 1], side[y - 1][x - 1])
                else:
                    side[y][x] = 1
                largest = max(largest, side[y][x])
        print("%s %s: %d smoke pixels, the largest square of one colour %d" % (s, name, area, largest))
        if area < (400 if s == "320x240" else 1600):
            bad.append("%s %s: only %d pixels changed by the salvo: no smoke trail to judge" % (s, name, area))
        elif largest > limit:
            bad.append("%s %s: the smoke holds a square of one colour %d pixels wide (at most %d)" %
                       (s, name, largest, limit))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "launch_smoke: ok"
