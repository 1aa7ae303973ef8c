#include "engine/render/spans.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include "engine/render/widebytes.h"
#endif

#include "engine/render/haze.h"
#include "platform/fixmath.h"

namespace {

int32_t perspective_step_log2 = 4;

// A texel address splits into its 64 KB page and the 16-bit (row, column)
// offset inside it; the page is found from the address alone.
inline uint32_t LowOf(const uint8_t* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) & 0xFFFF);
}
// (Masked rather than p - LowOf(p), which compilers fold into every texel
// read as an extra subtraction.)
inline const uint8_t* PageOf(const uint8_t* p) {
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{0xFFFF});
}

// u and v run as 8-bit integer part (the address byte) over a 16-bit
// fraction; bits above 23 are carried along but never read, so the integer
// parts wrap modulo 256 exactly as the address bytes do.
inline uint32_t StartU(uint32_t low, int32_t u) {
    return ((low & 0xFF) << 16) | (static_cast<uint32_t>(u) & 0xFFFF);
}
inline uint32_t StartV(uint32_t low, int32_t v) {
    return ((low & 0xFF00) << 8) | (static_cast<uint32_t>(v) & 0xFFFF);
}
inline uint32_t Offset(uint32_t U, uint32_t V) { return ((U >> 16) & 0xFF) | ((V >> 8) & 0xFF00); }

// The dither index when the terrain has loaded no dither tables: every
// position designates one table of zero offsets.
const uintptr_t (*DitherIndex())[256] {
    if (DitherIndexTable[0][0] != 0) return DitherIndexTable;
    alignas(64) static const int32_t kNoOffsets[16] = {};
    static const auto* none = [] {
        static uintptr_t index[4][256];
        for (auto& row : index)
            for (auto& e : row) e = reinterpret_cast<uintptr_t>(kNoOffsets) / 64;
        return index;
    }();
    return none;
}

// Pixels go in blocks: the texel offsets of a block are worked out first
// (four at once with SSE2, else a loop the compiler may vectorise); then each
// pixel is a texel read, a colour-table read and a store.
constexpr int32_t kBlock = 16;

#if !defined(__SSE2__)
inline void Offsets(uint32_t* off, uint32_t U, uint32_t V, uint32_t du, uint32_t dv, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        off[i] = Offset(U, V);
        U += du;
        V += dv;
    }
}
#endif

#if defined(__SSE2__)
// Four lanes x, x + d, x + 2d, x + 3d.
inline __m128i Lanes(uint32_t x, uint32_t d) {
    return _mm_setr_epi32(static_cast<int>(x), static_cast<int>(x + d), static_cast<int>(x + 2 * d),
                          static_cast<int>(x + 3 * d));
}

// Offsets of four pixels in the upper halves of the 32-bit lanes: there the
// low byte of u's upper half is u's integer part, and v's integer part,
// shifted up a byte within its 16-bit half, drops everything above it.
inline __m128i UpperOffsets(__m128i u, __m128i v) {
    return _mm_or_si128(_mm_and_si128(u, _mm_set1_epi32(0x00FF0000)), _mm_slli_epi16(v, 8));
}

// Eight pixels from u and v in lanes (four pixels each, stepping by four
// pixels' worth): their offsets are taken out one by one for the texel and
// colour reads. u and v move on by eight pixels.
template <int Stride>
inline void Eight(const uint8_t* page, const uint8_t* ct, uint8_t* dst, __m128i& u, __m128i& v, __m128i du4,
                  __m128i dv4) {
    const __m128i a = UpperOffsets(u, v);
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    const __m128i b = UpperOffsets(u, v);
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    dst[0 * Stride] = ct[page[_mm_extract_epi16(a, 1)]];
    dst[1 * Stride] = ct[page[_mm_extract_epi16(a, 3)]];
    dst[2 * Stride] = ct[page[_mm_extract_epi16(a, 5)]];
    dst[3 * Stride] = ct[page[_mm_extract_epi16(a, 7)]];
    dst[4 * Stride] = ct[page[_mm_extract_epi16(b, 1)]];
    dst[5 * Stride] = ct[page[_mm_extract_epi16(b, 3)]];
    dst[6 * Stride] = ct[page[_mm_extract_epi16(b, 5)]];
    dst[7 * Stride] = ct[page[_mm_extract_epi16(b, 7)]];
}
#endif

template <int Stride>
inline void AffineLoop(const uint8_t* page, uint32_t U, uint32_t V, uint32_t du, uint32_t dv,
                       uint8_t* dst, int32_t n, const uint8_t* ct) {
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i u = Lanes(U, du), v = Lanes(V, dv);
        const __m128i du4 = _mm_set1_epi32(static_cast<int>(du * 4)), dv4 = _mm_set1_epi32(static_cast<int>(dv * 4));
        for (; n >= 8; n -= 8) {
            Eight<Stride>(page, ct, dst, u, v, du4, dv4);
            dst += static_cast<intptr_t>(8) * Stride;
        }
        U = static_cast<uint32_t>(_mm_cvtsi128_si32(u));
        V = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    }
