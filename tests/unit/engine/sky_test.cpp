// The sky against a small engine tree written in the test: its geometry, its
// settings, the image's loading and release, flat cells with the haze colour,
// the image mapped by heading, and the haze band.
#include "engine/sky/sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/rendpub.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/engineworld.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr uint8_t kClear = 255, kSkyColour = 5, kHazeColour = 6, kBandTexel = 77;

TEST(SkyGeometry, TheGroundHidesEverythingBeyondTheFarEdgeOfTheVisibleGround) {
    const struct {
        int32_t z, far;
        double limit;
    } cases[] = {
        {0, 400000, kPi / 2},                                     // eye on the ground: the horizon
        {400000, 400000, 3.141593},                               // at the far clip height: nothing hidden
        {-500000, 400000, 3.141593},
        {100000, 400000, kPi / 2 + std::atan(100000 / std::trunc(std::sqrt(400000.0 * 400000 - 1e10)))},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SkyDeclinationLimit(FixVector{0, 0, c.z}, c.far), c.limit, 1e-9) << c.z;
}

TEST(SkyGeometry, HeadingsRunClockwiseFromNorthAndMapOntoTheImage) {
    const struct {
        double x, y, z;
        double heading, zenith;
        double column;
    } cases[] = {
        {0, 1, 0, 0, kPi / 2, 0},
        {1, 0, 0, kPi / 2, kPi / 2, 256},
        {0, -1, 0, kPi, kPi / 2, 512},
        {-1, 0, 0, 3 * kPi / 2, kPi / 2, 768},
        {-1e-6, 1, 0, 2 * kPi - 1e-6, kPi / 2, 1024},   // just west of north: the end of the turn
        {0, 1, 1, 0, kPi / 4, 0},
    };
    for (const auto& c : cases) {
        const SkyAngles a = SkyDirectionAngles(c.x, c.y, c.z);
        EXPECT_NEAR(a.heading, c.heading, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(a.zenith, c.zenith, 1e-9);
        int32_t u = 0, v = 0;
        SkyImageCoordinates(a, &u, &v);
        // The angle constants are rounded, so whole columns may come out a
        // hair below.
        EXPECT_NEAR(u / 65536.0, c.column, 1e-3);
        // And back: a direction 512 long pointing the same way.
        const FixVector d = SkyAnglesDirection(a.heading, a.zenith);
        const double n = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        EXPECT_NEAR(d.x / 65536.0, 512 * c.x / n, 1e-3);
        EXPECT_NEAR(d.y / 65536.0, 512 * c.y / n, 1e-3);
        EXPECT_NEAR(d.z / 65536.0, 512 * c.z / n, 1e-3);
    }
    // The horizon is row 245; straight down is held to the last row.
    int32_t u = 0, v = 0;
    SkyImageCoordinates(SkyDirectionAngles(0, 1, 0), &u, &v);
    EXPECT_NEAR(v / 65536.0, 245, 1e-3);
    SkyImageCoordinates(SkyDirectionAngles(0, 0, -1), &u, &v);
    EXPECT_EQ(v, 319 * 65536);
}

// The right, forward and up rows (4096 long) of a view turned by yaw
// (clockwise from north), then pitch (nose up), then roll.
FixMatrix TurnedView(double yaw, double pitch, double roll) {
    const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double fw[3] = {sy * cp, cy * cp, sp};
    const double r0[3] = {cy, -sy, 0}, u0[3] = {-sy * sp, -cy * sp, cp};
    double right[3], up[3];
    for (int i = 0; i < 3; ++i) {
        right[i] = cr * r0[i] + sr * u0[i];
        up[i] = -sr * r0[i] + cr * u0[i];
    }
    auto fix = [](const double* v) {
        return FixVector{static_cast<int32_t>(std::lround(v[0] * 4096)), static_cast<int32_t>(std::lround(v[1] * 4096)),
                         static_cast<int32_t>(std::lround(v[2] * 4096))};
    };
    return FixMatrix{{fix(right), fix(fw), fix(up)}};
}

class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        error_reporter = ErrorReporter();
        render_system.logging = 0;
    }
    void TearDown() override {
        if (camera_) RendPub_DestroyCamera(camera_);
        sky_object.UnloadImage();
        sky_object.image_mode = 1;
        sky_object.haze = 1;
        RendPub_FreeMDF();
    }

    // An engine tree: the .ini with [SkySystem], the main MDF with an
    // identity haze table and, when asked, the haze band's texture.
    void WriteTree(bool bandTexture, const std::string& sky = "") {
        dir.write("engine.ini",
                  "[RendPub]\nMDFFile=main.mdf\n\n"
                  "[RenderSystem]\nInitHandles=16\nHeapSize=65536\n\n"
                  "[SkySystem]\nSkyColor=5\nHazeColor=6\n" + sky + "\n"
                  "[CTS]\nNum256Buffers=0\nNum128Buffers=0\nNum64Buffers=0\nNum32Buffers=1\n\n"
                  "[Haze]\nNumHazeTables=1\nMaxHazeDistance=400000\n");
        MdfWriter w;
        std::array<uint8_t, 256> identity{};
        for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
        AddHazeTables(w, "CM_HAZ__", {identity});
        std::vector<uint8_t> grey(768);
        for (int i = 0; i < 768; ++i) grey[i] = static_cast<uint8_t>(i / 3);
        w.Add("VFXFILTR", mkworld::FilterTablesChunk(grey.data()));
        if (bandTexture) w.Add(kHazeBandTexture, std::vector<uint8_t>(32 * 32, kBandTexel));
        ASSERT_TRUE(w.WriteFile("main.mdf"));
        ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
        RendPub_InitSky("engine.ini");
    }

    // Columns 0-511 colour 10 and 512-1023 colour 20 above the horizon,
    // 30 below it; 1024-1279 repeat 0-255.
    void WriteImage(const char* name, size_t bytes = kSkyImageBytes) {
        std::string image(kSkyImageBytes, '\0');
        for (int y = 0; y < kSkyImageHeight; ++y)
            for (int x = 0; x < kSkyImageWidth; ++x)
                image[static_cast<size_t>(y) * kSkyImageWidth + x] =
                    static_cast<char>(y >= 245 ? 30 : (x % 1024) < 512 ? 10 : 20);
        dir.write(name, image.substr(0, bytes));
    }

    // A 320 x 240 window (or ww x wh) on a buffer of w x h, looking north and level.
    void MakeCamera(int32_t z, int32_t w = 320, int32_t h = 240, int32_t x0 = 0, int32_t y0 = 0, int32_t ww = 320,
                    int32_t wh = 240) {
        pixels_.assign(static_cast<size_t>(w) * h, kClear);
        width_ = w;
        CameraBlock b{};
        b.buffer_x1 = w - 1;
        b.buffer_y1 = h - 1;
        b.row_pitch = w;
        b.pixels = pixels_.data();
        b.near_clip = 64;
        b.far_clip = 400000;
        b.focal_shift = 8;
        b.centre_x = (x0 + ww / 2) * 256;
        b.centre_y = (y0 + wh / 2) * 256;
        b.window_x0 = x0;
        b.window_y0 = y0;
        b.window_x1 = x0 + ww - 1;
        b.window_y1 = y0 + wh - 1;
        b.position_z = z;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera_ = RendPub_CreateCamera(&b);
        RendPub_SetCameraBuffer(camera_, w, h, pixels_.data());
    }
    uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Draw() { sky_object.DrawFrontToBack(camera_); }

    TempDir dir;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0;
    RenderCamera* camera_ = nullptr;
};

