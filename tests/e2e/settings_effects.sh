#!/bin/bash
# Sanitizer build: not run (the palette and key-map code it reaches runs under the sanitizers in
# dusk_light.sh, navmap.sh and options_screen.sh).
# Settings a player changes, each seen where the player sees it, headless on
# the demo tree:
# - brightness (GammaCorrection): the first frame of CAMP001 at 8 is brighter
#   than at 0; after a visit to the map (Shift+M, Esc) the flight comes back
#   at the same brightness; in CAMP003's dusk the first frame already shows
#   the mission's starting light, and the Brighter key during the fade gives
#   the palette a run started one step brighter shows (corrected once);
# - detailed helicopters: from the chase view (640 x 480) the player's
#   helicopter on its pad shows its stores only with the switch on, every
#   pixel the switch changes on the helicopter; a Hellfire fired from the pad
#   (lock-on after launch) leaves its rail empty;
# - key maps: the options screen loads the demo's left-handed map, whose
#   pedal keys then turn the helicopter, and names it in both settings files;
#   a map number without a file changes neither file.
# Usage: settings_effects.sh <bin-dir> <source-dir>
set -u
source "$(dirname "$0")/tools/headless.sh" "$1" settings
src=$(cd "$2" && pwd)
cp -r "$work/demo" "$work/clean"
tree="$work/demo/bin"

fresh() { rm -rf "$work/demo"; cp -r "$work/clean" "$work/demo"; }
# set <file> <key> <value>: a key of the tree's settings file
set_key() { sed -i "s/^$2=.*/$2=$3/" "$tree/$1"; grep -q "^$2=$3" "$tree/$1" || fail "$1 has no $2"; }
key() { grep -m1 "^$2=" "$tree/$1" | tr -d '\r' | cut -d= -f2; }

run() {   # run <name> <script> [kn options]: the exit code
    local name=$1 script=$2
    shift 2
    printf '%s' "$script" > "$work/$name.kin"
    rm -rf "$work/$name.f"
    mkdir -p "$work/$name.f"
    KN_INPUT="$work/$name.kin" KN_FRAMES="$work/$name.f" KN_FRAME_EVERY=1 KN_TRACE="$work/$name.trace" \
        timeout 120 "$bin/kn" --tree "$work/demo" "$@" > "$work/$name.out" 2>&1
    echo $?
}
expect_rc() { [ "$2" = 4 ] || fail "$1: kn exited with $2: $(tail -3 "$work/$1.out")"; }

# ---------------------------------------------------------------- brightness
fresh
expect_rc g0 "$(run g0 $'frame 30 quit\n')"
set_key zq.ini GammaCorrection 8
expect_rc g8 "$(run g8 $'frame 30 quit\n')"
expect_rc map "$(run map $'frame 20 key down LShift\n+1 key tap M\n+1 key up LShift\n+20 key tap Esc\n+40 quit\n')"
fresh
set_key zq.ini GammaCorrection 4
expect_rc dusk4 "$(run dusk4 $'frame 500 key tap F12\n+20 quit\n' --mission CAMP003 --variant radar)"
set_key zq.ini GammaCorrection 5
expect_rc dusk5 "$(run dusk5 $'frame 520 quit\n' --mission CAMP003 --variant radar)"

python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import glob, os, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame
bad = []

def frames(run):
    return sorted(glob.glob("%s/%s.f/*.bmp" % (work, run)))

def palette(path):
    return frame(path)[3]

def light(path):
    p = palette(path)
    # The world's colours (1..191), 6-bit levels scaled to 8 bits by the writer.
    return sum(sum(p[i]) for i in range(1, 192)) / 191.0

def first(run):
    # The flight's first picture: the frame the trace's first pass shows
    # (field 34); the frames before it are start-up's (splash, progress).
    try:
        shown = int(open("%s/%s.trace" % (work, run)).readline().split()[33])
    except (OSError, IndexError, ValueError):
        return None
    path = "%s/%s.f/frame%06d.bmp" % (work, run, shown)
    return path if os.path.exists(path) else None

