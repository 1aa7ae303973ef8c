// World sprite effects: explosions, fire, smoke, debris, exhaust, gun impacts
// and countermeasure flashes, shown as animated camera-facing bitmaps of the
// render engine. A table of 150 sprites (the first MaxBitmaps in use) and a
// table of 40 smoke emitters.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct VFX_OA_Ref;

// The sprite types; each names a super-bitmap of the engine's main resource file.
enum SpriteType : int32_t {
    kSpriteNone = 0,
    kSpriteExplosion1 = 1,
    kSpriteExplosion2 = 2,
    kSpriteExplosion3 = 3,
    kSpriteExplosion4 = 4,   // missile ends, falling and dying aircraft
    kSpriteWaterBurst = 5,   // destruction over water
    kSpriteFire = 6,
    kSpriteSmoke = 7,
    kSpriteDebris = 8,
    kSpriteExhaust = 9,
    kSpriteSpark = 10,       // a gun hit in the air
    kSpriteDust = 11,        // a gun hit on the ground
    kSpriteSplash = 12,      // a gun hit on water
    kSpriteChaff = 13,
    kSpriteFlare = 14,
};
constexpr int32_t kSpriteTypes = 14;
constexpr int kSpriteSlots = 150;
constexpr int kSmokeEmitters = 40;

// A sprite of a type 1..14 at a world point, drawn at `scale` (16.16) for
// `loops` passes through its frames, from a random frame when `randomStart`
// is set. Null: no sprite was placed.
VFX_OA_Ref* SpawnBitmap(int32_t type, int32_t x, int32_t y, int32_t z, Fixed scale, int32_t loops, int32_t randomStart);
// Ends a sprite SpawnBitmap placed; null is ignored.
void RemoveBitmap(VFX_OA_Ref* sprite);
// An explosion sprite (type 1 or 2) scaled by the explosion size.
VFX_OA_Ref* SpawnExplosionBitmap(int32_t x, int32_t y, int32_t z, int32_t size);
// Puffs smoke at a point for `duration` seconds, one puff per `period`, less
// often towards its end. Dropped when all 40 emitters are busy.
void StartSmokeEmitter(int32_t x, int32_t y, int32_t z, Fixed duration, Fixed period);
