// The navigation map's scan of the mission file: the map picture and icons
// (GMST), the front line (LINE), the landing and strike areas (FARP, AIRS,
// ARTS) and the briefing of each language (BRF, BRFF, BRFG), read from the
// demo mission's file replaced by the input, as the map does on each visit;
// then the lines, areas, picture and briefing drawn into the map's view at
// two zoom levels. The demo's 1 MB picture is read for one input in 64 (a
// block that large costs the address sanitizer milliseconds to map and unmap,
// more than the rest of an input); the others find its small form (made once,
// from the large one), a sixteenth of the bytes to read.
// seeds: data/iff/CAMP001.IFF data/iff/CAMP003.IFF
// max_len: 16384
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// The demo picture's path, and where it waits while the small form is read.
const std::string& LargePicture() {
    static const std::string path = "../data/art/THEATRE.RAW";
    return path;
}
std::string Hidden() { return LargePicture() + ".large"; }

// The small form beside the large one: its palette and every fourth pixel of
// every fourth row.
void MakeSmallPicture() {
    static const bool made = [] {
        const std::string large = fuzz::ReadAll(LargePicture());
        const size_t palette = 768;
        if (large.size() < palette + size_t(kNavPictureLarge) * kNavPictureLarge) std::abort();
        std::string small = large.substr(0, palette);
        const int32_t step = kNavPictureLarge / kNavPictureSmall;
        for (int32_t y = 0; y < kNavPictureSmall; ++y)
            for (int32_t x = 0; x < kNavPictureSmall; ++x)
                small += large[palette + size_t(y * step) * kNavPictureLarge + size_t(x * step)];
        std::string ras = LargePicture();
        ras.back() = 'S';
        fuzz::WriteFile(ras.c_str(), small);
        if (std::rename(LargePicture().c_str(), Hidden().c_str()) != 0) std::abort();
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpDemoMissionOnce();
    MakeSmallPicture();
    fuzz::WrittenFilesSettle();
    fuzz::WriteFile("../data/iff/CAMP001.IFF", data, size);
    const bool large = size / 3 % 64 == 0;
    if (large && std::rename(Hidden().c_str(), LargePicture().c_str()) != 0) std::abort();
    // The input's size picks the language, so each briefing chunk is read.
    SetLanguage(static_cast<int32_t>(size % 3));
    fuzz::Run([] {
        NavMap_BriefPixels = layer.data();
        if (GrabNavMap()) Draw();
    }, [] {
        BriefData_Free();
        NavMap_Free();
    });
    if (large && std::rename(LargePicture().c_str(), Hidden().c_str()) != 0) std::abort();
    return 0;
}
