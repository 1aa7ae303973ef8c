#!/bin/bash
# The README's landing in every combination of the options screen's flight
# switches: the flights of tests/e2e/landing_press.sh (which flies a covering
# sample of them in CI) for all 512 combinations of the nine switches, with
# "-" held 1 to 8 frames (a keyboard's 50 to 300 ms presses: 2 to 7 frames in
# a window, as tests/e2e/window_press.sh measures), after a drift, from the
# autopilot's hover over CAMP001's pad and from forward flight (about 25 and
# 45 knots, 10 to 30 m and 35 to 75 m up). Each flight must end down, never
# crashed and never left hovering, and from the hover on the pad's landing
# zone. From forward flight TranslationalLift's lift holds the helicopter up
# after the shortest presses, as the README says: those flights are listed as
# never down (also one that, held at its height, flies on into rising
# ground). Slow (about ten hours of one core): run it on demand, not in CI.
#
# Usage: bash scripts/landing_sweep.sh [BIN-DIR]   (default build/bin)
# Environment: KN_SWEEP_JOBS flights at once (default 2); KN_SWEEP_STARTS
# any of "drift pad ahead25-low ahead25-high ahead45-low ahead45-high"
# (default all); KN_SWEEP_PRESSES frames of "-" (default "1 2 3 4 5
# 6 7 8"); KN_SWEEP_COMBOS combination numbers 0..511 (bit i = switch i below;
# default all); KN_SWEEP_PAD_FRAME the frame the autopilot is switched off
# over the pad (default 8000: every combination hovers there by then; the pad's
# flights are invulnerable, as the enemy gunship follows the helicopter home).
# Prints each failed flight and a count; exits 1 when any failed.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$top/build/bin}" && pwd) || exit 2
source "$top/tests/e2e/tools/landing.sh"
jobs=${KN_SWEEP_JOBS:-2}
starts=${KN_SWEEP_STARTS:-drift pad $landing_ahead}
presses=${KN_SWEEP_PRESSES:-$landing_presses}
combos=${KN_SWEEP_COMBOS:-$(seq 0 511)}
pad_frame=${KN_SWEEP_PAD_FRAME:-8000}
switches=(RealisticCollective FullDynamics FullyAerobatic GroundEffect TranslationalLift AltitudeEffects
          WeightEffects Wind Turbulence)

work=$(mktemp -d /tmp/kn-landing-sweep-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_FREEMEM DISPLAY WAYLAND_DISPLAY
"$bin/mkworld" "$work/demo" > "$work/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$work/mkworld.txt")"; exit 1; }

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
        [ "$start" = pad ] && sed -i "s/^Invulnerability=.*/Invulnerability=1/" "$tree/bin/zq.ini"
        case "$start" in
        pad) landing_input pad "$n" "$pad_frame" ;;
        *) landing_input "$start" "$n" $((mask & 1)) ;;
        esac > "$tree/kin"
        rm -f "$tree/trace"
        KN_INPUT="$tree/kin" KN_TRACE="$tree/trace" timeout 600 "$bin/kn" --tree "$tree" --mission CAMP001 \
            > "$tree/out" 2>&1
        case "$start" in
        drift) after=400 ;;
        pad) after=$((pad_frame - 100)) ;;
        *) after=$(landing_ahead_pass "$tree/trace") ;;
        esac
        if [ ! -s "$tree/trace" ]; then
            bad="no trace: $(tail -2 "$tree/out")"
        else
            bad=$(landing_judge "$tree/trace" "$n" "$after")
            [ -n "$bad" ] || [ "$start" != pad ] || bad=$(landing_on_pad "$tree/trace" "$after")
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
