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

struct IffForm;

void jplnmcon_Init();
// Reads the key and the jet movement byte; strike data is null for a mission
// jet.
JetMovement* jplnmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                             const void* strike, WorldObject* owner);
void jplnmcon_Update(JetMovement* slot);
void jplnmcon_Free(JetMovement* slot);
