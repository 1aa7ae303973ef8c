#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests), writes the
# demo data and flies the demo mission; arguments go to kn (kn --help).
# The demo tree (build/demo) is kept from run to run, with the settings the
# player changed in it; it is written anew when it is missing, when the demo
# data builder has changed (what the player changed is carried over) or when
# KN_DEMO_NEW=1 asks for a fresh one.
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
# The settings as the builder wrote them, kept in the tree: what differs from
# them in bin is what the player changed.
written=.mkworld-settings
# The files the program writes for the player: the settings of the options
# screen, the key and joystick maps he saves (3 to 9; 0 to 2 are the
# builder's) and the joystick calibration.
keep='^(zq|tut)\.ini$|^(keymap|joymap)0[3-9]\.(kmp|jmp)$|^joycal\.dat$'

# A run cut off while the trees were swapped left the old tree beside the
# place of the tree: it is put back, and a half-removed old tree goes.
if [ ! -d "$demo" ] && [ -d "$demo.old" ]; then
  mv "$demo.old" "$demo"
fi
rm -rf "$demo.old" "$demo.new"

# What the options screen writes, carried from a tree made before the
# builder's settings were kept in it.
screen_keys='^[[](GRAPHICS|SOUND|GAMEPLAY|DYNAMICS|CHEATS)[]] |^[[]Init[]] Load(Key|Joy)Map$'

# carry_settings OLD PRISTINE NEW: the entries of the settings file OLD that
# differ from PRISTINE (the builder's file OLD was written as; without one,
# those the options screen writes) replace or join those of the new tree's
# file NEW.
carry_settings() {
  awk -v pristine="$2" -v old="$1" -v screen="$screen_keys" '
    function parse(file, into,    line, section, key, eq) {
      section = ""
      while ((getline line < file) > 0) {
        sub(/\r$/, "", line)
        if (line ~ /^\[.*\]$/) { section = line; continue }
        if (line == "") { section = ""; continue }
        eq = index(line, "=")
        if (section == "" || eq < 2) continue
        key = line; sub(/[ \t]*=.*$/, "", key)
        if (!((section SUBSEP key) in into)) into[section SUBSEP key] = line
      }
      close(file)
    }
    function keyof(line) { sub(/[ \t]*=.*$/, "", line); return line }
    BEGIN {
      if (pristine != "") parse(pristine, before)
      section = ""
      while ((getline line < old) > 0) {
        sub(/\r$/, "", line)
        if (line ~ /^\[.*\]$/) { section = line; if (!(section in known)) { known[section] = 1; order[++sections] = section }; continue }
        if (line == "") { section = ""; continue }
        if (section == "" || index(line, "=") < 2) continue
        k = section SUBSEP keyof(line)
        if (k in seen) continue
        seen[k] = 1
        if ((k in before) && before[k] == line) continue
        if (pristine == "" && (section " " keyof(line)) !~ screen) continue
        changed[k] = line
        pending[section] = pending[section] SUBSEP keyof(line)
      }
      close(old)
      section = ""
      eol = "\n"
    }
    {
      if (NR == 1 && /\r$/) eol = "\r\n"
      sub(/\r$/, "")
      if ($0 ~ /^\[.*\]$/) { flush(section); section = $0; present[section] = 1; print $0 eol; next }
      if ($0 == "") { flush(section); section = ""; print eol; next }
      if (section != "" && index($0, "=") >= 2) {
        k = section SUBSEP keyof($0)
        if (k in changed) { print changed[k] eol; done[k] = 1; next }
      }
      print $0 eol
    }
    function flush(s,    n, keys, i, k) {
      if (s == "" || !(s in pending)) return
      n = split(pending[s], keys, SUBSEP)
      for (i = 2; i <= n; i++) {
        k = s SUBSEP keys[i]
        if (!(k in done)) { print changed[k] eol; done[k] = 1 }
      }
    }
    END {
      flush(section)
      for (i = 1; i <= sections; i++) {
        s = order[i]
        if ((s in present) || !(s in pending)) continue
        printf "%s%s%s", eol, s, eol
        flush(s)
      }
    }' ORS= "$3" > "$3.carried"
  mv "$3.carried" "$3"
}

if [ "${KN_DEMO_NEW:-0}" != 1 ] && [ -f "$demo/bin/zq.ini" ] && [ -f "$stamp" ] &&
   [ "$(cat "$stamp")" = "$builder" ]; then
  echo "demo: flying in $demo as the last run left it (KN_DEMO_NEW=1 writes it anew)"
else
  "$bin/mkworld" "$demo.new"
  mkdir "$demo.new/$written"
  for f in zq.ini tut.ini; do cp -p "$demo.new/bin/$f" "$demo.new/$written/$f"; done
  if [ "${KN_DEMO_NEW:-0}" != 1 ] && [ -d "$demo/bin" ]; then
    carried=()
    while IFS= read -r f; do
      case "$f" in
        *.ini)
          pristine="$demo/$written/$f"
          [ -f "$pristine" ] || pristine=
          [ -f "$demo.new/bin/$f" ] || : > "$demo.new/bin/$f"
          before=$(cksum < "$demo.new/bin/$f")
          carry_settings "$demo/bin/$f" "$pristine" "$demo.new/bin/$f"
          [ "$(cksum < "$demo.new/bin/$f")" = "$before" ] || carried+=("$f") ;;
        *) cp -p "$demo/bin/$f" "$demo.new/bin/$f"
           carried+=("$f") ;;
      esac
    done < <(ls -A "$demo/bin" | grep -iE "$keep" || true)
    [ ${#carried[@]} -eq 0 ] ||
      echo "demo: the demo data was written anew, keeping your settings files: ${carried[*]}"
  fi
  echo "$builder" > "$demo.new/.mkworld"
  # The old tree steps aside before the new one takes its place: at every
  # moment one of them holds the player's settings (a cut in between is
  # mended at the next run, above), and Ctrl+C waits for the two renames.
  trap '' INT TERM HUP
  if [ -d "$demo" ]; then mv "$demo" "$demo.old"; fi
  mv "$demo.new" "$demo"
  trap - INT TERM HUP
  rm -rf "$demo.old"
fi
status=0
"$bin/kn" --tree "$demo" "$@" || status=$?
case $status in
  0|3|4) exit 0 ;;
  *) echo "demo: the flight ended with status $status (kn's lines above say why)" >&2
     exit "$status" ;;
esac
