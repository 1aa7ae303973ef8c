// The launcher's side of CNTRL.DAT for the data builder and the launcher
// stand-in: a control block from the few values a launcher chooses.
#pragma once

#include <cstdint>

#include "god/cntrl.h"

struct ControlFileDesc {
    int32_t missionId = 0x3001;
    int32_t playerLoadout = 0;
    int32_t wingmanLoadout = 0;
    uint16_t missionTypeWord = 0x3001;   // the control record's type word
    int32_t cheatsPresent = 0, infiniteAmmo = 0, invulnerability = 0;
    // Waypoints in order; the rest are left without one (kind -1).
    int waypointCount = 0;
    MissionWaypoint waypoints[kMissionWaypointCount] = {};
};

// A fresh block: zero except the fields of the description, the control
// record's "FLOWDATA" signatures and the unused waypoints' kind -1.
void BuildControlBlock(const ControlFileDesc& desc, ControlBlock* block);
// The block's 3972 bytes to the named file; 1 written, 0 on failure.
int SaveControlBlock(const char* path, const ControlBlock& block);
