/*
 * Runs the graphics system on the headless display and checks its colour set-up, text, palette
 * changes, projection, frame dump and screenshot. Each ScreenTest starts from reset modules, with
 * ScreenLayerHooks answering from g_calls or recording into it. A test writes its fonts and sky
 * files first, then calls Start, which loads them, and looks at Graphics, WorldPalette or the
 * display's palette. WorldPalette holds the colours as loaded, while the display receives them
 * gamma-corrected, so the two are checked separately.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/font.h"
#include "graphics/fontwrite.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "platform/utils.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/video.h"
#include "platform/alloc.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

// Indices of the test palette that the engine's upload puts on the display.
constexpr int kBlack = 0, kGreen = 10, kRed = 11, kDarkGreen = 12, kDarkRed = 13, kWhite = 14, kGrey = 15;

void UploadTestPalette() {
    // The blue filler goes in first because it covers all 256 entries; the named colours then
    // replace seven of them. Blue 50 later marks an entry that nothing has changed.
    for (int i = 0; i < 256; ++i) DriverSetColour(i, 0, 0, 50);
    DriverSetColour(kBlack, 0, 0, 0);
    DriverSetColour(kGreen, 0, 63, 0);
    DriverSetColour(kRed, 63, 0, 0);
    DriverSetColour(kDarkGreen, 0, 41, 0);
    DriverSetColour(kDarkRed, 32, 0, 0);
    DriverSetColour(kWhite, 63, 63, 63);
    DriverSetColour(kGrey, 32, 32, 32);
}

// Holds what the hooks were called with and some of the answers they give. The hook lambdas
// capture nothing, so their shared state has to be global; SetUp clears it for each test.
struct Calls {
    std::vector<std::string> skyFiles;
    std::vector<int32_t> symbology;
    std::vector<int32_t> fades, pnvs;
    int mfd = 0, pnvsCleared = 0;
    bool nightVision = false;
    bool tutorial = false;
    int32_t sky = 0;
};
Calls g_calls;

class ScreenTest : public ::testing::Test {
protected:
    TempDir dir;
    // VideoLayerHooks is emptied before ScreenInstallVideoHooks fills it; the other order would
    // lose the installed hooks. Start isn't called here, so that a test can write its files first.
    void SetUp() override {
        host::SelectBackend(host::Backend::Headless);
        host::video::Configure(host::video::Card{});
        ResetGraphicsSystem();
        ScreenModuleReset();
        PaletteModuleReset();
        VideoLayerHooks = {};
        ScreenInstallVideoHooks();
        g_calls = Calls{};
        ScreenLayerHooks.setHardwarePalette = UploadTestPalette;
        ScreenLayerHooks.fontDirectory = [] { return "fonts\\"; };
        ScreenLayerHooks.skyNumber = [] { return g_calls.sky; };
        ScreenLayerHooks.setSkyFile = [](const char* name) { g_calls.skyFiles.push_back(name); };
        ScreenLayerHooks.setSymbologyColour = [](int32_t c) { g_calls.symbology.push_back(c); };
        dir.mkdir("fonts");
        fatal_capture::WriteErrorIff();
    }
    void TearDown() override {
        ScreenModuleReset();
        ResetGraphicsSystem();
        VideoLayerHooks = {};
        PaletteModuleReset();
        // Start changes these globals and the environment belongs to the whole process, so both
        // are put back for later tests.
        XResVideoMode = 640;
        YResVideoMode = 480;
        unsetenv("KN_FRAMES");
        host::video::Reset();
    }
    void WriteFonts() { ASSERT_EQ(WriteDemoFonts("fonts\\", kGreen, kDarkGreen, kBlack), 1); }
    // The screen font must be in place before this call, since start-up ends in a fatal error
    // without it. A width of 320 goes with 240 rows, any other with 480.
    void Start(int32_t width = 640) {
        XResVideoMode = width;
        YResVideoMode = width == 320 ? 240 : 480;
        InitGraphicsSystem();
    }
    static host::video::Rgb6 Dac(int i) { return host::video::GetDac(i); }
    static uint8_t Pixel(int x, int y) { return Graphics.drawBuffer[static_cast<size_t>(y) * Graphics.mode.width + x]; }
};

TEST_F(ScreenTest, FixedColoursAndTextTables) {
    WriteFonts();
    Start();
    const int32_t expected[12] = {kGreen, kRed, kGreen, 240, kDarkGreen, kBlack,
                                  kDarkRed, 243, kDarkGreen, 242, kWhite, kGrey};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Graphics.FixedColours[i], expected[i]) << "fixed colour " << i;
    EXPECT_EQ(g_calls.symbology, std::vector<int32_t>{15});
    ASSERT_NE(Graphics.font, nullptr);
    EXPECT_EQ(FontHeight(Graphics.font), 8);

    struct Changed {
        int table, value, becomes;
    };
    const Changed changes[] = {
        {0, kBlack, 255},
        {1, kGreen, kBlack}, {1, kBlack, kGreen},
        {2, kGreen, 242}, {2, kDarkGreen, 243},
        {3, kGreen, kRed}, {3, kDarkGreen, kDarkRed},
        {4, kGreen, kWhite}, {4, kDarkGreen, kGrey}, {4, kBlack, 255},
        {5, kGreen, 240}, {5, kDarkGreen, 240}, {5, kBlack, 255},
    };
    for (int t = 0; t < 6; ++t) {
        for (int v = 0; v < 256; ++v) {
            // The list holds differences from the identity, except for table 4, which sends its
            // unlisted values to 0.
            int want = t == 4 ? 0 : v;
            for (const Changed& c : changes)
                if (c.table == t && c.value == v) want = c.becomes;
            EXPECT_EQ(Graphics.TextColourTables[t][v], want) << "table " << t << " value " << v;
        }
    }
}

TEST_F(ScreenTest, ScreenFontColourListAndBackground) {
    // Pixel 50 is listed as green, 51 as the replaceable colour (kept white),
    // and the background is value 7.
    FontDesc f;
    f.height = 2;
    f.background = 7;
    f.glyphs.resize(66);
    f.glyphs['A'] = {true, 2, {50, 51, 7, 50}};
    f.hasColourList = true;
    f.colours = {{50, 0, 63, 0}, {51, 255, 255, 255}};
    ASSERT_EQ(FontFileWrite("fonts\\std8.fnt", f), 1);
    Start();
    const uint8_t* t0 = Graphics.TextColourTables[0];
    EXPECT_EQ(t0[50], kGreen);
    EXPECT_EQ(t0[51], kWhite);
    // The background 7 becomes 255 in tables 0, 4 and 5 but stays 7 in table 1. Black isn't the
    // background of this font, so table 0 maps it to itself.
    EXPECT_EQ(t0[7], 255);
    EXPECT_EQ(t0[kBlack], kBlack);
    EXPECT_EQ(Graphics.TextColourTables[4][7], 255);
    EXPECT_EQ(Graphics.TextColourTables[5][7], 255);
    EXPECT_EQ(Graphics.TextColourTables[1][7], 7);
    EXPECT_EQ(findpal, nullptr);
}

TEST_F(ScreenTest, GammaOfTheUpload) {
    WriteFonts();
    Start();
    // Gamma 0 and the negative case leave components alone, 20 gives the same 22 as 15, and
    // components 0 and 63 stay fixed even at 15.
    struct Case {
        int16_t k;
        uint8_t v, result;
    } cases[] = {{0, 37, 37}, {0, 0, 0},   {5, 32, 37},  {10, 1, 7},  {15, 1, 22},
                 {15, 63, 63}, {20, 1, 22}, {-3, 40, 40}, {3, 40, 42}, {15, 0, 0}};
    for (const Case& c : cases) {
        Graphics.gamma = c.k;
        WorldPalette[3 * 100] = c.v;
        ScreenUploadWorldPalette();
        EXPECT_EQ(Dac(100).r, c.result) << "k " << c.k << " v " << int(c.v);
    }
}

TEST_F(ScreenTest, StartUpUploadsTheGammaCorrectedWorldPalette) {
    WriteFonts();
    Graphics.gamma = 15;
    Start();
    // The palette in memory keeps the raw 32 and the correction is made on upload, so repeated
    // uploads don't add up.
    EXPECT_EQ(WorldPalette[3 * kDarkRed], 32);
    EXPECT_EQ(Dac(kDarkRed).r, 53);
}

TEST_F(ScreenTest, SkyColours) {
    WriteFonts();
    std::string sky(48, '\0');
    // Sky files hold 8-bit components and the palette 6-bit ones. 4 * i + 3 divided by 4 is i
    // again, so the 3 checks that the low two bits are dropped.
    for (int i = 0; i < 48; ++i) sky[i] = static_cast<char>(4 * i + 3);
    dir.write("sky3.pal", sky);
    g_calls.sky = 3;
    Start();
    EXPECT_EQ(g_calls.skyFiles, std::vector<std::string>{"sky3.raw"});
    for (int i = 0; i < 48; ++i) EXPECT_EQ(WorldPalette[3 * kSkyFirstEntry + i], i) << i;
    EXPECT_EQ(Dac(kSkyFirstEntry + 15).b, 47);
    EXPECT_EQ(WorldPalette[3 * 240], 0);   // entry 240 is not a sky entry
    EXPECT_EQ(WorldPalette[3 * 240 + 2], 50);
}

TEST_F(ScreenTest, SkyFilesUntouchedWithoutASkyOrItsPalette) {
    WriteFonts();
    Start();
    struct Case {
        int32_t sky;
        size_t files;
    } cases[] = {{0, 0}, {4, 1}};
    // Sky 0 asks for no file. Sky 4 has its raw file named although there is no sky4.pal, and the
    // sky entries keep the blue 50 of the upload.
    for (const Case& c : cases) {
        g_calls = Calls{};
        g_calls.sky = c.sky;
        ScreenColourSetup();
        EXPECT_EQ(g_calls.skyFiles.size(), c.files);
        EXPECT_EQ(WorldPalette[3 * kSkyFirstEntry + 2], 50);
    }
}

TEST_F(ScreenTest, ShortSkyPaletteIsAFileError) {
    WriteFonts();
    dir.write("sky2.pal", std::string(47, '\x10'));
    g_calls.sky = 2;
    EXPECT_FATAL(Start(), 101, "sky2\\.pal \\(47 bytes, damaged or cut short\\)");
}

TEST_F(ScreenTest, MissingOrBadScreenFontIsAFileError) {
    // A missing font gives code 50, a file that exists but can't be used gives 101. The unescaped
    // dot after fonts matches either path separator.
    EXPECT_FATAL(Start(), 50, "fonts.std8\\.fnt");
    dir.write("fonts/std8.fnt", std::string(20, '\x01'));
    EXPECT_FATAL(Start(), 101, "fonts.std8\\.fnt \\(20 bytes, damaged or cut short\\)");
}

TEST_F(ScreenTest, ScreenTextCoordinatesAreIn320Units) {
    WriteFonts();
    struct Case {
        int32_t width;
        int x, y;     // where the glyph's top-left lands
        int gap;      // the first background column of 'H'
    } cases[] = {{640, 20, 40, 1}, {320, 10, 20, 1}};
    for (const Case& c : cases) {
        ResetGraphicsSystem();
        Start(c.width);
        ASSERT_EQ(Graphics.mode.width, c.width);
        // In 640 mode both coordinates double, (10, 20) to (20, 40), and the font is 8 rows high;
        // 320 mode takes them as they are, with a 5-row font. The fill of 99 shows which pixels
        // ScreenText left alone.
        std::memset(Graphics.drawBuffer, 99, static_cast<size_t>(c.width) * Graphics.mode.height);
        const int32_t advance = ScreenText(10, 20, "H");
        EXPECT_EQ(advance, c.width == 640 ? 6 : 4);
        EXPECT_EQ(Pixel(c.x, c.y), kGreen) << c.width;
        EXPECT_EQ(Pixel(c.x + c.gap, c.y), 99) << c.width;   // background stays
        EXPECT_EQ(Pixel(c.x - 1, c.y), 99) << c.width;
        EXPECT_EQ(FontHeight(Graphics.font), c.width == 640 ? 8 : 5);
    }
}

TEST_F(ScreenTest, GreyAndRestore) {
    WriteFonts();
    Start();
    ScreenLayerHooks.pnvsClearOn = [] { ++g_calls.pnvsCleared; };
    EXPECT_EQ(GreyPalette(), 0);
    // Grey is the mean of the three components: (63 + 0 + 0) / 3 = 21, while the entry that is
    // already grey keeps its 32.
    EXPECT_EQ(Dac(kRed).r, 21);
    EXPECT_EQ(Dac(kRed).g, 21);
    EXPECT_EQ(Dac(kRed).b, 21);
    EXPECT_EQ(Dac(kGrey).g, 32);
    EXPECT_EQ(g_calls.pnvsCleared, 1);
    // Without the fade layer the world palette comes back as uploaded.
    EXPECT_EQ(RestorePalette(), 0);
    EXPECT_EQ(Dac(kRed).r, 63);
    EXPECT_EQ(Dac(kRed).g, 0);
    EXPECT_EQ(g_calls.symbology.back(), 15);

    ScreenLayerHooks.updatePaletteFade = [](int32_t m) { g_calls.fades.push_back(m); };
    ScreenLayerHooks.nightVisionOn = [] { return g_calls.nightVision; };
    ScreenLayerHooks.pnvsSet = [](int32_t m) { g_calls.pnvs.push_back(m); };
    ScreenLayerHooks.mfdBuildColourLUT = [] { ++g_calls.mfd; };
    ScreenLayerHooks.symbologyColour = [] { return int32_t{9}; };
    g_calls.nightVision = true;
    GreyPalette();
    EXPECT_EQ(RestorePalette(), 0);
    EXPECT_EQ(g_calls.fades, std::vector<int32_t>{1});
    EXPECT_EQ(g_calls.pnvs, std::vector<int32_t>{3});
    EXPECT_EQ(g_calls.mfd, 1);
    EXPECT_EQ(g_calls.symbology.back(), 9);
    EXPECT_EQ(Dac(kRed).r, 21);   // the fade layer uploads, not this module

    // A tutorial palette takes precedence over the fade layer, whose call count stays at 1. Byte
    // 301 is the green of entry 100, and 301 % 61 = 57 fits in 6 bits.
    ScreenLayerHooks.tutorialPalette = [](uint8_t* p) {
        for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i % 61);
        return true;
    };
    EXPECT_EQ(RestorePalette(), 0);
    EXPECT_EQ(Dac(100).g, 301 % 61);
    EXPECT_EQ(WorldPalette[301], 301 % 61);
    EXPECT_EQ(g_calls.fades.size(), 1u);
}

TEST(WorldToScreen, ProjectsWithTheNearDistanceAsTheLeastDepth) {
    CameraView v{};
    // In this matrix 4096 stands for 1.0, so the view isn't rotated and y is the depth.
    v.matrix[0][0] = v.matrix[1][1] = v.matrix[2][2] = 4096;
    v.nearClip = 10;
    v.centreX = 319 << 7;
    v.centreY = 239 << 7;
    v.focalShift = 8;
    // The column is 159.5 + 256 * x / depth and the row 119.5 - 256 * z / depth, both rounded
    // down. Point (-50, 100, 25) gives 31.5 and 55.5, so 31 and 55. A depth below nearClip counts
    // as 10, which also avoids dividing by zero: (10, -100, 0) lands at 159.5 + 256, so 415.
    struct Case {
        const char* name;
        int32_t x, y, z, sx, sy;
    } cases[] = {
        {"ahead", 0, 100, 0, 159, 119},
        {"right", 100, 100, 0, 415, 119},
        {"left and up", -50, 100, 25, 31, 55},
        {"far left rounds down", -300, 100, 0, -609, 119},
        {"behind the camera", 10, -100, 0, 415, 119},
        {"at the camera", 0, 0, 0, 159, 119},
    };
    for (const Case& c : cases) {
        Point p{-1, -1};
        EXPECT_EQ(WorldToScreenView(&p, c.x, c.y, c.z, v), &p);
        EXPECT_EQ(p.x, c.sx) << c.name;
        EXPECT_EQ(p.y, c.sy) << c.name;
    }
    // This is static because the hook lambda captures nothing and still has to name it. The hook
    // knows this one address as a camera.
    static CameraView moved;
    moved = v;
    moved.position[0] = 1000;
    moved.position[1] = 2000;
    ScreenLayerHooks.cameraView = [](const void* camera, CameraView* out) {
        if (camera != &moved) return false;
        *out = moved;
        return true;
    };
    Point p{};
    WorldToScreen(&p, 1100, 2100, 0, &moved);
    EXPECT_EQ(p.x, 415);
    EXPECT_EQ(p.y, 119);
    p = Point{};
    WorldToScreenFar(&p, 950, 2100, 25, &moved);
    EXPECT_EQ(p.x, 31);
    EXPECT_EQ(p.y, 55);
    // Without the hook there is no view to project with, and the point is set to 0, 0 and not left
    // as it was. This test has no fixture, so it must also clear the hooks for those that follow.
    ScreenLayerHooks = ScreenHooks{};
    p = Point{5, 5};
    WorldToScreen(&p, 1100, 2100, 0, &moved);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(ScreenTest, SmallRoutines) {
    WriteFonts();
    Start(320);
    TestPattern();
    EXPECT_EQ(Pixel(0, 0), 0);
    // The pattern is made of 16 x 16 blocks numbered in rows of 16: pixel (255, 239) lies in block
    // 14 * 16 + 15 = 239.
    EXPECT_EQ(Pixel(255, 239), (239 >> 4) * 16 + 15);
    EXPECT_EQ(Pixel(256, 0), 0);
    // The row comes before the column in this call, and a row below the screen reads as 0.
    EXPECT_EQ(ScreenPixelRead(Graphics.drawBuffer, 239, 255), (239 >> 4) * 16 + 15);
    EXPECT_EQ(ScreenPixelRead(Graphics.drawBuffer, 240, 0), 0);

    std::vector<uint8_t> pixels(10 * 8, 0);
    static Window w;
    static Pane mfd;
    w = Window{pixels.data(), 9, 7, nullptr, 0};
    mfd = Pane{&w, 1, 1, 8, 6};
    ScreenLayerHooks.mfdPane = [] { return &mfd; };
    // The corner (1, 1) is relative to the pane, so it is window pixel (2, 2). The 20 rows run
    // past the pane's last row, 6, so the bottom edge isn't drawn.
    MFDRectangle(1, 1, 3, 20, 7);   // 320 wide: not doubled; clipped to the pane
    std::string rows;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) rows += pixels[y * 10 + x] ? '#' : '.';
        rows += '/';
    }
    EXPECT_EQ(rows, "........../........../..###...../..#.#...../..#.#...../..#.#...../..#.#...../........../");

    StencilFree(nullptr);
    StencilFree2(static_cast<uint8_t*>(MallocNamed(16, "Stencil")));
    FrameHookNone();
    CalibrationHookNone();
}

// The whole path: the demo's screen font, through the screen tables, into a
// presented frame written by the headless display.
TEST_F(ScreenTest, TextShowsInAFrameDump) {
    WriteFonts();
    const std::string frames = dir / "frames";
    setenv("KN_FRAMES", frames.c_str(), 1);
    host::video::Configure(host::video::Card{});
    Start();
    std::memset(Graphics.drawBuffer, kBlack, 640 * 480);
    const char* text = "HELLO 123";
    ScreenText(10, 10, text);
    PresentFrame();

    std::string last;
    // Directory order is unspecified, so the greatest path name is kept.
    for (const auto& e : std::filesystem::directory_iterator(frames)) last = std::max(last, e.path().string());
    ASSERT_FALSE(last.empty());
    std::string bmp = dir.read(std::filesystem::relative(last, dir.path()).string());
    ASSERT_GT(bmp.size(), 1078u + 640u * 480u - 1);
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8 |
                                     static_cast<uint8_t>(bmp[at + 2]) << 16 | static_cast<uint8_t>(bmp[at + 3]) << 24);
    };
    ASSERT_EQ(le32(18), 640u);
    ASSERT_EQ(le32(22), 480u);
    const size_t data = le32(10);
    // BMP rows run from the bottom up, so screen row y is file row 479 - y. A row of 640 bytes is
    // a multiple of 4 and needs no padding.
    auto shown = [&](int x, int y) { return static_cast<uint8_t>(bmp[data + static_cast<size_t>(479 - y) * 640 + x]); };
    // The palette entry of the ink is full green.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * kGreen + 1]), 255);
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * kGreen + 2]), 0);

    // Every ink pixel of the glyphs, and nothing else, is green on the screen.
    void* font = FontLoad("fonts\\std8.fnt");
    ASSERT_NE(font, nullptr);
    int x = 20;
    for (const char* s = text; *s; ++s) {
        int32_t w = 0;
        const uint8_t* g = FontGlyph(font, static_cast<uint8_t>(*s), &w);
        ASSERT_NE(g, nullptr);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < w; ++c)
                EXPECT_EQ(shown(x + c, 20 + r), g[r * w + c] == kGreen ? kGreen : kBlack) << *s << " " << r << "," << c;
        x += w;
    }
    FontFree(font);
    int green = 0;
    for (int y = 0; y < 480; ++y)
        for (int xx = 0; xx < 640; ++xx) green += shown(xx, y) == kGreen;
    // A font without ink would pass the comparison above, so a least amount of green is asked for.
    EXPECT_GT(green, 60);
    EXPECT_EQ(shown(20, 20), kGreen);   // the top-left of 'H'
}

// The screenshot reads the screen's draw window and the displayed palette.
TEST_F(ScreenTest, ScreenShotOfTheDrawWindow) {
    WriteFonts();
    ScreenInstallVideoHooks();
    Start(320);
    std::memset(Graphics.drawBuffer, kBlack, 320 * 240);
    Graphics.drawBuffer[5 * 320 + 7] = kGreen;
    ASSERT_EQ(ScreenShot(), 1);
    const std::string bmp = dir.read("screen00.bmp");
    // Headers of 54 bytes and 256 colours of 4 bytes make 1078, followed by one byte for each
    // pixel.
    ASSERT_EQ(bmp.size(), 1078u + 320u * 240u);
    EXPECT_EQ(static_cast<uint8_t>(bmp[1078 + (239 - 5) * 320 + 7]), kGreen);
    EXPECT_EQ(static_cast<uint8_t>(bmp[1078 + (239 - 5) * 320 + 8]), kBlack);
    // The screenshot gives 63 << 2 = 252, where the frame dump expands the same green to 255.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * kGreen + 1]), 63 << 2);  // the 6-bit green, shifted
}

}  // namespace
