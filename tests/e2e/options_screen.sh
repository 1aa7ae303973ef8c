#!/bin/bash
# The options screen as a player uses it, headless on the demo tree with
# scripted keys and clicks: Esc opens it from the flight; the video page's
# brightness slider changes the shown palette at once and ACCEPT writes the
# setting to both settings files; CANCEL leaves both files byte for byte as
# they were, and so does ACCEPT on a page where nothing was moved; a key binding through a conflict box is saved as a key map; a
# check box turns over with each click; and
# without onetime.dat the first-run screen opens on the joystick page and
# leaves joycal.dat and onetime.dat; a backup for CANCEL that cannot be made
# is told; a pair that cannot be saved whole is not saved at all. Scratch
# files never stay behind.
# Usage: options_screen.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-options-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_INPUT KN_FREEMEM DISPLAY WAYLAND_DISPLAY KN_FRAMES

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "$0")/tools/demo.sh"
demo_tree "$work/demo"
cp -r "$work/demo" "$work/clean"
tree="$work/demo/bin"

# Places on the 640x480 screen: top-page items (VIDEO, KEYS) centred at x 320,
# item rows of the other pages from y 100 ten pixels apart, the ACCEPT and
# CANCEL boxes.
click() { printf 'wait mouse move %s %s\nwait mouse down left\nwait mouse up left\n' "$1" "$2"; }
accept_click() { printf 'wait mouse move 220 410\nwait mouse down left\nwait mouse up left\n'; }
cancel_click() { printf 'wait mouse move 420 410\nwait mouse down left\nwait mouse up left\n'; }
open_options() { printf 'frame 5 key down Esc\n+1 key up Esc\n'; }
# The last click leaves the screen; the flight then runs on until the quit.
leave() { printf 'wait mouse move %s 410\nwait mouse down left\nframe 400 mouse up left\nframe 420 quit\n' "$1"; }

run() {   # run <name> <script>
    printf '%s' "$2" > "$work/$1.kin"
    mkdir -p "$work/$1.frames"
    KN_INPUT="$work/$1.kin" KN_FRAMES="$work/$1.frames" KN_FRAME_EVERY=1 timeout 120 "$bin/kn" --tree "$work/demo" \
        > "$work/$1.out" 2>&1
    echo $?
}

key() { grep -m1 "^$2=" "$tree/$1" | tr -d '\r' | cut -d= -f2; }
# The palette of a saved frame (BMP, 1078-byte header with 256 entries).
palette() { dd if="$1" bs=1 skip=54 count=1024 status=none | md5sum | cut -d' ' -f1; }
no_scratch() {
    for f in temp.kmp orig.kmp 'zq.$00' 'tut.$00' 'zq.$02' 'tut.$02' 'zq.$07' 'tut.$07' 'zq.$10' 'tut.$10'; do
        [ ! -e "$tree/$f" ] || fail "$1: $f was left behind"
    done
}

# ---------------------------------------------------------------- (a) brightness, ACCEPT
script="$(open_options)
$(click 320 128)
$(click 400 104)
wait key down Enter
wait key up Enter
$(leave 220)
"
rc=$(run a "$script")
[ "$rc" = 4 ] || fail "(a) kn exited with $rc: $(tail -3 "$work/a.out")"
zq=$(key zq.ini GammaCorrection)
tut=$(key tut.ini GammaCorrection)
[ -n "$zq" ] && [ "$zq" != 0 ] || fail "(a) zq.ini GammaCorrection is '$zq'"
[ "$zq" = "$tut" ] || fail "(a) zq.ini says $zq, tut.ini $tut"
# Frames of the options screen are 640x480; the slider changed their palette.
big=$(find "$work/a.frames" -name '*.bmp' -size +300k | sort)
first=$(echo "$big" | head -1)
last=$(echo "$big" | tail -1)
[ -n "$first" ] || fail "(a) no 640x480 frame of the options screen was shown"
[ -n "$first" ] && [ "$(palette "$first")" != "$(palette "$last")" ] || fail "(a) the palette did not change with the slider"
no_scratch "(a)"

