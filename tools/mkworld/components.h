// The component entries mkworld writes, for the tests and for the families
// whose records name them (the mission, the weapon templates).
#pragma once

#include <cstdint>
#include <vector>

namespace mkworld {

struct Appear {
    const char* key;
    int32_t explosionSize;   // blast radius = this x 64 world units
    int32_t smokeSeconds;
    int8_t destructionType;
};

struct Damg {
    const char* key;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;    // origin above the box's bottom
    int32_t hitPoints;
    int32_t initialDamage;
    uint8_t damageClass;
    uint8_t subtype;
};

struct WeapDamg {
    const char* key;
    int32_t radius;
    int32_t halfExtents[3];
};

std::vector<Appear> Appearances();
std::vector<Damg> Damages();
std::vector<WeapDamg> WeaponDamages();

}  // namespace mkworld
