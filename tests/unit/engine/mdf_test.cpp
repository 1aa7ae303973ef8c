/*
 * Checks the MDF chunk container by writing small files, editing or damaging them, and comparing
 * bytes, lookups and error exits. The expected bytes give the layout: an eight-byte magic, a
 * four-byte directory offset, the chunk data, then a two-byte count and twelve-byte entries of
 * name and offset, closed by an ENDOFDIR entry that marks where the data ends. MdfWriter builds
 * reference images independently of MDF's own editing calls, so the two can be compared byte for
 * byte. Except where a test looks up too early on purpose, an opened MDF needs ReadDirectory
 * before lookups. Fatal paths run in child processes and are judged by exit status and stderr
 * text.
 */
#include "engine/oa/iff/mdf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/errors.h"
#include "engine/render/utils.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Seeks first and asks for the size second, so it relies on ChunkSize leaving the stream at the
// chunk's start. Along a chain both calls must also answer from the same file, or the length and
// the bytes would not match. A missing name ends the process because the lookup is made with 1.
std::string ReadChunk(MDF& m, const char* name) {
    FILE* f = m.SeekChunk(name, 1);
    std::string s(m.ChunkSize(name), '\0');
    // An empty chunk skips the read. A short read returns a marker that no sample chunk contains,
    // so the caller's comparison fails.
    if (!s.empty() && std::fread(s.data(), 1, s.size(), f) != s.size()) return "<short>";
    return s;
}

