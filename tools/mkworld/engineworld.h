// The engine's world: the world file (light and view), the shade file and the
// filter tables of the main MDF, all drawn from the world palette.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/oa/iff/writers.h"

namespace mkworld {

// Light levels of the shade file (a power of two).
constexpr int kShadeLevels = 16;
// The sun: south-east and high. The vector points at it: a model face is
// lit by how far its outward normal turns towards it. Intensity 0..255.
constexpr int32_t kSunX = 40 * 64, kSunY = -50 * 64, kSunZ = 80 * 64;
constexpr uint8_t kSunIntensity = 255;

// The VFXFILTR chunk: 256 rows. Rows 0..2 are tints for the two-sided shaded
// polygons' colour cycling, row 3 darkens under shadows, every other row c
// paints colour c over any background.
ChunkData FilterTablesChunk(const uint8_t* palette8);
// The shade file: the count, then table k = the palette lit at level k of
// kShadeLevels (the last level is the palette itself).
std::vector<uint8_t> ShadeFileBytes(const uint8_t* palette8);
// FORM WRLD {PALT, LITE, VBUF}.
std::vector<uint8_t> WorldFileBytes();

}  // namespace mkworld
