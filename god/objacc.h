// The accessors other code reaches an object's components through. Every one
// takes a possibly null object; a null object, or a kind without the
// component, gives the default named with it.
#pragma once

#include <cstdint>

#include "objects/objects.h"

struct AppearanceSlot;
struct HeliWeaponControl;

// The weapon control of the player, a wingman, a helicopter or a jet; null
// for other kinds.
HeliWeaponControl* HeliWeaponsOf(const WorldObject* o);

int32_t Object_GetHoldFire(const WorldObject* o);             // 0
void Object_SetHoldFire(WorldObject* o);
int32_t Object_GetDamageSubtype(const WorldObject* o);        // 0
WorldObject* Object_GetKiller(const WorldObject* o);          // null
// Destroyed: its slot freed or dead, or its damage up to its hit points (a
// killed helicopter or jet still falls, a killed vehicle still stands, until
// its deletion). A null object counts as destroyed.
bool Object_IsDestroyed(const WorldObject* o);
void Object_SetSpeed(WorldObject* o, int32_t percent);
AppearanceSlot* Object_GetAppearance(const WorldObject* o);   // null
// 0 when the object qualifies for the target class, 10 when not.
int32_t Object_MatchesTargetClass(int32_t targetClass, const WorldObject* o);
void Object_SetMoveMode(WorldObject* o, uint8_t mode);
void Object_SetDestination(WorldObject* o, int32_t x, int32_t y, int32_t z);
FixVector Object_GetDestination(const WorldObject* o);        // (-1, -1, -1)
int32_t Object_GetWaypoint(const WorldObject* o);             // -1
void Object_GotoWaypoint(WorldObject* o, int32_t n);
// The contact height when it is at or above z, else -1; terrainClass gets the
// terrain class at (x, y).
int32_t Object_GroundContact(int32_t x, int32_t y, int32_t z, const WorldObject* o, uint8_t* terrainClass);
int32_t Object_GetLaunchMode(const WorldObject* o);           // 2
int32_t Object_GetSensorMode(const WorldObject* o);           // 2
int32_t Object_GetOriginHeight(const WorldObject* o);         // -1
int32_t Object_GetBoxCentreZ(const WorldObject* o);           // 0
int32_t Object_GetHalfHeight(const WorldObject* o);           // -1
FixVector Object_GetExtents(const WorldObject* o);            // (-1, -1, -1)
int32_t Object_GetRadius(const WorldObject* o);               // -1
const void* Object_GetPendingHit(const WorldObject* o);       // null
void Object_SetPendingHit(WorldObject* o, const void* hit);
WorldObject* Object_GetHitBy(const WorldObject* o);           // null
void Object_SetHitBy(WorldObject* o, WorldObject* by);
int32_t Object_GetWeaponMinRange(const WorldObject* o);       // 1
int32_t Object_GetWeaponMaxRange(const WorldObject* o);       // 1
void Object_SetTarget(WorldObject* o, WorldObject* target);
WorldObject* Object_GetTarget(const WorldObject* o, int32_t mode, int32_t index);  // null
int32_t Object_GetTrackRange(const WorldObject* o);           // -1
uint8_t Object_GetDetectState(const WorldObject* o);          // 0
void Object_SetDetectState(WorldObject* o, uint8_t state);
int32_t Object_IsDetecting(const WorldObject* o);             // 0
// Fire-solution code; 1 for kinds without a weapon control. The out-values
// start as -1, -1, 0, 0.
int32_t Object_CheckFireSolution(WorldObject* o, WorldObject* target, int32_t* range, Angle* bearing,
                                 int32_t* lineOfSight, int32_t* flag);
int32_t Object_GetJammer(const WorldObject* o, int32_t threatClass);                      // 0
int32_t Object_SignatureStrength(const WorldObject* o, int32_t distance, int32_t threatClass);  // 0
FixVector Object_GetVelocity(const WorldObject* o);           // (0, 0, 0)
int32_t Object_GetTypeIndex(const WorldObject* o);            // 0