// Each char goes through uint8_t so that a byte above 127 is not sign-extended over the higher
// bytes. The top byte is widened to uint32_t before the shift to keep it out of int's sign bit.
uint32_t LE32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8) |
           (static_cast<uint8_t>(s[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24);
}

class MdfTest : public ::testing::Test {
protected:
    // error_reporter outlives a single test, so a fresh one is assigned on both sides and no test
    // inherits what another set up.
    void SetUp() override { error_reporter = ErrorReporter(); }
    void TearDown() override { error_reporter = ErrorReporter(); }
    // Three chunks, names padded with NULs on disk, listed out of name order.
    void WriteSample(const char* file) {
        // Data starts at 12, after the magic and the directory offset. The chunks therefore sit at
        // 12, 21 and 25, and the directory at 27; several tests check against these numbers.
        MdfWriter w;
        w.Add("TMAPGRN_", Bytes("grid-data"));
        w.Add("SKY", Bytes("sky!"));
        w.Add("DITHER01", Bytes("dd"));
        ASSERT_TRUE(w.WriteFile(file));
    }
    // Tests open files by bare name and read them back through dir, so both must lead to the same
    // directory.
    TempDir dir;
};

TEST_F(MdfTest, EmptyFileHasNoChunks) {
    {
        // The inner scope ends the writing MDF before the file is compared and opened again.
        MDF m;
        m.Create("empty.mdf");
        EXPECT_EQ(m.directory.num_chunks, 0u);
    }
    // The smallest valid file: 8 magic + 4 offset + 2 count + 12 end entry = 26 bytes. The
    // directory offset and the end entry both hold 12, since no data lies between them.
    const char expect[] = "MDF_FILE\x0c\0\0\0\0\0ENDOFDIR\x0c\0\0\0";
    // The length is passed explicitly because the literal contains NULs and would otherwise be cut
    // at the first one.
    EXPECT_EQ(dir.read("empty.mdf"), std::string(expect, 26));
    const std::vector<uint8_t> written = MdfWriter().Bytes();
    EXPECT_EQ(dir.read("empty.mdf"), std::string(written.begin(), written.end()));
    // The upper-case name must open the file created in lower case, while last_opened_file keeps
    // the spelling the caller gave.
    MDF m("EMPTY.MDF");
    m.ReadDirectory();
    EXPECT_EQ(m.SeekChunk("SKY", 0), nullptr);
    EXPECT_EQ(m.FindChunkFile("SKY", 0), nullptr);
    EXPECT_EQ(m.ChunkSize("SKY"), 0u);
    // The end entry is not a chunk: asking for it by name gives 0, as for a missing chunk,
    // although its entry on disk holds 12.
    EXPECT_EQ(m.ChunkOffset("ENDOFDIR"), 0u);
    EXPECT_EQ(m.SeekChunkByIndex(0, 0), nullptr);
    EXPECT_STREQ(last_opened_file, "EMPTY.MDF");
    // Reopening names another file without touching the directory already read.
    WriteSample("other.mdf");
    FILE* f = m.Reopen("other.mdf");
    ASSERT_TRUE(f);
    EXPECT_EQ(m.file, f);
    EXPECT_STREQ(last_opened_file, "other.mdf");
    EXPECT_STREQ(m.Name(), "other.mdf");
    // Reopen only switches the stream and the name, so the directory has to be read again before
    // it describes the new file.
    m.ReadDirectory();
    EXPECT_EQ(m.directory.num_chunks, 3u);
}

TEST_F(MdfTest, LooksUpChunksByBlankFilledName) {
    WriteSample("res.mdf");
    MDF m("res.mdf");
    m.ReadDirectory();
    EXPECT_EQ(m.directory.num_chunks, 3u);
    EXPECT_EQ(ReadChunk(m, "TMAPGRN_"), "grid-data");
    EXPECT_EQ(ReadChunk(m, "SKY     "), "sky!");
    EXPECT_EQ(ReadChunk(m, "SKY"), "sky!");
    EXPECT_EQ(ReadChunk(m, "DITHER01"), "dd");
    EXPECT_EQ(m.ChunkOffset("TMAPGRN_"), 12u);
    EXPECT_EQ(m.ChunkOffset("SKY"), 21u);
    EXPECT_EQ(m.ChunkSize("DITHER01"), 2u);
    // The end marker cannot be found by name, and a longer name that merely begins with a stored
    // one does not match.
    EXPECT_EQ(m.SeekChunk("ENDOFDIR", 0), nullptr);
    EXPECT_EQ(m.SeekChunk("SKY1", 0), nullptr);
    FILE* f = m.SeekChunkByIndex(1, 1);
    ASSERT_TRUE(f);
    // Indexes follow the order in the file, not name order: entry 1 is SKY, at 12 + 9 = 21.
    EXPECT_EQ(std::ftell(f), 21);
}

TEST_F(MdfTest, ChainedFilesAnswerAsOne) {
    MdfWriter main, c1, c2, c3;
    main.Add("SHARED", Bytes("main-copy"));
    main.Add("MAINONLY", Bytes("m"));
    c1.Add("SHARED", Bytes("cache"));
    c1.Add("C1", Bytes("one"));
    c2.Add("C2", Bytes("two"));
    c3.Add("DEEP", Bytes("third cache"));
    ASSERT_TRUE(main.WriteFile("main.mdf") && c1.WriteFile("c1.mdf") && c2.WriteFile("c2.mdf") &&
                c3.WriteFile("c3.mdf"));
    // Each MDF reads its own directory before being linked. Lookups start at the object they are
    // called on and follow SetNext, so DEEP is three links away from m.
    MDF m("main.mdf"), a("c1.mdf"), b("c2.mdf"), c("c3.mdf");
    for (MDF* x : {&m, &a, &b, &c}) x->ReadDirectory();
    m.SetNext(&a);
    a.SetNext(&b);
    b.SetNext(&c);
    // A name in both: data, offset and size all come from the first file.
    EXPECT_EQ(ReadChunk(m, "SHARED"), "main-copy");
    // The stream returned is that of the file holding the chunk, so a caller must read from the
    // result and not assume it is m.file.
    EXPECT_EQ(m.FindChunkFile("SHARED", 1), m.file);
    EXPECT_EQ(m.ChunkOffset("SHARED"), 12u);
    EXPECT_EQ(ReadChunk(m, "DEEP"), "third cache");
    EXPECT_EQ(m.FindChunkFile("DEEP", 1), c.file);
    EXPECT_EQ(m.ChunkSize("C2"), 3u);
    EXPECT_EQ(m.SeekChunk("NONE", 0), nullptr);
}

// Locate finds what SeekChunk finds, down the chain, and ReadAt reads it
// without moving the stream, after whatever the stream still had to write.
TEST_F(MdfTest, LocateAndReadAtLeaveTheStreamWhereItIs) {
    MdfWriter main, cache;
    main.Add("SHARED", Bytes("main-copy"));
    main.Add("NEXT", Bytes("follows"));
    cache.Add("SHARED", Bytes("cache"));
    cache.Add("DEEP", Bytes("in the cache"));
    ASSERT_TRUE(main.WriteFile("main.mdf") && cache.WriteFile("cache.mdf"));
    MDF m("main.mdf"), c("cache.mdf");
    m.ReadDirectory();
    c.ReadDirectory();
    m.SetNext(&c);
    struct Case {
        const char* name;
        MDF* in;
        std::string bytes;
    };
    const Case cases[] = {{"SHARED", &m, "main-copy"}, {"NEXT", &m, "follows"}, {"DEEP", &c, "in the cache"}};
    for (const Case& k : cases) {
        // A place names the MDF that holds the chunk as well as the position, because the position
        // only has meaning within that one file.
        MDFChunkPlace place;
        ASSERT_TRUE(m.Locate(k.name, &place, 1)) << k.name;
        EXPECT_EQ(place.mdf, k.in) << k.name;
        EXPECT_EQ(place.position, k.in->ChunkOffset(k.name)) << k.name;
        ASSERT_EQ(place.size, k.bytes.size()) << k.name;
        // 3 is an arbitrary mark away from every chunk. ftell must still give 3 after ReadAt,
        // which shows that the read did not go through the stream position.
        ASSERT_EQ(std::fseek(k.in->file, 3, SEEK_SET), 0);
        std::string got(place.size, '\0');
        place.mdf->ReadAt(place.position, got.data(), got.size());
        EXPECT_EQ(got, k.bytes) << k.name;
        EXPECT_EQ(std::ftell(k.in->file), 3) << k.name;
    }
    MDFChunkPlace none;
    EXPECT_FALSE(m.Locate("NONE", &none, 0));
    // Two chunks that follow one another read as one.
    MDFChunkPlace a, b;
    // SHARED covers 12 to 21 and NEXT starts at 21, so one read of 9 + 7 = 16 bytes covers both.
    ASSERT_TRUE(m.Locate("SHARED", &a, 1) && m.Locate("NEXT", &b, 1));
    ASSERT_EQ(b.position, a.position + a.size);
    std::string both(a.size + b.size, '\0');
    m.ReadAt(a.position, both.data(), both.size());
    EXPECT_EQ(both, "main-copyfollows");
    // Bytes written through the stream and not yet flushed are read back.
    ASSERT_EQ(std::fseek(m.file, a.position, SEEK_SET), 0);
    // There is deliberately no fflush here: ReadAt itself has to make pending stream output
    // visible before it reads.
    ASSERT_EQ(std::fwrite("MAIN", 1, 4, m.file), 4u);
    std::string after(a.size, '\0');
    m.ReadAt(a.position, after.data(), after.size());
    EXPECT_EQ(after, "MAIN-copy");
}

TEST_F(MdfTest, AddChunksRoundTrip) {
    {
        MDF m;
        m.Create("new.mdf");
        // The returned stream stands at the start of the new chunk's data, which is 12 for the
        // first chunk.
        FILE* f = m.AddChunk("CHUNKTEN", 10, "0123456789", 1);
        EXPECT_EQ(std::ftell(f), 12);
        EXPECT_EQ(m.DirectoryOffset(), 22u);
        EXPECT_EQ(dir.read("new.mdf").size(), 48u);
        // With ten bytes of data the directory moves to 22 and the file grows to 22 + 2 + 2 * 12 =
        // 48 bytes. The chunk's entry holds 12 and the end entry after it holds 22, the end of the
        // data.
        EXPECT_EQ(LE32(dir.read("new.mdf"), 22 + 2 + 8), 12u);
        EXPECT_EQ(LE32(dir.read("new.mdf"), 22 + 2 + 12 + 8), 22u);
        // Out of name order, one left for the caller to fill, one empty.
        m.AddChunk("AAAAAAAA", 3, "abc", 1);
        f = m.AddChunk("MMMMMMMM", 4, nullptr, 1);
        // With a null data pointer the space is reserved and the caller writes it through the
        // returned stream. This has to happen before the next AddChunk moves that stream.
        std::fwrite("wxyz", 1, 4, f);
        m.AddChunk("ZEROSIZE", 0, nullptr, 1);
        m.AddChunk("BBBBBBBB", 2, "bb", 1);
        // Find takes a key already in stored form. These names are exactly eight characters long,
        // so they need no blank filling.
        for (const char* n : {"AAAAAAAA", "BBBBBBBB", "CHUNKTEN", "MMMMMMMM", "ZEROSIZE"})
            EXPECT_GE(m.directory.Find(n), 0) << n;
    }
    MdfWriter w;
    // Chunks are expected in the order they were added, not in name order, even though lookup by
    // name works for all of them.
    w.Add("CHUNKTEN", Bytes("0123456789"));
    w.Add("AAAAAAAA", Bytes("abc"));
    w.Add("MMMMMMMM", Bytes("wxyz"));
    w.Add("ZEROSIZE", Bytes(""));
    w.Add("BBBBBBBB", Bytes("bb"));
    const std::vector<uint8_t> expect = w.Bytes();
    EXPECT_EQ(dir.read("new.mdf"), std::string(expect.begin(), expect.end()));
    MDF m("new.mdf");
    m.ReadDirectory();
    EXPECT_EQ(ReadChunk(m, "MMMMMMMM"), "wxyz");
    EXPECT_EQ(m.ChunkSize("ZEROSIZE"), 0u);
    // A size is the distance to the next entry's offset, so an empty chunk shares its offset with
    // the chunk after it.
    EXPECT_EQ(m.ChunkOffset("ZEROSIZE"), m.ChunkOffset("BBBBBBBB"));
    // An empty chunk still counts as found. Only the non-null stream tells it apart from a missing
    // name, since both report size 0.
    EXPECT_NE(m.SeekChunk("ZEROSIZE", 0), nullptr);
}

TEST_F(MdfTest, GrowClearAndRemoveKeepDirectoryAndFileInStep) {
    MdfWriter w;
    w.Add("FIRST", Bytes("11111"));
    w.Add("SECOND", Bytes("222"));
    w.Add("THIRD", Bytes("3333333"));
    ASSERT_TRUE(w.WriteFile("e.mdf"));
    MDF m("e.mdf");
    m.ReadDirectory();
    // The data runs FIRST 12 to 17, SECOND 17 to 20, THIRD 20 to 27. Appending 5 bytes to FIRST
    // shifts everything behind it by 5, so SECOND moves to 22 and the directory to 32.
    EXPECT_EQ(m.AppendToChunk("FIRST", 5, "+++++"), 0);
    EXPECT_EQ(m.AppendToChunk("NOPE", 1, "x"), -1);
    EXPECT_EQ(ReadChunk(m, "FIRST"), "11111+++++");
    EXPECT_EQ(m.ChunkOffset("SECOND"), 22u);
    EXPECT_EQ(ReadChunk(m, "SECOND"), "222");
    EXPECT_EQ(m.DirectoryOffset(), 12u + 15 + 5);

    // Clearing drops the data but keeps the entry, so SECOND can still be looked up with size 0.
    // RemoveChunk below takes out the entry as well.
    m.ClearChunk("SECOND");
    EXPECT_EQ(m.ChunkSize("SECOND"), 0u);
    EXPECT_EQ(m.ChunkOffset("SECOND"), m.ChunkOffset("THIRD"));
    EXPECT_EQ(ReadChunk(m, "THIRD"), "3333333");

    m.RemoveChunk("FIRST");
    EXPECT_EQ(m.directory.num_chunks, 2u);
    EXPECT_EQ(m.SeekChunk("FIRST", 0), nullptr);
    EXPECT_EQ(ReadChunk(m, "THIRD"), "3333333");

    MdfWriter after;
    after.Add("SECOND", Bytes(""));
    after.Add("THIRD", Bytes("3333333"));
    const std::vector<uint8_t> expect = after.Bytes();
    // The directory names were blank-filled on reading and are written back so.
    std::string got = dir.read("e.mdf");
    std::string want(expect.begin(), expect.end());
    // Only a blank standing where the writer put a NUL is evened out, such as the two that fill
    // SECOND to eight characters. Any other difference still fails the comparison.
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] == 0 && got[i] == ' ') got[i] = 0;
    EXPECT_EQ(got, want);

    MDF again("e.mdf");
    again.ReadDirectory();
    EXPECT_EQ(ReadChunk(again, "THIRD"), "3333333");
}

