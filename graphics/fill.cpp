/*
 * Writes solid, checkered and caller-supplied rows of bytes into a pane's window. Each function
 * gets the clip rectangle from PaneClip, returns its error if negative, and works in window
 * coordinates with inclusive edges, using RowStart to find each row.
 */
#include "graphics/fill.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t* RowStart(const Window* w, int64_t y) {
    return w->pixels + static_cast<size_t>(y) * (static_cast<size_t>(w->maxX) + 1);
}

}  // namespace

int32_t PaneWipe(const Pane* pane, int32_t colour) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    const size_t n = static_cast<size_t>(c.right - c.left) + 1;
    for (int32_t y = c.top; y <= c.bottom; ++y) std::memset(RowStart(pane->window, y) + c.left, colour & 0xFF, n);
    return 0;
}

int32_t PaneCheckerFill(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    // In 64 bits: a rectangle far off the pane must not wrap back onto it.
    const int64_t left = std::max<int64_t>(int64_t{pane->x0} + x0, c.left);
    const int64_t top = std::max<int64_t>(int64_t{pane->y0} + y0, c.top);
    const int64_t right = std::min<int64_t>(int64_t{pane->x0} + x1, c.right);
    const int64_t bottom = std::min<int64_t>(int64_t{pane->y0} + y1, c.bottom);
    if (right < left || bottom < top) return kEmpty;
    for (int64_t y = top; y <= bottom; ++y) {
        uint8_t* row = RowStart(pane->window, y);
        // The bottom row starts at left, the row above it at left + 1, and so on alternately
        // upwards.
        for (int64_t x = left + ((bottom - y) & 1); x <= right; x += 2) row[x] = static_cast<uint8_t>(colour);
    }
    return 0;
}

int32_t PaneRowWrite(const Pane* pane, int32_t row, const uint8_t* bytes, int32_t n) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    const int64_t y = int64_t{pane->y0} + row;
    if (y < c.top || y > c.bottom || n <= 0 || !bytes) return 0;
    int64_t x = pane->x0;
    int64_t first = 0;  // bytes dropped left of the clip rectangle
    if (x < c.left) {
        first = c.left - x;
        x = c.left;
    }
    // Bounds the end by both the source and the clip rectangle. With the pane at x -3, clip
    // columns 0..9 and n 20, first is 3 and last is min(20, 3 + 10) = 13, so ten bytes are stored
    // from column 0.
    const int64_t last = std::min<int64_t>(n, first + (c.right - x + 1));
    if (last <= first) return 0;
    std::memcpy(RowStart(pane->window, y) + x, bytes + first, static_cast<size_t>(last - first));
    return 0;
}
