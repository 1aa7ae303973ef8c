#include "engine/render/rprim.h"
#include "engine/render/profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine/render/errors.h"
#include "engine/render/polyclip.h"
#include "engine/render/rendersys.h"
#include "engine/render/spans.h"
#include "engine/render/texcache.h"

ScreenVertex screen_vertices[MAX_VERTICES];
int32_t next_vertex = 0;
int32_t RPrimWireframe = 0;
bool RPrimOneRowWalk = true;

ScreenVertex* TakeScreenVertices(int32_t n) {
    if (n < 0 || next_vertex + n > MAX_VERTICES) return nullptr;
    ScreenVertex* v = screen_vertices + next_vertex;
    next_vertex += n;
    return v;
}

int32_t HazeValue(const HazeTables* haze, int32_t depth) {
    if (!haze || haze->count < 1 || haze->max_distance <= 0) return 0;
    const int64_t top = int64_t{haze->count} * 256 - 1;
    const int64_t h = int64_t{depth} * haze->count * 256 / haze->max_distance;
    return static_cast<int32_t>(std::clamp<int64_t>(h, 0, top));
}

const uint8_t* HazeTableRow(const HazeTables* haze, int32_t n) { return haze->tables + n * 256; }

// Each vertex as the camera's ToCameraSpace places it, with the camera's
// position and matrix read once for the whole mesh (32-bit sums wrap as the
// single point's do).
void TransformVertices(MeshVertex* vertices, int32_t count, const FixVector& offset, const RenderCamera* camera) {
    const FixVector& at = camera->position;
    const uint32_t ox = static_cast<uint32_t>(offset.x) - static_cast<uint32_t>(at.x);
    const uint32_t oy = static_cast<uint32_t>(offset.y) - static_cast<uint32_t>(at.y);
    const uint32_t oz = static_cast<uint32_t>(offset.z) - static_cast<uint32_t>(at.z);
    const FixVector r = camera->matrix.row[0], f = camera->matrix.row[1], u = camera->matrix.row[2];
    auto row = [](const FixVector& m, int32_t dx, int32_t dy, int32_t dz) {
        return static_cast<int32_t>(int64_t{m.x} * dx + int64_t{m.y} * dy + int64_t{m.z} * dz) >> 10;
    };
    for (int32_t i = 0; i < count; ++i) {
        MeshVertex& m = vertices[i];
        const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(m.x) + ox) >> 2;
        const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(m.y) + oy) >> 2;
        const int32_t dz = static_cast<int32_t>(static_cast<uint32_t>(m.z) + oz) >> 2;
        m.cx = row(r, dx, dy, dz);
        m.cy = -row(u, dx, dy, dz);
        m.cz = row(f, dx, dy, dz);
    }
}

// ---------------------------------------------------------------- edges

namespace {

// The largest polygon drawn: the most the clipper hands out.
constexpr int32_t kMaxPolygonVertices = kPolyVertMax;

inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// An edge's or a vertex's values in vector registers: each lane is worked
// out as the lone value would be (wrapping 32-bit sums, single-precision
// sums and products), so stepping them together changes no result.
typedef uint32_t Words4 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef double Doubles2 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef int64_t Longs2 __attribute__((vector_size(16)));
constexpr Floats4 kOnes = {1.0f, 1.0f, 1.0f, 1.0f};

// The edge walk's state: x, u, v (16.16) and the haze level (8 fraction
// bits) in `i`, u / depth, v / depth and 1 / depth in `p`.
struct EdgeState {
    Words4 i{}, istep{};
    Floats4 p{}, pstep{};
    int32_t end = 0;    // index of the end vertex
    int32_t endY = 0;

