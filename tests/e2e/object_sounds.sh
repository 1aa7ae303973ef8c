#!/bin/bash
# Sounds placed on objects are heard from where the objects are, in the
# headless sound mix (KN_AUDIO) with the engine and speech volumes at 0 in
# the tree's settings, so that only the effects are heard:
# - CAMP002 left on the pad, looking west (F4) in one run and east (F6) in
#   the other: silent before the gunship coming from the north opens fire;
#   within a second of its first tracers (trace field 22) the mix is clearly
#   above silence and louder on the gunship's side: the right when looking
#   west, the left when looking east;
# - CAMP003 on the pad: a flare (F) and a chaff bundle (C) of the player's
#   are heard within a second and a half of the key, after silence.
# Usage: object_sounds.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" object-sounds
command -v python3 > /dev/null || { echo "object sounds: skipped: no python3"; exit 77; }
sed -i "s/^EngineVolume=.*/EngineVolume=0/; s/^SpeechVolume=.*/SpeechVolume=0/" "$work/demo/bin/zq.ini"
grep -qx "EngineVolume=0" "$work/demo/bin/zq.ini" && grep -qx "SpeechVolume=0" "$work/demo/bin/zq.ini" ||
    { echo "FAIL: the settings have no engine and speech volumes to set"; exit 1; }

# run NAME MISSION SCRIPT [kn options]: NAME.trace, NAME.wav
run() {
    local name=$1 mission=$2 script=$3 rc
    shift 3
    KN_INPUT="$script" KN_TRACE="$work/$name.trace" KN_AUDIO="$work/$name.wav" \
        timeout 300 "$bin/kn" --tree "$work/demo" --mission "$mission" "$@" > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || fail "$name: kn exited with $rc: $(tail -3 "$work/$name.out")"
}
printf 'frame 900 key tap F4\nframe 1100 quit\n' > "$work/west.kin"
printf 'frame 900 key tap F6\nframe 1100 quit\n' > "$work/east.kin"
run west CAMP002 "$work/west.kin"
run east CAMP002 "$work/east.kin"
printf 'frame 200 key tap F\nframe 300 key tap C\nframe 400 quit\n' > "$work/dispense.kin"
run dispense CAMP003 "$work/dispense.kin" --variant radar

python3 - "$work" << 'P' || failures=$((failures + 1))
import array, math, sys, wave
work = sys.argv[1]
bad = []

def load(name):
    """The mix as stereo samples and the trace; the mix's time of a game
    time: the mix runs from the program's start, so it is ahead of the game
    clock by what the start took (its length less the last game time)."""
    w = wave.open("%s/%s.wav" % (work, name))
    if w.getsampwidth() != 2 or w.getnchannels() != 2:
        sys.exit("%s.wav is not 16-bit stereo" % name)
    rate, frames = w.getframerate(), w.getnframes()
    samples = array.array("h", w.readframes(frames))
    if sys.byteorder == "big":
        samples.byteswap()
    trace = [line.split() for line in open("%s/%s.trace" % (work, name))]
    return samples, rate, trace, frames / rate - float(trace[-1][1])

def rms(samples, rate, start, end, channel):
    xs = samples[2 * max(0, int(start * rate)) + channel: 2 * int(end * rate): 2]
    return math.sqrt(sum(x * x for x in xs) / max(1, len(xs))) / 32768

# The gunship: silence before its first tracers; the second after them heard
# and louder on its side (1 the right channel, 0 the left).
for name, side in (("west", 1), ("east", 0)):
    samples, rate, trace, ahead = load(name)
    first = next((l for l in trace if int(l[21]) > 0), None)
    if not first:
        bad.append("%s: the gunship never fired" % name)
        continue
    heading = float(first[27])
    if abs(heading - (270 if name == "west" else 90)) > 1:
        bad.append("%s: the camera looks along %.1f degrees" % (name, heading))
    t = float(first[1]) + ahead
    before = max(rms(samples, rate, t - 3, t - 0.2, c) for c in (0, 1))
    near, far = rms(samples, rate, t - 0.1, t + 1, side), rms(samples, rate, t - 0.1, t + 1, 1 - side)
    print("%s: first tracers at %.2f s: before %.4f, after %.4f on the gunship's side, %.4f on the other"
          % (name, t, before, near, far))
    if before > 0.002:
        bad.append("%s: not silent before the gunship fires (%.4f)" % (name, before))
    if near < 0.02:
        bad.append("%s: the gunship's gun is not heard (%.4f)" % (name, near))
    elif near < 1.2 * far:
        bad.append("%s: the gun is not louder on the gunship's side (%.4f against %.4f)" % (name, near, far))

# The player's flare and chaff, each after silence.
samples, rate, trace, ahead = load("dispense")
for key, shown in (("flare", 200), ("chaff", 300)):
    at = next((l for l in trace if int(l[33]) >= shown), None)
    if not at:
        bad.append("no trace line at frame %d" % shown)
        continue
    t = float(at[1]) + ahead
    quiet = max(rms(samples, rate, t - 2, t - 0.2, c) for c in (0, 1))
    heard = max(rms(samples, rate, t - 0.1, t + 1.5, c) for c in (0, 1))
    print("%s at %.2f s: %.4f before, %.4f after" % (key, t, quiet, heard))
    if quiet > 0.002 or heard < 0.01:
        bad.append("the player's %s is not heard (%.4f before, %.4f after)" % (key, quiet, heard))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

[ "$failures" = 0 ] || exit 1
echo "object sounds: all passed"
