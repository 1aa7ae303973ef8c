/*
 * Checks the builder of error.iff from both ends. Valid entries are turned into a file image,
 * written to disk and read back through real fatal stops in child processes, while the image's
 * closing bytes are compared directly. Lists that break the format's rules must be refused with a
 * reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errorfile.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

// Variants are split by "~" and picked by language index from 0, so language 1 on entry 50 gives
// "Fichier absent". Number 1000 has to close the list.
const std::vector<ErrorFileEntry> kEntries = {
    {0, "Memory short~Memoire courte~Speicher knapp"},
    {50, "File missing~Fichier absent~Datei fehlt"},
    {99, "Internal~Interne~Intern"},
    {1000, "End~Fin~Ende"},
};

// A failed ASSERT here returns from this helper only; the calling test carries on.
void WriteFile() {
    std::string image, error;
    ASSERT_TRUE(ErrorFileImage(kEntries, &image, &error)) << error;
    std::FILE* f = std::fopen("error.iff", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
}

struct StopCase {
    int32_t number;
    int32_t language;
    const char* detail;
    // A regular expression matched against stderr, hence the escaped dots.
    const char* shown;
};

TEST(ErrorFileWrite, FatalStopsShowTheWrittenMessages) {
    TempDir dir;
    WriteFile();
    const StopCase cases[] = {
        {0, 0, nullptr, "Memory short\\.\n"},
        {0, 2, nullptr, "Speicher knapp\\.\n"},
        {50, 1, "zq.ini", "Fichier absent - zq\\.ini\\.\n"},
        {99, 0, nullptr, "Internal\\.\n"},
        // Every number from 100 on shows entry 99.
        {301, 2, nullptr, "Intern\\.\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.number);
        // The stop exits the process, so it runs in a child; the language set there does not leak
        // into the next case.
        EXPECT_EXIT(
            {
                fatal_capture::Capture();
                SetLanguage(c.language);
                FatalError(c.number, c.detail, nullptr);
            },
            ::testing::ExitedWithCode(1), c.shown);
    }
}

TEST(ErrorFileWrite, EndsWithAnEndChunk) {
    std::string image, error;
    ASSERT_TRUE(ErrorFileImage(kEntries, &image, &error));
    // Keeps size() - 8 below from wrapping round on a short image.
    ASSERT_GE(image.size(), 8u);
    // The explicit length keeps the zero bytes. The big-endian size 8 counts the header itself, so
    // the chunk is empty.
    EXPECT_EQ(image.substr(image.size() - 8), std::string("END \0\0\0\x08", 8));
}

struct RefusedCase {
    const char* what;
    std::vector<ErrorFileEntry> entries;
};

TEST(ErrorFileWrite, RefusesEntriesTheReaderWouldNeverShow) {
    // One character over the limit, placed as a second variant below to show that each variant is
    // measured.
    const std::string longVariant(kErrorTextVariantMax + 1, 'x');
    const RefusedCase cases[] = {
        {"no entry 1000", {{0, "a"}}},
        {"empty list", {}},
        {"entry after 1000", {{1000, "end"}, {0, "a"}}},
        {"number above 99", {{101, "a"}, {1000, "end"}}},
        {"negative number", {{-1, "a"}, {1000, "end"}}},
        {"number given twice", {{1, "a"}, {1, "b"}, {1000, "end"}}},
        {"NUL in a text", {{1, std::string("a\0b", 3)}, {1000, "end"}}},
        {"variant too long", {{1, "short~" + longVariant}, {1000, "end"}}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image, error;
        EXPECT_FALSE(ErrorFileImage(c.entries, &image, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
