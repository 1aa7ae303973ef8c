// The demo world's terrain read back through the engine's terrain map: the
// grid covers the mission's world, heights and classes answer from the
// fields, water is the only class-0 ground, the ridge blocks the view across
// the front, and fields and meshes agree.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "platform/profile.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/ground.h"
#include "tools/mkworld/mission.h"
#include "tools/mkworld/palette.h"

namespace {

constexpr int32_t kM = 128;   // world units per metre

class DemoTerrain : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        error_reporter = ErrorReporter();
        StartTerrain();
    }
};

TEST_F(DemoTerrain, GridCoversTheMissionsWorld) {
    EXPECT_EQ(TMap::width, mkworld::kGroundBlocks);
    EXPECT_EQ(TMap::height, mkworld::kGroundBlocks);
    EXPECT_EQ(TMap::extent_x, mkworld::kWorldSize);
    EXPECT_EQ(TMap::extent_y, mkworld::kWorldSize);
    EXPECT_EQ(TMap::block_size, 131072);
}

TEST_F(DemoTerrain, HeightsFollowTheGroundAtEveryFieldLevel) {
    // The landing zone is level; the ridge stands above the plain.
    const struct {
        double x, y;
    } points[] = {{22000, 21000}, {23000, 29000}, {23000, 27000}, {41000, 41000}, {5000, 40000}, {33500, 3000}};
    for (uint16_t level = 0; level < 4; ++level) {
        TMap::mode = static_cast<uint16_t>(15 - 4 * (3 - level));
        for (const auto& p : points) {
            const int32_t h = TMap::GetHeight(static_cast<int32_t>(p.x * kM), static_cast<int32_t>(p.y * kM));
            EXPECT_NEAR(h / double(kM), mkworld::GroundMetres(p.x, p.y), 2.0) << p.x << "," << p.y << " level " << level;
        }
    }
    const int32_t pad = TMap::GetHeight(22000 * kM, 21000 * kM);
    EXPECT_EQ(TMap::GetHeight(22100 * kM, 21100 * kM), pad);
    EXPECT_GT(TMap::GetHeight(23000 * kM, static_cast<int32_t>(26800.0 * kM)), pad + 60 * kM);
}

TEST_F(DemoTerrain, OnlyWaterIsClassZero) {
    int water = 0;
    for (int32_t y = 32 * kM; y < mkworld::kWorldSize; y += 640 * kM)
        for (int32_t x = 32 * kM; x < mkworld::kWorldSize; x += 64 * kM) {
            const bool wet = mkworld::IsWater(x / double(kM), y / double(kM));
            water += wet;
            EXPECT_EQ(TMap::GetClass(x, y) == mkworld::kClassWater, wet) << x / kM << "," << y / kM;
        }
    EXPECT_GT(water, 0);
    EXPECT_EQ(TMap::GetClass(22000 * kM, 21000 * kM), mkworld::kClassPaved);   // the landing zone
    EXPECT_NE(TMap::GetClass(23000 * kM, 29000 * kM), mkworld::kClassWater);   // the bunker
}

TEST_F(DemoTerrain, TheRidgeHidesTheBunkerFromTheLandingZone) {
    TMap::mode = 15;
    const int32_t x0 = 22000 * kM, y0 = 21000 * kM, x1 = 23000 * kM, y1 = 29000 * kM;
    // Above the rolling plain at both ends, below the ridge between them.
    const int32_t z0 = TMap::GetHeight(x0, y0) + 30 * kM, z1 = TMap::GetHeight(x1, y1) + 30 * kM;
    int32_t hit[3] = {};
    EXPECT_EQ(TMap::LineOfSight(x0, y0, z0, x1, y1, z1, hit), 0);
    EXPECT_GT(hit[1], 25000 * kM);
    EXPECT_LT(hit[1], 27500 * kM);
    EXPECT_EQ(TMap::LineOfSight(x0, y0, z0 + 400 * kM, x1, y1, z1 + 400 * kM, hit), 1);
}

TEST_F(DemoTerrain, MeshesStandOnTheFieldsAndMeetTheirNeighbours) {
    TMap::mode = 15;
    SetTerrainFrameNumber(1);
    // A row of blocks across the ridge and the river, all at full detail.
    const int32_t row = 25;
    for (int32_t c = 18; c < 36; ++c) TMap::BlockAt(c, row)->Update(nullptr, 0);
    for (int32_t c = 18; c < 36; ++c) {
        TBlock* b = TMap::BlockAt(c, row);
        TMesh* m = b->tmesh;
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->transition, 0);
        EXPECT_NE(terrain_->FindChunkFile(m->texture, 0), nullptr) << m->texture;
        for (int32_t r = 0; r <= 8; ++r)
            for (int32_t k = 0; k <= 8; ++k)
                ASSERT_EQ(m->Vertex(r, k).z, b->Height(k * 16384, r * 16384)) << c << ": " << r << "," << k;
        if (c > 18) {
            TMesh* west = TMap::BlockAt(c - 1, row)->tmesh;
            for (int32_t r = 0; r <= 8; ++r) EXPECT_EQ(west->Vertex(r, 8).z, m->Vertex(r, 0).z) << c << " row " << r;
        }
    }
    // Every level's stored shape meets its neighbour's along the edge.
    for (int32_t level = 1; level < 4; ++level) {
        TMap::ReleaseMeshes();
        const uint32_t far = TBlock::Table().entries[level - 1][1];
        for (int32_t c = 18; c < 22; ++c) TMap::BlockAt(c, row)->Update(nullptr, far);
        for (int32_t c = 19; c < 22; ++c) {
            TMesh* west = TMap::BlockAt(c - 1, row)->tmesh;
            TMesh* m = TMap::BlockAt(c, row)->tmesh;
            ASSERT_EQ(m->DetailLevel(), level);
            const int32_t n = m->quads_per_side;
            for (int32_t r = 0; r <= n; ++r) EXPECT_EQ(west->Vertex(r, n).z, m->Vertex(r, 0).z) << level;
        }
    }
}

}  // namespace
