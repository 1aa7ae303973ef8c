// Terrain mesh drawing: each frame the meshes in view become polygons of the
// polygon renderer in the camera's front-to-back list. A quad too far from
// planar for its depth is drawn as two triangles; each polygon is cut at the
// perspective depth into a perspective-textured near part and an affine far
// part, clipped, projected, and given a texture sized by depth and a haze
// table by depth.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/render/camera.h"
#include "engine/render/profile.h"
#include "engine/render/colour.h"
#include "engine/render/errors.h"
#include "engine/render/polyclip.h"
#include "engine/render/renderlog.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/render/spans.h"
#include "engine/render/texcache.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"

namespace {

constexpr double kFullRange = 2147483647.0;

struct DrawFrame {
    RenderCamera* camera = nullptr;
    int32_t far_clip = 1;
    // The mesh's texture: its cache key, and the size level its name asks
    // for (character 3), the largest it is drawn at.
    char key[9] = {};
    int32_t least_level = 0;
    int32_t detail_level = 0;
    int32_t transition = 0;
    bool perspective = false;
    int32_t perspective_depth = 0;
    // Quads and splits are counted for the log alone: without it, quads
    // known to be off the screen are passed over without being looked at.
    bool counting = false;
    int32_t quads = 0, splits = 0;
    TexturedPolygon main{}, near_part{};
    // What the depth clip and the screen clip pass a polygon through, and
    // may leave it in.
    TexturedPolygon depth_spare{}, screen_spare{};
    ClipBox screen_box{}, depth_box{};
    // 1 / 2^focal shift: w of a depth.
    double inverse_focal = 1.0;
    // What a vertex must lie beyond a side of the screen box by for the
    // early rejection; see OffScreen.
    double reject_margin = 1.0;
    // The slot the mesh being drawn holds at each texture level this draw,
    // or null until its first polygon of that level is emitted.
    TextureSlot* held[4] = {};
};

DrawFrame frame;
// The drawing pass: counts BeginFrame calls.
uint32_t draw_pass = 0;
VPolyPool terrain_polys;

// Where no haze tables exist a polygon keeps its colours.
const uint8_t* PlainColours() { return IdentityColourTable(); }

// The clip and the projection read the components in pairs, so they are
// stored in pairs (a pair loaded from two separate stores waits for them to
// reach the cache).
void SetVertex(TexturedVert& p, const TMeshVertex* v, const int32_t* uv) {
#if defined(__SSE2__)
    static_assert(kPiSy == kPiSx + 1 && kPiSw == kPiSz + 1 && kTiV == kTiU + 1 && kTiU == kPiSw + 1, "pairs");
    _mm_storeu_pd(&p.c[kPiSx], _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->cx))));
    _mm_storeu_pd(&p.c[kPiSz], _mm_setr_pd(static_cast<double>(v->cz), 1.0));
    _mm_storeu_pd(&p.c[kTiU], _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv))));
#else
    p[kPiSx] = v->cx;
    p[kPiSy] = v->cy;
    p[kPiSz] = v->cz;
    p[kPiSw] = 1.0;
    p[kTiU] = uv[0];
    p[kTiV] = uv[1];
#endif
}

// Sign changes of the outline's y steps, counted round the ring (a step is
// downwards where the next y is the smaller), without a branch on each.
bool NotMonotone(const ScreenVertex* v, int32_t n) {
    const bool closing = v[0].y < v[n - 1].y;
    bool previous = closing;
    int32_t changes = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const bool down = v[i + 1].y < v[i].y;
        changes += down != previous;
        previous = down;
    }
    changes += closing != previous;
    return changes > 2;
}

// Texture level of a depth: how many of the cache's first three depth
// thresholds it reaches.
int32_t DepthLevel(int32_t depth) {
    const TextureCache& cache = render_system.texture_cache;
    int32_t level = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (depth >= cache.TextureDLDepth[i]) ++level;
    return level;
}

// A clipped vertex on the screen: x / w and y / w scaled to 8 fraction bits
// about the centre, the depth, and u and v scaled to the texture's edge s
// (((u x s) >> 16) + 256 in 32 bits). The SSE2 form does x and y, and u and
// v, as pairs: the same operations lane by lane, so the same values.
struct Projection {
    double centre_x, centre_y;
    explicit Projection(const RenderCamera& camera) : centre_x(camera.centre_x), centre_y(camera.centre_y) {}
#if defined(__SSE2__)
    // w: the vertex's own, or (for one the clip has not made) the product
    // EmitPolygon gives it.
    void Place(const TexturedVert& v, double w, ScreenVertex& o) const {
        static_assert(offsetof(ScreenVertex, v) == offsetof(ScreenVertex, u) + 4 &&
                          offsetof(ScreenVertex, y) == offsetof(ScreenVertex, x) + 4,
                      "u, v and x, y are pairs");
        const __m128d q = _mm_div_pd(_mm_loadu_pd(&v.c[kPiSx]), _mm_set1_pd(w));
        const __m128d xy = _mm_add_pd(_mm_mul_pd(_mm_add_pd(q, _mm_setr_pd(0.5, -0.5)), _mm_set1_pd(256.0)),
                                      _mm_setr_pd(centre_x, centre_y));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&o.x), _mm_cvttpd_epi32(xy));
        o.z = static_cast<int32_t>(v[kPiSz]);
    }
    // A mesh vertex unclipped: its integer coordinates are the polygon
    // vertex's values, so the same quotients.
    void Place(const TMeshVertex& v, double w, ScreenVertex& o) const {
        static_assert(offsetof(TMeshVertex, cy) == offsetof(TMeshVertex, cx) + 4, "cx, cy are a pair");
        const __m128d q = _mm_div_pd(_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.cx))),
                                     _mm_set1_pd(w));
        const __m128d xy = _mm_add_pd(_mm_mul_pd(_mm_add_pd(q, _mm_setr_pd(0.5, -0.5)), _mm_set1_pd(256.0)),
                                      _mm_setr_pd(centre_x, centre_y));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&o.x), _mm_cvttpd_epi32(xy));
        o.z = v.cz;
    }
    // u and v as 32-bit integers, each times s in 64 bits, shifted.
    static void Texture(__m128i uv32, uint32_t s, ScreenVertex& o) {
        const __m128i uv = _mm_unpacklo_epi32(uv32, _mm_setzero_si128());
        const __m128i scaled = _mm_srli_epi64(_mm_mul_epu32(uv, _mm_set1_epi32(static_cast<int32_t>(s))), 16);
        const __m128i low = _mm_shuffle_epi32(scaled, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&o.u), _mm_add_epi32(low, _mm_set1_epi32(256)));
    }
    static void Texture(const TexturedVert& v, uint32_t s, ScreenVertex& o) {
        Texture(_mm_cvttpd_epi32(_mm_loadu_pd(&v.c[kTiU])), s, o);
    }
    static void Texture(const int32_t* uv, uint32_t s, ScreenVertex& o) {
        Texture(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv)), s, o);
    }
