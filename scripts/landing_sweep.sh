#!/bin/bash
# The README's landing in every combination of the options screen's flight
# switches: the flights of tests/e2e/landing_press.sh (which flies a covering
# sample of them in CI) for all 512 combinations of the nine switches, with
# "-" held 1 to 6 frames (50 to 300 ms), after a drift and from the
# autopilot's hover over CAMP001's pad. Each flight must end down, never
# crashed and never left hovering. Slow (about 35 hours of one core): run it
# on demand, not in CI.
#
# Usage: bash scripts/landing_sweep.sh [BIN-DIR]   (default build/bin)
# Environment: KN_SWEEP_JOBS flights at once (default 2); KN_SWEEP_STARTS
# "drift pad" or either; KN_SWEEP_PRESSES frames of "-" (default "1 2 3 4 5
# 6"); KN_SWEEP_COMBOS combination numbers 0..511 (bit i = switch i below;
# default all); KN_SWEEP_PAD_FRAME the frame the autopilot is switched off
# over the pad (default 6900: every combination hovers there by then).
# Prints each failed flight and a count; exits 1 when any failed.
set -u
bin=$(cd "${1:-build/bin}" && pwd) || exit 2
jobs=${KN_SWEEP_JOBS:-2}
starts=${KN_SWEEP_STARTS:-drift pad}
presses=${KN_SWEEP_PRESSES:-1 2 3 4 5 6}
combos=${KN_SWEEP_COMBOS:-$(seq 0 511)}
pad_frame=${KN_SWEEP_PAD_FRAME:-6900}
switches=(RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects
          WeightEffects Wind Turbulence)

work=$(mktemp -d /tmp/kn-landing-sweep-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_FREEMEM DISPLAY WAYLAND_DISPLAY
"$bin/mkworld" "$work/demo" > "$work/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$work/mkworld.txt")"; exit 1; }

# The input of one flight (as landing_press.sh flies it): START N.
flight() {
    if [ "$1" = drift ]; then
        printf '%s\n' "frame 5 key tap E" "frame 260 key down LCtrl" "+1 key tap 6" "+1 key up LCtrl" \
            "frame 400 key down Up" "+3 key up Up" "frame 500 key down LCtrl" "+1 key tap 5" "+1 key up LCtrl" \
            "+1 key down Minus" "+$2 key up Minus" "frame 2500 quit"
    else
        printf '%s\n' "frame 10 key tap E" "frame 400 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" \
            "frame 700 key down LShift" "+1 key tap A" "+1 key up LShift" "frame $pad_frame key down LCtrl" \
            "+1 key tap A" "+1 key tap 5" "+1 key up LCtrl" "+1 key down Minus" "+$2 key up Minus" "frame 9000 quit"
    fi
}
# judge TRACE N AFTER: from the first traced pass past AFTER with the
# collective the press leaves (0.5 - N x 0.0125) the helicopter was in the
# air and then came down (trace fields: 10 climb, 11 collective, 13 ground
# state 0 airborne, 1 down, 3 crashed).
judge() {
    awk -v want="$(awk -v n="$2" 'BEGIN { printf "%.4f", 0.5 - n * 0.0125 }')" -v after="$3" '
        !start && $1 > after && ($11 - want) ^ 2 < 1e-6 { start = $1; if ($13 != 0) { print "not in the air at the press (ground state " $13 ")"; bad = 1; exit } }
        start && $13 == 3 { printf "crashed at pass %d (sink %.2f m/s)\n", $1, -c / 128; bad = 1; exit }
        start && $13 == 1 { down = 1; exit }
        { c = $10 }
        END { if (bad) exit
              if (!start) print "the collective never read " want
              else if (!down) print "never down (z " $5 ", climb " $10 ", collective " $11 ")" }' "$1"
}
# One worker: its own copy of the tree's bin folder (the programs write
# there), flying every JOBS-th flight of the list.
worker() {
    local w=$1 tree="$work/w$1" i=0 start n mask s on name bad after
    mkdir -p "$tree" && cp -r "$work/demo/bin" "$tree/bin" && ln -s "$work/demo/data" "$tree/data"
    cp "$tree/bin/zq.ini" "$tree/zq.ini.orig"
    while read -r start n mask; do
        i=$((i + 1))
        [ $(((i - 1) % jobs)) -eq "$w" ] || continue
        cp "$tree/zq.ini.orig" "$tree/bin/zq.ini"
        on=""
        for s in "${!switches[@]}"; do
            [ $(((mask >> s) & 1)) -eq 1 ] || continue
            sed -i "s/^${switches[$s]}=.*/${switches[$s]}=1/" "$tree/bin/zq.ini"
            on="$on ${switches[$s]}"
        done
        flight "$start" "$n" > "$tree/kin"
        rm -f "$tree/trace"
        KN_INPUT="$tree/kin" KN_TRACE="$tree/trace" timeout 600 "$bin/kn" --tree "$tree" --mission CAMP001 \
            > "$tree/out" 2>&1
        after=$([ "$start" = drift ] && echo 400 || echo $((pad_frame - 100)))
        if [ ! -s "$tree/trace" ]; then
            bad="no trace: $(tail -2 "$tree/out")"
        else
            bad=$(judge "$tree/trace" "$n" "$after")
        fi
        name="$start, \"-\" held $n frames, combination $mask (${on# }): "
        if [ -n "$bad" ]; then echo "FAIL: $name$bad"; else echo "ok: $name"; fi
    done < "$work/list" > "$work/result$w"
}

for start in $starts; do
    for n in $presses; do
        for mask in $combos; do echo "$start $n $mask"; done
    done
done > "$work/list"
total=$(wc -l < "$work/list")
echo "landing sweep: $total flights, $jobs at once"
for ((w = 0; w < jobs; ++w)); do worker "$w" & done
wait
cat "$work"/result* | grep '^FAIL' | sort
failed=$(cat "$work"/result* | grep -c '^FAIL')
flown=$(cat "$work"/result* | wc -l)
echo "landing sweep: $flown of $total flights flown, $failed failed"
[ "$failed" -eq 0 ] && [ "$flown" -eq "$total" ]
