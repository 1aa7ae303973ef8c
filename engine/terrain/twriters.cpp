/*
 * Turns the callbacks of a TerrainSpec into named chunks of bytes. TerrainChunks emits the grid of
 * block names, then samples the ground of each block at four detail levels and derives the four
 * meshes and the height field from those samples; the class field comes from the attribute
 * callback alone. Meshes and height field share the same quantised grids, so a change to the
 * sampling moves them together.
 */
#include "engine/terrain/twriters.h"

#include <algorithm>
#include <cmath>

namespace {

// Two base-26 letters, the high one first: 1 gives "AB" and 27 gives "BB". At 676 the letters
// start again at "AA", so columns and rows must stay below that for names to be distinct.
std::string Pair(int32_t v) {
    return {static_cast<char>('A' + v / 26 % 26), static_cast<char>('A' + v % 26)};
}

// Heights of a level's vertex grid (n + 1 per side), row-major.
using Grid = std::vector<int32_t>;

// The surface of a grid of n quads per side at fractional vertex position
// (fr, fc), each cell split along its (0, 0)-(1, 1) diagonal as the height
// fields and the meshes split it.
double Surface(const Grid& g, int32_t n, double fr, double fc) {
    const int32_t side = n + 1;
    // The cell index stops at n - 1 so that the far edge belongs to the last cell: with n = 8, fr
    // = 8 gives r = 7 and ty = 1 instead of a row past the grid.
    const int32_t r = std::min(static_cast<int32_t>(fr), n - 1), c = std::min(static_cast<int32_t>(fc), n - 1);
    const double ty = fr - r, tx = fc - c;
    const double h00 = g[r * side + c], h10 = g[r * side + c + 1];
    const double h01 = g[(r + 1) * side + c], h11 = g[(r + 1) * side + c + 1];
    // Each triangle is a plane through its three corners. On the diagonal both formulas give h00 +
    // tx * (h11 - h00), so the surface has no step there.
    if (ty < tx) return h00 + tx * (h10 - h00) + ty * (h11 - h10);
    return h00 + tx * (h11 - h01) + ty * (h01 - h00);
}

}  // namespace

std::string TerrainBlockId(int32_t column, int32_t row) { return "M__0" + Pair(column) + Pair(row); }

// The id needs at least four characters, as two are replaced in place: "M__0AAAB" becomes
// "H__0AAAB".
std::string HeightFieldName(const std::string& id) {
    std::string s = id;
    s[0] = 'H';
    s[3] = '0';
    return s;
}

std::string ClassFieldName(const std::string& id) {
    std::string s = id;
    s[0] = 'Y';
    s[3] = '0';
    return s;
}

// Level 0 gives the block id back; level 2 of "M__0AAAB" is "M__2AAAB".
std::string MeshChunkName(const std::string& id, int32_t level) {
    std::string s = id;
    s[3] = static_cast<char>('0' + level);
    return s;
}

ChunkData GridChunk(int16_t width, int16_t height, uint32_t extentX, uint32_t extentY,
                    const std::vector<std::string>& ids) {
    ChunkData d;
    d.U16(static_cast<uint16_t>(width)).U16(static_cast<uint16_t>(height)).U32(extentX).U32(extentY).U32(0).U32(0);
    for (const std::string& id : ids) {
        std::string name = id;
        // Padding with spaces or cutting to 8 keeps the entries at a fixed stride.
        name.resize(8, ' ');
        d.Raw(name.data(), 8);
    }
    return d;
}

ChunkData HeightFieldChunk(uint16_t size, const std::vector<uint16_t>& raw) {
    ChunkData d;
    // The limits start reversed so that the first sample sets both; an empty list writes 0xFFFF
    // and 0.
    uint16_t lo = 0xFFFF, hi = 0;
    for (uint16_t v : raw) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    d.U16(size).U16(lo).U16(hi);
    for (uint16_t v : raw) d.U16(v);
    return d;
}

ChunkData MeshChunk(uint8_t level, uint8_t heightShift, const std::vector<uint8_t>& heights,
                    const std::vector<int16_t>& deltas, int16_t u0, int16_t v0, int16_t uvStep,
                    const std::string& texture) {
    ChunkData d;
    d.U8(level).U8(heightShift).Raw(heights.data(), heights.size());
    // The cast keeps the two's-complement bits: -16 is written as 0xFFF0.
    for (int16_t v : deltas) d.U16(static_cast<uint16_t>(v));
    d.U16(static_cast<uint16_t>(u0)).U16(static_cast<uint16_t>(v0)).U16(static_cast<uint16_t>(uvStep));
    std::string name = texture;
    name.resize(8, ' ');
    d.Raw(name.data(), 8);
    return d;
}

