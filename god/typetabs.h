// The object type tables read from the type files: helicopter, mobile ground
// object and weapon types.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct GroundObjectType {
    uint8_t typeNumber;
    int32_t maxSpeed;      // world units per second
    int32_t acceleration;  // world units per second per second
    Angle turretRate;      // also the hull's turn rate per second
};

struct HelicopterType {
    uint8_t typeNumber;
    int32_t referenceWeight;
    int32_t fuelCapacity;
    FixVector speedLimits;  // x < 0: forward-flight type; y forward, z climb
    Angle maxPitch, maxRoll, maxYaw;
    Angle pitchStep, rollStep, yawStep;
    int32_t spare1;
    Fixed hoverFraction;
    Angle restPitch;
    int32_t spare2;
    Fixed lateralDrag, forwardDrag, verticalDrag;  // derived at load
    Fixed hoverPower, maxPower, powerStep;          // derived at load
    Angle minPitch, minRoll, minYaw;                // derived: the negated maxima
};

struct WeaponType {
    uint8_t typeNumber;
    char name[5];
    uint8_t targetClass;
    uint8_t weaponKind;  // 0 gun, 1 unguided rockets, else guided
    int32_t lockRequired;
    int32_t unitWeight;
    int32_t maxRange;
    int32_t minRange;
    int16_t aspectHit[6];
    Angle maxOffBoresight;
    int32_t effect[11];  // [1] a missile's proximity radius
    Angle turnRate;
    int32_t salvoInterval;  // missiles: flight counter beyond which [1] counts
    int32_t maxLaunchSpeed;
    Angle mountElevation, mountDepression, mountYaw;
    int32_t rateOfFire;
};

constexpr int kWeaponTypeCount = 37;
constexpr int kHelicopterTypeCount = 13;
constexpr int kGroundObjectTypeCount = 33;

extern WeaponType aTypeWeapon[kWeaponTypeCount];
