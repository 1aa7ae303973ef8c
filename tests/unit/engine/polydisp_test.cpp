#include "engine/render/polydisp.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/spans.h"
#include "tests/unit/engine/spanfix.h"

namespace {

constexpr int32_t kOne = 65536;

TEST(PolygonBounds, ExtentsAndFirstTopVertex) {
    struct Case {
        const char* what;
        std::vector<ScreenVertex> vertices;
        PolygonExtent min, max;
        int32_t top;
    };
    const Case cases[] = {
        {"one vertex", {{1, 2, 30, 40, 50}}, {30, 40, 50}, {30, 40, 50}, 0},
        {"top last", {{0, 0, 10, 90, 7}, {0, 0, -20, 50, 9}, {0, 0, 5, 10, 3}}, {-20, 10, 3}, {10, 90, 9}, 2},
        {"ties keep the first", {{0, 0, 0, 60, 0}, {0, 0, 4, 20, 0}, {0, 0, 8, 60, 0}, {0, 0, 2, 20, 0}},
         {0, 20, 0}, {8, 60, 0}, 1},
        {"top first", {{0, 0, 5, -256, 100}, {0, 0, 6, 512, -100}, {0, 0, 7, -256, 0}}, {5, -256, -100},
         {7, 512, 100}, 0},
    };
    for (const auto& c : cases) {
        PolygonExtent lo{}, hi{};
        int32_t top = -1;
        PolygonBounds(c.vertices.data(), static_cast<int32_t>(c.vertices.size()), lo, hi, top);
        EXPECT_EQ(top, c.top) << c.what;
        EXPECT_EQ(lo.x, c.min.x) << c.what;
        EXPECT_EQ(lo.y, c.min.y) << c.what;
        EXPECT_EQ(lo.z, c.min.z) << c.what;
        EXPECT_EQ(hi.x, c.max.x) << c.what;
        EXPECT_EQ(hi.y, c.max.y) << c.what;
        EXPECT_EQ(hi.z, c.max.z) << c.what;
    }
}

TEST(SpanDivide, ReciprocalBelow255ElseIntegerDivision) {
    EXPECT_EQ(ReciprocalTable[0], 0);
    EXPECT_EQ(ReciprocalTable[1], 1 << 30);
    EXPECT_EQ(ReciprocalTable[3], 357913941);
    EXPECT_EQ(ReciprocalTable[255], 4210752);
    const struct {
        int32_t difference, n, quotient;
    } cases[] = {
        {3 * kOne, 3, 65535},     // (2^30 - 1) / 3 x 3 falls one short
        {-3 * kOne, 3, -65536},   // the shift rounds down
        {254 * kOne, 254, 65535},
        {255 * kOne, 255, 65536}, // divided exactly
        {-7, 300, 0},             // integer division truncates
        {4 * kOne, 4, 65536},
        {100, 0, 0},
        {5, -2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SpanDivide(c.difference, c.n), c.quotient) << c.difference << "/" << c.n;
}

class DrawSpanTest : public ::testing::Test {
protected:
    SpanPolygon Polygon(uint8_t mode, uint8_t flags, const uint8_t* slot) {
        SpanPolygon p;
        p.render_mode = mode;
        p.flags = flags;
        p.flat_colour = 0x21;
        p.colour_table = ct.t;
        p.texels = slot;
        return p;
    }
    static SpanEdge Edge(int32_t x, int32_t u, int32_t v) {
        SpanEdge e;
        e.x = x;
        e.u = u;
        e.v = v;
        return e;
    }
    static SpanEdge PEdge(int32_t x, float pu, float pv, float pr) {
        SpanEdge e;
        e.x = x;
        e.pu = pu;
        e.pv = pv;
        e.pr = pr;
        return e;
    }
    TexturePage page;
    InvertTable ct;
    MarkedDither dither;
};

TEST_F(DrawSpanTest, EqualIntegerPartsDrawNothing) {
    const struct {
        int32_t left, right;
    } edges[] = {{5 * kOne + 1, 5 * kOne + 0xFFFF}, {5 * kOne + 0xFFFF, 5 * kOne}, {9 * kOne, 4 * kOne}};
    for (uint8_t mode : {kRenderFlat, kRenderAffine, kRenderPerspective}) {
        for (const auto& e : edges) {
            GuardedRow row(0);
            DrawSpan(Polygon(mode, kPolyDithered, page.At(0, 0)), PEdge(e.left, 0, 0, 1), PEdge(e.right, 1, 1, 1),
                     row.data());
            EXPECT_TRUE(row.GuardsIntact()) << int(mode) << " " << e.left << " " << e.right;
        }
    }
}

// From pixel 2 (x 2.9) up to pixel 5 (x 5.1): three pixels.
TEST_F(DrawSpanTest, FlatSpanIsHazed) {
    GuardedRow row(3);
    DrawSpan(Polygon(kRenderFlat, 0, nullptr), Edge(2 * kOne + 0xE666, 0, 0), Edge(5 * kOne + 0x1999, 0, 0), row.data());
    EXPECT_EQ(row.Pixels(), std::vector<uint8_t>(3, 255 - 0x21));
    EXPECT_TRUE(row.GuardsIntact());
}

TEST_F(DrawSpanTest, AffineChoosesTheRendererByMagnification) {
    struct Case {
        const char* what;
        uint8_t flags;
        int32_t width, right_u, right_v;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        // du = 1.0: not magnified, plain even with the dither flag.
        {"one texel per pixel", kPolyDithered, 4, 4 * kOne, 0, Inverted({0x00, 0x01, 0x02, 0x03})},
        // du = 0.5: dithered; samples at u 0, 0.5, 1, 1.5 use tables 0, 0, 1,
        // 1 (one row down) and entries 0, 2, 0, 2 (columns right).
        {"half a texel per pixel", kPolyDithered, 4, 2 * kOne, 0, Inverted({0x00, 0x02, 0x11, 0x13})},
        {"half a texel, no flag", 0, 4, 2 * kOne, 0, Inverted({0x00, 0x00, 0x01, 0x01})},
        {"v minified", kPolyDithered, 4, 2 * kOne, -8 * kOne, Inverted({0x00, 0xE0, 0xC1, 0xA1})},
        // 3.0 / 3 through the reciprocal table is 65535: columns 0, 0, 1.
        {"reciprocal step", 0, 3, 3 * kOne, 0, Inverted({0x00, 0x00, 0x01})},
    };
    for (const auto& c : cases) {
        GuardedRow row(c.width);
        DrawSpan(Polygon(kRenderAffine, c.flags, page.At(0, 0)), Edge(7 * kOne + 0x8000, 0, 0),
                 Edge((7 + c.width) * kOne + 0x8000, c.right_u, c.right_v), row.data());
        EXPECT_EQ(row.Pixels(), c.want) << c.what;
        EXPECT_TRUE(row.GuardsIntact()) << c.what;
    }
}

TEST_F(DrawSpanTest, AffineStartsAtTheLeftEdgesTexelInsideTheSlot) {
    GuardedRow row(3);
    // Slot at (16, 32); left u 2.5, v 1.0: columns 18, 19, 20 of row 33.
    DrawSpan(Polygon(kRenderAffine, 0, page.At(16, 32)), Edge(0, 2 * kOne + 0x8000, kOne),
             Edge(3 * kOne, 5 * kOne + 0x8000, kOne), row.data());
    EXPECT_EQ(row.Pixels(), Inverted({0x12, 0x13, 0x14}));
}

TEST_F(DrawSpanTest, LongAffineSpanDividesExactly) {
    GuardedRow row(300);
    DrawSpan(Polygon(kRenderAffine, 0, page.At(0, 0)), Edge(0, 0, 0), Edge(300 * kOne, 300 * kOne, 0), row.data());
    EXPECT_EQ(row.Pixels()[0], 255 - 0);
    EXPECT_EQ(row.Pixels()[17], 255 - 1);
    EXPECT_EQ(row.Pixels()[299], 255 - (299 % 256 % 16));
    EXPECT_TRUE(row.GuardsIntact());
}

// x 10.75 to 14.25: pixels 10..13 (count 4) over a width of 3.5, u from 0 to
// 7: du = 7.0 / 3.5 = 2.0 gives columns 0, 2, 4, 6. Dithered, the tables of
// columns 0, 2, 0, 2 move the reads 0, 2, 0, 2 rows down.
TEST_F(DrawSpanTest, PerspectiveUsesTheExactWidthAndTheDitherFlag) {
    const struct {
        uint8_t flags;
        std::vector<uint8_t> want;
    } cases[] = {{0, Inverted({0x00, 0x02, 0x04, 0x06})}, {kPolyDithered, Inverted({0x00, 0x22, 0x04, 0x26})}};
    for (const auto& c : cases) {
        GuardedRow row(4);
        DrawSpan(Polygon(kRenderPerspective, c.flags, page.At(0, 0)), PEdge(10 * kOne + 0xC000, 0, 0, 1),
                 PEdge(14 * kOne + 0x4000, 7, 0, 1), row.data());
        EXPECT_EQ(row.Pixels(), c.want) << int(c.flags);
        EXPECT_TRUE(row.GuardsIntact());
    }
}

// 32 pixels from u = 0, v = 0, 1 / depth 1 to u = 32, v = 7 (over depth),
// 1 / depth 0.25: at pixel i (t = i / 32) the exact texel is
// (32 t, 7 t) / (1 - 0.75 t). Each segment of 2^n pixels starts exactly and
// steps evenly, its second half restarting from the mean of its ends.
// Four-pixel segments start exactly at pixels 4, 8 and 24: (4.41, 0.97),
// (9.85, 2.15), (54.86, 12.0). Sixteen-pixel segments (ends (0, 0), (25.6,
// 5.6), (128, 28)) step 1.6 and 0.35 a pixel: (6.4, 1.4) at pixel 4, the
// midpoint (12.8, 2.8) at 8, the next midpoint (76.8, 16.8) at 24. Both are
// exact at pixel 16: (25.6, 5.6).
TEST_F(DrawSpanTest, PerspectiveSegmentsFollowTheTerrainsStep) {
    auto texel = [](int u, int v) { return (u & 15) | (v & 15) << 4; };
    const struct {
        int32_t log2;
        int at[5][2];   // the texel at pixels 0, 4, 8, 16 and 24
    } cases[] = {
        {2, {{0, 0}, {4, 0}, {9, 2}, {25, 5}, {54, 12}}},
        {4, {{0, 0}, {6, 1}, {12, 2}, {25, 5}, {76, 16}}},
    };
    const int pixels[5] = {0, 4, 8, 16, 24};
    for (const auto& c : cases) {
        SetPerspectiveStep(c.log2);
        GuardedRow row(32);
        DrawSpan(Polygon(kRenderPerspective, 0, page.At(0, 0)), PEdge(0, 0, 0, 1), PEdge(32 * kOne, 32, 7, 0.25f),
                 row.data());
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(row.Pixels()[static_cast<size_t>(pixels[k])], 255 - texel(c.at[k][0], c.at[k][1]))
                << "step " << c.log2 << ", pixel " << pixels[k];
        EXPECT_TRUE(row.GuardsIntact());
    }
    SetPerspectiveStep(4);
}

TEST_F(DrawSpanTest, UnknownModesAndMissingTexturesDrawNothing) {
    const struct {
        uint8_t mode;
        const uint8_t* slot;
    } cases[] = {{3, page.At(0, 0)}, {255, page.At(0, 0)}, {kRenderAffine, nullptr}, {kRenderPerspective, nullptr}};
    for (const auto& c : cases) {
        GuardedRow row(0);
        DrawSpan(Polygon(c.mode, 0, c.slot), PEdge(0, 0, 0, 1), PEdge(0, 0, 0, 1), row.data());
        GuardedRow wide(8);
        DrawSpan(Polygon(c.mode, 0, c.slot), PEdge(0, 0, 0, 1), PEdge(8 * kOne, 8, 8, 1), wide.data());
        for (uint8_t px : wide.Pixels()) EXPECT_EQ(px, 0xEE) << int(c.mode);
    }
}

}  // namespace
