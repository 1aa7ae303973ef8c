#!/bin/bash
# The tutor's four lessons, each flown by scripted students from a headless
# run of kn --tutor: a student who follows the instructions completes the
# lesson (the mission ends, exit code 3, alive, with the lesson's group 16
# counter that the lesson's FLOW takes for success set in CNTRL.DAT, and kn
# says "Lesson completed"); lesson 1, which draws no world, shows the height
# on the helmet while the student climbs, and its last frames show its closing
# words alone, at its own 320x240 after its pictures; lesson 2 is done only by
# landing on the range, 1.5 km north, not 400 m short of it nor 300, 450 or
# 700 m past it (where it tells him where the range is before he lands); a
# table of students who slip (each key a moment early, a toggle pressed twice,
# H with '=' still held or at 41 knots, one tap of '=', sinking while told to
# keep still or back onto the pad, flying past, never pressing '-', pressing
# nothing, a long burst that takes both trucks, a Hellfire instead of the gun,
# two that take both trucks, the autopilot switched off at once, nothing done
# once he has the controls; H a second early, 2, 5 and 10 s late, the later
# ones following each "too high" reminder literally; braking 5 and 10 s late
# in lesson 2; the autopilot off and on again near the waypoint and 400 m
# short of it; a landing after "You have the controls"; the gun before Tab,
# which leaves nothing to pick and no words for it) ends as each must:
# completed, or in the step that teaches what is missing, reminded within a
# few seconds of it (or told what went wrong); no run leaves the student more
# than 30 s without words, and no lesson confirms what is not so (a state that
# does not hold, landed in the air or far from the trucks, over the range or
# at the waypoint far from it, still while sinking); a student who skips every
# step with Alt+Scroll Lock completes the lesson; a student who presses E
# during lesson 2's opening words ends it with the engines running; a student
# who does nothing hears the reminders again and again (the first lesson has
# no sound but speech); kn refuses a lesson without --tutor; every text
# reaches the student, heard or read, with the speech or the text off in
# tut.ini or the lesson's speech files missing, and stays up its reading time.
# Usage: tutor_lessons.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" tutor
source "$(dirname "$0")/tools/lessons.sh"
src=$(cd "$2" && pwd)

# started NAME STEP: the shown frame (what the script's frame numbers count)
# at which the run's lesson reached step STEP (trace field 37), empty if never.
started() {
    awk -v s="$2" '$37 >= s { print $34; exit }' "$work/$1.trace"
}

# early NAME FRAME STEP WHAT: the key pressed at FRAME came before the step
# that asks for it began, or the run shows nothing about an early student.
early() {
    local at
    at=$(started "$1" "$3")
    [ -n "$at" ] && [ "$2" -lt "$at" ] ||
        fail "lesson $1: $4 at frame $2 was not pressed before its step began (frame ${at:-never})"
}

# north NAME: the most metres the run's student went north of its start.
north() {
    awk 'NR == 1 { y0 = $4 } $4 - y0 > m { m = $4 - y0 } END { printf "%d", m / 128 }' "$work/$1.trace"
}

completed() {
    [ "$rc" = 3 ] || { fail "lesson $1 exited with $rc: $(tail -5 "$work/$1.out")"; return; }
    [ "$(sed -n '/exited with code/{n;p;q}' "$work/$1.out")" = "Lesson completed" ] ||
        fail "lesson $1: kn does not say it was completed: $(tail -7 "$work/$1.out")"
    script_done "$1" || fail "lesson $1 ended without its script done: $(tail -5 "$work/$1.out")"
    grep -q "End kind: [01] " "$work/$1.out" || fail "lesson $1 did not end alive: $(tail -5 "$work/$1.out")"
}

# The lesson's state per frame in the trace: field 2 the game time, 37 the
# step (from 0), 39 the words shown (0 none, 1 the instruction, 2 its
# completion, 3 and 4 reminders, 5 the closing words), 40 a full-screen
# picture (1) or the world (0).

# ended NAME: the lesson ran to an end of its own (exit 3) and kn says it was
# not completed.
ended() {
    [ "$rc" = 3 ] || { fail "lesson $1 exited with $rc: $(tail -5 "$work/$1.out")"; return; }
    [ "$(sed -n '/exited with code/{n;p;q}' "$work/$1.out")" = "Lesson not completed: it ended before its last step" ] ||
        fail "lesson $1: kn does not say it was not completed: $(tail -7 "$work/$1.out")"
}

# quit NAME: the student quit (the script's end) with the lesson not done.
quit() {
    [ "$rc" = 4 ] && grep -qx "You quit the lesson" "$work/$1.out" ||
        fail "lesson $1 ended: $rc, $(sed -n '/exited with code/{n;p;q}' "$work/$1.out")"
    script_done "$1" && fail "lesson $1 was done: $(tail -3 "$work/$1.out")"
}

# reminded NAME SECONDS: the step the run ended in, which the student never
# did, told him again what it waits for within SECONDS of its start.
reminded() {
    awk -v most="$2" '{ step[NR] = $37; t[NR] = $2; said[NR] = $39 }
        END {
            last = step[NR]; start = -1
            for (i = NR; i >= 1 && step[i] == last; --i) start = t[i]
            # A reminder, or the instruction shown again after other words or none.
            for (i = 1; i <= NR; ++i) {
                if (step[i] != last || t[i] < start) continue
                if (said[i] == 3 || said[i] == 4 || said[i] >= 6 || (said[i] == 1 && shown && said[i - 1] != 1)) { at = t[i] - start; break }
                if (said[i] == 1) shown = 1
            }
            if (at == "" || at > most) {
                printf "step %d began at %.1f s; its first reminder %s\n", last, start, at == "" ? "never came" : "came " at " s in"
                exit 1
            }
        }' "$work/$1.trace" || fail "lesson $1: the step it stayed in did not remind within $2 s"
}

