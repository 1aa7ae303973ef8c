#include "engine/oa/oa/modeldraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/oa/oa/model.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "graphics/draw.h"
#include "platform/fixmath.h"

namespace {

// ---------------------------------------------------------------- pools

TransformedVertex g_transformed[kMaxModelVertices];
int32_t g_transformed_count = 0;

ItemVertex g_own_item_vertices[kItemVertexPoolSize];
int32_t g_item_vertex_count = 0;

ItemVertex* ItemVertexBase() {
    uint8_t* scratch = RendPub_PrimitiveScratch();
    return scratch ? reinterpret_cast<ItemVertex*>(scratch) : g_own_item_vertices;
}

// n records as the pool holds them, or null when it is full.
ItemVertex* TakeUnclearedItemVertices(int32_t n) {
    if (n <= 0 || g_item_vertex_count + n > kItemVertexPoolSize) return nullptr;
    ItemVertex* v = ItemVertexBase() + g_item_vertex_count;
    g_item_vertex_count += n;
    return v;
}

// n cleared records or null when the pool is full.
ItemVertex* TakeItemVertices(int32_t n) {
    ItemVertex* v = TakeUnclearedItemVertices(n);
    if (v) std::memset(v, 0, sizeof(ItemVertex) * static_cast<size_t>(n));
    return v;
}

const uint8_t* g_object_table = nullptr;

const uint8_t* ObjectTable() { return g_object_table ? g_object_table : IdentityColourTable(); }

const RenderItemType kPolygonType{DrawPolygonItem};
const RenderItemType kPointType{DrawPointItem};
const RenderItemType kLineType{DrawLineItem};

// Items are cut from the arena in multiples of 8 so that every item stays
// aligned for its pointers.
template <typename T>
T* AllocItem() {
    constexpr int32_t size = static_cast<int32_t>((sizeof(T) + 7) & ~size_t{7});
    void* p = frame_arena.Alloc(size);
    return p ? static_cast<T*>(p) : nullptr;
}

// ---------------------------------------------------------------- lighting

bool HaveShades() { return shade_tables.tables != nullptr && shade_tables.count > 0; }
int32_t ShadeShift() { return 8 - shade_tables.shift; }

// Light mode as the draw uses it: mode 2 has no lighting step and is drawn
// unlit; lighting without shade tables is drawn unlit too.
uint8_t EffectiveLight(uint8_t mode) {
    const uint8_t m = mode & 3;
    if (m == 2) return 0;
    if (m != 0 && !HaveShades()) return 0;
    return m;
}

int32_t FlatIntensity(const PolygonPrimitive& p, int side) { return scene_light.ShadeLevelScaled(&p.plane, side); }

int32_t VertexIntensity(const ModelVertex& v, TransformedVertex& t, int side) {
    const uint8_t sideBit = side ? kTvSide : 0;
    if (!(t.flags & kTvIntensity) || (t.flags & kTvSide) != sideBit) {
        const WinogradPair n{v.nx, v.ny, v.nz, v.nxy};
        t.intensity = static_cast<uint8_t>(scene_light.ShadeLevel(&n, side));
        t.flags = static_cast<uint8_t>((t.flags & ~kTvSide) | kTvIntensity | sideBit);
    }
    return t.intensity;
}

// ---------------------------------------------------------------- vertices

uint8_t ClipCode(const TransformedVertex& t) { return static_cast<uint8_t>((t.flags & kTvClipMask) >> 2); }

int32_t PairTerm(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); }

void Transform(const MeshDrawContext& c, const ModelVertex& v, TransformedVertex& t) {
    int32_t out[3];
    for (int r = 0; r < 3; ++r) {
        const int32_t* row = c.rows[r];
        out[r] = PairTerm(v.x + row[1], v.y + row[0]) + PairTerm(v.z, row[2]) + row[3] - v.xy;
    }
    t.x = out[0];
    t.y = out[1];
    t.z = out[2];
}

// Classifies and projects a transformed vertex.
inline void ClassifyAndProject(const MeshDrawContext& c, TransformedVertex& t) {
    uint8_t code = 0;
    if (t.y < c.near_distance || t.y <= 0) code = kClipNear;
    else if (t.y > c.far_distance) code = kClipFar;
    uint8_t flags = static_cast<uint8_t>((code << 2) | kTvTransformed);
    if (code == 0) {
        const int64_t nx = int64_t{t.x} * (int64_t{1} << c.shift), nz = -int64_t{t.z} * (int64_t{1} << c.shift);
#if defined(__x86_64__)
        // TruncDivWide's quotients, both from one double division where it
        // would take that path for each.
        constexpr int64_t kExact = int64_t{1} << 53;
        if (nx > -kExact && nx < kExact && nz > -kExact && nz < kExact) {
            const __m128d q = _mm_div_pd(_mm_set_pd(static_cast<double>(nz), static_cast<double>(nx)),
                                         _mm_set1_pd(static_cast<double>(t.y)));
            t.sx = static_cast<int32_t>(static_cast<int64_t>(_mm_cvtsd_f64(q))) + c.centre_x;
            t.sy = static_cast<int32_t>(static_cast<int64_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(q, q)))) + c.centre_y;
        } else
