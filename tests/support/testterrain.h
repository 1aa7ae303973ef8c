// A small terrain loaded as the engine's map for tests of the simulation: the
// grid, fields and meshes written from a height and a class function into a
// resource file of its own, then started as the game starts it. The map is
// dropped again when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/systems.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/twriters.h"
#include "tests/support/tempdir.h"

class TestTerrain {
public:
    // w x h blocks of 2^17 units; heights in world units (at least 64).
    TestTerrain(int32_t w, int32_t h, std::function<int32_t(int64_t, int64_t)> ground,
                std::function<uint8_t(int64_t, int64_t)> terrainClass) {
        TerrainSpec s;
        s.width = w;
        s.height = h;
        s.shift = 17;
        s.field_size = 9;
        s.height_shift = 5;
        s.ground = std::move(ground);
        s.attribute = std::move(terrainClass);
        s.texture = [](int32_t, int32_t) { return std::string("T__0TEST"); };
        MdfWriter mdf;
        AddTerrain(mdf, s);
        mdf.Add("DITHER01", DitherChunk(MakeDitherTables()));
        mdf.Add("END     ", std::vector<uint8_t>{0});
        const std::string mdfPath = dir_ / "terrain.mdf";
        if (!mdf.WriteFile(mdfPath.c_str())) std::abort();
        dir_.write("terrain.ini",
                   "[TerrainSystem]\nMaxPolys=400\nPerspectiveDepth=50000\n\n[HField]\nScale=0\nLOSFudge=0\n\n"
                   "[LOD0]\nNumLODs=1\nNumTransitionsLog2=0\nMorphDepth00=400000\nEndDepth00=400000\n");
        mdf_ = std::make_unique<MDF>(mdfPath.c_str());
        mdf_->ReadDirectory();
        TerrainSystemInit((dir_ / "terrain.ini").c_str(), mdf_.get());
    }
    // Level open ground (class 1) at the lowest height a field holds.
    static TestTerrain OpenGround(int32_t w, int32_t h) {
        return TestTerrain(w, h, [](int64_t, int64_t) { return 64; }, [](int64_t, int64_t) -> uint8_t { return 1; });
    }
    ~TestTerrain() { TMap::Shutdown(); }
    TestTerrain(const TestTerrain&) = delete;
    TestTerrain& operator=(const TestTerrain&) = delete;

private:
    TempDir dir_{false};
    std::unique_ptr<MDF> mdf_;
};