# never_stuck NAME WORLD: the lesson never sits still: no words are up for at
# most 30 s at a time (the longest wait before a reminder), and, where the
# lesson draws the world (WORLD 1), a full-screen picture never stays more
# than 5 s without words.
never_stuck() {
    awk -v world="$2" '
        NR == 1 || $39 != 0 || $37 != step { quiet = $2 }
        NR == 1 || $39 != 0 || $40 == 0 { still = $2 }
        { step = $37 }
        $2 - quiet > 30 && !q { printf "no words from %.1f s to %.1f s in step %d\n", quiet, $2, $37; q = 1; bad = 1 }
        world && $2 - still > 5 && !p { printf "a picture without words from %.1f s in step %d\n", still, $37; p = 1; bad = 1 }
        END { exit bad }' "$work/$1.trace" || fail "lesson $1 sat still"
}

# judged NAME LESSON: each confirmation the lesson gives is true when it
# first shows (x, y from the start on the pad, metres; the range's trucks
# stand 1.5 km north of it, the route's first waypoint 600 m east and 800 m
# north): "Engines running." with the engines running (trace field 44), "The
# helicopter lifts off." off the ground (13), "Hover hold on." with the hold
# on (41), "Weapons armed." armed (43), "Autopilot on." with it on (42);
# lesson 1's "Steady." and its closing words with the helicopter in the air,
# neither climbing nor sinking faster than half a metre a second; lesson 2's
# "You are nearing the range." within 600 m of the trucks, its closing words
# with the gear on the ground within 250 m of them; lesson 4's "Waypoint
# reached." within the 200 m at which the helmet moves on to the next
# waypoint. The steps, counted from 0: lesson 1 engines 5, lift-off 12, hold
# 14, still 16; lesson 2 engines 3, lift-off 6, hold 8 and 16, nearing the
# range 13; lesson 3 arm 7; lesson 4 engines 8, lift-off 11, hold 13 and 24,
# autopilot 14, waypoint 17.
judged() {
    awk -v lesson="$2" '
        function far(x, y) { return sqrt((($3 - x0) / 128 - x) ^ 2 + (($4 - y0) / 128 - y) ^ 2) }
        function bad(what) { printf "%s, at %.1f s\n", what, $2; failed = 1 }
        function is(l, s) { return lesson == l && step == s }
        NR == 1 && NF < 44 { print "the trace does not say what the lesson shows"; failed = 1; exit }
        NR == 1 { x0 = $3; y0 = $4 }
        { first = $39 != said || $37 != step; said = $39; step = $37 }
        !first || said != 2 && said != 5 { next }
        said == 2 && (is(1, 5) || is(2, 3) || is(4, 8)) && $44 != 1 { bad("\"Engines running.\" with the engines off") }
        said == 2 && (is(1, 12) || is(2, 6) || is(4, 11)) && $13 == 1 { bad("\"The helicopter lifts off.\" on the ground") }
        said == 2 && (is(1, 14) || is(2, 8) || is(2, 16) || is(4, 13) || is(4, 24)) && $41 != 1 {
            bad("\"Hover hold on.\" with the hold off") }
        said == 2 && is(3, 7) && $43 != 1 { bad("\"Weapons armed.\" with the weapons safe") }
        said == 2 && is(4, 14) && $42 != 1 { bad("\"Autopilot on.\" with the autopilot off") }
        lesson == 1 && ((said == 2 && step == 16) || said == 5) && ($10 > 64 || $10 < -64 || $13 != 0) {
            bad("lesson 1 says \"" (said == 5 ? "Lesson one complete" : "Steady") "\" climbing at " $10 / 128 " m/s, ground " $13) }
        lesson == 2 && said == 2 && step == 13 && far(0, 1500) > 600 {
            bad("lesson 2 says \"You are nearing the range.\" " int(far(0, 1500)) " m from it") }
        lesson == 2 && said == 5 && ($13 != 1 || far(0, 1500) > 250) {
            bad("lesson 2 ends " int(far(0, 1500)) " m from the range with the gear " ($13 == 1 ? "down" : "in the air")) }
        lesson == 4 && said == 2 && step == 17 && far(600, 800) > 200 {
            bad("lesson 4 says \"Waypoint reached.\" " int(far(600, 800)) " m from it") }
        END { exit failed }' "$work/$1.trace" || fail "lesson $1 told the student what was not so"
}

# ends_in NAME STEP CODES: the run ended in step STEP (from 0), where the
# words (trace field 39) it last showed there were one of CODES (a regular
# expression: 3 or 4 a reminder, 6 what is wrong as a kept state stopped).
ends_in() {
    awk -v want="$2" -v codes="^($3)$" '
        { step = $37; if ($39 != 0) { last[step] = $39 } }
        END {
            if (step != want || !(last[step] ~ codes)) {
                printf "ended in step %d (wanted %d), its last words %s\n", step, want, last[step] == "" ? "none" : last[step]
                exit 1
            }
        }' "$work/$1.trace" || fail "lesson $1 did not end where it should, saying what is missing"
}

# unconfirmed NAME FRAME: no completion words (trace words 2) first showed at
# or after the shown frame FRAME (the student's key there did not do what the
# step asks).
unconfirmed() {
    awk -v at="$2" '$39 == 2 && said != 2 && $34 >= at { printf "words %d at frame %d in step %d\n", $39, $34, $37; bad = 1 }
        { said = $39 } END { exit bad }' "$work/$1.trace" || fail "lesson $1 confirmed what the key at frame $2 did not do"
}

