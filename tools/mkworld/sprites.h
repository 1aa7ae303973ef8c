// The bitmap types of the game's sprite effects (explosions, splashes, fire,
// smoke, debris, exhaust, sparks, dust, chaff, flares): animated frames drawn
// in code, written as chunks of the engine's resource file under the IDs the
// game spawns them by.
#pragma once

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
void AddBitmapTypes(MdfWriter& mdf, const uint8_t* palette8);

}  // namespace mkworld