// Which entry a name finds, with names of every length, bytes above 127, a
// control byte that blanks the rest, and names present several times (the
// copy found is the one the binary search over the stably sorted names meets
// first; a file with copies must keep reading the same one). Then again after
// a copy is added and one removed.
TEST_F(MdfTest, EveryNameFindsTheSameEntryWhateverItsLengthBytesOrCopies) {
    const std::vector<std::string> names = {
        "TWIN",   "M__0AAAA", "A",        "TRIPLE",   "A\xE9",   "AZ",       "TWIN",       "M__1AAAA",
        "TRIPLE", "ZZZZZZZZ", "AB\x01X", "AB",       "M__0AAAB", "QUAD",     "QUAD",       "B",
        "QUAD",   "M__0AAA",  "TRIPLE",   "QUAD",     "ABCDEFGH", "ABCDEFG",  std::string(8, '\xFF'),
        "H__0AAAA", "Y__0AAAA", "M__3AAAA", "M__2AAAA", "0",      "ZZZZZZZ", "\xFF\x1FZ",
        "\x80\x80\x80\x80\x80\x80\x80\x1F", " \x1FQ", "\x7F \x1F\x80"};
    MdfWriter w;
    for (size_t i = 0; i < names.size(); ++i) w.Add(names[i], Bytes(std::string(i + 1, 'x')));
    ASSERT_TRUE(w.WriteFile("many.mdf"));
    MDF m("many.mdf");
    m.ReadDirectory();
    // A stored name must come back in the form ObjectID gives it, so that file names and query
    // keys compare alike. Names[10], for example, reads as AB followed by blanks.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(m.directory.dir_entries[i].name, ObjectID(names[i].c_str()).id) << i;
    // File index found as read, after another "QUAD" is added, and after the
    // "TRIPLE" found is removed (the entries behind it move down one); -1 none.
    struct Case {
        std::string query;
        int found[3];
    };
    // Queries longer than eight characters match on their first eight: ABCDEFGHIJ finds entry 20.
    // A query is cut at a NUL, and a control byte blanks itself and what follows, so all the AB
    // spellings find entry 10. The empty query becomes all blanks and finds entry 31, whose name
    // blanks out the same way.
    const std::vector<Case> cases = {
        {"TWIN", {0, 0, 0}},
        {"TRIPLE", {8, 3, 7}},
        {"QUAD", {19, 16, 18}},
        {"AB", {10, 10, 9}},
        {"AB      ", {10, 10, 9}},
        {std::string("AB\0QQ", 5), {10, 10, 9}},
        {"AB\x1FQ", {10, 10, 9}},
        {"A", {2, 2, 2}},
        {"A\xE9", {4, 4, 3}},
        {"AZ", {5, 5, 4}},
        {"ABCDEFGH", {20, 20, 19}},
        {"ABCDEFG", {21, 21, 20}},
        {"ABCDEFGHIJ", {20, 20, 19}},
        {std::string(8, '\xFF'), {22, 22, 21}},
        {"0", {27, 27, 26}},
        {"M__0AAA", {17, 17, 16}},
        {"M__0AAAA", {1, 1, 1}},
        {"M__0AAAB", {12, 12, 11}},
        {"M__1AAAA", {7, 7, 6}},
        {"M__3AAAA", {25, 25, 24}},
        {"ZZZZZZZZ", {9, 9, 8}},
        {"ZZZZZZZ", {28, 28, 27}},
        {"B", {15, 15, 14}},
        {"C", {-1, -1, -1}},
        {"", {31, 31, 30}},
        {"ENDOFDIR", {-1, -1, -1}},
        {"AAAAAAAA", {-1, -1, -1}},
        {"A\xE8", {-1, -1, -1}},
        {"ZZZZZZZZZ", {9, 9, 8}},
        {"\xFF", {29, 29, 28}},
        {"\x80\x80\x80\x80\x80\x80\x80", {30, 30, 29}},
        {"\x7F", {32, 32, 31}},
    };
    auto check = [&](int stage) {
        for (const Case& c : cases) {
            char key[9];
            // Nine bytes cover the eight name characters and the terminator.
            std::memcpy(key, ObjectID(c.query.c_str()).id, 9);
            EXPECT_EQ(m.directory.Find(key), c.found[stage]) << "stage " << stage << ": " << c.query;
        }
    };
    check(0);
    // The last argument 0 lets a duplicate name in. The sorted list grows from 33 to 34 names,
    // which shifts the midpoints of the search, so QUAD now gives 16 instead of 19 and TRIPLE
    // gives 3 instead of 8.
    m.AddChunk("QUAD", 3, "new", 0);
    EXPECT_EQ(m.directory.num_chunks, names.size() + 1);
    check(1);
    // RemoveChunk takes the copy that Find gives at this point, entry 3. Entries 0 to 2 keep their
    // index and later ones drop by one, so the TRIPLE once at 8 is now found at 7.
    m.RemoveChunk("TRIPLE");
    check(2);
}

