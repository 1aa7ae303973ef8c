// Player sensors: TADS, fire-control radar, the crew's target lists.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

struct RwrEmitter {
    int32_t threatCode;  // -1 in a free entry
    int32_t lineOfSight;
    int32_t distance;
    Angle bearing;
    FixVector lastPosition;
    WorldObject* object;
    Fixed marker;
};

struct CPGContact {
    uint8_t wpn;
    int32_t thr;
    uint8_t alg;
    int32_t tper;
    int32_t sortKey;
    int32_t lineOfSight;
    int32_t dist;
    Angle bearing;
    WorldObject* object;
    Fixed marker;
};

struct RadarTarget {
    int32_t source;  // 0 own radar, else the reporting helicopter's slot
    uint8_t wpn;
    int32_t thr;
    uint8_t alg;
    int32_t tper;
    int32_t sortKey;
    int32_t lineOfSight;
    int32_t dist;
    Angle bearing;
    FixVector position;
    WorldObject* object;
    Fixed marker;
};

struct PlayerDetection {
    WorldObject* currentTarget;
    WorldObject* tadsSelected;
    WorldObject* radarSelected;
    WorldObject* listTarget;
    int32_t listCursor;
    int32_t listCount;
    Angle sweepStep;
    Angle sweepAngle;
    Angle scanLimitRight;
    Angle scanLimitLeft;
    FixVector sensorOffset;
    RwrEmitter rwr[400];
    CPGContact cpg[64];
    int32_t tadsRange, fcrRange, fcrMinRange;
    Angle sweepRate;
    Angle tadsHalfField;
    Angle fcrHalfField;
    int32_t sweepUp;
    int32_t rwrFitted, tadsFitted, fcrFitted;
    int32_t prevEnemyRequest, nextEnemyRequest, prevOtherRequest, nextOtherRequest;
    int32_t rangeOrderRequest, threatOrderRequest;
    uint8_t sensorMode;  // 0 TADS, 1 FCR
    uint8_t radarMode;   // 0 GROUND, 1 AIR
    int32_t listsChanged;
    FixAngles sight;
    FixAngles sightGoal;
    int32_t sightSlaved;
    int32_t bestTarget;
    LegoLink link;
};

// The radar target list (the KSN list): at most 255 entries used, the one
// after the last holding a null object.
extern RadarTarget apTargetsKestrin[256];

// The player's 16-entry target list.
extern WorldObject* TargetList[16];

void plyrdtct_Init();
PlayerDetection* plyrdtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void plyrdtct_Update(PlayerDetection* slot);
void plyrdtct_Free(PlayerDetection* slot);
