// The item polygon renderer and the shaded line on small canvases.
#include "engine/render/itempoly.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/support/canvas.h"

namespace {

ItemVertex V(int32_t x, int32_t y, int32_t shade = 0, int32_t u = 0, int32_t v = 0, int32_t q = 0) {
    return ItemVertex{x, y, shade, u, v, q};
}

// A texture block in the renderer's layout: height + 2 row offsets, texels.
struct Texture {
    std::vector<uint8_t> block;
    TextureEntry entry{};
    Texture(uint32_t w, uint32_t h, const std::vector<uint8_t>& texels) {
        const uint32_t head = 4 * (h + 2);
        block.resize(head + w * h);
        for (uint32_t r = 0; r < h + 2; ++r) {
            const uint32_t off = head + w * (r < h ? r : h - 1);
            std::memcpy(block.data() + 4 * r, &off, 4);
        }
        std::memcpy(block.data() + head, texels.data(), w * h);
        entry = TextureEntry{block.data(), w, h, nullptr};
    }
};

class ItemPolygon : public ::testing::Test {
protected:
    void SetUp() override { ResetShadeDither(); }
    void TearDown() override { ResetShadeDither(); }
};

TEST_F(ItemPolygon, TriangleCoversTopRowWholeAndLeavesTheBottomRow) {
    Canvas c(16, 16);
    const ItemVertex tri[3] = {V(0, 0), V(10, 0), V(0, 10)};
    RenderPolygon(&c.pane, tri, 3, kPolyFlat, 7, nullptr, nullptr, nullptr);
    for (int32_t x = 0; x <= 10; ++x) EXPECT_EQ(c.At(x, 0), 7) << x;
    EXPECT_EQ(c.At(11, 0), 0);
    EXPECT_EQ(c.At(0, 9), 7);
    EXPECT_EQ(c.At(1, 9), 7);
    EXPECT_EQ(c.At(2, 9), 0);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(c.At(x, 10), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST_F(ItemPolygon, DegenerateAndEmptyModesDrawNothing) {
    Canvas c(8, 8);
    const ItemVertex flat[3] = {V(0, 3), V(5, 3), V(2, 3)};
    RenderPolygon(&c.pane, flat, 3, kPolyFlat, 7, nullptr, nullptr, nullptr);
    const ItemVertex quad[4] = {V(0, 0), V(6, 0), V(6, 6), V(0, 6)};
    for (int32_t mode : {0x040, 0x402, 0x600, 0x000, 0x7FF, 0x1280})
        RenderPolygon(&c.pane, quad, 4, mode, 7, nullptr, nullptr, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(c.At(x, y), 0);
}

TEST_F(ItemPolygon, ClipsToThePaneOnItsWindowAndLeavesTheCallersArray) {
    Canvas c(16, 16);
    // A pane hanging off the window's right and bottom edges.
    Pane pane{&c.window, 4, 4, 40, 40};
    ItemVertex quad[4] = {V(-10, -10), V(30, -10), V(30, 30), V(-10, 30)};
    const std::array<ItemVertex, 4> before = {quad[0], quad[1], quad[2], quad[3]};
    RenderPolygon(&pane, quad, 4, kPolyFlat, 9, nullptr, nullptr, nullptr);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // The clip may reach the row below the window (a polygon's bottom
            // row is never drawn), so the window's last row is filled.
            const bool in = x >= 4 && y >= 4;
            EXPECT_EQ(c.At(x, y), in ? 9 : 0) << x << "," << y;
        }
    EXPECT_TRUE(c.GuardsIntact());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&quad[i], &before[i], sizeof(ItemVertex)), 0);
}

TEST_F(ItemPolygon, ClippedTextureVerticesInterpolateTexels) {
    // A 4-wide stripe texture: column k holds k + 1.
    Texture tex(4, 1, {1, 2, 3, 4});
    Canvas c(8, 4);
    Pane pane{&c.window, 0, 0, 3, 3};
    // 8 pixels wide across u 0..4: the right half falls outside the pane.
    const ItemVertex quad[4] = {V(0, 0, 0, 0, 0), V(8, 0, 0, 4 << 16, 0), V(8, 2, 0, 4 << 16, 0),
                                V(0, 2, 0, 0, 0)};
    RenderPolygon(&pane, quad, 4, kPolyTexture, 0, &tex.entry, nullptr, nullptr);
    // x = 3 is u = 1.5: four pixels stepping 0.375 texels.
    EXPECT_EQ(c.Rows()[0], "1112....");
    EXPECT_EQ(c.Rows()[1], "1112....");
    EXPECT_EQ(c.Rows()[2], "........");
}

TEST_F(ItemPolygon, TableModesTreatTexelZero) {
    Texture tex(2, 1, {0, 5});
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 1);
    table[0] = 0;   // texel 0 stays 0: transparent
    struct Case {
        int32_t mode;
        const char* row;
    };
    const Case cases[] = {
        {kPolyTexture, "0055"},              // raw texels
        {kPolyTransparent, "3355"},
        {kPolyTableTransparent, "3366"},
        {kPolyTableColourFill, "9966"},      // the first vertex's colour in the holes
    };
    for (const Case& k : cases) {
        Canvas c(4, 2, 3);
        // Spans include both ends: x 0..3 is four pixels stepping half a texel.
        const ItemVertex quad[4] = {V(0, 0, 9 << 16, 0, 0), V(3, 0, 9 << 16, 2 << 16, 0),
                                    V(3, 1, 9 << 16, 2 << 16, 0), V(0, 1, 9 << 16, 0, 0)};
        RenderPolygon(&c.pane, quad, 4, k.mode, 0, &tex.entry, table.data(), nullptr);
        std::string got = c.Rows()[0];
        for (char& ch : got) if (ch == '.') ch = '0';
        EXPECT_EQ(got, k.row) << std::hex << k.mode;
    }
}

