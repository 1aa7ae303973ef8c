/*
 * Fills a fresh control block in memory from a short description, and encodes a block to write its
 * image to a file in one go.
 */
#include "god/cntrlwrite.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"

void BuildControlBlock(const ControlFileDesc& d, ControlBlock* b) {
    *b = ControlBlock{};
    b->missionId = d.missionId;
    b->playerLoadout = d.playerLoadout;
    b->wingmanLoadout = d.wingmanLoadout;
    std::memcpy(b->control.signature, "FLOWDATA", 8);
    std::memcpy(b->control.trailer, "FLOWDATA", 8);
    // The 16-bit word is widened as unsigned, so the upper half of this field is zero.
    b->control.groupScoreValue = d.missionTypeWord;
    b->cheatsPresent = d.cheatsPresent;
    b->infiniteAmmo = d.infiniteAmmo;
    b->invulnerability = d.invulnerability;
    for (int i = 0; i < kMissionWaypointCount; ++i) {
        // The loop limit caps the count at 16; zero or less leaves all entries unused.
        if (i < d.waypointCount) {
            b->waypoints.point[i] = d.waypoints[i];
        } else {
            b->waypoints.point[i] = MissionWaypoint{};
            b->waypoints.point[i].kind = -1;
        }
    }
}

int SaveControlBlock(const char* path, const ControlBlock& block) {
    uint8_t bytes[kCntrlSize];
    ControlBlockEncode(&block, bytes);
    return host::ReplaceWholeFile(path, bytes, sizeof bytes) ? 1 : 0;
}
