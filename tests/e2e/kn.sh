#!/bin/bash
# kn, the launcher stand-in: the CNTRL.DAT it leaves, how it starts the
# program, the result it prints, its exit codes and its errors (a mission the
# program cannot fly among them, a tree another run flies in).
# Usage: kn.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-kn-XXXXXX)
trap 'umount "$work/full" 2> /dev/null; rm -rf "$work"' EXIT
tools=$(cd "$(dirname "$0")/tools" && pwd)
cd "$work"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# patch <file> <offset> <printf bytes>
patch() { printf "$3" | dd of="$1" bs=1 seek=$(($2)) conv=notrunc status=none; }

# The files the programs need so far in <tree>/bin: the settings file and
# the error texts (one ERRS chunk of id + text entries, then an END chunk).
maketree() {
    mkdir -p "$1/bin"
    printf '[Init]\r\nLanguage=0\r\nKNM=You must run Kestrin by typing KN~F~G\r\n' > "$1/bin/zq.ini"
    cp "$1/bin/zq.ini" "$1/bin/tut.ini"
    local e="$1/bin/error.iff"
    printf 'ERRS\x00\x00\x00\x5f' > "$e"          # 8 + 87 bytes
    printf '\x32\x00\x00\x00File not found\x00' >> "$e"       # 50
    printf '\x34\x00\x00\x00Cannot create file\x00' >> "$e"   # 52
    printf '\x35\x00\x00\x00No error file\x00' >> "$e"        # 53
    printf '\x63\x00\x00\x00Internal error\x00' >> "$e"       # 99
    printf '\xe8\x03\x00\x00End\x00' >> "$e"                  # 1000
    printf '\x00' >> "$e"                                     # pad to 4
    printf 'END \x00\x00\x00\x08' >> "$e"
}

# run <name> <args...>: runs kn, keeps stdout, stderr and the exit code.
run() {
    local name=$1
    shift
    "$@" > "$name.out" 2> "$name.err"
    echo $? > "$name.rc"
}
expect_rc() { [ "$(cat "$1.rc")" = "$2" ] || fail "$1: exit code $(cat "$1.rc"), expected $2 (stderr: $(cat "$1.err"))"; }
expect_line() { grep -qxF -- "$3" "$1.$2" || fail "$1: no line '$3' in std$2: $(cat "$1.$2")"; }
expect_text() { grep -qF -- "$3" "$1.$2" || fail "$1: no '$3' in std$2: $(cat "$1.$2")"; }

# ---------------------------------------------------------------- a home with stand-in programs
# kn starts the program that lies next to it; these stand-ins record how they
# were started and answer with a result, as the real end step would.
mkdir -p "$work/home/bin"
home=$(cd "$work/home" && pwd -P)   # kn knows its folder by its real path
cp "$bin/kn" "$home/bin/kn"
kn="$home/bin/kn"
cat > "$home/bin/flight" <<'EOF'
#!/bin/bash
{
    echo "program=$(basename "$0")"
    echo "cwd=$(pwd -P)"
    echo "argc=$#"
    for a in "$@"; do echo "arg=$a"; done
    echo "mark=${KN_E2E_MARK-unset}"
} > started.txt
f=$(ls | grep -ix 'cntrl.dat' | head -n 1)   # the program reads it in any letter case
cp "$f" received.dat
if [ -n "${FAKE_HOLD-}" ]; then   # flies until told to land
    touch "$FAKE_HOLD.up"
    for _ in $(seq 600); do [ -e "$FAKE_HOLD.go" ] && break; sleep 0.1; done
fi
[ "${FAKE_SIGNAL-}" = 1 ] && kill -KILL $$
if [ "${FAKE_WRITE-1}" = 1 ]; then
    put() { printf "$2" | dd of="$f" bs=1 seek=$(($1)) conv=notrunc status=none; }
    put 0xEC4 '\x01\x00\x00\x00'   # result flag
    put 0xEC8 '\x02\x00\x00\x00'   # end kind
    put 0xD3C '\x2c\x01\x00\x00'   # K[31], the score: 300
    put 0xCD0 '\x02\x00\x00\x00'   # K[4]
    put 0xD38 '\x05\x00\x00\x00'   # K[30]
    put 0xD50 '\x07\x00\x00\x00'   # S[4], not a kill
    # The identifier a playback writes back: the recording's own.
    [ -n "${FAKE_MISSION-}" ] && put 0xBF0 "$FAKE_MISSION"