#endif
        {
            t.sx = static_cast<int32_t>(TruncDivWide(nx, t.y)) + c.centre_x;
            t.sy = static_cast<int32_t>(TruncDivWide(nz, t.y)) + c.centre_y;
        }
        flags |= kTvProjected;
    }
    t.flags = flags;
}

// Transforms, classifies and projects a vertex into its record.
inline void Prepare(const MeshDrawContext& c, const ModelVertex& v, TransformedVertex& t) {
    Transform(c, v, t);
    ClassifyAndProject(c, t);
}

#if defined(__x86_64__)
#define KN_VERTEX_TARGET __attribute__((target("avx2")))

bool HaveFourVertexPrepare() {
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}

// Prepare for four vertices, one a lane, with the same results: the
// transform's 64-bit lanes keep in their low 32 bits bits 16..47 of each
// product and the wrapping int32 sums; the quotients come from the same
// double divisions and truncate alike while they fit 32 bits. A group with
// a quotient or dividend out of that range is projected one by one.
KN_VERTEX_TARGET void PrepareFour(const MeshDrawContext& c, const ModelVertex* v, TransformedVertex* t) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v[0].x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v[1].x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v[2].x));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v[3].x));
    const __m128i lo01 = _mm_unpacklo_epi32(a, b), lo23 = _mm_unpacklo_epi32(d, e);
    const __m128i hi01 = _mm_unpackhi_epi32(a, b), hi23 = _mm_unpackhi_epi32(d, e);
    const __m128i xs = _mm_unpacklo_epi64(lo01, lo23), ys = _mm_unpackhi_epi64(lo01, lo23);
    const __m256i zs = _mm256_cvtepi32_epi64(_mm_unpacklo_epi64(hi01, hi23));
    const __m256i xys = _mm256_cvtepi32_epi64(_mm_unpackhi_epi64(hi01, hi23));
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    __m128i out[3];
    for (int r = 0; r < 3; ++r) {
        const int32_t* row = c.rows[r];
        const __m256i p = _mm256_cvtepi32_epi64(_mm_add_epi32(xs, _mm_set1_epi32(row[1])));
        const __m256i q = _mm256_cvtepi32_epi64(_mm_add_epi32(ys, _mm_set1_epi32(row[0])));
        const __m256i pq = _mm256_srli_epi64(_mm256_mul_epi32(p, q), 16);
        const __m256i zr = _mm256_srli_epi64(_mm256_mul_epi32(zs, _mm256_set1_epi64x(row[2])), 16);
        const __m256i sum =
            _mm256_sub_epi64(_mm256_add_epi64(_mm256_add_epi64(pq, zr), _mm256_set1_epi64x(row[3])), xys);
        out[r] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(sum, low));
    }
    // Clip codes: nearer than the near plane (or not in front), else beyond
    // the far one.
    const __m128i y = out[1];
    const __m128i nearer = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(c.near_distance), y),
                                        _mm_cmpgt_epi32(_mm_set1_epi32(1), y));
    const __m128i beyond = _mm_andnot_si128(nearer, _mm_cmpgt_epi32(y, _mm_set1_epi32(c.far_distance)));
    const int nearMask = _mm_movemask_ps(_mm_castsi128_ps(nearer));
    const int farMask = _mm_movemask_ps(_mm_castsi128_ps(beyond));
    const int projected = ~(nearMask | farMask) & 15;
    alignas(16) int32_t tx[4], ty[4], tz[4], sx[4], sy[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(tx), out[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(ty), out[1]);
    _mm_store_si128(reinterpret_cast<__m128i*>(tz), out[2]);
    bool wide = projected == 0 || (c.shift >= 0 && c.shift < 63);
    if (projected != 0 && wide) {
        const __m256d scale = _mm256_set1_pd(static_cast<double>(int64_t{1} << c.shift));
        const __m256d nx = _mm256_mul_pd(_mm256_cvtepi32_pd(out[0]), scale);
        const __m256d nz = _mm256_mul_pd(_mm256_cvtepi32_pd(out[2]), _mm256_sub_pd(_mm256_setzero_pd(), scale));
        const __m256d exact = _mm256_set1_pd(9007199254740992.0);   // 2^53
        const __m256d magnitude = _mm256_set1_pd(-0.0);
        const __m256d inRange = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(magnitude, nx), exact, _CMP_LT_OQ),
                                              _mm256_cmp_pd(_mm256_andnot_pd(magnitude, nz), exact, _CMP_LT_OQ));
        const __m256d depth = _mm256_cvtepi32_pd(y);
        const __m128i qx = _mm256_cvttpd_epi32(_mm256_div_pd(nx, depth));
        const __m128i qz = _mm256_cvttpd_epi32(_mm256_div_pd(nz, depth));
        // A quotient out of 32 bits converts to INT32_MIN.
        const __m128i wrapped = _mm_or_si128(_mm_cmpeq_epi32(qx, _mm_set1_epi32(INT32_MIN)),
                                             _mm_cmpeq_epi32(qz, _mm_set1_epi32(INT32_MIN)));
        const int bad = (~_mm256_movemask_pd(inRange) | _mm_movemask_ps(_mm_castsi128_ps(wrapped))) & projected;
        wide = bad == 0;
        _mm_store_si128(reinterpret_cast<__m128i*>(sx), _mm_add_epi32(qx, _mm_set1_epi32(c.centre_x)));
        _mm_store_si128(reinterpret_cast<__m128i*>(sy), _mm_add_epi32(qz, _mm_set1_epi32(c.centre_y)));
    }
    for (int k = 0; k < 4; ++k) {
        TransformedVertex& r = t[k];
        r.x = tx[k];
        r.y = ty[k];
        r.z = tz[k];
        if (!wide) {
            ClassifyAndProject(c, r);
            continue;
        }
        const int bit = 1 << k;
        uint8_t flags = kTvTransformed;
        if (nearMask & bit) flags |= kClipNear << 2;
        else if (farMask & bit) flags |= kClipFar << 2;
        else {
            r.sx = sx[k];
            r.sy = sy[k];
            flags |= kTvProjected;
        }
        r.flags = flags;
    }
}
#endif