#else
    void Place(const TexturedVert& v, double w, ScreenVertex& o) const {
        o.x = static_cast<int32_t>((v[kPiSx] / w + 0.5) * 256.0 + centre_x);
        o.y = static_cast<int32_t>((v[kPiSy] / w - 0.5) * 256.0 + centre_y);
        o.z = static_cast<int32_t>(v[kPiSz]);
    }
    void Place(const TMeshVertex& v, double w, ScreenVertex& o) const {
        o.x = static_cast<int32_t>((v.cx / w + 0.5) * 256.0 + centre_x);
        o.y = static_cast<int32_t>((v.cy / w - 0.5) * 256.0 + centre_y);
        o.z = v.cz;
    }
    static void Texture(const int32_t* uv, uint32_t s, ScreenVertex& o) {
        o.u = static_cast<int32_t>(((static_cast<uint32_t>(uv[0]) * uint64_t{s}) >> 16) + 256);
        o.v = static_cast<int32_t>(((static_cast<uint32_t>(uv[1]) * uint64_t{s}) >> 16) + 256);
    }
    static void Texture(const TexturedVert& v, uint32_t s, ScreenVertex& o) {
        const int32_t uv[2] = {static_cast<int32_t>(v[kTiU]), static_cast<int32_t>(v[kTiV])};
        Texture(uv, s, o);
    }
#endif
};

// What the screen clip's outcodes of a polygon's vertices are known to be
// (see OffSides): their AND and their OR.
struct ScreenCodes {
    uint32_t every, any;
};

template <class TextureOf>
void ListPolygon(const ScreenVertex* at, int32_t n, int32_t first_depth, bool perspectivePart, TextureOf&& texture);

// codes: null, or the outcodes of the vertices, every one of them the mesh's.
void EmitPolygon(TexturedPolygon* p, bool perspectivePart, const ScreenCodes* codes) {
    RenderCamera* camera = frame.camera;
    // w = depth / 2^focal shift: the product with 2^-focal shift rounds the
    // same exact quotient, so it is the same value. A polygon the screen clip
    // passes over keeps none of it but its projection's.
    const double inverse_focal = frame.inverse_focal;
    const bool clipped = !codes || codes->any;
    if (clipped) {
        for (int32_t i = 0; i < p->count; ++i) p->v[i][kPiSw] = p->v[i][kPiSz] * inverse_focal;
        p = codes ? PolyClipToBox(p, &frame.screen_spare, &frame.screen_box, codes->every, codes->any)
                  : PolyClipToBox(p, &frame.screen_spare, &frame.screen_box);
        if (p->count < 3) return;
    }

    // The corners on the screen first: a polygon whose corners all lie
    // between the same two pixel rows' centres (far away; a quarter or so of
    // them) fills no row, so it takes no record, vertices or texture, and is
    // not listed. Its depth still widens the list's depth range, as listing
    // it would have: the sort's buckets, and with them the order it gives
    // the others, come from that range.
    const int32_t n = p->count;
    ScreenVertex at[kPolyVertMax];
    const Projection projection(*camera);
    if (clipped) {
        for (int32_t i = 0; i < n; ++i) projection.Place(p->v[i], p->v[i][kPiSw], at[i]);
    } else {
        for (int32_t i = 0; i < n; ++i) projection.Place(p->v[i], p->v[i][kPiSz] * inverse_focal, at[i]);
    }
    ListPolygon(at, n, static_cast<int32_t>(p->v[0][kPiSz]), perspectivePart,
                [p](int32_t i, uint32_t s, ScreenVertex& o) { Projection::Texture(p->v[i], s, o); });
}

