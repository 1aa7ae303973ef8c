// The demo world's object models: every appearance file mkworld writes loads
// through the engine's appearance path and draws through a camera into a
// frame with the world's own shade and filter tables; the multi-level ones
// change level with depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/iff.h"
#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/modeldraw.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/rendersys.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "god/frameloop.h"
#include "graphics/screen.h"
#include "tests/support/demotree.h"
#include "tests/support/modelfix.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/sprites.h"

namespace {

constexpr int32_t kW = 128, kH = 96;
constexpr uint8_t kBackground = 0;

class DemoModelsTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        ASSERT_EQ(RendPub_Init(ini.c_str(), 0), 1);
        RendPub_InitObjectSystem(ini.c_str());
        pixels.assign(kW * kH, kBackground);
        CameraBlock b = SmallCameraBlock(pixels.data(), kW, kH, 7);
        b.far_clip = 400000;
        camera.Setup(b);
        RenderViewFromCamera(render_view, camera, &target);
        ResetShadeDither();
    }
    void TearDown() override {
        render_view.camera = nullptr;
        DemoTreeTest::TearDown();
    }

    std::unique_ptr<Appearance> Open(const char* id) {
        IFFFile f;
        if (!f.Open(mkworld::ModelFileDosPath(id).c_str(), BaseFile::READ, 0)) return nullptr;
        f.FirstChunk();
        std::unique_ptr<Appearance> a(CreateAppearance(f, id));
        f.Close();
        return a;
    }

    // The object a third of its radius below the eye line (or `z`), over
    // `background`.
    int32_t Draw(Appearance& a, Angle16 heading, int32_t depth, int32_t z = INT32_MIN,
                 uint8_t background = kBackground) {
        if (z == INT32_MIN) z = -static_cast<int32_t>(a.radius) / 3;
        std::fill(pixels.begin(), pixels.end(), background);
        frame_arena.Reset();
        ItemVertexPoolReset();
        FixMatrix m = kFixIdentity;
        FixMatRotateZ(&m, heading);
        a.Draw(render_view, m, FixVector{0, depth, z}, depth);
        const int32_t items = frame_arena.count;
        render_view.DrawList(&target);
        return items;
    }

    int32_t Drawn() const {
        int32_t n = 0;
        for (uint8_t p : pixels) n += p != kBackground;
        return n;
    }

    std::vector<uint8_t> pixels;
    RenderCamera camera;
    DrawRecord target{};
};

TEST_F(DemoModelsTest, EveryModelLoadsByItsIdAndDraws) {
    const std::vector<mkworld::DemoModel> models = mkworld::DemoModels();
    ASSERT_GE(models.size(), 18u);
    for (const mkworld::DemoModel& m : models) {
        std::unique_ptr<Appearance> a = Open(m.id);
        ASSERT_TRUE(a) << m.id;
        auto* multi = dynamic_cast<MultiAppearance*>(a.get());
        EXPECT_EQ(multi != nullptr, m.multi) << m.id;
        // Loaded the engine's way: by name from the appearance folder.
        ASSERT_EQ(a->Load(RendPub_AppearanceMDF()), 0) << m.id;
        std::vector<MeshAppearance*> meshes;
        if (multi) {
            EXPECT_GE(multi->level_count, 2) << m.id;
            for (int k = 0; k < multi->level_count; ++k) meshes.push_back(multi->levels[k]);
        } else {
            meshes.push_back(static_cast<MeshAppearance*>(a.get()));
        }
        for (MeshAppearance* mesh : meshes) {
            EXPECT_EQ(mesh->model.primitives.rejected, 0u) << m.id;
            EXPECT_LE(mesh->model.vertices.count, kMaxModelVertices) << m.id;
        }
        // Three radii away, turned to show a side: it fills part of the frame.
        const int32_t depth = std::max<int32_t>(3 * static_cast<int32_t>(a->radius), 300);
        EXPECT_GT(Draw(*a, 0x2000, depth), 0) << m.id;
        EXPECT_GT(Drawn(), 40) << m.id;
        EXPECT_LT(Drawn(), kW * kH) << m.id;
        a->Unload();
    }
}

