// Bitmap types and pixel mappings: a bitmap type chunk (frames and rate, and
// for a super bitmap the name of its mapping), the mapping chunk (a kind per
// colour and the names of its tables) and one table chunk, read from a
// resource file as the bitmap system reads them when a bitmap is created,
// then the bitmap animated and drawn near and far, through each mapping (one
// frame per mapping: the animation's steps are the plain bitmap's).
// The input is three parts (tests/fuzz/fuzz.h SplitParts): the type, the
// mapping "FUZZMAP0", the table "FUZZTAB_".
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/bitmap/bitmap.h"
#include "engine/bitmap/pixmap.h"
#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/rendpub.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/modelfix.h"

namespace {

constexpr int32_t kTenFps = 10 * 65536;

fuzz::Seeds MakeSeeds() {
    BitmapFrameImage a{8, 8, 4 * 256, 4 * 256, {}};
    for (int i = 0; i < 64; ++i) a.pixels.push_back(static_cast<uint8_t>(1 + i));
    BitmapFrameImage b{4, 4, 2 * 256, 2 * 256, std::vector<uint8_t>(16, 9)};
    std::vector<uint8_t> kinds(256, 0);
    std::vector<char> names(256 * 8, 0);
    for (int c = 1; c < 65; c += 3) kinds[static_cast<size_t>(c)] = 1;
    for (int c = 2; c < 65; c += 3) {
        kinds[static_cast<size_t>(c)] = kPixelMapTable;
        std::string("FUZZTAB_").copy(names.data() + 8 * c, 8);
    }
    std::vector<uint8_t> mapping(kinds);
    mapping.insert(mapping.end(), names.begin(), names.end());
    std::vector<uint8_t> table(kPixelTableSize);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - i);
    return {{"one-mapping", fuzz::JoinParts({BitmapTypeChunk(kTenFps, {a, b}, "FUZZMAP0").Bytes(), mapping, table})},
            {"numbered-mappings", fuzz::JoinParts({BitmapTypeChunk(kTenFps, {b}, "FUZZMAP?").Bytes(), mapping, table})}};
}
const fuzz::SeedMaker seed_maker(MakeSeeds);

std::vector<uint8_t> pixels(320 * 240);
RenderCamera* camera = nullptr;
std::unique_ptr<MDF> mdf;
JWBitmap* shown = nullptr;

void Start() {
    fuzz::WriteFile("engine.ini",
                    "[RendPub]\nMDFFile=main.mdf\n\n[RenderSystem]\nInitHandles=16\nHeapSize=65536\n\n"
                    "[Haze]\nNumHazeTables=1\nMaxHazeDistance=400000\n");
    MdfWriter main;
    std::array<uint8_t, 256> identity{};
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
    AddHazeTables(main, "CM_HAZ__", {identity});
    fuzz::WriteFile("main.mdf", main.Bytes());
    render_system.logging = 0;
    if (RendPub_Init("engine.ini", 0) != 1) std::abort();
    CameraBlock b = SmallCameraBlock(pixels.data(), 320, 240, 8);
    b.far_clip = 100000;
    b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
    camera = RendPub_CreateCamera(&b);
    RendPub_CameraAddBitmaps(camera);
}

constexpr int32_t kSteps[] = {0, 3, 40, 1000};

void Frame(int32_t step) {
    camera->step = step;
    camera->Render();
}

void Forget() {
    while (bitmap_objects) delete bitmap_objects->object;
    while (bitmap_types) {
        JWBitmapType* t = bitmap_types->type;
        t->keep = 0;
        t->references = 1;
        t->Unload();
    }
    shown = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (Start(), true);
    (void)started;
    const auto parts = fuzz::SplitParts(data, size, 3);
    MdfWriter w;
    w.Add("FUZZTYPE", parts[0]);
    w.Add("FUZZMAP0", parts[1]);
    w.Add("FUZZTAB_", parts[2]);
    w.Add("END     ", std::vector<uint8_t>{0});
    fuzz::WriteFile("bitmaps.mdf", w.Bytes());
    // Drawing may read what is under a bitmap: every input starts on a clear
    // screen, not on the last frame of the input before.
    std::fill(pixels.begin(), pixels.end(), uint8_t{0});
    fuzz::Run([] {
        error_reporter = ErrorReporter();
        mdf = std::make_unique<MDF>("bitmaps.mdf");
        mdf->ReadDirectory();
        BitmapSystemInit(mdf.get());
        shown = RendPub_CreateBitmap("FUZZTYPE", 0, 2000, 0, 0x10000, 0, nullptr);
        RendPub_SetBitmapFrame(shown, 1);
        for (int32_t step : kSteps) Frame(step);
        RendPub_DestroyBitmap(shown);
        Forget();
        shown = RendPub_CreateSuperBitmap("FUZZTYPE", 0, 300, 0, 0x10000, 0, nullptr);
        auto* super = static_cast<JWSuperBitmap*>(shown);
        for (int32_t n = -1; n < 11; ++n) {
            super->SelectMapping(n);
            Frame(kSteps[(n + 1) % 4]);
        }
    }, [] {
        Forget();
        BitmapSystemInit(nullptr);
        mdf.reset();
    });
    return 0;
}