#else
    uint32_t off[kBlock];
    for (; n >= kBlock; n -= kBlock) {
        Offsets(off, U, V, du, dv, kBlock);
        for (int32_t i = 0; i < kBlock; ++i) dst[static_cast<intptr_t>(i) * Stride] = ct[page[off[i]]];
        U += du * kBlock;
        V += dv * kBlock;
        dst += static_cast<intptr_t>(kBlock) * Stride;
    }
#endif
    for (int32_t i = 0; i < n; ++i) {
        dst[static_cast<intptr_t>(i) * Stride] = ct[page[Offset(U, V)]];
        U += du;
        V += dv;
    }
}

// Pixels from a 16-bit fraction to the next change of its integer part when
// it moves by d (|d| less than a texel) per pixel; with d = 0 it never changes.
inline int32_t PixelsOnTexel(uint32_t fraction, int32_t d) {
    const auto f = static_cast<int32_t>(fraction);
    if (d > 0) return (65536 - f + d - 1) / d;
    if (d < 0) return f / -d + 1;
    return INT32_MAX;
}

// A long, much magnified span (the sky's haze band is one) reads the same
// texel for many pixels in a row: each run of them is one read and a fill.
// The runs end exactly where the stepped u or v reach another texel, so the
// pixels are those of the loop above.
constexpr int32_t kRunsFrom = 16;       // pixels in the span
constexpr int32_t kRunsSteps = 4096;    // |du| + |dv| at most: runs of 16 on average

inline bool WorthRuns(int32_t n, int32_t du, int32_t dv) {
    return n >= kRunsFrom && std::abs(int64_t{du}) + std::abs(int64_t{dv}) <= kRunsSteps;
}

inline void AffineRuns(const uint8_t* page, uint32_t U, uint32_t V, int32_t du, int32_t dv, uint8_t* dst,
                       int32_t n, const uint8_t* ct) {
    while (n > 0) {
        const int32_t run = std::min({n, PixelsOnTexel(U & 0xFFFF, du), PixelsOnTexel(V & 0xFFFF, dv)});
        std::memset(dst, ct[page[Offset(U, V)]], static_cast<size_t>(run));
        dst += run;
        n -= run;
        U += static_cast<uint32_t>(run) * static_cast<uint32_t>(du);
        V += static_cast<uint32_t>(run) * static_cast<uint32_t>(dv);
    }
}

// Per pixel of a block: the texel offset, and the dither table (k = (v & 3)
// * 4 + (u & 3)) and entry (e = 4 * (fv >> 14) + (fu >> 14)) as k * 16 + e.
// Ahead: the table comes from the sample's own integer parts, but the row
// read and the v fraction of the entry are one v step further on.
template <bool Ahead>
inline void DitherSelectors(uint32_t* off, uint32_t* sel, uint32_t U, uint32_t V, uint32_t du,
                            uint32_t dv) {
    for (int32_t i = 0; i < kBlock; ++i) {
        const uint32_t R = Ahead ? V + dv : V;
        off[i] = Offset(U, R);
        sel[i] = ((V >> 10) & 0xC0) | ((U >> 12) & 0x30) | ((R >> 12) & 0xC) | ((U >> 14) & 3);
        U += du;
        V += dv;
    }
}

// Dither offsets move a read inside the page, never off it.
inline uint8_t DitheredTexel(const DitherSet& d, const uint8_t* page, uint32_t off, uint32_t sel) {
    return page[(off + static_cast<uint32_t>(d.tables[sel >> 4][sel & 15])) & 0xFFFF];
}

template <int Stride, bool Ahead>
inline void DitherLoop(const DitherSet& d, const uint8_t* page, uint32_t U, uint32_t V, uint32_t du,
                       uint32_t dv, uint8_t* dst, int32_t n, const uint8_t* ct) {
    uint32_t off[kBlock], sel[kBlock];
    for (; n >= kBlock; n -= kBlock) {
        DitherSelectors<Ahead>(off, sel, U, V, du, dv);
        for (int32_t i = 0; i < kBlock; ++i)
            dst[static_cast<intptr_t>(i) * Stride] = ct[DitheredTexel(d, page, off[i], sel[i])];
        U += du * kBlock;
        V += dv * kBlock;
        dst += static_cast<intptr_t>(kBlock) * Stride;
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t R = Ahead ? V + dv : V;
        const int32_t* t = d.tables[((V >> 14) & 0xC) | ((U >> 16) & 3)];
        const uint32_t e = ((R >> 12) & 0xC) | ((U >> 14) & 3);
        dst[static_cast<intptr_t>(i) * Stride] = ct[page[(Offset(U, R) + static_cast<uint32_t>(t[e])) & 0xFFFF]];
        U += du;
        V += dv;
    }
}