TEST_F(MdfTest, AttachedMdfStartsAtTheStreamPosition) {
    MdfWriter w;
    w.Add("INNER", Bytes("payload"));
    std::vector<uint8_t> image = w.Bytes();
    std::string file(100, '#');
    file += std::string(image.begin(), image.end());
    dir.write("big.bin", file + "trailer");
    FILE* s = std::fopen((dir / "big.bin").c_str(), "r+b");
    // The constructor taking a stream uses the current position as the start of the MDF, so this
    // seek has to come first.
    std::fseek(s, 100, SEEK_SET);
    {
        MDF m(s);
        m.ReadDirectory();
        EXPECT_STREQ(m.Name(), "<MDF name not available>");
        FILE* f = m.SeekChunk("INNER", 1);
        // Stream positions count from the start of the host file: 100 bytes in front plus the 12
        // of the MDF's header.
        EXPECT_EQ(std::ftell(f), 112);
        // A move by zero must leave every byte of the host file unchanged, including the trailer
        // behind the MDF.
        m.MoveDirectory(0);
    }
    std::fclose(s);
    EXPECT_EQ(dir.read("big.bin"), file + "trailer");
}

TEST_F(MdfTest, CreateOnAnAttachedStreamMovesWhatFollows) {
    dir.write("host.bin", "HEADtail");
    FILE* s = std::fopen((dir / "host.bin").c_str(), "r+b");
    MDF m;
    m.file = s;
    // The start is set by hand, so Create without a name builds the MDF inside this open stream at
    // offset 4. HEAD stays in place, and tail is pushed back as the directory and then the chunk
    // are added.
    m.start = 4;
    m.Create(nullptr);
    m.AddChunk("X", 2, "xy", 1);
    std::fclose(s);
    MdfWriter w;
    // The name is spelled with blanks because AddChunk writes it blank-filled, while the writer
    // pads short names with NULs.
    w.Add("X       ", Bytes("xy"));
    std::vector<uint8_t> image = w.Bytes();
    EXPECT_EQ(dir.read("host.bin"), "HEAD" + std::string(image.begin(), image.end()) + "tail");
}

