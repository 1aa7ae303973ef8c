#!/bin/bash
# What a pilot reads on the MFD pages, from headless runs at 320x240 and at
# 640x480 with frames saved as the left MFD's page key steps through the
# pages: every text is read glyph by glyph out of the frame (the display's
# text colour, slot 240, on the display's black, or the inverse), so a text
# that another overlaps, or that something runs through, does not read.
# - the weapons page: every missile's "L" over its "R" (the pilot counts his
#   eight Hellfires: CAMP001's inside, CAMP002's outside), the rocket pods'
#   "RC" and round count, clear of the stub wings' line (CAMP002 with
#   rockets inside and Stingers); no letter touches a missile or the wing
#   line (the selected station's letters are a solid green block);
# - the systems page: each system's line with its state, the state column
#   straight (CAMP001's nine lines and CAMP002's eight), six rows apart;
# - the TSD (CAMP001's right MFD): its title and the waypoint box's number,
#   distance and time to go, a blank row between the two lines and between
#   them and the box's borders;
# - the TADS page: the sight's picture reaches the MFD's right edge; its
#   heading tape starts a blank unit right of its title (it ran into it);
# - the one-display panel (CAMP002): its six engine bars' names and the
#   names of its readouts;
# - either panel's needle dials named on their faces, and the radar-warning
#   scope's name.
# Usage: mfd_text.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" mfdtext
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)

# F1 brings the panel; once the mission shows (frame 30 or so) and the
# pointer, left unmoved, has gone from the first MFD's corner, the left MFD's
# page key every 10 frames.
{
    echo "frame 3 key tap F1"
    for i in $(seq 12 18); do echo "frame $((10 * i)) key tap 0x33"; done
    echo "frame 191 quit"
} > "$work/pages.kin"
for s in 320x240 640x480; do
    screen_size "$work/demo" "${s%x*}" "${s#*x}"
    for m in CAMP001 "CAMP002 --loadout 7"; do
        name="${m%% *}-$s"
        mkdir -p "$work/$name"
        # shellcheck disable=SC2086
        KN_INPUT="$work/pages.kin" KN_FRAMES="$work/$name" KN_FRAME_EVERY=5 timeout 300 "$bin/kn" --tree "$work/demo" \
            --mission $m > "$work/$name.out" 2>&1
        rc=$?
        [ "$rc" = 4 ] || fail "$name exited with $rc: $(tail -3 "$work/$name.out")"
    done
done

python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import glob, re, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work = sys.argv[1], sys.argv[2]
fonts = {320: glyphs(src, "tiny"), 640: glyphs(src, "std8")}
systems = ["AIRFRAME", "ENGINE 1", "ENGINE 2", "ROTOR", "HYDRAUL", "L PYLON", "R PYLON", "RADAR", "GUN"]
bad = []
# The page titles' position in the demo layout, clear of the resting pointer.
TITLE_X = 8


class Mfd:
    """An MFD of a frame in its own 72 x 72 units (doubled at 640x480)."""
    def __init__(self, f, x, y):
        self.f, self.s = f, 2 if f.w == 640 else 1
        self.x, self.y = self.s * x, self.s * y
        self.font = fonts[f.w]
    def read(self, x, y, n):
        # A selected station's texts are inverse: black on green.
        got = read(self.f, self.font, self.x + self.s * x, self.y + self.s * y, n)
        if "?" in got:
            inverse = read(self.f, self.font, self.x + self.s * x, self.y + self.s * y, n, 0)
            if "?" not in inverse: return inverse
        return got