// Dithered when given the tables.
template <int Stride>
inline void AffineSpan(const AffineSpanParams& p, int32_t u, int32_t v, const DitherSet* dither = nullptr) {
    const int32_t n = p.count_minus_one + 1;
    if (n < 1) return;
    const uint32_t low = LowOf(p.texel);
    const uint8_t* page = PageOf(p.texel);
    const uint32_t U = StartU(low, u), V = StartV(low, v);
    const auto du = static_cast<uint32_t>(p.du), dv = static_cast<uint32_t>(p.dv);
    if (dither)
        DitherLoop<Stride, true>(*dither, page, U, V, du, dv, p.destination, n, p.colour_table);
    else if (Stride == 1 && WorthRuns(n, p.du, p.dv))
        AffineRuns(page, U, V, p.du, p.dv, p.destination, n, p.colour_table);
    else
        AffineLoop<Stride>(page, U, V, du, dv, p.destination, n, p.colour_table);
}

template <int Stride>
inline void DitheredAffineSpan(const AffineSpanParams& p, int32_t u, int32_t v) {
    const DitherSet dither = DitherSet::Current();
    AffineSpan<Stride>(p, u, v, &dither);
}

// A run of the perspective renderers; the dithered one reads `dither`.
template <bool Dithered>
inline uint8_t* Run(const DitherSet* dither, const uint8_t* texture, uint8_t* dst, const uint8_t* ct,
                    int32_t u, int32_t v, int32_t du, int32_t dv, int32_t n) {
    if (n < 1) return dst;
    const uint32_t low = LowOf(texture);
    const uint8_t* page = PageOf(texture);
    // The integer parts of u and v add to the slot's column and row bytes.
    const uint32_t U = ((low & 0xFF) << 16) + static_cast<uint32_t>(u);
    const uint32_t V = ((low & 0xFF00) << 8) + static_cast<uint32_t>(v);
    const auto su = static_cast<uint32_t>(du), sv = static_cast<uint32_t>(dv);
    if constexpr (Dithered)
        DitherLoop<1, false>(*dither, page, U, V, su, sv, dst, n, ct);
    else
        AffineLoop<1>(page, U, V, su, sv, dst, n, ct);
    return dst + n;
}

inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMid(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1;
}

// A segment's two half runs, the second from the midpoint (mu, mv).
template <bool Dithered>
inline uint8_t* Halves(const DitherSet* dither, const uint8_t* texture, uint8_t* dst, const uint8_t* ct, int32_t u,
                       int32_t v, int32_t mu, int32_t mv, int32_t du, int32_t dv, int32_t half) {
#if defined(__SSE2__)
    // The terrain's eight-pixel halves share one set of lane steps.
    if (!Dithered && half == 8) {
        const uint32_t low = LowOf(texture);
        const uint8_t* page = PageOf(texture);
        const uint32_t column = (low & 0xFF) << 16, row = (low & 0xFF00) << 8;
        const auto su = static_cast<uint32_t>(du), sv = static_cast<uint32_t>(dv);
        const __m128i rampU = Lanes(0, su), rampV = Lanes(0, sv);
        const __m128i du4 = _mm_set1_epi32(static_cast<int>(su * 4)), dv4 = _mm_set1_epi32(static_cast<int>(sv * 4));
        __m128i U = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(column + static_cast<uint32_t>(u))), rampU);
        __m128i V = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(row + static_cast<uint32_t>(v))), rampV);
        Eight<1>(page, ct, dst, U, V, du4, dv4);
        U = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(column + static_cast<uint32_t>(mu))), rampU);
        V = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(row + static_cast<uint32_t>(mv))), rampV);
        Eight<1>(page, ct, dst + 8, U, V, du4, dv4);
        return dst + 16;
    }
#endif
    dst = Run<Dithered>(dither, texture, dst, ct, u, v, du, dv, half);
    return Run<Dithered>(dither, texture, dst, ct, mu, mv, du, dv, half);
}

// 16.16 texture coordinate of a perspective-divided value.
inline int32_t TexCoord(float value, float r) { return FloatToInt32(value / r * 65536.0f); }

#if defined(__SSE2__)
// The texture's origin in the page as (u, v) in 16.16 texels, added to a
// span's coordinates to give the texel offsets' integer bytes.
inline __m128i TextureOrigin(const uint8_t* texture) {
    const uint32_t low = LowOf(texture);
    return _mm_setr_epi32(static_cast<int>((low & 0xFF) << 16), static_cast<int>((low & 0xFF00) << 8), 0, 0);
}

