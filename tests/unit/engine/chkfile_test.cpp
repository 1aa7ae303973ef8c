/*
 * Checks that bytes can be inserted into and cut out of the middle of an open file, and that a
 * failed step ends the program with the right message. Each gap case writes a patterned file,
 * opens it at a position, makes one call there and compares the whole file with a string joined
 * from substr pieces. A replaceable allocator, steered by a global limit, forces small buffers or
 * none. The error cases run in child processes, since the tested call exits.
 */
#include "engine/chkfile/chkfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/tempdir.h"

namespace {

// The odd factor 131 makes the 256 bytes of a block all differ, and i >> 8 raises each block by
// one over the block before, so misplaced bytes show. With seed 1, byte 0 is 7 and byte 256 is 8.
std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return s;
}

// Mode r+b keeps the contents, where w+b would empty the file. The caller closes the stream.
FILE* OpenAt(const TempDir& dir, const std::string& name, long pos) {
    FILE* f = std::fopen((dir / name).c_str(), "r+b");
    if (f) std::fseek(f, pos, SEEK_SET);
    return f;
}

// Set before the tested call, because the allocator receives only a size and has no other way to
// learn its limit.
size_t small_limit = 0;
// With a limit of 1024, a request for 1024 bytes can succeed, while one for 1025 gets null as from
// a full heap.
void* LimitedAlloc(size_t size) { return size <= small_limit ? std::malloc(size) : nullptr; }

class GapTest : public ::testing::Test {
protected:
    // The allocator setting outlasts a test, so it is reset here even when an ASSERT leaves the
    // body early.
    void TearDown() override { SetGapBufferAllocator(nullptr); }
    TempDir dir;
};

TEST_F(GapTest, InsertMovesTheTailAndWritesTheData) {
    struct Case {
        size_t length, pos, n;
        bool withData;
        size_t bufferLimit;  // 0: the normal buffer
    } cases[] = {
        {1000, 10, 4, true, 0},            // the plain case
        {1000, 1000, 8, true, 0},          // at the end: nothing moves
        {1000, 0, 3, true, 0},             // at the start
        {262144 + 50, 50, 7, true, 0},     // tail an exact multiple of the buffer
        {300001, 17, 12, true, 0},         // several blocks and a remainder
        {5000, 123, 9, true, 1024},        // a short heap gives a small buffer
        {5000, 123, 9, false, 600},        // without data the gap keeps its old bytes
        {40, 40, 5, false, 0},             // without data at the end the file still grows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << "/" << c.pos << "/" << c.n);
        std::string before = Pattern(c.length, 1);
        dir.write("f.bin", before);
        small_limit = c.bufferLimit;
        SetGapBufferAllocator(c.bufferLimit ? LimitedAlloc : nullptr);
        std::string data = Pattern(c.n, 9);
        FILE* f = OpenAt(dir, "f.bin", static_cast<long>(c.pos));
        ASSERT_TRUE(f);
        FileInsertGap(c.withData ? data.data() : nullptr, static_cast<uint32_t>(c.n), f);
        if (c.withData) {
            EXPECT_EQ(std::ftell(f), static_cast<long>(c.pos + c.n));
        }
        // Closing flushes the stream, so the read below sees the finished file.
        std::fclose(f);
        // Without data the old bytes appear twice: for 5000/123/9, bytes 123 to 131 stay in the
        // gap and follow again from 132. A new case without data needs pos at the end or at least
        // n bytes after it, or this string comes out short.
        std::string expect = before.substr(0, c.pos);
        if (c.withData)
            expect += data;
        else if (c.pos < c.length)
            expect += before.substr(c.pos, c.n);
        else
            expect += std::string(c.n, '\0');
        expect += before.substr(c.pos);
        EXPECT_EQ(dir.read("f.bin"), expect);
    }
}

TEST_F(GapTest, RemoveMovesTheTailDownAndShortensTheFile) {
    struct Case {
        // Keep pos + n within length, since substr below throws past the end. The fourth case
        // leaves 262144 + 112 - 100 - 12 = 262144 bytes to move.
        size_t length, pos, n, bufferLimit;
    } cases[] = {
        {1000, 100, 12, 0},
        {1000, 0, 1000, 0},
        {262144 + 100, 100, 0, 0},
        {131072 * 2 + 112, 100, 12, 0},   // tail an exact multiple of the buffer
        {7000, 3, 500, 512},
        {1000, 990, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << "/" << c.pos << "/" << c.n);
        std::string before = Pattern(c.length, 2);
        dir.write("f.bin", before);
        small_limit = c.bufferLimit;
        SetGapBufferAllocator(c.bufferLimit ? LimitedAlloc : nullptr);
        FILE* f = OpenAt(dir, "f.bin", static_cast<long>(c.pos));
        ASSERT_TRUE(f);
        FileRemoveGap(static_cast<uint32_t>(c.n), f);
        std::fclose(f);
        EXPECT_EQ(dir.read("f.bin"), before.substr(0, c.pos) + before.substr(c.pos + c.n));
    }
}

