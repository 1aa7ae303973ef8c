// Jet movement: the helicopter movement layout with three jet fields.
#pragma once

#include <cstdint>

#include "legos/mcontrol/helimcon.h"

constexpr int kJetMovementSlots = 5;

struct JetMovement : HeliMovementFields {
    uint8_t jetType;
    Angle climbAngle;
    int32_t clearance;  // world units above the terrain
    LegoLink link;
};
