// The recorder's pane layout (record.iff, its RCDR chunk of button
// rectangles): read as a playback's set-up reads it, then the pane made from
// it over a 640 x 480 screen and drawn at both screen widths, and each
// button's hit test tried at its corners.
// seeds: data/iff/record.iff
#include <cstdint>
#include <string>
#include <vector>

#include "god/mission.h"
#include "god/objmgr.h"
#include "god/recorder.h"
#include "graphics/video.h"
#include "host/host.h"
#include "tests/fuzz/missionload.h"

namespace {

std::vector<uint8_t> pixels(640 * 480);
Window screen{pixels.data(), 639, 479, nullptr, 0};
Pane whole{&screen, 0, 0, 639, 479};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    // The mission's folders, where the layout and the pane's shapes lie.
    static const std::string layout = [] {
        fuzz::Run([] { SetupMission("CAMP001"); }, [] {
            FreeComponentData();
            MissionFlowFree();
            ResetObjectLists();
        });
        return host::ResolveDosPath(std::string(MissionDirs.campaign) + "record.iff", true).native;
    }();
    fuzz::WriteFile(layout.c_str(), data, size);
    Graphics.window = &screen;
    Graphics.pane = &whole;
    fuzz::Run([] {
        PlaybackFlag = 1;
        InitRecorder();
        for (int32_t width : {640, 320}) {
            Graphics.mode.width = width;
            Graphics.mode.height = width * 3 / 4;
            CreateRecorderPane();
            DrawRecorderPane();
            for (const RecorderRect& r : Recorder.layout)
                for (int32_t x : {r.left, r.right})
                    for (int32_t y : {r.top, r.bottom}) (void)RecorderButtonHit(r, x, y);
        }
    }, [] { PlaybackFlag = 0; });
    return 0;
}
