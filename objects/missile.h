// Missiles (kind 7): the live missile slots and the weapon templates.
#pragma once

#include "objects/objects.h"

constexpr int kMissileSlots = 50;

// A slot is in use while its slot index is not -1.
extern MissileSlot MissileSlots[kMissileSlots];

int KillMissile(MissileSlot* slot);
