// The wingman (kind 2).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kWingmanSlots = 1;
extern HeliSlot WingmanSlots[kWingmanSlots];

// A WNGA or WNGL record at the cursor; "Too many wingmen." when taken.
void CreateWingman(IffChunk* cursor);
void ClearWingman();
int KillWingman(HeliSlot* slot);
