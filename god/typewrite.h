// Writers of the type files (mgobtype.iff, helitype.iff, weaptype.iff) and
// of weapon.iff, in the layouts god/typetabs reads. Values are given as the
// files hold them: angles in 16.16 degrees, the six aspect values as 32-bit
// words. For the data builder and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fixmath.h"
#include "platform/gvector.h"

struct GroundObjectTypeFile {
    uint8_t typeNumber;
    Fixed maxSpeed;
    Fixed acceleration;
    Fixed turretRateDegrees;
};

struct HelicopterTypeFile {
    uint8_t typeNumber;
    Fixed referenceWeight;
    Fixed fuelCapacity;
    FixVector speedLimits;
    Fixed maxPitchDegrees, maxRollDegrees, maxYawDegrees;
    Fixed pitchStepDegrees, rollStepDegrees, yawStepDegrees;
    int32_t spare1;
    Fixed hoverFraction;
    Fixed restPitchDegrees;
    int32_t spare2;
};

struct WeaponTypeFile {
    uint8_t typeNumber;
    std::string name;  // 1..4 characters: the weapon.iff entry's ID
    uint8_t targetClass;
    uint8_t weaponKind;
    int8_t lockRequired;
    int32_t unitWeight;
    int32_t maxRange;
    int32_t minRange;
    int32_t aspectHit[6];  // the reader keeps the low 16 bits
    Fixed maxOffBoresightDegrees;
    int32_t effect[11];
    Fixed turnRateDegrees;
    int32_t salvoInterval;
    int32_t maxLaunchSpeed;
    Fixed mountElevationDegrees, mountDepressionDegrees, mountYawDegrees;
    int32_t rateOfFire;
};

// A weapon.iff entry: its ID is the weapon type's name.
struct WeaponEntryFile {
    std::string id;           // 1..4 characters
    uint8_t weaponType;       // 0..36
    std::string appearanceKey;
    std::string damageKey;
    uint8_t kindByte;         // ignored by the reader (templates are kind 7)
    uint8_t side;
    std::string name;
    Fixed creationTime, deletionTime, activationTime;
    int32_t activationRadius;
    int32_t scoreValue;
    int32_t group;            // low byte 0..31
    int8_t missionValueA;
    int8_t atFinalWaypoint;
};

// One record's chunk data.
std::string GroundObjectTypeRecord(const GroundObjectTypeFile& t);
std::string HelicopterTypeRecord(const HelicopterTypeFile& t);
std::string WeaponTypeRecord(const WeaponTypeFile& t);
std::string WeaponEntryRecord(const WeaponEntryFile& e);

// The file images, or false with the reason the reader would stop on them:
// not exactly the table's count of records (33, 13, 37); a weapon name that
// is empty, longer than four characters or has a NUL; in weapon.iff an ID
// that is not 1..4 characters, repeats or is "END ", a weapon type beyond 36,
// a group whose low byte is 32 or more, a bad string. weapon.iff ends with an
// "END " chunk (entries are found by name; the last chunk never is).
bool GroundObjectTypesImage(const std::vector<GroundObjectTypeFile>& types, std::string* image, std::string* error);
bool HelicopterTypesImage(const std::vector<HelicopterTypeFile>& types, std::string* image, std::string* error);
bool WeaponTypesImage(const std::vector<WeaponTypeFile>& types, std::string* image, std::string* error);
bool WeaponEntriesImage(const std::vector<WeaponEntryFile>& entries, std::string* image, std::string* error);
