#include "engine/render/rprim.h"
#include "engine/render/profile.h"

#include <algorithm>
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

// What both walks interpolate per vertex.
struct VertexValues {
    int32_t haze;
    float pu, pv, pr;
};

struct EdgeState {
    int32_t x = 0, xstep = 0;
    int32_t h = 0, hstep = 0;
    int32_t u = 0, ustep = 0, v = 0, vstep = 0;
    float pu = 0, pustep = 0, pv = 0, pvstep = 0, pr = 0, prstep = 0;
    int32_t end = 0;    // index of the end vertex
    int32_t endY = 0;

    void Step() {
        x = Wrap(int64_t{x} + xstep);
        h += hstep;
        u = Wrap(int64_t{u} + ustep);
        v = Wrap(int64_t{v} + vstep);
        pu += pustep;
        pv += pvstep;
        pr += prstep;
    }
};

// Floor of a y with 8 fraction bits, in scan lines.
inline int32_t ScanOf(int32_t y) { return y >> 8; }

// An edge from a to b (b lower on screen) positioned at scan line s. Short
// edges keep the quotient inside 32 bits and do not step the haze.
void SetupEdge(EdgeState& e, const ScreenVertex& a, const ScreenVertex& b, const VertexValues& va,
               const VertexValues& vb, int32_t s, int32_t bias, int32_t shortBelow) {
    const int32_t dy = b.y - a.y;
    if (dy <= 0) return;
    const bool shortEdge = dy < shortBelow;
    auto step16 = [&](int64_t diff) {
        return shortEdge ? Wrap(int64_t{Wrap(diff * 256 / dy)} * 256) : Wrap(diff * 65536 / dy);
    };
    e.xstep = step16(int64_t{b.x} - a.x + 1);
    e.ustep = step16(int64_t{b.u} - a.u);
    e.vstep = step16(int64_t{b.v} - a.v);
    e.hstep = shortEdge ? 0 : Wrap((int64_t{vb.haze} - va.haze) * 256 / dy);
    const float fdy = static_cast<float>(dy);
    e.pustep = (vb.pu - va.pu) * 256.0f / fdy;
    e.pvstep = (vb.pv - va.pv) * 256.0f / fdy;
    e.prstep = (vb.pr - va.pr) * 256.0f / fdy;
    const int64_t off = int64_t{s} * 256 - a.y;
    e.x = Wrap(int64_t{a.x} * 256 + ((int64_t{e.xstep} * off) >> 8) + bias);
    e.u = Wrap(int64_t{a.u} * 256 + ((int64_t{e.ustep} * off) >> 8));
    e.v = Wrap(int64_t{a.v} * 256 + ((int64_t{e.vstep} * off) >> 8));
    const float foff = static_cast<float>(off) / 256.0f;
    e.pu = va.pu + e.pustep * foff;
    e.pv = va.pv + e.pvstep * foff;
    e.pr = va.pr + e.prstep * foff;
    // The haze starts at a's value on the edge's first scan line; an edge
    // taken up further down (rows above the window skipped) has stepped it
    // once for each row passed over, as the other values have.
    e.h = Wrap(int64_t{va.haze} + int64_t{e.hstep} * (s - (ScanOf(a.y) + 1)));
}

struct Clip {
    int32_t x0, x1, y0, y1;   // inclusive, inside both the window and the buffer
};

Clip ClipOf(const RenderCamera* c) {
    Clip k{std::max(c->window_x0, 0), std::min(c->window_x1, c->buffer_width - 1), std::max(c->window_y0, 0),
           std::min(c->window_y1, c->buffer_height - 1)};
    return k;
}

VertexValues g_values[kMaxPolygonVertices];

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

struct RPrimPolygon::Edge : EdgeState {};

// ---------------------------------------------------------------- draw