fi
# A block of full length and bytes no run writes (a damaged disk's).
[ -n "${FAKE_NOISE-}" ] && head -c 3972 /dev/zero | tr '\0' '\247' > "$f"
exit "${FAKE_EXIT:-3}"
EOF
chmod +x "$home/bin/flight"
cp "$home/bin/flight" "$home/bin/tutor"

# ---------------------------------------------------------------- help and bad options
run help "$kn" --help
expect_rc help 0
expect_text help out "usage: kn [--tree DIR] [--tutor] [--mission NAME] [--variant basic|radar] [--loadout N]"

maketree "$work/t"
for bad in "--bogus" "--loadout 40" "--variant fast" "--mission" "stray" "--loadout 25 --variant radar"; do
    # shellcheck disable=SC2086
    run bad "$kn" --tree "$work/t" $bad
    expect_rc bad 2
    expect_text bad err "Try 'kn --help'."
done
run bad "$kn" --tree "$work/t" --bogus
expect_line bad err "kn: unknown option --bogus"
[ -e "$work/t/bin/started.txt" ] && fail "a bad option still started the program"
[ -e "$work/t/bin/CNTRL.DAT" ] && fail "a bad option still wrote CNTRL.DAT"

# ---------------------------------------------------------------- a disk that refuses CNTRL.DAT
# Past the file-size limit, and on a full disk where the suite may mount a
# small one (as root): kn names the file and the reason, starts nothing and
# leaves the old CNTRL.DAT.
maketree "$work/limit"
printf 'old' > "$work/limit/bin/CNTRL.DAT"
run limit bash -c 'ulimit -f 1 && exec "$0" --tree "$1"' "$kn" "$work/limit"
expect_rc limit 2
expect_line limit err "kn: cannot write $work/limit/bin/CNTRL.DAT: File too large"
[ "$(cat "$work/limit/bin/CNTRL.DAT")" = old ] || fail "limit: the old CNTRL.DAT was not kept"
[ -e "$work/limit/bin/started.txt" ] && fail "limit: the program was started"
mkdir "$work/full"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$work/full" 2> /dev/null; then
    maketree "$work/full/tree"
    dd if=/dev/zero of="$work/full/filler" bs=4k status=none 2> /dev/null
    run full "$kn" --tree "$work/full/tree"
    expect_rc full 2
    expect_line full err "kn: cannot write $work/full/tree/bin/CNTRL.DAT: No space left on device"
    umount "$work/full"
else
    echo "kn: the full-disk row skipped: no small file system can be mounted here"
fi

# ---------------------------------------------------------------- missing tree, bin or program
run notree "$kn" --tree "$work/nope"
expect_rc notree 2
expect_line notree err "kn: there is no tree $work/nope (write one with mkworld $work/nope)"
# A file given as the tree is not one: mkworld's advice would not help.
touch "$work/afile"
run filetree "$kn" --tree "$work/afile"
expect_rc filetree 2
expect_line filetree err "kn: the tree $work/afile is not a folder: --tree takes the folder mkworld wrote"
# A path as the mission is refused before anything starts, not passed on to
# stop the program on a file name cut to nothing.
run pathmission "$kn" --tree "$work/t" --mission ../../etc/passwd
expect_rc pathmission 2
expect_text pathmission err "kn: '../../etc/passwd' is a path, not a mission's name"
[ -s pathmission.out ] && fail "pathmission: the program was started: $(cat pathmission.out)"
mkdir "$work/nobin"
run nobin "$kn" --tree "$work/nobin"
expect_rc nobin 2
expect_line nobin err "kn: the tree $work/nobin has no bin folder"
run nodefault "$kn"
expect_rc nodefault 2
expect_line nodefault err "kn: there is no tree $home/demo (write one with mkworld $home/demo)"
mkdir -p "$work/lonely"
cp "$bin/kn" "$work/lonely/kn"
run noprog "$work/lonely/kn" --tree "$work/t"
expect_rc noprog 2
expect_line noprog err "kn: the program $work/lonely/flight is missing or not executable"
run notutor "$work/lonely/kn" --tree "$work/t" --tutor
expect_rc notutor 2
expect_text notutor err "$work/lonely/tutor is missing"

