// Projected polygons on small buffers: which pixels each walk covers, what
// they hold, and the pools' limits.
#include "engine/render/rprim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/rendersys.h"
#include "engine/render/spans.h"
#include "engine/render/texcache.h"
#include "tests/support/tempdir.h"
#include "tests/unit/engine/spanfix.h"

namespace {

constexpr int W = 16, H = 16;
constexpr uint8_t kGuard = 0xEE;

// A 64 KB-aligned texture page whose texel (u, v) is (u + 16 v) & 255.
struct Page {
    Page() {
        raw = static_cast<uint8_t*>(std::aligned_alloc(65536, 65536 * 2));
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) raw[v * 256 + u] = static_cast<uint8_t>(u + 16 * v);
        slot.texels = raw;
        slot.edge = 256;
    }
    ~Page() { std::free(raw); }
    uint8_t* raw;
    TextureSlot slot;
};

struct Identity {
    Identity() {
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    }
    uint8_t t[256];
};

class RPrim : public ::testing::Test {
protected:
    void SetUp() override {
        saved_haze_ = render_system.haze;
        render_system.haze = nullptr;
        RPrimWireframe = 0;
        buffer_.assign(W * H, kGuard);
        camera_.pixels = buffer_.data();
        camera_.buffer_width = W;
        camera_.buffer_height = H;
        camera_.row_pitch = W;
        camera_.SetWindow(0, 0, W - 1, H - 1);
    }
    void TearDown() override { render_system.haze = saved_haze_; }

    // A polygon over vertices given in whole pixels and whole texels.
    RPrimPolygon Poly(std::vector<std::array<int32_t, 5>> corners, uint8_t mode = kRenderAffine) {
        vertices_.clear();
        for (auto& c : corners) vertices_.push_back(ScreenVertex{c[2] * 256, c[3] * 256, c[0] * 256, c[1] * 256, c[4]});
        RPrimPolygon p;
        p.render_mode = mode;
        p.texture = mode == kRenderFlat ? nullptr : &page_.slot;
        p.colourTable = identity_.t;
        p.count = static_cast<int32_t>(vertices_.size());
        p.vertices = vertices_.data();
        return p;
    }
    uint8_t At(int x, int y) const { return buffer_[y * W + x]; }

    std::vector<uint8_t> buffer_;
    std::vector<ScreenVertex> vertices_;
    RenderCamera camera_;
    Page page_;
    Identity identity_;
    HazeTables* saved_haze_ = nullptr;
};

