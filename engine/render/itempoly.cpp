#include "engine/render/itempoly.h"
#include "engine/render/profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/fixmath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#include "engine/render/widebytes.h"
#define KN_ITEMPOLY_SHUFFLE 1
#else
#define KN_ITEMPOLY_SHUFFLE 0
#endif

namespace {

// ---------------------------------------------------------------- helpers

// The Gouraud dither offsets persist across polygons and frames.
int32_t g_dither0 = 32768;
int32_t g_dither1 = 0;

// The clip output of one plane can grow by one vertex; four planes over the
// largest accepted input stay inside this.
constexpr int32_t kClipRoom = kMaxItemPolygon + 8;
// The widest span one call fills (wider windows do not exist on this host).
constexpr int32_t kMaxSpan = 4096;

enum class Op : uint8_t {
    None,
    Flat,            // 0x280
    Filter,          // 0x080
    Gouraud,         // 0x240
    Texture,         // 0x400, 0x420
    Transparent,     // 0x401, 0x601
    TableClear,      // 0x481, 0x681
    TableColour,     // 0x482, 0x682
    Shadow,          // 0x425, 0x625
    LitTransparent,  // 0x441, 0x641
    LitShadeFill,    // 0x444, 0x644
};

struct ModeInfo {
    Op op = Op::None;
    bool perspective = false;
    bool doubled = false;
};

ModeInfo Decode(int32_t mode) {
    // Flat is the commonest mode (the objects' flat polygons and every shadow
    // outline's): it is told apart before the search through the rest.
    if (mode == 0x280) return {Op::Flat, false, false};
    switch (mode) {
    case 0x280: return {Op::Flat, false, false};
    case 0x080: return {Op::Filter, false, false};
    case 0x240: return {Op::Gouraud, false, false};
    case 0x400: return {Op::Texture, false, false};
    case 0x420: return {Op::Texture, false, true};
    case 0x401: return {Op::Transparent, false, false};
    case 0x481: return {Op::TableClear, false, false};
    case 0x482: return {Op::TableColour, false, false};
    case 0x425: return {Op::Shadow, false, true};
    case 0x441: return {Op::LitTransparent, false, false};
    case 0x444: return {Op::LitShadeFill, false, false};
    case 0x644: return {Op::LitShadeFill, true, false};
    case 0x641: return {Op::LitTransparent, true, false};
    case 0x601: return {Op::Transparent, true, false};
    case 0x681: return {Op::TableClear, true, false};
    case 0x682: return {Op::TableColour, true, false};
    case 0x625: return {Op::Shadow, true, true};
    default: return {};
    }
}

bool Textured(Op op) { return op != Op::None && op != Op::Flat && op != Op::Filter && op != Op::Gouraud; }
bool Shaded(Op op) { return op == Op::Gouraud || op == Op::LitTransparent || op == Op::LitShadeFill; }

// (a << 30) / b rounded to nearest with halves away from zero in magnitude,
// the sign of the quotient.
int32_t ClipFraction(int64_t a, int64_t b) {
    if (b == 0) return 0;
    const uint64_t ua = static_cast<uint64_t>(a < 0 ? -a : a);
    const uint64_t ub = static_cast<uint64_t>(b < 0 ? -b : b);
    const uint64_t q = ((ua << 30) + ub / 2) / ub;
    const int64_t t = static_cast<int64_t>(q);
    return static_cast<int32_t>((a < 0) != (b < 0) ? -t : t);
}

int32_t Lerp230(int32_t q, int32_t p, int32_t t) {
    const int64_t d = int64_t{p} - q;
    return static_cast<int32_t>(q + ((d * t + (int64_t{1} << 29)) >> 30));
}

// One Sutherland-Hodgman pass against an axis: `axis` 0 clips x, 1 clips y;
// `keepBelow` keeps coordinates <= bound, else >= bound.
int32_t ClipPass(const ItemVertex* in, int32_t n, ItemVertex* out, int axis, bool keepBelow, int32_t bound) {
    auto coord = [axis](const ItemVertex& v) { return axis == 0 ? v.x : v.y; };
    auto inside = [&](const ItemVertex& v) { return keepBelow ? coord(v) <= bound : coord(v) >= bound; };
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ItemVertex& p = in[i == 0 ? n - 1 : i - 1];
        const ItemVertex& q = in[i];
        const bool pIn = inside(p), qIn = inside(q);
        if (pIn && m < kClipRoom) out[m++] = p;
        if (pIn != qIn && m < kClipRoom) {
            const int32_t t = ClipFraction(int64_t{bound} - coord(q), int64_t{coord(p)} - coord(q));
            ItemVertex v;
            if (axis == 0) {
                v.x = bound;
                v.y = Lerp230(q.y, p.y, t);
            } else {
                v.y = bound;
                v.x = Lerp230(q.x, p.x, t);
            }
            v.shade = Lerp230(q.shade, p.shade, t);
            v.u = Lerp230(q.u, p.u, t);
            v.v = Lerp230(q.v, p.v, t);
            v.q = Lerp230(q.q, p.q, t);
            out[m++] = v;
        }
    }
    return m;
}

// ---------------------------------------------------------------- fill state

struct Fill {
    uint8_t* pixels;
    int32_t pitch, max_x, max_y;
    ModeInfo info;
    int32_t colour;
    const uint8_t* table;
    const uint8_t* extra;
    uint8_t replacement;   // 0x482: the first vertex's colour
    // The texture: its table of row offsets (from the table's start), then
    // its texels; a row past either end reads the nearest one.
    const uint8_t* table_start;
    int32_t row_count;
    int32_t width;
};

const uint8_t* RowAt(const Fill& f, int32_t r) {
    uint32_t offset;
    std::memcpy(&offset, f.table_start + 4 * static_cast<size_t>(r), 4);
    return f.table_start + offset;
}

uint8_t Texel(const Fill& f, int32_t u, int32_t v) {
    int32_t r = v >> 16;
    r = r < 0 ? 0 : (r >= f.row_count ? f.row_count - 1 : r);
    int32_t c = u >> 16;
    c = c < 0 ? 0 : (c >= f.width ? f.width - 1 : c);
    return RowAt(f, r)[c];
}

// Perspective division of a u x q word: (w << 30) / q, 0 for q = 0.
int32_t Unproject(int32_t w, int32_t q) {
    if (q == 0) return 0;
    return static_cast<int32_t>((int64_t{w} * (int64_t{1} << 30)) / q);
}

// Edge or span end values.
struct Ends {
    int32_t shade, u, v, q;
};

// Whether `count` samples from `first` on in steps of `step` (16.16) all
// fall within 0 .. limit - 1: they do when the first and the last do, and
// then no step overflows.
bool Within(int32_t first, int32_t step, int32_t count, int32_t limit) {
    const int64_t last = int64_t{first} + int64_t{step} * (count - 1);
    return first >= 0 && last >= 0 && (first >> 16) < limit && (last >> 16) < limit;
}

#if KN_ITEMPOLY_SHUFFLE
// The widest sampler the processor has (tests narrow it to compare).
ItemSampling BestSampling() {
    if (HasWideBytePermutes()) return ItemSampling::Permute32;
    if (__builtin_cpu_supports("ssse3")) return ItemSampling::Shuffle16;
    return ItemSampling::Single;
}
ItemSampling g_sampling = BestSampling();

// Sixteen samples stay within 16 neighbouring texels of one row while u steps
// at most one texel (fifteen steps from the last fraction of a texel end
// short of the sixteenth), and on at most kShuffleRows + 1 neighbouring rows
// while v steps at most kShuffleRows / 15 of a row.
constexpr int32_t kShuffleMaxDu = 0x10000;
constexpr int32_t kShuffleRows = 4;
constexpr int32_t kShuffleMaxDv = kShuffleRows * 0x10000 / 15;

// Where group i of samples starts: v at its first sample, the column its
// texels are loaded from (the first sample's, or the row's last group of
// texels) and the first sample's 16.16 offset from that column. With every
// sample inside the texture, no sample's offset reaches past the group.
struct GroupStart {
    int32_t v, base, from;
};
inline GroupStart StartOfGroup(int32_t u, int32_t v, int32_t i, int32_t du, int32_t dv, int32_t lastBase) {
    const uint32_t uu = static_cast<uint32_t>(u) + static_cast<uint32_t>(i) * static_cast<uint32_t>(du);
    const int32_t first = static_cast<int32_t>(uu >> 16);
    const int32_t base = std::min(first, lastBase);
    return {static_cast<int32_t>(v + int64_t{i} * dv), base,
            static_cast<int32_t>(uu & 0xFFFF) + ((first - base) << 16)};
}

