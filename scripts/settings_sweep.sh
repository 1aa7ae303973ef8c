#!/bin/bash
# Every setting of the demo tree's .ini files set to values beyond sense: a
# numeric key to -1, abc, 0 and 99999999999, any other key to nonsense and to
# nothing. Each value is flown in a fresh copy of the tree (flight through kn;
# tut.ini's keys through tutor's first lesson) for a few frames. A run that
# stops must say, on kn's screen or in the error log kn shows, which file and
# which key: a stop that names neither is listed as a failure. Runs that fly
# on are counted, not judged (most keys are switches or clamped settings).
# Takes about a quarter of an hour on five cores: run it on demand, not in CI.
#
# Usage: bash scripts/settings_sweep.sh [BIN-DIR]   (default build/bin)
# Environment: KN_SWEEP_JOBS runs at once (default 4); KN_SWEEP_FILES the
# .ini files to sweep (default all of the tree's); KN_SWEEP_KEEP a folder to
# keep each run's output in.
# Prints each failure and the counts; exits 1 when any stop named neither.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$top/build/bin}" && pwd) || exit 2
jobs=${KN_SWEEP_JOBS:-4}
work=$(mktemp -d /tmp/kn-settings-sweep-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_FREEMEM KN_INPUT

"$bin/mkworld" "$work/demo" > "$work/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$work/mkworld.txt")"; exit 2; }
printf 'frame 40 quit\n' > "$work/quit.kin"
files=${KN_SWEEP_FILES:-$(cd "$work/demo/bin" && ls *.ini)}

# One case a line: file|line number|key|value.
for file in $files; do
    awk -F= -v f="$file" '
        /^\[/ || !/=/ { next }
        { sub(/\r$/, ""); key = $1; value = substr($0, length(key) + 2)
          if (value ~ /^[0-9]+$/) n = split("-1 abc 0 99999999999", vs, " ")
          else { n = 2; vs[1] = "nonsense"; vs[2] = "" }
          for (i = 1; i <= n; ++i) print f "|" NR "|" key "|" vs[i] }' "$work/demo/bin/$file"
done > "$work/cases"

one() {
    local file=$1 line=$2 key=$3 value=$4 dir out rc args=()
    dir=$(mktemp -d "$work/run-XXXXXX")
    cp -r "$work/demo/." "$dir"
    sed -i "${line}s/=.*/=$value/" "$dir/bin/$file"
    [ "$file" = tut.ini ] && args=(--tutor --mission TUT01)
    out=$(cd "$dir/bin" && KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$dir" "${args[@]}" 2>&1); rc=$?
    local verdict=flies
    if [ "$rc" != 4 ]; then
        verdict=named
        shopt -s nocasematch
        case "$out" in
            *"$file"*"$key"* | *"$key"*"$file"*) ;;
            *) verdict=unnamed ;;
        esac
        shopt -u nocasematch
    fi
    echo "$verdict|$file|$key=$value|$rc|$(printf '%s' "$out" | grep -v '^$' | tail -4 | tr '\n' ' ')"
    if [ -n "${KN_SWEEP_KEEP:-}" ]; then
        printf '%s\n' "$out" > "$KN_SWEEP_KEEP/$file.$key.$(printf '%s' "$value" | tr -c 'A-Za-z0-9-' _).txt"
    fi
    rm -rf "$dir"
}
export -f one
export work bin
[ -n "${KN_SWEEP_KEEP:-}" ] && mkdir -p "$KN_SWEEP_KEEP"
tr '|' '\n' < "$work/cases" | xargs -d '\n' -n 4 -P "$jobs" bash -c 'one "$@"' _ > "$work/results"

grep '^unnamed|' "$work/results" | sed 's/^unnamed|/FAIL: /'
echo "runs: $(wc -l < "$work/results"); flew on: $(grep -c '^flies|' "$work/results");" \
    "stops naming the file and key: $(grep -c '^named|' "$work/results");" \
    "stops naming neither: $(grep -c '^unnamed|' "$work/results")"
! grep -q '^unnamed|' "$work/results"