// A vertex that no record was prepared for (a model too large for the pool
// to be prepared whole); null when the pool is exhausted (a model is checked
// against it when it loads).
[[gnu::noinline]] TransformedVertex* TouchFirst(const MeshDrawContext& c, ModelVertex* v) {
    if (!v) return nullptr;
    if (g_transformed_count >= static_cast<int32_t>(kMaxModelVertices)) return nullptr;
    TransformedVertex* t = &g_transformed[g_transformed_count++];
    Prepare(c, *v, *t);
    v->link = t;
    return t;
}

// Nearly every vertex of a model is a corner of some polygon drawn or culled,
// and all are touched: they are prepared in one pass before the primitives.
// Returns the clip code every vertex shares: nonzero when the whole model
// lies nearer than the near plane or beyond the far one, so that no
// primitive of it can be drawn (0 when there are none, or when the vertices
// are left to their first touch).
uint8_t PrepareAll(const MeshDrawContext& c, VertexList& list) {
    if (list.count > kMaxModelVertices) {
        list.ResetLinks();
        return 0;
    }
    const int32_t n = static_cast<int32_t>(list.count);
    ModelVertex* v = list.vertices;
    uint8_t shared = n > 0 ? kTvClipMask : 0;
    PrepareModelVertices(c, v, g_transformed, n);
    for (int32_t i = 0; i < n; ++i) {
        shared &= g_transformed[i].flags;
        v[i].link = &g_transformed[i];
    }
    g_transformed_count = n;
    return static_cast<uint8_t>(shared >> 2);
}

// True when every vertex of the model would take one depth clip code in
// PrepareAll (all beyond the far distance, or all nearer than the near one),
// found from the depth row and the vertices' reach without touching them.
// The row gives a vertex v the depth R3 + (R0 R1 + R . v) / 2^16 to within
// -2 and +1 for its three truncations, and |R . v| <= |R| |v|, while no sum
// leaves 32 bits: with the reach and R0 to R2 within 2^20 and R3 within 2^29
// every term stays under 2^27 but R3.
bool WhollyOutsideDepth(const MeshDrawContext& c, const VertexList& list) {
    if (list.reach < 0 || list.count == 0 || list.count > kMaxModelVertices) return false;
    const int32_t* row = c.rows[1];
    constexpr int32_t kRow = 1 << 20, kOffset = 1 << 29;
    for (int k = 0; k < 3; ++k)
        if (row[k] > kRow || row[k] < -kRow) return false;
    if (row[3] > kOffset || row[3] < -kOffset) return false;
    const double r0 = row[0], r1 = row[1], r2 = row[2];
    const double centre = row[3] + r0 * r1 / 65536.0;
    // A margin well past the truncations and the roundings of the square root.
    const double span = std::sqrt(r0 * r0 + r1 * r1 + r2 * r2) * list.reach / 65536.0 * (1 + 1e-9) + 4;
    const double lowest = centre - span, highest = centre + span;
    if (lowest > c.far_distance && lowest >= c.near_distance && lowest > 0) return true;
    return highest < c.near_distance;
}

