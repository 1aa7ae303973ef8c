// The sky's data: the panoramic sky images sky1.raw.. in bin (one per sky
// palette, drawn in the palette's sixteen sky colours and the greys) and the
// haze band's texture in the engine's resource file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/oa/iff/writers.h"

namespace mkworld {

// 1280 x 320 palette indices: a gradient from the zenith to the horizon,
// clouds, a haze near the horizon and haze below it; columns 1024-1279
// repeat 0-255.
std::vector<uint8_t> DrawSkyImage(int sky);
// The haze band: 32 x 32 texels, every row the same gradient, column 0 at the
// band's foot and column 31 at its top.
std::vector<uint8_t> HazeBandTexels();
void AddSkyChunks(MdfWriter& mdf);

// The flat sky: the colour above the horizon and the haze colour below it.
constexpr uint8_t kFlatSkyColour = 230;
constexpr uint8_t kFlatHazeColour = 224;

}  // namespace mkworld
