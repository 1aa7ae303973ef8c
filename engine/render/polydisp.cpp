#include "engine/render/polydisp.h"
#include "engine/render/profile.h"

#include <algorithm>
#include <cstring>

#include "engine/render/spans.h"

namespace {

constexpr std::array<int32_t, 256> MakeReciprocals() {
    std::array<int32_t, 256> t{};
    for (int32_t n = 1; n < 256; ++n) t[n] = static_cast<int32_t>((int64_t{1} << 30) / n);
    return t;
}

inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Below one texel per pixel in both directions: the texture is magnified.
inline bool Magnified(int32_t du, int32_t dv) {
    return du > -65536 && du < 65536 && dv > -65536 && dv < 65536;
}

}  // namespace

const std::array<int32_t, 256> ReciprocalTable = MakeReciprocals();

void PolygonBounds(const ScreenVertex* vertices, int32_t count, PolygonExtent& minimum,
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

void DrawSpan(const SpanPolygon& polygon, const SpanEdge& left, const SpanEdge& right,
              uint8_t* destination) {
    const int32_t w = (right.x >> 16) - (left.x >> 16);
    if (w < 1) return;
    ++render_counts.spans;
    render_counts.pixels += static_cast<uint64_t>(w);
    switch (polygon.render_mode) {
    case kRenderFlat:
        std::memset(destination, polygon.colour_table[polygon.flat_colour], static_cast<size_t>(w));
        return;
    case kRenderAffine: {
        if (!polygon.texels) return;
        AffineSpanParams a;
        a.colour_table = polygon.colour_table;
        a.destination = destination;
        a.count_minus_one = w - 1;
        a.texel = TexelAddress(polygon.texels, left.u, left.v);
        a.u = left.u;
        a.v = left.v;
        a.du = SpanDivide(WrapSub(right.u, left.u), w);
        a.dv = SpanDivide(WrapSub(right.v, left.v), w);
        if ((polygon.flags & kPolyDithered) && Magnified(a.du, a.dv)) {
            if (polygon.dither)
                DrawAffineSpanDitheredBy(a, *polygon.dither);
            else
                DrawAffineSpanDithered(a);
        } else
            DrawAffineSpan(a);
        return;
    }
    case kRenderPerspective:
        if (polygon.texels) DrawPerspectiveBetween(polygon, left, right, w, destination);
        return;
    default:
        return;
    }
}