// A model's vertices were prepared as its draw began: the record is taken as
// it is.
inline TransformedVertex* Touch(const MeshDrawContext& c, ModelVertex* v) {
    if (v && v->link) [[likely]] return v->link;
    return TouchFirst(c, v);
}

int32_t Pixel(int32_t s) { return (s + 128) >> 8; }

// Depth key of a polygon: the mean of four depths (a triangle's third twice),
// never negative.
int32_t PolygonKey(const PolygonPrimitive& p) {
    int64_t sum = 0;
    for (int k = 0; k < 4; ++k) sum += p.corners[k < p.corner_count ? k : 2]->link->y;
    const int64_t key = sum >> 2;
    return key < 0 ? 0 : static_cast<int32_t>(key);
}

// 1 when the polygon turns its back to the viewer: anticlockwise on the
// screen. With a corner off the screen the same test is made in camera space
// (the sign of the corners' triple product equals the screen winding's).
bool BackFacing(const PolygonPrimitive& p) {
    const TransformedVertex* t[3] = {p.corners[0]->link, p.corners[1]->link, p.corners[2]->link};
    if ((t[0]->flags & t[1]->flags & t[2]->flags & kTvProjected) != 0) {
        // The exact screen positions (8 fraction bits), not the pixels: a
        // face thinner than half a pixel still has its winding. The products
        // of two 33-bit differences need more than 64 bits.
        using Wide = __int128;
        const Wide a = Wide{int64_t{t[0]->sx} - t[1]->sx} * (int64_t{t[2]->sy} - t[1]->sy);
        const Wide b = Wide{int64_t{t[0]->sy} - t[1]->sy} * (int64_t{t[2]->sx} - t[1]->sx);
        return b < a;
    }
    const long double x0 = t[0]->x, y0 = t[0]->y, z0 = t[0]->z;
    const long double x1 = t[1]->x, y1 = t[1]->y, z1 = t[1]->z;
    const long double x2 = t[2]->x, y2 = t[2]->y, z2 = t[2]->z;
    const long double triple = x0 * (y1 * z2 - z1 * y2) - y0 * (x1 * z2 - z1 * x2) + z0 * (x1 * y2 - y1 * x2);
    return triple < 0;
}

// ---------------------------------------------------------------- clipping

int32_t Lerp(int32_t q, int32_t p, int32_t t) {
    return static_cast<int32_t>(q + (((int64_t{p} - q) * t + (int64_t{1} << 29)) >> 30));
}

int32_t Fraction(int64_t a, int64_t b) { return b == 0 ? 0 : static_cast<int32_t>(a * (int64_t{1} << 30) / b); }

int32_t ProjectAt(int64_t v, int32_t factor, int32_t depth) {
    return depth == 0 ? 0 : static_cast<int32_t>(((v * factor) >> 8) / depth);
}

struct ClipVertex {
    int32_t x, y, z;   // camera space
    ItemVertex iv;
};

// Sutherland-Hodgman against the plane y = d; `near` keeps y >= d, else y <= d.
int32_t ClipAgainst(const MeshDrawContext& c, const ClipVertex* in, int32_t n, ClipVertex* out, int32_t room,
                    bool nearPlane, int32_t mode) {
    const int32_t d = nearPlane ? c.near_distance : c.far_distance;
    auto inside = [&](const ClipVertex& v) { return nearPlane ? v.y >= d : v.y <= d; };
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ClipVertex& p = in[i == 0 ? n - 1 : i - 1];
        const ClipVertex& q = in[i];
        if (inside(p) && m < room) out[m++] = p;
        if (inside(p) != inside(q) && m < room) {
            const int32_t t = Fraction(int64_t{d} - q.y, int64_t{p.y} - q.y);
            ClipVertex v = q;
            v.x = Lerp(q.x, p.x, t);
            v.z = Lerp(q.z, p.z, t);
            v.y = d;
            v.iv.x = Pixel(ProjectAt(v.x, c.x_factor, d) + c.centre_x);
            v.iv.y = Pixel(c.centre_y - ProjectAt(v.z, c.y_factor, d));
            if (mode & kItemTextured) {
                v.iv.u = Lerp(q.iv.u, p.iv.u, t);
                v.iv.v = Lerp(q.iv.v, p.iv.v, t);
            }
            if (mode & (kItemShaded | kItemMappedShaded)) v.iv.shade = Lerp(q.iv.shade, p.iv.shade, t);
            out[m++] = v;
        }
    }
    return m;
}

