# Sourced by the end-to-end scripts that run the programs headless on a fresh
# demo tree: sets bin and work (a temporary folder removed at exit), selects
# the headless host, defines fail() with its count in failures, and writes the
# demo tree to $work/demo. Python leaves no compiled copies of the tools the
# checks import (tests/e2e/tools) in the source tree.
# Usage: source headless.sh <bin-dir> <name of the temporary folder>
bin=$(cd "$1" && pwd)
work=$(mktemp -d "/tmp/kn-e2e-$2-XXXXXX")
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_FREEMEM DISPLAY WAYLAND_DISPLAY
export PYTHONDONTWRITEBYTECODE=1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "${BASH_SOURCE[0]}")/demo.sh"
demo_tree "$work/demo"