def weapons(m, what, station):
    # The demo layout's missile units of station 1 or 2, two by two a side.
    units = 0
    for side in (0, 1):
        for u in range(4):
            x = (17 - 16 * station if side == 0 else 41 + 16 * station) + 8 * (u % 2)
            y = 34 + 11 * (u // 2)
            top, bottom = m.read(x - 1, y - 2, 1), m.read(x - 1, y + 3, 1)
            if (top, bottom) == ("L", "R"):
                units += 1
            else:
                bad.append("%s: a missile at (%d, %d) reads '%s' over '%s'" % (what, x, y, top, bottom))
            # The letters' pixels (green, or the green block of a selected
            # station) touch no pixel of a missile or of the stub wings'
            # line (the brighter and the dim display green), not even at a
            # corner: where they touch, letters and missile run together.
            s = m.s
            touching = 0
            for yy in range(m.y + s * (y - 2), m.y + s * (y + 8)):
                for xx in range(m.x + s * (x - 1), m.x + s * (x + 3)):
                    if m.f.at(xx, yy) != 240: continue
                    if any(m.f.at(xx + dx, yy + dy) in (246, 249) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                        touching += 1
            if touching:
                bad.append("%s: the letters of the missile at (%d, %d) touch a missile or the wing line (%d pixels)" %
                           (what, x, y, touching))
    return units


def check(run, left, right, lines):
    shown = set()
    for path in sorted(glob.glob("%s/%s/frame*.bmp" % (work, run))):
        f = Frame(path)
        what = "%s %s" % (run, path[-15:])
        m = Mfd(f, *left)
        title = m.read(TITLE_X, 2, 3)
        if title == "WPN" and "WPN" not in shown:
            shown.add("WPN")
            units = weapons(m, what, 1 if run.startswith("CAMP002") else 0)
            if units != 8: bad.append("%s: %d Hellfires read on the weapons page, expected 8" % (what, units))
            if run.startswith("CAMP002"):
                # The stub wings' line, where nothing else stands.
                line = f.at(m.x + m.s * 31, m.y + m.s * 30)
                for x in (25, 45):
                    rc, count = m.read(x - 3, 32, 2), m.read(x - 3, 37, 2)
                    if (rc, count) != ("RC", "19"):
                        bad.append("%s: the rocket pod at %d reads '%s' '%s'" % (what, x, rc, count))
                    # No pixel of the line in the rows of "RC".
                    crossed = sum(1 for yy in range(m.s * 32, m.s * 37) for xx in range(m.s * (x - 3), m.s * (x + 5))
                                  if f.at(m.x + xx, m.y + yy) == line)
                    if crossed:
                        bad.append("%s: the wing line runs through the rocket pod's \"RC\" at %d (%d pixels)" %
                                   (what, x, crossed))
        elif title == "TAD" and m.read(TITLE_X, 2, 4) == "TADS" and "TADS" not in shown:
            shown.add("TADS")
            # The sight's picture fills the MFD to its right edge: down the
            # picture's middle the last column is the picture, not the black
            # the MFD was cleared to (the column four units in as a witness).
            last = m.x + (71 if m.s == 1 else 142)
            rows = range(m.y + m.s * 20, m.y + m.s * 60)
            short = sum(1 for y in rows if f.at(last, y) != f.at(last - 4 * m.s, y))
            if short * 2 > len(rows):
                bad.append("%s: the TADS picture stops short of the MFD's right edge in %d of %d rows" %
                           (what, short, len(rows)))
            # The heading tape (its line: the longest run of the dim green
            # in its rows) starts a blank unit or more right of the title.
            ink = [x for x in range(m.x, m.x + m.s * 36) for y in range(m.y + 2 * m.s, m.y + 7 * m.s)
                   if f.at(x, y) == 240]
            runs = []
            for y in range(m.y + 2 * m.s, m.y + 12 * m.s):
                x = m.x
                while x < m.x + 72 * m.s:
                    if f.at(x, y) != 249:
                        x += 1
                        continue
                    start = x
                    while f.at(x, y) == 249: x += 1
                    runs.append((x - start, start))
            if not ink or not runs:
                bad.append("%s: no TADS title (%d) or no heading tape (%d)" % (what, len(ink), len(runs)))
            elif max(runs)[1] <= max(ink) + m.s:
                bad.append("%s: the heading tape starts at %d, its title ends at %d: no blank unit between" %
                           (what, max(runs)[1] - m.x, max(ink) - m.x))
        elif title == "SYS" and "SYS" not in shown:
            shown.add("SYS")
            # Six apart, a blank row between the lines; the nine lines start
            # higher, so that the last ends a blank row above the fuel line
            # (the small font covers 5 rows, the large one 4 units).
            spacing = 6
            start = 9 if lines == 8 else (7 if m.s == 1 else 8)
            names = [n for n in systems if lines == 9 or n != "RADAR"]
            for k, name in enumerate(names):
                text = "%-8s %6s" % (name, "OK")
                got = m.read(4, start + spacing * (k + 1), len(text))
                if got != text: bad.append("%s: system line %d reads '%s', expected '%s'" % (what, k, got, text))
        if right and "TSD" not in shown:
            r = Mfd(f, *right)
            if r.read(TITLE_X, 2, 3) == "TSD":
                shown.add("TSD")
                # The box's top is raised for the two lines to stand clear
                # of each other and of its borders.
                top = 57 if r.s == 1 else 59
                got = [r.read(2, top + 2, 3), r.read(16, top + 2, 4), r.read(12, top + 3 + (5 if r.s == 1 else 4), 5)]
                if not (re.fullmatch(r"W\d\d", got[0]) and re.fullmatch(r"\d\d\.\d", got[1]) and
                        re.fullmatch(r"\d\d:\d\d", got[2])):
                    bad.append("%s: the TSD's waypoint box reads %s" % (what, got))
                # Its texts stand clear of its borders and of each other: the
                # screen rows under its top, between the two lines and above
                # its bottom hold no text pixel.
                rows = 5 if r.s == 1 else 4
                for y in (top + 1, top + 2 + rows, 70):
                    ink = sum(1 for yy in range(r.y + r.s * y, r.y + r.s * (y + 1))
                              for xx in range(r.x + r.s, r.x + r.s * 31) if f.at(xx, yy) == 240)
                    if ink: bad.append("%s: the TSD's waypoint box has text in its row %d (%d pixels)" % (what, y, ink))
    want = {"WPN", "SYS", "TADS"} | ({"TSD"} if right else set())
    if shown != want: bad.append("%s: pages read %s, expected %s" % (run, sorted(shown), sorted(want)))

def bar_labels(run):
    # The one-display panel names its six engine bars (at x 240, 250, ...,
    # their slots from row 212) in the panel's marking colour (198): the
    # torques, the temperatures and the gas generators' speeds.
    f = Frame(sorted(glob.glob("%s/%s/frame*.bmp" % (work, run)))[-1])
    k = 2 if f.w == 640 else 1
    for i, label in enumerate(["Q1", "Q2", "T1", "T2", "N1", "N2"]):
        x = 240 + 10 * i
        found = any(read(f, fonts[f.w], px, py, 2, 198) == label
                    for py in range(k * 200, k * 212) for px in range(k * (x - 6), k * (x + 6)))
        if not found: bad.append("%s: the engine bar at %d has no label %s" % (run, x, label))
    # Its readouts, each named beside its window in the same colour: the
    # left column's names left of the instrument stack (x 101), the right
    # column's right of it (x 218), the airspeed's after its window, the
    # altitude's before.
    for label, x0, x1, y in [("CH", 90, 101, 176), ("FL", 90, 101, 184), ("Q1", 90, 101, 194),
                             ("T1", 90, 101, 201), ("N1", 90, 101, 208), ("NR", 218, 230, 176),
                             ("Q2", 218, 230, 194), ("T2", 218, 230, 201), ("N2", 218, 230, 208),
                             ("KT", 128, 140, 199), ("KFT", 178, 194, 199)]:
        found = any(read(f, fonts[f.w], px, py, len(label), 198) == label
                    for py in range(k * (y - 2), k * (y + 3)) for px in range(k * x0, k * x1))
        if not found: bad.append("%s: no readout label %s at x %d..%d, y %d" % (run, label, x0, x1, y))

def dial_labels(run, scope):
    # Each needle dial is named on its face under the hub (the clock's name
    # is left out: its needle sweeps across it); the one-display panel's
    # radar-warning scope at its top left.
    f = Frame(sorted(glob.glob("%s/%s/frame*.bmp" % (work, run)))[-1])
    k = 2 if f.w == 640 else 1
    labels = [("KT", 122, 188), ("RA", 198, 188), ("FT", 120, 228), ("VS", 146, 228), ("HD", 172, 228)]
    if scope: labels.append(("RWR", 246, 172))
    for label, x, y in labels:
        found = any(read(f, fonts[f.w], px, py, len(label), 198) == label
                    for py in range(k * (y - 2), k * (y + 3)) for px in range(k * (x - 10), k * (x + 4)))
        if not found: bad.append("%s: no dial label %s about (%d, %d)" % (run, label, x, y))

for s in ("320x240", "640x480"):
    check("CAMP001-" + s, (16, 167), (232, 167), 9)
    check("CAMP002-" + s, (16, 167), None, 8)
    bar_labels("CAMP002-" + s)
    dial_labels("CAMP001-" + s, False)
    dial_labels("CAMP002-" + s, True)
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "mfd_text: ok"
