#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each:
#   scripts/fuzz.sh SECONDS [TARGET...]
# The targets are built by `scripts/build.sh clang` (clang, libFuzzer, the
# address and undefined-behaviour sanitizers) into build-clang/bin/fuzz_*.
# Each starts from its seeds: the hand-made and demo files in
# tests/fuzz/seeds/NAME/, the demo tree's files that the target's "// seeds:"
# line names, the seeds a target makes itself (tests/fuzz/fuzz.h, SeedMaker),
# and what earlier runs kept in build-clang/fuzz/corpus-NAME/.
# KN_FUZZ_JOBS targets run at once (default 2), each in KN_FUZZ_WORKERS
# processes (default 1) that share its corpus; KN_FUZZ_NICE sets their nice
# level; KN_FUZZ_RUNS=N ends a target after N inputs in all instead (SECONDS
# still bounds it); KN_FUZZ_BIN runs the targets from another folder (a copy, for
# a long run while the build changes). A finding (a sanitizer report, a crash, a hang, runaway memory) is
# saved as build-clang/fuzz/findings/NAME-*; replay it with
#   build-clang/bin/fuzz_NAME FILE
# One line per target tells the inputs run, the inputs that brought new
# coverage (and the coverage before and after) and the findings. The script
# exits 1 when any target had a finding or did not run (not built, its seeds
# could not be gathered or there were none, it stopped without its figures).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz.sh SECONDS [TARGET...]}
shift
bin="${KN_FUZZ_BIN:-$top/build-clang/bin}"
work="$top/build-clang/fuzz"
jobs=${KN_FUZZ_JOBS:-2}
workers=${KN_FUZZ_WORKERS:-1}
nice_level=${KN_FUZZ_NICE:-0}

if ! ls "$bin"/fuzz_* > /dev/null 2>&1; then
  bash "$top/scripts/build.sh" clang || exit 1
fi
mkdir -p "$work/findings" || exit 1

# The demo tree, the source of most seeds: the copy the end-to-end tests'
# setup wrote (test.sh runs them first) when the same mkworld wrote it, else
# written here.
shared="$top/build-clang/e2e-setup"
if [ ! -d "$work/demo/data" ]; then
  rm -rf "$work/demo"
  if [ -f "$shared/written" ] && [ "$shared/written" -nt "$bin/mkworld" ] && [ "$bin" -ef "$top/build-clang/bin" ] &&
     cp -a "$shared/demo" "$work/demo" 2> /dev/null; then
    :
  elif ! (rm -rf "$work/demo" && ASAN_OPTIONS=detect_leaks=0 "$bin/mkworld" "$work/demo" > "$work/mkworld.log" 2>&1); then
    echo "fuzz: the demo tree could not be written:"
    cat "$work/mkworld.log"
    exit 1
  fi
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

