#!/bin/bash
# A few seeds of the closed-loop students (docs/lessons.md, "The students";
# tests/e2e/tools/students.sh flies many): each flies its lesson with the
# script so far, reads from the trace which words are up, answers them as
# they literally say (the random student a second early to fifteen seconds
# late), and must complete the lesson. Then rows of lessons 1 and 2 flown
# as nervous students press: '-' held long to land, a student sent back to
# the lift-off from past the range, '=' held before the lift-off is asked
# for; and rows of states a step did not ask for (too fast for the hold or to
# land, the autopilot on early or again, '-' as it lets go, the engines off in
# the hover, left alone after the lift-off, "over the trucks" far from them,
# down early beside them).
# Sanitizer build: not run (each seed re-flies its lesson many times; the
# lesson code it reaches runs under the sanitizers in tutor_lessons.sh).
# Usage: lesson_students.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" students
source "$(dirname "$0")/tools/lessons.sh"
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "lesson students: skipped: no python3"; exit 77; }

# Lesson 2's seeds 1 and 2 stop 320 m short of the trucks and 730 m past
# them: the place step's reminders bring them over the trucks.
# A seed's student and each kn it runs may take this many seconds of
# processor time (a seed takes some 5 to 25 in all; a machine loaded with
# other work stretches only the wall-clock time, to ten times that at most).
limit=120
# seed LESSON SEED KIND [ARGS...]: the student flies it into $work/student.txt.
seed() {
    limited $limit python3 "$src/tests/e2e/tools/student.py" "$bin" "$work/demo" "$1" "$2" --kind "$3" "${@:4}" \
        > "$work/student.txt" 2>&1
    rc=$?
    case $rc in
    0) return 0 ;;
    124 | 137 | 152) fail "the $3 student, lesson $1 seed $2: stopped at the limit, the lesson not yet ended" ;;
    *) fail "the $3 student, lesson $1 seed $2: exit code $rc: $(tail -12 "$work/student.txt")" ;;
    esac
    return 1
}
for s in 1:1 2:1 2:2 3:1 4:5; do
    seed "${s%%:*}" "${s##*:}" random
done

# The hurried student (within 0.3 s, every flying key held 1 to 8 s) and the
# slow one (20 to 60 s late, the flying keys tapped unless the words say for
# how long): lesson 1, seed 1 of each. Told how long to hold '=', the slow
# one lifts off at once, not after a reminder again and again (21 in ten
# minutes when the words said only "hold '='").
for kind in hurried slow; do
    seed 1 1 $kind --verbose &&
        { [ "$(grep -c "step 12 said [34]" "$work/student.txt")" -le 3 ] ||
            fail "the $kind student, lesson 1 seed 1: reminded again and again to lift off"; }
done

# The confused student, lesson 1, seeds 6 and 15: the previous step's key
# pressed again (E in the lift-off), each time answered by the lesson with
# what is wrong; words for E answered late after he had pressed it (or the
# lesson had confirmed it) switched the engines off again, and he was sent
# back a fourth time. He completes the lesson.
for s in 6 15; do
    seed 1 $s confused
done

# fly NAME LESSON: kn --tutor flies lesson LESSON with the script on stdin,
# its state trace in $work/NAME.trace (fields as god/trace.cpp lists them:
# 13 ground, 34 frame, 36 height, 37 step, 39 said, 10 climb, 4 north).
fly() {
    cat > "$work/$1.kin"
    lesson "$1" "$2"
}
# Lesson 2 flown to the range, stopped over the trucks, then "Lower the
# collective a little, one press" answered with '-' held a second (10 m/s
# and a crash when the landing was not paced) and twelve seconds: she sets
# down softly, and the lesson is completed.
for frames in 20 240; do
    lesson2_kin $frames | fly "minus$frames" 2
    awk '$13 == 3 || $10 < -3 * 128 { exit 1 }' "$work/minus$frames.trace" && grep -q "^Lesson completed" "$work/minus$frames.out" ||
        fail "lesson 2, '-' held $frames frames to land: $(awk '$13 == 3 { print "crashed"; exit }' "$work/minus$frames.trace") $(sed -n '/exited with code/{n;p}' "$work/minus$frames.out")"
