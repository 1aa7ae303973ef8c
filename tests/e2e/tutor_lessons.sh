#!/bin/bash
# The tutor's four lessons, each flown by a scripted student from a headless
# run of kn --tutor: a student who follows the instructions completes the
# lesson (the mission ends, exit code 3, alive, with the lesson's group 16
# counter that the lesson's FLOW takes for success set in CNTRL.DAT, and kn
# says "Lesson completed"); lesson 1's last frames show its closing words
# alone; a student who presses E before lesson 2 asks for it still ends it
# with the engines running; a student who does nothing hears the reminders
# again and again (the first lesson has no sound but speech).
# Usage: tutor_lessons.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" tutor

# lesson NAME [N]: runs kn --tutor --mission TUT0N (N defaults to NAME) with
# $work/NAME.kin into $work/NAME.out and $work/NAME.trace.
lesson() {
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" timeout 120 "$bin/kn" --tutor --mission "TUT0${2:-$1}" \
        --tree "$work/demo" > "$work/$1.out" 2>&1
    rc=$?
}

completed() {
    [ "$rc" = 3 ] || { fail "lesson $1 exited with $rc: $(tail -5 "$work/$1.out")"; return; }
    [ "$(sed -n '/exited with code/{n;p;q}' "$work/$1.out")" = "Lesson completed" ] ||
        fail "lesson $1: kn does not say it was completed: $(tail -7 "$work/$1.out")"
    grep -q "1 of group 16$" "$work/$1.out" || fail "lesson $1 ended without its script done: $(tail -5 "$work/$1.out")"
    grep -q "End kind: [01] " "$work/$1.out" || fail "lesson $1 did not end alive: $(tail -5 "$work/$1.out")"
}

# ---------------------------------------------------------------- TUT01: engines, collective, hover hold
cat > "$work/1.kin" << 'KIN'
frame 200  key tap E
frame 600  key down Equals
+80        key up Equals
+25        key tap H
frame 2400 quit
KIN
rm -rf "$work/frames1"
mkdir "$work/frames1"
KN_FRAMES="$work/frames1" KN_FRAME_EVERY=20 lesson 1
completed 1
# The lesson draws no world: its last frames hold the closing words alone,
# not over the words before them. A text shows as the pixels that differ
# from the picture (each pixel's most common value over the frames of the
# last picture); the text before the closing words must not stay on screen.
python3 - "$work/frames1" <<'PY' || fail "lesson 1: the closing words are drawn over the words before them"
import os, struct, sys
d = sys.argv[1]
frames = []
for name in sorted(os.listdir(d)):
    data = open(os.path.join(d, name), "rb").read()
    off, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    stride = (w + 3) & ~3
    frames.append([data[off + r * stride: off + r * stride + w] for r in range(abs(h))])
last = frames[-40:]
rows = [r for r in range(len(last[0])) if any(f[r] != last[0][r] for f in last)]
def mode(r, x):
    counts = {}
    for f in last:
        counts[f[r][x]] = counts.get(f[r][x], 0) + 1
    return max(counts, key=counts.get)
background = {r: bytes(mode(r, x) for x in range(len(last[0][r]))) for r in rows}
def text(f):
    return {(r, x) for r in rows for x in range(len(f[r])) if f[r][x] != background[r][x]}
final = text(last[-1])
before = next((t for t in (text(f) for f in reversed(last[:-1])) if t and t != final), set())
print("closing text pixels", len(final), "the text before", len(before))
sys.exit(0 if final and before and not before <= final else 1)
PY

# ---------------------------------------------------------------- TUT02: north to the range, stop, land
cat > "$work/2.kin" << 'KIN'
frame 200  key tap E
frame 600  key down Equals
+80        key up Equals
+25        key tap H
frame 800  key down Up
+40        key up Up
frame 1480 key down Down
+40        key up Down
frame 1560 key tap H
frame 1720 key down Minus
+2         key up Minus
frame 2800 quit
KIN
lesson 2
completed 2

# A student who presses E before the lesson asks for it: the keys are not
# taken yet, so the lesson's "press E" starts the engines and it runs to its
# end with them running (trace field 12: the rotor, percent).
{ echo "frame 40   key tap E"; cat "$work/2.kin"; } > "$work/2e.kin"
lesson 2e 2
completed 2e
tail -1 "$work/2e.trace" | awk '{ exit !($12 >= 90) }' ||
    fail "lesson 2 with E pressed early ended with the rotor at $(tail -1 "$work/2e.trace" | cut -d' ' -f12) %"

# ---------------------------------------------------------------- TUT03: target, arm, gun
cat > "$work/3.kin" << 'KIN'
frame 300  key tap Tab
frame 500  key tap M
frame 700  key down Space
+200       key up Space
frame 1800 quit
KIN
lesson 3
completed 3
grep -qE "^Enemy losses: [12] of group 8 " "$work/3.out" || fail "lesson 3: no truck destroyed: $(tail -5 "$work/3.out")"

# ---------------------------------------------------------------- TUT04: autopilot to the waypoint
cat > "$work/4.kin" << 'KIN'
frame 500  key tap E
frame 900  key down Equals
+80        key up Equals
+25        key tap H
frame 1200 key down LShift
+0         key tap A
+0         key up LShift
frame 2600 key down LCtrl
+0         key tap A
+0         key up LCtrl
frame 3200 quit
KIN
lesson 4
completed 4

# ---------------------------------------------------------------- a student who does nothing
# TUT01 asks for the engines after its opening; the reminders come 12 s into
# that step and then every 24 s. In the sound mix (speech only in lesson 1)
# each message is a call followed by quiet: the calls after the opening are
# the reminders, and the lesson does not move on.
printf 'frame 1500 quit\n' > "$work/idle.kin"
KN_INPUT="$work/idle.kin" KN_AUDIO="$work/idle.wav" timeout 120 "$bin/kn" --tutor --tree "$work/demo" > "$work/idle.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "the idle student's run exited with $rc: $(tail -5 "$work/idle.out")"
grep -qx "You quit the lesson" "$work/idle.out" || fail "the idle student's run: $(tail -7 "$work/idle.out")"
grep -q "of group 16$" "$work/idle.out" && fail "the idle student's lesson was done: $(tail -3 "$work/idle.out")"
python3 - "$work/idle.wav" <<'PY' || fail "the reminders were not heard as they should be"
import array, sys, wave
w = wave.open(sys.argv[1])
rate, channels = w.getframerate(), w.getnchannels()
samples = array.array("h", w.readframes(w.getnframes()))[::channels]
step = rate // 10
loud = [any(abs(s) > 64 for s in samples[i:i + step]) for i in range(0, len(samples) - step, step)]
onsets = [i / 10 for i in range(1, len(loud)) if loud[i] and not loud[i - 1]]
print("sound starts at", onsets)
# A reminder is its call and, after the quiet of its text, the key's name:
# calls less than 6 s apart are one. The opening's come within 12 s.
reminders = []
for t in onsets:
    if t > 12 and (not reminders or t - last > 6):
        reminders.append(t)
    last = t
gaps = [round(b - a) for a, b in zip(reminders, reminders[1:])]
if len(reminders) < 3 or any(g != 24 for g in gaps[1:]) or gaps[0] != 12:
    print("FAIL: reminders at", reminders)
    sys.exit(1)
PY

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tutor lessons: all passed"
