#include "engine/render/polyclip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The components a polygon carries, as a list of indices.
struct AnyComponents {
    int carried[16];
    int n = 0;
    explicit AnyComponents(int32_t mask) {
        for (int c = 0; c < 16; ++c)
            if (mask & (1 << c)) carried[n++] = c;
    }
    void Interpolate(PolyVert& w, const PolyVert& p, const PolyVert& q, double t) const {
        w = PolyVert{};
        for (int j = 0; j < n; ++j) {
            const int c = carried[j];
            w[c] = p[c] + (q[c] - p[c]) * t;
        }
    }
};

// Every component of a textured vertex (the terrain's and the sky's
// polygons: screen position, depth, w and texture position). The SSE2 form
// does the components as three pairs, the same operations lane by lane.
struct TexturedComponents {
#if defined(__SSE2__)
    static void Interpolate(TexturedVert& w, const TexturedVert& p, const TexturedVert& q, double t) {
        const __m128d tt = _mm_set1_pd(t);
        for (int c = 0; c < 6; c += 2) {
            const __m128d a = _mm_loadu_pd(&p.c[c]);
            _mm_storeu_pd(&w.c[c], _mm_add_pd(a, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&q.c[c]), a), tt)));
        }
    }
#else
    static void Interpolate(TexturedVert& w, const TexturedVert& p, const TexturedVert& q, double t) {
        for (int c = 0; c < 6; ++c) w.c[c] = p.c[c] + (q.c[c] - p.c[c]) * t;
    }
#endif
};

// One pass of `in` against the plane, whose function is <= 0 inside: the
// corners inside kept, a corner interpolated where an edge crosses.
template <class Polygon, class Components, class Plane>
void ClipPlaneBy(const Polygon* in, Polygon* out, const Plane& plane, const Components& components) {
    out->count = 0;
    const int32_t n = in->count;
    if (n <= 0) return;
    const auto* p = &in->v[n - 1];
    double ep = plane(*p);
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto& q = in->v[i];
        const double eq = plane(q);
        const bool pIn = ep <= 0, qIn = eq <= 0;
        // Components the caller does not carry are left at 0.
        // The callers keep n within kPolyPassInMax, so out has room.
        if (pIn != qIn) components.Interpolate(out->v[k++], *p, q, ep / (ep - eq));
        if (qIn) out->v[k++] = q;
        p = &q;
        ep = eq;
    }
    out->count = k;
}

// Against sign x v[axis] <= w x bound.
template <class Polygon, class Components>
void ClipPlane(const Polygon* in, Polygon* out, int axis, int sign, double bound, const Components& components) {
    ClipPlaneBy(in, out, [&](const auto& q) { return sign * q[axis] - q[kPiSw] * bound; }, components);
}

// The same pass with the plane fixed: k = 2 x axis + (1 for the upper side),
// sign -1 for the lower sides. -1 x v is -v and 1 x v is v: the same values.
template <int K, class Polygon, class Components>
void ClipFixedPlane(const Polygon* in, Polygon* out, double bound, const Components& components) {
    if constexpr (K & 1)
        ClipPlaneBy(in, out, [bound](const auto& q) { return q[K / 2] - q[kPiSw] * bound; }, components);
    else
        ClipPlaneBy(in, out, [bound](const auto& q) { return -q[K / 2] - q[kPiSw] * bound; }, components);
}

// Outcode bits: which planes of the box a vertex lies beyond. The bit of
// each plane, in the order the planes are clipped (xmin, xmax, ymin, ymax,
// zmin, zmax):
constexpr int kPlaneBit[6] = {0, 2, 1, 3, 4, 5};

struct BoxLimits {
#if defined(__SSE2__)
    __m128d lo_xy, hi_xy, z;
    explicit BoxLimits(const ClipBox& b)
        : lo_xy(_mm_setr_pd(b.xmin, b.ymin)), hi_xy(_mm_setr_pd(b.xmax, b.ymax)), z(_mm_setr_pd(b.zmin, b.zmax)) {}
    // Each limit times w compared with the coordinate, as the plain
    // compares below do, two planes at once.
    template <class Vert>
    uint32_t Outcode(const Vert& q) const {
        const __m128d w = _mm_set1_pd(q[kPiSw]);
        const __m128d xy = _mm_loadu_pd(&q.c[kPiSx]);
        const __m128d zz = _mm_set1_pd(q[kPiSz]);
        const __m128d zl = _mm_mul_pd(z, w);
        const uint32_t below = static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(xy, _mm_mul_pd(lo_xy, w))));
        const uint32_t above = static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpgt_pd(xy, _mm_mul_pd(hi_xy, w))));
        const uint32_t zmin = static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(zz, zl))) & 1;
        const uint32_t zmax = static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpgt_pd(zz, zl))) & 2;
        return below | above << 2 | zmin << 4 | zmax << 4;
    }
