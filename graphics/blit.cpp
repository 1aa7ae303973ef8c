/*
 * Copies, scrolls and dissolves pixels between panes, reaching only those inside both panes' clip
 * rectangles. PaneScroll is built from PaneCopy calls, which serve both for the overlapping move
 * and for the uncovered or wrapped strips. PaneDissolve walks the positions in a scattered order
 * and returns its state, which the caller passes back to continue. Copies in modes 512 to 767 read
 * the shared remap table, so SetCopyRemap has to load it beforehand.
 */
#include "graphics/blit.h"

#include <algorithm>
#include <cstring>

#include "graphics/fill.h"

uint8_t CopyRemapTable[256];

const uint32_t DissolveTaps[33] = {
    0,          0,          0x3,        0x6,        0xC,        0x14,       0x30,       0x60,       0xB8,
    0x110,      0x240,      0x500,      0xCA0,      0x1B00,     0x3500,     0x6000,     0xB400,     0x12000,
    0x20400,    0x72000,    0x90000,    0x140000,   0x300000,   0x420000,   0xD80000,   0x1200000,  0x3880000,
    0x7200000,  0x9000000,  0x14000000, 0x32800000, 0x48000000, 0xA3000000,
};

void SetCopyRemap(const uint8_t table[256]) { std::memcpy(CopyRemapTable, table, 256); }

namespace {

inline uint8_t* PixelAt(const Window* w, int64_t x, int64_t y) {
    return w->pixels + static_cast<size_t>(y) * (static_cast<size_t>(w->maxX) + 1) + static_cast<size_t>(x);
}

}  // namespace

int32_t PaneCopy(const Pane* src, int32_t sx, int32_t sy, const Pane* dst, int32_t dx, int32_t dy, int32_t mode) {
    ClipRect sc, dc;
    if (int32_t r = PaneClip(src, &sc); r < 0) return r;
    if (int32_t r = PaneClip(dst, &dc); r < 0) return r;
    const int64_t ox = int64_t{sx} - dx;
    const int64_t oy = int64_t{sy} - dy;
    // The area in source-pane coordinates: the source clip rectangle, and the
    // destination clip rectangle moved back by (ox, oy).
    const int64_t left = std::max<int64_t>(int64_t{sc.left} - src->x0, int64_t{dc.left} - dst->x0 + ox);
    const int64_t right = std::min<int64_t>(int64_t{sc.right} - src->x0, int64_t{dc.right} - dst->x0 + ox);
    const int64_t top = std::max<int64_t>(int64_t{sc.top} - src->y0, int64_t{dc.top} - dst->y0 + oy);
    const int64_t bottom = std::min<int64_t>(int64_t{sc.bottom} - src->y0, int64_t{dc.bottom} - dst->y0 + oy);
    if (right < left || bottom < top) return kOutside;

    // Window offsets from a source pixel to its destination.
    const int64_t sxw = src->x0, syw = src->y0;
    // With source pane x0 10, sx 5, destination pane x0 100 and dx 20, ox is -15 and mx is 105:
    // window column 15 goes to 120, which is 100 + 20.
    const int64_t mx = int64_t{dst->x0} - ox - sxw;
    const int64_t my = int64_t{dst->y0} - oy - syw;
    // The order that makes an overlapping copy a move: compare window rows
    // when both panes draw on one window (for one pane this is the pane-
    // relative comparison); across windows the order does not matter.
    const bool sameWindow = src->window == dst->window;
    // A copy that moves down its own window must start with the bottom row, or it would overwrite
    // rows it has yet to read; one that moves up starts at the top.
    const bool down = sameWindow ? my < 0 : oy > 0;
    const bool rightwards = sameWindow ? mx < 0 : ox > 0;
    const int64_t rows = bottom - top + 1, cols = right - left + 1;
    const Window* sw = src->window;
    const Window* dw = dst->window;
    // The low byte of the mode is a colour. Modes 0 to 255 fill the area with it, 256 to 511 copy
    // all pixels but that colour, and 512 to 767 remap first and then skip results equal to it.
    // Mode 263 thus leaves out colour 7.
    const uint8_t key = static_cast<uint8_t>(mode);
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t y = down ? top + i : bottom - i;
        const uint8_t* s = PixelAt(sw, left + sxw, y + syw);
        uint8_t* d = PixelAt(dw, left + sxw + mx, y + syw + my);
        if (mode < 0 || mode >= 768) {
            std::memmove(d, s, static_cast<size_t>(cols));
            continue;
        }
        if (mode < 256) {
            std::memset(d, key, static_cast<size_t>(cols));
            continue;
        }
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t k = rightwards ? j : cols - 1 - j;
            uint8_t p = s[k];
            if (mode >= 512) p = CopyRemapTable[p];
            if (p != key) d[k] = p;
        }
    }
    return 0;
}

