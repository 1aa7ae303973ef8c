/*
 * Checks how a front line is read from a LINE chunk, which side of it a point lies on and how deep
 * into enemy ground the point is. The fixture builds a small IFF image in memory, opens it and
 * lets FrontLineLoad fill the global gFrontLine, which the side and depth functions then read.
 * Depth needs one more step in between: WorldSize must be set and ComputeFrontLineExtent run after
 * the load. As both globals outlive a test, the fixture clears them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "god/cntrl.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "platform/iffpc.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"

namespace {

struct P {
    int32_t x, y;
};

// A front line through the given points, as the LINE chunk gives it.
std::string LineChunk(P reference, int32_t depthOffset, const std::vector<P>& points) {
    IffData d;
    // The order is fixed: reference point, depth offset, then the points as x, y pairs. The
    // closing pair -1, -1 ends the list, so no test point may use those coordinates.
    d.i32(reference.x).i32(reference.y).i32(depthOffset);
    for (const P& p : points) d.i32(p.x).i32(p.y);
    d.i32(-1).i32(-1);
    return IffWriter().chunk("LINE", d).chunk("END ", std::string()).image();
}

class FrontLineTest : public ::testing::Test {
protected:
    void Load(P reference, int32_t depthOffset, const std::vector<P>& points) {
        const std::string image = LineChunk(reference, depthOffset, points);
        image_.assign(image.begin(), image.end());
        // The form is given a pointer into image_, so the bytes sit in the fixture rather than in
        // a local that would die with this call.
        IffForm f = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "line.iff");
        IffChunk c = iffOpenForm(f);
        FrontLineLoad(&c);
    }
    void TearDown() override {
        gFrontLine = FrontLine{};
        WorldSize = 0;
    }
    std::vector<uint8_t> image_;
};

TEST_F(FrontLineTest, LineWithoutItsEndStopsOnTheReader) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    IffData d;
    d.i32(0).i32(0).i32(0).i32(5).i32(5).i32(9);   // the last point lacks its y and the end
    const std::string image = IffWriter().chunk("LINE", d).chunk("END ", std::string()).image();
    image_.assign(image.begin(), image.end());
    IffForm f = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "line.iff");
    IffChunk c = iffOpenForm(f);
    // Six numbers make the reference point, the offset, the point (5, 5) and a lone x of 9.
    // Reading the missing y runs past the chunk, which must end in the fatal error naming the file
    // instead of a line built from stray bytes.
    EXPECT_FATAL(FrontLineLoad(&c), 101, "line\\.iff");
}

TEST_F(FrontLineTest, SegmentsIntersect) {
    // Each row holds two segments as x0, y0, x1, y1. Shared end points count as meeting, but
    // parallel segments never do here, even when they overlap on one line. The "stops short" row
    // ends at (4, 4), while the lines would cross at (5, 5).
    const struct {
        const char* name;
        int32_t v[8];
        int32_t meets;
    } cases[] = {
        {"crossing", {0, 0, 10, 10, 0, 10, 10, 0}, 1},
        {"ends touch", {0, 0, 5, 5, 5, 5, 10, 0}, 1},
        {"end on the other's middle", {5, 0, 5, 10, 0, 0, 10, 0}, 1},
        {"parallel, boxes apart", {0, 0, 10, 0, 0, 1, 10, 1}, 0},
        {"parallel, boxes overlap", {0, 0, 10, 10, 1, 0, 11, 10}, 0},
        {"collinear and overlapping", {0, 0, 10, 0, 5, 0, 15, 0}, 0},
        {"boxes overlap, lines miss", {0, 0, 10, 10, 6, 0, 10, 3}, 0},
        {"stops short of the crossing", {0, 0, 4, 4, 0, 10, 10, 0}, 0},
        {"boxes only touch", {0, 0, 10, 10, 10, 0, 20, -10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t* v = c.v;
        EXPECT_EQ(SegmentsIntersect(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c.meets);
        // Swapping the two segments must not change the answer.
        EXPECT_EQ(SegmentsIntersect(v[4], v[5], v[6], v[7], v[0], v[1], v[2], v[3]), c.meets);
    }
}

TEST_F(FrontLineTest, SideOfABentLine) {
    // The expected sides fit counting how often the straight path from a point to the reference
    // point meets the line: an odd count is friendly, an even one enemy. From (0, 2000) it meets
    // the first segment once, so friendly. From (0, 5000) it runs through the vertex (2000, 5000)
    // and touches both segments, so enemy. Past either end it meets nothing, so enemy.
    Load({8000, 5000}, 0, {{1000, 0}, {2000, 5000}, {1000, 10000}});
    const struct {
        const char* name;
        FixVector at;
        uint8_t side;
    } cases[] = {
        {"reference side", {9000, 5000, 0}, kFrontLineEnemy},
        {"the reference point", {8000, 5000, 0}, kFrontLineEnemy},
        {"height is ignored", {9000, 5000, -999999}, kFrontLineEnemy},
        {"far side", {0, 2000, 0}, kFrontLineFriendly},
        {"far side, second segment", {0, 8000, 0}, kFrontLineFriendly},
        {"on a segment", {1500, 2500, 0}, kFrontLineFriendly},
        {"through the vertex", {0, 5000, 0}, kFrontLineEnemy},
        {"beyond the last point", {0, 12000, 0}, kFrontLineEnemy},
        {"beyond the first point", {0, -3000, 0}, kFrontLineEnemy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrontLineSide(c.at), c.side);
    }
}

TEST_F(FrontLineTest, NoLineIsEnemyGroundEverywhere) {
    FrontLineReset();
    for (const FixVector at : {FixVector{0, 0, 0}, FixVector{-50000, 70000, 0}, FixVector{123, 456, 789}})
        EXPECT_EQ(FrontLineSide(at), kFrontLineEnemy);
    // A LINE chunk whose first point ends it holds no segment either.
    Load({10, 10}, 0, {});
    // An x0 of -1 marks an unused segment slot.
    for (const FrontLineSegment& s : gFrontLine.segments) EXPECT_EQ(s.x0, -1);
    EXPECT_EQ(FrontLineSide(FixVector{-5, -5, 0}), kFrontLineEnemy);
}

TEST_F(FrontLineTest, LoadingTheLine) {
    Load({8000, 5000}, 33, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(gFrontLine.referenceX, 8000);
    EXPECT_EQ(gFrontLine.referenceY, 5000);
    EXPECT_EQ(gFrontLine.depthOffset, 33);
    EXPECT_EQ(gFrontLine.segments[0].x0, 1);
    EXPECT_EQ(gFrontLine.segments[0].y0, 2);
    EXPECT_EQ(gFrontLine.segments[0].x1, 3);
    EXPECT_EQ(gFrontLine.segments[0].y1, 4);
    // Neighbouring segments share a point: three points give two segments, and the second starts
    // at (3, 4), where the first ends.
    EXPECT_EQ(gFrontLine.segments[1].x0, 3);
    EXPECT_EQ(gFrontLine.segments[1].y1, 6);
    for (int i = 2; i < kFrontLineSegments; ++i) {
        const FrontLineSegment& s = gFrontLine.segments[i];
        EXPECT_TRUE(s.x0 == -1 && s.y0 == -1 && s.x1 == -1 && s.y1 == -1) << i;
    }

    // One point makes no segment.
    Load({0, 0}, 0, {{7, 7}});
    EXPECT_EQ(gFrontLine.segments[0].x0, -1);

    // A line of 25 points keeps its first 20 segments.
    std::vector<P> many;
    // 25 points would make 24 segments. Slot 19, the last one kept, runs from point 19 at x = 1900
    // to point 20 at x = 2000.
    for (int i = 0; i < 25; ++i) many.push_back({100 * i, i});
    Load({0, 0}, 0, many);
    EXPECT_EQ(gFrontLine.segments[19].x0, 1900);
    EXPECT_EQ(gFrontLine.segments[19].x1, 2000);
}

TEST_F(FrontLineTest, ExtentCountsOnlyEnemyCorners) {
    // A line along x = 10000 between y = 5000 and 15000; the reference point
    // lies east of it. The western corners are friendly and farther away.
    Load({15000, 10000}, 20, {{10000, 5000}, {10000, 15000}});
    WorldSize = 20000;
    ComputeFrontLineExtent();
    // The eastern corners lie 5000 and 10000 away from the reference point along the two axes, and
    // 10000 + 5000 / 2 = 12500. The western ones would give 15000 + 10000 / 2 = 20000 and must be
    // left out.
    EXPECT_EQ(gFrontLine.extent, 12500);

    FrontLineReset();
    ComputeFrontLineExtent();   // every corner is enemy ground
    // Now the western corners count too: 20000 is their distance from the reference point loaded
    // above.
    EXPECT_EQ(gFrontLine.extent, 20000);
}

TEST_F(FrontLineTest, DepthFromTheReferencePoint) {
    Load({15000, 10000}, 20, {{10000, 5000}, {10000, 15000}});
    WorldSize = 20000;
    ComputeFrontLineExtent();
    // Depth falls from 127 at the reference point to the offset, here 20, at the extent of 12500,
    // and goes on falling beyond it. At 6250 the drop is 107 * 6250 / 12500 = 53.5, taken as 53,
    // which leaves 74. At 25000 it is 214, which leaves -87.
    const struct {
        const char* name;
        FixVector at;
        int32_t depth;
    } cases[] = {
        {"at the reference point", {15000, 10000, 0}, 127},
        {"half the extent", {21250, 10000, 0}, 74},
        {"at the extent", {20000, 0, 0}, 20},
        {"beyond the extent", {40000, 10000, 0}, -87},
        {"height is ignored", {15000, 10000, 5000000}, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrontLineDepth(c.at), c.depth);
    }

    // The distance estimate of (3, 4) is 6: the depth reaches the offset there.
    gFrontLine.referenceX = 0;
    gFrontLine.referenceY = 0;
    gFrontLine.extent = 6;
    gFrontLine.depthOffset = 0;
    EXPECT_EQ(FrontLineDepth(FixVector{3, 4, 0}), 0);
    // An offset above 127 shifts a negative product arithmetically.
    gFrontLine.depthOffset = 200;
    // The drop is (127 - 200) * 3 / 6 = -36.5. Rounded down, as an arithmetic shift does, it is
    // -37 and the depth 164; rounding towards zero would give 163.
    EXPECT_EQ(FrontLineDepth(FixVector{3, 0, 0}), 164);
    // Extent 0: 127 everywhere.
    gFrontLine.extent = 0;
    EXPECT_EQ(FrontLineDepth(FixVector{-90000, 12345, 0}), 127);
}

}  // namespace
