// Terrain fields and meshes: one chunk of a small terrain (the map grid, a
// block's height field or class field, or one of its four mesh levels)
// replaced by the input, the map loaded from the resource file as the
// engine's start-up does, then heights, classes and lines of sight queried
// at every field detail and each block's meshes brought in at every level.
// The input's first byte picks the chunk, the rest is its bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/errors.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/twriters.h"
#include "tests/fuzz/fuzz.h"

namespace {

constexpr int32_t kColumns = 2, kRows = 1, kShift = 16;

const char kIni[] =
    "[TerrainSystem]\nMaxPolys=400\nPerspectiveDepth=50000\n\n"
    "[HField]\nScale=0\nLOSFudge=0\n\n"
    "[LOD0]\nNumLODs=4\nNumTransitionsLog2=4\n"
    "MorphDepth00=1000\nEndDepth00=2000\nMorphDepth01=3000\nEndDepth01=4000\n"
    "MorphDepth02=5000\nEndDepth02=6000\nMorphDepth03=7000\nEndDepth03=8000\n";

// A hill on each block, the class cells numbered.
const std::vector<NamedChunk>& Chunks() {
    static const std::vector<NamedChunk> chunks = [] {
        TerrainSpec s;
        s.width = kColumns;
        s.height = kRows;
        s.shift = kShift;
        s.field_size = 9;
        s.height_shift = 5;
        s.ground = [](int64_t x, int64_t y) {
            const int64_t dx = (x & 65535) - 32768, dy = (y & 65535) - 32768;
            return static_cast<int32_t>(64 + 3000 - (dx * dx + dy * dy) / 800000);
        };
        s.attribute = [](int64_t x, int64_t y) { return static_cast<uint8_t>(((x >> 12) & 15) + ((y >> 8) & 0xF0)); };
        s.texture = [](int32_t, int32_t) { return std::string("T__0TEST"); };
        return TerrainChunks(s);
    }();
    return chunks;
}

fuzz::Seeds MakeSeeds() {
    fuzz::Seeds seeds;
    for (size_t i = 0; i < Chunks().size(); ++i) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(i)};
        bytes.insert(bytes.end(), Chunks()[i].data.begin(), Chunks()[i].data.end());
        seeds.emplace_back("chunk-" + Chunks()[i].name, bytes);
    }
    return seeds;
}
const fuzz::SeedMaker seed_maker(MakeSeeds);

std::unique_ptr<MDF> mdf;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t which = data[0] % Chunks().size();
    MdfWriter w;
    for (size_t i = 0; i < Chunks().size(); ++i) {
        const NamedChunk& c = Chunks()[i];
        w.Add(c.name, i == which ? std::vector<uint8_t>(data + 1, data + size) : c.data);
    }
    static const std::vector<uint8_t> dither = DitherChunk(MakeDitherTables()).Bytes();
    w.Add("DITHER01", dither);
    w.Add("T__2TEST", std::vector<uint8_t>(64 * 64, 7));
    w.Add("END     ", std::vector<uint8_t>{0});
    fuzz::WriteFile("engine.ini", kIni);
    fuzz::WriteFile("res.mdf", w.Bytes());
    fuzz::Run([] {
        error_reporter = ErrorReporter();
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        TMap::Init("engine.ini", mdf.get());
        const int32_t side = 1 << kShift;
        for (uint16_t detail : {0, 4, 8, 12, 15}) {
            TMap::mode = detail;
            for (int32_t x = -side / 4; x <= kColumns * side + side / 4; x += side / 4)
                for (int32_t y = -side / 4; y <= kRows * side + side / 4; y += side / 8) {
                    (void)TMap::GetHeight(x, y);
                    (void)TMap::GetClass(x, y);
                }
            int32_t hit[3];
            (void)TMap::LineOfSight(1000, 1000, 100, kColumns * side - 1000, kRows * side - 1000, 200, hit);
            (void)TMap::LineOfSight(kColumns * side - 10, 10, 4000, 10, kRows * side - 10, 0, hit);
            for (int32_t c = 0; c < kColumns; ++c)
                for (int32_t r = 0; r < kRows; ++r)
                    for (uint32_t distance : {0u, 1500u, 3500u, 5500u, 7500u, 100000u})
                        TMap::BlockAt(c, r)->Update(nullptr, distance);
            TMap::ReleaseMeshes();
        }
        TMap::ReleaseFields();
    }, [] {
        TMap::Shutdown();
        mdf.reset();
    });
    return 0;
}
