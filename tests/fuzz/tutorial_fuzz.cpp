// The tutorial's script (the TUTR chunk of a lesson's mission file): read as
// the lesson's start-up reads it, then the lesson run against the demo
// lesson's loaded world for a while (steps started, their texts, key names,
// pictures and speech, their conditions tested each frame, nags and the end).
// The input is the chunk's bytes.
// max_len: 16384
#include <cstdint>
#include <cstdio>
#include <string>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/tutorial.h"
#include "graphics/video.h"
#include "legos/lego.h"
#include "platform/iffpc.h"
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartDemoEngine();
    // The first lesson's world, loaded once and kept for every input.
    static const bool loaded = [] {
        return fuzz::Run([] {
            // The screen the lesson's pictures switch the resolution of.
            InitGraphicsSystem();
            SetupMission("TUT01");
            InitUpdateList();
            LoadMissionObjects();
            UpdateObjectManager();
        });
    }();
    if (!loaded) __builtin_trap();
    std::string image = fuzz::OneChunkImage("TUTR", data, size);
    fuzz::Run([&] {
        IffForm form = iffFormFromMemory(image.data(), static_cast<uint32_t>(image.size()), "fuzz.iff");
        IffChunk c = iffFindChunk("TUTR", iffOpenForm(form), form);
        if (!c.data) return;
        ReadTutorialChunk(&c, &Tutorial);
        TutorialReset();
        // Half a second a frame: timed steps and nags come round quickly.
        FrameTime = 0x8000;
        for (int frame = 0; frame < 200 && TutorialStatus.stepIndex <= Tutorial.stepCount; ++frame) UpdateTutorial();
    }, [] { TutorialReset(); });
    return 0;
}
