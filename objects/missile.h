// Missiles (kind 7): the live missile slots and the weapon templates.
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kMissileSlots = 50;
constexpr int kMissileTemplateSlots = 37;

struct IffChunk;

// A slot is in use while its slot index is not -1.
extern MissileSlot MissileSlots[kMissileSlots];

// The weapon templates' kind slots, one per weapon type.
extern MissileSlot aMissileList[kMissileTemplateSlots];

// Launches a clone of template `templateNumber` (0..36): the missile slot
// number, or -1 when all 50 are in flight or the number is out of range.
int32_t CreateMissile(WorldObject* launcher, WorldObject* target, WorldObject* spotter, FixVector position,
                      FixAngles orientation, int32_t templateNumber);
// Reads the weapon type byte, the appearance key and the weapon-damage key of
// a weapon.iff entry, creates the template's components and returns its
// placement (position and previous position the given one, type index the
// weapon type). `appearances` and `damage`: appr.iff and weapdamg.iff loaded
// already (null or an empty form: each is loaded for this template).
ObjectPlacement BuildWeaponTemplate(MissileSlot* slot, IffChunk* cursor, FixVector position, int32_t templateNumber,
                                    const IffForm* appearances, const IffForm* damage);
void UpdateMissile(KindSlot* slot);
int KillMissile(MissileSlot* slot);
void ClearMissiles();
// The launches of `owner` still inside its airframe's box are hidden while
// `hide` is set (the views from its cockpit, which leave its own model out
// and with it the stub wings and rails that would hide them), shown
// otherwise. A rocket is a couple of metres under the eye in the frame after
// its launch, where it would fill a corner of the screen as one flat face.
void HideLaunchesInAirframe(const WorldObject* owner, bool hide);
// Seconds until the missile reaches its target at its top speed; -1.0 with
// no missile, no target or no speed.
Fixed MissileTimeToTarget(const MissileSlot* slot);
