#!/bin/bash
# The demo missions flown to their end through kn, headless on the demo tree:
# CAMP001 won by a scripted flight (lift-off, the autopilot along the route,
# the TADS view, Hellfires from 2 km and more at the targets the sight steps
# to, home, landing), twice, with identical traces and CNTRL.DAT; the
# wingman's target handed to the player stays the player's target until the
# player steps to another; the wingman given weapons free fires, on weapons
# hold he does not; the co-pilot drops the handed-over target once the
# autopilot's turn takes it out of his field; the kills of the player's
# side score, less with an easing setting on, and the armour's kills score
# nothing; CAMP002's gunships hit the helicopter on the autopilot's route,
# the autopilot lets go and the helmet says so; an end in the air is told as one; a SAM that takes the
# rotor in the air is told as a shoot-down; CAMP002 with nobody at the
# controls ends
# with the helicopter shot down on its pad (mission_player.sh wins it as a
# person does); a won mission, down at home,
# asks whether to end it and ends without explosions at the player; CAMP003
# falls dark, and is won from a hover at its attack position with the
# radar's Hellfires, stopped a kilometre early, on the waypoint or a
# kilometre late, the wingman keeping clear, and its SAM site shows in the
# middle of the TADS page zoomed in; landed outside a zone the question names the side of the
# line he is on, and a quit there reads as a quit; the SAM site's radar is
# announced when it finds the player.
# Usage: missions.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" missions
. "$(dirname "$0")/tools/flights.sh"
src=$(cd "$2" && pwd)
cntrl="$work/demo/bin/CNTRL.DAT"

# word <file> <offset>: a signed 32-bit value of CNTRL.DAT
word() { od -An -t d4 -j $(($2)) -N4 "$1" | tr -d ' '; }
# The control block's results: K (kills by group) from 0xCC0, the score
# K[31] at 0xD3C, the result flag and the end kind at 0xEC4 and 0xEC8, the
# kills by enemy class from 0xECC, the light flag at 0xF54.
kills() { word "$1" $((0xCC0 + 4 * $2)); }
class_kills() {
    local sum=0 i
    for i in $(seq 0 15); do sum=$((sum + $(word "$1" $((0xECC + 4 * i))))); done
    echo "$sum"
}

