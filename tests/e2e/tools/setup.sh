#!/bin/bash
# The e2e.setup test, run by CTest before the end-to-end scripts, prepares
# what they share in OUT:
# - OUT/demo, the demo tree, written once (with OUT/written as its stamp) for
#   each script to copy (tools/demo.sh); it is written beside and then moved
#   into place, so a script never copies half a tree;
# - OUT/bin/python3, which runs the interpreter that python3 names now: where
#   python3 is a version manager's shim, each call through it costs seconds,
#   and the scripts call it hundreds of times (CTest puts OUT/bin first in
#   their PATH).
# Usage: setup.sh <bin-dir> <out-dir>
set -u
bin=$(cd "$1" && pwd)
out=$2
rm -rf "$out.new" && mkdir -p "$out.new/bin" || exit 1
"$bin/mkworld" "$out.new/demo" > "$out.new/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$out.new/mkworld.txt")"; exit 1; }
touch "$out.new/written"
if py=$(python3 -c 'import sys; print(sys.executable)' 2> /dev/null) && [ -x "$py" ]; then
    printf '#!/bin/sh\nexec "%s" "$@"\n' "$py" > "$out.new/bin/python3" && chmod +x "$out.new/bin/python3" || exit 1
    echo "python3 runs $py"
fi
rm -rf "$out" && mv "$out.new" "$out" || exit 1
echo "demo tree written to $out/demo"