#else
    ClipBox b;
    explicit BoxLimits(const ClipBox& box) : b(box) {}
    template <class Vert>
    uint32_t Outcode(const Vert& q) const {
        const double w = q[kPiSw];
        return static_cast<uint32_t>(q[kPiSx] < b.xmin * w) | static_cast<uint32_t>(q[kPiSy] < b.ymin * w) << 1 |
               static_cast<uint32_t>(q[kPiSx] > b.xmax * w) << 2 | static_cast<uint32_t>(q[kPiSy] > b.ymax * w) << 3 |
               static_cast<uint32_t>(q[kPiSz] < b.zmin * w) << 4 | static_cast<uint32_t>(q[kPiSz] > b.zmax * w) << 5;
    }
#endif
};

}  // namespace

void ClipToPlane(const PolyVertPolygon* in, PolyVertPolygon* out, int axis, int sign, double bound) {
    if (in->count > kPolyPassInMax) {
        std::fprintf(stderr, "ClipToPlane(): too many vertices: %d (max=%d)\n", in->count, kPolyPassInMax);
        std::exit(1);
    }
    out->mask = in->mask;
    ClipPlane(in, out, axis, sign, bound, AnyComponents(in->mask));
}

namespace {

// Plane k of the box: axis k / 2, the upper side for odd k.
void ClipOnePlane(const PolyVertPolygon* in, PolyVertPolygon* out, int k, double bound) {
    out->mask = in->mask;
    ClipPlane(in, out, k / 2, (k & 1) ? 1 : -1, bound, AnyComponents(in->mask));
}

void ClipOnePlane(const TexturedPolygon* in, TexturedPolygon* out, int k, double bound) {
    const TexturedComponents c;
    switch (k) {
    case 0: return ClipFixedPlane<0>(in, out, bound, c);
    case 1: return ClipFixedPlane<1>(in, out, bound, c);
    case 2: return ClipFixedPlane<2>(in, out, bound, c);
    case 3: return ClipFixedPlane<3>(in, out, bound, c);
    case 4: return ClipFixedPlane<4>(in, out, bound, c);
    default: return ClipFixedPlane<5>(in, out, bound, c);
    }
}

void CopyPolygon(PolyVertPolygon* to, const PolyVertPolygon* from) {
    to->count = from->count;
    to->mask = from->mask;
    std::memcpy(to->v, from->v, sizeof(PolyVert) * static_cast<size_t>(from->count));
}

void CopyPolygon(TexturedPolygon* to, const TexturedPolygon* from) {
    to->count = from->count;
    std::memcpy(to->v, from->v, sizeof(TexturedVert) * static_cast<size_t>(from->count));
}

template <class Polygon>
Polygon* ClipByOutcodes(Polygon* p, Polygon* spare, const ClipBox* box, uint32_t every, uint32_t any, int32_t* code);

void CheckClipCount(int32_t count) {
    if (count > kPolyClipInMax) {
        std::fprintf(stderr, "PolyClipToBox(): too many vertices: %d (max=%d-6)\n", count, kPolyClipLimit);
        std::exit(1);
    }
}

// The clip with its passes alternating between p and spare: the polygon the
// last pass wrote (p when none did), with the result code in *code.
template <class Polygon>
Polygon* ClipToBoxEither(Polygon* p, Polygon* spare, const ClipBox* box, int32_t* code) {
    CheckClipCount(p->count);
    const BoxLimits limits(*box);
    uint32_t every = 0x3F, any = 0;
    for (int32_t i = 0; i < p->count; ++i) {
        const uint32_t code = limits.Outcode(p->v[i]);
        every &= code;
        any |= code;
    }
    return ClipByOutcodes(p, spare, box, every, any, code);
}

// every and any: the AND and the OR of the vertices' outcodes.
template <class Polygon>
Polygon* ClipByOutcodes(Polygon* p, Polygon* spare, const ClipBox* box, uint32_t every, uint32_t any, int32_t* code) {
    // Beyond a plane with every vertex: nothing left; beyond none: untouched.
    if (p->count > 0 && every != 0) {
        p->count = 0;
        *code = 0;
        return p;
    }
    *code = 2;
    if (!any) return p;
    const double bounds[6] = {box->xmin, box->xmax, box->ymin, box->ymax, box->zmin, box->zmax};
    Polygon* from = p;
    Polygon* to = spare;
    // The planes crossed, bit k for plane k: only those are visited.
    uint32_t planes = (any & 0x39u) | (any & 2u) << 1 | (any & 4u) >> 1;
    static_assert(kPlaneBit[0] == 0 && kPlaneBit[1] == 2 && kPlaneBit[2] == 1 && kPlaneBit[3] == 3 &&
                  kPlaneBit[4] == 4 && kPlaneBit[5] == 5);
    for (; planes != 0; planes &= planes - 1) {
        const int k = __builtin_ctz(planes);
        ClipOnePlane(from, to, k, (k & 1) ? bounds[k] : -bounds[k]);
        if (to->count == 0) {
            p->count = 0;
            *code = 0;
            return p;
        }
        Polygon* t = from;
        from = to;
        to = t;
    }
    *code = 1;
    return from;
}

template <class Polygon>
int32_t ClipToBox(Polygon* p, const ClipBox* box) {
    Polygon local;
    int32_t code = 0;
    const Polygon* result = ClipToBoxEither(p, &local, box, &code);
    if (result != p) CopyPolygon(p, result);
    return code;
}

}  // namespace