# worth <file> <group:value>...: what the kills in a CNTRL.DAT are worth
worth() {
    local d=$1 sum=0 gv
    shift
    for gv in "$@"; do sum=$((sum + $(kills "$d" "${gv%%:*}") * ${gv#*:})); done
    echo "$sum"
}
# The enemy units' worth by group in CAMP001 (tanks, SAM site, bunker,
# gunship, jet, flak gun), CAMP002 (gunships, jet) and CAMP003 (tanks, SAM
# site, fuel dump).
camp001_worth="5:50 9:150 12:500 7:300 11:250 13:100"
camp002_worth="20:300 11:250"
camp003_worth="5:50 4:150 12:500"
# score_earned <run> <worth list>: the player's side destroyed something:
# the score is above 0 and below what the kills are worth in full (the
# demo's settings ease the flight, and every easing takes its share).
score_earned() {
    local d="$work/$1.dat" score full
    score=$(word "$d" 0xD3C)
    # shellcheck disable=SC2086
    full=$(worth "$d" $2)
    [ "$score" -gt 0 ] && [ "$score" -lt "$full" ] || fail "$1: score $score, the kills are worth $full in full"
}

# run <name> <mission> <script> [kn options...]: exit code in $name.rc, the
# trace in $name.trace, CNTRL.DAT copied to $name.dat.
run() {
    local name=$1 mission=$2 script=$3
    shift 3
    rm -f "$work/$name.trace"
    KN_INPUT="$script" KN_TRACE="$work/$name.trace" "$bin/kn" --tree "$work/demo" --mission "$mission" "$@" \
        > "$work/$name.out" 2>&1
    echo $? > "$work/$name.rc"
    cp "$cntrl" "$work/$name.dat"
}
expect_rc() { [ "$(cat "$work/$1.rc")" = "$2" ] || fail "$1: exit code $(cat "$work/$1.rc"), expected $2: $(tail -5 "$work/$1.out")"; }
alt_key() { echo "$1 key down LAlt"; echo "+1 key tap $2"; echo "+1 key up LAlt"; }

# ---------------------------------------------------------------- kn knows the missions
"$bin/kn" --help > "$work/help.out" 2>&1 || fail "kn --help failed"
for m in CAMP001 CAMP002 CAMP003; do
    grep -q "^  $m " "$work/help.out" || fail "kn --help does not list $m"
    [ -s "$work/demo/data/iff/$m.IFF" ] || fail "the demo tree has no $m.IFF"
done

# ---------------------------------------------------------------- CAMP001 won
# Frames are presented passes of 0.05 s. Engines on; at 20 s collective 90 %
# lifts off; at 35 s the autopilot takes the route across the line (100 ft,
# 110 knots); master arm. Nearing the target (from about 115 s) the TADS
# view comes up; every 4 s Tab steps the sight to the next target it sees and
# a Hellfire goes at it, from when the targets come into sight over the ridge
# (about 2.5 km out); then back to the cockpit view. The route ends at home,
# the pad, where the autopilot comes to its hover (about 340 s); the enemy
# gunship, which hunted the helicopter over the target area, holds its fire
# within 5 km of the pad. Autopilot off, collective 40 % (Ctrl+4) brings the
# helicopter down onto the pad in about 8 s, and one to two seconds later the
# player's program asks whether to end the mission (Alt+E's question); Y
# ends it.
# home_landing FRAME: that let-down, from FRAME.
home_landing() {
    echo "frame $1 key down LCtrl"
    echo "+1 key tap A"
    echo "+1 key tap 4"
    echo "+1 key up LCtrl"
}
victory="$work/victory.kin"
{
    echo "frame 10 key tap E"
    take_off_kin
    echo "frame 810 key tap M"
    echo "frame 2300 key tap F3"
    for f in $(seq 2380 80 3800); do echo "frame $f key tap Tab"; echo "+2 key tap Enter"; done
    echo "frame 3900 key tap F1"
    home_landing 6800
    echo "wait key tap Y"     # the end offered on the pad
    echo "frame 14000 quit"   # only if the mission did not end
} > "$victory"
mkdir -p "$work/win1.frames"
KN_AUDIO="$work/win1.wav" KN_FRAMES="$work/win1.frames" KN_FRAME_EVERY=100000 run win1 CAMP001 "$victory"
run win2 CAMP001 "$victory"
expect_rc win1 3
grep -qxF "kn: flight exited with code 3 (the mission ended)" "$work/win1.out" || fail "win: $(cat "$work/win1.out")"
grep -qxF "End kind: 0 (alive)" "$work/win1.out" || fail "win: not alive on the pad: $(cat "$work/win1.out")"
d="$work/win1.dat"
[ "$(word "$d" 0xEC8)" = 0 ] || fail "win: end kind $(word "$d" 0xEC8)"
[ "$(word "$d" 0xEC4)" = 1 ] || fail "win: result flag $(word "$d" 0xEC4)"
[ "$(kills "$d" 12)" = 1 ] || fail "win: the bunker (group 12) killed $(kills "$d" 12) times"
[ "$(kills "$d" 2)" = 0 ] || fail "win: the player was lost"
[ "$(word "$d" 0xD3C)" -gt 0 ] || fail "win: score $(word "$d" 0xD3C)"
[ "$(class_kills "$d")" -ge 2 ] || fail "win: the class kill counters hold $(class_kills "$d")"
t="$work/win1.trace"
# The trace: lifted off (ground state 0), flew beyond the front line (11 km
# north of the theatre's corner: y > 27 km), came back and ended within 100 m
# of the pad (6 km east, 5 km north), low, in the air or down but not crashed.
awk '$13 == 0 { up = 1 } END { exit !up }' "$t" || fail "win: never airborne"
awk '$4 > 27000 * 128 { n = 1 } END { exit !n }' "$t" || fail "win: never crossed the front line"
tail -1 "$t" | awk '{ dx = $3 - 22000 * 128; dy = $4 - 21000 * 128
                      exit !(dx * dx + dy * dy < (100 * 128) ^ 2 && $13 != 3) }' ||
    fail "win: the flight did not end on the pad: $(tail -1 "$t")"
grep -qiE 'nan|inf' "$t" && fail "win: a trace value is not finite"
# The Hellfires (trace field 25: the player's missiles in flight) left from a
# stand-off range: the first, and one at the bunker (field 24, the player's
# target, holds the bunker's mission ID 30 as it leaves), 2 to 5 km from the
# bunker (7 km east and 13 km north of the theatre's corner at 16 km, 16 km).
launches=$(awk '$25 > own { dx = $3 / 128 - 23000; dy = $4 / 128 - 29000
                             printf "%d:%d ", $24, sqrt(dx * dx + dy * dy) } { own = $25 }' "$t")
echo "win: launches (target:metres from the bunker) $launches"
first=${launches%% *}
[ -n "$first" ] && [ "${first#*:}" -ge 2000 ] && [ "${first#*:}" -le 5000 ] ||
    fail "win: the first Hellfire left at ${first:-none}, not from 2 to 5 km"
echo " $launches" | grep -qE ' 30:(2[0-9]{3}|[34][0-9]{3}|5000) ' ||
    fail "win: no Hellfire went at the bunker from 2 to 5 km"
# Without the weapons-free order or a target of the player's, the wingman
# fires nothing at the target area (field 26: its missiles and tracers in
# flight) while the player attacks (until the turn for home at frame 4000).
awk '$1 <= 4000 && $26 != 0 { print "frame " $1; exit 1 }' "$t" > /dev/null ||
    fail "win: the wingman fired unordered"
# Home unharmed: the gunship does not follow the winner onto his pad. From
# 4 km out to the end nobody else's missile or tracer is in flight (fields
# 21 and 22, less the player's missiles, 25, and the wingman's shots, 26).
awk '{ dx = $3 / 128 - 22000; dy = $4 / 128 - 21000 }
     $1 > 4000 && dx * dx + dy * dy < 4000 ^ 2 && $21 + $22 - $25 - $26 > 0 { print "frame " $1; exit 1 }' \
    "$t" > "$work/win1.shots" || fail "win: shot at on the way home, at $(cat "$work/win1.shots")"
cmp -s "$work/win1.trace" "$work/win2.trace" || fail "the same script traced differently"
cmp -s "$work/win1.dat" "$work/win2.dat" || fail "the same script left different CNTRL.DAT files"

# The question on the pad says what it asks: the box is titled END MISSION
# (read from the dumped picture of the box), not the quit's title.
tiny="$work/demo/data/fonts/tinyfont.fnt"
box=$(find "$work/win1.frames" -name 'frame*_*.bmp' | sort | head -1)
if [ -z "$box" ]; then
    fail "win: no picture of the end question"
elif command -v python3 > /dev/null; then
    [ "$(python3 "$src/tests/e2e/tools/findtext.py" "$box" "$tiny" "END MISSION" 40 60 280 180 any)" != none ] ||
        fail "win: the end question is not titled END MISSION"
    [ "$(python3 "$src/tests/e2e/tools/findtext.py" "$box" "$tiny" "QUIT" 40 60 280 180 any)" = none ] ||
        fail "win: the end question is titled QUIT"
fi

# ---------------------------------------------------------------- CAMP001 hand-off
# The same flight with the TADS view up; over the target area (the sight on a
# tank it picked) Alt+6 asks the wingman for his target, the bunker,
# and 10 s later Tab steps on. The wingman hands it over at his next look
# (within about a second; trace frames run 27 behind the script's). The
# handed-over target must stay the player's target (field 24) until the Tab,
# and the Tab must change it.
handoff="$work/handoff.kin"
{
    sed -n '1,/key tap M/p' "$victory"
    echo "frame 2300 key tap F3"
    echo "frame 3100 key down LAlt"
    echo "+1 key tap 6"
    echo "+1 key up LAlt"
    echo "frame 3300 key tap Tab"
    echo "frame 3400 quit"
} > "$handoff"
run handoff CAMP001 "$handoff"
expect_rc handoff 4
t="$work/handoff.trace"
target_at() { awk -v f="$1" '$1 == f { print $24; exit }' "$t"; }
before=$(target_at 3060)
after=$(target_at 3120)
echo "handoff: target $before, handed over $after, after the Tab $(target_at 3285)"
[ -n "$after" ] && [ "$after" != 0 ] && [ "$after" != "$before" ] ||
    fail "handoff: the wingman's target did not become the player's ($before, then $after)"
awk -v x="$after" '$1 >= 3120 && $1 <= 3260 && $24 != x { print "frame " $1 ": " $24; exit 1 }' "$t" ||
    fail "handoff: the handed-over target did not stay the player's target"
[ "$(target_at 3285)" != "$after" ] || fail "handoff: Tab did not step away from the handed-over target"

# The same hand-off without the Tab, flown on into the autopilot's turn for
# home: the co-pilot keeps the bunker (mission ID 30) while it lies within
# 30 degrees of the nose and drops it within a second of its leaving that
# field (he looks at each object every tenth frame).
{ sed -n '1,/+1 key up LAlt/p' "$handoff"; echo "frame 3600 quit"; } > "$work/handturn.kin"
run handturn CAMP001 "$work/handturn.kin"
expect_rc handturn 4
awk '$1 >= 3120 { dx = 23000 - $3 / 128; dy = 29000 - $4 / 128; off = atan2(dx, dy) * 57.2958 - $6
                  while (off > 180) off -= 360; while (off < -180) off += 360; if (off < 0) off = -off
                  out = off > 35 ? out + 1 : 0
                  if (off < 25 && $24 != 30) { print "frame " $1 ": dropped " off " degrees off the nose"; bad = 1; exit }
                  if (out > 20 && $24 == 30) { print "frame " $1 ": still held " off " degrees off"; bad = 1; exit }
                  if (out > 20) left = 1 }
     END { if (!left && !bad) print "the bunker never left the field"; exit bad || !left }' "$work/handturn.trace" \
    > "$work/handturn.why" || fail "handturn: $(cat "$work/handturn.why")"

# ---------------------------------------------------------------- CAMP001 K
# The same flight in the TADS view, 2.8 km out: the sight holds the flak gun
# the co-pilot picked. K takes the target nearest the sight's middle, which
# is still the flak gun; the sight turned left (keypad 4) for a fifth of a
# second lies over the bunker, and K then takes the bunker; Enter sends a
# Hellfire at it, which destroys it.
sightk="$work/sightk.kin"
{
    sed -n '1,/key tap M/p' "$victory"
    echo "frame 2300 key tap F3"
    echo "frame 2780 key tap K"
    echo "frame 2800 key down Kp4"
    echo "+4 key up Kp4"
    echo "+2 key tap K"
    echo "+4 key tap Enter"
    echo "frame 3100 quit"
} > "$sightk"
run sightk CAMP001 "$sightk"
expect_rc sightk 4
t="$work/sightk.trace"
held=$(awk '$1 == 2770 { print $24 }' "$t")
[ "$held" = 26 ] && [ "$(awk '$1 == 2765 { print $24 }' "$t")" = 26 ] ||
    fail "sightk: the sight held $held before the K, not the flak gun (26)"
launch=$(awk '$25 > own { dx = $3 / 128 - 23000; dy = $4 / 128 - 29000
                          printf "%d:%d", $24, sqrt(dx * dx + dy * dy); exit } { own = $25 }' "$t")
echo "sightk: launch (target:metres from the bunker) $launch"
[ "${launch%%:*}" = 30 ] && [ "${launch#*:}" -ge 2000 ] && [ "${launch#*:}" -le 5000 ] ||
    fail "sightk: K over the bunker then Enter launched ${launch:-nothing}, not at the bunker from 2 to 5 km"
[ "$(kills "$work/sightk.dat" 12)" = 1 ] || fail "sightk: the Hellfire did not destroy the bunker"

# ---------------------------------------------------------------- CAMP001 score
# Every kill of the player's side adds to the score, also after the
# bunker's: the victory (the bunker and more) scores above the bunker alone.
score_earned win1 "$camp001_worth"
score_earned sightk "$camp001_worth"
one=$(word "$work/sightk.dat" 0xD3C)
more=$(word "$work/win1.dat" 0xD3C)
echo "score: the bunker alone $one, the victory $more"
[ "$(worth "$work/win1.dat" $camp001_worth)" -gt 500 ] && [ "$more" -gt "$one" ] ||
    fail "score: the victory's kills scored $more, the bunker alone $one"
# The same bunker with Landings=2 (the landing help, an easing) scores less.
sed -i 's/^Landings=0/Landings=2/' "$work/demo/bin/zq.ini"
run easy CAMP001 "$sightk"
sed -i 's/^Landings=2/Landings=0/' "$work/demo/bin/zq.ini"
easy=$(word "$work/easy.dat" 0xD3C)
echo "score: the bunker alone with Landings=2 $easy"
[ "$(kills "$work/easy.dat" 12)" = 1 ] && [ "$easy" -gt 0 ] && [ "$easy" -lt "$one" ] ||
    fail "easy: the bunker ($(kills "$work/easy.dat" 12) killed) scored $easy with Landings=2, $one without"
# Out of the fight: lifted off with the wingman's weapons held (Alt+2), the
# autopilot stopped some 4 km short of the bunker (hover hold) and time
# compressed (T three times). Neither fires (fields 25 and 26), but the
# friendly armour destroys enemy tanks: they are losses, and score nothing.
{
    sed -n '1,/key tap M/p' "$victory"
    alt_key "frame 830" 2
    echo "frame 2300 key down LCtrl"
    echo "+1 key tap A"
    echo "+1 key up LCtrl"
    echo "+1 key down Down"
    echo "+100 key up Down"
    echo "+1 key tap H"
    for f in 2500 2520 2540; do echo "frame $f key tap T"; done
    echo "frame 5000 quit"
} > "$work/aside.kin"
run aside CAMP001 "$work/aside.kin"
expect_rc aside 4
awk '$25 != 0 || $26 != 0 { print "frame " $1; exit 1 }' "$work/aside.trace" > /dev/null ||
    fail "aside: the player or the wingman fired"
echo "aside: enemy tanks lost $(kills "$work/aside.dat" 5), score $(word "$work/aside.dat" 0xD3C)"
[ "$(kills "$work/aside.dat" 5)" -ge 1 ] || fail "aside: no enemy tank was lost"
[ "$(word "$work/aside.dat" 0xD3C)" = 0 ] || fail "aside: score $(word "$work/aside.dat" 0xD3C) for others' kills"

# ---------------------------------------------------------------- CAMP002 hit on the route
# Engines, lift-off, hover hold over the pad, then the autopilot (Shift+A)
# along the route: the gunships close in and their fire takes more than
# half of the hydraulics. The autopilot cannot hold her so: it lets go. AP
# shows on the helmet (read every 50th frame; the first four rows of its
# glyphs, found in the first frame) until it lets go, and never after; the
# trace's autopilot (field 42) goes off once, within those last 50 frames,
# after working the lever (trace field 11), and from then on nothing moves
# the lever. The quit comes before the gunships finish her.
{
    echo "frame 10 key tap E"
    echo "frame 300 key down LCtrl"
    echo "+1 key tap 9"
    echo "+1 key up LCtrl"
    echo "frame 400 key tap H"
    echo "frame 702 key down LShift"
    echo "+1 key tap A"
    echo "+1 key up LShift"
    echo "frame 3380 quit"
} > "$work/hit.kin"
mkdir -p "$work/hit.frames"
KN_FRAMES="$work/hit.frames" KN_FRAME_EVERY=50 run hit CAMP002 "$work/hit.kin"
expect_rc hit 4
gone=$(python3 - "$src" "$work/hit.frames" << 'P'
import glob, os, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs
tiny, _ = glyphs(sys.argv[1], "tiny")
ink = {(c, r) for c, r in tiny["A"][1] if r < 4} | {(c + tiny["A"][0], r) for c, r in tiny["P"][1] if r < 4}
def lit(f, x, y):
    return all(f.at(x + c, y + r) == 240 for c, r in ink)
files = sorted(p for p in glob.glob(sys.argv[2] + "/frame*.bmp") if "_" not in os.path.basename(p))
where, shown = None, []
for p in files:
    f = Frame(p)
    if where is None:
        where = next(((x, y) for y in range(f.h // 2) for x in range(f.w // 2, f.w - 8) if lit(f, x, y)), None)
    if where is not None:
        shown.append((int(os.path.basename(p)[5:11]), lit(f, *where)))
off = [n for n, on in shown if not on]
if not shown or not off or any(on for n, on in shown if n > off[0]):
    print("none " + " ".join("%d:%d" % s for s in shown[-12:]))
else:
    print(off[0])
P
)
echo "hit: AP left the helmet at shown frame $gone"
if ! [ "$gone" -gt 0 ] 2> /dev/null; then
    fail "hit: AP did not leave the helmet for good: $gone"
else
    awk -v n="$gone" '$42 && !on { on = $1 } on && !$42 && !off { off = $34 } $42 && off { back = $1 }
                      $42 && !($11 in worked) { worked[$11] = 1; settings++ }
                      off && $34 >= n { if (!seen) { c = $11; seen = 1 } if ($11 != c) moved = $1 }
                      END { if (!on || !off || back || off <= n - 50 || off > n)
                                print "the autopilot on at frame " on ", off at shown frame " off ", on again at frame " back
                            else if (moved) print "the lever moved at frame " moved
                            else if (settings < 3) print "the lever stood before (" settings " settings)"
                            else exit 0
                            exit 1 }' "$work/hit.trace" > "$work/hit.lever" ||
        fail "hit: $(cat "$work/hit.lever")"
fi

# ---------------------------------------------------------------- CAMP001 weapons free
# The same flight with the wingman given weapons free (Alt+3) after lift-off
# and no target of the player's. Flying on with the autopilot, he guns the
# tanks he passes over the target area (field 26, his missiles and tracers
# in flight); the same flight with weapons hold (Alt+2) called before the
# target area draws no shot from him. Hovering about 2 km short of the target
# area, he sends Hellfires at the tanks as his nose comes onto them (his
# shots in flight while nobody's tracers are: missiles).
{ sed -n '1,/key tap M/p' "$victory"; alt_key "frame 830" 3; echo "frame 4000 quit"; } > "$work/free.kin"
{ sed -n '1,/key tap M/p' "$victory"; alt_key "frame 830" 3; alt_key "frame 3000" 2; echo "frame 4000 quit"; } > "$work/hold.kin"
{
    sed -n '1,/key tap M/p' "$victory"
    alt_key "frame 830" 3
    echo "frame 3000 key down LCtrl"   # autopilot off, the cyclic back to stop, hover hold
    echo "+1 key tap A"
    echo "+1 key up LCtrl"
    echo "+1 key down Down"
    echo "+100 key up Down"
    echo "+1 key tap H"
    echo "frame 3800 quit"
} > "$work/hover.kin"
for r in free hold hover; do
    run "$r" CAMP001 "$work/$r.kin"
    expect_rc "$r" 4
done
first_shot() { awk '$26 != 0 { print $1; exit }' "$work/$1.trace"; }
echo "weapons free: the wingman's first shot at frame $(first_shot free), hovering $(first_shot hover)"
[ -n "$(first_shot free)" ] || fail "free: the wingman never fired after weapons free"
[ -z "$(first_shot hold)" ] || fail "hold: the wingman fired at frame $(first_shot hold) after weapons hold"
awk '$26 != 0 && $22 == 0 && $21 > 0 { n = 1 } END { exit !n }' "$work/hover.trace" ||
    fail "hover: the wingman sent no Hellfire"

# ---------------------------------------------------------------- CAMP002 lost
# Nobody at the controls: the gunships find the helicopter on its pad. The
# mission ends by itself within ten minutes of game time (12000 passes);
# the quit only ends a run that went wrong. The loss ends the mission by its
# end kind, shot down (the wreck on the pad is not a crash), and is counted
# in no group; the mission flow's last word, on the
# debug screen of a developer run, is a mission not done (F+).
printf 'frame 12100 quit\n' > "$work/idle.kin"
zq="$work/demo/bin/zq.ini"
sed -i 's/^FullOnFlightModel=0/FullOnFlightModel=1/' "$zq"
KN_MONO="$work/idle.mono" run idle CAMP002 "$work/idle.kin"
sed -i 's/^FullOnFlightModel=1/FullOnFlightModel=0/' "$zq"
expect_rc idle 3
d="$work/idle.dat"
[ "$(word "$d" 0xEC8)" = 4 ] || fail "idle: end kind $(word "$d" 0xEC8), expected 4 (shot down)"
grep -q "^End kind: 4 .*shot down" "$work/idle.out" || fail "idle: $(cat "$work/idle.out")"
[ "$(word "$d" 0xD3C)" = 0 ] || fail "idle: score $(word "$d" 0xD3C) without a shot fired"
grep -qxF "Enemy losses: none" "$work/idle.out" || fail "idle: kn reports $(grep losses "$work/idle.out")"
# The program counts the player's loss in no group: kn names it from the end
# kind.
grep -qxF "Own losses: your helicopter (shot down)" "$work/idle.out" ||
    fail "idle: the helicopter shot down is not among the own losses: $(grep losses "$work/idle.out")"
grep -qF "|Complete: 0" "$work/idle.mono" && grep -qF "|SuccessRank: F+" "$work/idle.mono" ||
    fail "idle: the flow's result on the debug screen: $(grep -E 'Complete|SuccessRank' "$work/idle.mono")"
tail -1 "$work/idle.trace" | awk '{ exit !($2 <= 600 && $13 == 3) }' ||
    fail "idle: not shot down within 10 minutes: $(tail -1 "$work/idle.trace")"

# The same with the death camera on ([CAMERAS] DeathCam): the death view
# (trace field 15, view 10) shows the wreck, and the mission then ends by
# itself, about 5 s after the kill, shot down as before.
sed -i 's/^DeathCam=0/DeathCam=1/' "$zq"
run deathcam CAMP002 "$work/idle.kin"
sed -i 's/^DeathCam=1/DeathCam=0/' "$zq"
expect_rc deathcam 3
grep -q "^End kind: 4 .*shot down" "$work/deathcam.out" || fail "deathcam: $(grep 'End kind' "$work/deathcam.out")"
plain_line=$(sed -n '/exited with code/{n;p;q}' "$work/deathcam.out")
[ "$plain_line" = "Mission failed: shot down" ] || fail "deathcam: kn says '$plain_line'"
awk '$15 == 10 && !from { from = $1 } END { if (!from) { print "never shown"; exit 1 }
                                            print $1 - from; exit !($1 - from >= 80 && $1 - from <= 140) }' \
    "$work/deathcam.trace" > "$work/deathcam.view" ||
    fail "deathcam: the death view before the end (frames): $(cat "$work/deathcam.view")"

# ---------------------------------------------------------------- the sound of the fights
# Engines, gun, missiles, explosions and voices together: the mix of the
# victory keeps every sample below full scale (mission_player.sh checks
# CAMP002's fight the same way). A won
# mission ends quietly on the pad: in the mix's last 3 s (the touchdown, the
# question, the end) the rumble of the lowest band (20-100 Hz) stays within
# 14 dB of its mean over the 10 s before (a touchdown reaches about 9 dB
# over it); an explosion at the player's own helicopter stands 18 dB out.
if command -v python3 > /dev/null; then
    for r in win1; do
        n=$(python3 "$src/tests/e2e/tools/mixstats.py" "$work/$r.wav" clipped)
        [ "$n" = 0 ] || fail "$r: $n samples of the sound mix are clipped"
        end=$(python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import mixstats
rate, s = mixstats.read(sys.argv[2]); print(len(s) / (2 * rate))" "$src/tests/e2e/tools" "$work/$r.wav")
        from=$(awk -v e="$end" 'BEGIN { print e - 13 }')
        python3 "$src/tests/e2e/tools/mixbands.py" steps "$work/$r.wav" "$from" "$end" 20 100 |
            awk -v e="$end" '$1 < e - 3 { sum += $2; n++ } $1 >= e - 3 && (top == "" || $2 > top) { top = $2 }
                             END { if (!n) { print "no mix"; exit 1 }
                                   printf "%.1f %.1f\n", sum / n, top; exit !(top <= sum / n + 14) }' \
            > "$work/$r.rumble" || fail "$r: the won mission ends with a bang (dB before, at the end: $(cat "$work/$r.rumble"))"
        echo "$r: the rumble before the end, at the end (dB): $(cat "$work/$r.rumble")"
    done
else
    echo "missions: the sound mix's clipping check skipped: no python3"
fi

# ---------------------------------------------------------------- CAMP003 at dusk
# The radar variant on the pad for two minutes: the light fades, so the
# palette of a later frame is darker and the light flag is off at the end.
mkdir -p "$work/dusk"
printf 'frame 2400 quit\n' > "$work/dusk.kin"
KN_FRAMES="$work/dusk" KN_FRAME_EVERY=600 run dusk CAMP003 "$work/dusk.kin" --variant radar
expect_rc dusk 4
d="$work/dusk.dat"
[ "$(word "$d" 0xBF8)" = 10 ] || fail "dusk: player loadout $(word "$d" 0xBF8), expected the radar variant's 10"
[ "$(word "$d" 0xF54)" = 0 ] || fail "dusk: the light flag is still on"
light() { od -An -v -tu1 -j54 -N768 "$1" | tr -s ' ' '\n' | awk '{ s += $1 } END { print s }'; }
early=$(light "$work/dusk/frame000600.bmp" 2>/dev/null || echo 0)
late=$(light "$work/dusk/frame002400.bmp" 2>/dev/null || echo 0)
[ "$late" -gt 0 ] && [ "$late" -lt "$early" ] || fail "dusk: the palette did not darken ($early, then $late)"

# ---------------------------------------------------------------- CAMP003 won
# The README's steps: the radar takes the acquisition (Ctrl+R); the autopilot
# to the attack position (the route's third waypoint, 2.8 km south of the SAM
# site, on a leg running east with the site on the left; the autopilot
# reaches it about script frame 4640 and turns a little south towards the
# egress point); stopped near it (autopilot off, the cyclic back until the
# speed is gone, hover hold), the left pedal turns the nose until the site
# is ahead: the longer the later the stop, as the autopilot has begun its
# turn. Then a radar Hellfire at what the radar holds, and after its hit
# (about 7 s) Tab and the next, five times. Stopped 1.1 km before the
# waypoint, on it or 1.15 km after it, the site and the dump are destroyed,
# the SAM site finds nobody low at that range (nothing in the warning
# receiver's list, trace field 19), and the wingman, closing up to his place
# on the right, keeps clear of the hovering leader. The wingman's distance is
# checked from just before the earliest stop on. From the stop on the
# waypoint the autopilot takes the helicopter home by the egress point,
# where it lands.
night_attack() {   # night_attack <stop frame> <frames of right pedal>
    sed -n '1,/key tap M/p' "$victory"
    echo "frame 1400 key down LCtrl"
    echo "+1 key tap R"
    echo "+1 key up LCtrl"
    echo "frame $1 key down LCtrl"
    echo "+1 key tap A"
    echo "+1 key up LCtrl"
    echo "+1 key down Down"
    echo "+100 key up Down"
    echo "+1 key tap H"
    echo "+20 key down Z"
    echo "+$2 key up Z"
    for i in 0 1 2 3 4; do echo "frame $(($1 + 300 + 260 * i)) key tap Enter"; echo "+240 key tap Tab"; done
}
night="$work/night.kin"
{
    night_attack 4650 70
    echo "frame 6300 key down LShift"
    echo "+1 key tap A"
    echo "+1 key up LShift"
    home_landing 11400
    echo "wait key tap Y"
    echo "frame 17000 quit"
} > "$night"
run night CAMP003 "$night" --variant radar
expect_rc night 3
{ night_attack 4300 62; echo "frame 6000 quit"; } > "$work/early.kin"
{ night_attack 5100 85; echo "frame 6800 quit"; } > "$work/late.kin"
# Stopped just after the waypoint and left hovering where the autopilot's
# turn had brought the nose, the wingman comes up to his place beside the
# leader without flying into him (trace field 35: metres between them).
{
    sed -n '1,/key tap M/p' "$victory"
    echo "frame 4800 key down LCtrl"
    echo "+1 key tap A"
    echo "+1 key up LCtrl"
    echo "+1 key down Down"
    echo "+100 key up Down"
    echo "+1 key tap H"
    echo "frame 6000 quit"
} > "$work/idle3.kin"
# The autopilot switched on for home while the wingman holds his place on the
# right: the turn swings the nose through him and the leader flies off past
# him. Before it, hovering, the leader has him steady within 3 m of 50 m.
{
    night_attack 4650 70
    echo "frame 6250 key down LShift"
    echo "+1 key tap A"
    echo "+1 key up LShift"
    echo "frame 6410 quit"
} > "$work/turn.kin"
run turn CAMP003 "$work/turn.kin" --variant radar
expect_rc turn 4
awk '$1 >= 5750 && $1 < 6250 && ($35 < 47 || $35 > 53) { print; exit 1 }' "$work/turn.trace" > "$work/turn.swing" ||
    fail "turn: the wingman swings about his place beside the hovering leader: $(cat "$work/turn.swing")"
run early CAMP003 "$work/early.kin" --variant radar
run late CAMP003 "$work/late.kin" --variant radar
run idle3 CAMP003 "$work/idle3.kin" --variant radar
expect_rc early 4
expect_rc late 4
expect_rc idle3 4
for r in night early late idle3 turn; do
    closest=$(awk '$1 >= 4200 && $35 > 0 && (m == "" || $35 < m) { m = $35 } END { print m }' "$work/$r.trace")
    echo "$r: the wingman came within $closest m"
    awk -v c="${closest:-0}" 'BEGIN { exit !(c >= 20) }' || fail "$r: the wingman came within $closest m of the player"
done
# On the way home the autopilot turns hard right at the egress point (some
# 130 degrees at 55 m/s, about script frame 7900), towards the wingman's
# side: flying the inside of the turn he stays clear of the leader, within
# a few metres of his 50 m place, wherever the leader flies at 30 m/s or more.
awk '$1 >= 7000 && $9 >= 30 * 128 && $35 > 0 && $35 < 40 { print; exit 1 }' "$work/night.trace" > "$work/night.egress" ||
    fail "night: the wingman came within 40 m of the leader flying home: $(cat "$work/night.egress")"
grep -qxF "End kind: 0 (alive)" "$work/night.out" || fail "night: not down alive: $(cat "$work/night.out")"
[ "$(kills "$work/turn.dat" 6)" = 0 ] || fail "turn: the wingman was lost"
tail -1 "$work/turn.trace" | awk '{ exit !($13 != 3) }' || fail "turn: the helicopter was lost: $(tail -1 "$work/turn.trace")"
for r in night early late; do
    d="$work/$r.dat"
    [ "$(kills "$d" 4)" = 1 ] && [ "$(kills "$d" 12)" = 1 ] ||
        fail "$r: the SAM site (group 4) killed $(kills "$d" 4) times, the fuel dump (group 12) $(kills "$d" 12)"
    [ "$(kills "$d" 6)" = 0 ] || fail "$r: the wingman was lost"
    tail -1 "$work/$r.trace" | awk '{ exit !($13 != 3) }' || fail "$r: the helicopter was lost: $(tail -1 "$work/$r.trace")"
    score_earned "$r" "$camp003_worth"
    awk '$19 > 0 { print; exit 1 }' "$work/$r.trace" > "$work/$r.found" ||
        fail "$r: the SAM site's radar found the helicopter: $(cat "$work/$r.found")"
done
# Where early and late hovered (trace at the first Hellfire): a kilometre
# and more from the attack position, world (24025, 27325) km.
for r in early late; do
    apart=$(awk '$25 > 0 { printf "%.0f", sqrt(($3 / 128 - 24025) ^ 2 + ($4 / 128 - 27325) ^ 2); exit }' "$work/$r.trace")
    echo "$r: hovered ${apart:-?} m from the attack position"
    [ "${apart:-0}" -ge 1000 ] || fail "$r: hovered ${apart:-no} m from the attack position, not a kilometre"
done

# ---------------------------------------------------------------- the site in the sight
# Stopped on the attack position and turned onto the site as the README
# says, the panel up (F1), the left MFD stepped back from the weapons page to
# the TADS page (Shift+,) and zoomed all the way in (PageUp four times): the
# sight's picture shows the SAM site in its middle, between the arms of the
# open cross and inside the target marker's corners. Flown at 640x480 in a
# copy of the tree, and again in a copy whose SAM site has no model; the
# pixels that differ in the middle of the TADS page (the left MFD, 144
# pixels square, its centre at 104, 406) are the site's.
{
    night_attack 4690 70 | sed '/key tap Enter/,$d'
    echo "frame 4900 key tap F1"
    echo "frame 4905 key down LShift"
    echo "+1 key tap 0x33"
    echo "+1 key up LShift"
    for i in 1 2 3 4; do echo "+5 key tap 0xE049"; done
    echo "frame 4960 quit"
} > "$work/sight.kin"
cp -r "$work/demo" "$work/sighted"
cp -r "$work/demo" "$work/nosite"
screen_size "$work/sighted" 640 480
screen_size "$work/nosite" 640 480
no_model "$work/nosite" SAMLNCH0 WRKVEHC0
for tree in sighted nosite; do
    mkdir -p "$work/sight.$tree"
    KN_INPUT="$work/sight.kin" KN_FRAMES="$work/sight.$tree" KN_FRAME_EVERY=5 timeout 300 "$bin/kn" \
        --tree "$work/$tree" --mission CAMP003 --variant radar > "$work/sight.$tree.out" 2>&1
done
last=$(cd "$work/sight.sighted" && ls frame*.bmp 2>/dev/null | grep -v _ | sort | tail -2 | head -1)
if [ -z "$last" ] || [ ! -f "$work/sight.nosite/$last" ]; then
    fail "sight: no frame of the TADS page to compare ($(tail -2 "$work/sight.sighted.out"))"
else
    # Pixels of the picture's middle (17 x 19 about the MFD's centre) whose
    # colour differs between the two runs.
    shown=$(python3 "$src/tests/e2e/tools/bmpframe.py" "$work/sight.sighted/$last" "$work/sight.nosite/$last" \
        96 396 112 414)
    echo "sight: ${shown:-no} pixels of the SAM site in the middle of the TADS page ($last)"
    [ "${shown:-0}" -ge 8 ] || fail "sight: the TADS page shows ${shown:-no} pixels of the SAM site in its middle"
fi

# ---------------------------------------------------------------- the landing question's territory
# CAMP003 without the attack: stopped short of the attack position (on our
# side, 500 m short of the line) and let down there; or first turned north
# and flown on 1.5 km, about 1 km into enemy ground, and let down there.
# Seven seconds after the touchdown the question comes up, titled with the
# side of the line the helicopter is on (read from the dumped picture of the
# box); N answers it and the flight is quit. A quit reads as a quit, also
# over enemy ground, where the end kind comes from the capture draw.
landing_at() {   # landing_at <fly on: 0 or 1>
    sed -n '1,/key tap M/p' "$victory"
    echo "frame 4300 key down LCtrl"
    echo "+1 key tap A"
    echo "+1 key up LCtrl"
    echo "+1 key down Down"
    echo "+100 key up Down"
    echo "+1 key tap H"
    if [ "$1" = 1 ]; then
        echo "+20 key down Z"
        echo "+85 key up Z"
        # The pushes keep to the track and timing this flight was laid out
        # with: the SAM site that engages it on the way misses.
        echo "frame 4600 key tap H"
        echo "+9 key down Up"
        echo "+52 key up Up"
        echo "frame 5108 key down Down"
        echo "+52 key up Down"
        echo "frame 5300 key tap H"
    fi
    echo "frame 5400 key tap H"   # hover hold off, collective 47 %
    echo "+1 key down LCtrl"
    echo "+1 key tap 5"
    echo "+1 key up LCtrl"
    echo "+1 key down LShift"
    for i in 1 2 3 4 5 6; do echo "+1 key tap Minus"; done
    echo "+1 key up LShift"
    echo "wait key tap N"
    echo "frame 7000 quit"
}
for side in friendly enemy; do
    landing_at "$([ "$side" = enemy ] && echo 1 || echo 0)" > "$work/$side.kin"
    mkdir -p "$work/$side.frames"
    KN_FRAMES="$work/$side.frames" KN_FRAME_EVERY=1000 run "$side" CAMP003 "$work/$side.kin"
    expect_rc "$side" 4
    t="$work/$side.trace"
    awk '$13 == 3 { print "crashed at frame " $1; exit 1 }' "$t" || fail "$side: the landing crashed"
    awk '$13 == 1 && $1 > 4300 { n = 1 } END { exit !n }' "$t" || fail "$side: never came down"
    box=$(find "$work/$side.frames" -name 'frame*_*.bmp' | sort | head -1)
    if [ -z "$box" ]; then
        fail "$side: no picture of the landing question"
        continue
    fi
    title=$([ "$side" = enemy ] && echo "ENEMY TERRITORY" || echo "FRIENDLY TERRITORY")
    other=$([ "$side" = enemy ] && echo "FRIENDLY TERRITORY" || echo "ENEMY TERRITORY")
    [ "$(python3 "$src/tests/e2e/tools/findtext.py" "$box" "$tiny" "$title" 40 60 280 180 any)" != none ] ||
        fail "$side: the question is not titled $title"
    [ "$(python3 "$src/tests/e2e/tools/findtext.py" "$box" "$tiny" "$other" 40 60 280 180 any)" = none ] ||
        fail "$side: the question is titled $other"
    [ "$(python3 "$src/tests/e2e/tools/findtext.py" "$box" "$tiny" "END THE MISSION HERE?" 40 60 280 180 any)" != none ] ||
        fail "$side: the picture holds no landing question"
done
grep -qxF "End kind: 1 (rescued in friendly territory)" "$work/friendly.out" ||
    fail "friendly: $(grep 'End kind' "$work/friendly.out")"
grep -qE "^End kind: [23] " "$work/enemy.out" || fail "enemy: $(grep 'End kind' "$work/enemy.out")"

# ---------------------------------------------------------------- the SAM site's warning
# CAMP003 with only the speech sounding: stopped short of the attack
# position, then collective 90 % climbs the helicopter into the SAM site's
# radar (at about 180 ft). As the site enters the warning receiver's list
# (trace field 19) its announcement starts: speech within a second of it,
# none in the 2 s before.
{
    sed -n '1,/+1 key tap H/p' "$work/friendly.kin"
    echo "frame 4500 key down LCtrl"
    echo "+1 key tap 9"
    echo "+1 key up LCtrl"
    echo "frame 5000 quit"
} > "$work/climb.kin"
zq="$work/demo/bin/zq.ini"
cp "$zq" "$work/zq.saved"
sed -i 's/^EngineVolume=.*/EngineVolume=0/; s/^SFXVolume=.*/SFXVolume=0/' "$zq"
KN_AUDIO="$work/climb.wav" run climb CAMP003 "$work/climb.kin" --variant radar
cp "$work/zq.saved" "$zq"
expect_rc climb 4
found=$(awk '$19 > 0 { print $2; exit }' "$work/climb.trace")
if [ -z "$found" ]; then
    fail "climb: the SAM site never found the helicopter"
else
    from=$(awk -v t="$found" 'BEGIN { print t - 2 }')
    at=$(awk -v t="$found" 'BEGIN { print t - 0.1 }')
    to=$(awk -v t="$found" 'BEGIN { print t + 1 }')
    quiet=$(python3 "$src/tests/e2e/tools/mixbands.py" quiet "$work/climb.wav" "$from" "$at")
    spoken=$(python3 "$src/tests/e2e/tools/mixbands.py" quiet "$work/climb.wav" "$at" "$to")
    echo "climb: the site entered the warning list at $found s; speech $quiet dB before, $spoken dB after"
    awk -v q="$quiet" -v s="$spoken" 'BEGIN { exit !(q < -60 && s > -30) }' ||
        fail "climb: no announcement as the SAM site found the helicopter ($quiet dB before, $spoken dB after)"
fi

# ---------------------------------------------------------------- what kn tells the player
# The first line after the exit code says how the mission went; the losses
# follow by side, with the units' names from the mission file. The idle
# helicopter's line follows the end kind written back (shot down, or crashed:
# destroyed on the ground).
plain() {
    local line
    line=$(sed -n '/exited with code/{n;p;q}' "$work/$1.out")
    [ "$line" = "$2" ] || fail "$1: kn's first result line is '$line', expected '$2'"
}
for r in win1 night; do plain "$r" "Mission accomplished"; done
for r in friendly enemy; do plain "$r" "You quit the mission"; done
case $(word "$work/idle.dat" 0xEC8) in
    4) plain idle "Mission failed: shot down" ;;
    *) plain idle "Mission failed: crashed" ;;
esac
grep -qE "^Enemy losses: (.*, )?1 of group 12 \(Ammunition bunker\)" "$work/win1.out" ||
    fail "win1: kn's losses: $(grep losses "$work/win1.out")"
grep -qxF "Own losses: none" "$work/win1.out" || fail "win1: kn's own losses: $(grep losses "$work/win1.out")"

# An end in the air: Alt+E while the autopilot cruises towards the line
# (110 knots, 100 ft), Y to the question. The end is graded where the
# helicopter is (outside a landing zone: picked up), and kn's words hold for
# a helicopter that never came down.
{
    sed -n '1,/key tap M/p' "$victory"
    printf '%s\n' "frame 1500 key down LAlt" "+1 key tap E" "wait key up LAlt" "wait key tap Y" "frame 2000 quit"
} > "$work/airend.kin"
run airend CAMP001 "$work/airend.kin"
expect_rc airend 3
tail -1 "$work/airend.trace" | awk '{ exit !($13 == 0 && $36 > 20 * 128 && $9 > 40 * 128) }' ||
    fail "airend: not cruising at the end: $(tail -1 "$work/airend.trace")"
plain airend "Mission failed: its objectives were not met; at the end you were outside a landing zone and were picked up"

# A hit that takes the rotor in the air is a kill: CAMP003's route with the
# autopilot, stopped (the cyclic back 60 frames, the hover hold) short of the
# attack position at frame 4804, then 10 s at 90 % collective and the hover
# hold again, some 110 m up in the SAM site's reach. A missile takes the whole rotor in one
# frame (trace field 12, rotor speed, from full to 0); the helicopter falls,
# never marked down (field 13) while it is more than half a metre up, and kn
# tells a shoot-down, not a crash.
{
    echo "frame 10 key tap E"
    take_off_kin
    printf '%s\n' "frame 4804 key down LCtrl" "+1 key tap A" "+1 key up LCtrl" "+1 key down Down" "+60 key up Down" \
        "+1 key tap H" "frame 5000 key down LCtrl" "+1 key tap 9" "+1 key up LCtrl" "frame 5200 key tap H" "frame 9000 quit"
} > "$work/rotorkill.kin"
run rotorkill CAMP003 "$work/rotorkill.kin"
expect_rc rotorkill 3
bad=$(awk '!hit && r >= 90 && $12 == 0 && $13 == 0 { hit = $1; printf "rotor taken at frame %d, %.0f m up; ", $1, $36 / 128 }
           hit && $13 == 3 && $36 > rest + 64 { printf "marked down at frame %d, %.1f m up", $1, ($36 - rest) / 128; bad = 1; exit }
           NR == 1 { rest = $36 } { r = $12 }
           END { if (!hit) print "no hit took the rotor in the air" }' "$work/rotorkill.trace")
echo "rotorkill: $bad"
case "$bad" in "rotor taken at frame "*"; ") ;; *) fail "rotorkill: $bad" ;; esac
plain rotorkill "Mission failed: shot down"
grep -qxF "Own losses: your helicopter (shot down)" "$work/rotorkill.out" ||
    fail "rotorkill: kn's own losses: $(grep 'Own losses' "$work/rotorkill.out")"

# ---------------------------------------------------------------- the options screen's DETAIL
# Esc in flight, VIDEO, DETAIL HIGH (or LOW), ACCEPT, back to the flight. The
# demo's terrain tables draw the finest ground at MeshDetail 0 and coarser
# ground the higher it is: HIGH must write the finest band (0 to 3, the
# finest table), LOW the coarsest (12 and up), the TERRAIN slider with them.
detail_choice() {   # detail_choice <row of the choice on the VIDEO page>
    printf 'frame 5 key down Esc\n+1 key up Esc\n'
    for xy in "320 128" "200 $((104 + 10 * $1))" "220 410"; do
        printf 'wait mouse move %s\nwait mouse down left\nwait mouse up left\n' "$xy"
    done
    printf 'wait mouse move 220 410\nwait mouse down left\nframe 100 mouse up left\nframe 120 quit\n'
}
cp "$work/demo/bin/zq.ini" "$work/zq.detail"
cp "$work/demo/bin/tut.ini" "$work/tut.detail"
for choice in high:9 low:7; do
    name=${choice%%:*}
    detail_choice "${choice#*:}" > "$work/detail_$name.kin"
    run "detail_$name" CAMP001 "$work/detail_$name.kin"
    expect_rc "detail_$name" 4
    grep -m1 '^MeshDetail=' "$work/demo/bin/zq.ini" | tr -d '\r' | cut -d= -f2 > "$work/detail_$name.mesh"
done
high=$(cat "$work/detail_high.mesh")
low=$(cat "$work/detail_low.mesh")
echo "detail: HIGH wrote MeshDetail $high, LOW $low"
[ -n "$high" ] && [ "$high" -le 3 ] || fail "detail: HIGH wrote MeshDetail '$high', not the finest ground (0 to 3)"
[ -n "$low" ] && [ "$low" -ge 12 ] || fail "detail: LOW wrote MeshDetail '$low', not the coarsest ground (12 and up)"
cp "$work/zq.detail" "$work/demo/bin/zq.ini"
cp "$work/tut.detail" "$work/demo/bin/tut.ini"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "missions: all passed"
