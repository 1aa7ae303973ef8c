// The navigation map's scan of the mission file: the map picture and icons
// (GMST), the front line (LINE), the landing and strike areas (FARP, AIRS,
// ARTS) and the briefing of each language (BRF, BRFF, BRFG), read from the
// demo mission's file replaced by the input, as the map does on each visit;
// then the lines, areas, picture and briefing drawn into the map's view at
// two zoom levels.
// seeds: data/iff/CAMP001.IFF data/iff/CAMP003.IFF
// max_len: 16384
#include <cstdint>
#include <vector>

#include "god/startup.h"
#include "navmap/briefing.h"
#include "navmap/navcore.h"
#include "platform/langtext.h"
#include "tests/fuzz/missionload.h"

namespace {

std::vector<uint8_t> layer(size_t(kNavViewSize) * kBriefHeight);
std::vector<uint8_t> screen(640 * 480);

void Draw() {
    Window window{screen.data(), 639, 479, nullptr, 0};
    const Pane view{&window, 0, 0, kNavViewSize - 1, kNavViewSize - 1};
    for (int32_t level : {0, 3}) {
        NavMap_ScalesSet(&NavMap_Scales, level);
        NavMap_ScalesApply();
        NavMap_ScrollToCentre(navmap.centerx, navmap.centery);
        NavMap_PictureDraw(&view);
        NavMap_LinesDraw(&view);
        NavMap_FARPSDraw(&view);
    }
    NavMap_BriefDraw(&window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpDemoMissionOnce();
    fuzz::WriteFile("../data/iff/CAMP001.IFF", data, size);
    // The input's size picks the language, so each briefing chunk is read.
    SetLanguage(static_cast<int32_t>(size % 3));
    fuzz::Run([] {
        NavMap_BriefPixels = layer.data();
        if (GrabNavMap()) Draw();
    }, [] {
        BriefData_Free();
        NavMap_Free();
    });
    return 0;
}
