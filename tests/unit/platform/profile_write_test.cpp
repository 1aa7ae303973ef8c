/*
 * Checks that the text ProfileFileText builds from sections and entries comes back unchanged
 * through the profile readers. The round-trip tests build the text in memory, write it as t.ini in
 * a TempDir and query it by that bare name. Other tests pin the exact bytes, let
 * WritePrivateProfileString edit a generated file, and feed in input that has to be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/profile_write.h"
#include "tests/support/tempdir.h"

namespace {

// The default "<missing>" tells an absent key from one whose value is empty. The buffer has to
// hold the longest value tested, kProfileLineMax - 2 characters and a terminator, or that entry
// would compare unequal.
std::string Read(const char* section, const char* key, const char* file = "t.ini") {
    char buffer[600];
    GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer, file);
    return buffer;
}

TEST(ProfileFileText, EveryEntryReadsBackInItsSection) {
    TempDir dir;
    const std::string longValue(kProfileLineMax - 2, 'v');   // "K=" and the value fill the line
    const std::vector<ProfileSection> file = {
        {"Init", {{"Language", "2"}, {"KNM", "Run KN~Lancez KN~KN starten"}, {"Empty", ""}}},
        // The same key in the next section must not be found from the first.
        {"Path", {{"Campaign", "..\\data\\iff"}, {"Language", "7"}}},
        {"Splash", {{"PIC320N00P1", ""}, {"Count1", "1"}}},
        {"Long", {{"K", longValue}}},
        {"Empty section", {}},
        {"Last", {{"Value", "12abc"}}},
    };
    std::string text, error;
    ASSERT_TRUE(ProfileFileText(file, &text, &error)) << error;
    dir.write("t.ini", text);
    for (const ProfileSection& s : file)
        for (const ProfileEntry& e : s.entries) {
            SCOPED_TRACE(s.name + " " + e.key);
            EXPECT_EQ(Read(s.name.c_str(), e.key.c_str()), e.value);
        }
    // Language stands in two sections, so 2 and 7 show that the section is honoured. The number
    // ends at the first non-digit, which makes "12abc" 12.
    EXPECT_EQ(GetPrivateProfileInt("Init", "Language", 99, "t.ini"), 2);
    EXPECT_EQ(GetPrivateProfileInt("Path", "Language", 99, "t.ini"), 7);
    EXPECT_EQ(GetPrivateProfileInt("Last", "Value", 99, "t.ini"), 12);
    // An empty value gives the integer reader's default.
    EXPECT_EQ(GetPrivateProfileInt("Init", "Empty", 99, "t.ini"), 99);
    // Sections end at their empty line: a key of a later section is not found.
    EXPECT_EQ(Read("Init", "Campaign"), "<missing>");
    // The key Value does exist in the section right after this empty one, so a reader that ran on
    // would return "12abc".
    EXPECT_EQ(Read("Empty section", "Value"), "<missing>");
}

TEST(ProfileFileText, DosLineEndsAndAnEmptyLineAfterEachSection) {
    std::string text, error;
    ASSERT_TRUE(ProfileFileText({{"A", {{"x", "1"}}}, {"B", {}}}, &text, &error)) << error;
    // A section without entries still gets its header and its closing empty line.
    EXPECT_EQ(text, "[A]\r\nx=1\r\n\r\n[B]\r\n\r\n");
}

TEST(ProfileFileText, TheProgramsWriterKeepsTheFileReadable) {
    TempDir dir;
    std::string text, error;
    ASSERT_TRUE(ProfileFileText({{"SOUND", {{"SpeechOn", "1"}}}, {"CHEATS", {{"Landings", "0"}}}}, &text, &error));
    dir.write("t.ini", text);
    // The new key has to land before the empty line that ends SOUND, or the reads below would miss
    // it. Its name ends in SpeechOn, so they also show that keys are matched whole.
    ASSERT_EQ(WritePrivateProfileString("SOUND", "TextSpeechOn", "1", "t.ini"), 1);
    ASSERT_EQ(WritePrivateProfileString("CHEATS", "Landings", "2", "t.ini"), 1);
    EXPECT_EQ(Read("SOUND", "SpeechOn"), "1");
    EXPECT_EQ(Read("SOUND", "TextSpeechOn"), "1");
    EXPECT_EQ(GetPrivateProfileInt("CHEATS", "Landings", 9, "t.ini"), 2);
}

struct RefusedCase {
    const char* what;
    std::vector<ProfileSection> file;
};

TEST(ProfileFileText, RefusesWhatTheReaderCannotGiveBack) {
    // With "K=" in front this line is two characters over the longest one accepted above.
    const std::string tooLong(kProfileLineMax, 'x');
    const RefusedCase cases[] = {
        {"empty section name", {{"", {}}}},
        {"section given twice", {{"A", {}}, {"A", {}}}},
        {"line end in a section name", {{"A\nB", {}}}},
        {"empty key", {{"A", {{"", "1"}}}}},
        {"blank in a key", {{"A", {{"Key name", "1"}}}}},
        {"= in a key", {{"A", {{"K=", "1"}}}}},
        {"key given twice", {{"A", {{"K", "1"}, {"K", "2"}}}}},
        {"= in a value", {{"A", {{"K", "a=b"}}}}},
        {"line end in a value", {{"A", {{"K", "a\r\nb"}}}}},
        {"Ctrl-Z in a value", {{"A", {{"K", "a\x1A"}}}}},
        {"over-long line", {{"A", {{"K", tooLong}}}}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The preset text shows that a refusal leaves the output alone and reports through error.
        std::string text = "unchanged", error;
        EXPECT_FALSE(ProfileFileText(c.file, &text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(text, "unchanged");
    }
}

}  // namespace
