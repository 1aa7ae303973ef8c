/*
 * Checks drawing through a pane, a rectangle laid over a window's pixels: single pixels, lines and
 * ellipses, down to the exact pixels set and the result code returned. Small canvases are compared
 * as rows of characters, while line order and clipping are checked through a callback that
 * collects the visited points. Coordinates passed in are relative to the pane's corner, and a pane
 * may reach past its window. Seeded random runs then add clipping rectangles and extreme
 * coordinates to the hand-worked cases.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/draw.h"
#include "tests/support/canvas.h"

namespace {

// PaneLineCallback is given a bare function with no context argument, so the visited points go
// into this global. Record only appends, so a test must empty the list before a run or it would
// compare leftovers too.
std::vector<std::pair<int32_t, int32_t>> gVisited;
void Record(int32_t x, int32_t y) { gVisited.emplace_back(x, y); }

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

// A pixel has to lie in both the pane and the window. The colour 0x103 is stored as its low byte,
// 3, and a write returns the previous value, here the fill of 7.
TEST(Pixel, WriteReturnsOldValueAndRefusesOutside) {
    Canvas c(4, 4, 7);
    EXPECT_EQ(PanePixelWrite(&c.pane, 1, 2, 0x103), 7);
    EXPECT_EQ(c.At(1, 2), 3);
    EXPECT_EQ(PanePixelRead(&c.pane, 1, 2), 3);
    Pane off{&c.window, 2, 2, 10, 10};
    EXPECT_EQ(PanePixelWrite(&off, 2, 0, 9), kOutside);  // window x 4
    // Pane x -1 is window x 1, a real pixel of the canvas, so it is the pane's left edge that
    // refuses it.
    EXPECT_EQ(PanePixelWrite(&off, -1, 0, 9), kOutside); // left of the pane
    EXPECT_EQ(PanePixelRead(&off, 0, 2), kOutside);
    EXPECT_EQ(PanePixelWrite(&off, 1, 1, 9), 7);
    EXPECT_EQ(c.At(3, 3), 9);
    // Pane (0, 0) would fall on window pixel (3, 3), which exists; the crossed edges alone give
    // kEmptyPane.
    Pane inverted{&c.window, 3, 3, 1, 1};
    EXPECT_EQ(PanePixelWrite(&inverted, 0, 0, 1), kEmptyPane);
    Window bad{c.window.pixels, -1, 3, nullptr, 0};
    Pane badPane{&bad, 0, 0, 3, 3};
    EXPECT_EQ(PanePixelRead(&badPane, 0, 0), kBadWindow);
    EXPECT_TRUE(c.GuardsIntact());
}

// At x = 5 the exact height is 5 * 3 / 10 = 1.5. The truncated slope leaves it just below the
// half, so the pixel stays in row 1 and row 2 starts at x = 6.
TEST(Line, SlopeIsTruncatedSoTheExactHalfGoesDown) {
    Canvas c(12, 5);
    EXPECT_EQ(PaneLine(&c.pane, 0, 0, 10, 3, kLineColour, 1), kLineWhole);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{
                            "11..........",
                            "..1111......",
                            "......111...",
                            ".........11.",
                            "............",
                        }));
}

TEST(Line, ClippedLineKeepsTheUnclippedPixels) {
    // The pane's corner lies at window x = -4: pixels 4..10 of the line remain.
    Canvas c(12, 5);
    Pane p{&c.window, -4, 0, 20, 4};
    EXPECT_EQ(PaneLine(&p, 0, 0, 10, 3, kLineColour, 1), kLineClipped);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{
                            "............",
                            "11..........",
                            "..111.......",
                            ".....11.....",
                            "............",
                        }));
}

// The result tells whether the line was drawn whole, in part or not at all, and the count confirms
// it. For example, (3, -5) to (3, 2) keeps rows 0 to 2, which is 3 pixels.
TEST(Line, ResultsOfShortAndRejectedLines) {
    Canvas c(10, 10);
    struct Case {
        int32_t x0, y0, x1, y1, result, drawn;
    } cases[] = {
        {5, 5, 5, 5, kLineWhole, 1},
        {3, -5, 3, -1, kLineRejected, 0},   // vertical, wholly above
        {-3, 4, -3, 8, kLineRejected, 0},   // vertical, left of the pane
        {3, -5, 3, 2, kLineClipped, 3},     // clamped at the top
        {-5, 4, 20, 4, kLineClipped, 10},   // horizontal across the pane
        {12, 1, 15, 1, kLineRejected, 0},   // horizontal, right of it
        {-5, 3, 3, -5, kLineRejected, 0},   // crosses the corner region, no pixel inside
        {0, 0, 9, 9, kLineWhole, 10},
        {-1, -1, 10, 10, kLineClipped, 10},
    };
    for (const Case& k : cases) {
        c.Fill(0);
        EXPECT_EQ(PaneLine(&c.pane, k.x0, k.y0, k.x1, k.y1, kLineColour, 4), k.result)
            << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1;
        int drawn = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) drawn += c.At(x, y) == 4;
        EXPECT_EQ(drawn, k.drawn) << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1;
    }
}

TEST(Line, CallbackGetsThePixelsInOrder) {
    Canvas c(12, 5);
    gVisited.clear();
    EXPECT_EQ(PaneLineCallback(&c.pane, 10, 0, 0, 3, Record), kLineWhole);
    EXPECT_EQ(gVisited, (Pixels{{10, 0}, {9, 0}, {8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 2}, {3, 2}, {2, 2}, {1, 3}, {0, 3}}));
    // Pane-relative coordinates, and only the visible part.
    Pane p{&c.window, 2, 1, 6, 3};
    gVisited.clear();
    EXPECT_EQ(PaneLineCallback(&p, -2, -1, 8, 2, Record), kLineClipped);
    EXPECT_EQ(gVisited, (Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}));
}

TEST(Line, TableModeRecoloursUnderTheLine) {
    Canvas c(4, 1);
    c.At(0, 0) = 1;
    c.At(1, 0) = 2;
    c.At(2, 0) = 3;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i + 10);
    EXPECT_EQ(PaneLineTable(&c.pane, 0, 0, 2, 0, table), kLineWhole);
    // Pixels 1, 2 and 3 become 11, 12 and 13 through the table, shown as b, c and d. The fourth
    // lies beyond the line's end and stays 0, shown as a dot.
    EXPECT_EQ(c.Rows()[0], "bcd.");
}

TEST(Line, EveryClippingEqualsTheUnclippedLineInsideTheRectangle) {
    GameSeed(7);
    Canvas big(64, 64), small(64, 64);
    for (int i = 0; i < 3000; ++i) {
        const int32_t x0 = GameRand() % 64, y0 = GameRand() % 64, x1 = GameRand() % 64, y1 = GameRand() % 64;
        const int32_t l = GameRand() % 64, t = GameRand() % 64;
        // The right and bottom edges are exclusive and at most 64: with l = 60, r is 61 to 64. The
        // rectangle therefore has at least one pixel, and the pane, whose edges are inclusive,
        // gets r - 1 and b - 1.
        const int32_t r = l + 1 + GameRand() % (64 - l), b = t + 1 + GameRand() % (64 - t);
        big.Fill(0);
        small.Fill(0);
        PaneLine(&big.pane, x0, y0, x1, y1, kLineColour, 1);
        gVisited.clear();
        Pane clip{&small.window, l, t, r - 1, b - 1};
        const int32_t res = PaneLineCallback(&clip, x0 - l, y0 - t, x1 - l, y1 - t, Record);
        // The callback's pixels in order, from the first endpoint's side.
        Pixels expected;
        // Swapping with an empty list keeps the clipped run's pixels and also clears gVisited for
        // the unclipped run.
        gVisited.swap(expected);
        PaneLineCallback(&big.pane, x0, y0, x1, y1, Record);
        Pixels inside;
        for (auto [x, y] : gVisited)
            if (x >= l && x < r && y >= t && y < b) inside.emplace_back(x - l, y - t);
        ASSERT_EQ(expected, inside) << x0 << "," << y0 << " " << x1 << "," << y1 << " in " << l << "," << t << ".." << r << "," << b;
        const bool endsInside = x0 >= l && x0 < r && y0 >= t && y0 < b && x1 >= l && x1 < r && y1 >= t && y1 < b;
        // Both ends inside means a whole line, but a line with both ends outside may still cross
        // the rectangle, so rejection is decided by the pixels and not by the ends.
        ASSERT_EQ(res, inside.empty() ? kLineRejected : endsInside ? kLineWhole : kLineClipped);
    }
}

TEST(Line, ExtremeCoordinatesNeverWriteOutsideTheWindow) {
    GameSeed(11);
    Canvas c(16, 9);
    // The distance from lo to hi is 4294967295, more than int32_t can hold, so a 32-bit difference
    // would wrap.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    EXPECT_EQ(PaneLine(&c.pane, lo, lo, hi, hi, kLineColour, 1), kLineClipped);
    // The slope is 2^32 - 1, just under one: past the line's midpoint the
    // pixels lie one row above the diagonal.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.At(i + 1, i), 1) << i;
    // The left edge lies at the maximum and the right at the minimum, so adding the pane's corner
    // to the line's ends also exceeds 32 bits. The result is not compared; the guard check at the
    // end covers this call and the random ones.
    Pane far{&c.window, hi, lo, lo, hi};
    PaneLine(&far, lo, lo, hi, hi, kLineColour, 2);
    for (int i = 0; i < 20000; ++i) {
        Pane p{&c.window, TestCoordinate(), TestCoordinate(), TestCoordinate(), TestCoordinate()};
        PaneLine(GameRand() & 1 ? &p : &c.pane, TestCoordinate(), TestCoordinate(), TestCoordinate(), TestCoordinate(),
                 kLineColour, 3);
    }
    EXPECT_TRUE(c.GuardsIntact());
}

// Radii count from the centre pixel, so 3 and 2 span 2 * 3 + 1 = 7 columns and 2 * 2 + 1 = 5 rows,
// exactly the canvas.
TEST(Ellipse, OutlineAndFillOfRadiiThreeAndTwo) {
    Canvas c(7, 5);
    EXPECT_EQ(PaneEllipse(&c.pane, 3, 2, 3, 2, 1), 0);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"..111..", ".1...1.", "1.....1", ".1...1.", "..111.."}));
    c.Fill(0);
    EXPECT_EQ(PaneEllipseFill(&c.pane, 3, 2, 3, 2, 1), 0);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"..111..", ".11111.", "1111111", ".11111.", "..111.."}));
}

// With a horizontal radius of 0 the shape collapses to a vertical line from y = 6 - 5 = 1 to 6 + 5
// = 11, and the return value is a line result instead of 0.
TEST(Ellipse, ZeroRadiusDrawsTheLineAcross) {
    Canvas c(5, 13);
    EXPECT_EQ(PaneEllipse(&c.pane, 2, 6, 0, 5, 1), kLineWhole);
    for (int y = 0; y < 13; ++y) EXPECT_EQ(c.At(2, y), (y >= 1 && y <= 11) ? 1 : 0) << y;
    // The line is drawn before the pane is looked at, and gives its own result.
    EXPECT_EQ(PaneEllipseFill(&c.pane, 2, 20, 0, 3, 1), kLineRejected);
    Pane inverted{&c.window, 4, 4, 1, 1};
    EXPECT_EQ(PaneEllipse(&inverted, 2, 2, 1, 1, 1), kEmptyPane);
}

TEST(Ellipse, PartlyOutsideFillsOnlyTheVisibleSpans) {
    Canvas c(5, 4);
    // The 7 x 5 filled ellipse above, with the window over its columns 2..6
    // and rows 1..4.
    EXPECT_EQ(PaneEllipseFill(&c.pane, 1, 1, 3, 2, 1), 0);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"1111.", "11111", "1111.", "111.."}));
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(Ellipse, ExtremeCentresAndRadiiStayInTheWindow) {
    GameSeed(5);
    Canvas c(16, 9);
    // kEllipseMaxRadius is itself accepted: one more is refused with kOutside, while the limit in
    // both directions covers the whole canvas.
    EXPECT_EQ(PaneEllipseFill(&c.pane, 8, 4, kEllipseMaxRadius + 1, 3, 1), kOutside);
    EXPECT_EQ(PaneEllipse(&c.pane, 8, 4, 3, -2, 1), 0);  // a negative height has no points
    EXPECT_EQ(PaneEllipseFill(&c.pane, 8, 4, kEllipseMaxRadius, kEllipseMaxRadius, 2), 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(c.At(x, y), 2);
    for (int i = 0; i < 3000; ++i) {
        // About two radii in three are small, from -5 to 34, so that zero and negative sizes come
        // up often; the rest come from TestCoordinate.
        const int32_t rx = GameRand() % 3 ? GameRand() % 40 - 5 : TestCoordinate();
        const int32_t ry = GameRand() % 3 ? GameRand() % 40 - 5 : TestCoordinate();
        if (GameRand() & 1)
            PaneEllipse(&c.pane, TestCoordinate(), TestCoordinate(), rx, ry, 1);
        else
            PaneEllipseFill(&c.pane, TestCoordinate(), TestCoordinate(), rx, ry, 1);
    }
    EXPECT_TRUE(c.GuardsIntact());
}

}  // namespace