TEST_F(DemoModelsTest, MultiLevelModelsSwitchLevelWithDistance) {
    struct Case {
        const char* id;
        int32_t limit;
    };
    for (const Case& k : {Case{mkworld::kModelPlayerHeli, mkworld::kHeliDetailDepth},
                          Case{mkworld::kModelTank, mkworld::kTankDetailDepth},
                          Case{mkworld::kModelBunker, mkworld::kBunkerDetailDepth}}) {
        std::unique_ptr<Appearance> a = Open(k.id);
        ASSERT_TRUE(a) << k.id;
        ASSERT_EQ(a->Load(nullptr), 0) << k.id;
        auto* multi = dynamic_cast<MultiAppearance*>(a.get());
        ASSERT_NE(multi, nullptr);
        EXPECT_EQ(multi->LevelForDepth(k.limit), 0);
        EXPECT_EQ(multi->LevelForDepth(k.limit + 1), 1);
        // What the appearance queues at each depth is its level's own draw.
        for (const int32_t depth : {k.limit, k.limit + 1}) {
            const int32_t z = -static_cast<int32_t>(a->radius) / 3;
            const int32_t got = Draw(*a, 0x2000, depth, z);
            const int32_t want = Draw(*multi->levels[multi->LevelForDepth(depth)], 0x2000, depth, z);
            EXPECT_EQ(got, want) << k.id << " at " << depth;
        }
        // The near level is the more detailed one.
        EXPECT_GT(multi->levels[0]->model.primitives.count, multi->levels[1]->model.primitives.count) << k.id;
    }
}

TEST_F(DemoModelsTest, SmoothLitModelsGetUnitVertexNormals) {
    std::unique_ptr<Appearance> a = Open(mkworld::kModelTruck);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->Load(nullptr), 0);
    const auto* mesh = static_cast<MeshAppearance*>(a.get());
    ASSERT_TRUE(mesh->model.primitives.lit);
    // Every vertex normal is a unit vector, or zero for a vertex no polygon uses.
    for (uint32_t i = 0; i < mesh->model.vertices.count; ++i) {
        const ModelVertex& v = mesh->model.vertices.vertices[i];
        const double len = std::sqrt(double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz) / 65536.0;
        EXPECT_TRUE(len == 0 || std::abs(len - 1.0) < 0.01) << i << " " << len;
    }
}

// The dusk fade darkens each colour by a power curve, so a colour keeps the
// more of its light the brighter it is: a model painted brighter than the
// ground would stay lit while the ground darkens around it. At the fade's
// night end (the dusk mission's levels) no pixel of a model, seen from a
// front and a back quarter over the ground, keeps more of its light than the
// ground's best-kept shade; the flare and the tracers burn, and stay bright.
TEST_F(DemoModelsTest, AtDuskModelsDarkenWithTheGround) {
    std::vector<uint8_t> saved(WorldPalette, WorldPalette + 768), savedBase(FadeBasePalette, FadeBasePalette + 768);
    const std::vector<uint8_t> day = mkworld::WorldPalette6();
    std::copy(day.begin(), day.end(), FadeBasePalette);
    PaletteFade = PaletteFadeState{};
    PaletteFade.level1 = 24;
    PaletteFade.level2 = 8;
    UpdatePaletteFade(1);
    const std::vector<uint8_t> dusk(WorldPalette, WorldPalette + 768);
    // The fade's other effects undone for the tests after this one.
    PaletteFade = PaletteFadeState{};
    std::copy(saved.begin(), saved.end(), WorldPalette);
    std::copy(savedBase.begin(), savedBase.end(), FadeBasePalette);
    RendPub_SetHazeDistance(400000);
    auto brightness = [](const uint8_t* pal, int c) {
        return 0.299 * pal[3 * c] + 0.587 * pal[3 * c + 1] + 0.114 * pal[3 * c + 2];
    };
    auto kept = [&](int c) { return brightness(dusk.data(), c) / std::max(brightness(day.data(), c), 1.0); };
    double groundKeeps = 0;
    for (int c = mkworld::kGroundFirst; c < mkworld::kPalCockpitSky; ++c) groundKeeps = std::max(groundKeeps, kept(c));
    ASSERT_LT(groundKeeps, 0.6);
    for (const mkworld::DemoModel& m : mkworld::DemoModels()) {
        const std::string id = m.id;
        if (id == mkworld::kModelFlare || id == mkworld::kModelTracer || id == mkworld::kModelDesertTracer) continue;
        std::unique_ptr<Appearance> a = Open(m.id);
        ASSERT_TRUE(a) << m.id;
        ASSERT_EQ(a->Load(RendPub_AppearanceMDF()), 0) << m.id;
        const int32_t depth = std::max<int32_t>(3 * static_cast<int32_t>(a->radius), 300);
        double most = 0;
        int colour = 0;
        // Over a mid ground shade, as in flight: the two-sided faces' tints
        // blend with what lies behind them.
        const auto ground = static_cast<uint8_t>(mkworld::kGroundFirst + 8);
        for (const Angle16 heading : {Angle16(0x2000), Angle16(0xA000)}) {
            Draw(*a, heading, depth, INT32_MIN, ground);
            for (uint8_t p : pixels)
                if (p != ground && kept(p) > most) most = kept(p), colour = p;
        }
        EXPECT_LE(most, groundKeeps) << m.id << " (" << m.what << ") keeps " << most << " of its light in colour "
                                     << colour << ", the ground " << groundKeeps;
        a->Unload();
    }
}

}  // namespace

