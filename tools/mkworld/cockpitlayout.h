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
constexpr int32_t kLeftReadoutX = 103, kRightReadoutX = 207;
constexpr int32_t kLightX = 113, kLightStep = 11, kLightY = 167;
constexpr int32_t kLightWidth = 8, kLightHeight = 4;
// MFDs: 72 x 72 pixels at either side of the panel.
constexpr int32_t kMfdWidth = 72, kMfdHeight = 72;
constexpr int32_t kMfdY = kPanelTop + 2;
constexpr int32_t kLeftMfdX = 16, kRightMfdX = 320 - 16 - kMfdWidth;
// Cockpit shapes the MFD page layouts name (the fixed page symbols have
// numbers of their own below 92).
constexpr int32_t kTadsCrossShape = 92, kTadsFieldShape = 93, kTadsMarkerShape = 94;
constexpr int32_t kFcrScaleShape = 95, kFcrMarkerShape = 96;
constexpr int32_t kWeaponsShape = 97, kMasterArmShape = 98;  // 99: disarmed
constexpr int32_t kGunFiringShape = 100, kEngineShape = 101, kDamageMarkShape = 102;
constexpr int32_t kMfdShapeCount = 103;
// The engine page's seven bars: the first one's x, their pitch, their foot.
constexpr int32_t kEngineBarX = 6, kEngineBarStep = 10, kEngineBarY = 53;
// The TADS page's field of regard about its second symbol: azimuth -11..18,
// elevation -2..14 tenths of the picture's scale.
constexpr int32_t kTadsFieldX = 50, kTadsFieldY = 44;
// The up-front display's two text lines in a housing on the glare shield,
// above the instrument stack (second variant).
constexpr int32_t kUpfrontX = 103, kUpfrontY = 151, kUpfrontWidth = 114, kUpfrontLines = 2;
// The one-MFD cockpit (first variant) puts the radar-warning scope (its
// centre) and six bar gauges where the second MFD would be: engine torque,
// temperature and turbine speed, left and right.
constexpr int32_t kRwrScopeX = 268, kRwrScopeY = 186;
constexpr int32_t kBarX = 240, kBarStep = 10, kBarBaseY = 234, kBarTop = 212;
// The attitude indicator's square at the centre of the stack.
constexpr int32_t kAdiX = 142, kAdiY = 174, kAdiSize = 36;

// The entries plyrcpit.iff holds for the player's cockpit: the second
// variant (two MFDs) and the first (one MFD).
CockpitFile DemoCockpit();
CockpitFile DemoCockpitOne();

}  // namespace mkworld
