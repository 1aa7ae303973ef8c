#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration
# and runs every test of both through CTest; also compiles a clang Release
# configuration without SDL2 and runs each of its fuzz targets briefly.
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

step "build: normal"
bash "$top/scripts/build.sh" normal; took
step "build: address and undefined-behaviour sanitizers"
bash "$top/scripts/build.sh" sanitize; took
# Compiled only: another compiler, a Release build and no SDL2 must build too.
have_clang=0
if command -v clang++ > /dev/null; then
  step "build: clang, Release, without SDL2, with the fuzz targets"
  bash "$top/scripts/build.sh" clang; took
  have_clang=1
else
  echo "== clang++ is missing: the clang build and the fuzz targets are skipped" >&2
fi

status=0
step "tests (normal build)"
(cd "$top/build" && ctest --output-on-failure -j "$jobs") || status=1
took
step "tests (address and undefined-behaviour sanitizers)"
(cd "$top/build-san" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
   ctest --output-on-failure -j "$jobs") || status=1
took
if [ $have_clang -eq 1 ]; then
  step "fuzz targets, ${KN_FUZZ_SECONDS:-3} s each"
  KN_FUZZ_JOBS=${KN_FUZZ_JOBS:-$jobs} bash "$top/scripts/fuzz.sh" "${KN_FUZZ_SECONDS:-3}" || status=1
  took
fi
echo "== all done in $((SECONDS - started)) s, status $status"
exit $status
