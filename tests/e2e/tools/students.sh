#!/bin/bash
# The students' sweep: seeds FIRST..LAST of each lesson given and each kind
# of student (tests/e2e/tools/student.py: random, hurried, slow, eager, confused; all five
# unless KINDS names some), flown on a fresh demo tree, JOBS at a time.
# Seeds go in order, each with every lesson and kind, so that a sweep cut
# short has flown them all alike. Prints one line per seed as it ends (DIR/
# results.txt keeps them), then all of them sorted and the count completed;
# exits 1 when any seed did not complete. A failing seed's script is kept in
# DIR (default /tmp/kn-students) to fly again as a fixed row.
# Usage: students.sh <bin-dir> "<lessons>" FIRST LAST [JOBS] [DIR] ["<kinds>"]
set -u
bin=$(cd "$1" && pwd)
lessons=$2 first=$3 last=$4 jobs=${5:-2} keep=${6:-/tmp/kn-students} kinds=${7:-random hurried slow eager confused}
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d /tmp/kn-students-tree-XXXXXX)
trap 'rm -rf "$tree"' EXIT
export KN_HOST=headless
unset DISPLAY WAYLAND_DISPLAY
"$bin/mkworld" "$tree/demo" > /dev/null || { echo "mkworld failed"; exit 1; }
mkdir -p "$keep" || exit 1
for s in $(seq "$first" "$last"); do for l in $lessons; do for k in $kinds; do echo "$l $k $s"; done; done; done |
    xargs -P "$jobs" -n 3 sh -c 'timeout 1800 python3 "$0" "$1" "$2" "$4" "$6" --kind "$5" --keep "$3" | tail -1' \
        "$here/student.py" "$bin" "$tree/demo" "$keep" | tee "$keep/results.txt"
echo
sort -k2,2n -k3,3 -k5,5n "$keep/results.txt"
total=$(grep -c . "$keep/results.txt")
done_=$(grep -c ": completed" "$keep/results.txt")
echo "$done_ of $total completed"
[ "$done_" = "$total" ]