TEST_F(RPrim, TexturedQuadMapsTexelsToPixelsBelowItsTopLine) {
    // {x, y, u, v, z}, clockwise on screen.
    RPrimPolygon p = Poly({{0, 0, 0, 0, 100}, {16, 0, 16, 0, 100}, {16, 16, 16, 16, 100}, {0, 16, 0, 16, 100}});
    p.Draw(&camera_);
    for (int x = 0; x < W; ++x) EXPECT_EQ(At(x, 0), kGuard) << "the top line y = 0.0 is not covered";
    for (int y = 1; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(At(x, y), static_cast<uint8_t>(x + 16 * y)) << x << "," << y;
    EXPECT_EQ(p.texture, nullptr);
}

// At one depth a perspective polygon maps its texture as the affine one
// does, left side to right, whichever renderer its rows are given to (the
// reciprocals' float rounding may leave a texel one short).
TEST_F(RPrim, PerspectiveQuadAtOneDepthMapsTexelsLeftToRight) {
    for (const int32_t z : {100, 2000}) {
        buffer_.assign(W * H, kGuard);
        RPrimPolygon p = Poly({{0, 0, 0, 0, z}, {16, 0, 16, 0, z}, {16, 16, 16, 16, z}, {0, 16, 0, 16, z}},
                              kRenderPerspective);
        p.Draw(&camera_);
        for (int y = 1; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int texel = At(x, y), u = texel & 15, v = texel >> 4;
                EXPECT_TRUE(u >= x - 1 && u <= x && v >= y - 1 && v <= y)
                    << "texel " << u << "," << v << " at " << x << "," << y << ", depth " << z;
            }
    }
}

TEST_F(RPrim, CoverageRunsFromTheLineBelowTheTopToTheBottomLine) {
    RPrimPolygon p = Poly({{2, 5, 0, 0, 100}, {12, 5, 0, 0, 100}, {12, 9, 0, 0, 100}, {2, 9, 0, 0, 100}}, kRenderFlat);
    camera_.flat_colour = 77;
    p.Draw(&camera_);
    for (int y = 0; y < H; ++y) {
        const bool covered = y >= 6 && y <= 9;
        EXPECT_EQ(At(6, y) == 77, covered) << y;
    }
}

TEST_F(RPrim, ThreePixelSpansWriteLeftMiddleAndRightTexels) {
    // Edges at x = 4.0 and 6.0: the 1/8-pixel biases widen the span to the
    // pixels 3, 4 and 5. The texture runs 0..6 texels across.
    RPrimPolygon p = Poly({{4, 0, 0, 0, 100}, {6, 0, 6, 0, 100}, {6, 4, 6, 0, 100}, {4, 4, 0, 0, 100}});
    p.Draw(&camera_);
    EXPECT_EQ(At(2, 2), kGuard);
    EXPECT_EQ(At(3, 2), 0);   // the left edge's texel
    EXPECT_EQ(At(4, 2), 3);   // the mean of both edges
    EXPECT_EQ(At(5, 2), 6);   // the right edge's texel
    EXPECT_EQ(At(6, 2), kGuard);
}

TEST_F(RPrim, SpansAreHeldToTheClipWindowOnEverySide) {
    camera_.SetWindow(4, 3, 11, 12);
    for (uint8_t flags : {uint8_t{0}, kPolyNotMonotone}) {
        buffer_.assign(W * H, kGuard);
        RPrimPolygon p =
            Poly({{-40, -30, 0, 0, 100}, {60, -30, 100, 0, 100}, {60, 50, 100, 80, 100}, {-40, 50, 0, 80, 100}});
        p.flags = flags;
        p.Draw(&camera_);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= 4 && x <= 11 && y >= 3 && y <= 12;
                EXPECT_EQ(At(x, y) != kGuard, inside) << int(flags) << ": " << x << "," << y;
            }
    }
}

TEST_F(RPrim, SidesBetweenTwoRowsAndSidesEndingOnARowLeaveEachRowToItsOwnSide) {
    // Each side has a short piece between rows 4 and 5, and the left one a
    // piece that ends exactly on row 5: every row takes the x of the side
    // that crosses it (a side's ends widen a row by 1/8 + 1/64 pixel).
    // {x, y} in 1/256 pixels, clockwise on screen.
    const std::vector<std::array<int32_t, 2>> corners = {{512, 256},    {3328, 256},  {3584, 1088}, {2816, 1152},
                                                         {3584, 2560}, {512, 2560}, {1536, 1280}, {512, 1152}};
    struct Row {
        int y, first, end;   // covered pixels first .. end - 1
    };
    const Row rows[] = {{1, 0, 0},  {2, 1, 13}, {3, 1, 13}, {4, 1, 14}, {5, 5, 11}, {6, 5, 11},
                        {7, 4, 12}, {8, 3, 13}, {9, 2, 13}, {10, 1, 14}, {11, 0, 0}};
    for (const uint8_t mode : {kRenderFlat, kRenderAffine, kRenderPerspective}) {
        buffer_.assign(W * H, kGuard);
        RPrimPolygon p = Poly({}, mode);
        for (const auto& c : corners) vertices_.push_back(ScreenVertex{0, 0, c[0], c[1], 100});
        p.count = static_cast<int32_t>(vertices_.size());
        p.vertices = vertices_.data();
        camera_.flat_colour = 77;
        p.Draw(&camera_);
        for (const Row& r : rows)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(At(x, r.y) != kGuard, x >= r.first && x < r.end) << "mode " << int{mode} << ": " << x << ","
                                                                            << r.y;
    }
}

