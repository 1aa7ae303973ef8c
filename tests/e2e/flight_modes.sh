#!/bin/bash
# Sanitizer build: not run (the flight model in every mode runs under the sanitizers in the flight
# unit tests).
# The flight-model switches of the options screen ([DYNAMICS] and [GAMEPLAY]
# Wind and Turbulence) flown by hand: one table of switch combinations and
# manoeuvres, each flown headless on CAMP001 with a scripted keyboard and
# judged from the state trace. The combinations: the default, each switch
# alone, everything at once, and the pairs whose formulas meet in a
# manoeuvre.
# Usage: flight_modes.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" modes
. "$(dirname "$0")/tools/flights.sh"

# Each flight (fly_switches) sets its switches in the demo tree's zq.ini.

# Trace fields: 1 frame, 3 x, 4 y, 5 z, 7 pitch (positive nose down), 8 roll,
# 9 speed, 10 climb (world units per second, 128 per metre), 11 collective,
# 12 rotor, 13 ground state (0 airborne, 1 down, 3 crashed). 20 frames a
# second.
start='frame 5 key tap E
frame 260 key down LCtrl
+1 key tap 6
+1 key up LCtrl'
hover='frame 560 key down LCtrl
+1 key tap 5
+1 key up LCtrl'

# ---------------------------------------------------------------- the README's landing after a drift
# Lift off at 60 %, a short push of the stick forward, then the README's
# landing: Ctrl+5 and a short press (0.1 s) of "-", 47.5 %. It ends down on the
# pad in every combination, never crashed and never left hovering.
landing="$start
frame 400 key down Up
+3 key up Up
frame 500 key down LCtrl
+1 key tap 5
+1 key up LCtrl
+1 key down Minus
+2 key up Minus
frame 1300 quit"
for combo in "" RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects \
             WeightEffects Wind Turbulence "RealisticCollective GroundEffect" "RealisticCollective TranslationalLift" \
             "RealisticCollective FullDynamics" \
             "RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects WeightEffects Wind Turbulence"; do
    name="land-${combo// /-}"
    fly_switches "$name" "$combo" "$landing"
    bad=$(awk '$1 == 520 && $11 != 0.475 { print "collective " $11 ", not 0.475"; exit }
               $1 > 500 && $13 == 3 { print "crashed at frame " $1 " (climb " $10 ", speed " $9 ")"; down = 1; exit }
               $1 > 500 && $13 == 0 { up = 1 } up && $13 == 1 { down = 1 }
               END { if (!down) print "never down on the pad (ground state " $13 ", z " $5 ")" }' "$work/$name.trace")
    [ -z "$bad" ] || fail "the README's landing after a drift (${combo:-default}): $bad"
done

# ---------------------------------------------------------------- a held stick at hover collective
# With RealisticCollective the stick tilts the rotor: held to the left (the
# wingman flies on the right) at hover collective (Ctrl+5) it banks the
# helicopter, which slides sideways; held forward it lowers the nose and the
# helicopter speeds up, following its nose down. Either way it stays in the
# air for the 10 s the stick is held (from 85 to 100 m up: held forward it
# sinks 37 to 47 m in those 10 s, 13 m held to the left).
for held in "RealisticCollective|Left" "RealisticCollective FullDynamics|Left" \
            "RealisticCollective|Up" "RealisticCollective FullDynamics|Up"; do
    combo=${held%%|*}
    key=${held#*|}
    name="held-$key-${combo// /-}"
    fly_switches "$name" "$combo" "$start
frame 760 key down LCtrl
+1 key tap 5
+1 key up LCtrl
frame 770 key down $key
frame 971 quit"
    # (The trace counts the mission's passes, a few behind the frames shown.)
    bad=$(awk -v key="$key" '$1 >= 770 && $13 != 0 { print "down at frame " $1 " (ground state " $13 ", climb " $10 ")"; down = 1; exit }
               $1 >= 770 { if ($7 > pitch) pitch = $7; if (-$8 > bank) bank = -$8; speed = $9 }
               END { if (down) exit
                     if (key == "Up" && (pitch < 3 || speed < 10 * 128)) print "the nose went " pitch " degrees down, speed " speed / 128 " m/s"
                     if (key == "Left" && bank < 5) print "banked " bank " degrees left" }' "$work/$name.trace")
    [ -z "$bad" ] || fail "the stick held $key at hover collective ($combo): $bad"
done

# ---------------------------------------------------------------- the wind
# CAMP001's wind blows from the west at 4 m/s. A hover left alone (Ctrl+5,
# about 30 m up, 50 to 60 m with RealisticCollective) drifts east with it: 45
# to 57.5 s into the run at 1.8 to 4.4 m/s (2.5 to 3.0 m/s measured). Without
# Wind it stays where it is.
still="$start
$hover
frame 1200 quit"
for combo in "" "Wind" "RealisticCollective" "RealisticCollective Wind" "RealisticCollective FullDynamics Wind"; do
    name="wind-${combo// /-}"
    fly_switches "$name" "$combo" "$still"
    east=$(awk '$1 == 900 { x = $3 } $1 == 1150 { printf "%.2f", ($3 - x) / 128 / 12.5 }' "$work/$name.trace")
    case "$combo" in
    *Wind*) awk -v e="${east:-0}" 'BEGIN { exit !(e >= 1.8 && e <= 4.4) }' ||
                fail "a hover in the wind ($combo) drifted ${east:-nothing} m/s east, not with the 4 m/s west wind" ;;
    *) awk -v e="${east:-1}" 'BEGIN { exit !(e * e < 0.01) }' ||
           fail "a hover without wind (${combo:-default}) drifted ${east:-nothing} m/s east" ;;
    esac
done

# CAMP003's wind blows from the west at 8 m/s. Hover hold (H), pressed while
# the helicopter climbs and drifts with the wind, stops it and keeps the spot:
# 57.5 to 70 s into the run (trace frames) it moves less than 1.5 m.
held="$start
frame 560 key tap H
frame 1500 quit"
for combo in "Wind" "RealisticCollective Wind"; do
    name="hold-${combo// /-}"
    fly_switches "$name" "$combo" "$held" CAMP003
    moved=$(awk '$1 == 1150 { x = $3; y = $4 } $1 == 1400 { printf "%.1f", sqrt(($3 - x) ^ 2 + ($4 - y) ^ 2) / 128 }' \
            "$work/$name.trace")
    awk -v m="${moved:-99}" 'BEGIN { exit !(m < 1.5) }' ||
        fail "hover hold in CAMP003's wind ($combo) moved ${moved:-nothing} m in 12.5 s"
done

# H pressed in the frame after an arrow is let go, the stick still springing
# back: the hold takes (it brings the stick back to the centre) and keeps
# the spot and the height, 45 to 63 s into the run within 3 m and 1 m.
for case in "|Up" "RealisticCollective|Up" "RealisticCollective FullDynamics Wind|Left" "Wind|Down"; do
    combo=${case%%|*}
    key=${case#*|}
    name="arrow-hold-$key-${combo// /-}"
    fly_switches "$name" "$combo" "$start
$hover
frame 700 key down $key
+6 key up $key
+1 key tap H
frame 1300 quit"
    bad=$(awk '$1 == 900 { x = $3; y = $4; z = $5 }
               $1 > 900 && $1 <= 1260 { d = sqrt(($3 - x) ^ 2 + ($4 - y) ^ 2) / 128; h = ($5 - z) / 128
                   if (d > 3 || h > 1 || h < -1 || $13 != 0) { printf "frame %d: %.1f m off the spot, %.1f m off the height, ground state %d", $1, d, h, $13; exit } }
               END { if (!x) print "no trace at frame 900" }' "$work/$name.trace")
    [ -z "$bad" ] || fail "H one frame after $key is let go (${combo:-default}): the hold did not take: $bad"
done

# The stop in CAMP003 (docs/missions.md) with RealisticCollective, in
# turbulence and without: the autopilot off (Ctrl+A) on the leg to the
# attack position, which leaves the lever where the autopilot had it (about
# 30 % at the cruise); the cyclic back (Down) for 6.5 s, until the speed is under 20
# knots (after 5 s it still reads over 30, too fast for the hold); H at once.
# The hold takes, stops the helicopter and keeps it hovering, 80 to 250 ft up
# and steady, for the minute after (trace fields 36, height above the ground,
# 39 world units a foot; 41, the hold). Invulnerable: the flying is judged,
# not the fight.
for combo in "RealisticCollective Turbulence" RealisticCollective; do
    name="camp003-stop-${combo// /-}"
    fly_switches "$name" "$combo Invulnerability" "frame 10 key tap E
$(take_off_kin)
frame 4650 key down LCtrl
+1 key tap A
+1 key up LCtrl
+1 key down Down
+130 key up Down
+1 key tap H
frame 6050 quit" CAMP003 --variant radar
    bad=$(awk '$1 > 4650 && $13 != 0 { printf "down at frame %d (ground state %d)", $1, $13; down = 1; exit }
           $34 > 4800 && $41 != 1 { printf "the hold let go at frame %d (%.0f knots)", $34, $9 / 128 / 0.514444; down = 1; exit }
           $1 >= 5000 && $1 <= 6000 { if (!lo || $36 < lo) lo = $36; if ($36 > hi) hi = $36 }
           END { if (down) exit
                 if (!hi) print "no trace past frame 5000"
                 else if (lo < 80 * 39 || hi > 250 * 39 || hi - lo > 20 * 39) printf "%.0f to %.0f ft", lo / 39, hi / 39 }' \
      "$work/$name.trace")
    [ -z "$bad" ] || fail "the stop in CAMP003 ($combo): $bad"
done

# ---------------------------------------------------------------- autorotation
# From about 280 ft the engines stop (E) with the collective at 30 %, at
# about 20 knots (the default model) or 50 (RealisticCollective): the
# helicopter glides down at 5 to 10 m/s with the rotor near full speed. Near
# the ground the pilot raises the collective to 50 % (in the default model,
# which keeps the forward speed until the stick takes it away, after pulling
# the stick back): the rotor's speed cushions the touchdown, a run-on landing
# that holds.
glide='frame 5 key tap E
frame 260 key down LCtrl
+1 key tap 9
+1 key up LCtrl
frame 510 key down LCtrl
+1 key tap 5
+1 key up LCtrl
frame 530 key down Up'
# The stick's release (a little sooner with RealisticCollective: faster, its
# glide would sink slower than the 5 m/s checked below), the engines' stop
# and the flare.
stop='frame 630 key tap E
frame 631 key down LCtrl
frame 632 key tap 3
frame 633 key up LCtrl'
for flare in "|555|frame 790 key down Down
frame 810 key up Down
frame 815 key down LCtrl" "RealisticCollective|547|frame 868 key down LCtrl"; do
    combo=${flare%%|*}
    rest=${flare#*|}
    name="autorotation-${combo:-default}"
    fly_switches "$name" "$combo" "$glide
frame ${rest%%|*} key up Up
$stop
${rest#*|}
+1 key tap 5
+1 key up LCtrl
frame 1100 quit"
    bad=$(awk '$1 > 660 && $1 < 760 && ($12 < 90 || $10 > -5 * 128 || $10 < -10 * 128) { print "glide at frame " $1 ": rotor " $12 ", climb " $10; exit }
               $1 > 640 && $13 == 3 { print "crashed at frame " $1 " after climb " c ", speed " v; crashed = 1; exit }
               { c = $10; v = $9 }
               END { if (!crashed && $13 != 1) print "not down, ground state " $13 }' "$work/$name.trace")
    [ -z "$bad" ] || fail "a flared autorotation (${combo:-default}): $bad"
done

# The README's engine-off landing from the autopilot's cruise at 100 ft, as
# it is written, in the four collective and dynamics modes: the engines
# stopped (E), the stick pulled back (Down, 2 s; 6 s with
# RealisticCollective), Ctrl+3, and Ctrl+5 once 18 m above the ground. The
# frame the helicopter passes 18 m is found by flying the glide first (the
# headless flights repeat exactly). It ends down, never crashed.
for mode in "|40" "FullDynamics|40" "RealisticCollective|120" "RealisticCollective FullDynamics|120"; do
    combo=${mode%%|*}
    glide="frame 10 key tap E
$(take_off_kin)
frame 2000 key tap E
+1 key down Down
+${mode#*|} key up Down
+1 key down LCtrl
+1 key tap 3
+1 key up LCtrl"
    name="engine-off-${combo// /-}"
    fly_switches "$name" "$combo" "$glide
frame 3000 quit"
    # (Field 34 is the frame shown, which the script's frames count.)
    at=$(awk '$34 > 2000 && $36 < 18 * 39 * 3.281 { print $34; exit }' "$work/$name.trace")
    if [ -z "$at" ]; then
        fail "the engine-off landing (${combo:-default}): never 18 m above the ground"
        continue
    fi
    # Down, the program waits at the end box the touchdown brings up. Still
    # rolling, the ground state reads airborne: down is the height of the
    # gear on the pad (the trace's first line) within half a metre.
    fly_switches "$name" "$combo" "$glide
frame $at key down LCtrl
+1 key tap 5
+1 key up LCtrl
frame 3500 quit"
    bad=$(awk 'NR == 1 { rest = $36 }
               $34 > 2000 && $13 == 3 { printf "crashed at frame %d (%.0f knots, sink %.1f m/s)", $34, v / 128 / 0.514444, -c / 128; down = 1; exit }
               $34 > 2000 && ($13 == 1 || $36 <= rest + 64) { down = 1 }
               { v = $9; c = $10 }
               END { if (!down) print "never down" }' "$work/$name.trace")
    [ -z "$bad" ] || fail "the README's engine-off landing from the autopilot's cruise (${combo:-default}): $bad"
    # The box comes once she is at rest on the ground (the run stops at it:
    # the trace's last line), within a second and a half of the touchdown.
    bad=$(awk 'NR == 1 { rest = $36 }
               $34 > 2000 && !down && ($13 == 1 || $36 <= rest + 64) { down = $34 }
               END { if (!down) exit
                     if ($34 >= 3500) print "no box by frame 3500"
                     else if ($13 != 1 || $9 >= 13) printf "the box came at %.1f knots (ground state %d)", $9 / 128 / 0.514444, $13
                     else if ($34 - down > 30) printf "the box came %d frames after the touchdown", $34 - down }' \
          "$work/$name.trace")
    [ -z "$bad" ] || fail "the engine-off landing's box (${combo:-default}): $bad"
done

# ---------------------------------------------------------------- a centred stick
# Pushed to about 30 knots (Up held 2.5 s from the hover hold, about 110 m
# up) and let go, the springing stick back in the centre: the speed settles
# (with FullDynamics it once grew to the cruise and beyond), within 10 knots
# over the minute from 10 s after the stick is let go.
# A hover about 110 m up: a climb at 90 % and the hover hold.
high_hover='frame 5 key tap E
frame 260 key down LCtrl
+1 key tap 9
+1 key up LCtrl
frame 560 key tap H'
for combo in "RealisticCollective" "RealisticCollective FullDynamics"; do
    name="centred-${combo// /-}"
    fly_switches "$name" "$combo" "$high_hover
frame 800 key down Up
frame 850 key up Up
frame 2260 quit"
    bad=$(awk 'function kn(v) { return v / 128 / 0.514444 }
               $34 >= 850 && !let { let = kn($9) }
               $34 >= 1050 && $34 <= 2250 { if ($13 != 0) { printf "down at frame %d", $34; bad = 1; exit }
                   if (!lo || kn($9) < lo) lo = kn($9); if (kn($9) > hi) hi = kn($9) }
               END { if (bad) exit
                     if (!hi) print "no trace past frame 1050"
                     else if (let < 25 || hi - lo > 10) printf "let go at %.1f knots, then %.1f to %.1f knots", let, lo, hi }' \
          "$work/$name.trace")
    [ -z "$bad" ] || fail "a centred stick after 30 knots ($combo): $bad"
done

# ---------------------------------------------------------------- the autopilot from a high hover
# Engaged from a hover about 110 m up (Ctrl+9, then the hover hold), the
# autopilot comes down to its 100 ft as a pilot would, never sinking faster
# than 5.5 m/s (it once dived at 20 m/s with the lever on its stop).
for combo in "" "RealisticCollective" "RealisticCollective FullDynamics"; do
    name="autopilot-high-${combo// /-}"
    fly_switches "$name" "$combo" "$high_hover
frame 900 key down LShift
+1 key tap A
+1 key up LShift
frame 2000 quit"
    bad=$(awk '$34 >= 880 && !h { h = $36 / 39 / 3.281; if (h < 90) { printf "the hover was %.0f m up", h; bad = 1; exit } }
               $34 >= 900 && $13 != 0 { printf "down at frame %d", $34; bad = 1; exit }
               $34 >= 900 && $10 < -5.5 * 128 { printf "frame %d: sinking at %.1f m/s, %.0f m up", $34, -$10 / 128, $36 / 39 / 3.281; bad = 1; exit }
               END { if (!bad && $36 > 130 * 39) printf "still %.0f ft up at frame %d", $36 / 39, $34 }' "$work/$name.trace")
    [ -z "$bad" ] || fail "the autopilot engaged from a high hover (${combo:-default}): $bad"
done

# ---------------------------------------------------------------- the wingman parked off the pad
# Before anything moves the wingman stands off the player's pad (100 m each
# side of its middle), behind his station on the right: a slide off the pad
# does not start on top of him (trace field 35, metres apart).
first=$(awk '$35 > 0 { print $35; exit }' "$work/land-.trace")
awk -v d="${first:-0}" 'BEGIN { exit !(d >= 100) }' || fail "the wingman is parked ${first:-?} m from the player, on the pad"

# ---------------------------------------------------------------- attitude limits in turns
# High up (Ctrl+9, then Ctrl+6), the stick and a pedal held in a turn:
# without FullyAerobatic the attitude keeps to 30 degrees of pitch and 60 of
# roll while airborne, one step of the model past them at most (the turn's
# yaw must not carry pitch or roll further). With FullDynamics the fuselage
# hangs up to 5 degrees off the rotor's attitude.
high='frame 5 key tap E
frame 260 key down LCtrl
+1 key tap 9
+1 key up LCtrl
frame 560 key down LCtrl
+1 key tap 6
+1 key up LCtrl'
n=0
for turn in "RealisticCollective|frame 570 key down Right
frame 570 key down Z
frame 900 quit" "RealisticCollective FullDynamics|frame 570 key down Up
frame 700 key up Up
frame 700 key down Left
frame 700 key down X
frame 800 quit" "RealisticCollective FullDynamics|frame 570 key down Right
frame 570 key down Z
frame 900 quit" "RealisticCollective|frame 570 key down Up
frame 570 key down Right
frame 570 key down X
frame 680 quit"; do
    combo=${turn%%|*}
    n=$((n + 1))
    fly_switches "turn$n" "$combo" "$high
${turn#*|}"
    case "$combo" in *FullDynamics*) pitch=37 ;; *) pitch=32 ;; esac
    over=$(awk -v lim="$pitch" '$1 >= 570 && $13 == 0 && ($7 > lim || $7 < -lim || $8 > 62 || $8 < -62) { print "frame " $1 " pitch " $7 " roll " $8; exit }' \
        "$work/turn$n.trace")
    [ -z "$over" ] || fail "turn $n ($combo): the attitude left its limits: $over"
done

# ---------------------------------------------------------------- the autopilot's height over the ridge
# Without RealisticCollective the autopilot follows the ground at its 100 ft
# (trace field 36, height above the ground: 39 world units a foot) and holds
# its 110 knots, across the ridge at the line too (the first 2.5 minutes of
# the route): from the moment it reaches 105 knots it keeps within 90 to 112
# ft and 105 to 115 knots. TranslationalLift's extra lift in forward flight
# must not carry the cruise higher.
auto="$start
frame 500 key down LShift
+1 key tap A
+1 key up LShift
frame 3001 quit"
for combo in "" TranslationalLift "FullDynamics GroundEffect TranslationalLift AltitudeEffects WeightEffects"; do
    name="auto-${combo// /-}"
    fly_switches "$name" "$combo" "$auto"
    bad=$(awk 'function kn(v) { return v / 128 / 0.514444 }
               $1 > 502 && !on && kn($9) >= 105 { on = $1 }
               on && ($13 != 0 || $36 < 90 * 39 || $36 > 112 * 39 || kn($9) < 105 || kn($9) > 115) {
                   printf "frame %d: %.0f ft, %.1f knots, ground state %d", $1, $36 / 39, kn($9), $13; exit }
               END { if (!on) print "never at 105 knots" }' "$work/$name.trace")
    [ -z "$bad" ] || fail "the autopilot's cruise over the ridge (${combo:-default}): $bad"
done

# ---------------------------------------------------------------- refused keys change nothing
# H pressed while an arrow is still held is refused (the arrow lets go of the
# hold): the hold never comes on and the collective stays where the pilot
# left it (50 %). Shift+A with the engines stopped, on the pad, is refused:
# the autopilot never comes on and she does not move. (Trace fields: 11
# collective, 41 hold, 42 autopilot.)
for row in "RealisticCollective|H" "|H" "|ShiftA"; do
    combo=${row%%|*}
    what=${row#*|}
    name="refused-$what-${combo// /-}"
    if [ "$what" = H ]; then
        keys="$start
$hover
frame 800 key down Left
+20 key tap H
+20 key up Left
frame 1000 quit"
    else
        keys="frame 100 key down LShift
+1 key tap A
+1 key up LShift
frame 400 quit"
    fi
    fly_switches "$name" "$combo" "$keys"
    bad=$(awk -v what="$what" 'NR == 1 { x = $3; y = $4 }
               what == "H" && $1 >= 760 && ($41 != 0 || $11 != 0.5) { printf "pass %d: hold %d, collective %.3f", $1, $41, $11; exit }
               what == "ShiftA" && ($42 != 0 || $3 != x || $4 != y) { printf "pass %d: autopilot %d, moved %d, %d units", $1, $42, $3 - x, $4 - y; exit }' \
          "$work/$name.trace")
    [ -z "$bad" ] || fail "refused $what (${combo:-default}): $bad"
done

# ---------------------------------------------------------------- a fine step of the collective
# From a hover at 50 % (Ctrl+5) one fine step up (Shift+=, 50.2 %) or down
# (Shift+-, 49.7 %), then 50 s: the height moves as far as the climb the
# instruments show adds up to (within a quarter of a metre), up and down
# alike, and slow as it is; without a step, in turbulence, the helicopter
# moves over the ground no further than its ground speed adds up to (half a
# metre more at most). (Default: +0.9 and -1.9 m; RealisticCollective: +15.3
# and -15.4 m.)
for row in "|Equals" "|Minus" "RealisticCollective|Equals" "RealisticCollective|Minus" \
           "RealisticCollective Turbulence|Equals" "RealisticCollective Turbulence|Minus" \
           "RealisticCollective Turbulence|"; do
    combo=${row%%|*}
    key=${row#*|}
    name="fine-${key:-none}-${combo// /-}"
    step=""
    [ -n "$key" ] && step="frame 900 key down LShift
+1 key tap $key
+1 key up LShift"
    fly_switches "$name" "$combo" "$start
$hover
$step
frame 2020 quit"
    bad=$(awk '$1 >= 1000 && $1 <= 2000 {
                   if (!s) { s = 1; z0 = $5; x0 = $3; y0 = $4; t0 = $2 }
                   else { dt = $2 - tp; vsi += (c + $10) / 2 * dt; run += (v + $9) / 2 * dt }
                   tp = $2; c = $10; v = $9; z = $5; x = $3; y = $4; g = $13 }
               END { dz = (z - z0) / 128; vsi /= 128; run /= 128; moved = sqrt((x - x0) ^ 2 + (y - y0) ^ 2) / 128
                     if (!s || g != 0) { printf "not in the air (ground state %d)", g; exit }
                     if ((dz - vsi) ^ 2 > 0.25 ^ 2) printf "the height moved %.2f m, the climb adds up to %.2f m; ", dz, vsi
                     if (moved > run + 0.5) printf "moved %.2f m over the ground at speeds that add up to %.2f m", moved, run }' \
          "$work/$name.trace")
    [ -z "$bad" ] || fail "a fine step ${key:-(none)} from a 50 % hover (${combo:-default}): $bad"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "flight modes: all passed"
