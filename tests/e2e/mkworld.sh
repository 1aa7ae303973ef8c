#!/bin/bash
# Sanitizer build: not run (the e2e.setup test writes the tree the other scripts fly there, and the unit tests run mkworld's parts).
# mkworld writes the demo tree; flight and tutor, started the launcher's way
# in <tree>/bin, accept it.
# Usage: mkworld.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-mkworld-XXXXXX)
trap 'umount "$work/small" 2> /dev/null; rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tree="$work/demo"
"$bin/mkworld" "$tree" > "$work/out.txt" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "mkworld exited with $rc: $(cat "$work/out.txt")"

for f in bin/zq.ini bin/tut.ini bin/catalog.ini bin/error.iff bin/Wrapper.ini bin/terrain.ini \
         bin/defaults.ini bin/onetime.dat data/iff/misctext.iff data/iff/radiotxt.iff data/iff/input.iff \
         bin/dig.ini bin/DEMO.ini bin/sky1.pal data/fonts/std8.fnt data/fonts/tinyfont.fnt data/palette/DEMO.pal \
         data/iff/sound.iff data/sfx/rotor.wav data/iff/helitype.iff data/iff/mgobtype.iff data/iff/weaptype.iff \
         data/iff/weapon.iff data/iff/appr.iff data/iff/damg.iff data/iff/weapdamg.iff data/terrain/DEMO.mdf \
         data/iff/rdio.iff data/iff/plyrrdio.iff data/iff/plyrdamg.iff data/iff/helimdat.iff data/iff/jplnmdat.iff \
         data/iff/mgobmdat.iff data/iff/plyrdtct.iff data/iff/nplydtct.iff data/iff/gobjdtct.iff \
         data/iff/jplndtct.iff data/iff/wdat.iff data/iff/plyrcpit.iff bin/ZU64AERO.DAT; do
    [ -f "$tree/$f" ] || fail "missing $f"
done
# folders <tree> <what>: every folder of the tree is there, the empty ones too.
folders() {
    for d in iff fonts art appearnc palette terrain sfx speech tutorial system record scripts wart movies; do
        [ -d "$1/data/$d" ] || fail "$2: missing folder data/$d"
    done
}
folders "$tree" "a new folder"
grep -q $'^FullOnFlightModel=0\r$' "$tree/bin/zq.ini" || fail "zq.ini lacks [Backdoors] FullOnFlightModel=0"
# The engine .ini holds every section the engine's systems read; its render
# log stays off.
for section in RendPub RenderSystem VFXOASystem SkySystem TerrainSystem HField LOD0 CTS Haze; do
    grep -q "^\[$section\]"$'\r$' "$tree/bin/DEMO.ini" || fail "DEMO.ini lacks [$section]"
done
grep -q $'^Logging=0\r$' "$tree/bin/DEMO.ini" || fail "DEMO.ini lacks [RenderSystem] Logging=0"
head -c 4 "$tree/bin/error.iff" | grep -q . || fail "error.iff is empty"
[ "$(stat -c %s "$tree/bin/ZU64AERO.DAT" 2> /dev/null)" = 448 ] || fail "ZU64AERO.DAT is not 448 bytes"

# Writing again over an existing tree gives the same files and keeps the
# player's own files and folders there. The new tree takes the old one's
# place in one step: no file of the old tree is left in it, and a kill at
# any of mkworld's renames (where strace is there to send it: at the first
# and at the 40th) leaves the old tree or the new, each whole.
cp -r "$tree" "$work/first"
echo mine > "$tree/bin/mine.txt"
mkdir -p "$tree/data/mine/empty"
# A private tree stays private, and the player's folders keep their owner.
chmod 700 "$tree"
[ "$(id -u)" = 0 ] && chown -R nobody "$tree/data/mine"
inodes() { ls -iR "$tree" | awk 'NF == 2 { print $1 }' | sort; }
remake() {
    if command -v strace > /dev/null; then
        strace -f -o /dev/null -e trace=rename,renameat,renameat2 \
            -e inject=rename,renameat,renameat2:signal=KILL:when=$1 "$bin/mkworld" "$tree" > /dev/null 2>&1
    else
        "$bin/mkworld" "$tree" > /dev/null 2>&1
    fi
}
inodes > "$work/inodes.old"
remake 1
kept=$(inodes | comm -12 - "$work/inodes.old" | wc -l)
[ "$kept" = 1 ] || [ "$kept" = "$(wc -l < "$work/inodes.old")" ] ||
    fail "killed at its first rename, mkworld left $kept of the old tree's $(wc -l < "$work/inodes.old") files among new ones"
