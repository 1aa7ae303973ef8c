// Gun tracers.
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
    FixVector velocity;
    FixVector previousPosition;
    FixAngles orientation;
    int32_t shots;
    Fixed age;
    VFX_OA_Ref* renderObject;
};

extern TracerRecord Tracers[kTracerRecords];

// Starts a tracer of `shots` rounds from a gun of the weapon type; 0 when all
// records are in use.
int32_t SpawnTracer(const WeaponType* type, FixVector position, Angle heading, Angle pitch, Angle roll,
                    WorldObject* shooter, int32_t shots);
// Ends a tracer that reached the ground or hit something.
void EndTracer(TracerRecord* tracer);
