#!/bin/bash
# The loading picture: the first picture of many colours flight shows is the demo tree's
# splash picture for its screen width, pixel for pixel (compared through
# netpbm's own PCX reader where it is installed).
# Usage: splash.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" splash
mkdir "$work/frames"
printf 'frame 1 quit\n' > "$work/quit.kin"
KN_INPUT="$work/quit.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || { echo "FAIL: kn exited with $rc: $(cat "$work/kn.out")"; exit 1; }

# The first frame of many colours (the start-up may show plainer pictures before it).
first=$(python3 - "$work/frames" "$(dirname "$0")/tools" <<'P'
import glob, sys
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
for f in sorted(glob.glob(sys.argv[1] + "/*.bmp")):
    w, h, rows, _ = frame(f)
    colours = len(set(b"".join(rows)))
    if colours >= 16:
        print(f, w, h, colours)
        break
P
)
[ -n "$first" ] || { echo "FAIL: no picture of many colours was shown"; exit 1; }
read -r frame width height colours <<< "$first"
case "$width" in 320) pic=splash32.pcx ;; 640) pic=splash64.pcx ;; *) echo "FAIL: screen width $width"; exit 1 ;; esac
# Without netpbm the pixels cannot be compared: what could be checked passed,
# and the run counts as skipped so that the missing tool shows.
if ! command -v pcxtoppm > /dev/null || ! command -v bmptopnm > /dev/null; then
    echo "splash: skipped: no netpbm to compare $frame with $pic (the rest passed)"
    exit 77
fi
pcxtoppm "$work/demo/data/wart/$pic" > "$work/want.ppm" 2> /dev/null
bmptopnm "$frame" > "$work/got.ppm" 2> /dev/null
cmp -s "$work/want.ppm" "$work/got.ppm" || { echo "FAIL: $frame is not $pic"; exit 1; }
echo "splash: all passed ($frame, ${width}x$height, $colours colours)"
