// Text on the bitmap fonts: glyph lookup, widths with letter spacing,
// strings with spacing or with hot-key underlines, and colour remaps built
// from a font's own colour list.
#pragma once

#include <cstdint>

#include "graphics/window.h"

struct FontGlyphInfo {
    int32_t code;
    int32_t width;            // 0 when there is no glyph
    int32_t height;           // the font's line height
    const uint8_t* pixels;    // null when there is no glyph
};

// 1 when c has a glyph (of width 0 or more), else 0 with width 0 and no pixels.
int32_t Font_Glyph(FontGlyphInfo* out, const void* font, int32_t c);

// The first `length` characters (or up to the NUL), plus spacing after each
// glyph whose width is not 0.
int32_t Font_TextWidthN(const void* font, const char* text, int32_t length, int32_t spacing);
int32_t Font_TextWidth(const void* font, const char* text);
int32_t Font_TextWidthSpaced(const void* font, const char* text, int32_t spacing);
int32_t Font_TextWidthLen(const void* font, const char* text, int32_t length);
// As Font_TextWidthN, skipping a marker character that does not itself
// follow a skipped marker.
int32_t Font_TextWidthHot(const void* font, const char* text, int32_t length, int32_t spacing, const char* markers);

// Draws each glyph at the pen, which advances by width + spacing after every
// character (zero-width ones too). Returns the total advance.
int32_t Font_DrawTextN(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                       const uint8_t* remap, int32_t length, int32_t spacing);
int32_t Font_DrawText(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                      const uint8_t* remap, int32_t spacing);
// A marker ('&') is not drawn and underlines the next character in the
// colour nearest to `underline` (0xRRGGBB), `raise` rows above the row just
// below the glyph box; two markers in a row draw one marker, not underlined.
int32_t Font_DrawTextHotN(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                          const uint8_t* remap, int32_t length, int32_t spacing, const char* markers,
                          uint32_t underline, int32_t raise);
int32_t Font_DrawTextHot(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                         const uint8_t* remap, int32_t spacing, const char* markers, uint32_t underline,
                         int32_t raise);

bool Font_HasColourList(const void* font);
// 1 with the list, or 0 with count 0 and no entries.
int32_t Font_ColourList(uint32_t* count, const uint8_t** entries, const void* font);
// Copies count x 4 bytes of entries; returns the count.
int32_t Font_CopyColourList(uint8_t* destination, const void* font);

// Remaps start as the identity; a font with a colour list then maps each
// listed pixel value to the nearest colour of the palette.
// 6-bit entries; an entry of (255, 255, 255) takes the replacement colour
// (8-bit packed, matched through the same multiplication by 4).
void Font_RemapBuild(uint8_t* remap, const void* font, const uint8_t* palette, uint32_t replacement);
// 8-bit entries, the font's own when `entries` is null.
void Font_RemapBuildList(uint8_t* remap, const void* font, const uint8_t* palette, const uint8_t* entries);
inline void Font_RemapBuildPlain(uint8_t* remap, const void* font, const uint8_t* palette) {
    Font_RemapBuildList(remap, font, palette, nullptr);
}
void Font_RemapBuildShifted(uint8_t* remap, const void* font, const uint8_t* palette, uint32_t colour);
