#!/bin/bash
# Sanitizer build: not run (the placing of stationary models runs under the sanitizers in the unit
# tests and in every mission script).
# The SAM site is drawn: headless runs of CAMP001 (at 320x240 and 640x480)
# that step the object view (Shift+F1) through the units, a
# frame saved in each. Every run is made twice, the second time with the SAM
# site's appearance entry naming no model. The frame captioned with the SAM
# site shows the model in the middle of the picture, on the ground below the
# horizon: there, unlike the run without it, enough pixels clearly not the
# ground's colour.
# Usage: sam_site.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" samsite
. "$(dirname "$0")/tools/flights.sh"

# Shift+F1 every 20 frames from frame 30; the frames saved every 20 fall
# between the taps.
{
    for i in $(seq 0 9); do
        printf 'frame %d key down LShift\n+0 key tap F1\n+0 key up LShift\n' $((30 + 20 * i))
    done
    echo "frame 221 quit"
} > "$work/cycle.kin"

cp -r "$work/demo" "$work/nomodel"
# The SAM site's entry names no model.
no_model "$work/nomodel" SAMLNCH0 WRKVEHC0

run() {  # run NAME TREE MISSION: frames into $work/NAME
    fly_frames "$1" "$work/cycle.kin" 20 --tree "$2" --mission "$3" --variant radar
}
run CAMP001-320 "$work/demo" CAMP001
run CAMP001-320-none "$work/nomodel" CAMP001
screen_size "$work/demo" 640 480
screen_size "$work/nomodel" 640 480
run CAMP001-640 "$work/demo" CAMP001
run CAMP001-640-none "$work/nomodel" CAMP001

python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import glob, os, subprocess, sys
work, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
from bmpframe import frame
bad = []
for run, font in (("CAMP001-320", "tinyfont"), ("CAMP001-640", "std8")):
    names = sorted(os.path.basename(p) for p in glob.glob("%s/%s/*.bmp" % (work, run)))
    # The SAM site's view: the one whose caption (white, below the middle)
    # names it.
    view = None
    for name in names:
        w, h, _, _ = frame("%s/%s/%s" % (work, run, name))
        found = subprocess.run(["python3", tools + "/findtext.py", "%s/%s/%s" % (work, run, name),
                                "%s/demo/data/fonts/%s.fnt" % (work, font), "SAM SITE", str(w // 4), str(h * 4 // 5),
                                str(w * 3 // 4), str(h - 1), "15"], capture_output=True, text=True, timeout=60).stdout.strip()
        if found != "none":
            view = name
            break
    if not view:
        bad.append("%s: no frame of the object views is the SAM site's" % run)
        continue
    w, h, a, la = frame("%s/%s/%s" % (work, run, view))
    _, _, b, lb = frame("%s/%s-none/%s" % (work, run, view))
    # Where the model stands the picture differs clearly from the ground
    # that the run without it shows there.
    def far(p, q):
        return sum((u - v) ** 2 for u, v in zip(p, q)) > 48 ** 2
    diff = [(x, y) for y in range(int(h * 0.2), h) for x in range(int(w * 0.3), int(w * 0.7))
            if far(la[a[y][x]], lb[b[y][x]])]
    print("%s %s: %d pixels of the SAM site in the middle" % (run, view, len(diff)))
    if len(diff) < w * h // 150:
        bad.append("%s %s: only %d pixels show the SAM site in the middle of its view" % (run, view, len(diff)))
        continue
    cx = sum(x for x, _ in diff) / len(diff)
    cy = sum(y for _, y in diff) / len(diff)
    # Seen from a little above it: on the ground below the horizon.
    if not (w * 0.4 < cx < w * 0.6 and h * 0.5 < cy < h * 0.9):
        bad.append("%s %s: the SAM site's pixels centre on (%.0f, %.0f), not the middle of %dx%d"
                   % (run, view, cx, cy, w, h))
for m in bad: print("FAIL:", m)
sys.exit(1 if bad else 0)
P

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "sam_site: all passed"
