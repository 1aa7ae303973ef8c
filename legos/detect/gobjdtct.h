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

struct IffForm;

void gobjdtct_Init();
GroundDetection* gobjdtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                     WorldObject* owner);
void gobjdtct_Update(GroundDetection* slot);
void gobjdtct_Free(GroundDetection* slot);
// 1 while a ground object's sensor holds its lock; 0 for other kinds.
int32_t gobjdtct_IsLocked(const WorldObject* o);
