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
  rm -rf "$top/demo"
  "$bin/mkworld" "$top/demo"
  cd "$top/demo/bin"
  exec "$bin/kn" "$@"
fi
echo "The demo data builder and the launcher are not built yet; running the flight program as it stands:"
"$bin/flight" NULL