TEST_F(RPrim, HugeAndDegeneratePolygonsStayInsideTheBuffer) {
    const std::vector<std::vector<std::array<int32_t, 5>>> shapes = {
        {{-8000000, -8000000, 0, 0, 1}, {8000000, -8000000, 0, 0, 1}, {0, 8000000, 0, 0, 1}},
        {{5, 5, 0, 0, 0}, {5, 5, 0, 0, 0}, {5, 5, 0, 0, 0}},
        {{1, 1, 0, 0, 100}, {14, 14, 0, 0, 100}, {1, 14, 0, 0, -5}},
    };
    for (uint8_t mode : {kRenderFlat, kRenderAffine, kRenderPerspective})
        for (const auto& s : shapes)
            for (uint8_t flags : {uint8_t{0}, kPolyNotMonotone}) {
                std::vector<uint8_t> big(W * H * 3, kGuard);
                camera_.pixels = big.data() + W * H;
                RPrimPolygon p = Poly(s, mode);
                p.flags = flags;
                p.Draw(&camera_);
                for (int i = 0; i < W * H; ++i) {
                    ASSERT_EQ(big[i], kGuard) << "wrote before the buffer";
                    ASSERT_EQ(big[2 * W * H + i], kGuard) << "wrote past the buffer";
                }
            }
}

TEST_F(RPrim, EdgeTableDrawsBothPartsOfAUShape) {
    // A U: two prongs joined at the bottom; rows 1..9 cross it four times.
    RPrimPolygon p = Poly({{1, 0, 0, 0, 100},
                           {5, 0, 0, 0, 100},
                           {5, 10, 0, 0, 100},
                           {10, 10, 0, 0, 100},
                           {10, 0, 0, 0, 100},
                           {14, 0, 0, 0, 100},
                           {14, 14, 0, 0, 100},
                           {1, 14, 0, 0, 100}},
                          kRenderFlat);
    p.flags = kPolyNotMonotone;
    camera_.flat_colour = 9;
    p.Draw(&camera_);
    EXPECT_EQ(At(2, 5), 9);
    EXPECT_EQ(At(12, 5), 9);
    EXPECT_EQ(At(7, 5), kGuard);
    EXPECT_EQ(At(7, 12), 9);
}

TEST_F(RPrim, MoreThanFourCrossingsOnARowDrawAtMostTwoSpans) {
    // A comb with three prongs: six crossings on the prong rows.
    RPrimPolygon p = Poly({{0, 0, 0, 0, 100},
                           {2, 0, 0, 0, 100},
                           {2, 8, 0, 0, 100},
                           {5, 8, 0, 0, 100},
                           {5, 0, 0, 0, 100},
                           {8, 0, 0, 0, 100},
                           {8, 8, 0, 0, 100},
                           {11, 8, 0, 0, 100},
                           {11, 0, 0, 0, 100},
                           {14, 0, 0, 0, 100},
                           {14, 12, 0, 0, 100},
                           {0, 12, 0, 0, 100}},
                          kRenderFlat);
    p.flags = kPolyNotMonotone;
    camera_.flat_colour = 5;
    p.Draw(&camera_);
    for (int y = 1; y <= 8; ++y) {
        int runs = 0;
        for (int x = 0; x < W; ++x)
            if (At(x, y) == 5 && (x == 0 || At(x - 1, y) != 5)) ++runs;
        EXPECT_LE(runs, 2) << y;
        EXPECT_GE(runs, 1) << y;
    }
    EXPECT_EQ(At(7, 10), 5);
}

TEST_F(RPrim, WireframeDotsMarkEachSpansLeftEnd) {
    RPrimWireframe = 2;
    RPrimPolygon p = Poly({{3, 2, 0, 0, 100}, {12, 2, 0, 0, 100}, {12, 10, 0, 0, 100}, {3, 10, 0, 0, 100}});
    p.Draw(&camera_);
    for (int y = 3; y <= 10; ++y) {
        int dots = 0;
        for (int x = 0; x < W; ++x) dots += At(x, y) == kWireframeColour;
        EXPECT_EQ(dots, 1) << y;
        // The left edge at x = 3.0 starts its span at pixel 2 (the bias).
        EXPECT_EQ(At(2, y), kWireframeColour) << y;
    }
    EXPECT_EQ(At(6, 6), kGuard);
    RPrimWireframe = 0;
}

