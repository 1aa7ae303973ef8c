/*
 * Does the vector and angle arithmetic of the simulation on values passed and returned by copy.
 * Rotations take the upper 16 bits of each angle to the sine and cosine lookups, build one matrix
 * from heading, pitch and roll, and apply it either way round. The functions that turn an attitude
 * work out where the turned axes point and read the angles back through AnglesFromDirection, which
 * relies on AngleFromXY, as the bearing and elevation functions do. The one piece of shared state
 * is LastRawRandom, written by each DebugRandom draw.
 */
#include "platform/gvector.h"

#include "platform/random.h"

int32_t LastRawRandom = 0;

FixVector VecSet(int32_t x, int32_t y, int32_t z) { return FixVector{x, y, z}; }
FixVector VecSet2(int32_t x, int32_t y, int32_t z) { return VecSet(x, y, z); }
FixVector VecZero() { return FixVector{0, 0, 0}; }
FixVector VecZero2() { return VecZero(); }
FixVector VecZero3() { return VecZero(); }

static int32_t IntToFix(int32_t v) {
    // Shifted as unsigned so that negative values are well defined. Only the low 16 bits survive:
    // 40000 comes out as -25536.0.
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
}

FixVector VecIntToFix(int32_t x, int32_t y, int32_t z) {
    return FixVector{IntToFix(x), IntToFix(y), IntToFix(z)};
}
FixVector VecIntToFix2(int32_t x, int32_t y, int32_t z) { return VecIntToFix(x, y, z); }
// The shift rounds down, not towards zero: -0.5 becomes -1.
FixVector VecFixToInt(FixVector v) { return FixVector{v.x >> 16, v.y >> 16, v.z >> 16}; }
FixVector VecAdd(FixVector a, FixVector b) { return FixVector{a.x + b.x, a.y + b.y, a.z + b.z}; }
FixVector VecSub(FixVector a, FixVector b) { return FixVector{a.x - b.x, a.y - b.y, a.z - b.z}; }

FixVector VecScale(FixVector v, Fixed factor) {
    return FixVector{FixMul(v.x, factor), FixMul(v.y, factor), FixMul(v.z, factor)};
}

FixVector VecScaleInt(FixVector v, int32_t n) { return FixVector{v.x * n, v.y * n, v.z * n}; }

int32_t VecEqual(FixVector a, FixVector b) {
    return (a.x == b.x && a.y == b.y && a.z == b.z) ? 1 : 0;
}

// The length estimate works in unsigned 32 bits throughout: inputs near the
// 32-bit limits wrap rather than saturate.
struct Folded {
    uint32_t difference;
    uint32_t kept;
};

// Treats p and q as the lengths of two vectors at some angle, and splits off the part both share.
// The shared part then lies along the bisector, so the angle between the two remaining pieces is
// half what it was. The second branch uses the one's complement of p - q: (3, 4) gives difference
// 0 and kept 4.
static Folded Fold(uint32_t p, uint32_t q) {
    if (p >= q) return Folded{p - q, q};
    return Folded{q - p - 1, p + 1};
}

// Each ScaleN multiplies by twice the cosine of half the current angle, in shifts: here about
// 1.4141 for 90 degrees, so 1000 gives 2000 - 625 + 39 = 1414. The later ones serve 45, 22.5,
// 11.25 and 5.625 degrees. Small inputs lose the correction and are simply doubled, which is why
// short vectors measure long.
static uint32_t Scale1(uint32_t k) {
    const uint32_t t = 5 * (k >> 3);
    return 2 * k - t + (t >> 4);
}
static uint32_t Scale2(uint32_t k) { return 2 * k - 5 * (k >> 5) + (k >> 8); }
static uint32_t Scale3(uint32_t k) { return 2 * k - 5 * (k >> 7); }
static uint32_t Scale4(uint32_t k) { return 2 * k - 5 * (k >> 9); }
static uint32_t Scale5(uint32_t k) { return 2 * k - 5 * (k >> 11); }

// Starts with p and q at right angles and halves the angle five times, so the order of the steps
// is fixed.
static uint32_t LengthChain(uint32_t p, uint32_t q) {
    static uint32_t (*const kSteps[])(uint32_t) = {Scale1, Scale2, Scale3, Scale4, Scale5};
    uint32_t difference = p;
    uint32_t scaled = q;
    for (auto step : kSteps) {
        const Folded f = Fold(difference, scaled);
        difference = f.difference;
        scaled = step(f.kept);
    }
    // The pieces are now under 3 degrees apart, so their plain sum is nearly the length, and never
    // far below it.
    return difference + scaled;
}

