#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo data and flies the demo
# mission. While parts of the program are still missing it builds and runs
# what exists and says what it could not do.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
bash "$top/scripts/build.sh" normal
bin="$top/build/bin"
if [ -x "$bin/mkworld" ] && [ -x "$bin/kn" ]; then
  rm -rf "$top/build/demo"
  "$bin/mkworld" "$top/build/demo"
  exec "$bin/kn" --tree "$top/build/demo" "$@"
fi
echo "The launcher is not built yet; writing the demo tree and running the flight program as it stands:"
rm -rf "$top/build/demo"
"$bin/mkworld" "$top/build/demo"
cd "$top/build/demo/bin"
"$bin/flight" NULL