TEST_F(ItemPolygon, GouraudDitherAlternatesAndCarriesAcrossPolygons) {
    // Table row k holds k everywhere, so pixels show the level.
    std::vector<uint8_t> table(256 * 8);
    for (int k = 0; k < 8; ++k) std::memset(table.data() + 256 * k, k, 256);
    Canvas c(4, 4);
    const ItemVertex quad[4] = {V(0, 0, 0x28000), V(3, 0, 0x28000), V(3, 2, 0x28000), V(0, 2, 0x28000)};
    RenderPolygon(&c.pane, quad, 4, kPolyGouraud, 0, nullptr, table.data(), nullptr);
    EXPECT_EQ(c.Rows()[0], "3232");
    EXPECT_EQ(c.Rows()[1], "2323");
    int32_t d0, d1;
    GetShadeDither(&d0, &d1);
    EXPECT_EQ(d0, 32768);   // two rows: back where it started
    const ItemVertex strip[4] = {V(0, 2, 0x28000), V(3, 2, 0x28000), V(3, 3, 0x28000), V(0, 3, 0x28000)};
    RenderPolygon(&c.pane, strip, 4, kPolyGouraud, 0, nullptr, table.data(), nullptr);
    EXPECT_EQ(c.Rows()[2], "3232");
    GetShadeDither(&d0, &d1);
    EXPECT_EQ(d0, 0);   // one more row: swapped, and it stays so for the next polygon
    Canvas whole(4, 2);
    const ItemVertex even[4] = {V(0, 0, 0x20000), V(3, 0, 0x20000), V(3, 1, 0x20000), V(0, 1, 0x20000)};
    RenderPolygon(&whole.pane, even, 4, kPolyGouraud, 0, nullptr, table.data(), nullptr);
    EXPECT_EQ(whole.Rows()[0], "2222");
}

TEST_F(ItemPolygon, LitModesShadeTheSpanAfterTheTexels) {
    // Row k of the table maps colour p to p + 16 k.
    std::vector<uint8_t> table(256 * 4);
    for (int k = 0; k < 4; ++k)
        for (int p = 0; p < 256; ++p) table[256 * k + p] = static_cast<uint8_t>(p + 16 * k);
    Texture tex(2, 1, {0, 5});
    Canvas c(4, 2, 2);
    const ItemVertex quad[4] = {V(0, 0, 1 << 16, 0, 0), V(3, 0, 1 << 16, 2 << 16, 0), V(3, 1, 1 << 16, 2 << 16, 0),
                                V(0, 1, 1 << 16, 0, 0)};
    RenderPolygon(&c.pane, quad, 4, kPolyLitTransparent, 0, &tex.entry, table.data(), nullptr);
    // Level 1 everywhere (1.5 and 1.0 dither): background 2 and texel 5 shaded.
    EXPECT_EQ(c.At(0, 0), 2 + 16);
    EXPECT_EQ(c.At(1, 0), 2 + 16);
    EXPECT_EQ(c.At(2, 0), 5 + 16);
    EXPECT_EQ(c.At(3, 0), 5 + 16);
    ResetShadeDither();
    Canvas d(4, 2, 2);
    RenderPolygon(&d.pane, quad, 4, kPolyLitShadeFill, 0, &tex.entry, table.data(), nullptr);
    // The holes take the level itself (1), then shaded: 1 + 16.
    EXPECT_EQ(d.At(0, 0), 1 + 16);
    EXPECT_EQ(d.At(3, 0), 5 + 16);
}

