#!/bin/bash
# mkworld writes the demo tree; flight and tutor, started the launcher's way
# in <tree>/bin, accept it.
# Usage: mkworld.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-mkworld-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tree="$work/demo"
"$bin/mkworld" "$tree" > "$work/out.txt" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "mkworld exited with $rc: $(cat "$work/out.txt")"

for f in bin/zq.ini bin/tut.ini bin/catalog.ini bin/error.iff bin/Wrapper.ini bin/terrain.ini \
         bin/defaults.ini bin/onetime.dat data/iff/misctext.iff data/iff/radiotxt.iff data/iff/input.iff; do
    [ -f "$tree/$f" ] || fail "missing $f"
done
for d in iff fonts art appearnc palette terrain sfx speech tutorial system record scripts wart movies; do
    [ -d "$tree/data/$d" ] || fail "missing folder data/$d"
done
grep -q $'^FullOnFlightModel=0\r$' "$tree/bin/zq.ini" || fail "zq.ini lacks [Backdoors] FullOnFlightModel=0"
head -c 4 "$tree/bin/error.iff" | grep -q . || fail "error.iff is empty"

# Writing again over an existing tree gives the same files.
cp -r "$tree" "$work/first"
"$bin/mkworld" "$tree" > /dev/null 2>&1 || fail "mkworld failed over an existing tree"
diff -r "$work/first" "$tree" > /dev/null || fail "a second run wrote different files"

# Usage errors.
"$bin/mkworld" > /dev/null 2>&1
[ $? = 2 ] || fail "mkworld without a folder should exit with 2"
"$bin/mkworld" --help | grep -q "usage: mkworld DIR" || fail "mkworld --help shows no usage"

notbuilt() { echo "$1: the mission start-up is not built yet."; }
for prog in flight tutor; do
    got=$(cd "$tree/bin" && "$bin/$prog" NULL 2> "$work/err.txt")
    rc=$?
    [ "$rc" = 0 ] || fail "$prog NULL: exit code $rc (stderr: $(cat "$work/err.txt"))"
    [ "$got" = "$(notbuilt "$prog")" ] || fail "$prog NULL printed '$got'"
    # Without the launcher's mark the tree's own launcher message shows.
    got=$(cd "$tree/bin" && "$bin/$prog" 2> /dev/null)
    rc=$?
    [ "$rc" = 1 ] || fail "$prog without NULL: exit code $rc, expected 1"
    [ "$got" = "You must run Kestrin by typing KN" ] || fail "$prog without NULL printed '$got'"
done

# The message follows the tree's language setting.
sed -i 's/^Language=0\r$/Language=1\r/' "$tree/bin/zq.ini"
got=$(cd "$tree/bin" && "$bin/flight" 2> /dev/null)
[ "$got" = "Lancez Kestrin en tapant KN" ] || fail "flight in French printed '$got'"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mkworld: all passed"
