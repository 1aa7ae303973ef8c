#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/fontwrite.h"
#include "graphics/palette.h"
#include "navmap/basefunc.h"
#include "navmap/html.h"
#include "navmap/text.h"
#include "tests/support/canvas.h"
#include "tests/support/testfont.h"

namespace {

using Lines = std::vector<std::string>;

TEST(FontText, WidthsSkipMissingGlyphsButDrawingStillAdvancesTheSpacing) {
    const auto font = TestFontImage(2, 3);
    EXPECT_EQ(Font_TextWidth(font.data(), "ab~c"), 9);
    EXPECT_EQ(Font_TextWidthSpaced(font.data(), "ab~c", 1), 12);
    EXPECT_EQ(Font_TextWidthLen(font.data(), "abcd", 2), 6);
    EXPECT_EQ(Font_TextWidthHot(font.data(), "&File", 99, 0, "&"), 12);
    EXPECT_EQ(Font_TextWidthHot(font.data(), "a&&b", 99, 0, "&"), 9);
    Canvas c(20, 3);
    EXPECT_EQ(Font_DrawText(&c.pane, 0, 0, font.data(), "a~b", nullptr, 1), 3 + 1 + 1 + 3 + 1);
    EXPECT_EQ(c.Rows()[0], "111..111............");
    FontGlyphInfo g;
    EXPECT_EQ(Font_Glyph(&g, font.data(), '~'), 0);
    EXPECT_EQ(g.width, 0);
    EXPECT_EQ(g.height, 2);
    EXPECT_EQ(Font_Glyph(&g, font.data(), 'W'), 1);
    EXPECT_EQ(g.width, 6);
}

TEST(FontText, HotKeyMarkersUnderlineTheNextCharacter) {
    uint8_t pal[768] = {};
    pal[9 * 3] = pal[9 * 3 + 1] = pal[9 * 3 + 2] = 63;   // white at 9
    PaletteModuleReset();
    findpal = pal;
    const auto font = TestFontImage(2, 2);
    Canvas c(12, 4);
    EXPECT_EQ(Font_DrawTextHot(&c.pane, 0, 0, font.data(), "a&b&&", nullptr, 0, "&", 0xFFFFFF, 0), 6);
    // The underline of b lies on the row below the glyph box, one pixel wider.
    EXPECT_EQ(c.Rows(), (Lines{"111111......", "111111......", "..999.......", "............"}));
    findpal = nullptr;
}

TEST(FontText, RemapsFollowTheColourListOrStayTheIdentity) {
    uint8_t pal[768] = {};
    pal[5 * 3] = 63;                        // red at 5
    pal[6 * 3 + 1] = 63;                    // green at 6
    pal[7 * 3] = pal[7 * 3 + 1] = pal[7 * 3 + 2] = 63;   // white at 7
    uint8_t remap[256];
    const auto plain = TestFontImage(2);
    Font_RemapBuild(remap, plain.data(), pal, 0xFFFFFF);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(remap[i], i);
    EXPECT_FALSE(Font_HasColourList(plain.data()));
    // 6-bit entries, and the replaceable colour (255, 255, 255).
    const auto six = TestFontImage(2, 1, true, {{1, 63, 0, 0}, {2, 255, 255, 255}});
    Font_RemapBuild(remap, six.data(), pal, 0xFF00);
    EXPECT_EQ(remap[1], 5);
    EXPECT_EQ(remap[2], 6);
    EXPECT_EQ(remap[3], 3);
    EXPECT_EQ(findpal, nullptr);
    // 8-bit entries.
    const auto eight = TestFontImage(2, 1, true, {{1, 0xFF, 0xFF, 0xFF}, {2, 0, 0xFC, 0}});
    Font_RemapBuildPlain(remap, eight.data(), pal);
    EXPECT_EQ(remap[1], 7);
    EXPECT_EQ(remap[2], 6);
    uint8_t copy[8];
    EXPECT_EQ(Font_CopyColourList(copy, eight.data()), 2);
    EXPECT_EQ(copy[4], 2);
}

// ---------------------------------------------------------------- markup

std::vector<std::string>* g_lines = nullptr;
void Collect(const char* line) { g_lines->push_back(line); }

class MarkupTest : public ::testing::Test {
protected:
    std::vector<uint8_t> f0 = TestFontImage(2), f1 = TestFontImage(3), f2 = TestFontImage(4);
    uint8_t remap[256];
    HTML_Document doc{};
    std::vector<std::string> lines;
    void SetUp() override {
        InitHighCharClasses();
        for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i);
        remap[0] = 255;
        doc.fonts[0] = f0.data();
        doc.fonts[1] = f1.data();
        doc.fonts[2] = f2.data();
        for (int i = 0; i < 3; ++i) doc.remaps[i] = remap;
        for (int i = 3; i < kHtmlFonts; ++i) doc.fonts[i] = f0.data(), doc.remaps[i] = remap;
        doc.width = 12;
        doc.pane.x1 = 19;
        g_lines = &lines;
        HTML_SetTrace(Collect);
    }
    void TearDown() override {
        HTML_SetTrace(nullptr);
        std::strcpy(HTML_PlayerUnit, "(Player Unit)");
    }
    // The measured height and the runs of the measuring pass.
    int32_t Measure(const char* text) {
        doc.text = text;
        lines.clear();
        HTML_Stats s;
        HTML_Measure(&s, &doc);
        lines.erase(lines.begin());   // the pass header
        return s.height;
    }
};