int32_t PaneScroll(const Pane* pane, int32_t dx, int32_t dy, int32_t wrap, intptr_t value) {
    const int64_t w = int64_t{pane->x1} + 1 - pane->x0;
    const int64_t h = int64_t{pane->y1} + 1 - pane->y0;
    // A size beyond 32 bits could not be given to the caller nor copied.
    if (w <= 0 || h <= 0 || w > INT32_MAX / h) return kEmptyPane;
    const int32_t w32 = static_cast<int32_t>(w), h32 = static_cast<int32_t>(h);
    if (wrap != 1) {
        if (std::abs(int64_t{dx}) >= w || std::abs(int64_t{dy}) >= h) return PaneWipe(pane, static_cast<int32_t>(value & 0xFF));
        if (dx == 0 && dy == 0) return 0;
        PaneCopy(pane, 0, 0, pane, dx, dy, kCopyPlain);
        // Each strip treats the pane as if a copy of it lay on one of its eight sides. For a width
        // of 10 and dx 3, the strip at (w32, 0) covers columns 0 to 2, which the move left behind;
        // strips that miss the pane draw nothing.
        const int32_t strips[8][2] = {{w32, h32}, {w32, 0}, {w32, -h32}, {0, h32}, {0, -h32}, {-w32, h32}, {-w32, 0}, {-w32, -h32}};
        for (const auto& s : strips) PaneCopy(pane, s[0], s[1], pane, dx, dy, static_cast<int32_t>(value));
        return 0;
    }
    auto* buffer = reinterpret_cast<uint8_t*>(value);
    // A null buffer asks for the size in bytes that the caller must supply.
    if (!buffer) return w32 * h32;
    Window scratch{buffer, w32 - 1, h32 - 1, nullptr, 0};
    Pane scratchPane{&scratch, 0, 0, w32 - 1, h32 - 1};
    PaneCopy(pane, 0, 0, &scratchPane, 0, 0, kCopyPlain);
    // The remainder keeps the sign, -13 becoming -3 for a width of 10, and stays shorter than the
    // pane, so the nine pieces below are enough to cover it.
    dx %= w32;
    dy %= h32;
    if (dx == 0 && dy == 0) return 0;
    const int32_t pieces[9][2] = {{0, 0}, {w32, h32}, {w32, 0}, {w32, -h32}, {0, h32}, {0, -h32}, {-w32, h32}, {-w32, 0}, {-w32, -h32}};
    for (const auto& s : pieces) PaneCopy(&scratchPane, s[0], s[1], pane, dx, dy, kCopyPlain);
    return 0;
}

namespace {

int32_t BitLength(int64_t v) {
    int32_t n = 0;
    for (; v > 0; v >>= 1) ++n;
    return n;
}

}  // namespace

int32_t PaneDissolve(const Pane* src, const Pane* dst, int32_t count, int32_t state) {
    ClipRect sc, dc;
    if (int32_t r = PaneClip(src, &sc); r < 0) return r;
    if (int32_t r = PaneClip(dst, &dc); r < 0) return r;
    // The full pane sizes, not the clipped ones, fix the order. A position hidden by clipping
    // still uses up count, while one beyond W or H does not.
    const int64_t W = std::min(int64_t{src->x1} - src->x0 + 1, int64_t{dst->x1} - dst->x0 + 1);
    const int64_t H = std::min(int64_t{src->y1} - src->y0 + 1, int64_t{dst->y1} - dst->y0 + 1);
    const int32_t hb = BitLength(H), wb = BitLength(W);
    // No register is wider than 32 bits: panes with more positions than that
    // have no dissolve order.
    if (hb + wb > 32) return kEmptyPane;
    const uint32_t taps = DissolveTaps[hb + wb];
    const uint32_t yMask = (uint32_t{1} << hb) - 1;

    auto visit = [&](uint32_t s) -> bool {  // true when the position counted
        const int64_t x = s >> hb, y = s & yMask;
        if (x >= W || y >= H) return false;
        --count;
        const int64_t sxw = src->x0 + x, syw = src->y0 + y, dxw = dst->x0 + x, dyw = dst->y0 + y;
        if (sxw >= sc.left && sxw <= sc.right && syw >= sc.top && syw <= sc.bottom && dxw >= dc.left &&
            dxw <= dc.right && dyw >= dc.top && dyw <= dc.bottom) {
            *PixelAt(dst->window, dxw, dyw) = *PixelAt(src->window, sxw, syw);
        }
        return true;
    };

    uint32_t s = static_cast<uint32_t>(state);
    // The register never produces 0 in its cycle, so position 0 is visited separately at the
    // start. Stopping when count falls below zero means that a count of 0 still handles one
    // position and a count of 4 handles five.
    if (s == 0) {
        s = 1;
        visit(0);
        if (count < 0) return static_cast<int32_t>(s);
    }
    for (;;) {
        const bool out = s & 1;
        s >>= 1;
        // For W 2 and H 1 the register has 3 bits and taps 0x6, and runs 1, 6, 3, 7, 5, 4, 2 and
        // back to 1, which ends the dissolve. Of these only state 2 lies within the size, as x 1,
        // y 0.
        if (out) s ^= taps;
        // A state from outside the register's cycle can fall to 0, where it
        // would stay: stop there rather than spin.
        if (s == 0) return 0;
        const bool last = s == 1;
        if (visit(s) && count < 0) break;
        if (last) break;
    }
    return static_cast<int32_t>(s);
}
