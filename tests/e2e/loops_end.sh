#!/bin/bash
# Every loop of the program ends when asked: a recording played back (whose
# passes wait for nothing) still takes the scripted quit, and SIGTERM or
# SIGINT end a running mission through the player's quit path, so flight exits
# with code 4 and writes its results to CNTRL.DAT. The same holds on every
# screen that waits for the player: a paused playback (Ctrl+P and the pane's
# pause button), the end-of-recording question, the landing zone's offer, the
# joystick calibration screen and the tutor's picture pages each end on the
# close request (the script's quit, as the window's close button gives it);
# the screens that keep showing frames while they wait (the Ctrl+P pause, the
# tutor's pages) end on SIGTERM too. (A headless screen that shows nothing
# while it waits is ended by the host's wait limit within about a second, so
# a signal from outside cannot be aimed at it.)
# Usage: loops_end.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-loops-XXXXXX)
knpid=
cleanup() {
    [ -n "$knpid" ] && kill "$knpid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export KN_HOST=headless
unset KN_INPUT KN_FREEMEM DISPLAY WAYLAND_DISPLAY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "$0")/tools/demo.sh"
demo_tree "$work/demo"
cntrl="$work/demo/bin/CNTRL.DAT"

# ---------------------------------------------------------------- playback
# A recording whose frames all stand at game time 0, so its passes wait for
# nothing: the header with the launcher's control block, then 100000 frames.
printf 'frame 5 quit\n' > "$work/quit.kin"
KN_INPUT="$work/quit.kin" "$bin/kn" --tree "$work/demo" > /dev/null 2>&1
python3 - "$cntrl" "$work/demo/data/record/demo.rcd" <<'P'
import struct, sys
cntrl = open(sys.argv[1], "rb").read()
head = bytes(61) + cntrl + bytes(4 + 44 + 32) + struct.pack("<iii", 400000, 0, 150) + bytes(409)
head += b"1.07F".ljust(24, b"\0") + b"model 3\0" + b"Apr 20 1996".ljust(32, b"\0") + b"21:07:12".ljust(32, b"\0")
head += struct.pack("<ii", 0, 20 << 16) + bytes(3 + 20 + 12 + 4)
frame = struct.pack("<ii", 0, 20 << 16) + bytes(3)
open(sys.argv[2], "wb").write(head + frame * 100000)
P
KN_INPUT="$work/quit.kin" timeout 60 "$bin/kn" --tree "$work/demo" --mission demo.rcd > "$work/play.out" 2>&1
rc=$?
[ "$rc" = 124 ] && fail "playback did not end on the scripted quit"
[ "$rc" = 4 ] || [ "$rc" = 124 ] || fail "playback exited with $rc: $(cat "$work/play.out")"

# ---------------------------------------------------------------- signals
# quits NAME RC-FILE OUT-FILE: the run ended through the quit path: exit code
# 4, the mission's result reported and CNTRL.DAT whole.
quits() {
    local rc
    rc=$(cat "$2")
    [ "$rc" = 4 ] || fail "$1: exited with $rc, not through the quit path: $(tail -3 "$3")"
    grep -q "^End kind: " "$3" || fail "$1: no result was reported: $(tail -3 "$3")"
    [ "$(stat -c %s "$cntrl")" = 3972 ] || fail "$1: CNTRL.DAT is not whole"
}

lines() { [ -e "$1" ] && wc -l < "$1" || echo 0; }

# signalled NAME SIGNAL CONDITION KN-ARGUMENTS...: runs kn with
# $work/NAME.kin, sends the signal to the program once CONDITION NAME holds
# (never before its frame loop runs: a slow start, a sanitizer build on a
# loaded machine, takes seconds, and a signal before the program sets its
# handlers is fatal) and checks the quit path. The frames shown are counted
# by every 500th saved.
signalled() {
    local name=$1 sig=$2 condition=$3 child= ended=
    shift 3
    rm -rf "$cntrl" "$work/$name.trace" "$work/$name.frames"
    mkdir "$work/$name.frames"
    # A background job starts with SIGINT ignored, and a program keeps an
    # ignored interrupt ignored: the job gets the terminal's default back first.
    KN_INPUT="$work/$name.kin" KN_TRACE="$work/$name.trace" KN_FRAMES="$work/$name.frames" KN_FRAME_EVERY=500 \
        python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
        "$bin/kn" --tree "$work/demo" "$@" > "$work/$name.out" 2>&1 &
    knpid=$!
    for _ in $(seq 1200); do
        child=$(pgrep -P "$knpid" -x flight || pgrep -P "$knpid" -x tutor)
        [ -n "$child" ] && $condition "$name" && break
        sleep 0.05
    done
    [ -n "$child" ] && kill -"$sig" "$child"
    for _ in $(seq 300); do
        kill -0 "$knpid" 2> /dev/null || { ended=1; break; }
        sleep 0.1
    done
    if [ -z "$ended" ]; then
        fail "$name: SIG$sig did not end the run"
        kill -KILL "$child" 2> /dev/null
    fi
    wait "$knpid"
    echo $? > "$work/$name.rc"
    knpid=
    quits "$name (SIG$sig)" "$work/$name.rc" "$work/$name.out"
}
running() { [ "$(lines "$work/$1.trace")" -ge 1 ]; }

