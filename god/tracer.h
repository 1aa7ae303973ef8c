// Gun tracers: each frame a gun fires starts one record that stands for a
// burst of shots, flies a ballistic path with its own model and is tested
// against objects and the ground by the collision pass.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;
struct WeaponType;
struct VFX_OA_Ref;

constexpr int kTracerRecords = 100;

struct TracerRecord {
    WorldObject* shooter;
    const WeaponType* weaponType;  // null: the record is free
    FixVector position;
    FixVector velocity;            // world units per second
    FixVector previousPosition;    // the collision pass sweeps from here
    FixAngles orientation;
    int32_t shots;
    Fixed age;
    VFX_OA_Ref* renderObject;      // null when the model did not load
};

extern TracerRecord Tracers[kTracerRecords];

// Frees every record and makes the tracer model resident for the mission.
void InitTracers();
// Starts a tracer of `shots` rounds from a gun of the weapon type; 0 when all
// records are in use.
int32_t SpawnTracer(const WeaponType* type, FixVector position, Angle heading, Angle pitch, Angle roll,
                    WorldObject* shooter, int32_t shots);
// Moves every tracer one frame; splits fresh bursts along their first step and
// ends those that leave the map or outlive their flight time.
void UpdateTracers();
// Ends a tracer; one that ended by a hit leaves an impact sprite. A record that
// is not one of the table's is ignored.
void EndTracer(TracerRecord* tracer);
// The tracer model's ID for the mission's theatre.
const char* TracerModelId();
