/*
 * Loads bitmap fonts and draws their characters into panes. The image holds a header, a table of
 * 4-byte glyph offsets, glyphs made of a 4-byte width and then one byte per pixel, and an optional
 * tagged colour list. FontLoad keeps an image only if FontCheck accepts it. The accessors take no
 * size and cannot check offsets themselves, so they need an image that has passed. Drawing goes
 * from FontDrawString to FontDrawChar to FontGlyph.
 */
#include "graphics/font.h"

#include <cstring>

#include "platform/alloc.h"
#include "platform/stream.h"
#include "platform/bytes.h"

namespace {

const uint8_t* Bytes(const void* font) { return static_cast<const uint8_t*>(font); }

uint32_t Count(const void* font) { return Le32(Bytes(font) + 4); }

// Where the optional "PAL8" tag would stand.
uint64_t TagOffset(uint32_t count) { return kFontHeaderSize + 4ull * count; }

bool TagAt(const uint8_t* p) { return p[0] == 'P' && p[1] == 'A' && p[2] == 'L' && p[3] == '8'; }

const char* kFontLabel = "Font";

}  // namespace

// Returns 1 only if every offset in the image leads to data within size. The sums are in 64 bits
// because a wrapped 32-bit sum could pass the test.
int32_t FontCheck(const void* image, size_t size) {
    const uint8_t* f = Bytes(image);
    if (!f || size < kFontHeaderSize) return 0;
    uint32_t count = Le32(f + 4);
    int32_t height = static_cast<int32_t>(Le32(f + 8));
    if (height < 0 || height > kFontMaxHeight) return 0;
    if (TagOffset(count) > size) return 0;
    for (uint32_t c = 0; c < count; ++c) {
        uint32_t offset = Le32(f + kFontHeaderSize + 4ull * c);
        // Offset 0 marks a character without a glyph; FontGlyph returns null for it.
        if (offset == 0) continue;
        if (static_cast<uint64_t>(offset) + 4 > size) return 0;
        int32_t width = static_cast<int32_t>(Le32(f + offset));
        if (width < 0) width = 0;
        // A glyph of width 8 and height 16 at offset 1000 needs 1000 + 4 + 128 = 1132 bytes.
        if (static_cast<uint64_t>(offset) + 4 + static_cast<uint64_t>(width) * static_cast<uint32_t>(height) > size)
            return 0;
    }
    const uint64_t at = TagOffset(count);
    // A tag whose list offset is cut off by the end of the file is refused
    // rather than read past the end.
    if (at + 4 <= size && TagAt(f + at)) {
        if (at + 8 > size) return 0;
        uint32_t list = Le32(f + at + 4);
        if (static_cast<uint64_t>(list) + 4 > size) return 0;
        if (static_cast<uint64_t>(list) + 4 + 4ull * Le32(f + list) > size) return 0;
    }
    return 1;
}

void* FontLoad(const char* path) {
    void* file = nullptr;
    if (!LoadWholeFileAlloc(&file, path)) return nullptr;
    // Copied at once, because the size sits in a global that another load would replace.
    const uint32_t size = LastLoadedSize;
    uint8_t* font = nullptr;
    if (FontCheck(file, size)) {
        // The font is a second block, longer than the file by a zeroed tail. FontFree must release
        // it under this same label, while the file buffer goes back under its path whether or not
        // the check passed.
        font = static_cast<uint8_t*>(MallocNamed(size + kFontTail, kFontLabel));
        if (font) {
            std::memcpy(font, file, size);
            std::memset(font + size, 0, kFontTail);
        }
    }
    FreeNamed(file, path);
    return font;
}

void FontFree(void* font) {
    if (font) FreeNamed(font, kFontLabel);
}

int32_t FontHeight(const void* font) { return font ? static_cast<int32_t>(Le32(Bytes(font) + 8)) : 0; }

int32_t FontBackground(const void* font) { return font ? static_cast<int32_t>(Le32(Bytes(font) + 12)) : 0; }

int32_t FontGlyphCount(const void* font) { return font ? static_cast<int32_t>(Count(font)) : 0; }

