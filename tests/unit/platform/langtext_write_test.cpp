/*
 * Checks the writer of the text files against their reader. Images from MiscTextImage and
 * RadioTextImage are saved to a temporary directory and loaded again with LoadMiscText,
 * LoadRadioText and LoadTextChunk, which must return the strings and values put in. A second test
 * feeds both writers input they must refuse with a false result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/langtext_write.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

// The literal is split because 'a' is a hex digit: in one piece the escape would go on past \x87
// and swallow it.
const std::vector<std::string> kLanguages = {"English", "Fran\x87" "ais", "Deutsch"};

class TextFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        // Save puts the files straight into dir_, so the text directory is the current one.
        SetTextDirectory(".\\");
        SetLanguage(0);
    }
    void TearDown() override {
        FreeTextFiles();
        SetLanguage(0);
    }
    void Save(const char* name, const std::string& image) { dir_.write(name, image); }

    TempDir dir_;
};

TEST_F(TextFileWrite, TablesAndRadioTextsReadBack) {
    // Each entry lists its strings in the order of kLanguages, one for each.
    const std::vector<TextTable> tables = {
        {"CALL", {{"Hawk", "Faucon", "Falke"}, {"Anvil", "Enclume", "Amboss"}}},
        {"EMPT", {}},
        // The last table is found by name: the writer's closing chunk makes that possible.
        {"ZOOM", {{"WIDE", "LARGE", "WEIT"}}},
    };
    const std::vector<RadioTextEntry> radio = {
        {{"Roger.", "Bien re\x87u.", "Verstanden."}, 1},
        {{"Inbound.", "En approche.", "Im Anflug."}, -3},
    };
    std::string misc, rdio, error;
    ASSERT_TRUE(MiscTextImage(kLanguages, tables, &misc, &error)) << error;
    ASSERT_TRUE(RadioTextImage(kLanguages, radio, &rdio, &error)) << error;
    Save("misctext.iff", misc);
    Save("radiotxt.iff", rdio);

    LoadMiscText();
    ASSERT_EQ(LanguageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(LanguageName(i), kLanguages[i]);
    for (int32_t language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        LoadRadioText();
        ASSERT_EQ(RadioTextCount, 2);
        // The loaded text must be the string at the index of the current language, while the value
        // is the same in each language.
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(RadioTexts[i].text, radio[i].texts[language]);
            EXPECT_EQ(RadioTexts[i].value, radio[i].value);
        }
        ASSERT_EQ(CallSignCount, 2);
        EXPECT_STREQ(CallSigns[0], "Hawk");
        EXPECT_STREQ(CallSigns[1], "Anvil");
    }
    for (const TextTable& t : tables) {
        SCOPED_TRACE(t.chunk);
        int32_t count = -1;
        // The language is still 2 from the loop above, yet the table must hold entries[i][0], the
        // first language.
        char** strings = LoadTextChunk(t.chunk.c_str(), &count);
        ASSERT_EQ(count, static_cast<int32_t>(t.entries.size()));
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(strings[i], t.entries[i][0]);
            FreeNamed(strings[i], "test");
        }
        FreeNamed(strings, "test");
    }
}

TEST_F(TextFileWrite, RefusesWhatTheReaderCannotTake) {
    const std::string longName(kLanguageNameMax + 1, 'n');
    // The limits differ by one: a string of exactly kIffStringMax characters is already refused,
    // while the name above is one character over its maximum.
    const std::string longString(kIffStringMax, 's');
    struct Case {
        const char* what;
        std::vector<std::string> languages;
        std::vector<TextTable> tables;
        std::vector<RadioTextEntry> radio;
    };
    // Both writers must refuse each row, so a fault in an entry appears in the tables and in the
    // radio texts alike. The first two rows need no entries, as the language list alone is at
    // fault. The explicit length 3 keeps the NUL inside the string; without it the string would
    // end after "b".
    const Case cases[] = {
        {"no language", {}, {}, {}},
        {"language name too long", {longName}, {}, {}},
        {"entry short of a language", kLanguages, {{"CALL", {{"a", "b"}}}}, {{{"a", "b"}, 0}}},
        {"entry with a language too many", kLanguages, {{"CALL", {{"a", "b", "c", "d"}}}},
         {{{"a", "b", "c", "d"}, 0}}},
        {"string too long for the reader", kLanguages, {{"CALL", {{"a", "b", longString}}}},
         {{{"a", "b", longString}, 0}}},
        {"NUL in a string", kLanguages, {{"CALL", {{"a", std::string("b\0c", 3), "d"}}}},
         {{{"a", std::string("b\0c", 3), "d"}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image, error;
        EXPECT_FALSE(MiscTextImage(c.languages, c.tables, &image, &error));
        EXPECT_FALSE(RadioTextImage(c.languages, c.radio, &image, &error));
        EXPECT_FALSE(error.empty());
    }
    // DESC and "END " are chunks the file uses for itself, and the last two names are not four
    // characters long.
    const char* badNames[] = {"DESC", "END ", "NULL", "ABC", "ABCDE"};
    for (const char* name : badNames) {
        SCOPED_TRACE(name);
        std::string image, error;
        EXPECT_FALSE(MiscTextImage(kLanguages, {{name, {}}}, &image, &error));
    }
    std::string image, error;
    // Tables are looked up by chunk name, so a name may appear once only, even when both tables
    // are empty.
    EXPECT_FALSE(MiscTextImage(kLanguages, {{"CALL", {}}, {"CALL", {}}}, &image, &error));
}

}  // namespace
