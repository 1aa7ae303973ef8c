#!/bin/bash
# The demo mission heard as a pilot hears it, from the headless sound mix
# (KN_AUDIO) of a start on the pad: the warning voice speaks first (energy in
# the speech band), then the cold helicopter is nearly silent; after E the
# engine sounds rise with the rotor; no sample is clipped.
# Usage: demo_sound.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/kn-e2e-sound-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_INPUT KN_FREEMEM DISPLAY WAYLAND_DISPLAY
command -v python3 > /dev/null || { echo "demo sound: skipped: no python3"; exit 77; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "$0")/tools/demo.sh"
demo_tree "$work/demo"
# 20 passes a second: 10 s cold on the pad, E, 22 s of the rotor spinning up.
printf 'frame 200 key tap E\nframe 640 quit\n' > "$work/start.kin"
KN_INPUT="$work/start.kin" KN_AUDIO="$work/mix.wav" "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || { echo "FAIL: kn exited with $rc: $(cat "$work/kn.out")"; exit 1; }

stats="$src/tests/e2e/tools/mixstats.py"
clipped=$(python3 "$stats" "$work/mix.wav" clipped)
[ "$clipped" = 0 ] || fail "$clipped samples of the mix are clipped"
python3 "$stats" "$work/mix.wav" seconds 0 32 > "$work/seconds.txt" || fail "the mix cannot be measured"
rms() { awk -v s="$1" '$1 == s { print $2 }' "$work/seconds.txt"; }
# The warning voice's first calls: some second of the first four is mostly
# in the speech band and clearly heard.
awk '$1 < 4 && $2 > 0.01 && $3 > 0.5 { ok = 1 } END { exit !ok }' "$work/seconds.txt" ||
    fail "no speech in the first seconds: $(head -4 "$work/seconds.txt" | tr '\n' ';')"
# Cold and quiet after the calls until E (the first sound after second 4);
# then rising with the rotor: every two seconds louder than the two before
# (within a tenth), and the rotor at speed loud and far above its start.
start=$(awk '$1 >= 4 && $2 > 0.001 { print $1; exit }' "$work/seconds.txt")
if [ -z "$start" ] || [ "$start" -lt 6 ] || [ "$start" -gt 12 ]; then
    fail "the engines are not heard first a few seconds after the calls: $(tr '\n' ';' < "$work/seconds.txt")"
else
    awk -v e="$start" '$1 >= 4 && $1 < e && $2 > 0.0005 { loud = 1 } END { exit loud }' "$work/seconds.txt" ||
        fail "not quiet on the pad before the engines start: $(tr '\n' ';' < "$work/seconds.txt")"
    awk -v e="$start" '$1 >= e && $1 < e + 10 { pair[int(($1 - e) / 2)] += $2 }
         END { for (i = 1; i < 5; ++i) if (pair[i] < 0.9 * pair[i - 1]) exit 1
               exit !(pair[4] > 0.06 && pair[4] > 3 * pair[0]) }' "$work/seconds.txt" ||
        fail "the engine sound does not rise with the rotor: $(awk '{ print $2 }' "$work/seconds.txt" | tr '\n' ' ')"
fi

[ "$failures" = 0 ] || exit 1
echo "demo sound: all passed"
