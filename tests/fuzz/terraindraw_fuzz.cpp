// Terrain meshes drawn: the small terrain of the terrain target with one
// chunk replaced by the input (its first byte picks the chunk), loaded as the
// engine's start-up loads it, then drawn textured and hazed by a camera in a
// small window from several places (low over the ground, close to a hill,
// high above looking down, outside the map looking in) at two details, two
// frames each so the meshes morph between their levels.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/rendpub.h"
#include "engine/terrain/tmap.h"
#include "tests/fuzz/smallterrain.h"
#include "tests/support/modelfix.h"

namespace {

const fuzz::SeedMaker seed_maker(fuzz::TerrainSeeds);

// The engine's own settings; the terrain's follow them in the same file.
constexpr char kEngineIni[] =
    "[RendPub]\nMDFFile=main.mdf\n\n"
    "[RenderSystem]\nInitHandles=16\nHeapSize=65536\n\n"
    "[CTS]\nNum256Buffers=0\nNum128Buffers=0\nNum64Buffers=2\nNum32Buffers=1\n\n"
    "[Haze]\nNumHazeTables=1\nMaxHazeDistance=400000\n\n";

constexpr int32_t kWidth = 128, kHeight = 80;
std::vector<uint8_t> pixels(kWidth * kHeight);
RenderCamera* camera = nullptr;
std::unique_ptr<MDF> mdf;
bool completed = false;

struct View {
    int32_t x, y, z;
    Angle16 heading, pitch;
};
constexpr View kViews[] = {
    {20000, 8000, 1500, 0x0000, 0x0000},      // low over the ground
    {65536, 30000, 3300, 0x4000, 0xF800},     // at the hills' shoulder
    {65536, 32768, 30000, 0x0000, 0xC000},    // high above, looking down
    {-20000, -20000, 6000, 0xE000, 0xFC00},   // outside the map looking in
};

// The engine with its textures (the terrain's texture in the main resource
// file, where the texture cache reads it) and one camera drawing the terrain.
void Start() {
    fuzz::WorkDir();
    MdfWriter main;
    std::array<uint8_t, 256> identity{};
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
    AddHazeTables(main, "CM_HAZ__", {identity});
    main.Add(fuzz::kTerrainTextureChunk, fuzz::TerrainTexture());
    main.Add("END     ", std::vector<uint8_t>{0});
    fuzz::WriteFile("main.mdf", main.Bytes());
    fuzz::WriteFile("engine.ini", std::string(kEngineIni) + fuzz::kTerrainIni);
    render_system.logging = 0;
    if (RendPub_Init("engine.ini", 0) != 1) std::abort();
    CameraBlock b = SmallCameraBlock(pixels.data(), kWidth, kHeight, 7);
    b.far_clip = 200000;
    camera = RendPub_CreateCamera(&b);
    RendPub_CameraAddTerrain(camera);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (Start(), true);
    (void)started;
    if (size < 1) return 0;
    fuzz::WriteTerrain(data, size, kEngineIni);
    completed = false;
    fuzz::Run([] {
        error_reporter = ErrorReporter();
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        TerrainSystemInit("engine.ini", mdf.get());
        for (const View& v : kViews)
            for (uint16_t detail : {0, 8}) {
                TMap::mode = detail;
                camera->position = FixVector{v.x, v.y, v.z};
                camera->SetOrientation(v.heading, v.pitch, 0);
                for (int32_t step : {0, 40}) {
                    camera->step = step;
                    RendPub_RenderCamera(camera);
                }
            }
        completed = true;
    }, [] { fuzz::ReleaseTerrain(completed, mdf); });
    return 0;
}