# student NAME LESSON END [SECONDS]: the script on stdin flown in lesson
# LESSON; END is completed, ended (not completed) or quit; SECONDS, when
# given, the most the step it stayed in may wait before it reminds him.
student() {
    cat > "$work/$1.kin"
    lesson "$1" "$2"
    "$3" "$1"
    [ -n "${4:-}" ] && reminded "$1" "$4"
    never_stuck "$1" "$([ "$2" = 1 ] && echo 0 || echo 1)"
    judged "$1" "$2"
}

# ---------------------------------------------------------------- TUT01: engines, collective, hover hold
cat > "$work/1.kin" << 'KIN'
frame 200  key tap E
frame 780  key down Equals
+60        key up Equals
frame 1380  key tap H
frame 2775 quit
KIN
rm -rf "$work/frames1"
mkdir "$work/frames1"
KN_FRAMES="$work/frames1" KN_FRAME_EVERY=20 lesson 1
completed 1
judged 1 1
never_stuck 1 0
# The lesson draws no world: its last frames hold the closing words alone,
# not over the words before them. A text shows as the pixels that differ
# from the picture (each pixel's most common value over the frames of the
# last picture); the text before the closing words must not stay on screen.
python3 - "$work/frames1" "$src/tests/e2e/tools" <<'PY' || fail "lesson 1: the closing words are drawn over the words before them"
import os, sys
sys.path.insert(0, sys.argv[2])
from bmpframe import rows
d = sys.argv[1]
frames = [rows(os.path.join(d, name)) for name in sorted(os.listdir(d))]
last = frames[-40:]
rows = [r for r in range(len(last[0])) if any(f[r] != last[0][r] for f in last)]
def mode(r, x):
    counts = {}
    for f in last:
        counts[f[r][x]] = counts.get(f[r][x], 0) + 1
    return max(counts, key=counts.get)
background = {r: bytes(mode(r, x) for x in range(len(last[0][r]))) for r in rows}
def text(f):
    return {(r, x) for r in rows for x in range(len(f[r])) if f[r][x] != background[r][x]}
final = text(last[-1])
before = next((t for t in (text(f) for f in reversed(last[:-1])) if t and t != final), set())
print("closing text pixels", len(final), "the text before", len(before))
sys.exit(0 if final and before and not before <= final else 1)
PY
# The height the lesson asks about is on the screen: the helmet's height
# readout, in feet, reads 0 on the pad while the collective is asked for and
# about sixty in the hover at twenty metres.
python3 - "$src" "$work/frames1" "$work/1.trace" <<'PY' || fail "lesson 1: the height is not to be seen"
import os, sys
sys.path.insert(0, sys.argv[1] + "/tests/e2e/tools")
from helmettext import Frame, glyphs, read
src, d, trace = sys.argv[1:4]
state = {}
for line in open(trace):
    f = line.split()
    state[int(f[33])] = (int(f[35]) / 128, int(f[36]))
def height(name):
    f = Frame(os.path.join(d, name))
    k = f.w // 320
    return read(f, glyphs(src, "tiny" if k == 1 else "std8"), 208 * k, 68 * k, 4).strip()
ground = air = None
for name in sorted(os.listdir(d)):
    s = state.get(int(name[5:11]))
    if s and s[1] == 12 and s[0] < 3 and ground is None:
        ground = name
    if s and s[1] == 17 and s[0] > 18:
        air = name
read_ground = height(ground) if ground else None
read_air = height(air) if air else None
print("on the pad", ground, repr(read_ground), "in the hover", air, repr(read_air))
sys.exit(0 if read_ground == "0" and read_air and read_air.isdigit() and 45 <= int(read_air) <= 75 else 1)
PY
# After its pictures (three, the first two in a row) lesson 1 flies at the
# size tut.ini asks for, 320x240, not at the pictures' 640x480.
python3 - "$work/frames1" "$work/1.trace" <<'PY' || fail "lesson 1 does not come back to its own screen size after its pictures"
import os, struct, sys
d, trace = sys.argv[1:3]
step = {int(f[33]): int(f[36]) for f in (line.split() for line in open(trace))}
sizes = set()
for name in sorted(os.listdir(d)):
    if step.get(int(name[5:11]), -1) >= 11:
        with open(os.path.join(d, name), "rb") as f:
            sizes.add(struct.unpack("<ii", f.read(26)[18:26]))
print("sizes after the pictures", sizes)
sys.exit(0 if sizes and all(w == 320 and abs(h) == 240 for w, h in sizes) else 1)
PY

# ---------------------------------------------------------------- TUT02: north to the range, stop, land
lesson2_kin 2 > "$work/2.kin"
lesson 2
completed 2
judged 2 2
never_stuck 2 1
[ "$(north 2)" -ge 1000 ] || fail "lesson 2 was completed $(north 2) m north of the pad, short of the range"

# A student who lands 400 m north of the pad, short of the range, has not
# done the lesson.
sed -e 's/^frame 2165 key down Down/frame 1645 key down Down/' -e 's/^frame 2245 key tap H/frame 1725 key tap H/' \
    -e 's/^frame 2785 key down Minus/frame 1885 key down Minus/' -e 's/^frame 3885 quit/frame 2985 quit/' \
    "$work/2.kin" > "$work/2short.kin"
lesson 2short 2
[ "$(north 2short)" -lt 450 ] || fail "the short flight went $(north 2short) m north"
[ "$rc" = 4 ] && grep -qx "You quit the lesson" "$work/2short.out" ||
    fail "lesson 2 flown $(north 2short) m north ended: $rc, $(sed -n '/exited with code/{n;p;q}' "$work/2short.out")"
