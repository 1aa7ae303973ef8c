#!/bin/bash
# The player's gun fires tracers that show in the world: headless flight on the
# demo mission seen from the ground observer's camera; with the master arm on,
# the trigger held for a quarter of a second puts glowing tracer pixels in the
# frames, which none of the frames before the burst has, and they are gone
# again a second after it.
# Usage: gun_tracers.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" tracers

cat > "$work/fire.kin" << 'EOF2'
frame 20   key tap M
frame 30   key tap F9
frame 60   key down Space
frame 75   key up Space
frame 110  quit
EOF2
mkdir "$work/frames"
KN_INPUT="$work/fire.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 \
    timeout 120 "$bin/kn" --tree "$work/demo" > "$work/fire.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "the run exited with $rc: $(cat "$work/fire.out")"

# Tracer pixels per frame: the palette's glowing yellows (bright red and
# green, little blue), counted in the world above the status line.
python3 - "$work/frames" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import glob, sys
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
frames = sorted(glob.glob(sys.argv[1] + "/*.bmp"))
def glow(path):
    w, h, rows, pal = frame(path)
    yellow = {c for c, (b, g, r) in enumerate(pal) if r > 180 and g > 150 and b < 130}
    # Skip the status line: the bottom quarter of the rows.
    return sum(1 for row in rows[:h - h // 4] for c in row if c in yellow)
if len(frames) < 105:
    print("FAIL: only %d frames were saved" % len(frames)); sys.exit(1)
before = [glow(f) for f in frames[35:59]]
during = [glow(f) for f in frames[62:76]]
after = [glow(f) for f in frames[100:105]]
bad = False
if any(before):
    print("FAIL: tracer-coloured pixels before the burst:", before); bad = True
if sum(1 for n in during if n > 0) < len(during) // 2:
    print("FAIL: the burst shows no tracers:", during); bad = True
if any(after):
    print("FAIL: tracers still show long after the burst:", after); bad = True
sys.exit(1 if bad else 0)
P

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "gun tracers: all passed"
