#!/bin/bash
# Boxes, keys and the pointer as a player uses them, headless on the demo
# tree (320x240):
#   - the pause box in the cockpit view (whose pointer lives in the MFDs)
#     answered by Enter, and by a click on its button once the pointer was
#     moved away from it; the box is in the frame dump, over the greyed panel;
#   - No to the quit question gives the colours and the sound back;
#   - the landing zone's offer in the cockpit view, in a frame dump on a grey
#     palette, answered by Enter (fly on) and by a click on END MISSION; the
#     colours come back after it;
#   - key taps (press and release in one pump) open and close the options
#     screen and accept it;
#   - a script that cannot go on ends the run with its own exit status and a
#     message that names the line: a "wait" that never comes true, a frame
#     line behind a box nobody answers, a script that runs out without
#     "quit" (an empty one too), a script that cannot be parsed (a runaway
#     line is named, not printed back);
#   - kn refuses a mission that is not in the tree and lists those that are.
# Usage: dialogs.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" dialogs

# run NAME: flies CAMP001 with $work/NAME.kin; output, trace and the pictures
# of boxes (frames only every 50th) under NAME; exit code in rc.
run() {
    mkdir -p "$work/$1.frames"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" KN_FRAMES="$work/$1.frames" KN_FRAME_EVERY=50 \
        timeout 120 "$bin/kn" --tree "$work/demo" > "$work/$1.out" 2>&1
    rc=$?
}
passes() { wc -l < "$work/$1.trace"; }
# The box pictures (written between frames) of a run.
boxes() { find "$work/$1.frames" -name 'frame*_*.bmp' | sort; }
# grey FILE: every palette entry of the dumped picture is a grey.
grey() {
    python3 - "$1" "$(dirname "$0")/tools" <<'P'
import sys
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
sys.exit(0 if all(b == g == r for b, g, r in frame(sys.argv[1])[3]) else 1)
P
}

# ---------------------------------------------------------------- the pause box in the cockpit
# The flight starts at frame 28, after the loading pictures.
cat > "$work/pause.kin" <<'K'
frame 35  key tap F1
frame 45  key tap P
wait      key tap Enter
frame 80  quit
K
run pause
[ "$rc" = 4 ] || fail "pause, Enter: kn exited with $rc: $(tail -3 "$work/pause.out")"
# The flight's passes (from frame 28) went on after the box to the quit.
[ "$(passes pause)" -ge 45 ] || fail "pause, Enter: only $(passes pause) passes"
box=$(boxes pause | head -1)
if [ -n "$box" ]; then
    grey "$box" || fail "pause: the box is not shown on a grey palette"
    # The panel's MFD frames stay under the box (bottom left of the screen).
    read -r _ colours _ <<< "$(python3 "$(dirname "$0")/tools/bmparea.py" "$box" 0 180 100 239)"
    [ "$colours" -ge 3 ] || fail "pause: the panel is missing under the box"
else
    fail "pause: no picture of the box was dumped"
fi

# The pointer moved off the button: Enter chooses nothing; a click on the
# OK button (146..173, 131..140) resumes.
cat > "$work/click.kin" <<'K'
frame 35  key tap F1
frame 45  key tap P
wait      mouse move 20 20
wait      key tap Enter
wait      mouse move 160 136
wait      mouse down left
idle      mouse up left
frame 80  quit
K
run click
[ "$rc" = 4 ] || fail "pause, click: kn exited with $rc: $(tail -3 "$work/click.out")"
[ "$(passes click)" -ge 45 ] || fail "pause, click: only $(passes click) passes"

# ---------------------------------------------------------------- No to the quit question
# With the engines running: Alt+Q answered N. The flight goes on in colour
# and with its sound (the rotor) after the box, as before it.
cat > "$work/quitno.kin" <<'K'
frame 5    key tap E
frame 300  key down LAlt
+0         key tap Q
+0         key up LAlt
wait       key tap N
frame 400  quit
K
KN_AUDIO="$work/quitno.wav" run quitno
[ "$rc" = 4 ] || fail "quit, No: kn exited with $rc: $(tail -3 "$work/quitno.out")"
box=$(boxes quitno | head -1)
[ -n "$box" ] && grey "$box" || fail "quit: the question is not shown on a grey palette"
last=$(find "$work/quitno.frames" -name 'frame*.bmp' ! -name '*_*' | sort | tail -1)
[ -n "$last" ] && ! grey "$last" || fail "quit, No: the colours did not come back"
# The mix's seconds 14..17 come after the box (frame 300 is second 15 of the
# flight's clock, the loading pictures take the first).
python3 "$(dirname "$0")/tools/mixstats.py" "$work/quitno.wav" seconds 14 18 |
    awk '$2 < 0.05 { print "second " $1 ": RMS " $2; bad = 1 } END { exit bad }' ||
    fail "quit, No: the sound did not come back"

