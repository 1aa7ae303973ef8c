#!/bin/bash
# The start-up's fatal stops through the real programs in the demo tree: no
# error.iff (53), the build's own settings file missing (50), less free memory
# than MemNeeded (0, also with a budget too small to read the message file
# through, and with a little less than the demo needs), too few file handles
# (100), no catalog settings or no catalog (50, naming the missing file), a
# settings file that cannot be read (50, with the reason), the world and shade
# files missing or refused (302 and 305, with the reason; the render engine's
# own stops on an appearance file missing or empty, 255), a mission naming a
# component entry the data file lacks (101, blaming the mission), no room for the mission's
# result (52, before the flight on a full disk; at its end past the
# file-size limit, which does not kill the run). Each exits with code 1,
# names what it stopped on and leaves exactly the kestrin.err it should: a
# stop that names only the file logs the screen's words. Malformed KN_*
# switches are refused before the start-up.
# Usage: startup_fatal.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/kn-e2e-fatal-XXXXXX)
trap 'umount "$work/run/bin" 2> /dev/null; rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_FREEMEM KN_INPUT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$(dirname "$0")/tools/demo.sh"
demo_tree "$work/demo"

# A fresh copy of the tree's bin folder for each case.
fresh() {
    rm -rf "$work/run"
    cp -r "$work/demo" "$work/run"
    cd "$work/run/bin" || exit 1
}

# check <name> <exit code> <output> <text the screen shows> <kestrin.err content or ->
check() {
    local name=$1 rc=$2 out=$3 screen=$4 log=$5
    [ "$rc" = 1 ] || fail "$name: exit code $rc, expected 1"
    case "$out" in
        *"$screen"*) ;;
        *) fail "$name: the screen did not show '$screen' but: $out" ;;
    esac
    if [ "$log" = "-" ]; then
        [ ! -e kestrin.err ] || fail "$name: kestrin.err written: $(cat kestrin.err)"
    else
        [ -e kestrin.err ] || { fail "$name: no kestrin.err"; return; }
        [ "$(cat kestrin.err)" = "$(printf "$log")" ] || fail "$name: kestrin.err is '$(cat kestrin.err)'"
    fi
}

# The screen's words of a stop that names only the file, which it logs.
needed="A file Kestrin needs is missing or cannot be read. Install Kestrin again if the file has been lost"