TEST_F(MdfTest, DumpListsTheDirectory) {
    MdfWriter w;
    w.Add("SKY", Bytes("sky!"));
    w.Add("TMAPGRN_", Bytes("0123456789"));
    ASSERT_TRUE(w.WriteFile("d.mdf"));
    MDF m("d.mdf");
    m.ReadDirectory();
    testing::internal::CaptureStdout();
    // Mode 0 prints the full table and mode 1 just the names. The data is 4 + 10 = 14 bytes from
    // 12, which puts the directory at 26, or 1A in hex.
    m.Dump(0);
    m.Dump(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Directory offset: 0000001A\n\n"
              "Description   Offset  Size hex  Size dec\n"
              "----------------------------------------\n"
              "SKY         0000000C  00000004         4\n"
              "TMAPGRN_    00000010  0000000A        10\n"
              "\n      Num chunks: 2\nTotal chunk size: 00000000e        14\n\n"
              "SKY     \nTMAPGRN_\n");
}

// Runs fn in a child process; its exit status, or -1 when it did not exit.
template <typename Fn>
int InChild(Fn fn) {
    // Output still buffered at the fork would exist in both processes and could be printed twice
    // if the child leaves through exit.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        fn();
        // _Exit skips exit handlers and static destructors, so the child does not run the parent's
        // test cleanup.
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which callers can tell from every real exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MdfTest, DamagedFilesEndInTheFileErrorPath) {
    // Every truncation and many byte changes of a valid file either read
    // whole or end with status 1; a child that reads a chunk short exits 3.
    MdfWriter w;
    w.Add("AAAA", Bytes("alpha"));
    w.Add("BBBB", Bytes("bravo-bravo"));
    w.Add("CCCC", Bytes("c"));
    const std::vector<uint8_t> good = w.Bytes();
    auto check = [](const std::vector<uint8_t>& bytes) {
        // A failed write gives -2, outside the accepted 0 and 1, so it cannot pass for a handled
        // file.
        if (!WriteWholeFile("fz.mdf", bytes)) return -2;
        return InChild([] {
            MDF m("fz.mdf");
            m.ReadDirectory();
            for (uint32_t i = 0; i < m.directory.num_chunks; ++i) {
                FILE* f = m.SeekChunkByIndex(static_cast<int>(i), 1);
                // The extra byte keeps the buffer non-empty for chunks of size 0; the read below
                // asks for the true size.
                std::vector<char> buf(m.directory.SizeAt(static_cast<int>(i)) + 1);
                if (std::fread(buf.data(), 1, buf.size() - 1, f) != buf.size() - 1) std::_Exit(3);
                // Every name the directory lists must also be found by name, whatever the damage
                // did to it. With 1 a miss would end the child with status 1.
                m.SeekChunk(m.directory.dir_entries[i].name, 1);
            }
        });
    };
    for (size_t len = 0; len < good.size(); ++len) {
        int rc = check(std::vector<uint8_t>(good.begin(), good.begin() + len));
        EXPECT_TRUE(rc == 0 || rc == 1) << "length " << len << " status " << rc;
    }
    // Starts behind the magic, so the changes hit the directory offset, the data, the count and
    // the entries. A changed data byte still reads whole, which is why status 0 is accepted too.
    for (size_t i = 8; i < good.size(); ++i) {
        for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(good[i] + 1)}) {
            std::vector<uint8_t> bad = good;
            bad[i] = v;
            int rc = check(bad);
            EXPECT_TRUE(rc == 0 || rc == 1) << "byte " << i << " = " << int(v) << " status " << rc;
        }
    }
}

