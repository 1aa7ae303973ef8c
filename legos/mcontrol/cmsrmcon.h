// Chaff and flare movement. Its record keeps owner and slot index amid its
// fields and the update function last.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;
struct SpriteEffect;

constexpr int kCountermeasureSlots = 25;

struct CountermeasureMovement {
    uint8_t cmType;  // 0 chaff, 1 flare
    SpriteEffect* sprite;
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
// Also removes its sprite.
void cmsrmcon_Free(CountermeasureMovement* slot);
