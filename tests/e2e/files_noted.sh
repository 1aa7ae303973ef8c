#!/bin/bash
# A file the run can fly on without is named in bin/kestrin.err, so that a
# player who misses what it gives learns why: a key or joystick map the
# settings choose (LoadKeyMap, LoadJoyMap) that is missing or damaged leaves
# the standard keys; a font or picture of the options screen (Esc) or the
# map (Shift+M), or the map's keys (winput.iff), that is missing or damaged
# keeps that screen shut. A file that is there but no plain file (a link in
# a loop, a pipe, a device) is told by what it is, never as missing. The flight
# goes on and ends as the player quits (exit 4).
# Usage: files_noted.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" noted
unset KN_INPUT

printf 'frame 30 quit\n' > "$work/start.kin"
printf 'frame 80 quit\n' > "$work/long.kin"
printf 'frame 30 key tap Esc\nframe 60 quit\n' > "$work/options.kin"
printf 'frame 30 key down LShift\n+0 key tap M\n+1 key up LShift\nframe 60 quit\n' > "$work/map.kin"

# script | what is done to the tree (run in bin) | the line kestrin.err holds
while IFS='|' read -r script damage line; do
    rm -rf "$work/run"
    cp -r "$work/demo" "$work/run"
    (cd "$work/run/bin" && eval "$damage")
    out=$(KN_INPUT="$work/$script.kin" timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = 4 ] || fail "$damage: exit code $rc, expected 4 (quit): $(tail -5 <<< "$out")"
    log="$work/run/bin/kestrin.err"
    if [ ! -f "$log" ]; then
        fail "$damage: no kestrin.err"
    elif ! grep -qxF "$line" <(tr -d '\r' < "$log"); then
        fail "$damage: kestrin.err lacks '$line': $(cat "$log")"
    fi
done <<'T'
start|sed -i 's/^LoadKeyMap=.*/LoadKeyMap=5\r/' zq.ini|Key map keymap05.kmp, chosen by LoadKeyMap=5 in zq.ini, is missing: the standard keys are used
start|head -c 100 keymap00.kmp > cut && mv cut keymap00.kmp|Key map keymap00.kmp, chosen by LoadKeyMap=0 in zq.ini, is damaged or cannot be read: the standard keys are used
start|sed -i 's/^LoadJoyMap=.*/LoadJoyMap=7\r/' zq.ini|Joystick map joymap07.jmp, chosen by LoadJoyMap=7 in zq.ini, is missing: the standard joystick buttons are used
options|: > ../data/fonts/ledfntmd.fnt|Options screen: font ..\data\fonts\ledfntmd.fnt is damaged or cannot be read: the screen does not open
options|rm ../data/fonts/ledfntlg.fnt|Options screen: font ..\data\fonts\ledfntlg.fnt is missing: the screen does not open
map|head -c 50 ../data/fonts/sys08.fnt > cut && mv cut ../data/fonts/sys08.fnt|Map: font ..\data\fonts\sys08.fnt is damaged or cannot be read: the map does not open
map|rm ../data/wart/cmptr.SHP|Map: picture ..\data\wart\cmptr.SHP is missing: the map does not open
map|rm ../data/wart/cmptrb0.SHP|Map: buttons ..\data\wart\cmptrb0.SHP is missing: the map does not open
map|rm ../data/fonts/brief.fnt|Map: font ..\data\fonts\brief.fnt is missing: the map does not open
map|: > ../data/fonts/herald.fnt|Map: font ..\data\fonts\herald.fnt is damaged or cannot be read: the map does not open
map|head -c 40 ../data/wart/cmptrb1.SHP > cut && mv cut ../data/wart/cmptrb1.SHP|Map: symbols ..\data\wart\cmptrb1.SHP is damaged or cannot be read: the map does not open
map|rm ../data/iff/winput.iff|Map: keys ..\data\iff\winput.iff is missing: the map does not open
map|head -c 100 ../data/iff/winput.iff > cut && mv cut ../data/iff/winput.iff|Map: keys ..\data\iff\winput.iff is damaged or cannot be read: the map does not open
map|ln -sf winput.iff ../data/iff/winput.iff|Map: keys ..\data\iff\winput.iff cannot be used (a symbolic link in a loop): the map does not open
start|rm keymap00.kmp && ln -s keymap00.kmp keymap00.kmp|Key map keymap00.kmp, chosen by LoadKeyMap=0 in zq.ini, cannot be used (a symbolic link in a loop): the standard keys are used
start|rm joymap00.jmp && mkfifo joymap00.jmp|Joystick map joymap00.jmp, chosen by LoadJoyMap=0 in zq.ini, cannot be used (not a plain file): the standard joystick buttons are used
options|ln -sf /dev/zero ../data/fonts/ledfntlg.fnt|Options screen: font ..\data\fonts\ledfntlg.fnt cannot be used (not a plain file): the screen does not open
start|truncate -s 2G keymap00.kmp|Key map keymap00.kmp, chosen by LoadKeyMap=0 in zq.ini, is damaged or cannot be read: the standard keys are used
options|truncate -s 2G ../data/fonts/ledfntsm.fnt|Options screen: font ..\data\fonts\ledfntsm.fnt is damaged or cannot be read: the screen does not open
start|truncate -s 2G ../data/sfx/rotor.wav|Sound ..\data\sfx\rotor.wav is damaged or cannot be read: it is not played
start|ln -sf /dev/zero ../data/sfx/turbine.wav|Sound ..\data\sfx\turbine.wav cannot be used (not a plain file): it is not played
start|truncate -s 2G ../data/art/popup640.shp|Dialogs: pictures ..\data\art\popup640.shp is damaged or cannot be read: the dialogs are drawn without them
start|truncate -s 2G ../data/wart/splash32.pcx|Loading picture ..\data\wart\splash32.pcx is damaged or cannot be read: the start shows none
long|truncate -s 2G ../data/speech/btchself.raw|Speech ..\data\speech\btchself.raw is damaged or cannot be read: the message is not said
T

