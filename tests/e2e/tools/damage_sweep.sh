#!/bin/bash
# Zeroes 4 bytes at every STEP-th offset of a mission or lesson file, one
# offset a run, and flies each damaged file headless to its script's frame 60. Each run
# must stop naming the file (exit 1, the file's name on the screen) or fly
# the undamaged flight: its result written back, the player where the
# undamaged run has him in every traced frame. Prints a line for each offset that
# does neither and exits 1 if there was one; SHOW=1 also prints the first
# line of kestrin.err of each stop that named the file.
# Usage: damage_sweep.sh <bin-dir> <tree> <FILE.IFF> [STEP [FIRST [LAST]]]
#   e.g. damage_sweep.sh build/bin /tmp/demo CAMP001.IFF 4   (the whole file, some minutes)
#        damage_sweep.sh build/bin /tmp/demo TUT03.IFF 4 0 40
set -u
bin=$(cd "$1" && pwd)
tree=$(cd "$2" && pwd)
file=$3
step=${4:-4}
work=$(mktemp -d /tmp/kn-damage-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$tree" "$work/tree"
target="$work/tree/data/iff/$file"
[ -f "$target" ] || { echo "no $file in $tree/data/iff"; exit 2; }
size=$(stat -c %s "$target")
first=${5:-0}
last=${6:-$((size - 4))}
cp "$target" "$work/good"
base=${file%.*}
flags=(--mission "$base")
case "$base" in TUT*) flags=(--tutor --mission "$base") ;; esac
printf 'frame 60 quit\n' > "$work/quit.kin"

# fly <name>: its trace's places in $work/<name>.pos, kn's output in
# $work/<name>.out, the exit code in $work/<name>.rc.
fly() {
    rm -f "$work/trace"
    timeout 120 env KN_HOST=headless KN_INPUT="$work/quit.kin" KN_TRACE="$work/trace" \
        "$bin/kn" --tree "$work/tree" "${flags[@]}" > "$work/$1.out" 2>&1
    echo $? > "$work/$1.rc"
    awk '{ print $1, $3, $4, $5 }' "$work/trace" 2> /dev/null > "$work/$1.pos"
}
fly good
[ "$(cat "$work/good.rc")" = 4 ] || { echo "the undamaged $file ends with $(cat "$work/good.rc")"; exit 2; }

bad=0 named=0 same=0
for ((at = first; at <= last; at += step)); do
    cp "$work/good" "$target"
    printf '\0\0\0\0' | dd of="$target" bs=1 seek="$at" conv=notrunc 2> /dev/null
    cmp -s "$work/good" "$target" && continue
    fly run
    rc=$(cat "$work/run.rc")
    if [ "$rc" = 1 ] && grep -qiF "$base.iff" "$work/run.out"; then named=$((named + 1)); [ -n "${SHOW:-}" ] && echo "$at: $(head -1 "$work/tree/bin/kestrin.err")"; continue; fi
    if [ "$rc" = 4 ] && cmp -s "$work/good.pos" "$work/run.pos"; then same=$((same + 1)); continue; fi
    bad=$((bad + 1))
    echo "$file at $at: exit $rc, $(wc -l < "$work/run.pos") frames; $(grep -v '^\.*$' "$work/run.out" | tail -3 | tr '\n' ' ')"
done
cp "$work/good" "$target"
echo "$file, offsets $first..$last every $step: $named named the file, $same flew the same flight, $bad neither"
[ "$bad" = 0 ]