// The polygon of the screen corners `at` (the first's depth names its
// texture's size) into the camera's list, unless it fills no row;
// texture(i, s, vertex) sets corner i's texture coordinates for edge s.
template <class TextureOf>
void ListPolygon(const ScreenVertex* at, int32_t n, int32_t first_depth, bool perspectivePart, TextureOf&& texture) {
    RenderCamera* camera = frame.camera;
    int32_t deepest = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        deepest = std::max(deepest, at[i].z);
        top = std::min(top, at[i].y);
        bottom = std::max(bottom, at[i].y);
    }
    VisObjectList& list = camera->list1;
    if (top >> 8 == bottom >> 8) {
        list.min_key = std::min(list.min_key, deepest);
        list.max_key = std::max(list.max_key, deepest);
        return;
    }

    RPrimPolygon* r = terrain_polys.Alloc(1);
    if (!r) return;
    // The frame's screen vertices can run out before the records do.
    ScreenVertex* sv = TakeScreenVertices(n);
    if (!sv) return;
    r->depthKey = 0;
    r->depthBias = 0;
    r->colourTable = nullptr;
    r->flags = (TMap::mode & 0x100) ? kPolyDithered : 0;
    r->count = n;
    r->vertices = sv;

    // Smaller textures with depth, never larger than the name's own digit asks.
    const int32_t level = std::max(frame.least_level, DepthLevel(first_depth));
    const char* key = frame.key;
    TextureCache& cache = render_system.texture_cache;
    if (r->texture) cache.Release(r->texture);
    if (TextureSlot* held = frame.held[level]) {
        r->texture = cache.AcquireAgain(held);
    } else {
        r->texture = cache.AcquireKey(level, key);
        if (!r->texture) EngineSetupError(-1, "Failure caching in texture %s\n", key);
        if (!r->texture->name) cache.Fill(r->texture, key);
        // Held and named from now until the polygon's record is taken again
        // next frame, the slot is the first of its class with that name for
        // the rest of this mesh's draw, where only this key is acquired; one
        // of a larger class (none free in this one) is looked up each time.
        if (SizeClassOfEdge(r->texture->edge) == level) frame.held[level] = r->texture;
    }
    const uint32_t s = static_cast<uint32_t>(r->texture->edge - 2) << 8;
    for (int32_t i = 0; i < n; ++i) {
        sv[i] = at[i];
        texture(i, s, sv[i]);
    }
    // Round a ring the y steps change sign an even number of times, so a
    // triangle's at most twice.
    if (n > 3 && NotMonotone(sv, n)) r->flags |= kPolyNotMonotone;
    r->depthKey = deepest;
    r->colourTable = render_system.haze && render_system.haze->tables ? render_system.haze->TableForDepth(deepest)
                                                                      : PlainColours();
    r->render_mode = !camera->textures ? kRenderFlat : perspectivePart ? kRenderPerspective : kRenderAffine;
    ++render_counts.polygons_emitted;
    list.Add(r);
}

// Where a polygon lies against a depth slab of the depth box, whose x and y
// limits are the full range and whose vertices have w 1: what the clipper's
// outcodes would find, from the depth range alone while x and y lie within
// their limits (otherwise the clipper decides).
enum class Slab { kOutside, kInside, kStraddles };

struct DepthRange {
    double nearest, farthest;
    bool xy_inside;
};

// The range of polygon vertices that are mesh vertices: their coordinates
// are 32-bit integers, so x and y lie beyond the full range only at -2^31.
struct RangeOfMeshVertices {
    int32_t nearest = INT32_MAX, farthest = INT32_MIN;
    bool xy_inside = true;
    void Add(const TMeshVertex& v) {
        nearest = std::min(nearest, v.cz);
        farthest = std::max(farthest, v.cz);
        xy_inside &= (v.cx != INT32_MIN) & (v.cy != INT32_MIN);
    }
    DepthRange Range() const { return DepthRange{static_cast<double>(nearest), static_cast<double>(farthest), xy_inside}; }
};
static_assert(kFullRange == 2147483647.0, "the full range is that of 32-bit integers but -2^31");

Slab Against(const DepthRange& r, double zmin, double zmax) {
    if (!r.xy_inside) return Slab::kStraddles;
    if (r.farthest < zmin || r.nearest > zmax) return Slab::kOutside;
    if (r.nearest < zmin || r.farthest > zmax) return Slab::kStraddles;
    return Slab::kInside;
}

// Emits the part of the polygon within the depth box's slab [zmin, zmax].
// codes: the screen outcodes of the polygon's vertices (w 1), the mesh's.
void EmitSlab(TexturedPolygon* p, const DepthRange& range, double zmin, double zmax, bool perspectivePart,
              const ScreenCodes& codes) {
    frame.depth_box.zmin = zmin;
    frame.depth_box.zmax = zmax;
    switch (Against(range, zmin, zmax)) {
    case Slab::kOutside:
        return;
    case Slab::kInside:
        EmitPolygon(p, perspectivePart, &codes);
        return;
    case Slab::kStraddles:
        if (range.xy_inside) {
            // The clipper's outcodes of the vertices (w 1): x and y within
            // the full range, so only the depth sides the range crosses,
            // and not every vertex beyond one of them.
            const uint32_t any = (range.nearest < zmin ? 0x10u : 0u) | (range.farthest > zmax ? 0x20u : 0u);
            p = PolyClipToBox(p, &frame.depth_spare, &frame.depth_box, 0, any);
        } else {
            p = PolyClipToBox(p, &frame.depth_spare, &frame.depth_box);
        }
        if (p->count >= 3) EmitPolygon(p, perspectivePart, nullptr);
        return;
    }
}