// The one's complement makes -1 count as 0 and -5 as 4.
static uint32_t Magnitude(int32_t v) { return static_cast<uint32_t>(v >= 0 ? v : ~v); }

int32_t VecLength(int32_t x, int32_t y, int32_t z) {
    uint32_t r = LengthChain(Magnitude(x), Magnitude(y));
    // Skipped for a flat vector, because a second pass with 0 would still alter the estimate.
    if (z != 0) r = LengthChain(Magnitude(z), r);
    // Takes off about 0.012 % to offset the excess left by adding the last two pieces directly.
    return static_cast<int32_t>(r - (r >> 13));
}

int32_t VecLengthExact(int32_t x, int32_t y, int32_t z) {
    const auto sq = [](int32_t v) {
        return static_cast<uint64_t>(static_cast<int64_t>(v) * v);
    };
    // Three squares of at most 2^62 fit in unsigned 64 bits, but the root can exceed the int32
    // range.
    const uint32_t root = IntSqrt64(sq(x) + sq(y) + sq(z));
    return root > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(root);
}

FixVector VecNormalize(FixVector v) {
    const int32_t length = VecLength(v.x, v.y, v.z);
    // Not only the zero vector gets here: (-1, 0, 0) also measures 0, and the conversion turns it
    // into exactly -1.0 along x.
    if (length == 0) return VecIntToFix(v.x, v.y, v.z);
    const auto unit = [length](int32_t c) {
        // The result inherits the error of the estimate: (3, 4, 0) measures 10 and gives about
        // (0.3, 0.4, 0).
        return FixDivWide(static_cast<int64_t>(c) * 65536, length);
    };
    return FixVector{unit(v.x), unit(v.y), unit(v.z)};
}

int32_t Distance2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t dx = FixAbs(x2 - x1);
    const int32_t dy = FixAbs(y2 - y1);
    // Larger side plus half the smaller, at most about 12 % too long: sides of 300 and 400 give
    // 550 instead of 500.
    return dx + dy - ((dx < dy ? dx : dy) >> 1);
}

int32_t VecDistance2D(FixVector a, FixVector b) { return Distance2D(a.x, a.y, b.x, b.y); }

int32_t Max3(int32_t a, int32_t b, int32_t c) {
    int32_t m = a;
    if (b > m) m = b;
    if (c > m) m = c;
    return m;
}

int32_t FixAbs(int32_t x) { return x < 0 ? -x : x; }

Point PointSet(int32_t x, int32_t y) { return Point{x, y}; }
Rect RectSet(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return Rect{x0, y0, x1, y1}; }
Rect RectInit(Point p, Point q) { return Rect{p.x, p.y, q.x, q.y}; }

// Turns clockwise seen from above, like heading: a quarter turn takes +y to +x.
FixVector VecRotateXY(FixVector v, Angle a) {
    const Fixed c = FixCos(a >> 16);
    const Fixed s = FixSin(a >> 16);
    return FixVector{FixMul(v.x, c) + FixMul(v.y, s), FixMul(v.y, c) - FixMul(v.x, s), v.z};
}
FixVector VecRotateXY2(FixVector v, Angle a) { return VecRotateXY(v, a); }
FixVector VecRotateXY3(FixVector v, Angle a) { return VecRotateXY(v, a); }

// Turns like pitch: a positive angle tips +y towards -z.
FixVector VecRotateYZ(FixVector v, Angle a) {
    const Fixed c = FixCos(a >> 16);
    const Fixed s = FixSin(a >> 16);
    return FixVector{v.x, FixMul(v.y, c) + FixMul(v.z, s), FixMul(v.z, c) - FixMul(v.y, s)};
}
FixVector VecRotateYZ2(FixVector v, Angle a) { return VecRotateYZ(v, a); }
FixVector VecRotateYZ3(FixVector v, Angle a) { return VecRotateYZ(v, a); }

struct Trig {
    Fixed ch, sh, cp, sp, cr, sr;
};

static Trig TrigOf(FixAngles an) {
    return Trig{FixCos(an.heading >> 16), FixSin(an.heading >> 16),
                FixCos(an.pitch >> 16),   FixSin(an.pitch >> 16),
                FixCos(an.roll >> 16),    FixSin(an.roll >> 16)};
}

// The body-to-world rotation, its entries formed in the order (and with the
// intermediate roundings) that the results depend on. r20 and r21 are kept
// with the sign they are used negated in.
struct Rotation {
    // The body axes in world terms are right (r00, r01, -srcp), forward (r10, r11, nsp) and up
    // (-r20, -r21, r22).
    Fixed r00, r01, r10, r11, r20, r21, r22, srcp, nsp;
};

