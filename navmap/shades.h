// The current palette, the flight's work palette and the brightness shade
// ramps that highlighted shapes are drawn with.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

// 256 entries of 6-bit red, green, blue.
extern uint8_t WorkPalette[768];
// The palette made current last; null before the first.
extern const uint8_t* CurrentPalette;

// Makes the palette current (the caller keeps it valid meanwhile) and copies
// it into WorkPalette.
void Palette_CurrentSet(const uint8_t* palette);

using _PIXCType = int32_t;
constexpr int32_t SHADE_START = 2;
constexpr int32_t kShadeRamps = 11;
// Entry 1: the current ramp; entries 2..10: the ramps' factors in 16.16.
extern _PIXCType _gRampPIXC[kShadeRamps];
// The shade table of the current ramp (palette index to palette index).
extern uint8_t ShadeRampTable[256];

// The next selection rebuilds the table for a new palette.
void Shade_RampReset();
// Makes ramp r (2..10) current, building its shade table from the current
// palette and installing it as the shape remap table when r changes. Returns
// the current ramp's factor. r below 2 is a fatal assertion.
Fixed Shade_RampSelect(int32_t r);
// Ramp r's factor; r outside 2..10 is a fatal assertion.
Fixed Shade_RampFactor(int32_t r);