// Rewrites the item's vertices clipped against the planes its corners cross:
// the near plane first, then the far one.
void ClipPolygonItem(const MeshDrawContext& c, const PolygonPrimitive& p, PolygonItem& item, uint8_t codes) {
    ClipVertex a[8], b[8];
    const int32_t n = p.corner_count;
    for (int32_t k = 0; k < n; ++k) {
        const TransformedVertex& t = *p.corners[k]->link;
        a[k] = ClipVertex{t.x, t.y, t.z, item.vertices[k]};
    }
    ClipVertex* cur = a;
    ClipVertex* other = b;
    int32_t m = n;
    if (codes & kClipNear) {
        m = ClipAgainst(c, cur, m, other, item.capacity, true, item.mode);
        std::swap(cur, other);
    }
    if (codes & kClipFar) {
        m = ClipAgainst(c, cur, m, other, item.capacity, false, item.mode);
        std::swap(cur, other);
    }
    for (int32_t k = 0; k < m; ++k) item.vertices[k] = cur[k].iv;
    item.count = static_cast<uint8_t>(m);
}

}  // namespace

// ---------------------------------------------------------------- vertices

void PrepareModelVertices(const MeshDrawContext& c, const ModelVertex* v, TransformedVertex* t, int32_t n) {
    int32_t i = 0;
#if defined(__x86_64__)
    if (HaveFourVertexPrepare())
        for (; i + 4 <= n; i += 4) PrepareFour(c, v + i, t + i);
#endif
    PrepareModelVerticesOneByOne(c, v + i, t + i, n - i);
}

void PrepareModelVerticesOneByOne(const MeshDrawContext& c, const ModelVertex* v, TransformedVertex* t, int32_t n) {
    for (int32_t i = 0; i < n; ++i) Prepare(c, v[i], t[i]);
}

// ---------------------------------------------------------------- pools and settings

void ItemVertexPoolReset() { g_item_vertex_count = 0; }
int32_t ItemVertexPoolUsed() { return g_item_vertex_count; }
int32_t TransformedVerticesUsed() { return g_transformed_count; }
void SetObjectColourTable(const uint8_t* table) { g_object_table = table; }

// ---------------------------------------------------------------- polygons

int PolygonPrimitive::Draw(MeshDrawContext& c) {
    uint8_t any = 0, all = 3;
    for (int k = 0; k < corner_count; ++k) {
        TransformedVertex* t = Touch(c, corners[k]);
        if (!t) return 0;
        any |= ClipCode(*t);
        all &= ClipCode(*t);
    }
    if (all) return 0;
    const bool back = BackFacing(*this);
    if (two_sided) {
        // The lighting side: the back when the viewer sees it.
        side = back ? 1 : 0;
    } else if (back) {
        return 0;
    }
    RenderItem* item = MakeItem(c);
    if (!item) return 0;
    auto* polygon = static_cast<PolygonItem*>(item);
    if (any) ClipPolygonItem(c, *this, *polygon, any);
    if (polygon->count < 3) return 0;
    frame_arena.Register(item);
    return 1;
}

int PolygonPrimitive::Facing(const MeshDrawContext& c) {
    const WinogradPair eye{c.eye[1], c.eye[0], c.eye[2], c.eye[3]};
    return FixDotWinogradSign(&plane, &eye) + plane_distance > 0 ? 1 : 0;
}

int ShadedPolygon2::Facing(const MeshDrawContext& c) {
    side = static_cast<uint8_t>(PolygonPrimitive::Facing(c));
    return 0;
}

int MappedPolygon2::Facing(const MeshDrawContext& c) {
    side = static_cast<uint8_t>(PolygonPrimitive::Facing(c));
    return 0;
}

