// Small helpers the detection components share: angle arithmetic on signed
// binary angles, the time scaling of per-second rates and the activity test.
#pragma once

#include <cstdint>

#include "god/objmgr.h"
#include "objects/objects.h"
#include "platform/gvector.h"

// Whole degrees as a binary angle (one degree is 2^32 / 360).
constexpr Angle DetectDegrees(int32_t degrees) {
    return static_cast<Angle>(static_cast<uint32_t>(static_cast<int64_t>(degrees) * 4294967296LL / 360));
}

// |a| of an angle taken as signed (-180..180 degrees).
constexpr Angle DetectAbs(Angle a) {
    const int32_t s = static_cast<int32_t>(a);
    return s < 0 ? static_cast<Angle>(-static_cast<int64_t>(s)) : a;
}

// An angle taken as signed, held to [low, high].
constexpr Angle DetectClamp(Angle a, Angle low, Angle high) {
    const int32_t s = static_cast<int32_t>(a);
    if (s < static_cast<int32_t>(low)) return low;
    if (s > static_cast<int32_t>(high)) return high;
    return a;
}

// A per-second angle rate over a 16.16 time, held to a quarter turn.
inline Angle DetectScale(Angle perSecond, Fixed time) {
    if (time <= 0) return 0;
    const int64_t v = (static_cast<int64_t>(perSecond) * time) >> 16;
    return v > 0x40000000LL ? static_cast<Angle>(0x40000000u) : static_cast<Angle>(v);
}

// a / b as 16.16, held to 32 bits; b must not be 0.
inline int32_t DetectRatio(int32_t a, int32_t b) {
    const int64_t v = static_cast<int64_t>(a) * 65536 / b;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The distance estimate |dx| + |dy| - min(|dx|, |dy|) / 2 the sensors use.
inline int64_t DetectEstimate(int64_t dx, int64_t dy) {
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    return dx + dy - (dx < dy ? dx : dy) / 2;
}

// An object the sensors look at: in the world and not dormant or dead.
inline bool DetectActive(const WorldObject* o) {
    return o && o->kind != KIND_FREE && o->state >= STATE_ACTIVE_NEW && o->state <= STATE_HIT;
}

// An object that is there and not destroyed.
inline bool DetectLive(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

// The estimate between two objects over the ground.
inline int64_t DetectEstimateBetween(const WorldObject* a, const WorldObject* b) {
    return DetectEstimate(static_cast<int64_t>(b->position.x) - a->position.x,
                          static_cast<int64_t>(b->position.y) - a->position.y);
}

// The side an AI sensor looks for: friendly units look for the enemy,
// enemy units for the friendly side; a neutral one for nobody (-1).
inline int32_t DetectSideLookedFor(const WorldObject* owner) {
    if (owner->side == SIDE_FRIENDLY) return SIDE_ENEMY;
    if (owner->side == SIDE_ENEMY) return SIDE_FRIENDLY;
    return -1;
}

// Calls fn for every object of the object list's ring, in list order.
template <typename Fn>
void DetectForEachObject(Fn fn) {
    int32_t i = FirstRingSlot();
    for (int32_t n = 0; n < ObjectCount && i >= 0 && i < kObjectSlots; ++n) {
        WorldObject* o = &ObjectList[i];
        i = o->next;
        fn(o);
    }
}

// The random draw of the chances: a raw value shifted right by 8 (0..127).
int32_t DetectChance();
