// Chaff and flare movement. Its record keeps owner and slot index amid its
// fields and the update function last.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;
class JWBitmap;

constexpr int kCountermeasureSlots = 25;

struct CountermeasureMovement {
    uint8_t cmType;  // 0 chaff, 1 flare
    JWBitmap* sprite;  // the sprite effect that shows it
    FixVector velocity;
    Fixed age;
    WorldObject* owner;
    int32_t slotIndex;  // -1 free
    WorldObject* launcher;
    int32_t decoyDone;
    void (*update)(void* slot);
};

struct ObjectPlacement;

void cmsrmcon_Init();
// Slot `slotNumber` of the pool, for the countermeasure dropped by `dropper`;
// `object` is where the kind slot keeps its world object. Null when the slot
// is taken.
CountermeasureMovement* cmsrmcon_Create(int32_t slotNumber, WorldObject* dropper, WorldObject** object,
                                        const ObjectPlacement* placement, int32_t pattern);
void cmsrmcon_Update(CountermeasureMovement* slot);
// Slot i of the pool; null outside it.
CountermeasureMovement* cmsrmcon_Slot(int32_t i);
// Also removes its sprite.
void cmsrmcon_Free(CountermeasureMovement* slot);
// Once, when the countermeasure turns active: each missile homing on its
// launcher may take the countermeasure for its target instead.
void cmsrmcon_DecoyMissiles(CountermeasureMovement* slot);