namespace {

// The item with its n + 2 vertex records (room for a clip against both
// planes), depth key and corner pixel positions.
PolygonItem* NewPolygonItem(const PolygonPrimitive& p) {
    PolygonItem* item = AllocItem<PolygonItem>();
    if (!item) return nullptr;
    // Each record is written whole below (a cleared pool's call to memset
    // cost more than the stores).
    ItemVertex* v = TakeUnclearedItemVertices(p.corner_count + 2);
    if (!v) return nullptr;
    item->key = PolygonKey(p);
    item->type = &kPolygonType;
    item->colour = 0;
    item->texture = nullptr;
    item->table = nullptr;
    item->mode = 0;
    item->vertices = v;
    item->capacity = p.corner_count + 2;
    item->count = p.corner_count;
    for (int k = 0; k < p.corner_count; ++k) {
        const TransformedVertex& t = *p.corners[k]->link;
        v[k] = ItemVertex{Pixel(t.sx), Pixel(t.sy), 0, 0, 0, 0};
    }
    v[p.corner_count] = v[p.corner_count + 1] = ItemVertex{};
    return item;
}

}  // namespace

PolygonItem* ShadedPolygon::BuildItem(int lightSide, const MeshDrawContext&) {
    PolygonItem* item = NewPolygonItem(*this);
    if (!item) return nullptr;
    switch (EffectiveLight(light_mode)) {
    case 0:
        item->colour = static_cast<int32_t>(colour) << 16;
        item->mode |= kItemFlat;
        break;
    case 1: {
        const int32_t level = FlatIntensity(*this, lightSide) >> ShadeShift();
        item->colour = static_cast<int32_t>(shade_tables.Table(level)[colour]) << 16;
        item->mode |= kItemFlat;
        break;
    }
    default:
        for (int k = 0; k < corner_count; ++k) {
            const int32_t i = VertexIntensity(*corners[k], *corners[k]->link, lightSide);
            item->vertices[k].shade = (i >> ShadeShift()) << 16;
        }
        item->mode |= kItemShaded;
        item->table = shade_tables.Table(0);
        item->colour = colour;
        break;
    }
    return item;
}

RenderItem* ShadedPolygon::MakeItem(const MeshDrawContext& c) {
    if (!filter_tables.tables) return nullptr;
    PolygonItem* item = BuildItem(0, c);
    if (item) item->table = filter_tables.Row(colour);
    return item;
}

RenderItem* ShadedPolygon2::MakeItem(const MeshDrawContext& c) {
    if (!filter_tables.tables) return nullptr;
    PolygonItem* item = BuildItem(side, c);
    if (!item) return nullptr;
    item->table = filter_tables.Row(colour);
    colour_word = (colour_word - (1 << 16)) & 0x3FFFF;
    colour = static_cast<uint8_t>(colour_word >> 16);
    return item;
}

PolygonItem* MappedPolygon::BuildItem(int lightSide, const MeshDrawContext&) {
    PolygonItem* item = NewPolygonItem(*this);
    if (!item) return nullptr;
    int32_t c = colour;
    const TextureEntry* entry = CurrentTextureList ? CurrentTextureList->Entry(texture_index) : nullptr;
    const uint8_t light = EffectiveLight(light_mode);
    if (light == 3) {
        for (int k = 0; k < corner_count; ++k) {
            const int32_t i = VertexIntensity(*corners[k], *corners[k]->link, lightSide);
            item->vertices[k].shade = (i >> ShadeShift()) << 16;
            item->vertices[k].u = uv[k][0];
            item->vertices[k].v = uv[k][1];
            // Later draws keep a texel inside the edges.
            if (entry) {
                const int32_t w = static_cast<int32_t>(entry->width), h = static_cast<int32_t>(entry->height);
                if (uv[k][0] <= 0) uv[k][0] = 1;
                else if (uv[k][0] >= (w - 1) << 16) uv[k][0] = (w - 2) << 16;
                if (uv[k][1] <= 0) uv[k][1] = 1;
                else if (uv[k][1] >= (h - 1) << 16) uv[k][1] = (h - 2) << 16;
            }
        }
        item->mode |= kItemShaded | (draw_flag ? kItemMappedShaded : kItemMappedClear);
        item->table = shade_tables.Table(0);
    } else {
        if (light == 1) c = shade_tables.Table(FlatIntensity(*this, lightSide) >> ShadeShift())[colour];
        item->mode |= kItemFlat | (draw_flag ? kItemMappedColour : kItemMappedClear);
        for (int k = 0; k < corner_count; ++k) {
            item->vertices[k].shade = c << 16;
            item->vertices[k].u = uv[k][0];
            item->vertices[k].v = uv[k][1];
        }
        item->table = ObjectTable();
    }
    item->colour = c;
    item->mode |= kItemTextured;
    item->texture = entry;
    return item;
}

RenderItem* MappedPolygon::MakeItem(const MeshDrawContext& c) { return BuildItem(side, c); }

// ---------------------------------------------------------------- lines and discs

