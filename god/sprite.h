// World sprite effects: explosions, fire, smoke, debris, exhaust, gun impacts
// and countermeasure flashes, shown as animated camera-facing bitmaps of the
// render engine. A table of 150 sprites (the first MaxBitmaps in use) and a
// table of 40 smoke emitters.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

class JWBitmap;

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

struct SpriteEffect {
    uint8_t type;            // 0 in a free slot
    FixVector position;      // world units
    FixVector velocity;      // 16.16 world units per second (debris)
    Fixed age;               // seconds since the spawn (fire, smoke, debris, exhaust)
    JWBitmap* renderObject;  // null: the slot is free
};

struct SmokeEmitter {
    int32_t active;
    FixVector position;
    Fixed remaining;         // seconds left
    Fixed puffTimer;
    Fixed period;
    uint8_t spacingShift;    // puffs every period << shift
};

extern SpriteEffect Sprites[kSpriteSlots];
extern SmokeEmitter SmokeEmitters[kSmokeEmitters];

// The engine's ID of a sprite type 0..14; null beyond.
const char* SpriteTypeId(int32_t type);

// Clears both tables and keeps every type's frames loaded when memory allows.
void InitBitmaps();
// A sprite of a type 1..14 at a world point, drawn at `scale` (16.16) for
// `loops` passes through its frames, from a random frame when `randomStart`
// is set. A full table gives up the sprite farthest from the camera. Null: no
// sprite was placed.
JWBitmap* SpawnBitmap(int32_t type, int32_t x, int32_t y, int32_t z, Fixed scale, int32_t loops, int32_t randomStart);
// An explosion sprite (type 1 or 2) scaled by the explosion size.
JWBitmap* SpawnExplosionBitmap(int32_t x, int32_t y, int32_t z, int32_t size);
// Puffs smoke at a point for `duration` seconds, one puff per `period`, less
// often towards its end. Dropped when all 40 emitters are busy.
void StartSmokeEmitter(int32_t x, int32_t y, int32_t z, Fixed duration, Fixed period);
// Ends a sprite SpawnBitmap placed (also the end of its animation); null and
// unknown objects are ignored.
void RemoveBitmap(JWBitmap* sprite);
// Moves a sprite still in the table; any other handle is ignored.
void MoveBitmap(JWBitmap* sprite, int32_t x, int32_t y, int32_t z);
// Once a frame after the world update: the emitters puff, and fire, smoke,
// debris and exhaust live on.
void UpdateBitmaps();
