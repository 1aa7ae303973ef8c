// The wingman (kind 2).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kWingmanSlots = 1;
extern HeliSlot WingmanSlots[kWingmanSlots];

// A WNGA or WNGL record at the cursor; "Too many wingmen." when taken.
void CreateWingman(IffChunk* cursor);
ObjectPlacement BuildWingman(HeliSlot* slot, IffChunk* cursor, int32_t slotNumber);
void UpdateWingman(KindSlot* slot);
void UpdateFallingWingman(KindSlot* slot);
void ClearWingman();
// Destroyed (0) once down on the ground; falling until then (1).
int KillWingman(HeliSlot* slot);
