# Sourced by the window tests: window_test NAME BIN-DIR SRC-DIR [xdotool] [xlib]
# skips the test (exit 77, with a line saying why) where the programs were
# built without SDL2 or Xvfb or a named tool is missing; then sets bin, src,
# a work folder with the demo tree, fail() and failures, a clean-up that ends
# the run started as $kn (the program first, then kn) and the X server, and
# starts a private X server (display, xpid).
window_test() {
    name=$1
    bin=$(cd "$2" && pwd)
    src=$(cd "$3" && pwd)
    shift 3
    skip() { echo "$name: skipped: $*"; exit 77; }
    command -v Xvfb > /dev/null || skip "no Xvfb"
    local need
    for need in "$@"; do
        case $need in
            xdotool) command -v xdotool > /dev/null || skip "no xdotool" ;;
            xlib) /usr/bin/python3 -c "import Xlib" 2> /dev/null || skip "no python3-xlib" ;;
        esac
    done
    ldd "$bin/flight" 2> /dev/null | grep -q libSDL2 || skip "flight was built without SDL2"

    work=$(mktemp -d "/tmp/kn-e2e-${name// /-}-XXXXXX")
    xpid=
    kn=
    trap window_cleanup EXIT
    failures=0
    . "$src/tests/e2e/tools/demo.sh"
    demo_tree "$work/demo"
    . "$src/tests/e2e/tools/xvfb.sh"
    start_xvfb
}

# Ends the run started as $kn (timeout, kn and the program under it): the
# processes under it first, the program before kn.
end_run() {
    [ -n "$kn" ] || return 0
    local p q
    for p in $(pgrep -P "$kn"); do
        for q in $(pgrep -P "$p"); do kill -9 "$q" 2> /dev/null; done
        kill -9 "$p" 2> /dev/null
    done
    kill "$kn" 2> /dev/null
    wait "$kn" 2> /dev/null
    kn=
}

window_cleanup() {
    end_run
    [ -n "$xpid" ] && kill "$xpid" 2> /dev/null
    rm -rf "$work"
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Prints the id of the program's window once it has appeared (waits up to a
# minute; prints nothing if it never does).
find_window() {
    local w
    for _ in $(seq 120); do
        w=$(xdotool search --name '^Kestrin$' 2> /dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.5
    done
    return 1
}

# The last line of the trace ($trace): its field N.
field() { tail -1 "$trace" 2> /dev/null | awk -v f="$1" '{print $f}'; }
# Waits (at most $2 seconds) until the awk condition on the trace's last line
# holds; gives up at once when the run ($kn) has ended.
await() {
    for _ in $(seq $(($2 * 5))); do
        [ -n "$(tail -1 "$trace" 2> /dev/null | awk "$1")" ] && return 0
        kill -0 "$kn" 2> /dev/null || return 1
        sleep 0.2
    done
    return 1
}

# fly_in_window: kn flies the demo tree in a window on the private X server
# (the sdl host, no sound device) as $kn, its trace in $trace and its output
# in $work/kn.out; once its window has appeared (window; the test ends where
# none does), the pointer stands in the window's middle (no window manager:
# the keyboard follows the pointer), the flight has started and E has brought
# the rotor up to speed.
fly_in_window() {
    export DISPLAY=$display KN_HOST=sdl SDL_AUDIODRIVER=dummy KN_TRACE=$work/trace
    unset KN_INPUT WAYLAND_DISPLAY KN_FREEMEM
    trace=$work/trace
    # The trace is appended to: a run's waits must not be met by the lines
    # an earlier run in the same folder left.
    rm -f "$trace"
    timeout 300 "$bin/kn" --tree "$work/demo" > "$work/kn.out" 2>&1 &
    kn=$!
    window=$(find_window)
    [ -n "$window" ] || { echo "FAIL: no window named Kestrin appeared: $(cat "$work/kn.out")"; exit 1; }
    xdotool mousemove --window "$window" 320 240
    await '$1 >= 30' 60 || fail "the flight did not start: $(tail -3 "$work/kn.out")"
    xdotool key e
    await '$12 >= 95' 60 || fail "the rotor did not come up: $(tail -1 "$trace")"
}
