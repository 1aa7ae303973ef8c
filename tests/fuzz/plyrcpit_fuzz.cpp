// plyrcpit.iff: the player cockpit's panel, instruments, helmet symbology
// and their art, loaded in the demo tree as the player's component is.
// seeds: data/iff/plyrcpit.iff
// max_len: 16384
#include <cstring>

#include "god/startup.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/lego.h"
#include "render/rndrcpit.h"
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    static std::string original = fuzz::ReadAll("../data/iff/plyrcpit.iff");
    fuzz::WriteFile("../data/iff/plyrcpit.iff", data, size);
    fuzz::Run([] {
        std::strcpy(PathFont, "..\\data\\fonts");
        std::strcpy(PathFlyart, "..\\data\\art");
        Cockpit_Init();
        Cockpit_Load(&CockpitHelicopterPlayer, LegoKeyOf("PCPT"), 0, "PLYR");
    }, [] {
        Cockpit_Free(&CockpitHelicopterPlayer);
        ResetCockpitRender();
    });
    fuzz::WriteFile("../data/iff/plyrcpit.iff", original);
    return 0;
}
