#!/bin/bash
# The flight recorder through the real program on the demo mission. A
# developer run with "memtest" records a scripted CAMP001 flight: engines, the
# gun, a missile, an air strike call, a visit to the map that drags the
# route's second waypoint far to the east, lift-off, a little cyclic from the
# keys, then from a joystick on frames where nothing else changes, the pointer
# moved alone, and the autopilot, which turns for the moved waypoint; then the
# window is closed.
# The recording (data/record/lastmisn.rcd) is played back without flight
# input:
#   - the state trace of the playback is the recording's, line for line (so
#     the autopilot turns for the moved waypoint there too), and the control
#     block it writes is the recording's, with the moved route; at the end of
#     the recording the player is asked whether to fly on (N ends the mission);
#   - fast-forwarding (Ctrl+F) reaches the same frames with the same state;
#   - a pause held past the headless clock's two minutes for a wait plays on
#     where its script's next line is keyed to a frame;
#   - a recording cut short or with a corrupted command count plays its good
#     part identically and then ends through the question, which says the
#     recording is damaged there, and kestrin.err names the file and the
#     byte (a whole recording's end notes nothing);
#   - a recording whose header is cut short, or a missing one, or one made
#     by an earlier build (no flight model mark), stops the run with fatal
#     error 50 naming the file.
# Usage: recorder.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" recorder
demo="$work/demo"
rcd="$demo/data/record/lastmisn.rcd"
# The developer switch: only a developer run records.
sed -i 's/^FullOnFlightModel=0/FullOnFlightModel=1/' "$demo/bin/zq.ini"
grep -q '^FullOnFlightModel=1' "$demo/bin/zq.ini" || { echo "FAIL: the developer switch is not in zq.ini"; exit 1; }
# The launcher's control block, as every run below starts from it: CAMP001
# with its route, as kn leaves it without --mission (as demo.sh starts it):
# kn plans the mission's route into the block itself.
printf 'frame 1 quit\n' > "$work/quit.kin"
KN_INPUT="$work/quit.kin" "$bin/kn" --tree "$demo" > "$work/kn.out" 2>&1
cp "$demo/bin/CNTRL.DAT" "$work/launcher.dat"