script_done 2short && fail "lesson 2 flown $(north 2short) m north was done"

# A student who presses E long before the lesson asks for it: the keys are
# not taken yet, so the lesson's "press E" starts the engines and it runs to
# its end with them running (trace field 12: the rotor, percent).
{ echo "frame 40   key tap E"; cat "$work/2.kin"; } > "$work/2e.kin"
lesson 2e 2
completed 2e
tail -1 "$work/2e.trace" | awk '{ exit !($12 >= 90) }' ||
    fail "lesson 2 with E pressed early ended with the rotor at $(tail -1 "$work/2e.trace" | cut -d' ' -f12) %"

# ---------------------------------------------------------------- a student a moment early
# The key pressed a moment before its step asks for it: the master arm in
# lesson 3 while the sight locks on, the autopilot in lesson 4 as the hover
# hold is confirmed; the hover hold in lessons 1 and 2 a second before she
# reaches the twenty metres its words name (they show as she lifts off). The
# step sees the hold, the arm or the autopilot on and moves on, without a
# second press that would switch it off. The steps that ask (counted from
# 0): TUT03 7, TUT04 14.
cat > "$work/1early.kin" << 'KIN'
frame 200  key tap E
frame 745  key down Equals
+90        key up Equals
frame 1223 key tap H
frame 2775 quit
KIN
lesson 1early 1
completed 1early
sed -e 's/^frame 600  key down Equals/frame 476  key down Equals/' \
    -e 's/^frame 1090 key tap H/frame 946 key tap H/' "$work/2.kin" > "$work/2early.kin"
lesson 2early 2
completed 2early


cat > "$work/3.kin" << 'KIN'
frame 300  key tap Tab
frame 500  key tap M
frame 700  key down Space
+200       key up Space
frame 1800 quit
KIN
lesson 3
completed 3
never_stuck 3 1
grep -qE "^Enemy losses: [12] of group 8 " "$work/3.out" || fail "lesson 3: no truck destroyed: $(tail -5 "$work/3.out")"
sed 's/^frame 500  key tap M/frame 305  key tap M/' "$work/3.kin" > "$work/3early.kin"
lesson 3early 3
early 3early 305 7 "M"
completed 3early
grep -qE "^Enemy losses: [12] of group 8 " "$work/3early.out" || fail "lesson 3 armed early: no truck destroyed"

# ---------------------------------------------------------------- TUT04: autopilot to the waypoint
cat > "$work/4.kin" << 'KIN'
frame 500  key tap E
frame 900  key down Equals
+80        key up Equals
frame 1390 key tap H
frame 1585 key down LShift
+0         key tap A
+0         key up LShift
frame 2985 key down LCtrl
+0         key tap A
+0         key up LCtrl
frame 3085 key down Down
+40        key up Down
frame 3185 key tap H
frame 3985 quit
KIN
lesson 4
completed 4
judged 4 4
never_stuck 4 1
sed 's/^frame 1585 key down LShift/frame 1565 key down LShift/' "$work/4.kin" > "$work/4early.kin"
lesson 4early 4
early 4early 1180 14 "Shift+A"
completed 4early

# ---------------------------------------------------------------- students who slip
# One row per student: the lesson, how it must end, and, for a student left
# waiting, within how many seconds the step he stays in must tell him again
# what it waits for. Every row is also checked never to sit still (no words
# for more than 65 s, no picture without words for more than 5 s where the
# lesson draws the world) and never to confirm what is not so (judged).

# Lesson 1, eager: E, the collective and H each a moment before they are
# asked for.
student 1eager 1 completed << 'KIN'
frame 100  key tap E
frame 714  key down Equals
+60        key up Equals
frame 1210  key tap H
frame 2775 quit
KIN
# Lesson 1, sloppy: taps '-' while asked to keep still, which lets go of the
# hover hold, and stops her sinking 12 m up: no "Steady.", the lesson says
# the hold is off and asks for it again.
student 1sink 1 quit 11 << 'KIN'
frame 200  key tap E
frame 780  key down Equals
+60        key up Equals
frame 1280  key tap H
frame 1475 key down Minus
+4         key up Minus
frame 1550 key down Equals
+4         key up Equals
frame 2375 quit
KIN
ends_in 1sink 14 '3|4|6'
# Lesson 1, sloppy: holds '-' long enough to sink back onto the pad: no
# landing zone's box (the lesson asks for no landing; the script answers
# none), the lesson says he is on the ground and goes back to the lift-off.
student 1pad 1 quit 16 << 'KIN'
frame 200  key tap E
frame 780  key down Equals
+60        key up Equals
frame 1280  key tap H
frame 1475 key down Minus
+10        key up Minus
frame 2375 quit
KIN
ends_in 1pad 12 '3|4|6'
tail -1 "$work/1pad.trace" | awk '{ exit !($13 == 1) }' || fail "lesson 1: the student who sank is not on the pad"
# Lesson 1, H while '=' is still held (the held key lets go of the hold at
# once): no "Hover hold on." while she climbs on; the hold step reminds him.
student 1heldH 1 quit 16 << 'KIN'
frame 200  key tap E
frame 780  key down Equals
frame 1280  key tap H
frame 1335  key up Equals
frame 1975 quit
KIN
ends_in 1heldH 14 '3|4'
unconfirmed 1heldH 905
# Lesson 1, H pressed twice (on, then off): not "Hover hold on.".
student 1htwice 1 quit 16 << 'KIN'
frame 200  key tap E
frame 780  key down Equals
+60        key up Equals
frame 1280  key tap H
frame 1286  key tap H
frame 1975 quit
KIN
ends_in 1htwice 14 '3|4'
unconfirmed 1htwice 905