# Gathers a target's seeds into seed-NAME; prints why it could not, and fails.
prepare() {
  local name=$1 src="$top/tests/fuzz/$1_fuzz.cpp"
  local seeds="$work/seed-$name"
  [ -f "$src" ] || { echo "no tests/fuzz/${name}_fuzz.cpp"; return 1; }
  [ -x "$bin/fuzz_$name" ] || { echo "fuzz_$name is not built"; return 1; }
  rm -rf "$seeds"
  mkdir -p "$seeds" "$work/corpus-$name" 2>&1 || return 1
  local kept="$top/tests/fuzz/seeds/$name"
  if [ -d "$kept" ] && [ -n "$(ls -A "$kept")" ]; then
    cp "$kept"/* "$seeds"/ 2>&1 || return 1
  fi
  # Seeds the target makes itself (parts of files, containers of several).
  if grep -q "SeedMaker" "$src"; then
    local made
    made=$(KN_FUZZ_SEEDS_TO="$seeds" ASAN_OPTIONS=detect_leaks=0 "$bin/fuzz_$name" 2>&1) ||
      { echo "making its seeds failed: $made"; return 1; }
  fi
  local line
  line=$(sed -n 's|^// seeds: *||p' "$src" | head -1)
  if [ -n "$line" ]; then
    (cd "$work/demo" && shopt -s nullglob nocaseglob && for pattern in $line; do
       for f in $pattern; do
         if [ -f "$f" ]; then cp "$f" "$seeds/$(echo "$f" | tr '/' '_')" 2>&1 || exit 1; fi
       done
     done) || return 1
  fi
  [ -n "$(ls -A "$seeds")" ] || { echo "no seeds (tests/fuzz/seeds/$name, its seeds: line and its SeedMaker give none)"; return 1; }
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
  local w pids=() rc=0
  for ((w = 1; w <= workers; w++)); do
    run_worker "$name" "$w" & pids+=($!)
  done
  for w in "${pids[@]}"; do wait "$w" || rc=1; done
  return $rc
}

logs_of() { ls "$work/$1.log" "$work/$1".[0-9]*.log 2>/dev/null; }
findings_of() { ls "$work/findings/$1-"* 2>/dev/null | wc -l; }

status=0
failed=0
declare -A found_before
report() {
  local name=$1 rc=$2 logs runs added first last findings state
  logs=$(logs_of "$name")
  runs=$(cat $logs /dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { if (NR) print n }')
  added=$(cat $logs /dev/null | sed -n 's/^stat::new_units_added: *//p' | awk '{ n += $1 } END { if (NR) print n }')
  first=$(cat $logs /dev/null | sed -n 's/^.*#[0-9]*[[:space:]]*INITED.* cov: \([0-9]*\).*/\1/p' | sort -n | tail -1)
  last=$(cat $logs /dev/null | sed -n 's/^.*#[0-9]*[[:space:]]*\(DONE\|pulse\|NEW\|REDUCE\).* cov: \([0-9]*\).*/\2/p' | sort -n | tail -1)
  findings=$(( $(findings_of "$name") - ${found_before[$name]:-0} ))
  if [ "$rc" -eq 0 ] && [ -n "$runs" ] && [ "$runs" -gt 0 ]; then
    state=ok
  elif [ "$findings" -gt 0 ] || grep -q -E "ERROR: |runtime error|SUMMARY" $logs /dev/null; then
    state=FINDING
  elif [ -z "$runs" ] || [ "$runs" -eq 0 ]; then
    state="DID NOT RUN"
  else
    state=FAILED
  fi
  printf '%-14s %10s inputs %6s new (cov %s -> %s) %3s findings  %s\n' "$name" "${runs:-0}" "${added:-0}" \
    "${first:-?}" "${last:-${first:-?}}" "$findings" "$state"
  if [ "$state" != ok ]; then
    local log
    for log in $logs; do
      echo "  log $log:"
      if grep -q -E "ERROR: |runtime error|SUMMARY" "$log"; then
        grep -m3 -E "ERROR: |runtime error|SUMMARY" "$log" | sed 's/^/    /'
      else
        tail -5 "$log" | sed 's/^/    /'
      fi
    done
    status=1
    failed=$((failed + 1))
  fi
}

# Targets whose seeds could not be gathered do not run, and say why.
runnable=()
for name in "${targets[@]}"; do
  rm -f "$work/$name.log" "$work/$name".[0-9]*.log
  if why=$(prepare "$name" 2>&1); then
    runnable+=("$name")
  else
    printf '%-14s %10s inputs %6s new (cov ? -> ?) %3s findings  DID NOT RUN: %s\n' "$name" 0 0 0 "${why:-seeds not gathered}"
    status=1
    failed=$((failed + 1))
  fi
done

pids=()
names=()
for name in "${runnable[@]}"; do
  found_before[$name]=$(findings_of "$name")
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
echo "fuzz: ${#targets[@]} targets, $failed failed or did not run"
exit $status
