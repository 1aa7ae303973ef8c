# Sourced by landing_press.sh and scripts/landing_sweep.sh: the README's
# landing flown on CAMP001 and judged from the state trace.
. "$(dirname "${BASH_SOURCE[0]}")/flights.sh"

# The presses of "-" the landing is flown with, in frames: every length a
# keyboard gives for a press of 50 to 300 ms (a 300 ms press is 6 or 7
# frames in a window, as window_press.sh measures), and one more.
landing_presses="1 2 3 4 5 6 7 8"

# The let-downs from forward flight: at about 25 knots and just under the 45
# knots below which any press lands, some 10 to 30 m and 35 to 75 m up.
landing_ahead="ahead25-low ahead25-high ahead45-low ahead45-high"

# landing_input drift|pad|aheadKNOTS-low|aheadKNOTS-high N [PAD_FRAME|RC]: the
# key script of one landing with "-" held N frames (each frame lowers the
# collective 1.25 %). drift: lift off at 60 %, a short push of the stick,
# Ctrl+5 and the press. pad: the autopilot flies the route home and hovers
# over the pad; at PAD_FRAME the autopilot is switched off (Ctrl+A), Ctrl+5
# and the press, and 250 s for the let-down (a landing ends the run at the
# landing zone's box). ahead: a climb at 90 %, the hover hold (H) at the
# height, Up held until the speed is there (longer with RealisticCollective,
# RC 1, which sinks as it speeds up and so starts higher when low), and at
# frame 700 Ctrl+5 and the press, and 300 s for the let-down (from 40 m at 45
# knots with RealisticCollective and FullDynamics the shortest press sinks at
# about 0.2 m/s and is down after some 245 s).
landing_input() {
    if [ "${1#ahead}" != "$1" ]; then
        local knots=${1#ahead} up hold
        knots=${knots%-*}
        if [ "${3:-0}" = 1 ]; then
            up=$([ "$knots" = 25 ] && echo 30 || echo 55)
            hold=$([ "${1##*-}" = low ] && echo 360 || echo 440)
        else
            up=$([ "$knots" = 25 ] && echo 10 || echo 17)
            hold=$([ "${1##*-}" = low ] && echo 330 || echo 440)
        fi
        printf '%s\n' "frame 5 key tap E" "frame 260 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" \
            "frame $hold key tap H" "frame 500 key down Up" "+$up key up Up" "frame 700 key down LCtrl" \
            "+1 key tap 5" "+1 key up LCtrl" "+1 key down Minus" "+$2 key up Minus" "frame 6700 quit"
    elif [ "$1" = drift ]; then
        printf '%s\n' "frame 5 key tap E" "frame 260 key down LCtrl" "+1 key tap 6" "+1 key up LCtrl" \
            "frame 400 key down Up" "+3 key up Up" "frame 500 key down LCtrl" "+1 key tap 5" "+1 key up LCtrl" \
            "+1 key down Minus" "+$2 key up Minus" "frame 2500 quit"
    else
        printf '%s\n' "frame 10 key tap E" "$(take_off_kin)" "frame $3 key down LCtrl" \
            "+1 key tap A" "+1 key tap 5" "+1 key up LCtrl" "+1 key down Minus" "+$2 key up Minus" \
            "frame $(($3 + 5000)) quit"
    fi
}

# landing_judge TRACE N AFTER: prints what went wrong, nothing for a good
# landing. From the first traced pass past AFTER with the collective the
# press leaves (0.5 - N x 0.0125) the helicopter was in the air (still on its
# way down from 50 %) and then came down (trace fields: 3 x, 4 y, 5 z, 10
# climb, 11 collective, 13 ground state 0 airborne, 1 down, 3 crashed). A
# helicopter that never came down below its height at the press (held up by
# TranslationalLift in forward flight) and struck rising ground on its way is
# told as never down, not as a landing that crashed.
landing_judge() {
    awk -v want="$(awk -v n="$2" 'BEGIN { printf "%.4f", 0.5 - n * 0.0125 }')" -v after="$3" '
        !start && $1 > after && ($11 - want) ^ 2 < 1e-6 { start = $1; x0 = $3; y0 = $4; z0 = $5; if ($13 != 0) { print "not in the air at the press (ground state " $13 ")"; bad = 1; exit } }
        start && $13 == 3 && $5 >= z0 { printf "never down: held at its height, it flew into rising ground %.1f km on at pass %d\n", sqrt(($3 - x0) ^ 2 + ($4 - y0) ^ 2) / 128000, $1; bad = 1; exit }
        start && $13 == 3 { printf "crashed at pass %d (sink %.2f m/s)\n", $1, -c / 128; bad = 1; exit }
        start && $13 == 1 { down = 1; exit }
        { c = $10 }
        END { if (bad) exit
              if (!start) print "the collective never read " want
              else if (!down) print "never down (z " $5 ", climb " $10 ", collective " $11 ")" }' "$1"
}

# landing_ahead_pass TRACE: the pass of the frame before the press of a
# let-down from forward flight (the collective keeps the hover hold's value
# until then).
landing_ahead_pass() { awk '$34 >= 700 { print $1; exit }' "$1"; }

# landing_on_pad TRACE AFTER: prints how far off the landing zone (the 200 m
# square round the pad, where the flight starts) the first touchdown past
# AFTER is, nothing when it is inside (trace fields 3 x, 4 y, 13 ground).
landing_on_pad() {
    awk -v after="$2" '
        NR == 1 { x0 = $3; y0 = $4 }
        $1 > after && $13 == 1 { dx = ($3 - x0) / 128; dy = ($4 - y0) / 128
            if (dx > 100 || dx < -100 || dy > 100 || dy < -100)
                printf "down off the landing zone, %.0f m east and %.0f m north of the pad\n", dx, dy
            exit }' "$1"
}