// The sides of the screen box a vertex lies beyond by the margin: bit 0
// left, 1 above, 2 right, 3 below. A polygon whose vertices all lie beyond
// the same side is off the screen: each side is a half-space of (x, y, depth)
// (x against xmin x depth / 2^focal shift, and so on), so every point of the
// polygon lies beyond it, and every vertex the depth clip makes lies on an
// edge of it, off it by rounding far below the margin: the screen clip would
// find all of them beyond that side and leave nothing.
//
// Bits 4 to 7: the screen clip's outcode of the vertex with w = depth x
// 2^-focal shift (EmitPolygon's w), the same products and compares: beyond
// the left, upper, right and lower side of the screen box itself. Its depth
// limits are -+(2^31 - 1) x w, which a depth of 1 and more lies within
// (2^31 - 1 over 2^focal shift is more than 1), so for such vertices the
// outcode's depth bits are 0, and a polygon of them whose outcodes are all
// 0 comes out of the screen clip as it went in.
//
// The bits depend on the vertex alone, so they are worked out once per
// vertex as its mesh is transformed; a polygon's are the AND and the OR of
// its corners'.
constexpr uint32_t kScreenCodeShift = 4;
#if defined(__SSE2__)
struct SideLimits {
    __m128d lo, hi;  // (xmin, ymin) and (xmax, ymax) of the screen box
    __m128d margin, inverse_focal;
    SideLimits()
        : lo(_mm_setr_pd(frame.screen_box.xmin, frame.screen_box.ymin)),
          hi(_mm_setr_pd(frame.screen_box.xmax, frame.screen_box.ymax)),
          margin(_mm_set1_pd(frame.reject_margin)),
          inverse_focal(_mm_set1_pd(frame.inverse_focal)) {}
    // x and y against their limits as a pair: the same products, sums and
    // compares as one coordinate at a time.
    uint8_t OffSides(const TMeshVertex& v) const {
        const __m128d xy = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.cx)));
        const __m128d w = _mm_mul_pd(_mm_set1_pd(static_cast<double>(v.cz)), inverse_focal);
        const __m128d low = _mm_mul_pd(lo, w), high = _mm_mul_pd(hi, w);
        const int below = _mm_movemask_pd(_mm_cmplt_pd(xy, _mm_sub_pd(low, margin)));
        const int above = _mm_movemask_pd(_mm_cmpgt_pd(xy, _mm_add_pd(high, margin)));
        const int code = _mm_movemask_pd(_mm_cmplt_pd(xy, low)) | _mm_movemask_pd(_mm_cmpgt_pd(xy, high)) << 2;
        return static_cast<uint8_t>(below | above << 2 | code << kScreenCodeShift);
    }
};
#else
struct SideLimits {
    uint8_t OffSides(const TMeshVertex& v) const {
        const ClipBox& b = frame.screen_box;
        const double m = frame.reject_margin;
        const double x = v.cx, y = v.cy;
        const double w = v.cz * frame.inverse_focal;
        const uint32_t code = static_cast<uint32_t>(x < b.xmin * w) | static_cast<uint32_t>(y < b.ymin * w) << 1 |
                              static_cast<uint32_t>(x > b.xmax * w) << 2 | static_cast<uint32_t>(y > b.ymax * w) << 3;
        return static_cast<uint8_t>(static_cast<uint32_t>(x < b.xmin * w - m) | static_cast<uint32_t>(y < b.ymin * w - m) << 1 |
                                    static_cast<uint32_t>(x > b.xmax * w + m) << 2 |
                                    static_cast<uint32_t>(y > b.ymax * w + m) << 3 | code << kScreenCodeShift);
    }
};
#endif

// The slab ClipAndEmit would emit a polygon in whole and only there: 1 the
// perspective part, 0 the far part, -1 none (it is cut, or emitted twice).
int32_t WholeSlab(const DepthRange& range) {
    if (!frame.perspective) return Against(range, 1.0, frame.far_clip) == Slab::kInside ? 0 : -1;
    const double depth = frame.perspective_depth;
    const Slab near = Against(range, 1.0, depth), far = Against(range, depth, frame.far_clip);
    if (near == Slab::kInside && far == Slab::kOutside) return 1;
    if (near == Slab::kOutside && far == Slab::kInside) return 0;
    return -1;
}

// A polygon across the perspective depth and nowhere nearer than the near
// plane (x and y within the full range): its near part is what the near
// slab's one pass (zmax) leaves, its far part what the far slab's first pass
// (zmin) leaves, so one split makes both, each crossing interpolated once;
// the far part then takes the far slab's zmax pass where it reaches beyond.
// The parts are emitted near first, as EmitSlab would.
void SplitAndEmit(TexturedPolygon* p, const DepthRange& range, double depth) {
    TexturedPolygon& nearer = frame.near_part;
    TexturedPolygon& farther = frame.depth_spare;
    PolySplitAtDepth(p, &nearer, &farther, depth);
    frame.depth_box.zmin = 1.0;
    frame.depth_box.zmax = depth;
    if (nearer.count >= 3) EmitPolygon(&nearer, true, nullptr);
    frame.depth_box.zmin = depth;
    frame.depth_box.zmax = frame.far_clip;
    if (farther.count == 0) return;
    // p is free: the far slab's pass writes into it.
    TexturedPolygon* f =
        range.farthest > frame.far_clip ? PolyClipToBox(&farther, p, &frame.depth_box, 0, 0x20u) : &farther;
    if (f->count >= 3) EmitPolygon(f, false, nullptr);
}

void ClipAndEmit(TexturedPolygon* p, const DepthRange& range, const ScreenCodes& codes) {
    double zmin = 1.0;
    if (frame.perspective) {
        const double depth = frame.perspective_depth;
        const bool has_near = Against(range, zmin, depth) != Slab::kOutside;
        const Slab far = Against(range, depth, frame.far_clip);
        if (has_near && far == Slab::kOutside) {
            // No far part to keep the polygon for.
            EmitSlab(p, range, zmin, depth, true, codes);
        } else if (has_near && far == Slab::kStraddles && range.xy_inside && range.nearest >= zmin &&
                   range.nearest < depth && range.farthest > depth) {
            SplitAndEmit(p, range, depth);
            frame.depth_box.zmin = 1.0;
            return;
        } else if (has_near) {
            TexturedPolygon& q = frame.near_part;
            q.count = p->count;
            for (int32_t i = 0; i < q.count; ++i) {
                q.v[i] = p->v[i];
                q.v[i][kPiSw] = 1.0;
            }
            EmitSlab(&q, range, zmin, depth, true, codes);
        }
        zmin = depth;
    }
    EmitSlab(p, range, zmin, frame.far_clip, false, codes);
    frame.depth_box.zmin = 1.0;
}

// A corner of a polygon a quad is drawn as: a vertex and its texture
// coordinates, and its off-screen sides.
// The corner sides' bits of the four sides of the screen box.
constexpr uint32_t kOffSides = 0xF;

struct Corner {
    const TMeshVertex* v;
    const int32_t* uv;
    uint32_t sides;
};

