#!/bin/bash
# Every loop of the program ends when asked: a recording played back (whose
# passes wait for nothing) still takes the scripted quit, and SIGTERM or
# SIGINT end a running mission through the player's quit path, so flight exits
# with code 4 and writes its results to CNTRL.DAT.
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

"$bin/mkworld" "$work/demo" > "$work/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$work/mkworld.txt")"; exit 1; }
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
head += b"1.07F".ljust(32, b"\0") + b"Apr 20 1996".ljust(32, b"\0") + b"21:07:12".ljust(32, b"\0")
head += struct.pack("<ii", 0, 20 << 16) + bytes(3 + 20 + 12 + 4)
frame = struct.pack("<ii", 0, 20 << 16) + bytes(3)
open(sys.argv[2], "wb").write(head + frame * 100000)
P
KN_INPUT="$work/quit.kin" timeout 60 "$bin/kn" --tree "$work/demo" --mission demo.rcd > "$work/play.out" 2>&1
rc=$?
[ "$rc" = 124 ] && fail "playback did not end on the scripted quit"
[ "$rc" = 4 ] || [ "$rc" = 124 ] || fail "playback exited with $rc: $(cat "$work/play.out")"

# ---------------------------------------------------------------- signals
# A recording's passes keep game time still, so with a script that never
# quits only the signal can end the run.
: > "$work/none.kin"
for sig in TERM INT; do
    rm -f "$cntrl"
    # A background job starts with SIGINT ignored, and a program keeps an
    # ignored interrupt ignored: the job gets the terminal's default back first.
    rm -f "$work/$sig.trace"
    KN_INPUT="$work/none.kin" KN_TRACE="$work/$sig.trace" python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' "$bin/kn" --tree "$work/demo" --mission demo.rcd > "$work/$sig.out" 2>&1 &
    knpid=$!
    # The signal goes to flight once its frame loop runs (the trace has a
    # line): a slow start (a sanitizer build on a loaded machine) takes
    # seconds, and a signal before the program sets its handlers is fatal.
    child=
    for _ in $(seq 1200); do
        child=$(pgrep -P "$knpid" -x flight)
        [ -n "$child" ] && [ -s "$work/$sig.trace" ] && break
        sleep 0.05
    done
    [ -n "$child" ] && kill -"$sig" "$child"
    ended=
    for _ in $(seq 300); do
        kill -0 "$knpid" 2> /dev/null || { ended=1; break; }
        sleep 0.1
    done
    if [ -z "$ended" ]; then
        fail "SIG$sig did not end the run"
        kill -KILL "$child" 2> /dev/null
    fi
    wait "$knpid"
    rc=$?
    knpid=
    [ "$rc" = 4 ] || fail "after SIG$sig kn exited with $rc: $(cat "$work/$sig.out")"
    grep -qxF "End kind: 0 (alive)" "$work/$sig.out" || fail "after SIG$sig no result was reported: $(cat "$work/$sig.out")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "loops end: all passed"
