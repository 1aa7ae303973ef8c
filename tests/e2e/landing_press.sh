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
# Turbulence. Each flight ends down: never crashed and never left hovering,
# and from the hover on the pad's landing zone.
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

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "landing presses: all passed"
