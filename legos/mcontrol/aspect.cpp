/*
 * Sorts the side of an object that faces a given point into a code from 0 to 5; a null or free
 * object also gives 0. Elevation is tested before heading, so codes 4 and 5 take precedence over
 * the horizontal ones.
 */
#include "legos/mcontrol/mislmcon.h"

#include "objects/objects.h"

int32_t mislmcon_Aspect(const WorldObject* o, int32_t x, int32_t y, int32_t z) {
    if (!o || o->kind == KIND_FREE) return 0;
    const int32_t dx = o->position.x - x;
    const int32_t dy = o->position.y - y;
    const int32_t dz = o->position.z - z;
    const Angle b = AngleFromXY(dx, dy);
    const Angle l = o->orientation.heading - b;
    const int32_t ax = FixAbs(dx), ay = FixAbs(dy);
    // Estimates horizontal distance without a square root, as the larger part plus half the
    // smaller: 300 and 400 give 550, where the true length is 500.
    const int32_t r = ax + ay - (ax < ay ? ax : ay) / 2;
    const Angle e = AngleFromXY(-dz, r);
    const bool behind = l < 0x3FFFFFC0u || l > 0xBFFFFF40u;
    const Angle v = behind ? o->orientation.pitch - e : o->orientation.pitch + e;
    if (v > 0x1FFFFFE0u && v < 0x5FFFFFA0u) return 5;
    if (v > 0x9FFFFF60u && v < 0xDFFFFF20u) return 4;
    if (l > 0x1FFFFFE0u && l < 0x5FFFFFA0u) return 2;
    if (l >= 0x5FFFFFA0u && l <= 0x9FFFFF60u) return 0;
    if (l < 0x9FFFFF60u || l > 0xDFFFFF20u) return 1;
    return 3;
}
