// The radio components. Neither works per frame: the components that decide
// a message speak it. rdio (non-player objects) keeps no slot and only takes
// its key off the mission record; plyrrdio (the player) keeps one slot whose
// entry must exist in plyrrdio.iff.
#pragma once

#include <cstdint>

#include "legos/lego.h"

struct WorldObject;

struct PlayerRadio {
    int32_t message[5];
    LegoLink link;
};

extern PlayerRadio aPlayerRadio;

void rdio_Init();
// Takes the radio key off the record so the record's next fields line up.
LegoKey rdio_Create(IffChunk* record);

void plyrrdio_Init();
// Null when the slot is taken.
PlayerRadio* plyrrdio_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void plyrrdio_Load(PlayerRadio* slot, LegoKey key, int32_t recordNumber, const char* kindTag);
void plyrrdio_Update(void* slot);
void plyrrdio_Free(PlayerRadio* slot);
