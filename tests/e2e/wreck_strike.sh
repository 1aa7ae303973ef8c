#!/bin/bash
# Every wreck of the player's helicopter strikes where it comes to lie, with
# the death camera on (CAMP002 climbing off the pad on 90 % collective, the
# gunships shooting it down): held by the hover hold from a range of frames
# (killed from under 5 m to some 60 m up) and flown on the autopilot's route
# (killed some 30 m up, its last falling step ending within half a metre of
# its rest). In each flight, in the frame the wreck comes to lie the sprite
# count (trace field 23) grows (the fire or splash and the explosion arrive;
# no trail sprite is placed in that frame, so without the strike the count
# can only stay or fall as older sprites end); the fall
# takes as long as a free fall from the kill's height and climb, neither a
# fifth shorter nor a fifth longer (at half gravity it took 1.4 times as
# long); and
# the wreck lies level on the pad's flat ground (pitch and roll within 2
# degrees) for the rest of the death view; the trace does not mark it down
# (ground state 3) while it still falls. Wrecks that came within half a
# metre of the ground in the air never struck and lay at their tumble's
# attitude.
# Usage: wreck_strike.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" wreckstrike
command -v python3 > /dev/null || { echo "wreck strike: skipped: no python3"; exit 77; }
sed -i 's/^DeathCam=0/DeathCam=1/' "$work/demo/bin/zq.ini"
grep -q "^DeathCam=1" "$work/demo/bin/zq.ini" || fail "no DeathCam in zq.ini"

climb='frame 10 key tap E\nframe 300 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\n'
names=""
for at in 336 345 352 360 375 390 420 450; do
    printf "${climb}frame $at key tap H\nframe 12100 quit\n" > "$work/hold$at.kin"
    names="$names hold$at"
done
printf "${climb}frame 330 key down LShift\n+1 key tap A\n+1 key up LShift\nframe 12100 quit\n" > "$work/route.kin"
names="$names route"
for n in $names; do
    KN_INPUT="$work/$n.kin" KN_TRACE="$work/$n.trace" timeout 120 "$bin/kn" --tree "$work/demo" --mission CAMP002 \
        > "$work/$n.out" 2>&1
    rc=$?
    [ "$rc" = 3 ] || fail "$n: kn exited with $rc (not the death view's end): $(tail -3 "$work/$n.out")"
done
[ "$failures" = 0 ] || exit 1

timeout 120 python3 - "$work" $names << 'P' || failures=$((failures + 1))
import math, sys
work, names = sys.argv[1], sys.argv[2:]
bad = []
for name in names:
    rows = [line.split() for line in open("%s/%s.trace" % (work, name))]
    first = next((i for i, f in enumerate(rows) if f[14] == "10"), None)
    if first is None:
        bad.append("%s: no death view" % name)
        continue
    rest = rows[-1][35]
    down = next(i for i in range(first, len(rows)) if all(f[35] == rest for f in rows[i:]))
    before, at = rows[down - 1], rows[down]
    tilt = max(max(abs(float(f[6])), abs(float(f[7]))) for f in rows[down:])
    print("%s: killed %.1f m up climbing %.1f m/s at frame %s; down at frame %s, %d sprites after %d; tilted at most %.1f degrees" %
          (name, int(rows[first - 1][35]) / 128, float(rows[first - 1][9]) / 128, rows[first - 1][0], at[0], int(at[22]),
           int(before[22]), tilt))
    if int(at[22]) <= int(before[22]):
        bad.append("%s: no strike where the wreck came to lie (frame %s: %s sprites after %s)" %
                   (name, at[0], at[22], before[22]))
    # Free fall from the kill's height h with its climb v then (field 10):
    # (v + sqrt(v^2 + 2gh)) / g s; frames are 0.05 s.
    h = max(int(rows[first - 1][35]) - int(rest), 0) / 128
    v = float(rows[first - 1][9]) / 128
    fall = (v + math.sqrt(v * v + 2 * 9.81 * h)) / 9.81 / 0.05
    if not 0.8 * fall - 1 <= down - first + 1 <= 1.2 * fall + 1:
        bad.append("%s: the wreck came down in %d frames, not as it falls (%.0f frames of free fall from %.1f m at %.1f m/s)" %
                   (name, down - first + 1, fall, h, v))
    if tilt > 2:
        bad.append("%s: the wreck lies tilted %.1f degrees on the pad's flat ground" % (name, tilt))
    # Falling, the wreck is not yet down: the ground state (field 13) reads 3
    # only once it is within half a metre of where it comes to lie.
    early = next((f for f in rows[first - 1:down] if f[12] == "3" and int(f[35]) > int(rest) + 64), None)
    if early:
        bad.append("%s: the wreck was marked crashed at frame %s, %.1f m up" %
                   (name, early[0], (int(early[35]) - int(rest)) / 128))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P
[ "$failures" = 0 ] || exit 1
echo "wreck strike: ok"
