/*
 * Checks what the shape drawing, transforming, measuring and hit-testing functions do to pixels
 * and which result codes they return. Shapes come from text pictures and are drawn on small
 * canvases, whose rows are compared with expected text or with a second canvas drawn another way.
 * Positions refer to the shape's hot spot and are relative to the pane, which may be smaller than
 * its window or hang over its edge. Transformed drawing also needs a scratch buffer from the
 * caller with one byte per pixel of the shape's bounds, except where it reduces to the plain draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/shapedraw.h"
#include "tests/support/shapes.h"

namespace {

using Rows = std::vector<std::string>;

TEST(ShapeDraw, ClipsAtThePaneEdgesAndReportsOutsideAndEmpty) {
    TestTable t({Entry(RecordOf({"123", "4.6"})), Entry(RecordOf({"..", ".."}))});
    Canvas c(5, 3);
    // Columns 3 and 4 are the last two of the canvas, so the third column of the shape is cut off
    // and the result is still 0.
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 0, 3, 1), 0);
    EXPECT_EQ(c.Rows(), (Rows{".....", "...12", "...4."}));
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 0, -3, 0), kOutside);  // wholly left
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 0, 5, 0), kOutside);   // wholly right
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 0, 0, -2), kOutside);  // wholly above
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 0, 0, 3), kOutside);   // wholly below
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 1, 1, 1), kEmpty);
    // Emptiness wins over position: a shape without pixels reports kEmpty even far off the pane,
    // where another shape would report kOutside.
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 1, 100, 100), kEmpty);
    Pane inverted{&c.window, 4, 2, 1, 1};
    EXPECT_EQ(ShapeDraw(&inverted, &t.table, 0, 0, 0), kEmptyPane);
    // The refused draws above must not have touched a pixel, so the canvas still shows the first
    // one.
    EXPECT_EQ(c.Rows(), (Rows{".....", "...12", "...4."}));
}

TEST(ShapeDraw, RowsAboveTheClipRectangleAreSkippedCodeByCode) {
    // Skip codes in the rows above the pane and at its left edge.
    TestTable t({Entry(RecordOf({"1..2", ".3.4", "5..6", "7777"}))});
    Canvas c(4, 4);
    // Shape row r lands on window row r - 2 and column c on c - 1. Rows have no stored length, so
    // the codes of the two hidden rows must be walked to reach "5..6", whose first pixel is then
    // cut off at the left while its skip still counts.
    Pane p{&c.window, -1, -2, 3, 3};  // origin at window (-1, -2)
    EXPECT_EQ(ShapeDraw(&p, &t.table, 0, 0, 0), 0);
    EXPECT_EQ(c.Rows(), (Rows{"..6.", "777.", "....", "...."}));
}

TEST(ShapeDraw, ClippedAtEachSideKeepsExactlyTheVisiblePixels) {
    TestTable t({Entry(RecordOf({"..12..", ".3..4.", "56.#78", "...9..", "abcdef"}, 2, 2))});
    Canvas whole(20, 20);
    // With the hot spot at 2,2, drawing at 2,2 puts the shape's top left corner at 0,0. This
    // unclipped picture is checked first because the comparison below relies on the plain drawing.
    EXPECT_EQ(ShapeDraw(&whole.pane, &t.table, 0, 2, 2), 0);
    const Rows drawn = whole.Rows();
    EXPECT_EQ(Rows(drawn.begin(), drawn.begin() + 5),
              (Rows{"..12................", ".3..4...............", "56.#78..............", "...9................",
                    "abcdef.............."}));
    // The range carries the shape from wholly outside one edge of the 10 by 10 pane to wholly
    // outside the opposite one, on both axes.
    for (int32_t y = -4; y <= 14; ++y) {
        for (int32_t x = -4; x <= 14; ++x) {
            Canvas ref(20, 20), c(20, 20);
            // The reference goes through the full canvas with the pane's origin, 5,5, added by
            // hand. It should equal the clipped drawing inside the pane, and outside the pane the
            // clipped canvas must stay 0.
            ShapeDraw(&ref.pane, &t.table, 0, 5 + x, 5 + y);
            Pane p{&c.window, 5, 5, 14, 14};
            const int32_t r = ShapeDraw(&p, &t.table, 0, x, y);
            bool any = false;
            for (int32_t wy = 0; wy < 20; ++wy)
                for (int32_t wx = 0; wx < 20; ++wx) {
                    const bool in = wx >= 5 && wx <= 14 && wy >= 5 && wy <= 14;
                    ASSERT_EQ(c.At(wx, wy), in ? ref.At(wx, wy) : 0) << x << "," << y << " at " << wx << "," << wy;
                    any |= in && ref.At(wx, wy) != 0;
                }
            // Outside only when the rectangle misses the pane wholly.
            const bool misses = x + 3 < 0 || x - 2 > 9 || y + 2 < 0 || y - 2 > 9;
            // The result depends on the rectangle, not on pixels: at x = -3, y = 11 only the
            // transparent top right corner overlaps the pane, so nothing is written and the result
            // is still 0.
            ASSERT_EQ(r, misses ? kOutside : 0) << x << "," << y;
            if (misses) {
                ASSERT_FALSE(any);
            }
        }
    }
}

TEST(ShapeDraw, RemappedWritesThroughTheTable) {
    TestTable t({Entry(RecordOf({"12", "3#"}))});
    uint8_t remap[256];
    // An inverting table: colour 1 becomes 254, and '#', which stands for 255, becomes 0.
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(255 - i);
    SetShapeRemap(remap);
    Canvas c(2, 2);
    EXPECT_EQ(ShapeDrawRemapped(&c.pane, &t.table, 0, 0, 0), 0);
    EXPECT_EQ(c.At(0, 0), 254);
    EXPECT_EQ(c.At(1, 1), 0);
    uint8_t zero[256] = {};
    // The table stays in force for later calls, so it is zeroed for the tests that follow.
    SetShapeRemap(zero);
}

TEST(ShapeTransform, CosSinAndTransformPoint) {
    EXPECT_EQ(CosineTenthsTable[0], 65536);
    // Entries are cosines in 16.16 fixed point, one per tenth of a degree, rounded to nearest: 0.2
    // degrees gives about 65535.6 and so still 65536, while 0.3 degrees gives about 65535.1.
    EXPECT_EQ(CosineTenthsTable[2], 65536);
    EXPECT_EQ(CosineTenthsTable[3], 65535);
    EXPECT_EQ(CosineTenthsTable[450], 46341);
    EXPECT_EQ(CosineTenthsTable[900], 0);
    // Angles outside one turn wrap in both directions: -900 acts as 2700, and 4500 as 900.
    struct Case {
        int32_t angle;
        Fixed cos, sin;
    } cases[] = {
        {0, 65536, 0},      {900, 0, 65536},   {1800, -65536, 0}, {2700, 0, -65536}, {3600, 65536, 0},
        {-900, 0, -65536},  {4500, 0, 65536}, {7200, 65536, 0},  {-3600, 65536, 0}, {450, 46341, 46341},
        {1350, -46341, 46341}, {2250, -46341, -46341}, {3150, 46341, -46341},
    };
    for (const Case& k : cases) {
        // Non-zero starting values, so that an expected 0 must have been written.
        Fixed c = 1, s = 1;
        CosSinTenths(k.angle, &c, &s);
        EXPECT_EQ(c, k.cos) << k.angle;
        EXPECT_EQ(s, k.sin) << k.angle;
    }
    const Point centre{10, 20}, right{11, 20};
    Point out{};
    // Rows grow downwards, so a positive quarter turn takes the point right of the centre to below
    // it. The result is returned and also stored through the second argument, which may be null.
    const Point below = TransformPoint(&right, &out, &centre, 900, kFixOne, kFixOne);
    EXPECT_EQ(below.x, 10);
    EXPECT_EQ(below.y, 21);
    EXPECT_EQ(out.x, 10);
    const Point above = TransformPoint(&right, nullptr, &centre, -900, kFixOne, kFixOne);
    EXPECT_EQ(above.x, 10);
    EXPECT_EQ(above.y, 19);
    const Point far{30, 20};
    // Scaling works on the distance from the centre: 10 + (30 - 10) * 0.5 = 20.
    EXPECT_EQ(TransformPoint(&far, nullptr, &centre, 0, 0x8000, kFixOne).x, 20);
    EXPECT_EQ(FixMulRound(0x18000, 0x18000), 0x24000);
    // The exact product is minus half a unit, and halves round upwards, to 0.
    EXPECT_EQ(FixMulRound(-0x8000, 1), 0);
}

TEST(ShapeTransform, UnitScaleAndNoTurnIsThePlainDraw) {
    TestTable t({Entry(RecordOf({"12", "34"})), Entry(RecordOf({".."}))});
    Canvas a(4, 4), b(4, 4);
    // One spot wholly inside the canvas, one cut by its corner and two outside, so the result
    // codes are compared as well as the pixels.
    const int32_t spots[][2] = {{1, 1}, {3, 3}, {-5, 0}, {0, 9}};
    for (const auto& s : spots) {
        // The null scratch buffer is allowed because unit scale without a turn has to behave as
        // the plain draw, which needs none.
        EXPECT_EQ(ShapeDrawTransformed(&a.pane, &t.table, 0, s[0], s[1], nullptr, 0, kFixOne, kFixOne, 0),
                  ShapeDraw(&b.pane, &t.table, 0, s[0], s[1]));
    }
    EXPECT_EQ(ShapeDrawTransformed(&a.pane, &t.table, 1, 0, 0, nullptr, 0, kFixOne, kFixOne, 0), kEmpty);
    EXPECT_EQ(a.Rows(), b.Rows());
}

TEST(ShapeTransform, TurnsAndScalesAboutTheOrigin) {
    TestTable t({Entry(RecordOf({"12", "34"})), Entry(RecordOf({"12345678", "12345678"}))});
    // The larger shape is 8 by 2 pixels, so 16 bytes hold either one.
    std::vector<uint8_t> scratch(16);
    // The shape turns about its hot spot at 5,5, so colour 1 stays there in the cases that only
    // turn, and the other pixels move around it. At half width the eight columns become four, with
    // the end colours 1 and 8 both kept.
    struct Case {
        int32_t n, angle;
        Fixed xs, ys;
        Rows rows;
    } cases[] = {
        {0, 1800, kFixOne, kFixOne, {"......", "......", "......", "......", "....43", "....21"}},
        {0, 900, kFixOne, kFixOne, {"......", "......", "......", "......", "......", "....31", "....42"}},
        {0, -900, kFixOne, kFixOne, {".......", ".......", ".......", ".......", ".....24", ".....13"}},
        {1, 0, 0x8000, kFixOne, {"..........", "..........", "..........", "..........", "..........",
                                 ".....1368.", ".....1368."}},
        // Corners are pixel centres: a 2-wide shape spans 3 pixels at scale 2.
        {0, 0, 2 * kFixOne, kFixOne, {"........", "........", "........", "........", "........", ".....122",
                                      ".....344"}},
    };
    for (const Case& k : cases) {
        // The canvas takes its size from the expected rows, so a case needs no separate
        // dimensions.
        Canvas c(int32_t(k.rows[0].size()), int32_t(k.rows.size()));
        EXPECT_EQ(ShapeDrawTransformed(&c.pane, &t.table, k.n, 5, 5, scratch.data(), k.angle, k.xs, k.ys, 0), 0);
        EXPECT_EQ(c.Rows(), k.rows) << k.angle << " " << k.xs;
    }
}

TEST(ShapeTransform, ColourTwoFiftyFiveIsTransparentOnlyWhenTransformed) {
    TestTable t({Entry(RecordOf({"1#", "#2"}))});
    // The background is 9 and not 0, so a pixel left alone can be told from one that was written.
    Canvas c(6, 6, 9);
    std::vector<uint8_t> scratch(4);
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 0, 0, 0), 0);
    EXPECT_EQ(c.At(1, 0), 255);
    // The half turn keeps this call away from the unit case, which is the plain draw and would
    // write 255 like any other colour. It puts 1 at 5,5 and 2 at 4,4, with the two 255 pixels
    // between them.
    EXPECT_EQ(ShapeDrawTransformed(&c.pane, &t.table, 0, 5, 5, scratch.data(), 1800, kFixOne, kFixOne, 0), 0);
    EXPECT_EQ(c.Rows()[4], "999929");
    EXPECT_EQ(c.At(5, 5), 1);
    EXPECT_EQ(c.At(4, 5), 9);  // the 255 pixel left the window alone
    // Flags: remapped, and a buffer prepared by an earlier call.
    uint8_t remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i + 20);
    SetShapeRemap(remap);
    c.Fill(0);
    EXPECT_EQ(ShapeDrawTransformed(&c.pane, &t.table, 0, 5, 5, scratch.data(), 1800, kFixOne, kFixOne, kShapeRemapped), 0);
    EXPECT_EQ(c.At(5, 5), 21);
    EXPECT_EQ(c.At(4, 4), 22);
    // With kShapeBuffered the pixels are taken from the buffer, row by row, and not decoded from
    // the record. The new colours 3 and 4 differ from the shape's 1 and 2 to show which source was
    // used.
    scratch = {3, 255, 255, 4};
    c.Fill(0);
    EXPECT_EQ(ShapeDrawTransformed(&c.pane, &t.table, 0, 5, 5, scratch.data(), 1800, kFixOne, kFixOne, kShapeBuffered), 0);
    EXPECT_EQ(c.At(5, 5), 3);
    EXPECT_EQ(c.At(4, 4), 4);
    uint8_t zero[256] = {};
    SetShapeRemap(zero);
}

TEST(ShapeTransform, ExtremePositionsScalesAndTurnsStayInThePane) {
    GameSeed(99);
    TestTable t({Entry(RecordOf({"..12..", ".3333.", "45.#67", "8....9"}, 2, 1)), Entry(RecordOf({"1"}))});
    // Holds zero, tiny, negative and extreme scales. About two thirds of the picks come from here
    // and the rest are random 32-bit values, to provoke overflow in the fixed-point steps.
    const Fixed scales[] = {0, 1, -1, 0x8000, kFixOne, -kFixOne, 7 * kFixOne, 300 * kFixOne, INT32_MAX, INT32_MIN};
    // The larger shape is 6 by 4 pixels, which is exactly 24 bytes.
    std::vector<uint8_t> scratch(24);
    for (int i = 0; i < 20000; ++i) {
        Canvas c(16, 12);
        // The pane is smaller than its window, so a write that strays from the pane but stays in
        // the window shows up as a non-zero pixel, and one that leaves the window shows up in the
        // guards.
        Pane p{&c.window, 3, 2, 12, 9};
        const int32_t n = GameRand() & 1;
        const Fixed xs = GameRand() % 3 ? scales[GameRand() % 10] : int32_t(TestRand32());
        const Fixed ys = GameRand() % 3 ? scales[GameRand() % 10] : int32_t(TestRand32());
        // Three draws in four stay within one turn either way, -3600 to 3600; the others take any
        // 32-bit angle, which the wrapping must cope with.
        const int32_t angle = GameRand() % 4 ? GameRand() % 7201 - 3600 : int32_t(TestRand32());
        ShapeDrawTransformed(&p, &t.table, n, TestCoordinate(), TestCoordinate(), scratch.data(), angle, xs, ys, 0);
        ShapeDraw(&p, &t.table, n, TestCoordinate(), TestCoordinate());
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                if (x < 3 || x > 12 || y < 2 || y > 9) {
                    ASSERT_EQ(c.At(x, y), 0) << i;
                }
        ASSERT_TRUE(c.GuardsIntact()) << i;
    }
}

TEST(ShapeBounds, MeasuredFromTheRowsAndMirrored) {
    TestTable t({Entry(RecordOf({"1"})), Entry(RecordOf({"...", "...", "..1"}, 0, 0)), Entry(RecordOf({".."})),
                 Entry(RecordOf({"1..", ".22", "..3"}, 1, 1))});
    int32_t box[4];
    EXPECT_EQ(ShapeBounds(&t.table, 0, 10, 20, 0, box), 0);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{10, 20, 10, 20}));
    ASSERT_EQ(ShapeOrigin(&t.table, 1), (2u << 16) | 2u);  // its pixel lies at (2, 2)
    // Mirroring negates the bounds about the given position, so the pixel at 2,2 moves to 10 - 2 =
    // 8 and 20 - 2 = 18.
    EXPECT_EQ(ShapeBounds(&t.table, 1, 10, 20, kShapeMirrorX | kShapeMirrorY, box), 0);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{8, 18, 8, 18}));
    // Unlike drawing, measuring an empty shape succeeds; it gives a box of zeros that ignores the
    // position.
    EXPECT_EQ(ShapeBounds(&t.table, 2, 10, 20, 0, box), 0);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(ShapeBounds(&t.table, 3, 0, 0, 0, box), 0);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{-1, -1, 1, 1}));
    // With only the x flag set, x becomes 5 - 2 = 3 while y stays 0 + 2 = 2.
    EXPECT_EQ(ShapeBounds(&t.table, 1, 5, 0, kShapeMirrorX, box), 0);
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{3, 2, 3, 2}));
}

TEST(ShapeHit, OpaquePixelsOnly) {
    TestTable t({Entry(RecordOf({"1..22", "3....", ".....", "...4."}))});
    // The shape is placed at 10,20, so a point less that position gives the column and row of the
    // picture. The first row is coded as a literal, a skip of 2 and a run of 2, which lets the
    // points try each kind of code.
    struct Case {
        int32_t px, py, hit;
    } cases[] = {
        {10, 20, 1},   // first pixel of a literal run
        {11, 20, 0},   // inside a skip
        {13, 20, 1},   // first pixel of a fill run
        {14, 20, 1},
        {11, 21, 0},   // the row's trailing transparent part
        {10, 22, 0},   // a row with no runs
        {12, 23, 0},   // a leading skip
        {13, 23, 1},
        {15, 20, 0},   // beyond the bounds
        {9, 20, 0},
        {10, 24, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(ShapeHitTest(&t.table, 0, k.px, k.py, 10, 20), k.hit) << k.px << "," << k.py;
    // The table has one shape, so index 1 is past the end and counts as a miss.
    EXPECT_EQ(ShapeHitTest(&t.table, 1, 10, 20, 10, 20), 0);
    ShapeHandle h;
    ASSERT_EQ(fShapeFindX(&h, &t.table, 0), 1);
    // The handle version takes the position first and the point second, the reverse of
    // ShapeHitTest. The point 13,23 is the 4 in the last row.
    EXPECT_EQ(ShapeHandleHitTest(&h, 10, 20, 13, 23), 1);
    EXPECT_EQ(ShapeHandleHitTestOwn(&h, 0, 0), 1);  // its own place (0, 0) is its first pixel
    // The rest of the handle is still filled in, so this shows that the found flag alone decides
    // whether it is used.
    h.found = 0;
    EXPECT_EQ(ShapeHandleHitTest(&h, 10, 20, 13, 23), 0);
}

}  // namespace
