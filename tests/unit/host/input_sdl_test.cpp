/*
 * Checks how SDL input becomes PC input: first the table from SDL scancodes to set 1 keyboard
 * codes, then the whole path of an event. Tests push made-up events into SDL's queue, and the
 * clock's pump takes them out, calling the handler on vector 9 for keyboard bytes and updating the
 * mouse state that MouseRead returns. Nothing arrives before the pump runs, so the order is push,
 * pump, read. The tests that switch to the SDL backend reset the input and go back to the headless
 * one when they end.
 */
#ifdef KN_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <vector>

#include "host/dos_host.h"
#include "host/host.h"
#include "host/input.h"
#include "host/sdl/input_sdl.h"
#include "host/sdl/video_sdl.h"
#include "host/video.h"

namespace {

using host::sdl::ScancodeToSet1;

TEST(SdlKeys, EveryNamedKeyIsReachable) {
    // The table turned round, from PC code to the scancodes that give it, shows both missing keys
    // and doubled ones. A result of 0 means the key has no PC code and is left out.
    std::map<uint16_t, std::vector<int>> reverse;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (uint16_t k = ScancodeToSet1(sc)) reverse[k].push_back(sc);
    // Plain codes run from 0x01 to 0x7F and prefixed ones from 0xE001 to 0xE07F; Pause has a
    // constant of its own and is added after them.
    std::vector<uint16_t> named;
    for (uint16_t k = 1; k < 0x80; ++k)
        if (host::input::KeyName(k)) named.push_back(k);
    for (uint16_t k = 0xE001; k < 0xE080; ++k)
        if (host::input::KeyName(k)) named.push_back(k);
    named.push_back(host::input::kPauseKey);
    for (uint16_t k : named) EXPECT_TRUE(reverse.count(k)) << host::input::KeyName(k);
    // Only the two backslash positions of ISO and ANSI boards share a code.
    for (const auto& [k, scs] : reverse) EXPECT_TRUE(scs.size() == 1 || k == 0x2B) << std::hex << k;
}

// The upper byte 0xE0 stands for the prefix. Up and keypad 8 share 0x48 and differ only in it, so
// losing the prefix would mix up the two keys.
TEST(SdlKeys, GreyKeysCarryThePrefix) {
    struct Case {
        SDL_Scancode sc;
        uint16_t set1;
    } cases[] = {
        {SDL_SCANCODE_KP_ENTER, 0xE01C}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_RCTRL, 0xE01D},
        {SDL_SCANCODE_LCTRL, 0x1D},      {SDL_SCANCODE_RALT, 0xE038}, {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_UP, 0xE048},       {SDL_SCANCODE_KP_8, 0x48},   {SDL_SCANCODE_DELETE, 0xE053},
        {SDL_SCANCODE_KP_PERIOD, 0x53},  {SDL_SCANCODE_KP_DIVIDE, 0xE035}, {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_F12, 0x58},        {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_LGUI, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScancodeToSet1(c.sc), c.set1) << SDL_GetScancodeName(c.sc);
}

std::vector<uint8_t> g_bytes;
// Takes one byte per interrupt, so a prefixed key calls it twice.
void Collect() { g_bytes.push_back(host::input::KeyboardPort()); }

// SDL copies the event into its queue, so the local one may go out of scope.
void PushKey(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.scancode = sc;
    ev.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&ev);
}

TEST(SdlInput, WindowEventsReachTheKeyboardAndMouse) {
    host::SelectBackend(host::Backend::Sdl);
    host::input::Reset();
    // Vector 9 is the keyboard interrupt; the handler must be in place before the pump delivers
    // the keys.
    host::dos::SetVector(9, Collect, 0);
    host::input::Start();
    g_bytes.clear();
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, true, true);   // auto-repeat: another make
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_RCTRL, false);
    PushKey(SDL_SCANCODE_LGUI, true);      // no PC key: nothing
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 40;
    SDL_PushEvent(&move);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 100;
    click.button.y = 40;
    SDL_PushEvent(&click);
    host::clock::Pump();
    // A release is the make code with 0x80 added: 0x1E becomes 0x9E. Right Ctrl sends its 0xE0
    // prefix on both press and release, and the repeat shows up as a second 0x1E.
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0xE0, 0x1D, 0x1E, 0x1E, 0x9E, 0xE0, 0x9D}));
    int32_t x = 0, y = 0;
    uint16_t buttons = 0;
    host::input::MouseRead(&x, &y, &buttons);
    // The mouse reports eight units per pixel: 100 and 40 become 800 and 320.
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 320);
    EXPECT_EQ(buttons, host::input::kMouseRight);
    // Takes Collect off the vector so that keys in later tests do not reach it.
    host::dos::SetVector(9, nullptr, 0);
    host::input::Reset();
    host::SelectBackend(host::Backend::Headless);
}

void PushMotion(int x, int y) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = x;
    move.motion.y = y;
    SDL_PushEvent(&move);
}

// The pointer follows the picture as the window shows it: the mode's size,
// the window's scale and its bars, after every resize and mode change.
TEST(SdlInput, ThePointerFollowsThePictureThroughResizesAndModes) {
    // Set before the SDL backend is chosen, so that the window needs no real screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    host::SelectBackend(host::Backend::Sdl);
    host::video::Configure(host::video::Card{});
    host::input::Reset();
    host::input::Start();
    // In the second case the picture is doubled to 640 wide with bars of 180: 819 - 180 = 639,
    // halved and times 8 gives 2556, clamped to 319 * 8 = 2552. In the last the scale is 1.25 with
    // bars of 100: (700 - 100) / 1.25 = 480, times 8 is 3840, clamped to 3832.
    struct Case {
        uint16_t mode;
        int windowW, windowH, wx, wy;
        int32_t x, y;   // driver units, clamped to the mode's ranges
    } cases[] = {
        {0x150, 640, 480, 637, 477, 2548, 1908},   // 320x240 doubled
        {0x150, 1000, 480, 819, 479, 2552, 1912},  // bars left and right
        {0x150, 1000, 480, 100, 20, 0, 80},        // in the left bar
        {0x101, 1000, 480, 500, 240, 2560, 1920},  // 640x480 in the same window
        {0x101, 800, 800, 400, 700, 2560, 3832},   // bars above and below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowW);
        ASSERT_TRUE(host::video::SetVbeMode(c.mode));
        const int w = host::video::Width(), h = host::video::Height();
        host::video::SetDisplayPage(0);
        host::sdl::VideoSetWindowSize(c.windowW, c.windowH);
        // The range ends at the last pixel and not at the width, and it has to be set again for
        // each mode because the size changes with it.
        host::input::MouseSetRangeX(0, (w - 1) * 8);
        host::input::MouseSetRangeY(0, (h - 1) * 8);
        PushMotion(c.wx, c.wy);
        host::clock::Pump();
        int32_t x = -1, y = -1;
        host::input::MouseRead(&x, &y, nullptr);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    host::video::Configure(host::video::Card{});
    host::input::Reset();
    host::SelectBackend(host::Backend::Headless);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
#endif
