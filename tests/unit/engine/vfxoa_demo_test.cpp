// Objects of the demo world drawn by a camera over the demo terrain, as the
// game's main camera draws them: the engine set up from the tree's own .ini,
// the terrain and the objects registered with the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/bitmap/bitmap.h"
#include "engine/bitmap/pixmap.h"
#include "engine/oa/oa/vfxoa.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/itempoly.h"
#include "engine/rendpub.h"
#include "engine/terrain/tmap.h"
#include "god/frameloop.h"
#include "graphics/screen.h"
#include "tests/support/demotree.h"
#include "tests/support/modelfix.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/sprites.h"

namespace {

constexpr int32_t kW = 128, kH = 96;

class DemoObjectsTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        ASSERT_EQ(RendPub_Init(ini.c_str(), 0), 1);
        RendPub_InitTerrain(ini.c_str());
        RendPub_InitObjectSystem(ini.c_str());
        pixels.assign(kW * kH, 0);
        CameraBlock b = SmallCameraBlock(pixels.data(), kW, kH, 7);
        b.far_clip = 400000;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera = RendPub_CreateCamera(&b);
        RendPub_CameraAddTerrain(camera);
        RendPub_CameraAddObjects(camera);
        // The middle of the map, looking north level a little above the ground.
        x = TMap::extent_x / 2;
        y = TMap::extent_y / 2;
        const int32_t ground = std::max({RendPub_GetTerrainHeight(x, y), RendPub_GetTerrainHeight(x, y + 3000),
                                         RendPub_GetTerrainHeight(x, y + 6000)});
        RendPub_SetCameraPosition(camera, x, y, ground + 400);
    }
    void TearDown() override {
        for (VFX_OA_Ref* h : made) RendPub_DestroyObject(h);
        RendPub_DestroyCamera(camera);
        TMap::Shutdown();
        DemoTreeTest::TearDown();
    }

    VFX_OA_Ref* OnGround(const char* id, int32_t ahead) {
        VFX_OA_Ref* h =
            RendPub_LoadObject(id, x, y + ahead, RendPub_GetTerrainHeight(x, y + ahead), 0, 0, 0);
        made.push_back(h);
        return h;
    }

    std::vector<uint8_t> Render() {
        RendPub_SetFrameNumber(RendPub_GetFrameNumber() + 1);
        std::fill(pixels.begin(), pixels.end(), 0);
        // The shaded fills' dither runs on from polygon to polygon; with both
        // offsets equal an object's pixels do not depend on what came before.
        SetShadeDither(32768, 32768);
        RendPub_RenderCamera(camera);
        return pixels;
    }

    static int32_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int32_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    // Pixels that both objects cover (each alone differs from the terrain and
    // from the other): how many of them show the first, how many the second.
    struct Overlap {
        int32_t cells = 0, first = 0, second = 0;
    };
    static Overlap Compare(const std::vector<uint8_t>& ground, const std::vector<uint8_t>& a,
                           const std::vector<uint8_t>& b, const std::vector<uint8_t>& together) {
        Overlap o;
        for (size_t i = 0; i < ground.size(); ++i) {
            if (a[i] == ground[i] || b[i] == ground[i] || a[i] == b[i]) continue;
            ++o.cells;
            o.first += together[i] == a[i];
            o.second += together[i] == b[i];
        }
        return o;
    }

    std::vector<uint8_t> pixels;
    RenderCamera* camera = nullptr;
    std::vector<VFX_OA_Ref*> made;
    int32_t x = 0, y = 0;
};

