#!/bin/bash
# Sanitizer build: not run (each key pressed flies the mission again from its start; missions.sh flies
# the same missions under the sanitizers).
# CAMP002 and CAMP003 won as a person plays them by docs/missions.md: the
# closed-loop player (tools/player.py) flies with the keys so far, reads the
# trace's last line (the target the helmet boxes, its range and bearing,
# OBJECTIVE and OBJ LEFT, the weapon and its status, the route readouts,
# the airspeed), decides 1 to 3 s later and flies again; nothing is keyed
# to a known time. CAMP002 (Stingers, a low hover over the pad): both
# gunships come from the north one after the other, each boxed on the
# helmet as an objective while it is ahead; both fall, OBJ LEFT counts them
# down, the helicopter lands on the pad and Y ends the mission; the mix of
# the fight stays below full scale and ends quietly. CAMP003 (the radar
# variant): stopped at W03 00.8 KM, turned until OFF AXIS goes, the radar's
# Hellfires at what the helmet marks OBJECTIVE (Tab past the tanks), home
# on the autopilot and down on the pad. The player fires only where the
# helmet says OBJECTIVE, so the mark is judged by the mission IDs of the
# units the mission needs destroyed: at every decision the helmet marks
# the target exactly when it is one, and every shot went at one.
# KN_PLAYER_SEEDS="1 2 3" runs more seeds (each a person with other reaction
# times and pedal holds); the default is one seed.
# Usage: mission_player.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" player
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }
seeds=${KN_PLAYER_SEEDS:-1}
cntrl="$work/demo/bin/CNTRL.DAT"
word() { od -An -t d4 -j $(($2)) -N4 "$1" | tr -d ' '; }
kills() { word "$1" $((0xCC0 + 4 * $2)); }

# play NAME MISSION POLICY SEED KN-ARGS...: the player's flight; its script,
# trace, kn's output and decisions in $work/NAME/, CNTRL.DAT in NAME.dat.
play() {
    local name=$1 mission=$2 policy=$3 seed=$4
    shift 4
    timeout 1200 python3 "$src/tests/e2e/tools/player.py" "$bin/kn" "$work/demo" "$mission" "$policy" "$seed" \
        "$work/$name" "$@" > "$work/$name.log" 2>&1
    echo $? > "$work/$name.rc"
    cp "$cntrl" "$work/$name.dat"
}
won() {
    local name=$1 line
    [ "$(cat "$work/$name.rc")" = 3 ] || fail "$name: exit code $(cat "$work/$name.rc"): $(tail -3 "$work/$name.log")"
    line=$(sed -n '/exited with code/{n;p;q}' "$work/$name/play.out")
    [ "$line" = "Mission accomplished" ] ||
        fail "$name: '$line'; the last decisions: $(tail -4 "$work/$name/decisions" | cut -c1-200)"
    grep -qxF "End kind: 0 (alive)" "$work/$name/play.out" || fail "$name: $(grep 'End kind' "$work/$name/play.out")"
    # Down on the pad (22 km east, 21 km north) at the end, not crashed.
    tail -1 "$work/$name/play.trace" | awk '{ dx = $3 - 22000 * 128; dy = $4 - 21000 * 128
                                             exit !(dx * dx + dy * dy < (100 * 128) ^ 2 && $13 == 1) }' ||
        fail "$name: the flight did not end down on the pad: $(tail -1 "$work/$name/play.trace" | cut -d' ' -f1-13)"
}
# counted NAME FROM: OBJ LEFT (trace field 46) only ever counted down from
# FROM to 0, one kill at a time.
counted() {
    awk -v from="$2" 'NR == 1 && $46 != from { print "first " $46; exit 1 }
                      NR > 1 && $46 != prev && $46 != prev - 1 { print prev " then " $46; exit 1 }
                      { prev = $46 } END { if (prev != 0) { print "last " prev; exit 1 } }' \
        "$work/$1/play.trace" > "$work/$1.left" || fail "$1: OBJ LEFT: $(cat "$work/$1.left")"
}

# marked NAME IDS: judged against the mission's own objectives, the units
# whose mission IDs are IDS (not against the helmet, which the player
# follows): while objectives are left, each decision's target (trace field
# 24) is marked OBJECTIVE exactly when it is one of them, and every missile
# ("fire") and gun burst ("gun") went at one of them.
marked() {
    awk -v ids=" $2 " '{
        what = $0; sub(/: .*/, "", what)
        t = o = l = ""
        for (i = 2; i <= NF; i++) {
            if ($i ~ /^target=/) t = substr($i, 8)
            if ($i ~ /^objective=/) o = substr($i, 11)
            if ($i ~ /^left=/) l = substr($i, 6)
        }
        if (t == "" || t == 0 || l <= 0) next
        need = index(ids, " " t " ") > 0
        if ((what == "fire" || what == "gun") && !need) { print what " at unit " t ", not an objective: " $0; exit 1 }
        if (o != need) { print "unit " t (need ? " not marked" : " marked") " OBJECTIVE: " $0; exit 1 }
    }' "$work/$1/decisions" > "$work/$1.unmarked" || fail "$1: $(cut -c1-200 "$work/$1.unmarked")"
}

