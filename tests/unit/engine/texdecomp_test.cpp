/*
 * Tests the decoding of compressed textures one stage at a time and then as a whole. A run-length
 * stream is unpacked into coefficients, an inverse transform turns these into planes, and a table
 * maps each Y, U, V triple to a palette index. A detail skip k gives an image of 256 >> k pixels a
 * side, written with rows 256 bytes apart. Expected images come from the matching writer or are
 * worked out by hand, and bad streams must end the process.
 */
#include "engine/render/texdecomp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/oa/iff/texwriters.h"
#include "engine/render/demotex.h"
#include "engine/render/errors.h"

namespace {

struct RleCase {
    const char* what;
    std::vector<uint8_t> stream;
    size_t capacity;
    int64_t result;               // bytes written, -1 for a bad stream
    std::vector<uint8_t> output;  // the bytes written, when good
};

// The top two bits of an item choose its kind: 00 ends, 01 repeats the next byte, 10 copies
// literals, 11 writes zeros. The low six bits plus one give the length. In runs, low bits of 63
// add an extension byte, placed before the value, so 0x7F, 10, 5 is 64 + 10 = 74 fives.
TEST(RLEUnpackTest, Items) {
    std::vector<uint8_t> seventyFour(74, 5);
    std::vector<uint8_t> long319(319, 9);
    const RleCase cases[] = {
        {"end at once", {0x00, 0x82, 1, 2, 3}, 16, 0, {}},
        {"end item ignores its low bits", {0x3F}, 16, 0, {}},
        {"extended run", {0x7F, 10, 5, 0x00}, 100, 74, seventyFour},
        {"one zero", {0xC0, 0x00}, 16, 1, {0}},
        {"literal of three", {0x82, 7, 8, 9, 0x00}, 16, 3, {7, 8, 9}},
        {"longest run", {0x7F, 255, 9, 0x00}, 400, 319, long319},
        {"mixed", {0x41, 4, 0xC1, 0x80, 6, 0x00}, 16, 5, {4, 4, 0, 0, 6}},
        {"run fills exactly", {0x43, 1, 0x00}, 4, 4, {1, 1, 1, 1}},
        {"run overruns the output", {0x44, 1, 0x00}, 4, -1, {}},
        {"zero run overruns the output", {0xFF, 0, 0x00}, 63, -1, {}},
        {"literal past the stream", {0x83, 1, 2, 3}, 16, -1, {}},
        {"run value missing", {0x41}, 16, -1, {}},
        {"extension byte missing", {0xFF}, 400, -1, {}},
        {"no end item", {0x40, 3}, 16, -1, {}},
        {"empty stream", {}, 16, -1, {}},
    };
    for (const auto& c : cases) {
        // Eight guard bytes follow the capacity, so a write past it is seen without leaving the
        // vector.
        std::vector<uint8_t> out(c.capacity + 8, 0xEE);
        const int64_t n = RLEUnpack(c.stream.data(), c.stream.size(), out.data(), c.capacity);
        EXPECT_EQ(n, c.result) << c.what;
        if (n >= 0) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), c.output) << c.what;
        }
        // Nothing past the capacity is ever touched.
        for (size_t i = c.capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << c.what;
    }
}

TEST(RLEUnpackTest, UnpacksWhatThePackerWrote) {
    std::mt19937 gen(7);
    std::vector<uint8_t> data;
    // Runs of every length around the one-byte and two-byte length forms.
    for (int len : {1, 2, 3, 63, 64, 65, 318, 319, 320, 700})
        for (int v : {0, 1}) data.insert(data.end(), static_cast<size_t>(len), static_cast<uint8_t>(v * 77));
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<uint8_t>(gen()));
    const std::vector<uint8_t> packed = RLEPack(data.data(), data.size());
    // The output has exactly the size of the data, so one byte too many would be refused.
    std::vector<uint8_t> out(data.size());
    ASSERT_EQ(RLEUnpack(packed.data(), packed.size(), out.data(), out.size()), static_cast<int64_t>(data.size()));
    EXPECT_EQ(out, data);
}

