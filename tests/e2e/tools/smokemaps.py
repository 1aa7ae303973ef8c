"""smokemaps.py MDF clear|grey: the demo's four smoke mappings in the tree's
.mdf made to leave the background (clear: what lies behind the smoke) or to
copy their greys (grey: which grey of a puff lies on top), so that a flight
in that tree is the same flight, with the same draws and frames, but for
the smoke's colours. Exits 1 unless it found all four."""
import struct
import sys

path, mode = sys.argv[1], sys.argv[2]
b = bytearray(open(path, "rb").read())
d = struct.unpack_from("<I", b, 8)[0]
done = 0
for i in range(struct.unpack_from("<H", b, d)[0]):
    if bytes(b[d + 2 + 12 * i: d + 9 + 12 * i]) == b"SMOKMAP":
        off = struct.unpack_from("<I", b, d + 10 + 12 * i)[0]
        # The kinds of greys 1..15: 1 leaves the background, 0 copies the grey.
        b[off + 1: off + 16] = bytes([1 if mode == "clear" else 0] * 15)
        done += 1
open(path, "wb").write(bytes(b))
sys.exit(0 if done == 4 else 1)
