// The bitmap types of the game's sprite effects (explosions, splashes, fire,
// smoke, debris, exhaust, sparks, dust, chaff, flares): animated frames drawn
// in code, written as chunks of the engine's resource file under the IDs the
// game spawns them by.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/oa/iff/writers.h"

namespace mkworld {

struct DemoSprite {
    const char* id;        // 8 characters
    const char* mapping;   // pixel mapping name; '?' last: numbered variants
    int32_t rate;          // frames per second, 16.16
    std::vector<BitmapFrameImage> frames;
};

std::vector<DemoSprite> DemoSprites(const uint8_t* palette8);
// How the smoke puffs' grain sets their greys side by side: for each grey
// 1..15, the part of its neighbours one grey lighter among those one grey
// lighter or darker (side by side and one above the other, over every frame
// of every puff the smoke mappings draw).
std::array<double, 16> SmokeGreyAbove();
void AddBitmapTypes(MdfWriter& mdf, const uint8_t* palette8);

}  // namespace mkworld
