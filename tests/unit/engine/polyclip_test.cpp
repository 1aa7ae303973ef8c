// Clipping homogeneous polygons against a box.
#include "engine/render/polyclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

TEST(PolyClip, EachPlaneEmptiesWhatLiesWhollyBeyondItAndCutsWhatStraddlesIt) {
    struct Case {
        const char* plane;
        double beyond[3];  // a point beyond the plane only
    };
    const Case cases[] = {{"xmin", {-30, 0, 50}}, {"xmax", {30, 0, 50}},  {"ymin", {0, -30, 50}},
                          {"ymax", {0, 30, 50}},  {"zmin", {0, 0, -20}},  {"zmax", {0, 0, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        const double* b = c.beyond;
        PolyVertPolygon away = Triangle(V(b[0], b[1], b[2]), V(b[0] * 1.5, b[1] * 1.5, b[2] * 1.5),
                                        V(b[0] * 2, b[1] * 2, b[2] * 2 + 1), 0xF);
        if (c.plane[0] == 'z') away.v[2][kPiSz] = b[2] * 1.1;
        EXPECT_EQ(PolyClipToBox(&away, &kBox), 0);
        EXPECT_EQ(away.count, 0);
        // Two corners inside, one beyond: a quad, every corner inside the box.
        PolyVertPolygon cut = Triangle(V(1, 1, 50), V(b[0], b[1], b[2]), V(-1, 2, 60), 0xF);
        ASSERT_EQ(PolyClipToBox(&cut, &kBox), 1);
        ASSERT_EQ(cut.count, 4);
        for (int i = 0; i < cut.count; ++i) {
            const PolyVert& v = cut.v[i];
            EXPECT_TRUE(v[kPiSx] >= -10 && v[kPiSx] <= 10 && v[kPiSy] >= -10 && v[kPiSy] <= 10 &&
                        v[kPiSz] >= 1 && v[kPiSz] <= 100)
                << "corner " << i << " at " << v[kPiSx] << ", " << v[kPiSy] << ", " << v[kPiSz];
        }
    }
}

TEST(PolyClip, TexturedPolygonsCarryTheirComponentsLikeAnyOtherMask) {
    // A textured mask (position, depth, w, texture u and v)
    // against the same mask plus one more component: the shared components
    // come out the same, and u and v stay the linear functions of the
    // position they started as.
    const int32_t textured = kPvSx | kPvSy | kPvSz | kPvSw | kPvU | kPvV;
    auto corner = [](double x, double y, double z) {
        PolyVert v = V(x, y, z, 2 * x + 3);
        v[kPiV] = y - z / 4;
        v[kPiR] = 7;
        return v;
    };
    // Beyond five planes of the box at once.
    const PolyVertPolygon start = Triangle(corner(-25, -4, 0), corner(30, -20, 150), corner(2, 40, 60), textured);
    PolyVertPolygon a = start, b = start;
    b.mask = textured | kPvR;
    ASSERT_EQ(PolyClipToBox(&a, &kBox), 1);
    ASSERT_EQ(PolyClipToBox(&b, &kBox), 1);
    ASSERT_EQ(a.count, b.count);
    ASSERT_GE(a.count, 5);
    EXPECT_EQ(a.mask, textured);
    for (int i = 0; i < a.count; ++i) {
        SCOPED_TRACE(i);
        for (int c : {kPiSx, kPiSy, kPiSz, kPiSw, kPiU, kPiV}) EXPECT_EQ(a.v[i][c], b.v[i][c]) << "component " << c;
        const PolyVert& v = a.v[i];
        EXPECT_NEAR(v[kPiU], 2 * v[kPiSx] + 3, 1e-9);
        EXPECT_NEAR(v[kPiV], v[kPiSy] - v[kPiSz] / 4, 1e-9);
        EXPECT_EQ(v[kPiR], 0.0) << "not carried";
    }
}

TEST(PolyClipDeathTest, MoreThanTenVerticesEndTheProgram) {
    PolyVertPolygon p{};
    p.count = 11;
    EXPECT_EXIT(PolyClipToBox(&p, &kBox), ::testing::ExitedWithCode(1),
                "PolyClipToBox\\(\\): too many vertices: 11 \\(max=16-6\\)");
}

// One pass of a polygon whose corners lie in turn inside and beyond x <= 10:
// 73 corners (37 inside, 72 crossing edges) come back as 109, all a polygon
// holds; 74 could come back as 111, so the pass refuses them.
TEST(PolyClipDeathTest, OnePassTakesSeventyThreeVerticesAndNoMore) {
    auto zigzag = [](int32_t n) {
        PolyVertPolygon p{};
        p.count = n;
        p.mask = kPvSx | kPvSy | kPvSz | kPvSw;
        for (int32_t i = 0; i < n; ++i) p.v[i] = V(i % 2 ? 20 : 0, i, 5);
        return p;
    };
    const PolyVertPolygon in = zigzag(73);
    PolyVertPolygon out{};
    ClipToPlane(&in, &out, 0, 1, 10);
    ASSERT_EQ(out.count, 109);
    EXPECT_EQ(out.v[0][kPiSx], 0);
    EXPECT_EQ(out.v[1][kPiSx], 10);
    EXPECT_EQ(out.v[107][kPiSx], 10);
    EXPECT_EQ(out.v[108][kPiSx], 0);
    // Refused on the count alone, even wholly inside.
    PolyVertPolygon more = zigzag(74);
    for (int32_t i = 0; i < more.count; ++i) more.v[i][kPiSx] = 0;
    EXPECT_EXIT(ClipToPlane(&more, &out, 0, 1, 10), ::testing::ExitedWithCode(1),
                "ClipToPlane\\(\\): too many vertices: 74 \\(max=73\\)");
}

}  // namespace

namespace {

// The textured form against the full form with the textured mask, on
// polygons of 3 to 10 corners around a box, some corners on its planes,
// some with w other than 1: the same result, count and value for value.
TEST(PolyClip, TexturedFormClipsExactlyAsTheFullFormWithItsMask) {
    const int32_t textured = kPvSx | kPvSy | kPvSz | kPvSw | kPvU | kPvV;
    const ClipBox boxes[] = {kBox, {-160.2, 160.2, -120, 120, -2147483647.0, 2147483647.0},
                             {-2147483647.0, 2147483647.0, -2147483647.0, 2147483647.0, 1, 4096}};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int results[3] = {};
    for (const ClipBox& box : boxes) {
        const double span[3] = {box.xmax > 1e6 ? 3e9 : 3 * box.xmax, box.ymax > 1e6 ? 3e9 : 3 * box.ymax,
                                box.zmax > 1e6 ? 300 : 2 * box.zmax};
        for (int n = 0; n < 3000; ++n) {
            PolyVertPolygon full{};
            TexturedPolygon part{};
            full.count = part.count = 3 + static_cast<int32_t>(next() % 8);
            full.mask = textured;
            for (int32_t i = 0; i < full.count; ++i) {
                PolyVert& v = full.v[i];
                for (int c = 0; c < 3; ++c) v[c] = (static_cast<double>(next() % 2001) / 1000.0 - 1.0) * span[c];
                // Some corners exactly on a plane of the box, some with a w of their own.
                if (next() % 5 == 0) v[kPiSx] = (next() & 1) ? box.xmax : box.xmin;
                if (next() % 5 == 0) v[kPiSz] = (next() & 1) ? box.zmax : box.zmin;
                v[kPiSw] = next() % 3 == 0 ? 0.5 + static_cast<double>(next() % 100) / 25.0 : 1.0;
                v[kPiU] = static_cast<double>(next() % 65536);
                v[kPiV] = -static_cast<double>(next() % 65536);
                for (int c = 0; c < 4; ++c) part.v[i][c] = v[c];
                part.v[i][kTiU] = v[kPiU];
                part.v[i][kTiV] = v[kPiV];
            }
            // The forms that leave the result where the last pass put it,
            // one of them given the vertices' outcodes.
            TexturedPolygon either = part, coded = part, spare{}, coded_spare{};
            uint32_t every = 0x3F, any = 0;
            for (int32_t i = 0; i < part.count; ++i) {
                const TexturedVert& v = part.v[i];
                const double w = v[kPiSw];
                const uint32_t code = (v[kPiSx] < box.xmin * w ? 1u : 0u) | (v[kPiSy] < box.ymin * w ? 2u : 0u) |
                                      (v[kPiSx] > box.xmax * w ? 4u : 0u) | (v[kPiSy] > box.ymax * w ? 8u : 0u) |
                                      (v[kPiSz] < box.zmin * w ? 16u : 0u) | (v[kPiSz] > box.zmax * w ? 32u : 0u);
                every &= code;
                any |= code;
            }
            const int32_t a = PolyClipToBox(&full, &box);
            const int32_t b = PolyClipToBox(&part, &box);
            ASSERT_EQ(a, b) << "polygon " << n;
            ++results[a];
            ASSERT_EQ(full.count, part.count) << "polygon " << n;
            for (int32_t i = 0; i < full.count; ++i) {
                for (int c = 0; c < 4; ++c) ASSERT_EQ(full.v[i][c], part.v[i][c]) << "polygon " << n << " corner " << i;
                ASSERT_EQ(full.v[i][kPiU], part.v[i][kTiU]) << "polygon " << n << " corner " << i;
                ASSERT_EQ(full.v[i][kPiV], part.v[i][kTiV]) << "polygon " << n << " corner " << i;
            }
            const TexturedPolygon* e = PolyClipToBox(&either, &spare, &box);
            const TexturedPolygon* k = PolyClipToBox(&coded, &coded_spare, &box, every, any);
            ASSERT_TRUE(e == &either || e == &spare);
            ASSERT_TRUE(k == &coded || k == &coded_spare);
            if (a != 1) {
                ASSERT_TRUE(e == &either && k == &coded) << "polygon " << n;
            }
            for (const TexturedPolygon* r : {e, k}) {
                ASSERT_EQ(r->count, part.count) << "polygon " << n;
                for (int32_t i = 0; i < part.count; ++i)
                    for (int c = 0; c < 6; ++c) ASSERT_EQ(r->v[i].c[c], part.v[i].c[c]) << "polygon " << n << " corner " << i;
            }
        }
    }
    // Every outcome was met: emptied, clipped, untouched.
    for (int r : results) EXPECT_GT(r, 0);
}

}  // namespace

namespace {

// The box clip written out plainly: a vertex is inside a plane when
// sign x v[axis] - sw x bound <= 0; each pass walks the edges (previous
// vertex P, vertex Q), adds the crossing P + (Q - P) x eP / (eP - eQ) where
// exactly one end is inside and Q where Q is inside, the planes taken in
// the order xmin, xmax, ymin, ymax, zmin, zmax and only those some vertex
// lies beyond. No limit on the vertices.
using RefPolygon = std::vector<std::array<double, 16>>;

int RefClip(RefPolygon& poly, const ClipBox& b) {
    const double bounds[6] = {-b.xmin, b.xmax, -b.ymin, b.ymax, -b.zmin, b.zmax};
    auto e = [&](const std::array<double, 16>& v, int k) {
        return ((k & 1) ? 1.0 : -1.0) * v[static_cast<size_t>(k / 2)] - v[kPiSw] * bounds[k];
    };
    bool any = false;
    for (int k = 0; k < 6; ++k) {
        int beyond = 0;
        for (const auto& v : poly) beyond += e(v, k) > 0;
        if (beyond == static_cast<int>(poly.size())) {
            poly.clear();
            return 0;
        }
        any = any || beyond > 0;
    }
    if (!any) return 2;
    for (int k = 0; k < 6; ++k) {
        int beyond = 0;
        for (const auto& v : poly) beyond += e(v, k) > 0;
        if (!beyond) continue;
        RefPolygon out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto& p = poly[(i + poly.size() - 1) % poly.size()];
            const auto& q = poly[i];
            const double ep = e(p, k), eq = e(q, k);
            if ((ep <= 0) != (eq <= 0)) {
                std::array<double, 16> w{};
                for (size_t c = 0; c < 16; ++c) w[c] = p[c] + (q[c] - p[c]) * (ep / (ep - eq));
                out.push_back(w);
            }
            if (eq <= 0) out.push_back(q);
        }
        poly = out;
        if (poly.empty()) return 0;
    }
    return 1;
}

TEST(PolyClip, PolygonsThatAreNotConvexComeBackWhole) {
    // Spiky polygons of up to ten corners, tips far beyond the box on every
    // side and hollows inside it: a pass can add a vertex at every crossing,
    // so the result may hold far more than sixteen.
    const int32_t mask = 0xFFFF;
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int most = 0, beyondSixteen = 0;
    for (int n = 0; n < 20000; ++n) {
        PolyVertPolygon p{};
        p.count = 3 + static_cast<int32_t>(next(8));
        p.mask = mask;
        RefPolygon ref;
        for (int32_t i = 0; i < p.count; ++i) {
            const double angle = 6.2831853 * (i + next(50) / 100.0) / p.count;
            const double radius = (i & 1) ? 2 + next(300) / 100.0 : next(90) / 100.0;
            std::array<double, 16> v{};
            v[kPiSx] = 10 * radius * std::cos(angle);
            v[kPiSy] = 10 * radius * std::sin(angle);
            v[kPiSz] = 50 + 60 * radius * std::sin(3 * angle);
            v[kPiSw] = 1;
            for (size_t c = 4; c < 16; ++c) v[c] = static_cast<double>(next(1000));
            for (int c = 0; c < 16; ++c) p.v[i][c] = v[static_cast<size_t>(c)];
            ref.push_back(v);
        }
        const int expected = RefClip(ref, kBox);
        ASSERT_EQ(PolyClipToBox(&p, &kBox), expected) << "polygon " << n;
        ASSERT_EQ(p.count, static_cast<int32_t>(ref.size())) << "polygon " << n;
        for (int32_t i = 0; i < p.count; ++i)
            for (int c = 0; c < 16; ++c)
                ASSERT_EQ(p.v[i][c], ref[static_cast<size_t>(i)][static_cast<size_t>(c)])
                    << "polygon " << n << " vertex " << i << " component " << c;
        most = std::max(most, p.count);
        beyondSixteen += p.count > 16;
    }
    EXPECT_GT(beyondSixteen, 0) << "the largest result held " << most;
}

}  // namespace