using MdfDeathTest = MdfTest;

// googletest runs suites whose names end in DeathTest before the others, which is the reason for
// the alias.
TEST_F(MdfDeathTest, BadFilesAreNotMdfs) {
    MdfWriter w;
    w.Add("AAAA", Bytes("alpha"));
    w.Add("BBBB", Bytes("bravo"));
    // The entries start at 24 and hold their offsets at 32 and 44, the end entry at 56, and the
    // file is 60 bytes long. The case positions below are written as sums of these parts.
    const std::vector<uint8_t> good = w.Bytes();  // D = 22, directory at 22
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        size_t length;  // 0: keep
    } cases[] = {
        {"wrong magic", 0, {'m'}, 0},
        {"shorter than the magic", 0, {}, 5},
        {"directory offset below the header", 8, {4, 0, 0, 0}, 0},
        {"directory offset past the file", 8, {0, 1, 0, 0}, 0},
        {"count past the file", 22, {9, 0}, 0},
        {"offset below the data", 22 + 2 + 8, {2, 0, 0, 0}, 0},
        {"offsets descending", 22 + 2 + 12 + 8, {11, 0, 0, 0}, 0},
        {"offset past the data", 22 + 2 + 12 + 8, {30, 0, 0, 0}, 0},
        {"end entry past the data", 22 + 2 + 24 + 8, {23, 0, 0, 0}, 0},
        {"directory cut", 0, {}, 50},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        // Cases with no bytes copy nothing here and only shorten the file in the next step.
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<long>(c.at));
        if (c.length) bad.resize(c.length);
        ASSERT_TRUE(WriteWholeFile("bad.mdf", bad));
        EXPECT_EXIT(
            {
                MDF m("bad.mdf");
                m.ReadDirectory();
            },
            ::testing::ExitedWithCode(1),
            "^\nFILE ERROR -- Specified file bad.mdf is not in MDF format \\([0-9]+ bytes, damaged or cut short\\)\nLast opened file: bad.mdf\n$")
            << c.what;
    }
    // Ten bytes hold the whole magic but just two of the four offset bytes, so this ends in the
    // read error and not in the format error.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 10);
    ASSERT_TRUE(WriteWholeFile("short.mdf", headerOnly));
    EXPECT_EXIT(
        {
            MDF m("short.mdf");
            m.ReadDirectory();
        },
        ::testing::ExitedWithCode(1), "^\nCHKFILE ERROR -- Error reading file\nLast opened file: short.mdf \\(10 bytes, damaged or cut short\\)\n$");
    EXPECT_EXIT(MDF m("missing.mdf"), ::testing::ExitedWithCode(1),
                "^\nCHKFILE ERROR -- Couldn't open file\nLast opened file: missing.mdf \\(missing\\)\n$");
}