# Lesson 2, eager: every key a moment early, Up let go half a second before
# "Push the cyclic forward" shows (the press counts; the picture before it
# goes with its words).
student 2eager 2 completed << 'KIN'
frame 95   key tap E
frame 460  key down Equals
+80        key up Equals
frame 950 key tap H
frame 1273  key down Up
frame 1303  key up Up
frame 1995 key down Down
+32        key up Down
frame 2075 key tap H
frame 2515 key down Minus
+2         key up Minus
frame 3585 quit
KIN
# Lesson 2, sloppy: flies on past the range and lands 900 m beyond it: not
# landed on the range, and told so within 21 s.
student 2past 2 quit 21 << 'KIN'
frame 200  key tap E
frame 600  key down Equals
+80        key up Equals
frame 1090 key tap H
frame 1385 key down Up
+32        key up Up
frame 2585 key down Down
+32        key up Down
frame 2665 key tap H
frame 2865 key down Minus
+2         key up Minus
frame 4185 quit
KIN
# Lesson 2, sloppy: stops over the range and never presses '-': without a
# joystick nothing lowers the collective for him, and the step reminds him.
student 2nominus 2 quit 16 << 'KIN'
frame 200  key tap E
frame 600  key down Equals
+80        key up Equals
frame 1090 key tap H
frame 1385 key down Up
+32        key up Up
frame 2105 key down Down
+32        key up Down
frame 2185 key tap H
frame 2885 quit
KIN
# Lesson 2, presses nothing: the engines step reminds him.
student 2nothing 2 quit 13 << 'KIN'
frame 600  quit
KIN
# Lesson 2, E pressed twice 0.3 s apart (the engines start and stop): not
# "Engines running."; the engines step reminds him that they are off.
student 2etwice 2 quit 13 << 'KIN'
frame 200  key tap E
frame 206  key tap E
frame 1085  quit
KIN
ends_in 2etwice 3 '3|4'
unconfirmed 2etwice 200
# Lesson 2, E pressed again 15 s after it started the engines (answering a
# reminder shown just before), then '=' held 10.5 s while the lesson asks for
# the engines again: the collective is paced, so she stays low on the turning
# rotor, not climbing to 52 m to fall when it slows (random student seed
# 2:21).
student 2eagain 2 quit << 'KIN'
frame 365  key tap E
frame 653  key tap E
frame 835  key down Equals
frame 1046 key up Equals
frame 1500 quit
KIN
awk '$13 == 3 || $36 > 10 * 128 { exit 1 }' "$work/2eagain.trace" ||
    fail "lesson 2: the collective held with the engines stopped climbed her high or crashed her"
# Lesson 2, one tap of '=' (the collective at 2.5 %, still on the pad): not
# "The helicopter lifts off."; the step reminds him he is on the ground.
student 2tap 2 quit 16 << 'KIN'
frame 200  key tap E
frame 600  key tap Equals
frame 1585 quit
KIN
ends_in 2tap 6 '3|4'
unconfirmed 2tap 600
# Lesson 2, a short brake and H at 41 knots, where the hold lets go at once:
# the lesson asks him to slow down, and goes on asking while he flies on.
sed -e '/^frame 2165 key down Down/{n;s/^+32/+4 /}' -e '/Minus/d' -e 's/^frame 3885 quit/frame 2985 quit/' "$work/2.kin" |
    student 2fast 2 quit 11
ends_in 2fast 14 '3|4'
# Lesson 2, landed 300, 450 and 700 m past the trucks: not "Landed."; on the
# ground, the step that checks the place before the landing is asked for
# tells him to lift off first (its reminder 0, trace code 7).
# landed_away NAME METRES: the run ended with the gear on the ground about
# METRES north of the trucks, in that step (22), which last said so.
landed_away() {
    tail -1 "$work/$1.trace" | awk -v m="$2" '{ d = ($4 / 128 - 21000) - 1500; exit !($13 == 1 && d > m - 40 && d < m + 40) }' ||
        fail "lesson $1 did not end on the ground $2 m past the trucks"
    ends_in "$1" 22 7
}
for away in 2324:300 2398:450 2522:700; do
    at=${away%%:*}
    sed -e "s/^frame 2165 key down Down/frame $at key down Down/" -e "s/^frame 2245 key tap H/frame $((at + 80)) key tap H/" \
        -e "s/^frame 2785 key down Minus/frame $((at + 700)) key down Minus/" -e "s/^frame 3885 quit/frame $((at + 1500)) quit/" \
        "$work/2.kin" | student "2land${away##*:}" 2 quit 21
    landed_away "2land${away##*:}" "${away##*:}"
done