TEST_F(MarkupTest, TagCasesLayOutIntoTheirRuns) {
    struct Case {
        const char* text;
        int32_t leading;
        int32_t height;
        Lines runs;
    };
    const Case cases[] = {
        {"<P>Hi you</P>", 0, 2, {"F:0 J:0 Z:02 (000,000)-006 Hi you"}},
        // Broken one space width early; trailing blanks go.
        {"<P>aaaa bbbb cccc</P>", 0, 4,
         {"F:0 J:0 Z:02 (000,000)-009 aaaa bbbb", "F:0 J:0 Z:02 (000,002)-004 cccc"}},
        {"<P>aaaa bbbb cccc</P>", 1, 6,
         {"F:0 J:0 Z:02 (000,000)-009 aaaa bbbb", "F:0 J:0 Z:02 (000,003)-004 cccc"}},
        // Two opening P act as one BR; XD is P.
        {"<P>a<P>b</P>", 0, 4, {"F:0 J:0 Z:02 (000,000)-001 a", "F:0 J:0 Z:02 (000,002)-001 b"}},
        {"<XD>a</XD>", 0, 2, {"F:0 J:0 Z:02 (000,000)-001 a"}},
        // Headings: H1 centred in font 1 with a gap of 10; H2 left in font 2 with 2.
        {"<H1>Top</H1><P>x</P>", 0, 15, {"F:1 J:1 Z:03 (000,000)-003 Top", "F:0 J:0 Z:02 (000,013)-001 x"}},
        {"<H2>Sub</H2><P>x</P>", 0, 8, {"F:2 J:0 Z:04 (000,000)-003 Sub", "F:0 J:0 Z:02 (000,006)-001 x"}},
        // Bold runs; a later, lower run shares the line's bottom edge.
        {"<P>a <B>bo</B> c</P>", 0, 3,
         {"F:0 J:0 Z:02 (000,000)-001 a", "F:1 J:0 Z:03 (002,000)-002 bo", "F:0 J:0 Z:02 (004,001)-002  c"}},
        // Indents: five spaces with the parameter, three without.
        {"<P><I,5>x</P>", 0, 2, {"F:0 J:0 Z:02 (005,000)-001 x"}},
        {"<P><I>x</P>", 0, 2, {"F:0 J:0 Z:02 (003,000)-001 x"}},
        // Names are prefixes in any case; one that no tag begins with ends the layout.
        {"<p>a<br>b</p>", 0, 4, {"F:0 J:0 Z:02 (000,000)-001 a", "F:0 J:0 Z:02 (000,002)-001 b"}},
        {"<P>a</P><PRE>b</P>", 0, 2, {"F:0 J:0 Z:02 (000,000)-001 a"}},
        {"no tags at all", 0, 0, {}},
        // Text after the last flushing tag is not drawn.
        {"<P>a</P><P>tail", 0, 2, {"F:0 J:0 Z:02 (000,000)-001 a"}},
        // '@' starting a word stands for the unit name; inside a word it is itself.
        {"<P>@ x@y</P>", 0, 4, {"F:0 J:0 Z:02 (000,000)-007 (Player", "F:0 J:0 Z:02 (000,002)-009 Unit) x@y"}},
        // A word wider than the width first gives an empty line.
        {"<P>abcdefghijklmn</P>", 0, 4, {"F:0 J:0 Z:02 (000,000)-000 ", "F:0 J:0 Z:02 (000,002)-014 abcdefghijklmn"}},
        // Underlines make runs of their own; a justification holds for the runs flushed under it.
        {"<P>a<U>b</U></P>", 0, 2,
         {"F:0 J:0 Z:02 (000,000)-001 a", "F:0 J:0 Z:02 (001,000)-001 b", "F:0 J:0 Z:02 (002,000)-000 "}},
        {"<JR><P>x</P>", 0, 2, {"F:0 J:2 Z:02 (000,000)-001 x"}},
        // The title's text is skipped; a document closing its body ends there.
        {"<TITLE>Name</TITLE><BODY><P>a</P></BODY>", 0, 2, {"F:0 J:0 Z:02 (000,000)-001 a"}},
    };
    for (const Case& k : cases) {
        doc.leading = k.leading;
        EXPECT_EQ(Measure(k.text), k.height) << k.text;
        EXPECT_EQ(lines, k.runs) << k.text;
    }
}