static Rotation RotationOf(FixAngles an) {
    const Trig t = TrigOf(an);
    // The sine is negated before the product, since FixMul does not round negative results as the
    // mirror of positive ones.
    const Fixed a = FixMul(t.sr, -t.sp);
    const Fixed b = FixMul(t.cr, -t.sp);
    Rotation r{};
    r.r00 = FixMul(a, t.sh) + FixMul(t.cr, t.ch);
    r.r01 = FixMul(a, t.ch) - FixMul(t.cr, t.sh);
    r.r10 = FixMul(t.cp, t.sh);
    r.r11 = FixMul(t.cp, t.ch);
    r.r20 = FixMul(b, t.sh) - FixMul(t.sr, t.ch);
    r.r21 = FixMul(b, t.ch) + FixMul(t.sr, t.sh);
    r.r22 = FixMul(t.cr, t.cp);
    r.srcp = FixMul(t.sr, t.cp);
    r.nsp = -t.sp;
    return r;
}

// Projects v on each body axis in turn; VecBodyToWorld uses the same entries transposed, which
// undoes this up to rounding.
FixVector VecWorldToBody(FixVector v, FixAngles angles) {
    const Rotation r = RotationOf(angles);
    return FixVector{
        FixMul(r.r00, v.x) + FixMul(r.r01, v.y) - FixMul(r.srcp, v.z),
        FixMul(r.r10, v.x) + FixMul(r.r11, v.y) + FixMul(r.nsp, v.z),
        FixMul(r.r22, v.z) - FixMul(r.r20, v.x) - FixMul(r.r21, v.y),
    };
}

FixVector VecBodyToWorld(FixVector v, FixAngles angles) {
    const Rotation r = RotationOf(angles);
    return FixVector{
        FixMul(r.r00, v.x) + FixMul(r.r10, v.y) - FixMul(r.r20, v.z),
        FixMul(r.r01, v.x) + FixMul(r.r11, v.y) - FixMul(r.r21, v.z),
        FixMul(r.nsp, v.y) + FixMul(r.r22, v.z) - FixMul(r.srcp, v.x),
    };
}

FixVector VecRotateAngles(FixVector v, FixAngles angles) { return VecBodyToWorld(v, angles); }

FixAngles AnglesFromDegrees(int32_t heading, int32_t pitch, int32_t roll) {
    // Unsigned multiplication lets negative degrees wrap: -90 becomes 0xC0000040, the exact
    // opposite of kAngle90.
    const auto conv = [](int32_t deg) { return static_cast<Angle>(deg) * kAnglePerDegree; };
    return FixAngles{conv(heading), conv(pitch), conv(roll)};
}

// Pitch and roll are negated because forward.z is minus the sine of pitch and right.z carries
// minus the sine of roll. The cosine of pitch scales right.z and up.z alike, so it drops out of
// the roll.
FixAngles AnglesFromDirection(FixVector right, FixVector forward, FixVector up) {
    return FixAngles{AngleFromXY(forward.x, forward.y), 0u - AngleASin(forward.z),
                     0u - AngleFromXY(right.z, up.z)};
}

// Pitches about the body's own right axis, so a banked body also changes heading. Right stays put,
// and only the z parts that AnglesFromDirection reads are computed.
FixAngles AnglesAddPitch(FixAngles angles, Angle d) {
    const Fixed cd = FixCos(d >> 16);
    const Fixed sd = FixSin(d >> 16);
    const Trig t = TrigOf(angles);
    const FixVector forward = VecBodyToWorld(FixVector{0, cd, -sd}, angles);
    const FixVector right{0, 0, -FixMul(t.sr, t.cp)};
    const FixVector up{0, 0, FixMul(-t.sp, sd) + FixMul(FixMul(t.cr, t.cp), cd)};
    return AnglesFromDirection(right, forward, up);
}

// Turns about the body's own up axis, which therefore keeps its z; AnglesTurnHeading turns about
// the world's vertical instead.
FixAngles AnglesAddHeading(FixAngles angles, Angle d) {
    const Fixed cd = FixCos(d >> 16);
    const Fixed sd = FixSin(d >> 16);
    const Trig t = TrigOf(angles);
    const FixVector forward = VecBodyToWorld(FixVector{sd, cd, 0}, angles);
    const FixVector right{0, 0, FixMul(-t.sp, -sd) - FixMul(FixMul(t.sr, t.cp), cd)};
    const FixVector up{0, 0, FixMul(t.cr, t.cp)};
    return AnglesFromDirection(right, forward, up);
}

