#include "engine/render/spans.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/unit/engine/spanfix.h"

namespace {

constexpr int32_t kOne = 65536;

class SpanTest : public ::testing::Test {
protected:
    AffineSpanParams Affine(int col, int row, int32_t u, int32_t v, int32_t du, int32_t dv, int n,
                            uint8_t* dst) {
        AffineSpanParams p;
        p.texel = page.At(col, row);
        p.destination = dst;
        p.count_minus_one = n - 1;
        p.u = u;
        p.v = v;
        p.du = du;
        p.dv = dv;
        p.colour_table = ct.t;
        return p;
    }
    PerspectiveSpanParams Perspective(const uint8_t* slot, float width, int count, float lu, float lv,
                                      float lr, float ru, float rv, float rr, uint8_t* dst) {
        PerspectiveSpanParams p;
        p.step_log2 = 4;
        p.width = width;
        p.count = count;
        p.left_u = lu;
        p.left_v = lv;
        p.left_r = lr;
        p.right_u = ru;
        p.right_v = rv;
        p.right_r = rr;
        p.texture = slot;
        p.destination = dst;
        p.colour_table = ct.t;
        return p;
    }
    TexturePage page;
    InvertTable ct;
};

// Golden rows: each span kind drawn once from worked-out samples, against
// the texels the working picks (inverted by the colour table), the guards
// either side of the row untouched.
TEST_F(SpanTest, GoldenRows) {
    std::vector<uint8_t> perspectiveCols;
    for (int c : {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19,
                  21, 23, 26, 29, 31, 34, 37, 39, 42, 45, 47, 50, 53, 55, 58, 61})
        perspectiveCols.push_back(static_cast<uint8_t>(255 - (0x80 + c)));
    const struct {
        const char* what;
        int n;
        std::function<void(uint8_t*)> draw;
        std::vector<uint8_t> want;
    } rows[] = {
        // u = 3.5 + 1.25 i gives columns 3, 4, 6, 7, 8, 9; v = 5.25 + 0.5 i
        // rows 5, 5, 6, 6, 7, 7.
        {"affine", 6, [&](uint8_t* d) { DrawAffineSpan(Affine(3, 5, 0x8000, 0x4000, 0x14000, 0x8000, 6, d)); },
         Inverted({0x53, 0x54, 0x66, 0x67, 0x78, 0x79})},
        // Per sample i: table (v_i & 3) * 4 + (u_i & 3) moves the read that
        // many rows down; the entry 4 * (fraction of v_i+1 >> 14) + (fraction
        // of u_i >> 14) that many columns right; the row read is v_i+1's.
        //   i  u_i   v_i   v_i+1  table  entry  read at (col, row)
        //   0  3.5   5.25  5.75    7     14     3+14, 5+7  -> (17, 12)
        //   1  4.75  5.75  6.25    4      7     4+7,  6+4  -> (11, 10)
        //   2  6.0   6.25  6.75   10     12     6+12, 6+10 -> (18, 16)
        //   3  7.25  6.75  7.25   11      5     7+5,  7+11 -> (12, 18)
        //   4  8.5   7.25  7.75   12     14     8+14, 7+12 -> (22, 19)
        {"affine dithered", 5,
         [&](uint8_t* d) { DrawAffineSpanDithered(Affine(3, 5, 0x8000, 0x4000, 0x14000, 0x8000, 5, d)); },
         Inverted({0xC1, 0xAB, 0x02, 0x2C, 0x36})},
        // One run (4 pixels < two segments) from (1.5, 2.25), du = 2.0 / 4 =
        // 0.5; no look-ahead: table and entry from the sample itself.
        //   u     table  entry  read at
        //   1.5    9      6     (1+6, 2+9)
        //   2.0   10      4     (2+4, 2+10)
        //   2.5   10      6     (2+6, 2+10)
        //   3.0   11      4     (3+4, 2+11)
        {"perspective dithered", 4,
         [&](uint8_t* d) {
             DrawPerspectiveSpanDithered(Perspective(page.At(0, 0), 4.0f, 4, 1.5f, 2.25f, 1, 3.5f, 2.25f, 1, d));
         },
         Inverted({0xB7, 0xC6, 0xC8, 0xD7})},
        // On a page whose texel is its column: depth 1 at the left, 2 at the
        // right of a 32-pixel span, u from 0 to 64. Point 1 is u' 16 at r
        // 0.75: u = 21.333 (1398101); the right end 64.0. Segment 1: du =
        // 1398101 >> 4 = 87381; pixels 0-7 from 0, pixels 8-15 from the
        // midpoint 699050 (10.67). Segment 2: du = 2796203 >> 4 = 174762;
        // pixels 16-23 from 1398101, pixels 24-31 from (1398101 + 4194304)
        // >> 1 = 2796202. The slot starts at column 0x80, which the columns
        // are added to.
        {"perspective", 32,
         [&](uint8_t* d) {
             page.Fill([](int u, int) { return u; });
             DrawPerspectiveSpan(Perspective(page.At(0x80, 0x10), 32.0f, 32, 0, 0, 1, 32, 0, 0.5f, d));
         },
         perspectiveCols},
    };
    MarkedDither dither;
    for (const auto& r : rows) {
        GuardedRow row(r.n);
        r.draw(row.data());
        EXPECT_EQ(row.Pixels(), r.want) << r.what;
        EXPECT_TRUE(row.GuardsIntact()) << r.what;
    }
}

TEST_F(SpanTest, AffineEdgeCases) {
    page.Fill([](int u, int v) { return u ^ (v << 4); });
    const struct {
        const char* what;
        int col, row;
        int32_t u, v, du, dv;
        int n;
        std::vector<int> texels;
    } cases[] = {
        {"count minus one 0", 9, 2, 0, 0, kOne, 0, 1, {9 ^ 32}},
        {"count minus one 15", 0, 0, 0, 0, kOne, 0, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"count minus one 16", 0, 0, 0, 0, kOne, 0, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"columns wrap inside the row", 254, 3, 0x8000, 0, kOne, 0, 4, {254 ^ 48, 255 ^ 48, 0 ^ 48, 1 ^ 48}},
        {"rows wrap inside the page", 5, 255, 0, 0x8000, 0, kOne, 3, {5 ^ (255 << 4), 5, 5 ^ 16}},
        {"minus half a column", 10, 0, 0, 0, -0x8000, 0, 5, {10, 9, 9, 8, 8}},
        {"integer parts of u and v ignored", 7, 1, 0x00420000, 0x00330000, kOne, 0, 2, {7 ^ 16, 8 ^ 16}},
        {"step integer parts modulo 256", 1, 0, 0, 0, 0x01010000, 0, 3, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        GuardedRow row(c.n);
        DrawAffineSpan(Affine(c.col, c.row, c.u, c.v, c.du, c.dv, c.n, row.data()));
        std::vector<uint8_t> want;
        for (int t : c.texels) want.push_back(static_cast<uint8_t>(255 - (t & 255)));
        EXPECT_EQ(row.Pixels(), want) << c.what;
        EXPECT_TRUE(row.GuardsIntact()) << c.what;
    }
}

// With offsets of zero the dithered renderer is the plain one started one v
// step further on: the same rows for dv = 0, half a texel on for dv = 0.5.
TEST_F(SpanTest, DitheredSamplesOneVStepAhead) {
    MarkedDither zero(true);
    const int32_t dvs[] = {0, 0x8000, -0x14000, 0x30000};
    for (int32_t dv : dvs) {
        GuardedRow plain(20), dithered(20);
        AffineSpanParams ahead = Affine(40, 7, 0x1234, 0x8000 + dv, 0x6000, dv, 20, plain.data());
        ahead.texel = TexelAddress(page.At(40, 7), 0, 0x8000 + dv);
        DrawAffineSpan(ahead);
        DrawAffineSpanDithered(Affine(40, 7, 0x1234, 0x8000, 0x6000, dv, 20, dithered.data()));
        EXPECT_EQ(plain.Pixels(), dithered.Pixels()) << dv;
    }
}

// The dither offset wraps inside the page rather than reading beyond it.
TEST_F(SpanTest, DitherOffsetStaysInsideThePage) {
    MarkedDither dither;
    GuardedRow row(1);
    // Table 15, entry 15 (fractions 0xC000): 15 rows and 15 columns on.
    // From (255, 255) the offset wraps to (14, 15) of the same page.
    DrawAffineSpanDithered(Affine(255, 255, 0xC000, 0xC000, 0, 0, 1, row.data()));
    EXPECT_EQ(row.Pixels(), Inverted({0xFE}));
    // From (3, 255) to (18, 14).
    DrawAffineSpanDithered(Affine(3, 255, 0xC000, 0xC000, 0, 0, 1, row.data()));
    EXPECT_EQ(row.Pixels(), Inverted({(18 & 15) | (14 << 4)}));
}

TEST_F(SpanTest, DitheredWithoutTablesReadsUndisplaced) {
    uintptr_t saved[4][256];
    std::memcpy(saved, DitherIndexTable, sizeof saved);
    std::memset(DitherIndexTable, 0, sizeof DitherIndexTable);
    GuardedRow plain(8), dithered(8);
    DrawAffineSpan(Affine(3, 5, 0x8000, 0x4000 + 0x8000, 0x14000, 0x8000, 8, plain.data()));
    DrawAffineSpanDithered(Affine(3, 5, 0x8000, 0x4000, 0x14000, 0x8000, 8, dithered.data()));
    std::memcpy(DitherIndexTable, saved, sizeof saved);
    EXPECT_EQ(plain.Pixels(), dithered.Pixels());
}

// Pixel i of a long span is what a one-pixel span started at sample i draws,
// whatever path the renderer takes through a long span (much magnified spans
// are drawn as runs of one texel: steps of a few texels per pixel down to
// none, runs ending on the span's last pixel and wrapping round the page).
TEST_F(SpanTest, LongSpansDrawWhatTheirSamplesDrawOneByOne) {
    MarkedDither dither;
    page.Fill([](int u, int v) { return (u * 7 + v * 13) & 255; });
    const struct {
        int32_t du, dv;
        uint32_t u0 = 0x00375123, v0 = 0x00C2F0E1;
    } steps[] = {
        {0x9000, 0x2000},
        {-0x6000, 0x13000},
        {0x1A000, -0x4000},
        {0x01230000, 0x00FF8000},
        {0, 0},
        {0, 0xCB},
        {0x0C3, 0x0F00},
        {-0x0800, 0x0100},
        {0x1000, 0},
        {0x0800, -0x0801},
        {-0x0001, 0x0FFF},
        {0x0100, 0, 0x00FFF000, 0x00000000},
        {0, -0x0020, 0x00100000, 0x00000010},
        {0x0400, 0x0400, 0x0000F400, 0x0000F400},
        {0x0100, 0, 0x0012D300, 0x00340000},
    };
    for (const auto& st : steps) {
        const int32_t du = st.du, dv = st.dv;
        const uint32_t u0 = st.u0, v0 = st.v0;
        for (bool dithered : {false, true}) {
            GuardedRow row(45);
            AffineSpanParams p = Affine((u0 >> 16) & 255, (v0 >> 16) & 255, static_cast<int32_t>(u0 & 0xFFFF),
                                        static_cast<int32_t>(v0 & 0xFFFF), du, dv, 45, row.data());
            (dithered ? DrawAffineSpanDithered : DrawAffineSpan)(p);
            GuardedRow run(45);
            (dithered ? DrawSpanRunDithered : DrawSpanRun)(page.At(0, 0), run.data(), ct.t, static_cast<int32_t>(u0),
                                                           static_cast<int32_t>(v0), du, dv, 45);
            for (int i = 0; i < 45; ++i) {
                const auto u = static_cast<int32_t>(u0 + static_cast<uint32_t>(i) * static_cast<uint32_t>(du));
                const auto v = static_cast<int32_t>(v0 + static_cast<uint32_t>(i) * static_cast<uint32_t>(dv));
                GuardedRow one(1);
                AffineSpanParams q = Affine(0, 0, u, v, du, dv, 1, one.data());
                q.texel = page.At((u >> 16) & 255, (v >> 16) & 255);
                (dithered ? DrawAffineSpanDithered : DrawAffineSpan)(q);
                EXPECT_EQ(row.Pixels()[i], one.Pixels()[0]) << dithered << " du " << du << " dv " << dv << " pixel " << i;
                GuardedRow single(1);
                (dithered ? DrawSpanRunDithered : DrawSpanRun)(page.At(0, 0), single.data(), ct.t, u, v, du, dv, 1);
                EXPECT_EQ(run.Pixels()[i], single.Pixels()[0]) << dithered << " run du " << du << " pixel " << i;
                // The row renderer and the run loop start from the same sample
                // (the dithered row reads one v step ahead).
                if (!dithered) {
                    EXPECT_EQ(row.Pixels()[i], run.Pixels()[i]) << "row against run du " << du << " pixel " << i;
                }
            }
            EXPECT_TRUE(row.GuardsIntact());
            EXPECT_TRUE(run.GuardsIntact());
        }
    }
}

// Rows 80, 320 and 640 bytes apart show what the row renderers show, from
// the column fields, and touch nothing between.
TEST_F(SpanTest, ColumnRenderersStepByTheirStride) {
    MarkedDither dither;
    const struct {
        void (*draw)(const AffineSpanParams&);
        void (*row)(const AffineSpanParams&);
        int stride;
    } cases[] = {
        {DrawColumnSpan80, DrawAffineSpan, 80},
        {DrawColumnSpan320, DrawAffineSpan, 320},
        {DrawColumnSpan640, DrawAffineSpan, 640},
        {DrawColumnSpan80Dithered, DrawAffineSpanDithered, 80},
        {DrawColumnSpan320Dithered, DrawAffineSpanDithered, 320},
        {DrawColumnSpan640Dithered, DrawAffineSpanDithered, 640},
    };
    for (const auto& c : cases) {
        const int n = 7;
        std::vector<uint8_t> buffer(static_cast<size_t>(c.stride * n), 0xEE);
        GuardedRow want(n);
        c.row(Affine(3, 5, 0x8000, 0x4000, 0x14000, 0x8000, n, want.data()));
        AffineSpanParams p = Affine(3, 5, 0x1111, 0x2222, 0x14000, 0x8000, n, buffer.data());
        p.column_u = 0x8000;
        p.column_v = 0x4000;
        c.draw(p);
        for (int i = 0; i < c.stride * n; ++i) {
            if (i % c.stride == 0)
                EXPECT_EQ(buffer[i], want.Pixels()[i / c.stride]) << c.stride << " pixel " << i / c.stride;
            else
                ASSERT_EQ(buffer[i], 0xEE) << c.stride << " byte " << i;
        }
    }
}

TEST_F(SpanTest, PerspectiveSegmentsAndRemainder) {
    page.Fill([](int u, int) { return u; });
    struct Case {
        const char* what;
        float width;
        int count;
        float right_u;
        std::vector<std::pair<int, int>> pixel_col;  // pixel, expected column
    };
    const Case cases[] = {
        // One linear run: du = 64.0 / width 32 = 2.0, not 64 / 31.
        {"count 31 is one run over the width", 32.0f, 31, 64.0f, {{0, 0}, {1, 2}, {15, 30}, {30, 60}}},
        // Points 0, 16, 32 and the exact end 40: the last 5 pixels step
        // (40 - 32) / 5 = 1.6 (104857), not the segments' 1.0.
        {"count 37 ends on the exact right end", 40.0f, 37, 40.0f,
         {{0, 0}, {15, 15}, {16, 16}, {31, 31}, {32, 32}, {33, 33}, {34, 35}, {35, 36}, {36, 38}}},
        // A zero width makes the step INT32_MIN, whose low 24 bits are 0.
        {"zero width repeats the left texel", 0.0f, 3, 2.0f, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const auto& c : cases) {
        GuardedRow row(c.count);
        const float left = c.width == 0.0f ? 1.0f : 0.0f;
        DrawPerspectiveSpan(Perspective(page.At(0, 0), c.width, c.count, left, 0, 1, c.right_u, 0, 1, row.data()));
        for (auto [pixel, col] : c.pixel_col) EXPECT_EQ(row.Pixels()[pixel], 255 - col) << c.what << " pixel " << pixel;
        EXPECT_TRUE(row.GuardsIntact()) << c.what;
    }
}

// The plain renderer draws the terrain's eight-pixel half runs eight texels
// at a time (much magnified segments from their four texels); the dithered
// one with tables of zero offsets reads the same texels one by one.
TEST_F(SpanTest, PerspectiveSpansDrawWhatTheirSamplesDrawOneByOne) {
    MarkedDither none(true);
    page.Fill([](int u, int v) { return (u * 7 + v * 13) & 255; });
    const struct {
        int step_log2, count;
        float width, lu, lv, lr, ru, rv, rr;
    } cases[] = {
        {4, 100, 100.4f, 3.5f, 200.25f, 1.0f / 900, 250.0f, -40.0f, 1.0f / 1400},
        {4, 64, 63.7f, -20.0f, 5.0f, 1.0f / 300, 9.0f, 300.0f, 1.0f / 100},
        {4, 47, 47.0f, 0.0f, 0.0f, 1.0f / 50, 0.5f, 20.0f, 1.0f / 60},
        {3, 40, 40.0f, 1.0f, 2.0f, 1.0f / 70, 90.0f, 3.0f, 1.0f / 80},
        {5, 90, 90.0f, 1.0f, 2.0f, 1.0f / 70, 90.0f, 300.0f, 1.0f / 80},
        // Coordinates beyond the 16.16 range convert to INT32_MIN, a depth
        // of 0 at one end gives NaN: the texels they lead to are the same.
        {4, 70, 70.0f, 30000.0f, -10.0f, 1.0f / 50, 40000.0f, 20.0f, 1.0f / 60},
        {4, 52, 51.5f, -33000.0f, 5.0f, 1.0f / 500, 100.0f, -40000.0f, 1.0f / 20},
        {4, 48, 48.0f, 1.0f, 2.0f, 0.0f, 5.0f, 6.0f, 1.0f / 40},
        {4, 33, 33.0f, 7.0f, 250.0f, 1.0f / 40, 1.0f, -3.0f, 0.0f},
        // Much magnified: a few texels over the span, across 256 in u and v,
        // across the page's last column and row (the slot starts at column
        // 0x37 and row 0xC2, so u 201 and v 62 wrap to the page's first),
        // either way, with steps just under and just over 1/16 of a texel a
        // pixel, and a step rounded to -1.
        {4, 100, 100.0f, 199.5f, 61.2f, 1.0f / 900, 202.5f, 62.8f, 1.0f / 1000},
        {4, 96, 96.0f, 10.9f, 40.7f, 1.0f / 200, 9.1f, 38.2f, 1.0f / 230},
        {4, 64, 64.0f, 0.0f, 7.0f, 1.0f / 500, 3.99f, 3.02f, 1.0f / 500},
        {4, 64, 64.0f, 0.0f, 7.0f, 1.0f / 500, 4.02f, 2.9f, 1.0f / 500},
        {4, 32, 32.0f, 5.00001f, 9.5f, 1.0f / 500, 4.9999f, 9.5f, 1.0f / 500},
        {4, 80, 80.0f, 255.9f, 255.9f, 1.0f / 300, 256.3f, 256.2f, 1.0f / 280},
        {4, 100, 100.0f, 200.5f, 61.2f, 1.0f / 900, 201.5f, 62.8f, 1.0f / 1000},
        // Much magnified with a last run of 15 and of 13 pixels that crosses
        // a column and a row in its second eight.
        {4, 47, 47.0f, 0.5f, 10.6f, 1.0f / 500, 3.23f, 13.16f, 1.0f / 500},
        {4, 61, 61.0f, 3.4f, 20.2f, 1.0f / 400, 0.83f, 17.89f, 1.0f / 400},
        // Magnified: up to three texels a segment, either way, rising and
        // falling within a segment's rows, across the page's last columns and
        // rows, and steps just under and just over 3/16 of a texel.
        {4, 96, 96.0f, 10.2f, 30.7f, 1.0f / 300, 17.9f, 26.1f, 1.0f / 330},
        {4, 80, 80.0f, 196.3f, 58.6f, 1.0f / 300, 202.9f, 63.2f, 1.0f / 290},
        {4, 32, 32.0f, 199.5f, 3.2f, 1.0f / 400, 204.3f, 4.1f, 1.0f / 400},
        {4, 64, 64.0f, 40.0f, 9.5f, 1.0f / 500, 52.0f, 9.5f, 1.0f / 500},
        {4, 64, 64.0f, 40.0f, 9.5f, 1.0f / 500, 52.1f, 21.7f, 1.0f / 500},
        {4, 64, 64.0f, 120.5f, 60.2f, 1.0f / 200, 113.1f, 66.9f, 1.0f / 210},
        // Steps of 1/16 to 1/8 of a texel: segments and last runs on two
        // columns and rows, or on three, rising and falling, beside ones
        // that stay on one; and whole texels a pixel, on no two columns.
        {4, 79, 79.0f, 10.9f, 20.95f, 1.0f / 500, 16.95f, 14.9f, 1.0f / 500},
        {4, 77, 77.0f, 250.97f, 3.02f, 1.0f / 400, 243.6f, 10.4f, 1.0f / 400},
        {4, 45, 45.0f, 7.0f, 7.0f, 1.0f / 300, 52.0f, 7.5f, 1.0f / 300},
        // Last runs of 13 and 15 pixels stepping hundreds of texels a pixel,
        // rising and falling: their steps are quotients of dividends past
        // 2^24, truncated toward zero, which a 32-bit float would round.
        {4, 45, 45.0f, -3446.5f, -30.5f, 1.0f, 13072.25f, 16.75f, 1.0f},
        {4, 63, 63.0f, 6303.5f, -6.5f, 1.0f, -5055.75f, 25.75f, 1.0f},
        // Spans of under two segments (one run from both exact ends), of 1
        // to 31 pixels: rising and falling, across the page's last column and
        // row, out of range and NaN, and under two segments of 8.
        {4, 1, 1.0f, 3.5f, 200.25f, 1.0f / 900, 250.0f, -40.0f, 1.0f / 1400},
        {4, 15, 15.2f, 3.5f, 200.25f, 1.0f / 900, 250.0f, -40.0f, 1.0f / 1400},
        {4, 16, 16.0f, 250.0f, 3.0f, 1.0f / 300, 190.0f, 80.0f, 1.0f / 200},
        {4, 17, 17.5f, 190.0f, 50.0f, 1.0f / 300, 215.0f, 70.0f, 1.0f / 350},
        {4, 31, 30.6f, -20.0f, 5.0f, 1.0f / 300, 9.0f, 300.0f, 1.0f / 100},
        {4, 20, 20.0f, 30000.0f, -10.0f, 1.0f / 50, 40000.0f, 20.0f, 1.0f / 60},
        {4, 24, 24.0f, 1.0f, 2.0f, 0.0f, 5.0f, 6.0f, 1.0f / 40},
        {3, 15, 15.0f, 1.0f, 2.0f, 1.0f / 70, 90.0f, 3.0f, 1.0f / 80},
    };
    for (const auto& c : cases) {
        PerspectiveSpanParams p = Perspective(page.At(0x37, 0xC2), c.width, c.count, c.lu * c.lr, c.lv * c.lr, c.lr,
                                              c.ru * c.rr, c.rv * c.rr, c.rr, nullptr);
        p.step_log2 = c.step_log2;
        GuardedRow plain(c.count), dithered(c.count);
        p.destination = plain.data();
        DrawPerspectiveSpan(p);
        p.destination = dithered.data();
        DrawPerspectiveSpanDithered(p);
        EXPECT_EQ(plain.Pixels(), dithered.Pixels()) << c.count;
        EXPECT_TRUE(plain.GuardsIntact()) << c.count;
#if defined(__x86_64__)
        // The polygon fill's entry, the ends in registers, draws the same.
        if (WidePerspectiveRows(c.step_log2)) {
            GuardedRow wide(c.count);
            DrawWidePerspectiveRow(p.texture, wide.data(), p.colour_table, _mm_setr_ps(p.left_u, p.left_v, p.left_r, 0),
                                   _mm_setr_ps(p.right_u, p.right_v, p.right_r, 0), p.width, p.count);
            EXPECT_EQ(wide.Pixels(), dithered.Pixels()) << c.count;
            EXPECT_TRUE(wide.GuardsIntact()) << c.count;
        }
#endif
    }
}

// Degenerate spans draw exactly their count (a zero-width long span
// included) and nothing for a count below 1.
TEST_F(SpanTest, PerspectiveDegenerateInputsStayInsideTheSpan) {
    const struct {
        float width, lr, rr;
        int count;
    } cases[] = {{0.0f, 1, 1, 40}, {0.0f, 0, 0, 17}, {10.0f, 0, 1, 33}, {5.0f, 1, 1, 0}, {5.0f, 1, 1, -3}};
    page.Fill([](int, int) { return 0; });
    for (const auto& c : cases) {
        GuardedRow row(c.count > 0 ? c.count : 0);
        DrawPerspectiveSpan(Perspective(page.At(0, 0), c.width, c.count, 1, 1, c.lr, 2, 2, c.rr, row.data()));
        EXPECT_TRUE(row.GuardsIntact()) << c.count;
        for (uint8_t px : row.Pixels()) EXPECT_EQ(px, 0xFF);
    }
}

TEST_F(SpanTest, RunLoopsContinueWhereTheyEnded) {
    GuardedRow row(6);
    uint8_t* d = DrawSpanRun(page.At(2, 3), row.data(), ct.t, 0, 0, kOne, 0, 4);
    EXPECT_EQ(d, row.data() + 4);
    d = DrawSpanRun(page.At(2, 3), d, ct.t, 9 * kOne, kOne, 0, kOne, 2);
    EXPECT_EQ(d, row.data() + 6);
    EXPECT_EQ(row.Pixels(), Inverted({0x32, 0x33, 0x34, 0x35, 0x4B, 0x5B}));
}

TEST(SpanSettings, PerspectiveStepIsHeldInRange) {
    const struct {
        int32_t set, got;
    } cases[] = {{4, 4}, {1, 1}, {0, 1}, {-5, 1}, {16, 16}, {40, 16}};
    for (const auto& c : cases) {
        SetPerspectiveStep(c.set);
        EXPECT_EQ(PerspectiveStepLog2(), c.got) << c.set;
    }
    SetPerspectiveStep(4);
}

TEST(SpanSettings, TexelAddressStaysInItsPage) {
    TexturePage page;
    const struct {
        int col, row;
        int32_t u, v;
        int want_col, want_row;
    } cases[] = {
        {0, 0, 5 * kOne + 0x8000, 7 * kOne + 0xFFFF, 5, 7},
        {128, 64, 3 * kOne, 2 * kOne, 131, 66},
        {200, 10, 100 * kOne, 0, 44, 11},        // the column carries into the row
        {0, 0, -kOne, 0, 255, 255},              // one before the page start wraps to its end
        {0, 250, 0, 10 * kOne, 0, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TexelAddress(page.At(c.col, c.row), c.u, c.v), page.At(c.want_col, c.want_row))
            << c.col << "," << c.row;
    }
}

}  // namespace
