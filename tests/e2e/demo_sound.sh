#!/bin/bash
# The demo mission is heard from its start: the engine sounds that the late
# start-up requests at the player play in the first second of the headless
# sound mix (KN_AUDIO), and the mix is not silence.
# Usage: demo_sound.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-sound-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_INPUT KN_FREEMEM DISPLAY WAYLAND_DISPLAY
command -v python3 > /dev/null || { echo "demo sound: skipped: no python3"; exit 77; }

"$bin/mkworld" "$work/demo" > "$work/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$work/mkworld.txt")"; exit 1; }
printf 'frame 40 quit\n' > "$work/quit.kin"
KN_INPUT="$work/quit.kin" KN_AUDIO="$work/mix.wav" "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || { echo "FAIL: kn exited with $rc: $(cat "$work/kn.out")"; exit 1; }
python3 - "$work/mix.wav" <<'PY' || exit 1
import array, sys, wave
w = wave.open(sys.argv[1])
assert w.getsampwidth() == 2, "the mix is not 16-bit"
first = array.array("h", w.readframes(w.getframerate()))   # the first second
loud = sum(1 for s in first if abs(s) > 64)
if loud < len(first) // 10:
    print("FAIL: the first second of the mix is nearly silent (%d of %d samples)" % (loud, len(first)))
    sys.exit(1)
PY
echo "demo sound: all passed"