// The end points (u, v) of a span's 16-pixel segments, two lanes at a time,
// each divided out one segment ahead of the pixels that need it: segment k
// runs from a to b, and `ahead` is the point after b (the exact right end
// after the last segment). The texture's origin is added to the start and
// the midpoint the pixels read from. The walk of a row's WideRowStart
// (Scaled) steps scaled points and adds the origin to each end point as it
// is divided out, so that the start is a and the midpoint the halved sum of
// a and b (whose bits above the 24 a texel offset reads may differ, as
// the sum may wrap another way; no pixel reads them).
template <bool Scaled>
class SegmentWalk {
public:
    SegmentWalk(const uint8_t* texture, __m128 point, __m128 step, __m128 right, int32_t segments)
        requires(!Scaled)
        : point_(point), step_(step), right_(right), segments_(segments) {
        origin_ = TextureOrigin(texture);
        a = WideTexCoords(point_);
        point_ = _mm_add_ps(point_, step_);
        b = WideTexCoords(point_);
        Ahead();
    }
    // The walk of a row of two or more segments from its start; `right` is
    // scaled.
    SegmentWalk(const uint8_t* texture, const WideRowStart& s, __m128 right, int32_t segments)
        requires(Scaled)
        : point_(s.point), step_(s.step), right_(right), segments_(segments) {
        origin_ = TextureOrigin(texture);
        a = _mm_add_epi32(s.a, origin_);
        b = _mm_add_epi32(s.b, origin_);
        ahead_ = _mm_add_epi32(s.ahead, origin_);
    }
    bool More() const { return k_ <= segments_; }
    void Next() {
        a = b;
        b = ahead_;
        ++k_;
        if (k_ <= segments_) Ahead();
    }
    // The per-pixel step (arithmetic shift, as the plain loop's) and the
    // origin-based start and midpoint.
    __m128i Step() const { return _mm_srai_epi32(_mm_sub_epi32(b, a), 4); }
    __m128i Start() const {
        if constexpr (Scaled) return a;
        return _mm_add_epi32(a, origin_);
    }
    __m128i Mid() const {
        if constexpr (Scaled) return _mm_srai_epi32(_mm_add_epi32(a, b), 1);
        return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(a, b), 1), origin_);
    }
    // After the last segment: its end and the point after it.
    void Ends(int32_t& ua, int32_t& va, int32_t& ub, int32_t& vb) const {
        ua = _mm_cvtsi128_si32(a);
        va = _mm_cvtsi128_si32(_mm_shuffle_epi32(a, 0x55));
        ub = _mm_cvtsi128_si32(b);
        vb = _mm_cvtsi128_si32(_mm_shuffle_epi32(b, 0x55));
    }

    __m128i a, b;

private:
    __m128i EndPoint(__m128 p) const {
        if constexpr (Scaled) return _mm_add_epi32(WideScaledTexCoords(p), origin_);
        return WideTexCoords(p);
    }
    void Ahead() {
        if (k_ < segments_) {
            point_ = _mm_add_ps(point_, step_);
            ahead_ = EndPoint(point_);
        } else {
            ahead_ = EndPoint(right_);
        }
    }
    __m128 point_, step_, right_;
    int32_t segments_, k_ = 1;
    __m128i ahead_{}, origin_{};
};

// A segment's sixteen pixels, two eight-pixel half runs from the start and
// the midpoint with step d: the same sums and the same wrapping integer steps
// as the plain loop.
inline void SegmentPixels(const uint8_t* page, const uint8_t* ct, uint8_t* dst, __m128i start, __m128i mid,
                          __m128i d) {
    // Steps of pixels 0 to 3, (0, s, 2s, 3s), for u and for v out of
    // (0, du, 0, dv) and (2du, 3du, 2dv, 3dv).
    const __m128i d2 = _mm_add_epi32(d, d);
    const __m128i ones = _mm_unpacklo_epi32(_mm_setzero_si128(), d);
    const __m128i twos = _mm_unpacklo_epi32(d2, _mm_add_epi32(d2, d));
    const __m128i rampU = _mm_unpacklo_epi64(ones, twos), rampV = _mm_unpackhi_epi64(ones, twos);
    const __m128i d4 = _mm_add_epi32(d2, d2);
    const __m128i du4 = _mm_shuffle_epi32(d4, 0x00), dv4 = _mm_shuffle_epi32(d4, 0x55);
    __m128i U = _mm_add_epi32(_mm_shuffle_epi32(start, 0x00), rampU);
    __m128i V = _mm_add_epi32(_mm_shuffle_epi32(start, 0x55), rampV);
    Eight<1>(page, ct, dst, U, V, du4, dv4);
    U = _mm_add_epi32(_mm_shuffle_epi32(mid, 0x00), rampU);
    V = _mm_add_epi32(_mm_shuffle_epi32(mid, 0x55), rampV);
    Eight<1>(page, ct, dst + 8, U, V, du4, dv4);
}

// Segments of 16 pixels. Returns the destination past the last segment; ua,
// va are then the last segment's end and ub, vb the next point.
inline uint8_t* Segments16(const uint8_t* texture, uint8_t* dst, const uint8_t* ct, __m128 point, __m128 step,
                           __m128 right, int32_t segments, int32_t& ua, int32_t& va, int32_t& ub, int32_t& vb) {
    const uint8_t* page = PageOf(texture);
    SegmentWalk<false> w(texture, point, step, right, segments);
    for (; w.More(); w.Next(), dst += 16) SegmentPixels(page, ct, dst, w.Start(), w.Mid(), w.Step());
    w.Ends(ua, va, ub, vb);
    return dst;
}

#if defined(__x86_64__)
const bool g_wide_segments = HasWideBytePermutes();

