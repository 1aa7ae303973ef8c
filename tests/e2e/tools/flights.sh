# Sourced by the end-to-end scripts that fly the demo tree headless and judge
# the frames (after headless.sh, whose bin, work and fail() they use).

# screen_size TREE W H: the tree's zq.ini selects a screen of W x H.
screen_size() {
    sed -i "s/^XResVideoMode=.*/XResVideoMode=$2/; s/^YResVideoMode=.*/YResVideoMode=$3/" "$1/bin/zq.ini"
}

# fly_frames [--limit SECONDS] NAME KIN EVERY KN-ARGS...: one flight of kn
# (KN-ARGS name the tree and the mission) with the input script KIN, every
# EVERY-th frame dumped in $work/NAME, kn's output in $work/NAME.out. A run
# that does not end as the script's quit does (exit code 4), or that takes
# longer than SECONDS (120 unless given), fails.
fly_frames() {
    local limit=120
    [ "$1" = --limit ] && { limit=$2; shift 2; }
    local name=$1 kin=$2 every=$3
    shift 3
    mkdir -p "$work/$name"
    KN_INPUT="$kin" KN_FRAMES="$work/$name" KN_FRAME_EVERY="$every" timeout "$limit" "$bin/kn" "$@" \
        > "$work/$name.out" 2>&1
    local rc=$?
    [ "$rc" = 4 ] || fail "$name: kn exited with $rc: $(tail -3 "$work/$name.out")"
}

# fly_sizes PREFIX KIN EVERY KN-ARGS...: fly_frames at 320x240 and at
# 640x480 (the tree $work/demo's screen set to each), into $work/PREFIX320x240
# and $work/PREFIX640x480.
fly_sizes() {
    local prefix=$1 s
    shift
    for s in 320x240 640x480; do
        screen_size "$work/demo" "${s%x*}" "${s#*x}"
        fly_frames "$prefix$s" "$@"
    done
}

# fly_trace NAME: the demo tree's own mission flown with the input script
# $work/NAME.kin; the trace in $work/NAME.trace, kn's output in $work/NAME.out
# and its exit code in rc.
fly_trace() {
    rm -f "$work/$1.trace"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" timeout 120 "$bin/kn" --tree "$work/demo" > "$work/$1.out" 2>&1
    rc=$?
}

# take_off_kin [LIFT DIGIT ROUTE]: the input lines that lift the helicopter
# off on the collective of Ctrl+DIGIT at frame LIFT (the engines started
# before) and give it to the autopilot on its route (Shift+A) at frame ROUTE;
# by default 90 % at frame 400 and the autopilot at 700.
take_off_kin() {
    printf '%s\n' "frame ${1:-400} key down LCtrl" "+1 key tap ${2:-9}" "+1 key up LCtrl" \
        "frame ${3:-700} key down LShift" "+1 key tap A" "+1 key up LShift"
}

# no_model TREE MODEL WRECK: the appearance entry that names MODEL and then
# WRECK names the model "NONE" instead (the wreck's name takes up the freed
# bytes, so the entry keeps its length); fails when the tree's appr.iff does
# not hold that entry once.
no_model() {
    local appr
    appr=$(find "$1" -iname appr.iff | head -1)
    python3 - "$appr" "$2" "$3" << 'P' || fail "the entry of $2 was not found in appr.iff"
import sys
path, model, wreck = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
b = open(path, "rb").read()
old = model + b"\0" + wreck + b"\0"
assert len(model) >= 4 and b.count(old) == 1
open(path, "wb").write(b.replace(old, b"NONE\0" + wreck + b"X" * (len(model) - 4) + b"\0"))
P
}

# fly_switches NAME "SWITCH ..." KIN [MISSION [ARG ...]]: the mission (CAMP001
# unless named, with kn's further arguments) flown with only these switches of
# the demo tree's zq.ini on (the others as the tree had them before the first
# such flight) and the input lines KIN; the trace in $work/NAME.trace.
fly_switches() {
    local ini="$work/demo/bin/zq.ini" s
    [ -f "$work/zq.ini.orig" ] || cp "$ini" "$work/zq.ini.orig"
    cp "$work/zq.ini.orig" "$ini"
    for s in $2; do
        grep -q "^$s=" "$ini" || fail "$1: no switch $s in zq.ini"
        sed -i "s/^$s=.*/$s=1/" "$ini"
    done
    printf '%s\n' "$3" > "$work/$1.kin"
    rm -f "$work/$1.trace"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" timeout 120 "$bin/kn" --tree "$work/demo" --mission "${4:-CAMP001}" \
        "${@:5}" > "$work/$1.out" 2>&1
    [ -s "$work/$1.trace" ] || fail "$1: no trace: $(cat "$work/$1.out")"
}

# stinger_hover_kin: the input lines of CAMP002 (--loadout 9) that bring the
# helicopter to a low hover over the pad with the Stingers ready in the TADS
# view: engines, 90 % collective, the hover hold, master arm, the Stingers
# (two station steps), the TADS view at frame 400.
stinger_hover_kin() {
    printf '%s\n' "frame 5 key tap E" "frame 270 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" "frame 320 key tap H" \
        "frame 340 key tap M" "frame 360 key tap W" "frame 380 key tap W" "frame 400 key tap F3"
}

