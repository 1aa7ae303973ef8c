// Writers of the terrain's chunks for the data builder and the tests: the map
// grid, and per block its height field, class field and the mesh chunks of
// the four detail levels, all drawn from one height function so that they
// agree: the fields' heights (raw + 64) equal the full-detail mesh heights at
// every shared point, and each level's stored heights are the next coarser
// level's shape, with morph deltas (multiples of 16) back to its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/oa/iff/writers.h"

struct TerrainSpec {
    int32_t width = 1, height = 1;   // blocks
    int32_t shift = 17;              // log2 of the block edge in world units
    int32_t field_size = 9;          // height-field samples per side: 8 * 2^k + 1
    int32_t height_shift = 7;        // mesh height bytes are heights >> this
    // Ground height in world units at a world point (kept to 64 .. 255 << height_shift).
    std::function<int32_t(int64_t x, int64_t y)> ground;
    // Attribute byte of the class-field cell whose centre is at a world point.
    std::function<uint8_t(int64_t x, int64_t y)> attribute;
    // Texture name (8 characters, fourth the size digit) of block (column, row).
    std::function<std::string(int32_t column, int32_t row)> texture;
};

// "M__0" and the column and row as letter pairs ("M__0AAAB": column 0, row 1).
std::string TerrainBlockId(int32_t column, int32_t row);
// The chunk names of a block's fields and of its mesh of level L.
std::string HeightFieldName(const std::string& id);
std::string ClassFieldName(const std::string& id);
std::string MeshChunkName(const std::string& id, int32_t level);

ChunkData GridChunk(int16_t width, int16_t height, uint32_t extentX, uint32_t extentY,
                    const std::vector<std::string>& ids);
ChunkData HeightFieldChunk(uint16_t size, const std::vector<uint16_t>& raw);
ChunkData MeshChunk(uint8_t level, uint8_t heightShift, const std::vector<uint8_t>& heights,
                    const std::vector<int16_t>& deltas, int16_t u0, int16_t v0, int16_t uvStep,
                    const std::string& texture);

// Ground height as the builder stores it: the height function at a world
// point rounded to a multiple of 16 and kept in range.
int32_t TerrainQuantisedHeight(const TerrainSpec& spec, int64_t x, int64_t y);

struct NamedChunk {
    std::string name;
    std::vector<uint8_t> data;
};
// "TMAPGRN_" and every block's chunks, in that order.
std::vector<NamedChunk> TerrainChunks(const TerrainSpec& spec);
void AddTerrain(MdfWriter& mdf, const TerrainSpec& spec);
