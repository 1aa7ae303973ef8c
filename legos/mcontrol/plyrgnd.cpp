// The ground side of the player's flight model, and the resting attitude on
// the terrain that the ground objects and wrecks share.
#include "god/frameloop.h"
#include "legos/mcontrol/plyrmcon.h"
#include "platform/fixmath.h"

void GroundAttitude(int32_t x, int32_t y, Angle heading, FixAngles* result) {
    const int32_t h0 = GetGroundHeight(x, y);
    const int32_t hx = GetGroundHeight(x + 128, y);
    const int32_t hy = GetGroundHeight(x, y + 128);
    const Fixed dx = static_cast<Fixed>(static_cast<uint32_t>(h0 - hx) << 16);
    const Fixed dy = static_cast<Fixed>(static_cast<uint32_t>(h0 - hy) << 16);
    const Fixed sum = FixMul(dx, dx) + FixMul(dy, dy) + (16384 << 16);
    const Fixed n = sum < 0 ? 0 : FixSqrt(sum);
    const Fixed e = n > 1310 ? FixDiv(0x10000, n) : 0;
    const Fixed nx = FixMul(dx, e);
    const Fixed ny = FixMul(dy, e);
    const Fixed c = FixCos(heading >> 16);
    const Fixed s = FixSin(heading >> 16);
    result->heading = 0;
    result->pitch = AngleASin(FixMul(nx, s) + FixMul(ny, c));
    result->roll = AngleASin(FixMul(nx, c) - FixMul(ny, s));
}
