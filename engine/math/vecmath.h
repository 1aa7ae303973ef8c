// The render engine's pointer-based vector and matrix operations. Object and
// viewer matrices are 16.16; the camera keeps its rotation in 20.12
// (1.0 = 4096). Rows: r0, r1, r2 of FixMatrix.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"
#include "platform/gvector.h"

// Operands of a matrix product with the pair products precomputed:
// p3 holds the 16.16 product of p0 and p1.
struct WinogradPair {
    int32_t p0, p1, p2, p3;
};

constexpr FixVector kFixAxisX{kFixOne, 0, 0};
constexpr FixVector kFixAxisY{0, kFixOne, 0};
constexpr FixVector kFixAxisZ{0, 0, kFixOne};
constexpr FixMatrix kFixIdentity{{kFixAxisX, kFixAxisY, kFixAxisZ}};

// v = m * v, each row summed in 64 bits before one shift.
void FixMatApply(const FixMatrix* m, FixVector* v);
void FixMatMulVec(const FixMatrix* m, FixVector* result, const FixVector* v);
Fixed FixDot(const FixVector* a, const FixVector* b);
// Dot product of (a0, a1, a2) and (b1, b0, b2).
Fixed FixDotWinograd(const WinogradPair* a, const WinogradPair* b);
// As FixDotWinograd, a2 only selecting whether b2 is added or subtracted.
Fixed FixDotWinogradSign(const WinogradPair* a, const WinogradPair* b);

int32_t FixVecLength(const FixVector* v);
int32_t FixVecLengthExact(const FixVector* v);
int32_t FixLength3(int32_t x, int32_t y, int32_t z);
// Both leave a zero-length vector unchanged; they return the length.
int32_t FixVecNormalize(FixVector* v);
int32_t FixVecNormalizeExact(FixVector* v);
void FixVecDivideByZ(FixVector* v);

void FixMatRotateX(FixMatrix* m, Angle16 angle);
void FixMatRotateY(FixMatrix* m, Angle16 angle);
void FixMatRotateZ(FixMatrix* m, Angle16 angle);
void FixMatRotateX2(Angle16 angle, FixMatrix* m);
void FixMatRotateY2(Angle16 angle, FixMatrix* m);
void FixMatRotateZ2(Angle16 angle, FixMatrix* m);

// Rebuilds rows 1 and 2 square to row 0 and scales all three to unit length.
void FixMatOrthoKeep0(FixMatrix* m);
void FixMat12Orthonormalize(FixMatrix* m);
