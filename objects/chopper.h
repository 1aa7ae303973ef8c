// AI helicopters (kind 3).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kHelicopterSlots = 20;
extern HeliSlot HelicopterSlots[kHelicopterSlots];

// A HELI record at the cursor; "Too many helicopters." when all are taken.
void CreateHelicopter(IffChunk* cursor);
void ClearHelicopters();
int KillHelicopter(HeliSlot* slot);
