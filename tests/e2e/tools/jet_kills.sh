#!/bin/bash
# Jet kills from every kind of view (not part of the test script): CAMP002
# with Stingers and the death camera, its gunships kept away and its jet
# placed (jet_run) to pass the helicopter hovering over the pad; Stingers go
# at it from the TADS view with the view of the case chosen before the first.
# The jet is brought down in level flight, nose up (a climb), nose down (a
# dive), banked (the record's attitude: it flies level whatever it is, but
# falls from it), going away, at a few distances, and watched from the
# cockpit (F1), the TADS (F3), the chase view (F8), the target views
# (Shift+F3, Shift+F5, Shift+F7) and the unit orbit view (Shift+F1 pressed
# once to four times; twice and four times it follows the jet). For each it
# prints the view the kill was made from and the one the kill view ended in,
# where the jet was hit (metres from the helicopter, from the last target
# position), where its kill view looks from, the camera's heading, pitch and
# roll over the kill view (trace), and the kill view's horizon measured on
# its frames (the greatest tilt between the left and right quarters in
# degrees, and its rows). A line starts with "FAIL" where there was no kill,
# the kill view ended in another view than the cockpit and chase views it was
# made from (F1 for the others), the camera was rolled, or pitched other than
# the kill view's own 10 degrees (the unit orbit view that followed the jet
# keeps its own pitch), or a frame's horizon was tilted more than 2 degrees
# or (but for that orbit view) outside the picture's upper half below its top
# quarter.
# Usage: tests/e2e/tools/jet_kills.sh <bin-dir>
set -u
source "$(dirname "$0")/headless.sh" "$1" jetkills
. "$(dirname "$0")/flights.sh"
tools=$(cd "$(dirname "$0")" && pwd)
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
mission=$(find "$work/demo" -iname CAMP002.IFF | head -1)
cp "$mission" "$work/CAMP002.orig"

# Whether a Stinger brings the jet down depends on the moment it goes; each
# case tries these volleys (frames) in turn until one does.
volleys="600 660 720 780|560 600 640 680|620 660 700 740|580 640 700 760"
# name|jet: east north height heading [pitch roll]|keys at frame 590|the view it should end in
cases="level|0 4000 150 180|key tap F3|5
level-near|0 3500 150 180|key tap F3|5
level-far|0 6000 150 180|key tap F3|5
going-away|0 -2000 150 0|key tap F3|5
climb|0 4000 150 180 -25 0|key tap F3|5
dive|0 4000 150 180 25 0|key tap F3|5
bank-right|0 4000 150 180 0 60|key tap F3|5
bank-left|0 4000 150 180 10 -75|key tap F3|5
F1|0 4000 150 180|key tap F1|1
F1-dive|0 5000 150 180 25 30|key tap F1|1
F8|0 4000 150 180|key tap F8|8
F8-bank|0 5000 150 180 0 60|key tap F8|8
target-orbit|0 4000 150 180 0 60|key down LShift\n+0 key tap F3\n+0 key up LShift|1
target-from-player|0 4000 150 180 0 60|key down LShift\n+0 key tap F5\n+0 key up LShift|1
player-from-target|0 4000 150 180 0 60|key down LShift\n+0 key tap F7\n+0 key up LShift|1"
# The unit orbit view cycles the mission's units from the player on (Shift
# held, F1 pressed N times); the line tells how far its camera was from the
# jet as the first Stinger went.
for n in 1 2 3 4; do
    keys="key down LShift"
    for ((i = 0; i < n; i++)); do keys="$keys\n+2 key tap F1"; done
    cases="$cases
unit-orbit-$n|0 4000 150 180 0 60|$keys\n+2 key up LShift|1"
done

while IFS='|' read -r name jet keys want; do
    cp "$work/CAMP002.orig" "$mission"
    # shellcheck disable=SC2086
    jet_run "$work/demo" $jet
    IFS='|' read -r -a tries <<< "$volleys"
    for shots in "${tries[@]}"; do
        { stinger_hover_kin; printf "%b\n" "frame 590 $keys"; printf 'frame %s key tap Enter\n' $shots
          echo "frame 1100 quit"; } > "$work/$name.kin"
        rm -rf "${work:?}/$name"
        mkdir "$work/$name"
        KN_INPUT="$work/$name.kin" KN_TRACE="$work/$name.trace" KN_FRAMES="$work/$name" KN_FRAME_EVERY=1 timeout 120 \
            "$bin/kn" --tree "$work/demo" --mission CAMP002 --loadout 9 > "$work/$name.out" 2>&1
        grep -q Frogfoot "$work/$name.out" && break
    done
    python3 - "$work" "$name" "$want" "$tools" << 'P'
import math, os, sys
work, name, want = sys.argv[1:4]
sys.path.insert(0, sys.argv[4])
import killview
rows = killview.trace("%s/%s.trace" % (work, name))
kill = killview.around_kill(rows)
out = open("%s/%s.out" % (work, name)).read()
if kill is None or "Frogfoot" not in out:
    print("FAIL %s: no jet kill (views %s)" % (name, [v for v, _ in killview.views(rows)]))
    sys.exit(0)
before, first, after = kill
# The jet where it was hit: the last row that had it as the target.
at = rows.index(first)
hit = next((r for r in reversed(rows[:at]) if r[30] != "0"), None)
hit_text = "-"
# The camera against the jet as the first Stinger went.
launch = next((r for r in rows if r[24] != "0"), None)
near = " (camera %.0f m from the jet at the launch)" % (math.dist([int(v) for v in launch[15:18]], [int(v) for v in launch[30:33]]) / 128) if launch else ""
if hit:
    dx, dy, dz = ((int(hit[30 + i]) - int(hit[2 + i])) / 128 for i in range(3))
    hit_text = "%.0f m off, %.0f m up, frame %s" % (math.hypot(dx, dy), dz, hit[0])
shown = [r for r in rows if r[14] == "10"]
attitudes = sorted({(r[27], r[28], r[29]) for r in shown})
camera = "%.0f m" % (math.hypot(int(first[15]) - int(first[2]), int(first[16]) - int(first[3])) / 128)
# The kill view of a jet the camera followed (the unit orbit view on it)
# keeps that camera's attitude; any other looks along the wreck's heading,
# pitched 10 degrees.
own = not (launch and before == "13" and math.dist([int(v) for v in launch[15:18]], [int(v) for v in launch[30:33]]) < 200 * 128)
tilts, heights, bad = [], [], []
for r in shown:
    p = "%s/%s/frame%06d.bmp" % (work, name, int(r[33]))
    if not os.path.exists(p):
        continue
    got = killview.horizon(p)
    if got is None:
        bad.append("frame %s: no horizon" % r[33])
        continue
    tilts.append(got[0])
    heights.append(got[1])
    complaint = killview.level(p, band=own)
    if complaint:
        bad.append("frame %s: %s" % (r[33], complaint))
level = all((float(a[1]) == 10 or not own) and float(a[2]) == 0 for a in attitudes)
ok = after == want and not bad and level and len(shown) >= 60
print("%s%s: made from view %s%s, ended in view %s; jet hit %s; kill view from frame %s (%d frames), camera %s from "
      "the helicopter, attitudes %s; horizon tilted at most %.1f degrees, rows %s-%s%s" %
      ("" if ok else "FAIL ", name, before, near, after, hit_text, first[0], len(shown), camera,
       ", ".join("/".join(a) for a in attitudes), max(tilts, key=abs) if tilts else 0,
       min(heights) if heights else "-", max(heights) if heights else "-", "; " + bad[0] if bad else ""))
P
    rm -rf "${work:?}/$name"
done <<< "$cases"