TEST_F(MarkupTest, PrintDrawsFromTheOriginWithJustification) {
    Canvas c(20, 8);
    doc.window = c.window;
    doc.pane = Pane{&doc.window, 0, 0, 19, 7};
    doc.backgroundColour = 0;
    doc.text = "<H1>ab</H1><P>x<JR>yz</JR></P>";
    doc.origin = 1;
    lines.clear();
    const int32_t bottom = HTML_Print(&doc);
    // "ab" centred on the pane's right edge 19: (19 - 2) / 2 = 8.
    EXPECT_EQ(lines[1], "F:1 J:1 Z:03 (008,001)-002 ab");
    EXPECT_EQ(c.At(8, 1), 1);
    EXPECT_EQ(c.At(9, 3), 1);
    EXPECT_EQ(c.At(7, 1), 0);
    EXPECT_EQ(bottom, 1 + 3 + 10 + 2);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(MarkupTags, ReadTagMatchesPrefixesAndParameters) {
    struct Case {
        const char* text;
        int32_t code, closing;
        const char* rest;
    };
    const Case cases[] = {
        {"<b>x", kTagB, 0, "x"},     {"<Br>x", kTagBR, 0, "x"},   {"<bo>x", kTagBody, 0, "x"},
        {"< / h >x", kTagH2, 1, "x"}, {"<J>x", kTagJR, 0, "x"},   {"<>x", kTagXD, 0, "x"},
        {"<I,12 junk>x", kTagI, 0, "x"}, {"<PRE>x", kTagNone, 0, nullptr}, {"", kTagNone, 0, nullptr},
    };
    for (const Case& k : cases) {
        const char* p = k.text;
        int32_t closing = -1;
        EXPECT_EQ(HTML_ReadTag(&p, &closing), k.code) << k.text;
        if (k.rest) {
            EXPECT_EQ(closing, k.closing) << k.text;
            EXPECT_STREQ(p, k.rest) << k.text;
        }
    }
}

}  // namespace