# ---------------------------------------------------------------- the landing zone's offer
# A hop off the pad in the cockpit view; seven seconds after the touchdown
# the offer comes. Its buttons: CONTINUE (107..116), REARM AND REFUEL,
# END MISSION (131..140), x 119..200.
landing() {
    cat > "$work/$1.kin" <<K
frame 5    key tap E
frame 40   key tap F1
frame 260  key down Equals
+80        key up Equals
+0         key down Minus
+44        key up Minus
$2
frame 1000 quit
K
    run "$1"
}
landing lzenter 'wait       key tap Enter'
[ "$rc" = 4 ] || fail "offer, Enter: kn exited with $rc: $(tail -3 "$work/lzenter.out")"
box=$(boxes lzenter | head -1)
if [ -n "$box" ]; then
    grey "$box" || fail "offer: not shown on a grey palette"
    # The three buttons' label rows hold text.
    read -r _ colours _ <<< "$(python3 "$(dirname "$0")/tools/bmparea.py" "$box" 122 109 197 114)"
    [ "$colours" -ge 2 ] || fail "offer: no CONTINUE button in the picture"
    last=$(find "$work/lzenter.frames" -name 'frame*.bmp' ! -name '*_*' | sort | tail -1)
    [ -n "$last" ] && ! grey "$last" || fail "offer: the colours did not come back after it"
else
    fail "offer: no picture of it was dumped"
fi
# Enter took the first button: nothing is served and the engines run on.
awk '$13 == 0 { up = 1 } up && $13 == 1 { down = 1 } down && $12 < 99 { print "rotor " $12 " at frame " $1; exit 1 }' \
    "$work/lzenter.trace" || fail "offer, Enter: the engines stopped (a service was chosen)"

landing lzclick "wait       mouse move 160 136
wait       mouse down left
idle       mouse up left"
[ "$rc" = 3 ] || fail "offer, click on END MISSION: kn exited with $rc: $(tail -3 "$work/lzclick.out")"
grep -qxF "End kind: 0 (alive)" "$work/lzclick.out" || fail "offer, click: not ended alive: $(tail -4 "$work/lzclick.out")"

# ---------------------------------------------------------------- key taps on the options screen
# Esc opens it, a tap of Esc leaves it, Esc again and a tap of Enter accepts.
cat > "$work/taps.kin" <<'K'
frame 40  key tap Esc
wait      key tap Esc
frame 60  key tap Esc
wait      key tap Enter
frame 90  quit
K
run taps
[ "$rc" = 4 ] || fail "taps: kn exited with $rc: $(tail -3 "$work/taps.out")"
[ "$(passes taps)" -ge 40 ] || fail "taps: only $(passes taps) passes (the options screen kept the flight)"

# ---------------------------------------------------------------- scripts that cannot go on
# A wait that never comes true while the flight runs on (nothing waits for
# input), with the quit behind it.
printf 'wait key tap Y\nframe 60 quit\n' > "$work/never.kin"
run never
[ "$rc" = 10 ] || fail "never: kn exited with $rc, not 10: $(tail -3 "$work/never.out")"
grep -qF 'scripted input: line 1 ("wait") has not come true in 60 s' "$work/never.out" ||
    fail "never: no message naming the line: $(grep host: "$work/never.out")"
grep -qF "line 2 (frame 60) waits behind it" "$work/never.out" || fail "never: the quit behind it is not named"
grep -qF "kn: flight exited with code 10 (the scripted run could not go on" "$work/never.out" ||
    fail "never: kn did not say what happened: $(grep kn: "$work/never.out")"