TEST_F(SkyTest, ConfigureReadsTheSkySectionWithItsDefaults) {
    WriteTree(false);
    EXPECT_EQ(sky_settings.num_cols, 10);
    EXPECT_EQ(sky_settings.num_rows, 6);
    EXPECT_EQ(RendPub_GetSkyColor(), kSkyColour);
    EXPECT_EQ(sky_settings.haze_colour, kHazeColour);
    EXPECT_EQ(sky_settings.haze_above, 60000);
    EXPECT_EQ(sky_settings.haze_below, 60000);
    EXPECT_DOUBLE_EQ(sky_object.declination, 1.8);
    EXPECT_EQ(RendPub_GetSkyCoarse(), 0);
    EXPECT_EQ(sky_object.file_name, "");
    WriteTree(false, "NumCols=4\nCoarse=7\nSkyFile=clouds.raw\nMaxDeclination=2.5\n");
    EXPECT_EQ(sky_settings.num_cols, 4);
    EXPECT_EQ(RendPub_GetSkyCoarse(), 32);
    EXPECT_EQ(sky_object.file_name, "clouds.raw");
    EXPECT_DOUBLE_EQ(sky_object.declination, 2.5);
    RendPub_SetSkyCoarse(0);
    EXPECT_EQ(RendPub_GetSkyCoarse(), 0);
}

