#!/bin/bash
# Every unit test once in one process, in a shuffled order, under the
# sanitizers: what a test leaves behind for the next shows up wherever it
# stands. The order's seed comes from the source tree's commit, so that each
# commit tries another order while a run of the same commit repeats it (the
# seed is printed; `unit_tests --gtest_shuffle --gtest_random_seed=N` runs that
# order by hand). Outside a git checkout the seed is fixed.
# Usage: one_process.sh <unit_tests> <source-dir>
set -u
seed=5
from="a tree without git"
if rev=$(git -C "$2" rev-parse --verify -q HEAD 2> /dev/null) && [ -n "$rev" ]; then
    seed=$((16#${rev:0:7} % 99999 + 1))
    from="commit ${rev:0:12}"
fi
echo "one process: --gtest_shuffle --gtest_random_seed=$seed (the seed of $from)"
exec "$1" --gtest_shuffle --gtest_random_seed="$seed"