TEST_F(ItemPolygon, ShadowDoublingDarkensPairsThroughTheExtraTable) {
    Texture tex(16, 1, std::vector<uint8_t>(16, 1));
    std::array<uint8_t, 256> extra{};
    for (int i = 0; i < 256; ++i) extra[i] = static_cast<uint8_t>(i + 100);
    Canvas c(10, 2);
    for (int x = 0; x < 10; ++x) c.At(x, 0) = static_cast<uint8_t>(x);
    const ItemVertex quad[4] = {V(0, 0, 0, 0, 0), V(9, 0, 0, 10 << 16, 0), V(9, 1, 0, 10 << 16, 0),
                                V(0, 1, 0, 0, 0)};
    RenderPolygon(&c.pane, quad, 4, kPolyShadow, 0, &tex.entry, nullptr, extra.data());
    // Pairs in the first group of 8 take the darkened first pixel; the tail is per pixel.
    const uint8_t want[10] = {100, 100, 102, 102, 104, 104, 106, 106, 108, 109};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(c.At(x, 0), want[x]) << x;
}

TEST_F(ItemPolygon, PerspectiveWithUnitWeightMatchesAffine) {
    std::vector<uint8_t> texels(32);
    for (int i = 0; i < 32; ++i) texels[i] = static_cast<uint8_t>(i + 1);
    Texture tex(32, 1, texels);
    // u = word x 2^30 / q: with q = 2^30 the words are the texel coordinates.
    const int32_t q = 1 << 30;
    Canvas a(40, 2), p(40, 2);
    const ItemVertex affine[4] = {V(0, 0, 0, 0, 0), V(39, 0, 0, 32 << 16, 0), V(39, 1, 0, 32 << 16, 0),
                                  V(0, 1, 0, 0, 0)};
    RenderPolygon(&a.pane, affine, 4, kPolyTransparent, 0, &tex.entry, nullptr, nullptr);
    auto pq = [&](int32_t u) { return static_cast<int32_t>((int64_t{u} * q) >> 30); };
    const ItemVertex persp[4] = {V(0, 0, 0, pq(0), 0, q), V(39, 0, 0, pq(32 << 16), 0, q),
                                 V(39, 1, 0, pq(32 << 16), 0, q), V(0, 1, 0, pq(0), 0, q)};
    RenderPolygon(&p.pane, persp, 4, 0x601, 0, &tex.entry, nullptr, nullptr);
    EXPECT_EQ(p.Rows(), a.Rows());
    EXPECT_NE(p.At(39, 0), 0);
}

TEST_F(ItemPolygon, UnclippedDrawsWithoutClippingAndFilterTranslates) {
    std::array<uint8_t, 256> filter{};
    for (int i = 0; i < 256; ++i) filter[i] = static_cast<uint8_t>(i ^ 0x10);
    Canvas c(6, 6, 1);
    Pane pane{&c.window, 1, 1, 2, 2};   // a pane smaller than the polygon: not clipped
    const ItemVertex quad[4] = {V(0, 0), V(4, 0), V(4, 4), V(0, 4)};
    RenderPolygonUnclipped(&pane, quad, 4, kPolyFilter, 0, nullptr, filter.data(), nullptr);
    EXPECT_EQ(c.At(1, 1), 0x11);
    EXPECT_EQ(c.At(5, 4), 0x11);
    EXPECT_EQ(c.At(0, 0), 1);
    EXPECT_EQ(c.At(5, 5), 1);
}

