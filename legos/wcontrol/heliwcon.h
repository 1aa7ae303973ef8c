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

// Fire-solution code of the current station against the target: 0 ready,
// 1 none, 2 out of range, 3 off boresight, 4 no line of sight, 10 wrong
// target class, 11 too close.
int32_t heliwcon_CheckFireSolution(HeliWeaponControl* slot, WorldObject* target, int32_t* range,
                                   Angle* bearing, int32_t* lineOfSight, int32_t* flag);

struct IffForm;

void heliwcon_Init();
HeliWeaponControl* heliwcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag,
                                   const IffForm* form, int32_t type, WorldObject* owner);
// `movement` is the owner's movement component.
void heliwcon_Update(HeliWeaponControl* slot, void* movement);
void heliwcon_Free(HeliWeaponControl* slot);