TEST_F(SkyTest, TheCameraListsTheSkyBehindEverythingAndItsPostRenderEmptiesTheVertexPool) {
    WriteTree(false);
    MakeCamera(0);
    RendPub_CameraAddSky(camera_);
    Sky::PreRender(camera_);
    ASSERT_EQ(camera_->list1.count, 1u);
    EXPECT_EQ(camera_->list1.head->object, &sky_object);
    EXPECT_EQ(sky_object.depthKey, 800000);
    camera_->list1.Clear();
    next_vertex = 17;
    Sky::PostRender(camera_);
    EXPECT_EQ(next_vertex, 0);
}

TEST_F(SkyTest, FlatCellsAboveTheHorizonTakeTheSkyColourAndThoseUnderTheGroundAreSkipped) {
    WriteTree(false);
    RendPub_SetSkyImage(0);
    RendPub_SetSkyHaze(0);
    MakeCamera(0);
    Draw();
    // 32 x 40 cells; the horizon row 120 is the top of grid row 3, whose
    // cells still show the sky; rows 4 and 5 lie wholly under the horizon.
    for (int y : {0, 39, 40, 119, 120, 159})
        for (int x : {0, 31, 32, 319}) EXPECT_EQ(At(x, y), kSkyColour) << x << "," << y;
    for (int y : {160, 200, 239}) EXPECT_EQ(At(100, y), kClear) << y;
}

TEST_F(SkyTest, WithHazeAHighEyeSeesTheHazeColourBetweenTheHorizonAndTheGroundsFarEdge) {
    WriteTree(false);
    RendPub_SetSkyImage(0);
    RendPub_SetSkyHaze(1);
    MakeCamera(100000);
    Draw();
    EXPECT_EQ(At(10, 100), kSkyColour);
    EXPECT_EQ(At(10, 140), kSkyColour);   // straddles the horizon
    EXPECT_EQ(At(10, 170), kHazeColour);  // wholly below it, above the far edge
    EXPECT_EQ(At(10, 220), kClear);       // wholly under the ground
    // The band's texture is missing: haze is off from now on.
    EXPECT_EQ(RendPub_GetSkyHaze(), 0);
    pixels_.assign(pixels_.size(), kClear);
    Draw();
    EXPECT_EQ(At(10, 170), kSkyColour);
}

TEST_F(SkyTest, FlatCellsStartAtTheWindowsCorner) {
    WriteTree(false);
    RendPub_SetSkyImage(0);
    RendPub_SetSkyHaze(0);
    MakeCamera(0, 400, 300, 40, 30);
    Draw();
    EXPECT_EQ(At(40, 30), kSkyColour);
    EXPECT_EQ(At(359, 30), kSkyColour);
    EXPECT_EQ(At(39, 30), kClear);
    EXPECT_EQ(At(40, 29), kClear);
    EXPECT_EQ(At(360, 30), kClear);
    EXPECT_EQ(At(40, 189), kSkyColour);
    EXPECT_EQ(At(40, 190), kClear);
}