// Affine texture spans sampled 16 at a time with byte shuffles draw the same
// pixels as one sample at a time: spans of 15 to 120 pixels, magnified and
// shrunk, u stepping either way, v crossing none to several rows per group,
// textures narrower and wider than a group, spans reaching the last column and
// spans running off the texture (clamped).
TEST_F(ItemPolygon, ShuffledAffineSpansDrawTheSameTexelsAsSingleSamples) {
    struct Case {
        uint32_t width, height;
        int32_t span;          // pixels in a span
        int32_t u0, du;        // 16.16 at the left edge, per pixel across
        int32_t v0, dvx, dvy;  // per pixel across and down
    };
    const Case cases[] = {
        {40, 20, 32, 0x18000, 0x9000, 0x30000, 0, 0x8000},         // one row a span
        {40, 20, 32, 0x18000, 0x9000, 0x30000, 0x800, 0x8000},     // the next row within the group
        {40, 20, 33, 0x10000, 0x4000, 0x100000, -0x900, 0x6000},   // stepping up a row
        {40, 20, 64, 0x00000, 0x9800, 0x10000, 0x4000, 0x2000},    // four rows a group
        {40, 20, 64, 0x00000, 0x9800, 0x80000, -0x4400, 0x2000},   // four rows up
        {40, 20, 40, 0x00000, 0x9000, 0x10000, 0x5000, 0x2000},    // too many rows: one at a time
        {40, 20, 31, 0x270000, -0x8000, 0x20000, 0x100, 0x4000},  // u stepping back
        {40, 20, 16, 0x0FFFF, 0x10000, 0x40000, 0x300, 0x8000},    // the widest shuffled step
        {40, 20, 16, 0x0FFFF, 0x10001, 0x40000, 0x300, 0x8000},    // just wider: one at a time
        {40, 20, 24, 0x1B8000, 0x8000, 0x130000, 0, 0},            // up to the last texel of the last row
        {40, 20, 120, 0x00000, 0x5400, 0x20000, 0x100, 0x8000},    // a long span
        {16, 8, 25, 0x00000, 0x9C00, 0x10000, 0x800, 0x4000},      // a texture one group wide
        {15, 8, 25, 0x00000, 0x9000, 0x10000, 0x800, 0x4000},      // narrower than a group
        {40, 20, 15, 0x18000, 0x9000, 0x30000, 0x800, 0x8000},     // shorter than a group
        {40, 20, 48, -0x40000, 0xC000, -0x20000, 0x800, 0x8000},   // running off the texture
        {40, 20, 32, 0x10000, 0x8000, 0x10000, 0x2108, 0x2000},    // four rows down in 32 samples
        {40, 20, 32, 0x10000, 0x8000, 0x10000, 0x2109, 0x2000},    // just steeper: 16 at a time
        {40, 20, 45, 0x10000, 0x8000, 0x90000, -0x2108, 0x2000},   // four rows up in 32 samples
        {40, 20, 64, 0x08000, 0x9800, 0x10000, 0x400, 0x2000},     // 32 at a time up to the row's end
        {32, 20, 40, 0x00000, 0xC000, 0x10000, 0x400, 0x4000},     // a texture one 32-group wide
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> texels(k.width * k.height);
        for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(1 + (i * 37 + i / k.width * 11) % 251);
        Texture tex(k.width, k.height, texels);
        const int32_t x1 = k.span - 1, y1 = 12;
        // A span takes both its ends' pixels: the right edge's values are
        // one step past its last pixel's.
        auto at = [&](int32_t x, int32_t y) {
            const int32_t steps = x ? x + 1 : 0;
            return V(x, y, 0, k.u0 + steps * k.du, k.v0 + steps * k.dvx + y * k.dvy);
        };
        const ItemVertex quad[4] = {at(0, 0), at(x1, 0), at(x1, y1), at(0, y1)};
        Canvas single(130, 14);
        const ItemSampling was = SetItemPolygonSampling(ItemSampling::Single);
        RenderPolygonUnclipped(&single.pane, quad, 4, 0x400, 0, &tex.entry, nullptr, nullptr);
        EXPECT_NE(single.At(0, 0), 0);
        EXPECT_NE(single.At(k.span - 1, y1 - 1), 0);
        for (ItemSampling wide : {ItemSampling::Shuffle16, ItemSampling::Permute32}) {
            Canvas c(130, 14);
            SetItemPolygonSampling(wide);
            RenderPolygonUnclipped(&c.pane, quad, 4, 0x400, 0, &tex.entry, nullptr, nullptr);
            EXPECT_EQ(c.Pixels(), single.Pixels()) << k.width << " wide, span " << k.span << ", du " << k.du << ", sampler "
                                               << static_cast<int>(wide);
            EXPECT_TRUE(c.GuardsIntact());
        }
        SetItemPolygonSampling(was);
    }
}

