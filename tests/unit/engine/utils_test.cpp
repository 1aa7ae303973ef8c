/*
 * Pins down the small helpers behind the renderer's resource loading: path lists, eight-character
 * object names, power-of-two rounding, word arrays and chunk reads. Most tests run a table of
 * inputs through one helper and check the result along with its edge cases. The file-backed ones
 * first write their input through a TempDir or an IFF writer, then load it by bare name, so the
 * directory object must exist before the load.
 */
#include "engine/render/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/oa/iff/iff.h"
#include "engine/oa/iff/writers.h"
#include "tests/support/tempdir.h"

namespace {

// A line counts only once its newline is seen, so "a\nb" yields just "a" and "only" yields
// nothing. Blank lines are dropped, but a carriage return stays part of the line.
TEST(LineList, LoadsNonEmptyTerminatedLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb\n", {"a", "b"}},
        {"a\nb", {"a"}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"\n\n\\chopper\\obj\n", {"\\chopper\\obj"}},
        {"", {}},
        {"only", {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("paths.txt", c.text);
        LineList list;
        // The name differs in case from the file written, so the lookup must ignore case.
        ASSERT_EQ(list.Load("PATHS.TXT"), 1);
        ASSERT_EQ(list.count, static_cast<int32_t>(c.lines.size())) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(list.GetLine(static_cast<int32_t>(i)), c.lines[i]);
        EXPECT_EQ(list.GetLine(list.count), nullptr);
        EXPECT_EQ(list.GetLine(-1), nullptr);
    }
}

TEST(LineList, MissingFileAndMakeString) {
    TempDir dir;
    LineList list;
    EXPECT_EQ(list.Load("nothere.txt"), 0);
    EXPECT_EQ(list.count, 0);
    dir.write("p.txt", "c:\\art\\\nd:\\\n");
    ASSERT_EQ(list.Load("p.txt"), 1);
    struct Case {
        int32_t n;
        const char *a, *b, *expect;
    } cases[] = {{1, "x", ".iff", "d:\\x.iff"}, {0, nullptr, "b", "c:\\art\\b"}, {5, "x", ".iff", "x.iff"},
                 {5, nullptr, nullptr, ""}};
    for (const Case& c : cases) {
        // Joins line n, a and b. An index out of range or a null part adds nothing, so n = 5 with
        // "x" and ".iff" gives "x.iff". The caller frees the result.
        char* s = list.MakeString(c.n, c.a, c.b);
        EXPECT_STREQ(s, c.expect);
        std::free(s);
    }
}

TEST(ObjectID, NormaliseAssignCopyAndCompare) {
    struct Case {
        const char* source;
        const char* expect;
    } cases[] = {{"SKY", "SKY     "},         {"ABCDEFGH", "ABCDEFGH"}, {"ABCDEFGHIJ", "ABCDEFGH"},
                 {"A\x01" "BCDEFG", "A       "}, {"", "        "},         {nullptr, "        "}};
    for (const Case& c : cases) {
        ObjectID id(c.source);
        EXPECT_STREQ(id.id, c.expect);
        EXPECT_EQ(id.id[8], 0);
    }
    // The zero at index 3 ends the name: the bytes after it become spaces and 'Q' at index 8
    // becomes the terminator, so the buffer needs nine bytes.
    char buf[9] = {'T', 'S', '_', 0, 'x', 'y', 'z', 'w', 'Q'};
    ObjectID::Normalise(buf);
    EXPECT_STREQ(buf, "TS_     ");

    char dst[8];
    EXPECT_EQ(ObjectID::CopyName(dst, "AB"), dst);
    // CopyName pads with zeros, not spaces, and leaves no terminator after eight characters, hence
    // the explicit length.
    EXPECT_EQ(std::string(dst, 8), std::string("AB\0\0\0\0\0\0", 8));
    ObjectID::CopyName(dst, nullptr);
    EXPECT_EQ(std::string(dst, 8), std::string(8, '\0'));
    ObjectID::CopyName(dst, "0123456789");
    EXPECT_EQ(std::string(dst, 8), "01234567");

    EXPECT_EQ(ObjectID::Equal("SKY     ", ObjectID("SKY").id), 1);
    EXPECT_EQ(ObjectID::Equal("SKY     ", "SKY    1"), 0);
}

TEST(Log2Ceil, NextPowerOfTwo) {
    struct Case {
        uint32_t v;
        uint32_t result;
        int32_t shift;
    } cases[] = {{64, 0, 6}, {65, 128, 7}, {1, 0, 0}, {3, 4, 2}, {0, 0, 0}, {0x80000000u, 0, 31}, {0x80000001u, 0, 32}};
    for (const Case& c : cases) {
        // A start value no case expects proves that shift is written even when the result is 0.
        int32_t shift = -9;
        EXPECT_EQ(Log2Ceil(&shift, c.v), c.result) << c.v;
        EXPECT_EQ(shift, c.shift) << c.v;
    }
}

TEST(WordArray, EnabledOnlyWithData) {
    WordArray a;
    EXPECT_EQ(a.element_size, 4);
    EXPECT_EQ(a.SetEnabled(0), 1);
    EXPECT_EQ(a.SetEnabled(1), 0);
    EXPECT_EQ(a.enabled, 0);
    int word = 0;
    a.data = &word;
    EXPECT_EQ(a.SetEnabled(1), 1);
    EXPECT_EQ(a.enabled, 1);
}

TEST(ChunkBuffer, ReadsTheWholeChunkAndKeepsTheFloorLog) {
    TempDir dir;
    EngineIffWriter w;
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    w.Chunk("DATA", data);
    ASSERT_TRUE(w.WriteFile("c.iff"));
    IFFFile f;
    ASSERT_EQ(f.Open("c.iff", BaseFile::READ, 1), 1);
    ASSERT_EQ(f.FindChunk("DATA", 0), 1);
    ChunkBuffer b;
    b.Read(f);
    EXPECT_EQ(b.size, 100u);
    // Rounds down: 64 <= 100 < 128 gives 6, where Log2Ceil would give 7.
    EXPECT_EQ(b.shift, 6);
    EXPECT_EQ(std::vector<uint8_t>(b.buffer, b.buffer + b.size), data);
}

}  // namespace