TEST_F(DemoObjectsTest, ObjectsDrawOverTheTerrainNearOverFar) {
    Render();   // the terrain's caches fill in the first frame
    const std::vector<uint8_t> terrain = Render();
    int32_t ground = 0;
    for (uint8_t p : terrain) ground += p != 0;
    ASSERT_GT(ground, kW * kH / 4) << "the terrain fills the lower view";

    VFX_OA_Ref* tank = OnGround(mkworld::kModelTank, 3000);
    VFX_OA_Ref* bunker = OnGround(mkworld::kModelBunker, 6000);
    RendPub_SetObjectVisible(bunker, 0);
    const std::vector<uint8_t> tankOnly = Render();
    RendPub_SetObjectVisible(tank, 0);
    RendPub_SetObjectVisible(bunker, 1);
    const std::vector<uint8_t> bunkerOnly = Render();
    RendPub_SetObjectVisible(tank, 1);
    const std::vector<uint8_t> both = Render();

    EXPECT_GT(Differing(terrain, tankOnly), 20);
    EXPECT_GT(Differing(terrain, bunkerOnly), 20);
    // Where both cover the same pixels, the nearer tank shows; with a depth
    // bias that sorts the bunker nearer, the bunker does. (A model's texels
    // depend a little on what the texture cache held before, so pixels are
    // counted, not compared one by one.)
    const Overlap inFront = Compare(terrain, tankOnly, bunkerOnly, both);
    EXPECT_GT(inFront.cells, 20) << "the bunker stands behind the tank";
    EXPECT_GT(inFront.first, 3 * inFront.second);
    RendPub_SetObjectDepthBias(bunker, -100000);
    const Overlap biased = Compare(terrain, tankOnly, bunkerOnly, Render());
    EXPECT_GT(biased.second, 3 * biased.first);
    RendPub_SetObjectDepthBias(bunker, 0);
    // Hidden again, the objects leave the terrain as it was.
    RendPub_SetObjectVisible(tank, 0);
    RendPub_SetObjectVisible(bunker, 0);
    EXPECT_EQ(Differing(terrain, Render()), 0);
}

TEST_F(DemoObjectsTest, AHelicopterCastsItsShadowOnTheGroundWhenShadowsAreOn) {
    VFX_OA_Ref* heli = RendPub_LoadObject(mkworld::kModelPlayerHeli, x, y + 3000,
                                          RendPub_GetTerrainHeight(x, y + 3000) + 250, 0, 0, 0);
    made.push_back(heli);
    RendPub_SetShadowSize(heli, 64);
    RendPub_SetShadowRecalcRate(heli, 1);
    RendPub_SetShadows(0);
    Render();
    const std::vector<uint8_t> off = Render();
    RendPub_SetShadows(1);
    // Two-sided faces step through four colours, one a frame: the frame
    // compared is four on.
    for (int i = 0; i < 3; ++i) Render();
    const std::vector<uint8_t> on = Render();
    const uint8_t* dark = filter_tables.Row(kShadowFilterRow);
    int32_t darkened = 0, other = 0;
    for (size_t i = 0; i < on.size(); ++i) {
        if (on[i] == off[i]) continue;
        if (on[i] == dark[off[i]]) ++darkened;
        else ++other;
    }
    EXPECT_GT(darkened, 30) << "ground pixels under the helicopter go through the shadow row";
    EXPECT_LT(other, darkened / 4);
}