    void Step() {
        i += istep;
        p += pstep;
    }
    int32_t x() const { return static_cast<int32_t>(i[0]); }
    int32_t u() const { return static_cast<int32_t>(i[1]); }
    int32_t v() const { return static_cast<int32_t>(i[2]); }
    int32_t h() const { return static_cast<int32_t>(i[3]); }
};

inline bool SameBits(Floats4 a, Floats4 b) {
    const Words4 differ = std::bit_cast<Words4>(a) ^ std::bit_cast<Words4>(b);
    return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}

// Floor of a y with 8 fraction bits, in scan lines.
inline int32_t ScanOf(int32_t y) { return y >> 8; }

constexpr int32_t kPaddedVertices = (kMaxPolygonVertices + 3) & ~3;

// What the walks interpolate per vertex: u / depth, v / depth, 1 / depth and
// 0 (perspective polygons'), and the haze level.
alignas(16) float g_projected[kPaddedVertices][4];
alignas(16) int32_t g_haze[kPaddedVertices];

// x, u, v (16.16) and the haze level h of an edge from corner a with those
// steps, at scan line s.
template <bool Texels>
inline Words4 EdgeAt(const ScreenVertex& a, int32_t s, int32_t bias, int32_t xstep, int32_t ustep, int32_t vstep,
                     int32_t h) {
    const int64_t off = int64_t{s} * 256 - a.y;
    const int32_t x = Wrap(int64_t{a.x} * 256 + ((int64_t{xstep} * off) >> 8) + bias);
    int32_t u = 0, v = 0;
    if (Texels) {
        u = Wrap(int64_t{a.u} * 256 + ((int64_t{ustep} * off) >> 8));
        v = Wrap(int64_t{a.v} * 256 + ((int64_t{vstep} * off) >> 8));
    }
    return Words4{static_cast<uint32_t>(x), static_cast<uint32_t>(u), static_cast<uint32_t>(v),
                  static_cast<uint32_t>(h)};
}

// An edge from vertex a to vertex b (b lower on screen) positioned at scan
// line s, with the values a span of the polygon's mode reads: the texture's
// u and v when `Texels`, u / depth, v / depth and 1 / depth when `Floats`.
// Short edges keep the quotient inside 32 bits and do not step the haze. The
// long edges' quotients come from packed double divisions: their dividends
// stay under 2^50, so the truncated quotients are the integer divisions'.
template <bool Texels, bool Floats>
void SetupEdge(EdgeState& e, const ScreenVertex* vertices, int32_t ia, int32_t ib, int32_t s, int32_t bias,
               int32_t shortBelow) {
    const ScreenVertex& a = vertices[ia];
    const ScreenVertex& b = vertices[ib];
    const int32_t dy = b.y - a.y;
    if (dy <= 0) return;
    const int64_t dx = int64_t{b.x} - a.x + 1, du = int64_t{b.u} - a.u, dv = int64_t{b.v} - a.v;
    const int32_t ha = g_haze[ia];
    int32_t xstep, ustep = 0, vstep = 0, hstep;
    if (dy < shortBelow) {
        auto step16 = [&](int64_t diff) { return Wrap(int64_t{Wrap(diff * 256 / dy)} * 256); };
        xstep = step16(dx);
        if (Texels) {
            ustep = step16(du);
            vstep = step16(dv);
        }
        hstep = 0;
    } else {
        const double fy = dy;
        const Doubles2 xh =
            Doubles2{static_cast<double>(dx * 65536), static_cast<double>((int64_t{g_haze[ib]} - ha) * 256)} / fy;
        xstep = Wrap(static_cast<int64_t>(xh[0]));
        hstep = Wrap(static_cast<int64_t>(xh[1]));
        if (Texels) {
            const Doubles2 uv = Doubles2{static_cast<double>(du * 65536), static_cast<double>(dv * 65536)} / fy;
            ustep = Wrap(static_cast<int64_t>(uv[0]));
            vstep = Wrap(static_cast<int64_t>(uv[1]));
        }
    }
    // The haze starts at a's value on the edge's first scan line; an edge
    // taken up further down (rows above the window skipped) has stepped it
    // once for each row passed over, as the other values have.
    const int32_t h = Wrap(int64_t{ha} + int64_t{hstep} * (s - (ScanOf(a.y) + 1)));
    e.istep = Words4{static_cast<uint32_t>(xstep), static_cast<uint32_t>(ustep), static_cast<uint32_t>(vstep),
                     static_cast<uint32_t>(hstep)};
    e.i = EdgeAt<Texels>(a, s, bias, xstep, ustep, vstep, h);
    if (Floats) {
        const int64_t off = int64_t{s} * 256 - a.y;
        Floats4 pa, pb;
        std::memcpy(&pa, g_projected[ia], sizeof pa);
        std::memcpy(&pb, g_projected[ib], sizeof pb);
        e.pstep = (pb - pa) * 256.0f / static_cast<float>(dy);
        const float foff = static_cast<float>(off) / 256.0f;
        e.p = pa + e.pstep * foff;
    }
}

// HazeValue's levels of two depths from one double division (its dividend
// stays under 2^47, so the truncated quotient is the integer division's).
class HazeLevels {
public:
    explicit HazeLevels(const HazeTables* haze) {
        const bool hazed = haze && haze->count >= 1 && haze->max_distance > 0;
        scale_ = Doubles2{} + (hazed ? haze->count * 256.0 : 0.0);
        ceiling_ = Doubles2{} + (hazed ? haze->count * 256.0 - 1 : 0.0);
        distance_ = Doubles2{} + (hazed ? static_cast<double>(haze->max_distance) : 1.0);
    }
    Doubles2 Of(int32_t z0, int32_t z1) const {
        Doubles2 h = Doubles2{static_cast<double>(z0), static_cast<double>(z1)} * scale_ / distance_;
        h = std::bit_cast<Doubles2>(std::bit_cast<Longs2>(h) & ~(h < 0.0));
        const Longs2 above = h > ceiling_;
        return std::bit_cast<Doubles2>((std::bit_cast<Longs2>(h) & ~above) | (std::bit_cast<Longs2>(ceiling_) & above));
    }

private:
    Doubles2 scale_, ceiling_, distance_;
};

// Each vertex's haze level and, when `Floats`, its u / depth, v / depth and
// 1 / depth. Four vertices' reciprocals come from one packed division.
template <bool Floats>
void VertexValues(const ScreenVertex* vertices, int32_t count, const HazeTables* haze) {
    // Three spare entries: the last group's padding is written whatever
    // the count (a loop of zero to three turns became a call to memset).
    alignas(16) int32_t z[kPaddedVertices + 3], u[kPaddedVertices + 3], v[kPaddedVertices + 3];
    for (int32_t k = 0; k < count; ++k) {
        z[k] = vertices[k].z;
        u[k] = vertices[k].u;
        v[k] = vertices[k].v;
    }
    const int32_t padded = (count + 3) & ~3;
    for (int32_t j = 0; j < 3; ++j) z[count + j] = u[count + j] = v[count + j] = 0;

    const HazeLevels levels(haze);
    for (int32_t k = 0; k < padded; k += 4) {
        Ints4 zk;
        std::memcpy(&zk, z + k, sizeof zk);
        for (int32_t half = 0; half < 4; half += 2) {
            const Doubles2 h = levels.Of(zk[half], zk[half + 1]);
            g_haze[k + half] = static_cast<int32_t>(h[0]);
            g_haze[k + half + 1] = static_cast<int32_t>(h[1]);
        }
        if (Floats) {
            // A vertex at or behind the eye would divide by zero; the
            // callers clip at the near plane, so this only guards bad input.
            Ints4 uk, vk;
            std::memcpy(&uk, u + k, sizeof uk);
            std::memcpy(&vk, v + k, sizeof vk);
            const Ints4 ahead = zk > 0;
            const Floats4 zf = __builtin_convertvector(zk, Floats4);
            const Floats4 depth =
                std::bit_cast<Floats4>((std::bit_cast<Ints4>(zf) & ahead) | (std::bit_cast<Ints4>(kOnes) & ~ahead));
            const Floats4 pr = 1.0f / depth;
            const Floats4 pu = __builtin_convertvector(uk, Floats4) / 256.0f * pr;
            const Floats4 pv = __builtin_convertvector(vk, Floats4) / 256.0f * pr;
            for (int32_t j = 0; j < 4; ++j) {
                g_projected[k + j][0] = pu[j];
                g_projected[k + j][1] = pv[j];
                g_projected[k + j][2] = pr[j];
                g_projected[k + j][3] = 0.0f;
            }
        }
    }
}

struct Clip {
    int32_t x0, x1, y0, y1;   // inclusive, inside both the window and the buffer
};

Clip ClipOf(const RenderCamera* c) {
    Clip k{std::max(c->window_x0, 0), std::min(c->window_x1, c->buffer_width - 1), std::max(c->window_y0, 0),
           std::min(c->window_y1, c->buffer_height - 1)};
    return k;
}

// The polygon's float arithmetic rounds toward zero while it is drawn. On
// x86-64 all of it is SSE arithmetic, which the SSE control register alone
// rounds: switching that is much cheaper than the library's full switch,
// which sets the x87 unit's too.
#if defined(__x86_64__)
using Rounding = unsigned;
Rounding CurrentRounding() { return _mm_getcsr(); }
void SetRounding(Rounding r) { _mm_setcsr(r); }
Rounding TowardZeroFrom(Rounding r) {
    constexpr unsigned kRounding = 0x6000, kTowardZero = 0x6000;
    return (r & ~kRounding) | kTowardZero;
}
#else
using Rounding = int;
Rounding CurrentRounding() { return std::fegetround(); }
void SetRounding(Rounding r) { std::fesetround(r); }
Rounding TowardZeroFrom(Rounding) { return FE_TOWARDZERO; }
#endif

// The draw loop's run (TowardZeroRun): the object it is about to draw,
// whether it has set rounding toward zero, and the rounding it found.
const RenderObject* g_run_object = nullptr;
bool g_run_set = false;
Rounding g_run_saved{};

// Rounding toward zero for one polygon's draw: left set for the draw loop's
// run when the polygon is the object the loop is drawing, else set and put
// back around this draw alone (a polygon drawn by another object's draw).
class RoundTowardZero {
public:
    explicit RoundTowardZero(const RenderObject* object) : own_(object != g_run_object) {
        if (own_) {
            saved_ = CurrentRounding();
            SetRounding(TowardZeroFrom(saved_));
        } else if (!g_run_set) {
            g_run_saved = CurrentRounding();
            SetRounding(TowardZeroFrom(g_run_saved));
            g_run_set = true;
        }
    }
    ~RoundTowardZero() {
        if (own_) SetRounding(saved_);
    }
    RoundTowardZero(const RoundTowardZero&) = delete;
    RoundTowardZero& operator=(const RoundTowardZero&) = delete;

private:
    bool own_;
    Rounding saved_{};
};

// What a monotone polygon's rows share, read once for all of them.
struct RowSetting {
    uint8_t* pixels;
    intptr_t pitch;
    int32_t x0, x1;            // the window's columns, x1 inclusive
    const uint8_t* tables;     // the haze tables, or null: every row takes `plain`
    int32_t last_table;        // the haze tables' count - 1
    const uint8_t* plain;
    int32_t wireframe;
};

RowSetting RowSettingOf(const RenderCamera* camera, int32_t x0, int32_t x1, const uint8_t* plain) {
    const HazeTables* haze = render_system.haze;
    RowSetting r;
    r.pixels = camera->pixels;
    r.pitch = camera->row_pitch;
    r.x0 = x0;
    r.x1 = x1;
    r.tables = haze && haze->tables ? haze->tables : nullptr;
    r.last_table = haze ? haze->count - 1 : 0;
    r.plain = plain;
    r.wireframe = RPrimWireframe;
    return r;
}

// Row s between the sides' x (each end widened by 1/64 pixel and held to the
// window), hazed by the mean of their levels; the span and its pixels are
// counted.
template <class Draw>
inline void DrawRow(int32_t s, const EdgeState& left, const EdgeState& right, const RowSetting& r, Draw& draw,
                    uint64_t& spans, uint64_t& pixels) {
    int32_t xl = (left.x() - 1024) >> 16;
    int32_t xr = (right.x() + 1024) >> 16;
    xl = std::max(xl, r.x0);
    xr = std::min(xr, r.x1 + 1);
    if (xl < xr) {
        const uint8_t* table = r.plain;
        if (r.tables) table = r.tables + std::clamp((left.h() + right.h()) >> 9, 0, r.last_table) * 256;
        uint8_t* row = r.pixels + static_cast<intptr_t>(s) * r.pitch;
        const int32_t n = xr - xl;
        ++spans;
        pixels += static_cast<uint64_t>(n);
        if (table && r.wireframe != 2) draw(row + xl, n, table, left, right);
        if (r.wireframe != 0 && xl >= r.x0 && xl <= r.x1) row[xl] = kWireframeColour;
    }
}

// Walks a y-monotone polygon's two sides from `top` down rows first to last
// and hands each non-empty row to draw(first pixel, count, table, left,
// right). The sides' ends are looked at only where one of them ends; the
// spans and pixels walked are counted.
template <bool Texels, bool Floats, class Draw>
void WalkSides(const ScreenVertex* vertices, int32_t count, int32_t first, int32_t last, int32_t top,
               const RowSetting& r, Draw draw) {
    EdgeState left, right;
    left.end = right.end = top;
    left.endY = right.endY = vertices[top].y;
    uint64_t spans = 0, pixels = 0;
    for (int32_t s = first; s <= last;) {
        const int32_t line = s * 256;
        // A side that ends above this row crosses no row: it is passed
        // over without its steps (the side taken in its place, which
        // reaches the row, sets every value).
        int32_t guard = count;
        while (left.endY < line && guard-- > 0) {
            const int32_t a = left.end, b = a == 0 ? count - 1 : a - 1;
            const int32_t endY = vertices[b].y;
            if (endY >= line) SetupEdge<Texels, Floats>(left, vertices, a, b, s, -8192, 8);
            left.end = b;
            left.endY = endY;
        }
        guard = count;
        while (right.endY < line && guard-- > 0) {
            const int32_t a = right.end, b = a + 1 == count ? 0 : a + 1;
            const int32_t endY = vertices[b].y;
            if (endY >= line) SetupEdge<Texels, Floats>(right, vertices, a, b, s, 8192, 8);
            right.end = b;
            right.endY = endY;
        }
        if (left.endY < line || right.endY < line) break;   // the ring ran out: degenerate
        // Both sides hold down to the row their nearer end lies on.
        const int32_t stop = std::min(last, ScanOf(std::min(left.endY, right.endY)));
        for (; s <= stop; ++s) {
            DrawRow(s, left, right, r, draw, spans, pixels);
            left.Step();
            right.Step();
        }
    }
    render_counts.spans += spans;
    render_counts.pixels += pixels;
}

// The first row s of a y-monotone textured polygon whose top corner lies on
// the row above (a far polygon covering one row), drawn as WalkSides draws
// it: the same sides, values and span. No side has rows passed over to step
// its haze, so only the two sides' first corners need their levels, and both
// sides' steps come from three packed divisions.
template <class Draw>
void WalkFirstRow(const ScreenVertex* vertices, int32_t count, int32_t s, int32_t top, const HazeTables* haze,
                  const RowSetting& r, Draw draw) {
    const int32_t line = s * 256;
    // Corner k of the ring counted on from the top in bit k: the corners on
    // or below the row (the top is above it). WalkSides' left side ends at
    // the first of them going back from the top, its right side at the
    // first going on.
    uint64_t below = 0;
    for (int32_t i = 0; i < count; ++i) below |= uint64_t{vertices[i].y >= line} << i;
    const uint64_t ring = ((below >> top) | (below << (count - top))) & ((uint64_t{1} << count) - 1);
    if (ring == 0) return;
    auto corner = [count](int32_t k) { return k >= count ? k - count : k; };
    const int32_t last = 63 - std::countl_zero(ring), next = std::countr_zero(ring);
    const int32_t lb = corner(top + last), la = corner(top + last + 1);
    const int32_t rb = corner(top + next), ra = corner(top + next - 1);
    const ScreenVertex &al = vertices[la], &bl = vertices[lb], &ar = vertices[ra], &br = vertices[rb];
    const Doubles2 levels = HazeLevels(haze).Of(al.z, ar.z);
    const int32_t hl = static_cast<int32_t>(levels[0]), hr = static_cast<int32_t>(levels[1]);
    EdgeState left, right;
    const int32_t dyl = bl.y - al.y, dyr = br.y - ar.y;
    if (std::min(dyl, dyr) >= 8) {
        const Doubles2 fy{static_cast<double>(dyl), static_cast<double>(dyr)};
        auto steps = [&](int64_t leftDiff, int64_t rightDiff) {
            const Doubles2 q =
                Doubles2{static_cast<double>(leftDiff * 65536), static_cast<double>(rightDiff * 65536)} / fy;
            return std::array<int32_t, 2>{Wrap(static_cast<int64_t>(q[0])), Wrap(static_cast<int64_t>(q[1]))};
        };
        const auto xs = steps(int64_t{bl.x} - al.x + 1, int64_t{br.x} - ar.x + 1);
        const auto us = steps(int64_t{bl.u} - al.u, int64_t{br.u} - ar.u);
        const auto vs = steps(int64_t{bl.v} - al.v, int64_t{br.v} - ar.v);
        left.i = EdgeAt<true>(al, s, -8192, xs[0], us[0], vs[0], hl);
        right.i = EdgeAt<true>(ar, s, 8192, xs[1], us[1], vs[1], hr);
    } else {
        // A side under 1/32 pixel high takes the short edges' steps. Only
        // the sides' first corners' levels count on this row.
        g_haze[la] = hl;
        g_haze[ra] = hr;
        SetupEdge<true, false>(left, vertices, la, lb, s, -8192, 8);
        SetupEdge<true, false>(right, vertices, ra, rb, s, 8192, 8);
    }
    uint64_t spans = 0, pixels = 0;
    DrawRow(s, left, right, r, draw, spans, pixels);
    render_counts.spans += spans;
    render_counts.pixels += pixels;
}

// The texel of 16.16 (u, v) in the slot at `slot`, as TexelAddress finds it
// (inline: a short row reads up to three).
inline const uint8_t* TexelAt(const uint8_t* slot, int32_t u, int32_t v) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
    const uint32_t off = static_cast<uint32_t>(at & 0xFFFF) + static_cast<uint32_t>(u >> 16) +
                         (static_cast<uint32_t>(v >> 8) & 0xFF00);
    return slot - (at & 0xFFFF) + (off & 0xFFFF);
}

