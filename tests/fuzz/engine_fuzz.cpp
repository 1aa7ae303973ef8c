// The render engine's start-up in the demo tree: the engine's settings file
// (resource files, render system, haze, textures, terrain, sky, objects) and
// the world file (light, view, shade tables) read as the flight's start-up
// reads them, then two frames of a camera drawing objects, bitmaps and the
// sky with the image on (terrain drawing spends its time unpacking textures:
// left out to keep the target fast). The input replaces world.iff when it
// starts as a chunked file does, else the settings file.
// seeds: bin/DEMO.ini bin/world.iff
// max_len: 4096
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/rendpub.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "tests/fuzz/missionload.h"
#include "tests/support/modelfix.h"
#include "tools/mkworld/palette.h"

namespace {

std::vector<uint8_t> pixels(320 * 240);
RenderCamera* camera = nullptr;

void Frames() {
    CameraBlock block = SmallCameraBlock(pixels.data(), 320, 240, 8);
    block.far_clip = 400000;
    block.position_x = 1 << 20;
    block.position_y = 1 << 20;
    block.position_z = 6000;
    block.matrix[0] = block.matrix[4] = block.matrix[8] = 4096;
    camera = RendPub_CreateCamera(&block);
    RendPub_CameraAddObjects(camera);
    RendPub_CameraAddBitmaps(camera);
    RendPub_CameraAddSky(camera);
    RendPub_SetSkyImage(1);
    for (int32_t step : {0, 50}) {
        camera->step = step;
        RendPub_RenderCamera(camera);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    static const std::string ini = std::string(mkworld::kEngineName) + ".ini";
    static const std::string originalIni = fuzz::ReadAll(ini);
    static const std::string originalWorld = fuzz::ReadAll("world.iff");
    const bool world = size >= 4 && std::memcmp(data, "FORM", 4) == 0;
    const char* replaced = world ? "world.iff" : ini.c_str();
    fuzz::WriteFile(replaced, data, size);
    static bool completed;
    completed = false;
    fuzz::Run([] {
        error_reporter = ErrorReporter();
        const char* name = ini.c_str();
        RendPub_Init(name, 0);
        RendPub_InitTerrain(name);
        RendPub_InitSky(name);
        RendPub_InitObjectSystem(name);
        RendPub_InitBitmaps(name, 0);
        Frames();
        completed = true;
    }, [] {
        if (camera) RendPub_DestroyCamera(camera);
        camera = nullptr;
        RendPub_FreeAllObjects();
        // The mesh pool (6 MB, made zero when it is made) is kept for the next
        // input, as the program keeps it for its one map, unless a stop left
        // records of it in use.
        if (completed || TMesh::InUse() == 0) TMap::ReleaseMap();
        else TMap::Shutdown();
        RendPub_FreeMDF();
    });
    fuzz::WriteFile(replaced, world ? originalWorld : originalIni);
    return 0;
}
