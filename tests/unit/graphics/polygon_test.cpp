/*
 * Draws polygons and bevelled boxes into small canvases and compares them with pictures written as
 * text. Canvas::Rows turns each pixel into one character: '.' for 0, a digit for 1 to 9, letters
 * from 10 up and '#' for 255. The polygon tests go from flat fills and clipping to shading,
 * dithering and textures. The bevel tests share a fixture that puts a tiny palette behind the
 * colour reader, so the colours BevelBox looks up have known numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/bevel.h"
#include "graphics/palette.h"
#include "graphics/polygon.h"
#include "platform/utils.h"
#include "tests/support/canvas.h"

namespace {

using Rows = std::vector<std::string>;

PolyVertex V(int32_t x, int32_t y, int32_t c = 1) { return PolyVertex{x, y, c, 0, 0, 0}; }

TEST(PolygonFill, TriangleRowsEndAtTheSlantedEdgeInEitherOrder) {
    const Rows want{"11111...", "1111....", "111.....", "11......", "1.......", "........"};
    Canvas c(8, 6);
    const PolyVertex cw[3] = {V(0, 0), V(4, 0), V(0, 4)};
    PolygonFill(&c.pane, 3, cw);
    EXPECT_EQ(c.Rows(), want);
    c.Fill(0);
    const PolyVertex ccw[3] = {V(0, 4), V(4, 0), V(0, 0)};
    PolygonFill(&c.pane, 3, ccw);
    EXPECT_EQ(c.Rows(), want);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(PolygonFill, RectangleIncludesItsBottomRowAndRightColumn) {
    Canvas c(6, 5);
    // The fill takes its colour from the first vertex and draws the low byte: 0x307 gives 7, and
    // the 1 that V supplies for the others doesn't show.
    const PolyVertex q[4] = {V(1, 1, 0x307), V(4, 1), V(4, 3), V(1, 3)};
    PolygonFill(&c.pane, 4, q);
    EXPECT_EQ(c.Rows(), (Rows{"......", ".7777.", ".7777.", ".7777.", "......"}));
}

TEST(PolygonFill, NothingIsDrawnWithoutHeightOrWhollyOutside) {
    struct Case {
        const char* name;
        std::vector<PolyVertex> v;
    };
    // The three shapes outside miss the 8 x 6 canvas by a single pixel: x ends at -1, y starts at
    // 6, x starts at 8.
    const Case cases[] = {
        {"flat", {V(0, 5), V(7, 5), V(3, 5)}},
        {"left", {V(-9, 0), V(-1, 0), V(-5, 5)}},
        {"below", {V(0, 6), V(7, 6), V(3, 9)}},
        {"right", {V(8, 0), V(20, 2), V(9, 5)}},
    };
    for (const Case& k : cases) {
        Canvas c(8, 6);
        PolygonFill(&c.pane, int32_t(k.v.size()), k.v.data());
        for (const std::string& r : c.Rows()) EXPECT_EQ(r, "........") << k.name;
    }
}

TEST(PolygonFill, StraddlingPolygonsAreCutToTheClipRectangle) {
    Canvas c(6, 4);
    const PolyVertex q[4] = {V(-3, -2, 2), V(3, -2), V(3, 9), V(-3, 9)};
    PolygonFill(&c.pane, 4, q);
    EXPECT_EQ(c.Rows(), (Rows{"2222..", "2222..", "2222..", "2222.."}));
    // Extreme coordinates neither crash nor write outside the window.
    c.Fill(0);
    // Differences between these coordinates reach 4000000000, more than an int32_t holds, which
    // strains the edge arithmetic. The pixels drawn are not compared.
    const PolyVertex big[3] = {V(-2000000000, -2000000000), V(2000000000, 0), V(0, 2000000000)};
    PolygonFill(&c.pane, 3, big);
    EXPECT_TRUE(c.GuardsIntact());
    for (int i = 0; i < 2000; ++i) {
        const PolyVertex r[4] = {V(TestCoordinate(), TestCoordinate()), V(TestCoordinate(), TestCoordinate()),
                                 V(TestCoordinate(), TestCoordinate()), V(TestCoordinate(), TestCoordinate())};
        PolygonFill(&c.pane, 4, r);
        ASSERT_TRUE(c.GuardsIntact());
    }
}

TEST(PolygonFill, VerticesAreRelativeToTheClipRectanglesCorner) {
    Canvas c(6, 3);
    // The pane starts 10 columns left of the window: its clip rectangle starts at column 0.
    Pane off{&c.window, -10, 0, 5, 2};
    // The same quad lands at each pane's clip corner: column 0 for the pane that starts at -10,
    // then column 2, row 1 for the inner one. The canvas isn't cleared in between, so the last
    // picture shows both.
    const PolyVertex q[4] = {V(0, 0, 3), V(1, 0), V(1, 1), V(0, 1)};
    PolygonFill(&off, 4, q);
    EXPECT_EQ(c.Rows(), (Rows{"33....", "33....", "......"}));
    Pane inner{&c.window, 2, 1, 5, 2};
    PolygonFill(&inner, 4, q);
    EXPECT_EQ(c.Rows(), (Rows{"33....", "3333..", "..33.."}));
}

TEST(PolygonFillShaded, MapsWhatIsThereThroughTheTable) {
    Canvas c(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) c.At(x, y) = uint8_t(x + 1);
    const Rows before = c.Rows();
    uint8_t identity[256], plusTen[256];
    for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i), plusTen[i] = uint8_t(i + 10);
    const PolyVertex q[4] = {V(1, 0), V(3, 0), V(3, 2), V(1, 2)};
    PolygonFillShaded(&c.pane, 4, q, identity);
    EXPECT_EQ(c.Rows(), before);
    // Pixels 2, 3 and 4 become 12, 13 and 14, shown as c, d and e.
    PolygonFillShaded(&c.pane, 4, q, plusTen);
    EXPECT_EQ(c.Rows(), (Rows{"1cde5", "1cde5", "1cde5"}));
}

TEST(PolygonFillGouraud, InterpolatesTheColourAcrossAndDown) {
    Canvas across(5, 2);
    // Colours are 16.16 fixed point here: 4.0 spread over four steps adds 1.0 a pixel.
    const PolyVertex a[4] = {V(0, 0, 0), V(4, 0, 4 << 16), V(4, 1, 4 << 16), V(0, 1, 0)};
    PolygonFillGouraud(&across.pane, 4, a);
    EXPECT_EQ(across.Rows(), (Rows{".1234", ".1234"}));
    Canvas down(1, 5);
    const PolyVertex d[3] = {V(0, 0, 0), V(1, 0, 0), V(0, 4, 4 << 16)};
    PolygonFillGouraud(&down.pane, 3, d);
    EXPECT_EQ(down.Rows(), (Rows{".", "1", "2", "3", "4"}));
}

TEST(PolygonFillDithered, OffsetsAlternateInATwoByTwoPattern) {
    // A flat colour of 2.0 with a dither of 1.0: 3 and 2 alternate, shifted each row.
    Canvas c(4, 4);
    const PolyVertex q[4] = {V(0, 0, 2 << 16), V(3, 0, 2 << 16), V(3, 3, 2 << 16), V(0, 3, 2 << 16)};
    PolygonFillDithered(&c.pane, 1 << 16, 4, q);
    EXPECT_EQ(c.Rows(), (Rows{"3232", "2323", "3232", "2323"}));
    // The additive fill adds the same values to what is there.
    Canvas add(4, 2, 5);
    const PolyVertex a[4] = {V(0, 0, 1 << 16), V(3, 0, 1 << 16), V(3, 1, 1 << 16), V(0, 1, 1 << 16)};
    // The ground 5 plus colour 1 plus dither 2 gives 8; without the dither it is 6.
    PolygonShadeAdd(&add.pane, 2 << 16, 4, a);
    EXPECT_EQ(add.Rows(), (Rows{"8686", "6868"}));
    // An odd number of rows skipped above the pane exchanges the pair first.
    Canvas skip(4, 2);
    const PolyVertex s[4] = {V(0, -1, 2 << 16), V(3, -1, 2 << 16), V(3, 1, 2 << 16), V(0, 1, 2 << 16)};
    PolygonFillDithered(&skip.pane, 1 << 16, 4, s);
    EXPECT_EQ(skip.Rows(), (Rows{"2323", "3232"}));
}

TEST(PolygonTexture, ModesCopyRemapAndKeyTexels) {
    // A 4x2 texture: 1 2 255 4 / 5 6 7 8, mapped one texel per pixel.
    uint8_t texels[8] = {1, 2, 255, 4, 5, 6, 7, 8};
    Window tex{texels, 3, 1, nullptr, 0};
    uint8_t remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i == 2 ? 255 : i + 1);
    SetTextureRemap(remap);
    // The fourth and fifth fields are the texture column and row in 16.16, so a corner at 3 << 16
    // samples column 3.
    const PolyVertex q[4] = {{0, 0, 0, 0, 0, 0}, {3, 0, 0, 3 << 16, 0, 0}, {3, 1, 0, 3 << 16, 1 << 16, 0},
                             {0, 1, 0, 0, 1 << 16, 0}};
    struct Case {
        int32_t mode;
        Rows want;
    };
    // The keyed modes leave the ground, here 9, where the value is 255. kTextureRemapKeyed tests
    // the value after the remap: texel 2 turns into 255 and is skipped, while texel 255 turns into
    // 0 and is drawn.
    const Case cases[] = {
        {kTextureCopy, {"12#4", "5678"}},
        {kTextureRemap, {"2#.5", "6789"}},
        {kTextureKeyed, {"1294", "5678"}},
        {kTextureRemapKeyed, {"29.5", "6789"}},
    };
    for (const Case& k : cases) {
        Canvas c(4, 2, 9);
        PolygonTexture(&c.pane, 4, q, &tex, k.mode);
        EXPECT_EQ(c.Rows(), k.want) << "mode " << k.mode;
    }
    uint8_t zero[256] = {};
    SetTextureRemap(zero);
}

// ---------------------------------------------------------------- bevelled boxes

uint8_t g_display[kPaletteBytes];
void ReadDisplay(int32_t i, uint8_t* rgb) {
    rgb[0] = g_display[i * 3];
    rgb[1] = g_display[i * 3 + 1];
    rgb[2] = g_display[i * 3 + 2];
}

class BevelTest : public ::testing::Test {
protected:
    // The display holds 6-bit components, hence the shifts by 2: 0x80 becomes 32, 0x99 becomes 38
    // and 0x66 becomes 25. These are the face, light and dark greys of 0x808080, so each part of a
    // box finds an exact entry with its own number.
    void SetUp() override {
        PaletteModuleReset();
        for (uint8_t& b : g_display) b = 0;
        // Entry 1 grey 0x80, 2 light 0x99, 3 dark 0x66, 4 white.
        auto set = [](int i, uint8_t v) { g_display[i * 3] = g_display[i * 3 + 1] = g_display[i * 3 + 2] = v; };
        set(1, 0x80 >> 2);
        set(2, 0x99 >> 2);
        set(3, 0x66 >> 2);
        set(4, 63);
        SetColourReader(ReadDisplay);
    }
    void TearDown() override {
        SetColourReader(nullptr);
        PaletteModuleReset();
    }
};

TEST_F(BevelTest, ComponentsScaleByTwelveAndEightTenths) {
    // 128 * 12 / 10 = 153 = 0x99 and 128 * 8 / 10 = 102 = 0x66. In the third case 0xF0 would reach
    // 288.
    EXPECT_EQ(BevelLight(0x808080), 0x999999u);
    EXPECT_EQ(BevelDark(0x808080), 0x666666u);
    EXPECT_EQ(BevelLight(0xF01000), 0xFF1300u);  // held to 255, no carry
}

TEST_F(BevelTest, LightTopLeftDarkBottomRightFaceInside) {
    Canvas c(7, 6);
    // The two bands meet along a diagonal at the top right and bottom left, so row 0 ends in one
    // dark pixel and row 1 in two.
    BevelBox(&c.pane, 0, 0, 6, 5, 2, 0x808080);
    EXPECT_EQ(c.Rows(), (Rows{"2222223", "2222233", "2211133", "2211133", "2333333", "3333333"}));
    EXPECT_EQ(findpal, nullptr);
}

TEST_F(BevelTest, WidthZeroIsAllFaceAndTheBoxIsClampedToTheWindow) {
    Canvas c(5, 5);
    BevelBox(&c.pane, 1, 1, 3, 2, 0, 0x808080);
    EXPECT_EQ(c.Rows(), (Rows{".....", ".111.", ".111.", ".....", "....."}));
    c.Fill(0);
    // The box is clamped before the bevel is drawn, so its one-pixel border runs along the
    // window's edge and isn't lost outside it.
    BevelBox(&c.pane, -4, 1, 40, 40, 1, 0x808080);
    EXPECT_EQ(c.Rows(), (Rows{".....", "22223", "21113", "21113", "33333"}));
    EXPECT_TRUE(c.GuardsIntact());
}

TEST_F(BevelTest, CallersPaletteIsSearchedAndKept) {
    uint8_t own[kPaletteBytes] = {};
    // This grey also sits at display entry 1, so getting 5 proves that the caller's palette was
    // searched and not the display.
    own[5 * 3] = own[5 * 3 + 1] = own[5 * 3 + 2] = 0x80 >> 2;
    findpal = own;
    Canvas c(3, 3);
    BevelBox(&c.pane, 0, 0, 2, 2, 0, 0x808080);
    EXPECT_EQ(c.At(1, 1), 5);
    EXPECT_EQ(findpal, own);
    findpal = nullptr;
}

}  // namespace
