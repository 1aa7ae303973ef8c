// Ground-object detection: search and tracking radars and visual spotters.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

constexpr int kGroundDetectionSlots = 443;

struct GroundDetection {
    WorldObject* target;
    uint8_t role;  // 0 no radar, 1 search, 2 tracking, 3 tracking for a launcher
    uint8_t targetClass;
    int32_t strength;
    int32_t maxRange, minRange;
    int32_t horizonSlope;
    Fixed scanInterval;
    Fixed lockThreshold;
    Fixed stepTimer;
    int32_t locked;
    int32_t networkKey;
    int32_t network;
    int32_t autonomous;
    int32_t nightCapable;
    int32_t visualRange;
    uint8_t state;  // 0 idle, 1 search, 2 track, 3 launch
    Fixed lockTime;
    WorldObject* seen;
    int32_t seenFlag;
    LegoLink link;
};

extern GroundDetection aGroundDetection[kGroundDetectionSlots];
// Each slot's next scan (game time).
extern Fixed GroundNextScan[kGroundDetectionSlots];
// The air-defence networks handed out while the mission loads: the last
// number given and the network key of the last site read.
extern int32_t GroundNetworkCounter;
extern int32_t GroundNetworkLastKey;

struct IffForm;

void gobjdtct_Init();
GroundDetection* gobjdtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                                 WorldObject* owner);
void gobjdtct_Load(GroundDetection* slot, const IffForm* form, LegoKey key, const char* kindTag,
                   int32_t recordNumber);
void gobjdtct_Update(GroundDetection* slot);
void gobjdtct_Free(GroundDetection* slot);
// Whether the radar warning now sounding may be this site's: it has locked,
// or the tracking tone plays (a site that only tracked leaves no other mark;
// another site still tracking starts the tone again on its next look).
bool gobjdtct_WarningMayBeOurs(const GroundDetection* slot);

// The lowest height above the ground (world units) at which the site sees a
// target at that distance.
int32_t gobjdtct_MinHeight(const GroundDetection* slot, int64_t distance);
// A radar's look round: the best echo becomes the target of a tracking
// radar or, from a search radar, is handed to its network.
void gobjdtct_Search(GroundDetection* slot);
// A look round by eye for a site without a target.
void gobjdtct_VisualSearch(GroundDetection* slot);
// Takes the object on: tracking starts with no lock.
void gobjdtct_Acquire(GroundDetection* slot, WorldObject* o);
// A search radar's find given to the network's guns and tracking radars.
void gobjdtct_HandOff(GroundDetection* slot, WorldObject* o);
// False when a nearby member of the site's network already holds the object.
bool gobjdtct_Unclaimed(const GroundDetection* slot, const WorldObject* o);

// Kinds 5 and 6; other kinds give 0 (the network -1).
// 1 while a ground object's sensor holds its lock.
int32_t gobjdtct_IsLocked(const WorldObject* o);
// The seen flag when the object's last look saw the other.
int32_t gobjdtct_Sees(const WorldObject* o, const WorldObject* other);
int32_t gobjdtct_Role(const WorldObject* o);
int32_t gobjdtct_Network(const WorldObject* o);