for prog in flight tutor; do
    own=zq.ini
    [ "$prog" = tutor ] && own=tut.ini

    fresh
    rm error.iff
    out=$("$bin/$prog" NULL 2>&1); rc=$?
    check "$prog without error.iff" "$rc" "$out" "Can't open .\\error.iff!" "Can't open .\\\\error.iff!\\n - platform/ferror.cpp.\\nError Number:  53"

    fresh
    rm "$own"
    out=$("$bin/$prog" NULL 2>&1); rc=$?
    check "$prog without $own" "$rc" "$out" " - $own." "$needed - $own.\\nError Number:  50"

    fresh
    need=$(tr -d '\r' < "$own" | sed -n 's/^MemNeeded=//p' | head -1)
    out=$(KN_FREEMEM=$((need - 300000)) "$bin/$prog" NULL 2>&1); rc=$?
    check "$prog with MemNeeded above the free memory" "$rc" "$out" "" "$need\\nError Number:  0"

    # A machine a little short of what the demo needs (flight's missions
    # about 5.2 MB, tutor's lessons with a world about 5.5 MB) is told that
    # memory is short, not that a file it could not load is missing.
    fresh
    short=(5100000 --mission CAMP001)
    [ "$prog" = tutor ] && short=(5400000 --tutor --mission TUT02)
    out=$(KN_FREEMEM=${short[0]} "$bin/kn" --tree "$work/run" "${short[@]:1}" 2>&1); rc=$?
    check "$prog with ${short[0]} bytes free" "$rc" "$out" "not enough free memory to run Kestrin" "$need\nError Number:  0"

    # A budget too small for anything still shows why the run stopped.
    for tiny in 0 5000; do
        fresh
        out=$(KN_FREEMEM=$tiny "$bin/$prog" NULL 2>&1); rc=$?
        check "$prog with KN_FREEMEM=$tiny" "$rc" "$out" "not enough free memory to run Kestrin" "$need\\nError Number:  0"
    done

    fresh
    out=$(ulimit -n 20 && "$bin/$prog" NULL 2>&1); rc=$?
    check "$prog with 20 file handles" "$rc" "$out" "" 'FILES=30\nError Number:  100'

    fresh
    rm catalog.ini
    out=$("$bin/$prog" NULL 2>&1); rc=$?
    check "$prog without catalog.ini" "$rc" "$out" " - catalog.ini." "$needed - catalog.ini.\\nError Number:  50"

    # The catalog that catalog.ini names is the file the stop names.
    fresh
    catalog=$(tr -d '\r' < catalog.ini | sed -n 's/^CatalogName=//p' | head -1)
    dir=$(dirname "$(echo "$catalog" | tr '\\' /)")
    find "$dir" -maxdepth 1 -iname "$(basename "$(echo "$catalog" | tr '\\' /)")" -delete
    out=$("$bin/$prog" NULL 2>&1); rc=$?
    check "$prog without $catalog" "$rc" "$out" " - $catalog, named by [FileCatalog] CatalogName of catalog.ini (missing)." \
        "$(printf '%s' "$catalog" | sed 's/\\/\\\\/g'), named by [FileCatalog] CatalogName of catalog.ini (missing)\\nError Number:  101"

    # A settings file that is there but cannot be read stops the run with
    # its name and the reason, instead of flying on built-in defaults.
    fresh
    rm "$own" && mkdir "$own"
    out=$("$bin/$prog" NULL 2>&1); rc=$?
    check "$prog with a folder for $own" "$rc" "$out" " - $own (a folder)." "$own: a folder, not a file\\nError Number:  101"
    # The same for the catalog's settings and the engine's settings file,
    # not a key of them blamed as unreadable or empty.
    fresh
    rm catalog.ini && mkdir catalog.ini
    out=$("$bin/$prog" NULL 2>&1); rc=$?
    check "$prog with a folder for catalog.ini" "$rc" "$out" " - catalog.ini (a folder)." \
        "catalog.ini: a folder, not a file\\nError Number:  101"
    fresh
    rm DEMO.ini && mkdir DEMO.ini
    lesson=(); [ "$prog" = tutor ] && lesson=(--tutor)
    out=$(timeout 120 "$bin/kn" --tree "$work/run" "${lesson[@]}" 2>&1); rc=$?
    [ "$rc" = 1 ] || fail "$prog with a folder for DEMO.ini: exit code $rc, expected 1"
    grep -q 'DEMO\.ini, named by the GMST chunk of .*: a folder, not a file' kestrin.err ||
        fail "$prog with a folder for DEMO.ini: kestrin.err says: $(cat kestrin.err)"
    if [ "$(id -u)" != 0 ]; then
        fresh
        chmod 000 "$own"
        out=$("$bin/$prog" NULL 2>&1); rc=$?
        check "$prog with $own unreadable" "$rc" "$out" " - $own (Permission denied)." "$own: cannot be read: Permission denied\nError Number:  101"
    elif command -v setpriv > /dev/null; then
        # root reads any file: the run is made as nobody in a tree it may use.
        fresh
        chmod -R a+rwX "$work/run" && chmod a+x "$work" && chmod 000 "$own"
        out=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$bin/$prog" NULL 2>&1); rc=$?
        check "$prog with $own unreadable" "$rc" "$out" " - $own (Permission denied)." "$own: cannot be read: Permission denied\nError Number:  101"
    fi

    # A damaged cockpit colour table names itself (not the message file).
    fresh
    head -c 100 ../data/art/GCLUT.LUT > gclut.cut && mv gclut.cut ../data/art/GCLUT.LUT
    printf 'frame 5 quit\n' > "$work/quit.kin"
    tutorflag=
    [ "$prog" = tutor ] && tutorflag=--tutor
    out=$(KN_INPUT="$work/quit.kin" "$bin/kn" --tree "$work/run" $tutorflag 2>&1); rc=$?
    check "$prog with GCLUT.LUT cut short" "$rc" "$out" 'GCLUT.LUT (100 bytes, damaged or cut short).' \
        '..\\data\\art\\GCLUT.LUT: 100 bytes, damaged or cut short (its contents cannot be used)\nError Number:  101'

    # With everything in place the start-up goes past all of these. A save
    # killed before its rename left its temporary file: start-up removes it,
    # but not one whose process still runs (this script's shell).
    fresh
    sh -c 'exit 0' & gone=$!
    wait "$gone"
    stale=$(printf 'KN%06X.TMP' "$gone")
    live=$(printf 'KN%06X.TMP' $$)
    printf 'half a save' > "$stale"
    printf 'being written' > "$live"
    # The options screen's scratch files of a run killed while it was up go
    # too.
    scratch="temp.kmp orig.kmp zq.\$00 zq.\$02 tut.\$00 tut.\$02"
    for f in $scratch; do printf 'left over' > "$f"; done
    out=$("$bin/$prog" NULL 2>&1)
    [ ! -e "$stale" ] || fail "$prog: the stale $stale was not removed at start-up"
    for f in $scratch; do [ ! -e "$f" ] || fail "$prog: the options screen's $f was not removed at start-up"; done
    [ -e "$live" ] || fail "$prog: $live of a running process was removed"
    case "$out" in
        *"error.iff"* | *" - $own."* | *"catalog.ini"*) fail "$prog in the whole tree stopped early: $out" ;;
    esac
    [ ! -e kestrin.err ] || ! grep -q "Error Number:  \(0\|100\)$" kestrin.err ||
        fail "$prog in the whole tree: $(cat kestrin.err)"

    # Those files belong to a run only while it flies: beside a live one (the
    # folder's lock held, as kn holds it while its run flies) they are its
    # options screen's and stay, so that its CANCEL
    # still undoes the player's changes. A run kn starts holds the lock
    # itself and clears them.
    for how in beside kn; do
        for f in $scratch; do printf 'in use' > "$f"; done
        holder=
        if [ "$how" = beside ]; then
            # The holder waits for the lock (the probe below holds it for a
            # moment each time it looks), then keeps it while the run starts.
            (exec 9< . && flock 9 && exec sleep 300) & holder=$!
            for _ in $(seq 300); do flock -n . true || break; sleep 0.1; done
            flock -n . true && fail "$prog: the lock beside the run was never taken"
            out=$(timeout 120 "$bin/$prog" NULL 2>&1)
        else
            printf 'frame 5 quit\n' > "$work/quit.kin"
            out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" $tutorflag 2>&1)
        fi
        for f in $scratch; do
            if [ "$how" = beside ]; then
                [ -e "$f" ] || fail "$prog: $f of the run flying beside it was removed at start-up"
            else
                [ ! -e "$f" ] || fail "$prog under kn: $f was not removed at start-up: $out"
            fi
        done
        [ -n "$holder" ] && kill "$holder" && wait "$holder" 2> /dev/null
    done
done

# Files the engine reads missing (rm), empty (empty), cut short (cutN, to N
# bytes), zeroed in part (zeroN+M, M bytes from N) or with a name changed
# (OLD>NEW, an appearance ID in appr.iff, told with the entry naming it; DEMO.ini cut inside the name of its MDF file): its stop names the file, kn says what the exit code means (the render engine's
# own stops exit with 255) and shows the error log that names the file; the
# screen, where the stop shows one, says what the log says, without a stray
# escape of the engine's line end.
printf 'frame 50 quit\n' > "$work/quit.kin"
while IFS='|' read -r how file code said screen; do
    fresh
    case "$how" in
        rm) rm "$file" ;;
        empty) : > "$file" ;;
        folder) rm "$file" && mkdir "$file" ;;
        cut*) head -c "${how#cut}" "$file" > "$work/cut" && cp "$work/cut" "$file" ;;
        zero*) z=${how#zero}; dd if=/dev/zero of="$file" bs=1 seek="${z%+*}" count="${z#*+}" conv=notrunc 2> /dev/null ;;
        *'>'*) python3 -c 'import sys; p = sys.argv[1]; d = open(p, "rb").read(); open(p, "wb").write(d.replace(sys.argv[2].encode(), sys.argv[3].encode(), 1))' "$file" "${how%%>*}" "${how#*>}" ;;
    esac
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = "$code" ] || fail "$how $file: exit code $rc, expected $code: $out"
    meaning="refused to start or stopped on an error"
    [ "$code" = 255 ] && meaning="the render engine stopped on a damaged or missing file; its error log names it"
    case "$out" in
        *"exited with code $code ($meaning)"*) ;;
        *) fail "$how $file: kn does not say what exit code $code means: $out" ;;
    esac
    case "$out" in
        *"kn: the program's error log, "*"$said"*) ;;
        *) fail "$how $file: kn does not show the log naming the file: $out" ;;
    esac
    if [ -n "$screen" ]; then
        case "$out" in
            *" - $screen."*) ;;
            *) fail "$how $file: the screen does not name the file and the reason: $out" ;;
        esac
    fi
    case "$out" in
        *'\x0A'*) fail "$how $file: a line end shown as an escape: $out" ;;
    esac
