/*
 * Checks fixed-point vector and angle arithmetic, mostly by looping over tables of inputs and
 * expected results. An angle is an unsigned 32-bit number that wraps after a full turn, and its
 * trigonometry works on the upper 16 bits, so many expected values lie slightly off the ideal
 * ones. Those offsets are pinned exactly; tolerances appear where results are held against
 * floating-point formulas or pass through several rotations. The last test draws from one seeded
 * random sequence, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "platform/gvector.h"
#include "platform/random.h"

// Stays outside the unnamed namespace: gtest compares inside its own templates, which find this
// operator by argument-dependent lookup in the namespace of FixVector. Moved into the unnamed
// namespace, it would no longer be found there.
static bool operator==(const FixVector& a, const FixVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// Found by gtest through the same lookup, so a failed comparison prints the three components
// instead of raw bytes.
static void PrintTo(const FixVector& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

// The lowest value has no positive counterpart in 32 bits, which makes it the probe for wrapping
// and saturation.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Signed distance between two angles, in Angle units.
int64_t AngleGap(Angle a, Angle b) { return std::llabs(static_cast<int32_t>(a - b)); }

TEST(GameVectors, ComponentArithmetic) {
    // The conversion keeps the low 32 bits: 0x8000 moved up by 16 bits is 0x80000000, which reads
    // as the lowest int32.
    EXPECT_EQ(VecIntToFix(1, -1, 0x8000), (FixVector{0x10000, -0x10000, kMin}));
    // The way back rounds towards minus infinity, so -1 (a tiny negative fraction) becomes -1, not
    // 0, and -1.5 becomes -2.
    EXPECT_EQ(VecFixToInt(FixVector{-1, 0x18000, -0x18000}), (FixVector{-1, 1, -2}));
    // Scaling by 0x8000 is a multiplication by one half, again rounded down: 3 gives 1, but -3
    // gives -2.
    EXPECT_EQ(VecScale(FixVector{3, -3, 0x20000}, 0x8000), (FixVector{1, -2, 0x10000}));
    // Integer scaling wraps: 0x40000000 * 4 is 2^32, whose low 32 bits are 0.
    EXPECT_EQ(VecScaleInt(FixVector{0x40000000, -3, 7}, 4), (FixVector{0, -12, 28}));
    EXPECT_EQ(VecSub(FixVector{kMin, 0, 0}, FixVector{1, 0, 0}), (FixVector{0x7FFFFFFF, 0, 0}));
    EXPECT_EQ(VecEqual(FixVector{1, 2, 3}, FixVector{1, 2, 3}), 1);
    EXPECT_EQ(VecEqual(FixVector{1, 2, 3}, FixVector{1, 2, 4}), 0);
    EXPECT_EQ(Max3(-5, -2, -9), -2);
    EXPECT_EQ(Max3(4, 4, 1), 4);
    EXPECT_EQ(FixAbs(-7), 7);
    // The corners are stored in the order given. The second point is the smaller one here, and it
    // still lands in x1 and y1 unsorted.
    const Rect r = RectInit(PointSet(10, 20), PointSet(3, 4));
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 20);
    EXPECT_EQ(r.x1, 3);
    EXPECT_EQ(r.y1, 4);
}

TEST(GameVectors, Lengths) {
    // Both length functions run on the same input. The fast one is an estimate that may be far off
    // for tiny vectors (10 for a true 5) and depends on the sign, because a negative component is
    // folded to one less than its magnitude. The exact one returns the true length rounded down.
    const struct { int32_t x, y, z, fast, exact; } cases[] = {
        {65536, 0, 0, 65528, 65536},
        {65536, 65536, 0, 92662, 92681},
        {65536, 65536, 65536, 113490, 113511},
        {0, 0, 5, 5, 5},
        {3, 4, 0, 10, 5},
        {-3, -4, 0, 9, 5},   // folded magnitudes 2 and 3
        {-1, 0, 0, 0, 1},
        {3, 4, 12, 20, 13},
        {0, 0, 0, 0, 0},
        {0x7FFFFFFF, 0, 0, 0x7FFC0000, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VecLength(c.x, c.y, c.z), c.fast) << c.x << ", " << c.y << ", " << c.z;
        EXPECT_EQ(VecLengthExact(c.x, c.y, c.z), c.exact) << c.x << ", " << c.y << ", " << c.z;
    }
    EXPECT_EQ(VecLengthExact(kMin, kMin, kMin), 0x7FFFFFFF);  // beyond 31 bits: saturates
    // Within about 0.1 % of the true length from a few thousand units on.
    for (int32_t x = -900000; x <= 900000; x += 77777) {
        for (int32_t y = -50000; y <= 700000; y += 123457) {
            for (int32_t z : {0, 4000, -300000}) {
                const double exact = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
                if (exact < 5000) continue;
                EXPECT_NEAR(VecLength(x, y, z), exact, exact * 0.0015) << x << ", " << y << ", " << z;
                // The squares add up to less than 1.4e12, which a double holds exactly, so the
                // floor of this root is a reliable integer reference.
                EXPECT_EQ(VecLengthExact(x, y, z), static_cast<int32_t>(std::floor(exact)));
            }
        }
    }
}

TEST(GameVectors, NormalizeAndDistance) {
    // Normalizing divides by the fast estimate, so the result is not exactly one unit long. For
    // (3, 4, 0) the estimate is 10 and the components are 3 * 65536 / 10 = 19660 and 4 * 65536 /
    // 10 = 26214, about half the unit length. Where the estimate is 0, the expected values are
    // those of a divisor of 1, so there is no division by zero.
    const struct { FixVector v, unit; } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{-1, 0, 0}, {-65536, 0, 0}},        // the estimate of one negative unit is 0
        {{65536, 0, 0}, {65544, 0, 0}},      // 2^32 / 65528
        {{-65536, 0, 0}, {-65544, 0, 0}},
        {{3, 4, 0}, {19660, 26214, 0}},      // length estimate 10
    };
    for (const auto& c : cases) EXPECT_EQ(VecNormalize(c.v), c.unit);

    // The z difference of 99 is ignored. The flat distance is an estimate too: a 3-4-5 triangle
    // gives 6, while a line along one axis comes out exact.
    EXPECT_EQ(VecDistance2D(FixVector{0, 0, 0}, FixVector{3, 4, 99}), 6);
    EXPECT_EQ(Distance2D(5, 5, 2, 1), 6);
    EXPECT_EQ(Distance2D(0, 0, -10, 0), 10);
    EXPECT_EQ(Distance2D(7, -7, 7, -7), 0);
}

TEST(GameVectors, PlaneRotations) {
    // A turn by 90 degrees takes the first axis of the plane to minus the second, and the third
    // component passes through unchanged. The results -65537 and -1 come from the sine's second
    // half-turn being the bitwise NOT of the first: ~65536 is -65537 and ~0 is -1.
    const struct { FixVector (*fn)(FixVector, Angle); FixVector v; Angle a; FixVector result; } cases[] = {
        {VecRotateXY, {65536, 0, 5}, kAngle90, {0, -65536, 5}},
        {VecRotateXY2, {0, 65536, 5}, kAngle90, {65536, 0, 5}},
        {VecRotateXY3, {65536, 0, 5}, 0, {65536, 0, 5}},
        {VecRotateXY, {65536, 65536, 0}, kAngle180, {-65537, -65537, 0}},
        {VecRotateYZ, {7, 65536, 0}, kAngle90, {7, 0, -65536}},
        {VecRotateYZ2, {7, 0, 65536}, kAngle90, {7, 65536, 0}},
        {VecRotateYZ3, {7, 0, 65536}, kAngle270, {7, -65537, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.v, c.a), c.result) << std::hex << c.a;
}

TEST(GameVectors, BodyAndWorldFrames) {
    EXPECT_EQ(VecBodyToWorld(FixVector{0, 65536, 0}, FixAngles{0, 0, 0}), (FixVector{0, 65536, 0}));
    // Heading runs clockwise from +y, so the forward axis at 90 degrees points along +x.
    EXPECT_EQ(VecBodyToWorld(FixVector{0, 65536, 0}, FixAngles{kAngle90, 0, 0}), (FixVector{65536, 0, 0}));
    // Positive pitch lowers the nose; positive roll lowers the right side.
    EXPECT_EQ(VecBodyToWorld(FixVector{0, 65536, 0}, FixAngles{0, kAngle90, 0}), (FixVector{0, 0, -65536}));
    EXPECT_EQ(VecRotateAngles(FixVector{65536, 0, 0}, FixAngles{0, 0, kAngle90}), (FixVector{0, 0, -65536}));
    EXPECT_EQ(VecWorldToBody(FixVector{65536, 0, 0}, FixAngles{kAngle90, 0, 0}), (FixVector{0, 65536, 0}));

    // The columns are the body axes of the data model, and world-to-body undoes
    // body-to-world up to rounding.
    const FixAngles orientations[] = {
        AnglesFromDegrees(30, 0, 0), AnglesFromDegrees(0, 20, 0), AnglesFromDegrees(0, 0, -40),
        AnglesFromDegrees(123, -35, 17), AnglesFromDegrees(-75, 60, 170),
    };
    const double toRad = std::acos(-1.0) / 32768.0;
    for (const FixAngles& an : orientations) {
        // The reference formulas get the angle cut to its upper 16 bits, as the trigonometry does,
        // so this cut does not count as an error.
        const double h = (an.heading >> 16) * toRad, p = (an.pitch >> 16) * toRad,
                     r = (an.roll >> 16) * toRad;
        const double ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p),
                     cr = std::cos(r), sr = std::sin(r);
        // Row i holds the world x, y and z of body axis i: right, forward, up. With zero angles it
        // is the identity matrix.
        const double axes[3][3] = {
            {cr * ch - sr * sp * sh, -sr * sp * ch - cr * sh, -sr * cp},
            {cp * sh, cp * ch, -sp},
            {cr * sp * sh + sr * ch, cr * sp * ch - sr * sh, cr * cp},
        };
        for (int i = 0; i < 3; ++i) {
            FixVector unit{0, 0, 0};
            (i == 0 ? unit.x : i == 1 ? unit.y : unit.z) = 65536;
            const FixVector w = VecBodyToWorld(unit, an);
            // 120 in 65536 is about a tenth of a degree, enough for the sine table's steps and the
            // rounding of the chained products.
            EXPECT_NEAR(w.x, 65536 * axes[i][0], 120) << i;
            EXPECT_NEAR(w.y, 65536 * axes[i][1], 120) << i;
            EXPECT_NEAR(w.z, 65536 * axes[i][2], 120) << i;
        }
        const FixVector v{123456, -654321, 99999};
        const FixVector back = VecWorldToBody(VecBodyToWorld(v, an), an);
        // Much tighter than the check above: 120 in 65536 would allow about 1200 on a component of
        // 654321. The two directions must therefore cancel each other's table error, not just each
        // be roughly right.
        EXPECT_NEAR(back.x, v.x, 60);
        EXPECT_NEAR(back.y, v.y, 60);
        EXPECT_NEAR(back.z, v.z, 60);
    }
}

TEST(GameAngles, FromXY) {
    // The expected values follow two cases. If |dy| is larger, the angle is the arctangent of dx /
    // dy, plus 180 degrees for a negative dy. Otherwise it is 90 or 270 degrees minus the
    // arctangent of dy / dx; (1, 1) gives 0x3FFFFFC0 - 0x20000000 = 0x1FFFFFC0.
    const struct { int32_t dx, dy; Angle angle; } cases[] = {
        {0, 0, 0},
        {1, 0, kAngle90},
        {0, -1, kAngle180},
        {-1, 0, kAngle270},
        {0, 5, 0},
        {1, 1, 0x1FFFFFC0},
        {-1, -1, 0x9FFFFF40},             // 0x1FFFFFC0 + 0x7FFFFF80
        {-1, 1, 0xE000FF40},              // atan(-1.0) is 0xDFFF: folded one low
        {3, 100, 310u << 16},             // atan(1966 / 65536), entry 61
        {3, -100, (0xFFFFu - 310) * 65536 + kAngle180},
        {kMin, 1, kAngle270},
        {1, kMin, kAngle180},             // the ratio truncates to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AngleFromXY(c.dx, c.dy), c.angle) << c.dx << ", " << c.dy;
        EXPECT_EQ(AngleATan2(c.dx, c.dy), c.angle);
    }
}

TEST(GameAngles, ConversionsAndArcs) {
    // A degree counts as 11930464 units, 2^32 / 360 rounded down. So 90 degrees is 0x3FFFFFC0
    // rather than 0x40000000, and 360 degrees is 0xFFFFFF00, just short of wrapping to 0.
    const FixAngles deg = AnglesFromDegrees(90, -45, 360);
    EXPECT_EQ(deg.heading, kAngle90);
    EXPECT_EQ(deg.pitch, 0xE0000020u);
    EXPECT_EQ(deg.roll, 0xFFFFFF00u);

    // The absolute value negates what lies above kAngle180 (0x7FFFFF80), so 0x7FFFFF81 becomes
    // 0x8000007F. Degrees read the angle as signed and add 360 to a negative result: -100000 *
    // 65536 / 11930464 truncates to -549, giving 0x1680000 - 549.
    const struct { Angle a; Angle abs; int32_t degrees; Fixed fixDegrees; } cases[] = {
        {0, 0, 0, 0},
        {kAngle90, kAngle90, 90, 90 << 16},
        {kAngle180, kAngle180, 180, 180 << 16},
        {0x7FFFFF81, 0x8000007F, 180, 0xB40000},
        // As a signed value 270 degrees is 256 units past -90 degrees, so the
        // whole degrees (shift, rounding down) read 269.
        {kAngle270, 0x400000C0, 269, 0x1680000 - 5898241},
        {static_cast<Angle>(-11930464), 11930464, 359, 359 << 16},
        {0xFFFFFFFFu, 1, 0, 0},           // the division truncates towards zero
        {static_cast<Angle>(-100000), 100000, 359, 0x1680000 - 549},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AngleAbs(c.a), c.abs) << std::hex << c.a;
        EXPECT_EQ(AngleToDegrees(c.a), c.degrees) << std::hex << c.a;
        EXPECT_EQ(AngleToFixDegrees(c.a), c.fixDegrees) << std::hex << c.a;
    }

    // These put a 16-bit arc result into the upper half, so the arcsine of 1.0 is 0x40000000 and
    // not equal to kAngle90. Input beyond 1.0 is not clamped to the end value: 0x10001 gives 0,
    // where FixASin clamps.
    const struct { Angle (*fn)(Fixed); const char* name; Fixed x; Angle result; } arcs[] = {
        {AngleASin, "asin", 0x10001, 0},
        {AngleASin, "asin", kMin, 0},
        {AngleASin, "asin", 0x10000, 0x40000000},
        {AngleASin, "asin", -0x10000, 0xBFFF0000},
        {AngleACos, "acos", -0x10001, 0xFFFF0000},
        {AngleACos, "acos", 0x10000, 0},
        {AngleACos, "acos", 0, 0x40000000},
        {AngleATan, "atan", 0x10000, 0x20000000},
        {AngleATan, "atan", -0x10000, 0xDFFF0000},
    };
    for (const auto& c : arcs) EXPECT_EQ(c.fn(c.x), c.result) << c.name << " " << c.x;
}

TEST(GameAngles, OrientationChanges) {
    const FixVector right{65536, 0, 0}, forward{0, 65536, 0}, up{0, 0, 65536};
    const FixAngles level = AnglesFromDirection(right, forward, up);
    EXPECT_EQ(level.heading, 0u);
    EXPECT_EQ(level.pitch, 0u);
    EXPECT_EQ(level.roll, 0u);

    // After a quarter turn of the heading, the former pitch tilts the view sideways: pitch 0x10000
    // becomes roll -0x10000 and the pitch itself drops to 0.
    const FixAngles turned = AnglesTurnHeading(FixAngles{0x100, 0x10000, 0}, kAngle90);
    EXPECT_EQ(turned.heading, 0x100 + kAngle90);
    EXPECT_EQ(turned.pitch, 0u);
    EXPECT_EQ(turned.roll, static_cast<Angle>(-0x10000));

    // Turning or pitching a line of sight in the body frame: from level flight
    // the change goes straight into heading or pitch, and a zero change gives
    // back the orientation, each to the tables' resolution.
    constexpr int64_t kTolerance = 0x00400000;  // about 0.35 degrees
    // The heading field of a converted triple is used just to get degrees into Angle units, for
    // pitch changes as well; the flag picks the function.
    const struct { FixAngles start; Angle d; bool pitch; FixAngles expected; } cases[] = {
        {AnglesFromDegrees(40, 0, 0), AnglesFromDegrees(25, 0, 0).heading, false, AnglesFromDegrees(65, 0, 0)},
        {AnglesFromDegrees(40, 0, 0), AnglesFromDegrees(-25, 0, 0).heading, true, AnglesFromDegrees(40, -25, 0)},
        {AnglesFromDegrees(-120, 0, 0), AnglesFromDegrees(10, 0, 0).heading, true, AnglesFromDegrees(-120, 10, 0)},
        {AnglesFromDegrees(200, 15, -30), 0, false, AnglesFromDegrees(200, 15, -30)},
        {AnglesFromDegrees(200, 15, -30), 0, true, AnglesFromDegrees(200, 15, -30)},
        {AnglesFromDegrees(10, -50, 60), 0, true, AnglesFromDegrees(10, -50, 60)},
    };
    for (const auto& c : cases) {
        const FixAngles got = c.pitch ? AnglesAddPitch(c.start, c.d) : AnglesAddHeading(c.start, c.d);
        // The gap is taken as a signed 32-bit difference, so two headings on either side of 0
        // count as close.
        EXPECT_LE(AngleGap(got.heading, c.expected.heading), kTolerance) << std::hex << got.heading;
        EXPECT_LE(AngleGap(got.pitch, c.expected.pitch), kTolerance) << std::hex << got.pitch;
        EXPECT_LE(AngleGap(got.roll, c.expected.roll), kTolerance) << std::hex << got.roll;
    }
}

TEST(GameAngles, BearingAndElevation) {
    const FixVector own{1000, 1000, 500};
    const FixAngles east{kAngle90, 0, 0};
    // Bearings are relative to the own heading of 90 degrees: a target to the east is 0, one to
    // the south is +90 and one to the north is -90.
    EXPECT_EQ(AngleBearingTo(east, own, FixVector{5000, 1000, 0}), 0u);
    EXPECT_EQ(AngleBearingTo(east, own, FixVector{1000, -3000, 0}), kAngle90);
    EXPECT_EQ(AngleBearingTo(east, own, FixVector{1000, 9000, 0}), static_cast<Angle>(-kAngle90));
    EXPECT_EQ(AngleBearingAbs(east, own, FixVector{1000, 9000, 0}), kAngle90);
    // A target above is a negative (nose-up) elevation: (-dz, 1000) with
    // |dz| = 1000 is atan(-1.0) folded, in the second half-turn.
    EXPECT_EQ(AngleElevationTo(FixAngles{0, 0, 0}, own, FixVector{2000, 1000, 1500}), 0xE000FF40u);
    // A target at the same height has elevation 0, from which the own pitch is subtracted.
    EXPECT_EQ(AngleElevationTo(FixAngles{0, 0x1000, 0}, own, FixVector{2000, 1000, 500}),
              static_cast<Angle>(-0x1000));
}

TEST(DebugRandomDraw, SequenceAndLastRawValue) {
    GameSeed(1);
    // A positive n reduces the raw value by remainder, as in 5758 % 100 = 58, while zero or a
    // negative n returns it unreduced. The raw column shows that LastRawRandom keeps the value
    // from before the reduction.
    const struct { int32_t n, result, raw; } draws[] = {
        {0, 16838, 16838}, {100, 58, 5758}, {1, 0, 10113}, {-5, 17515, 17515}, {32768, 31051, 31051},
    };
    for (const auto& d : draws) {
        EXPECT_EQ(DebugRandom(d.n, __FILE__, __LINE__), d.result) << d.n;
        EXPECT_EQ(LastRawRandom, d.raw);
    }
    // Reseeding with the last raw value replays what follows it.
    GameSeed(static_cast<uint32_t>(LastRawRandom));
    // This draw overwrites LastRawRandom, hence the literal 31051 in the second seeding. Equal
    // results show that DebugRandom and GameRand share one generator.
    const int32_t first = DebugRandom(0, __FILE__, __LINE__);
    GameSeed(31051);
    EXPECT_EQ(GameRand(), first);
}

}  // namespace
