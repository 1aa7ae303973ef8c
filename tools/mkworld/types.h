// The type tables mkworld writes, for the families that must agree with them
// (the component entries the weapon templates name) and for the tests.
#pragma once

#include <vector>

#include "god/typewrite.h"

namespace mkworld {

constexpr int kGroundTypes = 33;
constexpr int kHelicopterTypes = 13;
constexpr int kWeaponTypes = 37;
// The appearance and weapon-damage key every weapon template uses.
constexpr const char* kMissileKey = "MSL1";

std::vector<GroundObjectTypeFile> GroundObjectTypes();
std::vector<HelicopterTypeFile> HelicopterTypes();
std::vector<WeaponTypeFile> WeaponTypes();
std::vector<WeaponEntryFile> WeaponEntries();

}  // namespace mkworld
