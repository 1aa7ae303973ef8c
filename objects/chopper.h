// AI helicopters (kind 3).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kHelicopterSlots = 20;
extern HeliSlot HelicopterSlots[kHelicopterSlots];

// A HELI record at the cursor; "Too many helicopters." when all are taken.
void CreateHelicopter(IffChunk* cursor);
ObjectPlacement BuildHelicopter(HeliSlot* slot, IffChunk* cursor, int32_t slotNumber);
void UpdateHelicopter(KindSlot* slot);
void UpdateFallingHelicopter(KindSlot* slot);
void ClearHelicopters();
// Destroyed (0) when within twice its half height of the ground, else it
// falls (1).
int KillHelicopter(HeliSlot* slot);