done
# Lesson 2 overshot 670 m north of the trucks and set down before the place
# step: sent back to the lift-off, then "Fly to the range", whose reminders,
# while she flies on north past the range, tell her to turn round (the place
# reminder "behind", trace code 9), never the words that send her north.
fly past 2 << 'KIN'
frame 101 key tap E
frame 376 key down Equals
frame 382 key up Equals
frame 737 key down Equals
frame 878 key up Equals
frame 1157 key tap H
frame 1345 key down Up
frame 1411 key up Up
frame 1740 key down Down
frame 1767 key up Down
frame 1923 key down Down
frame 1942 key up Down
frame 2145 key down Down
frame 2184 key up Down
frame 2307 key tap H
frame 2387 key down Equals
frame 2391 key up Equals
frame 2441 key tap H
frame 2470 key down Minus
frame 2474 key up Minus
frame 2953 key down Equals
frame 2997 key up Equals
frame 3235 key down X
frame 3247 key up X
frame 3322 key down Z
frame 3334 key up Z
frame 3403 key tap H
frame 3448 key tap H
frame 3745 key down Up
frame 3785 key up Up
frame 4600 quit
KIN
awk '$37 == 13 && $4 > 2880000 && $39 != 0 && $39 != 1 { said[$39] = 1 }
     END { for (k in said) if (k != 9) exit 1; exit !(9 in said) }' "$work/past.trace" ||
    fail "lesson 2 past the range: the words to fly to it did not say turn round"
# Lesson 1: '=' held five seconds while "Next you lift off and climb to about
# twenty metres." shows: paced from the engines on, she is still low when
# the hover hold is asked for (121 m when she was not); she climbs no higher
# than the pace's ceiling, 25 m (82 ft), inside the hold's band, so the H
# pressed there is taken and the lesson completed.
fly high 1 << 'KIN'
frame 200  key tap E
frame 470  key down Equals
+100       key up Equals
frame 1700 key tap H
frame 2000 key down Minus
+2         key up Minus
frame 2300 quit
KIN
awk '$37 == 14 && !asked { asked = 1; bad = bad || $36 > 15 * 128 } $10 > 128 { bad = 1 } END { exit bad || !asked }' \
    "$work/high.trace" ||
    fail "lesson 1: '=' held before the lift-off climbed her fast or high"
awk '$36 > 26 * 128 { exit 1 }' "$work/high.trace" && grep -q "^Lesson completed" "$work/high.out" ||
    fail "lesson 1: '=' held before the lift-off climbed her past the pace's ceiling, or the H there was not taken"
# ---------------------------------------------------------------- states the step did not ask for
# Each step looks at every state a student can put her in (docs/lessons.md,
# the reasons' table): these rows are the eager and confused students' finds.
# Fields: 1 frame, 2 time, 9 speed, 10 climb, 13 ground, 36 agl, 37 step,
# 39 said (20 + r: reason r's words), 42 autopilot, 44 engines.
#
# A 1.5 s push on the cyclic while the lesson asks for the hold at about
# twenty metres (lessons 1, 2 and 4, steps 14, 8 and 13), then H at every
# reminder: too fast for the hold (13 m/s or more), she is told so (the
# reason's words, as soon as the instruction is read, and again), never
# "switch on the hover hold", and she neither crashes nor climbs away.
fast() {   # NAME STEP: the check of such a flight
    awk -v s="$2" '$13 == 3 || $36 > 28 * 128 { bad = 1 }
        $37 == s && $9 >= 1664 { if (!since) since = $2; if ($39 == 21 && !ok) ok = $2 - since <= 8
                                 if ($39 == 3 || $39 == 4) bad = 1 }
        END { exit !(since && ok && !bad) }' "$work/$1.trace" ||
        fail "$1: too fast for the hold in step $2, not told so (or a reminder to press H, a crash, a climb away)"
}
fly fast2 2 << 'KIN'
frame 150 key tap E
frame 440 key down Equals
frame 500 key up Equals
frame 560 key down Up
frame 590 key up Up
frame 700 key tap H
frame 900 key tap H
frame 1100 key tap H
frame 1300 key tap H
frame 1600 quit
KIN
fast fast2 8
fly fast1 1 << 'KIN'
frame 142 key tap E
frame 713 key down Equals
frame 762 key up Equals
frame 820 key down Up
frame 850 key up Up
frame 1000 key tap H
frame 1200 key tap H
frame 1500 quit
KIN
fast fast1 14
fly fast4 4 << 'KIN'
frame 330 key tap E
frame 600 key down Equals
frame 650 key up Equals
frame 760 key down Up
frame 790 key up Up
frame 950 key tap H
frame 1150 key tap H
frame 1500 quit
KIN
fast fast4 13
# Lesson 4: the autopilot switched on early (Shift+A in the hover-hold step):
# told that it flies her and the key that takes over, never to press H
# while it is on; taken over (Ctrl+A) at its 105 knots, told she is too fast.
fly apearly 4 << 'KIN'
frame 330 key tap E
frame 600 key down Equals
frame 650 key up Equals
frame 760 key down LShift
+1 key tap A
+1 key up LShift
frame 800 key tap H
frame 1150 key tap H
frame 1350 key down LCtrl
+1 key tap A
+1 key up LCtrl
frame 1800 quit
KIN
awk '$13 == 3 { bad = 1 } $37 == 13 && $42 == 1 { if ($39 == 20) ap = 1; if ($39 == 3 || $39 == 4) bad = 1 }
     $37 == 13 && $42 == 0 && $1 > 1350 && $39 == 21 { fast = 1 } END { exit !(ap && fast && !bad) }' "$work/apearly.trace" ||
    fail "lesson 4, the autopilot on early: not told it flies her, or told to press H, or not told she is too fast"
