#!/bin/bash
# A few seeds of the closed-loop random student (docs/lessons.md, "The random
# student"; tests/e2e/tools/students.sh flies many): each flies its lesson
# with the script so far, reads from the trace which words are up, answers
# them as they literally say after a reaction time from a second early to
# fifteen seconds late, and must complete the lesson.
# Sanitizer build: not run (each seed re-flies its lesson many times; the
# lesson code it reaches runs under the sanitizers in tutor_lessons.sh).
# Usage: lesson_students.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" students
src=$(cd "$2" && pwd)
command -v python3 > /dev/null || { echo "lesson students: skipped: no python3"; exit 77; }

# Lesson 2's seeds 1 and 2 stop 320 m short of the trucks and 730 m past
# them: the place step's reminders bring them over the trucks.
limit=300   # seconds a seed may fly
for seed in 1:1 2:1 2:2 3:1 4:5; do
    timeout $limit python3 "$src/tests/e2e/tools/student.py" "$bin" "$work/demo" "${seed%%:*}" "${seed##*:}" \
        > "$work/student.txt" 2>&1
    rc=$?
    case $rc in
    0) ;;
    124) fail "the random student, lesson ${seed%%:*} seed ${seed##*:}: stopped after $limit s, the lesson not yet ended" ;;
    *) fail "the random student, lesson ${seed%%:*} seed ${seed##*:}: exit code $rc: $(tail -12 "$work/student.txt")" ;;
    esac
done
[ "$failures" = 0 ] || exit 1
echo "lesson students: all passed"