TEST_F(RPrim, HazeTableFollowsTheDepthByScanLine) {
    TempDir dir;
    dir.write("e.ini", "[Haze]\nNumHazeTables=2\nMaxHazeDistance=1000\n");
    std::array<uint8_t, 256> near{}, far{};
    for (int i = 0; i < 256; ++i) {
        near[i] = static_cast<uint8_t>(i);
        far[i] = 200;
    }
    MdfWriter w;
    AddHazeTables(w, "CM_HAZ__", {near, far});
    ASSERT_TRUE(w.WriteFile("h.mdf"));
    MDF mdf("h.mdf");
    mdf.ReadDirectory();
    HazeTables haze("e.ini", &mdf);
    render_system.haze = &haze;
    // Near at the top, far at the bottom.
    RPrimPolygon p = Poly({{0, 0, 0, 0, 10}, {16, 0, 16, 0, 10}, {16, 16, 16, 16, 990}, {0, 16, 0, 16, 990}});
    p.Draw(&camera_);
    EXPECT_EQ(At(3, 1), static_cast<uint8_t>(3 + 16));
    EXPECT_EQ(At(3, 15), 200);
    EXPECT_EQ(HazeValue(&haze, 0), 0);
    EXPECT_EQ(HazeValue(&haze, 500), 256);
    EXPECT_EQ(HazeValue(&haze, 100000), 511);
    EXPECT_EQ(HazeValue(&haze, -5), 0);
    render_system.haze = nullptr;
}

// Sixteen haze tables over 1000 units, table k painting every colour k + 1,
// in force while the object lives.
struct ColourPerHazeTable {
    ColourPerHazeTable() {
        dir.write("e.ini", "[Haze]\nNumHazeTables=16\nMaxHazeDistance=1000\n");
        std::vector<std::array<uint8_t, 256>> tables(16);
        for (int k = 0; k < 16; ++k) tables[static_cast<size_t>(k)].fill(static_cast<uint8_t>(k + 1));
        MdfWriter w;
        AddHazeTables(w, "CM_HAZ__", tables);
        EXPECT_TRUE(w.WriteFile("h.mdf"));
        mdf = std::make_unique<MDF>("h.mdf");
        mdf->ReadDirectory();
        haze = std::make_unique<HazeTables>("e.ini", mdf.get());
        render_system.haze = haze.get();
    }
    ~ColourPerHazeTable() { render_system.haze = nullptr; }
    ColourPerHazeTable(const ColourPerHazeTable&) = delete;
    ColourPerHazeTable& operator=(const ColourPerHazeTable&) = delete;

    TempDir dir;
    std::unique_ptr<MDF> mdf;
    std::unique_ptr<HazeTables> haze;
};

TEST_F(RPrim, HazeTablesChangeExactlyAtTheirDepths) {
    // Sixteen tables over 1000 units, table k painting every colour k + 1: a
    // polygon at one depth shows the table of depth x 16 / 1000, rounded
    // down, even where that quotient is whole (a reciprocal's product falls
    // just short there) and beyond the farthest table.
    const ColourPerHazeTable haze;
    struct Case {
        int32_t depth;
        uint8_t colour;
    };
    const Case cases[] = {{1, 1},     {62, 1},    {63, 2},    {124, 2},   {125, 3},   {126, 3},  {187, 3},
                          {188, 4},   {250, 5},   {375, 7},   {625, 11},  {875, 15},  {999, 16}, {1000, 16},
                          {100000, 16}, {-40, 1}};
    for (const uint8_t mode : {kRenderFlat, kRenderAffine, kRenderPerspective}) {
        for (const Case& c : cases) {
            buffer_.assign(W * H, kGuard);
            RPrimPolygon p = Poly({{1, 1, 0, 0, c.depth}, {15, 1, 8, 0, c.depth}, {15, 15, 8, 8, c.depth},
                                   {1, 15, 0, 8, c.depth}},
                                  mode);
            p.Draw(&camera_);
            EXPECT_EQ(At(2, 2), c.colour) << "depth " << c.depth << ", mode " << int{mode};
            EXPECT_EQ(At(13, 14), c.colour) << "depth " << c.depth << ", mode " << int{mode};
        }
    }
}

