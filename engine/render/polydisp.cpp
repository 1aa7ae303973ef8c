/*
 * Draws one scan line between two edges, either filling it with a single table colour or handing
 * it to a texture routine. Affine spans get their per-pixel steps worked out here, while
 * perspective spans pass both edges on.
 */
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

// Unsigned arithmetic makes an overflowing difference wrap; in signed arithmetic it would be
// undefined.
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Below one texel per pixel in both directions: the texture is magnified.
inline bool Magnified(int32_t du, int32_t dv) {
    return du > -65536 && du < 65536 && dv > -65536 && dv < 65536;
}

}  // namespace

const std::array<int32_t, 256> ReciprocalTable = MakeReciprocals();

void DrawSpan(const SpanPolygon& polygon, const SpanEdge& left, const SpanEdge& right,
              uint8_t* destination) {
    // Each edge is cut to its whole pixel before subtracting: edges at 1.9 and 3.1 give 3 - 1 = 2
    // pixels, 1 and 2.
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
        // A step of exactly 65536, one texel per pixel, no longer counts as magnified and takes
        // the plain routine.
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