# Lesson 4: after "Take the controls", Shift+A (the other key of the pair)
# while the lesson asks him to slow her (step 22): the autopilot's slowing is
# not praised, and the words name the autopilot.
fly apagain 4 << 'KIN'
frame 340 key tap E
frame 351 key down Equals
frame 360 key up Equals
frame 618 key down Equals
frame 658 key up Equals
frame 945 key tap H
frame 1143 key down LShift
+1 key tap A
+1 key up LShift
frame 1589 key down LCtrl
+1 key tap A
+1 key up LCtrl
frame 1700 key down LShift
+1 key tap A
+1 key up LShift
frame 2300 key tap H
frame 2700 quit
KIN
awk '$37 == 22 && $42 == 1 { on = 1; if ($39 == 2) bad = 1; if ($39 == 20) ap = 1 } END { exit !(on && ap && !bad) }' \
    "$work/apagain.trace" || fail "lesson 4, the autopilot on again while he is to slow her: praised, or not named"
# Lesson 4: while the autopilot flies, '=' a moment (it lets go), Shift+A as
# told, then '-' a moment (it lets go again, the collective low): paced, she
# neither sinks fast nor crashes; without the '=' either.
fly apminus 4 << 'KIN'
frame 340 key tap E
frame 351 key down Equals
frame 360 key up Equals
frame 618 key down Equals
frame 658 key up Equals
frame 945 key tap H
frame 1143 key down LShift
+1 key tap A
+1 key up LShift
frame 1330 key down Equals
frame 1337 key up Equals
frame 1400 key down LShift
+1 key tap A
+1 key up LShift
frame 1408 key down Minus
frame 1415 key up Minus
frame 1700 quit
KIN
fly apminus2 4 << 'KIN'
frame 340 key tap E
frame 618 key down Equals
frame 658 key up Equals
frame 945 key tap H
frame 1143 key down LShift
+1 key tap A
+1 key up LShift
frame 1370 key down LShift
+1 key tap A
+1 key up LShift
frame 1378 key down Minus
frame 1385 key up Minus
frame 2300 quit
KIN
for name in apminus apminus2; do
    awk '$13 == 3 || ($13 == 0 && $10 < -3 * 128) { exit 1 }' "$work/$name.trace" ||
        fail "lesson 4, '-' as the autopilot let go ($name): she sank fast or crashed"
done
# Lesson 1, E pressed in the hover while "Keep still" waits: the engines off
# send him back at once (within half a second), not after a praise and the
# next instruction.
fly eair 1 << 'KIN'
frame 148 key tap E
frame 183 key down Equals
frame 194 key up Equals
frame 699 key down Equals
frame 736 key up Equals
frame 1017 key tap H
frame 1180 key tap E
frame 1400 quit
KIN
awk '$1 > 1180 && $44 == 0 && !off { off = $2 } off && $39 == 6 { ok = $2 - off <= 0.5; exit }
     END { exit !ok }' "$work/eair.trace" || fail "lesson 1, the engines off in the hover: not sent back at once"
