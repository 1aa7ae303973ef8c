// The 2D library's convex polygon fills: flat, through a colour table,
// Gouraud, dithered Gouraud, additive dithered and affine texture-mapped.
// All share one scan converter. Vertex coordinates are relative to the
// top-left corner of the pane's clip rectangle.
#pragma once

#include <cstdint>

#include "graphics/window.h"

struct PolyVertex {
    int32_t x, y;
    int32_t c;      // flat fills: colour in the low byte (first vertex only); Gouraud: 16.16 colour index
    int32_t u, v;   // texture fill: 16.16 texel column and row
    int32_t spare;
};

// Held by the library; every entry 0 at start.
extern uint8_t TextureRemapTable[256];
void SetTextureRemap(const uint8_t table[256]);

// Texture modes.
constexpr int32_t kTextureCopy = 0;          // the texel
constexpr int32_t kTextureRemap = 1;         // TextureRemapTable[texel]
constexpr int32_t kTextureKeyed = 2;         // the texel unless it is 255
constexpr int32_t kTextureRemapKeyed = 3;    // the remapped texel unless that is 255

// n vertices in order along a convex outline, either direction. Nothing is
// drawn for an empty clip rectangle, a polygon without height or one wholly
// outside.
void PolygonFill(const Pane* pane, int32_t n, const PolyVertex* vertices);
void PolygonFillShaded(const Pane* pane, int32_t n, const PolyVertex* vertices, const uint8_t* table);
void PolygonFillGouraud(const Pane* pane, int32_t n, const PolyVertex* vertices);
// dither is a 16.16 offset added to c on every other pixel in a 2 x 2 pattern.
void PolygonFillDithered(const Pane* pane, int32_t dither, int32_t n, const PolyVertex* vertices);
void PolygonShadeAdd(const Pane* pane, int32_t dither, int32_t n, const PolyVertex* vertices);
// Texels are read from the texture window's pixels; u and v outside the
// texture are held to its edges.
void PolygonTexture(const Pane* pane, int32_t n, const PolyVertex* vertices, const Window* texture, int32_t mode);
