// Mobile ground-object movement.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;
struct GroundObjectType;

constexpr int kGroundMovementSlots = 153;

struct GroundMovement {
    const GroundObjectType* typeRecord;
    FixVector velocity;  // y is the forward speed
    FixVector keptVector;
    Fixed speedFactor;   // the commanded speed scale
    // The two data-file words after the speed factor: the vehicle's
    // signatures for infrared and radar seekers.
    int32_t infraredSignature;
    int32_t radarSignature;
    uint8_t skill;
    int32_t aiProgram;
    uint8_t moveMode;  // 0 drive, 1 and 3 stand, 2 patrol
    FixVector destination;
    int32_t waypointIndex;
    FixVector waypoints[16];
    WorldObject* leader;
    Angle leaderBearing;
    WorldObject* obstacle;
    FixVector obstaclePosition;
    Angle obstacleBearing;
    Fixed scanTimer;
    int32_t aimHold;
    int32_t routeCounted;
    int32_t patrolLeg;
    LegoLink link;
};

void mgobmcon_Init();
GroundMovement* mgobmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form, int32_t type, WorldObject* owner);
void mgobmcon_Update(GroundMovement* slot);
void mgobmcon_Free(GroundMovement* slot);
