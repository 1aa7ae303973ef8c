#!/bin/bash
# The demo's sound as a pilot relies on it, measured from the headless mixes
# (KN_AUDIO) of the same scripted flights with some sound classes turned down
# in zq.ini ([SOUND] volumes), so each class is heard alone:
# - CAMP001: every spoken message in flight stands at least 3 dB above the
#   engine over the speech band (500-4000 Hz);
# - CAMP003 (the README's flight): the radar-warning tones end once the SAM
#   site is gone: the effects are quiet from 30 s after the last Hellfire;
# - engines switched off on the pad at speed: the turbines wind down, no
#   0.1 s of their band more than 3 dB below the one before;
# - no spoken message breaks off: the last 50 ms of every speech file are quiet;
# - CAMP001: the steady Hellfire tone stands at least 10 dB under every spoken
#   message over it, and the radar warnings at least 3 dB under the messages
#   said over them (a tone and a call-out are both made out);
# - each launch of the player's gun and rockets (CAMP002, rockets, 90 %
#   collective) stands at least 6 dB over the engine in its first 0.6 s, over
#   the whole band and over the speech band;
# - the engine at 90 % collective is at least 2.5 dB louder than at 30 %;
# - CAMP003: the radar warnings over the Hellfire tone are beeps that stand
#   more than 10 dB out of it, not a waver of the tone;
# - CAMP002, the gunships shooting up the helicopter on its pad: every call
#   of the crew said over their fire stands at least 3 dB over the rest of
#   the mix in the speech band;
# - engines switched off on the pad: the rotor is quiet within 90 s.
# A check whose flight did not happen (the mix too short, the site never
# tracking, the helicopter lost) fails rather than passing on silence.
# Sanitizer build: not run (the mixer and the warning's end are reached there by the unit and mission tests)
# Usage: demo_mix.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" mix
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "demo mix: skipped: no python3"; exit 77; }
bands="$src/tests/e2e/tools/mixbands.py"