int32_t TerrainQuantisedHeight(const TerrainSpec& spec, int64_t x, int64_t y) {
    const int32_t top = 255 << spec.height_shift;
    // Adding 8 before clearing the low four bits rounds to the nearest 16, halves upward: 23 gives
    // 16 and 24 gives 32.
    const int32_t h = (spec.ground(x, y) + 8) & ~15;
    // The floor of 64 keeps the height field's subtraction of 64 from going below zero.
    return std::clamp(h, 64, top & ~15);
}

void AddTerrain(MdfWriter& mdf, const TerrainSpec& spec) {
    for (const NamedChunk& c : TerrainChunks(spec)) mdf.Add(c.name, c.data);
}

std::vector<NamedChunk> TerrainChunks(const TerrainSpec& spec) {
    std::vector<NamedChunk> mdf;
    const int64_t block = int64_t{1} << spec.shift;
    std::vector<std::string> ids;
    for (int32_t r = 0; r < spec.height; ++r)
        for (int32_t c = 0; c < spec.width; ++c) ids.push_back(TerrainBlockId(c, r));
    mdf.push_back({"TMAPGRN_", GridChunk(static_cast<int16_t>(spec.width), static_cast<int16_t>(spec.height),
                                         static_cast<uint32_t>(spec.width * block),
                                         static_cast<uint32_t>(spec.height * block), ids)
                                   .Bytes()});
    for (int32_t row = 0; row < spec.height; ++row)
        for (int32_t col = 0; col < spec.width; ++col) {
            const std::string id = TerrainBlockId(col, row);
            const int64_t x0 = col * block, y0 = row * block;
            // The full-detail shape of every level: the height function at its vertices.
            Grid fine[4];
            // All four grids are filled before any mesh is made, because level L reads grid L + 1.
            // Neighbouring blocks sample the same world points along their common edge, so their
            // heights meet.
            for (int32_t L = 0; L < 4; ++L) {
                const int32_t n = 8 >> L, side = n + 1;
                fine[L].resize(static_cast<size_t>(side) * side);
                for (int32_t r = 0; r < side; ++r)
                    for (int32_t c = 0; c < side; ++c)
                        fine[L][r * side + c] = TerrainQuantisedHeight(spec, x0 + c * block / n, y0 + r * block / n);
            }
            const std::string texture = spec.texture(col, row);
            for (int32_t L = 0; L < 4; ++L) {
                const int32_t n = 8 >> L, side = n + 1;
                std::vector<uint8_t> bytes;
                std::vector<int16_t> deltas;
                for (int32_t r = 0; r < side; ++r)
                    for (int32_t c = 0; c < side; ++c) {
                        // The stored shape is the next coarser level's; the last level is its own.
                        const double coarse = L == 3 ? fine[L][r * side + c] : Surface(fine[L + 1], n / 2, r / 2.0, c / 2.0);
                        // With height_shift 7, a coarse height of 1008 is 7.875 steps and is
                        // stored as 8, that is 1024; if the level's own height is also 1008, the
                        // delta is -16. The delta thus absorbs the rounding as well as the change
                        // of shape.
                        const int32_t b = std::clamp(static_cast<int32_t>(std::lround(coarse / (1 << spec.height_shift))), 0, 255);
                        bytes.push_back(static_cast<uint8_t>(b));
                        deltas.push_back(static_cast<int16_t>(fine[L][r * side + c] - (b << spec.height_shift)));
                    }
                mdf.push_back({MeshChunkName(id, L),
                               MeshChunk(static_cast<uint8_t>(L), static_cast<uint8_t>(spec.height_shift), bytes, deltas,
                                         0, 256, static_cast<int16_t>(256 / n), texture)
                                   .Bytes()});
            }
            // Height field: the full-detail mesh surface, less the 64 the reader adds.
            const int32_t size = spec.field_size;
            std::vector<uint16_t> raw;
            for (int32_t r = 0; r < size; ++r)
                for (int32_t c = 0; c < size; ++c) {
                    // Spreads size samples over the 8 quads, both edges included: with size 17,
                    // sample 3 lies at vertex position 1.5. The size must be above 1, as size - 1
                    // divides.
                    const double h = Surface(fine[0], 8, r * 8.0 / (size - 1), c * 8.0 / (size - 1));
                    raw.push_back(static_cast<uint16_t>(std::clamp<long>(std::lround(h) - 64, 0, 65535)));
                }
            mdf.push_back({HeightFieldName(id), HeightFieldChunk(static_cast<uint16_t>(size), raw).Bytes()});
            std::vector<uint8_t> cells;
            // 16 by 16 cells, each sampled at its centre: with shift 17 a cell is 8192 wide and
            // the first centre lies 4096 from the block's corner.
            for (int32_t r = 0; r < 16; ++r)
                for (int32_t c = 0; c < 16; ++c)
                    cells.push_back(spec.attribute(x0 + (2 * c + 1) * block / 32, y0 + (2 * r + 1) * block / 32));
            mdf.push_back({ClassFieldName(id), cells});
        }
    return mdf;
}
