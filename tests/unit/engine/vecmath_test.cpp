#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "engine/math/vecmath.h"

static bool operator==(const FixVector& a, const FixVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static void PrintTo(const FixVector& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

void ExpectRows(const FixMatrix& m, const FixVector (&rows)[3]) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.row[i], rows[i]) << "row " << i;
}

TEST(EngineMatrix, ApplyAndMulVec) {
    for (const FixVector v : {FixVector{kMax, kMin, 1}, FixVector{kMin, kMin, kMin},
                              FixVector{-1, 0, kMax}}) {
        FixVector w = v;
        FixMatApply(&kFixIdentity, &w);
        EXPECT_EQ(w, v);
    }

    const FixMatrix m{{{0x10000, 0x10000, 0}, {0, 0x8000, 0}, {-0x10000, 0, 0x20000}}};
    FixVector v{3, 0x10000, -1};
    FixMatApply(&m, &v);
    EXPECT_EQ(v, (FixVector{0x10003, 0x8000, -5}));

    // One rounding per row: two halves of a unit make 1, not 0 + 0.
    const FixMatrix halves{{{0x8000, 0x8000, 0}, {-0x8000, 0, -0x8000}, {0, 0, 0}}};
    FixVector ones{1, 1, 1};
    FixVector result{9, 9, 9};
    FixMatMulVec(&halves, &result, &ones);
    EXPECT_EQ(result, (FixVector{1, -1, 0}));
    EXPECT_EQ(ones, (FixVector{1, 1, 1}));
    FixMatMulVec(&halves, &ones, &ones);  // in place: rows read the vector as it was
    EXPECT_EQ(ones, (FixVector{1, -1, 0}));
}

TEST(EngineMatrix, DotProducts) {
    const FixVector a{1, 1, -3};
    const FixVector b{0x8000, 0x8000, 0x10000};
    EXPECT_EQ(FixDot(&a, &b), -2);  // (0x10000 - 0x30000) >> 16 from one sum

    // a = (2, 3, a2), b = (4, 5, 2) with p3 = p0 * p1 precomputed: 8 + 15 + 2 * a2;
    // the sign form adds or subtracts b2 whatever a2's size.
    const struct { int32_t a2; Fixed plain, sign; } cases[] = {
        {0x10000, 25 << 16, 25 << 16},
        {3, (23 << 16) + 6, 25 << 16},
        {-7, (23 << 16) - 14, 21 << 16},
        {0, 23 << 16, 23 << 16},
    };
    const WinogradPair b2{0x40000, 0x50000, 0x20000, 0x140000};
    for (const auto& c : cases) {
        const WinogradPair a2{0x20000, 0x30000, c.a2, 0x60000};
        EXPECT_EQ(FixDotWinograd(&a2, &b2), c.plain) << c.a2;
        EXPECT_EQ(FixDotWinogradSign(&a2, &b2), c.sign) << c.a2;
    }
}

TEST(EngineVector, LengthsAndNormalize) {
    const FixVector v{3, 4, 12};
    EXPECT_EQ(FixVecLengthExact(&v), 13);
    EXPECT_EQ(FixLength3(3, -4, -12), 13);
    EXPECT_EQ(FixVecLength(&v), 20);  // the estimate overshoots tiny vectors

    FixVector zero{0, 0, 0};
    EXPECT_EQ(FixVecNormalize(&zero), 0);
    EXPECT_EQ(zero, (FixVector{0, 0, 0}));
    EXPECT_EQ(FixVecNormalizeExact(&zero), 0);
    EXPECT_EQ(zero, (FixVector{0, 0, 0}));

    FixVector exact{0x30000, -0x40000, 0};
    EXPECT_EQ(FixVecNormalizeExact(&exact), 0x50000);
    EXPECT_EQ(exact, (FixVector{0x9999, -0xCCCC, 0}));

    FixVector fast{0x30000, -0x40000, 0};
    const int32_t length = FixVecNormalize(&fast);
    EXPECT_NEAR(length, 0x50000, 0x50000 / 500);
    EXPECT_EQ(fast.x, FixDiv(0x30000, length));
    EXPECT_EQ(fast.y, FixDiv(-0x40000, length));
}