// Samples a span of at least 16 samples, all inside the texture, 16 at a
// time: the 16 texels from the first one's column (or the row's last 16) are
// loaded at once and each sample picks its own with a byte shuffle; where v
// reaches other rows, the samples there are picked from those rows.
// The last group ends at the span's end, writing again some samples of the
// one before it with the same texels. The same texels as the scalar loop.
__attribute__((target("ssse3"))) void SampleAffineShuffled(const Fill& f, uint8_t* out, int32_t n, int32_t u,
                                                            int32_t v, int32_t du, int32_t dv) {
    // Lane k of part j: (4 j + k) times the step.
    const __m128i four = _mm_set1_epi32(4 * du);
    __m128i su[4];
    su[0] = _mm_setr_epi32(0, du, 2 * du, 3 * du);
    for (int j = 1; j < 4; ++j) su[j] = _mm_add_epi32(su[j - 1], four);
    const int32_t lastBase = f.width - 16;
    for (int32_t i = 0;;) {
        const GroupStart g = StartOfGroup(u, v, i, du, dv, lastBase);
        const int32_t vv = g.v, base = g.base;
        const __m128i from = _mm_set1_epi32(g.from);
        const __m128i o0 = _mm_srli_epi32(_mm_add_epi32(from, su[0]), 16);
        const __m128i o1 = _mm_srli_epi32(_mm_add_epi32(from, su[1]), 16);
        const __m128i o2 = _mm_srli_epi32(_mm_add_epi32(from, su[2]), 16);
        const __m128i o3 = _mm_srli_epi32(_mm_add_epi32(from, su[3]), 16);
        const __m128i pick = _mm_packus_epi16(_mm_packs_epi32(o0, o1), _mm_packs_epi32(o2, o3));
        const int32_t row = vv >> 16;
        const int32_t lastRow = static_cast<int32_t>((int64_t{vv} + 15 * int64_t{dv}) >> 16);
        __m128i texels;
        std::memcpy(&texels, RowAt(f, row) + base, 16);
        __m128i px = _mm_shuffle_epi8(texels, pick);
        if (lastRow != row) {
            // Rows of the samples relative to the first (at most kShuffleRows
            // apart); each further row's texels picked where its samples are.
            const __m128i fv = _mm_set1_epi32(vv & 0xFFFF);
            const __m128i fourRows = _mm_set1_epi32(4 * dv);
            const __m128i sv0 = _mm_setr_epi32(0, dv, 2 * dv, 3 * dv);
            const __m128i sv1 = _mm_add_epi32(sv0, fourRows);
            const __m128i sv2 = _mm_add_epi32(sv1, fourRows);
            const __m128i sv3 = _mm_add_epi32(sv2, fourRows);
            const __m128i r0 = _mm_srai_epi32(_mm_add_epi32(fv, sv0), 16);
            const __m128i r1 = _mm_srai_epi32(_mm_add_epi32(fv, sv1), 16);
            const __m128i r2 = _mm_srai_epi32(_mm_add_epi32(fv, sv2), 16);
            const __m128i r3 = _mm_srai_epi32(_mm_add_epi32(fv, sv3), 16);
            const __m128i rows = _mm_packs_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
            const int32_t way = lastRow > row ? 1 : -1;
            for (int32_t other = row + way;; other += way) {
                __m128i next;
                std::memcpy(&next, RowAt(f, other) + base, 16);
                const __m128i there = _mm_cmpeq_epi8(rows, _mm_set1_epi8(static_cast<char>(other - row)));
                px = _mm_or_si128(_mm_andnot_si128(there, px), _mm_and_si128(there, _mm_shuffle_epi8(next, pick)));
                if (other == lastRow) break;
            }
        }
        std::memcpy(out + i, &px, 16);
        if (i == n - 16) return;
        i = std::min(i + 16, n - 16);
    }
}

// The same 32 samples at a time: 32 neighbouring texels picked with one byte
// permute, for u stepping at most one texel and v at most kPermuteRows / 31
// of a row.
constexpr int32_t kPermuteRows = 4;
constexpr int32_t kPermuteMaxDv = kPermuteRows * 0x10000 / 31;

bool PermutedSteps(int32_t n, int32_t du, int32_t dv) {
    return n >= 32 && du >= 0 && du <= kShuffleMaxDu && dv >= -kPermuteMaxDv && dv <= kPermuteMaxDv;
}

// A span of at least 32 samples inside the texture whose steps pass
// PermutedSteps.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) void PermutedSpan(const Fill& f, uint8_t* out, int32_t n,
                                                                          int32_t u, int32_t v, int32_t du,
                                                                          int32_t dv) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i su0 = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(du));
    const __m512i su1 = _mm512_add_epi32(su0, _mm512_set1_epi32(16 * du));
    const int32_t lastBase = f.width - 32;
    for (int32_t i = 0;;) {
        const GroupStart g = StartOfGroup(u, v, i, du, dv, lastBase);
        const int32_t vv = g.v, base = g.base;
        const __m512i from = _mm512_set1_epi32(g.from);
        const __m256i pick = IntegerBytes(_mm512_add_epi32(from, su0), _mm512_add_epi32(from, su1));
        const int32_t row = vv >> 16;
        const int32_t lastRow = static_cast<int32_t>((int64_t{vv} + 31 * int64_t{dv}) >> 16);
        const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(RowAt(f, row) + base));
        __m256i px = _mm256_maskz_permutexvar_epi8(static_cast<__mmask32>(0xFFFFFFFFu), pick, texels);
        if (lastRow != row) {
            // Rows of the samples relative to the first; each further row's
            // texels picked where its samples are.
            const __m512i sv0 = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(dv));
            const __m512i sv1 = _mm512_add_epi32(sv0, _mm512_set1_epi32(16 * dv));
            const __m512i fv = _mm512_set1_epi32(vv & 0xFFFF);
            const __m256i rows = IntegerBytes(_mm512_add_epi32(fv, sv0), _mm512_add_epi32(fv, sv1));
            const int32_t way = lastRow > row ? 1 : -1;
            for (int32_t other = row + way;; other += way) {
                const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(RowAt(f, other) + base));
                const __mmask32 there = _mm256_cmpeq_epi8_mask(rows, _mm256_set1_epi8(static_cast<char>(other - row)));
                px = _mm256_mask_permutexvar_epi8(px, there, pick, next);
                if (other == lastRow) break;
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
        if (i == n - 32) return;
        i = std::min(i + 32, n - 32);
    }
}

KN_WIDE_BYTES_TARGET void SampleAffinePermuted(const Fill& f, uint8_t* out, int32_t n, int32_t u, int32_t v, int32_t du,
                                            int32_t dv) {
    PermutedSpan(f, out, n, u, v, du, dv);
}
#endif

// The texels of a span, with the doubling and perspective rules.
void SampleAffine(const Fill& f, uint8_t* out, int32_t n, int32_t u, int32_t v, int32_t du, int32_t dv) {
    int32_t i = 0;
    if (f.info.doubled) {
        for (; i + 8 <= n; i += 8) {
            for (int k = 0; k < 8; k += 2) {
                out[i + k] = out[i + k + 1] = Texel(f, u, v);
                u += 2 * du;
                v += 2 * dv;
            }
        }
    }
    if (i < n && Within(u, du, n - i, f.width) && Within(v, dv, n - i, f.row_count)) {
        // No sample needs clamping: straight from the rows, each row looked
        // up once for the run of samples that stay on it.
        while (i < n) {
            const int32_t r = v >> 16;
            const uint8_t* row = RowAt(f, r);
            // The samples left on this row: v stays below the next row's
            // start (stepping down: at or above this row's start).
            int64_t on = n - i;
            if (dv > 0)
                on = std::min<int64_t>(on, ((int64_t{r + 1} << 16) - v + dv - 1) / dv);
            else if (dv < 0)
                on = std::min<int64_t>(on, (v - (int64_t{r} << 16)) / -int64_t{dv} + 1);
            // Every u on the way lies between two in-range ends, so it is never
            // negative: unsigned arithmetic (wrapping for a negative step) gives
            // the same columns without sign extensions.
            uint8_t* o = out + i;
            uint8_t* const stop = o + on;
            uint32_t uu = static_cast<uint32_t>(u);
            const uint32_t step = static_cast<uint32_t>(du);
            for (; stop - o >= 4; o += 4) {
                o[0] = row[uu >> 16];
                o[1] = row[(uu + step) >> 16];
                o[2] = row[(uu + 2 * step) >> 16];
                o[3] = row[(uu + 3 * step) >> 16];
                uu += 4 * step;
            }
            for (; o < stop; ++o) {
                *o = row[uu >> 16];
                uu += step;
            }
            u = static_cast<int32_t>(uu);
            i += static_cast<int32_t>(on);
            v += static_cast<int32_t>(on) * dv;
        }
        return;
    }
    for (; i < n; ++i) {
        out[i] = Texel(f, u, v);
        u += du;
        v += dv;
    }
}

