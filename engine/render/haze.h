// Haze and dither tables: the colour translation table chosen per polygon by
// depth, and the texel offsets of the dithering magnifier.
#pragma once

#include <cstdint>

class MDF;

// Colour translation tables, one 256-byte table per band of depth, aligned to
// 256 so a span renderer forms a translated colour as (table | index).
class ColorTranslationTables {
public:
    // Reads [Haze] NumHazeTables, MaxHazeDistance and HazeChunkBase from the
    // engine .ini and table i from the chunk named by the base with its 7th
    // and 8th characters set to i in two decimal digits.
    ColorTranslationTables(const char* iniFile, MDF* mdf);
    virtual ~ColorTranslationTables();
    ColorTranslationTables(const ColorTranslationTables&) = delete;
    ColorTranslationTables& operator=(const ColorTranslationTables&) = delete;

    // The table of a polygon's depth key: the last table from (count - 1) *
    // step outwards, one table less for each step nearer, table 0 below step.
    // (Inline: every terrain polygon looks its table up.)
    const uint8_t* TableForDepth(int32_t depth) const { return Table(IndexForDepth(depth)); }
    int32_t IndexForDepth(int32_t depth) const {
        if (step == 0 || count < 1) return 0;
        // A negative step (a negative distance) leaves every limit at or below 0:
        // the last table throughout.
        if (step < 0) return count - 1;
        // Table count - 1 - k for the fewest k steps of (k + 1) x step that reach
        // from the depth out to the distance; every limit of the first count - 1
        // steps is above 0, as the distance is at least count x step.
        const int64_t short_of = int64_t{max_distance} - depth;
        const int64_t k = short_of > 0 ? (short_of - 1) / step : 0;
        return k >= count - 1 ? 0 : static_cast<int32_t>(count - 1 - k);
    }
    uint8_t* Table(int32_t i) const { return tables + i * 256; }
    void SetMaxDistance(int32_t distance);

    int32_t count = 0;
    uint8_t* raw = nullptr;
    uint8_t* tables = nullptr;
    int32_t on = 1;
    int32_t max_distance = 0;
    int32_t step = 0;
};

using HazeTables = ColorTranslationTables;

// Chunk names can number 100 tables at most (two digits).
constexpr int32_t kMaxHazeTables = 100;

// Dither tables: count tables of 16 texel offsets, 64-byte aligned.
class DitherTables {
public:
    DitherTables() = default;
    ~DitherTables();
    DitherTables(const DitherTables&) = delete;
    DitherTables& operator=(const DitherTables&) = delete;

    // Reads the chunk (a count byte, then count tables of 16 signed 16-bit
    // little-endian offsets) and fills DitherIndexTable.
    void Load(MDF* mdf, const char* chunkName);
    int32_t* Table(int32_t i) const { return tables + i * 16; }

    int32_t count = 0;
    uint8_t* raw = nullptr;
    int32_t* tables = nullptr;
};

// The renderer designates one table per texel position (u & 3, v & 3).
constexpr int32_t kMinDitherTables = 16;

// Entry [j][i]: the address, divided by 64, of dither table (j & 3) * 4 + (i & 3).
// Entries are pointer-wide, as addresses over 64 need more than 32 bits here.
extern uintptr_t DitherIndexTable[4][256];

inline const int32_t* DitherTableFromEntry(uintptr_t entry) {
    return reinterpret_cast<const int32_t*>(entry * 64);
}

// The offset the dithering magnifier adds to the texel address of a pixel at
// texel (u, v) with 16-bit fractions (fu, fv).
inline int32_t DitherOffset(uint32_t u, uint32_t v, uint32_t fu, uint32_t fv) {
    const int32_t* t = DitherTableFromEntry(DitherIndexTable[v & 3][u & 255]);
    return t[4 * ((fv >> 14) & 3) + ((fu >> 14) & 3)];
}
