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