// The texels of a span: 16 at a time where they all lie inside the texture
// and the steps allow it, otherwise one at a time.
inline void SampleAffineSpan(const Fill& f, uint8_t* out, int32_t n, int32_t u, int32_t v, int32_t du, int32_t dv) {
#if KN_ITEMPOLY_SHUFFLE
    if (g_sampling != ItemSampling::Single && !f.info.doubled && n >= 16 && f.width >= 16 && du >= 0 &&
        du <= kShuffleMaxDu && dv >= -kShuffleMaxDv && dv <= kShuffleMaxDv && Within(u, du, n, f.width) &&
        Within(v, dv, n, f.row_count)) {
        if (g_sampling == ItemSampling::Permute32 && f.width >= 32 && PermutedSteps(n, du, dv))
            SampleAffinePermuted(f, out, n, u, v, du, dv);
        else
            SampleAffineShuffled(f, out, n, u, v, du, dv);
        return;
    }
#endif
    SampleAffine(f, out, n, u, v, du, dv);
}

// The steps of a span: each difference / count, truncated, for differences of
// two 32-bit values and a count of 1 to kMaxSpan. A double quotient is
// correctly rounded, and with |difference| < 2^33 its error stays below
// 2^-20, while a quotient that is not a whole number lies at least
// 1 / kMaxSpan from one: the truncations agree, and both divisions together
// are several times quicker than one 64-bit division. A quotient outside the
// 32-bit range (only from a count of 1, where no step is taken) is worked out
// again as the integer division gives it.
void SpanSteps(int64_t a, int64_t b, int32_t count, int32_t* qa, int32_t* qb) {
    static_assert(kMaxSpan <= 4096, "the quotient's error must stay below 1 / kMaxSpan");
#if defined(__x86_64__)
    const __m128i q = _mm_cvttpd_epi32(
        _mm_div_pd(_mm_set_pd(static_cast<double>(b), static_cast<double>(a)), _mm_set1_pd(count)));
    *qa = _mm_cvtsi128_si32(q);
    *qb = _mm_cvtsi128_si32(_mm_srli_si128(q, 4));
    if (*qa != INT32_MIN && *qb != INT32_MIN) return;
#endif
    *qa = static_cast<int32_t>(a / count);
    *qb = static_cast<int32_t>(b / count);
}

// The rows of a textured rectangle: the left and right ends of its first
// row and their steps from row to row, and the first and last texture rows
// its samples lie on (those of its corners).
struct RectangleRows {
    int32_t ul, vl, ur, vr;
    int32_t dul, dvl, dur, dvr;
    int32_t low_row, high_row;
};

// Each row's span reaches from the left end one step short of the right end.
void FillRectangleRows(const Fill& f, uint8_t* row, int32_t pitch, int32_t rows, int32_t count, RectangleRows e) {
    for (int32_t r = 0; r < rows; ++r, row += pitch) {
        int32_t du, dv;
        SpanSteps(int64_t{e.ur} - e.ul, int64_t{e.vr} - e.vl, count, &du, &dv);
        SampleAffineSpan(f, row, count, e.ul, e.vl, du, dv);
        e.ul += e.dul;
        e.vl += e.dvl;
        e.ur += e.dur;
        e.vr += e.dvr;
    }
}

#if KN_ITEMPOLY_SHUFFLE
// Rectangle rows are sampled 32 samples at a time without a branch on how
// many rows of the texture a group of samples reaches. Sample k of a group
// lies k steps of u from the group's first column (the integer byte, 0 ..
// 31, picks it from the 32 texels there) and d rows away from the first
// sample's row on the way v steps, d = 0 .. 4: with f the first v's
// fraction, counted from the far side of its row when v falls, d is the
// integer part of f + k |dv|, below 5 as 31 |dv| stays within four rows.
// Column and row share one byte, column + 32 d: the texels of the rows 0 .. 3
// away lie side by side in two registers picked from with one permute, and
// those of the row 4 away (bit 7 of the byte) replace them where the byte
// says so. A group reaching fewer rows loads its last row again for the rows
// further away, which no sample picks.
//
// What a group needs is worked out for 16 rows at a time in lanes: the
// step of u, the column offsets of the first samples (16.16, from the first
// column), 32 f and 32 |dv|, and where the five rows' texels start (from
// the texture's table).
struct GroupLanes {
    alignas(64) int32_t du[16], from[16], down[16], across[16];
    alignas(64) uint32_t window[5][16];
};

// 32 texels from `a` and 32 from `b` in one register.
KN_WIDE_BYTES_TARGET inline __m512i TwoWindows(const uint8_t* a, const uint8_t* b) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), 1);
}

// Column + 32 d of 16 samples from their column offsets u (16.16) and 32 d
// (`down`), in bits 16 to 23 of each lane: 32 (f + k |dv|) stays below
// 5 x 2^21 and a column's 16.16 offset below 2^21, so the bits from 21 up
// are 32 d alone (0xF8: a | (b & c)).
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m512i ByteLanes(__m512i u, __m512i down) {
    return _mm512_ternarylogic_epi32(u, down, _mm512_set1_epi32(static_cast<int32_t>(0xFFE00000u)), 0xF8);
}

// The bytes ByteLanes holds in bits 16 to 23, packed.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m128i PackedBytes(__m512i lanes) {
    return _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, lanes, 16));
}

// Column + 32 d of 16 samples of lane k's group, in bits 16 to 23 of each
// lane: those `ramp` samples (lane by lane) from the first one g holds.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m512i SampleBytes(const GroupLanes& g, int32_t k,
                                                                            __m512i ramp) {
    const __m512i su = _mm512_mullo_epi32(ramp, _mm512_set1_epi32(g.du[k]));
    const __m512i sd = _mm512_mullo_epi32(ramp, _mm512_set1_epi32(g.across[k]));
    return ByteLanes(_mm512_add_epi32(su, _mm512_set1_epi32(g.from[k])),
                     _mm512_add_epi32(sd, _mm512_set1_epi32(g.down[k])));
}

// The bytes of lane k's group: column + 32 d of each sample, its first 16
// `ramp` samples from the first one g holds. The second 16 samples' offsets
// are the first 16's plus 16 steps (fewer loads than their own ramps).
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m256i GroupPick(const GroupLanes& g, int32_t k,
                                                                          __m512i ramp) {
    const __m512i du = _mm512_set1_epi32(g.du[k]), across = _mm512_set1_epi32(g.across[k]);
    const __m512i u = _mm512_add_epi32(_mm512_mullo_epi32(ramp, du), _mm512_set1_epi32(g.from[k]));
    const __m512i d = _mm512_add_epi32(_mm512_mullo_epi32(ramp, across), _mm512_set1_epi32(g.down[k]));
    const __m512i u16 = _mm512_add_epi32(u, _mm512_maskz_slli_epi32(0xFFFF, du, 4));
    const __m512i d16 = _mm512_add_epi32(d, _mm512_maskz_slli_epi32(0xFFFF, across, 4));
    return IntegerBytes(ByteLanes(u, d), ByteLanes(u16, d16));
}

// The bytes of the last 16 samples of lane k's group.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m128i EndPick(const GroupLanes& g, int32_t k,
                                                                        __m512i ramp) {
    return PackedBytes(SampleBytes(g, k, _mm512_add_epi32(ramp, _mm512_set1_epi32(16))));
}

// The samples whose bytes `pick` holds, from lane k's five windows.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m256i FiveWindows(const uint8_t* table,
                                                                            const GroupLanes& g, int32_t k,
                                                                            __m256i pick) {
    union {
        __m512i whole;
        __m256i half[2];
    } near;
    near.whole = _mm512_permutex2var_epi8(TwoWindows(table + g.window[0][k], table + g.window[1][k]),
                                          _mm512_castsi256_si512(pick),
                                          TwoWindows(table + g.window[2][k], table + g.window[3][k]));
    const __m256i far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + g.window[4][k]));
    return _mm256_mask_permutexvar_epi8(near.half[0], _mm256_movepi8_mask(pick), pick, far);
}

// The 32 samples of lane k's group.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) void RectangleGroup(const uint8_t* table,
                                                                            const GroupLanes& g, int32_t k,
                                                                            __m512i ramp, uint8_t* out) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), FiveWindows(table, g, k, GroupPick(g, k, ramp)));
}

// The last 16 samples of lane k's group alone (the first 16 were written by
// the group before it).
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) void RectangleGroupEnd(const uint8_t* table,
                                                                               const GroupLanes& g, int32_t k,
                                                                               __m512i ramp, uint8_t* out) {
    const __m256i px = FiveWindows(table, g, k, _mm256_zextsi128_si256(EndPick(g, k, ramp)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(px));
}

// The same for a group whose samples lie on two rows at most (d = 0 or 1):
// bit 5 of the byte picks the row, from the first two windows alone.
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) void RectangleGroupTwoRows(const uint8_t* table,
                                                                                   const GroupLanes& g, int32_t k,
                                                                                   __m512i ramp, uint8_t* out) {
    const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + g.window[0][k]));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + g.window[1][k]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutex2var_epi8(near, GroupPick(g, k, ramp), next));
}

// The last 16 samples of such a group alone (the first 16 were written by
// the group before it).
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) void RectangleGroupTwoRowsEnd(const uint8_t* table,
                                                                                      const GroupLanes& g, int32_t k,
                                                                                      __m512i ramp, uint8_t* out) {
    const __m128i pick = EndPick(g, k, ramp);
    const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + g.window[0][k]));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + g.window[1][k]));
    const __m256i px = _mm256_permutex2var_epi8(near, _mm256_zextsi128_si256(pick), next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(px));
}

