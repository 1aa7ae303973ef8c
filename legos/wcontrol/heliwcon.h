// Weapon control of the flying objects: player, wingman, helicopters, jets.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

constexpr int kHeliWeaponSlots = 22;

struct WeaponStation {
    uint8_t weaponType;  // 0 empty
    int32_t primaryAmmo;
    int32_t mirrorAmmo;
    FixVector mountOffset;  // body frame; the mirror side negates x
};

struct HeliWeaponControl {
    WeaponStation stations[8];
    int16_t stationCount;
    int16_t currentStation;
    int16_t salvoSize;
    int16_t salvoRemaining;
    Fixed salvoTimer;
    int16_t chaffCount, flareCount;
    int32_t fireControlKind;
    int16_t irJammerStrength, radarJammerStrength;  // 0 no jammer
    FixVector dispenserOffset;
    int16_t dispenserValue;
    uint8_t status;
    int32_t releaseAuthorised;
    int32_t gunTrigger;
    int32_t nextStationRequest;
    int32_t salvoSizeRequest;
    int32_t chaffRequest;
    int32_t flareRequest;
    int32_t irJammerOn;
    int32_t radarJammerOn;
    int32_t jammerAutoOff;
    int32_t nextSidePrimary;
    Fixed engagementClock;
    Fixed attackDelay;  // -1 not yet set
    Fixed radarJammerTime;
    Fixed irJammerTime;
    Fixed dispenseCooldown;
    Fixed burstTime;
    Fixed gunShotFraction;
    Angle rocketElevation;
    FixAngles gunAim;
    uint8_t launchMode;  // 0 lock-on before launch, 1 lock-on after launch
    int32_t holdFire;
    LegoLink link;
};

// WeaponStatus codes of the player's selected weapon.
enum WeaponStatusCode : uint8_t {
    WSTAT_READY = 0,
    WSTAT_NO_TARGET = 1,
    WSTAT_OUT_OF_RANGE = 2,
    WSTAT_OFF_BORESIGHT = 3,
    WSTAT_NO_LINE_OF_SIGHT = 4,
    WSTAT_WRONG_CLASS = 10,
    WSTAT_TOO_CLOSE = 11,
    WSTAT_NO_RADAR = 12,
    WSTAT_MASTER_ARM_OFF = 13,
    WSTAT_EMPTY = 14,
};

// Set to 1 in every frame the player's gun fires; the MFD pages clear it.
extern int32_t GunFiredIndicator;

// Fire-solution code of the current station against the target: 0 ready,
// 1 none, 2 out of range, 3 off boresight, 4 no line of sight, 10 wrong
// target class, 11 too close.
int32_t heliwcon_CheckFireSolution(HeliWeaponControl* slot, WorldObject* target, int32_t* range,
                                   Angle* bearing, int32_t* lineOfSight, int32_t* flag);

// AI fire decisions the movement controls consult.
struct HeliMovementFields;
void heliwcon_AbortAttack(WorldObject* o);
int32_t heliwcon_ReleaseWithheld(const WorldObject* o);
int32_t heliwcon_HasDoorGuns(const WorldObject* o);
void heliwcon_DoorGunTrack(WorldObject* o, WorldObject* target);
int32_t heliwcon_WingmanCannotEngage(const WorldObject* o, const WorldObject* target);
// The computer's side of the update: the wingman's and AI helicopters'
// attack with the door guns, a jet's attack pass.
void heliwcon_AiUpdate(HeliWeaponControl* slot);
// Picks the station for the target (the gun up close, a weapon of the target's
// class, rockets as the alternative); true when no station beyond the gun
// holds ammunition.
bool heliwcon_ChooseStation(HeliWeaponControl* slot, const WorldObject* target);
// 1 when the target lies in the current weapon's envelope for the skill.
int32_t heliwcon_InEnvelope(HeliWeaponControl* slot, const WorldObject* target, int32_t skill);
// 0 when the formation partner stands in the line of fire.
int32_t heliwcon_LineOfFireClear(const HeliMovementFields* movement, const WorldObject* target);
// One frame of a door-gun burst from the side the gun aim points to.
void heliwcon_DoorGunFire(HeliWeaponControl* slot);

struct IffForm;

void heliwcon_Init();
HeliWeaponControl* heliwcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag,
                                   const IffForm* form, int32_t type, WorldObject* owner);
// Reads the wdat.iff entry `key` (from `form`, or the file itself when null):
// stores, stations and their ammunition, jammers and dispenser.
void heliwcon_Load(HeliWeaponControl* slot, LegoKey key, const IffForm* form, int32_t recordNumber,
                   const char* kindTag);
// Pylon `station` of the player still fires at `damagePercent` of its system.
int32_t heliwcon_StationUsable(int32_t station, int32_t damagePercent);
// The side of the current station to fire next: 1 primary, 0 mirror, -1 none.
int32_t heliwcon_PickSide(HeliWeaponControl* slot);
// Weapon select: the next station that can fire (never the gun).
void heliwcon_NextStation(HeliWeaponControl* slot);
// Fires the current station at the target (a rocket salvo runs over frames).
void heliwcon_FireStation(HeliWeaponControl* slot, WorldObject* target);
// One frame's burst of the gun; 0 when the gun cannot bear on the target.
// The gun aim for the skill.
int32_t heliwcon_FireGun(HeliWeaponControl* slot, int32_t skill);
int32_t heliwcon_AimGun(HeliWeaponControl* slot, int32_t skill);
void heliwcon_DropChaff(HeliWeaponControl* slot);
void heliwcon_DropFlare(HeliWeaponControl* slot);

// Accessors for the missiles and the sensors; seeker classes 2 and 3 are
// infrared, the others radar. Only kinds 1-3 and 8 answer.
void heliwcon_RequestDecoy(WorldObject* o, int32_t seekerClass);
void heliwcon_JammerOn(WorldObject* o, int32_t seekerClass);
int32_t heliwcon_JammerStrength(const WorldObject* o, int32_t seekerClass);
// A missile of this AI helicopter ended: it may release the next.
void heliwcon_AuthoriseRelease(WorldObject* o);
// `movement` is the owner's movement component.
void heliwcon_Update(HeliWeaponControl* slot, void* movement);
void heliwcon_Free(HeliWeaponControl* slot);
