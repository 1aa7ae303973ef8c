// Mission-wide settings of the GMST chunk.
#pragma once

#include <cstdint>

// While set, enemy units hold their fire; the player damaging an enemy
// clears it.
extern int32_t GmstHoldFlag;
// World size in world units.
extern int32_t WorldSize;
