/*
 * Checks the font file format, the readers of a loaded font and the drawing of characters and
 * strings. Fonts are described as a FontDesc, turned into file bytes by FontFileBytes and wrapped
 * in an Image, whose block is what the readers and drawing calls work on. The drawing tests share
 * a fixture with a window of 9s and compare the whole window as text, so a stray pixel outside the
 * pane shows as well. The file checks damage a good image in one place at a time and expect it to
 * be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/fontwrite.h"
#include "tests/support/tempdir.h"

namespace {

// A block as FontLoad leaves it: the file and its zero tail.
struct Image {
    std::vector<uint8_t> bytes;
    // FontCheck is given the size of the file without this tail, so callers subtract kFontTail or
    // pass the size of the file string.
    explicit Image(const std::string& file) : bytes(file.begin(), file.end()) { bytes.resize(file.size() + kFontTail); }
    const void* font() const { return bytes.data(); }
};

// Glyph 'A' 3 x 2 with a background 0 in it, 'B' 2 x 2, 'C' offset 0,
// code 4 with a negative width; 5 codes in all.
FontDesc Fixture() {
    FontDesc f;
    f.height = 2;
    f.background = 0;
    f.glyphs.resize(5);
    // Pixels run row by row, here 1 0 2 above 3 4 0. Codes 0 and 3 keep the default glyph, which
    // has no picture.
    f.glyphs[1] = {true, 3, {1, 0, 2, 3, 4, 0}};
    f.glyphs[2] = {true, 2, {7, 7, 7, 7}};
    f.glyphs[4] = {true, -3, {}};
    return f;
}

constexpr int32_t kA = 1, kB = 2, kNone = 3, kNegative = 4;

class FontDraw : public ::testing::Test {
protected:
    Image image{FontFileBytes(Fixture())};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(8 * 6, 9);
    // Window and Pane hold their last column and row, not a size, so 7, 5 means 8 x 6. The window
    // takes the address of the pixels, so pixels must be declared, and thus built, before it.
    Window window{pixels.data(), 7, 5, nullptr, 0};
    Pane pane{&window, 1, 1, 6, 4};   // a 6 x 4 pane at (1, 1)
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 8 + x]; }
    // The window's rows as text, one digit a pixel.
    std::string rows() const {
        std::string s;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) s += static_cast<char>('0' + at(x, y));
            s += '/';
        }
        return s;
    }
};

TEST_F(FontDraw, CharacterWidths) {
    ASSERT_EQ(FontCheck(image.font(), image.bytes.size() - kFontTail), 1);
    struct Case {
        // Codes without a picture, beyond the count, below zero or with a negative stored width
        // all report width 0, so a caller can add widths up without testing the code first.
        int32_t code, width;
    } cases[] = {{kA, 3}, {kB, 2}, {kNone, 0}, {kNegative, 0}, {0, 0}, {5, 0}, {255, 0}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(FontCharWidth(image.font(), c.code), c.width) << c.code;
    EXPECT_EQ(FontHeight(image.font()), 2);
    EXPECT_EQ(FontGlyphCount(image.font()), 5);
}

TEST_F(FontDraw, GlyphPixelsAndClipping) {
    uint8_t skip0[256];
    // The table gives each pixel its value plus one, capped at 9 to stay a single digit in rows().
    // The entry 255 set below means transparent: glyph A's first row 1 0 2 is drawn as 2,
    // untouched, 3.
    for (int i = 0; i < 256; ++i) skip0[i] = static_cast<uint8_t>(i + 1 > 9 ? 9 : i + 1);
    skip0[0] = 255;
    struct Case {
        const char* name;
        int32_t x, y, code;
        const uint8_t* table;
        // The result is the glyph's full width even when clipping cuts it or hides it altogether.
        // At x = 4 glyph A covers pane columns 4..6, the last of which is outside, and 3 is still
        // returned.
        int32_t result;
        const char* picture;
    } cases[] = {
        {"inside, background opaque", 1, 1, kA, nullptr, 3,
         "99999999/99999999/99102999/99340999/99999999/99999999/"},
        {"straddles the right edge", 4, 0, kA, nullptr, 3,
         "99999999/99999109/99999349/99999999/99999999/99999999/"},
        {"straddles the left and top edges", -2, -1, kA, nullptr, 3,
         "99999999/90999999/99999999/99999999/99999999/99999999/"},
        {"straddles the bottom edge", 0, 3, kB, nullptr, 2,
         "99999999/99999999/99999999/99999999/97799999/99999999/"},
        {"wholly outside", 6, 0, kA, nullptr, 3,
         "99999999/99999999/99999999/99999999/99999999/99999999/"},
        {"far outside", -2000000000, 2000000000, kA, nullptr, 3,
         "99999999/99999999/99999999/99999999/99999999/99999999/"},
        {"through a table with 0 transparent", 0, 0, kA, skip0, 3,
         "99999999/92939999/94599999/99999999/99999999/99999999/"},
        {"no glyph", 0, 0, kNone, nullptr, 0,
         "99999999/99999999/99999999/99999999/99999999/99999999/"},
        {"beyond the count", 0, 0, 200, nullptr, 0,
         "99999999/99999999/99999999/99999999/99999999/99999999/"},
        {"negative width", 0, 0, kNegative, nullptr, 0,
         "99999999/99999999/99999999/99999999/99999999/99999999/"},
    };
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 9);
        EXPECT_EQ(FontDrawChar(&pane, c.x, c.y, image.font(), c.code, c.table), c.result) << c.name;
        EXPECT_EQ(rows(), c.picture) << c.name;
    }
}

TEST_F(FontDraw, PaneErrors) {
    // A last column of -1 makes the window itself invalid, which is reported differently from a
    // valid window with an empty pane.
    Window bad{pixels.data(), -1, 5, nullptr, 0};
    Pane badPane{&bad, 0, 0, 3, 3};
    Pane empty{&window, 5, 0, 4, 3};
    EXPECT_EQ(FontDrawChar(&badPane, 0, 0, image.font(), kA, nullptr), kBadWindow);
    EXPECT_EQ(FontDrawChar(&empty, 0, 0, image.font(), kA, nullptr), kEmptyPane);
    EXPECT_EQ(FontDrawString(&empty, 0, 0, image.font(), "\x01\x02", nullptr), kEmptyPane);
}

TEST_F(FontDraw, Strings) {
    struct Case {
        const char* text;
        // The result is the width of the last character, not of the string: codes 1 and 2 advance
        // by 3 + 2 = 5 but return 2, and a string ending in a code without a glyph returns 0.
        int32_t result;
        const char* picture;
    } cases[] = {
        {"", 0, "99999999/99999999/99999999/99999999/99999999/99999999/"},
        {"\x01\x02", 2, "99999999/91027799/93407799/99999999/99999999/99999999/"},
        {"\x02\x03", 0, "99999999/97799999/97799999/99999999/99999999/99999999/"},
        {"\x03\x02", 2, "99999999/97799999/97799999/99999999/99999999/99999999/"},
    };
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 9);
        EXPECT_EQ(FontDrawString(&pane, 0, 0, image.font(), c.text, nullptr), c.result) << c.text;
        EXPECT_EQ(rows(), c.picture) << c.text;
    }
}

// Patches a little-endian word of a file image.
std::string With(std::string s, size_t at, uint32_t v) {
    // The string is passed by value, so the good image stays intact for the next case. The four
    // bytes from at on must lie inside it.
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
}

TEST(FontCheck, RefusesFilesThatPointPastTheirEnd) {
    FontDesc listed = Fixture();
    listed.hasColourList = true;
    listed.colours = {{1, 0, 63, 0}, {3, 63, 0, 0}};
    const std::string good = FontFileBytes(Fixture());
    const std::string withList = FontFileBytes(listed);
    // A 16-byte header and five 4-byte offsets end at byte 36. There stands the tag of a font with
    // a colour list, or else the width of the first glyph, which is why one case patches a width
    // at this place.
    const size_t tag = 16 + 4 * 5;
    // The list closes the file as a 4-byte count and two 4-byte entries, so its count lies 12
    // bytes before the end.
    const uint32_t listAt = static_cast<uint32_t>(withList.size() - 4 - 8);
    struct Case {
        const char* name;
        // The count 0x40000000 is chosen so that four bytes per offset come to 2^32, which is 0 in
        // 32-bit arithmetic. A size check done in 32 bits would let it through.
        std::string file;
        int32_t ok;
    } cases[] = {
        {"good", good, 1},
        {"good with a colour list", withList, 1},
        {"header cut", good.substr(0, 15), 0},
        {"offset table cut", good.substr(0, 30), 0},
        {"last glyph cut", good.substr(0, good.size() - 1), 0},
        {"count beyond the file", With(good, 4, 0x40000000), 0},
        {"offset beyond the file", With(good, 16 + 4, 100000), 0},
        {"width beyond the file", With(good, tag, 0x7FFFFFFF), 0},
        {"negative height", With(good, 8, 0xFFFFFFFF), 0},
        {"list offset beyond the file", With(withList, tag + 4, 100000), 0},
        {"list count beyond the file", With(withList, listAt, 3), 0},
        {"tag without its offset", good.substr(0, tag) + "PAL8", 0},
    };
    for (const Case& c : cases) {
        Image image(c.file);
        EXPECT_EQ(FontCheck(image.font(), c.file.size()), c.ok) << c.name;
    }
}

TEST(FontColours, ListIsFoundOnlyBehindItsTag) {
    FontDesc listed = Fixture();
    listed.hasColourList = true;
    listed.colours = {{1, 0, 63, 0}, {3, 63, 0, 0}};
    Image with(FontFileBytes(listed));
    // Starts at a wrong value so that the later check for 0 proves the call writes the count even
    // when it finds no list.
    uint32_t count = 99;
    const uint8_t* list = FontColourList(with.font(), &count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(std::vector<uint8_t>(list, list + 8), (std::vector<uint8_t>{1, 0, 63, 0, 3, 63, 0, 0}));
    // Glyphs still read right with the tag between the table and the glyphs.
    EXPECT_EQ(FontCharWidth(with.font(), kA), 3);

    Image without(FontFileBytes(Fixture()));
    EXPECT_EQ(FontColourList(without.font(), &count), nullptr);
    EXPECT_EQ(count, 0u);
    // A font of offsets only ends where the tag would stand.
    FontDesc bare;
    bare.height = 1;
    bare.glyphs.resize(2);
    // The file is 16 + 2 * 4 = 24 bytes long, so the zero tail begins exactly where the tag would
    // be.
    Image empty(FontFileBytes(bare));
    EXPECT_EQ(FontCheck(empty.font(), empty.bytes.size() - kFontTail), 1);
    EXPECT_EQ(FontColourList(empty.font(), &count), nullptr);
}

TEST(FontLoad, ChecksTheFile) {
    TempDir dir;
    FontFileWrite("good.fnt", Fixture());
    // The first 36 bytes are header and offsets, so a cut at 40 leaves the table whole and breaks
    // the glyphs.
    dir.write("bad.fnt", FontFileBytes(Fixture()).substr(0, 40));
    void* font = FontLoad("GOOD.FNT");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontCharWidth(font, kA), 3);
    FontFree(font);
    EXPECT_EQ(FontLoad("bad.fnt"), nullptr);
    EXPECT_EQ(FontLoad("missing.fnt"), nullptr);
}

TEST(DemoFonts, EveryPrintableCharacterHasAGlyph) {
    struct Case {
        const char* name;
        FontDesc font;
        int32_t height;
    } cases[] = {{"std8", DemoScreenFont(10, 12, 0), 8}, {"tinyfont", DemoTinyFont(10, 12, 0), 5}};
    for (const Case& c : cases) {
        Image image(FontFileBytes(c.font));
        ASSERT_EQ(FontCheck(image.font(), image.bytes.size() - kFontTail), 1) << c.name;
        EXPECT_EQ(FontHeight(image.font()), c.height) << c.name;
        EXPECT_EQ(FontBackground(image.font()), 0) << c.name;
        for (int32_t code = 32; code < 127; ++code) {
            int32_t w = 0;
            const uint8_t* g = FontGlyph(image.font(), code, &w);
            ASSERT_NE(g, nullptr) << c.name << " code " << code;
            // One column of ink and the blank spacing column make 2 the least width.
            EXPECT_GE(w, 2) << c.name << " code " << code;
            // Only ink and background; the last column is the letter spacing.
            int ink = 0;
            // Pixels are stored row by row, so i % w is the column, and w - 1 the spacing column.
            for (int32_t i = 0; i < w * c.height; ++i) {
                EXPECT_TRUE(g[i] == 10 || g[i] == 0);
                ink += g[i] == 10;
                if (i % w == w - 1) {
                    EXPECT_EQ(g[i], 0);
                }
            }
            EXPECT_EQ(ink > 0, code != ' ') << c.name << " code " << code;
        }
        EXPECT_EQ(FontCharWidth(image.font(), 31), 0);
        EXPECT_EQ(FontCharWidth(image.font(), 127), 0);
    }
}

TEST(DemoFonts, ScreenFontLettersAreDistinct) {
    Image image(FontFileBytes(DemoScreenFont(1, 2, 0)));
    std::vector<std::string> seen;
    for (int32_t code = 33; code < 127; ++code) {
        int32_t w = 0;
        const uint8_t* g = FontGlyph(image.font(), code, &w);
        // The 8 is the height of this font. Glyphs of different widths give strings of different
        // lengths, which can never compare equal, so only glyphs of the same width can clash.
        std::string bitmap(reinterpret_cast<const char*>(g), static_cast<size_t>(w) * 8);
        for (const std::string& s : seen) EXPECT_NE(s, bitmap) << "code " << code;
        seen.push_back(bitmap);
    }
}

}  // namespace