namespace {
// An explosion flashes: every frame of every explosion sprite has a core
// brighter than anything else the world shows around it, by day (the
// world palette) and at the dusk fade's night end, where the world's
// colours and the sky darken: its brightest pixel stands well above the
// brightest ground shade and the sky's brightest entry in that light. A
// fireball that cooled to a maroon in its later frames (the frame an
// explosion starts on is random) read as a stain by day and a shadow at dusk.
TEST(DemoExplosions, EveryFrameFlashesByDayAndAtDusk) {
    std::vector<uint8_t> saved(WorldPalette, WorldPalette + 768), savedBase(FadeBasePalette, FadeBasePalette + 768);
    const std::vector<uint8_t> day6 = mkworld::WorldPalette6();
    std::copy(day6.begin(), day6.end(), FadeBasePalette);
    PaletteFade = PaletteFadeState{};
    PaletteFade.level1 = 24;
    PaletteFade.level2 = 8;
    UpdatePaletteFade(1);
    const std::vector<uint8_t> dusk6(WorldPalette, WorldPalette + 768);
    PaletteFade = PaletteFadeState{};
    std::copy(saved.begin(), saved.end(), WorldPalette);
    std::copy(savedBase.begin(), savedBase.end(), FadeBasePalette);
    std::vector<uint8_t> day8(768);
    for (int i = 0; i < 768; ++i) day8[i] = static_cast<uint8_t>(day6[i] * 255 / 63);
    auto luma = [](const std::vector<uint8_t>& pal6, int c) {
        return (0.299 * pal6[3 * c] + 0.587 * pal6[3 * c + 1] + 0.114 * pal6[3 * c + 2]) * 255.0 / 63.0;
    };
    for (const auto* pal : {&day6, &dusk6}) {
        const char* light = pal == &day6 ? "by day" : "at dusk";
        double ground = 0, sky = 0;
        for (int c = mkworld::kGroundFirst; c < mkworld::kPalCockpitSky; ++c) ground = std::max(ground, luma(*pal, c));
        for (int c = mkworld::kSkyFirst; c < mkworld::kSkyFirst + mkworld::kSkyCount; ++c)
            if (pal == &dusk6) sky = std::max(sky, luma(*pal, c));
        for (const mkworld::DemoSprite& s : mkworld::DemoSprites(day8.data())) {
            if (std::string(s.id).rfind("EXPLOS", 0) != 0) continue;
            for (size_t k = 0; k < s.frames.size(); ++k) {
                double core = 0;
                int shown = 0, hot = 0;
                for (uint8_t p : s.frames[k].pixels) {
                    if (!p) continue;
                    core = std::max(core, luma(*pal, p));
                    ++shown;
                    hot += luma(*pal, p) >= ground;
                }
                const std::string what = std::string(s.id) + " frame " + std::to_string(k) + " " + light;
                EXPECT_GE(core, ground) << what;
                EXPECT_GE(core, 1.5 * sky) << what << ": no brighter than the sky";
                // A core of some pixels, not a glint: a twentieth of the ball.
                EXPECT_GE(hot, std::max(4, shown / 20)) << what << ": " << hot << " bright pixels of " << shown;
            }
        }
    }
}
}  // namespace
