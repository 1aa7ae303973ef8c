// The demo world's terrain read back through the engine's terrain map: the
// grid covers the mission's world, heights and classes answer from the
// fields, water is class 0 where it is drawn as water, the ridge blocks the view across
// the front, fields and meshes agree, what the engine keeps of them counts
// against the free memory, and a camera draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/oa/iff/basefile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/errors.h"
#include "engine/render/haze.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/render/texcache.h"
#include "engine/rendpub.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "platform/profile.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/ground.h"
#include "tools/mkworld/mission.h"
#include "tools/mkworld/palette.h"
#include "tests/support/modelfix.h"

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

// Water is what is drawn as water: every 100 m across the map the ground's
// class is water exactly where its block's texture is the water's, so a
// wreck on what looks like water splashes and one on what looks like land
// burns. Blocks drawn as water where a quarter of them was river acted as
// land off the river's 360 m.
TEST_F(DemoTerrain, WaterIsWhatIsDrawnAsWater) {
    const TerrainSpec spec = mkworld::DemoTerrainSpec();
    const std::string waterTexture = std::string("T__0") + DemoGroundTag(DemoGround::Water);
    int water = 0;
    for (int32_t y = 50 * kM; y < mkworld::kWorldSize; y += 100 * kM)
        for (int32_t x = 50 * kM; x < mkworld::kWorldSize; x += 100 * kM) {
            const bool drawn = spec.texture(x >> mkworld::kGroundBlockShift, y >> mkworld::kGroundBlockShift) == waterTexture;
            const bool wet = TMap::GetClass(x, y) == mkworld::kClassWater;
            water += wet;
            if (wet != drawn) {
                ADD_FAILURE() << x / kM << "," << y / kM << ": drawn as " << (drawn ? "water" : "land") << ", class "
                              << TMap::GetClass(x, y);
                return;
            }
        }
    EXPECT_GT(water, 0);
    EXPECT_EQ(TMap::GetClass(22000 * kM, 21000 * kM), mkworld::kClassPaved);   // the landing zone
    EXPECT_NE(TMap::GetClass(23000 * kM, 29000 * kM), mkworld::kClassWater);   // the bunker
}

// Across the river every 10 m, the width drawn as water against the width
// that acts as water (its class, as the engine reads the tree) and the
// river's own course. The drawn river runs unbroken: its water covers the
// middle of the course in every row, and each row's drawn water overlaps the
// row's 100 m south, so two blocks never meet at a corner only. Every 100 m
// along the river: where the course runs along the blocks' edges (as for
// y 27-33 km) and where a wreck burned on what was drawn as water (18,950 m
// north). KN_RIVER_SWEEP=1 prints a line a row and the drawn widths.
TEST_F(DemoTerrain, TheRiverActsAsWideAsItIsDrawn) {
    const bool sweep = std::getenv("KN_RIVER_SWEEP") != nullptr;
    const TerrainSpec spec = mkworld::DemoTerrainSpec();
    const std::string waterTexture = std::string("T__0") + DemoGroundTag(DemoGround::Water);
    std::vector<int32_t> rows;
    for (int32_t y = 50; y * kM < mkworld::kWorldSize; y += 100) rows.push_back(y);
    const auto drawnAsWater = [&](int32_t x, int32_t y) {
        return spec.texture((x * kM) >> mkworld::kGroundBlockShift, (y * kM) >> mkworld::kGroundBlockShift) == waterTexture;
    };
    std::map<int32_t, int32_t> widths;   // drawn width: rows
    int32_t broken = 0, cornerOnly = 0, differRows = 0;
    int32_t lastY = -1, lastWest = 0, lastEast = -1;
    for (const int32_t y : rows) {
        int32_t drawn = 0, wet = 0, differ = 0, firstDiffer = -1;
        int32_t courseWest = -1, courseEast = -1, drawnWest = -1, drawnEast = -1;
        for (int32_t x = 25000; x < 45000; x += 10) {
            const bool d = drawnAsWater(x, y);
            const bool a = TMap::GetClass(x * kM, y * kM) == mkworld::kClassWater;
            drawn += d;
            wet += a;
            if (mkworld::IsWater(x, y)) {
                if (courseWest < 0) courseWest = x;
                courseEast = x;
            }
            if (d) {
                if (drawnWest < 0) drawnWest = x;
                drawnEast = x;
            }
            if (d != a && differ++ == 0) firstDiffer = x;
        }
        ASSERT_GE(courseWest, 0) << y << " m north: no river";
        const int32_t middle = (courseWest + courseEast) / 2;
        const bool covered = drawnAsWater(middle, y);
        const bool joined = lastY != y - 100 || (drawnWest <= lastEast && drawnEast >= lastWest);
        ++widths[drawn * 10];
        broken += !covered;
        cornerOnly += !joined;
        differRows += differ > 0;
        if (sweep)
            std::printf("river %5d m north: drawn as water %5d m, acts as water %5d m, the course %4d m at %5d-%5d%s%s%s\n",
                        y, drawn * 10, wet * 10, (courseEast - courseWest + 10), courseWest, courseEast,
                        covered ? "" : " BROKEN", joined ? "" : " CORNER", differ ? " DIFFER" : "");
        EXPECT_EQ(differ, 0) << y << " m north: " << differ * 10 << " m differ, the first at " << firstDiffer << " m east";
        EXPECT_TRUE(covered) << y << " m north: the course's middle at " << middle << " m east is drawn as land";
        EXPECT_TRUE(joined) << y << " m north: the water drawn at " << drawnWest << "-" << drawnEast
                            << " m east does not overlap the row south of it, " << lastWest << "-" << lastEast;
        lastY = y;
        lastWest = drawnWest;
        lastEast = drawnEast;
    }
    if (sweep) {
        std::printf("%zu rows: %d with the course's middle not drawn as water, %d meeting the row south at a corner only, "
                    "%d where drawn and acting differ; drawn widths:",
                    rows.size(), broken, cornerOnly, differRows);
        for (const auto& [width, count] : widths) std::printf(" %d m in %d", width, count);
        std::printf("\n");
    }
}