# ---------------------------------------------------------------- (b) the same with CANCEL
cp "$tree/zq.ini" "$work/zq.before"
cp "$tree/tut.ini" "$work/tut.before"
script="$(open_options)
$(click 320 128)
$(click 380 104)
$(cancel_click)
$(leave 420)
"
rc=$(run b "$script")
[ "$rc" = 4 ] || fail "(b) kn exited with $rc: $(tail -3 "$work/b.out")"
cmp -s "$work/zq.before" "$tree/zq.ini" || fail "(b) CANCEL changed zq.ini"
cmp -s "$work/tut.before" "$tree/tut.ini" || fail "(b) CANCEL changed tut.ini"
no_scratch "(b)"

# ---------------------------------------------------------------- (c) F5 for the first flight key, saved as map 3
# F5 already selects a view: the conflict box is answered with its first
# button (Enter), which binds the key anyway.
script="$(open_options)
$(click 320 232)
$(click 200 104)
$(click 200 104)
wait key down F5
idle key up F5
wait key tap Enter
$(accept_click)
$(click 200 164)
$(click 200 134)
wait key tap Enter
$(accept_click)
$(accept_click)
$(leave 220)
"
rc=$(run c "$script")
[ "$rc" = 4 ] || fail "(c) kn exited with $rc: $(tail -3 "$work/c.out")"
map="$tree/keymap03.kmp"
if [ -f "$map" ]; then
    [ "$(stat -c %s "$map")" = 6688 ] || fail "(c) keymap03.kmp is $(stat -c %s "$map") bytes"
    [ "$(od -An -tx1 -N2 "$map" | tr -d ' ')" = 3f00 ] || fail "(c) command 0 is not on F5: $(od -An -tx1 -N2 "$map")"
else
    fail "(c) no keymap03.kmp was saved"
fi
[ "$(key zq.ini LoadKeyMap)" = 3 ] || fail "(c) zq.ini LoadKeyMap is $(key zq.ini LoadKeyMap)"
[ "$(key tut.ini LoadKeyMap)" = 3 ] || fail "(c) tut.ini LoadKeyMap is $(key tut.ini LoadKeyMap)"
no_scratch "(c)"

# ---------------------------------------------------------------- (d) the sound page's check boxes
# Each click on a check box turns it over: WEAPON SOUNDS clicked twice stays
# ticked, RADIO SPEECH clicked once and CO-PILOT SPEECH three times end
# unticked, WARNING VOICE not clicked stays ticked; ACCEPT writes what the
# boxes show to the program's own settings file. (The demo starts with all
# four ticked.)
for k in WeaponSFXOn RadioSpeechOn CPGSpeechOn BettySpeechOn; do
    [ "$(key zq.ini $k)" = 1 ] || fail "(d) zq.ini $k is $(key zq.ini $k) before the clicks"
done
script="$(open_options)
$(click 320 154)
$(click 200 184)
$(click 200 184)
$(click 200 194)
$(click 200 204)
$(click 200 204)
$(click 200 204)
wait key down Enter
wait key up Enter
$(leave 220)
"
rc=$(run d "$script")
[ "$rc" = 4 ] || fail "(d) kn exited with $rc: $(tail -3 "$work/d.out")"
got="$(key zq.ini WeaponSFXOn) $(key zq.ini RadioSpeechOn) $(key zq.ini CPGSpeechOn) $(key zq.ini BettySpeechOn)"
[ "$got" = "1 0 0 1" ] || fail "(d) zq.ini: weapon sounds, radio, co-pilot, warning voice are '$got', not '1 0 0 1'"
no_scratch "(d)"

