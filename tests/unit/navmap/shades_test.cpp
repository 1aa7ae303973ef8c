/*
 * Tests that a shade ramp turns the current palette into a remap table, along with the character
 * classes, splash picture names and rectangle drawing. The ramp tests share a fixture that
 * installs a grey palette through global state and forgets the selected ramp, so each starts with
 * nothing built. The death tests reuse it to match the text of failed assertions. The other tests
 * use no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/palette.h"
#include "graphics/shape.h"
#include "navmap/basefunc.h"
#include "navmap/shades.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

// Greys 0..63 in entries 0..63, the rest black.
void GreyRamp(uint8_t* pal) {
    // 768 bytes are 256 entries of three components, so entry i starts at byte i * 3.
    std::memset(pal, 0, 768);
    for (int i = 0; i < 64; ++i) pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = uint8_t(i);
}

class ShadeTest : public ::testing::Test {
protected:
    uint8_t pal[768];
    void SetUp() override {
        PaletteModuleReset();
        GreyRamp(pal);
        Palette_CurrentSet(pal);
        // Without this, a ramp selected by an earlier test would count as built and keep that
        // test's table.
        Shade_RampReset();
    }
    void TearDown() override {
        CurrentPalette = nullptr;
        uint8_t zero[256] = {};
        SetShapeRemap(zero);
    }
};

TEST_F(ShadeTest, FactorsOfTheRamps) {
    // Factors are 16.16 fixed point and ramp 2 sits at index 0: ramp 5 reads want[3], 0x18000,
    // which is 1.5.
    const Fixed want[] = {0x10000, 0x1E000, 0x1C000, 0x18000, 0x14000, 0x12000, 0x10000, 0x22000, 0x24000};
    for (int r = 2; r <= 10; ++r) EXPECT_EQ(Shade_RampFactor(r), want[r - 2]) << r;
}

TEST_F(ShadeTest, SelectingARampBuildsItsTableFromTheCurrentPaletteOnce) {
    EXPECT_EQ(Shade_RampSelect(5), 0x18000);
    EXPECT_EQ(_gRampPIXC[1], 5);
    // Grey 20 at 1.5 is grey 30; 50 is capped at 63.
    EXPECT_EQ(ShapeRemapTable[20], 30);
    EXPECT_EQ(ShapeRemapTable[50], 63);
    // Selecting it again does not rebuild: a change to the table stays.
    ShapeRemapTable[20] = 99;
    // Both tables get the marker, so it survives even if a repeated select reloads the remap from
    // this one; only a rebuild would lose it.
    ShadeRampTable[20] = 99;
    Shade_RampSelect(5);
    EXPECT_EQ(ShapeRemapTable[20], 99);
    // After a reset the same ramp is built again, for a new palette.
    Shade_RampReset();
    uint8_t other[768];
    GreyRamp(other);
    // Clearing one component leaves entry 30 as (0, 30, 30), while 29 and 31 each miss by one in
    // all three.
    other[30 * 3] = 0;   // grey 30 gone: 1.5 x 20 now finds 29 or 31 (the lower wins a tie)
    Palette_CurrentSet(other);
    Shade_RampSelect(5);
    EXPECT_EQ(ShapeRemapTable[20], 29);
    EXPECT_EQ(std::memcmp(WorkPalette, other, 768), 0);
    CurrentPalette = nullptr;
}

class ShadeDeathTest : public ShadeTest {};

TEST_F(ShadeDeathTest, RampsOutsideTheTableStop) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    // The line number is matched by a pattern, so edits to the source don't break the test.
    EXPECT_FATAL(Shade_RampSelect(1), 108, "-- ASSERTION FAILED -- navmap/shades\\.cpp : [0-9]+\n-- SYSERR\\( rampval>=SHADE_START \\);");
    EXPECT_FATAL(Shade_RampFactor(11), 108, "rampval<\\(sizeof\\(_gRampPIXC\\)/sizeof\\(_PIXCType\\)\\)");
    EXPECT_FATAL(Sprite_Init(nullptr, nullptr, 2), 108, "-- ASSERTION FAILED -- navmap/basefunc\\.cpp : [0-9]+\n-- SYSERR\\( pSprite!=NULL \\);");
}

TEST(CharClasses, HighCodesClassifyAsTheRuntimeTableHasThem) {
    InitHighCharClasses();
    struct Case {
        int code;
        uint8_t classes;
    };
    const Case cases[] = {
        {'Z', kCharUpper | kCharPrint}, {'a', kCharLower | kCharPrint}, {' ', kCharSpace | kCharPrint},
        {'\n', kCharSpace | kCharControl}, {',', kCharPunct | kCharPrint}, {128, kCharUpper | kCharPrint},
        {130, kCharUpper | kCharPrint}, {154, kCharUpper | kCharPrint}, {155, kCharPunct | kCharPrint},
        {158, 0}, {159, kCharPunct | kCharPrint}, {166, kCharUpper | kCharPrint}, {167, kCharPunct | kCharPrint},
        {168, 0}, {172, kCharUpper | kCharPrint}, {225, kCharUpper | kCharPrint}, {229, kCharUpper | kCharPrint},
        {255, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CharClasses[c.code], c.classes) << c.code;
    EXPECT_TRUE(CharIsAlpha(130));
    EXPECT_FALSE(CharIsLower(130));
}

TEST(Splash, TheVariantComesFromTheMissionAndTheKeyFromTheWidth) {
    TempDir dir;
    dir.write("zq.ini",
              "[Splash]\nCount1=3\nPIC640N01P1=one640.pcx\nPIC320N00P1=zero320.pcx\nCount2=0\nPIC640N00P2=two.pcx\n");
    char name[63];
    SplashPictureName(1, 640, 7, name, sizeof name);
    EXPECT_STREQ(name, "one640.pcx");
    SplashPictureName(1, 320, 0x103, name, sizeof name);   // low byte 3: variant 0
    EXPECT_STREQ(name, "zero320.pcx");
    SplashPictureName(1, 640, 8, name, sizeof name);        // variant 2 has no key
    EXPECT_STREQ(name, "");
    SplashPictureName(2, 640, 5, name, sizeof name);        // a count of 0 counts as 1
    EXPECT_STREQ(name, "two.pcx");
}

TEST(Rectangles, OutlineAndSet) {
    uint8_t px[5 * 4] = {};
    // The window takes its last column and row, 4 and 3, for a buffer 5 wide and 4 high.
    Window w{px, 4, 3, nullptr, 0};
    Pane p{&w, 9, 9, 9, 9};
    NMRectSet(&p, 0, 0, 4, 3);
    EXPECT_EQ(p.x1, 4);
    RectOutline(&p, 1, 0, 3, 2, 0, 7);
    // Both corners are inclusive: columns 1 to 3 and rows 0 to 2 are framed, and the centre pixel
    // stays 0.
    const uint8_t want[20] = {0, 7, 7, 7, 0, 0, 7, 0, 7, 0, 0, 7, 7, 7, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(px, want, 20), 0);
}

}  // namespace
