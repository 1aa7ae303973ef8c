#!/bin/bash
# The units are drawn in the running game: headless flight on the demo
# mission, the camera behind the helicopter (F8). The same run is made twice,
# the second time with the helicopters' appearance entry naming no model; the
# frames of the two runs differ only where the helicopter stands, around the
# middle of the world window, and by more than a few pixels. What is nearer
# shows where things overlap: the helicopter in front of the runway and the
# sky (the renderer draws the far first), and its tail fin in front of its
# canopy (so are the faces of one model drawn). The helicopters keep their
# shape and carry their stores at every distance the outside views put them
# at (see below).
# Usage: units_drawn.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" units
. "$(dirname "$0")/tools/flights.sh"

# The trees of the flights through the distances (below), with the model.
cp -r "$work/demo" "$work/lod"
cp -r "$work/demo" "$work/near"
printf 'frame 30 key tap F8\nframe 60 quit\n' > "$work/units.kin"
fly_frames with "$work/units.kin" 10 --tree "$work/demo"
# The helicopters' entry names no model.
no_model "$work/demo" AHBASIC0 WRKHELI0
fly_frames without "$work/units.kin" 10 --tree "$work/demo"

# The helicopters at every distance the outside views put them at, at both
# sizes: the chase view (F8) zoomed out step by step to its farthest, the
# ground observer (F9), then the object views of the wingman and of a
# gunship (Shift+F1 stepping through the units). The frames are those of the
# same flight in a tree whose helicopters draw their near level at any depth:
# the far level, a plain bell with a rack of Hellfires hanging in the air
# beside it, came in from 50 m.
python3 - "$work/near" << 'P' || fail "the helicopters' levels of detail were not found"
import glob, os, struct, sys
for name in ("AHBASIC0", "AHRADAR0", "EHGUNSH0"):
    path = [p for p in glob.glob(sys.argv[1] + "/data/**/*", recursive=True)
            if os.path.basename(p).upper() == name + ".IFF"][0]
    b = bytearray(open(path, "rb").read())
    at = b.index(b"DLVL") + 8
    assert b.count(b"DLVL") == 1 and struct.unpack_from("<i", b, at)[0] > 0
    struct.pack_into("<i", b, at, 0x7FFFFFFF)
    open(path, "wb").write(bytes(b))
P
{ echo "frame 35 key tap F8"; for i in $(seq 0 13); do echo "frame $((40 + 4 * i)) key tap KpMinus"; done
  printf '%s\n' 'frame 100 key tap F9' 'frame 110 key down LShift' '+2 key tap F1' '+2 key tap F1' '+2 key up LShift' \
      'frame 130 key down LShift' '+2 key tap F1' '+2 key up LShift' 'frame 151 quit'; } > "$work/far.kin"
for s in 320x240 640x480; do
    for t in lod near; do
        screen_size "$work/$t" "${s%x*}" "${s#*x}"
        export KN_TRACE="$work/far-$t-$s.trace"
        fly_frames "far-$t-$s" "$work/far.kin" 2 --tree "$work/$t" --mission CAMP001
        unset KN_TRACE
    done
done

python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import math, os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import rows
bad = []
for s in ("320x240", "640x480"):
    judged, chase, views = 0, [], set()
    for f in (l.split() for l in open("%s/far-lod-%s.trace" % (work, s))):
        view, shown = int(f[14]), int(f[33])
        path = "%s/far-lod-%s/frame%06d.bmp" % (work, s, shown)
        if view not in (8, 9, 13) or not os.path.exists(path):
            continue
        views.add(view)
        if view == 8:
            chase.append(math.dist([int(v) for v in f[2:5]], [int(v) for v in f[15:18]]) / 128)
        judged += 1
        if rows(path) != rows("%s/far-near-%s/frame%06d.bmp" % (work, s, shown)):
            bad.append("%s frame %d (view %d): the helicopters are not drawn as their near level" % (s, shown, view))
    print("%s: %d frames judged, the chase view from %.1f to %.1f m, views %s" %
          (s, judged, min(chase, default=0), max(chase, default=0), sorted(views)))
    if views != {8, 9, 13} or not chase or min(chase) > 45 or max(chase) < 90:
        bad.append("%s: the flight did not show the views and distances to judge" % s)
for m in bad[:20]: print("FAIL:", m)
sys.exit(1 if bad else 0)
P

python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import glob, os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
names = sorted(os.path.basename(p) for p in glob.glob(work + "/with/*.bmp"))
if not names:
    print("FAIL: no frame was saved"); sys.exit(1)
last = names[-1]
w, h, a, pal = frame(work + "/with/" + last)
_, _, b, _ = frame(work + "/without/" + last)
diff = [(x, y) for y in range(h) for x in range(w) if a[y][x] != b[y][x]]
bad = []
if len(diff) < 50:
    bad.append("only %d pixels show the helicopter in %s" % (len(diff), last))
else:
    cx = sum(x for x, _ in diff) / len(diff)
    cy = sum(y for _, y in diff) / len(diff)
    if not (w * 0.3 < cx < w * 0.7 and h * 0.15 < cy < h * 0.75):
        bad.append("the helicopter's pixels centre on (%.0f, %.0f), not the middle of %dx%d" % (cx, cy, w, h))
    if len(diff) > w * h // 3:
        bad.append("%d pixels differ: more than the helicopter" % len(diff))
# Where the helicopter stands, in the middle of the window (the chase camera
# looks at it), its own colours show, not the runway and sky behind it.
middle = sum(1 for x, y in diff if w * 0.3 <= x < w * 0.7 and h * 0.5 <= y < h * 0.75)
if middle < 100:
    bad.append("the far runway and sky are drawn over the near helicopter: where it stands, in the middle "
               "of the window, only %d pixels differ from the frame without it" % middle)
# Seen from behind, the fin stands in the middle of the canopy's glass (the
# one blue-dominant colour of the model): the glass shows at its sides only.
else:
    def glass(c):
        blue, green, red = pal[c]
        return blue > red + 25 and blue > green
    xs = sorted(x for x, _ in diff)
    mid = xs[len(xs) // 2]
    panes = sum(1 for x, y in diff if glass(a[y][x]))
    covered = sum(1 for x, y in diff if abs(x - mid) <= 1 and glass(a[y][x]))
    if not panes:
        bad.append("no glass of the canopy shows beside the fin")
    elif covered:
        bad.append("the far canopy is drawn over the near tail fin: %d pixels of glass in the helicopter's "
                   "middle columns (x %d-%d), where the fin stands in front of it" % (covered, mid - 1, mid + 1))
# Before the chase view, from the cockpit, the frames are alike.
first = names[0]
if frame(work + "/with/" + first)[2] != frame(work + "/without/" + first)[2]:
    bad.append("the cockpit view differs without the helicopter's model (%s)" % first)
for m in bad: print("FAIL:", m)
sys.exit(1 if bad else 0)
P

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "units drawn: all passed"
