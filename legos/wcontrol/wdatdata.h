// Entries of wdat.iff: the weapon load of a helicopter or jet (heliwcon) and
// of a ground object (gobjwcon). Weapon types index the weapon type table;
// mount offsets are body-frame world units (1/128 m), x right, y forward,
// z up; the mirror side of a helicopter station fires from x negated.
#pragma once

#include <cstdint>
#include <vector>

#include "legos/legowrite.h"
#include "platform/gvector.h"

constexpr int kHeliWeaponStations = 8;
constexpr int kGroundWeaponStations = 2;

struct WeaponStationFile {
    uint8_t weaponType;
    int32_t ammunition;
    FixVector mountOffset;
};

struct HeliWeaponsFile {
    int32_t chaff, flares;
    std::vector<WeaponStationFile> stations;  // station 0 is the gun; at most 8
    int32_t selectedStation;
    uint8_t fireControlKind;  // 3: side-firing door guns
    int32_t irJammerStrength, radarJammerStrength;  // 0: no jammer
    FixVector dispenserOffset;
    int32_t dispenserValue;   // ejection pattern 0..5
};

struct GroundWeaponsFile {
    int32_t chaff, flares;  // read, not used by ground objects
    std::vector<WeaponStationFile> stations;  // station 0 is the gun; at most 2
    int32_t initialStation;
};

LegoEntryWriter HeliWeaponsEntry(const HeliWeaponsFile& w);
LegoEntryWriter GroundWeaponsEntry(const GroundWeaponsFile& w);