TEST_F(RPrim, RowsBelowTheWindowTopShowTheHazeOfTheWholePolygon) {
    // Sixteen haze tables, table k painting every colour k + 1: each pixel
    // shows the haze table its scan line chose. A window that starts lower
    // only leaves rows out; the rows it keeps are those of the whole draw.
    const ColourPerHazeTable haze;
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int differing = 0;
    for (int n = 0; n < 300; ++n) {
        // A convex polygon of 3 or 4 corners, clockwise on the screen, with
        // corners on and off whole pixels and depths across the haze range.
        const int corners = 3 + static_cast<int>(next(2));
        std::vector<ScreenVertex> ring;
        const double cx = 2 + next(12), cy = 3 + next(10);
        for (int i = 0; i < corners; ++i) {
            const double angle = 6.2831853 * (i + next(60) / 100.0) / corners;
            const double radius = 3 + next(900) / 100.0;
            ScreenVertex v{};
            v.x = static_cast<int32_t>((cx + radius * std::cos(angle)) * 256);
            v.y = static_cast<int32_t>((cy + radius * std::sin(angle)) * 256);
            v.z = 10 + static_cast<int32_t>(next(980));
            ring.push_back(v);
        }
        std::vector<uint8_t> whole;
        for (int top : {0, 1 + static_cast<int>(next(10))}) {
            buffer_.assign(W * H, kGuard);
            camera_.SetWindow(0, top, W - 1, H - 1);
            RPrimPolygon p = Poly({}, kRenderFlat);
            vertices_ = ring;
            p.count = corners;
            p.vertices = vertices_.data();
            p.Draw(&camera_);
            if (top == 0) {
                whole = buffer_;
                continue;
            }
            for (int y = top; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(At(x, y), whole[static_cast<size_t>(y * W + x)])
                        << "polygon " << n << ", window from row " << top << ", pixel " << x << "," << y;
            for (int y = top; y < H; ++y)
                for (int x = 0; x < W; ++x) differing += whole[static_cast<size_t>(y * W + x)] != whole[static_cast<size_t>(top * W + x)];
        }
    }
    EXPECT_GT(differing, 0) << "the haze changes down the polygons";
}

TEST_F(RPrim, DitheredPolygonsDrawWithTheTablesInForce) {
    // Half a texel per pixel across and down: magnified, so dithered.
    const std::vector<std::array<int32_t, 5>> quad = {
        {0, 0, 0, 0, 100}, {16, 0, 8, 0, 100}, {16, 16, 8, 8, 100}, {0, 16, 0, 8, 100}};
    {
        // Each row as the dithered span renderer draws it on its own.
        MarkedDither marked;
        RPrimPolygon p = Poly(quad);
        p.flags = kPolyDithered;
        p.Draw(&camera_);
        for (int y = 1; y < H; ++y) {
            std::vector<uint8_t> row(W, kGuard);
            AffineSpanParams a;
            a.v = y * 0x8000;
            a.texel = TexelAddress(page_.raw, 0, a.v);
            a.du = 0x8000;
            a.count_minus_one = W - 1;
            a.destination = row.data();
            a.colour_table = identity_.t;
            DrawAffineSpanDithered(a);
            ASSERT_EQ(std::vector<uint8_t>(buffer_.begin() + y * W, buffer_.begin() + (y + 1) * W), row) << y;
        }
    }
    // Tables loaded between two polygons hold for the second, in every mode
    // and walk: a polygon's tables are its own, never kept from the last.
    for (uint8_t mode : {kRenderAffine, kRenderPerspective})
        for (uint8_t walk : {uint8_t{0}, kPolyNotMonotone}) {
            auto draw = [&](bool zeroTables) {
                MarkedDither tables(zeroTables);
                buffer_.assign(W * H, kGuard);
                RPrimPolygon p = Poly(quad, mode);
                p.flags = static_cast<uint8_t>(kPolyDithered | walk);
                p.Draw(&camera_);
                return buffer_;
            };
            const std::vector<uint8_t> marked = draw(false), zero = draw(true);
            EXPECT_NE(marked, zero) << int(mode) << "/" << int(walk);
            EXPECT_EQ(draw(false), marked) << int(mode) << "/" << int(walk);
        }
}

// Far polygons covering one row take a short walk of their own: it draws
// the pixels the general walk draws (span ends, texels, haze table) and
// counts the same spans, for one- and two-row shapes, corners on and just off
// the rows' lines, sides under 1/32 pixel high, the top corner anywhere in
// the ring, and spans the window's sides cut.
TEST_F(RPrim, OneRowWalkDrawsWhatTheGeneralWalkDraws) {
    // Sixteen haze tables over 1000 units, table k adding 40 k to the texel,
    // so a pixel shows both its texel and its table.
    TempDir dir;
    dir.write("e.ini", "[Haze]\nNumHazeTables=16\nMaxHazeDistance=1000\n");
    std::vector<std::array<uint8_t, 256>> tables(16);
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 256; ++i)
            tables[static_cast<size_t>(k)][static_cast<size_t>(i)] = static_cast<uint8_t>(i + 40 * k);
    MdfWriter w;
    AddHazeTables(w, "CM_HAZ__", tables);
    ASSERT_TRUE(w.WriteFile("h.mdf"));
    MDF mdf("h.mdf");
    mdf.ReadDirectory();
    HazeTables haze("e.ini", &mdf);

    struct Corner {
        int32_t x, y, u, v, z;   // x, y, u and v in 1/256 pixels and texels
    };
    struct Case {
        const char* name;
        std::vector<Corner> corners;   // clockwise on screen
        bool oneRow;                   // whether the short walk may take it
    };
    const Case cases[] = {
        {"triangle", {{1000, 300, 0, 0, 100}, {3000, 600, 2000, 300, 400}, {500, 620, 100, 900, 700}}, true},
        {"quad",
         {{522, 400, 50, 60, 20}, {2304, 350, 3000, 0, 900}, {2560, 700, 3100, 800, 300}, {768, 650, 0, 700, 600}},
         true},
        {"corner on the row's line",
         {{1000, 300, 0, 0, 100}, {3000, 512, 1500, 100, 500}, {900, 700, 200, 1200, 800}},
         true},
        {"top on the line above",
         {{1200, 256, 0, 0, 50}, {2900, 600, 1700, 500, 650}, {700, 700, 300, 600, 950}},
         true},
        {"bottom on the line below: two rows",
         {{1000, 300, 0, 0, 100}, {3000, 600, 900, 300, 400}, {1500, 768, 300, 900, 700}},
         false},
        {"two rows",
         {{800, 300, 0, 0, 30}, {3500, 420, 2000, 0, 300}, {3000, 900, 2000, 1500, 990}, {600, 880, 0, 1400, 500}},
         false},
        {"flat top",
         {{800, 300, 0, 0, 100}, {3000, 300, 2200, 0, 200}, {2900, 650, 2200, 600, 300}, {900, 700, 0, 600, 400}},
         true},
        {"top last in the ring",
         {{3000, 600, 1000, 500, 200},
          {2000, 720, 700, 800, 300},
          {600, 690, 0, 700, 400},
          {400, 480, 0, 100, 500},
          {1800, 260, 500, 0, 600}},
         true},
        {"a side under 1/32 pixel high",
         {{1000, 300, 0, 0, 100},
          {3000, 508, 900, 200, 200},
          {3100, 514, 950, 250, 300},
          {2000, 700, 400, 800, 400},
          {800, 600, 0, 500, 500}},
         true},
        {"one pixel", {{1500, 400, 300, 300, 100}, {1700, 450, 400, 300, 100}, {1550, 600, 300, 400, 100}}, true},
        {"cut by the window's sides",
         {{-3000, 300, 0, 0, 100}, {8000, 350, 5000, 100, 600}, {7000, 700, 4900, 900, 90}, {-2500, 640, 100, 800, 30}},
         true},
        {"far wider than the buffer",
         {{-800000, 300, 0, 0, 100},
          {900000, 350, 60000, 0, 200},
          {900000, 700, 60000, 900, 300},
          {-800000, 650, 0, 900, 400}},
         true},
    };
    render_system.haze = &haze;
    const MarkedDither dither;
    for (const uint8_t flags : {uint8_t{0}, kPolyDithered}) {
        for (const bool narrow : {false, true}) {
            camera_.SetWindow(narrow ? 3 : 0, 0, narrow ? 9 : W - 1, H - 1);
            for (const Case& c : cases) {
                std::vector<uint8_t> drawn[2];
                uint64_t spans[2], pixels[2];
                for (const bool shortWalk : {false, true}) {
                    buffer_.assign(W * H, kGuard);
                    RPrimPolygon p = Poly({});
                    for (const Corner& k : c.corners) vertices_.push_back(ScreenVertex{k.u, k.v, k.x, k.y, k.z});
                    p.count = static_cast<int32_t>(vertices_.size());
                    p.vertices = vertices_.data();
                    p.flags = flags;
                    RPrimOneRowWalk = shortWalk;
                    const RenderCounts before = render_counts;
                    p.Draw(&camera_);
                    RPrimOneRowWalk = true;
                    drawn[shortWalk] = buffer_;
                    spans[shortWalk] = render_counts.spans - before.spans;
                    pixels[shortWalk] = render_counts.pixels - before.pixels;
                }
                const std::string name =
                    std::string(c.name) + (narrow ? ", narrow window" : "") + (flags ? ", dithered" : "");
                EXPECT_EQ(drawn[1], drawn[0]) << name;
                EXPECT_EQ(spans[1], spans[0]) << name;
                EXPECT_EQ(pixels[1], pixels[0]) << name;
                int rows = 0;
                for (int y = 0; y < H; ++y)
                    rows += std::any_of(drawn[1].begin() + y * W, drawn[1].begin() + (y + 1) * W,
                                        [](uint8_t b) { return b != kGuard; });
                EXPECT_EQ(rows, c.oneRow ? 1 : 2) << name << ": the shape covers the rows it is meant to";
            }
        }
    }
    render_system.haze = nullptr;
}

