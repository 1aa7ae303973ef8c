/*
 * Checks a text page of character and attribute byte pairs that is written to the file named by
 * KN_MONO. Each test changes the variable first and then calls Reset, so that Present answers for
 * the new value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/mono.h"
#include "tests/support/tempdir.h"

namespace {

class MonoSink : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("KN_MONO");
        host::mono::Reset();
    }
    TempDir dir_;
};

TEST_F(MonoSink, AbsentWithoutTheVariable) {
    unsetenv("KN_MONO");
    host::mono::Reset();
    EXPECT_FALSE(host::mono::Present());
    // A variable that is set but empty counts as absent too.
    setenv("KN_MONO", "", 1);
    host::mono::Reset();
    EXPECT_FALSE(host::mono::Present());
}

TEST_F(MonoSink, RefreshWritesThePageAsText) {
    setenv("KN_MONO", (dir_ / "mono.txt").c_str(), 1);
    host::mono::Reset();
    ASSERT_TRUE(host::mono::Present());
    uint8_t* page = host::mono::Page();
    for (size_t i = 0; i < host::mono::kPageSize; ++i) EXPECT_EQ(page[i], 0);

    const char* top = "Hi\tthere";
    for (size_t i = 0; i < std::strlen(top); ++i) {
        page[2 * i] = static_cast<uint8_t>(top[i]);
        page[2 * i + 1] = 0x07;
    }
    page[(24 * 80 + 79) * 2] = 'Z';          // the very last cell
    page[(2 * 80 + 3) * 2 + 1] = 0x70;       // an attribute alone shows nothing
    host::mono::Refresh();
    // The tab comes out as a space and blanks after a row's last character are dropped, so rows 1
    // to 23 are bare newlines, while row 24 keeps its 79 leading spaces.
    EXPECT_EQ(dir_.read("mono.txt"), "Hi there\n" + std::string(23, '\n') + std::string(79, ' ') + "Z\n");

    // Each refresh replaces the file.
    std::memset(page, 0, host::mono::kPageSize);
    host::mono::Refresh();
    EXPECT_EQ(dir_.read("mono.txt"), std::string(25, '\n'));
}

}  // namespace
