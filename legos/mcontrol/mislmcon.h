// Missile flight and guidance. Slots 0..36 are the weapon templates, 37..86
// the missiles in flight.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;
struct WeaponType;

constexpr int kMissileGuidanceSlots = 87;

struct MissileGuidance {
    const WeaponType* weapon;
    WorldObject* launcher;
    WorldObject* target;
    WorldObject* spotter;
    uint8_t status;
    Fixed flightTime;
    Fixed seekerTimer;
    FixVector velocity;
    int32_t targetDistance;
    int32_t terminal;
    int32_t chanceRolled;
    Fixed searchTimer;
    int32_t listIndex;
    int32_t evadeCalled;
    int32_t guidanceMode;
    int32_t zoneSelection;
    FixVector aimPoint;
    LegoLink link;
};

void mislmcon_Init();
// A template slot (0..36) for the weapon type; null when all are taken.
MissileGuidance* mislmcon_Create(WorldObject* launcher, int32_t weaponType, WorldObject* owner);
// A free flight slot (37..86) with the template's record, owned by the
// missile; null when every slot is taken.
MissileGuidance* mislmcon_Clone(const MissileGuidance* from, WorldObject* owner);
// Fills a slot for the weapon type fired by `launcher`: its target is the
// launcher's current one (none for rockets).
void mislmcon_SetupSlot(MissileGuidance* slot, WorldObject* launcher, int32_t weaponType);
// The per-frame step of a missile in flight.
void mislmcon_Update(MissileGuidance* slot);
void mislmcon_Free(MissileGuidance* slot);
// Where a point lies seen from an object: 0 ahead, 1 behind, 2 right, 3 left,
// 4 far below and 5 far above the nose line; 0 for a null or free object.
int32_t mislmcon_Aspect(const WorldObject* o, int32_t x, int32_t y, int32_t z);
// The chance, on the 0..127 roll scale, that the weapon coming from the point
// at distance d hits the target.
int32_t mislmcon_HitChance(const WorldObject* target, int32_t x, int32_t y, int32_t z, int32_t d,
                           const WeaponType* weapon);
// Angle between the object's nose and the direction to the target, 0..180
// degrees; 180 degrees when either is null.
Angle mislmcon_OffBoresight(const WorldObject* o, const WorldObject* target);
// Slot i of the pool (0..86), null beyond it.
MissileGuidance* mislmcon_Slot(int32_t i);
