#!/bin/bash
# Every data file flight and tutor read in their first frames, made in turn a
# folder, a symbolic link that leads round in a loop, unreadable (mode 000),
# empty, cut to half its size, and (kinds "sparse zero fifo") a sparse file
# of 2 GB, a link to /dev/zero and a pipe nobody writes; each run is flown
# headless and judged, and must end within 60 s using at most 256 MB. A
# stop (exit 1 or 255) must name the file on the screen and in kestrin.err,
# say what is wrong with it in words of that kind (a folder; a loop; denied;
# empty; short, cut or damaged), never call it missing, and never show a
# build path; a run that flies on (exit 4) is counted apart. Anything else
# (a crash, a hang, a watchdog) fails. The runs are made as nobody (root
# reads a file of mode 000); the tree is made world-writable for that.
# Prints a line for each run that fails the judgement, a table of counts,
# and exits 1 if any run failed.
# Usage: file_sweep.sh <bin-dir> [KINDS [JOBS [PATTERN]]]
#   e.g. file_sweep.sh build/bin                      (all, some minutes)
#        file_sweep.sh build/bin "folder empty" 4 'DEMO|MOUSE'
set -u
bin=$(cd "$1" && pwd)
kinds=${2:-folder loop unreadable empty half}
jobs=${3:-4}
pattern=${4:-.}
work=$(mktemp -d /tmp/kn-filesweep-XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
export KN_HOST=headless
unset KN_FREEMEM
as_player=()
[ "$(id -u)" = 0 ] && as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)

"$bin/mkworld" "$work/demo" > /dev/null || exit 2
chmod -R a+rwX "$work/demo"
printf 'frame 50 quit\n' > "$work/quit.kin"
chmod 644 "$work/quit.kin"

