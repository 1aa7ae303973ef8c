// The object type tables read from the type files at mission set-up
// (helitype.iff, mgobtype.iff, weaptype.iff in the Campaign directory), the
// weapon templates of weapon.iff, and the start-up chains that empty every
// object kind and component pool.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"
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
    int32_t spare1;        // the player's collective keys: steps over the range (0: twenty)
    Fixed hoverFraction;
    Angle restPitch;
    int32_t spare2;
    Fixed lateralDrag, forwardDrag, verticalDrag;  // derived at load
    Fixed hoverPower, maxPower, powerStep;          // derived at load
    Fixed collectiveStep;                           // derived: the collective keys' step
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

// The gravity mission set-up puts in force before it loads the type tables;
// the helicopter derivations use it.
constexpr Fixed kSetupGravity = 0x4EAD2F1;

// Indexed by record number (the position in the file), not by the record's
// own type number.
extern GroundObjectType aTypeGroundObjectMobile[kGroundObjectTypeCount];
extern HelicopterType aTypeHelicopter[kHelicopterTypeCount];
extern WeaponType aTypeWeapon[kWeaponTypeCount];

// LoadWeaponTypes, LoadHelicopterTypes, LoadGroundObjectTypes. A file that
// cannot be loaded is fatal 50; one with fewer records than its table, or a
// record shorter than its fields, fatal 101 naming the file and the record.
void LoadTypeTables(Fixed gravity = kSetupGravity);
void LoadGroundObjectTypes();
void LoadHelicopterTypes(Fixed gravity = kSetupGravity);
// A name of five or more characters is fatal 101 with its first five.
void LoadWeaponTypes();

// The values derived from a helicopter type's file fields.
void DeriveHelicopterValues(HelicopterType* type, Fixed gravity);

// Builds the 37 weapon templates (aMissileObjectList and the missile kind's
// template slots) from the weapon.iff entries named by the weapon types'
// names. A type without an entry is fatal 101 with its name.
void LoadWeaponTemplates();

// Empties every component pool (the frame's module table, in its order).
void InitComponentModules();
// Empties the slot table of every object kind.
void ClearObjectKinds();