done <<'T'
rm|../data/appearnc/BNKRBLD0.iff|255|Appearance BNKRBLD0 (named by BNKR in ..\data\iff\appr.iff): the appearance MDF has no chunk of it and ..\data\appearnc\BNKRBLD0.iff cannot be read|
empty|../data/appearnc/BNKRBLD0.iff|255|Appearance BNKRBLD0 (named by BNKR in ..\data\iff\appr.iff): ..\data\appearnc\BNKRBLD0.iff is empty or damaged (no appearance form in it)|
folder|../data/terrain/DEMO.mdf|1|MDF file ..\data\terrain\DEMO.mdf, named by MDFFile in DEMO.ini: a folder, not a file|
rm|world.iff|1|World file world.iff, named by WorldFile in DEMO.ini: no such file or directory|
AHBASIC0>AHBASIS0|../data/iff/appr.iff|255|Appearance AHBASIS0 (named by VOVE in ..\data\iff\appr.iff): the appearance MDF has no chunk of it|
zero37+16|world.iff|1|World file world.iff has no VBUF chunk|World file world.iff has no VBUF chunk
rm|vfxshade.shd|1|Shade file vfxshade.shd, named by VFXShade in DEMO.ini: no such file or directory|Shade file vfxshade.shd, named by VFXShade in DEMO.ini: no such file or directory
cut2|vfxshade.shd|1|Shade file VFXSHADE.SHD has no table count|Shade file VFXSHADE.SHD has no table count
cut30|DEMO.ini|1|MDF file ..\data\ter, named by MDFFile in DEMO.ini: no such file or directory|MDF file ..\data\ter, named by MDFFile in DEMO.ini: no such file or directory
T

# A file that is there but cannot be used (a folder, a symbolic link in a
# loop, unreadable, empty, cut short or damaged) is never told as missing nor
# sent to be installed again: the screen names it with what is wrong (kn
# shows the log of the render engine's own stops), kestrin.err says it, and
# no stop shows a place in the build machine's files. how: folder, loop,
# fifo (a pipe nobody writes), zero (a link to /dev/zero), sparse (2 GB of
# nothing), unreadable (as nobody when run as root), empty, cutN, zeroN+M, or
# KEY=VALUE set in the file. None of them holds the run: each row has 120 s.
# A huge file of any kind (fonts, shapes, palettes, the settings, the world,
# shade and mission files) is named as damaged, never as a shortage of memory.
while IFS='|' read -r how file prog screen logged; do
    fresh
    runner=()
    if [ "$how" = unreadable ] && [ "$(id -u)" = 0 ]; then
        command -v setpriv > /dev/null || continue
        runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod -R a+rwX "$work/run" && chmod a+x "$work"
    fi
    case "$how" in
        folder) rm "$file" && mkdir "$file" ;;
        loop) rm "$file" && ln -s "$(basename "$file")" "$file" ;;
        fifo) rm "$file" && mkfifo "$file" ;;
        zero) rm "$file" && ln -s /dev/zero "$file" ;;
        sparse) truncate -s 2G "$file" ;;
        unreadable) chmod 000 "$file" ;;
        empty) : > "$file" ;;
        cut*) truncate -s "${how#cut}" "$file" ;;
        zero*) z=${how#zero}; dd if=/dev/zero of="$file" bs=1 seek="${z%+*}" count="${z#*+}" conv=notrunc 2> /dev/null ;;
        *=*) python3 -c 'import re, sys; p, k, v = sys.argv[1:]; t = open(p, newline="").read()
open(p, "w", newline="").write(re.sub("(?m)^" + k + "=[^\r\n]*", lambda m: k + "=" + v, t, count=1))' "$file" "${how%%=*}" "${how#*=}" ;;
    esac
    flags=()
    [ "$prog" = tutor ] && flags=(--tutor)
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "${runner[@]}" "$bin/kn" --tree "$work/run" "${flags[@]}" 2>&1); rc=$?
    log=$(cat kestrin.err 2> /dev/null)
    name="$prog, $file $how"
    [ "$rc" = 1 ] || [ "$rc" = 255 ] || fail "$name: exit code $rc, expected 1 or 255: $(tail -3 <<< "$out")"
    grep -qF -- "$screen" <<< "$out" || fail "$name: the screen does not say '$screen': $(grep -v '^\.*$' <<< "$out" | head -4)"
    grep -q -- "$logged" <<< "$log" || fail "$name: kestrin.err does not say '$logged': $log"
    case "$out$log" in
        *"Install Kestrin again"* | *": missing"* | *"(missing)"*) fail "$name: told as missing: $out $log" ;;
        *"ran out of memory"* | *"Lower the graphics detail"* | *"no memory left"*) fail "$name: told as a shortage of memory: $out $log" ;;
        *"$src/"* | *"File: /"*) fail "$name: a build path is shown: $out $log" ;;
    esac
