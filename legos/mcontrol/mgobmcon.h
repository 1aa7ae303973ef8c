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

struct IffChunk;
struct IffForm;

extern GroundMovement aMovementControlGroundObjectMobile[kGroundMovementSlots];
// Obstacle scans run this frame by all vehicles together; the frame loop
// clears it every pass.
extern int32_t GroundObstacleScans;

void mgobmcon_Init();
GroundMovement* mgobmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                                int32_t type, WorldObject* owner);
void mgobmcon_Load(const IffForm* form, GroundMovement* slot, LegoKey key, IffChunk* record, int32_t type,
                   const char* kindTag, int32_t recordNumber);
void mgobmcon_Update(GroundMovement* slot);
void mgobmcon_Free(GroundMovement* slot);

// A vehicle takes station on a leader vehicle.
void mgobmcon_SetLeader(WorldObject* o, WorldObject* leader);
// While set the vehicle neither turns nor drives (its weapon aims).
void mgobmcon_SetAimHold(WorldObject* o, int32_t value);
// 1 when the vehicle's obstacle lies within 10 degrees of the other object.
int32_t mgobmcon_FireBlocked(const WorldObject* o, const WorldObject* other);
// Takes the leader's waypoints shifted by the offset, and its waypoint index.
void mgobmcon_FollowRoute(GroundMovement* m, FixVector offset);
// The friendly object nearest ahead within the radius, or null.
WorldObject* mgobmcon_FindObstacle(GroundMovement* m, int32_t radius);
