#!/bin/bash
# The random student's sweep: seeds FIRST..LAST of each lesson given, flown
# by tests/e2e/tools/student.py on a fresh demo tree, JOBS at a time. Prints
# one line per seed and the count completed; exits 1 when any seed did not
# complete. A failing seed's script is kept in DIR (default
# /tmp/kn-students) to fly again as a fixed row.
# Usage: students.sh <bin-dir> "<lessons>" FIRST LAST [JOBS] [DIR]
set -u
bin=$(cd "$1" && pwd)
lessons=$2 first=$3 last=$4 jobs=${5:-2} keep=${6:-/tmp/kn-students}
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d /tmp/kn-students-tree-XXXXXX)
trap 'rm -rf "$tree"' EXIT
export KN_HOST=headless
unset DISPLAY WAYLAND_DISPLAY
"$bin/mkworld" "$tree/demo" > /dev/null || { echo "mkworld failed"; exit 1; }
for l in $lessons; do for s in $(seq "$first" "$last"); do echo "$l $s"; done; done |
    xargs -P "$jobs" -n 2 sh -c 'timeout 900 python3 "$0" "$1" "$2" "$4" "$5" --keep "$3" | tail -1' \
        "$here/student.py" "$bin" "$tree/demo" "$keep" > "$tree/results.txt"
sort -k2,2n -k4,4n "$tree/results.txt"
total=$(grep -c . "$tree/results.txt")
done_=$(grep -c ": completed" "$tree/results.txt")
echo "$done_ of $total completed"
[ "$done_" = "$total" ]