# ---------------------------------------------------------------- a mission with a result
KN_E2E_MARK=passed-through FAKE_EXIT=3 run main "$kn" --tree "$work/t" --mission camp2 --variant radar --loadout 4
expect_rc main 3
t=$(cd "$work/t" && pwd -P)
printf 'program=flight\ncwd=%s/bin\nargc=2\narg=NULL\narg=CAMP002\nmark=passed-through\n' "$t" > want-started.txt
cmp -s want-started.txt "$work/t/bin/started.txt" || fail "the program was started as $(cat "$work/t/bin/started.txt")"

# What the launcher leaves: everything zero but these fields.
head -c 3972 /dev/zero > want.dat
patch want.dat 0x000 'Player'
for i in $(seq 0 15); do patch want.dat $((0x6A8 + 84 * i)) '\xff\xff\xff\xff'; done
patch want.dat 0xBF0 '\x02\x30\x00\x00'     # CAMP002
patch want.dat 0xBF8 '\x0e\x00\x00\x00'     # radar variant, weapon set 4: loadout 14
patch want.dat 0xBFC '\x0e\x00\x00\x00'     # the wingman flies the same
patch want.dat 0xC08 'FLOWDATA'
patch want.dat 0xC68 '\x02\x30\x00\x00'     # the mission type word
patch want.dat 0xCB8 'FLOWDATA'
cmp want.dat "$work/t/bin/received.dat" || fail "CNTRL.DAT as kn left it differs (cmp above)"

expect_line main out "kn: flight NULL CAMP002 in $work/t/bin"
expect_line main out "kn: flight exited with code 3 (the mission ended)"
expect_line main out "End kind: 2 (rescued in enemy territory)"
expect_line main out "Result flag: 1"
expect_line main out "Score: 300"
# The plain line comes first; the tree has no mission file to judge by and
# to name the groups, and the program's own sums are nobody's losses.
[ "$(sed -n '/exited with code/{n;p;q}' main.out)" = "The mission ended; at the end you were over enemy ground outside a landing zone and were rescued" ] ||
    fail "main: the line after the exit code: $(cat main.out)"
expect_line main out "Enemy losses: none"
expect_line main out "Other counts: 2 of group 4"

# ---------------------------------------------------------------- the program's exit code is kn's
for code in 0 1 4 57; do
    FAKE_EXIT=$code run code "$kn" --tree "$work/t"
    expect_rc code "$code"
done
FAKE_SIGNAL=1 run signal "$kn" --tree "$work/t"
expect_rc signal 137
expect_line signal out "kn: flight was stopped by signal 9 (Killed)"

# ---------------------------------------------------------------- no result written back
FAKE_WRITE=0 FAKE_EXIT=0 run nowrite "$kn" --tree "$work/t"
expect_rc nowrite 0
expect_line nowrite out "No result: the program did not write CNTRL.DAT back."
grep -q "^End kind" nowrite.out && fail "a result printed for a block nobody wrote"

# CNTRL.DAT copied read-only (from a CD) is made writable for the program's
# result; one that is a symbolic link is refused, saying what it is and what
# to do, and its target is left alone.
maketree "$work/ro"
printf 'old' > "$work/ro/bin/CNTRL.DAT"
chmod 444 "$work/ro/bin/CNTRL.DAT"
run readonly "$kn" --tree "$work/ro"
expect_rc readonly 3
expect_text readonly out "Score: 300"
[ -w "$work/ro/bin/CNTRL.DAT" ] && [ "$(stat -c %A "$work/ro/bin/CNTRL.DAT" | cut -c3)" = w ] ||
    fail "readonly: CNTRL.DAT was left read-only: $(stat -c %A "$work/ro/bin/CNTRL.DAT")"