// A much magnified segment (its pixels on at most two neighbouring columns
// and two neighbouring rows, as they are where u and v each step less than
// 1/16 of a texel a pixel): the four texels' colours are looked up once and
// each pixel picks its own with a byte shuffle. False, drawing nothing, when
// the pixels reach further. Any segment may be tried: the test of every
// pixel decides, and a test of the steps beforehand, a second branch going
// either way from one segment to the next, cost more than it saved.
//
// The two columns are the start's and the next one the way u steps (the one
// before it for a falling u), and likewise the rows. Each pixel's u is taken
// relative to the lower column's start: it lies on one of the two columns
// exactly when that lies in 0 .. 2^17 - 1, and bit 16 says which. Pixels
// whose 16.16 values lie on those columns read those texels whatever the
// bits above the integer byte hold, so this picks what the plain loop reads.
//
// `keep` picks the pixels written (a span's last run stops short of 16):
// only they need lie on the two columns and rows.
KN_WIDE_BYTES_TARGET inline bool MagnifiedSegment(const uint8_t* page, const uint8_t* ct, uint8_t* dst, __m128i start,
                                            __m128i mid, __m128i d, __mmask16 keep = 0xFFFF) {
    // The lower column's and row's start: the start's, one back where the
    // step falls.
    const __m128i low = _mm_sub_epi32(_mm_and_si128(start, _mm_set1_epi32(static_cast<int>(0xFFFF0000u))),
                                      _mm_and_si128(_mm_srai_epi32(d, 31), _mm_set1_epi32(0x10000)));
    // (start u, start v, mid u, mid v), each relative to its lower start.
    const __m128i ends = _mm_sub_epi32(_mm_unpacklo_epi64(start, mid), _mm_unpacklo_epi64(low, low));
    // Pixels 0 to 7 from the start, 8 to 15 from the midpoint, k steps on.
    const __m512i ramp = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const __m512i pickU = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2);
    const __m512i pickV = _mm512_setr_epi32(1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m512i wide = _mm512_zextsi128_si512(ends);
    const __m512i U = _mm512_add_epi32(_mm512_maskz_permutexvar_epi32(0xFFFF, pickU, wide),
                                       _mm512_mullo_epi32(ramp, _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_setzero_si512(),
                                                                                         _mm512_zextsi128_si512(d))));
    const __m512i V = _mm512_add_epi32(_mm512_maskz_permutexvar_epi32(0xFFFF, pickV, wide),
                                       _mm512_mullo_epi32(ramp, _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_set1_epi32(1),
                                                                                         _mm512_zextsi128_si512(d))));
    if ((_mm512_cmplt_epu32_mask(_mm512_or_si512(U, V), _mm512_set1_epi32(0x20000)) | static_cast<__mmask16>(~keep)) !=
        0xFFFF)
        return false;
    // Each pixel's texel of the four: bit 16 of its u, and of its v twice
    // over (both are under 2^17 here), narrowed to bytes.
    const __m128i which = _mm512_maskz_cvtepi32_epi8(
        0xFFFF, _mm512_ternarylogic_epi32(_mm512_maskz_srli_epi32(0xFFFF, U, 16), _mm512_maskz_srli_epi32(0xFFFF, V, 15),
                                          _mm512_set1_epi32(2), 0xF8));
    // Colours of (lower u, lower v), (upper u, lower v), (lower u, upper v), both upper.
    // Their offsets as 16-bit (row, column) byte pairs, taken from the lower
    // start's integer bytes; the bytes' sums wrap as the page's coordinates do.
    const __m128i lowOffset = _mm_shuffle_epi8(low, _mm_set1_epi16(0x0602));
    const uint64_t offsets = static_cast<uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi8(lowOffset, _mm_setr_epi16(0, 1, 0x100, 0x101, 0, 0, 0, 0))));
    const uint32_t colours = uint32_t{ct[page[offsets & 0xFFFF]]} | uint32_t{ct[page[(offsets >> 16) & 0xFFFF]]} << 8 |
                             uint32_t{ct[page[(offsets >> 32) & 0xFFFF]]} << 16 | uint32_t{ct[page[offsets >> 48]]} << 24;
    const __m128i pixels = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(colours)), which);
    _mm_mask_storeu_epi8(dst, keep, pixels);
    return true;
}