FixAngles AnglesTurnHeading(FixAngles angles, Angle d) {
    const Fixed cd = FixCos(d >> 16);
    const Fixed sd = FixSin(d >> 16);
    // Read as signed, so 350 degrees counts as -10. Pitch and roll are then rotated as a flat
    // pair, an approximation for small tilts: a quarter turn makes a roll of 10 into a pitch of
    // 10.
    const auto p = static_cast<Fixed>(angles.pitch);
    const auto r = static_cast<Fixed>(angles.roll);
    return FixAngles{angles.heading + d, static_cast<Angle>(FixMul(cd, p) + FixMul(sd, r)),
                     static_cast<Angle>(FixMul(cd, r) - FixMul(sd, p))};
}

Angle AngleFromXY(int32_t dx, int32_t dy) {
    if (dy == 0) {
        if (dx == 0) return 0;
        return dx > 0 ? kAngle90 : kAngle270;
    }
    if (dx == 0) return dy > 0 ? 0 : kAngle180;
    // Magnitudes in 64 bits so that INT32_MIN compares correctly.
    const int64_t ax = dx < 0 ? -static_cast<int64_t>(dx) : dx;
    const int64_t ay = dy < 0 ? -static_cast<int64_t>(dy) : dy;
    // Dividing by the larger side keeps the ratio within -1.0 to 1.0. For (1, -2) it is -0.5,
    // whose arctangent of about -26.6 degrees plus the half turn gives 153.4.
    if (ay > ax) {
        const auto ratio = static_cast<Fixed>(static_cast<int64_t>(dx) * 65536 / dy);
        Angle angle = FixATan(ratio) << 16;
        if (dy < 0) angle += kAngle180;
        return angle;
    }
    const auto ratio = static_cast<Fixed>(static_cast<int64_t>(dy) * 65536 / dx);
    Angle angle = kAngle90 - (FixATan(ratio) << 16);
    if (dx < 0) angle += kAngle180;
    return angle;
}

Angle AngleATan2(int32_t dx, int32_t dy) { return AngleFromXY(dx, dy); }

Angle AngleATan(Fixed ratio) { return FixATan(ratio) << 16; }

// |x| > 1.0, taken in 64 bits so that INT32_MIN counts as out of range.
static bool BeyondUnit(Fixed x) {
    const int64_t m = x < 0 ? -static_cast<int64_t>(x) : x;
    return m > kFixOne;
}

Angle AngleASin(Fixed x) { return BeyondUnit(x) ? 0 : FixASin(x) << 16; }

Angle AngleACos(Fixed x) { return BeyondUnit(x) ? 0xFFFF0000u : FixACos(x) << 16; }

// Angles past the half turn count as negative, so 350 degrees gives 10. As kAngle180 lies just
// short of 2^31, a result can exceed it by up to 255 units.
Angle AngleAbs(Angle a) { return a <= kAngle180 ? a : 0u - a; }

Fixed AngleToFixDegrees(Angle a) {
    // The signed division sees the upper half of the circle as negative; adding 360.0 brings it
    // back.
    const Fixed degrees = FixDiv(static_cast<Fixed>(a), static_cast<Fixed>(kAnglePerDegree));
    return degrees < 0 ? degrees + 0x1680000 : degrees;
}

int32_t AngleToDegrees(Angle a) {
    const int32_t degrees =
        FixDiv(static_cast<Fixed>(a), static_cast<Fixed>(kAnglePerDegree)) >> 16;
    // The shift has already rounded down, so -0.5 degrees became -1 and ends as 359.
    return degrees < 0 ? degrees + 360 : degrees;
}

Angle AngleBearingTo(FixAngles own, FixVector ownPos, FixVector targetPos) {
    // The subtraction wraps: a target at 10 degrees seen from heading 350 bears 20.
    return AngleFromXY(targetPos.x - ownPos.x, targetPos.y - ownPos.y) - own.heading;
}

Angle AngleBearingAbs(FixAngles own, FixVector ownPos, FixVector targetPos) {
    return AngleAbs(AngleBearingTo(own, ownPos, targetPos));
}

Angle AngleElevationTo(FixAngles own, FixVector ownPos, FixVector targetPos) {
    const FixVector d = VecSub(targetPos, ownPos);
    // The height is negated to match pitch, so a target below gives a positive angle. Roll is not
    // taken into account.
    return AngleFromXY(-d.z, VecLength(d.x, d.y, 0)) - own.pitch;
}

int32_t DebugRandom(int32_t n, const char* /*file*/, int /*line*/) {
    const int32_t r = GameRand();
    // Stored before the reduction by n, so it holds the full draw whatever range was asked for.
    LastRawRandom = r;
    return n > 0 ? r % n : r;
}