// An affine row of n pixels from the left side's texel to the right's
// (inline in both walks: out of line, each row of the general walk paid a
// call with its sides' values in memory).
inline __attribute__((always_inline)) void AffineRow(const uint8_t* texels, const DitherSet* dither, uint8_t* d,
                                                     int32_t n, const uint8_t* table, const EdgeState& left,
                                                     const EdgeState& right) {
    if (n <= 3) {
        d[0] = table[*TexelAt(texels, left.u(), left.v())];
        if (n == 3) {
            const int32_t mu = Wrap((int64_t{left.u()} + right.u()) >> 1);
            const int32_t mv = Wrap((int64_t{left.v()} + right.v()) >> 1);
            d[1] = table[*TexelAt(texels, mu, mv)];
        }
        if (n >= 2) d[n - 1] = table[*TexelAt(texels, right.u(), right.v())];
        return;
    }
    AffineSpanParams p;
    p.colour_table = table;
    p.destination = d;
    p.count_minus_one = n - 1;
    p.texel = TexelAt(texels, left.u(), left.v());
    p.u = left.u();
    p.v = left.v();
    p.du = SpanDivide(Wrap(int64_t{right.u()} - left.u()), n);
    p.dv = SpanDivide(Wrap(int64_t{right.v()} - left.v()), n);
    const bool magnified = p.du > -65536 && p.du < 65536 && p.dv > -65536 && p.dv < 65536;
    if (dither && magnified)
        DrawAffineSpanDitheredBy(p, *dither);
    else
        DrawAffineSpan(p);
}

}  // namespace

