#!/bin/bash
# Sanitizer build: not run (night vision and the boxes run under the sanitizers in helmet.sh and
# dialogs.sh).
# What a pilot sees at dusk and with night vision, from headless runs of
# CAMP003 in the cockpit view with the panel, at 320x240 and 640x480: the
# engines started, night vision (N) on, then the quit question (Alt+Q)
# answered No.
# - every pixel of the helmet symbology stands out from the night-vision
#   picture around it (a clear step in brightness);
# - the gauge needles show over their dark dials;
# - the quit question's Yes and No are there, and read over their buttons;
# - the palette's ground shades have less blue than red or green by day, and
#   are green with night vision;
# - the world never draws in the panel's entries 192..239 with night vision
#   on, nor by day in the entries 192..223 that the dusk fade leaves alone;
# - as the dusk darkens (a longer run on the pad), every colour the world
#   shows darkens with it, the pad's greys too.
# Usage: night_vision.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" nightvision
. "$(dirname "$0")/tools/flights.sh"
tools=$(cd "$(dirname "$0")/tools" && pwd)

cat > "$work/nv.kin" << 'KIN'
frame 5    key tap E
frame 10   key tap F1
frame 40   key tap N
frame 80   key down LAlt
+0         key tap Q
+0         key up LAlt
wait       key tap N
frame 121  quit
KIN
printf 'frame 10 key tap F1\nframe 881 quit\n' > "$work/dusk.kin"

run() {  # run NAME KIN EVERY: frames into $work/NAME
    fly_frames --limit 240 "$1" "$2" "$3" --tree "$work/demo" --mission CAMP003 --variant radar
}
screen_size "$work/demo" 320 240
run nv-320 "$work/nv.kin" 10
run dusk "$work/dusk.kin" 440
screen_size "$work/demo" 640 480
run nv-640 "$work/nv.kin" 10

python3 - "$work" "$tools" << 'P' || failures=$((failures + 1))
import os, subprocess, sys
sys.path.insert(0, sys.argv[2])
from helmettext import Frame
work, tools = sys.argv[1], sys.argv[2]

def palette(f):
    return [c[::-1] for c in f.pal]
def lum(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]

bad = []
for run in ("nv-320", "nv-640"):
    day = Frame("%s/%s/frame000030.bmp" % (work, run))
    nv = Frame("%s/%s/frame000070.bmp" % (work, run))
    s = nv.w // 320
    # The world's rows: above the panel and its readout box (y 140 at 320x240).
    world = range(0, 140 * s)
    for name, f, lo, hi in (("by day", day, 192, 223), ("with night vision", nv, 192, 239)):
        wrong = sum(1 for y in world for c in f.row(y) if lo <= c <= hi)
        if wrong:
            bad.append("%s %s: %d pixels of the world drawn in entries %d..%d" % (run, name, wrong, lo, hi))
    # The palette's ground shades: less blue than red or green by day, green
    # with night vision.
    for name, f, ok in (("by day", day, lambda r, g, b: b < r and b < g),
                        ("with night vision", nv, lambda r, g, b: g > r and g > b)):
        r, g, b = (sum(c[k] for c in palette(f)[16:192]) / 176 for k in range(3))
        if not ok(r, g, b):
            bad.append("%s %s: the ground's shades average red %.0f, green %.0f, blue %.0f" % (run, name, r, g, b))
    # The symbology (slot 240) against the picture around each of its pixels.
    pal = palette(nv)
    sym = lum(pal[240])
    worst, weak = None, 0
    for y in world:
        for x in range(nv.w):
            if nv.at(x, y) != 240:
                continue
            around = [nv.at(x + dx, y + dy) for dy in (-2, -1, 0, 1, 2) for dx in (-2, -1, 0, 1, 2)]
            picture = [lum(pal[c]) for c in around if 0 <= c < 240]
            if not picture:
                continue
            step = sym - max(picture)
            if worst is None or step < worst:
                worst = step
            if step < 40:
                weak += 1
    print("%s: symbology brightness %.0f, its smallest step over the picture %s" % (run, sym, worst))
    if worst is None:
        bad.append("%s: no helmet symbology over the night-vision picture" % run)
    elif weak:
        bad.append("%s: %d pixels of the symbology stand less than 40 above the picture (the least %.0f)"
                   % (run, weak, worst))
    # The needles (208 while night vision is on) over the dials.
    needles = sum(1 for y in range(140 * s, nv.h) for c in nv.row(y) if c == 208)
    faces = lum(pal[225])
    print("%s: %d needle pixels, brightness %.0f over dials of %.0f" % (run, needles, lum(pal[208]), faces))
    if needles < 20 * s:
        bad.append("%s: only %d pixels of needles with night vision" % (run, needles))
    if lum(pal[208]) - faces < 80:
        bad.append("%s: the needles (%.0f) do not stand out from the dials (%.0f)" % (run, lum(pal[208]), faces))
    # The quit question: its buttons' labels in white, over the buttons.
    box = "%s/%s/frame000080_1.bmp" % (work, run)
    if not os.path.exists(box):
        bad.append("%s: the quit question was not saved" % run)
        continue
    b = Frame(box)
    bpal = palette(b)
    font = "%s/demo/data/fonts/%s.fnt" % (work, "tinyfont" if s == 1 else "std8")
    for label in ("Yes", "No"):
        at = subprocess.run(["python3", tools + "/findtext.py", box, font, label, "0", str(b.h // 3), str(b.w - 1),
                             str(b.h - 1), "15"], capture_output=True, text=True, timeout=60).stdout.split()
        if len(at) != 2:
            bad.append("%s: the quit question's %s is not shown" % (run, label))
            continue
        x, y = int(at[0]), int(at[1])
        # The button's face: the commonest colour of the label's box that
        # is not the label's.
        cells = [b.at(x + dx, y + dy) for dy in range(-1, 8 * s) for dx in range(-1, 6 * s * len(label))]
        faces = [c for c in cells if c != 15]
        face = max(set(faces), key=faces.count)
        step = lum(bpal[15]) - lum(bpal[face])
        print("%s: %s at (%d, %d), %.0f over its button's %.0f" % (run, label, x, y, lum(bpal[15]), lum(bpal[face])))
        if abs(step) < 60:
            bad.append("%s: the quit question's %s (%.0f) does not read over its button (%.0f)"
                       % (run, label, lum(bpal[15]), lum(bpal[face])))

# The dusk: between frames 440 and 880 (20 s, a step of the fade) every
# colour of the world darkens, the pad in front of the helicopter too.
if not all(os.path.exists("%s/dusk/frame%06d.bmp" % (work, n)) for n in (440, 880)):
    bad.append("dusk: the frames were not saved")
else:
    early, late = Frame(work + "/dusk/frame000440.bmp"), Frame(work + "/dusk/frame000880.bmp")
    pe, pl = palette(early), palette(late)
    used = {c for y in range(0, 140) for c in early.row(y)} & {c for y in range(0, 140) for c in late.row(y)}
    kept = sorted(c for c in used if 0 < c < 240 and lum(pe[c]) > 16 and lum(pl[c]) >= lum(pe[c]))
    print("dusk: %d colours in view, %d keep their light" % (len(used), len(kept)))
    if kept:
        bad.append("dusk: entries %s keep their light as the dusk darkens" % kept)
for m in bad: print("FAIL:", m)
sys.exit(1 if bad else 0)
P

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "night_vision: all passed"