# ---------------------------------------------------------------- (e) ACCEPT with nothing moved
# The video, sound and game play pages each opened and accepted without a
# change leave both settings files byte for byte as they were (the demo's
# full effects and speech volumes, 127, lie between the sliders' tenths; its
# 150 objects above the OBJECTS slider's top tenth). tut.ini's view distance,
# terrain and objects differ from the flight's, and the video page's graphics
# page leaves them so.
rm -rf "$work/demo"
cp -r "$work/clean" "$work/demo"
sed -i 's/^FarClip=.*/FarClip=250000/; s/^MeshDetail=.*/MeshDetail=3/; s/^MaxBitmaps=.*/MaxBitmaps=60/' "$tree/tut.ini"
grep -q '^FarClip=250000' "$tree/tut.ini" || fail "(e) tut.ini has no FarClip to set"
cp "$tree/zq.ini" "$work/zq.before"
cp "$tree/tut.ini" "$work/tut.before"
script="$(open_options)
$(click 320 128)
wait key down Enter
wait key up Enter
$(click 320 154)
wait key down Enter
wait key up Enter
$(click 320 206)
wait key down Enter
wait key up Enter
$(leave 220)
"
rc=$(run e "$script")
[ "$rc" = 4 ] || fail "(e) kn exited with $rc: $(tail -3 "$work/e.out")"
cmp -s "$work/zq.before" "$tree/zq.ini" || fail "(e) ACCEPT with nothing moved changed zq.ini: $(diff "$work/zq.before" "$tree/zq.ini" | tr '\n' ' ')"
cmp -s "$work/tut.before" "$tree/tut.ini" || fail "(e) ACCEPT with nothing moved changed tut.ini: $(diff "$work/tut.before" "$tree/tut.ini" | tr '\n' ' ')"
no_scratch "(e)"

# ---------------------------------------------------------------- (g) the first run
# No stick is on the port: choosing STICK WITH HAT brings a box that says
# so (answered with O); the kind is stored, and at the next start, with a
# stick at rest on the port, the stick holds nothing: Ctrl+9 lifts her off
# level, with no drift.
rm -rf "$work/demo"
cp -r "$work/clean" "$work/demo"
rm "$tree/onetime.dat"
script="$(click 200 135)
wait key tap O
$(click 200 185)
$(leave 220)
"
rc=$(run g "$script")
[ "$rc" = 4 ] || fail "(g) kn exited with $rc: $(tail -3 "$work/g.out")"
told=none
for f in $(find "$work/g.frames" -name '*.bmp' -size +300k | sort | head -20); do
    told=$(python3 "$(dirname "$0")/tools/findtext.py" "$f" "$work/demo/data/fonts/std8.fnt" "No joystick answers" \
        80 140 560 340 any)
    [ "$told" != none ] && break
done
[ "$told" != none ] || fail "(g) STICK WITH HAT chosen with no stick on the port: no box said so"
printf 'frame 1 joy axis 0 0\n+0 joy axis 1 0\n+0 joy axis 2 0\n+0 joy axis 3 0\nframe 5 key tap E\nframe 260 key down LCtrl\n+1 key tap 9\n+1 key up LCtrl\nframe 560 quit\n' \
    > "$work/g2.kin"
KN_INPUT="$work/g2.kin" KN_TRACE="$work/g2.trace" timeout 120 "$bin/kn" --tree "$work/demo" > "$work/g2.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "(g) the next start exited with $rc: $(tail -3 "$work/g2.out")"
# Drift: the ground track from the first frame to the last (128 units a
# metre), less than 5 m; a stick read off its centre drifts at 19 knots.
awk 'NR == 1 { x = $3; y = $4 } { r = $8 < 0 ? -$8 : $8; if (r > m) m = r }
     END { d = sqrt(($3 - x) ^ 2 + ($4 - y) ^ 2); exit !($11 >= 0.85 && $13 == 0 && m < 1 && d < 640) }' "$work/g2.trace" ||
    fail "(g) the stick at rest with the stored kind: Ctrl+9 did not lift her off level and still: $(tail -1 "$work/g2.trace")"