rm -f "$work/ro/bin/CNTRL.DAT"
echo target > "$work/ro/target"
ln -s ../target "$work/ro/bin/CNTRL.DAT"
run cntrl-link "$kn" --tree "$work/ro"
expect_rc cntrl-link 2
expect_line cntrl-link err "kn: cannot write $work/ro/bin/CNTRL.DAT: it is a symbolic link; kn writes the control file only as a file of its own there: remove it and start again"
[ "$(cat "$work/ro/target")" = target ] || fail "cntrl-link: the link's target was changed"

# A result of values no run writes is named as damage, not printed as a score.
FAKE_NOISE=1 run noise "$kn" --tree "$work/t"
expect_rc noise 3
expect_line noise out "No result: CNTRL.DAT is damaged: the end kind is -1482184793, not 0 to 6, a value no run writes."
grep -q "^Score" noise.out && fail "noise: a damaged block was printed as a result: $(cat noise.out)"

# ---------------------------------------------------------------- one run per tree
# A second run in a tree where one flies is refused before it touches
# CNTRL.DAT; the program keeps the tree while it runs, even without its kn.
# hold <name>: starts a run that flies until $work/<name>.go appears.
hold() {
    FAKE_HOLD="$work/$1" FAKE_EXIT=3 "$kn" --tree "$work/t" > "$1.out" 2> "$1.err" &
    held=$!
    for _ in $(seq 100); do [ -e "$work/$1.up" ] && break; sleep 0.1; done
    [ -e "$work/$1.up" ] || fail "$1: the program did not start"
    cp "$work/t/bin/CNTRL.DAT" "$1.dat"
}
# refused <name> <held run's name> <kn's arguments...>
refused() {
    run "$1" "$kn" --tree "$work/t" "${@:3}"
    expect_rc "$1" 2
    expect_line "$1" err "kn: another run is flying in the tree $work/t; wait until it ends, or fly in a tree of your own (--tree DIR)"
    grep -q "flight NULL" "$1.out" && fail "$1: the program was started"
    cmp -s "$work/t/bin/CNTRL.DAT" "$2.dat" || fail "$1: the running flight's CNTRL.DAT was changed"
}
hold first
refused second first --mission camp2
refused second_tutor first --tutor
touch "$work/first.go"
wait "$held"
[ $? = 3 ] || fail "the first run did not end with its own code: $(cat first.out first.err)"
expect_text first out "Score: 300"
hold orphan
kill -KILL "$held"
wait "$held" 2> /dev/null
refused after_kn orphan
touch "$work/orphan.go"
for _ in $(seq 100); do flock -n "$work/t/bin" true && break; sleep 0.1; done
run free "$kn" --tree "$work/t"
expect_rc free 3

# ---------------------------------------------------------------- tutor and the default tree
maketree "$home/demo"
run tutor "$kn" --tutor --loadout 9
expect_rc tutor 3
grep -qx "program=tutor" "$home/demo/bin/started.txt" || fail "--tutor started $(head -1 "$home/demo/bin/started.txt")"
grep -qx "argc=1" "$home/demo/bin/started.txt" || fail "--tutor passed arguments: $(cat "$home/demo/bin/started.txt")"
[ "$(od -An -tx1 -j $((0xBF0)) -N 12 "$home/demo/bin/received.dat" | tr -d ' \n')" = "01100000000000001d000000" ] ||
    fail "tutor block: mission and loadout bytes are $(od -An -tx1 -j $((0xBF0)) -N 12 "$home/demo/bin/received.dat")"

# An existing control file in another letter case is the one the program reads.
rm -f "$home/demo/bin/CNTRL.DAT"
head -c 3972 /dev/zero > "$home/demo/bin/cntrl.dat"
run lower "$kn"
expect_rc lower 3
[ -e "$home/demo/bin/CNTRL.DAT" ] && fail "kn wrote CNTRL.DAT beside cntrl.dat"
[ "$(od -An -tx1 -j $((0xBF0)) -N 2 "$home/demo/bin/cntrl.dat" | tr -d ' \n')" = "0130" ] ||
    fail "cntrl.dat was not written"