TEST(HarrDecodeTest, LoneApproximationSpreadsOverTheImage) {
    const struct {
        int k;
        int n;
    } cases[] = {{0, 256}, {3, 32}, {7, 2}};
    for (const auto& c : cases) {
        std::vector<uint8_t> plane(65536, 0);
        plane[0] = 100;
        // With every detail zero, each level copies its value into four, so the single 100 must
        // reach all 256 >> k rows and columns.
        HarrDecode(plane.data(), c.k);
        for (int r = 0; r < c.n; ++r)
            for (int col = 0; col < c.n; ++col) ASSERT_EQ(plane[r * 256 + col], 100) << c.k << " " << r << "," << col;
    }
}

TEST(HarrDecodeTest, OneLevelInvertsEachBand) {
    // Level 7 (2 x 2): approximation 50, vertical detail 10, horizontal
    // details 3 (top row) and 250 (-6, bottom row).
    std::vector<uint8_t> plane(65536, 0);
    plane[0] = 50;
    plane[256] = 10;
    plane[1] = 3;
    plane[257] = 250;
    HarrDecode(plane.data(), 7);
    // The vertical detail is subtracted for the top row and added for the bottom one: 50 - 10 = 40
    // and 50 + 10 = 60. The horizontal detail does the same for left and right, giving 37 and 43
    // above, 66 and 54 below.
    EXPECT_EQ(plane[0], 40 - 3);
    EXPECT_EQ(plane[1], 40 + 3);
    EXPECT_EQ(plane[256], 60 + 6);
    EXPECT_EQ(plane[257], 60 - 6);
}

class DecompressTest : public ::testing::Test {
protected:
    void SetUp() override {
        error_reporter = ErrorReporter();
        palette = DemoGroundPalette();
        table = BuildYuvToIndexTable(palette.data());
        // The decoder reads its colours from this global table, so it must be filled before any
        // decode.
        std::memcpy(YuvToIndexTable, table.data(), table.size());
    }
    // Decodes at skip k into a sentinel-filled page and checks the image
    // against `want` (n x n, no stride) and the bytes around it.
    void ExpectDecodes(const std::vector<uint8_t>& chunk, int k, const std::vector<uint8_t>& want) {
        std::vector<uint8_t> page(65536, 0xEE);
        TextureDecompress(chunk.data(), chunk.size(), page.data(), k);
        const int n = 256 >> k;
        int wrong = 0;
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) {
                const uint8_t got = page[r * 256 + c];
                if (r < n && c < n)
                    wrong += got != want[r * n + c];
                else
                    ASSERT_EQ(got, 0xEE) << "outside the image at skip " << k << ": " << r << "," << c;
            }
        EXPECT_EQ(wrong, 0) << "skip " << k;
    }
    std::vector<uint8_t> palette;
    std::vector<uint8_t> table;
};

TEST_F(DecompressTest, WriterTexturesDecodePixelForPixelAtEverySkip) {
    std::vector<std::vector<uint8_t>> images;
    for (DemoGround g : kDemoGrounds) images.push_back(DrawDemoTexture(g, 0));
    std::mt19937 gen(11);
    std::vector<uint8_t> noise(65536 * 3);
    for (auto& b : noise) b = static_cast<uint8_t>(gen());
    images.push_back(noise);
    for (const auto& img : images) {
        // The expected images come from the writer, so this shows that reader and writer agree to
        // the pixel. It does not show closeness to the source image, which the next test measures.
        const CompressedTexture t = CompressTexture(img.data(), table.data());
        for (int k = 0; k < 8; ++k) ExpectDecodes(t.chunk, k, t.expected[k]);
    }
}