inodes > "$work/inodes.old"
remake 40
kept=$(inodes | comm -12 - "$work/inodes.old" | wc -l)
[ "$kept" = 1 ] || fail "the tree made again holds $kept files of the old one among the new (the player's 1 expected)"
[ "$(cat "$tree/bin/mine.txt" 2> /dev/null)" = mine ] || fail "the player's bin/mine.txt is gone after the tree was made again"
[ -d "$tree/data/mine/empty" ] || fail "the player's folder data/mine/empty is gone after the tree was made again"
[ "$(stat -c %a "$tree")" = 700 ] || fail "the private tree's mode became $(stat -c %a "$tree") when it was made again"
if [ "$(id -u)" = 0 ]; then
    [ "$(stat -c %U "$tree/data/mine/empty")" = nobody ] ||
        fail "the player's folder data/mine/empty now belongs to $(stat -c %U "$tree/data/mine/empty")"
fi
chmod 755 "$tree"
rm -r "$tree/bin/mine.txt" "$tree/data/mine"
diff -r "$work/first" "$tree" > /dev/null || fail "a second run wrote different files"

# Without the speech synthesiser the spoken messages are stand-in calls,
# said so once, and every speech file keeps at least its length (the time its
# text takes to read): a synthesiser's message grows only where its words
# need more time, and then a little.
# That tree goes into an existing empty folder: it comes whole there, its
# empty folders too.
mkdir "$work/plain"
PATH=/nonexistent "$bin/mkworld" "$work/plain" > "$work/plain.txt" 2>&1 || fail "mkworld without espeak-ng failed"
folders "$work/plain" "an empty folder"
notes=$(grep -c "espeak-ng is not installed" "$work/plain.txt")
[ "$notes" = 1 ] || fail "the missing synthesiser is reported $notes times: $(cat "$work/plain.txt")"
if command -v espeak-ng > /dev/null; then
    grep -q "espeak-ng" "$work/out.txt" && fail "mkworld with espeak-ng installed says: $(cat "$work/out.txt")"
fi
sizes() { (cd "$1/data" && find . -name '*.raw' -path '*speech*' -o -name '*.raw' -path '*tutorial*' | sort |
           xargs stat -c '%n %s'); }
[ "$(sizes "$tree" | wc -l)" -gt 150 ] || fail "the tree holds only $(sizes "$tree" | wc -l) speech files"
[ "$(sizes "$tree" | awk '{ print $1 }')" = "$(sizes "$work/plain" | awk '{ print $1 }')" ] ||
    fail "the speech files differ without espeak-ng"
join <(sizes "$tree") <(sizes "$work/plain") |
    awk '$2 < $3 { short++ } $2 > $3 { long++ } END { exit short > 0 || long > 40 }' ||
    fail "speech files shorter than their reading time, or many longer: $(join <(sizes "$tree") <(sizes "$work/plain") | awk '$2 != $3' | tr '\n' ';')"

# Usage errors.
"$bin/mkworld" > /dev/null 2>&1
[ $? = 2 ] || fail "mkworld without a folder should exit with 2"
"$bin/mkworld" --help | grep -q "usage: mkworld DIR" || fail "mkworld --help shows no usage"

for prog in flight tutor; do
    # The start-up reads the settings, error and text files of the tree; what
    # it stops on, while the tree is still growing, lies beyond them.
    got=$(cd "$tree/bin" && "$bin/$prog" NULL 2> "$work/err.txt")
    rc=$?
    case "$got" in
        *"You must run"* | *"Can't open"* | *"zq.ini"* | *"tut.ini"* | *"catalog.ini"* | *"misctext"* | \
        *"radiotxt"*)
            fail "$prog NULL stopped on the tree's first files (exit $rc): '$got'" ;;
    esac
    # Without the launcher's mark the tree's own launcher message shows.
    got=$(cd "$tree/bin" && "$bin/$prog" 2> /dev/null)
    rc=$?
    [ "$rc" = 1 ] || fail "$prog without NULL: exit code $rc, expected 1"
    [ "$got" = "You must run Kestrin by typing KN" ] || fail "$prog without NULL printed '$got'"
done

