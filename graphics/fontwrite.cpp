/*
 * Builds font and palette files as byte strings in memory, then hands the finished bytes to
 * SaveWholeFile in one call. The font image is laid down front to back: offsets not yet known go
 * in as zeros and are patched once the string has grown to the place they name.
 */
#include "graphics/fontwrite.h"

#include "graphics/font.h"
#include "platform/stream.h"

namespace {

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes that Put32 has already appended; it doesn't grow the string.
void Set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string FontFileBytes(const FontDesc& font) {
    const uint32_t count = static_cast<uint32_t>(font.glyphs.size());
    std::string s;
    Put32(s, 0);
    Put32(s, count);
    Put32(s, static_cast<uint32_t>(font.height));
    Put32(s, static_cast<uint32_t>(font.background));
    const size_t table = s.size();
    // Absent glyphs keep this zero, which readers take as no glyph. With two codes and no colour
    // list, the first glyph lands at 16 + 8 = 24.
    for (uint32_t c = 0; c < count; ++c) Put32(s, 0);
    size_t listOffsetAt = 0;
    if (font.hasColourList) {
        s += "PAL8";
        listOffsetAt = s.size();
        Put32(s, 0);
    }
    const size_t rows = font.height > 0 ? static_cast<size_t>(font.height) : 0;
    for (uint32_t c = 0; c < count; ++c) {
        const FontGlyphDesc& g = font.glyphs[c];
        if (!g.present) continue;
        Set32(s, table + 4 * c, static_cast<uint32_t>(s.size()));
        Put32(s, static_cast<uint32_t>(g.width));
        const size_t n = (g.width > 0 ? static_cast<size_t>(g.width) : 0) * rows;
        // Short pixel data is padded with 0 and excess dropped, so the glyph always fills the size
        // its width declares.
        for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i < g.pixels.size() ? g.pixels[i] : 0));
    }
    if (font.hasColourList) {
        Set32(s, listOffsetAt, static_cast<uint32_t>(s.size()));
        Put32(s, static_cast<uint32_t>(font.colours.size()));
        for (const FontColourEntry& e : font.colours) {
            s.push_back(static_cast<char>(e.value));
            s.push_back(static_cast<char>(e.red));
            s.push_back(static_cast<char>(e.green));
            s.push_back(static_cast<char>(e.blue));
        }
    }
    return s;
}

int32_t FontFileWrite(const char* path, const FontDesc& font) {
    const std::string bytes = FontFileBytes(font);
    return SaveWholeFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string PaletteFileBytes(const uint8_t* palette6) {
    std::string s(768, '\0');
    for (int i = 0; i < 768; ++i) {
        // The top bits repeat below, so the reader's shift by 2 restores v: 32 becomes 130, and
        // 130 >> 2 is 32.
        const uint8_t v = palette6[i] & 63;
        s[i] = static_cast<char>(v << 2 | v >> 4);
    }
    return s;
}

int32_t PaletteFileWrite(const char* path, const uint8_t* palette6) {
    const std::string bytes = PaletteFileBytes(palette6);
    return SaveWholeFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