TEST(EngineVector, DivideByZ) {
    const struct { FixVector in, out; } cases[] = {
        {{5, 7, 15}, {5, 7, 0}},
        {{5, 7, -15}, {5, 7, 0}},
        {{5, 7, 0}, {5, 7, 0}},
        {{5, 7, 0x10000}, {5, 7, 0x10000}},
        {{5, 7, -0x10000}, {5, 7, -0x10000}},
        {{0x20000, 0x40000, -0x20000}, {0x10000, 0x20000, -0x20000}},
        {{-0x30000, 1, 16}, {-0x30000000, 4096, 16}},
        {{-0x300000, 0, 16}, {-0x7FFFFFFF, 0, 16}},                   // saturates
        {{0x40000000, -0x40000000, kMin}, {0x8000, -0x8000, kMin}},  // |z| = 2^31
        {{0x40000000, 0, 0x100}, {0x7FFFFFFF, 0, 0x100}},             // saturates
    };
    for (const auto& c : cases) {
        FixVector v = c.in;
        FixVecDivideByZ(&v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(EngineMatrix, AxisRotations) {
    FixMatrix m = kFixIdentity;
    FixMatRotateZ(&m, 0x4000);  // cos 0x4000 is -1, not 0
    ExpectRows(m, {{-1, 0x10000, 0}, {-0x10000, -1, 0}, {0, 0, 0x10000}});
    m = kFixIdentity;
    FixMatRotateX(&m, 0x4000);
    ExpectRows(m, {{0x10000, 0, 0}, {0, -1, 0x10000}, {0, -0x10000, -1}});
    m = kFixIdentity;
    FixMatRotateY(&m, 0x4000);
    ExpectRows(m, {{-1, 0, -0x10000}, {0, 0x10000, 0}, {0x10000, 0, -1}});

    // Each product rounds on its own before the sign is applied: with sin =
    // cos = 46340 every product of 1 rounds to 0, so nothing is left.
    const FixMatrix ones{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
    m = ones;
    FixMatRotateY(&m, 0x2000);
    ExpectRows(m, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}});
    m = ones;
    FixMatRotateX(&m, 0x2000);
    ExpectRows(m, {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}});

    // The rasterizers' copies take the angle first and agree.
    const FixMatrix start{{{0x10000, 0x1234, -0x777}, {-0x3000, 0xF000, 0x22}, {5, -0x8000, 0x10000}}};
    for (const Angle16 a : {Angle16{0}, Angle16{0x1234}, Angle16{0x8000}, Angle16{0xC123}}) {
        FixMatrix first = start, second = start;
        FixMatRotateX(&first, a);
        FixMatRotateX2(a, &second);
        FixMatRotateY(&first, a);
        FixMatRotateY2(a, &second);
        FixMatRotateZ(&first, a);
        FixMatRotateZ2(a, &second);
        ExpectRows(second, first.row);
    }
}

TEST(EngineMatrix, Orthonormalize) {
    FixMatrix m = kFixIdentity;
    FixMatOrthoKeep0(&m);
    ExpectRows(m, kFixIdentity.row);

    // A skewed, stretched frame: row 0 keeps its direction, the others are
    // rebuilt square to it.
    m = FixMatrix{{{0x20000, 0, 0}, {0x8000, 0x10000, 0}, {0x1234, 0x5678, 0x9ABC}}};
    FixMatOrthoKeep0(&m);
    ExpectRows(m, kFixIdentity.row);

    FixMatrix m12{{{0x2000, 0, 0}, {0x800, 0x1000, 0}, {7, 7, 7}}};
    FixMat12Orthonormalize(&m12);
    ExpectRows(m12, {{0x1000, 0, 0}, {0, 0x1000, 0}, {0, 0, 0x1000}});

    // An orthonormal matrix comes back within a unit or two.
    FixMatrix turned = kFixIdentity;
    FixMatRotateZ(&turned, 0x1234);
    FixMatRotateX(&turned, 0x2345);
    FixMatRotateY(&turned, 0xABCD);
    FixMatrix again = turned;
    FixMatOrthoKeep0(&again);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(again.row[i].x, turned.row[i].x, 2) << i;
        EXPECT_NEAR(again.row[i].y, turned.row[i].y, 2) << i;
        EXPECT_NEAR(again.row[i].z, turned.row[i].z, 2) << i;
    }

    // Degenerate rows stay as they are instead of dividing by zero.
    FixMatrix zero{{{0, 0, 0}, {0x10000, 0, 0}, {0, 0x10000, 0}}};
    FixMatOrthoKeep0(&zero);
    ExpectRows(zero, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    FixMatrix zero12{{{0, 0, 0}, {0x1000, 0, 0}, {0, 0, 0}}};
    FixMat12Orthonormalize(&zero12);
    ExpectRows(zero12, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
}

}  // namespace
