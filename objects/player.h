// The player's helicopter (kind 1).
#pragma once

#include "objects/objects.h"

// 1 while the object stays in the world, 0 once destroyed and its slot freed.
int KillPlayer(PlayerSlot* slot);