TEST(VPolyPool, GivesCapacityLessOneRecordsAFrame) {
    VPolyPool pool;
    pool.SetCapacity(4);
    EXPECT_NE(pool.Alloc(1), nullptr);
    EXPECT_NE(pool.Alloc(2), nullptr);
    EXPECT_EQ(pool.Alloc(1), nullptr);
    EXPECT_EQ(pool.used, 3);
    pool.Reset();
    EXPECT_EQ(pool.high_water, 3);
    EXPECT_EQ(pool.used, 0);
}

TEST(VPolyPoolDeathTest, UseBeforeRecordsIsAnAssertion) {
    VPolyPool pool;
    EXPECT_EXIT(pool.Alloc(1), ::testing::ExitedWithCode(255), "RENDERER ASSERTION FAILED: vpolys != NULL\n   Line: [0-9]+\n   File: engine/render/rprim\\.cpp\n");
}

TEST(ScreenVertexPool, AFullPoolRefusesInsteadOfOverrunning) {
    next_vertex = 0;
    EXPECT_NE(TakeScreenVertices(MAX_VERTICES - 2), nullptr);
    EXPECT_EQ(TakeScreenVertices(3), nullptr);
    EXPECT_NE(TakeScreenVertices(2), nullptr);
    EXPECT_EQ(TakeScreenVertices(1), nullptr);
    next_vertex = 0;
}

