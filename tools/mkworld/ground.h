// The demo theatre's ground: one small height function and the land use that
// follows from it, from which the terrain's grid, fields and meshes are built.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/demotex.h"
#include "engine/terrain/twriters.h"

namespace mkworld {

// 48 x 48 blocks of 1024 m, the mission's world size.
constexpr int32_t kGroundBlocks = 48;
constexpr int32_t kGroundBlockShift = 17;

// Terrain classes of the class fields (the simulation reads the two low
// bits; 0 is water, where landings crash).
constexpr uint8_t kClassWater = 0;
constexpr uint8_t kClassOpen = 1;
constexpr uint8_t kClassRough = 2;   // forest, rock and snow
constexpr uint8_t kClassPaved = 3;   // roads, the landing zone and the town

// Ground height in metres at a point given in metres from the map's
// south-west corner.
double GroundMetres(double x, double y);
bool IsWater(double x, double y);
// Ground of the block at (column, row).
DemoGround BlockGround(int32_t column, int32_t row);
// The full description the terrain writers take.
TerrainSpec DemoTerrainSpec();

}  // namespace mkworld
