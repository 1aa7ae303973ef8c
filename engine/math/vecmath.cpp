/*
 * Fixed-point vector and matrix arithmetic, mostly in 16.16, with one orthonormalisation in 12
 * fraction bits. Products are formed in 64 bits and shifted back to 32; the plain dot products and
 * the matrix rows add first and shift once, while rotations and cross products shift each product
 * by itself. Nothing is kept between calls.
 */
#include "engine/math/vecmath.h"

// A value outside 32 bits loses its high half and wraps; it is not clamped.
static int32_t Low32(int64_t v) { return static_cast<int32_t>(v); }

static int64_t Wide(int32_t a, int32_t b) { return static_cast<int64_t>(a) * b; }

// An entry of 32768 (0.5) times a component of 196608 (3.0) is 6442450944, which shifted by 16
// gives 98304 (1.5).
void FixMatApply(const FixMatrix* m, FixVector* v) {
    const FixVector in = *v;
    const auto row = [&in](const FixVector& r) {
        // Only absurd entries overflow 64 bits; the sum then wraps rather
        // than being undefined.
        const uint64_t sum = static_cast<uint64_t>(Wide(r.x, in.x)) +
                             static_cast<uint64_t>(Wide(r.y, in.y)) +
                             static_cast<uint64_t>(Wide(r.z, in.z));
        return Low32(static_cast<int64_t>(sum) >> 16);
    };
    *v = FixVector{row(m->row[0]), row(m->row[1]), row(m->row[2])};
}

// The result may be the input vector itself, as the copy comes first and the matrix is then
// applied in place.
void FixMatMulVec(const FixMatrix* m, FixVector* result, const FixVector* v) {
    *result = *v;
    FixMatApply(m, result);
}

Fixed FixDot(const FixVector* a, const FixVector* b) {
    const uint64_t sum = static_cast<uint64_t>(Wide(a->x, b->x)) +
                         static_cast<uint64_t>(Wide(a->y, b->y)) +
                         static_cast<uint64_t>(Wide(a->z, b->z));
    return Low32(static_cast<int64_t>(sum) >> 16);
}

// Multiplied out, this is the dot product of the first two components plus each side's own p0 *
// p1. For a = (1, 2) and b = (3, 4) it is 5 * 5 = 25; taking off the own products 2 and 12 leaves
// 11. The two sums are formed before widening and must fit in 32 bits.
static int64_t PairProduct(const WinogradPair* a, const WinogradPair* b) {
    return Wide(a->p0 + b->p1, b->p0 + a->p1);
}

Fixed FixDotWinograd(const WinogradPair* a, const WinogradPair* b) {
    const uint64_t sum =
        static_cast<uint64_t>(PairProduct(a, b)) + static_cast<uint64_t>(Wide(a->p2, b->p2));
    // p3 comes off after the shift, so it has to hold its side's p0 * p1 already brought back to
    // 16.16.
    return Low32(static_cast<int64_t>(sum) >> 16) - a->p3 - b->p3;
}

// Only the sign of a's p2 counts: it adds b's p2, subtracts it or leaves it out, as if p2 were 1,
// -1 or 0.
Fixed FixDotWinogradSign(const WinogradPair* a, const WinogradPair* b) {
    Fixed r = Low32(PairProduct(a, b) >> 16) - a->p3 - b->p3;
    if (a->p2 > 0) r += b->p2;
    if (a->p2 < 0) r -= b->p2;
    return r;
}

int32_t FixVecLength(const FixVector* v) { return VecLength(v->x, v->y, v->z); }
int32_t FixVecLengthExact(const FixVector* v) { return VecLengthExact(v->x, v->y, v->z); }
int32_t FixLength3(int32_t x, int32_t y, int32_t z) { return VecLengthExact(x, y, z); }

// The length must not be zero; both callers test it first.
static void DivideBy(FixVector* v, int32_t length) {
    v->x = FixDiv(v->x, length);
    v->y = FixDiv(v->y, length);
    v->z = FixDiv(v->z, length);
}

// Returns the length from before the division; a vector of length 0 stays as it is and gives 0.
int32_t FixVecNormalize(FixVector* v) {
    const int32_t length = FixVecLength(v);
    if (length != 0) DivideBy(v, length);
    return length;
}

int32_t FixVecNormalizeExact(FixVector* v) {
    const int32_t length = FixVecLengthExact(v);
    if (length != 0) DivideBy(v, length);
    return length;
}

