// The item polygon renderer and the shaded line: what object items, shadows
// and sky cells are filled with. A polygon of ItemVertex records is clipped
// to a pane and filled by the routine its mode word selects (flat colour,
// colour-table filter, dithered Gouraud, affine or perspective texture with
// transparency, lighting and shadow variants). Pixels are palette indices.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// x, y: pixels relative to the pane's corner; shade 16.16 (a shade level, or
// a colour in mode 0x482); u, v 16.16 texels (u x q, v x q in the perspective
// modes); q the perspective weight (u = word4 x 2^30 / q).
struct ItemVertex {
    int32_t x, y, shade, u, v, q;
};

// A texture of an object model. `rows` is the start of its pixel block: the
// block begins with height + 2 little-endian 32-bit offsets from `rows` to
// each row's first texel (the two extra rows repeat the last row, so a
// coordinate one or two rows past the end still reads the texture), then
// width x height texels. `block` is the texture heap handle of the block.
struct TextureEntry {
    uint8_t* rows;
    uint32_t width, height;
    uint32_t* block;
};

// Fill modes in use: the mode word indexes the table of fill routines
// directly; every other value draws nothing.
enum : int32_t {
    kPolyFilter = 0x080,          // colour table[pixel]
    kPolyGouraudOnly = 0x040,     // draws nothing (smooth-lit shaded polygons)
    kPolyGouraud = 0x240,
    kPolyFlat = 0x280,
    kPolyTexture = 0x400,
    kPolyTransparent = 0x401,
    kPolyTextureDouble = 0x420,
    kPolyShadow = 0x425,
    kPolyLitTransparent = 0x441,
    kPolyLitShadeFill = 0x444,
    kPolyTableTransparent = 0x481,
    kPolyTableColourFill = 0x482,
    kPolyPerspectiveFlag = 0x200,  // with 0x400: the perspective versions
};

// Clips the polygon to the pane (its rectangle on its window) and fills it.
// The vertices are pane-relative; the caller's array is left as it was. At
// most kMaxItemPolygon vertices are taken; fewer than 3 after clipping draw
// nothing. `extra` is the second table of the shadow modes.
constexpr int32_t kMaxItemPolygon = 12;
void RenderPolygon(const Pane* pane, const ItemVertex* vertices, int32_t count, int32_t mode, int32_t colour,
                   const TextureEntry* texture, const uint8_t* table, const uint8_t* extra);
// The same without clipping: the caller guarantees the polygon lies inside
// the window.
void RenderPolygonUnclipped(const Pane* pane, const ItemVertex* vertices, int32_t count, int32_t mode,
                            int32_t colour, const TextureEntry* texture, const uint8_t* table, const uint8_t* extra);

// The Gouraud fills' two dither offsets (16.16). They swap after every row
// drawn and the swap carries over into the next polygon and frame;
// ResetShadeDither puts back the start state (0.5, 0).
void SetShadeDither(int32_t d0, int32_t d1);
void ResetShadeDither();
void GetShadeDither(int32_t* d0, int32_t* d1);

// A rectangle of an opaque texture (mode 0x400) whose four vertices are its
// top left, top right, bottom right and bottom left corners, filled as
// RenderPolygonUnclipped fills them but a row at a time without the edge
// walk. Corners that do not make such a rectangle inside the window and the
// texture take the polygon routine.
void RenderTexturedRectangle(const Pane* pane, const ItemVertex* corners, const TextureEntry* texture);
// Only rows firstRow .. endRow - 1 of that rectangle (counted from its top),
// each the same as the whole rectangle's; a rectangle that takes the polygon
// routine is drawn whole.
void RenderTexturedRectangleRows(const Pane* pane, const ItemVertex* corners, const TextureEntry* texture,
                                 int32_t firstRow, int32_t endRow);

// Affine texture spans are sampled several texels at a time with byte
// shuffles or permutes where the processor has them (the same pixels as one
// at a time); tests narrow it to compare. The widest the processor has is
// taken up to `widest`; returns the one in use before.
enum class ItemSampling { Single, Shuffle16, Permute32 };
ItemSampling SetItemPolygonSampling(ItemSampling widest);

// A line in window coordinates (x, y, shade of each end), clipped to the
// pane's rectangle on its window; clipped ends are written back. Each pixel
// is table[level x 256 + colour].
void ShadedLine(const Pane* pane, ItemVertex* e0, ItemVertex* e1, const uint8_t* table, uint8_t colour);

// 2.30 helpers of the clipping code: (a x b + 2^29) >> 30 and (a << 30) / b on
// 64 bits (0 for b = 0); ((a x b) >> 8) / c (0 for c = 0).
int32_t Mul230(int32_t a, int32_t b);
int32_t Div230(int32_t a, int32_t b);
int32_t MulDiv8(int32_t a, int32_t b, int32_t c);
