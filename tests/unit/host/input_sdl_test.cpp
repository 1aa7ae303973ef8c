#ifdef KN_HAVE_SDL
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <vector>

#include "host/input.h"
#include "host/sdl/input_sdl.h"

namespace {

using host::sdl::ScancodeToSet1;

TEST(SdlKeys, EveryNamedKeyIsReachable) {
    std::map<uint16_t, std::vector<int>> reverse;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (uint16_t k = ScancodeToSet1(sc)) reverse[k].push_back(sc);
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

}  // namespace
#endif
