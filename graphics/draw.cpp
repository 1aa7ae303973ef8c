/*
 * Plots pixels, lines and ellipses straight into a window's 8-bit pixel array, cut to the pane's
 * clip rectangle. The entry points get that rectangle from PaneClip, pass its errors back, and add
 * the pane's origin in 64 bits. Lines go through LinePane to LineWindow, which works out the
 * visible run of steps first, so LinePlot tests nothing itself. Ellipse walks one quadrant and
 * hands each point to a functor that mirrors and clips it.
 */
#include "graphics/draw.h"

#include <algorithm>
#include <cstring>

namespace {

using u128 = unsigned __int128;

// No bounds test here: (x, y) must already be clipped. maxX is the last column, so a row takes
// maxX + 1 bytes; with maxX 319, (2, 1) is byte 322.
inline uint8_t* PixelAt(const Window* w, int64_t x, int64_t y) {
    return w->pixels + static_cast<size_t>(y) * (static_cast<size_t>(w->maxX) + 1) + static_cast<size_t>(x);
}

inline bool Inside(const ClipRect& c, int64_t x, int64_t y) {
    return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
}

// Writes one pixel of a line, window coordinates, already clipped.
struct LinePlot {
    const Pane* pane;
    int32_t mode;
    intptr_t value;
    void operator()(int64_t x, int64_t y) const {
        if (mode < kLineTable) {
            *PixelAt(pane->window, x, y) = static_cast<uint8_t>(value);
        } else if (mode == kLineTable) {
            // A null table or callback leaves the pixels alone, but the line still returns its
            // usual clipping result.
            if (const auto* table = reinterpret_cast<const uint8_t*>(value)) {
                uint8_t* p = PixelAt(pane->window, x, y);
                *p = table[*p];
            }
        } else if (auto fn = reinterpret_cast<LinePixelFn>(value)) {
            fn(static_cast<int32_t>(x - pane->x0), static_cast<int32_t>(y - pane->y0));
        }
    }
};

// A line of one row or one column: clamp the ends into [lo, hi].
int32_t StraightLine(const LinePlot& plot, bool vertical, int64_t fixed, int64_t a, int64_t b, int64_t fixedLo,
                     int64_t fixedHi, int64_t lo, int64_t hi) {
    if (fixed < fixedLo || fixed > fixedHi) return kLineRejected;
    // This has to come before the clamp, which would pull two ends lying past the same edge onto
    // that edge and draw a pixel there.
    if ((a < lo && b < lo) || (a > hi && b > hi)) return kLineRejected;
    const bool clipped = a < lo || a > hi || b < lo || b > hi;
    a = std::clamp(a, lo, hi);
    b = std::clamp(b, lo, hi);
    const int64_t step = b >= a ? 1 : -1;
    // Runs from a towards b to keep the caller's direction, and tests after plotting so that a ==
    // b still gives one pixel.
    for (int64_t v = a;; v += step) {
        if (vertical)
            plot(fixed, v);
        else
            plot(v, fixed);
        if (v == b) break;
    }
    return clipped ? kLineClipped : kLineWhole;
}

constexpr int64_t kNever = INT64_MAX / 4;

// The first step k >= 0 at which the minor offset floor((k s + 2^31) / 2^32)
// reaches t.
int64_t FirstStepReaching(int64_t t, uint64_t s) {
    if (t <= 0) return 0;
    if (s == 0) return kNever;
    // Solves k s >= t 2^32 - 2^31, rounding k up. For a slope of one half, s is 2^31; with t = 1
    // the distance is 2^31 and k is 1, where the offset first rounds to 1.
    const u128 distance = (static_cast<u128>(t) << 32) - (u128{1} << 31);
    const u128 k = (distance + s - 1) / s;
    return k > static_cast<u128>(kNever) ? kNever : static_cast<int64_t>(k);
}

// Window coordinates, 64-bit so that no pair of 32-bit endpoints and corners
// can wrap.
int32_t LineWindow(const Pane* pane, const ClipRect& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t mode,
                   intptr_t value) {
    const LinePlot plot{pane, mode, value};
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0) return StraightLine(plot, true, x0, y0, y1, c.left, c.right, c.top, c.bottom);
    if (dy == 0) return StraightLine(plot, false, y0, x0, x1, c.top, c.bottom, c.left, c.right);

    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    // s is minor / major as a 32-bit fraction. At 45 degrees the value just below 1 serves, since
    // k s + 2^31 still floors to k for k up to 2^31.
    const uint64_t s = adx == ady ? 0xFFFFFFFFu : static_cast<uint64_t>((static_cast<u128>(minor) << 32) / static_cast<u128>(major));
    const int64_t M0 = xMajor ? x0 : y0, m0 = xMajor ? y0 : x0;
    const int64_t sM = (xMajor ? dx : dy) > 0 ? 1 : -1, sm = (xMajor ? dy : dx) > 0 ? 1 : -1;
    const int64_t Mlo = xMajor ? c.left : c.top, Mhi = xMajor ? c.right : c.bottom;
    const int64_t mlo = xMajor ? c.top : c.left, mhi = xMajor ? c.bottom : c.right;

    // Pixel k lies at major M0 + sM k and minor m0 + sm f(k), f growing with
    // k; the pixels inside the rectangle are one run of k.
    int64_t kLo = 0, kHi = major;
    if (sM > 0) {
        kLo = std::max(kLo, Mlo - M0);
        kHi = std::min(kHi, Mhi - M0);
    } else {
        kLo = std::max(kLo, M0 - Mhi);
        kHi = std::min(kHi, M0 - Mlo);
    }
    // fLo..fHi are the minor offsets inside the rectangle, measured in the direction of travel, so
    // the same tests serve both signs.
    const int64_t fLo = sm > 0 ? mlo - m0 : m0 - mhi;
    const int64_t fHi = sm > 0 ? mhi - m0 : m0 - mlo;
    if (fHi < 0) return kLineRejected;
    kLo = std::max(kLo, FirstStepReaching(fLo, s));
    kHi = std::min(kHi, FirstStepReaching(fHi + 1, s) - 1);
    if (kLo > kHi) return kLineRejected;