[ -f "$tree/onetime.dat" ] && [ ! -s "$tree/onetime.dat" ] || fail "(g) no empty onetime.dat"
if [ -f "$tree/joycal.dat" ]; then
    [ "$(stat -c %s "$tree/joycal.dat")" = 409 ] || fail "(g) joycal.dat is $(stat -c %s "$tree/joycal.dat") bytes"
else
    fail "(g) no joycal.dat"
fi
no_scratch "(g)"

# ---------------------------------------------------------------- (h) no room for the backups
# Past the file-size limit (CNTRL.DAT still fits, the key map does not) the
# screen cannot back up the key map for CANCEL: the player is told in a box
# (answered with Enter) and the error log says so; CANCEL then leaves the
# settings as they were and the flight goes on to its quit.
cp "$tree/zq.ini" "$work/zq.before"
script="$(open_options)
wait key tap Enter
$(click 320 128)
$(click 380 104)
$(cancel_click)
$(leave 420)
"
printf '%s' "$script" > "$work/h.kin"
rc=$(ulimit -f 4 && KN_INPUT="$work/h.kin" timeout 120 "$bin/kn" --tree "$work/demo" > "$work/h.out" 2>&1; echo $?)
[ "$rc" = 4 ] || fail "(h) kn exited with $rc: $(tail -3 "$work/h.out")"
grep -q "could not back up the key map to orig.kmp" "$tree/kestrin.err" 2> /dev/null ||
    fail "(h) the failed backup is not in kestrin.err: $(cat "$tree/kestrin.err" 2>&1)"
cmp -s "$work/zq.before" "$tree/zq.ini" || fail "(h) CANCEL changed zq.ini"
no_scratch "(h)"

# ---------------------------------------------------------------- (i) one settings file cannot be rewritten
# zq.ini made immutable (root only): ACCEPT after moving the brightness
# slider says the settings could not be saved, in a box (answered with Enter)
# and in the error log, and neither file changed: tut.ini is not left with a
# brightness that zq.ini lacks, now or after the next start.
rm -rf "$work/demo"
cp -r "$work/clean" "$work/demo"
cp "$tree/zq.ini" "$work/zq.before"
cp "$tree/tut.ini" "$work/tut.before"
if chattr +i "$tree/zq.ini" 2> /dev/null; then
    script="$(open_options)
$(click 320 128)
$(click 400 104)
wait key down Enter
wait key up Enter
wait key tap Enter
$(leave 220)
"
    rc=$(run i "$script")
    chattr -i "$tree/zq.ini"
    [ "$rc" = 4 ] || fail "(i) kn exited with $rc: $(tail -3 "$work/i.out")"
    grep -q "the settings could not be saved to zq.ini and tut.ini: Operation not permitted" "$tree/kestrin.err" 2> /dev/null ||
        fail "(i) kestrin.err does not say why: $(cat "$tree/kestrin.err" 2>&1)"
    cmp -s "$work/zq.before" "$tree/zq.ini" || fail "(i) zq.ini changed"
    cmp -s "$work/tut.before" "$tree/tut.ini" ||
        fail "(i) tut.ini was saved while zq.ini was not: $(diff "$work/tut.before" "$tree/tut.ini" | tr '\n' ' ')"
    [ -e "$tree/settings.jnl" ] && fail "(i) a journal is left to redo half the change at the next start"
    rc=$(run i2 "frame 20 quit
")
    cmp -s "$work/tut.before" "$tree/tut.ini" || fail "(i) the next start changed tut.ini"
    no_scratch "(i)"
else
    echo "(i) skipped: files cannot be made immutable here (not root)"
fi

[ "$failures" = 0 ] && echo "options screen: all passed"
exit $((failures > 0))