void RPrimPolygon::Draw(RenderCamera* camera) {
    ++render_counts.polygons_drawn;
    const RoundTowardZero rounding(this);
    // A polygon that cannot be walked (too few or too many corners, no
    // buffer) draws nothing, but still gives its texture back.
    if (camera && camera->pixels && vertices && count >= 3 && count <= kMaxPolygonVertices) {
        const HazeTables* haze = render_system.haze;
        for (int32_t i = 0; i < count; ++i) {
            const ScreenVertex& s = vertices[i];
            VertexValues& w = g_values[i];
            w.haze = HazeValue(haze, s.z);
            // A vertex at or behind the eye would divide by zero; the callers
            // clip at the near plane, so this only guards bad input.
            const float z = s.z > 0 ? static_cast<float>(s.z) : 1.0f;
            w.pr = 1.0f / z;
            w.pu = static_cast<float>(s.u) / 256.0f * w.pr;
            w.pv = static_cast<float>(s.v) / 256.0f * w.pr;
        }
        PolygonExtent lo, hi;
        int32_t top = 0;
        PolygonBounds(vertices, count, lo, hi, top);
        const Clip clip = ClipOf(camera);
        const int32_t first = std::max(ScanOf(lo.y) + 1, clip.y0);
        const int32_t last = std::min(ScanOf(hi.y), clip.y1);
        if (first <= last && clip.x0 <= clip.x1) {
            auto walk = [&](const DitherSet* dither) {
                if (flags & kPolyNotMonotone)
                    WalkEdgeTable(first, last, camera, dither);
                else
                    WalkEdges(first, last, top, camera, dither);
            };
            // The dither tables stay put for the whole polygon (and are only
            // copied for a dithered one).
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

void RPrimPolygon::WalkEdges(int32_t first, int32_t last, int32_t top, RenderCamera* camera,
                             const DitherSet* dither) {
    const Clip clip = ClipOf(camera);
    const HazeTables* haze = render_system.haze;
    const uint8_t* texels = texture ? texture->texels : nullptr;
    const uint8_t flat = camera->flat_colour;
    Edge left, right;
    left.end = right.end = top;
    left.endY = right.endY = vertices[top].y;
    for (int32_t s = first; s <= last; ++s) {
        const int32_t line = s * 256;
        int32_t guard = count;
        while (left.endY < line && guard-- > 0) {
            const int32_t a = left.end, b = (a + count - 1) % count;
            SetupEdge(left, vertices[a], vertices[b], g_values[a], g_values[b], s, -8192, 8);
            left.end = b;
            left.endY = vertices[b].y;
        }
        guard = count;
        while (right.endY < line && guard-- > 0) {
            const int32_t a = right.end, b = (a + 1) % count;
            SetupEdge(right, vertices[a], vertices[b], g_values[a], g_values[b], s, 8192, 8);
            right.end = b;
            right.endY = vertices[b].y;
        }
        if (left.endY < line || right.endY < line) return;   // the ring ran out: degenerate

        int32_t xl = (left.x - 1024) >> 16;
        int32_t xr = (right.x + 1024) >> 16;
        xl = std::max(xl, clip.x0);
        xr = std::min(xr, clip.x1 + 1);
        if (xl < xr) {
            const uint8_t* table = colourTable;
            if (haze && haze->tables) {
                const int32_t i = std::clamp((left.h + right.h) >> 9, 0, haze->count - 1);
                table = haze->Table(i);
            }
            uint8_t* row = camera->pixels + static_cast<intptr_t>(s) * camera->row_pitch;
            uint8_t* d = row + xl;
            const int32_t n = xr - xl;
            ++render_counts.spans;
            render_counts.pixels += static_cast<uint64_t>(n);
            if (table && RPrimWireframe != 2) {
                switch (render_mode) {
                case kRenderFlat: std::memset(d, table[flat], static_cast<size_t>(n)); break;
                case kRenderAffine: {
                    if (!texels) break;
                    if (n <= 3) {
                        d[0] = table[*TexelAddress(texels, left.u, left.v)];
                        if (n == 3) {
                            const int32_t mu = Wrap((int64_t{left.u} + right.u) >> 1);
                            const int32_t mv = Wrap((int64_t{left.v} + right.v) >> 1);
                            d[1] = table[*TexelAddress(texels, mu, mv)];
                        }
                        if (n >= 2) d[n - 1] = table[*TexelAddress(texels, right.u, right.v)];
                        break;
                    }
                    AffineSpanParams p;
                    p.colour_table = table;
                    p.destination = d;
                    p.count_minus_one = n - 1;
                    p.texel = TexelAddress(texels, left.u, left.v);
                    p.u = left.u;
                    p.v = left.v;
                    p.du = SpanDivide(Wrap(int64_t{right.u} - left.u), n);
                    p.dv = SpanDivide(Wrap(int64_t{right.v} - left.v), n);
                    const bool magnified = p.du > -65536 && p.du < 65536 && p.dv > -65536 && p.dv < 65536;
                    if (dither && magnified)
                        DrawAffineSpanDitheredBy(p, *dither);
                    else
                        DrawAffineSpan(p);
                    break;
                }
                case kRenderPerspective: {
                    if (!texels) break;
                    SpanPolygon sp;
                    sp.flags = flags;
                    sp.colour_table = table;
                    sp.texels = texels;
                    sp.dither = dither;
                    DrawPerspectiveBetween(sp, left, right, n, d);
                    break;
                }
                default: break;
                }
            }
            if (RPrimWireframe != 0 && xl >= clip.x0 && xl <= clip.x1) row[xl] = kWireframeColour;
        }
        left.Step();
        right.Step();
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
        SetupEdge(e, vertices[a], vertices[b], g_values[a], g_values[b], from, 0, 9);
        for (int32_t s = from; s <= to; ++s, e.Step()) {
            Crossing* row = &table[static_cast<size_t>(s - first) * 4];
            for (int k = 0; k < 4; ++k) {
                // A fifth crossing on a row has no record and is dropped.
                if (row[k].x != -1) continue;
                row[k] = Crossing{e.x, e.h, e.u, e.v, e.pr, e.pu, e.pv};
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
    if (!vpolys) EngineAssertFailed("RENDERER ", "vpolys != NULL", __LINE__, ".\\SRC\\RENDER\\RPRIM");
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
    if (!vpolys) EngineErrorExit("RENDERER ", "Out of memory", __LINE__, ".\\SRC\\RENDER\\RPRIM");
}

void VPolyPool::Clear() {
    high_water = std::max(high_water, used);
    used = 0;
    delete[] vpolys;
    vpolys = nullptr;
}
