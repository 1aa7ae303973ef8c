// The demo world's sky: the images and the haze band's texture as written,
// and a camera over the demo terrain that shows the sky above the horizon and
// the ground below it, from the image and as flat cells with the band.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/rendpub.h"
#include "engine/sky/sky.h"
#include "engine/terrain/tmap.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/sky.h"
#include "tools/mkworld/terrain.h"
#include "tests/support/modelfix.h"

namespace {

constexpr int32_t kM = 128;

// The sky palette's gradient and its cloud shades after it.
bool IsSkyColour(uint8_t c) { return c >= mkworld::kSkyFirst && c < mkworld::kCloudFirst; }
bool IsCloud(uint8_t c) { return c >= mkworld::kCloudFirst && c < mkworld::kSkyFirst + mkworld::kSkyCount; }

TEST(DemoSkyData, EachSkyImageCoversOneTurnAndRepeatsItsFirstColumns) {
    for (int sky = 1; sky <= mkworld::kSkyPalettes; ++sky) {
        const std::vector<uint8_t> image = mkworld::DrawSkyImage(sky);
        ASSERT_EQ(image.size(), static_cast<size_t>(kSkyImageBytes));
        int clouds = 0;
        for (int y = 0; y < kSkyImageHeight; ++y) {
            const uint8_t* row = image.data() + y * kSkyImageWidth;
            for (int x = 1024; x < kSkyImageWidth; ++x) ASSERT_EQ(row[x], row[x - 1024]) << x << "," << y;
            for (int x = 0; x < kSkyImageWidth; ++x) {
                ASSERT_TRUE(IsSkyColour(row[x]) || IsCloud(row[x])) << int(row[x]);
                clouds += IsCloud(row[x]);
                // Below the horizon only the haze.
                if (y >= kSkyRowsPerQuarter) {
                    ASSERT_EQ(row[x], mkworld::kSkyFirst);
                }
            }
        }
        EXPECT_GT(clouds, kSkyImageBytes / 50) << sky;
        EXPECT_LT(clouds, kSkyImageBytes / 3) << sky;
        // Darker blue towards the zenith.
        EXPECT_GT(image[5 * kSkyImageWidth + 3], image[230 * kSkyImageWidth + 3]);
    }
    const std::vector<uint8_t> band = mkworld::HazeBandTexels();
    ASSERT_EQ(band.size(), 1024u);
    EXPECT_EQ(band[0], mkworld::kFlatHazeColour);       // the band's foot
    EXPECT_GT(band[31], mkworld::kFlatHazeColour);      // its top, towards the sky
}

class DemoSkyRender : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        error_reporter = ErrorReporter();
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        ASSERT_EQ(RendPub_Init(ini.c_str(), 0), 1);
        RendPub_InitTerrain(ini.c_str());
        RendPub_InitSky(ini.c_str());
        CameraBlock b = SmallCameraBlock(pixels_.data(), 320, 240, 8);
        b.far_clip = 400000;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera_ = RendPub_CreateCamera(&b);
        // The game's registration order: the sky's callbacks run first.
        RendPub_CameraAddTerrain(camera_);
        RendPub_CameraAddSky(camera_);
    }
    void TearDown() override {
        RendPub_DestroyCamera(camera_);
        sky_object.UnloadImage();
        sky_object.image_mode = 1;
        sky_object.haze = 1;
        TMap::Shutdown();
        RendPub_FreeMDF();
        DemoTreeTest::TearDown();
    }
    // 100 m over the landing zone looking north, into a buffer cleared to 255.
    void Render() {
        std::fill(pixels_.begin(), pixels_.end(), 255);
        const int32_t x = 22000 * kM, y = 19000 * kM;
        RendPub_SetCameraPosition(camera_, x, y, TMap::GetHeight(x, y) + 100 * kM);
        RendPub_SetCameraOrientation(camera_, 0, 0, 0);
        RendPub_RenderCamera(camera_);
    }
    uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * 320 + x]; }

    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(320 * 240);
    RenderCamera* camera_ = nullptr;
};

TEST_F(DemoSkyRender, TheSkyImageFillsTheViewAboveTheHorizonAndTheGroundBelowIt) {
    RendPub_SetSkyFile("sky1.raw");
    RendPub_SetSkyImage(1);
    Render();
    ASSERT_EQ(sky_object.loaded, 1);
    std::set<uint8_t> skyColours;
    int clouds = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t c = At(x, y);
            ASSERT_TRUE(IsSkyColour(c) || IsCloud(c)) << x << "," << y << ": " << int(c);
            skyColours.insert(c);
            clouds += IsCloud(c);
        }
    EXPECT_GT(skyColours.size(), 3u);
    EXPECT_GT(clouds, 0);
    int ground = 0;
    for (int y = 150; y < 240; ++y)
        for (int x = 0; x < 320; ++x) ground += !IsSkyColour(At(x, y)) && At(x, y) != 255;
    EXPECT_GT(ground, 90 * 320 * 95 / 100);
}

TEST_F(DemoSkyRender, WithoutTheImageFlatSkyAndTheHazeBandMeetTheGround) {
    RendPub_SetSkyImage(0);
    RendPub_SetSkyHaze(1);
    Render();
    EXPECT_EQ(RendPub_GetSkyHaze(), 1);   // the band's texture was found
    for (int x = 0; x < 320; x += 7) EXPECT_EQ(At(x, 5), mkworld::kFlatSkyColour) << x;
    // Just above the horizon the band, in the haze colours; nothing is left
    // undrawn anywhere.
    std::set<uint8_t> band;
    for (int x = 0; x < 320; ++x) band.insert(At(x, 112));
    for (uint8_t c : band) EXPECT_TRUE(IsSkyColour(c)) << int(c);
    EXPECT_EQ(band.count(mkworld::kFlatSkyColour), 0u);
    for (uint8_t p : pixels_) ASSERT_NE(p, 255);
}

}  // namespace

// Smoke over a fading sky is fitted grey by grey among the entries that may
// show it. Smoke of the sky's own colour leaves nothing between the two but
// the bare sky, which a fresh puff's body may not show: the grey keeps the
// bare sky rather than searching an empty list.
TEST(DemoSkySmoke, AGreyNoEntryMayShowKeepsTheBareSky) {
    std::array<double, 16> above{};
    above.fill(0.35);
    for (int sky = 0; sky <= mkworld::kSkyPalettes; ++sky) {
        if (!mkworld::SkyFades(sky)) continue;
        const std::vector<uint8_t> pal6 = mkworld::SkyPaletteEntries6(sky);
        for (int bg = mkworld::kSkyFirst; bg < mkworld::kSkyFirst + mkworld::kSkyCount; ++bg) {
            std::vector<uint8_t> pal(3 * 256, 0);
            for (int g = 1; g < 16; ++g)
                for (int i = 0; i < 3; ++i) pal[static_cast<size_t>(3 * g + i)] = static_cast<uint8_t>(pal6[static_cast<size_t>(3 * bg + i)] << 2);
            const std::array<uint8_t, 16> greys = mkworld::SmokeGrainOverSky(sky, bg, pal.data(), 0, above);
            for (int g = 1; g < 16; ++g) EXPECT_NE(greys[static_cast<size_t>(g)], 0) << "sky " << sky << " bg " << bg << " grey " << g;
        }
    }
}
