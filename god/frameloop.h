// The mission frame loop's clocks and the terrain height query it offers.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

extern Fixed GameTime;

// Terrain height, -1 when x or y is negative or beyond the world size.
int32_t GetGroundHeight(int32_t x, int32_t y);
