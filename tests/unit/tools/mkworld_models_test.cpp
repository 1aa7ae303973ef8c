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
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/modeldraw.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/demotex.h"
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
#include "tools/mkworld/terrain.h"

namespace {

constexpr int32_t kW = 128, kH = 96;
constexpr uint8_t kBackground = 0;

// The world palette (6-bit components) as the dusk fade leaves it at
// darkness `level1` and greying `level2`; the fade's state, the palettes and
// the haze distance are put back for the tests after the caller.
std::vector<uint8_t> FadedPalette6(uint8_t level1, uint8_t level2) {
    std::vector<uint8_t> saved(WorldPalette, WorldPalette + 768), savedBase(FadeBasePalette, FadeBasePalette + 768);
    const std::vector<uint8_t> day = mkworld::WorldPalette6();
    std::copy(day.begin(), day.end(), FadeBasePalette);
    PaletteFade = PaletteFadeState{};
    PaletteFade.level1 = level1;
    PaletteFade.level2 = level2;
    UpdatePaletteFade(1);
    std::vector<uint8_t> faded(WorldPalette, WorldPalette + 768);
    PaletteFade = PaletteFadeState{};
    std::copy(saved.begin(), saved.end(), WorldPalette);
    std::copy(savedBase.begin(), savedBase.end(), FadeBasePalette);
    RendPub_SetHazeDistance(400000);
    return faded;
}

double Luma6(const std::vector<uint8_t>& pal6, int c) {
    return 0.299 * pal6[3 * c] + 0.587 * pal6[3 * c + 1] + 0.114 * pal6[3 * c + 2];
}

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
        // The near level is the more detailed one: more faces, or the same
        // faces in textures where the far one has flat paint.
        const Model& nearModel = multi->levels[0]->model;
        const Model& farModel = multi->levels[1]->model;
        EXPECT_TRUE(nearModel.primitives.count > farModel.primitives.count ||
                    (nearModel.primitives.count == farModel.primitives.count &&
                     nearModel.textures.count > 0 && farModel.textures.count == 0))
            << k.id;
    }
}

