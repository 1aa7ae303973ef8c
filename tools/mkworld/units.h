// Units of the data files, for writing values in the units people think in:
// world units are 1/128 m; speeds, times, angles and most rates are 16.16
// fixed point.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

namespace mkworld {

constexpr int32_t kUnitsPerMetre = 128;
constexpr int32_t Metres(double m) { return static_cast<int32_t>(m * kUnitsPerMetre); }
constexpr Fixed Fix(double v) { return static_cast<Fixed>(v * 65536.0); }
constexpr Fixed MetresPerSecond(double v) { return Fix(v * kUnitsPerMetre); }
constexpr Fixed Deg(double d) { return Fix(d); }
constexpr Fixed Seconds(double s) { return Fix(s); }

}  // namespace mkworld