done <<'T'
cut384|../data/palette/DEMO.pal|flight|Palette file: ..\data\palette\DEMO.pal: 384 bytes, cut short or damaged (a palette is 768 bytes)|^Palette file: \.\.\\data\\palette\\DEMO\.pal: 384 bytes
empty|../data/palette/DEMO.pal|tutor|Palette file: ..\data\palette\DEMO.pal: the file is empty (a palette is 768 bytes)|^Palette file: .*DEMO\.pal: the file is empty
folder|../data/palette/DEMO.pal|flight| - ..\data\palette\DEMO.pal (a folder).|DEMO\.pal, named by the GMST chunk of .*: a folder, not a file$
unreadable|../data/palette/DEMO.pal|flight| - ..\data\palette\DEMO.pal (Permission denied).|DEMO\.pal, named by the GMST chunk of .*: cannot be read: Permission denied$
loop|../data/palette/DEMO.pal|tutor| - ..\data\palette\DEMO.pal (a symbolic link in a loop).|DEMO\.pal, named by .*: a symbolic link that leads round in a loop
zero4+4|../data/art/MOUSE.shp|flight| - ..\data\art\MOUSE.shp (|^\.\.\\data\\art\\MOUSE\.shp: its pointer (shape 0 of 0) is missing .*the file is damaged$
zero8+4|../data/art/MOUSE.shp|tutor| - ..\data\art\MOUSE.shp (|^\.\.\\data\\art\\MOUSE\.shp: 
folder|ZU64AERO.DAT|flight| - ZU64AERO.DAT (a folder).|^ZU64AERO\.DAT: a folder, not a file$
loop|catalog.ini|tutor| - catalog.ini (a symbolic link in a loop).|^catalog\.ini: a symbolic link that leads round in a loop
empty|catalog.ini|flight| - catalog.ini (empty).|^catalog\.ini: the file is empty$
empty|DEMO.ini|flight| - DEMO.ini (empty).|^DEMO\.ini, named by the GMST chunk of .*: the file is empty$
unreadable|DEMO.ini|tutor| - DEMO.ini (Permission denied).|^DEMO\.ini, named by the GMST chunk of .*: cannot be read: Permission denied$
MDFFile=..\data|DEMO.ini|flight|MDF file ..\data, named by MDFFile in DEMO.ini: a folder, not a file|MDF file \.\.\\data, named by MDFFile in DEMO\.ini: a folder, not a file
empty|vfxshade.shd|tutor|Shade file vfxshade.shd, named by VFXShade in DEMO.ini: the file is empty|Shade file vfxshade\.shd, named by VFXShade in DEMO\.ini: the file is empty
folder|world.iff|flight|World file world.iff, named by WorldFile in DEMO.ini: a folder, not a file|World file world\.iff, named by WorldFile in DEMO\.ini: a folder, not a file
folder|../data/iff/weapon.iff|flight| - ..\data\iff\weapon.iff (a folder).|^\.\.\\data\\iff\\weapon\.iff: a folder, not a file$
folder|dig.ini|flight| - dig.ini (a folder).|^dig\.ini: a folder, not a file: no digital sound driver$
empty|../data/terrain/DEMO.mdf|flight|DEMO.mdf is not in MDF format (empty)|DEMO\.mdf is not in MDF format (empty)
folder|../data/appearnc/BNKRBLD0.iff|flight|BNKRBLD0.iff cannot be read (a folder, not a file)|BNKRBLD0\.iff cannot be read (a folder, not a file)
fifo|../data/fonts/std8.fnt|flight| - ..\data\fonts\std8.fnt (not a plain file).|^\.\.\\data\\fonts\\std8\.fnt: not a plain file (a device or a pipe)$
zero|world.iff|tutor|World file world.iff, named by WorldFile in DEMO.ini: not a plain file (a device or a pipe)|World file world\.iff, named by WorldFile in DEMO\.ini: not a plain file
fifo|../data/iff/CAMP001.IFF|flight| - ..\data\iff\CAMP001.iff (not a plain file).|^\.\.\\data\\iff\\CAMP001\.iff: not a plain file (a device or a pipe)$
sparse|../data/iff/CAMP001.IFF|flight| - ..\data\iff\CAMP001.iff (2147483648 bytes, too large: damaged).|^\.\.\\data\\iff\\CAMP001\.iff: 2147483648 bytes, more than all the memory the program has ([0-9]* bytes): the file is damaged$
zero|../data/iff/TUT01.IFF|tutor| - ..\data\iff\TUT01.iff (not a plain file).|^\.\.\\data\\iff\\TUT01\.iff: not a plain file (a device or a pipe)$
sparse|../data/iff/TUT01.IFF|tutor| - ..\data\iff\TUT01.iff (2147483648 bytes, too large: damaged).|^\.\.\\data\\iff\\TUT01\.iff: 2147483648 bytes, more than all the memory the program has ([0-9]* bytes): the file is damaged$
sparse|../data/fonts/std8.fnt|flight| - ..\data\fonts\std8.fnt (2147483648 bytes, too large: damaged).|^\.\.\\data\\fonts\\std8\.fnt: 2147483648 bytes, more than all the memory the program has ([0-9]* bytes): the file is damaged$
sparse|../data/art/MOUSE.shp|tutor| - ..\data\art\MOUSE.shp (2147483648 bytes, too large: damaged).|^\.\.\\data\\art\\MOUSE\.shp: 2147483648 bytes, more than all the memory the program has ([0-9]* bytes): the file is damaged$
zero|../data/art/MOUSE.shp|flight| - ..\data\art\MOUSE.shp (not a plain file).|^\.\.\\data\\art\\MOUSE\.shp: not a plain file (a device or a pipe)$
sparse|../data/palette/DEMO.pal|flight|Palette file: ..\data\palette\DEMO.pal: 2147483648 bytes, more than a palette's 768 (the file is damaged)|^Palette file: \.\.\\data\\palette\\DEMO\.pal: 2147483648 bytes, more than
fifo|../data/palette/DEMO.pal|tutor| - ..\data\palette\DEMO.pal (not a plain file).|DEMO\.pal, named by the GMST chunk of .*: not a plain file (a device or a pipe)$
sparse|DEMO.ini|flight| - DEMO.ini (2147483648 bytes, too large: damaged).|^DEMO\.ini: 2147483648 bytes, more than the 134217728 bytes a settings file may hold$
zero|DEMO.ini|tutor| - DEMO.ini (not a plain file).|^DEMO\.ini, named by the GMST chunk of .*: not a plain file (a device or a pipe)$
zero|terrain.ini|flight| - terrain.ini (not a plain file).|^terrain\.ini: not a plain file (a device or a pipe)$
fifo|dig.ini|tutor| - dig.ini (not a plain file).|^dig\.ini: not a plain file (a device or a pipe): no digital sound driver$
sparse|terrain.ini|tutor| - terrain.ini (2147483648 bytes, too large: damaged).|^terrain\.ini: 2147483648 bytes, more than the 134217728 bytes a settings file may hold$
sparse|dig.ini|flight| - dig.ini (2147483648 bytes, too large: damaged).|^dig\.ini: 2147483648 bytes, more than the 134217728 bytes a settings file may hold: no digital sound driver$
sparse|world.iff|tutor|World file world.iff, named by WorldFile in DEMO.ini: 2147483648 bytes, more than all the memory the program has|World file world\.iff, named by WorldFile in DEMO\.ini: 2147483648 bytes, more than all the memory
sparse|vfxshade.shd|flight|Shade file VFXSHADE.SHD: 2147483648 bytes, more than the 65284 bytes of 255 tables (the file is damaged)|Shade file VFXSHADE\.SHD: 2147483648 bytes, more than the 65284 bytes
fifo|sky1.pal|flight| - sky1.pal (not a plain file).|^sky1\.pal: not a plain file (a device or a pipe)$
folder|sky1.pal|flight| - sky1.pal (a folder).|^sky1\.pal: a folder, not a file$
T

# A mission naming a component entry the data file lacks is the damaged file:
# the screen names the mission, the log the entry and the file without it.
fresh
mission=$(find ../data/iff -maxdepth 1 -iname camp001.iff)
python3 -c 'import sys; p = sys.argv[1]; d = open(p, "rb").read(); open(p, "wb").write(d.replace(b"TDMG", b"QDMG", 1))' "$mission"
out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" --mission CAMP001 2>&1); rc=$?
[ "$rc" = 1 ] || fail "CAMP001 with a damaged key: exit code $rc, expected 1: $out"
shopt -s nocasematch
case "$out" in
    *" - ..\\data\\iff\\camp001.iff."*"no entry QDMG in ..\\data\\iff\\damg.iff"*) ;;
    *) fail "CAMP001 with a damaged key: the stop does not blame the mission: $out" ;;
