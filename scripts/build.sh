#!/usr/bin/env bash
# Configures and builds one configuration: build.sh [normal|sanitize|clang] [TARGET...]
# (clang: a Release build with clang and without SDL2, which CI compiles to
# keep every compiler, build type and backend free of warnings; it also holds
# the fuzz targets, so it is built with the fuzzer's and the sanitizers'
# instrumentation). Without targets everything is built.
# KN_WERROR=ON turns the build's warnings into errors (CI sets it);
# KN_JOBS sets the number of compilers run at once (default: the cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
[ $# -gt 0 ] && shift
case "$kind" in
  normal)   dir="$top/build";       extra=() ;;
  sanitize) dir="$top/build-san";   extra=(-DKN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  clang)    dir="$top/build-clang"; extra=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DKN_WITH_SDL=OFF -DKN_FUZZ=ON) ;;
  *) echo "usage: build.sh [normal|sanitize|clang] [TARGET...]" >&2; exit 2 ;;
esac
jobs=${KN_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The unit tests' precompiled framework header: the compiler cache keeps
# their objects only when told to leave the header's macros and time stamps
# aside.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
cmake -S "$top" -B "$dir" -G Ninja -DKN_WERROR="${KN_WERROR:-OFF}" "${extra[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
