// Span rasterizers: one horizontal (or vertical) run of 8-bit pixels, each a
// texel of a 256 x 256 texture page passed through a 256-byte colour table.
//
// A texel address is a pointer into a 64 KB-aligned page: its low byte is the
// column u, the next byte the row v. Stepping u or v wraps modulo 256 inside
// the page, so a run never leaves its page; texture coordinates are 16.16 and
// only their fractions (and the low 8 bits of the steps' integer parts) count,
// the integer parts living in the address.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// Parameters of the affine row renderers and of the column renderers.
struct AffineSpanParams {
    const uint8_t* texel = nullptr;   // address of the first pixel's texel
    uint8_t* destination = nullptr;   // first pixel
    int32_t count_minus_one = 0;      // the renderer draws this + 1 pixels
    int32_t column_u = 0;             // 16.16 start of the column renderers
    int32_t column_v = 0;
    int32_t du = 0;                   // 16.16 step per pixel
    int32_t dv = 0;
    int32_t u = 0;                    // 16.16 start of the row renderers
    int32_t v = 0;
    const uint8_t* colour_table = nullptr;
};

// Parameters of the perspective-correct renderers. The polygon renderer runs
// its float work in single precision with truncation; these are its values.
struct PerspectiveSpanParams {
    int32_t step_log2 = 4;            // n: segments of 2^n pixels, held to 1..16
    float width = 0;                  // exact span width in pixels
    int32_t count = 0;                // pixels to draw
    float left_u = 0, left_v = 0, left_r = 0;    // u / depth, v / depth, 1 / depth
    float right_u = 0, right_v = 0, right_r = 0;
    const uint8_t* texture = nullptr; // slot address: texel (u, v) adds u to the
                                      // column byte and v to the row byte
    uint8_t* destination = nullptr;
    const uint8_t* colour_table = nullptr;
};

// The 16 dither tables of the dithered renderers, by texel position
// (v & 3) * 4 + (u & 3). They change only when the terrain loads new tables,
// so a polygon looks them up once for all its spans; the renderers without a
// set look them up per span.
struct DitherSet {
    static DitherSet Current();   // the tables in force now
    const int32_t* tables[16] = {};
};

// Row renderers: count_minus_one + 1 pixels, left to right.
void DrawAffineSpan(const AffineSpanParams& p);
// Magnifies smoothly: each sample is displaced by the dither tables and is
// taken one v step ahead of the plain renderer's.
void DrawAffineSpanDithered(const AffineSpanParams& p);
void DrawAffineSpanDitheredBy(const AffineSpanParams& p, const DitherSet& dither);

void DrawPerspectiveSpan(const PerspectiveSpanParams& p);
void DrawPerspectiveSpanDithered(const PerspectiveSpanParams& p);
void DrawPerspectiveSpanDitheredBy(const PerspectiveSpanParams& p, const DitherSet& dither);

#if defined(__x86_64__)
// Whether DrawPerspectiveSpan's rows of segments of 2^step_log2 pixels may be
// given to DrawWidePerspectiveRow (the processor has 512-bit byte permutes),
// so that a polygon decides once for all its rows.
bool WidePerspectiveRows(int32_t step_log2);
// The 16.16 (u, v) of a perspective point (u / depth, v / depth, 1 / depth,
// 0) in lanes 0 and 1: each lane's quotient and product as the lone value's,
// the truncating conversion giving INT32_MIN where FloatToInt32 does.
inline __m128i WideTexCoords(__m128 p) {
    const __m128 r = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_div_ps(p, r), _mm_set1_ps(65536.0f)));
}
// A perspective point with its u / depth and v / depth times 65536: a
// power of two, so every sum, difference and quotient of such points is the
// unscaled one's times 65536 exactly, whatever the rounding (the terrain's
// values stay far from the float range's ends), and WideScaledTexCoords of
// it is WideTexCoords of the unscaled point without the product.
inline __m128 WideScaled(__m128 p) { return _mm_mul_ps(p, _mm_setr_ps(65536.0f, 65536.0f, 1.0f, 1.0f)); }
inline __m128i WideScaledTexCoords(__m128 p) {
    return _mm_cvttps_epi32(_mm_div_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2))));
}
// The start of a row of two or more 16-pixel segments: the step a segment
// and the first three end points' coordinates (a, b and the one after b),
// with `point` the third point's values; point and step are scaled as
// WideScaled. It depends on the row's ends and width alone, so it can be
// worked out a row ahead, before the divisions are waited on.
struct WideRowStart {
    __m128 point, step;
    __m128i a, b, ahead;
};
inline WideRowStart StartWideRow(__m128 left, __m128 right, float width) {
    WideRowStart s;
    const __m128 from = WideScaled(left);
    // (The fourth lane is kept 0, as 0 / 0 would not be.)
    s.step = _mm_and_ps(_mm_div_ps(_mm_sub_ps(WideScaled(right), from), _mm_set1_ps(width * 0.0625f)),
                        _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
    s.a = WideScaledTexCoords(from);
    s.point = _mm_add_ps(from, s.step);
    s.b = WideScaledTexCoords(s.point);
    s.point = _mm_add_ps(s.point, s.step);
    s.ahead = WideScaledTexCoords(s.point);
    return s;
}
// DrawPerspectiveSpan's row of 16-pixel segments with its ends' (u / depth,
// v / depth, 1 / depth, 0) in registers instead of a parameter record;
// `start`, when given, is StartWideRow of the same ends and width.
void DrawWidePerspectiveRow(const uint8_t* texture, uint8_t* destination, const uint8_t* colour_table, __m128 left,
                            __m128 right, float width, int32_t count, const WideRowStart* start = nullptr);
#endif

// The perspective renderers' run loops: `count` pixels from 16.16 (u, v)
// stepping (du, dv); the result is the destination past the last pixel.
uint8_t* DrawSpanRun(const uint8_t* texture, uint8_t* destination, const uint8_t* colourTable,
                     int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count);
uint8_t* DrawSpanRunDithered(const uint8_t* texture, uint8_t* destination,
                             const uint8_t* colourTable, int32_t u, int32_t v, int32_t du,
                             int32_t dv, int32_t count);

// Column renderers: count_minus_one + 1 pixels top to bottom, rows 80, 320 or
// 640 bytes apart, starting from column_u and column_v.
void DrawColumnSpan80(const AffineSpanParams& p);
void DrawColumnSpan320(const AffineSpanParams& p);
void DrawColumnSpan640(const AffineSpanParams& p);
void DrawColumnSpan80Dithered(const AffineSpanParams& p);
void DrawColumnSpan320Dithered(const AffineSpanParams& p);
void DrawColumnSpan640Dithered(const AffineSpanParams& p);

// The texel address of 16.16 (u, v) in the slot at `slot`: slot + (u >> 16) +
// ((v >> 8) & 0xFF00), kept inside the slot's page.
const uint8_t* TexelAddress(const uint8_t* slot, int32_t u, int32_t v);

// The perspective segment length of the terrain's spans, 2^log2 pixels; the
// terrain sets 4 every frame. Values are held to 1..16.
void SetPerspectiveStep(int32_t log2);
int32_t PerspectiveStepLog2();
