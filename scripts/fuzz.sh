#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each:
#   scripts/fuzz.sh SECONDS [TARGET...]
# The targets are built by `scripts/build.sh clang` (clang, libFuzzer, the
# address and undefined-behaviour sanitizers) into build-clang/bin/fuzz_*.
# Each starts from its seeds: the hand-made files in tests/fuzz/seeds/NAME/,
# the demo tree's files that the target's "// seeds:" line names, the seeds
# a target makes itself (tests/fuzz/fuzz.h, SeedMaker), and what
# earlier runs kept in build-clang/fuzz/corpus-NAME/.
# KN_FUZZ_JOBS targets run at once (default 2), each in KN_FUZZ_WORKERS
# processes (default 1) that share its corpus; KN_FUZZ_NICE sets their nice
# level; KN_FUZZ_RUNS=N ends a target after N inputs in all instead (SECONDS
# still bounds it); KN_FUZZ_BIN runs the targets from another folder (a copy, for
# a long run while the build changes). A finding (a sanitizer report, a crash, a hang, runaway memory) is
# saved as build-clang/fuzz/findings/NAME-*; replay it with
#   build-clang/bin/fuzz_NAME FILE
# The script exits 1 when any target had a finding.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz.sh SECONDS [TARGET...]}
shift
bin="${KN_FUZZ_BIN:-$top/build-clang/bin}"
work="$top/build-clang/fuzz"
jobs=${KN_FUZZ_JOBS:-2}
workers=${KN_FUZZ_WORKERS:-1}
nice_level=${KN_FUZZ_NICE:-0}

if ! ls "$bin"/fuzz_* > /dev/null 2>&1; then
  bash "$top/scripts/build.sh" clang
fi
mkdir -p "$work/findings"

# The demo tree, the source of most seeds.
if [ ! -d "$work/demo/data" ]; then
  rm -rf "$work/demo"
  ASAN_OPTIONS=detect_leaks=0 "$bin/mkworld" "$work/demo" > /dev/null
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$top"/tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$src" _fuzz.cpp)
    targets+=("$n")
  done
fi

prepare() {
  local name=$1 src="$top/tests/fuzz/$1_fuzz.cpp"
  local seeds="$work/seed-$name"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$work/corpus-$name"
  if [ -d "$top/tests/fuzz/seeds/$name" ]; then cp "$top/tests/fuzz/seeds/$name"/* "$seeds"/ 2>/dev/null || true; fi
  local line
  line=$(sed -n 's|^// seeds: *||p' "$src" | head -1)
  # Seeds the target makes itself (parts of files, containers of several).
  if grep -q "SeedMaker" "$src" && [ -x "$bin/fuzz_$name" ]; then
    KN_FUZZ_SEEDS_TO="$seeds" ASAN_OPTIONS=detect_leaks=0 "$bin/fuzz_$name" > /dev/null 2>&1 || true
  fi
  if [ -n "$line" ]; then
    (cd "$work/demo" && shopt -s nullglob nocaseglob && for pattern in $line; do
       for f in $pattern; do
         if [ -f "$f" ]; then cp "$f" "$seeds/$(echo "$f" | tr '/' '_')"; fi
       done
     done)
  fi
}

# One fuzzing process of a target: worker 1 logs to NAME.log, worker K to
# NAME.K.log.
run_worker() {
  local name=$1 worker=$2 exe="$bin/fuzz_$1"
  local log="$work/$name.log"
  [ "$worker" -gt 1 ] && log="$work/$name.$worker.log"
  local maxlen
  maxlen=$(sed -n 's|^// max_len: *||p' "$top/tests/fuzz/${name}_fuzz.cpp" | head -1)
  local extra=()
  [ -n "$maxlen" ] && extra+=(-max_len="$maxlen")
  [ -n "${KN_FUZZ_RUNS:-}" ] && extra+=(-runs="$(( (KN_FUZZ_RUNS + workers - 1) / workers ))")
  [ "$workers" -gt 1 ] && extra+=(-seed="$worker")
  # A smaller quarantine than the sanitizer's 256 MB: the targets free and
  # make megabytes per input, and a full quarantine costs a third of their
  # time in fresh pages; a freed block still waits behind 64 MB of others.
  KN_FUZZ_DEMO="$work/demo" ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:allocator_release_to_os_interval_ms=-1:quarantine_size_mb=64 UBSAN_OPTIONS=print_stacktrace=1 \
    nice -n "$nice_level" "$exe" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/findings/$name-" \
      "${extra[@]}" "$work/corpus-$name" "$work/seed-$name" > "$log" 2>&1
}

run_one() {
  local name=$1
  rm -f "$work/$name".[0-9]*.log
  if [ ! -x "$bin/fuzz_$name" ]; then
    echo "fuzz_$name: not built" > "$work/$name.log"
    return 1
  fi
  local w pids=() rc=0
  for ((w = 1; w <= workers; w++)); do
    run_worker "$name" "$w" & pids+=($!)
  done
  for w in "${pids[@]}"; do wait "$w" || rc=1; done
  return $rc
}

for name in "${targets[@]}"; do prepare "$name"; done

status=0
pids=()
names=()
report() {
  local name=$1 rc=$2 runs
  runs=$( { cat "$work/$name.log"; cat "$work/$name".[0-9]*.log 2>/dev/null || true; } |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { if (NR) print n }')
  if [ "$rc" -eq 0 ]; then
    printf '%-16s %10s inputs  ok\n' "$name" "${runs:-?}"
  else
    local log shown=0
    for log in "$work/$name.log" "$work/$name".[0-9]*.log; do
      [ -f "$log" ] || continue
      grep -q -E "ERROR: |runtime error|SUMMARY|not built" "$log" || continue
      printf '%-16s %10s inputs  FINDING (log %s)\n' "$name" "${runs:-?}" "$log"
      grep -m1 -E "ERROR: |runtime error|SUMMARY|not built" "$log"
      shown=1
    done
    if [ "$shown" -eq 0 ]; then
      printf '%-16s %10s inputs  FAILED (log %s)\n' "$name" "${runs:-?}" "$work/$name.log"
      tail -5 "$work/$name.log"
    fi
    status=1
  fi
}
for name in "${targets[@]}"; do
  run_one "$name" & pids+=($!); names+=("$name")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    rc=0; wait "${pids[0]}" || rc=$?
    report "${names[0]}" "$rc"
    pids=("${pids[@]:1}"); names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  rc=0; wait "${pids[$i]}" || rc=$?
  report "${names[$i]}" "$rc"
done
exit $status
