// Wingman movement: the AI helicopter record, flown in formation with the
// player and on the player's orders.
#pragma once

#include <cstdint>

#include "legos/mcontrol/helimcon.h"

void wmanmcon_Init();
// Reads the key and the movement mission data; loads helimdat itself.
HeliMovement* wmanmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                              WorldObject* owner);
void wmanmcon_Update(HeliMovement* slot);
void wmanmcon_Free(HeliMovement* slot);
