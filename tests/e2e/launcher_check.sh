#!/bin/bash
# flight and tutor refuse to start unless the launcher started them: without
# the mark "NULL" they print the localised zq.ini [Init] KNM text and exit 1.
# Usage: launcher_check.sh <bin-dir> <source-dir>
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kn-e2e-launcher-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect <program> <exit code> <stdout> [args...]
expect() {
    local prog=$1 code=$2 want=$3
    shift 3
    local got rc
    got=$("$bin/$prog" "$@" 2>stderr.txt)
    rc=$?
    [ "$rc" = "$code" ] || fail "$prog $*: exit code $rc, expected $code (stderr: $(cat stderr.txt))"
    [ "$got" = "$want" ] || fail "$prog $*: printed '$got', expected '$want'"
}

# started <program> [args...]: the launcher check let the program start; in
# this empty folder the start-up then stops on the missing error.iff.
started() {
    local prog=$1 got rc
    shift
    got=$("$bin/$prog" "$@" 2>stderr.txt)
    rc=$?
    [ "$rc" = 1 ] || fail "$prog $*: exit code $rc after the launcher check, expected 1"
    case "$got" in
        *"Can't open .\error.iff!"*) ;;
        *) fail "$prog $*: did not get past the launcher check: '$got'" ;;
    esac
}

for prog in flight tutor; do
    rm -f zq.ini
    # No settings at all: the built-in English text.
    expect "$prog" 1 "You must run Kestrin by typing KN"
    expect "$prog" 1 "You must run Kestrin by typing KN" ""
    expect "$prog" 1 "You must run Kestrin by typing KN" null
    expect "$prog" 1 "You must run Kestrin by typing KN" camp001.iff
    started "$prog" NULL
    started "$prog" NULL camp001.iff

    # The language and the text come from zq.ini (DOS line ends, any case of name).
    printf '[Init]\r\nLanguage=1\r\n' > ZQ.INI
    expect "$prog" 1 "F"
    rm -f ZQ.INI
    printf '[Init]\r\nLanguage=2\r\nKNM=Type KN~Tapez KN~KN eingeben\r\n' > zq.ini
    expect "$prog" 1 "KN eingeben" mission.iff
    started "$prog" NULL

    # A developer's machine with the debug switch starts without the launcher.
    printf '[Backdoors]\r\nFullOnFlightModel=1\r\n' > zq.ini
    started "$prog"
    started "$prog" null
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "launcher check: all passed"
