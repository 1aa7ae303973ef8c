// Bitmap fonts (.fnt): one fixed-height glyph per character code, used in
// place from the loaded file image.
//
// File layout (little-endian, offsets from the file's first byte):
//   0  u32  unused          4  u32  count N (codes 0..N-1 may have glyphs)
//   8  u32  glyph height   12  u32  background pixel value
//   16 + 4c  u32  offset of code c's glyph, 0 = none
//   16 + 4N  "PAL8", then u32 offset of the colour list (optional)
// Glyph: i32 width (negative counts as 0), then width x height pixel bytes,
// row by row. Colour list: u32 count, then count x {value, red, green, blue}.
//
// The primitives trust the image, so every font is checked once when it is
// loaded: FontLoad, or FontCheck on an image from elsewhere, whose block must
// then hold kFontTail zero bytes after the file's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/window.h"

constexpr uint32_t kFontHeaderSize = 16;
constexpr int32_t kFontMaxHeight = 4096;
constexpr uint32_t kFontTail = 8;

// 1 when the image is a font whose every offset, glyph and colour list lies
// within its `size` bytes, else 0.
int32_t FontCheck(const void* image, size_t size);
// Loads and checks a font file in a new block (labelled with the path), null
// when it is missing, cannot be read or fails the check. Free with FontFree.
void* FontLoad(const char* path);
void FontFree(void* font);

int32_t FontHeight(const void* font);
int32_t FontBackground(const void* font);
int32_t FontGlyphCount(const void* font);
// The glyph of code c (its width in *width, its pixels as the result), or
// null when c has none (c outside 0..N-1 or offset 0).
const uint8_t* FontGlyph(const void* font, int32_t c, int32_t* width);
int32_t FontCharWidth(const void* font, int32_t c);
// Draws c's glyph with its top-left at pane point (x, y), through the colour
// table when given (255 there leaves the pixel). Returns the full width, also
// when clipped away; 0 when c has no glyph; kBadWindow, kEmptyPane.
int32_t FontDrawChar(const Pane* pane, int32_t x, int32_t y, const void* font, int32_t c, const uint8_t* table);
// The characters side by side without spacing; the result of the last one,
// 0 for an empty string (a pane error at once).
int32_t FontDrawString(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                       const uint8_t* table);

// The font's colour list: entries of 4 bytes (value, red, green, blue) and
// their count, or null with count 0 when the font has none.
const uint8_t* FontColourList(const void* font, uint32_t* count);
