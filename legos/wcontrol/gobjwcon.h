// Weapon control of stationary and mobile ground objects.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

constexpr int kGroundWeaponSlots = 443;

struct GroundStation {
    uint8_t weaponType;
    int32_t ammunition;
    FixVector mountOffset;
};

struct GroundWeaponControl {
    GroundStation stations[2];  // station 0 is the gun
    int32_t stationCount;
    int32_t currentStation;
    Fixed engagementClock;
    Fixed launchTimer;
    Fixed attackDelay;  // 0 not yet set
    Fixed burstTime;
    uint8_t skill;
    WorldObject* target;
    WorldObject* spotter;
    int32_t missilesInFlight;
    int32_t mainGun;
    int32_t flakGun;
    int32_t missilesA;
    int32_t missilesB;
    int32_t launches;
    int32_t handedOff;
    int32_t fireGranted;
    int32_t abort;
    Fixed gunPause;
    Fixed gunShotFraction;
    int32_t holdFire;
    LegoLink link;
};

int32_t gobjwcon_CheckFireSolution(GroundWeaponControl* slot, WorldObject* owner, WorldObject* target,
                                   int32_t* range, Angle* bearing, int32_t* lineOfSight, int32_t* flag);

struct IffForm;

void gobjwcon_Init();
GroundWeaponControl* gobjwcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag,
                                     const IffForm* form, WorldObject* owner);
// Reads the wdat.iff entry `key`: up to two stations (0 the gun) with their
// ammunition and mounts; sets the weapon flags and the first station.
void gobjwcon_Load(GroundWeaponControl* slot, LegoKey key, const IffForm* form, int32_t recordNumber,
                   const char* kindTag);
void gobjwcon_Update(GroundWeaponControl* slot);
void gobjwcon_Free(GroundWeaponControl* slot);

// The loaded station of the target's class with the longest reach that has
// the target between its minimum and maximum range; 0 when none.
int32_t gobjwcon_BestStation(GroundWeaponControl* slot, const WorldObject* target);
// The loaded station with the longest reach (the first on ties); 0 when none.
int32_t gobjwcon_LongestRangeStation(const GroundWeaponControl* slot);
// Recomputes the two missile flags from the stations beyond the gun.
void gobjwcon_RefreshWeaponFlags(GroundWeaponControl* slot);

// Kinds 5 and 6 only (others: 0 or null).
int32_t gobjwcon_MissilesInFlight(const WorldObject* o);
// A missile guided for the ground object has ended: one fewer in flight.
void gobjwcon_MissileEnded(WorldObject* o);
int32_t gobjwcon_HasWeapons(const WorldObject* o);
// The held target (the appearance turns the turret toward it).
WorldObject* gobjwcon_TargetOf(const WorldObject* o);
