#!/bin/bash
# A few seeds of the closed-loop students (docs/lessons.md, "The students";
# tests/e2e/tools/students.sh flies many): each flies its lesson with the
# script so far, reads from the trace which words are up, answers them as
# they literally say (the random student a second early to fifteen seconds
# late), and must complete the lesson. Then rows of lessons 1 and 2 flown
# as nervous students press: '-' held long to land, a student sent back to
# the lift-off from past the range, '=' held before the lift-off is asked
# for, a tap of the down key from too high.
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
# the hover hold is asked for (121 m when she was not); then H at about 40 m
# (too high) and, as its reminder says, one tap of the down key: sinking
# toward the band, she is told the instruction again, not to switch on the
# hold where she is.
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
awk '$34 > 2002 && $39 != 0 && quiet { ok = $37 == 14 && $39 == 1; exit } { quiet = $34 > 2002 && $39 == 0 }
     END { exit !ok }' "$work/high.trace" ||
    fail "lesson 1: sinking toward the band after one tap, she was not told the instruction again"
[ "$failures" = 0 ] || exit 1
echo "lesson students: all passed"
