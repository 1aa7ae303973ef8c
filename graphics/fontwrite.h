// Writers of font (.fnt) and palette (.pal) files, in the layouts that
// graphics/font.h and graphics/palette.h read, and the demo's own screen
// fonts. The demo-data builder calls these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontGlyphDesc {
    bool present = false;          // false: offset 0, the code has no glyph
    int32_t width = 0;
    std::vector<uint8_t> pixels;   // width x height, row by row
};

struct FontColourEntry {
    uint8_t value, red, green, blue;
};

struct FontDesc {
    int32_t height = 0;
    int32_t background = 0;
    std::vector<FontGlyphDesc> glyphs;   // index = character code; its size is the count
    bool hasColourList = false;          // writes "PAL8" and the list
    std::vector<FontColourEntry> colours;
};

// The file image: header, offset table, the optional "PAL8" tag with the
// list's offset, the glyphs, then the colour list. Unused header words are 0.
std::string FontFileBytes(const FontDesc& font);
// 1 written, 0 when the disk is short of room (SaveWholeFile).
int32_t FontFileWrite(const char* path, const FontDesc& font);

// 256 entries of 8-bit red, green, blue from a 6-bit palette, each component
// v written as v << 2 | v >> 4 so that 63 is full brightness.
std::string PaletteFileBytes(const uint8_t* palette6);
int32_t PaletteFileWrite(const char* path, const uint8_t* palette6);

// The demo's screen fonts, drawn for this program: "std8" is 8 rows high with
// glyphs for codes 32..126, "tinyfont" 5 rows high for the 320-wide screen
// (its texts five rows apart, as the MFD pages place them, do not overlap).
// `ink` is the glyph colour and `background` the glyph background, both
// palette indices (the screen's green and black, so that the text colour
// tables apply); the colour list names the ink green and the shade dark green.
FontDesc DemoScreenFont(uint8_t ink, uint8_t shade, uint8_t background);
FontDesc DemoTinyFont(uint8_t ink, uint8_t shade, uint8_t background);
// Writes std8.fnt and tinyfont.fnt into the directory (with its separator).
int32_t WriteDemoFonts(const std::string& directory, uint8_t ink, uint8_t shade, uint8_t background);