void TowardZeroRun::Next(const RenderObject* object) {
    if (object && object->keeps_toward_zero) {
        g_run_object = object;
        return;
    }
    End();
}

void TowardZeroRun::End() {
    if (g_run_set) SetRounding(g_run_saved);
    g_run_set = false;
    g_run_object = nullptr;
}

// ---------------------------------------------------------------- draw

void RPrimPolygon::Draw(RenderCamera* camera) {
    ++render_counts.polygons_drawn;
    const RoundTowardZero rounding(this);
    // A polygon that cannot be walked (too few or too many corners, no
    // buffer) draws nothing, but still gives its texture back.
    if (camera && camera->pixels && vertices && count >= 3 && count <= kMaxPolygonVertices) {
        PolygonExtent lo, hi;
        int32_t top = 0;
        PolygonBounds(vertices, count, lo, hi, top);
        const Clip clip = ClipOf(camera);
        const int32_t first = std::max(ScanOf(lo.y) + 1, clip.y0);
        const int32_t last = std::min(ScanOf(hi.y), clip.y1);
        // (A third of the terrain's polygons lie between two rows.)
        if (first <= last && clip.x0 <= clip.x1) {
            // (About half of those left are far ones covering one row, from
            // a top corner on the row above.)
            const bool oneRow = RPrimOneRowWalk && first == last && first == ScanOf(lo.y) + 1 &&
                                render_mode == kRenderAffine && !(flags & kPolyNotMonotone) && texture &&
                                texture->texels && count < 64;
            if (render_mode == kRenderPerspective || (flags & kPolyNotMonotone))
                VertexValues<true>(vertices, count, render_system.haze);
            else if (!oneRow)
                VertexValues<false>(vertices, count, render_system.haze);
            // The dither tables stay put for the whole polygon (and are only
            // copied for a dithered one).
            auto walk = [&](const DitherSet* dither) {
                if (flags & kPolyNotMonotone)
                    WalkEdgeTable(first, last, camera, dither);
                else if (oneRow)
                    WalkOneRow(first, top, clip.x0, clip.x1, camera, dither);
                else
                    WalkEdges(first, last, top, clip.x0, clip.x1, camera, dither);
            };
            if (flags & kPolyDithered) {
                const DitherSet tables = DitherSet::Current();
                walk(&tables);
            } else {
                walk(nullptr);
            }
        }
    }
    if (texture) render_system.texture_cache.Release(texture);
    texture = nullptr;
}

