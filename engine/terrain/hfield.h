// Height fields: per block a square grid of heights loaded from the MDF on
// demand, at a resolution chosen by the height-field level, answering ground
// height by interpolation over the two triangles of each cell.
//
// Chunk (little-endian): u16 samples per side (2^m + 1), u16 stored low and
// high heights (superseded by the loaded samples), then side * side u16
// samples, row-major (row = y). A loaded sample is (raw << Scale) + 64.
#pragma once

#include <cstdint>

class MDF;

class HField {
public:
    // A record for the chunk, loaded at once.
    static HField* Create(const char* chunkName);
    // Unloads (when loaded) and frees the record.
    static void Destroy(HField* field);

    // Loads, or reloads at the current level.
    void Load();
    void Unload();
    // Height at block-local world coordinates 0 .. hf_width.
    int32_t Height(int32_t wx, int32_t wy);
    // The sample at row r, column c of the loaded grid.
    int32_t Sample(int32_t r, int32_t c) const { return samples[r * samples_per_side + c]; }

    int32_t samples_per_side = 0;
    int32_t level_log2 = 0;
    int32_t num_samples = 0;
    int32_t spacing = 0;
    int32_t spacing_log2 = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    int32_t* samples = nullptr;
    int32_t last_used = 0;
    char name[9] = {};
    int32_t loaded = 0;

    // Module set-up: the MDF of the chunks and the block edge in world units.
    static void Setup(MDF* mdf, int32_t blockSize);
    // [HField] Scale and LOSFudge of the engine .ini.
    static void ReadSettings(const char* iniFile);
    // Unloads every loaded field; the records stay with their blocks.
    static void ReleaseAll();
    // Sets the level (0..3), unloading every field when it changes.
    static void SetDetail(int32_t level);
    static int32_t Detail();
    static int32_t Scale();
    static int32_t LOSFudge();
    static void SetLOSFudge(int32_t fudge);
    static int32_t Width();
    static int32_t LoadedCount();
};

// Class fields: per block 16 x 16 attribute bytes (chunk of 256 bytes,
// sample (x, y) at x + (y << 4)); the game reads the two low bits as the
// terrain class.
class TField {
public:
    static TField* Create(const char* chunkName);
    static void Destroy(TField* field);
    void Load();
    // Attribute of the sample holding block-local (wx, wy).
    uint8_t Attribute(int32_t wx, int32_t wy);

    int32_t samples_per_row = 16;
    int32_t width_log2 = 4;
    int32_t num_samples = 256;
    int32_t sample_width = 0;
    int32_t sample_width_log2 = 0;
    uint8_t* data = nullptr;
    int32_t last_used = 0;
    char name[9] = {};
    int32_t loaded = 0;

    static void Setup(MDF* mdf, int32_t blockSize);
    static int32_t LoadedCount();
};