# ---------------------------------------------------------------- the real program
# kn with the build's own flight ends as the program does when started by
# hand with the same control block, and leaves the same CNTRL.DAT.
if [ -x "$bin/mkworld" ]; then
    . "$tools/demo.sh"
    demo_tree "$work/real"
else
    maketree "$work/real"
fi
cp -r "$work/real" "$work/byhand"
# tutor flies only lessons: a campaign mission is refused before it starts,
# with the lessons the tree has.
if [ -x "$bin/mkworld" ]; then
    run refuse "$bin/kn" --tree "$work/real" --tutor --mission CAMP001
    expect_rc refuse 2
    expect_line refuse err "kn: CAMP001 is not a lesson, so tutor cannot fly it (the missions of tutor: TUT01, TUT02, TUT03, TUT04)"
    [ -s refuse.out ] && fail "refuse: the program was started: $(cat refuse.out)"
fi
run real "$bin/kn" --tree "$work/real" --mission CAMP001
cp "$work/real/bin/CNTRL.DAT" real.dat 2> /dev/null
# The block kn leaves for CAMP001 with the default loadout 20.
head -c 3972 /dev/zero > "$work/byhand/bin/CNTRL.DAT"
f="$work/byhand/bin/CNTRL.DAT"
patch "$f" 0x000 'Player'
for i in $(seq 0 15); do patch "$f" $((0x6A8 + 84 * i)) '\xff\xff\xff\xff'; done
patch "$f" 0xBF0 '\x01\x30\x00\x00'
patch "$f" 0xBF8 '\x14\x00\x00\x00'
patch "$f" 0xBFC '\x14\x00\x00\x00'
patch "$f" 0xC08 'FLOWDATA'
patch "$f" 0xC68 '\x01\x30\x00\x00'
patch "$f" 0xCB8 'FLOWDATA'
cp "$f" byhand-before.dat
# By hand with the input kn gives a run without a display: the tree's script.
script=; [ -f "$work/byhand/bin/demo.kin" ] && script=demo.kin
(cd "$work/byhand/bin" && KN_INPUT=$script "$bin/flight" NULL CAMP001 > "$work/byhand.out" 2>&1)
byhand_rc=$?
expect_rc real "$byhand_rc"
expect_text real out "kn: flight exited with code $byhand_rc"
cmp -s real.dat "$work/byhand/bin/CNTRL.DAT" || fail "kn's run left another CNTRL.DAT than the run by hand"
if cmp -s byhand-before.dat "$work/byhand/bin/CNTRL.DAT"; then
    expect_line real out "No result: the program did not write CNTRL.DAT back."
else
    expect_text real out "End kind: "
    # The tree's script quits after a minute.
    [ "$byhand_rc" = 4 ] && expect_line real out "You quit the mission"
fi

# The switches' relative file names are the user's, from the folder kn was
# started in, though the program runs in the tree's bin folder.
echo "frame 20 quit" > rel.kin
KN_HOST=headless KN_INPUT=rel.kin KN_TRACE=rel.trace "$bin/kn" --tree "$work/real" --mission CAMP001 > rel.out 2>&1
rel_rc=$?
[ "$rel_rc" = 4 ] || fail "a relative KN_INPUT: exit code $rel_rc, expected 4: $(tail -3 rel.out)"
[ -s rel.trace ] || fail "a relative KN_TRACE was not written beside rel.kin"
cp "$work/real/bin/CNTRL.DAT" rel.dat

