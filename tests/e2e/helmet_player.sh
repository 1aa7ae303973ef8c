#!/bin/bash
# Sanitizer build: not run (each key pressed flies the mission again from its start; missions.sh flies
# the same missions under the sanitizers).
# The missions won by a second closed-loop player, of another make than
# mission_player.sh's (tools/helmet_player.py): it acts only on what the
# helmet shows (the box's range and the sight's caret on the heading tape,
# the name marked OBJECTIVE, OBJ LEFT, the weapon and its status, the
# heading, the height, the route readouts), looks again 1 to 10 s after each
# look, misses some of its Tabs, and follows docs/missions.md (with
# --literal word for word). Each flight won: "Mission accomplished", alive,
# both gunships down in CAMP002, and at no frame of the flight a destroyed
# gunship marked OBJECTIVE (its kill counted, OBJ LEFT down, while the box
# still said OBJECTIVE on it).
# The suite flies CAMP002 once, literally. The sweep of the issue, ten
# people a mission in both modes (some 40 minutes on one core):
#   KN_HELMET_SWEEP="CAMP001 CAMP002 CAMP003" KN_HELMET_SEEDS="$(seq 1 10)" \
#     KN_HELMET_MODES="plain literal" ctest -R 'e2e.setup|helmet_player'
# Usage: helmet_player.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" helmetplayer
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }
missions=${KN_HELMET_SWEEP:-CAMP002}
seeds=${KN_HELMET_SEEDS:-1}
modes=${KN_HELMET_MODES:-literal}
word() { od -An -t d4 -j $(($2)) -N4 "$1" | tr -d ' '; }

for m in $missions; do
    case $m in
        CAMP002) args=(--loadout 9) ;;
        CAMP003) args=(--variant radar) ;;
        *) args=() ;;
    esac
    for mode in $modes; do
        wins=0 n=0
        for s in $seeds; do
            name="$m-$mode-$s" n=$((n + 1))
            lit=()
            [ "$mode" = literal ] && lit=(--literal)
            timeout 1200 python3 "$src/tests/e2e/tools/helmet_player.py" "$bin/kn" "$work/demo" "$m" "$s" \
                "$work/$name" "${lit[@]}" "${args[@]}" > "$work/$name.log" 2>&1
            rc=$?
            line=$(sed -n '/exited with code/{n;p;q}' "$work/$name/play.out")
            echo "$name: exit $rc, $line; $(grep '^Score' "$work/$name/play.out")"
            if [ "$rc" = 3 ] && [ "$line" = "Mission accomplished" ] &&
                grep -qxF "End kind: 0 (alive)" "$work/$name/play.out"; then
                wins=$((wins + 1))
            else
                echo "  the last decisions: $(tail -3 "$work/$name/decisions" | cut -c1-160)"
            fi
            # A kill counted (OBJ LEFT, field 46, down from one line to the
            # next) while the boxed target stays marked OBJECTIVE (field 45)
            # with the same mission ID (field 24): the wreck marked.
            awk 'NR > 1 && $46 < left && $45 == 1 && $24 == id { print "frame " $1; exit 1 }
                 { left = $46; id = $24 }' "$work/$name/play.trace" > "$work/$name.wreck" ||
                fail "$name: a destroyed unit still marked OBJECTIVE at $(cat "$work/$name.wreck")"
        done
        echo "$m $mode: $wins of $n won"
        # The issue's mark: nine of ten people win CAMP002, all win the others.
        need=$n
        [ "$m" = CAMP002 ] && need=$(((9 * n + 9) / 10))
        [ "$wins" -ge "$need" ] || fail "$m $mode: $wins of $n won, $need needed"
    done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "helmet player: all passed"