// Looking up, the sky fills the whole window, to its last row and column,
// whether or not the grid's cells divide it evenly (the cockpit's world
// window above the panel is 165 or 329 rows), and nothing outside it.
TEST_F(SkyTest, LookingUpTheSkyCoversTheWindowToItsLastRowAndColumn) {
    struct Case {
        int32_t width, height;
        bool image;
    };
    const Case cases[] = {{320, 165, true}, {640, 329, true}, {315, 240, true},
                          {320, 165, false}, {640, 329, false}, {315, 167, false}};
    WriteImage("sky.raw");
    WriteTree(false, "SkyFile=sky.raw\n");
    RendPub_SetSkyHaze(0);
    for (const Case& c : cases) {
        RendPub_SetSkyImage(c.image ? 1 : 0);
        // In a buffer with a margin of 4 round the window.
        MakeCamera(0, c.width + 8, c.height + 8, 4, 4, c.width, c.height);
        // 30 degrees up.
        RendPub_SetCameraMatrix(camera_, FixMatrix{{{4096, 0, 0}, {0, 3547, 2048}, {0, -2048, 3547}}});
        Draw();
        for (int y = 0; y < c.height + 8; ++y)
            for (int x = 0; x < c.width + 8; ++x) {
                const bool inside = x >= 4 && x < c.width + 4 && y >= 4 && y < c.height + 4;
                ASSERT_EQ(At(x, y) != kClear, inside) << c.width << "x" << c.height << (c.image ? " image" : " flat")
                                                      << ": " << x << "," << y;
            }
        RendPub_DestroyCamera(camera_);
        camera_ = nullptr;
    }
}

using SkyDeathTest = SkyTest;

// A window reaching below the buffer is drawn while the cells out of the
// buffer are under the ground; a cell to be filled out of it ends the program.
TEST_F(SkyDeathTest, FlatCellsOutOfTheBufferAreFilledOnlyWhenHidden) {
    WriteTree(false);
    RendPub_SetSkyImage(0);
    RendPub_SetSkyHaze(0);
    // Window rows 30-269 in a buffer of 200 rows: grid rows 4 and 5 (190 on)
    // lie under the horizon.
    MakeCamera(0, 400, 200, 40, 30);
    Draw();
    EXPECT_EQ(At(40, 30), kSkyColour);
    EXPECT_EQ(At(359, 189), kSkyColour);
    EXPECT_EQ(At(40, 190), kClear);
    EXPECT_EQ(At(360, 100), kClear);
    RendPub_DestroyCamera(camera_);
    // A high eye sees grid row 4 above the ground's far edge.
    MakeCamera(100000, 400, 200, 40, 30);
    EXPECT_EXIT(Draw(), ::testing::ExitedWithCode(255), "ASSERTION FAILED: prow\\+col_width <= ");
}

TEST_F(SkyTest, TheHazeBandLiesAlongTheHorizonUnlessTheViewIsSteep) {
    WriteTree(true);
    RendPub_SetSkyImage(0);
    RendPub_SetSkyHaze(1);
    MakeCamera(0);
    Draw();
    // 60000 above and below eye level at 600000 ahead: about 25 rows either
    // side of the horizon.
    for (int x : {5, 160, 314}) {
        EXPECT_EQ(At(x, 60), kSkyColour) << x;
        EXPECT_EQ(At(x, 110), kBandTexel) << x;
        EXPECT_EQ(At(x, 130), kBandTexel) << x;
    }
    EXPECT_EQ(RendPub_GetSkyHaze(), 1);
    // Looking 60 degrees up there is no band.
    FixMatrix m{{{4096, 0, 0}, {0, 2048, 3547}, {0, -3547, 2048}}};
    RendPub_SetCameraMatrix(camera_, m);
    pixels_.assign(pixels_.size(), kClear);
    Draw();
    for (uint8_t p : pixels_) ASSERT_NE(p, kBandTexel);
}