# A closed terminal hangs up its job, kn and the program together; a SIGTERM
# sent to kn alone (kill PID, a service manager) is passed on to the
# program. Either way the run ends as a quit, the result written back and
# reported, and nothing of the run is left holding the tree. The job is a
# session of its own (setsid), as a terminal's job is.
# signalled <name> <signal> <whom> [<script> <frame>]: the signal goes once
# the trace has begun, or a second after it reached the frame shown <frame>.
signalled() {
    local name=$1 signal=$2 whom=$3 pid
    printf '%s\nframe 1000000 quit\n' "${4-}" > "$name.kin"
    rm -f "$work/real/bin/CNTRL.DAT" "$name.trace"
    KN_HOST=headless KN_INPUT=$name.kin KN_TRACE=$name.trace setsid "$bin/kn" --tree "$work/real" \
        --mission CAMP001 > "$name.out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        awk -v f="${5:-0}" '$34 >= f { found = 1 } END { exit !found }' "$name.trace" 2> /dev/null && break
        sleep 0.1
    done
    [ -n "${5-}" ] && sleep 1
    if [ "$whom" = group ]; then kill -"$signal" -- "-$pid"; else kill -"$signal" "$pid"; fi
    for _ in $(seq 300); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2> /dev/null; then
        fail "$name: the run went on after SIG$signal"
        kill -KILL -- "-$pid"
    fi
    wait "$pid"
    echo $? > "$name.rc"
    expect_rc "$name" 4
    expect_line "$name" out "You quit the mission"
    expect_text "$name" out "End kind: "
    [ "$(stat -c %s "$work/real/bin/CNTRL.DAT" 2> /dev/null)" = 3972 ] || fail "$name: CNTRL.DAT is not whole"
    if pgrep -s "$pid" > /dev/null; then
        fail "$name: the program flies on after kn ended: $(pgrep -a -s "$pid")"
        kill -KILL -- "-$pid"
    fi
    flock -n "$work/real/bin" true || fail "$name: the tree is still held after the run"
}
while IFS='|' read -r name signal whom; do
    signalled "$name" "$signal" "$whom"
done <<'T'
hangup|HUP|group
term-to-kn|TERM|kn
T

# A program started by hand in the tree while kn's run flies there is refused
# with words before it touches a file: kn's run keeps its log and its
# CNTRL.DAT, and kn reports that run's own result.
printf 'frame 1000000 quit\n' > beside.kin
echo "frame 120 quit" > byhand.kin
rm -f "$work/real/bin/CNTRL.DAT" beside.trace
KN_HOST=headless KN_INPUT=beside.kin KN_TRACE=beside.trace setsid "$bin/kn" --tree "$work/real" \
    --mission CAMP001 > beside.out 2>&1 &
pid=$!
for _ in $(seq 600); do [ -s beside.trace ] && break; sleep 0.1; done
cp "$work/real/bin/CNTRL.DAT" beside.dat
cp "$work/real/bin/kestrin.err" beside.log 2> /dev/null || : > beside.log
for program in flight tutor; do
    mission=CAMP003; [ "$program" = tutor ] && mission=TUT01
    (cd "$work/real/bin" && KN_HOST=headless KN_INPUT="$work/byhand.kin" timeout 60 "$bin/$program" NULL $mission \
        > "$work/byhand-$program.out" 2> "$work/byhand-$program.err")
    echo $? > "byhand-$program.rc"
    expect_rc "byhand-$program" 1
    expect_line "byhand-$program" err "$program: another run is flying in this folder; wait until it ends, or fly in a tree of your own"
    cmp -s beside.dat "$work/real/bin/CNTRL.DAT" || fail "byhand-$program: the flying run's CNTRL.DAT was changed"
    cmp -s beside.log "$work/real/bin/kestrin.err" || fail "byhand-$program: the flying run's kestrin.err was changed"
done
kill -TERM "$pid"
for _ in $(seq 300); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && kill -KILL -- "-$pid"
wait "$pid"
echo $? > beside.rc
expect_rc beside 4
expect_line beside out "You quit the mission"
grep -q "^Score: 0" beside.out && grep -q "stopped before" beside.out && fail "beside: kn reported the run by hand's result"

# So it does while a box or screen waits for the player, though the script's
# next line can never come there (keyed to a frame, which a box shows none
# of, or a "wait" the map's frames never let come true) and the headless
# clock passes the watchdog's minutes in moments: the run is held a while of
# real time (here KN_SCRIPT_LIMIT's 3 s) for a quit signal. The signal goes a
# second after the box came up (the pass that shows frame 40 opens it, and
# the trace's last line is frame 39's).
while IFS='|' read -r name signal whom script; do
    KN_SCRIPT_LIMIT=3 signalled "$name" "$signal" "$whom" "$(printf "$script")" 39
