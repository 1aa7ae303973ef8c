// The terrain's level-of-detail sections ([LOD0] to [LOD9] of the engine's
// settings: mesh levels with their morph and end depths): the small terrain
// of the terrain target loaded with the input as those sections, then every
// detail setting selected, each one's depth table looked up over the whole
// range of distances and the blocks' meshes brought in at each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tmap.h"
#include "tests/fuzz/smallterrain.h"

namespace {

std::unique_ptr<MDF> mdf;
bool completed = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteTerrainFiles(SIZE_MAX, {},
                            std::string(fuzz::kTerrainSystemIni) + std::string(reinterpret_cast<const char*>(data), size));
    completed = false;
    fuzz::Run([] {
        fuzz::LoadTerrain(mdf);
        for (int32_t detail = 0; detail < 16; ++detail) {
            TBlock::SelectLODSection(detail);
            int32_t level = 0, step = 0;
            for (uint32_t distance = 0; distance < 0xF0000000u; distance += distance / 3 + 97)
                TBlock::Table().Lookup(distance, &level, &step);
            TBlock::Table().Lookup(0xFFFFFFFFu, &level, &step);
            fuzz::MeshesAtEveryBlock({0u, 1500u, 5500u, 100000u, 0x7FFFFFFFu});
        }
        TMap::ReleaseFields();
        completed = true;
    }, [] { fuzz::ReleaseTerrain(completed, mdf); });
    return 0;
}
