# Sourced by the end-to-end scripts: demo_tree DEST writes a fresh demo tree
# to DEST with $bin/mkworld (its output in $work/mkworld.txt), or copies the
# one that the run's e2e.setup test wrote (in KN_E2E_SETUP, which CTest sets)
# when that one is newer than $bin/mkworld: mkworld writes the same tree
# wherever and whenever it runs, and a copy takes a fraction of a second where
# mkworld takes seconds (many more under the sanitizers) in each of some 40
# scripts.
demo_tree() {
    local dest=$1 shared=${KN_E2E_SETUP:-}
    if [ -n "$shared" ] && [ -f "$shared/written" ] && [ "$shared/written" -nt "$bin/mkworld" ] &&
        cp -a "$shared/demo" "$dest" 2> "$work/mkworld.txt"; then
        return 0
    fi
    rm -rf "$dest"
    "$bin/mkworld" "$dest" > "$work/mkworld.txt" 2>&1 || { echo "mkworld failed: $(cat "$work/mkworld.txt")"; exit 1; }
}
