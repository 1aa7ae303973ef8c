// The player's helicopter (kind 1).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kPlayerSlots = 1;
extern PlayerSlot PlayerSlots[kPlayerSlots];

// A PLYA or PLYL record at the cursor; a second player is skipped with
// "Too many players.".
void CreatePlayer(IffChunk* cursor);
ObjectPlacement BuildPlayer(PlayerSlot* slot, IffChunk* cursor, int32_t slotNumber);
void UpdatePlayer(KindSlot* slot);
void ClearPlayer();
// The player stays in the world: with the death camera on its death shows
// fire and smoke, otherwise the mission's end is requested. Always 1.
int KillPlayer(PlayerSlot* slot);

// Copies the loadout's wdat key over the weapon key that stands at the
// cursor in the loaded mission record (loadout 10..39 as 0..9).
void SubstituteLoadoutKey(IffChunk* cursor, int32_t loadout);
