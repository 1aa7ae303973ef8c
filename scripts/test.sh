#!/usr/bin/env bash
# Installs what is missing, builds two configurations (gcc's normal build with
# SDL2; clang's Release build without SDL2, with the sanitizers and the fuzz
# targets) and runs every test of both through CTest, then each fuzz target
# briefly.
# Each step says how long it took. KN_JOBS sets how many compilers and tests
# run at once (default: the cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KN_JOBS:-$(nproc 2>/dev/null || echo 2)}
export KN_JOBS=$jobs
bash "$top/scripts/deps.sh"
# CI keeps every build free of warnings.
export KN_WERROR=ON

started=$SECONDS
step_start=$SECONDS
step() {
  echo "== $* (at $((SECONDS - started)) s)"
  step_start=$SECONDS
}
took() { echo "== took $((SECONDS - step_start)) s"; }

step "build: normal (gcc, SDL2)"
bash "$top/scripts/build.sh" normal; took

# The second configuration is clang's Release build without SDL2, with the
# address and undefined-behaviour sanitizers (and the fuzzer's coverage hooks):
# the whole suite runs under the sanitizers there, and its fuzz targets run
# briefly. Without clang the gcc sanitizer build takes its place.
have_clang=0
if command -v clang++ > /dev/null; then
  step "build: clang, Release, without SDL2, sanitizers, fuzz targets"
  bash "$top/scripts/build.sh" clang; took
  have_clang=1
  sandir="$top/build-clang"
else
  echo "== clang++ is missing: the sanitizer run uses gcc's build and the fuzz targets are skipped" >&2
  step "build: gcc, Debug, sanitizers"
  bash "$top/scripts/build.sh" sanitize; took
  sandir="$top/build-san"
fi

status=0
rm -f "$top/build/Testing/Temporary/LastTestsFailed.log" "$sandir/Testing/Temporary/LastTestsFailed.log"
step "tests (normal build)"
(cd "$top/build" && ctest --output-on-failure -j "$jobs") || status=1
took
step "tests (address and undefined-behaviour sanitizers)"
(cd "$sandir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
   ctest --output-on-failure -j "$jobs" -LE normal-only) || status=1
took
if [ $have_clang -eq 1 ]; then
  step "fuzz targets, ${KN_FUZZ_SECONDS:-3} s each"
  KN_FUZZ_JOBS=${KN_FUZZ_JOBS:-$jobs} bash "$top/scripts/fuzz.sh" "${KN_FUZZ_SECONDS:-3}" || status=1
  took
fi
# A failure early on scrolls far up behind the later stages: say again, last,
# which tests failed in each build.
if [ $status -ne 0 ]; then
  for dir in "$top/build" "$sandir"; do
    failed="$dir/Testing/Temporary/LastTestsFailed.log"
    if [ -s "$failed" ]; then
      echo "== failed in $(basename "$dir"):"
      sed 's/^/   /' "$failed"
    fi
  done
fi
echo "== all done in $((SECONDS - started)) s, status $status"
exit $status
