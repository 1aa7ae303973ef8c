// The wingman's movement: formation 50 m to the player's right, the attack
// the player orders (answered by radio), going home and rejoining. It uses
// the AI helicopter's record, motion steps and planners.
#pragma once

#include <cstdint>

#include "legos/mcontrol/helimcon.h"

struct IffChunk;

extern HeliMovement aMovementControlWingman;

void wmanmcon_Init();
// Null when the slot is taken. The helimdat entry is always read from the
// file itself.
HeliMovement* wmanmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t typeIndex,
                              WorldObject* owner);
void wmanmcon_Load(HeliMovement* slot, LegoKey key, IffChunk* record, int32_t typeIndex, const char* kindTag,
                   int32_t recordNumber);
void wmanmcon_Update(HeliMovement* slot);
void wmanmcon_Free(HeliMovement* slot);

WorldObject* wmanmcon_GetTarget(const WorldObject* o);
void wmanmcon_SetTarget(WorldObject* o, WorldObject* target);
// 1 when the wingman takes the attack order; the reply is spoken either way.
int32_t wmanmcon_Acknowledge(WorldObject* o, WorldObject* target);
// The height of the tallest ground object near the wingman above the ground
// under it.
int32_t wmanmcon_ClearanceHeight(const WorldObject* o);