TEST(RPrimAbort, RecordsForgetTheirSlotsWhenThePoolResets) {
    TempDir dir;
    dir.write("e.ini", "[CTS]\nNum256Buffers=0\nNum128Buffers=0\nNum64Buffers=0\nNum32Buffers=1\n");
    TextureCache& cache = render_system.texture_cache;
    cache.Init("e.ini", nullptr);
    cache.SetFrameNumber(5);
    VPolyPool pool;
    pool.SetCapacity(4);
    // Frame 1: a polygon takes the slot, then the frame aborts: every
    // reference is dropped and the terrain's end of frame resets the pool.
    RPrimPolygon* stale = pool.Alloc(1);
    stale->texture = cache.Acquire(3, "T__3GRAS");
    ASSERT_NE(stale->texture, nullptr);
    cache.ReleaseAll();
    pool.Reset();
    EXPECT_EQ(stale->texture, nullptr);
    // The retry: another polygon holds the slot now.
    TextureSlot* again = cache.Acquire(3, "T__3GRAS");
    TexturePool* tp = cache.PoolOf(again);
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(tp->ref_counts[tp->IndexOf(again)], 1);
    // Drawing the old record gives nothing back.
    RenderCamera camera;
    stale->Draw(&camera);
    EXPECT_EQ(tp->ref_counts[tp->IndexOf(again)], 1);
    // Giving back more than was taken never takes the count below 0.
    cache.Release(again);
    cache.Release(again);
    EXPECT_EQ(tp->ref_counts[tp->IndexOf(again)], 0);
}

}  // namespace