// The polygon through the corners, clipped and emitted unless all of them lie
// beyond one side of the screen.
void EmitCorners(const Corner* c, int32_t n) {
    uint32_t all = ~uint32_t{0}, any = 0;
    for (int32_t i = 0; i < n; ++i) {
        all &= c[i].sides;
        any |= c[i].sides;
    }
    if (all & kOffSides) return;
    RangeOfMeshVertices range;
    for (int32_t i = 0; i < n; ++i) range.Add(*c[i].v);
    const ScreenCodes codes{all >> kScreenCodeShift, any >> kScreenCodeShift};
    // Within one depth slab, the depth clip would pass the polygon over:
    // inside the screen box too, its corners go to the screen from the mesh
    // vertices themselves, the same values as through the clips' path, and
    // else straight to the screen clip.
    int32_t part = -1;
    if (range.xy_inside) {
        part = WholeSlab(range.Range());
        if (part >= 0 && codes.any == 0) {
            ScreenVertex at[kPolyVertMax];
            const Projection projection(*frame.camera);
            const double inverse_focal = frame.inverse_focal;
            for (int32_t i = 0; i < n; ++i) projection.Place(*c[i].v, c[i].v->cz * inverse_focal, at[i]);
            ListPolygon(at, n, c[0].v->cz, part == 1,
                        [c](int32_t i, uint32_t s, ScreenVertex& o) { Projection::Texture(c[i].uv, s, o); });
            return;
        }
    }
    TexturedPolygon& p = frame.main;
    p.count = n;
    for (int32_t i = 0; i < n; ++i) SetVertex(p.v[i], c[i].v, c[i].uv);
    if (part >= 0)
        EmitPolygon(&p, part == 1, &codes);
    else
        ClipAndEmit(&p, range.Range(), codes);
}

// The vertices a finer neighbour has along one side of a quad (a side on the
// mesh's edge), in the order from the side's first corner to its second.
struct SideVertices {
    int32_t count = 0;
    // The first `count` are set.
    const TMeshVertex* v[7];
    const uint8_t* sides[7];
};

// sideVertices[k] (or null): the finer neighbour's vertices along the quad's
// side from corner k to corner k + 1. They become corners of the polygons
// drawn, so both meshes draw that edge through the same screen points: a
// side drawn straight past them would leave slivers open to the sky wherever
// the two edges round to different pixel rows.
// Whether the quad is drawn as two triangles, counted for the log.
bool Splits(const TMeshQuad& q) {
    const TMeshVertex* a = q.v[0];
    const TMeshVertex* b = q.v[1];
    const TMeshVertex* d = q.v[2];
    const TMeshVertex* e = q.v[3];
    ++frame.quads;
    const int64_t skew = std::llabs(int64_t{d->z} + a->z - b->z - e->z);
    // The threshold is 1024 and more: a skew within 1024 never splits.
    bool split = false;
    if (skew > 1024) {
        int64_t zmin = std::min({a->cz, b->cz, d->cz, e->cz});
        if (zmin < 0) zmin = 0;
        const int64_t threshold = (((zmin << 11) / frame.far_clip) << (frame.detail_level + 3)) + 1024;
        split = skew > threshold;
    }
    if (split) ++frame.splits;
    return split;
}

void DrawQuad(const TMeshQuad& q, const SideVertices* sideVertices) {
    const uint32_t sides[4] = {*q.sides[0], *q.sides[1], *q.sides[2], *q.sides[3]};
    const bool plain = !sideVertices || (sideVertices[0].count | sideVertices[1].count | sideVertices[2].count |
                                         sideVertices[3].count) == 0;
    // Each polygon's corners are some of the quad's: beyond a side with all
    // four, every polygon is. Such a quad's split only feeds the log's count.
    if (plain && (sides[0] & sides[1] & sides[2] & sides[3] & kOffSides)) {
        if (frame.counting) Splits(q);
        return;
    }
    const bool split = Splits(q);
    Corner corner[4];
    for (int32_t k = 0; k < 4; ++k) corner[k] = Corner{q.v[k], q.uv[k], sides[k]};
    if (plain) {
        if (!split) {
            EmitCorners(corner, 4);
            return;
        }
        EmitCorners(corner, 3);
        const Corner second[3] = {corner[0], corner[2], corner[3]};
        EmitCorners(second, 3);
        return;
    }
    // The whole ring: each corner followed by the vertices along its side.
    // Texture coordinates along a side are the corners' in equal steps: the
    // corners' differ by a multiple of 256, so the steps are exact.
    Corner ring[4 + 4 * 7];
    int32_t ring_uv[4 * 7][2];
    int32_t count = 0, extra = 0, first_of[5];
    for (int32_t k = 0; k < 4; ++k) {
        first_of[k] = count;
        ring[count++] = corner[k];
        const SideVertices* side = sideVertices ? &sideVertices[k] : nullptr;
        if (!side || side->count == 0) continue;
        const int32_t* u0 = q.uv[k];
        const int32_t* u1 = q.uv[(k + 1) & 3];
        const int32_t parts = side->count + 1;
        for (int32_t i = 0; i < side->count; ++i, ++extra) {
            int32_t* uv = ring_uv[extra];
            uv[0] = static_cast<int32_t>(u0[0] + (int64_t{u1[0]} - u0[0]) * (i + 1) / parts);
            uv[1] = static_cast<int32_t>(u0[1] + (int64_t{u1[1]} - u0[1]) * (i + 1) / parts);
            ring[count++] = Corner{side->v[i], uv, *side->sides[i]};
        }
    }
    first_of[4] = count;
    // The ring from corner k0 to corner k1 (inclusive, with the vertices of
    // the sides between), closed back to k0.
    Corner poly[4 + 4 * 7];
    auto stretch = [&](int32_t k0, int32_t k1) {
        const int32_t n = first_of[k1] - first_of[k0] + 1;
        std::copy(ring + first_of[k0], ring + first_of[k1] + 1, poly);
        return n;
    };
    // Up to six corners make one polygon (within what the clipper takes in
    // after the depth cut); more make a fan of triangles from the first
    // corner, which follows the ring's every side.
    auto emit = [&](const Corner* c, int32_t n) {
        if (n <= 6) {
            EmitCorners(c, n);
            return;
        }
        for (int32_t i = 1; i + 1 < n; ++i) {
            const Corner t[3] = {c[0], c[i], c[i + 1]};
            EmitCorners(t, 3);
        }
    };
    if (!split) {
        emit(ring, count);
        return;
    }
    // Two triangles (a, b, d) and (a, d, e), each with its sides' vertices.
    emit(poly, stretch(0, 2));
    int32_t n = 0;
    poly[n++] = ring[0];
    for (int32_t i = first_of[2]; i < count; ++i) poly[n++] = ring[i];
    emit(poly, n);
}

