#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/fixmath.h"

namespace {

constexpr int32_t kSat = 0x7FFFFFFF;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(TrigTables, MatchDefiningFormulas) {
    const long double pi = std::acos(-1.0L);
    // Apart from the exact values at both ends, no entry's true value lies
    // within 1e-6 of an integer, so this margin only absorbs the rounding of
    // long double at the ends (sin(pi/2) = 1, asin(1) = pi/2, atan(1) = pi/4).
    const auto floorOf = [](long double v) { return static_cast<int64_t>(std::floor(v + 1e-7L)); };
    for (int k = 0; k < kTrigTableSize; ++k) {
        const long double sine = 65536.0L * std::sin(k * pi / 4096.0L);
        const long double asine = std::asin(k / 2048.0L) * 32768.0L / pi;
        const long double atang = std::atan(k / 2048.0L) * 32768.0L / pi;
        ASSERT_EQ(SineTable[k], floorOf(sine) & 0xFFFF) << k;
        ASSERT_EQ(ArcSineTable[k], floorOf(asine)) << k;
        ASSERT_EQ(ArcTanTable[k], floorOf(atang)) << k;
    }
    for (int k = 2041; k < 2048; ++k) EXPECT_EQ(SineTable[k], 65535) << k;
    EXPECT_EQ(SineTable[2040], 65534);
    EXPECT_EQ(SineTable[2048], 0);
    EXPECT_EQ(ArcSineTable[2048], 0x4000);
    EXPECT_EQ(ArcTanTable[2048], 0x2000);
}

TEST(FixArithmetic, MulDivAndMulDiv) {
    const struct { Fixed a, b, product; } muls[] = {
        {-1, 1, -1},                     // the shift rounds towards minus infinity
        {0x10000, 0x10000, 0x10000},
        {0x18000, -0x20000, -0x30000},
        {0x7FFFFFFF, 0x7FFFFFFF, -0x10000},  // out of range: low 32 bits of bits 16..
        {-3, 0x8000, -2},
    };
    for (const auto& c : muls) EXPECT_EQ(FixMul(c.a, c.b), c.product) << c.a << " * " << c.b;

    const struct { Fixed a, b, quotient; } divs[] = {
        {-1, 0x20000, 0},  // truncation towards zero
        {0x30000, 0x20000, 0x18000},
        {-0x30000, 0x20000, -0x18000},
        {1, 3, 21845},
        {1, 0, kSat},
        {-1, 0, -kSat},
        {0, 0, kSat},
        {0x8000, 1, kSat},        // quotient beyond 32 bits
        {kMin, 1, -kSat},
        {kMin, -1, kSat},
        {-0x8000, 1, kMin},       // exactly -2^31 still fits
    };
    for (const auto& c : divs) EXPECT_EQ(FixDiv(c.a, c.b), c.quotient) << c.a << " / " << c.b;

    const struct { int32_t a, b, c, result; } muldivs[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // 62-bit product
        {-7, 3, 2, -10},
        {0x30000, 0x20000, 0x10000, 0x60000},
        {5, 5, 0, kSat},
        {-5, 5, 0, -kSat},
        {0x40000000, 4, 1, kSat},
        {0x40000000, -4, 1, -kSat},
        {0x40000000, -2, 1, kMin},
    };
    for (const auto& c : muldivs) {
        EXPECT_EQ(FixMulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(FixArithmetic, SquareRoot) {
    const struct { Fixed x, root; } cases[] = {
        {0x10000, 0x10000}, {0x40000, 0x20000}, {-5, -5}, {kMin, kMin},
        {0, 0},             {2, 362},           {0x7FFFFFFF, 11863283},
    };
    for (const auto& c : cases) EXPECT_EQ(FixSqrt(c.x), c.root) << c.x;
    // floor(sqrt(x * 65536)) across the whole positive range.
    for (int64_t x = 1; x <= 0x7FFFFFFF; x = x * 5 / 4 + 7) {
        const int64_t r = FixSqrt(static_cast<Fixed>(x));
        const int64_t scaled = x << 16;
        ASSERT_LE(r * r, scaled) << x;
        ASSERT_GT((r + 1) * (r + 1), scaled) << x;
    }
}

TEST(FixTrig, SineCosineTangentEdges) {
    const struct { Fixed (*fn)(uint32_t); const char* name; uint32_t angle; Fixed result; } cases[] = {
        {FixSin, "sin", 0, 0},
        {FixSin, "sin", 0x4000, 0x10000},
        {FixSin, "sin", 0x3FFC, 0x10000},  // the last step rounds up to entry 2048
        {FixSin, "sin", 0x3FFB, 0xFFFF},
        {FixSin, "sin", 0x8000, -1},
        {FixSin, "sin", 0x8001, -1},
        {FixSin, "sin", 0xC000, -0x10001},
        {FixSin, "sin", 0x2000, 46340},
        {FixSin, "sin", 0x12345, FixSin(0x2345)},
        {FixSin, "sin", 0xFFFFC000u, -0x10001},
        {FixCos, "cos", 0, 0x10000},
        {FixCos, "cos", 0x4000, -1},
        {FixCos, "cos", 0x8000, -0x10001},
        {FixCos, "cos", 0xC000, 0},
        {FixTan, "tan", 0, 0},
        {FixTan, "tan", 0x2000, 0x10000},
        {FixTan, "tan", 0x3FFF, 0x7FFFFFFF},
        {FixTan, "tan", 0x4000, kMin},    // cosine index 0, counted as second quadrant
        {FixTan, "tan", 0x6000, -0x10001},
        {FixTan, "tan", 0xE000, -0x10001},
        {FixTan, "tan", 0x1000, 27145},   // sin 22.5 / cos 22.5 from the table entries
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.angle), c.result) << c.name << " " << std::hex << c.angle;
}

TEST(FixTrig, SineOverTheWholeTurn) {
    const double turn = 2.0 * std::acos(-1.0);
    for (uint32_t a = 0; a < 0x10000; ++a) {
        const Fixed s = FixSin(a);
        // Complement folding: the second half-turn is the bitwise NOT of the first.
        if (a >= 0x8000) {
            ASSERT_EQ(s, ~FixSin(a - 0x8000)) << a;
        }
        // Nearest of 2048 steps per quadrant: at most 4 Angle16 units off,
        // plus the floor and the complement.
        ASSERT_NEAR(s, 65536.0 * std::sin(turn * a / 65536.0), 28.0) << a;
        ASSERT_EQ(FixCos(a), FixSin((a + 0x4000) & 0xFFFF)) << a;
        ASSERT_EQ(FixSin2(a), s);
        ASSERT_EQ(FixSin3(a), s);
        ASSERT_EQ(FixCos2(a), FixCos(a));
        ASSERT_EQ(FixCos3(a), FixCos(a));
        ASSERT_EQ(FixTan2(a), FixTan(a));
    }
}

TEST(FixTrig, ArcFunctions) {
    const struct { uint32_t (*fn)(Fixed); const char* name; Fixed x; uint32_t result; } cases[] = {
        {FixASin, "asin", 0x10000, 0x4000},
        {FixASin, "asin", 0xFFFF, 0x4000},
        {FixASin, "asin", 0, 0},
        {FixASin, "asin", -1, 0xFFFF},      // complement of 0
        {FixASin, "asin", -0x10000, 0xBFFF},
        {FixASin, "asin", 0x8000, 0x1555},  // asin 0.5 = 30 degrees, entry 1024
        {FixASin, "asin", 0x10010, 0x4000}, // past 1.0: the end entry, not past the table
        {FixASin2, "asin2", -0x10000, 0xBFFF},
        {FixACos, "acos", 0x10000, 0},
        {FixACos, "acos", 0, 0x4000},
        {FixACos, "acos", -0x10000, 0x8001},
        {FixACos2, "acos2", -0x10000, 0x8001},
        {FixATan, "atan", 0x10000, 0x2000},
        {FixATan, "atan", -0x10000, 0xDFFF},
        {FixATan, "atan", 0x20000, 0x3FFFu - ArcTanTable[1024]},
        {FixATan, "atan", 0x8000, ArcTanTable[1024]},
        {FixATan, "atan", 0, 0},
        {FixATan, "atan", 0x7FFFFFFF, 0x3FFF},
        {FixATan, "atan", kMin, 0xC000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.x), c.result) << c.name << " " << std::hex << c.x;
}

TEST(FixTrig, ATan2OfPoints) {
    const struct { int32_t x, y; uint32_t angle; } cases[] = {
        {0, 0, 0},        {1, 0, 0},        {0, 1, 0x3FFF},   {1, 1, 0x2000},
        {-100, 0, 0x7FFF}, {0, -100, 0xC000},
        {-1, 0, 0},       {0, -1, 0},       {-1, -1, 0},      // both folded magnitudes 0
        {-100, -100, 0xA000},
        // A negative coordinate folds to one less: 99 / 100 of the range.
        {100, -100, 0xFFFFu - ArcTanTable[2027]},
        {-100, 100, 0x4000u + ArcTanTable[2027]},
        {2048, 1, ArcTanTable[1]},
        {2048, 1024, ArcTanTable[1024]},
        {3, 2, ArcTanTable[1365]},       // ratio truncated: 1365.33
        {kMin, 0x7FFFFFFF, 0x5FFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixATan2(c.x, c.y), c.angle) << c.x << ", " << c.y;
    }
}

TEST(FixArithmetic, PowerAndLogCount) {
    const struct { Fixed a; int32_t n; Fixed result; } pows[] = {
        {0x30000, 0, 0x10000}, {0x20000, 3, 0x80000}, {0x8000, 2, 0x4000},
        {-0x20000, 3, -0x80000}, {0x20000, -2, 0x10000},
    };
    for (const auto& c : pows) EXPECT_EQ(FixPow(c.a, c.n), c.result) << c.a << "^" << c.n;

    const struct { Fixed a, b; int32_t count; } logs[] = {
        {0x20000, 0x10000, -1},
        {0x20000, 0x40000, 1},
        {0x20000, 0x50000, 2},
        {0x20000, -5, -1},
        {1000, 0x20000, 0},      // a tiny factor ends the count with its step
        {-1280, 0x20000, 0},
        {-0x20000, 0x40000, 0},
        {0x10000, 0x20000, 0},   // a factor of 1.0 would never finish: one step
        {0x8000, 0x20000, 0},
        {0x18000, 0x7FFFFFFF, 25},
    };
    for (const auto& c : logs) EXPECT_EQ(FixLogCount(c.a, c.b), c.count) << c.a << ", " << c.b;
}

TEST(FixArithmetic, TruncDivWideMatchesIntegerDivision) {
    constexpr int64_t kTop = (int64_t{1} << 53) - 1;
    const struct { int64_t a, b; } cases[] = {
        {7, 2},           {-7, 2},         {7, -2},          {-7, -2},      {0, 5},
        {kTop, 3},        {-kTop, 3},      {kTop, 2147483647}, {-kTop, -2147483647},
        // Quotients one part in 2^53 short of an integer, either side of zero.
        {kTop, kTop},     {kTop - 1, kTop}, {-(kTop - 1), kTop}, {kTop, kTop - 1},
        {(int64_t{2147483647} * 4194303) - 1, 2147483647},
        {-((int64_t{2147483647} * 4194303) - 1), 2147483647},
        // Beyond the double's exact range: the integer division itself.
        {int64_t{1} << 53, 3}, {-(int64_t{1} << 60) - 7, 1000003}, {INT64_MAX, 2147483647},
        {3 * (int64_t{1} << 60) - 1, 3},   {-(3 * (int64_t{1} << 60) - 1), 3},
        {123456789, int64_t{1} << 54},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncDivWide(c.a, c.b), c.a / c.b) << c.a << " / " << c.b;
    // Dividends one off a multiple of the divisor are the ones a rounded
    // quotient could carry over an integer.
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 100000; ++i) {
        int64_t b = static_cast<int32_t>(next());
        if (b == 0) b = 1;
        const int64_t q = static_cast<int64_t>(next() % static_cast<uint64_t>(kTop / (b < 0 ? -b : b)));
        const int64_t sign = (next() & 1) ? 1 : -1;
        for (int64_t d = -1; d <= 1; ++d) {
            const int64_t a = sign * (q * (b < 0 ? -b : b) + d);
            if (a <= -kTop || a >= kTop) continue;
            ASSERT_EQ(TruncDivWide(a, b), a / b) << a << " / " << b;
        }
    }
}

TEST(FloatConversion, TruncatesAndFlagsOutOfRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double v; int32_t result; } cases[] = {
        {1.9, 1},           {-1.9, -1},          {-0.5, 0},
        {3.99f, 3},         {2147483647.0, 0x7FFFFFFF},
        {2147483647.9, 0x7FFFFFFF},
        {2147483648.0, kMin}, {-2147483648.9, kMin}, {-2147483649.0, kMin},
        {nan, kMin},        {inf, kMin},         {-inf, kMin},  {1e300, kMin},
        {-123456.75, -123456},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToInt32(c.v), c.result) << c.v;
}

}  // namespace
