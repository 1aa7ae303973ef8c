// The player cockpit component. Only the leading fields that the simulation
// reads are declared here; the cockpit module completes the record.
#pragma once

#include <cstdint>

#include "legos/lego.h"

struct PlayerCockpit {
    int32_t cockpitMode;   // 0..3
    int32_t pfzSelection;  // -1 none, 0-9 a stored zone, 10 the ad-hoc list
    LegoLink link;
};

struct WorldObject;
struct PlayerMovement;
struct PlayerDetection;

void Cockpit_Init();
PlayerCockpit* Cockpit_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void Cockpit_Update(PlayerCockpit* slot, WorldObject* player, PlayerMovement* movement, PlayerDetection* detection);
void Cockpit_Free(PlayerCockpit* slot);