    // Starting from kLo's own accumulator value, not afresh at the edge, keeps the rounding of the
    // unclipped line. For dx 4 and dy 1, s is 2^30 and the offsets are 0, 0, 1, 1, 1.
    u128 acc = static_cast<u128>(kLo) * s + (u128{1} << 31);
    for (int64_t k = kLo; k <= kHi; ++k, acc += s) {
        const int64_t M = M0 + sM * k;
        const int64_t m = m0 + sm * static_cast<int64_t>(acc >> 32);
        if (xMajor)
            plot(M, m);
        else
            plot(m, M);
    }
    // The rectangle is convex, so a line with both ends inside was not cut.
    const bool clipped = !Inside(c, x0, y0) || !Inside(c, x1, y1);
    return clipped ? kLineClipped : kLineWhole;
}

int32_t LinePane(const Pane* pane, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t mode, intptr_t value) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    return LineWindow(pane, c, pane->x0 + x0, pane->y0 + y0, pane->x0 + x1, pane->y0 + y1, mode, value);
}

// Walks from (0, ry) down to y = 0, giving plot offsets from the centre. px and py stay equal to 2
// b2 x and 2 a2 y, and the sign of d picks the next pixel. Radii 2 and 2 give (0, 2), (1, 2), (2,
// 1), (2, 0).
template <typename Plot>
int32_t Ellipse(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour, Plot plot) {
    if (rx == 0 || ry == 0)
        return LinePane(pane, int64_t{cx} - rx, int64_t{cy} - ry, int64_t{cx} + rx, int64_t{cy} + ry, kLineColour, colour);
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    // The midpoint terms grow with the cube of the radius; 64 bits hold them
    // up to this limit.
    if (rx < -kEllipseMaxRadius || rx > kEllipseMaxRadius || ry < -kEllipseMaxRadius || ry > kEllipseMaxRadius)
        return kOutside;
    const int64_t wx = int64_t{pane->x0} + cx, wy = int64_t{pane->y0} + cy;
    const int64_t a2 = int64_t{rx} * rx, b2 = int64_t{ry} * ry;
    int64_t x = 0, y = ry, px = 0, py = 2 * a2 * ry;
    int64_t d = b2 + a2 / 4 - a2 * ry;
    while (px < py) {
        plot(c, wx, wy, x, y);
        if (d >= 0) {
            --y;
            py -= 2 * a2;
            d -= py;
        }
        ++x;
        px += 2 * b2;
        d += px + b2;
    }
    // Moves d from the flat part's midpoint, where x steps each time, to the steep part's, where y
    // does. For radii 2 and 2 it goes from 21 to 9.
    d += ((a2 - b2) + ((a2 - b2) >> 1) - px - py) >> 1;
    while (y >= 0) {
        plot(c, wx, wy, x, y);
        if (d < 0) {
            ++x;
            px += 2 * b2;
            d += px;
        }
        --y;
        py -= 2 * a2;
        d += a2 - py;
    }
    return 0;
}

}  // namespace

int32_t PanePixelWrite(const Pane* pane, int32_t x, int32_t y, int32_t colour) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    const int64_t wx = int64_t{pane->x0} + x, wy = int64_t{pane->y0} + y;
    if (!Inside(c, wx, wy)) return kOutside;
    uint8_t* p = PixelAt(pane->window, wx, wy);
    const int32_t old = *p;
    *p = static_cast<uint8_t>(colour);
    return old;
}

int32_t PanePixelRead(const Pane* pane, int32_t x, int32_t y) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    const int64_t wx = int64_t{pane->x0} + x, wy = int64_t{pane->y0} + y;
    if (!Inside(c, wx, wy)) return kOutside;
    return *PixelAt(pane->window, wx, wy);
}

int32_t PaneLine(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, intptr_t value) {
    return LinePane(pane, x0, y0, x1, y1, mode, value);
}

// The null test only lets the lambda capture w early; Ellipse calls plot after PaneClip has
// succeeded. Mirrored points that coincide on an axis are written twice with the same colour.
int32_t PaneEllipse(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour) {
    const Window* w = pane ? pane->window : nullptr;
    return Ellipse(pane, cx, cy, rx, ry, colour, [&](const ClipRect& c, int64_t wx, int64_t wy, int64_t x, int64_t y) {
        const int64_t xs[2] = {wx + x, wx - x}, ys[2] = {wy + y, wy - y};
        for (int64_t py : ys)
            for (int64_t px : xs)
                if (Inside(c, px, py)) *PixelAt(w, px, py) = static_cast<uint8_t>(colour);
    });
}

// Each point becomes two spans, on rows wy + y and wy - y. In the flat part a row is filled again
// as x grows, so its last span is the widest.
int32_t PaneEllipseFill(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour) {
    const Window* w = pane ? pane->window : nullptr;
    return Ellipse(pane, cx, cy, rx, ry, colour, [&](const ClipRect& c, int64_t wx, int64_t wy, int64_t x, int64_t y) {
        const int64_t left = std::max<int64_t>(wx - x, c.left), right = std::min<int64_t>(wx + x, c.right);
        if (left > right) return;
        for (int64_t row : {wy + y, wy - y})
            if (row >= c.top && row <= c.bottom)
                std::memset(PixelAt(w, left, row), colour & 0xFF, static_cast<size_t>(right - left + 1));
    });
}
