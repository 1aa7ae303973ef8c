#!/bin/bash
# Sweeps the pitch ladder's numbers over banks, looks and sight elevations:
# CAMP001 lifted off, banked right for BANK frames of the stick (0 to 60),
# then in the cockpit view (F1), the look-ahead view looking up (F2 with
# KP8) or the TADS view raising its sight (F3 with KP8) to the limit and
# lowering it again (KP2), by day and with night vision (N), at 320x240 and
# 640x480; a frame every 4 judged by laddernumbers.py. Prints each flight's
# count of ladder numbers seen, by text, and each one that stands without a
# line within laddernumbers' reach, with the frame's roll, pitch and camera
# pitch from the state trace.
# Usage: ladder_sweep.sh BIN-DIR SOURCE-DIR [JOBS]
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
jobs=${3:-4}
work=$(mktemp -d /tmp/kn-ladder-sweep-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless PYTHONDONTWRITEBYTECODE=1
"$bin/mkworld" "$work/demo" > /dev/null 2>&1 || { echo "mkworld failed"; exit 1; }

one() {
    local size=$1 view=$2 bank=$3 nv=$4 name="$1-$2-b$3-n$4" tree="$work/$1-$2-b$3-n$4.tree"
    cp -a "$work/demo" "$tree"
    sed -i "s/^XResVideoMode=.*/XResVideoMode=${size%x*}/; s/^YResVideoMode=.*/YResVideoMode=${size#*x}/" "$tree/bin/zq.ini"
    {
        echo "frame 5 key tap E"
        printf 'frame 260 key down LCtrl\n+0 key tap 7\n+0 key up LCtrl\nframe 280 key down Up\nframe 320 key up Up\n'
        [ "$bank" -gt 0 ] && printf 'frame 330 key down Right\nframe %d key up Right\n' $((330 + bank))
        [ "$nv" = 1 ] && echo "frame 371 key tap N"
        echo "frame 372 key tap $view"
        if [ "$view" != F1 ]; then
            printf 'frame 380 key down KP8\nframe 560 key up KP8\nframe 570 key down KP2\nframe 840 key up KP2\n'
        fi
        echo "frame 841 quit"
    } > "$work/$name.kin"
    mkdir -p "$work/$name"
    KN_INPUT="$work/$name.kin" KN_FRAMES="$work/$name" KN_FRAME_EVERY=4 KN_TRACE="$work/$name.trace" \
        timeout 300 "$bin/kn" --tree "$tree" --mission CAMP001 > "$work/$name.out" 2>&1
    python3 - "$src" "$work" "$name" << 'P'
import collections, glob, os, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs
from laddernumbers import numbers
src, work, name = sys.argv[1], sys.argv[2], sys.argv[3]
state = {}
for line in open("%s/%s.trace" % (work, name)):
    f = line.split()
    state[int(f[33])] = (float(f[7]), float(f[6]), float(f[28]))
seen, alone, frames = collections.Counter(), [], 0
for path in sorted(glob.glob("%s/%s/frame*.bmp" % (work, name))):
    n = int(os.path.basename(path)[5:11])
    if n < 380:
        continue
    frames += 1
    fr = Frame(path)
    font = glyphs(src, "tiny" if fr.w == 320 else "std8")
    # The view's centre: the heading tape's centre tick stands 60 over it,
    # 70 down with the panel, 136 without.
    k = fr.w // 320
    centre = 70 if fr.at(160 * k, 11 * k) == 240 else 136
    roll, pitch, cam = state.get(n, (0, 0, 0))
    for text, x, y, lone in numbers(fr, font, centre, roll):
        seen[text] += 1
        if lone:
            alone.append("%s@%d,%d frame %d (roll %.0f, pitch %.0f, camera pitch %.0f)" % (text, x, y, n, roll, pitch, cam))
rolls = [abs(s[0]) for n, s in state.items() if n >= 380]
cams = [s[2] for n, s in state.items() if n >= 380]
print("%s: %d frames, roll up to %.0f, camera pitch %.0f..%.0f; numbers %s; alone %d" % (
    name, frames, max(rolls or [0]), min(cams or [0]), max(cams or [0]), dict(sorted(seen.items())), len(alone)))
for a in alone:
    print("  ALONE " + a)
P
    rm -rf "$tree" "$work/$name"
}
export -f one
export bin src work
for size in 320x240 640x480; do
    for view in F1 F2 F3; do
        for bank in 0 15 30 45 60; do
            for nv in 0 1; do echo "$size $view $bank $nv"; done
        done
    done
done | xargs -P "$jobs" -L 1 bash -c 'one "$@"' _
