#!/bin/bash
# Sanitizer build: not run (the flight model it flies is the one flight_modes.sh flies there).
# The README's landing for every press of "-" a keyboard gives: Ctrl+5, then
# "-" held 1 to 8 frames (a 50 to 300 ms press is 2 to 7 frames in a window,
# window_press.sh measures it; each frame lowers the collective 1.25 %).
# After a drift (lift off at 60 %, a short push of the stick) each press
# length is flown in a few combinations of the options screen's flight-model
# switches, so that the shortest presses meet GroundEffect and
# TranslationalLift (which could hold the helicopter up) and the longest meet
# WeightEffects with the full load, in thin air (AltitudeEffects), with
# Turbulence and with RealisticCollective in the wind (which sink fastest
# and touch down drifting). From the autopilot's hover over CAMP001's pad at
# the route's end, the shortest press with GroundEffect and
# TranslationalLift, and with RealisticCollective, FullDynamics,
# TranslationalLift and Wind (where the wind's lift once held the rotor up),
# and the longest with every switch on and with WeightEffects in
# Turbulence. From forward flight (below) at about 25 and 45 knots. Each
# flight ends down: never crashed and never left hovering, and from the hover
# on the pad's landing zone.
# Usage: landing_press.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" press
source "$(dirname "$0")/tools/landing.sh"
. "$(dirname "$0")/tools/flights.sh"

# Each flight (fly_switches, CAMP001) sets its switches in the demo tree's
# zq.ini; the trace in $work/NAME.trace. A flight that lands on the pad ends
# at the landing zone's box (the script has no answer for it).
# judge NAME FRAMES AFTER: the landing of flight NAME (tools/landing.sh).
judge() { landing_judge "$work/$1.trace" "$2" "$3"; }

# ---------------------------------------------------------------- after a drift
drift_combos=(
    "|GroundEffect TranslationalLift|RealisticCollective FullDynamics GroundEffect Turbulence"
    "RealisticCollective|GroundEffect WeightEffects|FullDynamics FullyAerobatic Wind"
    "AltitudeEffects WeightEffects|RealisticCollective FullDynamics Turbulence|GroundEffect Wind"
    "WeightEffects|RealisticCollective TranslationalLift|FullDynamics GroundEffect AltitudeEffects"
    "RealisticCollective WeightEffects|TranslationalLift Turbulence|RealisticCollective GroundEffect TranslationalLift"
    "WeightEffects|RealisticCollective FullDynamics Turbulence WeightEffects|RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects WeightEffects Wind Turbulence"
    "WeightEffects Turbulence|RealisticCollective WeightEffects Turbulence|TranslationalLift AltitudeEffects WeightEffects Turbulence"
    "AltitudeEffects WeightEffects|RealisticCollective FullDynamics WeightEffects Wind|RealisticCollective AltitudeEffects WeightEffects Wind|WeightEffects Turbulence"
)
for n in $landing_presses; do
    IFS='|' read -r -a combos <<< "${drift_combos[$((n - 1))]}|"
    for combo in "${combos[@]}"; do
        name="drift$n-${combo// /-}"
        fly_switches "$name" "$combo" "$(landing_input drift "$n")"
        bad=$(judge "$name" "$n" 400)
        [ -z "$bad" ] || fail "the README's landing after a drift, \"-\" held $n frames (${combo:-default}): $bad"
    done
done

