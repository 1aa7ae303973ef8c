/*
 * Measures and draws single lines of text glyph by glyph and builds the tables that map a font's
 * pixel values to palette colours. Widths come from Font_Glyph both when measuring and when
 * drawing, and the drawing functions return the distance the pen moved, not its end position. The
 * Hot variants also take marker characters, which are swallowed and underline the character after
 * them. A remap is built first and then passed to the drawing calls.
 */
#include "navmap/text.h"

#include <cstring>

#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/palette.h"

// The result is filled in even on failure, with width 0 and null pixels, so GlyphWidth can ignore
// the return value. A null font counts as a missing glyph.
int32_t Font_Glyph(FontGlyphInfo* out, const void* font, int32_t c) {
    FontGlyphInfo g{c, 0, font ? FontHeight(font) : 0, nullptr};
    int32_t width = 0;
    const uint8_t* pixels = font ? FontGlyph(font, c, &width) : nullptr;
    const bool found = pixels && width >= 0;
    if (found) {
        g.width = width;
        g.pixels = pixels;
    }
    if (out) *out = g;
    return found ? 1 : 0;
}

namespace {

int32_t GlyphWidth(const void* font, unsigned char c) {
    FontGlyphInfo g;
    Font_Glyph(&g, font, c);
    return g.width;
}

// strchr also finds the terminating zero, so c is tested first.
bool IsMarker(const char* markers, char c) { return markers && c && std::strchr(markers, c); }

}  // namespace

// Stops at the length or the end of the string, whichever comes first, so INT32_MAX means the
// whole text. Spacing follows the last glyph too: widths 6 and 8 with spacing 1 give 16.
int32_t Font_TextWidthN(const void* font, const char* text, int32_t length, int32_t spacing) {
    if (!font || !text) return 0;
    int32_t w = 0;
    for (int32_t i = 0; i < length && text[i]; ++i) {
        const int32_t g = GlyphWidth(font, static_cast<unsigned char>(text[i]));
        if (g) w += g + spacing;
    }
    return w;
}

int32_t Font_TextWidth(const void* font, const char* text) { return Font_TextWidthN(font, text, INT32_MAX, 0); }
int32_t Font_TextWidthSpaced(const void* font, const char* text, int32_t spacing) {
    return Font_TextWidthN(font, text, INT32_MAX, spacing);
}
int32_t Font_TextWidthLen(const void* font, const char* text, int32_t length) {
    return Font_TextWidthN(font, text, length, 0);
}

int32_t Font_TextWidthHot(const void* font, const char* text, int32_t length, int32_t spacing, const char* markers) {
    if (!font || !text) return 0;
    int32_t w = 0;
    bool marked = false;
    for (int32_t i = 0; i < length && text[i]; ++i) {
        // A marker directly after a marker is an ordinary character: with '&' as marker, "&Yes"
        // measures as "Yes" and "&&" as a single '&'.
        if (!marked && IsMarker(markers, text[i])) {
            marked = true;
            continue;
        }
        marked = false;
        const int32_t g = GlyphWidth(font, static_cast<unsigned char>(text[i]));
        if (g) w += g + spacing;
    }
    return w;
}

int32_t Font_DrawTextN(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                       const uint8_t* remap, int32_t length, int32_t spacing) {
    if (!font || !text) return 0;
    int32_t pen = x;
    for (int32_t i = 0; i < length && text[i]; ++i) {
        // Without the cast, codes above 127 could turn negative where char is signed.
        const auto c = static_cast<unsigned char>(text[i]);
        const int32_t g = GlyphWidth(font, c);
        if (g) FontDrawChar(pane, pen, y, font, c, remap);
        pen += g + spacing;
    }
    return pen - x;
}

int32_t Font_DrawText(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                      const uint8_t* remap, int32_t spacing) {
    return Font_DrawTextN(pane, x, y, font, text, remap, INT32_MAX, spacing);
}