TEST_F(SkyTest, TheImageIsMappedByHeadingAcrossNorth) {
    WriteImage("sky.raw");
    WriteTree(false, "SkyFile=sky.raw\n");
    RendPub_SetSkyImage(1);
    MakeCamera(0);
    Draw();
    ASSERT_EQ(sky_object.loaded, 1);
    // West of north the last columns (colour 20), east of it the first
    // (colour 10, read through the repeated columns in the cell across north).
    for (int y : {0, 50, 110}) {
        for (int x = 0; x < 150; ++x) ASSERT_EQ(At(x, y), 20) << x << "," << y;
        for (int x = 165; x < 320; ++x) ASSERT_EQ(At(x, y), 10) << x << "," << y;
    }
    // Below the horizon, in the cells that straddle it, the image's ground rows.
    EXPECT_EQ(At(100, 150), 30);
    // Cells meet without gaps.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_NE(At(x, y), kClear) << x << "," << y;
}

// Turned every way, each drawn cell starts with the texel of its top left
// corner's direction as SkyDirectionAngles and SkyImageCoordinates give it
// (two pictures: one whose texels give the column, one the row), and the
// cells whose corners all lie beyond the ground's limit are left alone.
TEST_F(SkyTest, EachCellStartsAtItsCornersDirectionTurnedEveryWay) {
    auto picture = [&](const char* name, bool rows) {
        std::string image(kSkyImageBytes, '\0');
        for (int y = 0; y < kSkyImageHeight; ++y)
            for (int x = 0; x < kSkyImageWidth; ++x)
                image[static_cast<size_t>(y) * kSkyImageWidth + x] = static_cast<char>(rows ? y : x % 1024);
        dir.write(name, image);
    };
    picture("columns.raw", false);
    picture("rows.raw", true);
    WriteTree(false, "SkyFile=columns.raw\n");
    RendPub_SetSkyImage(1);
    MakeCamera(30000);
    constexpr int32_t kHalfTurn = 512 * 65536;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0;
    };
    for (int view = 0; view < 300; ++view) {
        const double yaw = 2 * kPi * next(), pitch = kPi * (next() - 0.5), roll = 2 * kPi * next();
        RendPub_SetCameraMatrix(camera_, TurnedView(yaw, pitch, roll));
        const FixMatrix& m = camera_->matrix;
        for (bool rows : {false, true}) {
            RendPub_SetSkyFile(rows ? "rows.raw" : "columns.raw");
            // The grid worked out one point at a time gives the same cells.
            pixels_.assign(pixels_.size(), kClear);
            const bool lanes = SetSkyGridLanes(false);
            Draw();
            SetSkyGridLanes(lanes);
            const std::vector<uint8_t> single = pixels_;
            pixels_.assign(pixels_.size(), kClear);
            Draw();
            ASSERT_EQ(sky_object.loaded, 1);
            ASSERT_EQ(pixels_, single) << view << (rows ? " rows" : " columns");
            const double limit = sky_object.declination;
            // The grid's corner directions: the far clip ahead, the pixel
            // offsets from the centre (160, 120) scaled out to it.
            const double f = camera_->far_clip, scale = f / 256;
            int32_t u[7][11], v[7][11];
            bool beyond[7][11];
            for (int j = 0; j <= 6; ++j)
                for (int k = 0; k <= 10; ++k) {
                    const double px = (k * 32 - 160) * scale, py = (j * 40 - 120) * scale;
                    const SkyAngles a = SkyDirectionAngles(f * m.row[1].x + px * m.row[0].x - py * m.row[2].x,
                                                           f * m.row[1].y + px * m.row[0].y - py * m.row[2].y,
                                                           f * m.row[1].z + px * m.row[0].z - py * m.row[2].z);
                    SkyImageCoordinates(a, &u[j][k], &v[j][k]);
                    beyond[j][k] = a.zenith > limit;
                }
            for (int j = 0; j < 6; ++j)
                for (int k = 0; k < 10; ++k) {
                    const uint8_t drawn = At(k * 32, j * 40);
                    if (beyond[j][k] && beyond[j][k + 1] && beyond[j + 1][k] && beyond[j + 1][k + 1]) {
                        EXPECT_EQ(drawn, kClear) << view << ": cell " << k << "," << j;
                        continue;
                    }
                    // The cell's top rows left to the ground (the view upside down).
                    if (drawn == kClear && beyond[j][k]) continue;
                    // A cell across north or near the zenith reads its corner
                    // through the repeated or the last columns.
                    const int32_t us[4] = {u[j][k], u[j][k + 1], u[j + 1][k], u[j + 1][k + 1]};
                    if (*std::max_element(us, us + 4) - *std::min_element(us, us + 4) > kHalfTurn / 2) continue;
                    const uint8_t want = static_cast<uint8_t>(rows ? v[j][k] >> 16 : (u[j][k] >> 16) % 1024);
                    EXPECT_EQ(drawn, want) << view << ": cell " << k << "," << j << (rows ? " row" : " column");
                }
        }
    }
}