// The samples of row k whose bytes `pick` holds (column + 32 d), from its
// two windows, or (kFive) from its five.
template <bool kFive>
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) __m512i RowTexels(const uint8_t* table, const GroupLanes& g,
                                                                          int32_t k, __m512i pick) {
    const __m512i near = TwoWindows(table + g.window[0][k], table + g.window[1][k]);
    if (!kFive) return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, pick, near);
    const __m512i low = _mm512_permutex2var_epi8(near, pick, TwoWindows(table + g.window[2][k], table + g.window[3][k]));
    // The fifth row's samples (bit 7 of the byte) from its window.
    const __m512i far = _mm512_maskz_inserti64x4(
        0xFF, pick, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + g.window[4][k])), 0);
    return _mm512_mask_permutexvar_epi8(low, _mm512_movepi8_mask(pick), pick, far);
}

// A whole row of 33 to 128 samples whose samples all lie within its first
// group's windows: the bytes of 64 samples at a time (from the first group's
// offsets) picked from those windows with one or two permutes and written
// through a mask (`tail`: the bytes of the last 64 or fewer), instead of
// groups and a half group each loading the row's lanes and windows. (kLong:
// more than 64 samples; kFive: samples on three to five picture rows.)
template <bool kLong, bool kFive>
KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) void RectangleRow(const uint8_t* table, const GroupLanes& g,
                                                                          int32_t k, __m512i ramp, int32_t count,
                                                                          __mmask64 tail, uint8_t* out) {
    const __m512i du = _mm512_set1_epi32(g.du[k]), across = _mm512_set1_epi32(g.across[k]);
    const __m512i du16 = _mm512_maskz_slli_epi32(0xFFFF, du, 4), across16 = _mm512_maskz_slli_epi32(0xFFFF, across, 4);
    const __m512i u = _mm512_add_epi32(_mm512_mullo_epi32(ramp, du), _mm512_set1_epi32(g.from[k]));
    const __m512i d = _mm512_add_epi32(_mm512_mullo_epi32(ramp, across), _mm512_set1_epi32(g.down[k]));
    const __m512i u16 = _mm512_add_epi32(u, du16), d16 = _mm512_add_epi32(d, across16);
    const __m512i u32 = _mm512_add_epi32(u16, du16), d32 = _mm512_add_epi32(d16, across16);
    const __m256i first = IntegerBytes(ByteLanes(u, d), ByteLanes(u16, d16));
    const __m512i bytes32 = ByteLanes(u32, d32);
    const __m512i u48 = _mm512_add_epi32(u32, du16), d48 = _mm512_add_epi32(d32, across16);
    const __m256i last = kLong || count > 48 ? IntegerBytes(bytes32, ByteLanes(u48, d48))
                                             : _mm256_zextsi128_si256(PackedBytes(bytes32));
    const __m512i pick = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(first), last, 1);
    if (!kLong) {
        _mm512_mask_storeu_epi8(out, tail, RowTexels<kFive>(table, g, k, pick));
        return;
    }
    _mm512_storeu_si512(out, RowTexels<kFive>(table, g, k, pick));
    // The samples from 64 on (up to 64 more).
    const __m512i u64 = _mm512_add_epi32(u48, du16), d64 = _mm512_add_epi32(d48, across16);
    const __m512i bytes64 = ByteLanes(u64, d64);
    __m512i more;
    if (count <= 64 + 16) {
        // (Only the low 16 bytes are stored.)
        more = _mm512_maskz_inserti64x4(0xFF, bytes64, _mm256_zextsi128_si256(PackedBytes(bytes64)), 0);
    } else {
        const __m512i u80 = _mm512_add_epi32(u64, du16), d80 = _mm512_add_epi32(d64, across16);
        const __m256i low = IntegerBytes(bytes64, ByteLanes(u80, d80));
        const __m512i u96 = _mm512_add_epi32(u80, du16), d96 = _mm512_add_epi32(d80, across16);
        const __m512i bytes96 = ByteLanes(u96, d96);
        const __m512i u112 = _mm512_add_epi32(u96, du16), d112 = _mm512_add_epi32(d96, across16);
        const __m256i high = IntegerBytes(bytes96, ByteLanes(u112, d112));
        more = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
    }
    _mm512_mask_storeu_epi8(out + 64, tail, RowTexels<kFive>(table, g, k, more));
}

// The value at the rows in `r`: `at` plus r steps.
KN_WIDE_BYTES_TARGET inline __m512i RowEnds(int32_t at, int32_t step, __m512i r) {
    return _mm512_add_epi32(_mm512_set1_epi32(at), _mm512_mullo_epi32(r, _mm512_set1_epi32(step)));
}

// Each difference / count truncated (see SpanSteps), for a count of 32 to
// kMaxSpan. A count of 2^shift divides exactly, and the truncated quotient is
// the difference, rounded towards zero to a multiple of the count, shifted
// down. Otherwise the magnitude times the count's reciprocal (`reciprocal`)
// lies within 2^-21 of the magnitude over the count (below 2^31 / 32), and
// with 2^-20 added it lies above the true quotient by less than 2^-19, while
// a quotient that is not a whole number lies at least 1 / kMaxSpan short of
// the next one: the truncations agree, and multiplications take a fraction
// of the divisions' time.
KN_WIDE_BYTES_TARGET inline __m512i Quotients(__m512i difference, __m512d reciprocal, int32_t shift) {
    if (shift >= 0) {
        const __m512i roundUp = _mm512_and_si512(_mm512_maskz_srai_epi32(0xFFFF, difference, 31),
                                                 _mm512_set1_epi32((1 << shift) - 1));
        return _mm512_maskz_srav_epi32(0xFFFF, _mm512_add_epi32(difference, roundUp), _mm512_set1_epi32(shift));
    }
    const __m512i magnitude = _mm512_maskz_abs_epi32(0xFFFF, difference);
    const __m512d nudge = _mm512_set1_pd(0x1p-20);
    const __m512d low = _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xF, magnitude, 0));
    const __m512d high = _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xF, magnitude, 1));
    const __m512i q = _mm512_maskz_inserti64x4(
        0xFF, _mm512_castsi256_si512(_mm512_maskz_cvttpd_epi32(0xFF, low * reciprocal + nudge)),
        _mm512_maskz_cvttpd_epi32(0xFF, high * reciprocal + nudge), 1);
    const __m512i zero = _mm512_setzero_si512();
    return _mm512_mask_sub_epi32(q, _mm512_cmplt_epi32_mask(difference, zero), zero, q);
}

// The left ends and steps of 16 rows, those in `r`.
struct BlockSteps {
    __m512i left, top, du, dv;
};

KN_WIDE_BYTES_TARGET inline __attribute__((always_inline)) BlockSteps StepsOfRows(const RectangleRows& e, __m512i r,
                                                                               __m512d counts, int32_t shift) {
    const __m512i left = RowEnds(e.ul, e.dul, r), top = RowEnds(e.vl, e.dvl, r);
    return {left, top, Quotients(_mm512_sub_epi32(RowEnds(e.ur, e.dur, r), left), counts, shift),
            Quotients(_mm512_sub_epi32(RowEnds(e.vr, e.dvr, r), top), counts, shift)};
}