void RPrimPolygon::WalkOneRow(int32_t row, int32_t top, int32_t x0, int32_t x1, RenderCamera* camera,
                              const DitherSet* dither) {
    const uint8_t* texels = texture->texels;
    WalkFirstRow(vertices, count, row, top, render_system.haze, RowSettingOf(camera, x0, x1, colourTable),
                 [&](uint8_t* d, int32_t n, const uint8_t* table, const EdgeState& left, const EdgeState& right) {
                     AffineRow(texels, dither, d, n, table, left, right);
                 });
}

void RPrimPolygon::WalkEdges(int32_t first, int32_t last, int32_t top, int32_t x0, int32_t x1, RenderCamera* camera,
                             const DitherSet* dither) {
    const uint8_t* texels = texture ? texture->texels : nullptr;
    const RowSetting r = RowSettingOf(camera, x0, x1, colourTable);
    switch (texels ? render_mode : uint8_t{kRenderFlat}) {
    case kRenderFlat: {
        const uint8_t flat = camera->flat_colour;
        const bool fill = render_mode == kRenderFlat;
        WalkSides<false, false>(vertices, count, first, last, top, r,
                  [&](uint8_t* d, int32_t n, const uint8_t* table, const EdgeState&, const EdgeState&) {
                      if (fill) std::memset(d, table[flat], static_cast<size_t>(n));
                  });
        break;
    }
    case kRenderAffine:
        WalkSides<true, false>(vertices, count, first, last, top, r,
                  [&](uint8_t* d, int32_t n, const uint8_t* table, const EdgeState& left, const EdgeState& right) {
                      AffineRow(texels, dither, d, n, table, left, right);
                  });
        break;
    case kRenderPerspective: {
        const int32_t stepLog2 = PerspectiveStepLog2();
#if defined(__x86_64__)
        // The renderer is chosen once for all the rows, and each row's ends
        // go to it in registers.
        if (!dither && WidePerspectiveRows(stepLog2)) {
            // Each row works out the next one's start (the ends stepped as
            // the walk steps them) before its own pixels, so the next row's
            // first segment does not wait on its divisions; a row whose ends
            // and width are not the ones worked out (the first, or one after
            // a side's end or a row passed over) works out its own.
            WideRowStart next{};
            Floats4 nextLeft{}, nextRight{};
            uint32_t nextWidth = ~0u;   // a NaN's bits: no row's width
            auto width = [](const EdgeState& left, const EdgeState& right, uint32_t step) {
                return static_cast<float>(Wrap(int64_t{static_cast<int32_t>(right.i[0] + right.istep[0] * step)} -
                                               static_cast<int32_t>(left.i[0] + left.istep[0] * step))) /
                       65536.0f;
            };
            WalkSides<false, true>(vertices, count, first, last, top, r,
                  [&](uint8_t* d, int32_t n, const uint8_t* table, const EdgeState& left, const EdgeState& right) {
                      const float w = width(left, right, 0);
                      const bool ready = std::bit_cast<uint32_t>(w) == nextWidth &&
                                         SameBits(left.p, nextLeft) && SameBits(right.p, nextRight);
                      const WideRowStart start = next;
                      nextLeft = left.p + left.pstep;
                      nextRight = right.p + right.pstep;
                      const float nw = width(left, right, 1);
                      nextWidth = std::bit_cast<uint32_t>(nw);
                      next = StartWideRow(std::bit_cast<__m128>(nextLeft), std::bit_cast<__m128>(nextRight), nw);
                      DrawWidePerspectiveRow(texels, d, table, std::bit_cast<__m128>(left.p),
                                             std::bit_cast<__m128>(right.p), w, n, ready ? &start : nullptr);
                  });
            break;
        }
#endif
        PerspectiveSpanParams q;
        q.step_log2 = stepLog2;
        q.texture = texels;
        auto walk = [&](auto span) {
            WalkSides<false, true>(vertices, count, first, last, top, r,
                  [&](uint8_t* d, int32_t n, const uint8_t* table, const EdgeState& left, const EdgeState& right) {
                      q.width = static_cast<float>(Wrap(int64_t{right.x()} - left.x())) / 65536.0f;
                      q.count = n;
                      q.left_u = left.p[0];
                      q.left_v = left.p[1];
                      q.left_r = left.p[2];
                      q.right_u = right.p[0];
                      q.right_v = right.p[1];
                      q.right_r = right.p[2];
                      q.destination = d;
                      q.colour_table = table;
                      span(q);
                  });
        };
        if (dither)
            walk([dither](const PerspectiveSpanParams& p) { DrawPerspectiveSpanDitheredBy(p, *dither); });
        else
            walk([](const PerspectiveSpanParams& p) { DrawPerspectiveSpan(p); });
        break;
    }
    default: {
        WalkSides<false, false>(vertices, count, first, last, top, r,
                  [](uint8_t*, int32_t, const uint8_t*, const EdgeState&, const EdgeState&) {});
        break;
    }
    }
}

