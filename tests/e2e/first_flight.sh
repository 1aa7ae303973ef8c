#!/bin/bash
# Sanitizer build: not run (three minutes there; the flight it flies is flown under the
# sanitizers by missions.sh, and kn's route by demo_run.sh).
# The README's first flight as a newcomer flies it: started as the README's
# first command starts it (kn without --mission), each step done 30 s after
# the one before, the stop before the target a given time after the helmet
# reads W03 at 2.0 KM (tests/e2e/tools/newcomer.py flies it closed-loop and
# prints each step). Each row must win: "Mission accomplished".
# KN_NEWCOMER_REACT lists the reaction times in seconds (default "0 25"; the
# README promises up to 29: KN_NEWCOMER_REACT="$(seq 0 29)" sweeps them).
# Usage: first_flight.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" first-flight
src=$2
for react in ${KN_NEWCOMER_REACT:-0 25}; do
    rm -rf "$work/tree" "$work/$react"
    cp -a "$work/demo" "$work/tree"
    mkdir "$work/$react"
    timeout 300 python3 "$src/tests/e2e/tools/newcomer.py" "$bin" "$src" "$work/tree" "$work/$react" "$react" \
        > "$work/$react.out" 2>&1
    rc=$?
    echo "-- the stop $react s after W03 read 2.0 KM:"
    cat "$work/$react.out"
    [ "$rc" = 0 ] || fail "a newcomer who stops $react s after W03 read 2.0 KM does not win (above)"
done
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "first flight: all passed"
