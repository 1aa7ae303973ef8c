// Clipping homogeneous polygons against a box.
#include "engine/render/polyclip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PolyVert V(double sx, double sy, double sz, double u = 0) {
    PolyVert v{};
    v[kPiSx] = sx;
    v[kPiSy] = sy;
    v[kPiSz] = sz;
    v[kPiSw] = 1;
    v[kPiU] = u;
    v[kPiNz] = 42;   // carried only when the mask says so
    return v;
}

PolyVertPolygon Triangle(PolyVert a, PolyVert b, PolyVert c, int32_t mask) {
    PolyVertPolygon p{};
    p.count = 3;
    p.mask = mask;
    p.v[0] = a;
    p.v[1] = b;
    p.v[2] = c;
    return p;
}

constexpr ClipBox kBox{-10, 10, -10, 10, 1, 100};

TEST(PolyClip, InsideIsUntouchedEvenWithoutAMask) {
    PolyVertPolygon p = Triangle(V(0, 0, 5), V(5, 0, 5), V(0, 5, 5), 0);
    const PolyVertPolygon before = p;
    EXPECT_EQ(PolyClipToBox(&p, &kBox), 2);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(PolyClip, WhollyBeyondOnePlaneIsEmpty) {
    PolyVertPolygon p = Triangle(V(11, 0, 5), V(20, 0, 5), V(15, 500, 5), 0xF);
    EXPECT_EQ(PolyClipToBox(&p, &kBox), 0);
    EXPECT_EQ(p.count, 0);
}

TEST(PolyClip, OneCornerBeyondZmaxMakesAQuadWithInterpolatedMaskedValues) {
    const int32_t mask = kPvSx | kPvSy | kPvSz | kPvSw | kPvU;
    PolyVertPolygon p = Triangle(V(0, 0, 50, 0), V(4, 0, 50, 10), V(0, 4, 150, 20), mask);
    ASSERT_EQ(PolyClipToBox(&p, &kBox), 1);
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(p.mask, mask);
    int onPlane = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(p.v[i][kPiSz], 100.0);
        if (p.v[i][kPiSz] == 100.0) {
            ++onPlane;
            EXPECT_EQ(p.v[i][kPiNz], 0.0) << "unmasked components are not carried";
        }
    }
    EXPECT_EQ(onPlane, 2);
    // On the edge from (4, 0, 50, u 10) to (0, 4, 150, u 20) the plane lies half way.
    bool found = false;
    for (int i = 0; i < 4; ++i)
        if (p.v[i][kPiSx] == 2.0 && p.v[i][kPiSy] == 2.0) {
            found = true;
            EXPECT_EQ(p.v[i][kPiU], 15.0);
        }
    EXPECT_TRUE(found);
}

TEST(PolyClip, AVertexOnAPlaneCountsAsInside) {
    PolyVertPolygon p = Triangle(V(10, 0, 5), V(0, 0, 5), V(0, 5, 5), 0xF);
    EXPECT_EQ(PolyClipToBox(&p, &kBox), 2);
    PolyVertPolygon out{};
    ClipToPlane(&p, &out, 0, 1, 10);
    EXPECT_EQ(out.count, 3);
}

TEST(PolyClip, ClipsAgainstTheWScaledBox) {
    // With w = 2 the box is twice as wide in sx.
    PolyVertPolygon p = Triangle(V(15, 0, 5), V(0, 0, 5), V(0, 5, 5), 0xF);
    for (int i = 0; i < 3; ++i) p.v[i][kPiSw] = 2;
    EXPECT_EQ(PolyClipToBox(&p, &kBox), 2);
}

TEST(PolyClipDeathTest, MoreThanTenVerticesEndTheProgram) {
    PolyVertPolygon p{};
    p.count = 11;
    EXPECT_EXIT(PolyClipToBox(&p, &kBox), ::testing::ExitedWithCode(1),
                "PolyClipToBox\\(\\): too many vertices: 11 \\(max=16-6\\)");
}

}  // namespace