def world(run):
    # The flight's frames are 320 x 240; the map's are 640 x 480.
    return [f for f in frames(run) if os.path.getsize(f) < 100000]

g0, g8 = first("g0"), first("g8")
if not g0 or not g8:
    bad.append("brightness: no frames saved")
else:
    print("brightness: first frame %.1f at 0, %.1f at 8" % (light(g0), light(g8)))
    if light(g8) <= light(g0) + 20:
        bad.append("brightness: the first frame at 8 is not brighter than at 0 (%.1f, %.1f)" % (light(g8), light(g0)))
m = world("map")
big = [f for f in frames("map") if os.path.getsize(f) >= 100000]
if not big:
    bad.append("map: the map was not shown")
elif len(m) < 3 or not g8:
    bad.append("map: no flight frames around the map")
else:
    after = [f for f in m if f > big[-1]]
    if not after:
        bad.append("map: no flight frame after the map")
    elif palette(after[-1]) != palette(g8):
        bad.append("map: after the map the brightness changed (%.1f, before %.1f)" % (light(after[-1]), light(g8)))

if not first("dusk4") or not first("dusk5"):
    bad.append("dusk: no frames saved")
else:
    # The dusk starts at darkness 10 of 31 and darkens a step every 20 s:
    # the first frame is as dark, give or take that step, as frame 510
    # (25 s, darkness 11), not in full daylight until the first step.
    name = "frame%06d.bmp" % 510
    a, b = "%s/dusk4.f/%s" % (work, name), "%s/dusk5.f/%s" % (work, name)
    if not (os.path.exists(a) and os.path.exists(b)):
        bad.append("dusk: frame 510 missing")
    elif light(first("dusk5")) > 1.15 * light(b):
        bad.append("dusk: the first frame shows %.1f, frame 510 %.1f: full daylight first" % (light(first("dusk5")), light(b)))
    # Brighter (F12) at frame 500 takes brightness 4 to 5: a few frames on
    # the palette is the one a run started at 5 shows.
    if not (os.path.exists(a) and os.path.exists(b)):
        pass
    elif palette(a) != palette(b):
        bad.append("dusk: Brighter during the fade gives %.1f, a run at that brightness %.1f" % (light(a), light(b)))
for b in bad: print("FAIL: " + b)
sys.exit(1 if bad else 0)
P


# ---------------------------------------------------------------- detailed helicopters
# F8: the chase view, behind the player's helicopter; M arms, and with the
# Hellfires' lock-on after launch (MissileMode 1) Enter fires one without a
# target. The frames compared come 2.5 s after the launch, the missile gone.
fresh
set_key zq.ini XResVideoMode 640
set_key zq.ini YResVideoMode 480
chase=$'frame 10 key tap F8\nframe 20 key tap M\nframe 30 key tap Enter\nframe 90 quit\n'
set_key zq.ini DetailedHelicopters 1
expect_rc det1 "$(run det1 "$chase")"
set_key zq.ini MissileMode 1
expect_rc fired "$(run fired "$chase")"
set_key zq.ini MissileMode 0
set_key zq.ini DetailedHelicopters 0
expect_rc det0 "$(run det0 "$chase")"
awk '$25 > 0 { n = 1 } END { exit !n }' "$work/fired.trace" || fail "detailed helicopters: no Hellfire left the pad"
awk '$25 > 0 { n = 1 } END { exit n }' "$work/det1.trace" || fail "detailed helicopters: a missile left without lock-on after launch"

python3 - "$work" "$(dirname "$0")/tools" << 'P' || failures=$((failures + 1))
import struct, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bmpframe import frame

def pixels(run, shown):
    return frame("%s/%s.f/frame%06d.bmp" % (work, run, shown))[:3]

def changed(a, b, box=None):
    w, h = len(a[0]), len(a)
    x0, y0, x1, y1 = box or (0, 0, w, h)
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if a[y][x] != b[y][x]]

# The last pass's picture (field 34 of the trace), the same in all three runs.
try:
    shown = int(open("%s/det1.trace" % work).read().split("\n")[-2].split()[33])
    w, h, on = pixels("det1", shown)
    _, _, off = pixels("det0", shown)
    _, _, fired = pixels("fired", shown)
