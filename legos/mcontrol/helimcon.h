// AI helicopter movement. Its record layout also serves the wingman and, with
// three fields appended, the jets; the shared accessors rely on that.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;
struct HelicopterType;

constexpr int kHeliMovementSlots = 20;

struct HeliMovementFields {
    const HelicopterType* typeRecord;
    uint8_t flightState;  // 0 flying, 1 on the ground, 2 falling, 3 down
    Fixed power;
    Fixed commandedPower;
    FixVector velocity;      // world units per second
    FixVector acceleration;  // body axes: lateral, forward, vertical
    Fixed speedFactor;       // the commanded speed scale
    Angle yawRate;
    Angle yawCommand;
    Angle pitch, roll;
    Angle pitchRateCommand, rollRateCommand;
    // The helimdat words after the motion data; the player's load reads the
    // same words as fuel and the two it leaves to the signature tests.
    int32_t fuelValue;
    int32_t infraredSignature;
    int32_t radarSignature;
    uint8_t AISkill;
    int32_t aiProgram;
    uint8_t moveMode;  // 0 route, 1 formation, 2 orbit, 3 hold or land
    FixVector destination;
    int32_t attackOrdered;
    WorldObject* target;
    int32_t helpCalled;
    int32_t attackRequest;
    int32_t badlyDamaged;
    int32_t attackPhase;
    Fixed engagementTimer;
    int32_t heightAboveGround;
    Fixed speed;
    int32_t distance;
    int32_t evading;
    int32_t turnDirection;
    Fixed evadeTimer;
    int32_t pulledUp;
    int32_t pursuit;
    int32_t isLeader;
    WorldObject* partner;
    int32_t formationDistance;
    Angle formationBearing;
    Angle targetBearing;
    int32_t waypointIndex;  // index + 1 of the waypoint flown to
    FixVector waypoints[16];
    int32_t routeCounted;
    FixVector home;
    Fixed planTimer;
    WorldObject* commandedTarget;
};

struct HeliMovement : HeliMovementFields {
    LegoLink link;
};

void helimcon_Init();
// Reads the key and the movement mission data (skill, program, route).
HeliMovement* helimcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form, int32_t type, WorldObject* owner);
void helimcon_Update(HeliMovement* slot);
void helimcon_Free(HeliMovement* slot);
// 1 for a jet, and for a helicopter whose type flies forward (speed-vector
// x below 0); 0 otherwise.
int helimcon_InForwardFlight(const WorldObject* o);
// The motion steps, shared with the wingman and the falling helicopters.
void helimcon_ControlStep(HeliMovementFields* slot, WorldObject* owner);
void helimcon_MoveForwardFlight(HeliMovementFields* slot, WorldObject* owner);
void helimcon_MoveHover(HeliMovementFields* slot, WorldObject* owner);
// The helicopter turns away from an attack (attacker may be null) and, hit
// by another side, is ordered to attack the attacker.
void helimcon_Evade(WorldObject* o, WorldObject* attacker);
// Orders a helicopter of kind 2 or 3 to attack the target; a null or dead
// target clears the order.
void helimcon_OrderAttack(WorldObject* o, WorldObject* target);