namespace {

struct Crossing {
    int32_t x, haze, u, v;
    float pr, pu, pv;
};

// Moves a span's ends inside [x0, x1 + 1), interpolating what it carries.
bool ClipSpan(SpanEdge& l, SpanEdge& r, int32_t x0, int32_t x1) {
    const int32_t pl = l.x >> 16, pr = r.x >> 16;
    if (pr <= x0 || pl > x1 || pr <= pl) return false;
    const double width = static_cast<double>(r.x) - l.x;
    auto at = [&](SpanEdge& e, const SpanEdge& a, const SpanEdge& b, double t, int32_t x) {
        e.u = static_cast<int32_t>(a.u + (static_cast<double>(b.u) - a.u) * t);
        e.v = static_cast<int32_t>(a.v + (static_cast<double>(b.v) - a.v) * t);
        e.pu = static_cast<float>(a.pu + (b.pu - a.pu) * t);
        e.pv = static_cast<float>(a.pv + (b.pv - a.pv) * t);
        e.pr = static_cast<float>(a.pr + (b.pr - a.pr) * t);
        e.x = x;
    };
    const SpanEdge l0 = l, r0 = r;
    if (pl < x0) at(l, l0, r0, (static_cast<double>(x0) * 65536 - l0.x) / width, x0 << 16);
    if (pr > x1 + 1) at(r, l0, r0, (static_cast<double>(x1 + 1) * 65536 - l0.x) / width, (x1 + 1) << 16);
    return (r.x >> 16) > (l.x >> 16);
}

}  // namespace