# A box nobody answers while the next line waits for a frame (held a second
# for a quit signal, KN_SCRIPT_LIMIT's, before it ends) leaves no result.
printf 'frame 45 key tap P\nframe 100 quit\n' > "$work/boxed.kin"
KN_SCRIPT_LIMIT=1 run boxed
[ "$rc" = 10 ] || fail "boxed: kn exited with $rc, not 10: $(tail -3 "$work/boxed.out")"
grep -qF "line 2, is keyed to frame 100, and no frame is shown while the program waits" "$work/boxed.out" ||
    fail "boxed: no message naming the waiting line: $(grep host: "$work/boxed.out")"
grep -qF "no scripted input left" "$work/boxed.out" && fail "boxed: said no input was left while a line waited"
grep -qxF "No result: the program did not write CNTRL.DAT back." "$work/boxed.out" ||
    fail "boxed: kn did not say there is no result: $(tail -2 "$work/boxed.out")"

# A script that runs out without "quit", and an empty one: nothing can steer
# or end the flight any more, so the run ends ten minutes of clock time after
# the last line instead of spinning for ever.
: > "$work/empty.kin"
printf 'frame 5 key tap E\n' > "$work/noquit.kin"
while IFS='|' read -r name said; do
    KN_INPUT="$work/$name.kin" timeout 120 "$bin/kn" --tree "$work/demo" > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 10 ] || fail "$name: kn exited with $rc, not 10: $(tail -3 "$work/$name.out")"
    grep -qF "scripted input: $said, and the program has run on for 600 s of clock time without ending" \
        "$work/$name.out" || fail "$name: no message saying the script ran out: $(grep host: "$work/$name.out")"
    grep -qF "kn: flight exited with code 10 (the scripted run could not go on" "$work/$name.out" ||
        fail "$name: kn did not say what happened: $(grep kn: "$work/$name.out")"
done <<'T'
empty|the script holds no events
noquit|the script ran out after line 1 without "quit"
T

# A runaway line (four megabytes without a space, under the most a script may be) is named, not printed back.
head -c 4000000 /dev/zero | tr '\0' 'x' > "$work/long.kin"
run long
[ "$rc" = 9 ] || fail "long line: kn exited with $rc, not 9"
grep -qF 'long.kin:1: a line starts with "frame N", "+N", "wait", "idle" or "said N", not "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..." (4000000 bytes)' \
    "$work/long.out" || fail "long line: $(head -c 300 "$work/long.out")"
[ "$(wc -c < "$work/long.out")" -lt 4000 ] || fail "long line: $(wc -c < "$work/long.out") bytes of output"

printf 'frame 5 key sideways Esc\n' > "$work/bad.kin"
run bad
[ "$rc" = 9 ] || fail "bad script: kn exited with $rc, not 9"
grep -qF 'bad.kin:1: "sideways" is not down, up or tap' "$work/bad.out" || fail "bad script: $(cat "$work/bad.out")"
grep -qF "kn: flight exited with code 9 (the input script cannot be used" "$work/bad.out" ||
    fail "bad script: kn did not say what happened: $(grep kn: "$work/bad.out")"

# ---------------------------------------------------------------- kn and missions it does not have
rm -f "$work/demo/bin/CNTRL.DAT"
"$bin/kn" --tree "$work/demo" --mission NOPE > "$work/nope.out" 2> "$work/nope.err"
rc=$?
[ "$rc" = 2 ] || fail "--mission NOPE: kn exited with $rc"
grep -qE "^kn: there is no mission NOPE in .*/data/iff \(the missions of flight: CAMP001, CAMP002, CAMP003\)$" \
    "$work/nope.err" || fail "--mission NOPE: $(cat "$work/nope.err")"
[ -e "$work/demo/bin/CNTRL.DAT" ] && fail "--mission NOPE: CNTRL.DAT was written"
grep -q "flight NULL" "$work/nope.out" && fail "--mission NOPE: the program was started"
"$bin/kn" --tree "$work/demo" --tutor --mission tut9 > /dev/null 2> "$work/tut9.err"
grep -qF "(the missions of tutor: TUT01, TUT02, TUT03, TUT04)" "$work/tut9.err" || fail "--tutor --mission tut9: $(cat "$work/tut9.err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "dialogs: all passed"
