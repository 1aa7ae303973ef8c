# Sourced by the window tests: start_xvfb starts a virtual X server on a
# display number nobody uses, sets display and xpid (the caller's clean-up
# kills it), and skips the test (the caller's skip) when it does not come up.
# Its output goes to $work/xvfb.txt.
# The server picks the number itself (-displayfd) and writes it once it takes
# connections: window tests run side by side, and a number chosen here from
# the free lock files could be taken by another test's server in between, so
# that two tests would share one server and one would lose it with the other.
start_xvfb() {
    display=
    : > "$work/display.txt"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display.txt" > "$work/xvfb.txt" 2>&1 &
    xpid=$!
    local n=
    for _ in $(seq 100); do
        # The number ends with a newline: a line read whole is the number.
        if [ "$(wc -l < "$work/display.txt")" -ge 1 ]; then
            n=$(head -1 "$work/display.txt")
            break
        fi
        kill -0 "$xpid" 2> /dev/null || break
        sleep 0.1
    done
    case $n in
        '' | *[!0-9]*) skip "Xvfb did not start: $(cat "$work/xvfb.txt")" ;;
    esac
    display=":$n"
}