void RPrimPolygon::WalkEdgeTable(int32_t first, int32_t last, RenderCamera* camera, const DitherSet* dither) {
    const Clip clip = ClipOf(camera);
    const int32_t rows = last - first + 1;
    std::vector<Crossing> table;
    try {
        table.assign(static_cast<size_t>(rows + 1) * 4, Crossing{-1, -1, -1, -1, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t a = i, b = (i + 1) % count;
        if (vertices[a].y > vertices[b].y) std::swap(a, b);
        const int32_t y0 = vertices[a].y, y1 = vertices[b].y;
        if (y1 <= y0) continue;
        const int32_t from = std::max(ScanOf(y0) + 1, first), to = std::min(ScanOf(y1), last);
        if (from > to) continue;
        EdgeState e;
        SetupEdge<true, true>(e, vertices, a, b, from, 0, 9);
        for (int32_t s = from; s <= to; ++s, e.Step()) {
            Crossing* row = &table[static_cast<size_t>(s - first) * 4];
            for (int k = 0; k < 4; ++k) {
                // A fifth crossing on a row has no record and is dropped.
                if (row[k].x != -1) continue;
                row[k] = Crossing{e.x(), e.h(), e.u(), e.v(), e.p[2], e.p[0], e.p[1]};
                break;
            }
        }
    }
    SpanPolygon sp;
    sp.render_mode = render_mode;
    sp.flags = flags;
    sp.flat_colour = camera->flat_colour;
    sp.colour_table = colourTable;
    sp.texels = texture ? texture->texels : nullptr;
    sp.dither = dither;
    if (!sp.colour_table) return;
    for (int32_t s = first; s <= last; ++s) {
        Crossing* row = &table[static_cast<size_t>(s - first) * 4];
        int n = 0;
        while (n < 4 && row[n].x != -1) ++n;
        std::sort(row, row + n, [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        for (int k = 0; k + 1 < n; k += 2) {
            SpanEdge l, r;
            l.x = row[k].x;
            l.u = row[k].u;
            l.v = row[k].v;
            l.pu = row[k].pu;
            l.pv = row[k].pv;
            l.pr = row[k].pr;
            r.x = row[k + 1].x;
            r.u = row[k + 1].u;
            r.v = row[k + 1].v;
            r.pu = row[k + 1].pu;
            r.pv = row[k + 1].pv;
            r.pr = row[k + 1].pr;
            // Spans are held to the window, so an odd polygon never writes
            // outside it.
            if (!ClipSpan(l, r, clip.x0, clip.x1)) continue;
            DrawSpan(sp, l, r, camera->pixels + static_cast<intptr_t>(s) * camera->row_pitch + (l.x >> 16));
        }
    }
}

// ---------------------------------------------------------------- VPolyPool

RPrimPolygon* VPolyPool::Alloc(int32_t n) {
    if (!vpolys) EngineAssertFailed("RENDERER ", "vpolys != NULL", __LINE__, __FILE__);
    if (n < 0 || used + n >= capacity) return nullptr;
    RPrimPolygon* p = vpolys + used;
    used += n;
    return p;
}

void VPolyPool::Reset() {
    high_water = std::max(high_water, used);
    // An aborted frame leaves records naming slots they no longer hold; the
    // next pass must not give them back a second time.
    for (int32_t i = 0; i < used && vpolys; ++i) vpolys[i].texture = nullptr;
    used = 0;
    next_vertex = 0;
}

void VPolyPool::SetCapacity(int32_t n) {
    Reset();
    delete[] vpolys;
    vpolys = nullptr;
    capacity = n > 0 ? n : 0;
    vpolys = new (std::nothrow) RPrimPolygon[static_cast<size_t>(capacity > 0 ? capacity : 1)];
    if (!vpolys) EngineErrorExit("RENDERER ", "Out of memory", __LINE__, __FILE__);
}

void VPolyPool::Clear() {
    high_water = std::max(high_water, used);
    used = 0;
    delete[] vpolys;
    vpolys = nullptr;
}
