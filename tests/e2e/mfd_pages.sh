#!/bin/bash
# Sanitizer build: not run (every page it shows is drawn under the sanitizers by the MFD unit tests
# and by mfd_text.sh).
# The cockpit's two MFDs in flight on the demo mission, headless at 320x240:
# in the cockpit view the left MFD shows the weapons page and the right one
# the TSD; the page keys step them (left to ASE, right to the engine page);
# the left MFD's previous-page key brings up the TADS page, whose picture is
# the sight camera's view of the world and changes when the sight zooms in.
# Each page is told by its own words (title, fuel line, sensor name) found in
# its MFD in the tiny font; the engine page's two staggered rows of values
# and its fuel line stand apart. That run flies the radar variant; the basic model,
# which has no fire-control radar, pages each MFD through the system, TADS and
# weapons pages only (the right MFD leaves its TSD for the system page).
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
    --variant radar > "$work/kn.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "kn exited with $rc: $(cat "$work/kn.out")"
f() { printf "%s/frames/frame%06d.bmp" "$work" "$1"; }
font="$work/demo/data/fonts/tinyfont.fnt"
has() {   # has FRAME X Y TEXT: the text is on the MFD at (x, y)
    [ "$(python3 "$(dirname "$0")/tools/findtext.py" "$(f "$1")" "$font" "$4" \
        $(($2 - 8)) $(($3 - 8)) $(($2 + 79)) $(($3 + 79)))" != none ]
}
title() {   # title FRAME X Y: the page title at the title position (8, 2) of the MFD at (x, y), or "none"
    local t
    for t in SYS TADS WPN ASE RAD TSD; do
        [ "$(python3 "$(dirname "$0")/tools/findtext.py" "$(f "$1")" "$font" $t \
            $(($2 + 2)) $3 $(($2 + 23)) $(($3 + 9)))" != none ] && { echo $t; return; }
    done
    has "$1" "$2" "$3" "FUEL:" && { echo engine; return; }
    echo none
}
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
        # Each engine bar's name over it.
        for t in Q1 Q2 N1 NR N2 T1 T2; do
            [ "$(python3 "$(dirname "$0")/tools/findtext.py" "$(f $n)" "$font" $t $right $top \
                $((right + 71)) $((top + 20)))" != none ] || fail "the engine page in frame $n has no label $t"
        done
        # Below the bars' foot (the lowest row drawn across in the dim
        # green) the two staggered rows of values and the fuel line: three
        # bands of text five rows high, each with a blank row above it, so
        # no value touches a bar's foot or a value of the other row.
        bands=$(python3 - "$(f $n)" $right $top "$(dirname "$0")/tools" << 'P'
import sys
sys.path.insert(0, sys.argv[4])
from bmpframe import rows
image = rows(sys.argv[1])
x0, y0 = int(sys.argv[2]), int(sys.argv[3])
def at(x, y): return image[y][x]
foot = max((y for y in range(36, 72) if sum(at(x0 + x, y0 + y) == 249 for x in range(72)) >= 40), default=None)
if foot is None:
    print("no foot line")
    sys.exit()
ink = "".join("#" if any(at(x0 + x, y0 + y) for x in range(72)) else "." for y in range(foot + 1, 72))
print(" ".join(str(len(b)) for b in ink.split(".") if b), "from a" + (" blank" if ink[0] == "." else "n inked"),
      "row under the foot")
P
)
        [ "$bands" = "5 5 5 from a blank row under the foot" ] ||
            fail "frame $n: under the engine bars' foot the values and the fuel line stand in bands of $bands"
    done
    # For the first seconds the pointer stands at the first MFD's top-left
    # corner (three pixels in), beside the page title, which still reads.
    for n in 38 57; do
        white=$(python3 - "$(f $n)" $((left + 3)) $((top + 3)) "$(dirname "$0")/tools" << 'P'
import sys
sys.path.insert(0, sys.argv[4])
from bmpframe import frame
_, _, image, pal = frame(sys.argv[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
def rgb(px, py):
    return pal[image[py][px]]
print(sum(1 for py in range(y - 7, y + 8) for px in range(x - 7, x + 8) if min(rgb(px, py)) >= 240))
P
)
        [ "$white" -ge 3 ] || fail "frame $n: no pointer at the first MFD's corner ($white white pixels)"
    done
    [ "$(title 38 $left $top)" = ASE ] || fail "frame 38: the pointer covers the ASE page's title"
    [ "$(title 57 $left $top)" = TADS ] || fail "frame 57: the pointer covers the TADS page's title"
fi

# The basic model, once the pointer has gone from the first MFD's corner
# (about 3 s after the start): the left page key four times, the right one
# twice.
cat > "$work/basic.kin" <<'K'
frame 5 key tap F1
frame 96 key tap 0x33
frame 97 key tap 0x34
frame 115 key tap 0x33
frame 116 key tap 0x34
frame 134 key tap 0x33
frame 153 key tap 0x33
frame 172 quit
K
rm -rf "$work/frames" && mkdir -p "$work/frames"
KN_INPUT="$work/basic.kin" KN_FRAMES="$work/frames" KN_FRAME_EVERY=19 "$bin/kn" --tree "$work/demo" \
    > "$work/basic.out" 2>&1
rc=$?
[ "$rc" = 4 ] || fail "the basic model's run exited with $rc: $(cat "$work/basic.out")"
got=""
for n in 95 114 133 152 171; do
    [ -f "$(f $n)" ] || { fail "basic model: frame $n was not dumped"; continue; }
    got="$got $(title $n $left $top)/$(title $n $right $top)"
done
echo "basic model, left/right pages:$got"
[ "$got" = " WPN/TSD SYS/SYS TADS/TADS WPN/TADS SYS/TADS" ] ||
    fail "the basic model's page keys step the MFDs through$got, not WPN/TSD SYS/SYS TADS/TADS WPN/TADS SYS/TADS"
[ ! -s "$work/demo/bin/kestrin.err" ] || fail "the engine logged: $(cat "$work/demo/bin/kestrin.err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "mfd pages: all passed"
