#!/bin/bash
# Sanitizer build: not run (it runs the programs only as demo.sh does).
# scripts/demo.sh keeps the player's demo tree from run to run: a setting the
# player changed survives the next run; when the demo data builder changed the
# tree is written anew with what the player changed carried over (and what
# the builder changed arriving); with KN_DEMO_NEW=1 it is written anew whole;
# a run cut off while the trees change places loses nothing. Run in a stand-in source tree whose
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

# A builder that writes something differently: what it changed reaches the
# player, and so does what the player changed; the player's own key map (5)
# comes along, a stock map he altered (1) is the builder's again.
value() { tr -d '\r' < "$demo/bin/$1" | sed -n "/^\[$2\]\$/,/^\$/s/^$3=//p" | head -1; }
# set_value FILE SECTION KEY VALUE: as the options screen writes an entry.
set_value() { sed -i "/^\[$2\]\r\?\$/,/^\r\?\$/s/^$3=[^\r]*/$3=$4/" "$demo/bin/$1"; }
set_value zq.ini GRAPHICS FarClip 150000
set_value tut.ini GRAPHICS FarClip 150000
[ "$(value zq.ini GRAPHICS FarClip)" = 150000 ] || fail "set up: FarClip was not changed in zq.ini"
cp "$demo/bin/keymap00.kmp" "$demo/bin/keymap05.kmp"
set_value zq.ini Init LoadKeyMap 5
printf 'altered' >> "$demo/bin/keymap01.kmp"
[ -n "$(value zq.ini Splash PIC320N00P1)" ] || fail "set up: zq.ini has no [Splash] PIC320N00P1"
rm "$top/build/bin/mkworld"
cat > "$top/build/bin/mkworld" <<EOF
#!/bin/bash
# The builder of a later version: the 320 loading picture renamed, a new key.
"$bin/mkworld" "\$@" || exit
for f in zq.ini tut.ini; do
    sed -i -e 's/^PIC320N00P1=.*/PIC320N00P1=RENAMED.PCX\r/' -e 's/^\(\[Init\]\r\?\)\$/\1\nAddedByBuilder=1\r/' "\$1/bin/\$f"
done
EOF
chmod +x "$top/build/bin/mkworld"
demo newbuilder
[ "$(value zq.ini Splash PIC320N00P1)" = RENAMED.PCX ] ||
    fail "newbuilder: the builder's renamed picture did not reach zq.ini: $(value zq.ini Splash PIC320N00P1)"
for f in zq.ini tut.ini; do
    [ "$(value $f Init AddedByBuilder)" = 1 ] || fail "newbuilder: the builder's new key did not reach $f"
    [ "$(value $f GRAPHICS FarClip)" = 150000 ] || fail "newbuilder: the player's FarClip was not carried into $f"
done
[ "$(value zq.ini Init LoadKeyMap)" = 5 ] || fail "newbuilder: the player's choice of key map was not carried"
cmp -s "$demo/bin/keymap05.kmp" "$demo/bin/keymap00.kmp" || fail "newbuilder: the player's key map 5 was not carried"
grep -q altered "$demo/bin/keymap01.kmp" && fail "newbuilder: the altered stock key map 1 was carried over the builder's"
grep -qE "^demo: the demo data was written anew, keeping your settings files: (.* )?keymap05.kmp( |$)" "$work/newbuilder.out" ||
    fail "newbuilder: no word of the key map kept: $(head -3 "$work/newbuilder.out")"
[ "$(tr -d '\r' < "$demo/bin/zq.ini" | grep -c '^FarClip=')" = 1 ] || fail "newbuilder: FarClip written twice"

# A run cut off (kill -9, Ctrl+C) between moving the old tree aside and moving
# the new one in: the next run still has the player's settings. The cut is
# made by an mv that kills demo.sh instead of moving the new tree in.
change 2
echo "an older builder" > "$demo/.mkworld"
real_mv=$(command -v mv)
mkdir -p "$work/cutbin"
cat > "$work/cutbin/mv" <<EOF
#!/bin/bash
if [ "\${@: -2:1}" = "$demo.new" ] && [ "\${@: -1}" = "$demo" ]; then kill -KILL \$PPID; exit 1; fi
exec "$real_mv" "\$@"
EOF
chmod +x "$work/cutbin/mv"
(PATH="$work/cutbin:$PATH" timeout 120 bash "$top/scripts/demo.sh"; true) > "$work/cut.out" 2>&1
[ -d "$demo/bin" ] && fail "cut: the cut did not come between the trees: $(tail -3 "$work/cut.out")"
demo aftercut
changed 2 || fail "aftercut: the player's setting was lost to the cut between the trees"
[ -e "$demo.old" ] && fail "aftercut: the old tree was left beside the new one"
[ -e "$demo.new" ] && fail "aftercut: the unfinished tree was left"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "demo script: all passed"