# The files each program opens for reading in the tree during its first
# frames (strace), as paths relative to the tree.
list() {
    local prog=$1 flags=()
    [ "$prog" = tutor ] && flags=(--tutor)
    cp -a "$work/demo" "$work/list"
    KN_INPUT="$work/quit.kin" strace -f -qq -e trace=openat -o "$work/strace" \
        "$bin/kn" --tree "$work/list" "${flags[@]}" > /dev/null 2>&1
    sed -n 's/.*openat([^"]*"\([^"]*\)", O_RDONLY[^)]*) = [0-9].*/\1/p' "$work/strace" |
        sed "s|^$work/list/||; s|^\.\./|data-up/|" | sort -u | while read -r f; do
        case "$f" in data-up/*) f=${f#data-up/}; f=data/${f#data/} ;; esac
        # Relative names are opened from bin.
        case "$f" in /*) continue ;; data/*) ;; *) f=bin/$f ;; esac
        f=$(realpath -m --relative-to="$work/list" "$work/list/$f")
        [ -f "$work/demo/$f" ] && echo "$f"
    done
    rm -rf "$work/list"
}
for prog in flight tutor; do list "$prog" | sed "s/^/$prog /"; done | grep -vE ' bin/(CNTRL\.DAT|kestrin\.err)$' |
    grep -E "$pattern" > "$work/cases"
echo "$(wc -l < "$work/cases") files read (flight and tutor): $(cut -d' ' -f2 "$work/cases" | sort -u | wc -l) distinct"

# one <prog> <file> <kind>: a line "<verdict> <prog> <kind> <file> | <why>".
one() {
    local prog=$1 file=$2 kind=$3 flags=() t
    [ "$prog" = tutor ] && flags=(--tutor)
    t=$(mktemp -d "$work/run-XXXXXX")
    chmod 777 "$t"
    # Hard links for the data, a copy of bin (the run writes there); the
    # damaged file is always a new inode.
    cp -al "$work/demo/data" "$t/data" && cp -a "$work/demo/bin" "$t/bin"
    local p="$t/$file" size
    size=$(stat -c %s "$p")
    rm -f "$p"
    case "$kind" in
        folder) mkdir "$p" && chmod 777 "$p" ;;
        loop) ln -s "$(basename "$p")" "$p" ;;
        unreadable) cp "$work/demo/$file" "$p" && chmod 000 "$p" ;;
        empty) : > "$p" && chmod 666 "$p" ;;
        half) head -c $((size / 2)) "$work/demo/$file" > "$p" && chmod 666 "$p" ;;
        sparse) truncate -s 2G "$p" && chmod 666 "$p" ;;
        zero) ln -s /dev/zero "$p" ;;
        fifo) mkfifo -m 666 "$p" ;;
    esac
    local out rc log
    # The largest memory of kn and its program (GNU time: the largest
    # child waited for), in KB, and the seconds taken.
    local start=$SECONDS
    out=$(cd "$t" && KN_INPUT="$work/quit.kin" /usr/bin/time -f 'kn-sweep-rss %M' -o "$t/rss" timeout 60 "${as_player[@]}" "$bin/kn" --tree "$t" "${flags[@]}" 2>&1)
    rc=$?
    local took=$((SECONDS - start)) rss
    rss=$(sed -n 's/^kn-sweep-rss //p' "$t/rss" 2> /dev/null)
    log=$(cat "$t/bin/kestrin.err" 2> /dev/null)
    rm -rf "$t"
    local base
    base=$(basename "$file")
    base=${base%.*}
    local words
    case "$kind" in
        folder) words='folder' ;;
        loop) words='loop' ;;
        unreadable) words='denied|unreadable|cannot be read' ;;
        empty) words='empty|[^0-9]0 bytes' ;;
        half) words='short|cut|damaged|past the end|bytes|not a whole|no .* chunk|has no|need' ;;
        sparse) words='bytes|damaged|too large|more than' ;;
        zero | fifo) words='not a plain file' ;;
    esac
    local why=
    [ "${rss:-0}" -gt 262144 ] && why="; $((rss / 1024)) MB of memory"
    case "$out$log" in *"ran out of memory"* | *"Lower the graphics detail"*) why="$why; told as a shortage of memory" ;; esac
    if [ "$rc" = 4 ] && [ -z "$why" ]; then
        echo "FLEW $prog $kind $file | ${took}s $((${rss:-0} / 1024))MB $(grep -i "$base" <<< "$log" | head -1)"
        return
    fi
    if [ "$rc" != 1 ] && [ "$rc" != 255 ]; then
        why="$why; exit $rc"
    else
        grep -qi "$base" <<< "$out" || why="$why; the screen does not name it"
        grep -qi "$base" <<< "$log" || why="$why; kestrin.err does not name it"
        grep -qiE "$words" <<< "$log" || why="$why; kestrin.err does not say $kind"
        # The program's own line " - <file> (<what>)."; the render engine's
        # own stops (exit 255) show none, and kn shows their log.
        local shown
        shown=$(grep -i "$base" <<< "$out")
        [ "$rc" = 1 ] && shown=$(grep -iE -- " -+ .*$base" <<< "$out")
        grep -qiE "$words" <<< "$shown" || why="$why; the screen does not say $kind"
        grep -qiE "$base[^:]*: missing|\(missing\)|is missing" <<< "$out$log" && why="$why; called missing"
        case "$out$log" in *"File: /"* | *"$HOME/"* | *"/work/"*) why="$why; a build path" ;; esac
    fi
    if [ -z "$why" ]; then
        echo "OK $prog $kind $file | exit $rc ${took}s $((${rss:-0} / 1024))MB: $(head -1 <<< "$log")"
    else
        echo "BAD $prog $kind $file | ${why#; }: exit $rc: $(grep -v '^\.*$' <<< "$out" | grep -v '^kn:' | tail -2 | tr '\n' ' ') | log: $(head -2 <<< "$log" | tr '\n' ' ')"
    fi
}
export -f one
export work bin
export as_player_list="${as_player[*]}"

while read -r prog file; do
    for kind in $kinds; do echo "$prog $file $kind"; done
done < "$work/cases" > "$work/jobs"
# shellcheck disable=SC2016
xargs -P "$jobs" -L 1 bash -c 'as_player=($as_player_list); one "$@"' _ < "$work/jobs" > "$work/results"
sort -k1,1 -k2,2 -k3,3 "$work/results" | grep -v '^OK ' || true
echo
printf '%-11s %5s %5s %5s\n' kind OK FLEW BAD
for kind in $kinds; do
    printf '%-11s %5d %5d %5d\n' "$kind" "$(grep -c "^OK [a-z]* $kind " "$work/results")" \
        "$(grep -c "^FLEW [a-z]* $kind " "$work/results")" "$(grep -c "^BAD [a-z]* $kind " "$work/results")"
done
[ -n "${KEEP:-}" ] && cp "$work/results" "$KEEP"
! grep -q '^BAD ' "$work/results"