namespace {

RPrimPolygon* g_near = nullptr;
RPrimPolygon* g_far = nullptr;
// Lists the near polygon first, so only the camera's sort can draw it last.
void ListBoth(RenderCamera* c) {
    c->list1.Add(g_near);
    c->list1.Add(g_far);
}

TEST_F(RPrim, PolygonsDrawThroughTheCamerasListsFarFirst) {
    std::vector<ScreenVertex> farV = {{0, 0, 0, 0, 900}, {0, 0, 16 * 256, 0, 900}, {0, 0, 16 * 256, 16 * 256, 900},
                                      {0, 0, 0, 16 * 256, 900}};
    std::vector<ScreenVertex> nearV = {{0, 0, 4 * 256, 4 * 256, 100}, {0, 0, 12 * 256, 4 * 256, 100},
                                       {0, 0, 12 * 256, 12 * 256, 100}, {0, 0, 4 * 256, 12 * 256, 100}};
    uint8_t farTable[256], nearTable[256];
    std::memset(farTable, 1, sizeof farTable);
    std::memset(nearTable, 2, sizeof nearTable);
    RPrimPolygon farP, nearP;
    farP.count = nearP.count = 4;
    farP.vertices = farV.data();
    nearP.vertices = nearV.data();
    farP.colourTable = farTable;
    nearP.colourTable = nearTable;
    farP.depthKey = 90000;
    nearP.depthKey = 10000;
    g_near = &nearP;
    g_far = &farP;
    TRSHeap* saved = render_system.heap;
    render_system.heap = nullptr;
    camera_.AddCallbacks(ListBoth, nullptr);
    camera_.Render();
    render_system.heap = saved;
    EXPECT_EQ(At(8, 8), 2);
    EXPECT_EQ(At(1, 8), 1);
    EXPECT_EQ(At(8, 14), 1);
}

// Whether a float division rounds to nearest here: 1 / 3 toward zero is one
// unit in the last place below the nearest value.
bool RoundsToNearest() {
    volatile float one = 1.0f, three = 3.0f;
    const float third = one / three;
    uint32_t bits;
    std::memcpy(&bits, &third, 4);
    return bits == 0x3EAAAAABu;
}

// Draws nothing; notes how floats round when it is drawn.
class RoundingProbe : public RenderObject {
public:
    explicit RoundingProbe(int32_t key) { depthKey = key; }
    void DrawFrontToBack(RenderCamera*) override { nearest.push_back(RoundsToNearest()); }
    std::vector<bool> nearest;
};

RPrimPolygon* g_polygons[3] = {};
RoundingProbe* g_probes[2] = {};
void ListMixed(RenderCamera* c) {
    for (RPrimPolygon* p : g_polygons) c->list1.Add(p);
    for (RoundingProbe* p : g_probes) c->list1.Add(p);
}

// Polygons drawn one after another keep rounding toward zero set between
// them; every other object, and the caller after the frame, rounds to
// nearest as before, and the polygons still draw.
TEST_F(RPrim, FloatsRoundTowardZeroOnlyWhilePolygonsDraw) {
    ASSERT_TRUE(RoundsToNearest());
    std::vector<ScreenVertex> v = {{0, 0, 0, 0, 500}, {0, 0, 16 * 256, 0, 500}, {0, 0, 16 * 256, 16 * 256, 500},
                                   {0, 0, 0, 16 * 256, 500}};
    uint8_t tables[3][256];
    RPrimPolygon polygons[3];
    const int32_t keys[3] = {90000, 80000, 10000};
    for (int i = 0; i < 3; ++i) {
        std::memset(tables[i], i + 1, sizeof tables[i]);
        polygons[i].count = 4;
        polygons[i].vertices = v.data();
        polygons[i].colourTable = tables[i];
        polygons[i].depthKey = keys[i];
        g_polygons[i] = &polygons[i];
    }
    // Far to near: two polygons, a probe, a polygon, a probe.
    RoundingProbe between(50000), last(5000);
    g_probes[0] = &between;
    g_probes[1] = &last;
    TRSHeap* saved = render_system.heap;
    render_system.heap = nullptr;
    camera_.AddCallbacks(ListMixed, nullptr);
    camera_.Render();
    render_system.heap = saved;
    EXPECT_EQ(between.nearest, std::vector<bool>{true});
    EXPECT_EQ(last.nearest, std::vector<bool>{true});
    EXPECT_TRUE(RoundsToNearest());
    EXPECT_EQ(At(8, 8), 3);   // the nearest polygon, drawn last
    // A polygon drawn outside a camera's loop puts the rounding back too.
    polygons[0].Draw(&camera_);
    EXPECT_TRUE(RoundsToNearest());
}

}  // namespace