// The same as FillRectangleRows, 32 samples at a time where a row's steps
// pass PermutedSteps (every sample of the rectangle lies inside the
// texture). The ends of 16 rows at a time are worked out in lanes: the first
// row's plus r steps (the wrapping 32-bit adds of one row after another).
// Every end lies in 0 .. 2^31 - 1, so the differences fit 32 bits and the
// steps are the truncated quotients SpanSteps gives; every group's last
// sample lies inside the texture as well, so its v fits 32 bits.
// (kShort: rows of 128 samples at most, which may be written whole.)
template <bool kShort>
KN_WIDE_BYTES_TARGET void FillRectangleRowsPermuted(const Fill& f, uint8_t* row, int32_t pitch, int32_t rows,
                                                 int32_t count, const RectangleRows& e) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512d counts = _mm512_set1_pd(1.0 / count);
    const __m512i lastBase = _mm512_set1_epi32(f.width - 32);
    const __m512i lowBits = _mm512_set1_epi32(0xFFFF);
    const int32_t shift = (count & (count - 1)) == 0 ? __builtin_ctz(static_cast<uint32_t>(count)) : -1;
    // The table entries of the rows the samples lie on: where they lie within
    // 32 rows, picked from two registers (a gather is several times slower).
    const int32_t low = e.low_row, reach = e.high_row - e.low_row;
    const bool near = reach < 32;
    __m512i entries0 = _mm512_setzero_si512(), entries1 = _mm512_setzero_si512();
    if (near) {
        const uint32_t* entries = reinterpret_cast<const uint32_t*>(f.table_start) + low;
        const uint32_t inside = reach == 31 ? 0xFFFFFFFFu : (2u << reach) - 1;
        entries0 = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(inside), entries);
        entries1 = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(inside >> 16), entries + 16);
    }
    GroupLanes g;
    // The next block's steps are worked out ahead, while this block's groups
    // are sampled: their conversions and multiplications would otherwise
    // hold up the block's start. A cell has only a few blocks, so none are
    // worked out past its last one.
    BlockSteps next = StepsOfRows(e, lanes, counts, shift);
    for (int32_t first = 0; first < rows; first += 16, row += int64_t{16} * pitch) {
        const int32_t these = std::min(16, rows - first);
        const __mmask16 valid = static_cast<__mmask16>((1u << these) - 1);
        const BlockSteps s = next;
        if (first + 16 < rows)
            next = StepsOfRows(e, _mm512_add_epi32(lanes, _mm512_set1_epi32(first + 16)), counts, shift);
        const __m512i left = s.left, top = s.top, du = s.du, dv = s.dv;
        // PermutedSteps in lanes; a row it does not pass takes SampleAffineSpan.
        const __m512i across = _mm512_maskz_abs_epi32(0xFFFF, dv);
        const __mmask16 fast = _mm512_mask_cmple_epu32_mask(valid, du, _mm512_set1_epi32(kShuffleMaxDu)) &
                               _mm512_cmple_epu32_mask(across, _mm512_set1_epi32(kPermuteMaxDv));
        if (fast != valid) {
            alignas(64) int32_t ul[16], vl[16], dus[16], dvs[16];
            _mm512_store_si512(ul, left);
            _mm512_store_si512(vl, top);
            _mm512_store_si512(dus, du);
            _mm512_store_si512(dvs, dv);
            for (uint32_t m = valid & ~fast; m; m &= m - 1) {
                const int32_t k = __builtin_ctz(m);
                SampleAffineSpan(f, row + int64_t{k} * pitch, count, ul[k], vl[k], dus[k], dvs[k]);
            }
        }
        if (!fast) continue;
        const __m512i way = _mm512_maskz_srai_epi32(0xFFFF, dv, 31);   // -1 where v falls, else 0
        _mm512_store_si512(g.du, du);
        _mm512_store_si512(g.across, _mm512_maskz_slli_epi32(0xFFFF, across, 5));
        // Where every row's samples lie within one window of 32 texels from
        // its first sample's column, on five texture rows at most (a
        // magnified sky), the first group's windows serve the row's later
        // groups, their offsets counted from the first group's start.
        const __m512i lastSample = _mm512_set1_epi32(count - 1);
        const __m512i rowBase = _mm512_maskz_min_epi32(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, left, 16), lastBase);
        const __m512i rowLastU = _mm512_add_epi32(left, _mm512_mullo_epi32(lastSample, du));
        const __m512i rowLastV = _mm512_add_epi32(top, _mm512_mullo_epi32(lastSample, dv));
        const __m512i rowApart =
            _mm512_maskz_abs_epi32(0xFFFF, _mm512_sub_epi32(_mm512_maskz_srai_epi32(0xFFFF, rowLastV, 16),
                                                            _mm512_maskz_srai_epi32(0xFFFF, top, 16)));
        const __mmask16 within = _mm512_mask_cmple_epi32_mask(
            fast, _mm512_sub_epi32(_mm512_maskz_srli_epi32(0xFFFF, rowLastU, 16), rowBase), _mm512_set1_epi32(31));
        const bool oneWindow = (within & _mm512_mask_cmple_epi32_mask(fast, rowApart, _mm512_set1_epi32(4))) == fast;
        __mmask16 twoRows = 0;
        // Each sample's place from the group start whose offsets g holds.
        __m512i ramp = lanes;
        // The samples of each row the groups so far have written.
        int32_t written = 0;
        for (int32_t i = 0;;) {
            const __m512i at = _mm512_set1_epi32(i);
            if (oneWindow && i > 0) {
                // The first group's offsets and windows serve, i samples on.
                ramp = _mm512_add_epi32(lanes, at);
            } else {
                // The groups' first samples (StartOfGroup).
                const __m512i u = _mm512_add_epi32(left, _mm512_mullo_epi32(at, du));
                const __m512i v = _mm512_add_epi32(top, _mm512_mullo_epi32(at, dv));
                const __m512i base = _mm512_maskz_min_epi32(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, u, 16), lastBase);
                const __m512i from = _mm512_sub_epi32(u, _mm512_maskz_slli_epi32(0xFFFF, base, 16));
                _mm512_store_si512(g.from, from);
                // f: the fraction, or 0xFFFF less it where v falls.
                const __m512i fraction = _mm512_and_si512(_mm512_xor_si512(v, way), lowBits);
                const __m512i down = _mm512_maskz_slli_epi32(0xFFFF, fraction, 5);
                _mm512_store_si512(g.down, down);
                const __m512i rowOf = _mm512_maskz_srai_epi32(0xFFFF, v, 16);
                const __m512i lastV = _mm512_add_epi32(v, _mm512_mullo_epi32(_mm512_set1_epi32(31), dv));
                const __m512i last = _mm512_maskz_srai_epi32(0xFFFF, lastV, 16);
                const __m512i apart =
                    oneWindow ? rowApart : _mm512_maskz_abs_epi32(0xFFFF, _mm512_sub_epi32(last, rowOf));
                // Most groups' samples stay on two rows (a level sky): their
                // groups need only the first two windows.
                twoRows = _mm512_mask_cmple_epi32_mask(fast, apart, _mm512_set1_epi32(1));
                // (Unrolled: a loop of two or five turns was slower.)
                const bool fiveWindows = twoRows != fast;
#pragma GCC unroll 5
                for (int32_t d = 0; d < 5; ++d) {
                    if (d == 2 && !fiveWindows) break;
                    // Row + d rows the way v steps, at most to the last one.
                    const __m512i away = _mm512_maskz_min_epi32(0xFFFF, _mm512_set1_epi32(d), apart);
                    const __m512i at = _mm512_add_epi32(rowOf, _mm512_sub_epi32(_mm512_xor_si512(away, way), way));
                    const __m512i offset =
                        near ? _mm512_permutex2var_epi32(entries0, _mm512_sub_epi32(at, _mm512_set1_epi32(low)),
                                                         entries1)
                             : _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), fast, at, f.table_start, 4);
                    _mm512_store_si512(g.window[d], _mm512_add_epi32(offset, base));
                }
            }
            const uint8_t* const table = f.table_start;
            const bool end = i + 16 <= written;
            if (kShort && oneWindow && fast == valid) {
                // (i is 0: the rows are written whole.)
                const int32_t left = count > 64 ? count - 64 : count;
                const __mmask64 tail = left == 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
                uint8_t* out = row;
                if (twoRows == valid) {
                    if (count > 64) {
                        for (int32_t k = 0; k < these; ++k, out += pitch)
                            RectangleRow<true, false>(table, g, k, ramp, count, tail, out);
                    } else {
                        for (int32_t k = 0; k < these; ++k, out += pitch)
                            RectangleRow<false, false>(table, g, k, ramp, count, tail, out);
                    }
                } else {
                    for (int32_t k = 0; k < these; ++k, out += pitch) {
                        const bool two = twoRows >> k & 1;
                        if (count > 64) {
                            if (two)
                                RectangleRow<true, false>(table, g, k, ramp, count, tail, out);
                            else
                                RectangleRow<true, true>(table, g, k, ramp, count, tail, out);
                        } else if (two) {
                            RectangleRow<false, false>(table, g, k, ramp, count, tail, out);
                        } else {
                            RectangleRow<false, true>(table, g, k, ramp, count, tail, out);
                        }
                    }
                }
                break;
            }
            if (twoRows == valid) {
                // Every row of the block on two picture rows (the most common
                // case): one row after another, without picking them out of a
                // mask.
                uint8_t* out = row + i;
                if (end) {
                    for (int32_t k = 0; k < these; ++k, out += pitch) RectangleGroupTwoRowsEnd(table, g, k, ramp, out);
                } else {
                    for (int32_t k = 0; k < these; ++k, out += pitch) RectangleGroupTwoRows(table, g, k, ramp, out);
                }
            } else if (fast == valid) {
                uint8_t* out = row + i;
                for (int32_t k = 0; k < these; ++k, out += pitch) {
                    if (!(twoRows >> k & 1)) {
                        if (end)
                            RectangleGroupEnd(table, g, k, ramp, out);
                        else
                            RectangleGroup(table, g, k, ramp, out);
                    } else if (end)
                        RectangleGroupTwoRowsEnd(table, g, k, ramp, out);
                    else
                        RectangleGroupTwoRows(table, g, k, ramp, out);
                }
            } else {
                for (uint32_t m = twoRows; m; m &= m - 1) {
                    const int32_t k = __builtin_ctz(m);
                    uint8_t* const out = row + int64_t{k} * pitch + i;
                    if (end)
                        RectangleGroupTwoRowsEnd(table, g, k, ramp, out);
                    else
                        RectangleGroupTwoRows(table, g, k, ramp, out);
                }
                for (uint32_t m = fast & ~twoRows; m; m &= m - 1) {
                    const int32_t k = __builtin_ctz(m);
                    if (end)
                        RectangleGroupEnd(table, g, k, ramp, row + int64_t{k} * pitch + i);
                    else
                        RectangleGroup(table, g, k, ramp, row + int64_t{k} * pitch + i);
                }
            }
            if (i == count - 32) break;
            written = i + 32;
            i = std::min(i + 32, count - 32);
        }
    }
}

