#!/bin/bash
# The kill view from every view (not part of the test script): kill_view.sh's
# flight (CAMP002 with Stingers and the death camera, a gunship brought down
# from a low hover over the pad) flown once with each view key F1 to F8
# pressed before the Stingers go (F9 and Shift+F1 too, and F2 and F8 with a
# look turned and, F8, zoomed out), printing for each the view it was made
# from, the view the kill view ended in, the camera's turn and place against
# the helicopter before the kill and after the return (F8: forwards, right,
# up in metres), and the kill view's horizon measured on its frames (the
# greatest tilt between the left and right quarters in degrees, and its
# rows). A line starts with "FAIL" where the view it ended in is not the one
# it was made from (the cockpit views and the chase view), not F1 (the other
# outside views), or the horizon is tilted more than 2 degrees.
# Usage: tests/e2e/tools/kill_views.sh <bin-dir>
set -u
source "$(dirname "$0")/headless.sh" "$1" killviews
. "$(dirname "$0")/flights.sh"
tools=$(cd "$(dirname "$0")" && pwd)
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"

# name|keys at frame 660 (before the first Stinger)|the view it should end in
cases="F1|key tap F1|1
F2|key tap F2|2
F2-look|key tap F2\n+2 key down Kp4\n+12 key up Kp4|2
F3|key tap F3|5
F4|key tap F4|6
F5|key tap F5|3
F6|key tap F6|7
F7|key tap F7|4
F8|key tap F8|8
F8-turned|key tap F8\n+2 key down Kp4\n+12 key up Kp4\n+2 key tap KpMinus\n+2 key tap KpMinus|8
F9|key tap F9|1
orbit|key down LShift\n+0 key tap F1\n+0 key up LShift|1"
while IFS='|' read -r name keys want; do
    stinger_kill_kin "frame 660 $keys" > "$work/$name.kin"
    mkdir "$work/$name"
    KN_INPUT="$work/$name.kin" KN_TRACE="$work/$name.trace" KN_FRAMES="$work/$name" KN_FRAME_EVERY=1 timeout 120 \
        "$bin/kn" --tree "$work/demo" --mission CAMP002 --loadout 9 > "$work/$name.out" 2>&1
    python3 - "$work" "$name" "$want" "$tools" << 'P'
import math, os, sys
work, name, want = sys.argv[1:4]
sys.path.insert(0, sys.argv[4])
import killview
rows = killview.trace("%s/%s.trace" % (work, name))
views = killview.views(rows)
seen = [v for v, _ in views]
if "10" not in seen:
    print("FAIL %s: no kill view (views %s)" % (name, seen))
    sys.exit(0)
at = seen.index("10")
before, after = views[at - 1], views[at + 1] if at + 1 < len(views) else (None, rows[-1])
last_before = rows[rows.index(views[at][1]) - 1]


def place(r):
    # The camera against the helicopter: its turn, and forwards, right, up (m).
    px, py, pz, cx, cy, cz = (int(v) for v in r[2:5] + r[15:18])
    h = math.radians(float(r[5]))
    dx, dy = cx - px, cy - py
    return "turn %s, at %.0f %.0f %.0f" % (r[27], (dx * math.sin(h) + dy * math.cos(h)) / 128,
                                          (dx * math.cos(h) - dy * math.sin(h)) / 128, (cz - pz) / 128)


tilts, heights = [], []
for r in rows:
    p = "%s/%s/frame%06d.bmp" % (work, name, int(r[33]))
    if r[14] != "10" or not os.path.exists(p):
        continue
    got = killview.horizon(p)
    tilts.append(got[0] if got else 90.0)
    if got:
        heights.append(got[1])
worst = max(tilts, key=abs) if tilts else None
ok = after[0] == want and worst is not None and abs(worst) <= 2
print("%s%s: made from view %s, ended in view %s (frame %s); camera before %s; after %s; kill view %s "
      "(%d frames), its attitude %s/%s/%s, horizon tilted at most %.1f degrees, rows %s-%s" %
      ("" if ok else "FAIL ", name, before[0], after[0], after[1][0], place(last_before), place(after[1]),
       views[at][1][0], len(tilts), views[at][1][27], views[at][1][28], views[at][1][29], worst if worst is not None else 0,
       min(heights) if heights else "-", max(heights) if heights else "-"))
P
    rm -rf "$work/$name"
done <<< "$cases"