int LinePrimitive::Draw(MeshDrawContext& c) {
    TransformedVertex* ta = Touch(c, a);
    TransformedVertex* tb = Touch(c, b);
    if (!ta || !tb) return 0;
    const uint8_t ca = ClipCode(*ta), cb = ClipCode(*tb);
    if (ca & cb) return 0;
    RenderItem* item = MakeItem(c);
    if (!item) return 0;
    auto* line = static_cast<LineItem*>(item);
    if (ca | cb) {
        // The end inside keeps its slot; the other becomes the crossing.
        const bool nearPlane = ((ca | cb) & kClipNear) != 0;
        const int32_t d = nearPlane ? c.near_distance : c.far_distance;
        auto inside = [&](const TransformedVertex& t) { return nearPlane ? t.y >= d : t.y <= d; };
        const int32_t t = Fraction(int64_t{d} - tb->y, int64_t{ta->y} - tb->y);
        const int32_t x = Lerp(tb->x, ta->x, t), z = Lerp(tb->z, ta->z, t);
        const int32_t cx = Pixel(ProjectAt(x, c.x_factor, d) + c.centre_x);
        const int32_t cy = Pixel(c.centre_y - ProjectAt(z, c.y_factor, d));
        const int32_t crossingShade = (level_b << 16) + Lerp(0, (level_a - level_b) << 16, t);
        const bool aIn = inside(*ta);
        // The end in front may itself lie beyond the other plane: it then
        // has no projection of its own and the line is not drawn.
        const TransformedVertex& kept = aIn ? *ta : *tb;
        if (!(kept.flags & kTvProjected)) return 0;
        ItemVertex& in = line->ends[aIn ? 0 : 1];
        ItemVertex& out = line->ends[aIn ? 1 : 0];
        in.x = Pixel(kept.sx);
        in.y = Pixel(kept.sy);
        out.x = cx;
        out.y = cy;
        if (EffectiveLight(light_mode) == 3) out.shade = crossingShade;
    }
    frame_arena.Register(item);
    return 1;
}

RenderItem* LinePrimitive::MakeItem(const MeshDrawContext&) {
    LineItem* item = AllocItem<LineItem>();
    if (!item) return nullptr;
    ItemVertex* ends = TakeItemVertices(2);
    if (!ends) return nullptr;
    const TransformedVertex& ta = *a->link;
    const TransformedVertex& tb = *b->link;
    const int32_t da = ta.y < 1 ? 0 : ta.y, db = tb.y < 1 ? 0 : tb.y;
    item->key = static_cast<int32_t>((int64_t{da} + db) >> 1);
    item->type = &kLineType;
    item->ends = ends;
    item->count = 2;
    item->table = nullptr;
    item->colour = colour;
    if (ta.flags & kTvProjected) {
        ends[0].x = Pixel(ta.sx);
        ends[0].y = Pixel(ta.sy);
    }
    if (tb.flags & kTvProjected) {
        ends[1].x = Pixel(tb.sx);
        ends[1].y = Pixel(tb.sy);
    }
    switch (EffectiveLight(light_mode)) {
    case 1: item->colour = shade_tables.Table(level_a >> ShadeShift())[colour]; break;
    case 3:
        ends[0].shade = (level_a >> ShadeShift()) << 16;
        ends[1].shade = (level_b >> ShadeShift()) << 16;
        item->table = shade_tables.Table(0);
        break;
    default: break;
    }
    return item;
}

int DiscPrimitive::Draw(MeshDrawContext& c) {
    TransformedVertex* t = Touch(c, centre);
    if (!t || ClipCode(*t) != 0) return 0;
    PointItem* item = AllocItem<PointItem>();
    if (!item) return 0;
    item->key = t->y;
    item->type = &kPointType;
    item->x = static_cast<int16_t>(Pixel(t->sx));
    item->y = static_cast<int16_t>(Pixel(t->sy));
    const int64_t edge = int64_t{t->x} + radius;
    const int32_t r = Pixel(ProjectAt(edge, c.x_factor, t->y) + c.centre_x - t->sx);
    item->radius = static_cast<int16_t>(std::clamp(r, 0, 32767));
    item->colour = colour;
    frame_arena.Register(item);
    return 1;
}

// ---------------------------------------------------------------- the model draw

void PrimtiveList::Draw(MeshDrawContext& c) {
    for (uint32_t i = 0; i < count; ++i) {
        Primitive* p = primitives[i];
        // Polygons are most of a model: their draw is called directly.
        if (p->kind == kPrimitivePolygon) static_cast<PolygonPrimitive*>(p)->Draw(c);
        else p->Draw(c);
    }
}