# The message follows the tree's language setting.
sed -i 's/^Language=0\(\r\?\)$/Language=1\1/' "$tree/bin/zq.ini"
got=$(cd "$tree/bin" && "$bin/flight" 2> /dev/null)
[ "$got" = "Lancez Kestrin en tapant KN" ] || fail "flight in French printed '$got'"

# A tree is whole or refused. Past the file-size limit, on a disk that fills
# (a 2 MB tmpfs, root only) or killed part-way, mkworld leaves no tree at
# DIR (kn then says there is none) and nothing beside it, says which file it
# could not write and why, and an existing tree stays as it was. A DIR that
# is a file is refused as one.
# refused <name> <expected words> <mkworld's folder>: run by the caller, its
# output in $work/<name>.txt and its exit code in $work/<name>.rc.
refused() {
    [ "$(cat "$work/$1.rc")" = 1 ] || fail "$1: mkworld exited with $(cat "$work/$1.rc"), expected 1"
    grep -qF -- "$2" "$work/$1.txt" || fail "$1: no '$2' in: $(cat "$work/$1.txt")"
    [ "$(ls -A "$(dirname "$3")" | grep -c mkworld-)" = 0 ] || fail "$1: a tree written aside was left: $(ls -A "$(dirname "$3")")"
}
mkdir "$work/limit"
(ulimit -f 100; "$bin/mkworld" "$work/limit/demo" > "$work/limit.txt" 2>&1; echo $? > "$work/limit.rc")
refused limit "File too large; no tree was written at $work/limit/demo" "$work/limit/demo"
[ -e "$work/limit/demo" ] && fail "limit: a half-written tree was left at the folder"
"$bin/kn" --tree "$work/limit/demo" > /dev/null 2> "$work/limit-kn.txt" && fail "limit: kn flew the refused tree"
grep -qF "there is no tree $work/limit/demo" "$work/limit-kn.txt" || fail "limit: kn says: $(cat "$work/limit-kn.txt")"
# Over an existing tree, with a file of the player's there.
echo mine > "$work/first/bin/mine.txt"
cp -r "$work/first" "$work/first.before"
(ulimit -f 100; "$bin/mkworld" "$work/first" > "$work/over.txt" 2>&1; echo $? > "$work/over.rc")
refused over "File too large; no tree was written at $work/first" "$work/first"
diff -r "$work/first.before" "$work/first" > /dev/null || fail "over: the existing tree was changed"
mkdir "$work/small"
if mount -t tmpfs -o size=2m tmpfs "$work/small" 2> /dev/null; then
    "$bin/mkworld" "$work/small/demo" > "$work/full.txt" 2>&1
    echo $? > "$work/full.rc"
    refused full "No space left on device; no tree was written at $work/small/demo" "$work/small/demo"
    grep -q "cannot write $work/small/demo/" "$work/full.txt" || fail "full: the file is not named: $(cat "$work/full.txt")"
    [ -e "$work/small/demo" ] && fail "full: a half-written tree was left at the folder"
    umount "$work/small"
fi
# Killed outright part-way (kill -9, while it has the synthesiser speak,
# where espeak-ng is installed): no tree at the folder, and its worker
# removes what it wrote aside and its speech files, and stops the
# synthesiser. A later run removes the speech files of any run that ended
# without cleaning up (only of a process that is gone).
mkdir "$work/killed"
"$bin/mkworld" "$work/killed/demo" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [ -n "$(ls -A "$work/killed")" ] && break; sleep 0.05; done
worker=$(pgrep -P "$pid" | head -n 1)
if [ -n "$worker" ] && command -v espeak-ng > /dev/null; then
    for _ in $(seq 600); do ls /tmp | grep -q "^mkworld-speech-$worker-" && break; sleep 0.05; done
    ls /tmp | grep -q "^mkworld-speech-$worker-" || fail "killed: the worker never had the synthesiser speak"
else
    sleep 0.5
fi
kill -KILL "$pid"
wait "$pid" 2> /dev/null
[ -n "$worker" ] && timeout 60 tail --pid="$worker" -f /dev/null
[ -e "$work/killed/demo" ] && fail "killed: a half-written tree was left at the folder"
[ -z "$(ls -A "$work/killed")" ] || fail "killed: left beside the tree: $(ls -A "$work/killed")"
if [ -n "$worker" ]; then
    ls /tmp | grep -q "^mkworld-speech-$worker-" && fail "killed: its speech files were left in /tmp: $(ls /tmp | grep "^mkworld-speech-$worker-")"
    pgrep -f "mkworld-speech-$worker-" > /dev/null && fail "killed: the synthesiser runs on: $(pgrep -a -f "mkworld-speech-$worker-")"