// The rows of 128 samples or fewer apart, where two registers hold a row's
// bytes.
KN_WIDE_BYTES_TARGET void FillRectangleRowsPermuted(const Fill& f, uint8_t* row, int32_t pitch, int32_t rows,
                                                 int32_t count, const RectangleRows& e) {
    if (count < 32)
        FillRectangleRows(f, row, pitch, rows, count, e);
    else if (count <= 128)
        FillRectangleRowsPermuted<true>(f, row, pitch, rows, count, e);
    else
        FillRectangleRowsPermuted<false>(f, row, pitch, rows, count, e);
}
#endif

void SampleSpan(const Fill& f, uint8_t* out, int32_t count, const Ends& l, const Ends& r) {
    if (!f.info.perspective) {
        int32_t du, dv;
        SpanSteps(int64_t{r.u} - l.u, int64_t{r.v} - l.v, count, &du, &dv);
        SampleAffineSpan(f, out, count, l.u, l.v, du, dv);
        return;
    }
    const int32_t su = static_cast<int32_t>((int64_t{r.u} - l.u) / count * 16);
    const int32_t sv = static_cast<int32_t>((int64_t{r.v} - l.v) / count * 16);
    const int32_t sq = static_cast<int32_t>((int64_t{r.q} - l.q) / count * 16);
    int32_t wu = l.u, wv = l.v, wq = l.q;
    int32_t u = Unproject(wu, wq), v = Unproject(wv, wq);
    int32_t done = 0;
    for (int32_t s = count >> 4; s > 0; --s) {
        wu += su;
        wv += sv;
        wq += sq;
        const int32_t du = (Unproject(wu, wq) - u) >> 4;
        const int32_t dv = (Unproject(wv, wq) - v) >> 4;
        SampleAffineSpan(f, out + done, 16, u, v, du, dv);
        u += 16 * du;
        v += 16 * dv;
        done += 16;
    }
    const int32_t rest = count - done;
    if (rest > 0) {
        const int32_t du = (Unproject(r.u, r.q) - u) / rest;
        const int32_t dv = (Unproject(r.v, r.q) - v) / rest;
        SampleAffineSpan(f, out + done, rest, u, v, du, dv);
    }
}

// Dithered Gouraud levels of a span: pairs take the two accumulators; with
// `even` the pairs start at an even address.
void ShadeLevels(int32_t* out, int32_t count, int32_t left, int32_t right, int32_t xl, int32_t xr, bool oddStart) {
    const int32_t pairs = std::max((xr - xl) >> 1, 1);
    const int32_t step = static_cast<int32_t>((int64_t{right} - left) / pairs);
    int32_t first = left + g_dither0, second = left + g_dither1;
    int32_t i = 0;
    if (oddStart && count > 0) {
        out[i++] = first >> 16;
        const int32_t advanced = first + step;
        first = second;
        second = advanced;
    }
    for (; i + 2 <= count; i += 2) {
        out[i] = first >> 16;
        out[i + 1] = second >> 16;
        first += step;
        second += step;
    }
    if (i < count) out[i] = first >> 16;
}

uint8_t ShadeOf(const uint8_t* table, int32_t level, uint8_t pixel) {
    return table[((level & 0xFF) << 8) | pixel];
}

void DrawSpan(const Fill& f, int32_t y, int32_t xl, int32_t xr, const Ends& l, const Ends& r) {
    if (y < 0 || y > f.max_y || xl < 0 || xr > f.max_x) return;   // outside the window: not ours to draw
    const int32_t count = xr - xl + 1;
    if (count <= 0 || count > kMaxSpan) return;
    ++render_counts.spans;
    render_counts.pixels += static_cast<uint64_t>(count);
    uint8_t* row = f.pixels + static_cast<int64_t>(y) * f.pitch + xl;
    static uint8_t texels[kMaxSpan];
    static int32_t levels[kMaxSpan];
    if (f.info.op == Op::Texture) {
        // Opaque texels go straight to the row.
        SampleSpan(f, row, count, l, r);
        return;
    }
    if (Textured(f.info.op)) SampleSpan(f, texels, count, l, r);
    switch (f.info.op) {
    case Op::None: break;
    case Op::Flat: std::memset(row, f.colour & 0xFF, static_cast<size_t>(count)); break;
    case Op::Filter:
        for (int32_t i = 0; i < count; ++i) row[i] = f.table[row[i]];
        break;
    case Op::Gouraud:
        ShadeLevels(levels, count, l.shade, r.shade, xl, xr, false);
        for (int32_t i = 0; i < count; ++i)
            row[i] = ShadeOf(f.table, levels[i], static_cast<uint8_t>(f.colour));
        break;
    case Op::Texture: break;   // drawn above
    case Op::Transparent:
        for (int32_t i = 0; i < count; ++i)
            if (texels[i]) row[i] = texels[i];
        break;
    case Op::TableClear:
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t t = f.table[texels[i]];
            if (t) row[i] = t;
        }
        break;
    case Op::TableColour:
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t t = f.table[texels[i]];
            row[i] = t ? t : f.replacement;
        }
        break;
    case Op::Shadow: {
        const int32_t paired = count & ~7;
        int32_t i = 0;
        for (; i < paired; i += 2) {
            if (!texels[i]) continue;
            const uint8_t dark = f.extra[row[i]];
            row[i] = row[i + 1] = dark;
        }
        for (; i < count; ++i)
            if (texels[i]) row[i] = f.extra[row[i]];
        break;
    }
    case Op::LitTransparent:
        for (int32_t i = 0; i < count; ++i)
            if (texels[i]) row[i] = texels[i];
        ShadeLevels(levels, count, l.shade, r.shade, xl, xr, false);
        for (int32_t i = 0; i < count; ++i) row[i] = ShadeOf(f.table, levels[i], row[i]);
        break;
    case Op::LitShadeFill:
        ShadeLevels(levels, count, l.shade, r.shade, xl, xr, (reinterpret_cast<uintptr_t>(row) & 1) != 0);
        for (int32_t i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(levels[i]);
        for (int32_t i = 0; i < count; ++i)
            if (texels[i]) row[i] = texels[i];
        ShadeLevels(levels, count, l.shade, r.shade, xl, xr, false);
        for (int32_t i = 0; i < count; ++i) row[i] = ShadeOf(f.table, levels[i], row[i]);
        break;
    }
}

// ---------------------------------------------------------------- scan conversion

struct Edge {
    int32_t from = 0, to = 0;
    int32_t rows = 0;
    int32_t x = 0, dx = 0;
    Ends w{}, dw{};
};

// `kEnds`: whether the spans read the shade and texture values at the edges.
// A flat or filtered fill does not: its edges carry only x, and are spared
// the ends' divisions and steps (the ends stay zero and no span reads them).
template <bool kEnds>
inline __attribute__((always_inline)) void SetupEdge(Edge& e, const ItemVertex* v, int32_t from, int32_t to) {
    const ItemVertex& a = v[from];
    const ItemVertex& b = v[to];
    const int32_t dy = b.y - a.y;
    e.from = from;
    e.to = to;
    e.rows = dy;
    e.x = static_cast<int32_t>(int64_t{a.x} * 65536 + 32768);
    if constexpr (kEnds) {
        e.w = Ends{a.shade, a.u, a.v, a.q};
        e.dw = Ends{};
    }
    if (dy > 0) {
        e.dx = static_cast<int32_t>((int64_t{b.x} - a.x) * 65536 / dy);
        if constexpr (kEnds)
            e.dw = Ends{static_cast<int32_t>((int64_t{b.shade} - a.shade) / dy),
                        static_cast<int32_t>((int64_t{b.u} - a.u) / dy), static_cast<int32_t>((int64_t{b.v} - a.v) / dy),
                        static_cast<int32_t>((int64_t{b.q} - a.q) / dy)};
    } else {
        e.dx = 0;
    }
}

template <bool kEnds>
void StepEdge(Edge& e) {
    e.x += e.dx;
    if constexpr (kEnds) {
        e.w.shade += e.dw.shade;
        e.w.u += e.dw.u;
        e.w.v += e.dw.v;
        e.w.q += e.dw.q;
    }
}

// Moves an edge to the next one of its side; false when the polygon ends.
template <bool kEnds>
bool NextEdge(Edge& e, const ItemVertex* v, int32_t n, int32_t dir) {
    const int32_t from = e.to;
    const int32_t to = (from + dir + n) % n;
    SetupEdge<kEnds>(e, v, from, to);
    if (e.rows < 0) return false;
    if (e.rows == 0) e.rows = 1;
    return true;
}

