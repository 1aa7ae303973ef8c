#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/video.h"
#include "host/host.h"
#include "host/video.h"
#include "tests/support/tempdir.h"

namespace {

class HostVideo : public ::testing::Test {
protected:
    void SetUp() override {
        host::SelectBackend(host::Backend::Headless);
        host::video::Configure(host::video::Card{});
        XResVideoMode = 640;  // a test before may have left 320 x 240 chosen
        YResVideoMode = 480;
    }
    void TearDown() override {
        unsetenv("KN_FRAMES");
        unsetenv("KN_FRAME_EVERY");
        ResetGraphicsSystem();
        host::video::Reset();
    }
};

uint32_t Le32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

struct Bmp {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> palette;   // 0xRRGGBB
    std::vector<uint8_t> pixels;     // top row first
};

Bmp ReadBmp(const std::string& s) {
    Bmp b;
    EXPECT_GE(s.size(), 1078u);
    if (s.size() < 1078 || s[0] != 'B' || s[1] != 'M') return b;
    EXPECT_EQ(Le32(s, 2), s.size());
    uint32_t offset = Le32(s, 10);
    b.width = Le32(s, 18);
    b.height = Le32(s, 22);
    EXPECT_EQ(static_cast<uint8_t>(s[28]), 8);   // bits per pixel
    for (int i = 0; i < 256; ++i) {
        size_t at = 54 + 4 * i;
        b.palette.push_back(static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint8_t>(s[at + 1]) << 8 |
                            static_cast<uint8_t>(s[at]));
    }
    uint32_t stride = (b.width + 3) & ~3u;
    EXPECT_EQ(s.size(), offset + static_cast<size_t>(stride) * b.height);
    for (uint32_t y = 0; y < b.height; ++y) {
        size_t row = offset + static_cast<size_t>(b.height - 1 - y) * stride;
        for (uint32_t x = 0; x < b.width; ++x) b.pixels.push_back(static_cast<uint8_t>(s[row + x]));
    }
    return b;
}

TEST_F(HostVideo, DacReadsBackExactlyWhatWasWritten) {
    for (int i = 0; i < 256; ++i)
        host::video::SetDac(i, {static_cast<uint8_t>(i & 63), static_cast<uint8_t>(63 - (i & 63)),
                                static_cast<uint8_t>((i >> 2) & 63)});
    for (int i = 0; i < 256; ++i) {
        host::video::Rgb6 c = host::video::GetDac(i);
        EXPECT_EQ(c.r, i & 63);
        EXPECT_EQ(c.g, 63 - (i & 63));
        EXPECT_EQ(c.b, (i >> 2) & 63);
    }
    host::video::SetDac(256, {1, 1, 1});   // outside the DAC: ignored
    host::video::SetDac(-1, {1, 1, 1});
    EXPECT_EQ(host::video::GetDac(0).g, 63);
}

TEST_F(HostVideo, PixelsExpandThroughTheDacToFullColour) {
    host::video::Rgb6 dac[256] = {};
    dac[1] = {63, 0, 0};
    dac[2] = {0, 32, 0};
    dac[255] = {1, 62, 63};
    uint32_t table[256];
    host::video::ColourTable(dac, false, table);
    // Six bits widen to eight by repeating the top bits: 63 is full, 32 is 130.
    EXPECT_EQ(table[0], 0xFF000000u);
    EXPECT_EQ(table[1], 0xFFFF0000u);
    EXPECT_EQ(table[2], 0xFF008200u);
    EXPECT_EQ(table[255], 0xFF04FBFFu);
    // Every index, in an odd count; the word after the last is left alone.
    std::vector<uint8_t> pixels(257);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(255 - i % 256);
    std::vector<uint32_t> out(pixels.size() + 1, 0x12345678u);
    host::video::ExpandPixels(pixels.data(), pixels.size(), table, out.data());
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(out[i], table[pixels[i]]) << i;
    EXPECT_EQ(out.back(), 0x12345678u);
    // A blanked screen is black whatever the DAC holds.
    host::video::ColourTable(dac, true, table);
    for (uint32_t c : table) ASSERT_EQ(c, 0xFF000000u);
}

TEST_F(HostVideo, RetraceIsOneSeventiethOfASecond) {
    host::clock::UseVirtual(true);
    uint64_t before = host::video::Retraces();
    for (int i = 0; i < 70; ++i) host::video::WaitRetrace();
    EXPECT_EQ(host::video::Retraces(), before + 70);
    EXPECT_EQ(host::clock::NowNanos(), 1000000000ull);
}

TEST_F(HostVideo, PagesPersistUntilAModeSet) {
    ASSERT_TRUE(host::video::SetVbeMode(0x101 | host::video::kLinearBit));
    EXPECT_EQ(host::video::PageSize(), 327680u);   // 307200 rounded up to 64 KB
    uint8_t* p1 = host::video::Page(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, host::video::Memory() + 327680);
    p1[123] = 45;
    host::video::SetDisplayPage(1);
    host::video::SetDisplayPage(0);
    EXPECT_EQ(p1[123], 45);
    EXPECT_EQ(host::video::Page(host::video::PageCapacity()), nullptr);
    ASSERT_TRUE(host::video::SetVbeMode(0x101));
    EXPECT_EQ(host::video::Page(1)[123], 0);
}

TEST_F(HostVideo, EveryModeSetClearsWhatWasWrittenThroughAKeptPointer) {
    // Fresh memory reads as zero; a pointer taken before a mode set and
    // written after it is cleared by the next mode set, whichever way it was
    // taken and whichever mode comes next.
    struct Case {
        const char* name;
        uint8_t* (*take)();
        void (*set)();
        size_t at;
    } cases[] = {
        {"linear buffer, VESA", [] { return host::video::MapPhysical(host::video::kPhysBase, 4096); },
         [] { ASSERT_TRUE(host::video::SetVbeMode(0x101 | host::video::kLinearBit)); }, 600000},
        {"memory, planar", [] { return host::video::Memory(); }, [] { host::video::SetPlanarMode(); }, 70000},
        {"page 0, VESA", [] { return host::video::Page(0); }, [] { ASSERT_TRUE(host::video::SetVbeMode(0x150)); },
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::video::Configure(host::video::Card{});
        ASSERT_TRUE(host::video::SetVbeMode(0x101 | host::video::kLinearBit));
        uint8_t* p = c.take();
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < host::video::MemorySize(); i += 4099) ASSERT_EQ(p[i], 0) << i;
        // One byte at a time, in each eight-byte quarter of a 32-byte stretch.
        for (size_t at : {c.at, c.at + 9, c.at + 18, c.at + 31}) {
            c.set();
            p[at] = 7;
            c.set();
            EXPECT_EQ(p[at], 0) << at;
        }
    }
}

TEST_F(HostVideo, CardSettings) {
    struct Case {
        const char* name;
        host::video::Card card;
        bool linear640;
        int pages640;
        bool has320;
    };
    host::video::Card noLinear;
    noLinear.linear = false;
    host::video::Card twoPages;
    twoPages.imagePages = 2;
    host::video::Card no320;
    no320.vesa320 = false;
    host::video::Card small;
    small.memoryUnits = 2;   // raised to the 512 KB a card has at least
    Case cases[] = {
        {"default", host::video::Card{}, true, 5, true},
        {"no linear buffer", noLinear, false, 5, true},
        {"two image pages", twoPages, true, 2, true},
        {"no 320x240", no320, true, 5, false},
        {"512 KB", small, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::video::Configure(c.card);
        host::video::ModeInfo info;
        ASSERT_TRUE(host::video::GetModeInfo(0x101, &info));
        EXPECT_EQ((info.attributes & host::video::kAttrLinear) != 0, c.linear640);
        EXPECT_EQ(info.imagePages, c.pages640);
        EXPECT_EQ(host::video::SetVbeMode(0x101 | host::video::kLinearBit), c.linear640);
        EXPECT_EQ(host::video::GetModeInfo(0x150, &info), c.has320);
        EXPECT_FALSE(host::video::SetVbeMode(0x111));   // 16 bits a pixel: not this program's
    }
}

TEST_F(HostVideo, SettingsFromTheEnvironment) {
    setenv("KN_VIDEO_LINEAR", "0", 1);
    setenv("KN_VIDEO_PAGES", "1", 1);
    setenv("KN_CPU", "6", 1);
    host::video::Reset();
    EXPECT_FALSE(host::video::CurrentCard().linear);
    EXPECT_EQ(host::video::CurrentCard().imagePages, 1);
    EXPECT_EQ(host::video::ProcessorFamily(), 6);
    unsetenv("KN_VIDEO_LINEAR");
    unsetenv("KN_VIDEO_PAGES");
    unsetenv("KN_CPU");
}

TEST_F(HostVideo, MappingOutsideTheCardFails) {
    EXPECT_NE(host::video::MapPhysical(host::video::kPhysBase, 4096), nullptr);
    EXPECT_EQ(host::video::MapPhysical(0xA0000, 4096), nullptr);
    EXPECT_EQ(host::video::MapPhysical(host::video::kPhysBase, 0x40000000u), nullptr);
}

TEST_F(HostVideo, PresentingCountsAsActivity) {
    host::clock::UseVirtual(true);
    host::clock::SetWaitLimitNanos(20000000ull);   // 20 ms
    ASSERT_TRUE(host::video::SetVbeMode(0x101));
    for (int i = 0; i < 100; ++i) {
        host::video::SetDisplayPage(0);
        for (int k = 0; k < 5; ++k) host::clock::Idle();
    }
    EXPECT_EQ(host::video::FramesShown(), 100u);
}

// The whole path: the program sets its mode, draws into a pane, sets colours
// through the driver and presents; the dump of that frame shows the picture.
TEST_F(HostVideo, HeadlessDumpsEveryNthFrameAsBmp) {
    TempDir dir;
    setenv("KN_FRAMES", dir.path().c_str(), 1);
    setenv("KN_FRAME_EVERY", "2", 1);
    host::video::Reset();
    InitGraphicsSystem();
    ASSERT_EQ(Graphics.mode.width, 640);

    DriverSetColour(0, 0, 0, 0);
    DriverSetColour(9, 63, 32, 1);
    DriverSetColour(200, 10, 20, 30);
    Pane* pane = PaneConstruct(Graphics.window, 600, 470, 700, 500);   // runs off the corner
    ClipRect clip;
    ASSERT_EQ(PaneClip(pane, &clip), 0);
    for (int frame = 0; frame < 4; ++frame) {
        AdvancePageRing();
        std::memset(Graphics.window->pixels, 200, 640 * 480);
        for (int32_t y = clip.top; y <= clip.bottom; ++y)
            std::memset(Graphics.window->pixels + y * 640 + clip.left, 9 + frame, clip.right - clip.left + 1);
        PresentFrame();
    }
    PaneDestroy(pane);
    // Start-up presents nothing; frames 2 and 4 are written.
    EXPECT_FALSE(dir.exists("frame000001.bmp"));
    EXPECT_FALSE(dir.exists("frame000003.bmp"));
    ASSERT_TRUE(dir.exists("frame000002.bmp"));
    ASSERT_TRUE(dir.exists("frame000004.bmp"));
    Bmp b = ReadBmp(dir.read("frame000004.bmp"));
    ASSERT_EQ(b.width, 640u);
    ASSERT_EQ(b.height, 480u);
    EXPECT_EQ(b.palette[9], 0xFF8204u);    // 6-bit to 8-bit: v << 2 | v >> 4
    EXPECT_EQ(b.palette[200], 0x285179u);
    EXPECT_EQ(b.pixels[0], 200);
    EXPECT_EQ(b.pixels[469 * 640 + 639], 200);
    EXPECT_EQ(b.pixels[470 * 640 + 599], 200);
    EXPECT_EQ(b.pixels[470 * 640 + 600], 12);
    EXPECT_EQ(b.pixels[479 * 640 + 639], 12);
    Bmp second = ReadBmp(dir.read("frame000002.bmp"));
    EXPECT_EQ(second.pixels[479 * 640 + 639], 10);
    // A frame shown while the screen is blanked is black.
    host::video::SetBlank(true);
    PresentFrame();
    PresentFrame();
    Bmp blank = ReadBmp(dir.read("frame000006.bmp"));
    EXPECT_EQ(blank.palette[9], 0u);
    EXPECT_EQ(blank.palette[200], 0u);
}

// A picture drawn straight into the shown page and made visible (a modal box)
// is written too, whatever KN_FRAME_EVERY says, once per change; it is not a
// presented frame.
TEST_F(HostVideo, ARefreshedPictureIsDumpedBetweenFrames) {
    TempDir dir;
    setenv("KN_FRAMES", dir.path().c_str(), 1);
    setenv("KN_FRAME_EVERY", "100", 1);
    host::video::Reset();
    ASSERT_TRUE(host::video::SetVbeMode(0x150));
    host::video::SetDac(7, {63, 0, 0});
    uint8_t* page = host::video::Page(0);
    host::video::SetDisplayPage(0);
    host::video::SetDisplayPage(0);
    host::video::Refresh();   // nothing new on the screen: nothing written
    EXPECT_FALSE(dir.exists("frame000002_1.bmp"));
    std::memset(page + 100 * 320, 7, 320);
    host::video::Refresh();
    host::video::Refresh();
    page[0] = 7;
    host::video::Refresh();
    EXPECT_EQ(host::video::FramesShown(), 2u);
    ASSERT_TRUE(dir.exists("frame000002_1.bmp"));
    EXPECT_FALSE(dir.exists("frame000002_3.bmp"));
    Bmp box = ReadBmp(dir.read("frame000002_1.bmp"));
    ASSERT_EQ(box.width, 320u);
    EXPECT_EQ(box.pixels[100 * 320 + 5], 7);
    EXPECT_EQ(box.pixels[0], 0);
    EXPECT_EQ(box.palette[7], 0xFF0000u);
    EXPECT_EQ(ReadBmp(dir.read("frame000002_2.bmp")).pixels[0], 7);
    // A greyed palette alone is a new picture; the next frame starts a new count.
    host::video::SetDac(7, {30, 30, 30});
    host::video::Refresh();
    ASSERT_TRUE(dir.exists("frame000002_3.bmp"));
    host::video::SetDisplayPage(0);
    page[1] = 7;
    host::video::Refresh();
    EXPECT_TRUE(dir.exists("frame000003_1.bmp"));
}

TEST(PointerMapping, ThePictureIsTheLargestCentredFourToThree) {
    struct Case {
        int w, h;
        host::video::PictureArea want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},      {1000, 480, {180, 0, 640, 480}}, {800, 800, {0, 100, 800, 600}},
        {1920, 1080, {240, 0, 1440, 1080}}, {641, 480, {0, 0, 640, 480}},   {320, 241, {0, 0, 320, 240}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const host::video::PictureArea a = host::video::FitPicture(c.w, c.h);
        EXPECT_EQ(a.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(a.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(a.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(a.h, c.want.h) << c.w << "x" << c.h;
    }
}

// Window points to the mouse driver's units (mode pixels x 8), worked by hand.
TEST(PointerMapping, WindowPointsBecomeModePixelsThroughScaleAndBars) {
    struct Case {
        int windowW, windowH, modeW, modeH, wx, wy;
        int32_t x, y;
    } cases[] = {
        // Unscaled: one window pixel is one mode pixel.
        {640, 480, 640, 480, 100, 40, 800, 320},
        // 320x240 doubled in a 640x480 window: two window pixels a mode pixel.
        {640, 480, 320, 240, 639, 479, 2556, 1916},
        {640, 480, 320, 240, 1, 1, 4, 4},
        // Bars of 180 pixels left and right: the picture starts at x 180.
        {1000, 480, 320, 240, 180, 0, 0, 0},
        {1000, 480, 320, 240, 819, 479, 2556, 1916},
        {1000, 480, 320, 240, 100, 240, -320, 960},
        {1000, 480, 320, 240, 900, 240, 2880, 960},
        // Bars of 100 above and below: 640x480 drawn 800x600.
        {800, 800, 640, 480, 400, 400, 2560, 1920},
        {800, 800, 640, 480, 0, 99, 0, -7},
        {800, 800, 640, 480, 799, 699, 5113, 3833},
        // A wide full-screen window.
        {1920, 1080, 640, 480, 960, 540, 2560, 1920},
        {1920, 1080, 320, 240, 239, 0, -2, 0},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        host::video::WindowToPointer(c.wx, c.wy, host::video::FitPicture(c.windowW, c.windowH), c.modeW, c.modeH, &x,
                                     &y);
        EXPECT_EQ(x, c.x) << c.windowW << "x" << c.windowH << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.y) << c.windowW << "x" << c.windowH << " at " << c.wx << "," << c.wy;
    }
}

}  // namespace
