#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests), writes the
# demo data and flies the demo mission; arguments go to kn (kn --help).
# The demo tree (build/demo) is kept from run to run, with the settings the
# player changed in it; it is written anew when it is missing, when the demo
# data builder has changed (the player's settings files are carried over) or
# when KN_DEMO_NEW=1 asks for a fresh one.
# Exits 0 when the flight ended normally (the mission ended or the player
# quit); any other end keeps its status and says why.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
bash "$top/scripts/build.sh" normal flight tutor kn mkworld
bin="$top/build/bin"
demo="$top/build/demo"
stamp="$demo/.mkworld"
builder=$(cksum < "$bin/mkworld")
# The files the program writes for the player: the settings of the options
# screen and the key and joystick maps.
keep='^(zq|tut)\.ini$|\.(kmp|jmp)$|^joycal\.dat$'
if [ "${KN_DEMO_NEW:-0}" != 1 ] && [ -f "$demo/bin/zq.ini" ] && [ -f "$stamp" ] &&
   [ "$(cat "$stamp")" = "$builder" ]; then
  echo "demo: flying in $demo as the last run left it (KN_DEMO_NEW=1 writes it anew)"
else
  rm -rf "$demo.new"
  "$bin/mkworld" "$demo.new"
  if [ "${KN_DEMO_NEW:-0}" != 1 ] && [ -d "$demo/bin" ]; then
    carried=()
    while IFS= read -r f; do
      cp -p "$demo/bin/$f" "$demo.new/bin/$f"
      carried+=("$f")
    done < <(ls -A "$demo/bin" | grep -iE "$keep" || true)
    [ ${#carried[@]} -eq 0 ] ||
      echo "demo: the demo data was written anew, keeping your settings files: ${carried[*]}"
  fi
  echo "$builder" > "$demo.new/.mkworld"
  rm -rf "$demo"
  mv "$demo.new" "$demo"
fi
status=0
"$bin/kn" --tree "$demo" "$@" || status=$?
case $status in
  0|3|4) exit 0 ;;
  *) echo "demo: the flight ended with status $status (kn's lines above say why)" >&2
     exit "$status" ;;
esac