# A recording's passes keep game time still, so with a script that never
# quits only the signal can end the run.
for sig in TERM INT; do
    : > "$work/$sig.kin"
    signalled "$sig" "$sig" running --mission demo.rcd
    grep -qxF "End kind: 0 (alive)" "$work/$sig.out" || fail "after SIG$sig the mission did not end alive"
done

# ---------------------------------------------------------------- waiting screens
# close NAME KN-ARGUMENTS...: runs kn with $work/NAME.kin (which ends on the
# close request) and checks the quit path.
close() {
    local name=$1
    shift
    rm -f "$cntrl" "$work/$name.trace"
    KN_INPUT="$work/$name.kin" KN_TRACE="$work/$name.trace" timeout 120 "$bin/kn" --tree "$work/demo" "$@" \
        > "$work/$name.out" 2>&1
    echo $? > "$work/$name.rc"
    quits "$name" "$work/$name.rc" "$work/$name.out"
}

# A short recording: 20 frames a twentieth of a second apart, then its end.
python3 - "$work/demo/data/record/demo.rcd" "$work/demo/data/record/short.rcd" <<'P'
import struct, sys
b = open(sys.argv[1], "rb").read()
head = b[:61 + 3972 + 4 + 44 + 32 + 12 + 409 + 96 + 8 + 3 + 20 + 12 + 4]
frames = b"".join(struct.pack("<ii", i * 3277, 20 << 16) + bytes(3) for i in range(1, 21))
open(sys.argv[2], "wb").write(head + frames)
P
ctrl() { printf '%s key down LCtrl\n+0 key tap %s\n+0 key up LCtrl\n' "$1" "$2"; }
# The pane's pause button (320x240 screen: 67..79, 210..221), held for a
# few passes as a press is.
pane_pause() { printf '%s mouse move 73 215\n+1 mouse down left\n+3 mouse up left\n' "$1"; }

# The pauses show the held picture every pass: the quit comes 30 frames in.
{ ctrl "frame 5" P; printf '+30 quit\n'; } > "$work/pause.kin"
close pause --mission demo.rcd
[ "$(lines "$work/pause.trace")" -lt 15 ] || fail "pause: the playback did not hold ($(lines "$work/pause.trace") passes)"
{ pane_pause "frame 5"; printf '+30 quit\n'; } > "$work/pane.kin"
close pane --mission demo.rcd
[ "$(lines "$work/pane.trace")" -lt 15 ] || fail "pane: the pause button did not hold the playback"

# The end-of-recording question waits for an answer.
printf 'wait quit\n' > "$work/question.kin"
close question --mission short.rcd
[ "$(lines "$work/question.trace")" -le 22 ] || fail "question: the flight went on past the recording"

# The landing zone's offer: a hop off the pad and back down onto it.
cat > "$work/offer.kin" <<'K'
frame 5    key tap E
frame 260  key down Equals
+80        key up Equals
+0         key down Minus
+44        key up Minus
wait       quit
K
close offer
awk '$13 == 0 { up = 1 } up && $13 == 1 { down = 1 } END { exit !down }' "$work/offer.trace" ||
    fail "offer: the helicopter never came back down on the pad"

# The joystick calibration screen (Alt+J) with a joystick in joycal.dat.
python3 - "$work/demo/bin/joycal.dat" <<'P'
import struct, sys
names = b"".join(("BUTTON %d" % i).encode().ljust(20, b"\0") for i in range(14))
data = struct.pack("<14i", *range(1, 15)) + names + struct.pack("<iiB i", 1, 1, 2, 200)
data += struct.pack("<12i", *([300, 40, 160] * 4)) + struct.pack("<3i", 0, 5, 1)
open(sys.argv[1], "wb").write(data)
P
{ for a in 0 1 2 3; do printf 'frame 1 joy axis %s 0\n' $a; done
  printf 'frame 5 key down LAlt\n+0 key tap J\n+0 key up LAlt\nwait quit\n'; } > "$work/calibration.kin"
close calibration
[ "$(lines "$work/calibration.trace")" -lt 15 ] || fail "calibration: the screen did not open"
rm -f "$work/demo/bin/joycal.dat"

# The tutor's first lesson opens on its picture pages.
printf 'frame 20 quit\n' > "$work/pictures.kin"
close pictures --tutor

# SIGTERM on the screens that keep showing frames: sent once the screen is
# up, that is once the frames shown run ahead of the passes of the frame
# loop (the trace), or for the tutor once the lesson runs.
held() {
    local saved
    saved=$(find "$work/$1.frames" -name '*.bmp' | wc -l)
    [ $((saved * 500)) -gt $(($(lines "$work/$1.trace") + 1000)) ]
}
# A paused playback with nothing left to read ends on its own (exit 10) once the
# wait limit passes: the pointer moves now and then to keep it waiting.
{ ctrl "frame 5" P; for i in $(seq 200); do printf '+400 mouse move %d 100\n' $((100 + i % 2)); done; } > "$work/pause-term.kin"
signalled pause-term TERM held --mission demo.rcd
: > "$work/pictures-term.kin"
signalled pictures-term TERM running --tutor

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "loops end: all passed"