for seed in $seeds; do
    n="ambush$seed"
    play "$n" CAMP002 camp002 "$seed" --loadout 9
    won "$n"
    [ "$(kills "$work/$n.dat" 20)" = 2 ] || fail "$n: $(kills "$work/$n.dat" 20) gunships (group 20) down, expected 2"
    [ "$(word "$work/$n.dat" 0xD3C)" -gt 0 ] || fail "$n: score $(word "$work/$n.dat" 0xD3C)"
    counted "$n" 2
    # The gunships Viper 1 and 2 (mission IDs 40 and 41) are the objectives;
    # the jet (45) is not.
    marked "$n" "40 41"
    grep -q '^fire:' "$work/$n/decisions" || fail "$n: no Stinger fired"

    n="night$seed"
    play "$n" CAMP003 camp003 "$seed" --variant radar
    won "$n"
    [ "$(kills "$work/$n.dat" 4)" = 1 ] && [ "$(kills "$work/$n.dat" 12)" = 1 ] ||
        fail "$n: the SAM site and the dump killed $(kills "$work/$n.dat" 4) and $(kills "$work/$n.dat" 12) times"
    counted "$n" 2
    # The SAM site (25) and the fuel dump (30) are the objectives; the tanks
    # round the dump (20 to 22) earn points but are not needed.
    marked "$n" "25 30"
done

# What the helmet showed at two of CAMP003's decisions, flown again to that
# frame and saved at both sizes: where the player fired, the target's name
# with OBJECTIVE under it at the top left and OBJ LEFT at the top right;
# where he stepped on with Tab, a name without OBJECTIVE.
. "$(dirname "$0")/tools/flights.sh"
first=${seeds%% *}
decided() { grep "^$1: " "$work/night$first/decisions" | grep -m1 "$2" | sed 's/^[^ ]* frame=\([0-9]*\) .*/\1/'; }
fired=$(decided fire 'objective=1 left=1')
stepped=$(decided tab 'objective=0 left=1')
for at in "fire:$fired" "tab:$stepped"; do
    f=${at#*:}
    [ -n "$f" ] || { fail "night$first: no ${at%%:*} decision to look at"; continue; }
    awk -v f="$f" '$1 == "frame" && $2 > f { exit } { print }' "$work/night$first/play.kin" > "$work/${at%%:*}.kin"
    echo "frame $f quit" >> "$work/${at%%:*}.kin"
    fly_sizes "${at%%:*}" "$work/${at%%:*}.kin" "$f" --tree "$work/demo" --mission CAMP003 --variant radar
done
timeout 300 python3 - "$src" "$work" "$fired" "$stepped" << 'P' || failures=$((failures + 1))
import sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, work, fired, stepped = sys.argv[1], sys.argv[2], int(sys.argv[3] or 0), int(sys.argv[4] or 0)
bad = []
def find(f, font, text, left):
    x0, x1 = (0, f.w // 2) if left else (f.w // 2, f.w)
    return [(x, y) for y in range(f.h // 2) for x in range(x0, x1) if read(f, font, x, y, len(text)) == text]
for s, font in (("320x240", glyphs(src, "tiny")), ("640x480", glyphs(src, "std8"))):
    for what, n, objective, left in (("fire", fired, True, "OBJ LEFT 1"), ("tab", stepped, False, "OBJ LEFT 1")):
        f = Frame("%s/%s%s/frame%06d.bmp" % (work, what, s, n))
        where = "%s %s frame %d" % (what, s, n)
        mark = find(f, font, "OBJECTIVE", True)
        name = find(f, font, "FUEL DUMP" if objective else "TANK", True)
        print("%s: OBJECTIVE at %s, the name at %s" % (where, mark[:1], name[:1]))
        if not name:
            bad.append("%s: the target's name does not read at the helmet's top left" % where)
        if bool(mark) != objective:
            bad.append("%s: OBJECTIVE %s" % (where, "missing" if objective else "shown"))
        elif mark and name and not (mark[0][1] > name[0][1] and abs(mark[0][0] - name[0][0]) <= 1):
            bad.append("%s: OBJECTIVE at %s is not under the name at %s" % (where, mark[0], name[0]))
        if not find(f, font, left, False):
            bad.append("%s: '%s' does not read at the helmet's top right" % (where, left))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P

# The fight's sound, flown again from the first seed's script: no sample
# clipped, and the end on the pad quiet (the lowest band's rumble in the last
# 3 s within 14 dB of its mean over the 10 s before).
KN_INPUT="$work/ambush$first/play.kin" KN_AUDIO="$work/ambush.wav" timeout 300 "$bin/kn" --tree "$work/demo" --mission CAMP002 \
    --loadout 9 > "$work/replay.out" 2>&1
grep -qxF "Mission accomplished" "$work/replay.out" || fail "replay: $(sed -n '/exited/,+1p' "$work/replay.out")"
n=$(python3 "$src/tests/e2e/tools/mixstats.py" "$work/ambush.wav" clipped)
[ "$n" = 0 ] || fail "ambush: $n samples of the sound mix are clipped"
end=$(python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import mixstats
rate, s = mixstats.read(sys.argv[2]); print(len(s) / (2 * rate))" "$src/tests/e2e/tools" "$work/ambush.wav")
from=$(awk -v e="$end" 'BEGIN { print e - 13 }')
python3 "$src/tests/e2e/tools/mixbands.py" steps "$work/ambush.wav" "$from" "$end" 20 100 |
    awk -v e="$end" '$1 < e - 3 { sum += $2; n++ } $1 >= e - 3 && (top == "" || $2 > top) { top = $2 }
                     END { if (!n) { print "no mix"; exit 1 }
                           printf "%.1f %.1f\n", sum / n, top; exit !(top <= sum / n + 14) }' \
    > "$work/ambush.rumble" || fail "ambush: the won mission ends with a bang (dB before, at the end: $(cat "$work/ambush.rumble"))"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mission player: all passed"