TEST_F(MdfDeathTest, LookupAndEditErrors) {
    WriteSample("res.mdf");
    // Called only inside EXPECT_EXIT statements, so each MDF is created in the child process and
    // ends with it.
    auto open = [] {
        auto* m = new MDF("res.mdf");
        m->ReadDirectory();
        return m;
    };
    EXPECT_EXIT(open()->SeekChunk("MISSING", 1), ::testing::ExitedWithCode(1),
                "^\nFILE ERROR -- Couldn't find requested chunk MISSING  in res.mdf\nLast opened file: res.mdf\n$");
    EXPECT_EXIT(open()->FindChunkFile("MISSING", 1), ::testing::ExitedWithCode(1), "chunk MISSING  in res.mdf");
    // The sample has chunks 0 to 2, so 3 is the first index out of range.
    EXPECT_EXIT(open()->SeekChunkByIndex(3, 1), ::testing::ExitedWithCode(1), "chunk 3 in res.mdf");
    MDFChunkPlace place;
    EXPECT_EXIT(open()->Locate("MISSING", &place, 1), ::testing::ExitedWithCode(1), "chunk MISSING  in res.mdf");
    // A read past the file's end is the file-error report.
    EXPECT_EXIT(open()->ReadAt(1 << 20, &place, 4), ::testing::ExitedWithCode(1), "Error reading file");
    EXPECT_EXIT(open()->RemoveChunk("ENDOFDIR"), ::testing::ExitedWithCode(1),
                "^\nFILE ERROR -- Can't remove \"END_OF_DIR\" chunk \\(res.mdf\\)\nLast opened file: res.mdf\n$");
    EXPECT_EXIT(open()->RemoveChunk("NOPE"), ::testing::ExitedWithCode(1), "chunk NOPE     in res.mdf");
    EXPECT_EXIT(open()->ClearChunk("NOPE"), ::testing::ExitedWithCode(1), "chunk NOPE     in res.mdf");
    const std::string before = dir.read("res.mdf");
    // A duplicate stops without a message and leaves the file as it was.
    EXPECT_EXIT(open()->AddChunk("SKY", 4, "more", 1), ::testing::ExitedWithCode(255), "^$");
    EXPECT_EQ(dir.read("res.mdf"), before);
    // The cast selects the constructor taking a stream rather than the one taking a file name.
    EXPECT_EXIT(MDF m(static_cast<FILE*>(nullptr)), ::testing::ExitedWithCode(255),
                "^\nMDF ASSERTION FAILED: file != NULL\n   Line: [0-9]+\n   File: mdf\n$");
}