int32_t PolyClipToBox(PolyVertPolygon* p, const ClipBox* box) { return ClipToBox(p, box); }

int32_t PolyClipToBox(TexturedPolygon* p, const ClipBox* box) { return ClipToBox(p, box); }

TexturedPolygon* PolyClipToBox(TexturedPolygon* p, TexturedPolygon* spare, const ClipBox* box) {
    int32_t code = 0;
    return ClipToBoxEither(p, spare, box, &code);
}

TexturedPolygon* PolyClipToBox(TexturedPolygon* p, TexturedPolygon* spare, const ClipBox* box, uint32_t every,
                               uint32_t any) {
    CheckClipCount(p->count);
    int32_t code = 0;
    return ClipByOutcodes(p, spare, box, every, any, &code);
}

void PolySplitAtDepth(const TexturedPolygon* p, TexturedPolygon* nearer, TexturedPolygon* farther, double bound) {
    CheckClipCount(p->count);
    // The two passes' plane functions as ClipByOutcodes gives them: zmax
    // (plane 5) with bound, zmin (plane 4) with -bound.
    const double below = -bound;
    auto nearer_side = [bound](const TexturedVert& q) { return q[kPiSz] - q[kPiSw] * bound; };
    auto farther_side = [below](const TexturedVert& q) { return -q[kPiSz] - q[kPiSw] * below; };
    nearer->count = 0;
    farther->count = 0;
    const int32_t n = p->count;
    if (n <= 0) return;
    const TexturedVert* a = &p->v[n - 1];
    double na = nearer_side(*a), fa = farther_side(*a);
    int32_t kn = 0, kf = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TexturedVert& q = p->v[i];
        const double nq = nearer_side(q), fq = farther_side(q);
        const bool na_in = na <= 0, nq_in = nq <= 0, fa_in = fa <= 0, fq_in = fq <= 0;
        if (na_in != nq_in) {
            const double t = na / (na - nq);
            TexturedVert w;
            TexturedComponents::Interpolate(w, *a, q, t);
            nearer->v[kn++] = w;
            if (fa_in != fq_in) {
                // The two factors are one value negated over its negation;
                // the crossing is shared where they agree to the bit (a
                // zero's sign would give another sum).
                const double u = fa / (fa - fq);
                if (std::memcmp(&u, &t, sizeof u) == 0)
                    farther->v[kf++] = w;
                else
                    TexturedComponents::Interpolate(farther->v[kf++], *a, q, u);
            }
        } else if (fa_in != fq_in) {
            TexturedComponents::Interpolate(farther->v[kf++], *a, q, fa / (fa - fq));
        }
        if (nq_in) nearer->v[kn++] = q;
        if (fq_in) farther->v[kf++] = q;
        a = &q;
        na = nq;
        fa = fq;
    }
    nearer->count = kn;
    farther->count = kf;
}

void DumpPolyVertPolygon(const char* name, const PolyVertPolygon* p) {
    static const char* const kNames[16] = {"   sx  ", "   sy  ", "   sz  ", "   sw  ", "   x   ", "   y   ",
                                           "   z   ", "   u   ", "   v   ", "   q   ", "   r   ", "   g   ",
                                           "   b   ", "   nx  ", "   ny  ", "   nz  "};
    const uint32_t mask = static_cast<uint32_t>(p->mask) & 0xFFFF;
    std::printf("%s: %d sides\n", name ? name : "", p->count);
    std::printf("        ");
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) std::printf("%s", kNames[c]);
    std::printf("\n");
    for (int32_t i = 0; i < p->count && i < kPolyVertMax; ++i) {
        std::printf("   v[%d] ", i);
        for (int c = 0; c < 16; ++c) {
            if (!(mask & (1u << c))) continue;
            const char* f = c < 2 ? " %6.1f" : c < 10 ? " %6.2f" : c < 13 ? " %6.4f" : " %6.3f";
            std::printf(f, p->v[i][c]);
        }
        std::printf("\n");
    }
}
