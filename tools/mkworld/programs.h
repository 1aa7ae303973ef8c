// The AI programs of the demo missions, the data of their PROG chunks.
//
//   PLAYER   the player's helicopter: ends the mission with the white-out
//            once the mission's objectives have fallen and the player is
//            back on the ground within 300 m of where the mission started
//            it (the pad). CAMP001's objective is the ammunition bunker,
//            CAMP002's the two gunships, CAMP003's the SAM site and the
//            fuel dump.
//   GUNSHIP  the enemy gunship: flies its route over and over, and attacks
//            the player once the player comes within 3 km.
//   TANKS    each enemy tank: stands near the bunker; drives at the player
//            within 2 km of it, stopping 1 km from the bunker; drives back
//            to the bunker when the player is gone (CAMP001, and CAMP003
//            round its fuel dump).
//   AMBUSH   CAMP002's gunships: attack the player from the start.
//
// They find units by the mission IDs of the player (kPlayerMissionId) and
// the objectives (kBunkerId, kGunshipId, kSamSiteId), and keep what must outlive a run in the shared
// variables B, P, Q, S and Z, which only PLAYER uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mkworld {

// The mission ID of the player's helicopter record.
constexpr int32_t kPlayerMissionId = 1;

struct DemoProgramBank {
    std::vector<uint8_t> bytes;               // the PROG chunk's data
    std::map<std::string, int32_t> offsets;   // program name -> byte offset in bytes
};

// The bank assembled from DemoProgramSource(); the programs are named
// "PLAYER", "GUNSHIP" and "TANKS".
DemoProgramBank DemoPrograms();
// The offset a mission record names its program by; -1 (no program) for a
// name the bank does not hold.
int32_t ProgramOffset(const DemoProgramBank& bank, const char* name);
// The readable source, with the mission IDs and ranges defined at its top.
const std::string& DemoProgramSource();

// CAMP002's bank: "PLAYER" and "AMBUSH"; CAMP003's: "PLAYER" and "TANKS".
DemoProgramBank AmbushPrograms();
const std::string& AmbushProgramSource();
DemoProgramBank NightPrograms();
const std::string& NightProgramSource();

}  // namespace mkworld