void DrawModel(Model& model, const RenderView& view, const FixMatrix& m, const FixVector& position) {
    MeshDrawContext c{};
    c.view = &view;
    const FixVector d{position.x - view.viewer.x, position.y - view.viewer.y, position.z - view.viewer.z};
    for (int r = 0; r < 3; ++r) {
        const FixVector& b = view.matrix.row[r];
        const int32_t r0 = FixDot(&m.row[0], &b), r1 = FixDot(&m.row[1], &b), r2 = FixDot(&m.row[2], &b);
        c.rows[r][0] = r0;
        c.rows[r][1] = r1;
        c.rows[r][2] = r2;
        c.rows[r][3] = FixDot(&d, &b) - FixMul(r0, r1);
    }
    FixVector eye;
    FixMatMulVec(&m, &eye, &d);
    c.eye[0] = eye.x;
    c.eye[1] = eye.y;
    c.eye[2] = eye.z;
    c.eye[3] = FixMul(eye.x, eye.y);
    const int32_t focalShift = view.camera ? view.camera->focal_shift : 8;
    c.near_distance = view.camera ? view.camera->near_clip : 64;
    c.far_distance = view.depth_range;
    c.centre_x = view.centre_x;
    c.centre_y = view.centre_y;
    c.shift = focalShift + 8;
    c.x_factor = c.y_factor = static_cast<int32_t>(int64_t{1} << std::min(focalShift + 16, 30));
    g_transformed_count = 0;
    const uint8_t shared = WhollyOutsideDepth(c, model.vertices) ? kClipFar : PrepareAll(c, model.vertices);
    CurrentTextureList = &model.textures;
    model.textures.BuildRowTables();
    // Every polygon, line and disc of a model wholly beyond one depth plane
    // is culled, unchanged, by its own draw (three in five of the lap's); the
    // light is turned into the model's axes only for the primitives' shading.
    // A model its reach shows to lie so is not prepared either.
    if (shared != 0) return;
    if (model.primitives.lit) scene_light.Localise(&m);
    model.primitives.Draw(c);
}

void RenderViewFromCamera(RenderView& view, RenderCamera& camera, DrawRecord* target) {
    view.viewer = camera.position;
    for (int r = 0; r < 3; ++r)
        view.matrix.row[r] = FixVector{camera.matrix.row[r].x << 4, camera.matrix.row[r].y << 4,
                                       camera.matrix.row[r].z << 4};
    view.centre_x = camera.centre_x;
    view.centre_y = camera.centre_y;
    view.full_x0 = view.clip_x0 = camera.window_x0;
    view.full_y0 = view.clip_y0 = camera.window_y0;
    view.full_x1 = view.clip_x1 = camera.window_x1;
    view.full_y1 = view.clip_y1 = camera.window_y1 + 1;
    view.camera = &camera;
    if (target) {
        target->pixels = camera.pixels;
        target->max_x = camera.buffer_width - 1;
        target->max_y = camera.buffer_height - 1;
        target->x0 = view.clip_x0;
        target->y0 = view.clip_y0;
        target->x1 = view.clip_x1;
        target->y1 = view.clip_y1;
    }
}

// ---------------------------------------------------------------- item draws

namespace {

struct TargetPane {
    Window window;
    Pane pane;
    explicit TargetPane(const DrawRecord* r)
        : window{r->pixels, r->max_x, r->max_y, nullptr, 0}, pane{&window, r->x0, r->y0, r->x1, r->y1} {}
};

}  // namespace

void DrawPolygonItem(RenderItem* base, const DrawRecord* record) {
    auto* item = static_cast<PolygonItem*>(base);
    if ((item->mode & kItemTextured) && (!item->texture || !item->texture->block || !item->texture->rows)) return;
    TargetPane t(record);
    // RenderPolygon only reads the records (it works on its own copy).
    const int32_t n = std::min<int32_t>(item->count, kMaxItemPolygon);
    RenderPolygon(&t.pane, item->vertices, n, item->mode, item->colour, item->texture, item->table, nullptr);
}

void DrawPointItem(RenderItem* base, const DrawRecord* record) {
    auto* item = static_cast<PointItem*>(base);
    TargetPane t(record);
    PaneEllipseFill(&t.pane, item->x, item->y, item->radius, item->radius, item->colour);
}

void DrawLineItem(RenderItem* base, const DrawRecord* record) {
    auto* item = static_cast<LineItem*>(base);
    TargetPane t(record);
    if (item->table) {
        ShadedLine(&t.pane, &item->ends[0], &item->ends[1], item->table, item->colour);
    } else {
        PaneLine(&t.pane, item->ends[0].x, item->ends[0].y, item->ends[1].x, item->ends[1].y, kLineColour,
                 item->colour);
    }
}