# Lesson 3, eager: Tab and M a moment early, the gun half a second before
# it is asked for.
student 3eager 3 completed << 'KIN'
frame 235  key tap Tab
frame 318  key tap M
frame 495  key down Space
+200       key up Space
frame 1800 quit
KIN
# Lesson 3, sloppy: arms and fires a long burst while told "Destroy one of
# them with the gun", which takes both trucks: the lesson sees the gun's kill
# and goes on to its end, where it used to ask for a truck for ever.
student 3burst 3 completed << 'KIN'
frame 150  key tap M
frame 170  key down Space
frame 260  key up Space
frame 300  key tap Tab
frame 1800 quit
KIN
# Lesson 3, the gun before Tab: both trucks destroyed before the lesson asks
# for a target; the target step has nothing to pick and says nothing (no
# "press TAB" for a group that is gone, no sight following a truck), and the
# lesson goes on to its end.
student 3gunfirst 3 completed << 'KIN'
frame 40   key tap M
frame 60   key down Space
frame 150  key up Space
frame 300  key tap Tab
frame 1800 quit
KIN
grep -qE "^Enemy losses: 2 of group 8 " "$work/3gunfirst.out" || fail "lesson 3: the early burst did not take both trucks"
awk '$37 == 6 && $39 != 0 { exit 1 }' "$work/3gunfirst.trace" || fail "lesson 3: the target step spoke with both trucks gone"
# Lesson 3, sloppy: a Hellfire destroys a truck: that is no kill with the
# gun, and the lesson keeps asking for one.
student 3missile 3 quit 21 << 'KIN'
frame 300  key tap Tab
frame 500  key tap M
frame 700  key tap Enter
frame 1800 quit
KIN
# Lesson 3, two Hellfires destroy both trucks: the lesson says so (trace
# words 6) before it ends, not completed.
student 3missiles 3 ended << 'KIN'
frame 300  key tap Tab
frame 500  key tap M
frame 700  key tap Enter
frame 900  key tap Tab
frame 1000 key tap Enter
frame 1800 quit
KIN
ends_in 3missiles 9 6
# Lesson 3, M pressed twice (armed, then safe): not "Weapons armed."; the
# arm step reminds him that the weapons are safe.
student 3mtwice 3 quit 16 << 'KIN'
frame 300  key tap Tab
frame 500  key tap M
frame 506  key tap M
frame 700  key down Space
+200       key up Space
frame 1200 quit
KIN
ends_in 3mtwice 7 '3|4'


# Lesson 4, eager: E, the collective, H and Shift+A, Ctrl+A a moment early.
student 4eager 4 completed << 'KIN'
frame 300  key tap E
frame 575  key down Equals
+80        key up Equals
frame 1065 key tap H
frame 1325 key down LShift
+0         key tap A
+0         key up LShift
frame 1740 key down LCtrl
+0         key tap A
+0         key up LCtrl
frame 1790 key down Down
+40        key up Down
frame 1865 key tap H
frame 2785 quit
KIN
# Lesson 4, sloppy: switches the autopilot off as soon as it is on: not
# "Autopilot on."; the autopilot step tells him within 16 s that it is off.
student 4apoff 4 quit 16 << 'KIN'
frame 500  key tap E
frame 900  key down Equals
+80        key up Equals
frame 1390 key tap H
frame 1585 key down LShift
+0         key tap A
+0         key up LShift
frame 1590 key down LCtrl
+0         key tap A
+0         key up LCtrl
frame 2785 quit
KIN
ends_in 4apoff 14 '3|4'
unconfirmed 4apoff 1585
# Lesson 4, takes the controls at 105 knots as soon as asked and does
# nothing more: the lesson does not end under him; it asks him to slow down.
sed -e 's/^frame 2985 key down LCtrl/frame 2025 key down LCtrl/' -e '/Down/d' -e '/^frame 3185 key tap H/d' \
    -e 's/^frame 3985 quit/frame 3685 quit/' "$work/4.kin" | student 4noslow 4 quit 11
ends_in 4noslow 22 '3|4'


# ---------------------------------------------------------------- students late, early, or off the route
# A "said N" line answers the lesson's next instruction or reminder N shown
# frames (20 a second) after it shows. Lesson 1's hover hold: "At about
# twenty metres (sixty feet), switch on the hover hold" shows as she lifts
# off, and the lesson paces her climb (under a metre a second: she passes
# twenty metres at frame 1224); H a second before that, then 2, 5, 10 and 15
# s after it, all within the band; 25 s late she has stopped at the pace's
# ceiling, 25 m, inside the band, and the hold is taken there too.
for row in "early:frame 1204 key tap H" "late2:frame 1264 key tap H" "late5:frame 1324 key tap H" \
    "late10:frame 1424 key tap H" "late15:frame 1524 key tap H" "late25:frame 1724 key tap H"; do
    { printf 'frame 200  key tap E\nframe 780  key down Equals\n+60        key up Equals\n'
      echo "${row#*:}" | tr '|' '\n'; echo "frame 4000 quit"; } | student "1h${row%%:*}" 1 completed
done
# Lesson 2, braking 5 and 10 s after "Slow down" (asked as he nears the
# range, 600 m short of its middle): he stops within reach of the trucks and
# lands beside them.
for late in 5 10; do
    at=$((2097 + 20 * late))
    sed -e "s/^frame 2165 key down Down/frame $at key down Down/" -e "s/^frame 2245 key tap H/frame $((at + 80)) key tap H/" \
        -e "s/^frame 2785 key down Minus/frame $((at + 620)) key down Minus/" -e "s/^frame 3885 quit/frame $((at + 1720)) quit/" \
        "$work/2.kin" | student "2brake$late" 2 completed
done
# Lesson 4, the autopilot switched off and on again 1.5 s later while it
# flies to the waypoint, near it (the navigation moves on to HOME meanwhile)
# and 400 m short of it: the lesson goes on from the waypoint as passed. A
# student who slows her and then sets her down ('-' held 45 s: the lesson's
# pace sinks her at under a metre a second) instead of the hold is asked to
# lift off again, not to fly the autopilot part again, and completes the
# lesson.
for at in 1945 1875; do
    awk -v at=$at '/^frame 2985/ { printf "frame %d key down LCtrl\n+0 key tap A\n+0 key up LCtrl\nframe %d key down LShift\n+0 key tap A\n+0 key up LShift\n", at, at + 30 } { print }' \
        "$work/4.kin" | student "4apoff$at" 4 completed
