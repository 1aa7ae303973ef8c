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
    // A follower's record of its leader's turning: the heading it last saw
    // and the rate of turn since then (radians per second, 16.16).
    Angle leaderHeading;
    Fixed leaderTurn;
    int32_t leaderSeen;
};

struct HeliMovement : HeliMovementFields {
    LegoLink link;
};

// The helicopter turns away from an attack (attacker may be null) and, hit
// by another side, is ordered to attack the attacker.
void helimcon_Evade(WorldObject* o, WorldObject* attacker);
// Orders a helicopter of kind 2 or 3 to attack the target; a null or dead
// target clears the order.
void helimcon_OrderAttack(WorldObject* o, WorldObject* target);

struct IffChunk;
struct IffForm;

extern HeliMovement aMovementControlHelicopter[kHeliMovementSlots];

void helimcon_Init();
// The helimdat entry named by the record's next string (from the preloaded
// form when given), then the record's skill, program and route. Null when
// the pool is full.
HeliMovement* helimcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              int32_t type, WorldObject* owner);
void helimcon_Load(const IffForm* form, HeliMovement* slot, LegoKey key, IffChunk* record, int32_t typeIndex,
                   const char* kindTag, int32_t recordNumber);
void helimcon_Update(HeliMovement* slot);
// The part of a Load the wingman shares: the helimdat entry (from the form
// when given, else the file), the type record and the mission record's
// skill, program and route; every other field cleared.
void helimcon_LoadRecord(const IffForm* form, HeliMovement* slot, LegoKey key, IffChunk* record,
                         int32_t typeIndex, const char* kindTag, int32_t recordNumber);
void helimcon_Free(HeliMovement* slot);
// The helimdat entry's fields, and the mission record's skill, program and
// route (at most 16 waypoints kept; the rest passed over): shared with the
// wingman.
void helimcon_ReadEntry(HeliMovementFields* m, IffChunk* entry);
void helimcon_ReadRoute(HeliMovementFields* m, IffChunk* record, const char* kindTag);

// The motion steps, also used by the wingman and the falling helicopters.
void helimcon_ControlStep(HeliMovementFields* m, WorldObject* owner);
void helimcon_MoveForwardFlight(HeliMovementFields* m, WorldObject* owner);
void helimcon_MoveHover(HeliMovementFields* m, WorldObject* owner);
void helimcon_TerrainStep(HeliMovementFields* m, WorldObject* owner);
// The hover types' height control (commanded power for the wanted height,
// not below the minimum) and their steering planner.
// A follower notes its leader's heading each frame (elapsed: the game time
// since the last note) and from it his rate of turn; no leader, or no time,
// forgets it.
void helimcon_WatchLeader(HeliMovementFields* m, const WorldObject* leader, Fixed elapsed);
void helimcon_HeightControl(HeliMovementFields* m, WorldObject* owner, int32_t minimum);
void helimcon_HoverPlanner(HeliMovementFields* m, WorldObject* owner);

// Accessors; each gives 0, null or nothing for kinds it does not serve.
Angle helimcon_TargetBearing(const WorldObject* o);
int32_t helimcon_IsAircraft(const WorldObject* o);
int32_t helimcon_IsDownOrDead(const WorldObject* o);
int32_t helimcon_WeaponKind(const WorldObject* o);
WorldObject* helimcon_GetPartner(const WorldObject* o);
int32_t helimcon_IsHolding(const WorldObject* o);
int32_t helimcon_IsBadlyDamaged(const WorldObject* o);
FixVector helimcon_PartnerDestination(const HeliMovementFields* m);
// The number of waypoints copied.
int32_t helimcon_CopyPartnerRoute(HeliMovementFields* m);
void helimcon_JoinFormation(WorldObject* a, WorldObject* b);
int32_t helimcon_AimDistance(const WorldObject* o);
int32_t helimcon_IsPursuing(const WorldObject* o);
void helimcon_SetTurnDirection(WorldObject* o, int32_t value);
void helimcon_RequestPullUp(WorldObject* o);
void helimcon_SetAttackPhase(WorldObject* o, int32_t value);
int32_t helimcon_IsEvading(const WorldObject* o);
// 1 for a jet, and for a helicopter whose type flies forward (speed-vector
// x below 0); 0 otherwise.
int helimcon_InForwardFlight(const WorldObject* o);
Fixed helimcon_GetSpeed(const WorldObject* o);
int32_t helimcon_GetHeight(const WorldObject* o);
