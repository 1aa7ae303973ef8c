// Air strikes and artillery barrages called in on a ground object by the
// player (command dispatcher) or by a mission's AI programs, with each side's
// allowance and cool-down timer from the mission's AIRS and ARTS chunks.
#pragma once

#include <cstdint>

struct WorldObject;

// Counts the four strike timers down by the frame time while above 0.
void UpdateStrikeTimers();
// Side 0: the player's request, answered by speech; side 2: an AI program's
// request, silent. Any other side does nothing.
void RequestAirStrike(WorldObject* target, int32_t side);
void RequestArtilleryStrike(WorldObject* target, int32_t side);
// Drops 10 or 20 shells around the target from the object in `launcherSlot`
// of the object list.
void FireArtilleryBarrage(int32_t launcherSlot, WorldObject* target);