done
sed -e 's/^frame 3185 key tap H/frame 3185 key down Minus\n+900 key up Minus\nframe 4200 key down Equals\n+80 key up Equals\nframe 4500 key tap H/' \
    -e 's/^frame 3985 quit/frame 5200 quit/' "$work/4.kin" | student 4land 4 completed
awk '$37 == 20 && $39 == 6 { back = 1 } $37 >= 14 && $37 <= 17 && NR > 1 && $2 > 133 { again = 1 } END { exit !(back && !again) }' \
    "$work/4land.trace" || fail "lesson 4: the student who set her down was not sent back to lift off alone"

# Lesson 3, presses nothing: the sight may take a truck by itself, but that
# is not his pick: no "Target locked", the target step reminds him of TAB.
student 3notab 3 quit 16 << 'KIN'
frame 600  quit
KIN
ends_in 3notab 6 '3|4'
unconfirmed 3notab 0
# Lesson 2, E delivered on the first frame, while the lesson loads: not
# taken (the window does not take it either); the engines step waits for
# it and reminds him.
student 2eload 2 quit 13 << 'KIN'
frame 1    key tap E
frame 700  quit
KIN
ends_in 2eload 3 '1|3|4'
tail -1 "$work/2eload.trace" | awk '{ exit !($44 == 0) }' || fail "lesson 2: an E pressed while it loaded started the engines"

# Lesson 2, E only when reminded, half a second after the reminder shows:
# the step is judged while the reminder is up, so "Engines running." comes
# once the engines have run two seconds, not after the reminder's words.
student 2enag 2 quit << 'KIN'
frame 150  joy button 3 up
said 10    key tap E
frame 900  quit
KIN
awk '$37 == 3 && $39 == 3 && !n { n = $2 } $37 == 3 && $39 == 2 && !c { c = $2 } END { exit !(n && c && c - n <= 3) }' \
    "$work/2enag.trace" || fail "lesson 2: the engines started on a reminder were not confirmed within 3 s of it"

# ---------------------------------------------------------------- a student who skips every step
# Alt+Scroll Lock marks the step done: a lesson whose steps were all skipped
# has run its script and counts as completed, as the README says.
# (Alt is let go two frames after Scroll Lock, so that the lesson sees the
# Scroll Lock release as the last key event.)
for i in $(seq 1 24); do printf 'frame %d key down LAlt\n+0 key tap ScrollLock\n+2 key up LAlt\n' $((30 * i)); done \
    > "$work/1skip.kin"
printf 'frame 1400 quit\n' >> "$work/1skip.kin"
lesson 1skip 1
completed 1skip
[ "$(north 1skip)" = 0 ] && awk '$13 != 1 { exit 1 }' "$work/1skip.trace" ||
    fail "the student who skipped every step left the pad"

# ---------------------------------------------------------------- a lesson needs tutor
# flight would fly the lesson's world with no lesson in it: kn refuses, as
# tutor refuses a mission that is no lesson, and starts nothing.
limited 30 "$bin/kn" --tree "$work/demo" --mission TUT01 > "$work/notutor.out" 2> "$work/notutor.err"
rc=$?
[ "$rc" = 2 ] || fail "kn --mission TUT01 without --tutor exited with $rc"
grep -qx "kn: TUT01 is a lesson: fly it with --tutor (the missions of flight: CAMP001, CAMP002, CAMP003)" \
    "$work/notutor.err" || fail "kn --mission TUT01 without --tutor: $(cat "$work/notutor.err")"
[ -s "$work/notutor.out" ] && fail "kn --mission TUT01 without --tutor started the program: $(cat "$work/notutor.out")"

# ---------------------------------------------------------------- a student who does nothing
# TUT01 asks for the engines after its opening; the reminders come 12 s into
# that step and then every 24 s. In the sound mix (speech only in lesson 1)
# each message is a call followed by quiet: the calls after the opening are
# the reminders, and the lesson does not move on.
rm -f "$work/demo/bin/CNTRL.DAT"
printf 'frame 1500 quit\n' > "$work/idle.kin"
KN_INPUT="$work/idle.kin" KN_AUDIO="$work/idle.wav" limited 60 "$bin/kn" --tutor --tree "$work/demo" > "$work/idle.out" 2>&1
rc=$?
cp "$work/demo/bin/CNTRL.DAT" "$work/idle.dat" 2> /dev/null || : > "$work/idle.dat"
[ "$rc" = 4 ] || fail "the idle student's run exited with $rc: $(tail -5 "$work/idle.out")"
grep -qx "You quit the lesson" "$work/idle.out" || fail "the idle student's run: $(tail -7 "$work/idle.out")"
script_done idle && fail "the idle student's lesson was done: $(tail -3 "$work/idle.out")"
python3 - "$work/idle.wav" <<'PY' || fail "the reminders were not heard as they should be"
import array, sys, wave
w = wave.open(sys.argv[1])
rate, channels = w.getframerate(), w.getnchannels()
samples = array.array("h", w.readframes(w.getnframes()))[::channels]
step = rate // 10
loud = [any(abs(s) > 64 for s in samples[i:i + step]) for i in range(0, len(samples) - step, step)]
onsets = [i / 10 for i in range(1, len(loud)) if loud[i] and not loud[i - 1]]
print("sound starts at", onsets)
# A reminder is its call and, after the quiet of its text, the key's name:
# calls less than 6 s apart are one. The opening's come within 12 s.
reminders = []
for t in onsets:
    if t > 12 and (not reminders or t - last > 6):
        reminders.append(t)
    last = t
