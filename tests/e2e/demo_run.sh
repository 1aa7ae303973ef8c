#!/bin/bash
# The demo mission flown through the real start-up and frame loop, headless on
# the virtual clock: kn with no script of the user's own takes the tree's
# demo.kin, which quits after one minute of game time. flight ends with code
# 4 and leaves CNTRL.DAT as kn wrote it but for the result fields.
# Usage: demo_run.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_INPUT KN_FREEMEM DISPLAY WAYLAND_DISPLAY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
patch() { printf "$3" | dd of="$1" bs=1 seek=$(($2)) conv=notrunc status=none; }

. "$(dirname "$0")/tools/demo.sh"
demo_tree "$work/demo"
tree=$(cd "$work/demo" && pwd -P)

# ---------------------------------------------------------------- the default run
"$bin/kn" --tree "$work/demo" > "$work/kn.out" 2> "$work/kn.err"
rc=$?
[ "$rc" = 4 ] || fail "kn exited with $rc, expected 4: $(cat "$work/kn.out" "$work/kn.err")"
grep -qxF "kn: no display and no KN_INPUT: the input comes from $tree/bin/demo.kin" "$work/kn.out" ||
    fail "kn did not say where the input comes from: $(cat "$work/kn.out")"
grep -qxF "kn: flight exited with code 4 (the player quit)" "$work/kn.out" || fail "no quit line: $(cat "$work/kn.out")"
grep -qxF "End kind: 0 (alive)" "$work/kn.out" || fail "end kind: $(cat "$work/kn.out")"
grep -qxF "You quit the mission" "$work/kn.out" || fail "no plain result line: $(cat "$work/kn.out")"
grep -qxF "Enemy losses: none" "$work/kn.out" && grep -qxF "Own losses: none" "$work/kn.out" ||
    fail "losses: $(cat "$work/kn.out")"

cntrl="$work/demo/bin/CNTRL.DAT"
[ "$(stat -c %s "$cntrl")" = 3972 ] || fail "CNTRL.DAT is $(stat -c %s "$cntrl") bytes"
# The route of CAMP001 as a run that names the mission reads it from the
# mission file and writes it back (16 waypoints of 84 bytes at 0x6A8).
cp -a "$work/demo" "$work/named"
printf 'frame 1 quit\n' > "$work/named.kin"
KN_INPUT="$work/named.kin" "$bin/kn" --tree "$work/named" --mission CAMP001 > "$work/named.out" 2>&1
dd if="$work/named/bin/CNTRL.DAT" of="$work/route.bin" bs=1 skip=$((0x6A8)) count=1344 status=none
[ "$(od -An -tx4 -N4 "$work/route.bin" | tr -d ' ')" = 00000000 ] ||
    fail "the named run wrote back no route: $(cat "$work/named.out")"
# What kn wrote for CAMP001, basic model, weapon set 0, with the mission's
# route planned as a launcher does ...
head -c 3972 /dev/zero > "$work/want.dat"
patch "$work/want.dat" 0x000 'Player'
dd if="$work/route.bin" of="$work/want.dat" bs=1 seek=$((0x6A8)) conv=notrunc status=none
patch "$work/want.dat" 0xBF0 '\x01\x30\x00\x00'
patch "$work/want.dat" 0xBF8 '\x14\x00\x00\x00'
patch "$work/want.dat" 0xBFC '\x14\x00\x00\x00'
patch "$work/want.dat" 0xC08 'FLOWDATA'
patch "$work/want.dat" 0xC68 '\x01\x30\x00\x00'
patch "$work/want.dat" 0xCB8 'FLOWDATA'
# ... and the results: the hold flag is clear (result flag 1), the player
# quit on the pad in the landing zone (end kind 0), nobody fired (every group
# counter and the score 0), and the day's light was full (light flag 1).
patch "$work/want.dat" 0xEC4 '\x01\x00\x00\x00'
patch "$work/want.dat" 0xF54 '\x01\x00\x00\x00'
cmp "$work/want.dat" "$cntrl" || fail "CNTRL.DAT after the run differs (cmp above)"
[ ! -e "$work/demo/bin/kestrin.err" ] || [ ! -s "$work/demo/bin/kestrin.err" ] ||
    fail "the run logged errors: $(cat "$work/demo/bin/kestrin.err")"