esac
shopt -u nocasematch

# An empty lesson is not told as no lesson (kn listing it among the lessons):
# tutor's stop names the file and says it is empty.
fresh
lesson=$(find ../data/iff -maxdepth 1 -iname tut03.iff)
: > "$lesson"
out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" --tutor --mission TUT03 2>&1); rc=$?
[ "$rc" = 1 ] || fail "empty TUT03: exit code $rc, expected 1: $out"
case "$out" in
    *"not a lesson"*) fail "empty TUT03: told as no lesson: $out" ;;
esac
grep -qi '^\.\.\\data\\iff\\tut03\.iff: the file is empty$' kestrin.err ||
    fail "empty TUT03: kestrin.err does not name the file and the reason: $(cat kestrin.err)"

# A damaged data file is named with what is wrong in kestrin.err read alone:
# a weapon's name in weaptype.iff with one bit flipped (SAMS to SAMR, which
# weapon.iff has no template of: either file may be the damaged one), the
# same name with a fifth character, helitype.iff cut short, appr.iff with a
# child's appearance ID zeroed in part.
printf 'frame 5 quit\n' > "$work/quit.kin"
while IFS='|' read -r how file logged; do
    fresh
    path=$(find ../data/iff -maxdepth 1 -iname "$file")
    case "$how" in
        cut*) head -c "${how#cut}" "$path" > "$work/cut" && cp "$work/cut" "$path" ;;
        zero*) z=${how#zero}; dd if=/dev/zero of="$path" bs=1 seek="${z%+*}" count="${z#*+}" conv=notrunc 2> /dev/null ;;
        *) python3 -c 'import sys; p = sys.argv[1]; d = open(p, "rb").read(); b = lambda t: t.encode().decode("unicode_escape").encode("latin-1"); open(p, "wb").write(d.replace(b(sys.argv[2]), b(sys.argv[3]), 1))' "$path" "${how%%>*}" "${how#*>}" ;;
    esac
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = 1 ] || fail "$file ($how): exit code $rc, expected 1: $out"
    grep -qi -- "$logged" kestrin.err || fail "$file ($how): kestrin.err alone does not name the file and the fault: $(cat kestrin.err)"
done <<'T'
SAMS>SAMR|weaptype.iff|weapon\.iff has no template of weapon [0-9]*, named SAMR in \.\.\\data\\iff\\weaptype\.iff
SAMS\x00>SAMSX|weaptype.iff|SAMSX in \.\.\\data\\iff\\weaptype\.iff, is longer than 4 characters
zero0+4|appr.iff|^\.\.\\data\\iff\\appr\.iff: the entry at offset 0 has no name (its ID reads ????): the file is damaged; VOVE, named by .*camp001\.iff
cut200|helitype.iff|^\.\.\\data\\iff\\helitype\.iff: .*\(past the end\|too short\|missing\)
zero212+4|appr.iff|^\.\.\\data\\iff\\appr\.iff: VOVE, child model .* is not an appearance ID of 8 characters$
T

# Settings beyond any sense are named with the file, the key and the value,
# not told as a shortage of memory nor read as 0 (a sign or a word in front
# of the digits) nor blamed on a file they lead to: sizes of the program and
# of the engine, the texture pages (none of 32 texels leaves the farthest
# terrain nowhere to go), the haze tables' chunk names, folders and files.
while IFS='|' read -r file section key value logged; do
    fresh
    sed -i "s/^$key=.*/$key=$value/" "$file"
    grep -qx -- "$key=$value" "$file" || fail "$file has no $key to change"
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = 1 ] || [ "$rc" = 255 ] || fail "$file $key=$value: exit code $rc: $out"
    case "$out" in
        *"memory"* | *"Install Kestrin again"*) fail "$file $key=$value: told as a shortage of memory or a lost file: $out" ;;
    esac
    grep -qiF -- "$logged" kestrin.err || fail "$file $key=$value: kestrin.err does not name the setting: $(cat kestrin.err)"
    # A stop on a setting never names the build machine's path.
    case "$out$(cat kestrin.err)" in
        *"$src/"* | *"File: /"* | *"File: ../"*) fail "$file $key=$value: a build path is named: $out $(cat kestrin.err)" ;;
    esac
