// Terrain fields and meshes: one chunk of a small terrain (the map grid, a
// block's height field or class field, or one of its four mesh levels)
// replaced by the input, the map loaded from the resource file as the
// engine's start-up does, then heights, classes and lines of sight queried
// at every field detail and each block's meshes brought in at every level.
// The input's first byte picks the chunk, the rest is its bytes.
#include <cstdint>
#include <memory>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tmap.h"
#include "tests/fuzz/smallterrain.h"

namespace {

constexpr int32_t kColumns = fuzz::kTerrainColumns, kRows = fuzz::kTerrainRows, kShift = fuzz::kTerrainShift;
const fuzz::SeedMaker seed_maker(fuzz::TerrainSeeds);

std::unique_ptr<MDF> mdf;
bool completed = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::WriteTerrain(data, size);
    completed = false;
    fuzz::Run([] {
        fuzz::LoadTerrain(mdf);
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
            fuzz::MeshesAtEveryBlock({0u, 1500u, 3500u, 5500u, 7500u, 100000u});
        }
        TMap::ReleaseFields();
        completed = true;
    }, [] { fuzz::ReleaseTerrain(completed, mdf); });
    return 0;
}
