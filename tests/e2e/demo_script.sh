#!/bin/bash
# Sanitizer build: not run (it runs the programs only as demo.sh does).
# scripts/demo.sh keeps the player's demo tree from run to run: a setting the
# player changed survives the next run; when the demo data builder changed the
# tree is written anew with the player's settings files carried over; with
# KN_DEMO_NEW=1 it is written anew whole. Run in a stand-in source tree whose
# install and build steps do nothing and whose programs are this build's.
# Usage: demo_script.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/kn-e2e-demoscript-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_INPUT KN_FREEMEM DISPLAY WAYLAND_DISPLAY KN_DEMO_NEW

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

top="$work/top"
mkdir -p "$top/scripts" "$top/build/bin"
cp "$src/scripts/demo.sh" "$top/scripts/"
printf '#!/bin/bash\nexit 0\n' > "$top/scripts/deps.sh"
cp "$top/scripts/deps.sh" "$top/scripts/build.sh"
for p in kn mkworld flight tutor; do ln -s "$bin/$p" "$top/build/bin/$p"; done
demo="$top/build/demo"
# A short flight: the tree is what is looked at, not the mission.
printf 'frame 5 quit\n' > "$work/quit.kin"
export KN_INPUT="$work/quit.kin"

# demo <name> [env...]: runs demo.sh; output in <name>.out, status in rc.
demo() {
    local name=$1
    shift
    env "$@" timeout 120 bash "$top/scripts/demo.sh" > "$work/$name.out" 2>&1
    rc=$?
    [ "$rc" = 0 ] || fail "$name: demo.sh exited with $rc: $(tail -5 "$work/$name.out")"
    grep -qxF "You quit the mission" "$work/$name.out" || fail "$name: the demo was not flown: $(tail -5 "$work/$name.out")"
}
# The player's change: a setting of the options screen's file.
change() { printf '[Player]\r\nChanged=%s\r\n' "$1" >> "$demo/bin/zq.ini"; }
changed() { tr -d '\r' < "$demo/bin/zq.ini" | grep -qxF "Changed=$1"; }

demo first
[ -f "$demo/bin/zq.ini" ] || fail "first: no demo tree"
change 1
touch "$demo/data/marker"

demo again
changed 1 || fail "again: the player's setting was lost"
[ -e "$demo/data/marker" ] || fail "again: the tree was written anew"
grep -qF "demo: flying in $demo as the last run left it (KN_DEMO_NEW=1 writes it anew)" "$work/again.out" ||
    fail "again: no word that the tree was kept: $(head -3 "$work/again.out")"

# A builder that changed writes the data anew and keeps the settings.
echo "an older builder" > "$demo/.mkworld"
demo rebuilt
changed 1 || fail "rebuilt: the player's setting was not carried over"
[ -e "$demo/data/marker" ] && fail "rebuilt: the old data was kept"
grep -qE "^demo: the demo data was written anew, keeping your settings files: (.* )?zq.ini( |$)" "$work/rebuilt.out" ||
    fail "rebuilt: no word of the settings kept: $(head -3 "$work/rebuilt.out")"

demo fresh KN_DEMO_NEW=1
changed 1 && fail "fresh: KN_DEMO_NEW=1 kept the player's setting"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "demo script: all passed"