done <<'T'
zq.ini|Init|MemNeeded|99999999999|[Init] MemNeeded=99999999999 of zq.ini must be 0 to 2147483647
zq.ini|Init|MemNeeded|-1|[Init] MemNeeded=-1 of zq.ini must be a number 0 to 2147483647
zq.ini|Init|MemNeeded|abc|[Init] MemNeeded=abc of zq.ini must be a number 0 to 2147483647
zq.ini|Init|RenderMemory|5,000|[Init] RenderMemory=5,000 of zq.ini must be a number 0 to
zq.ini|Init|CacheInMemLimit|-1|[Init] CacheInMemLimit=-1 of zq.ini must be a number 0 to 2147483647
DEMO.ini|VFXOASystem|DefaultShadowWidth|99999|[VFXOASystem] DefaultShadowWidth=99999 of DEMO.ini must be
DEMO.ini|VFXOASystem|DefaultShadowWidth|-1|[VFXOASystem] DefaultShadowWidth=-1 of DEMO.ini must be a number
DEMO.ini|TerrainSystem|MaxPolys|99999999999|[TerrainSystem] MaxPolys=99999999999 of DEMO.ini must be
DEMO.ini|CTS|Num32Buffers|0|[CTS] Num32Buffers=0 of DEMO.ini must be 1 to 4096
DEMO.ini|CTS|Num64Buffers|5000|[CTS] Num64Buffers=5000 of DEMO.ini must be 0 to 4096
DEMO.ini|CTS|Num256Buffers|4095|[CTS] Num256Buffers+Num128Buffers+Num64Buffers+Num32Buffers=4101 of DEMO.ini must be at most 4096
DEMO.ini|Haze|NumHazeTables|abc|[Haze] NumHazeTables=abc of DEMO.ini must be a number 1 to 100
DEMO.ini|Haze|HazeChunkBase||[Haze] HazeChunkBase= of DEMO.ini is empty
DEMO.ini|Haze|HazeChunkBase|NONE|has no haze table NONE  00, named by [Haze] HazeChunkBase=NONE of DEMO.ini
DEMO.ini|LOD0|NumTransitionsLog2|-1|[LOD0] NumTransitionsLog2=-1 of DEMO.ini must be a number 0 to 15
DEMO.ini|RendPub|WorldFile|nonsense|World file nonsense, named by WorldFile in DEMO.ini: no such file or directory
DEMO.ini|RendPub|AppearancePath|nonsense|(the folder nonsense, named by AppearancePath in DEMO.ini, does not exist)
zq.ini|Path|Font|nonsense|[Path] Font=nonsense of zq.ini: there is no folder nonsense (nonsense\std8.fnt is looked for there)
zq.ini|Path|Flyart||[Path] Flyart of zq.ini is empty
zq.ini|Path|Palette|nonsense|[Path] Palette=nonsense of zq.ini: there is no folder nonsense
catalog.ini|FileCatalog|CatalogName||[FileCatalog] CatalogName of catalog.ini is empty
catalog.ini|FileCatalog|CatalogName|nonsense|nonsense, named by [FileCatalog] CatalogName of catalog.ini (missing)
T

# A font lost from its folder is told as missing, not by its path alone.
fresh
find ../data/fonts -maxdepth 1 -iname std8.fnt -delete
out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
[ "$rc" = 1 ] || fail "std8.fnt missing: exit code $rc, expected 1: $out"
grep -qi '^\.\.\\data\\fonts\\std8\.fnt: missing$' kestrin.err ||
    fail "std8.fnt missing: kestrin.err does not say what is wrong: $(cat kestrin.err)"

# Texture pages inside the limit but past the engine's memory (4,006 pages of
# up to 64 KB): the file the run could not read then is there, and the stop
# says memory ran out, not that the file is missing.
fresh
sed -i 's/^Num256Buffers=.*/Num256Buffers=4000/' DEMO.ini
out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
[ "$rc" = 1 ] || fail "Num256Buffers=4000: exit code $rc, expected 1: $out"
grep -qi 'no memory left for its [0-9]* bytes' kestrin.err && ! grep -qi 'missing' kestrin.err ||
    fail "Num256Buffers=4000: kestrin.err does not say memory ran out: $(cat kestrin.err)"

# A mission or lesson damaged where its GMST chunk names the engine's
# settings file, the palette, the theatre or the second object file (every
# field after a damaged name shifts), in its flow, or cut short (inside a
# chunk's header, or at a chunk's end before its END chunk): the stop names
# the file on the screen and says in kestrin.err what is wrong with it; it
# never flies as an instant crash nor without its last chunks. So does one
# that removes the player at once, a lesson whose TUTR chunk has lost its
# name (not "not a lesson") or that shows a picture that is not there.
while IFS='|' read -r name how logged; do
    fresh
    file=$(find ../data/iff -maxdepth 1 -iname "$name.iff")
    case "$how" in
        cut*) truncate -s "${how#cut}" "$file" ;;
        *'>'*) python3 -c 'import sys; p, a, b = sys.argv[1:]; d = open(p, "rb").read()
open(p, "wb").write(d.replace(a.encode(), b.encode()))' "$file" "${how%>*}" "${how#*>}" ;;
        *) dd if=/dev/zero of="$file" bs=1 seek="$how" count=4 conv=notrunc 2> /dev/null ;;
    esac
    flags=(--mission "$name")
    [ "${name#TUT}" != "$name" ] && flags=(--tutor --mission "$name")
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" "${flags[@]}" 2>&1); rc=$?
    [ "$rc" = 1 ] || fail "$name $how: exit code $rc, expected 1: $(tail -5 <<< "$out")"
    grep -qi "^ - \.\.\\\\data\\\\iff\\\\$name\.iff\.$" <<< "$(grep -o ' - [^ ]*$' <<< "$out")" ||
        fail "$name $how: the screen does not name the file: $(grep -v '^\.*$' <<< "$out" | head -3)"
    grep -qi -- "$logged" kestrin.err || fail "$name $how: kestrin.err does not say what is wrong: $(cat kestrin.err)"
