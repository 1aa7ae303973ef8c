// Drawing shapes into panes, plainly, through ShapeRemapTable, or scaled and
// rotated; a shape's bounding rectangle and hit test at a point. The shape's
// origin goes at the given point; the hot spot plays no part.
#pragma once

#include <cstdint>

#include "graphics/shape.h"
#include "graphics/window.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"

// round(65536 cos(i tenths of a degree)), i = 0..900.
extern const int32_t CosineTenthsTable[901];

// ShapeDrawTransformed flags.
constexpr int32_t kShapeRemapped = 1;  // draw through ShapeRemapTable
constexpr int32_t kShapeBuffered = 2;  // the buffer already holds the shape's image
// ShapeBounds flags.
constexpr int32_t kShapeMirrorX = 1;
constexpr int32_t kShapeMirrorY = 2;

// 0; -1, -2; -3 wholly outside the clip rectangle; -4 empty shape;
// kBadShape when n is not a sound shape of the table (the tag is not looked at).
int32_t ShapeDraw(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y);
int32_t ShapeDrawRemapped(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y);
// Angle in tenths of a degree, clockwise on the screen; scales 16.16. The
// buffer holds width x height bytes of ShapeSize; the shape is drawn into it
// with every other byte 255, which is not copied (so colour 255 is
// transparent here). 0; -1, -2; kBadShape; -1 also for a null buffer.
int32_t ShapeDrawTransformed(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y,
                             uint8_t* buffer, int32_t angle, Fixed xScale, Fixed yScale, int32_t flags);
// The opaque pixels' rectangle (x0, y0, x1, y1) of shape n drawn at (x, y),
// measured from its row data. 0, or kBadShape with all four 0.
int32_t ShapeBounds(const ShapeTable* table, int32_t n, int32_t x, int32_t y, int32_t flags, int32_t out[4]);
// 1 when (px, py) is an opaque pixel of shape n drawn at (ox, oy).
int32_t ShapeHitTest(const ShapeTable* table, int32_t n, int32_t px, int32_t py, int32_t ox, int32_t oy);
int32_t ShapeHandleHitTest(const ShapeHandle* handle, int32_t ox, int32_t oy, int32_t px, int32_t py);
int32_t ShapeHandleHitTestOwn(const ShapeHandle* handle, int32_t ox, int32_t oy);

void CosSinTenths(int32_t angle, Fixed* cosine, Fixed* sine);
Point TransformPoint(const Point* point, Point* out, const Point* centre, int32_t angle, Fixed xScale, Fixed yScale);
// (a x b + 0x8000) >> 16 over the 64-bit product.
Fixed FixMulRound(Fixed a, Fixed b);