# ---------------------------------------------------------------- the same through a script of the user's own
# Quitting at once: the first pass ends the run, with the same result.
printf 'frame 1 quit\n' > "$work/quick.kin"
KN_INPUT="$work/quick.kin" "$bin/kn" --tree "$work/demo" > "$work/quick.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "a quick quit exited with $rc: $(cat "$work/quick.out")"
grep -q "the input comes from" "$work/quick.out" && fail "kn replaced the user's KN_INPUT"
cmp -s "$work/want.dat" "$cntrl" || fail "CNTRL.DAT after a quick quit differs"

# ---------------------------------------------------------------- by identifier as by name
# Started, lifted off and on the autopilot: the run without --mission (as
# demo.sh starts it) and the one by the mission's number fly the route the
# run by name flies, frame for frame (without the route the autopilot heads
# south-west for the theatre's corner).
printf '%s\n' 'frame 10 key tap E' 'frame 230 key down LCtrl' '+1 key tap 9' '+1 key up LCtrl' \
    'frame 260 key down LShift' '+1 key tap A' '+1 key up LShift' 'frame 1200 quit' > "$work/route.kin"
for how in name:--mission=CAMP001 none: number:--mission=12289; do
    name=${how%%:*} args=${how#*:}
    rm -f "$work/route-$name.trace"
    KN_INPUT="$work/route.kin" KN_TRACE="$work/route-$name.trace" timeout 120 "$bin/kn" --tree "$work/demo" \
        ${args:+"${args%%=*}" "${args#*=}"} > "$work/route-$name.out" 2>&1
done
heading=$(awk '$1 == 1100 { print $6 }' "$work/route-name.trace")
awk -v h="$heading" 'BEGIN { exit !(h != "" && (h > 330 || h < 30)) }' ||
    fail "by name the autopilot heads ${heading:-nowhere} at frame 1100, not north for the route"
for name in none number; do
    cmp -s "$work/route-name.trace" "$work/route-$name.trace" ||
        fail "by $name the run flies another flight than by name (heading $(awk '$1 == 1100 { print $6 }' \
            "$work/route-$name.trace") at frame 1100, by name $heading): $(tail -3 "$work/route-$name.out")"
done

# ---------------------------------------------------------------- the world palette on screen
# A few frames dumped: their colour tables are the demo world's palette (the
# engine's, uploaded through the screen layer), not black.
printf 'frame 3 quit\n' > "$work/frames.kin"
mkdir -p "$work/frames"
KN_INPUT="$work/frames.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=1 "$bin/kn" --tree "$work/demo" \
    > "$work/frames.out" 2>&1 || true
frame=$(ls "$work/frames"/*.bmp 2>/dev/null | head -1)
if [ -z "$frame" ]; then
    fail "no frame was dumped: $(cat "$work/frames.out")"
else
    # The palette's non-zero levels (blue, green, red of 256 entries), its
    # entry 15 (the white) and 240 (the symbology green), blue first.
    read -r lit white green <<< "$(python3 - "$frame" "$(dirname "$0")/tools" << 'P'
import sys
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
pal = frame(sys.argv[1])[3]
print(sum(1 for c in pal for v in c if v), ",".join(map(str, pal[15])), ",".join(map(str, pal[240])))
P
)"
    [ "${lit:-0}" -gt 300 ] || fail "the dumped frame's palette is (nearly) black: ${lit:-no} non-zero levels"
    [ "$white" = 255,255,255 ] || fail "palette entry 15 is $white, not white"
    [ "$green" = 0,255,0 ] || fail "palette entry 240 is $green, not the symbology green"
fi

# ---------------------------------------------------------------- tutor on its first lesson
rm -f "$cntrl"
"$bin/kn" --tree "$work/demo" --tutor > "$work/tutor.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "tutor exited with $rc, expected 4: $(cat "$work/tutor.out")"
grep -qxF "kn: tutor NULL in $tree/bin" "$work/tutor.out" || fail "tutor was not started: $(cat "$work/tutor.out")"
grep -qxF "End kind: 0 (alive)" "$work/tutor.out" || fail "tutor's end kind: $(cat "$work/tutor.out")"
[ "$(stat -c %s "$cntrl")" = 3972 ] || fail "tutor left no CNTRL.DAT of 3972 bytes"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "demo run: all passed"
