// Missiles (kind 7): the live missile slots and the weapon templates.
#pragma once

#include "objects/objects.h"

constexpr int kMissileSlots = 50;
constexpr int kMissileTemplateSlots = 37;

struct IffChunk;

// A slot is in use while its slot index is not -1.
extern MissileSlot MissileSlots[kMissileSlots];

// The weapon templates' kind slots, one per weapon type.
extern MissileSlot aMissileList[kMissileTemplateSlots];

int KillMissile(MissileSlot* slot);
// Reads the weapon type byte, the appearance key and the weapon-damage key of
// a weapon.iff entry, creates the template's components and returns its
// placement (position and previous position the given one, type index the
// weapon type).
ObjectPlacement BuildWeaponTemplate(MissileSlot* slot, IffChunk* cursor, FixVector position, int32_t templateNumber);
