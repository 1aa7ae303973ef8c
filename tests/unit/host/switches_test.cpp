/*
 * Checks how the host judges its environment switches before a run. One test feeds figures to the
 * memory budget parser; the others set switches in the real environment and read the message the
 * host gives back, where no message means accepted. The environment belongs to the whole process,
 * so each check runs inside a scoped object that clears every listed switch, sets one and later
 * puts the old values back. The path cases use files and folders made in the current folder
 * beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "tests/support/tempdir.h"

namespace {

// Only names listed here are cleared and restored. A test that sets any other variable would leave
// it behind for the tests after it.
const char* const kSwitches[] = {"KN_FREEMEM", "KN_HOST",    "KN_FRAME_EVERY", "KN_FRAMES",      "KN_AUDIO",
                                 "KN_TRACE",   "KN_PROFILE", "KN_MONO",        "DISPLAY",        "WAYLAND_DISPLAY", "KN_SCRIPT_LIMIT"};

// Sets one switch (the others cleared) for the life of the object.
class OneSwitch {
public:
    OneSwitch(const char* name, const std::string& value) {
        // The old values are copied into strings before anything is unset, because a pointer from
        // getenv need not stay valid once the environment changes.
        for (const char* s : kSwitches)
            if (const char* v = std::getenv(s)) kept_.emplace_back(s, v);
        for (const char* s : kSwitches) unsetenv(s);
        setenv(name, value.c_str(), 1);
    }
    ~OneSwitch() {
        // Clearing comes first so that a switch which was unset before the object existed ends up
        // unset again; restoring alone would leave the tested value in place.
        for (const char* s : kSwitches) unsetenv(s);
        for (const auto& [n, v] : kept_) setenv(n.c_str(), v.c_str(), 1);
    }

private:
    // Holds only the switches that were set on entry, as name and value.
    std::vector<std::pair<std::string, std::string>> kept_;
};

// Figures above 0x7FFFFFFF are accepted but held to it: 2147483648 gives 2147483647. That goes on
// up to 18446744073709551615, the largest 64-bit value; one more is refused, as are signs, spaces,
// units and hex.
TEST(HostSwitches, MemoryFigures) {
    const struct {
        const char* text;
        bool taken;
        uint32_t budget;
    } cases[] = {
        {"0", true, 0},
        {"7000000", true, 7000000},
        {"2147483647", true, 0x7FFFFFFFu},
        {"2147483648", true, 0x7FFFFFFFu},
        {"99999999999", true, 0x7FFFFFFFu},
        {"18446744073709551615", true, 0x7FFFFFFFu},
        {"18446744073709551616", false, 0},
        {"99999999999999999999", false, 0},
        {"-5", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"5MB", false, 0},
        {"abc", false, 0},
        {"0x100000", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        // A marker no case expects, so a refused figure such as "-5" is seen to leave the caller's
        // budget untouched.
        uint32_t budget = 12345;
        EXPECT_EQ(host::ParseMemoryBudget(c.text, &budget), c.taken) << c.text;
        EXPECT_EQ(budget, c.taken ? c.budget : 12345u) << c.text;
    }
}

TEST(HostSwitches, EachMalformedSwitchIsNamed) {
    TempDir dir;
    const std::string here = std::filesystem::current_path().string();
    // The temporary stream closes at the end of this statement, so the file is on disk before any
    // switch is checked against it.
    std::ofstream(here + "/plain.txt") << "x";
    std::filesystem::create_directory(here + "/folder");
    const struct {
        const char* name;
        std::string value;
        const char* refusal;   // in the message after "NAME=value: "; null when accepted
    } cases[] = {
        {"KN_FREEMEM", "7000000", nullptr},
        {"KN_FREEMEM", "-5", "not a number of bytes"},
        {"KN_FREEMEM", "99999999999999999999", "not a number of bytes"},
        {"KN_FREEMEM", "abc", "not a number of bytes"},
        {"KN_FREEMEM", "", "not a number of bytes"},
        {"KN_HOST", "headless", nullptr},
        {"KN_HOST", "", nullptr},
        {"KN_HOST", "bogus", "neither headless nor sdl"},
        {"KN_HOST", "Headless", "neither headless nor sdl"},
        {"KN_FRAME_EVERY", "25", nullptr},
        {"KN_FRAME_EVERY", "0", "not a whole number above 0"},
        {"KN_FRAME_EVERY", "ten", "not a whole number above 0"},
        {"KN_SCRIPT_LIMIT", "1", nullptr},
        {"KN_SCRIPT_LIMIT", "1000000000", nullptr},
        {"KN_SCRIPT_LIMIT", "0", "not a whole number of seconds"},
        {"KN_SCRIPT_LIMIT", "1000000001", "not a whole number of seconds"},
        {"KN_SCRIPT_LIMIT", "-5", "not a whole number of seconds"},
        {"KN_SCRIPT_LIMIT", "5s", "not a whole number of seconds"},
        {"KN_FRAMES", here + "/frames/new", nullptr},
        {"KN_FRAMES", here + "/folder", nullptr},
        {"KN_FRAMES", "", nullptr},
        {"KN_FRAMES", here + "/plain.txt", ""},
        {"KN_FRAMES", here + "/plain.txt/below", ""},
        {"KN_AUDIO", here + "/mix.wav", nullptr},
        {"KN_AUDIO", here + "/plain.txt", nullptr},
        {"KN_AUDIO", "mix.wav", nullptr},
        {"KN_AUDIO", here + "/folder", "is a folder, not a file"},
        {"KN_AUDIO", here + "/missing/mix.wav", "its folder does not exist"},
        {"KN_TRACE", here + "/folder", "is a folder, not a file"},
        {"KN_TRACE", here + "/missing/trace.txt", "its folder does not exist"},
        {"KN_TRACE", here + "/plain.txt/trace.txt", ""},
        {"KN_PROFILE", here + "/folder", "is a folder, not a file"},
        {"KN_PROFILE", here + "/missing/p.txt", "its folder does not exist"},
        {"KN_MONO", here + "/folder", "is a folder, not a file"},
        {"KN_MONO", here + "/missing/mono.txt", "its folder does not exist"},
        {"KN_MONO", "", nullptr},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, and the early continue ends it too, so no case sees the
        // switch of the one before.
        OneSwitch set(c.name, c.value);
        const std::string e = host::SwitchError();
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        if (!c.refusal) {
            EXPECT_EQ(e, "");
            continue;
        }
        // With a start position of 0, rfind can match only at the very beginning. For KN_FREEMEM
        // set to -5 the message must open with "KN_FREEMEM=-5: ".
        EXPECT_EQ(e.rfind(std::string(c.name) + "=" + c.value + ": ", 0), 0u) << e;
        EXPECT_NE(e.find(c.refusal), std::string::npos) << e;
    }
    // Nothing checked leaves a file behind; only the frame folder is made.
    EXPECT_FALSE(std::filesystem::exists(here + "/mix.wav"));
    EXPECT_FALSE(std::filesystem::exists(here + "/missing"));
    EXPECT_TRUE(std::filesystem::is_directory(here + "/frames/new"));
}

// A window asked for that cannot be had ends the run at once instead of
// running on unseen: a build without SDL2, or no display named.
TEST(HostSwitches, WindowWithoutDisplayIsRefused) {
    {
        // This also clears both display variables, so the refusal is expected even when the tests
        // run on a desktop.
        OneSwitch set("KN_HOST", "sdl");
        const std::string e = host::SwitchError();
        EXPECT_EQ(e.rfind("KN_HOST=sdl: ", 0), 0u) << e;
        EXPECT_NE(e.find(host::SdlAvailable() ? "no display" : "without the SDL2 window"), std::string::npos) << e;
    }
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        OneSwitch set("KN_HOST", "sdl");
        // Must follow the constructor, which would clear it. Both names are in kSwitches, so the
        // destructor undoes this as well.
        setenv(display, ":7", 1);
        EXPECT_EQ(host::SwitchError().empty(), host::SdlAvailable()) << display;
    }
}

}  // namespace
