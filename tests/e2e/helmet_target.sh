#!/bin/bash
# The helmet's cues stand on the target: CAMP001 flown on the autopilot
# towards the target area with the Hellfires up; K takes the flak gun near
# the middle of the view (2.8 km out), the cockpit view without the panel
# shows it, then the TADS view (F3) turns the sight onto it. In every saved
# frame with the target held, at 320x240 and at 640x480, the target
# designator box (4 pixels each side of the target, 8 at 640x480) and the
# Hellfire constraint box (10 each side, 20 at 640x480, around the target's
# point held to within 40 of the view centre, 80 at 640x480) are drawn where
# the test projects the target's position through the camera of that frame,
# both from the state trace; the top-left corner holds no symbology; the
# weapon texts ("TADS ACQ", "HELLFIRE", "LOBL LAUNCH") read glyph by glyph
# with no symbology within two units of them (a unit clear of their dark
# edge). Then the F2 view's look turns up, left and right with the target
# held, the constraint box passing the texts: the same holds for them and
# "TRANS" (the box's corner stood one pixel from "LAUNCH", its side beside
# "TRANS", read as strokes of their letters).
# Usage: helmet_target.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" helmet-target
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "helmet target: skipped: no python3"; exit 77; }

cat > "$work/fly.kin" << KIN
frame 10 key tap E
$(take_off_kin)
frame 810 key tap M
frame 2760 key tap K
frame 2840 key tap F3
frame 2910 key tap F2
frame 2920 key down KP8
frame 2980 key up KP8
frame 2990 key down KP4
frame 3050 key up KP4
frame 3060 key down KP6
frame 3180 key up KP6
frame 3191 quit
KIN
for size in 320x240 640x480; do
    screen_size "$work/demo" "${size%x*}" "${size#*x}"
    KN_TRACE="$work/$size.trace" fly_frames --limit 300 "$size" "$work/fly.kin" 20 --tree "$work/demo" --mission CAMP001
done

python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import math, os, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work = sys.argv[1], sys.argv[2]
bad = []

def texts(fr, what, which=("TADS ACQ", "HELLFIRE", "LOBL LAUNCH")):
    """The helmet's texts read glyph by glyph, and the ring of two units
    round each holds no symbology: the boxes stop a unit short of their
    dark edges."""
    font = glyphs(src, "tiny" if fr.w == 320 else "std8")
    k = fr.w // 320
    starts = {(x - dx, y - dy) for y in range(fr.h) for x in range(fr.w) if fr.at(x, y) == 240
              for dx in range(3) for dy in range(3)}
    first = {}
    for x, y in sorted(starts, key=lambda p: (p[1], p[0])):
        first.setdefault(read(fr, font, x, y, 2), []).append((x, y))
    for text in which:
        at = [p for p in first.get(text[:2], []) if read(fr, font, p[0], p[1], len(text)) == text]
        if not at:
            bad.append("%s: '%s' does not read" % (what, text))
            continue
        x, y = at[0]
        width = sum(font[0][c][0] for c in text) - 1
        ring = [(xx, yy) for yy in range(y - 2 * k, y + font[1] + 2 * k) for xx in range(x - 2 * k, x + width + 2 * k)
                if not (x <= xx < x + width and y <= yy < y + font[1]) and fr.at(xx, yy) == 240]
        if ring:
            bad.append("%s: %d pixels of symbology touch '%s' at (%d, %d)" % (what, len(ring), text, x, y))