// A flat span: DrawSpan's checks and counts, then the colour. Flat polygons
// are most of the objects' and all of the shadow outlines' polygons, and are
// mostly a few pixels wide, so the span is filled here without DrawSpan's
// dispatch on the mode.
inline void FlatSpan(const Fill& f, int32_t y, int32_t xl, int32_t xr) {
    if (y < 0 || y > f.max_y || xl < 0 || xr > f.max_x) return;
    const int32_t count = xr - xl + 1;
    if (count <= 0 || count > kMaxSpan) return;
    ++render_counts.spans;
    render_counts.pixels += static_cast<uint64_t>(count);
    std::memset(f.pixels + static_cast<int64_t>(y) * f.pitch + xl, f.colour & 0xFF, static_cast<size_t>(count));
}

// kEnds is Textured || Shaded of the fill's mode (see FillPolygon).
template <bool kEnds>
void ScanFill(const Fill& f, const ItemVertex* v, int32_t n) {
    int32_t top = 0, topY = v[0].y, bottomY = v[0].y;
    for (int32_t i = 1; i < n; ++i) {
        if (v[i].y <= topY) {
            topY = v[i].y;
            top = i;
        }
        bottomY = std::max(bottomY, v[i].y);
    }
    if (topY == bottomY) return;
    Edge left, right;
    // Flat edges at the top are skipped.
    int32_t from = top;
    for (int32_t k = 0; k < n; ++k) {
        SetupEdge<kEnds>(left, v, from, (from - 1 + n) % n);
        if (left.rows != 0) break;
        from = left.to;
    }
    from = top;
    for (int32_t k = 0; k < n; ++k) {
        SetupEdge<kEnds>(right, v, from, (from + 1) % n);
        if (right.rows != 0) break;
        from = right.to;
    }
    if (left.rows <= 0 || right.rows <= 0) return;
    const bool shaded = kEnds && Shaded(f.info.op);
    const bool flat = !kEnds && f.info.op == Op::Flat;
    for (int32_t y = topY; y < bottomY; ++y) {
        const Edge* l = &left;
        const Edge* r = &right;
        if (r->x <= l->x) std::swap(l, r);
        if (flat)
            FlatSpan(f, y, l->x >> 16, r->x >> 16);
        else
            DrawSpan(f, y, l->x >> 16, r->x >> 16, l->w, r->w);
        if (shaded) std::swap(g_dither0, g_dither1);
        if (--left.rows == 0) {
            if (!NextEdge<kEnds>(left, v, n, -1)) return;
        } else {
            StepEdge<kEnds>(left);
        }
        if (--right.rows == 0) {
            if (!NextEdge<kEnds>(right, v, n, +1)) return;
        } else {
            StepEdge<kEnds>(right);
        }
    }
}

void FillPolygon(const Pane* pane, const ItemVertex* v, int32_t n, const ModeInfo& info, int32_t colour,
                 const TextureEntry* texture, const uint8_t* table, const uint8_t* extra) {
    ++render_counts.polygons_drawn;
    const Window* w = pane->window;
    Fill f{};
    f.pixels = w->pixels;
    f.pitch = w->maxX + 1;
    f.max_x = w->maxX;
    f.max_y = w->maxY;
    f.info = info;
    f.colour = colour;
    f.table = table;
    f.extra = extra;
    f.replacement = static_cast<uint8_t>(v[0].shade >> 16);
    if (Textured(info.op)) {
        if (!texture || !texture->rows || texture->width == 0 || texture->height == 0) return;
        if (texture->width > INT32_MAX || texture->height > INT32_MAX - 2) return;
        // The table holds height + 2 offsets, the last two repeating the last row.
        f.table_start = texture->rows;
        f.row_count = static_cast<int32_t>(texture->height) + 2;
        f.width = static_cast<int32_t>(texture->width);
    }
    const bool needsTable = info.op == Op::Filter || info.op == Op::Gouraud || info.op == Op::TableClear ||
                            info.op == Op::TableColour || info.op == Op::LitTransparent ||
                            info.op == Op::LitShadeFill;
    if (needsTable && !table) return;
    if (info.op == Op::Shadow && !extra) return;
    if (Textured(info.op) || Shaded(info.op))
        ScanFill<true>(f, v, n);
    else
        ScanFill<false>(f, v, n);
}

bool UsableWindow(const Pane* pane) {
    return pane && pane->window && pane->window->pixels && pane->window->maxX >= 0 && pane->window->maxY >= 0;
}

}  // namespace

int32_t Mul230(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} * b + (int64_t{1} << 29)) >> 30);
}

int32_t Div230(int32_t a, int32_t b) {
    if (b == 0) return 0;
    return static_cast<int32_t>((int64_t{a} * (int64_t{1} << 30)) / b);
}

int32_t MulDiv8(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    return static_cast<int32_t>(((int64_t{a} * b) >> 8) / c);
}

void SetShadeDither(int32_t d0, int32_t d1) {
    g_dither0 = d0;
    g_dither1 = d1;
}

void ResetShadeDither() { SetShadeDither(32768, 0); }

void GetShadeDither(int32_t* d0, int32_t* d1) {
    *d0 = g_dither0;
    *d1 = g_dither1;
}

void RenderPolygon(const Pane* pane, const ItemVertex* vertices, int32_t count, int32_t mode, int32_t colour,
                   const TextureEntry* texture, const uint8_t* table, const uint8_t* extra) {
    ++render_counts.polygons_emitted;
    if (!UsableWindow(pane) || !vertices || count < 1) return;
    const ModeInfo info = Decode(mode);
    if (info.op == Op::None) return;
    const int32_t n = std::min(count, kMaxItemPolygon);
    // The pane's rectangle, kept on its window. The bottom row of a polygon
    // is never drawn, so the rectangle may reach one row below the window
    // (the object view's window does, to draw its last row).
    const int32_t x0 = std::max(pane->x0, 0), y0 = std::max(pane->y0, 0);
    const int32_t x1 = std::min(pane->x1, pane->window->maxX), y1 = std::min(pane->y1, pane->window->maxY + 1);
    if (x0 > x1 || y0 > y1) return;
    // Each vertex is copied, moved onto the window and classified in one
    // pass, field by field: a block copy followed by the offsets would read
    // back what the copy has only just stored, which stalls.
    ItemVertex a[kClipRoom], b[kClipRoom];
    int32_t codes = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ItemVertex& s = vertices[i];
        const int32_t x = s.x + pane->x0, y = s.y + pane->y0;
        a[i] = ItemVertex{x, y, s.shade, s.u, s.v, s.q};
        if (x > x1) codes |= 8;
        if (x < x0) codes |= 4;
        if (y > y1) codes |= 2;
        if (y < y0) codes |= 1;
    }
    ItemVertex* cur = a;
    ItemVertex* other = b;
    int32_t m = n;
    struct Plane {
        int32_t bit, axis;
        bool below;
        int32_t bound;
    };
    const Plane planes[4] = {{8, 0, true, x1}, {1, 1, false, y0}, {4, 0, false, x0}, {2, 1, true, y1}};
    for (const Plane& p : planes) {
        if (!(codes & p.bit)) continue;
        m = ClipPass(cur, m, other, p.axis, p.below, p.bound);
        if (m == 0) return;
        std::swap(cur, other);
    }
    if (m < 3) return;
    FillPolygon(pane, cur, m, info, colour, texture, table, extra);
}

void RenderPolygonUnclipped(const Pane* pane, const ItemVertex* vertices, int32_t count, int32_t mode,
                            int32_t colour, const TextureEntry* texture, const uint8_t* table, const uint8_t* extra) {
    if (!UsableWindow(pane) || !vertices || count < 3) return;
    const ModeInfo info = Decode(mode);
    if (info.op == Op::None) return;
    const int32_t n = std::min(count, kMaxItemPolygon);
    ItemVertex a[kMaxItemPolygon];
    for (int32_t i = 0; i < n; ++i) {
        a[i] = vertices[i];
        a[i].x += pane->x0;
        a[i].y += pane->y0;
    }
    FillPolygon(pane, a, n, info, colour, texture, table, extra);
}

void RenderTexturedRectangle(const Pane* pane, const ItemVertex* corners, const TextureEntry* texture) {
    RenderTexturedRectangleRows(pane, corners, texture, 0, INT32_MAX);
}