namespace {

// The depth split against the two single passes it stands for: the zmax
// pass of a box with zmax at the plane for the nearer part, the zmin pass
// of one with zmin there for the farther part, on polygons of 3 to 10
// corners about the plane, some corners on it, some with w other than 1:
// the same counts and the same bits.
TEST(PolyClip, DepthSplitGivesBothPassesResults) {
    constexpr double kFull = 2147483647.0;
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int split = 0, one_sided = 0, on_plane = 0;
    for (const double bound : {4096.0, 1.0, 37.5}) {
        const ClipBox nearer_box{-kFull, kFull, -kFull, kFull, -kFull, bound};
        const ClipBox farther_box{-kFull, kFull, -kFull, kFull, bound, kFull};
        for (int n = 0; n < 3000; ++n) {
            TexturedPolygon p{};
            p.count = 3 + static_cast<int32_t>(next() % 8);
            bool touches = false;
            for (int32_t i = 0; i < p.count; ++i) {
                TexturedVert& v = p.v[i];
                v[kPiSx] = static_cast<double>(next() % 200001) - 100000.0;
                v[kPiSy] = static_cast<double>(next() % 200001) - 100000.0;
                v[kPiSw] = next() % 4 == 0 ? 0.25 + static_cast<double>(next() % 100) / 20.0 : 1.0;
                v[kPiSz] = bound * v[kPiSw] * (static_cast<double>(next() % 2001) / 1000.0);
                if (next() % 6 == 0) {
                    v[kPiSz] = bound * v[kPiSw];
                    touches = true;
                }
                v[kTiU] = static_cast<double>(next() % 65536);
                v[kTiV] = -static_cast<double>(next() % 65536);
            }
            TexturedPolygon a = p, b = p, a_spare{}, b_spare{}, nearer{}, farther{};
            const TexturedPolygon* want_near = PolyClipToBox(&a, &a_spare, &nearer_box, 0, 0x20);
            const TexturedPolygon* want_far = PolyClipToBox(&b, &b_spare, &farther_box, 0, 0x10);
            const TexturedPolygon before = p;
            PolySplitAtDepth(&p, &nearer, &farther, bound);
            ASSERT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "polygon " << n << ": the input changed";
            const std::pair<const TexturedPolygon*, const TexturedPolygon*> parts[2] = {{want_near, &nearer},
                                                                                         {want_far, &farther}};
            for (const auto& [want, got] : parts) {
                ASSERT_EQ(got->count, want->count) << "polygon " << n;
                ASSERT_EQ(std::memcmp(got->v, want->v, sizeof(TexturedVert) * static_cast<size_t>(got->count)), 0)
                    << "polygon " << n;
            }
            if (nearer.count > 0 && farther.count > 0) ++split;
            if (nearer.count == 0 || farther.count == 0) ++one_sided;
            if (touches) ++on_plane;
        }
    }
    EXPECT_GT(split, 0);
    EXPECT_GT(one_sided, 0);
    EXPECT_GT(on_plane, 0);
}

// A square across the plane and a triangle with a corner on it, by hand.
TEST(PolyClip, DepthSplitCutsAtThePlaneAndSharesCornersOnIt) {
    auto vert = [](double x, double z, double u) {
        TexturedVert v{};
        v[kPiSx] = x;
        v[kPiSz] = z;
        v[kPiSw] = 1;
        v[kTiU] = u;
        return v;
    };
    TexturedPolygon square{};
    square.count = 4;
    square.v[0] = vert(0, 10, 0);
    square.v[1] = vert(0, 30, 256);
    square.v[2] = vert(8, 30, 512);
    square.v[3] = vert(8, 10, 768);
    TexturedPolygon nearer{}, farther{};
    PolySplitAtDepth(&square, &nearer, &farther, 20);
    ASSERT_EQ(nearer.count, 4);
    ASSERT_EQ(farther.count, 4);
    // Nearer: corner 0, edge 0-1's crossing, edge 2-3's crossing, corner 3.
    const double want_near[4][3] = {{0, 10, 0}, {0, 20, 128}, {8, 20, 640}, {8, 10, 768}};
    // Farther: edge 0-1's crossing, corners 1 and 2, edge 2-3's crossing.
    const double want_far[4][3] = {{0, 20, 128}, {0, 30, 256}, {8, 30, 512}, {8, 20, 640}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(nearer.v[i][kPiSx], want_near[i][0]) << i;
        EXPECT_EQ(nearer.v[i][kPiSz], want_near[i][1]) << i;
        EXPECT_EQ(nearer.v[i][kTiU], want_near[i][2]) << i;
        EXPECT_EQ(farther.v[i][kPiSx], want_far[i][0]) << i;
        EXPECT_EQ(farther.v[i][kPiSz], want_far[i][1]) << i;
        EXPECT_EQ(farther.v[i][kTiU], want_far[i][2]) << i;
    }

    TexturedPolygon touching{};
    touching.count = 3;
    touching.v[0] = vert(0, 20, 0);
    touching.v[1] = vert(4, 40, 256);
    touching.v[2] = vert(8, 30, 512);
    PolySplitAtDepth(&touching, &nearer, &farther, 20);
    // The corner on the plane is in both: the farther part is the whole
    // triangle, the nearer one that corner three times over (its two edges'
    // crossings and itself), as the single pass leaves it.
    ASSERT_EQ(farther.count, 3);
    EXPECT_EQ(std::memcmp(farther.v, touching.v, sizeof(TexturedVert) * 3), 0);
    ASSERT_EQ(nearer.count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(nearer.v[i][kPiSx], 0) << i;
        EXPECT_EQ(nearer.v[i][kPiSz], 20) << i;
        EXPECT_EQ(nearer.v[i][kTiU], 0) << i;
    }
}

}  // namespace
