#!/bin/bash
# Sanitizer build: not run (a benchmark; the other scripts draw the same world there).
# The whole benchmark flight: both screen sizes render all 600 frames of the
# lap over the demo world (under a second of drawing), every frame's CRC
# matches the stored list, and
# the demo mission runs a few frames with its simulation. Speed is reported,
# never judged.
# Usage: flybench.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" flybench
src=$(cd "$2" && pwd)

"$bin/flybench" "$work/demo" --sim-frames 60 --crcs "$src/tools/flybench/frames.crc" > "$work/out.txt" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "flybench exited with $rc: $(cat "$work/out.txt")"
for size in 320x240 640x480; do
    grep -q "^== $size, 600 frames" "$work/out.txt" || fail "no report for $size"
done
[ "$(grep -c '^CRC check: all 600 frames match' "$work/out.txt")" = 2 ] ||
    fail "CRCs: $(grep CRC "$work/out.txt")
  (a change that alters the rendered pixels on purpose writes the list anew:
   build/bin/mkworld /tmp/t && build/bin/flybench /tmp/t --sim-frames 0 --write-crcs tools/flybench/frames.crc)"
[ "$(grep -c '^CRC check of the profiled flight: all 600 frames match' "$work/out.txt")" = 2 ] ||
    fail "the profiled flight's CRCs: $(grep CRC "$work/out.txt")"
grep -q "benchmark / limit" "$work/out.txt" || fail "no ratio to the clear-and-present limit"
grep -q "^  draw terrain" "$work/out.txt" || fail "no time per stage"
grep -q "^start to the first frame of the mission" "$work/out.txt" || fail "no mission run: $(tail -3 "$work/out.txt")"
grep -q "simulation median" "$work/out.txt" || fail "no simulation time"

[ "$failures" = 0 ] || exit 1
echo "flybench: all passed"
