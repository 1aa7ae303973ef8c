#!/bin/bash
# The start-up's fatal stops through the real programs: no error.iff (53), the
# build's own settings file missing (50), less free memory than MemNeeded (0),
# too few file handles (100), no catalog (50). Each exits with code 1, shows
# its error.iff text and leaves exactly the kestrin.err it should.
# Usage: startup_fatal.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-fatal-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KN_HOST=headless
unset KN_FREEMEM KN_INPUT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Little-endian 32-bit word as printf escapes.
le32() { printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

be32() { printf '\\%03o\\%03o\\%03o\\%03o' $((($1 >> 24) & 255)) $((($1 >> 16) & 255)) $((($1 >> 8) & 255)) $(($1 & 255)); }

# error.iff: one ERRS chunk of (number, text) entries ending at entry 1000,
# then an END chunk; chunk sizes count their 8-byte header.
write_error_iff() {
    local data="" entry
    for entry in "0|Not enough memory" "1|Out of memory" "50|File not found" "53|No error file" \
                 "99|Internal error" "1000|End"; do
        data+="$(le32 "${entry%%|*}")${entry#*|}\\000"
    done
    local bytes
    bytes=$(printf "$data" | wc -c)
    local pad=$(((4 - bytes % 4) % 4))
    local size=$((bytes + 8))
    {
        printf 'ERRS'
        printf "$(be32 "$size")"
        printf "$data"
        head -c "$pad" /dev/zero
        printf 'END \000\000\000\010'
    } > error.iff
}

# run <name> <program> <expected exit> <text the screen shows> <kestrin.err content or -> [env...]
run() {
    local name=$1 prog=$2 code=$3 screen=$4 log=$5
    shift 5
    rm -f kestrin.err
    local out rc
    out=$(env "$@" "$bin/$prog" NULL 2>stderr.txt)
    rc=$?
    [ "$rc" = "$code" ] || fail "$name: exit code $rc, expected $code (stderr: $(cat stderr.txt))"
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

for prog in flight tutor; do
    rm -f ./*
    own=zq.ini
    [ "$prog" = tutor ] && own=tut.ini

    run "$prog without error.iff" "$prog" 1 "Can't open .\\error.iff!" -

    write_error_iff
    run "$prog without $own" "$prog" 1 "File not found - $own." -

    printf '[Init]\r\nMemNeeded=5000000\r\n' > "$own"
    run "$prog MemNeeded above free memory" "$prog" 1 "Not enough memory" '5000000\nError Number:  0' KN_FREEMEM=4000000

    printf '[Init]\r\nMemNeeded=4300000\r\n' > "$own"
    out=$(ulimit -n 20 && "$bin/$prog" NULL 2>stderr.txt)
    rc=$?
    [ "$rc" = 1 ] || fail "$prog with 20 file handles: exit code $rc"
    case "$out" in *"Internal error"*) ;; *) fail "$prog with 20 file handles: screen '$out'" ;; esac
    [ "$(cat kestrin.err 2>/dev/null)" = "$(printf 'FILES=30\nError Number:  100')" ] ||
        fail "$prog with 20 file handles: kestrin.err is '$(cat kestrin.err 2>/dev/null)'"
    rm -f kestrin.err

    run "$prog without catalog.ini" "$prog" 1 "File not found - catalog.ini." -
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "start-up fatal stops: all passed"