except (OSError, IndexError, ValueError, struct.error) as e:
    print("FAIL: detailed helicopters: frames missing: %s" % e)
    sys.exit(1)
bad = []
if (w, h) != (640, 480):
    bad.append("the chase view is %d x %d, not 640 x 480" % (w, h))
# The helicopter stands in the middle of the view, below the horizon.
heli = (w // 2 - 60, h // 2 + 10, w // 2 + 60, h // 2 + 80)
stores = changed(on, off)
inside = changed(on, off, heli)
print("detailed helicopters: %d pixels of stores, %d of them on the helicopter" % (len(stores), len(inside)))
if len(inside) < 20:
    bad.append("the stores show in %d pixels of the helicopter with the switch on" % len(inside))
if len(stores) != len(inside):
    bad.append("the switch changed %d pixels off the helicopter" % (len(stores) - len(inside)))
# A fired Hellfire's rail: fewer store pixels than with every store aboard,
# but the rest of the rack and the other stores still there.
left = changed(fired, off, heli)
gone = changed(fired, on, heli)
print("detailed helicopters: %d pixels of stores after a Hellfire, %d changed" % (len(left), len(gone)))
if not gone or len(left) >= len(inside) or len(left) < len(inside) // 2:
    bad.append("after a Hellfire the stores show in %d pixels (%d changed), %d before" % (len(left), len(gone), len(inside)))
for b in bad: print("FAIL: detailed helicopters: " + b)
sys.exit(1 if bad else 0)
P

# ---------------------------------------------------------------- key maps
# Esc opens the options screen; KEYS (top page), LOAD KEY MAP (row 5) and
# a map (row n of the map page); the box that answers is closed with Enter;
# ACCEPT twice and once more to leave.
click() { printf 'wait mouse move %s %s\nwait mouse down left\nwait mouse up left\n' "$1" "$2"; }
load_map() {
    printf 'frame 5 key down Esc\n+1 key up Esc\n'
    click 320 232
    click 200 154
    click 200 $((104 + 10 * $1))
    printf 'wait key tap Enter\n'
    click 220 410
    click 220 410
    printf 'wait mouse move 220 410\nwait mouse down left\nframe 400 mouse up left\n'
}
# Map 2, compact: in the F2 view Shift + grey Left looks left (the camera
# turns); the standard map has nothing on it.
fresh
script="$(load_map 2)
frame 440 key tap F2
frame 450 key down LShift
+1 key down 0xE04B
+30 key up 0xE04B
+1 key up LShift
+10 quit
"
expect_rc km2 "$(run km2 "$script")"
for f in zq.ini tut.ini; do
    [ "$(key $f LoadKeyMap)" = 2 ] || fail "key map 2: $f LoadKeyMap is '$(key $f LoadKeyMap)'"
done
# The camera's heading (field 28 of the trace) over the last 40 passes.
turn=$(tail -40 "$work/km2.trace" | awk '{ h = $28; if (NR == 1 || h < lo) lo = h; if (NR == 1 || h > hi) hi = h } END { print hi - lo }')
awk -v t="${turn:-0}" 'BEGIN { exit !(t > 5) }' || fail "key map 2: Shift+Left did not turn the view (heading spread ${turn:-none})"
# Map 7 has no file: the box says so and neither settings file changes.
fresh
cp "$tree/zq.ini" "$work/zq.before"
cp "$tree/tut.ini" "$work/tut.before"
expect_rc km7 "$(run km7 "$(load_map 7)
frame 420 quit
")"
cmp -s "$work/zq.before" "$tree/zq.ini" || fail "key map 7 (no file): zq.ini changed: LoadKeyMap=$(key zq.ini LoadKeyMap)"
cmp -s "$work/tut.before" "$tree/tut.ini" || fail "key map 7 (no file): tut.ini changed: LoadKeyMap=$(key tut.ini LoadKeyMap)"

[ "$failures" = 0 ] || exit 1
echo "settings_effects: ok"