# A lesson picture that is there but cannot be shown whole (cut short, its
# header zeroed, empty, a sparse file of 2 GB, a link to /dev/zero) is named
# in kestrin.err and not drawn (a cut one showed black bottom rows): lesson 1,
# whose second step shows picture 1 for the words of its third, shows the
# world instead (field 40 of the trace 0 in every frame of those steps, field
# 37 below 3) and flies on; the whole picture is shown.
printf 'frame 40 quit\n' > "$work/lesson.kin"
pic=../data/tutorial/1/tpic0001.lbm
while IFS='|' read -r damage line; do
    rm -rf "$work/run"
    cp -r "$work/demo" "$work/run"
    (cd "$work/run/bin" && eval "$damage")
    rm -f "$work/lesson.trace"
    out=$(KN_INPUT="$work/lesson.kin" KN_TRACE="$work/lesson.trace" timeout 120 "$bin/kn" --tree "$work/run" \
        --tutor --mission TUT01 2>&1); rc=$?
    [ "$rc" = 4 ] || fail "lesson picture, $damage: exit code $rc, expected 4 (quit): $(tail -5 <<< "$out")"
    shown=$(awk '$37 < 3 && $40 == 1' "$work/lesson.trace" | wc -l)
    log="$work/run/bin/kestrin.err"
    if [ -z "$line" ]; then
        [ "$shown" -gt 0 ] || fail "lesson picture whole: never shown"
        [ ! -s "$log" ] || fail "lesson picture whole: kestrin.err holds $(cat "$log")"
        continue
    fi
    [ "$shown" = 0 ] || fail "lesson picture, $damage: shown in $shown frames"
    grep -qxF "$line" <(tr -d '\r' < "$log" 2> /dev/null) || fail "lesson picture, $damage: kestrin.err lacks '$line': $(cat "$log" 2> /dev/null)"
done <<T
true|
head -c 3000 $pic > cut && mv cut $pic|Lesson: picture ..\data\tutorial\1\tpic0001.lbm is damaged or cannot be read: the lesson shows the world instead
printf XMHD > x && dd if=x of=$pic bs=1 seek=12 conv=notrunc 2> /dev/null|Lesson: picture ..\data\tutorial\1\tpic0001.lbm is damaged or cannot be read: the lesson shows the world instead
: > $pic|Lesson: picture ..\data\tutorial\1\tpic0001.lbm is damaged or cannot be read: the lesson shows the world instead
truncate -s 2G $pic|Lesson: picture ..\data\tutorial\1\tpic0001.lbm is damaged or cannot be read: the lesson shows the world instead
rm $pic && ln -s /dev/zero $pic|Lesson: picture ..\data\tutorial\1\tpic0001.lbm cannot be used (not a plain file): the lesson shows the world instead
T

# The whole tree notes nothing.
rm -rf "$work/run"
cp -r "$work/demo" "$work/run"
KN_INPUT="$work/map.kin" timeout 120 "$bin/kn" --tree "$work/run" > /dev/null 2>&1
[ ! -s "$work/run/bin/kestrin.err" ] || fail "the whole tree: kestrin.err holds $(cat "$work/run/bin/kestrin.err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "files noted: all passed"
