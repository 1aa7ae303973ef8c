#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests), writes the
# demo data and flies the demo mission; arguments go to kn (kn --help).
# Exits 0 when the flight ended normally (the mission ended or the player
# quit); any other end keeps its status and says why.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
bash "$top/scripts/build.sh" normal flight tutor kn mkworld
bin="$top/build/bin"
rm -rf "$top/build/demo"
"$bin/mkworld" "$top/build/demo"
status=0
"$bin/kn" --tree "$top/build/demo" "$@" || status=$?
case $status in
  0|3|4) exit 0 ;;
  *) echo "demo: the flight ended with status $status (kn's lines above say why)" >&2
     exit "$status" ;;
esac
