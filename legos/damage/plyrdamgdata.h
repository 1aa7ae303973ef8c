// The plyrdamg.iff entry of the player's helicopter: its collision geometry,
// the nine damaged systems and the six extra records kept with the slot.
#pragma once

#include <cstdint>

#include "legos/legowrite.h"

constexpr int kPlayerSystems = 9;
constexpr int kPlayerDamageExtras = 6;

struct PlayerSystemFile {
    uint8_t type;
    int32_t maximum;    // damage at which the system is destroyed; above 0
    int32_t damage;     // damage at the start of the mission
    int32_t hitChance;  // of being picked for a hit, in 1/128
    uint8_t category;   // the hit direction 0..5 that reaches it first
};

struct PlayerDamageExtraFile {
    uint8_t byte;
    int32_t values[3];
};

struct PlayerDamageFile {
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;  // origin above the bottom of the box
    PlayerSystemFile systems[kPlayerSystems];
    PlayerDamageExtraFile extras[kPlayerDamageExtras];
};

LegoEntryWriter PlayerDamageEntry(const PlayerDamageFile& d);