// Within a cell the ground's limit crosses, whole rows whose pixels all lie
// beyond the limit (with a pixel to spare all round) are left to the ground:
// at the cell's bottom, or at its top with the view upside down. Under the
// ground's level nothing is left out but the hidden cells.
TEST_F(SkyTest, TheRowsOfACellTheGroundCoversAreLeftToIt) {
    WriteImage("sky.raw");
    WriteTree(false, "SkyFile=sky.raw\n");
    RendPub_SetSkyImage(1);
    struct View {
        const char* what;
        int32_t z;
        double pitch, roll;
        bool leaves;
    };
    const View views[] = {
        {"level, high", 30000, 0, 0, true},     {"nose down", 30000, -0.15, 0, true},
        {"rolled", 30000, -0.05, 0.4, true},    {"upside down", 30000, 0.05, kPi, true},
        {"low", 200, 0.02, 0, true},           {"under the ground's level", -500, 0, 0, false},
    };
    for (const View& w : views) {
        MakeCamera(w.z);
        RendPub_SetCameraMatrix(camera_, TurnedView(0, w.pitch, w.roll));
        pixels_.assign(pixels_.size(), kClear);
        Draw();
        const FixMatrix& m = camera_->matrix;
        const double limit = sky_object.declination, f = camera_->far_clip, scale = f / 256;
        auto beyond = [&](double x, double y) {
            const double px = (x - 160) * scale, py = (y - 120) * scale;
            return SkyDirectionAngles(f * m.row[1].x + px * m.row[0].x - py * m.row[2].x,
                                      f * m.row[1].y + px * m.row[0].y - py * m.row[2].y,
                                      f * m.row[1].z + px * m.row[0].z - py * m.row[2].z)
                       .zenith > limit;
        };
        int left = 0;
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 10; ++k) {
                const int x0 = k * 32, y0 = j * 40;
                if (beyond(x0, y0) && beyond(x0 + 32, y0) && beyond(x0, y0 + 40) && beyond(x0 + 32, y0 + 40)) continue;
                for (int y = y0; y < y0 + 40; ++y) {
                    const bool cleared = At(x0, y) == kClear;
                    for (int x = x0; x < x0 + 32; ++x) {
                        ASSERT_EQ(At(x, y) == kClear, cleared) << w.what << ": a part row at " << x << "," << y;
                        if (cleared) {
                            ASSERT_TRUE(beyond(x - 1, y - 1) && beyond(x + 1, y - 1) && beyond(x - 1, y + 1) &&
                                        beyond(x + 1, y + 1))
                                << w.what << ": " << x << "," << y << " is left out above the ground's limit";
                        }
                    }
                    left += cleared ? 32 : 0;
                }
            }
        if (w.leaves)
            EXPECT_GT(left, 320) << w.what;
        else
            EXPECT_EQ(left, 0) << w.what;
        RendPub_DestroyCamera(camera_);
        camera_ = nullptr;
    }
}

