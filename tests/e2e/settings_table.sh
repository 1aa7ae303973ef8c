#!/bin/bash
# Sanitizer build: not run (the settings it flips act in code that options_screen.sh, views.sh and the
# flight scripts run under the sanitizers).
# Each setting the options screen writes changes something a player sees or
# hears: one row per key, flipped from the demo tree's default in zq.ini, and
# the same scripted flight compared with the flight at the defaults on the one
# output the row names (the saved frames, the state trace, the audio mix or
# kn's report). A setting that does nothing fails its row. A row on a lesson
# (TUTnn) flips the key in tut.ini and flies it with the tutor.
# The scripts: "ground" starts the engines on the pad, shows the panel,
# switches the radar jammer on (its lamp: with "CO-PILOT FIRES", the default,
# the crew switches it off after 2 s; with "I FIRE" it stays on) and turns to
# the chase view; "hover" lifts off at 70 % collective, flies forward and fires the gun
# (its hits raise dust and sparks); "drop" climbs a few metres and settles
# back; "crash" climbs at 90 % and drops at 10 % (a crash that ends the
# mission); "zone" orders the wingman's weapons free (his radio answers), hops
# off the pad and back, and answers the landing zone's offer with Continue
# (the co-pilot calls the take-off); "idle" waits in the first lesson;
# "bank" speeds up to about 60 knots and holds the stick full right, where
# the bank stops at 60 degrees without FULLY AEROBATIC and rolls on with it.
# Usage: settings_table.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" settings-table
cp -r "$work/demo" "$work/clean"
tree="$work/demo/bin"

cat > "$work/ground.kin" << 'K'
frame 5 key tap E
frame 10 key tap F1
frame 40 key tap J
frame 150 key tap F8
frame 200 quit
K
cat > "$work/hover.kin" << 'K'
frame 5 key tap E
frame 260 key down LCtrl
+0 key tap 7
+0 key up LCtrl
frame 330 key tap M
frame 331 key down Up
frame 340 key down Space
frame 360 key up Up
frame 380 key up Space
frame 420 quit
K

# Up a few metres and down again: the ground cushions the last of the descent.
cat > "$work/drop.kin" << 'K'
frame 5 key tap E
frame 260 key down LCtrl
+0 key tap 7
+0 key up LCtrl
frame 300 key down LCtrl
+0 key tap 5
+0 key up LCtrl
+1 key down Minus
+4 key up Minus
frame 460 quit
K

cat > "$work/crash.kin" << 'K'
frame 5 key tap E
frame 260 key down LCtrl
+0 key tap 9
+0 key up LCtrl
frame 330 key down LCtrl
+0 key tap 1
+0 key up LCtrl
frame 460 quit
K

cat > "$work/zone.kin" << 'K'
frame 5 key tap E
frame 60 key down LAlt
+0 key tap 3
+0 key up LAlt
frame 260 key down Equals
+80 key up Equals
+0 key down Minus
+44 key up Minus
wait key tap C
frame 800 quit
K

printf 'frame 300 quit\n' > "$work/idle.kin"

cat > "$work/bank.kin" << 'K'
frame 5 key tap E
frame 260 key down LCtrl
+0 key tap 7
+0 key up LCtrl
frame 280 key down Up
frame 320 key up Up
frame 330 key down Right
frame 450 key up Right
frame 460 quit
K

