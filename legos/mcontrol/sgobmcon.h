// Stationary ground-object movement (aim and AI program only).
#pragma once

#include <cstdint>

#include "legos/lego.h"

struct WorldObject;

constexpr int kStationaryMovementSlots = 134;

struct StationaryMovement {
    uint8_t type;  // the object's type number
    uint8_t skill;
    int32_t aiProgram;
    int32_t reserved[2];
    WorldObject* heldTarget;
    LegoLink link;
};

struct IffChunk;

void sgobmcon_Init();
// Reads the key, the skill byte and the program number.
StationaryMovement* sgobmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                                    WorldObject* owner);
void sgobmcon_Update(StationaryMovement* slot);
void sgobmcon_Free(StationaryMovement* slot);
