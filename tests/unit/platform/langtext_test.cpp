/*
 * Checks how one language's variant is picked out of a '~'-separated text, and how the misc and
 * radio text files are loaded. The first tests pass literal strings to LangTextVariant and the
 * copy functions. The TextFiles fixture writes small chunk files into a temporary directory and
 * reads them back through the loaders. The current language and the loaded tables are shared
 * state, so a test that changes them has to leave language 0 and freed tables behind. Where both
 * loaders run, LoadMiscText goes before LoadRadioText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/langtext.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"
#include "tests/support/fatal_capture.h"

namespace {

struct VariantCase {
    const char* text;
    int32_t n;
    const char* expected;   // the rest of the text from the variant on
};

TEST(LangText, VariantStarts) {
    // An index past the last variant gives back the whole text, not an empty string: "Yes~Oui~Ja"
    // has variants 0 to 2, so 3 and 40 both yield all of it. A trailing '~' does open one more,
    // empty variant, so "A~" with 1 gives "".
    const VariantCase cases[] = {
        {"Yes~Oui~Ja", 0, "Yes~Oui~Ja"}, {"Yes~Oui~Ja", 1, "Oui~Ja"}, {"Yes~Oui~Ja", 2, "Ja"},
        {"Yes~Oui~Ja", 3, "Yes~Oui~Ja"}, {"Yes~Oui~Ja", 40, "Yes~Oui~Ja"}, {"Plain", 1, "Plain"},
        {"A~", 1, ""},                   {"A~~C", 2, "C"},             {"", 2, ""},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_STREQ(LangTextVariant(c.text, c.n), c.expected);
    }
}

struct CopyCase {
    const char* text;
    int32_t language;
    size_t size;   // 0: the bounded array form
    const char* expected;
};

TEST(LangText, CopiesTheCurrentVariant) {
    // A nonzero size counts the terminator. "Hello" with 5 is cut to "Hell", with 6 it fits whole,
    // and with 1 there is room for the terminator alone.
    const CopyCase cases[] = {
        {"Yes~Oui~Ja", 0, 0, "Yes"},
        {"Yes~Oui~Ja", 1, 0, "Oui"},
        {"Yes~Oui~Ja", 2, 0, "Ja"},
        {"Plain", 0, 0, "Plain"},
        {"Plain", 2, 0, "Plain"},
        {"A~~C", 1, 0, ""},
        // '^' and '&' belong to the variant; only '~' separates.
        {"Line one^Line two~Ligne un^Ligne deux~Zeile^Zwei", 1, 0, "Ligne un^Ligne deux"},
        {"&Yes~&Oui~&Ja", 2, 0, "&Ja"},
        {"E&xit^now~&Quitter", 0, 0, "E&xit^now"},
        {"Hello", 0, 3, "He"},
        {"Hello", 0, 6, "Hello"},
        {"Hello", 0, 5, "Hell"},
        {"Hello", 0, 1, ""},
        {"Yes~Oui~Ja", 1, 3, "Ou"},
        {"Yes~Oui~Ja", 1, 4, "Oui"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " lang " + std::to_string(c.language) + " size " + std::to_string(c.size));
        // The copy functions take no language argument; they use the one set here.
        SetLanguage(c.language);
        char out[64];
        // The filler makes a stray write visible: out[c.size] must still be '#' after a bounded
        // copy. The largest size in the table is 6, so that index stays well inside the 64 bytes.
        std::memset(out, '#', sizeof out);
        const char* start = c.size ? LangTextCopyN(out, c.text, c.size) : LangTextCopy(out, c.text);
        EXPECT_STREQ(out, c.expected);
        // This compares pointers, not characters. The copy returns where the variant starts in the
        // source text, not the address of the destination.
        EXPECT_EQ(start, LangTextVariant(c.text, c.language));
        // Nothing is written past the bound.
        if (c.size) {
            EXPECT_EQ(out[c.size], '#');
        }
    }
    // The language outlives the test, so it goes back to the first one for whatever runs next.
    SetLanguage(0);
}

TEST(LangText, CopyIsBoundedByTheDestination) {
    // Four bytes hold three characters and the terminator, so "Bonjour" becomes "Bon".
    char small[4];
    std::memset(small, 'x', sizeof small);
    LangTextCopy(small, "Bonjour");
    EXPECT_STREQ(small, "Bon");

    // With a bound of 0 not even a terminator may be written, yet the start of the variant is
    // still returned. The array is no terminated string, so it is checked by its byte and not with
    // EXPECT_STREQ.
    char untouched[2] = {'q', 'r'};
    EXPECT_STREQ(LangTextCopyN(untouched, "ab~cd", 0), "ab~cd");
    EXPECT_EQ(untouched[0], 'q');
}

TEST(LangText, NegativeLanguageCountsAsFirst) {
    // A negative index is raised to 0 when it is set, which also leaves the language as the other
    // tests expect it.
    SetLanguage(-3);
    EXPECT_EQ(GetLanguage(), 0);
}

// ---------------------------------------------------------------- text files

std::string Strings(const std::vector<std::string>& list) {
    // str gives each string its end, which the reader insists on; the damaged case that uses
    // raw("abcd") instead is refused for lacking it.
    IffData d;
    for (const std::string& s : list) d.str(s);
    return d.bytes();
}

// Lays out a DESC chunk as a 32-bit count followed by the names. The count comes from the list, so
// the two agree here; cases that need a wrong count build the chunk by hand.
IffData Desc(const std::vector<std::string>& names) {
    IffData d;
    d.i32(static_cast<int32_t>(names.size())).raw(Strings(names));
    return d;
}

class TextFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        dir_.mkdir("iff");
        // This path is relative while the files are written below dir_, so the current directory
        // has to be dir_ for the loaders to find them. The trailing backslash belongs to the
        // value, as the expected message "iff\misctext.iff" shows.
        SetTextDirectory("iff\\");
        SetLanguage(0);
    }
    void TearDown() override {
        // Runs even when an ASSERT ended the test early, so tables loaded by one test do not reach
        // the next.
        FreeTextFiles();
        SetLanguage(0);
    }

    // A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
    // goes on.
    void WriteMisc(const IffWriter& w) { ASSERT_TRUE(w.save(dir_ / "iff/misctext.iff")); }
    void WriteRadio(const IffWriter& w) { ASSERT_TRUE(w.save(dir_ / "iff/radiotxt.iff")); }

    // Three languages; CALL with two call signs and WPNM with three names.
    void WriteStandardFiles() {
        // Ten characters longer than the 40 that LanguageName is expected to keep, so the load has
        // to cut it.
        const std::string longName(50, 'L');
        // The count in a table chunk is of entries, not strings. Each entry holds one string per
        // language of DESC, in that order: CALL says 2 and carries 2 * 3 = 6 strings.
        WriteMisc(IffWriter()
                      .chunk("DESC", Desc({"English", "Francais", longName}))
                      .chunk("CALL", IffData().i32(2).raw(Strings({"Alpha", "Alfa", "Alpha-de", "Bravo", "Brave",
                                                                   "Bravo-de"})))
                      .chunk("WPNM", IffData().i32(3).raw(Strings({"Gun", "Canon", "Kanone", "Rocket", "Roquette",
                                                                   "Rakete", "Missile", "Missile-fr", "Rakete-2"})))
                      .chunk("EMPT", IffData().i32(0))
                      .chunk("END ", std::string()));
        // The radio file brings its own DESC. In RDIO each entry is its three strings followed by
        // a 32-bit value, so 17 belongs to "Contact" and -4 to "Break left".
        WriteRadio(IffWriter()
                       .chunk("DESC", Desc({"English", "Francais", "Deutsch"}))
                       .chunk("RDIO", IffData()
                                          .i32(2)
                                          .raw(Strings({"Contact", "Contact-fr", "Kontakt"}))
                                          .i32(17)
                                          .raw(Strings({"Break left", "Degagez", "Links weg"}))
                                          .i32(-4))
                       .chunk("END ", std::string()));
    }

    // The caller owns the table and each string in it as separate blocks. The strings go first
    // because their pointers live in the table; with a count of 0 the table itself is still
    // released.
    static void FreeTable(char** table, int32_t count) {
        for (int32_t i = 0; i < count; ++i) FreeNamed(table[i], "test");
        FreeNamed(table, "test");
    }

    TempDir dir_;
};

TEST_F(TextFiles, DefaultDirectoryIsTheCampaignDefault) {
    SetTextDirectory("..\\data\\iff\\");
    EXPECT_STREQ(TextDirectory(), "..\\data\\iff\\");
}

TEST_F(TextFiles, LanguagesFromMiscText) {
    WriteStandardFiles();
    LoadMiscText();
    EXPECT_EQ(LanguageCount(), 3);
    EXPECT_STREQ(LanguageName(0), "English");
    EXPECT_STREQ(LanguageName(1), "Francais");
    EXPECT_EQ(std::string(LanguageName(2)), std::string(40, 'L'));
    // An index equal to the count gives an empty string, not null.
    EXPECT_STREQ(LanguageName(3), "");
    // Loading creates the slot table but fills none of it from a file with these chunks.
    ASSERT_NE(MiscTextStrings, nullptr);
    for (int i = 0; i < kMiscTextSlots; ++i) EXPECT_EQ(MiscTextStrings[i], nullptr);

    // The language is held to the languages the files have.
    SetLanguage(9);
    EXPECT_EQ(GetLanguage(), 2);
}

TEST_F(TextFiles, LanguageSetBeforeLoadingIsHeldToTheFile) {
    // With two languages the highest index is 1, so the 5 chosen before the load must read as 1
    // after it.
    WriteMisc(IffWriter().chunk("DESC", Desc({"English", "Francais"})).chunk("END ", std::string()));
    SetLanguage(5);
    LoadMiscText();
    EXPECT_EQ(GetLanguage(), 1);
}

TEST_F(TextFiles, RadioTextsInEachLanguage) {
    WriteStandardFiles();
    LoadMiscText();
    const char* expected[3][2] = {{"Contact", "Break left"}, {"Contact-fr", "Degagez"}, {"Kontakt", "Links weg"}};
    for (int32_t language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        // The variant is picked while loading, so a change of language shows only after another
        // load. The earlier texts are not freed in between; the count must still be 2 and not
        // grow.
        LoadRadioText();
        ASSERT_EQ(RadioTextCount, 2);
        EXPECT_STREQ(RadioTexts[0].text, expected[language][0]);
        EXPECT_EQ(RadioTexts[0].value, 17);
        EXPECT_STREQ(RadioTexts[1].text, expected[language][1]);
        EXPECT_EQ(RadioTexts[1].value, -4);
        // Call signs always come in the first language.
        ASSERT_EQ(CallSignCount, 2);
        EXPECT_STREQ(CallSigns[0], "Alpha");
        EXPECT_STREQ(CallSigns[1], "Bravo");
    }
}

TEST_F(TextFiles, TextChunksHoldTheFirstLanguage) {
    WriteStandardFiles();
    LoadMiscText();
    SetLanguage(2);
    // Starting from -1 shows that the count was really stored.
    int32_t count = -1;
    char** names = LoadTextChunk("WPNM", &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[0], "Gun");
    EXPECT_STREQ(names[1], "Rocket");
    EXPECT_STREQ(names[2], "Missile");
    FreeTable(names, count);

    // A chunk with no entries still yields a table that is not null and has to be freed.
    char** empty = LoadTextChunk("EMPT", &count);
    EXPECT_EQ(count, 0);
    EXPECT_NE(empty, nullptr);
    FreeTable(empty, 0);
}

// One row gives the contents of both files, the loader expected to stop, and the number and
// message it must stop with. An empty radio string means that no radio file is written for the
// row.
struct DamagedCase {
    const char* what;
    std::string misc;
    std::string radio;
    int call;   // 0 LoadMiscText, 1 LoadRadioText, 2 LoadTextChunk("WPNM")
    int number;
    const char* text;
};

TEST_F(TextFiles, MissingAndDamagedFilesStopWithTheirNumber) {
    const IffData goodDesc = Desc({"English", "Francais", "Deutsch"});
    const std::string end = IffWriter().chunk("END ", std::string()).image();
    const std::string goodMisc = IffWriter().chunk("DESC", goodDesc).chunk("CALL", IffData().i32(0)).image() + end;
    // Counts are tried far beyond the chunk's bytes, up to 0x7FFFFFFF, and below zero. In "RDIO
    // entry cut short" the three strings are complete but the 32-bit value after them is absent,
    // so the read runs past the chunk. The row without CALL stops in LoadRadioText, because the
    // call signs are read there.
    const DamagedCase cases[] = {
        {"misctext without DESC", IffWriter().chunk("CALL", IffData().i32(0)).image() + end, "", 0, 101, "DESC"},
        {"DESC with no language", IffWriter().chunk("DESC", IffData().i32(0)).image() + end, "", 0, 101,
         "DESC lists no language"},
        {"DESC count beyond its bytes", IffWriter().chunk("DESC", IffData().i32(1000000).str("a")).image() + end, "",
         0, 101, "DESC lists 1000000 entries"},
        {"DESC negative count", IffWriter().chunk("DESC", IffData().i32(-2)).image() + end, "", 0, 101,
         "DESC lists -2 entries"},
        {"DESC name without its end", IffWriter().chunk("DESC", IffData().i32(1).raw("abcd")).image() + end, "", 0,
         101, "String without its end"},
        {"radiotxt without DESC", goodMisc, IffWriter().chunk("RDIO", IffData().i32(0)).image() + end, 1, 101,
         "DESC"},
        {"radiotxt without RDIO", goodMisc, IffWriter().chunk("DESC", goodDesc).image() + end, 1, 101, "RDIO"},
        {"RDIO count beyond its bytes", goodMisc,
         IffWriter().chunk("DESC", goodDesc).chunk("RDIO", IffData().i32(0x7FFFFFFF).i32(0)).image() + end, 1, 101,
         "RDIO lists 2147483647 entries"},
        {"RDIO entry cut short", goodMisc,
         IffWriter()
                 .chunk("DESC", goodDesc)
                 .chunk("RDIO", IffData().i32(1).raw(Strings({"abc", "def", "ghi"})))
                 .image() +
             end,
         1, 101, "past the end of chunk RDIO"},
        {"misctext without CALL", IffWriter().chunk("DESC", goodDesc).image() + end,
         IffWriter().chunk("DESC", goodDesc).chunk("RDIO", IffData().i32(0)).image() + end, 1, 101, "CALL"},
        {"missing text chunk", goodMisc, "", 2, 101, "WPNM"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("iff/misctext.iff", c.misc);
        // A radio file from an earlier row may stay on disk. That does no harm, since each row
        // that calls LoadRadioText writes its own.
        if (!c.radio.empty()) dir_.write("iff/radiotxt.iff", c.radio);
        auto run = [&] {
            LoadMiscText();
            if (c.call == 1) LoadRadioText();
            if (c.call == 2) LoadTextChunk("WPNM");
        };
        EXPECT_FATAL(run(), c.number, c.text);
        // Run again to check that the message names the file as well. The backslashes are doubled
        // once for C++ and once for the regular expression.
        EXPECT_FATAL(run(), c.number, "iff\\\\(misctext|radiotxt)\\.iff");
    }
}

TEST_F(TextFiles, MissingFileIsFileNotFound) {
    // The block runs in a child process, so the exit and the capture do not touch this one.
    EXPECT_EXIT(
        {
            fatal_capture::Capture();
            LoadMiscText();
        },
        testing::ExitedWithCode(1), "File not found - iff\\\\misctext\\.iff");
    WriteStandardFiles();
    // The misc file stays, so LoadMiscText gets through and the radio file is the one reported.
    std::remove((dir_ / "iff/radiotxt.iff").c_str());
    EXPECT_EXIT(
        {
            fatal_capture::Capture();
            LoadMiscText();
            LoadRadioText();
        },
        testing::ExitedWithCode(1), "File not found - iff\\\\radiotxt\\.iff");
}

}  // namespace