// Run<false> in blocks of 16 pixels, every block's offsets worked out at
// once whatever the run's length; the pixels are those of the stepped loop
// (start + k steps wraps as k steps do). Each pixel is stored on its own:
// gathering the block's colours into one vector store cost more.
KN_WIDE_BYTES_TARGET inline void WideRun(const uint8_t* texture, uint8_t* dst, const uint8_t* ct, int32_t u0, int32_t v0,
                                  int32_t su, int32_t sv, int32_t n) {
    const uint32_t low = LowOf(texture);
    const uint8_t* page = PageOf(texture);
    const uint32_t U = ((low & 0xFF) << 16) + static_cast<uint32_t>(u0);
    const uint32_t V = ((low & 0xFF00) << 8) + static_cast<uint32_t>(v0);
    const auto du = static_cast<uint32_t>(su), dv = static_cast<uint32_t>(sv);
    const __m512i ramp = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(U)),
                                 _mm512_mullo_epi32(ramp, _mm512_set1_epi32(static_cast<int>(du))));
    __m512i v = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(V)),
                                 _mm512_mullo_epi32(ramp, _mm512_set1_epi32(static_cast<int>(dv))));
    const __m512i du16 = _mm512_set1_epi32(static_cast<int>(du * 16)), dv16 = _mm512_set1_epi32(static_cast<int>(dv * 16));
    for (; n > 0; n -= 16, dst += 16) {
        // Offsets in the upper halves, as UpperOffsets.
        const __m512i upper = _mm512_ternarylogic_epi32(_mm512_set1_epi32(0x00FF0000), u, _mm512_slli_epi16(v, 8), 0xEA);
        alignas(32) uint16_t off[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(off),
                           _mm512_maskz_cvtepi32_epi16(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, upper, 16)));
        for (int i = 0; i < std::min(n, 16); ++i) dst[i] = ct[page[off[i]]];
        u = _mm512_add_epi32(u, du16);
        v = _mm512_add_epi32(v, dv16);
    }
}

// Segments16 with the much magnified segments drawn by MagnifiedSegment,
// walking scaled points (`right` scaled too); a and b are then the last
// segment's end and the next point, as vectors, the origin added.
KN_WIDE_BYTES_TARGET inline uint8_t* Segments16Magnified(const uint8_t* texture, uint8_t* dst, const uint8_t* ct,
                                                         const WideRowStart& start, __m128 right, int32_t segments,
                                                         __m128i& a, __m128i& b) {
    const uint8_t* page = PageOf(texture);
    SegmentWalk<true> w(texture, start, right, segments);
    for (; w.More(); w.Next(), dst += 16) {
        const __m128i d = w.Step();
        if (!MagnifiedSegment(page, ct, dst, w.Start(), w.Mid(), d)) SegmentPixels(page, ct, dst, w.Start(), w.Mid(), d);
    }
    a = w.a;
    b = w.b;
    return dst;
}

// A span's last run of 1 to 15 pixels from a to b (the scaled walk's
// points, the origin added): tried as a much magnified segment whose second
// half goes on from the eighth step, else drawn by WideRun. Its steps are
// (b - a) / count truncated as the integer division would: the double
// quotient of a 32-bit dividend by 1 to 15 is never rounded across a whole
// number.
KN_WIDE_BYTES_TARGET inline void LastRun(const uint8_t* page, uint8_t* dst, const uint8_t* ct, __m128i a, __m128i b,
                                         int32_t count) {
    const __m128i d = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_sub_epi32(b, a)), _mm_set1_pd(count)));
    if (!MagnifiedSegment(page, ct, dst, a, _mm_add_epi32(a, _mm_slli_epi32(d, 3)), d,
                          static_cast<__mmask16>((1u << count) - 1)))
        WideRun(page, dst, ct, _mm_cvtsi128_si32(a), _mm_extract_epi32(a, 1), _mm_cvtsi128_si32(d),
                _mm_extract_epi32(d, 1), count);
}
#endif
#endif

#if defined(__x86_64__)
// A span of under two segments as PerspectiveSpan draws it (both ends'
// coordinates, then the steps, each lane the scalar quotient and conversion:
// the truncating conversions give INT32_MIN where FloatToInt32 does), drawn
// by WideRun.
KN_WIDE_BYTES_TARGET inline void ShortWideSpan(const uint8_t* texture, uint8_t* dst, const uint8_t* ct, __m128 left,
                                               __m128 right, float width, int32_t count) {
    const __m128 values = _mm_movelh_ps(left, right);
    const __m128 depths = _mm_shuffle_ps(left, right, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128i ends = _mm_cvttps_epi32(_mm_mul_ps(_mm_div_ps(values, depths), _mm_set1_ps(65536.0f)));
    // (ub - ua, vb - va) in the low lanes.
    const __m128i apart = _mm_sub_epi32(_mm_unpackhi_epi64(ends, ends), ends);
    const __m128i steps = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(apart), _mm_set1_ps(width)));
    WideRun(texture, dst, ct, _mm_cvtsi128_si32(ends), _mm_extract_epi32(ends, 1), _mm_cvtsi128_si32(steps),
            _mm_extract_epi32(steps, 1), count);
}
KN_WIDE_BYTES_TARGET inline void ShortWideSpan(const PerspectiveSpanParams& p) {
    ShortWideSpan(p.texture, p.destination, p.colour_table, _mm_setr_ps(p.left_u, p.left_v, p.left_r, 0),
                  _mm_setr_ps(p.right_u, p.right_v, p.right_r, 0), p.width, p.count);
}
#endif

