// CNTRL.DAT, the block the launcher hands over: read as the set-up reads it
// (a file of another size is ignored), then what the set-up and the object
// load take from it: the mission file its number names when the command line
// names none, the mission type, and the player's and the wingman's loadouts.
// The rest of the set-up does not depend on the block and runs once.
// seeds: bin/CNTRL.DAT
#include <cstdint>

#include "god/missname.h"
#include "god/mission.h"
#include "tests/fuzz/missionload.h"

namespace {

volatile int32_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpDemoMissionOnce();
    fuzz::WriteFile("CNTRL.DAT", data, size);
    fuzz::Run([] {
        if (!ReadControlFile()) return;
        ResolveMissionName(nullptr, gControlBlock.missionId);
        g_sink = g_sink + MissionFilePath()[0] + GetMissionType();
        for (int32_t loadout : {gControlBlock.playerLoadout, gControlBlock.wingmanLoadout})
            g_sink = g_sink + LoadoutIsKestrin(loadout) + LoadoutIndex(loadout);
    });
    return 0;
}