// A textured rectangle drawn a row at a time gives the pixels of the polygon
// routine for the same four corners, and corners it cannot take (not a
// rectangle, off the texture, outside the window) go to the polygon routine.
TEST_F(ItemPolygon, TexturedRectangleDrawsThePolygonsPixels) {
    struct Case {
        const char* what;
        ItemVertex c[4];
    };
    auto at = [](int32_t x, int32_t y, double u, double v) {
        return V(x, y, 0, static_cast<int32_t>(u * 65536), static_cast<int32_t>(v * 65536));
    };
    const Case cases[] = {
        {"a sky cell", {at(2, 1, 3.5, 2.25), at(33, 1, 29.0, 3.75), at(33, 21, 30.5, 17.0), at(2, 21, 4.25, 16.5)}},
        {"u falling, v rising", {at(0, 0, 60.0, 1.0), at(47, 0, 20.0, 9.5), at(47, 9, 18.0, 12.0), at(0, 9, 61.0, 3.0)}},
        {"magnified", {at(5, 2, 10.0, 10.0), at(60, 2, 12.0, 10.5), at(60, 18, 12.5, 11.5), at(5, 18, 10.2, 11.0)}},
        {"one row", {at(0, 4, 0.0, 0.0), at(40, 4, 40.0, 0.0), at(40, 5, 40.0, 1.0), at(0, 5, 0.0, 1.0)}},
        {"two pixels wide", {at(7, 0, 1.0, 1.0), at(8, 0, 2.0, 1.0), at(8, 6, 2.0, 5.0), at(7, 6, 1.0, 5.0)}},
        {"running off the texture", {at(0, 0, -3.0, 1.0), at(30, 0, 20.0, 1.0), at(30, 8, 20.0, 40.0), at(0, 8, -3.0, 30.0)}},
        {"32 wide, v falling across a row", {at(0, 0, 2.0, 9.75), at(31, 0, 28.0, 9.25), at(31, 20, 30.0, 30.5), at(0, 20, 3.0, 31.0)}},
        {"64 wide, v rising across rows", {at(2, 1, 0.5, 4.5), at(65, 1, 60.0, 5.5), at(65, 19, 61.0, 20.9), at(2, 19, 0.0, 20.0)}},
        {"32 wide at the last column and row", {at(8, 0, 40.0, 40.0), at(39, 0, 63.9, 40.9), at(39, 16, 63.9, 49.9), at(8, 16, 40.0, 49.0)}},
        {"16 rows reaching over 32 texture rows", {at(0, 0, 1.0, 0.5), at(31, 0, 30.0, 1.25), at(31, 19, 31.0, 48.5), at(0, 19, 2.0, 47.0)}},
        {"u steps passing a texel a pixel partway down", {at(0, 0, 2.0, 1.0), at(31, 0, 28.0, 2.0), at(31, 16, 45.0, 14.0), at(0, 16, 2.5, 13.0)}},
        {"groups of one block on two texture rows and on up to five",
         {at(0, 0, 2.0, 1.0), at(31, 0, 30.0, 1.5), at(31, 16, 31.0, 4.9), at(0, 16, 2.0, 1.0)}},
        {"40 wide, level: the last group's second half alone",
         {at(0, 0, 3.0, 2.5), at(39, 0, 38.0, 2.75), at(39, 16, 39.0, 14.0), at(0, 16, 4.0, 13.5)}},
        {"40 wide, the last group overlapping, v falling", {at(3, 2, 5.0, 30.0), at(42, 2, 40.0, 27.0), at(42, 20, 41.0, 5.0), at(3, 20, 6.0, 9.0)}},
        {"not a rectangle", {at(3, 0, 1.0, 1.0), at(30, 2, 30.0, 1.0), at(30, 15, 30.0, 20.0), at(0, 15, 1.0, 20.0)}},
        {"past the window", {at(40, 10, 1.0, 1.0), at(80, 10, 50.0, 1.0), at(80, 30, 50.0, 30.0), at(40, 30, 1.0, 30.0)}},
    };
    std::vector<uint8_t> texels(64 * 48);
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(1 + (i * 37 + i / 64 * 11) % 251);
    Texture tex(64, 48, texels);
    const ItemSampling was = SetItemPolygonSampling(ItemSampling::Single);
    for (ItemSampling sampling : {ItemSampling::Single, ItemSampling::Shuffle16, ItemSampling::Permute32}) {
        SetItemPolygonSampling(sampling);
        for (const Case& k : cases) {
            Canvas polygon(72, 24), rectangle(72, 24);
            Pane pp{&polygon.window, 1, 2, 70, 22}, rp{&rectangle.window, 1, 2, 70, 22};
            RenderPolygonUnclipped(&pp, k.c, 4, kPolyTexture, 0, &tex.entry, nullptr, nullptr);
            RenderTexturedRectangle(&rp, k.c, &tex.entry);
            EXPECT_EQ(rectangle.Pixels(), polygon.Pixels()) << k.what << ", sampler " << static_cast<int>(sampling);
            EXPECT_TRUE(rectangle.GuardsIntact()) << k.what;
        }
    }
    SetItemPolygonSampling(was);
    Canvas c(72, 24);
    RenderTexturedRectangle(&c.pane, cases[0].c, &tex.entry);
    EXPECT_NE(c.At(2, 1), 0);
    EXPECT_NE(c.At(33, 20), 0);
    EXPECT_EQ(c.At(34, 20), 0);
    EXPECT_EQ(c.At(33, 21), 0);
}

