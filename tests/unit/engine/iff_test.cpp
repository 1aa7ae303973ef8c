/*
 * Checks the reading of nested IFF chunks, the file windows beneath it and the writer that builds
 * the test images. A reader stands at one level, the top of the file or an entered FORM; searches
 * stay on that level, and LeaveForm goes back out behind the FORM. A window is a byte range of a
 * stream or of another window, with its own position and size. Most tests walk the small world
 * image written by SetUp, whose offsets they rely on. Damage and misuse go through the global
 * error reporter, which ends the program unless its flags say otherwise.
 */
#include "engine/oa/iff/iff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/errors.h"
#include "engine/render/utils.h"
#include "tests/support/tempdir.h"

namespace {

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// FORM WRLD { PALT(5) LITE(5) FORM EMPT {} FORM SUBF { VBUF } VBUF } XTRA
std::vector<uint8_t> WorldImage() {
    // Tests count on these offsets: PALT at 12, LITE at 26, EMPT at 40, SUBF at 52, the outer VBUF
    // at 76 and XTRA at 88, 98 bytes in all. A change to the chunks here moves the numbers in the
    // tests below.
    EngineIffWriter w;
    w.BeginForm("WRLD");
    const uint8_t palt[] = {1, 2, 3, 4, 5};
    w.Chunk("PALT", palt, sizeof palt);
    w.Chunk("LITE", ChunkData().U32(0x11223344).U8(7));
    w.BeginForm("EMPT");
    w.EndForm();
    w.BeginForm("SUBF");
    w.Chunk("VBUF", ChunkData().U32(42));
    w.EndForm();
    w.Chunk("VBUF", ChunkData().U32(99));
    w.EndForm();
    w.Chunk("XTRA", ChunkData().U16(0xBEEF));
    return w.Bytes();
}

class IffTest : public ::testing::Test {
protected:
    void SetUp() override {
        error_reporter = ErrorReporter();
        ASSERT_TRUE(WriteWholeFile("world.iff", WorldImage()));
    }
    void TearDown() override { error_reporter = ErrorReporter(); }
    TempDir dir;
};

TEST_F(IffTest, WriterLayout) {
    EngineIffWriter w;
    w.BeginForm("TYPE");
    w.Chunk("ABCD", "hello", 5);
    w.EndForm();
    // Sizes are stored high byte first. The FORM's 0x12 is 18: 4 for the type, 8 for the chunk
    // header, 5 for the data and 1 for the pad byte, which the chunk's own size of 5 leaves out.
    const char expect[] = "FORM\0\0\0\x12TYPEABCD\0\0\0\x05hello\0";
    EXPECT_EQ(Str(w.Bytes()), std::string(expect, sizeof expect - 1));
}

TEST_F(IffTest, OddChunkIsPaddedAndTypedReadsAreLittleEndian) {
    IFFFile f;
    // The file on disk is named in lower case, so the open must not depend on case.
    ASSERT_EQ(f.OpenForm("WORLD.IFF", "WRLD"), 1);
    EXPECT_STREQ(f.Name(), "WORLD.IFF");
    ASSERT_EQ(f.FindChunk("PALT", 0), 1);
    EXPECT_EQ(f.ChunkStart(), 12);
    EXPECT_EQ(f.ChunkSize(), 5u);
    // The data follows the 8-byte header at 12. Its 5 bytes and the pad byte put the next chunk at
    // 20 + 5 + 1 = 26.
    EXPECT_EQ(f.Position(), 20);
    // With 1 the search goes on from the current chunk; with 0 it starts again at the beginning of
    // the level.
    ASSERT_EQ(f.FindChunk("LITE", 1), 1);
    EXPECT_EQ(f.ChunkStart(), 26);
    EXPECT_EQ(f.ReadU32(), 0x11223344u);
    EXPECT_EQ(f.ReadU8(), 7);
}

TEST_F(IffTest, SearchesStayInsideTheirLevel) {
    IFFFile f;
    ASSERT_EQ(f.OpenForm("world.iff", "WRLD"), 1);
    // The VBUF directly in WRLD, not the one inside SUBF.
    ASSERT_EQ(f.FindChunk("VBUF", 0), 1);
    // The value tells the two VBUF chunks apart: 99 lies directly in WRLD, 42 inside SUBF, which
    // the search steps over as a whole.
    EXPECT_EQ(f.ReadU32(), 99u);
    EXPECT_EQ(f.FindChunk("XTRA", 0), 0);  // behind the FORM's end
    EXPECT_EQ(f.FindChunk("SUBF", 0), 0);  // a FORM type is no chunk ID
    f.LeaveForm();
    EXPECT_EQ(f.InnermostForm(), nullptr);
    ASSERT_EQ(f.FindChunk("XTRA", 1), 1);
    EXPECT_EQ(f.ReadU16(), 0xBEEF);
    // At the top level the continue flag starts over.
    ASSERT_EQ(f.FindChunk("XTRA", 1), 1);
}

TEST_F(IffTest, FailedSearchRestoresTheReader) {
    IFFFile f;
    ASSERT_EQ(f.OpenForm("world.iff", "WRLD"), 1);
    ASSERT_EQ(f.FindForm("EMPT", 0), 1);
    // EMPT holds no chunks, so the search has to fail, and position, chunk start and FORM state
    // must all be as before for the caller to carry on.
    int64_t pos = f.Position();
    int64_t start = f.ChunkStart();
    EXPECT_EQ(f.FindChunk("VBUF", 0), 0);
    EXPECT_EQ(f.Position(), pos);
    EXPECT_EQ(f.ChunkStart(), start);
    EXPECT_TRUE(f.IsForm());
    f.LeaveForm();
    // Leaving puts the reader behind the FORM; a continued search goes on there.
    ASSERT_EQ(f.FindForm("SUBF", 1), 1);
    ASSERT_EQ(f.FindChunk("VBUF", 0), 1);
    EXPECT_EQ(f.ReadU32(), 42u);
    // This leaves the reader at 76, right on the outer VBUF, so the continued search finds it.
    f.LeaveForm();
    ASSERT_EQ(f.FindChunk("VBUF", 1), 1);
    EXPECT_EQ(f.ReadU32(), 99u);
}

TEST_F(IffTest, EnteringTheSameFormTwicePushesOnce) {
    IFFFile f;
    ASSERT_EQ(f.Open("world.iff", BaseFile::READ, 1), 1);
    f.EnterForm();
    ASSERT_NE(f.InnermostForm(), nullptr);
    EXPECT_EQ(std::memcmp(f.InnermostForm()->type, "WRLD", 4), 0);
    // The reader is already inside this FORM, so nothing is pushed and a single LeaveForm is
    // enough to reach the top level.
    f.EnterForm();
    f.LeaveForm();
    EXPECT_EQ(f.InnermostForm(), nullptr);
    EXPECT_TRUE(f.AtFileEnd() == false);
}

TEST_F(IffTest, WindowOntoAnMdfChunk) {
    MdfWriter m;
    // The chunks on either side have other contents, so a read that strays out of the window shows
    // up as 0xAA or 0x5A.
    m.Add("AAAAAAAA", std::vector<uint8_t>(10, 0xAA));
    m.Add("WORLDIFF", WorldImage());
    m.Add("ZZZZZZZZ", std::vector<uint8_t>(6, 0x5A));
    ASSERT_TRUE(m.WriteFile("res.mdf"));
    MDF mdf("res.mdf");
    mdf.ReadDirectory();
    // The stream comes back standing at the chunk's first byte, and Attach makes that place offset
    // 0 of the window.
    FILE* s = mdf.SeekChunk("WORLDIFF", 1);
    ASSERT_TRUE(s);
    IFFFile f;
    ASSERT_EQ(f.Attach(s, mdf.ChunkSize("WORLDIFF"), BaseFile::READ), 1);
    EXPECT_STREQ(f.Name(), "UNKNOWN");
    EXPECT_EQ(f.ReadU32(), 0x4D524F46u);  // "FORM" is the window's first byte
    f.Seek(0);
    ASSERT_EQ(f.FindForm("WRLD", 0), 1);
    ASSERT_EQ(f.FindChunk("LITE", 0), 1);
    EXPECT_EQ(f.ReadU32(), 0x11223344u);
    f.LeaveForm();
    ASSERT_EQ(f.FindChunk("XTRA", 0), 1);
    std::vector<uint8_t> buf(100, 0);
    EXPECT_EQ(f.Read(buf.data(), 100), 2);  // the window ends with the chunk
    EXPECT_EQ(f.Read(buf.data(), 100), 0);  // at the end: nothing, no report
    EXPECT_EQ(f.ReadU32(), 0u);

    BaseFile child;
    // Offset 20 is PALT's data, so the child sees the bytes 1 to 5 and a read of 8 stops after 5.
    ASSERT_EQ(child.AttachChild(&f, 20, 5), 1);
    uint8_t palt[8] = {};
    EXPECT_EQ(child.Read(palt, 8), 5);
    EXPECT_EQ(palt[4], 5);
    EXPECT_EQ(f.Transferred(), child.Transferred());

    // A window asked for beyond its parent is kept inside it.
    BaseFile wide, past;
    // The size is cut to what the parent has left, 98 - 20 = 78. A start behind the parent's end
    // gives an empty window whose reads return 0.
    ASSERT_EQ(wide.AttachChild(&f, 20, 1 << 20), 1);
    EXPECT_EQ(wide.Size(), f.Size() - 20);
    ASSERT_EQ(past.AttachChild(&f, f.Size() + 100, 8), 1);
    EXPECT_EQ(past.Size(), 0);
    EXPECT_EQ(past.Read(palt, 8), 0);
}

// An opened file and windows onto it share one stream: reads in any order,
// after seeks or carrying on, get the bytes where each window stands.
TEST_F(IffTest, AFileAndItsWindowsReadWhereEachStands) {
    // Each byte holds its own offset, so a byte read tells where it came from.
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    dir.write("b.bin", bytes);
    BaseFile f, a, b;
    ASSERT_EQ(f.Open("b.bin", BaseFile::READ, 1), 1);
    ASSERT_EQ(a.AttachChild(&f, 100, 50), 1);
    ASSERT_EQ(b.AttachChild(&a, 10, 20), 1);   // 110-129 of the file
    const struct {
        BaseFile* file;
        int64_t base;
        int64_t seek;   // -1: carry on
        int n;
    } steps[] = {
        {&f, 0, -1, 4},  {&f, 0, -1, 3},  {&a, 100, -1, 5}, {&f, 0, -1, 2},  {&b, 110, 6, 4},  {&b, 110, -1, 4},
        {&a, 100, -1, 5}, {&f, 0, 250, 6}, {&f, 0, 3, 1},   {&a, 100, 0, 3}, {&b, 110, 18, 2}, {&f, 0, -1, 8},
    };
    // Each file must go on from its own place although the others have moved the shared stream: f
    // reads 0-3 and 4-6, a reads 100-104, and the next read of f has to begin at 7.
    for (const auto& st : steps) {
        if (st.seek >= 0) st.file->Seek(st.seek);
        // Taken before the read, which moves the position.
        const int64_t at = st.file->Base() + st.file->Position();
        EXPECT_EQ(st.file->Base(), st.base);
        uint8_t got[8] = {};
        ASSERT_EQ(st.file->Read(got, st.n), st.n) << at;
        for (int i = 0; i < st.n; ++i) EXPECT_EQ(got[i], static_cast<uint8_t>(at + i)) << "read at " << at;
    }
}

TEST_F(IffTest, ReadStringIsBounded) {
    EngineIffWriter w;
    w.Chunk("TEXT", ChunkData().Text("HELLOWORLD").Text("next"));
    ASSERT_TRUE(w.WriteFile("t.iff"));
    IFFFile f;
    ASSERT_EQ(f.Open("t.iff", BaseFile::READ, 1), 1);
    ASSERT_EQ(f.FindChunk("TEXT", 0), 1);
    char buf[6];
    // The result counts the bytes used up, terminator included, and not those kept: 11 for
    // HELLOWORLD, of which the buffer holds 5 and a terminator. The second read can then start on
    // the next string.
    EXPECT_EQ(f.ReadString(buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "HELLO");
    EXPECT_EQ(f.ReadString(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "next");
}

TEST_F(IffTest, WritesGrowTheWindowAndItsParents) {
    dir.write("w.bin", std::string(16, 'x'));
    // Opened for update, which keeps the 16 bytes already there.
    FILE* s = std::fopen((dir / "w.bin").c_str(), "r+b");
    std::fseek(s, 4, SEEK_SET);
    BaseFile f;
    ASSERT_EQ(f.Attach(s, 12, BaseFile::READWRITE), 1);
    BaseFile tail;
    ASSERT_EQ(tail.AttachChild(&f, 8, 4), 1);
    // The child covers bytes 12 to 15 of the file, so its offset 4 is the end of child, parent and
    // file alike. Writing 4 bytes there takes the child from 4 to 8 and the parent from 12 to 16.
    tail.Seek(4);
    tail.WriteU32(0x64636261);
    EXPECT_EQ(tail.Size(), 8);
    EXPECT_EQ(f.Size(), 16);
    tail.Close();
    f.Close();
    // The attached stream still belongs to the test, which closes it after both windows.
    std::fclose(s);
    EXPECT_EQ(dir.read("w.bin"), std::string(16, 'x') + "abcd");
}

TEST_F(IffTest, DamagedFilesNeverCrashTheReader) {
    // With a reporter that does not stop, every truncation and byte change is
    // walked to the end; the sanitizer build catches any over-read.
    FILE* log = std::tmpfile();
    RendPub_SetErrorFile(log);
    // With only this flag set a report returns, so the walk goes on past the damage.
    error_reporter.flags = ErrorReporter::kReport;
    const std::vector<uint8_t> good = WorldImage();
    auto walk = [](const char* name) {
        IFFFile f;
        if (!f.Open(name, BaseFile::READ, 0)) return;
        ChunkBuffer b;
        for (const char* id : {"PALT", "LITE", "VBUF", "XTRA"})
            if (f.FindChunk(id, 0)) b.Read(f);
        if (f.FindForm("WRLD", 0)) {
            for (const char* id : {"PALT", "LITE", "VBUF"})
                if (f.FindChunk(id, 1)) b.Read(f);
            // SUBF lies before the VBUF just read, so this search has to start over. Each FORM
            // that is found is left again, which keeps the level right for the searches after it.
            if (f.FindForm("SUBF", 0)) {
                if (f.FindChunk("VBUF", 0)) b.Read(f);
                f.LeaveForm();
            }
            if (f.FindForm("EMPT", 1)) f.LeaveForm();
            f.LeaveForm();
        }
        char s[16];
        // Goes through the whole file once more as strings. The loop ends only because ReadString
        // moves forward on every call, even where no terminator is left.
        f.Seek(0);
        while (!f.AtFileEnd()) f.ReadString(s, sizeof s);
    };
    for (size_t len = 0; len < good.size(); ++len) {
        ASSERT_TRUE(WriteWholeFile("fz.iff", std::vector<uint8_t>(good.begin(), good.begin() + len)));
        walk("fz.iff");
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // In the first byte of a size, 0x7F and 0xFF give huge values, the second one negative if
        // taken as signed; the flipped lowest bit gives sizes that are off by a little.
        for (uint8_t v : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}, uint8_t(good[i] ^ 1)}) {
            std::vector<uint8_t> bad = good;
            bad[i] = v;
            ASSERT_TRUE(WriteWholeFile("fz.iff", bad));
            walk("fz.iff");
        }
    }
    std::fclose(log);
}

using IffDeathTest = IffTest;

TEST_F(IffDeathTest, DamagedChunksEndThroughTheReporter) {
    std::vector<uint8_t> good = WorldImage();
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        size_t truncate;  // 0: keep the length
    } cases[] = {
        {"form size past the file", 4, {0x00, 0x01, 0x00, 0x00}, 0},
        {"chunk size past its FORM", 16, {0x00, 0x00, 0x00, 0x50}, 0},
        {"form shorter than its type", 44, {0x00, 0x00, 0x00, 0x02}, 0},
        {"file cut inside a chunk", 0, {}, 30},
        {"file cut inside a header", 0, {}, 5},
    };
    // Offsets 4, 16 and 44 are the size fields of WRLD, PALT and EMPT. PALT's 0x50 would end at 20
    // + 80 = 100, behind the FORM's end at 88, and EMPT's 2 does not cover its 4-byte type. Cut to
    // 30 bytes, the file ends while WRLD still claims 80.
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<long>(c.at));
        if (c.truncate) bad.resize(c.truncate);
        ASSERT_TRUE(WriteWholeFile("bad.iff", bad));
        EXPECT_EXIT(
            {
                IFFFile f;
                if (f.OpenForm("bad.iff", "WRLD")) {
                    // The damage may lie in a chunk that OpenForm has not reached yet, so the
                    // searches walk on over the level.
                    f.FindChunk("VBUF", 0);
                    f.FindForm("SUBF", 0);
                }
            },
            ::testing::ExitedWithCode(255), "^Bad chunk size in file: BAD.IFF \\(a chunk runs past the end of its form or file: the file is cut short or damaged\\)$")
            << c.what;
    }
}