TEST_F(DecompressTest, SmoothTextureStaysCloseToItsColours) {
    const std::vector<uint8_t> img = DrawDemoTexture(DemoGround::Sand, 2);
    const CompressedTexture t = CompressTexture(img.data(), table.data());
    int same = 0;
    for (int i = 0; i < 65536; ++i) {
        uint8_t y, u, v;
        RgbToYuv(img[3 * i], img[3 * i + 1], img[3 * i + 2], &y, &u, &v);
        // The table index packs six bits of y, six of u and four of v into 16 bits; the largest is
        // 63 * 1024 + 63 * 16 + 15 = 65535.
        same += t.expected[0][i] == table[(y >> 2) * 1024 + (u >> 2) * 16 + (v >> 4)];
    }
    // The compressed form need not give every pixel back, so more than 45875 of the 65536 must
    // match.
    EXPECT_GT(same, 65536 * 7 / 10);
}

TEST_F(DecompressTest, QuadrantPlanesAreExactAtEveryLevel) {
    std::vector<uint8_t> y(65536), u(65536), v(65536);
    // Quadrants that meet differ by even amounts, so averages and half differences are whole
    // numbers: 40 and 80 become 60 with a detail of 20, and nothing is lost to rounding.
    const uint8_t qy[4] = {40, 80, 120, 160}, qu[4] = {128, 128, 128, 128}, qv[4] = {16, 48, 80, 112};
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const int q = (r / 128) * 2 + c / 128;
            y[r * 256 + c] = qy[q];
            u[r * 256 + c] = qu[q];
            v[r * 256 + c] = qv[q];
        }
    const CompressedTexture t = CompressTexturePlanes(y.data(), u.data(), v.data(), table.data());
    for (int k = 0; k < 8; ++k) {
        const int n = 256 >> k;
        std::vector<uint8_t> want(static_cast<size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                // Half the edge separates the quadrants at every size. At skip 7 the image is 2 x
                // 2 and each pixel is one quadrant.
                const int q = (r / (n / 2)) * 2 + c / (n / 2);
                want[r * n + c] = YuvToIndex(qy[q], qu[q], qv[q]);
            }
        EXPECT_EQ(t.expected[k], want) << k;
        ExpectDecodes(t.chunk, k, want);
    }
}

TEST_F(DecompressTest, ShortStreamLeavesZeroCoefficients) {
    // A lone end item is a valid stream of no bytes, and the coefficients it does not supply must
    // count as zero.
    const uint8_t stream[] = {0};
    std::vector<uint8_t> page(65536, 0xEE);
    TextureDecompress(stream, 1, page.data(), 6);
    // Skip 6: a 4 x 4 image, all the colour of (0, 0, 0).
    for (int i : {0, 3, 256, 3 * 256 + 3}) EXPECT_EQ(page[i], YuvToIndex(0, 0, 0));
    // The first byte right of the 4 x 4 image and the first one below it.
    EXPECT_EQ(page[4], 0xEE);
    EXPECT_EQ(page[4 * 256], 0xEE);
}

TEST_F(DecompressTest, BadStreamsEndTheProgram) {
    std::vector<uint8_t> tooLong;
    for (int i = 0; i < 700; ++i) tooLong.insert(tooLong.end(), {0xFF, 255});   // 700 x 319 zeros
    tooLong.push_back(0);
    // 0x85 announces six literal bytes, but only two follow.
    const std::vector<uint8_t> truncated = {0x85, 1, 2};
    std::vector<uint8_t> page(65536);
    EXPECT_EXIT(TextureDecompress(tooLong.data(), tooLong.size(), page.data(), 0, "TG_0GRAS"),
                ::testing::ExitedWithCode(255), "Bad compressed texture TG_0GRAS");
    EXPECT_EXIT(TextureDecompress(truncated.data(), truncated.size(), page.data(), 0),
                ::testing::ExitedWithCode(255), "Bad compressed texture");
    const uint8_t ok[] = {0};
    // A skip of 8 would leave an image of 256 >> 8 = 0 pixels, so 7 is the largest accepted, even
    // when the stream itself is good.
    EXPECT_EXIT(TextureDecompress(ok, 1, page.data(), 8), ::testing::ExitedWithCode(255), "detail skip");
}

}  // namespace
