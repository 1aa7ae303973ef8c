// The engine's colour tables: the shade tables of the world's shade file (the
// palette mapped to each light level) and the filter tables of the main MDF
// (row c: what a shaded polygon of colour c makes of each background colour;
// row 3 darkens under shadows). Both live until the program ends.
#pragma once

#include <cstdint>

class BaseFile;
class MDF;

class ShadeTables {
public:
    ShadeTables() = default;
    ~ShadeTables();
    ShadeTables(const ShadeTables&) = delete;
    ShadeTables& operator=(const ShadeTables&) = delete;

    // A 32-bit count (its low byte is the table count n), then n tables of
    // 256 bytes. A file too short for its tables, or one with no table, is a
    // set-up error naming the file.
    void Load(BaseFile& file);
    const uint8_t* Table(int32_t i) const { return tables + i * 256; }

    uint8_t* tables = nullptr;
    int32_t count = 0;
    uint8_t shift = 0;
};

class FilterTables {
public:
    static constexpr int32_t kRequiredRows = 256;

    FilterTables() = default;
    ~FilterTables();
    FilterTables(const FilterTables&) = delete;
    FilterTables& operator=(const FilterTables&) = delete;

    // The chunk: a 32-bit count, then count rows of 256 bytes. Fewer than 256
    // rows is a set-up error naming the MDF, as every colour may index a row.
    void Load(MDF* mdf, const char* chunkName);
    const uint8_t* Row(int32_t c) const { return tables + c * 256; }

    int32_t count = 0;
    uint8_t* tables = nullptr;
};

extern ShadeTables shade_tables;
extern FilterTables filter_tables;

// The chunk of the main MDF that holds the filter tables.
constexpr const char kFilterChunk[] = "VFXFILTR";
// The filter row the shadows darken through.
constexpr int32_t kShadowFilterRow = 3;

// 256 bytes mapping every colour to itself: the table a polygon uses where no
// shade, haze or object table applies.
const uint8_t* IdentityColourTable();