done <<'T'
quit-question|TERM|group|frame 40 key down LAlt\nframe 40 key tap Q\nframe 40 key up LAlt
options|TERM|group|frame 40 key tap Esc
pause|HUP|group|frame 40 key tap P
map|TERM|kn|frame 40 key down LShift\nframe 40 key tap M\nframe 40 key up LShift\nwait key tap Esc
T

# A quit signal at any moment of the start ends the run as a quit with its
# result written back: sent as the program's process appears (before its
# exec, while it loads its libraries, before its own handlers are in place)
# or while it loads, to the whole job, to the program alone or to kn alone.
# SIGQUIT (Ctrl+\) is a quit too. kn killed outright takes its program with
# it, the program's result written back, and the tree is free. A program
# killed outright in mid-line (its loading dots) leaves kn's line whole.
# signal_at <name> <signal> <whom> <delay> <expected>
signal_at() {
    local name=$1 outcome
    echo "frame 1000000 quit" > "$name.kin"
    rm -f "$work/real/bin/CNTRL.DAT"
    outcome=$(KN_HOST=headless KN_INPUT=$name.kin python3 "$tools/signal_at.py" "$name.out" "$2" "$3" "$4" \
        "$bin/kn" --tree "$work/real" --mission CAMP001)
    [ "$outcome" = "$5" ] || fail "$name: SIG$2 to $3 $4 s after the program appeared: $outcome, expected $5: $(tail -3 "$name.out")"
    if [ "$5" = "killed 9" ]; then
        [ "$(od -An -tu4 -j $((0xEC4)) -N 4 "$work/real/bin/CNTRL.DAT" 2> /dev/null | tr -d ' ')" = 1 ] ||
            fail "$name: the program ended with kn wrote no result back"
        flock -n "$work/real/bin" true || fail "$name: the tree is still held after the run"
    fi
    [ "$5" = "exit 4" ] || return
    grep -qxF "You quit the mission" "$name.out" || fail "$name: no result reported: $(tail -3 "$name.out")"
    grep -qxF "Result flag: 1" "$name.out" || fail "$name: no result written back: $(tail -3 "$name.out")"
}
while IFS='|' read -r name signal whom delay expected; do
    signal_at "$name" "$signal" "$whom" "$delay" "$expected"
done <<'T'
at-fork-term-group|TERM|group|0|exit 4
at-fork-int-group|INT|group|0|exit 4
at-fork-term-kn|TERM|kn|0|exit 4
at-exec-hup-program|HUP|program|0.005|exit 4
at-exec-term-program|TERM|program|0.02|exit 4
at-exec-int-group|INT|group|0.03|exit 4
loading-quit-group|QUIT|group|0.05|exit 4
loading-quit-program|QUIT|program|0.3|exit 4
loading-term-kn|TERM|kn|0.1|exit 4
kn-killed|KILL|kn|0.05|killed 9
kn-killed-loading|KILL|kn|0.3|killed 9
T
signal_at program-killed KILL program 0.3 "exit 137"
grep -qxF "kn: flight was stopped by signal 9 (Killed)" program-killed.out ||
    fail "program-killed: kn's line is not a line of its own: $(cat program-killed.out)"

# kestrin.err as a symbolic link is not followed (its target would be
# emptied): the program refuses to start, saying so.
echo target > "$work/log-target"
rm -f "$work/real/bin/kestrin.err"
ln -s "$work/log-target" "$work/real/bin/kestrin.err"
KN_HOST=headless KN_INPUT=rel.kin timeout 30 "$bin/kn" --tree "$work/real" --mission CAMP001 > log-link.out 2>&1
echo $? > log-link.rc
expect_rc log-link 1
expect_text log-link out "flight: kestrin.err in this folder is a symbolic link; the run writes its log only into a file of its own: remove the link and start again"
[ "$(cat "$work/log-target")" = target ] || fail "log-link: the link's target was changed"
rm -f "$work/real/bin/kestrin.err"

