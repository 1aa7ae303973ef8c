/*
 * Checks how the options screen's data is read: the text shown for a key code, the key names file
 * and the page file. The file tests build their data in memory, wrap it with Chunked, write it to
 * the temporary folder and load it by its bare name, then look at the globals the loader filled,
 * KeyNames or OptionsPages. Language and channel count steer the results, so tests set them before
 * loading, and the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/keytable.h"
#include "options/options.h"
#include "options/optpages.h"
#include "platform/iffwrite.h"
#include "platform/langtext.h"
#include "sound/sound.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

// Both kinds of file take this form: the data in one MENU chunk, then an empty END chunk, whose id
// is padded to four characters.
std::string Chunked(const IffData& d) {
    IffWriter w;
    w.chunk("MENU", d).chunk("END ", std::string());
    return w.image();
}

class OptionsDataTest : public ::testing::Test {
protected:
    TempDir dir;
    int32_t savedChannels = NumberChannels;
    void SetUp() override { fatal_capture::WriteErrorIff(); }
    void TearDown() override {
        NumberChannels = savedChannels;
        // Goes back to language 0, which the page test counts on when it expects the first of the
        // names split by "~".
        SetLanguage(0);
    }
};

TEST_F(OptionsDataTest, KeyTextsCarryTheModifierPrefixOfTheLanguage) {
    // Every name is filled first, so the results don't hang on names loaded earlier.
    for (auto& n : KeyNames) std::strcpy(n, "NONE");
    std::strcpy(KeyNames[0x3F], "F5");
    std::strcpy(KeyNames[0x48], "PAD UP");
    struct Case {
        int32_t language;
        uint16_t code;
        const char* text;
    };
    // The high byte is the modifier and the low byte the key: 0x363F is 0x36, shift, with 0x3F,
    // F5. 0xE048 drops the "PAD " of 0x48, and 0xFFFF gives an empty text.
    const Case cases[] = {
        {0, 0x3F, "F5"},         {0, 0x363F, "SHIFT-F5"}, {1, 0x363F, "MAJ-F5"},  {2, 0x363F, "UMSCH.-F5"},
        {0, 0x1D3F, "CTRL-F5"},  {2, 0x1D3F, "STRG-F5"},  {0, 0x383F, "ALT-F5"},  {0, 0xF83F, "ALT-F5"},
        {0, 0xE048, "UP"},       {0, 0x48, "PAD UP"},     {0, 0xFFFF, ""},        {0, 0x00BF, "NONE"},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        char text[40];
        OptionsKeyText(c.code, text, sizeof text);
        EXPECT_STREQ(text, c.text) << std::hex << c.code;
    }
}

TEST_F(OptionsDataTest, KeyNamesTakeTheLanguageAndCutLongNames) {
    IffData d;
    // After the leading 3 come index 1 with a text, a bare 200, and index 2 with a text. The 200
    // must be passed over without reading a text, or the name for 2 would be lost.
    d.i32(3).i32(1).str("ESC~ECHAP~ESC").i32(200).i32(2).str(std::string(40, 'X'));
    dir.write("keytrans.iff", Chunked(d));
    // Must come before the load, which keeps just the chosen language's part of each name.
    SetLanguage(1);
    OptionsLoadKeyNames("keytrans.iff");
    EXPECT_STREQ(KeyNames[1], "ECHAP");
    EXPECT_EQ(std::strlen(KeyNames[2]), 24u);
    EXPECT_STREQ(KeyNames[3], "NONE");
}

TEST_F(OptionsDataTest, PagesArePlacedAndDisabledAtLoad) {
    NumberChannels = -1;   // no sound driver
    IffData d;
    // The page count, then for each page its parent, title and item count. An item is label,
    // column, row and kind, followed by what the kind needs: a page number for 2, two end texts
    // for 5, nothing for 6.
    d.i32(4);
    d.i32(-1).str("TOP").i32(3);
    d.str("A").i32(0).i32(0).i32(2).i32(1);
    d.str("B").i32(0).i32(2).i32(2).i32(2);
    d.str("SOUND~SON~TON").i32(0).i32(4).i32(2).i32(3);
    d.i32(0).str("ONE").i32(1).str("S").i32(2).i32(3).i32(5).str("L").str("R");
    d.i32(0).str("TWO").i32(0);
    d.i32(0).str("THREE").i32(8);
    for (int i = 0; i < 8; ++i) d.str("C").i32(0).i32(i).i32(6);
    dir.write("menu.iff", Chunked(d));
    OptionsLoadPages("menu.iff");
    EXPECT_EQ(OptionsPageCount, 4);
    const OptionsPage& top = OptionsPages[0];
    EXPECT_EQ(top.parent, -1);
    EXPECT_EQ(top.parameter[1], 2);
    EXPECT_EQ(top.kind[2], kItemDisabled);
    EXPECT_STREQ(top.label[2], "SOUND - INACTIVE");
    const OptionsPage& one = OptionsPages[1];
    // Column 2 at 20 a column from 140 gives 180.
    EXPECT_EQ(one.x[0], 2 * 20 + 140);
    EXPECT_EQ(one.kind[0], kItemSlider);
    EXPECT_STREQ(one.leftText[0], "L");
    EXPECT_STREQ(one.rightText[0], "R");
    EXPECT_EQ(OptionsPages[3].kind[7], kItemDisabled);   // the warning voice
    // Rows: the item line height (10 without the LED fonts), three more on the top page.
    EXPECT_EQ(one.y[0], 3 * 10 + 100);
    EXPECT_EQ(OptionsPages[3].y[1] - OptionsPages[3].y[0], 10);
    // B is on row 2 and A on row 0, so they lie 2 * (10 + 3) = 26 apart.
    EXPECT_EQ(top.y[1] - top.y[0], 2 * 13);
}

// Counts and indices from the file are checked before use.
// The file is there: its stop is told as damaged (101), not as a missing file.
TEST_F(OptionsDataTest, DamagedPageFilesStopAsDamagedFiles) {
    struct Case {
        const char* what;
        IffData data;
    };
    IffData tooMany, badParent, badKind, badCommand, shortFile;
    tooMany.i32(17);
    // Page 1 names itself as parent; a parent must have a lower number than its page.
    badParent.i32(2).i32(-1).str("T").i32(0).i32(1).str("U").i32(0);
    badKind.i32(1).i32(-1).str("T").i32(1).str("X").i32(0).i32(0).i32(9);
    badCommand.i32(1).i32(-1).str("T").i32(1).str("X").i32(0).i32(0).i32(7).i32(152);
    // Promises five items and ends before the first.
    shortFile.i32(1).i32(-1).str("T").i32(5);
    const Case cases[] = {{"too many pages", tooMany}, {"parent not lower", badParent}, {"kind 9", badKind},
                          {"command 152", badCommand}, {"items missing", shortFile}};
    for (const Case& c : cases) {
        dir.write("menu.iff", Chunked(c.data));
        // The load runs in a child process, so its exit doesn't end the test run; the capture has
        // to be set up there before loading.
        EXPECT_EXIT({ fatal_capture::Capture(); OptionsLoadPages("menu.iff"); }, ::testing::ExitedWithCode(1),
                    fatal_capture::NumberPattern(101))
            << c.what;
    }
}

}  // namespace
