// Between the polygon renderer's edge walks and the span rasterizers: a
// polygon's screen bounds and top vertex, and the choice of span renderer for
// one scan line of a polygon that is not y-monotone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/render/spans.h"

// A projected polygon vertex of the polygon renderer.
struct ScreenVertex {
    int32_t u, v;   // texels of the 256 x 256 page, 8 fraction bits
    int32_t x, y;   // pixels, 8 fraction bits
    int32_t z;      // camera-space depth
};

struct PolygonExtent {
    int32_t x, y, z;
};

// Smallest and largest x, y and z over `count` vertices (at least one), and
// the index of the first vertex with the smallest y. Inline: the polygon
// fill reads only the rows and the top corner, and the rest drops out.
inline void PolygonBounds(const ScreenVertex* vertices, int32_t count, PolygonExtent& minimum,
                          PolygonExtent& maximum, int32_t& top) {
    top = 0;
    if (count < 1) {
        minimum = maximum = PolygonExtent{0, 0, 0};
        return;
    }
    PolygonExtent lo{vertices[0].x, vertices[0].y, vertices[0].z}, hi = lo;
    int32_t first = 0;
    for (int32_t i = 1; i < count; ++i) {
        const ScreenVertex& s = vertices[i];
        // (A mask, not a branch: which corner is the top is anyone's guess.)
        const int32_t higher = -static_cast<int32_t>(s.y < lo.y);
        first = (i & higher) | (first & ~higher);
        lo = PolygonExtent{std::min(lo.x, s.x), std::min(lo.y, s.y), std::min(lo.z, s.z)};
        hi = PolygonExtent{std::max(hi.x, s.x), std::max(hi.y, s.y), std::max(hi.z, s.z)};
    }
    minimum = lo;
    maximum = hi;
    top = first;
}

enum : uint8_t {
    kRenderFlat = 0,
    kRenderAffine = 1,
    kRenderPerspective = 2,
};
constexpr uint8_t kPolyDithered = 0x01;     // dithered texture magnification
constexpr uint8_t kPolyNotMonotone = 0x02;  // needs the edge-table walk

struct DitherSet;

// What a span reads of its polygon.
struct SpanPolygon {
    uint8_t render_mode = kRenderFlat;
    uint8_t flags = 0;
    uint8_t flat_colour = 0;                // the camera's, looked up in the table
    const uint8_t* colour_table = nullptr;  // the polygon's haze table
    const uint8_t* texels = nullptr;        // its texture slot; null for flat
    const DitherSet* dither = nullptr;      // its dither tables, looked up once for
                                            // all its spans; null: each span does
};

// One side of a scan line: x in 16.16 pixels; u and v in 16.16 texels for
// affine polygons, or u / depth, v / depth and 1 / depth for perspective ones.
struct SpanEdge {
    int32_t x = 0;
    int32_t u = 0, v = 0;
    float pu = 0, pv = 0, pr = 0;
};

// Entry n = floor(2^30 / n) for n = 1..255; entry 0 = 0.
extern const std::array<int32_t, 256> ReciprocalTable;

// difference / n as the span renderers' callers divide: for n below 255
// through the reciprocal table ((difference x entry) >> 30, which can differ
// from the quotient in the last bit), else by integer division; 0 for n < 1.
// Inline: every affine row divides its two steps.
inline int32_t SpanDivide(int32_t difference, int32_t n) {
    if (n < 1) return 0;
    if (n < 255) return static_cast<int32_t>((int64_t{difference} * ReciprocalTable[n]) >> 30);
    return difference / n;
}

// Draws one scan line at `destination` (the left edge's pixel) from the left
// edge's pixel up to, not including, the right edge's, with the renderer the
// polygon's mode, dither flag and magnification call for.
void DrawSpan(const SpanPolygon& polygon, const SpanEdge& left, const SpanEdge& right,
              uint8_t* destination);
// A perspective span of `count` pixels at `destination`, its width taken from
// the two edges' x; the edges are SpanEdges or any record with their x, pu,
// pv and pr (inline: the edge walks call it for every row).
template <class Edge>
inline void DrawPerspectiveBetween(const SpanPolygon& polygon, const Edge& left, const Edge& right, int32_t count,
                                   uint8_t* destination) {
    PerspectiveSpanParams q;
    q.step_log2 = PerspectiveStepLog2();
    q.width = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(right.x) - static_cast<uint32_t>(left.x))) /
              65536.0f;
    q.count = count;
    q.left_u = left.pu;
    q.left_v = left.pv;
    q.left_r = left.pr;
    q.right_u = right.pu;
    q.right_v = right.pv;
    q.right_r = right.pr;
    q.texture = polygon.texels;
    q.destination = destination;
    q.colour_table = polygon.colour_table;
    if ((polygon.flags & kPolyDithered) && polygon.dither)
        DrawPerspectiveSpanDitheredBy(q, *polygon.dither);
    else if (polygon.flags & kPolyDithered)
        DrawPerspectiveSpanDithered(q);
    else
        DrawPerspectiveSpan(q);
}