# ---------------------------------------------------------------- from the autopilot's hover over the pad
# The route ends on the pad, where the autopilot hovers 100 ft up (from
# about 345 s, 370 s with RealisticCollective and Wind); autopilot off at
# once, as the enemy gunship follows the helicopter home, Ctrl+5, "-".
for case in "1|7000|GroundEffect TranslationalLift" \
            "1|7500|RealisticCollective FullDynamics TranslationalLift Wind" \
            "6|7500|RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects WeightEffects Wind Turbulence" \
            "8|7500|RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects WeightEffects Wind Turbulence" \
            "8|7500|AltitudeEffects WeightEffects Turbulence"; do
    n=${case%%|*}
    rest=${case#*|}
    at=${rest%%|*}
    combo=${rest#*|}
    name="pad$n-${combo// /-}"
    # Invulnerable: the enemy gunship that follows the helicopter home shoots
    # it down in the descent some runs; the landing is what is judged here.
    fly_switches "$name" "$combo Invulnerability" "$(landing_input pad "$n" "$at")"
    bad=$(judge "$name" "$n" $((at - 100)))
    [ -n "$bad" ] || bad=$(landing_on_pad "$work/$name.trace" $((at - 100)))
    [ -z "$bad" ] || fail "the README's landing from the autopilot's hover over the pad, \"-\" held $n frames ($combo): $bad"
done

# ---------------------------------------------------------------- from forward flight
# Below 45 knots the gear takes the touchdown a let-down from forward flight
# makes (the wheels roll it on), with any press: at about 25 knots and just
# under 45 (speeds 18 to 32 and 30 to 45 knots at the press, or the start is
# not the one asked for), some 10 to 30 m and 35 to 75 m up. (Not with TranslationalLift
# and the shortest presses: its lift in forward flight holds the helicopter
# up, as the README says.)
for case in "ahead25-low|1|RealisticCollective FullDynamics" \
            "ahead25-low|8|AltitudeEffects WeightEffects" \
            "ahead25-high|3|RealisticCollective GroundEffect" \
            "ahead45-low|2|" \
            "ahead45-low|7|RealisticCollective FullDynamics GroundEffect WeightEffects" \
            "ahead45-high|1|RealisticCollective FullDynamics" \
            "ahead45-high|8|AltitudeEffects WeightEffects"; do
    start=${case%%|*}
    rest=${case#*|}
    n=${rest%%|*}
    combo=${rest#*|}
    rc=0
    [ "${combo#*RealisticCollective}" != "$combo" ] && rc=1
    name="$start$n-${combo// /-}"
    fly_switches "$name" "$combo" "$(landing_input "$start" "$n" "$rc")"
    knots=${start#ahead}
    knots=${knots%-*}
    bad=$(awk -v lo=$([ "$knots" = 25 ] && echo 18 || echo 30) -v hi=$([ "$knots" = 25 ] && echo 32 || echo 45) '
              $34 >= 700 { k = $9 / 128 / 0.514444; if (k < lo || k > hi) printf "%.1f knots at the press", k; exit }' \
          "$work/$name.trace")
    [ -n "$bad" ] || bad=$(judge "$name" "$n" "$(landing_ahead_pass "$work/$name.trace")")
    [ -z "$bad" ] || fail "the README's landing from forward flight ($start), \"-\" held $n frames (${combo:-default}): $bad"
done

# ---------------------------------------------------------------- CAMP002's take-off and landing
# docs/missions.md, pressed as a person does, every key held 0.3 s (6
# frames): E, Ctrl+6 once the rotor is up, H 12 s after the altitude reads
# 40 ft (the latest reaction the page allows; 40 ft is passed about 6 s after
# Ctrl+6): the hold keeps her in the page's band, 30 to 130 ft. Then F1, H
# (the hold let go) and Ctrl+4: down on the pad, the touchdown good. (The
# page's landing before, Ctrl+5 and a dozen taps of Shift+- held 0.3 s, hit
# the pad at 7.4 m/s from 120 ft: crashed.)
held() { printf '%s\n' "frame $1 key down $2" "+6 key up $2"; }
ctrl_held() { printf '%s\n' "frame $1 key down LCtrl" "+1 key down $2" "+6 key up $2" "+1 key up LCtrl"; }
fly_switches camp002-pad "" "$(held 20 E; ctrl_held 240 6; held 604 H; held 800 F1; held 820 H; ctrl_held 840 4)
frame 2600 quit" CAMP002 --loadout 9
band=$(awk '$34 >= 780 { printf "%.0f", $36 / 39; exit }' "$work/camp002-pad.trace")
[ -n "$band" ] && [ "$band" -ge 30 ] && [ "$band" -le 130 ] ||
    fail "CAMP002's take-off, H 12 s after 40 ft: held at ${band:-?} ft, not in the page's 30 to 130"
bad=$(landing_judge "$work/camp002-pad.trace" 8 "$(awk '$34 >= 840 { print $1; exit }' "$work/camp002-pad.trace")")
[ -n "$bad" ] || bad=$(landing_on_pad "$work/camp002-pad.trace" 700)
[ -n "$bad" ] || bad=$(awk '$34 >= 840 && $13 == 1 { if (-c / 128 > 7) printf "down at %.1f m/s", -c / 128; exit } { c = $10 }' "$work/camp002-pad.trace")
[ -z "$bad" ] || fail "CAMP002's landing (F1, H, Ctrl+4, keys held 0.3 s) from ${band:-?} ft: $bad"

# TranslationalLift's lift holds her up after the shortest press in forward
# flight: from just under 45 knots and some 50 m up with RealisticCollective,
# FullyAerobatic, GroundEffect, TranslationalLift, AltitudeEffects, Wind and
# Turbulence, "-" held 1 frame, she does not come down: the judge tells a
# flight that never came down, not a landing that crashed (the landing sweep
# listed such a flight as crashed).
combo="RealisticCollective FullyAerobatic GroundEffect TranslationalLift AltitudeEffects Wind Turbulence"
fly_switches held-up "$combo" "$(landing_input ahead45-high 1 1)"
bad=$(judge held-up 1 "$(landing_ahead_pass "$work/held-up.trace")")
case "$bad" in
"never down"*) ;;
*) fail "TranslationalLift's lift after a 1-frame press from forward flight ($combo): '${bad:-down}', not never down" ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "landing presses: all passed"
