#!/bin/bash
# The TSD's threat numbers stand clear of the contacts' symbols: CAMP003's
# radar variant flown as the README flies it, stopped short of the attack
# position with the radar on, where the SAM site and the fuel dump beside it
# show side by side on the right MFD; headless at 320x240 and at 640x480. In
# most saved frames (the site, tracking the helicopter, flashes) its number
# (23) reads glyph by glyph out of the TSD (a symbol running through it
# spoils the reading), and wherever it reads the band one MFD unit wide
# around it holds nothing but the display's black: no symbol of the site's
# own or of the dump's touches it.
# Usage: tsd_contacts.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" tsdcontacts
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "tsd contacts: skipped: no python3"; exit 77; }

# The route on the autopilot with the radar on; off it at 4300, slowed and
# turned onto the site; the panel (F1) from 4450.
cat > "$work/site.kin" << KIN
frame 10 key tap E
$(take_off_kin)
frame 810 key tap M
frame 1400 key down LCtrl
+1 key tap R
+1 key up LCtrl
frame 4300 key down LCtrl
+1 key tap A
+1 key up LCtrl
+1 key down Down
+100 key up Down
+21 key down Z
+55 key up Z
frame 4450 key tap F1
frame 4601 quit
KIN
for s in 320x240 640x480; do
    screen_size "$work/demo" "${s%x*}" "${s#*x}"
    fly_frames --limit 300 "$s" "$work/site.kin" 25 --tree "$work/demo" --mission CAMP003 --variant radar
done
[ "$failures" = 0 ] || exit 1

timeout 300 python3 - "$src" "$work" << 'P' || failures=$((failures + 1))
import collections, glob, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work = sys.argv[1], sys.argv[2]
fonts = {320: glyphs(src, "tiny"), 640: glyphs(src, "std8")}
bad = []
for s in ("320x240", "640x480"):
    frames = [p for p in sorted(glob.glob("%s/%s/frame*.bmp" % (work, s))) if int(p[-10:-4]) >= 4475]
    if not frames:
        bad.append("%s: no frames with the panel" % s)
    unread = []
    for path in frames:
        f = Frame(path)
        k = 2 if f.w == 640 else 1
        font = fonts[f.w]
        # The right MFD, its map above the data boxes (rows 11 to 55).
        x0, y0 = k * 232, k * 167
        black = collections.Counter(f.at(x0 + x, y0 + y) for x in range(k * 72) for y in range(k * 72)).most_common(1)[0][0]
        found = [(x, y) for y in range(y0 + k * 11, y0 + k * 56) for x in range(x0, x0 + k * 66)
                 if read(f, font, x, y, 2) == "23"]
        what = "%s %s" % (s, path[-15:])
        if not found:
            # A site tracking the helicopter flashes: its symbol and number
            # show every other frame.
            unread.append(what)
            continue
        x, y = found[0]
        width = sum(font[0][c][0] for c in "23") - 1
        height = font[1]
        # Inside the text's cells the symbology colour is the glyphs' ink
        # (the reading matched it exactly); anything else not black is not.
        def text(xx, yy):
            return x <= xx < x + width and y <= yy < y + height and f.at(xx, yy) == 240
        band = [(xx, yy) for yy in range(y - k, y + height + k) for xx in range(x - k, x + width + k)
                if not text(xx, yy) and f.at(xx, yy) != black]
        print("%s: 23 at (%d, %d), %d pixels of other symbols about it" % (what, (x - x0) // k, (y - y0) // k, len(band)))
        if band:
            bad.append("%s: %d pixels of a symbol touch the number 23" % (what, len(band)))
    if frames and 2 * len(unread) > len(frames):
        bad.append("%s: the SAM site's number 23 does not read on the TSD in %s" % (s, ", ".join(unread)))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "tsd_contacts: ok"