// A helicopter's far level keeps the near one's outline: its body, canopy,
// stub wings (the stores hang under them whichever level is drawn), engines,
// tail and rotor. Both levels drawn at one depth from every side, level and
// from above and below, cover the same pixels to within a few at the edges;
// the far level was a bell with a boom and one blade, and the stores hung
// in the air beside it.
TEST_F(DemoModelsTest, AHelicoptersFarLevelKeepsItsOutline) {
    for (const char* id : {mkworld::kModelPlayerHeli, mkworld::kModelRadarHeli, mkworld::kModelEnemyHeli}) {
        std::unique_ptr<Appearance> a = Open(id);
        ASSERT_TRUE(a) << id;
        ASSERT_EQ(a->Load(nullptr), 0) << id;
        auto* multi = dynamic_cast<MultiAppearance*>(a.get());
        ASSERT_NE(multi, nullptr) << id;
        ASSERT_EQ(multi->level_count, 2) << id;
        const int32_t r = static_cast<int32_t>(a->radius), depth = 3 * r;
        for (const int32_t z : {-r / 3, -r, r})
            for (int turn = 0; turn < 16; ++turn) {
                const Angle16 heading = static_cast<Angle16>(turn * 0x1000);
                auto coverage = [&](MeshAppearance& level) {
                    Draw(level, heading, depth, z);
                    std::vector<bool> on(pixels.size());
                    for (size_t i = 0; i < pixels.size(); ++i) on[i] = pixels[i] != kBackground;
                    return on;
                };
                const std::vector<bool> nearOn = coverage(*multi->levels[0]), farOn = coverage(*multi->levels[1]);
                int32_t both = 0, either = 0;
                for (size_t i = 0; i < pixels.size(); ++i) both += nearOn[i] && farOn[i], either += nearOn[i] || farOn[i];
                ASSERT_GT(both, 100) << id << " heading " << turn << "/16, z " << z;
                EXPECT_GE(both, either * 97 / 100) << id << " heading " << turn << "/16, z " << z;
            }
        a->Unload();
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
    const std::vector<uint8_t> day = mkworld::WorldPalette6();
    const std::vector<uint8_t> dusk = FadedPalette6(24, 8);
    auto kept = [&](int c) { return Luma6(dusk, c) / std::max(Luma6(day, c), 1.0); };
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
// An explosion flashes: every frame but the empty first of every explosion
// sprite has a core
// brighter than anything else the world shows around it, by day (the
// world palette) and at the dusk fade's night end, where the world's
// colours and the sky darken: its brightest pixel stands well above the
// brightest ground shade and the sky's brightest entry in that light. A
// fireball that cooled to a maroon in its later frames (the frame an
// explosion starts on is random) read as a stain by day and a shadow at dusk.
TEST(DemoExplosions, EveryFrameFlashesByDayAndAtDusk) {
    const std::vector<uint8_t> day6 = mkworld::WorldPalette6();
    const std::vector<uint8_t> dusk6 = FadedPalette6(24, 8);
    std::vector<uint8_t> day8(768);
    for (int i = 0; i < 768; ++i) day8[i] = static_cast<uint8_t>(day6[i] * 255 / 63);
    auto luma = [](const std::vector<uint8_t>& pal6, int c) { return Luma6(pal6, c) * 255.0 / 63.0; };
    for (const auto* pal : {&day6, &dusk6}) {
        const char* light = pal == &day6 ? "by day" : "at dusk";
        double ground = 0, sky = 0;
        for (int c = mkworld::kGroundFirst; c < mkworld::kPalCockpitSky; ++c) ground = std::max(ground, luma(*pal, c));
        for (int c = mkworld::kSkyFirst; c < mkworld::kSkyFirst + mkworld::kSkyCount; ++c)
            if (pal == &dusk6) sky = std::max(sky, luma(*pal, c));
        for (const mkworld::DemoSprite& s : mkworld::DemoSprites(day8.data())) {
            if (std::string(s.id).rfind("EXPLOS", 0) != 0) continue;
            // Frame 0 is empty: the engine shows it once more as a sprite
            // that plays once ends, where a hot ball would flash.
            ASSERT_FALSE(s.frames.empty()) << s.id;
            EXPECT_EQ(std::count(s.frames[0].pixels.begin(), s.frames[0].pixels.end(), 0),
                      static_cast<std::ptrdiff_t>(s.frames[0].pixels.size()))
                << s.id << ": frame 0 shows";
            for (size_t k = 1; k < s.frames.size(); ++k) {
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

namespace {
// Fire is a light of its own: at the dusk's first light and at its night end
// (under CAMP003's overcast) every frame of the explosions and the flames
// keeps its white-hot core (nine tenths of its daylight brightness) and its
// ball hot-coloured: the ball's mean keeps most of its daylight brightness
// and stays red over blue. The fade greyed and darkened them with the world:
// the core showed mid grey (six tenths) and the ball a dull ochre at dusk.
TEST(DemoExplosions, FireKeepsItsLightAndColourAtDusk) {
    const std::vector<uint8_t> day6 = mkworld::WorldPalette6();
    std::vector<uint8_t> day8(768);
    for (int i = 0; i < 768; ++i) day8[i] = static_cast<uint8_t>(day6[i] * 255 / 63);
    struct Light {
        const char* name;
        std::vector<uint8_t> pal6;
    };
    for (const Light& l : {Light{"at dusk", FadedPalette6(10, 8)}, Light{"at night", FadedPalette6(24, 8)}}) {
        for (const mkworld::DemoSprite& s : mkworld::DemoSprites(day8.data())) {
            const std::string id = s.id;
            if (id.rfind("EXPLOS", 0) != 0 && id != "FIRE__01") continue;
            for (size_t k = 0; k < s.frames.size(); ++k) {
                double coreDay = 0, core = 0, sumDay = 0, sum = 0, red = 0, blue = 0;
                int shown = 0;
                for (uint8_t p : s.frames[k].pixels) {
                    if (!p) continue;
                    ++shown;
                    coreDay = std::max(coreDay, Luma6(day6, p));
                    core = std::max(core, Luma6(l.pal6, p));
                    sumDay += Luma6(day6, p);
                    sum += Luma6(l.pal6, p);
                    red += l.pal6[3 * p];
                    blue += l.pal6[3 * p + 2];
                }
                if (!shown) continue;
                const std::string what = id + " frame " + std::to_string(k) + " " + l.name;
                EXPECT_GE(core, 0.9 * coreDay) << what << ": the core dims (" << core << " of " << coreDay << ")";
                EXPECT_GE(sum, 0.7 * sumDay) << what << ": the ball dims";
                EXPECT_GE(red - blue, 20.0 * shown) << what << ": the ball is not hot-coloured";
            }
        }
    }
}
}  // namespace

namespace {
// The road's paint (the pad stands on the road) reads by day and darkens as
// the tar does: the dusk fade's power curve lets a colour keep more of its
// light the brighter it is, so a paint much brighter than the tar gains on
// it as the light goes. A white line three times the tar's brightness by day
// shone nine times it at night, under a black sky. By day (the world
// palette), at the dusk's first light (darkness 10) and at its night end
// (24), both under CAMP003's overcast (greying 8), the centre line's
// brightest texel stands between 1.3 and 3 times the road's commonest one.
TEST(DemoPaint, RoadPaintDarkensWithTheTar) {
    const std::vector<uint8_t> palette8 = mkworld::WorldPalette8();
    const std::vector<uint8_t> yuv = BuildYuvToIndexTable(palette8.data(), mkworld::kWorldColours);
    const std::vector<uint8_t> rgb = DrawDemoTexture(DemoGround::Road, 0);
    const std::vector<uint8_t> texels = CompressTexture(rgb.data(), yuv.data()).expected[0];
    ASSERT_EQ(texels.size(), 256u * 256u);
    // The road runs along y in the tile's middle columns, its centre line on
    // column 128.
    std::vector<int> count(256, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 104; x < 152; ++x) ++count[texels[y * 256 + x]];
    const int tar = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    struct Light {
        const char* name;
        std::vector<uint8_t> pal6;
    };
    for (const Light& l : {Light{"by day", mkworld::WorldPalette6()}, Light{"at dusk", FadedPalette6(10, 8)},
                           Light{"at night", FadedPalette6(24, 8)}}) {
        double paint = 0;
        for (int y = 0; y < 256; ++y) paint = std::max(paint, Luma6(l.pal6, texels[y * 256 + 128]));
        const double ratio = paint / std::max(Luma6(l.pal6, tar), 0.5);
        EXPECT_GE(ratio, 1.3) << l.name << ": the road's paint does not read on the tar (colour " << tar << ")";
        EXPECT_LE(ratio, 3.0) << l.name << ": the road's paint shines " << ratio << " times the tar's brightness";
    }
}
}  // namespace