// Sky cells of several widths, magnifications and heights give the same
// pixels with every sampler: steps that divide out to whole numbers (up and
// down), rows whose samples all lie within one window of 32 texels on two
// texture rows and rows that do not, and blocks mixing both.
TEST_F(ItemPolygon, TexturedRectangleCellsDrawTheSameWithEverySampler) {
    struct Case {
        const char* what;
        int32_t count, rows;
        int32_t u0, du, dul, dur;   // 16.16: u at the first pixel, across, down each edge
        int32_t v0, dv, dvl, dvr;
    };
    const Case cases[] = {
        {"40 wide, magnified and level", 40, 40, 0x30000, 0x9000, 0x100, 0x180, 0x20000, 0x40, 0xC000, 0xC000},
        {"40 wide, whole steps", 40, 17, 0x12345, 0x8000, 0x10000, 0x10000, 0x48000, -0x300, 0x8000, 0x8000},
        {"80 wide, magnified and level", 80, 40, 0x51234, 0x4800, -0x200, 0x100, 0x30000, 0x10, 0x5000, 0x5400},
        {"80 wide, falling rows", 80, 33, 0x20000, 0x4000, 0, 0, 0x2F0000, -0x100, -0x6000, -0x6000},
        {"80 wide, too wide a reach for one window", 80, 20, 0x10000, 0x9800, 0x40, 0x40, 0x20000, 0x80, 0x9000, 0x9000},
        {"80 wide, rows reaching three texture rows", 80, 20, 0x10000, 0x3000, 0, 0, 0x20000, 0x600, 0x8000, 0x8000},
        {"47 wide, one block on one window and the next not", 47, 32, 0x8000, 0x9000, 0, 0x4000, 0x10000, 0x200, 0x10000,
         0x10000},
        {"49 wide, whole steps (its reciprocal times 49 falls short of 1)", 49, 12, 0x20000, 0x6000, 0x4000, 0x4000, 0x100000,
         -0x300, 0x10000, 0x10000},
        {"33 wide, whole steps falling", 33, 9, 0x100000, 0xF000, -0x10000, -0x10000, 0x300000, -0x800, -0x20000, -0x20000},
        {"100 wide, reduced", 100, 16, 0x10000, 0xFFFF, 0x8000, 0x8000, 0x80000, 0x400, 0x18000, 0x18000},
        {"64 wide", 64, 23, 0x20000, 0x7000, 0x800, 0x900, 0x100000, -0x200, 0xA000, 0xA000},
        {"56 wide, level: rows on one window written whole, a block's last rows too", 56, 21, 0x48000, 0x8C00, 0x200,
         -0x100, 0x30000, 0x100, 0x2000, 0x2400},
        {"64 wide, the second block's rows reaching past one window", 64, 24, 0x10000, 0x7800, 0, 0x1000, 0x20000,
         0x40, 0x4000, 0x4000},
        {"120 wide, magnified and level: rows written whole past 80 samples", 120, 19, 0x20000, 0x3F00, 0x100, 0x80,
         0x40000, 0x20, 0x3000, 0x3000},
        {"124 wide, rows reaching four texture rows written whole", 124, 18, 0x10000, 0x3C00, 0, 0x100, 0x20000, 0x800,
         0x8000, 0x8000},
        {"72 wide, magnified, v falling across a row", 72, 17, 0x38000, 0x6800, -0x100, 0, 0x80000, -0x180, -0x2000,
         -0x2000},
        {"40 wide, rows reaching four texture rows: the last group's second half alone", 40, 24, 0x30000, 0x8000, 0x100,
         0x200, 0x20000, 0x1C00, 0x8000, 0x8000},
        {"40 wide, the lower rows' steps past a texel (those rows one by one)", 40, 20, 0x10000, 0xF000, 0, 0x4000,
         0x20000, 0x1800, 0x6000, 0x6000},
    };
    constexpr uint32_t kWidth = 160, kHeight = 64;
    std::vector<uint8_t> texels(kWidth * kHeight);
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(1 + (i * 37 + i / kWidth * 11) % 251);
    Texture tex(kWidth, kHeight, texels);
    const ItemSampling was = SetItemPolygonSampling(ItemSampling::Single);
    for (const Case& k : cases) {
        const int32_t x0 = 3, y0 = 2, x1 = x0 + k.count - 1, y1 = y0 + k.rows;
        // The right edge's values lie one step past its last pixel's.
        const int32_t ur = k.u0 + k.count * k.du, vr = k.v0 + k.count * k.dv;
        const ItemVertex c[4] = {V(x0, y0, 0, k.u0, k.v0), V(x1, y0, 0, ur, vr),
                                 V(x1, y1, 0, ur + k.rows * k.dur, vr + k.rows * k.dvr),
                                 V(x0, y1, 0, k.u0 + k.rows * k.dul, k.v0 + k.rows * k.dvl)};
        Canvas single(130, 48);
        SetItemPolygonSampling(ItemSampling::Single);
        RenderTexturedRectangle(&single.pane, c, &tex.entry);
        EXPECT_NE(single.At(x0, y0), 0) << k.what;
        EXPECT_NE(single.At(x1, y1 - 1), 0) << k.what;
        for (ItemSampling wide : {ItemSampling::Shuffle16, ItemSampling::Permute32}) {
            Canvas canvas(130, 48);
            SetItemPolygonSampling(wide);
            RenderTexturedRectangle(&canvas.pane, c, &tex.entry);
            EXPECT_EQ(canvas.Pixels(), single.Pixels()) << k.what << ", sampler " << static_cast<int>(wide);
            EXPECT_TRUE(canvas.GuardsIntact()) << k.what;
        }
        // Some of the rows alone: those rows as the whole rectangle draws
        // them (the rows before stepped over), nothing else.
        const int32_t ranges[][2] = {{0, k.rows / 3}, {k.rows / 2, k.rows}, {1, k.rows - 1}, {17, 40}, {5, 5}, {-3, 99}};
        for (ItemSampling sampling : {ItemSampling::Single, ItemSampling::Shuffle16, ItemSampling::Permute32}) {
            SetItemPolygonSampling(sampling);
            for (const auto& range : ranges) {
                Canvas part(130, 48);
                RenderTexturedRectangleRows(&part.pane, c, &tex.entry, range[0], range[1]);
                for (int32_t y = 0; y < 48; ++y) {
                    const int32_t r = y - y0;
                    const bool drawn = r >= std::max(range[0], 0) && r < std::min(range[1], k.rows);
                    for (int32_t x = 0; x < 130; ++x)
                        ASSERT_EQ(part.At(x, y), drawn ? single.At(x, y) : 0)
                            << k.what << ", rows " << range[0] << " to " << range[1] << ", sampler "
                            << static_cast<int>(sampling) << " at " << x << "," << y;
                }
                EXPECT_TRUE(part.GuardsIntact()) << k.what;
            }
        }
    }
    SetItemPolygonSampling(was);
}