// The vertex that every mesh meeting at a corner of `mesh`'s block draws
// there: the corner of the coarsest of the (up to four) meshes, of the lowest
// row and then column among equals. The meshes hold the point in records of
// their own, and an edge stitched to a neighbour takes that neighbour's, so
// blocks morphed to different steps, or matched to different neighbours,
// would each draw the corner at another height and leave a sliver open
// along the edges there. dr and dc (+-1) say which corner: towards row + 1
// or row - 1, column + 1 or column - 1. The chosen mesh is transformed for
// this pass when it was not yet.
// The meshes of the blocks about a mesh's own, looked up once for its draw.
struct Around {
    // By row offset + 1, then column offset + 1; null where no block or no
    // mesh. Drawing loads or drops no mesh, so they hold through a draw.
    TMesh* at[3][3];
    explicit Around(const TMesh& mesh) {
        // Away from the map's edges every block of the nine is there: no
        // bounds test for each.
        const int32_t r0 = mesh.row - 1, c0 = mesh.column - 1;
        if (TMap::blocks && r0 >= 0 && c0 >= 0 && r0 + 2 < TMap::height && c0 + 2 < TMap::width) {
            const TBlock* b = &TMap::blocks[r0 * TMap::width + c0];
            for (int32_t dr = 0; dr < 3; ++dr, b += TMap::width)
                for (int32_t dc = 0; dc < 3; ++dc) at[dr][dc] = b[dc].tmesh;
            return;
        }
        for (int32_t dr = -1; dr <= 1; ++dr)
            for (int32_t dc = -1; dc <= 1; ++dc) {
                TBlock* b = TMap::BlockAt(mesh.column + dc, mesh.row + dr);
                at[dr + 1][dc + 1] = b ? b->tmesh : nullptr;
            }
    }
    // Across edge e: 0 row + 1, 1 column + 1, 2 row - 1, 3 column - 1.
    TMesh* Neighbour(int32_t e) const {
        static constexpr int8_t kRow[4] = {2, 1, 0, 1}, kColumn[4] = {1, 2, 1, 0};
        return at[kRow[e]][kColumn[e]];
    }
};

// The sides of the screen that every one of a row's `count` vertices lies
// beyond (their off-screen sides ANDed).
uint32_t RowSides(const uint8_t* sides, int32_t count) {
    uint32_t all = 0xFF;
    for (int32_t i = 0; i < count; ++i) all &= sides[i];
    return all;
}

// The sides of the screen all four of a quad's corners lie beyond.
uint32_t QuadSides(const TMeshQuad& q) { return *q.sides[0] & *q.sides[1] & *q.sides[2] & *q.sides[3]; }

const TMeshVertex* SharedCorner(TMesh* mesh, const Around& around, int32_t dr, int32_t dc, RenderCamera* camera,
                                const TMesh** owner) {
    TMesh* best = mesh;
    int32_t best_row = 0, best_column = 0;
    // The mesh's own block, those across the corner's row and column, and
    // the one across the corner itself.
    auto consider = [&](int32_t row, int32_t column) {
        TMesh* m = around.at[row + 1][column + 1];
        if (!m || m == best) return;
        const bool coarser = m->DetailLevel() > best->DetailLevel();
        const bool before = row < best_row || (row == best_row && column < best_column);
        if (coarser || (m->DetailLevel() == best->DetailLevel() && before)) {
            best = m;
            best_row = row;
            best_column = column;
        }
    };
    consider(0, 0);
    consider(dr, 0);
    consider(0, dc);
    consider(dr, dc);
    if (best->transform_pass != draw_pass) best->Transform(camera);
    const int32_t last = best->quads_per_side;
    // The corner in the chosen mesh's own rows and columns.
    const int32_t r = (dr > 0) == (best_row == 0) ? last : 0;
    const int32_t c = (dc > 0) == (best_column == 0) ? last : 0;
    *owner = best;
    return &best->Vertex(r, c);
}

}  // namespace

void TMesh::BeginFrame(RenderCamera* camera) {
    // 0 marks a mesh changed since its transform.
    if (++draw_pass == 0) draw_pass = 1;
    if (!terrain_polys.vpolys) terrain_polys.SetCapacity(MaxPolys());
    SetPerspectiveStep(4);
    frame.perspective_depth = PerspectiveDepth();
    frame.perspective = frame.perspective_depth > 0;
    frame.camera = camera;
    // A far clip below 1 would divide by zero in the split threshold.
    frame.far_clip = std::max(camera->far_clip, 1);
    const double cx = camera->centre_x >> 8, cy = camera->centre_y >> 8;
    frame.screen_box = ClipBox{(camera->window_x0 - cx) - 0.2, (camera->window_x1 - cx + 1) + 0.2,
                               camera->window_y0 - cy,        camera->window_y1 - cy + 1,
                               -kFullRange,                   kFullRange};
    frame.depth_box = ClipBox{-kFullRange, kFullRange, -kFullRange, kFullRange, 1.0, static_cast<double>(frame.far_clip)};
    frame.inverse_focal = 1.0 / static_cast<double>(int64_t{1} << std::clamp(camera->focal_shift, 0, 30));
    // Vertex coordinates are 32-bit integers, so a coordinate the depth clip
    // interpolates (at most six planes deep) is off the exact edge point by
    // under 2^-16, and its distance to a side, x - bound x w, by under 2^-16
    // x (1 + |bound| / 2^focal shift). The margin is 64 times that.
    const ClipBox& s = frame.screen_box;
    const double widest = std::max({std::fabs(s.xmin), std::fabs(s.xmax), std::fabs(s.ymin), std::fabs(s.ymax)});
    frame.reject_margin = std::ldexp(1.0 + widest * frame.inverse_focal, -10);
    frame.quads = frame.splits = 0;
    frame.counting = RenderLogging();
}