TEST_F(IffDeathTest, MisuseIsReportedByName) {
    EXPECT_EXIT(
        {
            IFFFile f;
            f.OpenForm("nope.iff", "WRLD");
        },
        ::testing::ExitedWithCode(255), "^Open failed on file: NOPE.IFF \\(missing\\)$");
    // A file that was never opened has no name, so the message ends after the colon.
    EXPECT_EXIT(
        {
            BaseFile f;
            char c;
            f.Read(&c, 1);
        },
        ::testing::ExitedWithCode(255), "^Attempted read from unopened file: $");
    EXPECT_EXIT(
        {
            BaseFile f;
            f.Open("world.iff", BaseFile::READ, 1);
            f.WriteU8(1);
        },
        ::testing::ExitedWithCode(255), "^Attempt to write to READONLY file: WORLD.IFF$");
    EXPECT_EXIT(
        {
            BaseFile f;
            char c;
            f.Open("world.iff", BaseFile::READ, 1);
            f.Read(&c, 0);
        },
        ::testing::ExitedWithCode(255), "^Attempt to read 0 bytes: WORLD.IFF$");
    EXPECT_EXIT(
        {
            BaseFile f;
            f.Open("world.iff", BaseFile::READ, 1);
            f.Open("world.iff", BaseFile::READ, 1);
        },
        ::testing::ExitedWithCode(255), "^File already open: WORLD.IFF$");
    EXPECT_EXIT(
        {
            BaseFile f;
            f.Seek(3);
        },
        ::testing::ExitedWithCode(255), "^Attempt to seek on closed file: $");
    // The write would run from 2 to 6 in a window of 4 bytes. This window ends in the middle of
    // its parent, so growing it would run into the parent's following bytes, and the write is
    // refused; a window that ends with its parent may grow.
    EXPECT_EXIT(
        {
            FILE* s = std::fopen("world.iff", "r+b");
            BaseFile f;
            f.Attach(s, 40, BaseFile::READWRITE);
            BaseFile mid;
            mid.AttachChild(&f, 8, 4);
            mid.Seek(2);
            mid.WriteU32(0);
        },
        ::testing::ExitedWithCode(255), "^Unable to increase size of child file: UNKNOWN$");
}

TEST_F(IffDeathTest, TheGameCallbackSeesMisuseAsKindMinusOne) {
    EXPECT_EXIT(
        {
            RendPub_SetErrorCallback([](int32_t kind, const char* format, va_list args) {
                char text[256];
                std::vsnprintf(text, sizeof text, format, args);
                // Misuse has no kind of its own and arrives as -1, which prints 300. The exit code
                // is then the callback's 1 and not the reporter's 255.
                std::fprintf(stderr, "fatal %d %s", 301 + kind, text);
                std::exit(1);
            });
            IFFFile f;
            f.OpenForm("nope.iff", "WRLD");
        },
        ::testing::ExitedWithCode(1), "^fatal 300 Open failed on file: NOPE.IFF \\(missing\\)$");
}

}  // namespace