// 2^-n for the segment lengths 2^n, n = 0 to 16 (each exactly a float).
constexpr float kInversePowersOfTwo[17] = {1.0f,         0.5f,          0.25f,          0.125f,         0.0625f,
                                           0.03125f,     0.015625f,     0.0078125f,     0.00390625f,    0.001953125f,
                                           0x1p-10f,     0x1p-11f,      0x1p-12f,       0x1p-13f,       0x1p-14f,
                                           0x1p-15f,     0x1p-16f};

#if defined(__x86_64__)
}  // namespace

// PerspectiveSpan<false> of the terrain's 16-pixel segments where the
// processor has 512-bit byte permutes: the same sums, divisions and paths in
// one function, so that the set-up, the segments and the last run are not
// calls of their own, each leaving its 512-bit registers.
KN_WIDE_BYTES_TARGET void DrawWidePerspectiveRow(const uint8_t* tex, uint8_t* dst, const uint8_t* ct, __m128 left,
                                                 __m128 right, float width, int32_t count, const WideRowStart* start) {
    if (count < 1) return;
    const int32_t segments = count >> 4;
    if (segments <= 1) {
        ShortWideSpan(tex, dst, ct, left, right, width, count);
        return;
    }
    __m128i a, b;
    uint8_t* d = Segments16Magnified(tex, dst, ct, start ? *start : StartWideRow(left, right, width), WideScaled(right),
                                     segments, a, b);
    const int32_t rem = count & 15;
    if (rem > 0) LastRun(PageOf(tex), d, ct, a, b, rem);
}

bool WidePerspectiveRows(int32_t step_log2) { return g_wide_segments && step_log2 == 4; }