namespace {

// The transform of a mesh's vertices (as TransformVertices: each offset from
// the camera in 32 bits, shifted down by 2, times each matrix row, the sum's
// low 32 bits shifted down by 10) a row and a column at a time. The vertices
// stand on a grid of `step` from the block's corner, so while no offset
// along x or y passes 2^31 (the shift then takes the same value as the
// corner's offset shifted plus the grid's steps shifted, step being a
// multiple of 4), the sums' low 32 bits are the corner's plus those of
// whole steps: one product for z per vertex and row instead of three.
// False, having done nothing, where an offset would pass 2^31.
bool TransformGrid(TMesh& m, const RenderCamera* camera) {
    const int32_t side = m.vertices_per_side, n = side - 1;
    if (n < 1) return false;
    const int32_t step = m.vertices[1].x;
    if (step <= 0 || (step & 3) != 0 || m.vertices[0].x != 0 || m.vertices[0].y != 0 || m.vertices[side].y != step)
        return false;
    const FixVector& at = camera->position;
    const int32_t ox = static_cast<int32_t>(static_cast<uint32_t>(m.origin[0]) - static_cast<uint32_t>(at.x));
    const int32_t oy = static_cast<int32_t>(static_cast<uint32_t>(m.origin[1]) - static_cast<uint32_t>(at.y));
    const uint32_t oz = static_cast<uint32_t>(m.origin[2]) - static_cast<uint32_t>(at.z);
    const int64_t reach = int64_t{n} * step;
    if (ox + reach > INT32_MAX || oy + reach > INT32_MAX) return false;
    const int32_t s = step >> 2;
    // Rows r (right), u (up), f (forward) of the camera's matrix; cx from r,
    // cy from u (negated), cz from f.
    const FixVector* rows[3] = {&camera->matrix.row[0], &camera->matrix.row[2], &camera->matrix.row[1]};
    uint32_t base[3], across[3], up[3], dz_times[3];
    for (int32_t k = 0; k < 3; ++k) {
        const FixVector& row = *rows[k];
        base[k] = static_cast<uint32_t>(row.x) * static_cast<uint32_t>(ox >> 2) +
                  static_cast<uint32_t>(row.y) * static_cast<uint32_t>(oy >> 2);
        across[k] = static_cast<uint32_t>(row.x) * static_cast<uint32_t>(s);
        up[k] = static_cast<uint32_t>(row.y) * static_cast<uint32_t>(s);
        dz_times[k] = static_cast<uint32_t>(row.z);
    }
    TMeshVertex* v = m.vertices;
    for (int32_t r = 0; r < side; ++r) {
        uint32_t a0 = base[0], a1 = base[1], a2 = base[2];
        for (int32_t c = 0; c < side; ++c, ++v) {
            const uint32_t dz = static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(v->z) + oz) >> 2);
            v->cx = static_cast<int32_t>(a0 + dz_times[0] * dz) >> 10;
            v->cy = -(static_cast<int32_t>(a1 + dz_times[1] * dz) >> 10);
            v->cz = static_cast<int32_t>(a2 + dz_times[2] * dz) >> 10;
            a0 += across[0];
            a1 += across[1];
            a2 += across[2];
        }
        base[0] += up[0];
        base[1] += up[1];
        base[2] += up[2];
    }
    return true;
}

}  // namespace

void TMesh::Transform(RenderCamera* camera) {
    last_transformed = TerrainFrameNumber();
    if (!TransformGrid(*this, camera))
        TransformVertices(vertices, vertex_count, FixVector{origin[0], origin[1], origin[2]}, camera);
    const SideLimits limits;
    for (int32_t i = 0; i < vertex_count; ++i) off_sides[i] = limits.OffSides(vertices[i]);
    transform_pass = draw_pass;
}