# Lesson 1: lifted off with '=' held a moment, then nothing: the paced climb
# stops below 28 m (in the hover hold's band), not hundreds of metres up;
# and while she climbs toward twenty metres at its pace she is told the
# instruction again, not to switch the hold on where she is.
fly idle 1 << 'KIN'
frame 142 key tap E
frame 713 key down Equals
frame 762 key up Equals
frame 4400 quit
KIN
awk '$36 > 28 * 128 { exit 1 } $37 == 14 && $39 == 3 && $36 < 17 * 128 && $10 > 13 { exit 1 }' "$work/idle.trace" ||
    fail "lesson 1 left alone after the lift-off: climbed past 28 m, or told to hold where she is short of twenty metres"
# Lesson 2: braked 470 m short, the place reminders followed: "You are over
# the trucks" is said only within 100 m of their middle; and '-' pressed
# early (before "one press", the hold let go) lands her beside them: the
# lesson goes on to the landing, not back to the lift-off.
range=$(python3 -c "
import sys; sys.path.insert(0, '$src/tests/e2e/tools'); import student
st = student.lesson_steps('$work/demo/data/iff/TUT02.IFF')[22]; print(st['x'], st['y'])")
fly overfar 2 << 'KIN'
frame 118 key tap E
frame 385 key down Equals
frame 522 key up Equals
frame 679 key tap H
frame 999 key down Up
frame 1032 key up Up
frame 1544 key down Down
frame 1687 key up Down
frame 1792 key tap H
frame 2036 key down Up
frame 2140 key up Up
frame 2530 key tap H
frame 2610 key tap Minus
frame 2900 quit
KIN
awk -v cx="${range% *}" -v cy="${range#* }" '$39 == 13 && ($3 - cx) ^ 2 + ($4 - cy) ^ 2 > (100 * 128) ^ 2 { exit 1 }' \
    "$work/overfar.trace" || fail "lesson 2: told she is over the trucks more than 100 m from them"
fly minusearly 2 << 'KIN'
frame 120 key tap E
frame 396 key down Equals
frame 432 key tap H
frame 444 key up Equals
frame 710 key tap H
frame 1030 key down Up
frame 1072 key up Up
frame 1500 key down Down
frame 1545 key up Down
frame 1691 key tap H
frame 1721 key down Minus
frame 1724 key up Minus
frame 2900 quit
KIN
awk '$37 == 14 { there = 1 } there && $37 < 13 { exit 1 } END { exit !there }' "$work/minusearly.trace" &&
    grep -q "^Lesson completed" "$work/minusearly.out" ||
    fail "lesson 2, '-' a step early beside the trucks: not completed, or sent back to the lift-off"
# Lesson 2, landing beside the trucks (step 24): a push on the cyclic at
# 10.6 m/s, slower than the hold lets go, yet too fast to land (the pace
# keeps her 10 m up at the hold's speed or more): she is told she is too fast
# and to hold the cyclic back, not only "one press" that cannot land her
# (an eager student's seed, stranded there for twenty minutes).
fly land11 2 << 'KIN'
frame 122 key tap E
frame 405 key down Equals
frame 465 key up Equals
frame 513 key tap Equals
frame 515 key tap Equals
frame 533 key tap Minus
frame 535 key tap Minus
frame 1153 key tap H
frame 1438 key down Up
frame 1490 key up Up
frame 1860 key down Down
frame 1928 key up Down
frame 2038 key tap H
frame 2250 key tap Minus
frame 2267 key tap H
frame 2419 key tap Minus
frame 2454 key down Up
frame 2462 key up Up
frame 2620 quit
KIN
awk '$37 == 24 && $13 == 0 && $9 >= 1280 { if (!since) since = $2; if ($39 == 21) ok = 1 }
     END { exit !(since && ok) }' "$work/land11.trace" ||
    fail "lesson 2, too fast to land beside the trucks: not told so"
[ "$failures" = 0 ] || exit 1
echo "lesson students: all passed"