namespace {
#endif

// Dithered with the tables given; the plain renderer is its own copy.
template <bool Dithered>
void PerspectiveSpan(const PerspectiveSpanParams& p, const DitherSet* dither) {
    const int32_t count = p.count;
    if (count < 1) return;
    const int32_t n = std::clamp(p.step_log2, 1, 16);
    const uint8_t* tex = p.texture;
    const uint8_t* ct = p.colour_table;
    uint8_t* d = p.destination;
    const int32_t segments = count >> n;

    if (segments <= 1) {
#if defined(__x86_64__)
        if (!Dithered && g_wide_segments) {
            ShortWideSpan(p);
            return;
        }
#endif
        const int32_t ua = TexCoord(p.left_u, p.left_r), va = TexCoord(p.left_v, p.left_r);
        const int32_t ub = TexCoord(p.right_u, p.right_r), vb = TexCoord(p.right_v, p.right_r);
        // A zero width gives an infinite step: the converter's INT32_MIN.
        const int32_t du = FloatToInt32(static_cast<float>(WrapSub(ub, ua)) / p.width);
        const int32_t dv = FloatToInt32(static_cast<float>(WrapSub(vb, va)) / p.width);
        Run<Dithered>(dither, tex, d, ct, ua, va, du, dv, count);
        return;
    }

    // Segments of 2^n pixels between exactly divided end points; each is
    // drawn as two half runs, the second restarting from the midpoint.
    // The width over 2^n: a product with 2^-n is the same value, and the
    // three steps' quotients come from one packed division, each lane
    // rounding as its own division would.
    const float perSegment = p.width * kInversePowersOfTwo[n];
#if defined(__SSE2__)
    // (The fourth lane is kept 0, as 0 / 0 would not be.)
    const __m128 stepVector =
        _mm_and_ps(_mm_div_ps(_mm_setr_ps(p.right_u - p.left_u, p.right_v - p.left_v, p.right_r - p.left_r, 0),
                              _mm_set1_ps(perSegment)),
                   _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
    alignas(16) float stepLanes[4];
    _mm_store_ps(stepLanes, stepVector);
    const float iu = stepLanes[0], iv = stepLanes[1], ir = stepLanes[2];
#else
    const float iu = (p.right_u - p.left_u) / perSegment;
    const float iv = (p.right_v - p.left_v) / perSegment;
    const float ir = (p.right_r - p.left_r) / perSegment;
#endif
    const int32_t rem = count & ((1 << n) - 1);
#if defined(__SSE2__)
    if (!Dithered && n == 4) {
        int32_t ua, va, ub, vb;
        const __m128 left = _mm_setr_ps(p.left_u, p.left_v, p.left_r, 0), steps = stepVector;
        const __m128 right = _mm_setr_ps(p.right_u, p.right_v, p.right_r, 0);
        // (Where the processor has the 512-bit permutes, DrawPerspectiveSpan
        // gives these spans to DrawWidePerspectiveRow.)
        d = Segments16(tex, d, ct, left, steps, right, segments, ua, va, ub, vb);
        if (rem > 0) Run<false>(dither, tex, d, ct, ua, va, WrapSub(ub, ua) / rem, WrapSub(vb, va) / rem, rem);
        return;
    }
#endif
    float pu = p.left_u, pv = p.left_v, pr = p.left_r;
    int32_t ua = TexCoord(pu, pr), va = TexCoord(pv, pr);
    pu += iu;
    pv += iv;
    pr += ir;
    int32_t ub = TexCoord(pu, pr), vb = TexCoord(pv, pr);
    const int32_t half = 1 << (n - 1);
    for (int32_t k = 1; k <= segments; ++k) {
        // The next end point is divided out before this segment's pixels,
        // which do not wait for it.
        int32_t un, vn;
        if (k < segments) {
            pu += iu;
            pv += iv;
            pr += ir;
            un = TexCoord(pu, pr);
            vn = TexCoord(pv, pr);
        } else {
            un = TexCoord(p.right_u, p.right_r);
            vn = TexCoord(p.right_v, p.right_r);
        }
        const int32_t du = WrapSub(ub, ua) >> n, dv = WrapSub(vb, va) >> n;
        d = Halves<Dithered>(dither, tex, d, ct, ua, va, WrapMid(ua, ub), WrapMid(va, vb), du, dv, half);
        ua = ub;
        va = vb;
        ub = un;
        vb = vn;
    }
    // The last pixels aim at the exact right end.
    if (rem > 0) Run<Dithered>(dither, tex, d, ct, ua, va, WrapSub(ub, ua) / rem, WrapSub(vb, va) / rem, rem);
}

}  // namespace

DitherSet DitherSet::Current() {
    DitherSet d;
    const auto* index = DitherIndex();
    for (int k = 0; k < 16; ++k) d.tables[k] = DitherTableFromEntry(index[k >> 2][k & 3]);
    return d;
}

void DrawAffineSpan(const AffineSpanParams& p) {
#if defined(__x86_64__)
    // A row's start is its texel address with the fractions of u and v, as
    // the row renderers take it; the runs of one texel stay theirs.
    const int32_t n = p.count_minus_one + 1;
    if (g_wide_segments && n >= 1 && !WorthRuns(n, p.du, p.dv)) {
        WideRun(p.texel, p.destination, p.colour_table, p.u & 0xFFFF, p.v & 0xFFFF, p.du, p.dv, n);
        return;
    }
#endif
    AffineSpan<1>(p, p.u, p.v);
}
void DrawAffineSpanDithered(const AffineSpanParams& p) { DitheredAffineSpan<1>(p, p.u, p.v); }
void DrawAffineSpanDitheredBy(const AffineSpanParams& p, const DitherSet& dither) {
    AffineSpan<1>(p, p.u, p.v, &dither);
}

void DrawPerspectiveSpan(const PerspectiveSpanParams& p) {
#if defined(__x86_64__)
    if (WidePerspectiveRows(p.step_log2)) {
        DrawWidePerspectiveRow(p.texture, p.destination, p.colour_table, _mm_setr_ps(p.left_u, p.left_v, p.left_r, 0),
                               _mm_setr_ps(p.right_u, p.right_v, p.right_r, 0), p.width, p.count);
        return;
    }
#endif
    PerspectiveSpan<false>(p, nullptr);
}
void DrawPerspectiveSpanDithered(const PerspectiveSpanParams& p) {
    const DitherSet dither = DitherSet::Current();
    PerspectiveSpan<true>(p, &dither);
}
void DrawPerspectiveSpanDitheredBy(const PerspectiveSpanParams& p, const DitherSet& dither) {
    PerspectiveSpan<true>(p, &dither);
}

uint8_t* DrawSpanRun(const uint8_t* texture, uint8_t* destination, const uint8_t* colourTable,
                     int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count) {
    return Run<false>(nullptr, texture, destination, colourTable, u, v, du, dv, count);
}

uint8_t* DrawSpanRunDithered(const uint8_t* texture, uint8_t* destination,
                             const uint8_t* colourTable, int32_t u, int32_t v, int32_t du,
                             int32_t dv, int32_t count) {
    const DitherSet dither = DitherSet::Current();
    return Run<true>(&dither, texture, destination, colourTable, u, v, du, dv, count);
}

void DrawColumnSpan80(const AffineSpanParams& p) { AffineSpan<80>(p, p.column_u, p.column_v); }
void DrawColumnSpan320(const AffineSpanParams& p) { AffineSpan<320>(p, p.column_u, p.column_v); }
void DrawColumnSpan640(const AffineSpanParams& p) { AffineSpan<640>(p, p.column_u, p.column_v); }
void DrawColumnSpan80Dithered(const AffineSpanParams& p) { DitheredAffineSpan<80>(p, p.column_u, p.column_v); }
void DrawColumnSpan320Dithered(const AffineSpanParams& p) { DitheredAffineSpan<320>(p, p.column_u, p.column_v); }
void DrawColumnSpan640Dithered(const AffineSpanParams& p) { DitheredAffineSpan<640>(p, p.column_u, p.column_v); }

const uint8_t* TexelAddress(const uint8_t* slot, int32_t u, int32_t v) {
    const uint32_t off = LowOf(slot) + static_cast<uint32_t>(u >> 16) + (static_cast<uint32_t>(v >> 8) & 0xFF00);
    return PageOf(slot) + (off & 0xFFFF);
}

void SetPerspectiveStep(int32_t log2) { perspective_step_log2 = std::clamp(log2, 1, 16); }
int32_t PerspectiveStepLog2() { return perspective_step_log2; }