void TMesh::Draw(RenderCamera* camera) {
    // Stitched edges use the neighbour's vertices, which must be in camera
    // space (and have their off-screen sides) even when that block is out of
    // view. A neighbour transformed in this pass and unchanged since (a
    // block in view) already is.
    const Around around(*this);
    for (int32_t e = 0; e < 4; ++e) {
        if (edge_state[e] != STITCHED) continue;
        TMesh* n = around.Neighbour(e);
        if (n && n->transform_pass != draw_pass) n->Transform(camera);
    }
    last_visible = TerrainFrameNumber();
    std::memcpy(frame.key, texture_key, sizeof frame.key);
    frame.least_level = std::clamp(texture[3] - '0', 0, 3);
    frame.detail_level = detail_level;
    frame.transition = transition;
    std::fill(std::begin(frame.held), std::end(frame.held), nullptr);
    // A finer neighbour that matched its edge to this mesh has vertices
    // along each of this mesh's quad sides there.
    TMesh* finer[4] = {};
    for (int32_t e = 0; e < 4; ++e) {
        TMesh* n = around.Neighbour(e);
        if (!n || n->edge_state[(e + 2) & 3] != MATCHED || n->quads_per_side <= quads_per_side) continue;
        if (n->transform_pass != draw_pass) n->Transform(camera);
        finer[e] = n;
    }
    const int32_t n = quads_per_side;
    // Corner k of quad q (the quad in the mesh's corner k) made the block
    // corner's vertex that every mesh at that corner draws: corner k is
    // (0, 0), (n, 0), (n, n), (0, n) in vertex rows and columns.
    auto share_corner = [&](TMeshQuad& q, int32_t k) {
        const bool top = k == 1 || k == 2, right = k >= 2;
        const TMesh* owner = nullptr;
        const TMeshVertex* v = SharedCorner(this, around, top ? 1 : -1, right ? 1 : -1, camera, &owner);
        q.v[k] = const_cast<TMeshVertex*>(v);
        q.sides[k] = owner->SidesOf(v);
    };
    if (n == 1 && !finer[0] && !finer[1] && !finer[2] && !finer[3]) {
        // One quad (most meshes in view: the far ones), its four corners the
        // shared ones. Its rows' test is its own off-screen test, which
        // DrawQuad makes.
        TMeshQuad q = quads[0];
        for (int32_t k = 0; k < 4; ++k) share_corner(q, k);
        DrawQuad(q, nullptr);
        return;
    }
    // The four corner quads.
    TMeshQuad corner_quads[4];
    int32_t corner_index[4];
    for (int32_t k = 0; k < 4; ++k) {
        const bool top = k == 1 || k == 2, right = k >= 2;
        corner_index[k] = (top ? n - 1 : 0) * n + (right ? n - 1 : 0);
        corner_quads[k] = quads[corner_index[k]];
        share_corner(corner_quads[k], k);
    }
    if (n == 1)
        // A 1 x 1 mesh's one quad has all four corners.
        for (int32_t j = 1; j < 4; ++j) {
            corner_quads[0].v[j] = corner_quads[j].v[j];
            corner_quads[0].sides[j] = corner_quads[j].sides[j];
        }
    // The quads are taken in order once each: the corner quads come at
    // (0, 0), (0, n - 1), (n - 1, 0) and (n - 1, n - 1).
    static constexpr int32_t kCornerByIndex[4] = {0, 3, 1, 2};
    int32_t next_corner = 0;
    auto quad = [&](int32_t i) -> const TMeshQuad& {
        if (next_corner < 4 && corner_index[kCornerByIndex[next_corner]] == i) {
            const TMeshQuad& q = corner_quads[kCornerByIndex[next_corner]];
            next_corner = n == 1 ? 4 : next_corner + 1;
            return q;
        }
        return quads[i];
    };
    if (!finer[0] && !finer[1] && !finer[2] && !finer[3]) {
        if (frame.counting || n * n != quad_count || vertices_per_side != n + 1) {
            for (int32_t i = 0; i < quad_count; ++i) DrawQuad(quad(i), nullptr);
            return;
        }
        // A row of quads whose corners all lie beyond one side of the screen
        // (about a quarter of the quads drawn) is passed over whole: the
        // sides every vertex of its two rows lies beyond, narrowed by the
        // corners its end quads take from other meshes (a stitched column
        // edge, a block corner's shared vertex) and, on a stitched row edge,
        // by every quad's own.
        auto at = [&](int32_t r, int32_t c) -> const TMeshQuad& {
            const bool top = r == n - 1, right = c == n - 1;
            if ((r == 0 || top) && (c == 0 || right))
                return corner_quads[n == 1 ? 0 : top ? (right ? 2 : 1) : (right ? 3 : 0)];
            return quads[r * n + c];
        };
        const int32_t side = vertices_per_side;
        uint32_t below = RowSides(off_sides, side);
        for (int32_t r = 0; r < n; ++r) {
            const uint32_t above = RowSides(off_sides + (r + 1) * side, side);
            uint32_t all = below & above & QuadSides(at(r, 0)) & QuadSides(at(r, n - 1));
            below = above;
            if ((r == 0 && edge_state[2] == STITCHED) || (r == n - 1 && edge_state[0] == STITCHED))
                for (int32_t c = 0; c < n; ++c) all &= QuadSides(at(r, c));
            if (all & kOffSides) continue;
            for (int32_t c = 0; c < n; ++c) DrawQuad(at(r, c), nullptr);
        }
        return;
    }
    // The quad sides in corner order lie on column c (edge 3), row r + 1
    // (edge 0), column c + 1 (edge 1) and row r (edge 2); the finer mesh
    // holds their points on its facing edge, `ratio` vertex steps to a side.
    constexpr int32_t kSideEdge[4] = {3, 0, 1, 2};
    for (int32_t r = 0, i = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c, ++i) {
            SideVertices sides[4];
            const bool on_edge[4] = {c == 0, r == n - 1, c == n - 1, r == 0};
            for (int32_t k = 0; k < 4; ++k) {
                TMesh* f = finer[kSideEdge[k]];
                if (!on_edge[k] || !f) continue;
                const int32_t ratio = f->quads_per_side / n;
                const int32_t last = f->quads_per_side;
                // Along columns for the sides on columns, along rows else;
                // sides 2 and 3 run backwards.
                const int32_t at = (k == 0 || k == 2) ? r : c;
                for (int32_t t = 1; t < ratio && sides[k].count < 7; ++t) {
                    const int32_t along = k < 2 ? at * ratio + t : (at + 1) * ratio - t;
                    const TMeshVertex* v = k == 0   ? &f->Vertex(along, last)
                                           : k == 1 ? &f->Vertex(0, along)
                                           : k == 2 ? &f->Vertex(along, 0)
                                                    : &f->Vertex(last, along);
                    sides[k].v[sides[k].count] = v;
                    sides[k].sides[sides[k].count++] = f->SidesOf(v);
                }
            }
            DrawQuad(quad(i), sides);
        }
}

void TMesh::EndFrame() {
    terrain_polys.Reset();
    render_system.texture_cache.LogStatus();
    RenderLogf("%% quads split: %2.4f", frame.quads ? 100.0 * frame.splits / frame.quads : 0.0);
}

int32_t TMesh::FramePolygons() { return terrain_polys.used; }