done <<'T'
TUT03|0|^\.\.\\data\\iff\\tut03\.iff: the chunk at offset 0 has no name of four characters (the file is damaged)$
TUT03|8|^\.\.\\data\\iff\\tut03\.iff: its GMST chunk holds [0-9]* bytes more than its fields (the file is damaged)$
TUT03|24|^\.\.\\data\\iff\\tut03\.iff: its GMST chunk holds [0-9]* bytes more than its fields (the file is damaged)$
TUT03|228|the mission flow of \.\.\\data\\iff\\tut03\.iff is damaged
TUT03|cut3208|^\.\.\\data\\iff\\tut03\.iff: it ends without its END chunk (the file is cut short or damaged)$
CAMP001|20|^\.\.\\data\\iff\\camp001\.iff: its GMST chunk holds [0-9]* bytes more than its fields (the file is damaged)$
CAMP001|24|^\.\.\\data\\iff\\camp001\.iff: its GMST chunk holds [0-9]* bytes more than its fields (the file is damaged)$
CAMP001|1608|^\.\.\\data\\iff\\camp001\.iff: its PLYA chunk at offset 1532 holds [0-9]* bytes more than its fields (the file is damaged)$
CAMP001|1532|^\.\.\\data\\iff\\camp001\.iff: the chunk at offset 1532 has no name of four characters (the file is damaged)$
CAMP001|PLY>QLY|^\.\.\\data\\iff\\camp001\.iff: no PLY[AL] chunk places the player's helicopter (the file is damaged)$
CAMP001|cut4354|^\.\.\\data\\iff\\camp001\.iff: its last 6 bytes are not a whole chunk (the file is cut short or damaged)$
CAMP001|cut4348|^\.\.\\data\\iff\\camp001\.iff: it ends without its END chunk (the file is cut short or damaged)$
CAMP001|1624|^\.\.\\data\\iff\\camp001\.iff: its PLYA chunk removes the player's helicopter at -256 s, before it stands in the world at 0 s (the file is damaged)$
TUT01|692|^\.\.\\data\\iff\\tut01\.iff: the chunk at offset 692 has no name of four characters (the file is damaged)$
TUT01|868|^\.\.\\data\\iff\\tut01\.iff: step 2 shows picture 0, and there is no \.\.\\data\\tutorial\\1\\tpic0000\.lbm (the lesson file is damaged, or the picture was removed)$
T

# A settings file of 100 MB (a junk line at its end) is read once: the start-up
# takes moments, not minutes. (One past 128 MB, a 2 GB sparse file, is
# refused by name: kn.sh.)
fresh
head -c 100000000 /dev/zero | tr '\0' 'j' >> zq.ini && echo >> zq.ini
out=$(KN_INPUT="$work/quit.kin" timeout 60 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
[ "$rc" = 4 ] || fail "a zq.ini of 100 MB: exit code $rc, expected 4 (quit): $(tail -3 <<< "$out")"
rm -f zq.ini

# No room for the result. Past the file-size limit the run flies to its
# end, which names CNTRL.DAT and the reason instead of dying of SIGXFSZ.
fresh
printf 'frame 5 quit\n' > "$work/quit.kin"
KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" > /dev/null 2>&1
out=$(ulimit -f 3 && KN_INPUT="$work/quit.kin" timeout 120 "$bin/flight" NULL 2>&1); rc=$?
check "the result past the file-size limit" "$rc" "$out" " - CNTRL.DAT (File too large)." \
    "CNTRL.DAT: File too large: the mission's result was not written back\nError Number:  52"
# On a full disk (bin a small file system of its own, where the suite may
# mount one) the run stops before its flight.
fresh
KN_INPUT="$work/quit.kin" timeout 120 "$bin/kn" --tree "$work/run" > /dev/null 2>&1
cp -a . "$work/bin.saved"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=4m tmpfs "$work/run/bin" 2> /dev/null; then
    cd "$work/run/bin" && cp -a "$work/bin.saved/." .
    dd if=/dev/zero of=filler bs=4k status=none 2> /dev/null
    rm -f filler
    dd if=/dev/zero of=filler bs=1k count=$(($(df -k --output=avail . | tail -1) - 4)) status=none
    out=$(KN_INPUT="$work/quit.kin" KN_TRACE="$work/full.trace" timeout 120 "$bin/flight" NULL 2>&1); rc=$?
    check "the result on a full disk" "$rc" "$out" " - CNTRL.DAT (No space left on device)." \
        "CNTRL.DAT: No space left on device: the mission's result could not be written back\nError Number:  52"
    [ -s "$work/full.trace" ] && fail "the result on a full disk: the flight flew $(wc -l < "$work/full.trace") frames first"
    # A disk that the flight fills (its own trace and sound mix on it) from
    # 200 KB free: the room for the result was set aside at the start, so the
    # flight ends with its result written back. From 4 KB free there is no
    # room to set aside: kn shows the reason for CNTRL.DAT, on the screen and
    # in the error log.
    printf 'frame 150 quit\n' > "$work/long.kin"
    rm -f filler mix.wav trace.txt kestrin.err && cp -a "$work/bin.saved/." .
    dd if=/dev/zero of=filler bs=4k status=none 2> /dev/null
    rm -f filler
    dd if=/dev/zero of=filler bs=1k count=$(($(df -k --output=avail . | tail -1) - 200)) status=none
    # Its frames (KN_FRAMES) on that disk too: the one that does not fit is
    # said and removed, the ones before it are whole, and no more are tried.
    out=$(KN_INPUT="$work/long.kin" KN_TRACE="$PWD/trace.txt" KN_AUDIO="$PWD/mix.wav" KN_FRAMES="$PWD/frames" \
        KN_FRAME_EVERY=10 timeout 120 "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = 4 ] || fail "a disk filled in flight from 200 KB: exit code $rc, expected 4 (quit): $(tail -5 <<< "$out")"
    case "$out" in
        *"KN_TRACE: $PWD/trace.txt: No space left on device"*"You quit the mission"*"Result flag: 1"*) ;;
        *) fail "a disk filled in flight from 200 KB: not a full trace and the result: $out" ;;
    esac
    case "$out" in
        *"KN_FRAMES: $PWD/frames/frame"*".bmp: No space left on device; the frames before it are kept, no more are written"*) ;;
        *) fail "a disk filled in flight from 200 KB: KN_FRAMES does not say it stopped: $out" ;;
    esac
    sizes=$(find frames -name '*.bmp' -printf '%s\n' | sort -u)
    [ "$(wc -l <<< "$sizes")" -le 1 ] || fail "a disk filled in flight from 200 KB: frames of several sizes: $sizes"
    rm -rf frames
    # More room never refuses where less flies: from 4 KB to 36 KB free,
    # every 4 KB, the runs that refuse all lie below the runs that fly.
    flew=
    for room in 4 8 12 16 20 24 28 32 36; do
        rm -f filler mix.wav trace.txt kestrin.err && cp -a "$work/bin.saved/." .
        dd if=/dev/zero of=filler bs=4k status=none 2> /dev/null
        rm -f filler
        dd if=/dev/zero of=filler bs=1k count=$(($(df -k --output=avail . | tail -1) - room)) status=none
        script=$work/quit.kin; [ "$room" = 4 ] && script=$work/long.kin
        out=$(KN_INPUT="$script" KN_TRACE="$PWD/trace.txt" KN_AUDIO="$PWD/mix.wav" timeout 120 \
            "$bin/kn" --tree "$work/run" 2>&1); rc=$?
        if [ "$rc" = 4 ]; then
            flew="$flew $room"
            continue
        fi
        [ -n "$flew" ] && fail "a disk with $room KB free refuses the flight, where$flew KB flew"
        [ "$rc" = 1 ] || fail "a disk filled in flight from $room KB: exit code $rc, expected 1: $out"
        case "$out" in
            *" - CNTRL.DAT (No space left on device)."*"error log"*"CNTRL.DAT: No space left on device"*) ;;
            *) fail "a disk filled in flight from $room KB: kn does not show the reason for CNTRL.DAT: $out" ;;
        esac
    done
    [ -n "$flew" ] || fail "no flight flew with up to 36 KB free in bin"
    cd "$work" && umount "$work/run/bin"