TEST_F(SkyTest, AnImageIsKeptForFiveFlatFramesAndReadAgainWhenWanted) {
    WriteImage("sky.raw");
    WriteTree(false, "SkyFile=sky.raw\n");
    RendPub_SetSkyHaze(0);
    RendPub_SetSkyImage(1);
    MakeCamera(0);
    Draw();
    ASSERT_EQ(sky_object.loaded, 1);
    RendPub_SetSkyImage(0);
    for (int frame = 1; frame <= 4; ++frame) {
        Draw();
        EXPECT_EQ(sky_object.loaded, 1) << frame;
    }
    Draw();
    EXPECT_EQ(sky_object.loaded, 0);
    EXPECT_EQ(At(0, 0), kSkyColour);
    RendPub_SetSkyImage(1);
    Draw();
    EXPECT_EQ(sky_object.loaded, 1);
    EXPECT_EQ(At(0, 0), 20);
    // A new file name drops the image; it is read at the next frame.
    RendPub_SetSkyFile("sky.raw");
    EXPECT_EQ(sky_object.loaded, 0);
    Draw();
    EXPECT_EQ(sky_object.loaded, 1);
}

// A sky picture that is missing, cut short, too long or no plain file
// leaves the plain sky, and the log says which file and why.
TEST_F(SkyTest, AMissingOrDamagedImageTurnsTheSkyFlatAndIsNoted) {
    WriteImage("whole.raw");
    WriteImage("short.raw", kSkyImageWidth * 100);
    dir.write("long.raw", std::string(kSkyImageBytes + 1, '\1'));
    WriteImage("empty.raw", 0);
    std::filesystem::create_directory("folder.raw");
    const struct {
        const char* file;
        const char* noted;   // null: drawn
    } cases[] = {
        {"none.raw", "Sky: picture none.raw is missing: the sky is drawn plain"},
        {"short.raw", "Sky: picture short.raw is damaged or cannot be read: the sky is drawn plain"},
        {"long.raw", "Sky: picture long.raw is damaged or cannot be read: the sky is drawn plain"},
        {"empty.raw", "Sky: picture empty.raw is damaged or cannot be read: the sky is drawn plain"},
        {"folder.raw", "Sky: picture folder.raw cannot be used (a folder): the sky is drawn plain"},
        {"whole.raw", nullptr},
    };
    WriteTree(false, "SkyFile=none.raw\n");
    RendPub_SetSkyHaze(0);
    MakeCamera(0);
    for (const auto& c : cases) {
        std::remove("kestrin.err");
        RendPub_SetSkyFile(c.file);
        RendPub_SetSkyImage(1);
        pixels_.assign(pixels_.size(), kClear);
        Draw();
        std::string log;
        if (FILE* f = std::fopen("kestrin.err", "rb")) {
            char text[512];
            log.assign(text, std::fread(text, 1, sizeof text, f));
            std::fclose(f);
        }
        if (c.noted) {
            EXPECT_EQ(RendPub_GetSkyImage(), 0) << c.file;
            EXPECT_EQ(sky_object.loaded, 0) << c.file;
            EXPECT_EQ(At(0, 0), kSkyColour) << c.file;
            EXPECT_NE(log.find(c.noted), std::string::npos) << c.file << ": " << log;
        } else {
            EXPECT_EQ(sky_object.loaded, 1);
            EXPECT_EQ(log, "");
        }
    }
}

}  // namespace
