// The briefing's markup text (the BRF, BRFF and BRFG chunks of a mission
// file): the chunk laid out with the briefing fonts of the demo tree into the
// map's briefing view, as the map's mission scan sets it up, then drawn at
// the top, in the middle and at the end of its scroll range.
// max_len: 8192
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "god/startup.h"
#include "navmap/briefing.h"
#include "navmap/navcore.h"
#include "platform/iffpc.h"
#include "tests/fuzz/missionload.h"

namespace {

// The map's icon layer, which the briefing is laid out into.
std::vector<uint8_t> layer(size_t(kNavViewSize) * kBriefHeight);
std::vector<uint8_t> screen(640 * 480);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    static const bool ready = [] {
        ReadDataPaths("zq.ini");
        std::snprintf(HTML_PlayerUnit, sizeof HTML_PlayerUnit, "%s", "2nd Squadron");
        return true;
    }();
    (void)ready;
    std::string image = fuzz::OneChunkImage("BRF ", data, size);
    fuzz::Run([&] {
        IffForm form = iffFormFromMemory(image.data(), static_cast<uint32_t>(image.size()), "fuzz.iff");
        IffChunk c = iffOpenForm(form);
        NavMap_BriefPixels = layer.data();
        if (!BriefData_Init(&c)) return;
        Window window{screen.data(), 639, 479, nullptr, 0};
        for (int32_t at : {0, BriefData.totalHeight / 2, BriefData.totalHeight}) {
            NavMap_BriefScroll(at);
            NavMap_BriefDraw(&window);
        }
    }, [] { BriefData_Free(); });
    return 0;
}