# solo <name> <engine> <effects> <speech> <mission> <script> [kn options...]:
# the flight with those [SOUND] volumes ("demo": the demo's own), and the
# settings in $more ("Key=value ..."), its mix in $name.wav, its state trace
# in $name.trace.
more=
solo() {
    local name=$1 engine=$2 effects=$3 speech=$4 mission=$5 script=$6 key value
    shift 6
    rm -rf "$work/$name"
    cp -r "$work/demo" "$work/$name"
    for key in EngineVolume=$engine SFXVolume=$effects SpeechVolume=$speech $more; do
        value=${key#*=}
        key=${key%%=*}
        [ "$value" = demo ] && continue
        grep -q "^$key=" "$work/$name/bin/zq.ini" || fail "$name: no $key in the settings"
        sed -i "s/^$key=.*/$key=$value/" "$work/$name/bin/zq.ini"
    done
    KN_INPUT="$script" KN_AUDIO="$work/$name.wav" KN_TRACE="$work/$name.trace" timeout 300 "$bin/kn" --tree "$work/$name" --mission "$mission" "$@" \
        > "$work/$name.out" 2>&1
    local rc=$?
    rm -rf "${work:?}/$name"
    [ "$rc" = 3 ] || [ "$rc" = 4 ] || fail "$name: kn exited with $rc: $(tail -3 "$work/$name.out")"
}

# ---------------------------------------------------------------- speech over the engine
# CAMP001 as missions.sh flies it, past the first Hellfires: engines on, lift
# off at 20 s, the autopilot across the line (the co-pilot calls it), the
# TADS and the sight stepping over the targets (he calls them; the Hellfire
# tone sounds from then on), on until radars track the helicopter and a
# missile comes (from about 170 s: the warnings, the co-pilot's calls).
route="$work/route.kin"
{
    echo "frame 10 key tap E"
    take_off_kin
    echo "frame 810 key tap M"
} > "$route"
camp1="$work/camp1.kin"
{
    cat "$route"
    echo "frame 2300 key tap F3"
    for f in 2400 2480 2560; do echo "frame $f key tap Tab"; echo "+2 key tap Enter"; done
    echo "frame 4200 quit"
} > "$camp1"
solo speech1 0 0 127 CAMP001 "$camp1"
solo engine1 demo 0 0 CAMP001 "$camp1"
# The tones alone: no general channels, so only the weapon and warning tones.
more="NumberChannels=6" solo tones1 0 127 0 CAMP001 "$camp1"
python3 "$bands" margin "$work/speech1.wav" "$work/engine1.wav" 20 > "$work/margin.txt" ||
    fail "the CAMP001 mixes cannot be measured"
[ "$(wc -l < "$work/margin.txt")" -ge 3 ] || fail "CAMP001: fewer than 3 messages in flight: $(cat "$work/margin.txt")"
awk '$3 < 3 { bad = 1 } END { exit bad }' "$work/margin.txt" ||
    fail "CAMP001: spoken messages (from, to, dB over the engine) under the engine: $(tr '\n' ';' < "$work/margin.txt")"

# ---------------------------------------------------------------- tones under speech
# The Hellfire tone alone until 170 s, the radar warnings over it after.
python3 "$bands" margin "$work/speech1.wav" "$work/tones1.wav" 20 > "$work/tones.txt" ||
    fail "the CAMP001 tones cannot be measured"
tones=$(tr '\n' ';' < "$work/tones.txt")
awk '$1 < 170 && $3 < 139 { n++ } END { exit n < 3 }' "$work/tones.txt" ||
    fail "CAMP001: fewer than 3 messages over the Hellfire tone: $tones"
loud=$(python3 "$bands" quiet "$work/tones1.wav" 172 200)
awk -v l="$loud" 'BEGIN { exit !(l > -40) }' || fail "CAMP001: no radar warning after 170 s ($loud dB)"
awk '$1 < 170 && $3 < 10 { bad = 1 } END { exit bad }' "$work/tones.txt" ||
    fail "CAMP001: the Hellfire tone less than 10 dB under speech (from, to, dB over the tones): $tones"
awk '$3 < 3 { bad = 1 } END { exit bad }' "$work/tones.txt" ||
    fail "CAMP001: tones less than 3 dB under speech (from, to, dB over the tones): $tones"

# ---------------------------------------------------------------- weapons over the engine
# CAMP002 with rockets: armed and the rockets selected on the pad, engines on,
# 90 % collective at 20 s, a burst of the gun at 22 s, then three rocket
# launches 4 s apart, the flight ended at 36 s, before the first gunship's
# fire reaches the pad. The launches alone (the tones off) against the engine.
printf '%s\n' "frame 10 key tap E" "frame 40 key tap M" "frame 44 key tap W" "frame 48 key tap W" \
    "frame 52 key tap W" "frame 400 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" "frame 440 key down Space" \
    "frame 460 key up Space" "frame 520 key tap Enter" "frame 600 key tap Enter" "frame 680 key tap Enter" \
    "frame 720 quit" > "$work/fire.kin"
more="WeaponSFXOn=0" solo fire 0 127 0 CAMP002 "$work/fire.kin" --loadout 7
solo fireengine demo 0 0 CAMP002 "$work/fire.kin" --loadout 7
python3 "$bands" onsets "$work/fire.wav" "$work/fireengine.wav" 20 0.6 > "$work/fire.txt" ||
    fail "the CAMP002 launches cannot be measured"
[ "$(wc -l < "$work/fire.txt")" -ge 4 ] || fail "CAMP002: fewer than 4 launches heard: $(tr '\n' ';' < "$work/fire.txt")"
awk '$2 < 6 || $3 < 6 { bad = 1 } END { exit bad }' "$work/fire.txt" ||
    fail "CAMP002: launches (at, dB over the engine, in the speech band) not clear of it: $(tr '\n' ';' < "$work/fire.txt")"

# ---------------------------------------------------------------- the collective heard
# On the pad at 30 % collective from 16 s, lifting off at 90 % from 23 s.
printf '%s\n' "frame 10 key tap E" "frame 300 key down LCtrl" "+1 key tap 3" "+1 key up LCtrl" \
    "frame 440 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" "frame 600 quit" > "$work/lever.kin"
solo lever demo 0 0 CAMP001 "$work/lever.kin"
python3 "$bands" steps "$work/lever.wav" 17 28 20 10000 > "$work/lever.txt" || fail "the engine mix cannot be measured"
awk '$1 >= 17 && $1 < 20.5 { lo += 10 ^ ($2 / 10); nl++ } $1 >= 24.5 { hi += 10 ^ ($2 / 10); nh++ }
     END { d = 10 * log(hi / nh / (lo / nl)) / log(10); print d; exit !(d >= 2.5) }' "$work/lever.txt" > "$work/lever.db" ||
    fail "the engine at 90 % collective only $(cat "$work/lever.db") dB louder than at 30 %"

# ---------------------------------------------------------------- the warning ends
# CAMP003 as the README flies it, stopped a kilometre before the attack
# position (the cyclic back, without the hover hold: the climb into the radar
# below is the collective's) and turned onto the site; at 240 s the
# helicopter climbs into the site's radar (collective 90 %), which finds it
# from about 246 s and tracks it until the site is gone; the radar's
# Hellfires leave every 13 s from 250 s, the first at the SAM site (it falls
# at about 257 s; the last Hellfire goes at 302 s); home on the autopilot
# from 315 s; nothing tracks the helicopter any more. The left pedal held
# 55 passes turns the nose onto the site, as does a hold of 50 to 58; the
# site tracks the helicopter from 250 s until 256 s and falls to the first
# Hellfire, and the flight lives through its fire, with the climb begun
# between 4750 and 4850 passes and the first Hellfire 20 passes either side.
# The checks need that flight: the site tracking, the helicopter alive to
# the end of the window measured (trace field 13 is 3 once it is lost).
camp3="$work/camp3.kin"
{
    cat "$route"
    echo "frame 1400 key down LCtrl"
    echo "+1 key tap R"
    echo "+1 key up LCtrl"
    echo "frame 4300 key down LCtrl"
    echo "+1 key tap A"
    echo "+1 key up LCtrl"
    echo "+1 key down Down"
    echo "+100 key up Down"
    echo "+21 key down Z"
    echo "+55 key up Z"
    echo "frame 4800 key down LCtrl"
    echo "+1 key tap 9"
    echo "+1 key up LCtrl"
    for i in 0 1 2 3 4; do
        echo "frame $((5000 + 260 * i)) key tap Enter"
        echo "+240 key tap Tab"
    done
    echo "frame 6300 key down LShift"
    echo "+1 key tap A"
    echo "+1 key up LShift"
    echo "frame 7800 quit"
} > "$camp3"
solo effects3 0 127 0 CAMP003 "$camp3" --variant radar
tracked=$(awk '$19 > 0 { print $2; exit }' "$work/effects3.trace")
[ -n "$tracked" ] || fail "CAMP003: the SAM site never tracked the helicopter"
awk '$2 <= 385 && $13 == 3 { print; exit 1 }' "$work/effects3.trace" > "$work/lost3.txt" ||
    fail "CAMP003: the helicopter was lost: $(cut -c1-60 "$work/lost3.txt")"
if loudest=$(python3 "$bands" quiet "$work/effects3.wav" 335 385 2>&1); then
    awk -v l="$loudest" 'BEGIN { exit !(l < -60) }' ||
        fail "CAMP003: the effects still sound on the way home (loudest 0.1 s: $loudest dB)"
else
    fail "CAMP003: the way home cannot be measured: $loudest"
fi
loud=$(python3 "$bands" quiet "$work/effects3.wav" 250 256 2>&1) || fail "CAMP003: $loud"
awk -v l="$loud" 'BEGIN { exit !(l > -40) }' || fail "CAMP003: no warning while the SAM site tracks ($loud dB)"

# ---------------------------------------------------------------- warnings over a tone
# The same flight, the tones alone: from 250 s the site's radar tracks and
# locks while a Hellfire is up. Its quiet 10 ms stretches are the Hellfire
# tone (it must be there), its loud ones the warnings' beeps over it.
more="NumberChannels=6" solo tones3 0 127 0 CAMP003 "$camp3" --variant radar
if levels=$(python3 "$bands" contrast "$work/tones3.wav" 250 256 2>&1); then
    read -r under over <<< "$levels"
    awk -v u="$under" 'BEGIN { exit !(u > -70) }' || fail "CAMP003: no Hellfire tone under the warnings ($levels)"
    awk -v u="$under" -v o="$over" 'BEGIN { exit !(o - u > 10) }' ||
        fail "CAMP003: the warnings stand only $under to $over dB over the Hellfire tone"
else
    fail "CAMP003: the tones cannot be measured: $levels"
fi

# ---------------------------------------------------------------- the crew over a fight
# CAMP002 with the engines running on the pad and nobody at the controls: the
# gunships come and shoot the helicopter up (hits from about 55 s), the crew
# calls the damage. Each call said over the fire (the rest of the mix above
# -40 dB in the speech band) stands at least 3 dB over all that the mix plays
# under it: the crew's words in the whole mix, against the mix less them.
printf 'frame 10 key tap E\nframe 12100 quit\n' > "$work/pad.kin"
solo padcrew 0 0 127 CAMP002 "$work/pad.kin"
solo padall demo 127 127 CAMP002 "$work/pad.kin"
python3 "$bands" heard "$work/padcrew.wav" "$work/padall.wav" 20 > "$work/pad.txt" ||
    fail "the CAMP002 mixes cannot be measured"
pad=$(tr '\n' ';' < "$work/pad.txt")
awk '$4 > -40 { n++ } END { exit n < 3 }' "$work/pad.txt" || fail "CAMP002: fewer than 3 calls over the gunships' fire: $pad"
awk '$4 > -40 && $3 < 3 { bad = 1 } END { exit bad }' "$work/pad.txt" ||
    fail "CAMP002: the crew's calls (from, to, dB over the rest, its level) under the gunships' fire: $pad"

# ---------------------------------------------------------------- turbines wind down
# Engines on, at speed after 25 s, off at 30 s: the turbines' band
# (2.5-7.5 kHz) falls smoothly over the next seconds; the rotor runs down
# for minutes, but is quiet within 90 s.
printf 'frame 10 key tap E\nframe 600 key tap E\nframe 2500 quit\n' > "$work/off.kin"
solo off demo 0 0 CAMP001 "$work/off.kin"
python3 "$bands" steps "$work/off.wav" 25 34 2500 7500 > "$work/off.txt" || fail "the engine mix cannot be measured"
awk 'NR > 1 && p - $2 > 3 { bad = 1 } { p = $2 } NR == 1 { a = $2 }
     END { exit bad || !(a - p > 10) }' "$work/off.txt" ||
    fail "the turbines stop dead instead of winding down: $(awk '{ print $2 }' "$work/off.txt" | tr '\n' ' ')"
if loud=$(python3 "$bands" quiet "$work/off.wav" 118 122 2>&1); then
    awk -v l="$loud" 'BEGIN { exit !(l < -60) }' || fail "the rotor still heard 90 s after shutdown ($loud dB)"
else
    fail "the rotor's run-down cannot be measured: $loud"
fi

# ---------------------------------------------------------------- no word cut off
python3 - "$work/demo/data" > "$work/cut.txt" <<'PY' || fail "spoken messages that break off: $(tr '\n' ' ' < "$work/cut.txt")"
import array, glob, os, sys
cut = 0
files = glob.glob(sys.argv[1] + "/speech/*.raw") + glob.glob(sys.argv[1] + "/tutorial/*/*.raw")
for p in sorted(files):
    a = array.array("h", open(p, "rb").read())
    if sys.byteorder == "big":
        a.byteswap()
    if a and max(abs(x) for x in a[-551:]) > 300:   # 50 ms, -40 dB
        cut += 1
        print(os.path.basename(p))
sys.exit(1 if cut or len(files) < 100 else 0)
PY

[ "$failures" = 0 ] || exit 1
echo "demo mix: all passed"