TEST_F(MdfDeathTest, FileErrorsFollowTheEngineErrorStreamButNotTheCallback) {
    WriteSample("res.mdf");
    EXPECT_EXIT(
        {
            RendPub_SetErrorCallback([](int32_t, const char*, va_list) { std::exit(77); });
            MDF m("res.mdf");
            m.ReadDirectory();
            m.SeekChunk("MISSING", 1);
        },
        ::testing::ExitedWithCode(1), "Couldn't find requested chunk");
}

TEST_F(MdfTest, LookupBeforeTheDirectoryIsReadFindsNothing) {
    WriteSample("res.mdf");
    MDF m("res.mdf");
    FILE* log = std::tmpfile();
    RendPub_SetErrorFile(log);
    // Without a directory the lookup reports a failed assertion to the error file and carries on,
    // so it returns null instead of ending the process.
    EXPECT_EQ(m.SeekChunk("SKY", 0), nullptr);
    EXPECT_EQ(m.ChunkSize("SKY"), 0u);
    std::rewind(log);
    // The buffer is zeroed and the read leaves its last byte alone, so the text is terminated
    // however much was logged.
    char line[128] = {};
    std::fread(line, 1, sizeof line - 1, log);
    EXPECT_EQ(std::string(line).find("\nMDF ASSERTION FAILED: dir_entries != NULL\n"), 0u);
    std::fclose(log);
}

}  // namespace
