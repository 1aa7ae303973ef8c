/*
 * Runs the SDL window backend without a real display and compares what it draws with the page, the
 * DAC and the border colour. Tests set a mode, fill a page, show it and read the pixels back,
 * either at mode size or as the whole window; the last one pushes a quit event through the event
 * pump. A build without SDL2 has a single skipped test instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/host.h"
#include "host/quit.h"
#include "host/video.h"
#ifdef KN_HAVE_SDL
#include <SDL.h>

#include "host/sdl/video_sdl.h"
#endif

namespace {

#ifdef KN_HAVE_SDL

class SdlVideo : public ::testing::Test {
protected:
    // The driver name has to be in the environment before SDL starts its video, so it is set ahead
    // of choosing the backend.
    void SetUp() override {
        // The window opens on SDL's off-screen driver: no display is needed.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        host::SelectBackend(host::Backend::Sdl);
        host::video::Configure(host::video::Card{});
    }
    // The card is reset while the SDL backend is still selected, and only then does the headless
    // one take over.
    void TearDown() override {
        host::video::Configure(host::video::Card{});   // closes the window
        host::SelectBackend(host::Backend::Headless);
        unsetenv("SDL_VIDEODRIVER");
        // A closed window's quit request would end the next test's waits.
        host::ClearQuitRequest();
    }
};

// Widens six bits to eight by repeating the top two, then packs 0xRRGGBB: 63 becomes 252 | 3 = 255
// and 32 becomes 128 | 2 = 130.
uint32_t Rgb(host::video::Rgb6 c) {
    auto up = [](uint32_t v) { return v << 2 | v >> 4; };
    return up(c.r) << 16 | up(c.g) << 8 | up(c.b);
}

TEST_F(SdlVideo, ShowsTheDisplayedPageThroughTheDac) {
    struct Case {
        uint16_t mode;
        int width, height;
    } cases[] = {{0x101 | host::video::kLinearBit, 640, 480}, {0x150, 320, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(host::video::SetVbeMode(c.mode));
        // Red carries the low six bits of the index and green the high six, so all 256 colours
        // differ and a wrong index cannot pass unnoticed.
        for (int i = 0; i < 256; ++i)
            host::video::SetDac(i, {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) & 63),
                                    static_cast<uint8_t>(63 - (i & 63))});
        // Page 1 is shown; page 0 holds something else.
        uint8_t* p0 = host::video::Page(0);
        uint8_t* p1 = host::video::Page(1);
        // Page 1 changes every four columns and from row to row, which shows up a shifted or
        // skewed picture. The largest index is 159 + 2 = 161 at 640 wide.
        for (int i = 0; i < c.width * c.height; ++i) {
            p0[i] = 1;
            p1[i] = static_cast<uint8_t>((i % c.width) / 4 + (i / c.width) % 3);
        }
        host::video::SetDisplayPage(1);
        std::vector<uint32_t> shown(static_cast<size_t>(c.width) * c.height);
        ASSERT_TRUE(host::sdl::VideoReadBack(c.width, c.height, shown.data()));
        // 97 shares no factor with either width, so the samples wander over all columns instead of
        // staying in a few.
        for (int i = 0; i < c.width * c.height; i += 97)
            ASSERT_EQ(shown[i], Rgb(host::video::GetDac(p1[i]))) << "pixel " << i;
    }
}

TEST_F(SdlVideo, KeepsFourToThreeWithTheBorderAround) {
    ASSERT_TRUE(host::video::SetVbeMode(0x101));
    host::video::SetDac(5, {63, 0, 0});
    host::video::SetDac(6, {0, 63, 0});
    uint8_t* p = host::video::Page(0);
    for (int i = 0; i < 640 * 480; ++i) p[i] = 6;
    host::video::SetBorder(5);
    host::sdl::VideoSetWindowSize(1000, 480);
    host::video::SetDisplayPage(0);
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    ASSERT_TRUE(host::sdl::VideoReadOutput(&out, &w, &h));
    ASSERT_EQ(w, 1000);
    ASSERT_EQ(h, 480);
    // The picture is 640 wide, centred: 180 columns of border either side.
    EXPECT_EQ(out[240 * w + 10], 0xFF0000u);
    // At 480 high a 4:3 picture is 640 wide, leaving (1000 - 640) / 2 = 180 each side. Columns 175
    // and 185 straddle the left edge; 825 lies just past the right one at 820.
    EXPECT_EQ(out[240 * w + 175], 0xFF0000u);
    EXPECT_EQ(out[240 * w + 185], 0x00FF00u);
    EXPECT_EQ(out[240 * w + 500], 0x00FF00u);
    EXPECT_EQ(out[240 * w + 825], 0xFF0000u);
    // Blanking must blacken the border as well as the picture, with no page shown again in
    // between.
    host::video::SetBlank(true);
    ASSERT_TRUE(host::sdl::VideoReadOutput(&out, &w, &h));
    EXPECT_EQ(out[240 * w + 500], 0u);
    EXPECT_EQ(out[240 * w + 10], 0u);
}

bool g_closeAsked = false;

TEST_F(SdlVideo, ClosingTheWindowAsksToQuit) {
    ASSERT_TRUE(host::video::SetVbeMode(0x101));
    host::video::SetDisplayPage(0);
    // Until the program installs its quit path, closing ends the run cleanly.
    EXPECT_EXIT(
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            host::clock::Pump();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "");
    // Installed only after the exit check, whose child process must find no handler. The event
    // pushed there stayed in the child, so another is pushed here.
    host::video::SetCloseHandler([] { g_closeAsked = true; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    host::clock::Pump();
    EXPECT_TRUE(g_closeAsked);
    host::video::SetCloseHandler(nullptr);
}

#else

// Keeps the suite and test name of the SDL build, so the gap is reported as skipped.
TEST(SdlVideo, ShowsTheDisplayedPageThroughTheDac) {
    GTEST_SKIP() << "SDL2 was not found when this build was configured: the window backend is not built";
}

#endif

}  // namespace
