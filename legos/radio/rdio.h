// Radio components: non-player objects (rdio) and the player (plyrrdio).
#pragma once

#include <cstdint>

#include "legos/lego.h"

struct WorldObject;

// The player's radio: its five words and the frame's link.
struct PlayerRadio {
    int32_t words[5];
    LegoLink link;
};

// Consumes the record's key; rdio keeps no record, so the result is null.
void* rdio_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                  WorldObject* owner);

void plyrrdio_Init();
// The entry named by the key must exist in plyrrdio.iff (fatal 101).
PlayerRadio* plyrrdio_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void plyrrdio_Update(PlayerRadio* slot);
void plyrrdio_Free(PlayerRadio* slot);
