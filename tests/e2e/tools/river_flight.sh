#!/bin/bash
# A flight low along the river where its course runs along the ground
# blocks' edges (y 25-35 km): a copy of the demo tree whose MISSION puts the
# player beside the river, engines running, its route's waypoints on the
# river's course; lifted off and given to the autopilot (100 ft, 110 knots).
# Every EVERY-th frame is saved in OUT/frames (BMP) with the trace in
# OUT/trace; look at them. KEYS: more input lines (e.g. 'frame 400 key tap
# F8' for the chase view).
# Usage: [KEYS=...] river_flight.sh <bin-dir> <out-dir> [MISSION [WIDTHxHEIGHT [EVERY]]]
set -eu
bin=$1 out=$2 mission=${3:-CAMP001} size=${4:-320x240} every=${5:-20}
rm -rf "$out"
mkdir -p "$out/frames"
"$bin/mkworld" "$out/tree" > /dev/null
sed -i "s/^XResVideoMode=.*/XResVideoMode=${size%x*}/; s/^YResVideoMode=.*/YResVideoMode=${size#*x}/" \
    "$out/tree/bin/zq.ini"
python3 - "$(find "$out/tree" -iname "$mission.IFF" | head -1)" << 'Q'
import struct, sys
path = sys.argv[1]
b = bytearray(open(path, "rb").read())
# The player on the land west of the river, facing north.
for chunk in (b"PLYA", b"PLYL"):
    at = b.index(chunk) + 9   # type, then x y z and heading
    assert struct.unpack_from("<iii", b, at)[2] == -1
    struct.pack_into("<iiii", b, at, 31600 * 128, 24800 * 128, -1, 0)
at = b.index(b"THEATRE\0", b.index(b"GMST")) + 8   # the engines' flag
b[at] = 1
# The route's waypoints (type, x, y, z, a name) on the course's middle.
course = [(31600, 24800), (31973, 27000), (31700, 30600), (31850, 33500), (32094, 35000)]
imsn = b.index(b"IMSN")
names = [b"PAD", b"LINE", b"TARGET", b"HOME"] if b"LINE\0" in b[imsn:] else \
        [b"PAD", b"IP", b"TARGET", b"EGRESS", b"HOME"]
for i, name in enumerate(names):
    at = b.index(b"\0" * 4 + name + b"\0", imsn) + 4 - 13
    struct.pack_into("<ii", b, at + 1, course[i][0] * 128, course[i][1] * 128)
open(path, "wb").write(bytes(b))
Q
printf '%s\n' 'frame 100 key down LCtrl' '+1 key tap 9' '+1 key up LCtrl' 'frame 300 key down LShift' \
    '+1 key tap A' '+1 key up LShift' ${KEYS:+"$KEYS"} 'frame 4500 quit' > "$out/river.kin"
KN_HOST=headless KN_INPUT="$out/river.kin" KN_TRACE="$out/trace" KN_FRAMES="$out/frames" KN_FRAME_EVERY="$every" \
    timeout 600 "$bin/kn" --tree "$out/tree" --mission "$mission" > "$out/kn.out" 2>&1 || true
tail -3 "$out/kn.out"
awk 'NR % 200 == 1 { printf "frame %s time %s at %.0f,%.0f m agl %.0f m view %s\n", $1, $2, $3 / 128, $4 / 128, $36 / 128, $15 }' \
    "$out/trace"