# run <name> <script> <mission>: the frames, the trace, the mix and the report
# of one flight (a lesson with the tutor); the player quits, or the mission
# ends first
run() {
    mkdir -p "$work/$1.f"
    local program=(--variant radar)
    case $3 in TUT*) program=(--tutor) ;; esac
    KN_INPUT="$work/$2.kin" KN_FRAMES="$work/$1.f" KN_FRAME_EVERY=25 KN_TRACE="$work/$1.trace" \
        KN_AUDIO="$work/$1.wav" timeout 120 "$bin/kn" --tree "$work/demo" --mission "$3" "${program[@]}" \
        > "$work/$1.out" 2>&1
    local rc=$?
    [ "$rc" = 4 ] || [ "$rc" = 3 ] || fail "$1: kn exited with $rc: $(tail -3 "$work/$1.out")"
    cat "$work/$1.f"/*.bmp 2> /dev/null | md5sum | cut -d' ' -f1 > "$work/$1.frames.md5"
    md5sum < "$work/$1.trace" | cut -d' ' -f1 > "$work/$1.trace.md5"
    md5sum < "$work/$1.wav" | cut -d' ' -f1 > "$work/$1.mix.md5"
    md5sum < "$work/$1.out" | cut -d' ' -f1 > "$work/$1.report.md5"
}

# section key value script mission output
rows=(
    "GRAPHICS GammaCorrection 6 ground CAMP001 frames"
    "GRAPHICS XResVideoMode 640 ground CAMP001 frames"
    "GRAPHICS FarClip 100000 ground CAMP001 frames"
    "GRAPHICS Perspective 0 ground CAMP001 frames"
    "GRAPHICS DetailedHelicopters 0 ground CAMP001 frames"
    "GRAPHICS Dither 1 ground CAMP001 frames"
    "GRAPHICS Shadows 0 ground CAMP001 frames"
    "GRAPHICS DrawSky 0 ground CAMP001 frames"
    "GRAPHICS MaxBitmaps 0 hover CAMP001 trace"
    "SOUND EngineSFXOn 0 ground CAMP001 mix"
    "SOUND EngineVolume 40 ground CAMP001 mix"
    "SOUND SFXOn 0 hover CAMP001 mix"
    "SOUND SpeechOn 0 hover CAMP001 mix"
    "SOUND NumberChannels 6 hover CAMP001 mix"
    "GAMEPLAY EnemyQuality 4 hover CAMP001 trace"
    "DYNAMICS RealisticCollective 1 hover CAMP001 trace"
    "DYNAMICS GroundEffect 1 drop CAMP001 trace"
    "DYNAMICS TranslationalLift 1 hover CAMP001 trace"
    "DYNAMICS FullDynamics 1 hover CAMP001 trace"
    "DYNAMICS AltitudeEffects 1 hover CAMP001 trace"
    "DYNAMICS FullyAerobatic 1 bank CAMP001 trace"
    "GAMEPLAY Wind 1 hover CAMP001 trace"
    "GAMEPLAY Turbulence 1 hover CAMP003 trace"
    "GRAPHICS MeshDetail 15 ground CAMP001 frames"
    "SOUND CPGSpeechOn 0 zone CAMP001 mix"
    "SOUND RadioSpeechOn 0 zone CAMP001 mix"
    "SOUND TextSpeechOn 0 idle TUT01 frames"
    "GAMEPLAY CPGInvolvement 1 ground CAMP001 frames"
    "CHEATS Landings 1 hover CAMP001 trace"
    "CHEATS Invulnerability 1 crash CAMP001 report"
)

declare -A baseline
for row in "${rows[@]}"; do
    read -r section key value script mission output <<< "$row"
    base="base-$script-$mission"
    if [ -z "${baseline[$base]:-}" ]; then
        rm -rf "$work/demo"
        cp -r "$work/clean" "$work/demo"
        run "$base" "$script" "$mission"
        baseline[$base]=1
    fi
    rm -rf "$work/demo"
    cp -r "$work/clean" "$work/demo"
    ini=zq.ini
    case $mission in TUT*) ini=tut.ini ;; esac
    grep -q "^$key=" "$tree/$ini" || { fail "$section $key: not in $ini"; continue; }
    [ "$(grep -m1 "^$key=" "$tree/$ini" | cut -d= -f2 | tr -d '\r')" != "$value" ] ||
        { fail "$section $key: $value is already the default"; continue; }
    sed -i "s/^$key=.*/$key=$value/" "$tree/$ini"
    [ "$key" = XResVideoMode ] && sed -i "s/^YResVideoMode=.*/YResVideoMode=480/" "$tree/zq.ini"
    name="$key-$value"
    run "$name" "$script" "$mission"
    if cmp -s "$work/$base.$output.md5" "$work/$name.$output.md5"; then
        fail "$section $key=$value: the $output are those of the defaults"
    else
        echo "ok: $section $key=$value changes the $output"
    fi
done

# The stick held over: the bank stops at the limit without FULLY AEROBATIC
# and goes on past it with the switch.
most_bank() { awk '$1 >= 330 { r = $8 < 0 ? -$8 : $8; if (r > m) m = r } END { printf "%d", m }' "$1"; }
off=$(most_bank "$work/base-bank-CAMP001.trace")
on=$(most_bank "$work/FullyAerobatic-1.trace")
{ [ "$off" -ge 55 ] && [ "$off" -le 62 ]; } || fail "FullyAerobatic=0: the held stick banks to $off degrees, not to the 60-degree limit"
[ "$on" -gt 90 ] || fail "FullyAerobatic=1: the held stick banks only to $on degrees"
echo "ok: full stick over banks to $off degrees without FullyAerobatic, $on with it"

[ "$failures" = 0 ] || exit 1
echo "settings_table: ok"
