// Points and curves: one pixel, clipped lines in three modes, ellipse
// outlines and filled ellipses. Coordinates are pane-relative; everything
// clips to the pane's clip rectangle.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// Line modes: below 1 the value's low byte is the colour; 1, the value
// points at a 256-byte table and each pixel p becomes table[p]; above 1, the
// value is a LinePixelFn called for every pixel of the line.
constexpr int32_t kLineColour = 0;
constexpr int32_t kLineTable = 1;
constexpr int32_t kLineCallback = 2;

// Receives pane-relative coordinates; may draw.
using LinePixelFn = void (*)(int32_t x, int32_t y);

// Line results besides -1 and -2.
constexpr int32_t kLineWhole = 0;
constexpr int32_t kLineClipped = 1;
constexpr int32_t kLineRejected = 2;

// The pixel's previous value; -3 outside the clip rectangle; -1, -2.
int32_t PanePixelWrite(const Pane* pane, int32_t x, int32_t y, int32_t colour);
int32_t PanePixelRead(const Pane* pane, int32_t x, int32_t y);

// A clipped line draws exactly the pixels of the unclipped one that lie in
// the clip rectangle, in the same order.
int32_t PaneLine(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, intptr_t value);
inline int32_t PaneLineTable(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table) {
    return PaneLine(pane, x0, y0, x1, y1, kLineTable, reinterpret_cast<intptr_t>(table));
}
inline int32_t PaneLineCallback(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, LinePixelFn fn) {
    return PaneLine(pane, x0, y0, x1, y1, kLineCallback, reinterpret_cast<intptr_t>(fn));
}

// Radii larger than this draw nothing and give -3 (no window is that large).
constexpr int32_t kEllipseMaxRadius = 65535;

// Midpoint ellipses about (cx, cy). A zero radius draws the line across the
// other diameter and gives its result. 0; -1, -2.
int32_t PaneEllipse(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour);
int32_t PaneEllipseFill(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour);
