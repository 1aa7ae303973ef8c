#!/bin/bash
# Sanitizer build: not run (the settings it flips act in code that options_screen.sh, views.sh and the
# flight scripts run under the sanitizers).
# Each setting the options screen writes changes something a player sees or
# hears: one row per key, flipped from the demo tree's default in zq.ini, and
# the same scripted flight compared with the flight at the defaults on the one
# output the row names (the saved frames, the state trace or the audio mix).
# A setting that does nothing fails its row.
# The scripts: "ground" starts the engines on the pad and turns to the chase
# view; "hover" lifts off at 70 % collective, flies forward and fires the gun
# (its hits raise dust and sparks).
# Usage: settings_table.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" settings-table
cp -r "$work/demo" "$work/clean"
tree="$work/demo/bin"

cat > "$work/ground.kin" << 'K'
frame 5 key tap E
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

# run <name> <script> <mission>: the frames, the trace and the mix of one flight
run() {
    mkdir -p "$work/$1.f"
    KN_INPUT="$work/$2.kin" KN_FRAMES="$work/$1.f" KN_FRAME_EVERY=25 KN_TRACE="$work/$1.trace" \
        KN_AUDIO="$work/$1.wav" timeout 120 "$bin/kn" --tree "$work/demo" --mission "$3" --variant radar \
        > "$work/$1.out" 2>&1
    local rc=$?
    [ "$rc" = 4 ] || fail "$1: kn exited with $rc: $(tail -3 "$work/$1.out")"
    cat "$work/$1.f"/*.bmp 2> /dev/null | md5sum | cut -d' ' -f1 > "$work/$1.frames.md5"
    md5sum < "$work/$1.trace" | cut -d' ' -f1 > "$work/$1.trace.md5"
    md5sum < "$work/$1.wav" | cut -d' ' -f1 > "$work/$1.mix.md5"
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
    "GAMEPLAY Wind 1 hover CAMP001 trace"
    "GAMEPLAY Turbulence 1 hover CAMP003 trace"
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
    grep -q "^$key=" "$tree/zq.ini" || { fail "$section $key: not in zq.ini"; continue; }
    [ "$(grep -m1 "^$key=" "$tree/zq.ini" | cut -d= -f2 | tr -d '\r')" != "$value" ] ||
        { fail "$section $key: $value is already the default"; continue; }
    sed -i "s/^$key=.*/$key=$value/" "$tree/zq.ini"
    [ "$key" = XResVideoMode ] && sed -i "s/^YResVideoMode=.*/YResVideoMode=480/" "$tree/zq.ini"
    name="$key-$value"
    run "$name" "$script" "$mission"
    if cmp -s "$work/$base.$output.md5" "$work/$name.$output.md5"; then
        fail "$section $key=$value: the $output are those of the defaults"
    else
        echo "ok: $section $key=$value changes the $output"
    fi
done

[ "$failures" = 0 ] || exit 1
echo "settings_table: ok"