# flight NAME ARGUMENT: runs flight in bin with $work/NAME.kin (play.kin when
# there is none); trace, output, control block and exit code (rc) kept under
# NAME.
flight() {
    [ -e "$work/$1.kin" ] || cp "$work/play.kin" "$work/$1.kin"
    cp "$work/launcher.dat" "$demo/bin/CNTRL.DAT"
    rm -f "$work/$1.trace" "$demo/bin/kestrin.err"
    (cd "$demo/bin" && KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" timeout 600 "$bin/flight" NULL "$2" \
        > "$work/$1.out" 2>&1)
    rc=$?
    cp "$demo/bin/CNTRL.DAT" "$work/$1.dat"
}

# ---------------------------------------------------------------- recording
cat > "$work/record.kin" <<'K'
frame 5    key tap E
frame 30   key down Space
+8         key up Space
+4         key tap Enter
+4         key down LCtrl
+0         key tap S
+0         key up LCtrl
+10        key tap F2
+10        key tap F1
+10        key down LShift
+1         key tap M
+1         key up LShift
+20        mouse move 211 223
+2         mouse down left
+2         mouse up left
+3         mouse move 251 203
+2         mouse down right
+2         mouse up right
+5         key tap Esc
frame 260  key down Equals
+80        key up Equals
+10        key down Up
+15        key up Up
+5         key down Right
+10        key up Right
+5         joy axis 0 20000
+8         joy axis 0 0
+4         joy axis 1 -16000
+6         joy axis 1 0
+3         mouse move 150 100
+5         key down LShift
+0         key tap A
+0         key up LShift
+150       quit
K
# The stick and the pointer alone move on some frames (no key with them):
# a joystick on the port, calibrated on its counts, centred from the start.
python3 - "$demo/bin/joycal.dat" <<'P'
import struct, sys
names = b"".join(("BUTTON %d" % i).encode().ljust(20, b"\0") for i in range(14))
data = struct.pack("<14i", *range(1, 15)) + names + struct.pack("<iiB i", 1, 1, 2, 336)
data += struct.pack("<12i", *([320, 20, 170] * 4)) + struct.pack("<3i", 0, 5, 1)
open(sys.argv[1], "wb").write(data)
P
sed -i '1i frame 1 joy axis 0 0\nframe 1 joy axis 1 0\nframe 1 joy axis 2 0\nframe 1 joy axis 3 0' "$work/record.kin"
flight record memtest
[ "$rc" = 4 ] || fail "the recording run exited with $rc: $(tail -5 "$work/record.out")"
[ -s "$rcd" ] || { echo "FAIL: no recording written"; exit 1; }
cp "$rcd" "$work/lastmisn.rcd"
frames=$(wc -l < "$work/record.trace")
[ "$frames" -ge 300 ] || fail "only $frames frames recorded"

python3 - "$work/lastmisn.rcd" "$work/launcher.dat" <<'P' || failures=$((failures + 1))
import struct, sys
b = open(sys.argv[1], "rb").read()
cntrl = open(sys.argv[2], "rb").read()
bad = []
head = 61 + 3972 + 4 + 44 + 32 + 12 + 409 + 96
if b[61:61 + 3972][:0x6A8] != cntrl[:0x6A8]: bad.append("the header's control block is not the launcher's")
texts = [b[head - 96 + 32 * i:head - 64 + 32 * i].split(b"\0")[0] for i in range(3)]
if b[head - 96 + 24:head - 64] != b"model 3\0": bad.append("flight model mark %r" % b[head - 96 + 24:head - 64])
if texts != [b"1.07F", b"Apr 20 1996", b"21:07:12"]: bad.append("build texts %r" % texts)
t0, rate = struct.unpack_from("<ii", b, head)
if t0 != 0: bad.append("header game time %d" % t0)
n = struct.unpack_from("<i", b, head + 8 + 3 + 20 + 12)[0]
if n != 0: bad.append("header command count %d" % n)
p = head + 8 + 3 + 20 + 12 + 4
kinds = {"short": 0, "full": 0, "map": 0, "dialog": 0}
last = -1
commands = set()
while p < len(b):
    w = struct.unpack_from("<i", b, p)[0]
    if w == -666: kinds["map"] += 1; p += 4 + 1344; continue
    if w == -777: kinds["dialog"] += 1; p += 8; continue
    if w >= 0x27100000:
        t = w - 0x27100000
        n = struct.unpack_from("<i", b, p + 4 + 4 + 3 + 20 + 12)[0]
        commands.update(b[p + 47:p + 47 + n])
        p += 47 + n; kinds["full"] += 1
    else:
        t = w; p += 11; kinds["short"] += 1
    if t < last: bad.append("time runs back at %d" % p)
    last = t
if p != len(b): bad.append("the records overrun the file")
if kinds["map"] != 1: bad.append("%d map records" % kinds["map"])
# A memtest run adds command 122 to every frame, so every frame is full.
if kinds["short"] != 0 or kinds["full"] == 0: bad.append("frames %r" % kinds)
# Every frame of a memtest run carries command 122; the gun, the missile,
# the strike, the map, the engines and the views were recorded.
for c in (21, 46, 47, 85, 28, 107, 108, 122):
    if c not in commands: bad.append("command %d never recorded" % c)
for x in bad: print("FAIL:", x)
sys.exit(1 if bad else 0)
P

# The route: the launcher's has four waypoints; the map visit dragged the
# second to view (172, 120) at zoom factor 1, and the recording's control
# block and its map record hold it there; the autopilot, last in the flight,
# heads for it (not for where it was).
python3 - "$work/launcher.dat" "$work/record.dat" "$work/lastmisn.rcd" "$work/record.trace" <<'P' || failures=$((failures + 1))
import math, struct, sys
bad = []
launcher, record, rcd = (open(f, "rb").read() for f in sys.argv[1:4])
def route(b, at):
    return [struct.unpack_from("<iii", b, at + 84 * i) for i in range(16)]
before, after = route(launcher, 0x6A8), route(record, 0x6A8)
if [w[0] for w in before[:5]] != [0, 0, 0, 0, -1]: bad.append("the launcher's route is %r" % before[:5])
moved = (int(172 / 0.296875 * 6144), int((1024 - 120 / 0.296875) * 6144))
if abs(after[1][1] - moved[0]) > 64 or abs(after[1][2] - moved[1]) > 64:
    bad.append("waypoint 2 at %r, not moved to %r" % (after[1][1:], moved))
if [after[i] for i in (0, 2, 3)] != [before[i] for i in (0, 2, 3)]: bad.append("other waypoints moved")
at = rcd.find(struct.pack("<i", -666))
if at < 0 or route(rcd, at + 4) != after: bad.append("the map record does not hold the moved route")
last = open(sys.argv[4]).read().split("\n")[-2].split()
x, y, heading = float(last[2]), float(last[3]), float(last[5])
def bearing(w): return math.degrees(math.atan2(w[1] - x, w[2] - y)) % 360
def off(a, b): return abs((a - b + 180) % 360 - 180)
if off(heading, bearing(after[1])) > 10 or off(heading, bearing(before[1])) < 20:
    bad.append("heading %.1f: not for the moved waypoint (%.1f) but the old one (%.1f)" %
               (heading, bearing(after[1]), bearing(before[1])))
for x in bad: print("FAIL:", x)
sys.exit(1 if bad else 0)
P

# ---------------------------------------------------------------- a disk that fills while recording
# The record folder on a small disk (root only) that something else fills
# while the flight is recorded: the recording stops where it was cut, the
# flight goes on to the script's quit unheld (as many frames as the whole
# recording run), the view names the file and the reason for some seconds,
# and kestrin.err says the same.
if mount -t tmpfs -o size=1200k tmpfs "$demo/data/record" 2> /dev/null; then
    cp "$work/launcher.dat" "$demo/bin/CNTRL.DAT"
    rm -f "$demo/bin/kestrin.err"
    mkdir -p "$work/full.frames"
    # The state trace through a small pipe holds the flight at its 60th
    # frame or so until the disk is full.
    mkfifo "$work/full.pipe"
    (cd "$demo/bin" && KN_INPUT="$work/record.kin" KN_TRACE="$work/full.pipe" KN_FRAMES="$work/full.frames" \
        KN_FRAME_EVERY=10 timeout 600 "$bin/flight" NULL memtest > "$work/full.out" 2>&1) &
    pid=$!
    timeout 600 python3 - "$work/full.pipe" "$work/full.trace" "$demo/data/record/filler" <<'P'
import fcntl, subprocess, sys
with open(sys.argv[1], "rb") as pipe, open(sys.argv[2], "wb") as out:
    fcntl.fcntl(pipe.fileno(), 1031, 4096)   # F_SETPIPE_SZ
    for n, line in enumerate(pipe):
        out.write(line)
        if n == 60:
            subprocess.run(["dd", "if=/dev/zero", "of=" + sys.argv[3], "bs=4k", "status=none"], stderr=subprocess.DEVNULL)
P
    wait "$pid"
    rc=$?
    rm -f "$demo/data/record/filler"
    umount "$demo/data/record"
    [ "$rc" = 4 ] || fail "full: the recording run exited with $rc: $(tail -3 "$work/full.out")"
    [ "$(wc -l < "$work/full.trace")" = "$frames" ] ||
        fail "full: $(wc -l < "$work/full.trace") frames flown, the whole recording run flew $frames"
    grep -qF 'Recording ..\data\record\lastmisn.rcd: No space left on device: the recording stops here' \
        "$demo/bin/kestrin.err" 2> /dev/null ||
        fail "full: kestrin.err does not name the file and the reason: $(cat "$demo/bin/kestrin.err" 2>&1)"
    shown=0
    for f in "$work"/full.frames/*.bmp; do
        for font in tinyfont std8; do
            python3 "$(dirname "$0")/tools/findtext.py" "$f" "$demo/data/fonts/$font.fnt" "NO SPACE LEFT ON DEVICE" \
                0 0 640 480 any | grep -q '^[0-9]' && shown=1
        done
        [ "$shown" = 1 ] && break
    done
    [ "$shown" = 1 ] || fail "full: no frame names the reason over the view"
else
    echo "recorder: the full-disk row skipped: no small file system can be mounted here"
fi

# ---------------------------------------------------------------- playback
# The trace without field 34, the count of frames presented: the
# playback's pane and boxes present frames of their own.
played() { awk '{ $34 = ""; print }' "$1"; }
# same NAME: the playback's trace is the recording's, line for line.
same() {
    cmp -s <(played "$work/record.trace") <(played "$work/$1.trace") ||
        fail "$1: the trace differs from the recording's: $(diff <(played "$work/record.trace") <(played "$work/$1.trace") | head -4)"
}

# Playback with no flight input; N at the end-of-recording question ends it.
printf 'wait key tap N\n' > "$work/play.kin"
cp "$work/lastmisn.rcd" "$rcd"
flight play lastmisn.rcd
[ "$rc" = 3 ] || fail "the playback exited with $rc: $(tail -5 "$work/play.out")"
same play
grep -s "is damaged" "$demo/bin/kestrin.err" && fail "the whole recording was taken for a damaged one"
cmp -s "$work/record.dat" "$work/play.dat" || fail "the playback's control block differs from the recording's"
cmp -s "$work/lastmisn.rcd" "$rcd" || fail "the playback changed the recording"

# The same from a path with a directory part and an upper-case extension,
# started by kn: it judges and names the losses by the mission the program
# wrote back, the recording's CAMP001, though it was given no mission file.
cp "$work/play.kin" "$work/upper.kin"
cp "$work/launcher.dat" "$demo/bin/CNTRL.DAT"
KN_INPUT="$work/upper.kin" KN_TRACE="$work/upper.trace" timeout 600 "$bin/kn" --tree "$demo" \
    --mission '..\somewhere\LASTMISN.RCD' > "$work/upper.out" 2>&1
rc=$?
[ "$rc" = 3 ] || fail "the upper-case playback exited with $rc: $(tail -5 "$work/upper.out")"
same upper
grep -q "^Mission failed: its objectives were not met" "$work/upper.out" ||
    fail "kn did not judge the recording's mission: $(tail -6 "$work/upper.out")"

# Fast-forward: Ctrl+F three times skips five seconds each.
cat > "$work/forward.kin" <<'K'
frame 20   key down LCtrl
+0         key tap F
+0         key up LCtrl
+5         key down LCtrl
+0         key tap F
+0         key up LCtrl
+5         key down LCtrl
+0         key tap F
+0         key up LCtrl
wait       key tap N
K
flight forward lastmisn.rcd
[ "$rc" = 3 ] || fail "the fast-forward playback exited with $rc: $(tail -5 "$work/forward.out")"
same forward
cmp -s "$work/record.dat" "$work/forward.dat" || fail "the fast-forward's control block differs from the recording's"

# Forward past the end: the question comes inside the fast-forward, and the
# trace and results are still the recording's.
{ for i in 1 2 3 4 5; do printf '+5 key down LCtrl\n+0 key tap F\n+0 key up LCtrl\n'; done
  printf 'wait key tap N\n'; } > "$work/past.kin"
flight past lastmisn.rcd
[ "$rc" = 3 ] || fail "forwarding past the end exited with $rc: $(tail -5 "$work/past.out")"
same past
cmp -s "$work/record.dat" "$work/past.dat" || fail "forwarding past the end changed the results"

# Pause (Ctrl+P) holds the picture with the pane; Ctrl+F then steps single
# frames; Ctrl+P again plays on. The pane and its clock are on the held
# picture, and the flight is still the recording's.
cat > "$work/pause.kin" <<'K'
frame 40   key down LCtrl
+0         key tap P
+0         key up LCtrl
+5         key down LCtrl
+0         key tap F
+0         key up LCtrl
+5         key down LCtrl
+0         key tap F
+0         key up LCtrl
+5         key down LCtrl
+0         key tap P
+0         key up LCtrl
wait       key tap N
K
mkdir -p "$work/frames"
KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 flight pause lastmisn.rcd
[ "$rc" = 3 ] || fail "the paused playback exited with $rc: $(tail -5 "$work/pause.out")"
same pause
python3 - "$work/frames" "$(dirname "$0")/tools" <<'P' || failures=$((failures + 1))
import glob, sys
sys.path.insert(0, sys.argv[2])
from bmpframe import rows
# The pane's face colour (palette entry 8) fills its rim at the bottom left.
bad = []
frames = sorted(glob.glob(sys.argv[1] + "/*.bmp"))
def pixel(path, x, y):
    return rows(path)[y][x]
if len(frames) < 60: bad.append("only %d frames saved" % len(frames))
else:
    held = [pixel(f, 6, 230) for f in frames[40:60]]
    if held.count(8) < len(held): bad.append("the pane is missing from the played frames: %r" % held)
for x in bad: print("FAIL:", x)
sys.exit(1 if bad else 0)
P

# The pause held past the headless clock's two minutes for a wait (8500
# retraces): the script's next line is keyed to a frame that the held
# picture's redraws bring, so the run goes on, and the "wait" after the line
# that ends the pause comes at the end-of-recording question, not at once.
printf '%s\n' 'frame 40 key down LCtrl' '+0 key tap P' '+0 key up LCtrl' '+8500 key down LCtrl' '+0 key tap P' \
    '+0 key up LCtrl' 'wait key tap N' > "$work/held.kin"
flight held lastmisn.rcd
[ "$rc" = 3 ] || fail "the playback paused for two minutes exited with $rc: $(tail -5 "$work/held.out")"
same held

# ---------------------------------------------------------------- malformed recordings
# good_frames FILE: the frames a recording holds before its first record that
# is cut short or out of range (a command count outside 0..152, a game time
# that runs back or leaps more than five seconds ahead): those a playback can
# play. How many there are depends on the recording, not on a fixed figure:
# the frames before the map visit vary with the mission's load.
good_frames() {
    python3 - "$1" <<'P'
import struct, sys
b = open(sys.argv[1], "rb").read()
p = 61 + 3972 + 4 + 44 + 32 + 12 + 409 + 96 + 8 + 3 + 20 + 12 + 4
good = 0
last = 0
while p + 4 <= len(b):
    w = struct.unpack_from("<i", b, p)[0]
    t = w
    if w == -666: size = 4 + 1344
    elif w == -777: size = 8
    elif w >= 0x27100000:
        if p + 47 > len(b): break
        n = struct.unpack_from("<i", b, p + 43)[0]
        if not 0 <= n <= 152: break
        size = 47 + n
        t = w - 0x27100000
    else: size = 11
    if p + size > len(b): break
    if w not in (-666, -777):
        if t < last or t - last > 5 << 16: break
        last = t
        good += 1
    p += size
print(good)
P
}

# damage_time OUT WHAT: the recording with the game time of the first frame
# after the map record damaged: "max" the largest word a frame can hold
# (22768 s, a wait of hours at recorded speed), "zero" reset to 0, "back"
# one tick before the frame ahead of it, "leap" six seconds ahead of it.
damage_time() {
    python3 - "$work/lastmisn.rcd" "$1" "$2" <<'P'
import struct, sys
b = bytearray(open(sys.argv[1], "rb").read())
what = sys.argv[3]
p = 61 + 3972 + 4 + 44 + 32 + 12 + 409 + 96 + 8 + 3 + 20 + 12 + 4
seen_map = False
last = 0
while p < len(b):
    w = struct.unpack_from("<i", b, p)[0]
    if w == -666: seen_map = True; p += 4 + 1344; continue
    if w == -777: p += 8; continue
    full = w >= 0x27100000
    t = w - 0x27100000 if full else w
    if seen_map:
        new = {"max": 0x7FFFFFFF - 0x27100000, "zero": 0, "back": last - 1, "leap": last + (6 << 16)}[what]
        struct.pack_into("<i", b, p, new + 0x27100000 if full else new)
        break
    last = t
    p += 47 + struct.unpack_from("<i", b, p + 43)[0] if full else 11
open(sys.argv[2], "wb").write(b)
P
}

# prefix NAME GOOD: the playback ended through the question (exit 3), played
# the GOOD frames the broken recording holds, and every line of its trace
# but its last (the frame flown after the recording broke off) is the
# recording's.
prefix() {
    [ "$rc" = 3 ] || { fail "$1: exited with $rc: $(tail -5 "$work/$1.out")"; return; }
    local n
    n=$(($(wc -l < "$work/$1.trace") - 1))
    [ "$2" -ge 20 ] && [ "$2" -lt "$frames" ] || fail "$1: the broken recording holds $2 good frames of $frames"
    [ "$n" = "$2" ] || fail "$1: played $n frames of the $2 good ones"
    cmp -s <(played "$work/record.trace" | head -n "$n") <(played "$work/$1.trace" | head -n "$n") ||
        fail "$1: the good part played differently"
    grep -q "^Recording ..\\\\data\\\\record\\\\lastmisn.rcd is damaged at byte [0-9]* of [0-9]*: the playback ends there" \
        "$demo/bin/kestrin.err" 2> /dev/null || fail "$1: kestrin.err does not say where the recording broke off"
}

# Cut about two thirds in, inside a record (a cut on a record's boundary
# would leave a whole, shorter recording).
size=$(stat -c %s "$work/lastmisn.rcd")
cut=$(python3 - "$work/lastmisn.rcd" $((size * 2 / 3 + 5)) <<'P'
import struct, sys
b = open(sys.argv[1], "rb").read()
cut = int(sys.argv[2])
p = 61 + 3972 + 4 + 44 + 32 + 12 + 409 + 96 + 8 + 3 + 20 + 12 + 4
while p + 4 <= len(b) and p < cut:
    w = struct.unpack_from("<i", b, p)[0]
    if w == -666: p += 4 + 1344
    elif w == -777: p += 8
    elif w >= 0x27100000: p += 47 + struct.unpack_from("<i", b, p + 43)[0]
    else: p += 11
print(cut + 1 if p == cut else cut)
P
)
head -c "$cut" "$work/lastmisn.rcd" > "$rcd"
flight cut lastmisn.rcd
prefix cut "$(good_frames "$rcd")"

# The first full frame after the map record with its command count set to 200.
python3 - "$work/lastmisn.rcd" "$rcd" <<'P'
import struct, sys
b = bytearray(open(sys.argv[1], "rb").read())
p = 61 + 3972 + 4 + 44 + 32 + 12 + 409 + 96 + 8 + 3 + 20 + 12 + 4
seen_map = False
while p < len(b):
    w = struct.unpack_from("<i", b, p)[0]
    if w == -666: seen_map = True; p += 4 + 1344; continue
    if w == -777: p += 8; continue
    if w >= 0x27100000:
        if seen_map:
            struct.pack_into("<i", b, p + 43, 200)
            break
        p += 47 + struct.unpack_from("<i", b, p + 43)[0]
    else:
        p += 11
open(sys.argv[2], "wb").write(b)
P
flight count lastmisn.rcd
prefix count "$(good_frames "$rcd")"

# Damaged frame times end playback through the same question, at once: the
# good part plays as recorded and nothing waits for the damaged time.
for what in max zero back leap; do
    damage_time "$rcd" "$what"
    flight "time-$what" lastmisn.rcd
    prefix "time-$what" "$(good_frames "$rcd")"
done

# A recording made before the flight model carried its remainders (no mark
# after the version text) would replay a different flight: it is refused in
# words, naming the file, and nothing is flown.
python3 - "$work/lastmisn.rcd" "$rcd" <<'P'
import sys
b = bytearray(open(sys.argv[1], "rb").read())
at = 61 + 3972 + 4 + 44 + 32 + 12 + 409
b[at + 24:at + 32] = bytes(8)
open(sys.argv[2], "wb").write(b)
P
flight older lastmisn.rcd
[ "$rc" = 1 ] || fail "a recording of an earlier build exited with $rc"
grep -q 'lastmisn.rcd' "$work/older.out" && grep -q 'recorded by an earlier build of version 1.07F' "$work/older.out" ||
    fail "a recording of an earlier build was not refused in words: $(tail -3 "$work/older.out")"
[ -s "$work/older.trace" ] && fail "a recording of an earlier build was flown: $(wc -l < "$work/older.trace") frames"

# A header cut short, and no recording at all: fatal 50 with the path.
head -c 3000 "$work/lastmisn.rcd" > "$rcd"
flight header lastmisn.rcd
[ "$rc" = 1 ] || fail "a cut header exited with $rc"
grep -qi 'lastmisn.rcd' "$work/header.out" || fail "a cut header did not name the file: $(tail -3 "$work/header.out")"
# A recording far larger than an hour of frames can make (the recording with
# 2 GB of nothing after it) is refused by name, not read into memory; a link
# to /dev/zero is refused as no plain file. Neither is flown.
for how in sparse zero; do
    rm -f "$rcd"
    case "$how" in
        sparse) cp "$work/lastmisn.rcd" "$rcd" && truncate -s 2G "$rcd" ;;
        zero) ln -s /dev/zero "$rcd" ;;
    esac
    flight "huge-$how" lastmisn.rcd
    [ "$rc" = 1 ] || fail "a recording, $how: exited with $rc: $(tail -3 "$work/huge-$how.out")"
    words='lastmisn.rcd: 2147483648 bytes, more than the [0-9]* bytes a recording can hold (the file is damaged)'
    [ "$how" = zero ] && words='lastmisn.rcd (not a plain file)'
    grep -q "$words" "$work/huge-$how.out" || fail "a recording, $how: not refused in words: $(tail -3 "$work/huge-$how.out")"
    [ -s "$work/huge-$how.trace" ] && fail "a recording, $how: flown for $(wc -l < "$work/huge-$how.trace") frames"
done
rm -f "$rcd"
flight missing lastmisn.rcd
[ "$rc" = 1 ] || fail "a missing recording exited with $rc"
grep -qi 'lastmisn.rcd' "$work/missing.out" || fail "a missing recording was not named: $(tail -3 "$work/missing.out")"

# A recording that cannot be made (the record folder is a file here) names
# the file and the reason on the text screen and in kestrin.err, and the
# flight goes on unrecorded.
rm -rf "$demo/data/record" && : > "$demo/data/record"
printf 'frame 5 quit\n' > "$work/norecord.kin"
flight norecord memtest
[ "$rc" = 4 ] || fail "a recording that cannot be made: exited with $rc: $(tail -5 "$work/norecord.out")"
grep -qaF -- '- ..\data\record\lastmisn.rcd: Not a directory.' "$work/norecord.out" ||
    fail "a recording that cannot be made: the screen does not name the file and the reason: $(tail -5 "$work/norecord.out")"
grep -qxF 'Recording ..\data\record\lastmisn.rcd: Not a directory: the flight is not recorded' "$demo/bin/kestrin.err" ||
    fail "a recording that cannot be made: kestrin.err does not say why: $(cat "$demo/bin/kestrin.err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "recorder: all passed"