TEST_F(GapTest, RemovingMoreThanFollowsKeepsTheBytesInFront) {
    std::string before = Pattern(100, 3);
    dir.write("f.bin", before);
    FILE* f = OpenAt(dir, "f.bin", 95);
    // Only 5 bytes follow position 95, so the file must end at 95, not at 100 - 10 = 90.
    FileRemoveGap(10, f);
    std::fclose(f);
    EXPECT_EQ(dir.read("f.bin"), before.substr(0, 95));
}

using GapDeathTest = GapTest;

TEST_F(GapDeathTest, ChkFileErrorLines) {
    SetLastOpenedFile("data\\main.mdf");
    struct Case {
        uint8_t code;
        const char* line;
    } cases[] = {{0, ""},
                 {1, "Out of memory\n"},
                 {2, "Couldn't open file\n"},
                 {3, "Error reading file\n"},
                 {4, "Error writing file\n"},
                 {5, "Error seeking in file\n"},
                 {9, "Undefined error type\n"}};
    for (const Case& c : cases) {
        // A file not opened or not read is told with what is wrong with it.
        const char* why = c.code == 2 || c.code == 3 ? " \\(missing\\)" : "";
        // Both ends are anchored because gtest otherwise accepts a match anywhere in the error
        // output.
        std::string expect = std::string("^\nCHKFILE ERROR -- ") + c.line + "Last opened file: data\\\\main.mdf" + why + "\n$";
        EXPECT_EXIT(ChkFileError(c.code), ::testing::ExitedWithCode(1), expect) << int(c.code);
    }
}

// A file that is there but could not be opened or read is told by what is
// wrong with it, in the screen's short words, not as missing.
TEST_F(GapDeathTest, ChkFileErrorTellsWhatIsWrongWithAFileThatIsThere) {
    dir.write("data/empty.mdf", "");
    dir.write("data/short.mdf", "12345");
    // Writing x beneath it makes folder.mdf itself a directory.
    dir.write("data/folder.mdf/x", "x");
    struct Case {
        const char* file;   // as the data names it
        uint8_t code;
        const char* why;    // a regular expression
    } cases[] = {
        {"data\\empty.mdf", 2, " \\(empty\\)"},
        {"data\\short.mdf", 3, " \\(5 bytes, damaged or cut short\\)"},
        {"data\\folder.mdf", 2, " \\(a folder\\)"},
        {"data\\short.mdf", 4, ""},   // a write's trouble is not the file's
    };
    for (const Case& c : cases) {
        SetLastOpenedFile(c.file);
        std::string name = c.file;
        std::string quoted;
        // Escapes just the backslash and the dot for the regular expression, so a new file name
        // must hold no other special characters.
        for (char ch : name) quoted += ch == '\\' ? std::string("\\\\") : ch == '.' ? std::string("\\.") : std::string(1, ch);
        // The end anchor lets the empty reason of code 4 prove that nothing follows the name.
        const std::string expect = "Last opened file: " + quoted + c.why + "\n$";
        EXPECT_EXIT(ChkFileError(c.code), ::testing::ExitedWithCode(1), expect) << c.file << " " << int(c.code);
    }
}

TEST_F(GapDeathTest, FailedStepsEndThroughChkFileError) {
    SetLastOpenedFile("f.bin");
    dir.write("f.bin", Pattern(5000, 4));
    EXPECT_EXIT(
        {
            FILE* f = std::fopen((dir / "f.bin").c_str(), "rb");
            std::fseek(f, 10, SEEK_SET);
            FileInsertGap("abcd", 4, f);
        },
        ::testing::ExitedWithCode(1), "Error writing file\nLast opened file: f.bin");
    EXPECT_EXIT(
        {
            FILE* f = std::fopen((dir / "f.bin").c_str(), "rb");
            std::fseek(f, 10, SEEK_SET);
            FileRemoveGap(4, f);
        },
        ::testing::ExitedWithCode(1), "Error writing file");
    // The limit is set inside the child, so the parent's allocator stays as it was.
    EXPECT_EXIT(
        {
            small_limit = 256;
            SetGapBufferAllocator(LimitedAlloc);
            FILE* f = OpenAt(dir, "f.bin", 10);
            FileInsertGap("abcd", 4, f);
        },
        ::testing::ExitedWithCode(1), "Out of memory");
    // The children share the file on disk, so this shows that none of the three failures changed
    // it.
    EXPECT_EQ(dir.read("f.bin"), Pattern(5000, 4));
}

}  // namespace