fi
sh -c 'exit 0' & gone=$!
wait "$gone"
printf 'left' > "/tmp/mkworld-speech-$gone-e2eXXX"
printf 'in use' > "/tmp/mkworld-speech-$$-e2eXXX"
(ulimit -f 100; "$bin/mkworld" "$work/killed/demo" > "$work/killed.txt" 2>&1; echo $? > "$work/killed.rc")
refused killed "no tree was written at $work/killed/demo" "$work/killed/demo"
[ -z "$(ls -A "$work/killed")" ] || fail "killed: the next run left beside the tree: $(ls -A "$work/killed")"
[ -e "/tmp/mkworld-speech-$gone-e2eXXX" ] && fail "killed: the next run left the speech file of a run that is gone"
[ -e "/tmp/mkworld-speech-$$-e2eXXX" ] || fail "killed: the next run removed the speech file of a run that goes on"
rm -f "/tmp/mkworld-speech-$gone-e2eXXX" "/tmp/mkworld-speech-$$-e2eXXX"
touch "$work/afile"
"$bin/mkworld" "$work/afile" > "$work/afile.txt" 2>&1
echo $? > "$work/afile.rc"
refused afile "$work/afile is there and is not a folder" "$work/afile"
# A DIR that is a symbolic link in a loop is refused as one, and nothing is
# written beside it.
mkdir "$work/loops"
ln -s "$work/loops/demo" "$work/loops/demo"
"$bin/mkworld" "$work/loops/demo" > "$work/loop.txt" 2>&1
echo $? > "$work/loop.rc"
refused loop "$work/loops/demo is a symbolic link that leads round in a loop, to no folder" "$work/loops/demo"
# A folder it may not write in is named, not the tree's first file.
mkdir -m 555 "$work/readonly"
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    as=()
fi
"${as[@]}" "$bin/mkworld" "$work/readonly/demo" > "$work/readonly.txt" 2>&1
echo $? > "$work/readonly.rc"
refused readonly "cannot write in the folder $work/readonly: Permission denied; no tree was written at $work/readonly/demo" \
    "$work/readonly/demo"
# A quit signal part-way (Ctrl+C, TERM, HUP, QUIT, to mkworld alone or to
# its whole job) ends it with a sentence, leaving nothing beside the tree, no
# tree at the folder and none of its speech files in the temporary folder.
# The signal goes half a second after the tree began to be written aside.
while IFS='|' read -r name signal whom; do
    mkdir "$work/$name"
    python3 -c 'import os, signal, sys
for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP): signal.signal(s, signal.SIG_DFL)
os.setsid()
os.execv(sys.argv[1], sys.argv[1:])' "$bin/mkworld" "$work/$name/demo" > "$work/$name.txt" 2>&1 &
    pid=$!
    for _ in $(seq 200); do [ -n "$(ls -A "$work/$name")" ] && break; sleep 0.05; done
    sleep 0.5
    worker=$(pgrep -P "$pid" | head -n 1)
    if [ "$whom" = group ]; then kill -"$signal" -- "-$pid"; else kill -"$signal" "$pid"; fi
    timeout 60 tail --pid="$pid" -f /dev/null
    wait "$pid"
    rc=$?
    number=$(kill -l "$signal")
    [ "$rc" = $((128 + number)) ] || fail "$name: exit code $rc, expected $((128 + number)): $(cat "$work/$name.txt")"
    grep -qF "mkworld: stopped by signal $number" "$work/$name.txt" || fail "$name: no sentence: $(cat "$work/$name.txt")"
    [ -z "$(ls -A "$work/$name")" ] || fail "$name: left beside the tree: $(ls -A "$work/$name")"
    [ -n "$worker" ] && ls /tmp | grep -q "^mkworld-speech-$worker-" && fail "$name: its speech files were left in /tmp"
    sleep 0.2
    [ -n "$worker" ] && pgrep -f "mkworld-speech-$worker-" > /dev/null &&
        fail "$name: the synthesiser runs on: $(pgrep -a -f "mkworld-speech-$worker-")"
done <<'T'
int-group|INT|group
term-mkworld|TERM|mkworld
hup-mkworld|HUP|mkworld
quit-group|QUIT|group
T

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mkworld: all passed"
