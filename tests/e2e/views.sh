#!/bin/bash
# The view keys move the camera: headless flight on the demo mission with a
# scripted keyboard, watched through the state trace (view mode and camera
# position) and the saved frames. F8 puts the camera behind the helicopter,
# F9 on the ground off its right rear, Shift+F1 orbits it, F2 looks ahead from
# the cockpit, F1 is the cockpit, Shift+F11 frees the camera and the keypad
# moves it; the camera never sinks below the ground. The views' names (white,
# without a box) have a dark edge.
# Usage: views.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" views

cat > "$work/views.kin" << 'EOF'
frame 60   key tap F8
+30        key tap KpMinus
+30        key tap F9
+30        key down LShift
+0         key tap F1
+0         key up LShift
+30        key tap F2
+30        key tap F1
+30        key down LShift
+0         key tap F11
+0         key up LShift
+2         key down Kp8
+20        key up Kp8
+30        key tap F8
+30        quit
EOF
mkdir "$work/frames"
KN_INPUT="$work/views.kin" KN_TRACE="$work/views.trace" KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 \
    timeout 120 "$bin/kn" --tree "$work/demo" > "$work/views.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "the run exited with $rc: $(cat "$work/views.out")"
trace="$work/views.trace"
[ -s "$trace" ] || { echo "FAIL: no trace written"; exit 1; }

python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import glob, math, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import rows as frame_rows
rows = [l.split() for l in open(work + "/views.trace")]
# Fields: 1 frame, 3-5 player x y z, 6 heading, 15 view, 16-18 camera x y z.
bad = []
def seg(view):
    return [r for r in rows if int(r[14]) == view]
seen = []
for r in rows:
    v = int(r[14])
    if not seen or seen[-1] != v: seen.append(v)
if seen != [1, 8, 9, 13, 2, 1, 17, 8]:
    bad.append("views in order %s" % seen)
def rel(r):
    px, py, pz = (int(r[i]) for i in (2, 3, 4))
    cx, cy, cz = (int(r[i]) for i in (15, 16, 17))
    h = math.radians(float(r[5]))
    dx, dy = cx - px, cy - py
    # forwards along the heading, right of it, and up
    return dx * math.sin(h) + dy * math.cos(h), dx * math.cos(h) - dy * math.sin(h), cz - pz
for r in seg(1):
    f, s, u = rel(r)
    if math.hypot(f, s) > 450: bad.append("cockpit camera %.0f from the helicopter at frame %s" % (math.hypot(f, s), r[0])); break
chase = seg(8)
if chase:
    f, s, u = rel(chase[5])
    if not (-8000 < f < -1000 and abs(s) < 50): bad.append("chase camera not behind: forwards %.0f right %.0f" % (f, s))
    f2, _, _ = rel(chase[-1 if len(chase) < 40 else 35])
    if not f2 < f: bad.append("zooming out did not move the chase camera back (%.0f then %.0f)" % (f, f2))
ground = seg(9)
if ground:
    f, s, u = rel(ground[3])
    if abs(math.hypot(f, s) - 16314) > 200 or s < 0 or f < 0:
        bad.append("observer not off the right rear at 16314: forwards %.0f right %.0f" % (f, s))
    if u > 500: bad.append("observer %d above the helicopter" % u)
free = seg(17)
if len(free) > 25:
    a, b = free[0], free[-1]
    moved = math.hypot(int(b[15]) - int(a[15]), int(b[16]) - int(a[16]))
    if moved < 10000: bad.append("the free camera moved only %.0f" % moved)
# The pad's ground is below the helicopter; the camera keeps 500 above it.
for r in rows:
    if int(r[17]) < int(r[4]) - 2000: bad.append("camera far below the helicopter at frame %s" % r[0]); break

# The pictures: the cockpit frame and the chase frame differ, most of all
# where the instrument panel was.
frames = sorted(glob.glob(work + "/frames/*.bmp"))
def pixels(path):
    # The pixels row after row from the bottom of the screen up.
    return b"".join(reversed(frame_rows(path)))
if len(frames) < 100:
    bad.append("only %d frames saved" % len(frames))
else:
    first, last = pixels(frames[10]), pixels(frames[-1])
    lower = len(first) // 3   # the first third is the bottom of the screen
    differ = sum(1 for i in range(0, lower, 7) if first[i] != last[i])
    if differ < lower // 7 // 4: bad.append("the chase frame looks like the cockpit frame (%d of %d differ)" % (differ, lower // 7))
# The view's name under the picture (GROUND OBSERVER, CHASE VIEW, ...),
# white without a box, has a dark edge: every pixel beside its letters is a
# letter's or next to black, over the ground as over cloud.
from bmpframe import frame as bmp
named = 0
for path in frames:
    w, h, px, pal = bmp(path)
    band = range(h * 195 // 240, h * 216 // 240)
    white = {(x, y) for y in band for x in range(w * 90 // 320, w * 230 // 320) if min(pal[px[y][x]][:3]) >= 250}
    if len(white) < 30: continue
    named += 1
    edge = [(x + dx, y + dy) for x, y in white for dx in (-1, 0, 1) for dy in (-1, 0, 1)
            if 24 < max(pal[px[y + dy][x + dx]][:3]) and min(pal[px[y + dy][x + dx]][:3]) < 250]
    if edge:
        bad.append("%s: the view's name has no dark edge at %d pixels beside it, the first at %s" %
                   (path[-15:], len(edge), edge[0]))
        break
if named < 20: bad.append("the view's name shows in only %d frames" % named)
for b in bad: print("FAIL:", b)
sys.exit(1 if bad else 0)
P

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "views: all passed"