# A settings file that never ends (a pipe nobody writes, a link to
# /dev/zero) or is huge (a 2 GB sparse file) holds neither kn nor the
# program: the run stops at once, naming the file and what it is, and a
# quit signal is never kept waiting behind it.
mv "$work/real/bin/zq.ini" zq.real
while IFS='|' read -r name make words; do
    rm -f "$work/real/bin/zq.ini" "$work/real/bin/kestrin.err"
    eval "$make"
    KN_HOST=headless KN_INPUT=rel.kin timeout 30 "$bin/kn" --tree "$work/real" --mission CAMP001 \
        > "$name.out" 2>&1
    echo $? > "$name.rc"
    expect_rc "$name" 1
    grep -qF -- "$words" "$work/real/bin/kestrin.err" 2> /dev/null ||
        fail "$name: kestrin.err does not say '$words': $(cat "$work/real/bin/kestrin.err" 2> /dev/null)"
done <<'T'
zq-fifo|mkfifo "$work/real/bin/zq.ini"|zq.ini: not a plain file (a device or a pipe)
zq-zero|ln -s /dev/zero "$work/real/bin/zq.ini"|zq.ini: not a plain file (a device or a pipe)
zq-sparse|truncate -s 2G "$work/real/bin/zq.ini"|zq.ini: 2147483648 bytes, more than the 134217728 bytes a settings file may hold
T
rm -f "$work/real/bin/zq.ini"
mv zq.real "$work/real/bin/zq.ini"

# An output closed under the run ("| head", a pager quit, a tee that dies):
# the program and kn go on to the run's end, which writes the same result
# back as with the output kept, and nothing is left holding the tree.
rm -f "$work/real/bin/CNTRL.DAT"
KN_HOST=headless KN_INPUT=rel.kin timeout 300 "$bin/kn" --tree "$work/real" --mission CAMP001 2>&1 | head -c 1 > /dev/null
pipe_rc=${PIPESTATUS[0]}
[ "$pipe_rc" = 4 ] || fail "kn | head -c 1: exit code $pipe_rc, expected 4"
cmp -s rel.dat "$work/real/bin/CNTRL.DAT" || fail "kn | head -c 1: the result written back differs from the run's with its output kept"
sleep 0.2
flock -n "$work/real/bin" true || fail "kn | head -c 1: the tree is still held after the run"

# A SIGPIPE sent to kn alone ends neither kn nor the flight: the run flies on
# to its own end and kn reports it.
echo "frame 300 quit" > pipe.kin
KN_HOST=headless KN_INPUT=pipe.kin KN_TRACE=pipe.trace setsid "$bin/kn" --tree "$work/real" \
    --mission CAMP001 > pipe.out 2>&1 &
pid=$!
for _ in $(seq 600); do [ -s pipe.trace ] && break; sleep 0.1; done
kill -PIPE "$pid"
for _ in $(seq 600); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
    fail "pipe: the run did not end"
    kill -KILL -- "-$pid"
fi
wait "$pid"
echo $? > pipe.rc
expect_rc pipe 4
# The script's own quit: the flight was not cut short.
expect_line pipe out "kn: flight exited with code 4 (the player quit)"
expect_line pipe out "You quit the mission"

# After a recording played back (and flown on), kn names the losses by the
# groups of the mission the program wrote back into CNTRL.DAT, the
# recording's own, not by the name it was given.
if [ -x "$bin/mkworld" ]; then
    # A recording of CAMP003, whose group 4 is its SAM site (CAMP001 has none).
    FAKE_MISSION='\x03\x30\x00\x00' run playback "$kn" --tree "$work/real" --mission lastmisn.rcd
    expect_rc playback 3
    expect_line playback out "Enemy losses: 2 of group 4 (SAM site)"
    expect_text playback out "Mission failed: its objectives were not met"
    expect_line playback out "Own losses: none"
    grep -q "^Other counts" playback.out && fail "playback: the groups of the mission flown were not named: $(cat playback.out)"
fi

# kn opens no window and plays no sound: it loads none of those libraries,
# whose loading took it some 400 ms on a busy machine before its signal
# handlers were in place.
if command -v readelf > /dev/null; then
    needed=$(readelf -d "$bin/kn" | grep NEEDED)
    case "$needed" in
        *SDL* | *X11* | *xcb* | *wayland* | *pulse* | *asound*) fail "kn loads window or sound libraries: $needed" ;;
    esac
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "kn: all passed"