gaps = [round(b - a) for a, b in zip(reminders, reminders[1:])]
if len(reminders) < 3 or any(g != 24 for g in gaps[1:]) or gaps[0] != 12:
    print("FAIL: reminders at", reminders)
    sys.exit(1)
PY

# ---------------------------------------------------------------- words heard or read
# Every word of a lesson reaches the student one way or the other. Lesson 1
# flown by a slow student (E and '=' each after its first reminder) three
# ways: speech and text both off in tut.ini (the text is shown all the same);
# speech on and text off with the lesson's speech files gone (its words are
# drawn instead); speech on and text off as the options screen leaves them
# (the words are heard, not drawn). Words that go away into silence were up
# for as long as they take to read at twelve characters a second (reminders
# and confirmations that come long into a step were gone the next frame), and
# each frame dumped while words are up shows them, or not, as the setting
# and the speech say.
cat > "$work/words.kin" << 'KIN'
frame 400  key tap E
frame 1150 key down Equals
+60        key up Equals
frame 1700 quit
KIN
for way in textoff:0:0 nospeech:1:0 heard:1:0; do
    name=${way%%:*} speech=${way#*:}
    text=${speech#*:}
    speech=${speech%%:*}
    rm -rf "$work/$name" && cp -a "$work/demo" "$work/$name" && mkdir "$work/$name/frames"
    sed -i "s/^SpeechOn=.*/SpeechOn=$speech/; s/^TextSpeechOn=.*/TextSpeechOn=$text/" "$work/$name/bin/tut.ini"
    [ "$name" = nospeech ] && rm "$work/$name"/data/tutorial/1/*.raw
    KN_INPUT="$work/words.kin" KN_TRACE="$work/$name.trace" KN_FRAMES="$work/$name/frames" KN_FRAME_EVERY=5 \
        limited 60 "$bin/kn" --tutor --mission TUT01 --tree "$work/$name" > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 4 ] || { fail "lesson 1 with words $name exited with $rc: $(tail -5 "$work/$name.out")"; continue; }
    python3 - "$src/tests/e2e/tools" "$work/$name" "$work/$name.trace" "$name" <<'PY' || fail "lesson 1 ($name): words not read or not shown as the settings say"
import os, sys
sys.path.insert(0, sys.argv[1])
from bmpframe import frame
from student import lesson_steps, SAID_OVER
tree, trace, way = sys.argv[2:5]
steps = lesson_steps(os.path.join(tree, "data", "iff", "TUT01.IFF"))
rows = [l.split() for l in open(trace)]
bad = []
def words(step, said):
    st = steps[step]
    if said >= SAID_OVER:
        return (st[3].split("|") + st[4].split("|"))[said - SAID_OVER]
    return st.get(said, "") if said in (1, 2, 3, 4) else ""
# Each text that goes away into silence was up its reading time (the key's
# name in place of "$" makes it longer still).
start, prev, seen = 0.0, (0, 0), 0
for f in rows:
    t, key = float(f[1]), (int(f[36]), int(f[38]))
    if key == prev:
        continue
    if prev[1] and not key[1]:
        text = words(*prev)
        need = len(text.replace("$", "").replace("^", " ")) / 12.0
        seen += 1
        if text and t - start < need - 0.15:
            bad.append("step %d words %d up %.2f s of %.2f: %s" % (prev[0], prev[1], t - start, need, text))
    start, prev = t, key
if seen < 8:
    bad.append("only %d texts went away" % seen)
# The frames: each text's first word found in the dumped frame nearest the
# middle of its time up, in the rows where the lesson draws its words (mid
# screen, or a highlight's words above or below what it points at), except
# where the words are heard.
import subprocess
shown_at = {}
for f in rows:
    shown_at.setdefault(int(f[33]), (int(f[36]), int(f[38])))
frames = sorted(int(n[5:11]) for n in os.listdir(os.path.join(tree, "frames")))
segments, cur = [], None
for n in sorted(shown_at):
    key = shown_at[n]
    if cur and cur[2] == key:
        cur[1] = n
        continue
    cur = [n, n, key]
    if key[1]:
        segments.append(cur)
found = {True: 0, False: 0}
for a, b, (step, said) in segments:
    near = [n for n in frames if a + 2 <= n <= b - 2]
    word = next((w for w in words(step, said).replace("^", " ").split() if len(w) >= 3 and w.isalpha()), "")
    if not near or not word:
        continue
    n = near[len(near) // 2]
    path = os.path.join(tree, "frames", "frame%06d.bmp" % n)
    w, h, _, _ = frame(path)
    st = steps[step]
    p = h // 2 if st["type"] != 3 else (h - 40 if (st["z"] & 0xFFFF) < 120 else 40)
    # At 320x240 the small font writes capitals; the pictures' 640x480 font
    # writes the words as they are.
    font, text = ("tinyfont", word.upper()) if w == 320 else ("std8", word)
    at = subprocess.run([sys.executable, os.path.join(sys.argv[1], "findtext.py"), path,
                         os.path.join(tree, "data", "fonts", font + ".fnt"), text, "0", str(max(0, p - 30)), str(w - 1),
                         str(min(h - 1, p + 30)), "any"], capture_output=True, text=True).stdout.strip()
    found[at not in ("", "none")] += 1
print(way, "texts seen:", found[True], "not seen:", found[False])
want = way != "heard"
if found[not want] or found[want] < 6:
    bad.append("texts %s: %d" % ("not seen" if want else "seen", found[not want]))
for b in bad:
    print(b)
sys.exit(1 if bad else 0)
PY
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "tutor lessons: all passed"
