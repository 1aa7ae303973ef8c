// The demo cockpit's layout, shared by plyrcpit.iff and the panel art drawn
// to match it. 320x240 units; the panel takes the rows from kPanelTop down.
#pragma once

#include <cstdint>

#include "legos/cockpit/plyrcpitdata.h"

namespace mkworld {

constexpr int32_t kPanelTop = 165;
constexpr int32_t kDialRadius = 10;
constexpr int32_t kUpperDialY = 186;
constexpr int32_t kLowerDialY = 226;
constexpr int32_t kAirspeedDialX = 122, kRadarDialX = 198;
extern const int32_t kLowerDialX[4];
constexpr int32_t kLeftReadoutX = 103, kRightReadoutX = 210;
constexpr int32_t kLightX = 113, kLightStep = 11, kLightY = 167;
constexpr int32_t kLightWidth = 8, kLightHeight = 4;
// MFDs: 96 x 72 pixels at either side of the panel.
constexpr int32_t kMfdWidth = 96, kMfdHeight = 72;
constexpr int32_t kMfdY = kPanelTop + 2;
constexpr int32_t kLeftMfdX = 4, kRightMfdX = 320 - 4 - kMfdWidth;
// The up-front display's two text lines in a housing on the glare shield,
// above the instrument stack (second variant).
constexpr int32_t kUpfrontX = 103, kUpfrontY = 151, kUpfrontWidth = 114, kUpfrontLines = 2;
// The attitude indicator's square at the centre of the stack.
constexpr int32_t kAdiX = 142, kAdiY = 174, kAdiSize = 36;

// The entry plyrcpit.iff holds for the player's cockpit.
CockpitFile DemoCockpit();

}  // namespace mkworld
