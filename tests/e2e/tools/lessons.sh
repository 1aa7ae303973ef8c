# Sourced after headless.sh by the scripts that fly the lessons
# (tutor_lessons.sh, lesson_students.sh): how they run kn --tutor and a
# program under a limit, and the lesson-2 student they both start from.

# limited SECONDS COMMAND...: runs COMMAND with each of its processes held to
# SECONDS of processor time, so that a loaded machine, which only stretches
# the wall-clock time, does not end a run that is going on; a run that waits
# for nothing is ended at ten times SECONDS of wall-clock time. The status is
# COMMAND's: 124 when the wall clock ended it, 152 or 137 when the processor
# limit did.
limited() {
    local most=$1
    shift
    (ulimit -t "$most" && exec timeout $((10 * most)) "$@")
}

# lesson NAME [N]: runs kn --tutor --mission TUT0N (N defaults to NAME) with
# $work/NAME.kin into $work/NAME.out and $work/NAME.trace, the CNTRL.DAT it
# leaves in $work/NAME.dat; its exit code in rc.
lesson() {
    rm -f "$work/demo/bin/CNTRL.DAT"
    KN_INPUT="$work/$1.kin" KN_TRACE="$work/$1.trace" limited 60 "$bin/kn" --tutor --mission "TUT0${2:-$1}" \
        --tree "$work/demo" > "$work/$1.out" 2>&1
    rc=$?
    cp "$work/demo/bin/CNTRL.DAT" "$work/$1.dat" 2> /dev/null || : > "$work/$1.dat"
}

# script_done NAME: the lesson's script ran to its end: the counter of group
# 16 that its FLOW takes for success is set in the CNTRL.DAT the run left
# (kills by group from 0xCC0, 4 bytes each).
script_done() {
    [ "$(od -An -t d4 -j $((0xCC0 + 4 * 16)) -N4 "$work/$1.dat" 2> /dev/null | tr -d ' ')" = 1 ]
}

# lesson2_kin FRAMES: the script of a student who flies lesson 2 as it asks,
# north to the range, stopped over the trucks in the hover hold, and answers
# "Lower the collective a little, one press" with '-' held FRAMES frames.
lesson2_kin() {
    cat << KIN
frame 200  key tap E
frame 600  key down Equals
+80        key up Equals
frame 1090 key tap H
frame 1445 key down Up
+32        key up Up
frame 2165 key down Down
+32        key up Down
frame 2245 key tap H
frame 2785 key down Minus
+$1 key up Minus
frame 3885 quit
KIN
}