TEST_F(DemoObjectsTest, ADemoExplosionAnimatesOverTheTerrainAndEndsThroughItsCallback) {
    RendPub_InitBitmaps((std::string(mkworld::kEngineName) + ".ini").c_str(), 0);
    RendPub_CameraAddBitmaps(camera);
    Render();
    const std::vector<uint8_t> terrain = Render();
    static int ended;
    ended = 0;
    JWBitmap* b = RendPub_CreateSuperBitmap("EXPLOS01", x, y + 3000, RendPub_GetTerrainHeight(x, y + 3000) + 200,
                                            16 << 16, 1, [](JWBitmap* done) {
                                                ++ended;
                                                RendPub_DestroyBitmap(done);
                                            });
    const int32_t frames = RendPub_GetBitmapFrameCount(b);
    ASSERT_GT(frames, 1);
    std::vector<std::vector<uint8_t>> shown;
    for (int i = 0; i < frames + 2 && !ended; ++i) {
        RendPub_AdvanceCameraClock(camera, 1 + 16777216 / (15 * 65536));
        shown.push_back(Render());
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(static_cast<int32_t>(shown.size()), frames);
    // Every frame shows the ball but the last, where the engine wraps back to
    // frame 0 before the end: that one shows nothing, not a flash of the
    // ball's start.
    for (size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_GT(Differing(terrain, shown[i]), 30) << "frame " << i;
    EXPECT_EQ(Differing(terrain, shown.back()), 0) << "the frame the explosion ends in shows";
    EXPECT_GT(Differing(shown.front(), shown[shown.size() / 2]), 30) << "the frames change";
    EXPECT_EQ(Differing(terrain, Render()), 0) << "the ended explosion is gone";
}

// What a blend lays over the sky must darken with it: a mission's sky palette
// repaints the sky's entries (the dusk's) and the fade darkens them with the
// sky, while the panel's entries keep their light. So the tints two-sided
// faces are drawn with (the rotor's blades, the missiles' fins) give a sky
// entry over the sky, and no blend ever gives a panel or cockpit colour over
// what the world draws. Smoke covers the sky as it covers the ground, in the
// world's colours where they match it best, the sky's where its thin edge
// lets the sky through. Every blend is of a grey, so over the sky it is no
// bluer than the sky entry under it or a grey, under each sky a mission may
// fly (a clear day's smoke came out in deeper blues).
TEST_F(DemoObjectsTest, BlendsOverTheSkyDarkenWithItAndAreNoBluerThanIt) {
    auto sky = [](int c) { return mkworld::IsSkyEntry(c); };
    auto shown = [&](int c) { return sky(c) || mkworld::kWorldColours.Has(c); };
    std::vector<std::vector<uint8_t>> palettes = {mkworld::WorldPalette6()};
    for (int p = 1; p <= mkworld::kSkyPalettes; ++p) {
        // A sky palette's first 16 entries are the sky's.
        std::vector<uint8_t> pal = mkworld::WorldPalette6();
        const std::vector<uint8_t> skyPal = mkworld::SkyPalette6(p);
        std::copy(skyPal.begin(), skyPal.begin() + 3 * mkworld::kSkyCount, pal.begin() + 3 * mkworld::kSkyFirst);
        palettes.push_back(pal);
    }
    auto blue = [](const std::vector<uint8_t>& pal, int c) {
        return mkworld::BlueExcess(pal[3 * c] * 4, pal[3 * c + 1] * 4, pal[3 * c + 2] * 4);
    };
    // A tint's table serves every sky (smoke's: the one sky it is read for).
    const size_t anySky = palettes.size();
    auto check = [&](const uint8_t* table, const std::string& what, size_t smokeSky) {
        const bool smoke = smokeSky < palettes.size();
        for (int c = 1; c < 256; ++c) {
            if (!shown(c)) continue;
            if (!sky(c)) {
                EXPECT_TRUE(shown(table[c])) << what << " over world entry " << c << " gives " << int(table[c]);
                continue;
            }
            EXPECT_TRUE(smoke ? shown(table[c]) || mkworld::IsSkySmokeEntry(table[c]) : sky(table[c]))
                << what << " over sky entry " << c << " gives " << int(table[c]);
            for (size_t p = 0; p < palettes.size(); ++p)
                if (!smoke || p == smokeSky) {
                    EXPECT_LE(blue(palettes[p], table[c]), std::max(blue(palettes[p], c), 0))
                        << what << " over sky entry " << c << " gives the bluer " << int(table[c]) << " under sky " << p;
                }
        }
    };
    for (int row = 0; row < 4; ++row) check(filter_tables.Row(row), "tint row " + std::to_string(row), anySky);
    // The smoke's tables are read for the mission's sky palette: each under
    // its own.
    RendPub_InitBitmaps((std::string(mkworld::kEngineName) + ".ini").c_str(), 0);
    for (size_t p = 0; p < palettes.size(); ++p) {
        RendPub_SetBlendSky(static_cast<int32_t>(p));
        JWBitmap* b = RendPub_CreateSuperBitmap("SMOKE_02", x, y + 3000, RendPub_GetTerrainHeight(x, y + 3000) + 200,
                                                16 << 16, 1, nullptr);
        ASSERT_NE(b, nullptr);
        int tables = 0;
        for (int variant = 0; variant < 4; ++variant) {
            ASSERT_EQ(RendPub_SetBitmapMapping(b, variant), variant);
            const PixelMapping* m = static_cast<JWSuperBitmap*>(b)->mapping;
            ASSERT_NE(m, nullptr);
            for (int g = 0; g < 256; ++g) {
                if (m->kinds[g] != 2 || !m->tables[g]) continue;
                ++tables;
                check(m->tables[g], "sky " + std::to_string(p) + " smoke variant " + std::to_string(variant) + " grey " + std::to_string(g), p);
            }
        }
        EXPECT_EQ(tables, 4 * 15);
        RendPub_DestroyBitmap(b);
    }
    RendPub_SetBlendSky(0);
}

// Smoke thins with its density over the sky as over the ground, by day and
// at dusk, judged on the colours shown: the mission's sky palette in the sky's
// entries, the frame loop's fade at the dusk mission's levels, and the tables
// the engine reads for that sky. How far a table moves a background colour
// towards the smoke's grey, as a part of the way there, is its density over
// that colour. Over the sky it must match the density over the ground's
// colours (a column kept its thick grey below the horizon and vanished above
// it), fall with the puff's age, and step with the puff's greys (over a clear
// day's horizon the eight darkest greys gave one colour, one grey none).
TEST_F(DemoObjectsTest, SmokeThinsOverTheSkyAsOverTheGround) {
    struct Light {
        int sky, darkness, greying;
    };
    const Light lights[] = {{1, 0, 0},
                            {mkworld::kDuskSky, mkworld::kDuskDarkness, mkworld::kOvercast},
                            {mkworld::kDuskSky, (mkworld::kDuskDarkness + mkworld::kNightDarkness) / 2, mkworld::kOvercast},
                            {mkworld::kDuskSky, mkworld::kNightDarkness, mkworld::kOvercast}};
    RendPub_InitBitmaps((std::string(mkworld::kEngineName) + ".ini").c_str(), 0);
    for (const Light& light : lights) {
        const std::string where = "sky " + std::to_string(light.sky) + " darkness " + std::to_string(light.darkness);
        // The palette shown: the sky palette's colours in the sky's entries,
        // through the fade.
        std::vector<uint8_t> pal = mkworld::WorldPalette6();
        const std::vector<uint8_t> skyPal = mkworld::SkyPalette6(light.sky);
        std::copy(skyPal.begin(), skyPal.begin() + 3 * mkworld::kSkyCount, pal.begin() + 3 * mkworld::kSkyFirst);
        std::copy(pal.begin(), pal.end(), FadeBasePalette);
        PaletteFade = PaletteFadeState{};
        PaletteFade.level1 = static_cast<uint8_t>(light.darkness);
        PaletteFade.level2 = static_cast<uint8_t>(light.greying);
        UpdatePaletteFade(1);
        auto rgb = [](int c, int k) { return static_cast<double>(WorldPalette[3 * c + k]); };
        auto distance = [&](int a, int b) {
            double d = 0;
            for (int k = 0; k < 3; ++k) d += (rgb(a, k) - rgb(b, k)) * (rgb(a, k) - rgb(b, k));
            return std::sqrt(d);
        };
        // The part of the way from the background to the grey the table goes;
        // a grey within a few steps of its background shows no density (a
        // dark grey over the night's sky).
        constexpr double kSeen = 4.0;   // 6-bit RGB distance
        constexpr int kBody = 8;
        auto seen = [&](int bg, int grey) { return distance(bg, grey) >= kSeen; };
        auto density = [&](const uint8_t* t, int bg, int grey) {
            double along = 0, span = 0;
            for (int k = 0; k < 3; ++k) {
                along += (rgb(t[bg], k) - rgb(bg, k)) * (rgb(grey, k) - rgb(bg, k));
                span += (rgb(grey, k) - rgb(bg, k)) * (rgb(grey, k) - rgb(bg, k));
            }
            return along / span;
        };
        RendPub_SetBlendSky(light.sky);
        JWBitmap* b = RendPub_CreateSuperBitmap("SMOKE_02", x, y + 3000, RendPub_GetTerrainHeight(x, y + 3000) + 200,
                                                16 << 16, 1, nullptr);
        ASSERT_NE(b, nullptr);
        // A puff's grain sets each grey beside the greys one lighter and one
        // darker: under the dusk's fading sky the tables are fitted to show
        // a grey's density together with those neighbours (one entry alone
        // cannot follow a blend through the fall of night), so there a
        // grey's density is its own by half and its neighbours' as often as
        // the puffs set them beside it; by day each grey's own.
        const bool grain = mkworld::SkyFades(light.sky);
        const std::array<double, 16> above = mkworld::SmokeGreyAbove();
        std::vector<std::vector<double>> overSky(4, std::vector<double>(16)), overGround = overSky;
        for (int variant = 0; variant < 4; ++variant) {
            ASSERT_EQ(RendPub_SetBitmapMapping(b, variant), variant);
            const PixelMapping* m = static_cast<JWSuperBitmap*>(b)->mapping;
            // Each grey's density over each background it is seen over (NaN
            // where it is not).
            std::vector<std::vector<double>> each(16, std::vector<double>(256, NAN));
            for (int grey = 1; grey < 16; ++grey) {
                const uint8_t* t = m->tables[grey];
                ASSERT_NE(t, nullptr);
                for (int e = 0; e < 256; ++e)
                    if ((mkworld::IsSkyEntry(e) || (e >= mkworld::kGroundFirst && e < mkworld::kPalCockpitSky)) && seen(e, grey))
                        each[static_cast<size_t>(grey)][static_cast<size_t>(e)] = density(t, e, grey);
                // Grey smoke over the sky takes no hue that neither has:
                // over the dusk's dark purple zenith it came out grass green.
                auto greener = [&](int c) { return 2 * rgb(c, 1) - rgb(c, 0) - rgb(c, 2); };
                for (int e = mkworld::kSkyFirst; e < mkworld::kSkyFirst + mkworld::kSkyCount; ++e)
                    EXPECT_LE(greener(t[e]), std::max({greener(e), greener(grey), 0.0}) + 4)
                        << where << " variant " << variant << " grey " << grey << " over sky entry " << e
                        << ": green smoke (" << rgb(t[e], 0) << "," << rgb(t[e], 1) << "," << rgb(t[e], 2) << ")";
            }
            for (int grey = 1; grey < 16; ++grey) {
                const double up = grain && grey < 15 ? above[static_cast<size_t>(grey)] : 0.0;
                const double own = grain ? 0.5 : 1.0, down = grain ? 0.5 - up / 2 : 0.0;
                auto local = [&](int e) {
                    const double d = each[static_cast<size_t>(grey)][static_cast<size_t>(e)];
                    const double lo = down > 0 ? each[static_cast<size_t>(grey - 1)][static_cast<size_t>(e)] : 0.0;
                    const double hi = up > 0 ? each[static_cast<size_t>(grey + 1)][static_cast<size_t>(e)] : 0.0;
                    return std::isnan(d) || std::isnan(lo) || std::isnan(hi) ? NAN : own * d + down * lo + up / 2 * hi;
                };
                double sky = 0, ground = 0;
                int skies = 0, grounds = 0;
                for (int e = 0; e < 256; ++e) {
                    const double d = local(e);
                    if (std::isnan(d)) continue;
                    if (mkworld::IsSkyEntry(e)) sky += d, ++skies;
                    else ground += d, ++grounds;
                }
                overSky[variant][grey] = skies ? sky / skies : 0.0;
                overGround[variant][grey] = grounds ? ground / grounds : 0.0;
                // The puff's body, its lighter greys, is where the density
                // shows (the darkest make its ragged edge).
                if (!skies || !grounds || grey < kBody) continue;
                const std::string what = where + " variant " + std::to_string(variant) + " grey " + std::to_string(grey);
                EXPECT_NEAR(overSky[variant][grey], overGround[variant][grey], 0.1)
                    << what << ": smoke over the sky is not as dense as over the ground";
                if (variant > 0) {
                    EXPECT_LE(overSky[variant][grey], overSky[variant - 1][grey] + 0.02)
                        << what << ": an older puff is denser over the sky than a younger one";
                }
            }
            // Over the horizon's colour the fresh puff's greys show steps of
            // density, and no grey of its body leaves a hole in it.
            std::vector<int> shown;
            for (int grey = 1; grey < 16; ++grey) {
                const int c = m->tables[grey][mkworld::kSkyFirst];
                if (std::none_of(shown.begin(), shown.end(), [&](int d) { return distance(c, d) == 0; })) shown.push_back(c);
                if (variant == 0 && grey > kBody && grey < 15 && seen(mkworld::kSkyFirst, grey)) {
                    const bool before = m->tables[grey - 1][mkworld::kSkyFirst] != mkworld::kSkyFirst;
                    const bool after = m->tables[grey + 1][mkworld::kSkyFirst] != mkworld::kSkyFirst;
                    EXPECT_FALSE(before && after && distance(m->tables[grey][mkworld::kSkyFirst], mkworld::kSkyFirst) == 0)
                        << where << " variant " << variant << ": grey " << grey << " leaves a hole over the horizon";
                }
            }
            if (variant == 0) {
                EXPECT_GE(shown.size(), 5u) << where << ": the freshest smoke's greys give " << shown.size()
                                            << " colours over the horizon";
            }
        }
        RendPub_DestroyBitmap(b);
    }
    RendPub_SetBlendSky(0);
    PaletteFade = PaletteFadeState{};
}

}  // namespace
