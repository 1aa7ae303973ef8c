#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration
# and runs every test of both through CTest; also compiles a clang Release
# configuration without SDL2 and runs each of its fuzz targets briefly.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
bash "$top/scripts/deps.sh"
# CI keeps every build free of warnings.
export KN_WERROR=ON
bash "$top/scripts/build.sh" normal
bash "$top/scripts/build.sh" sanitize
# Compiled only: another compiler, a Release build and no SDL2 must build too.
have_clang=0
if command -v clang++ > /dev/null; then
  echo "== clang, Release, without SDL2, with the fuzz targets"
  bash "$top/scripts/build.sh" clang
  have_clang=1
else
  echo "== clang++ is missing: the clang build and the fuzz targets are skipped" >&2
fi
status=0
echo "== tests (normal build)"
(cd "$top/build" && ctest --output-on-failure -j "$jobs") || status=1
echo "== tests (address and undefined-behaviour sanitizers)"
(cd "$top/build-san" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
   ctest --output-on-failure -j "$jobs") || status=1
if [ $have_clang -eq 1 ]; then
  echo "== fuzz targets, ${KN_FUZZ_SECONDS:-3} s each"
  KN_FUZZ_JOBS=${KN_FUZZ_JOBS:-$jobs} bash "$top/scripts/fuzz.sh" "${KN_FUZZ_SECONDS:-3}" || status=1
fi
exit $status