def project(f, width):
    """The target's screen point: its position (fields 31-33) seen from the
    camera's position (16-18) and heading, pitch and roll (28-30), with the
    main camera's lens (256 pixels to the unit at 320 wide, 512 at 640) and
    the view centre without the panel (160, 136 in 320x240 units)."""
    cx, cy, cz = (float(f[i]) for i in (15, 16, 17))
    h, p, r = (math.radians(float(f[i])) for i in (27, 28, 29))
    tx, ty, tz = (float(f[i]) for i in (30, 31, 32))
    a = -p  # the trace's pitch is negative nose up
    fwd = (math.sin(h) * math.cos(a), math.cos(h) * math.cos(a), math.sin(a))
    right0 = (math.cos(h), -math.sin(h), 0.0)
    up0 = (-math.sin(h) * math.sin(a), -math.cos(h) * math.sin(a), math.cos(a))
    right = tuple(rc * math.cos(r) - uc * math.sin(r) for rc, uc in zip(right0, up0))
    up = tuple(uc * math.cos(r) + rc * math.sin(r) for rc, uc in zip(right0, up0))
    d = (tx - cx, ty - cy, tz - cz)
    dot = lambda u: sum(x * y for x, y in zip(u, d))
    depth, x, y = dot(fwd), dot(right), dot(up)
    k = width // 320
    return 160 * k + 256 * k * x / depth, 136 * k - 256 * k * y / depth

def outline(fr, x, y, half):
    """The best share, within 2 pixels of (x, y), of a box outline of that
    half size in the symbology colour (240). A box stops short of a text it
    would cross: a point left blank beside other symbology (a text's
    letters within two units) counts, where at least half the points are
    drawn."""
    best = 0.0
    u = fr.w // 320
    for ox in range(-2, 3):
        for oy in range(-2, 3):
            cx, cy = x + ox, y + oy
            pts = set()
            for k in range(-half, half + 1):
                pts |= {(cx + k, cy - half), (cx + k, cy + half), (cx - half, cy + k), (cx + half, cy + k)}
            drawn = sum(fr.at(px, py) == 240 for px, py in pts)
            beside = sum(1 for px, py in pts if fr.at(px, py) != 240 and
                         any(fr.at(px + dx, py + dy) == 240 and (px + dx, py + dy) not in pts
                             for dx in range(-2 * u - 1, 2 * u + 2) for dy in range(-2 * u - 1, 2 * u + 2)))
            if 2 * drawn >= len(pts):
                best = max(best, (drawn + beside) / len(pts))
    return best

for size in ("320x240", "640x480"):
    width = int(size.split("x")[0])
    k = width // 320
    seen = {1: 0, 5: 0, 2: 0}
    for line in open("%s/%s.trace" % (work, size)):
        f = line.split()
        shown, view = int(f[33]), int(f[14])
        path = "%s/%s/frame%06d.bmp" % (work, size, shown)
        # The flak gun (mission ID 26) that K took.
        if f[23] != "26" or view not in seen or not os.path.exists(path):
            continue
        seen[view] += 1
        fr = Frame(path)
        if view == 2:
            # The look from the F2 view: the texts only.
            texts(fr, "%s frame %d (the F2 look)" % (size, shown), ("TADS ACQ", "HELLFIRE", "LOBL LAUNCH", "TRANS"))
            continue
        x, y = (int(round(v)) for v in project(f, width))
        what = "%s frame %d (view %d, target at %d %d)" % (size, shown, view, x, y)
        if outline(fr, x, y, 4 * k) < 0.9:
            bad.append(what + ": no target designator box around the target")
        reach = 40 * k
        hx = min(max(x, 160 * k - reach), 160 * k + reach)
        hy = min(max(y, 136 * k - reach), 136 * k + reach)
        if outline(fr, hx, hy, 10 * k) < 0.5:
            bad.append(what + ": no Hellfire constraint box at %d %d" % (hx, hy))
        texts(fr, what)
        corner = sum(fr.at(i, j) == 240 for i in range(16 * k) for j in range(16 * k))
        if corner:
            bad.append(what + ": %d symbology pixels in the top-left corner" % corner)
    if seen[1] < 2 or seen[5] < 2 or seen[2] < 10:
        bad.append("%s: too few saved frames with the target held: %s" % (size, seen))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "helmet target: all passed"