// Nothing of the missions stands or drives on a block drawn as water: every
// unit, building and site where it starts and on its route, the pad, and
// the waypoints the missions and the lessons fly to. The nearest of them to
// the water is printed with the sweep.
TEST(DemoWorld, NothingOfTheMissionsStandsOnWater) {
    struct Mission {
        const char* name;
        MissionDesc desc;
    } missions[] = {{"CAMP001", mkworld::DemoMission()},
                    {"CAMP002", mkworld::AmbushMission()},
                    {"CAMP003", mkworld::NightMission()},
                    {"the lessons", mkworld::LessonMission()}};
    // Metres from (x, y) to the nearest block drawn as water.
    const auto toWater = [](int32_t x, int32_t y) {
        double nearest = 1e9;
        for (int32_t r = 0; r < mkworld::kGroundBlocks; ++r)
            for (int32_t c = 0; c < mkworld::kGroundBlocks; ++c) {
                if (mkworld::BlockGround(c, r) != DemoGround::Water) continue;
                const double b = 1 << mkworld::kGroundBlockShift;
                const double dx = std::max({c * b - x, 0.0, x - (c + 1) * b});
                const double dy = std::max({r * b - y, 0.0, y - (r + 1) * b});
                nearest = std::min(nearest, std::hypot(dx, dy) / kM);
            }
        return nearest;
    };
    double nearest = 1e9;
    std::string nearestWhat;
    const auto check = [&](const std::string& what, int32_t x, int32_t y) {
        const double d = toWater(x, y);
        EXPECT_GT(d, 0) << what << " at " << x / kM << "," << y / kM << " m stands on water";
        if (d < nearest) {
            nearest = d;
            nearestWhat = what;
        }
    };
    for (const Mission& m : missions) {
        for (const auto& o : m.desc.objects) {
            const std::string what = std::string(m.name) + " " + o.chunk + " " + o.tail.name;
            check(what, o.position.x, o.position.y);
            for (const FixVector& p : o.route) check(what + "'s route", p.x, p.y);
        }
        for (const auto& w : m.desc.imsn) check(std::string(m.name) + " waypoint " + w.name, w.x, w.y);
        for (const auto& f : m.desc.farps) {
            check(std::string(m.name) + " pad", f.x0, f.y0);
            check(std::string(m.name) + " pad", f.x1, f.y1);
        }
    }
    // The lessons' route flies 600 m east and 800 m north of the pad.
    const auto& pad = missions[3].desc.farps.at(0);
    check("the lessons' waypoint", (pad.x0 + pad.x1) / 2 + 600 * kM, (pad.y0 + pad.y1) / 2 + 800 * kM);
    if (std::getenv("KN_RIVER_SWEEP"))
        std::printf("the nearest to water: %s, %.0f m\n", nearestWhat.c_str(), nearest);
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
        EXPECT_NE(RendPub_MainMDF()->FindChunkFile(m->texture, 0), nullptr) << m->texture;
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

// The engine's blocks count against the free-memory figure the game and the
// appearance loads go by: each load lowers the figure by at least what it
// keeps, and its release gives exactly that back.
TEST_F(DemoTerrain, EachLoadLowersTheFreeMemoryFigureAndItsReleaseRestoresIt) {
    const std::string ini = std::string(mkworld::kEngineName) + ".ini";
    MDF* mdf = RendPub_MainMDF();
    std::unique_ptr<MDF> file;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ColorTranslationTables> haze;
    std::unique_ptr<DitherTables> dither;
    std::unique_ptr<ShadeTables> shades;
    std::unique_ptr<FilterTables> filters;
    TMap::mode = 15;
    SetTerrainFrameNumber(1);
    const int32_t x = 22000 * kM, y = 21000 * kM;
    const uint32_t entries = (mdf->directory.num_chunks + 1) * static_cast<uint32_t>(sizeof(MDFEntry) + 2);
    const auto nothing = [] {};
    struct Case {
        const char* what;
        std::function<void()> clear, load, release;
        uint32_t least;   // bytes the load keeps at the least
    } cases[] = {
        {"an MDF's directory", nothing,
         [&] {
             file = std::make_unique<MDF>(mdf->Name());
             file->ReadDirectory();
         },
         [&] { file.reset(); }, entries},
        {"the texture cache's pages", nothing,
         [&] {
             textures = std::make_unique<TextureCache>();
             textures->Init(ini.c_str(), mdf);
         },
         [&] { textures.reset(); }, 8 * 65536},
        {"the haze tables", nothing, [&] { haze = std::make_unique<ColorTranslationTables>(ini.c_str(), mdf); },
         [&] { haze.reset(); }, 16 * 256},
        {"the dither tables", nothing,
         [&] {
             dither = std::make_unique<DitherTables>();
             dither->Load(mdf, "DITHER01");
         },
         [&] { dither.reset(); }, 16 * 64},
        {"the shade tables", nothing,
         [&] {
             BaseFile shade;
             ASSERT_TRUE(shade.Open("vfxshade.shd", BaseFile::READ, 0));
             shades = std::make_unique<ShadeTables>();
             shades->Load(shade);
         },
         [&] { shades.reset(); }, 256},
        {"the filter tables", nothing,
         [&] {
             filters = std::make_unique<FilterTables>();
             filters->Load(mdf, kFilterChunk);
         },
         [&] { filters.reset(); }, 256 * 256},
        {"a height field", [] { TMap::ReleaseFields(); }, [&] { TMap::GetHeight(x, y); },
         [] { TMap::ReleaseFields(); }, 2 * 2 * 4},
        {"a class field", [] { TMap::ReleaseClassFields(); }, [&] { TMap::GetClass(x, y); },
         [] { TMap::ReleaseClassFields(); }, 256},
        {"mesh data", [] { TMap::ReleaseMeshes(); },
         [] {
             for (int32_t c = 18; c < 22; ++c) TMap::BlockAt(c, 25)->Update(nullptr, 0);
         },
         [] { TMap::ReleaseMeshes(); }, 4 * static_cast<uint32_t>(TMeshChunkBytes(0))},
        {"the mesh pool",
         [] {
             TMap::ReleaseMeshes();
             TMesh::FreePool();
         },
         [] { TMesh::AllocPool(); }, [] { TMesh::FreePool(); }, static_cast<uint32_t>(sizeof(TMesh)) * kTMeshPoolSize},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.clear();
        const uint32_t before = RendPub_GetFreeMemory();
        c.load();
        EXPECT_LE(RendPub_GetFreeMemory(), before - c.least);
        c.release();
        EXPECT_EQ(RendPub_GetFreeMemory(), before);
    }
    TMesh::AllocPool();
}

// The demo world through a camera, as the game renders it: the render system
// and the terrain started from the tree's engine .ini.
class DemoTerrainRender : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        error_reporter = ErrorReporter();
        ini_ = std::string(mkworld::kEngineName) + ".ini";
        ASSERT_EQ(RendPub_Init(ini_.c_str(), 0), 1);
        RendPub_InitTerrain(ini_.c_str());
        CameraBlock b = SmallCameraBlock(pixels_.data(), 320, 240, 8);
        b.far_clip = 400000;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera_ = RendPub_CreateCamera(&b);
        RendPub_CameraAddTerrain(camera_);
    }
    void TearDown() override {
        RendPub_DestroyCamera(camera_);
        TMap::Shutdown();
        RendPub_FreeMDF();
        DemoTreeTest::TearDown();
    }
    // One frame from 100 m over the landing zone, looking north along the
    // road, into a buffer cleared to colour 255.
    std::vector<uint8_t> Render() {
        std::fill(pixels_.begin(), pixels_.end(), 255);
        const int32_t x = 22000 * kM, y = 19000 * kM;
        RendPub_SetCameraPosition(camera_, x, y, TMap::GetHeight(x, y) + 100 * kM);
        RendPub_SetCameraOrientation(camera_, 0, 0, 0);
        RendPub_RenderCamera(camera_);
        return pixels_;
    }
    // The terrain's polygons of one frame of that view, by render mode, and
    // the deepest near part.
    struct Parts {
        int32_t count[3] = {};
        int32_t deepest_perspective = 0;
    };
    Parts Polygons() {
        const int32_t x = 22000 * kM, y = 19000 * kM;
        RendPub_SetCameraPosition(camera_, x, y, TMap::GetHeight(x, y) + 100 * kM);
        TMap::PreRender(camera_);
        Parts p;
        for (VisObjectNode* n = camera_->list1.head; n; n = n->next) {
            const auto* poly = static_cast<const RPrimPolygon*>(n->object);
            ++p.count[poly->render_mode];
            if (poly->render_mode == kRenderPerspective)
                for (int32_t i = 0; i < poly->count; ++i) p.deepest_perspective = std::max(p.deepest_perspective, poly->vertices[i].z);
        }
        camera_->list1.Clear();
        render_system.ReleaseAllTextures();
        TMap::PostRender(camera_);
        return p;
    }
    std::string ini_;
    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(320 * 240);
    RenderCamera* camera_ = nullptr;
};