// Divides x and y by the size of z, so their signs do not turn when z is negative: x = 2.0 with z
// = 4.0 or -4.0 gives 0.5. A z within 15 units of zero becomes 0 and leaves x and y undivided.
void FixVecDivideByZ(FixVector* v) {
    // Widened before the negation, because the lowest 32-bit value has no positive counterpart in
    // 32 bits.
    const int64_t m = v->z < 0 ? -static_cast<int64_t>(v->z) : v->z;
    if (m <= 15) {
        v->z = 0;
        return;
    }
    if (m == kFixOne) return;
    v->x = FixDivWide(static_cast<int64_t>(v->x) * 65536, m);
    v->y = FixDivWide(static_cast<int64_t>(v->y) * 65536, m);
}

// Rotates rows a and b of m in their plane, every element from the old
// values: a = c*a + s*b, b = c*b - s*a, or with `flip` a = c*a - s*b,
// b = c*b + s*a. The sign is applied after each product, not to s, because
// the products round towards minus infinity.
static void RotateRows(FixMatrix* m, int ia, int ib, Fixed c, Fixed s, bool flip) {
    FixVector& a = m->row[ia];
    FixVector& b = m->row[ib];
    const auto turn = [c, s, flip](int32_t& ea, int32_t& eb) {
        // The second row needs the first row's value from before the turn, which the next
        // assignment replaces.
        const int32_t oldA = ea;
        if (flip) {
            ea = FixMul(c, ea) - FixMul(s, eb);
            eb = FixMul(c, eb) + FixMul(s, oldA);
        } else {
            ea = FixMul(c, ea) + FixMul(s, eb);
            eb = FixMul(c, eb) - FixMul(s, oldA);
        }
    };
    turn(a.x, b.x);
    turn(a.y, b.y);
    turn(a.z, b.z);
}

void FixMatRotateX(FixMatrix* m, Angle16 angle) {
    RotateRows(m, 1, 2, FixCos2(angle), FixSin2(angle), false);
}

// The flip reverses the signs used for the other two axes: row 0 loses s times row 2, and row 2
// gains s times row 0.
void FixMatRotateY(FixMatrix* m, Angle16 angle) {
    RotateRows(m, 0, 2, FixCos2(angle), FixSin2(angle), true);
}

void FixMatRotateZ(FixMatrix* m, Angle16 angle) {
    RotateRows(m, 0, 1, FixCos2(angle), FixSin2(angle), false);
}

// Turns the same rows with the same signs as FixMatRotateX, but takes cosine and sine from FixCos3
// and FixSin3.
void FixMatRotateX2(Angle16 angle, FixMatrix* m) {
    RotateRows(m, 1, 2, FixCos3(angle), FixSin3(angle), false);
}

void FixMatRotateY2(Angle16 angle, FixMatrix* m) {
    RotateRows(m, 0, 2, FixCos3(angle), FixSin3(angle), true);
}

void FixMatRotateZ2(Angle16 angle, FixMatrix* m) {
    RotateRows(m, 0, 1, FixCos3(angle), FixSin3(angle), false);
}

// The orthonormalisation in either number form: `frac` fraction bits.
static int32_t MulFrac(int32_t a, int32_t b, int frac) { return Low32(Wide(a, b) >> frac); }

static FixVector Cross(const FixVector& a, const FixVector& b, int frac) {
    return FixVector{MulFrac(a.y, b.z, frac) - MulFrac(b.y, a.z, frac),
                     MulFrac(a.z, b.x, frac) - MulFrac(b.z, a.x, frac),
                     MulFrac(b.y, a.x, frac) - MulFrac(a.y, b.x, frac)};
}

// Row 2 is rebuilt from rows 0 and 1, so its old contents are lost, and row 1 is then rebuilt from
// rows 2 and 0. Row 0 is only scaled and keeps its direction. Rows (1, 0, 0) and (1, 1, 0) give
// row 2 = (0, 0, 1) and then row 1 = (0, 1, 0).
static void Orthonormalize(FixMatrix* m, int frac) {
    m->row[2] = Cross(m->row[0], m->row[1], frac);
    m->row[1] = Cross(m->row[2], m->row[0], frac);
    for (FixVector& r : m->row) {
        const int32_t length = VecLengthExact(r.x, r.y, r.z);
        // Parallel rows 0 and 1 have a zero cross product; such rows stay zero instead of being
        // divided by zero.
        if (length == 0) continue;
        const auto unit = [length, frac](int32_t c) {
            return FixDivWide(static_cast<int64_t>(c) * (int64_t{1} << frac), length);
        };
        r = FixVector{unit(r.x), unit(r.y), unit(r.z)};
    }
}

void FixMatOrthoKeep0(FixMatrix* m) { Orthonormalize(m, 16); }

// Here one is 4096, for the products as well as for the length of the finished rows.
void FixMat12Orthonormalize(FixMatrix* m) { Orthonormalize(m, 12); }
