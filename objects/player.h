// The player's helicopter (kind 1).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kPlayerSlots = 1;
extern PlayerSlot PlayerSlots[kPlayerSlots];

// A PLYA or PLYL record at the cursor; a second player is skipped with
// "Too many players.".
void CreatePlayer(IffChunk* cursor);
void ClearPlayer();
// 1 while the object stays in the world, 0 once destroyed and its slot freed.
int KillPlayer(PlayerSlot* slot);
