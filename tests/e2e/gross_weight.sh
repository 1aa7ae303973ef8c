#!/bin/bash
# Sanitizer build: not run (the weighing runs under the sanitizers in the unit tests and in every
# flight script).
# The player's gross weight (the state trace's last field, tonnes in the demo
# data) and the options screen's WeightEffects, on CAMP001 flown headless: on
# the pad the helicopter weighs more than its type's 12 t and 0.8 t of fuel
# (the stores); the weight falls as the fuel burns and drops further with a
# burst of the gun; with WeightEffects the same lift-off at 60 % climbs less
# and the hover hold needs more collective than without it.
# Usage: gross_weight.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" weight

ini="$work/demo/bin/zq.ini"
cp "$ini" "$work/zq.ini.orig"
# Engines, lift off at 60 %, hover hold, master arm, two seconds of the gun.
cat > "$work/run.kin" <<'EOF'
frame 5 key tap E
frame 260 key down LCtrl
+1 key tap 6
+1 key up LCtrl
frame 500 key tap H
frame 520 key tap M
frame 600 key down Space
frame 640 key up Space
frame 700 quit
EOF
for weight in 0 1; do
    cp "$work/zq.ini.orig" "$ini"
    sed -i "s/^WeightEffects=.*/WeightEffects=$weight/" "$ini"
    grep -q "^WeightEffects=$weight" "$ini" || fail "no WeightEffects in zq.ini"
    KN_INPUT="$work/run.kin" KN_TRACE="$work/we$weight.trace" timeout 120 "$bin/kn" --tree "$work/demo" --mission CAMP001 \
        > "$work/we$weight.out" 2>&1
    [ -s "$work/we$weight.trace" ] || { fail "no trace (WeightEffects=$weight): $(cat "$work/we$weight.out")"; continue; }
    # Trace fields: 1 frame, 5 z, 11 collective, 13 ground state, 38 weight.
    bad=$(awk 'NR == 1 && $38 <= 12.8 + 0.01 { print "weighs " $38 " t on the pad, no more than the type and its fuel" }
               NR > 1 && $38 > w { print "heavier at frame " $1 ": " $38 " after " w }
               { w = $38 }
               $1 == 1 { first = $38 } $1 == 500 { hold = $38 } $1 == 570 { burst = $38 } $1 == 630 { after = $38 }
               END { if (first - burst < 0.002) print "the fuel burnt in 28 s weighs " first - burst " t"
                     # The burst (from about frame 578) against the fuel burnt
                     # over the same 3 s at the hover hold'"'"'s rate.
                     gun = (burst - after) - (hold - burst) * 60 / 70
                     if (gun < 0.005) print "the gun burst lightened it by " gun " t" }' \
           "$work/we$weight.trace" | head -3)
    [ -z "$bad" ] || fail "the gross weight (WeightEffects=$weight): $bad"
done
# The same flight with and without WeightEffects: lower at the hover hold's
# start and a higher collective held there.
if [ -s "$work/we0.trace" ] && [ -s "$work/we1.trace" ]; then
    read -r z0 c0 <<< "$(awk '$1 == 560 { print $5, $11 }' "$work/we0.trace")"
    read -r z1 c1 <<< "$(awk '$1 == 560 { print $5, $11 }' "$work/we1.trace")"
    awk -v a="${z0:-0}" -v b="${z1:-0}" 'BEGIN { exit !(a - b > 5 * 128) }' ||
        fail "WeightEffects: the loaded lift-off reached z ${z1:-?}, against ${z0:-?} without it"
    awk -v a="${c0:-0}" -v b="${c1:-0}" 'BEGIN { exit !(a < 0.51 && b > 0.54) }' ||
        fail "WeightEffects: the hover hold holds at collective ${c1:-?}, against ${c0:-?} without it"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "gross weight: all passed"
