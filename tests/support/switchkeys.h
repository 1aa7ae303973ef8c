// The on/off switches of the settings files that the options screen's flight
// model and cheats pages set: each key with the setting it stands for and
// the page and item that show it.
#pragma once

#include <cstdint>

#include "god/mission.h"

struct SwitchKey {
    const char* section;
    const char* key;
    int32_t MissionSettings::* field;
    int32_t page, item;
};

inline constexpr SwitchKey kSwitchKeys[] = {
    {"DYNAMICS", "RealisticCollective", &MissionSettings::RealisticCollective, 8, 0},
    {"DYNAMICS", "GroundEffect", &MissionSettings::GroundEffect, 8, 1},
    {"DYNAMICS", "WeightEffects", &MissionSettings::WeightEffects, 8, 2},
    {"DYNAMICS", "TranslationalLift", &MissionSettings::TranslationalLift, 8, 3},
    {"DYNAMICS", "FullyAerobatic", &MissionSettings::FullyAerobatic, 8, 4},
    {"DYNAMICS", "FullDynamics", &MissionSettings::FullDynamics, 8, 5},
    {"DYNAMICS", "AltitudeEffects", &MissionSettings::AltitudeEffects, 8, 6},
    {"GAMEPLAY", "Wind", &MissionSettings::Wind, 8, 7},
    {"GAMEPLAY", "Turbulence", &MissionSettings::Turbulence, 8, 8},
    {"CHEATS", "ObjectDamageRealistic", &MissionSettings::ObjectDamageRealistic, 9, 4},
    {"CHEATS", "RealisticRWR", &MissionSettings::RealisticRWR, 9, 5},
    {"CHEATS", "TADS_FOVRealistic", &MissionSettings::TADS_FOVRealistic, 9, 6},
    {"CHEATS", "InfiniteAmmo", &MissionSettings::InfiniteAmmo, 9, 8},
    {"CHEATS", "Invulnerability", &MissionSettings::Invulnerability, 9, 9},
};