void RenderTexturedRectangleRows(const Pane* pane, const ItemVertex* corners, const TextureEntry* texture,
                                 int32_t firstRow, int32_t endRow) {
    if (!UsableWindow(pane) || !corners) return;
    const ItemVertex* c = corners;
    const Window* w = pane->window;
    const int64_t x0 = int64_t{c[0].x} + pane->x0, x1 = int64_t{c[1].x} + pane->x0;
    const int64_t y0 = int64_t{c[0].y} + pane->y0, y1 = int64_t{c[3].y} + pane->y0;
    const bool rectangle = c[1].y == c[0].y && c[2].y == c[3].y && c[3].x == c[0].x && c[2].x == c[1].x;
    const bool inside = x0 >= 0 && x1 > x0 && x1 <= w->maxX && x1 - x0 < kMaxSpan && y0 >= 0 && y1 > y0 &&
                        y1 - 1 <= w->maxY;
    const bool usable = texture && texture->rows && texture->width > 0 && texture->height > 0 &&
                        texture->width <= INT32_MAX && texture->height <= INT32_MAX - 2;
    bool onTexture = usable;
    for (int i = 0; i < 4 && onTexture; ++i)
        onTexture = c[i].u >= 0 && (c[i].u >> 16) < static_cast<int64_t>(texture->width) && c[i].v >= 0 &&
                    (c[i].v >> 16) < static_cast<int64_t>(texture->height) + 2;
    if (!rectangle || !inside || !onTexture) {
        RenderPolygonUnclipped(pane, corners, 4, kPolyTexture, 0, texture, nullptr, nullptr);
        return;
    }
    // The fill the polygon routine gives these four vertices: the left edge
    // runs from the first corner down to the fourth, the right edge from the
    // second down to the third, each stepping by its difference over the rows
    // (truncated); a row's span reaches from the left edge's value one step
    // short of the right edge's. Every value lies between two corners', so
    // no sample needs clamping.
    Fill f{};
    f.info = Decode(kPolyTexture);
    f.table_start = texture->rows;
    f.row_count = static_cast<int32_t>(texture->height) + 2;
    f.width = static_cast<int32_t>(texture->width);
    const int32_t rows = static_cast<int32_t>(y1 - y0), count = static_cast<int32_t>(x1 - x0 + 1);
    const int32_t pitch = w->maxX + 1;
    // The edges' steps, as SpanSteps gives them (a window taller than its
    // reach divides as integers).
    RectangleRows e{c[0].u, c[0].v, c[1].u, c[1].v, 0, 0, 0, 0,
                    std::min({c[0].v, c[1].v, c[2].v, c[3].v}) >> 16,
                    std::max({c[0].v, c[1].v, c[2].v, c[3].v}) >> 16};
    if (rows <= kMaxSpan) {
        SpanSteps(int64_t{c[3].u} - c[0].u, int64_t{c[3].v} - c[0].v, rows, &e.dul, &e.dvl);
        SpanSteps(int64_t{c[2].u} - c[1].u, int64_t{c[2].v} - c[1].v, rows, &e.dur, &e.dvr);
    } else {
        e.dul = static_cast<int32_t>((int64_t{c[3].u} - c[0].u) / rows);
        e.dvl = static_cast<int32_t>((int64_t{c[3].v} - c[0].v) / rows);
        e.dur = static_cast<int32_t>((int64_t{c[2].u} - c[1].u) / rows);
        e.dvr = static_cast<int32_t>((int64_t{c[2].v} - c[1].v) / rows);
    }
    // Rows before the first asked for: both ends stepped on as the rows
    // between would have stepped them (wrapping 32-bit adds).
    const int32_t first = std::clamp(firstRow, 0, rows), drawn = std::clamp(endRow, first, rows) - first;
    if (drawn == 0) return;
    ++render_counts.polygons_drawn;
    auto ahead = [first](int32_t at, int32_t step) {
        return static_cast<int32_t>(static_cast<uint32_t>(at) + static_cast<uint32_t>(first) * static_cast<uint32_t>(step));
    };
    e.ul = ahead(e.ul, e.dul);
    e.vl = ahead(e.vl, e.dvl);
    e.ur = ahead(e.ur, e.dur);
    e.vr = ahead(e.vr, e.dvr);
    uint8_t* row = w->pixels + (y0 + first) * pitch + x0;
#if KN_ITEMPOLY_SHUFFLE
    if (g_sampling == ItemSampling::Permute32 && f.width >= 32)
        FillRectangleRowsPermuted(f, row, pitch, drawn, count, e);
    else
#endif
        FillRectangleRows(f, row, pitch, drawn, count, e);
    render_counts.spans += static_cast<uint64_t>(drawn);
    render_counts.pixels += static_cast<uint64_t>(drawn) * static_cast<uint64_t>(count);
}

// ---------------------------------------------------------------- shaded line

void ShadedLine(const Pane* pane, ItemVertex* e0, ItemVertex* e1, const uint8_t* table, uint8_t colour) {
    if (!UsableWindow(pane) || !e0 || !e1 || !table) return;
    const Window* w = pane->window;
    const int32_t left = std::max(pane->x0, 0), right = std::min(pane->x1, w->maxX);
    const int32_t top = std::max(pane->y0, 0), bottom = std::min(pane->y1, w->maxY);
    if (left > right || top > bottom) return;
    auto code = [&](const ItemVertex* e) {
        return (e->x > right ? 32 : 0) | (e->x < left ? 16 : 0) | (e->y < top ? 2 : 0) | (e->y > bottom ? 1 : 0);
    };
    // Each step puts one end on a boundary; a handful always settles a line.
    for (int guard = 0;; ++guard) {
        const int32_t c0 = code(e0), c1 = code(e1);
        if (!(c0 | c1)) break;
        if ((c0 & c1) || guard >= 16) return;
        ItemVertex* e = c0 ? e0 : e1;
        const int32_t c = c0 ? c0 : c1;
        const bool xPlane = (c & (32 | 16)) != 0;
        const int32_t b = (c & 32) ? right : (c & 16) ? left : (c & 2) ? top : bottom;
        const int64_t along = xPlane ? int64_t{e1->x} - e0->x : int64_t{e1->y} - e0->y;
        const int64_t across = xPlane ? int64_t{e1->y} - e0->y : int64_t{e1->x} - e0->x;
        const int64_t start = xPlane ? e0->x : e0->y;
        if (along == 0) return;
        const int64_t t = ((b - start) * (int64_t{1} << 30)) / along;
        // Equal to taking the 16.16 product's integer part.
        const int32_t other = static_cast<int32_t>((xPlane ? e0->y : e0->x) + ((across * t + (1 << 13)) >> 30));
        const int32_t shade = e0->shade + static_cast<int32_t>(((int64_t{e1->shade} - e0->shade) * t + (int64_t{1} << 29)) >> 30);
        if (xPlane) {
            e->x = b;
            e->y = other;
        } else {
            e->y = b;
            e->x = other;
        }
        e->shade = shade;
    }
    const int32_t pitch = w->maxX + 1;
    bool first = true;
    auto put = [&](int32_t x, int32_t y, int32_t s) {
        const int32_t level = first ? s >> 16 : static_cast<int32_t>((int64_t{s} + 32768) >> 16);
        first = false;
        if (x < 0 || x > w->maxX || y < 0 || y > w->maxY) return;
        w->pixels[static_cast<int64_t>(y) * pitch + x] = table[((level & 0xFF) << 8) | colour];
    };
    const int32_t dx = e1->x - e0->x, dy = e1->y - e0->y;
    if (dx == 0) {
        const int32_t n = std::max(std::abs(dy), 1);
        const int32_t dir = dy < 0 ? -1 : 1;
        const int32_t step = dy ? FixDiv(e1->shade - e0->shade, std::abs(dy) << 16) : 0;
        int32_t s = e0->shade;
        for (int32_t i = 0; i < n; ++i, s += step) put(e0->x, e0->y + i * dir, s);
        return;
    }
    if (dy == 0) {
        const int32_t n = std::abs(dx);
        const int32_t dir = dx < 0 ? -1 : 1;
        const int32_t step = FixDiv(e1->shade - e0->shade, dx << 16);
        int32_t s = e0->shade;
        for (int32_t i = 0; i < n; ++i, s += step) put(e0->x + i * dir, e0->y, s);
        return;
    }
    const bool yMajor = std::abs(dx) < std::abs(dy);
    const ItemVertex* a = e0;
    const ItemVertex* b = e1;
    if ((yMajor ? b->y < a->y : b->x < a->x)) std::swap(a, b);
    const int32_t major = yMajor ? b->y - a->y : b->x - a->x;
    const int32_t minor = yMajor ? b->x - a->x : b->y - a->y;
    const int32_t minorDir = minor < 0 ? -1 : 1;
    const int32_t absMinor = std::abs(minor);
    const int32_t step = FixDiv(b->shade - a->shade, major << 16);
    int32_t term = 2 * (absMinor - major);
    int32_t x = a->x, y = a->y, s = a->shade;
    for (int32_t i = 0; i <= major; ++i, s += step) {
        put(x, y, s);
        if (term > 0) {
            if (yMajor) x += minorDir; else y += minorDir;
            term += 2 * (absMinor - major);
        } else {
            term += 2 * absMinor;
        }
        if (yMajor) ++y; else ++x;
    }
}

ItemSampling SetItemPolygonSampling(ItemSampling widest) {
#if KN_ITEMPOLY_SHUFFLE
    const ItemSampling was = g_sampling;
    g_sampling = std::min(widest, BestSampling());
    return was;
#else
    (void)widest;
    return ItemSampling::Single;
#endif
}