TEST_F(DemoTerrainRender, TheGroundFillsTheViewBelowTheHorizon) {
    const std::vector<uint8_t> first = Render();
    EXPECT_GT(TBlock::CachedCount(), 0);
    // Above the horizon nothing of the terrain; below it textured ground of
    // many colours down to the bottom row.
    auto row = [&](int y) { return std::vector<uint8_t>(first.begin() + y * 320, first.begin() + (y + 1) * 320); };
    for (int y = 0; y < 110; ++y) EXPECT_EQ(row(y), std::vector<uint8_t>(320, 255)) << "row " << y;
    std::set<uint8_t> colours;
    int32_t drawn = 0;
    for (int y = 140; y < 240; ++y)
        for (uint8_t p : row(y)) {
            colours.insert(p);
            drawn += p != 255;
        }
    EXPECT_GT(drawn, 100 * 320 * 95 / 100);
    EXPECT_GT(colours.size(), 8u);
    // Once the texture cache holds the view's textures, the same view draws
    // the same frame.
    const std::vector<uint8_t> second = Render();
    EXPECT_EQ(Render(), second);
}

TEST_F(DemoTerrainRender, NearGroundIsPerspectiveTexturedUpToThePerspectiveDepth) {
    Parts p = Polygons();
    EXPECT_GT(p.count[kRenderPerspective], 0);
    EXPECT_GT(p.count[kRenderAffine], 0);
    EXPECT_EQ(p.count[kRenderFlat], 0);
    EXPECT_LE(p.deepest_perspective, RendPub_GetPerspectiveDepth() + 1);
    RendPub_SetPerspectiveDepth(0);
    p = Polygons();
    EXPECT_EQ(p.count[kRenderPerspective], 0);
    EXPECT_GT(p.count[kRenderAffine], 0);
    // An untextured camera still draws every polygon, flat.
    RendPub_SetCameraTextures(camera_, 0);
    p = Polygons();
    EXPECT_EQ(p.count[kRenderAffine] + p.count[kRenderPerspective], 0);
    EXPECT_GT(p.count[kRenderFlat], 0);
}

}  // namespace