// A span of one pixel whose ends lie 2^31 or more apart in u takes no step:
// its one sample is the left end's texel (here clamped to the first).
TEST_F(ItemPolygon, OnePixelSpanWithFarApartEndsDrawsItsLeftTexel) {
    Texture tex(4, 1, {5, 6, 7, 8});
    Canvas c(4, 4);
    const ItemVertex sliver[3] = {V(1, 0, 0, INT32_MAX, 0), V(1, 0, 0, -1, 0), V(1, 3, 0, 0, 0)};
    RenderPolygonUnclipped(&c.pane, sliver, 3, 0x400, 0, &tex.entry, nullptr, nullptr);
    EXPECT_EQ(c.At(1, 0), 5);
    EXPECT_EQ(c.At(0, 0), 0);
    EXPECT_EQ(c.At(2, 0), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

// ---------------------------------------------------------------- shaded line

// Row k of the table: colour c at level k becomes 10 k + 1 (never 0).
std::vector<uint8_t> LevelTable() {
    std::vector<uint8_t> t(256 * 8);
    for (int k = 0; k < 8; ++k) std::memset(t.data() + 256 * k, 10 * k + 1, 256);
    return t;
}

TEST(ShadedLine, PixelsOfTheSpecifiedShapes) {
    const std::vector<uint8_t> table = LevelTable();
    struct Case {
        ItemVertex a, b;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {V(0, 0), V(0, 5), {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {V(2, 2), V(2, 2), {{2, 2}}},
        {V(0, 0), V(4, 2), {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {V(4, 2), V(0, 0), {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {V(5, 1), V(2, 1), {{5, 1}, {4, 1}, {3, 1}}},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8);
        ItemVertex a = k.a, b = k.b;
        ShadedLine(&c.pane, &a, &b, table.data(), 0);
        int lit = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) lit += c.At(x, y) != 0;
        EXPECT_EQ(lit, static_cast<int>(k.pixels.size()));
        for (auto [x, y] : k.pixels) EXPECT_NE(c.At(x, y), 0) << x << "," << y;
    }
}

TEST(ShadedLine, ShadeIsTruncatedFirstThenRounded) {
    const std::vector<uint8_t> table = LevelTable();
    Canvas c(8, 1);
    ItemVertex a = V(0, 0, 0x18000), b = V(4, 0, 0x18000);
    ShadedLine(&c.pane, &a, &b, table.data(), 0);
    EXPECT_EQ(c.At(0, 0), 11);   // 1.5 truncated
    EXPECT_EQ(c.At(1, 0), 21);   // 1.5 rounded
    EXPECT_EQ(c.At(4, 0), 0);    // the far end of a horizontal line is left out
}

TEST(ShadedLine, ClipsToThePaneAndWritesTheEndsBack) {
    const std::vector<uint8_t> table = LevelTable();
    Canvas c(8, 8);
    Pane pane{&c.window, 2, 2, 20, 20};
    ItemVertex a = V(-6, 5, 0), b = V(30, 5, 6 << 16);
    ShadedLine(&pane, &a, &b, table.data(), 0);
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(c.At(1, 5), 0);
    EXPECT_NE(c.At(2, 5), 0);
    EXPECT_TRUE(c.GuardsIntact());
    // Wholly outside: nothing.
    Canvas d(8, 8);
    ItemVertex e = V(-5, -5), f = V(-1, -9);
    ShadedLine(&d.pane, &e, &f, table.data(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(d.At(x, y), 0);
}

TEST(ItemPolygonMath, TwoThirtyHelpers) {
    EXPECT_EQ(Mul230(1000, 1 << 29), 500);
    EXPECT_EQ(Mul230(3, 1 << 29), 2);   // 1.5 rounds half up
    EXPECT_EQ(Div230(1, 2), 1 << 29);
    EXPECT_EQ(Div230(5, 0), 0);
    EXPECT_EQ(MulDiv8(100, 512, 2), 100);
    EXPECT_EQ(MulDiv8(100, 512, 0), 0);
}

}  // namespace
