#!/bin/bash
# The cockpit's two MFDs in flight on the demo mission, headless at 320x240:
# in the cockpit view the left MFD shows the weapons page and the right one
# the TSD; the page keys step them (left to ASE, right to the engine page);
# the left MFD's previous-page key brings up the TADS page, whose picture is
# the sight camera's view of the world and changes when the sight zooms in.
# Each page is told by its own words (title, fuel line, sensor name) found in
# its MFD in the tiny font.
# Usage: mfd_pages.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" mfd

# Prints, for the 72 x 72 MFD at (x, y) of a dumped 8-bit frame: the number
# of pixels in the display greens, the number of distinct colours and a
# checksum of the pixels.
mfd() { python3 "$(dirname "$0")/tools/bmparea.py" "$1" "$2" "$3" $(($2 + 71)) $(($3 + 71)); }

left=16 right=232 top=167
cat > "$work/pages.kin" <<'K'
frame 5 key tap F1
frame 20 key tap 0x33
frame 21 key tap 0x34
frame 40 key down LShift
frame 41 key tap 0x33
frame 42 key tap 0x33
frame 43 key up LShift
frame 44 key tap 0x2F
frame 60 key tap 0xE049
frame 61 key tap 0xE049
frame 62 key tap 0xE049
frame 80 quit
K
mkdir -p "$work/frames"
KN_INPUT="$work/pages.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=19 "$bin/kn" --tree "$work/demo" \
    > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "kn exited with $rc: $(cat "$work/kn.out")"
f() { echo "$work/frames/frame0000$1.bmp"; }
for n in 19 38 57 76; do [ -f "$(f $n)" ] || fail "frame $n was not dumped"; done
if [ "$failures" -eq 0 ]; then
    read -r wpnInk _ wpnSum <<< "$(mfd "$(f 19)" $left $top)"
    read -r tsdInk _ tsdSum <<< "$(mfd "$(f 19)" $right $top)"
    read -r aseInk _ aseSum <<< "$(mfd "$(f 38)" $left $top)"
    read -r engInk _ engSum <<< "$(mfd "$(f 38)" $right $top)"
    read -r tadsInk tadsColours tadsSum <<< "$(mfd "$(f 57)" $left $top)"
    read -r _ _ zoomSum <<< "$(mfd "$(f 76)" $left $top)"
    echo "green pixels: WPN $wpnInk TSD $tsdInk ASE $aseInk engine $engInk TADS $tadsInk ($tadsColours colours)"
    [ "$wpnInk" -ge 100 ] || fail "the weapons page shows $wpnInk green pixels"
    [ "$tsdInk" -ge 100 ] || fail "the TSD shows $tsdInk green pixels"
    [ "$aseInk" -ge 50 ] || fail "the ASE page shows $aseInk green pixels"
    [ "$engInk" -ge 100 ] || fail "the engine page shows $engInk green pixels"
    [ "$wpnSum" != "$aseSum" ] || fail "the left page key did not change the left MFD"
    [ "$tsdSum" != "$engSum" ] || fail "the right page key did not change the right MFD"
    # The sight's picture: the world recoloured into the display greens,
    # filling most of the MFD.
    [ "$tadsInk" -ge 3000 ] || fail "the TADS page shows $tadsInk green pixels"
    [ "$tadsColours" -ge 3 ] || fail "the TADS picture has $tadsColours colours"
    [ "$tadsSum" != "$zoomSum" ] || fail "zooming in did not change the TADS picture"

    # Each page's own words in its MFD (searched for in the MFD and a margin
    # round it, so a small move of the layout still finds them) and not
    # another page's title.
    font="$work/demo/data/fonts/tinyfont.fnt"
    has() {   # has FRAME X Y TEXT: the text is on the MFD at (x, y)
        [ "$(python3 "$(dirname "$0")/tools/findtext.py" "$(f "$1")" "$font" "$4" \
            $(($2 - 8)) $(($3 - 8)) $(($2 + 79)) $(($3 + 79)))" != none ]
    }
    expect() {   # expect FRAME X Y PAGE SHOWN... NOT-SHOWN...
        local n=$1 x=$2 y=$3 page=$4
        shift 4
        local want=1 t
        for t in "$@"; do
            if [ "$t" = "--not" ]; then want=0; continue; fi
            if has "$n" "$x" "$y" "$t"; then
                [ $want = 1 ] || fail "the $page page shows \"$t\""
            else
                [ $want = 0 ] || fail "the $page page does not show \"$t\""
            fi
        done
    }
    for n in 57 76; do
        expect $n $right $top engine "FUEL:" --not TSD WPN ASE SYS
        tadsWords=0
        for t in DTV DVO FLIR; do has $n $left $top $t && tadsWords=$((tadsWords + 1)); done
        [ "$tadsWords" -ge 1 ] || fail "the TADS page in frame $n shows no sensor name"
        expect $n $left $top TADS --not WPN ASE TSD SYS "FUEL:"
    done
fi
[ ! -s "$work/demo/bin/kestrin.err" ] || fail "the engine logged: $(cat "$work/demo/bin/kestrin.err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mfd pages: all passed"
