# Sourced by the window tests: start_xvfb starts a virtual X server on a
# display number nobody uses, sets display and xpid (the caller's clean-up
# kills it), and skips the test (the caller's skip) when it does not come up.
# Its output goes to $work/xvfb.txt.
start_xvfb() {
    local n
    display=
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
    done
    [ -n "$display" ] || skip "no free X display number"
    Xvfb "$display" -screen 0 800x600x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
    xpid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X${display#:}" ] || skip "Xvfb did not start: $(cat "$work/xvfb.txt")"
}