# stinger_kill_kin LINES: the input lines of CAMP002 (--loadout 9) in which
# a gunship is brought down from a low hover over the pad (stinger_hover_kin);
# LINES (each a line, printf's escapes taken) at frame 660, then a Stinger
# every 3 s from about 2 km (the kill at trace frame 1006); the quit at frame
# 1180, after the 5 s kill view.
stinger_kill_kin() {
    stinger_hover_kin
    printf "%b\n" "$1"
    printf 'frame %s key tap Enter\n' 690 750 810 870
    echo "frame 1180 quit"
}

# jet_run TREE EAST NORTH HEIGHT HEADING [PITCH ROLL]: the tree's CAMP002
# without its gunships (they never come) and with its jet 25 s in at EAST and
# NORTH metres from the player's start and HEIGHT metres up, on HEADING
# degrees, pitched (positive nose down) and rolled (positive right wing down)
# as given: it flies straight and level along its heading at 190 m/s, whatever
# its attitude, at its clearance over the ground.
jet_run() {
    python3 - "$(find "$1" -iname CAMP002.IFF | head -1)" "${@:2}" << 'P' || fail "no jet or gunships in CAMP002.IFF"
import struct, sys
path = sys.argv[1]
east, north, height, heading, pitch, roll = (float(v) for v in (sys.argv[2:8] + ["0", "0"])[:6])
b = bytearray(open(path, "rb").read())
x, y = struct.unpack_from("<ii", b, b.index(b"PLYA") + 9)
at = b.index(b"JPLN") + 9   # type, then x y z and the heading, pitch and roll
angles = [round((a + 180) % 360 - 180) * 65536 for a in (heading, pitch, roll)]
struct.pack_into("<6i", b, at, x + round(east * 128), y + round(north * 128), round(height * 128), *angles)
for name, when in ((b"Frogfoot\0", 25), (b"Viper 1\0", 30000), (b"Viper 2\0", 30000)):
    struct.pack_into("<i", b, b.index(name, at if name == b"Frogfoot\0" else 0) + len(name), when << 16)
open(path, "wb").write(bytes(b))
P
}

# smoke_trees: copies of the tree $work/demo in $work/clear and $work/grey
# whose smoke mappings leave the background or copy their greys
# (smokemaps.py), for judging smoke's density on the same flight.
smoke_trees() {
    local t
    for t in clear grey; do
        cp -r "$work/demo" "$work/$t"
        timeout 60 python3 "$(dirname "${BASH_SOURCE[0]}")/smokemaps.py" "$(find "$work/$t" -iname demo.mdf | head -1)" \
            "$t" || fail "$t: the smoke mappings were not found"
    done
}

# dump_light TREE LEVEL [METRES]: $work/TREE's CAMP003 made to start the
# player 600 m (or METRES) south of the fuel dump facing it with the engines
# running, the SAM site 20 km east, and the light held at darkness LEVEL
# (the dusk's step time made a million seconds). dump_kill_kin: the lift
# into the hover, the radar's Hellfire at the dump (the kill about frame
# 372, the death camera's view to 472) and the quit at frame 600.
dump_light() {
    local iff
    iff=$(find "$work/$1" -iname CAMP003.IFF | head -1)
    timeout 60 python3 - "$iff" "$2" "${3:-600}" << 'Q' || fail "$1: CAMP003.IFF not as expected"
import struct, sys
path, level, metres = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
b = bytearray(open(path, "rb").read())
x, y = struct.unpack_from("<ii", b, b.index(b"IGOB") + 9)   # the dump: type, then x y z
for chunk in (b"PLYA", b"PLYL"):
    at = b.index(chunk) + 9
    struct.pack_into("<iiii", b, at, x, y - metres * 128, -1, 0)
at = b.index(b"SGOB") + 9
if struct.unpack_from("<i", b, at)[0] < x + 10000 * 128:
    struct.pack_into("<i", b, at, struct.unpack_from("<i", b, at)[0] + 20000 * 128)
b[b.index(b"THEATRE\0", b.index(b"GMST")) + 8] = 1   # the engines' flag
at = b.index(b"ENVI") + 28   # after the wind and gravity: the sky, darkness, greying, darkness's step time
assert b[at] == 3
b[at + 1] = level
struct.pack_into("<i", b, at + 3, 1000000)
open(path, "wb").write(bytes(b))
Q
}
dump_kill_kin() {
    printf '%s\n' "frame 240 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" "frame 290 key tap H" "frame 300 key tap M" \
        "frame 310 key down LCtrl" "+1 key tap R" "+1 key up LCtrl" "frame 330 key tap Enter" "frame 600 quit"
}

# dump_fly NAME TREE LEVEL METRES EVERY: the dump's kill (dump_kill_kin) in
# $work/TREE made by dump_light TREE LEVEL METRES; every EVERY-th frame in
# $work/NAME, the trace in $work/NAME.trace.
dump_fly() {
    dump_light "$2" "$3" "$4"
    rm -rf "$work/$1" "$work/$1.trace"
    mkdir "$work/$1"
    dump_kill_kin > "$work/$1.kin"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" KN_FRAMES="$work/$1" KN_FRAME_EVERY="$5" timeout 120 \
        "$bin/kn" --tree "$work/$2" --mission CAMP003 --variant radar > "$work/$1.out" 2>&1
    local rc=$?
    [ "$rc" = 4 ] || fail "$1: kn exited with $rc: $(tail -3 "$work/$1.out")"
}
