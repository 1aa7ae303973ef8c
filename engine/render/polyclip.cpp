#include "engine/render/polyclip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void ClipToPlane(const PolyVertPolygon* in, PolyVertPolygon* out, int axis, int sign, double bound) {
    out->count = 0;
    out->mask = in->mask;
    const int32_t n = in->count;
    if (n <= 0) return;
    auto plane = [&](const PolyVert& q) { return sign * q[axis] - q[kPiSw] * bound; };
    const PolyVert* p = &in->v[n - 1];
    double ep = plane(*p);
    for (int32_t i = 0; i < n; ++i) {
        const PolyVert& q = in->v[i];
        const double eq = plane(q);
        const bool pIn = ep <= 0, qIn = eq <= 0;
        if (pIn != qIn && out->count < kPolyVertMax) {
            PolyVert& w = out->v[out->count++];
            // Components the caller does not carry are left at 0.
            std::memset(&w, 0, sizeof w);
            const double t = ep / (ep - eq);
            for (int c = 0; c < 16; ++c)
                if (in->mask & (1 << c)) w[c] = (*p)[c] + (q[c] - (*p)[c]) * t;
        }
        if (qIn && out->count < kPolyVertMax) out->v[out->count++] = q;
        p = &q;
        ep = eq;
    }
}

int32_t PolyClipToBox(PolyVertPolygon* p, const ClipBox* box) {
    if (p->count + 6 > kPolyVertMax) {
        std::fprintf(stderr, "PolyClipToBox(): too many vertices: %d (max=%d-6)\n", p->count, kPolyVertMax);
        std::exit(1);
    }
    const double bounds[6] = {box->xmin, box->xmax, box->ymin, box->ymax, box->zmin, box->zmax};
    int32_t outside[6] = {};
    for (int32_t i = 0; i < p->count; ++i) {
        const PolyVert& q = p->v[i];
        const double w = q[kPiSw];
        outside[0] += q[kPiSx] < bounds[0] * w;
        outside[1] += q[kPiSx] > bounds[1] * w;
        outside[2] += q[kPiSy] < bounds[2] * w;
        outside[3] += q[kPiSy] > bounds[3] * w;
        outside[4] += q[kPiSz] < bounds[4] * w;
        outside[5] += q[kPiSz] > bounds[5] * w;
    }
    bool any = false;
    for (int k = 0; k < 6; ++k) {
        if (outside[k] == p->count && p->count > 0) {
            p->count = 0;
            return 0;
        }
        any = any || outside[k] != 0;
    }
    if (!any) return 2;
    PolyVertPolygon local;
    PolyVertPolygon* from = p;
    PolyVertPolygon* to = &local;
    for (int k = 0; k < 6; ++k) {
        if (!outside[k]) continue;
        const int sign = (k & 1) ? 1 : -1;
        ClipToPlane(from, to, k / 2, sign, (k & 1) ? bounds[k] : -bounds[k]);
        if (to->count == 0) {
            p->count = 0;
            return 0;
        }
        PolyVertPolygon* t = from;
        from = to;
        to = t;
    }
    if (from != p) {
        p->count = from->count;
        p->mask = from->mask;
        std::memcpy(p->v, from->v, sizeof(PolyVert) * static_cast<size_t>(from->count));
    }
    return 1;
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
