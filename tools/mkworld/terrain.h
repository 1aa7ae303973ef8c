// The engine's resource file and .ini, for the tests and the families that
// name their chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/demotex.h"

namespace mkworld {

constexpr const char* kHazeChunkBase = "CM_HAZ__";
constexpr const char* kDitherChunk = "DITHER01";

// The MDF file as a DOS path from bin.
std::string ResourceFileDosPath();
// The texture name of a ground class ("T__0GRAS"; the fourth character is
// the size class in the chunk names).
std::string GroundTextureKey(DemoGround g);
// The world palette with 8-bit components, as the engine's tables are built.
std::vector<uint8_t> WorldPalette8();

}  // namespace mkworld
