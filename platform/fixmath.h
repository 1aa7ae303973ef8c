// Integer arithmetic shared by the simulation, the render engine and the
// rasterizers: 16.16 fixed point, binary angles and the quarter-wave tables.
// Signs are folded with the one's complement, not negation, so negative results
// sit one unit below the mirrored positive ones; callers and stored data rely on
// those exact values.
#pragma once

#include <cstdint>

using Fixed = int32_t;    // 16.16
using Angle = uint32_t;   // full turn = 2^32, wraps
using Angle16 = uint16_t; // full turn = 65536

constexpr Fixed kFixOne = 0x10000;

// Degrees to Angle multiply by floor(2^32 / 360); the quarter turns are
// therefore 64 units per quarter short of the binary values.
constexpr uint32_t kAnglePerDegree = 11930464;
constexpr Angle kAngle90 = 0x3FFFFFC0;
constexpr Angle kAngle180 = 0x7FFFFF80;
constexpr Angle kAngle270 = 0xBFFFFF40;

constexpr int kTrigTableSize = 2049;
// One quadrant in 2048 steps. SineTable[2048] holds 0 (65536 does not fit in
// 16 bits); every lookup of it yields 0x10000.
extern const uint16_t SineTable[kTrigTableSize];
extern const uint16_t ArcSineTable[kTrigTableSize]; // Angle16 of asin(k / 2048)
extern const uint16_t ArcTanTable[kTrigTableSize];  // Angle16 of atan(k / 2048)

Fixed FixMul(Fixed a, Fixed b);
// Division never traps: a zero divisor or a quotient beyond 32 bits saturates
// to +/-0x7FFFFFFF with the sign of the exact quotient (+ for 0 / 0).
Fixed FixDiv(Fixed a, Fixed b);
int32_t FixMulDiv(int32_t a, int32_t b, int32_t c);
// 64-bit signed quotient truncated towards zero, saturated as FixDiv.
int32_t FixDivWide(int64_t num, int64_t den);
Fixed FixSqrt(Fixed x);
// floor(sqrt(n)), bitwise digit by digit.
uint32_t IntSqrt64(uint64_t n);

// Only the low 16 bits of the angle count.
Fixed FixSin(uint32_t angle);
Fixed FixCos(uint32_t angle);
Fixed FixTan(uint32_t angle);
// The arc functions return an Angle16 in the low 16 bits, upper bits clear.
uint32_t FixASin(Fixed x); // x within -1.0 .. 1.0
uint32_t FixACos(Fixed x);
uint32_t FixATan(Fixed ratio);
Fixed FixPow(Fixed a, int32_t n);
int32_t FixLogCount(Fixed a, Fixed b);

// The render engine's copies.
Fixed FixSin2(uint32_t angle);
Fixed FixCos2(uint32_t angle);
Fixed FixTan2(uint32_t angle);
uint32_t FixASin2(Fixed x);
uint32_t FixACos2(Fixed x);
// Angle16 of the point (x, y): 0 along +x, 0x4000 towards +y.
uint32_t FixATan2(int32_t x, int32_t y);

// The rasterizers' copies.
Fixed FixSin3(uint32_t angle);
Fixed FixCos3(uint32_t angle);

// a / b (b nonzero) truncated towards zero, as the integer division gives it.
// While |a| and |b| stay under 2^53 the rounded double quotient never reaches
// the next integer (it is within |a| / |b| * 2^-53 of the exact one, which
// lies at least 1 / |b| from any integer it is not), and the double division
// is several times cheaper than the 64-bit integer one.
inline int64_t TruncDivWide(int64_t a, int64_t b) {
    constexpr int64_t kExact = int64_t{1} << 53;
    if (a > -kExact && a < kExact && b > -kExact && b < kExact)
        return static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
    return a / b;
}

// Every float-to-integer conversion: truncates; NaN and values outside the
// int32 range give INT32_MIN, as the x86 conversion does.
inline int32_t FloatToInt32(double v) {
    // The negated test also catches NaN.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}
