/*
 * Checks palette transfer, fades, colour counting, nearest-colour search, shade tables and palette
 * files without a real display. The fixture puts its own functions into the global DisplayDriver;
 * they read and write a Dac and log what is done, so tests can examine the order and number of
 * writes as well as the final colours. The driver, findpal and AllowedColours are global, so one
 * case's settings reach the next unless they are put back. Display entries hold 6-bit channels,
 * 0..63.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/palette.h"
#include "tests/support/tempdir.h"

namespace {

// A display driver over an array of DAC entries that records what is done to it.
struct Dac {
    std::array<std::array<uint8_t, 3>, 256> entries{};
    std::vector<std::array<int, 4>> writes;   // index, r, g, b
    int retraces = 0;
};
// The driver calls are plain functions without a context argument, so they reach the current
// test's Dac through this pointer. It is set only between SetUp and TearDown.
Dac* g_dac = nullptr;

void Get(int32_t i, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = g_dac->entries[i][0];
    *g = g_dac->entries[i][1];
    *b = g_dac->entries[i][2];
}
void Set(int32_t i, uint8_t r, uint8_t g, uint8_t b) {
    g_dac->entries[i] = {r, g, b};
    g_dac->writes.push_back({i, r, g, b});
}
void Wait() { ++g_dac->retraces; }

class PaletteTest : public ::testing::Test {
protected:
    Dac dac;
    DisplayDriverOps saved = DisplayDriver;
    void SetUp() override {
        g_dac = &dac;
        DisplayDriver = DisplayDriverOps{};
        DisplayDriver.GetColour = Get;
        DisplayDriver.SetColour = Set;
        DisplayDriver.WaitRetrace = Wait;
        // The reset follows the driver swap here and in TearDown, so the palette module starts
        // afresh with the driver that is then in place.
        PaletteModuleReset();
    }
    void TearDown() override {
        DisplayDriver = saved;
        PaletteModuleReset();
        g_dac = nullptr;
    }
    // Writes the entry directly, past Set, so preparing colours adds nothing to the log.
    void Entry(int i, uint8_t r, uint8_t g, uint8_t b) { dac.entries[i] = {r, g, b}; }
};

TEST_F(PaletteTest, SetAndGetUseEntriesAtTheirOwnPositions) {
    uint8_t pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i % 64);
    // The buffer is a whole palette indexed by entry: entry 10 is read from bytes 30..32, not from
    // the start.
    PaletteSet(10, 3, pal);
    ASSERT_EQ(dac.writes.size(), 3u);
    EXPECT_EQ(dac.writes[0], (std::array<int, 4>{10, 30 % 64, 31 % 64, 32 % 64}));
    uint8_t back[768] = {};
    PaletteGet(10, 3, back);
    EXPECT_EQ(0, std::memcmp(back + 30, pal + 30, 9));
    EXPECT_EQ(back[27], 0);
    EXPECT_EQ(back[39], 0);
    // Entries beyond 0..255 are not touched.
    dac.writes.clear();
    PaletteSet(250, 20, pal);
    // Entries -5..1 are asked for and only 0 and 1 exist, which gives the 2 below; 250..269 leaves
    // the 6 entries up to 255.
    PaletteSet(-5, 7, pal);
    EXPECT_EQ(dac.writes.size(), 6u + 2u);
}

struct FadeCase {
    const char* name;
    int32_t retraces;
    int expectedRetraces;
};

TEST_F(PaletteTest, FadeMovesOnlyTheWindowsColoursToTheTarget) {
    uint8_t pixels[4] = {7, 3, 3, 7};
    Window window{pixels, 3, 0, nullptr, 0};
    uint8_t target[768];
    Entry(3, 0, 0, 0);
    Entry(7, 20, 30, 40);
    Entry(5, 1, 2, 3);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 3; ++j) target[3 * i + j] = dac.entries[i][j];
    target[9] = 63;
    target[10] = 31;
    target[15] = 9;   // entry 5 is not in the window
    WindowFadeColours(&window, target, 63);

    std::vector<std::array<int, 4>> three, seven;
    for (const auto& w : dac.writes) (w[0] == 3 ? three : seven).push_back(w);
    // Both colours of the window are written at each of the 63 steps, including 7, which is
    // already at its target.
    ASSERT_EQ(three.size(), 63u);
    ASSERT_EQ(seven.size(), 63u);
    int greenRises = 0, firstGreen = 0;
    for (size_t s = 0; s < three.size(); ++s) {
        EXPECT_EQ(three[s][1], static_cast<int>(s) + 1);   // red rises every step
        int before = s ? three[s - 1][2] : 0;
        if (three[s][2] != before) {
            ++greenRises;
            if (!firstGreen) firstGreen = static_cast<int>(s) + 1;
        }
        EXPECT_EQ(seven[s], (std::array<int, 4>{7, 20, 30, 40}));
    }
    EXPECT_EQ(greenRises, 31);
    // After two steps green should be at 31 * 2 / 63 = 0.98, which rounds to 1. Truncating would
    // delay the first rise to step 3.
    EXPECT_EQ(firstGreen, 2);
    EXPECT_EQ(dac.entries[3], (std::array<uint8_t, 3>{63, 31, 0}));
    EXPECT_EQ(dac.entries[5], (std::array<uint8_t, 3>{1, 2, 3}));
    // Colours are written from the last listed to the first: 3 before 7.
    EXPECT_EQ(dac.writes[0][0], 3);
    EXPECT_EQ(dac.retraces, 63);
}

TEST_F(PaletteTest, FadeSpreadsTheRetraces) {
    const FadeCase cases[] = {
        {"no retraces", 0, 0}, {"two per step", 126, 126}, {"one per step", 63, 63},
        {"fewer than steps", 10, 10}, {"one", 1, 1}, {"negative counts as none", -5, 0},
    };
    for (const FadeCase& c : cases) {
        uint8_t pixels[1] = {3};
        Window window{pixels, 0, 0, nullptr, 0};
        uint8_t target[768] = {};
        // The case before left entry 3 at its target, and a fade with nothing to change would
        // write nothing.
        Entry(3, 0, 0, 0);
        target[9] = 63;
        dac.retraces = 0;
        dac.writes.clear();
        WindowFadeColours(&window, target, c.retraces);
        EXPECT_EQ(dac.retraces, c.expectedRetraces) << c.name;
        // The retrace count sets only the waiting; the number of colour steps stays 63.
        EXPECT_EQ(dac.writes.size(), 63u) << c.name;
        EXPECT_EQ(dac.entries[3][0], 63) << c.name;
    }
}

TEST_F(PaletteTest, FadeToTheCurrentColoursReturnsAtOnce) {
    uint8_t pixels[2] = {1, 2};
    Window window{pixels, 1, 0, nullptr, 0};
    Entry(1, 5, 6, 7);
    uint8_t target[768] = {};
    target[3] = 5;
    target[4] = 6;
    target[5] = 7;
    // Colour 2 is black in both palettes, so nothing differs, and even the 100 retraces are
    // skipped.
    WindowFadeColours(&window, target, 100);
    EXPECT_TRUE(dac.writes.empty());
    EXPECT_EQ(dac.retraces, 0);
}

TEST_F(PaletteTest, ColoursUsed) {
    uint8_t pixels[] = {5, 5, 2, 9, 9, 9, 9, 9};
    Window window{pixels, 3, 1, nullptr, 0};
    Pane row{&window, 0, 0, 2, 0};
    uint32_t out[256] = {};
    // The pane covers 5, 5, 2. The colours come out in ascending order, not in the order they are
    // met, and a null list below asks for the count alone.
    EXPECT_EQ(PaneColoursUsed(&row, out), 2);
    EXPECT_EQ(out[0], 2u);
    EXPECT_EQ(out[1], 5u);
    Pane all{&window, -5, -5, 10, 10};
    EXPECT_EQ(PaneColoursUsed(&all, nullptr), 3);
    Pane empty{&window, 3, 0, 2, 1};
    EXPECT_EQ(PaneColoursUsed(&empty, out), kEmptyPane);
}

TEST_F(PaletteTest, NearestColour) {
    uint8_t pal[768] = {};
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = 10;
        pal[3 * i + 1] = 50;
        pal[3 * i + 2] = 50;
    }
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        pal[3 * i] = r;
        pal[3 * i + 1] = g;
        pal[3 * i + 2] = b;
    };
    set(12, 63, 0, 0);
    set(20, 0, 0, 0);
    set(30, 40, 0, 0);
    set(31, 40, 0, 0);     // tie with 30
    set(40, 0, 0, 1);      // nearest to black by distance
    uint8_t forbid12[256];
    std::memset(forbid12, 1, sizeof forbid12);
    forbid12[12] = 0;
    // Entry 31 is the only one allowed, so it wins the tie that entry 30 would otherwise take.
    uint8_t only30[256] = {};
    only30[31] = 1;
    uint8_t only40[256] = {};
    only40[40] = 1;
    findpal = pal;
    struct Case {
        const char* name;
        // Channels here have 8 bits and are compared as 6: 0xA4 is 164, and 164 / 4 = 41 lies one
        // away from the 40 of entries 30 and 31.
        uint32_t rgb;
        const uint8_t* allowed;
        int32_t result;
    } cases[] = {
        {"exact match", 0xFF0000, nullptr, 12},
        {"exact match ignores the allowed mask", 0xFF0000, forbid12, 12},
        {"exact black", 0x000000, nullptr, 20},
        {"near black is never a black entry", 0x000004, nullptr, 40},
        {"ties go to the lower index", 0xA40000, nullptr, 30},
        {"forbidden entries are passed over", 0xA40000, only30, 31},
        {"nothing near enough", 0xFCFCFC, only40, 0},
    };
    for (const Case& c : cases) {
        // The mask is global, so a case without its own would otherwise search with the one left
        // by the case before.
        std::memset(AllowedColours, 1, sizeof AllowedColours);
        if (c.allowed) ColourMasksSet(nullptr, c.allowed);
        EXPECT_EQ(NearestColour(c.rgb), c.result) << c.name;
    }
    std::memset(AllowedColours, 1, sizeof AllowedColours);
    EXPECT_EQ(NearestColour6(0x3F0000), 12);
    EXPECT_EQ(NearestColourR(0xFF0000), 12);
    // Without findpal the display's entries are searched.
    findpal = nullptr;
    Entry(77, 1, 2, 3);
    EXPECT_EQ(NearestColour(0x04080C), 77);
}

TEST_F(PaletteTest, ShadeTables) {
    uint8_t pal[768] = {};
    for (int i = 0; i < 64; ++i) {   // a grey ramp in 0..63, black at 0
        pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<uint8_t>(i);
    }
    for (int i = 64; i < 256; ++i) pal[3 * i] = 63;   // reds, all alike
    uint8_t table[256];
    std::memset(table, 0xEE, sizeof table);
    uint8_t selected[256] = {};
    selected[40] = selected[63] = selected[1] = selected[100] = 1;
    ColourMasksSet(selected, nullptr);
    // The factor is 16.16 fixed point, so 0x8000 is one half: 40 becomes 20, and 63 becomes 31.5,
    // cut to 31.
    ShadeTableBuildUniform(0x8000, pal, table);
    EXPECT_EQ(table[40], 20);
    EXPECT_EQ(table[63], 31);
    EXPECT_EQ(table[1], 0);      // half of 1 is black, which may be chosen here
    // With squared distances weighted 2, 3, 1, grey 10 costs 2 * 21 * 21 + 4 * 100 = 1282, grey 11
    // costs 1284 and a red of 63 costs 2 * 32 * 32 = 2048.
    EXPECT_EQ(table[100], 10);   // (31, 0, 0) lies nearer grey 10 than any red
    EXPECT_EQ(table[2], 0xEE);   // not selected
    ShadeTableBuildUniform(0x20000, pal, table);
    EXPECT_EQ(table[40], 63);    // capped at 63
    // Green weighs three, red two, blue one.
    uint8_t two[768] = {};
    two[0] = 10;   // entry 0: red off by 10 from the target below
    two[4] = 10;   // entry 1: green off by 10
    two[3] = 20;
    uint8_t one[256] = {};
    one[0] = one[1] = 1;
    ColourMasksSet(one, nullptr);
    uint8_t t2[256] = {};
    // Factors of 0x10000 leave all three channels as they are, so both selected entries map to
    // themselves.
    ShadeTableBuild(0x10000, 0x10000, 0x10000, two, t2);
    EXPECT_EQ(t2[0], 0);
    EXPECT_EQ(t2[1], 1);
}

TEST(PaletteFile, ShortFilesAreRefused) {
    TempDir dir;
    std::string full(768, '\0');
    for (int i = 0; i < 768; ++i) full[i] = static_cast<char>(i & 0xFF);
    dir.write("full.pal", full);
    dir.write("short.pal", full.substr(0, 767));
    uint8_t pal[768];
    // The fill shows that a refused file leaves the caller's buffer untouched.
    std::memset(pal, 7, sizeof pal);
    EXPECT_EQ(PaletteFileRead("short.pal", pal), 0);
    EXPECT_EQ(pal[0], 7);
    EXPECT_EQ(PaletteFileRead("missing.pal", pal), 0);
    EXPECT_EQ(PaletteFileRead("FULL.PAL", pal), 1);
    // File bytes have 8 bits a channel and are cut to 6 on reading, so 255 becomes 63.
    EXPECT_EQ(pal[255], 255 >> 2);
    EXPECT_EQ(pal[767], 0xFF >> 2);
}

}  // namespace
