// The render engine's world file (the light, the view, the shade and filter
// tables it asks for) read into the demo tree's engine, set up once per
// process from the demo settings as the flight's start-up sets it up, then two
// frames of a camera drawing objects, bitmaps and the sky. After each input
// the demo's own world file is read again, so the next input starts from the
// world the start-up left, as an input run alone does.
// seeds: bin/world.iff
// max_len: 4096
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/errors.h"
#include "engine/rendpub.h"
#include "tests/fuzz/missionload.h"
#include "tools/mkworld/palette.h"

namespace {

std::vector<uint8_t> pixels(320 * 240);
RenderCamera* camera = nullptr;
const std::string& EngineSettings() {
    static const std::string ini = std::string(mkworld::kEngineName) + ".ini";
    return ini;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartDemoEngine();
    // Beside the demo's world file, which the start-up and the reset read.
    fuzz::WriteFile("input.iff", data, size);
    fuzz::Run([] {
        error_reporter = ErrorReporter();
        RendPub_LoadWorld("input.iff", EngineSettings().c_str());
        fuzz::DrawDemoFrames(pixels.data(), &camera);
    }, [] {
        if (camera) RendPub_DestroyCamera(camera);
        camera = nullptr;
    });
    if (!fuzz::Run([] { RendPub_LoadWorld("world.iff", EngineSettings().c_str()); })) {
        std::fprintf(stderr, "the demo's world file did not load again\n");
        std::abort();
    }
    return 0;
}