else
    echo "start-up fatal stops: the full-disk row skipped: no small file system can be mounted here"
fi
rm -rf "$work/bin.saved"

# A tree the player may not write still flies (its resource files open for
# reading); a world file the player may not read is named with the reason.
# root reads any file: the run is made as nobody.
as_player=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv > /dev/null && as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "$(id -u)" != 0 ] || [ ${#as_player[@]} -gt 0 ]; then
    fresh
    chmod -R a+rX,a-w "$work/run" && chmod a+rwx "$work/run/bin" && chmod a+x "$work"
    chmod 000 world.iff
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "${as_player[@]}" "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = 1 ] || fail "world.iff unreadable in a read-only tree: exit code $rc, expected 1: $out"
    case "$out" in
        *"Render System  World file world.iff, named by WorldFile in DEMO.ini: permission denied"*"Error Number:  305"*) ;;
        *) fail "world.iff unreadable in a read-only tree: the stop does not name it and the reason: $out" ;;
    esac
    chmod 644 world.iff
    out=$(KN_INPUT="$work/quit.kin" timeout 120 "${as_player[@]}" "$bin/kn" --tree "$work/run" 2>&1); rc=$?
    [ "$rc" = 4 ] || fail "a read-only tree: exit code $rc, expected 4 (quit): $out"
    chmod -R u+w "$work/run"
fi

# Switches the run cannot honour stop it before the start-up, naming the
# switch; nothing of the tree is touched.
snapshot() { find . -type f -exec md5sum {} + | sort; }
fresh
before=$(snapshot)
touch "$work/plain"
mkfifo "$work/pipe"
while IFS='|' read -r name value; do
    fresh
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$name=$value" "$bin/flight" NULL 2>&1); rc=$?
    [ "$rc" = 8 ] || fail "$name=$value: exit code $rc, expected 8"
    case "$out" in
        *"$name=$value: "*) ;;
        *) fail "$name=$value: the refusal does not name the switch: $out" ;;
    esac
    [ "$(snapshot)" = "$before" ] || fail "$name=$value: the tree changed"
done <<EOF2
KN_FREEMEM|-5
KN_FREEMEM|99999999999999999999
KN_FREEMEM|abc
KN_FREEMEM|
KN_HOST|bogus
KN_HOST|sdl
KN_FRAMES|$work/plain
KN_AUDIO|$work/missing/mix.wav
KN_TRACE|$work
KN_PROFILE|$work/missing/profile.txt
KN_MONO|$work/missing/mono.txt
EOF2
# An output that is a pipe waits for its reader (a tool that reads the trace
# as it grows), but a quit signal ends the wait: the run ends as a quit.
fresh
KN_INPUT="$work/quit.kin" KN_TRACE="$work/pipe" "$bin/kn" --tree "$work/run" > "$work/pipewait.out" 2>&1 &
pid=$!
sleep 1
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
    fail "a KN_TRACE pipe nobody reads held the run past SIGTERM"
    kill -KILL "$pid"
fi
wait "$pid"
rc=$?
[ "$rc" = 4 ] || fail "a KN_TRACE pipe nobody reads, then SIGTERM: exit code $rc, expected 4: $(cat "$work/pipewait.out")"
# A script that is a pipe or a device is refused unread (exit code 9).
for script in "$work/pipe" /dev/zero; do
    fresh
    out=$(KN_INPUT=$script timeout 60 "$bin/flight" NULL 2>&1); rc=$?
    [ "$rc" = 9 ] || fail "KN_INPUT=$script: exit code $rc, expected 9: $out"
    case "$out" in
        *"$script: is not a plain file (a pipe or a device), not a script"*) ;;
        *) fail "KN_INPUT=$script: the refusal does not say what it is: $out" ;;
    esac
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "start-up fatal stops: all passed"