int32_t Font_DrawTextHotN(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                          const uint8_t* remap, int32_t length, int32_t spacing, const char* markers,
                          uint32_t underline, int32_t raise) {
    if (!font || !text) return 0;
    const int32_t height = FontHeight(font);
    int32_t pen = x;
    bool marked = false;
    for (int32_t i = 0; i < length && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!marked && IsMarker(markers, text[i])) {
            marked = true;
            continue;
        }
        const int32_t g = GlyphWidth(font, c);
        if (g) {
            FontDrawChar(pane, pen, y, font, c, remap);
            // A doubled '&' stands for the character itself and gets no line. For a height of 10
            // and a raise of 2 the line lies 8 pixels below y.
            if (marked && c != '&')
                PaneLine(pane, pen, y + height - raise, pen + g, y + height - raise, kLineColour,
                         NearestColour(underline));
        }
        pen += g + spacing;
        // A marker applies to one character, even if the font lacks it.
        marked = false;
    }
    return pen - x;
}

int32_t Font_DrawTextHot(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                         const uint8_t* remap, int32_t spacing, const char* markers, uint32_t underline,
                         int32_t raise) {
    return Font_DrawTextHotN(pane, x, y, font, text, remap, INT32_MAX, spacing, markers, underline, raise);
}

bool Font_HasColourList(const void* font) {
    uint32_t count = 0;
    return font && FontColourList(font, &count) != nullptr;
}

int32_t Font_ColourList(uint32_t* count, const uint8_t** entries, const void* font) {
    uint32_t n = 0;
    const uint8_t* list = font ? FontColourList(font, &n) : nullptr;
    if (count) *count = list ? n : 0;
    if (entries) *entries = list;
    return list ? 1 : 0;
}

int32_t Font_CopyColourList(uint8_t* destination, const void* font) {
    uint32_t n = 0;
    const uint8_t* list = nullptr;
    if (!Font_ColourList(&n, &list, font) || !destination) return 0;
    // Entries take four bytes, so the destination needs 64 bytes for a list of 16.
    std::memcpy(destination, list, size_t(n) * 4);
    return int32_t(n);
}

namespace {

// Identity, then each listed value through `match`; findpal points at the
// palette meanwhile.
template <typename Match>
void BuildRemap(uint8_t* remap, const void* font, const uint8_t* palette, const uint8_t* entries, Match match) {
    // Pixel values the font doesn't list keep their value, and a font without a list gets a plain
    // identity table.
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i);
    uint32_t n = 0;
    const uint8_t* list = nullptr;
    if (!Font_ColourList(&n, &list, font)) return;
    // The count still comes from the font, so the replacement list must have at least as many
    // entries.
    if (entries) list = entries;
    // findpal is global; unless it is put back, later users would go on reading this caller's
    // palette.
    const uint8_t* saved = findpal;
    if (palette) findpal = palette;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = list + size_t(i) * 4;
        // Byte 0 is the pixel value to replace, bytes 1 to 3 its red, green and blue.
        remap[e[0]] = uint8_t(match(e[1], e[2], e[3]));
    }
    findpal = saved;
}

}  // namespace

void Font_RemapBuild(uint8_t* remap, const void* font, const uint8_t* palette, uint32_t replacement) {
    if (!remap) return;
    BuildRemap(remap, font, palette, nullptr, [&](uint8_t r, uint8_t g, uint8_t b) {
        // Pure white marks the entry that takes the caller's colour; the others keep the font's
        // own.
        if (r == 255 && g == 255 && b == 255) return NearestColour6(replacement);
        return NearestColour6(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    });
}

void Font_RemapBuildList(uint8_t* remap, const void* font, const uint8_t* palette, const uint8_t* entries) {
    if (!remap) return;
    BuildRemap(remap, font, palette, entries,
               [](uint8_t r, uint8_t g, uint8_t b) { return NearestColour(uint32_t(r) << 16 | uint32_t(g) << 8 | b); });
}

void Font_RemapBuildShifted(uint8_t* remap, const void* font, const uint8_t* palette, uint32_t colour) {
    // Brings 8-bit channels down to 6 bits: 0xFCFCFC becomes 0x3F3F3F.
    Font_RemapBuild(remap, font, palette, colour >> 2);
}