// Returns the pixels, row by row with *width bytes each, pointing into the font itself, so they
// last only as long as it does. *width is 0 whenever the result is null.
const uint8_t* FontGlyph(const void* font, int32_t c, int32_t* width) {
    if (width) *width = 0;
    if (!font || c < 0 || static_cast<uint32_t>(c) >= Count(font)) return nullptr;
    uint32_t offset = Le32(Bytes(font) + kFontHeaderSize + 4ull * static_cast<uint32_t>(c));
    if (offset == 0) return nullptr;
    int32_t w = static_cast<int32_t>(Le32(Bytes(font) + offset));
    if (width) *width = w < 0 ? 0 : w;
    return Bytes(font) + offset + 4;
}

int32_t FontCharWidth(const void* font, int32_t c) {
    int32_t w = 0;
    FontGlyph(font, c, &w);
    return w;
}

int32_t FontDrawChar(const Pane* pane, int32_t x, int32_t y, const void* font, int32_t c, const uint8_t* table) {
    ClipRect clip;
    int32_t status = PaneClip(pane, &clip);
    if (status != 0) return status;
    int32_t w = 0;
    const uint8_t* glyph = FontGlyph(font, c, &w);
    if (!glyph) return 0;
    const int32_t h = FontHeight(font);
    // Glyph columns [c0, c1) and rows [r0, r1) that land inside the clip, in
    // 64 bits so that far-off positions cannot wrap.
    const int64_t left = static_cast<int64_t>(pane->x0) + x;
    const int64_t top = static_cast<int64_t>(pane->y0) + y;
    int64_t c0 = 0, c1 = w, r0 = 0, r1 = h;
    // Trims the glyph instead of moving it: with left -3 and a clip edge at 0, c0 becomes 3 and
    // drawing starts at the fourth column.
    if (left + c1 - 1 > clip.right) c1 = clip.right - left + 1;
    if (left + c0 < clip.left) c0 = clip.left - left;
    if (top + r1 - 1 > clip.bottom) r1 = clip.bottom - top + 1;
    if (top + r0 < clip.top) r0 = clip.top - top;
    // A glyph wholly outside the clip still returns its width, so FontDrawString keeps advancing.
    if (c0 >= c1 || r0 >= r1) return w;
    Window* win = pane->window;
    const size_t stride = static_cast<size_t>(win->maxX) + 1;
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* src = glyph + static_cast<size_t>(r) * static_cast<size_t>(w);
        uint8_t* row = win->pixels + static_cast<size_t>(top + r) * stride;
        for (int64_t col = c0; col < c1; ++col) {
            uint8_t p = src[col];
            uint8_t* dst = row + (left + col);
            if (table) {
                uint8_t v = table[p];
                // A table entry of 255 leaves the pane's pixel as it is. Without a table every
                // glyph pixel is stored, background included.
                if (v != 255) *dst = v;
            } else {
                *dst = p;
            }
        }
    }
    return w;
}

int32_t FontDrawString(const Pane* pane, int32_t x, int32_t y, const void* font, const char* text,
                       const uint8_t* table) {
    int32_t result = 0;
    if (!text) return 0;
    for (const char* s = text; *s; ++s) {
        // The cast keeps characters above 127 as indexes 128..255 rather than negative ones, which
        // FontGlyph rejects. The value finally returned is the last character's width, not the
        // whole string's.
        result = FontDrawChar(pane, x, y, font, static_cast<uint8_t>(*s), table);
        if (result < 0) return result;
        x += result;
    }
    return result;
}

const uint8_t* FontColourList(const void* font, uint32_t* count) {
    if (count) *count = 0;
    if (!font) return nullptr;
    const uint8_t* f = Bytes(font);
    uint32_t n = Count(font);
    // The zero tail keeps this read inside the block when the file ends at the tag.
    const uint64_t at = TagOffset(n);
    if (!TagAt(f + at)) return nullptr;
    // The list is a 4-byte count followed by 4-byte entries; the result points at the first entry,
    // inside the font's block.
    uint32_t list = Le32(f + at + 4);
    if (count) *count = Le32(f + list);
    return f + list + 4;
}
