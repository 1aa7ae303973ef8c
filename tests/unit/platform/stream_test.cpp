/*
 * Tests whole-file loading and saving, DosOpen and the CatStream calls against real files in a
 * temporary directory. The Locator fixture plugs FakeSources into the locator's global hooks, so a
 * name that is not found locally goes to a fake archive tree and then to a fake catalog, and the
 * log records that order. SetUp must reset the fake's static state and install the hooks before a
 * load, and TearDown removes them again. The save tests need no hooks: they check which targets
 * are refused and that a failed save leaves the old file intact.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/alloc.h"
#include "platform/stream.h"
#include "tests/support/tempdir.h"
#include "tests/support/fatal_capture.h"

namespace {

// Fake archive trees and catalog: they log every question they are asked, so
// the tests see the order in which the locator asks.
struct FakeSources {
    // The state is static because the hooks receive plain static functions with no object behind
    // them. It outlives a test, so SetUp has to reset it.
    static inline std::vector<std::string> log;
    static inline std::string treeFile;      // native path of the fake tree file
    static inline FILE* tree = nullptr;
    static inline std::string memberName;    // the one member the tree holds
    static inline uint32_t memberOffset = 0, memberSize = 0;
    static inline uint8_t memberFlags = 0;
    static inline bool mounted = true;       // the tree answers only once mounted
    static inline int catalogAnswer = 0;
    static inline std::string catalogPath;   // what the catalog writes for answer 1
    static inline bool readFails = false;

    // Logs before it decides, so questions answered with no are counted too. The name is compared
    // exactly, case included, which means a test must ask with the spelling held in memberName.
    static int Find(ArchiveEntry* e, const char* name) {
        log.push_back(std::string("archive:") + name);
        if (!mounted || !tree || memberName != name) return 0;
        std::fseek(tree, 0, SEEK_END);
        // The handle is lent, not given: entries share this one FILE, which TearDown closes. A
        // reader must not close it or rely on its position, which the seek above has just moved to
        // the end.
        e->handle = tree;
        e->offset = memberOffset;
        e->size = memberSize;
        // The position is the file length because of the seek to the end: 16 + 16 + 4 = 36 for
        // tree.dat.
        e->fileLength = static_cast<uint32_t>(std::ftell(tree));
        e->flags = memberFlags;
        return 1;
    }
    static int FailingRead(void*, const ArchiveEntry*) { return 0; }
    // Answer 0 means the name is unknown, 1 means a new path was written to result, and 2 means a
    // tree was mounted and the archives are worth asking again.
    static int Resolve(char* result, size_t capacity, const char* name) {
        log.push_back(std::string("catalog:") + name);
        if (catalogAnswer == 1) std::snprintf(result, capacity, "%s", catalogPath.c_str());
        if (catalogAnswer == 2) mounted = true;
        return catalogAnswer;
    }
};

class Locator : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        FakeSources::log.clear();
        FakeSources::mounted = true;
        FakeSources::catalogAnswer = 0;
        FakeSources::catalogPath.clear();
        FakeSources::memberFlags = 0;
        FakeSources::readFails = false;
        // A tree file: 16 bytes of its own, then the member.
        dir_.write("tree.dat", "TREEHEADER012345archived bytes!!tail");
        FakeSources::tree = std::fopen((dir_ / "tree.dat").c_str(), "rb");
        FakeSources::memberName = "DATA\\THING.BIN";
        // TREEHEADER012345 is 16 characters long, so the member starts at 16 and its 16 bytes end
        // at 32. The four bytes of "tail" behind it would show up in a read that runs too far.
        FakeSources::memberOffset = 16;
        FakeSources::memberSize = 16;
        LocatorArchiveFind = FakeSources::Find;
        // With no read hook the locator uses its built-in read on the entry's handle.
        LocatorArchiveRead = nullptr;
        LocatorCatalogResolve = FakeSources::Resolve;
    }
    // The hooks are global and would leak into later tests. They are cleared before the tree is
    // closed, so no look-up can reach the closed FILE.
    void TearDown() override {
        LocatorArchiveFind = nullptr;
        LocatorArchiveRead = nullptr;
        LocatorCatalogResolve = nullptr;
        if (FakeSources::tree) std::fclose(FakeSources::tree);
        FakeSources::tree = nullptr;
    }
    // The length comes from LastLoadedSize, so the block needs no terminator. A failed load gives
    // an empty string, hence the separate ok, and a loaded block goes back through FreeNamed with
    // the name it was loaded under.
    std::string Load(const char* name, int* ok) {
        void* block = nullptr;
        *ok = LoadWholeFileAlloc(&block, name);
        if (!*ok) return {};
        std::string s(static_cast<char*>(block), LastLoadedSize);
        FreeNamed(block, name);
        return s;
    }

    TempDir dir_;
};

using Log = std::vector<std::string>;

TEST_F(Locator, LocalFileFirstInAnyCase) {
    // The archive holds this name as well, so the empty log proves that a local hit ends the
    // search before either source is asked.
    dir_.write("data/Thing.bin", "local bytes");
    int ok = 0;
    EXPECT_EQ(Load("DATA\\THING.BIN", &ok), "local bytes");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(LastLoadedSize, 11u);
    EXPECT_EQ(FakeSources::log, Log{});
}

TEST_F(Locator, ArchiveMemberWhenNotLocal) {
    int ok = 0;
    EXPECT_EQ(Load("DATA\\THING.BIN", &ok), "archived bytes!!");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(LastLoadedSize, 16u);
    EXPECT_EQ(FakeSources::log, Log{"archive:DATA\\THING.BIN"});
}

TEST_F(Locator, CatalogRewritesThePathToACdDrive) {
    dir_.write("cd1/data/thing.bin", "from the disc");
    // The tree must not know the name, or the archive would answer and the catalog would not be
    // asked.
    FakeSources::memberName = "elsewhere";
    FakeSources::catalogAnswer = 1;
    FakeSources::catalogPath = "cd1\\DATA\\THING.BIN";
    int ok = 0;
    EXPECT_EQ(Load("DATA\\THING.BIN", &ok), "from the disc");
    EXPECT_EQ(ok, 1);
    // The rewritten path opens as a local file, so there is no second archive question.
    EXPECT_EQ(FakeSources::log, (Log{"archive:DATA\\THING.BIN", "catalog:DATA\\THING.BIN"}));
}

TEST_F(Locator, CatalogMountsATreeAndTheArchivesAreAskedAgain) {
    // The first Find fails because nothing is mounted. Resolve then sets mounted and answers 2,
    // and the second Find succeeds.
    FakeSources::mounted = false;
    FakeSources::catalogAnswer = 2;
    int ok = 0;
    EXPECT_EQ(Load("DATA\\THING.BIN", &ok), "archived bytes!!");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(FakeSources::log,
              (Log{"archive:DATA\\THING.BIN", "catalog:DATA\\THING.BIN", "archive:DATA\\THING.BIN"}));
}

TEST_F(Locator, NotFoundAnywhere) {
    // With answer 0 the archive and the catalog are asked once each. Otherwise there is one
    // archive question and then four rounds of catalog plus archive, 1 + 2 * 4 = 9, after which
    // the locator gives up instead of looping for ever.
    const struct { int answer; size_t questions; } cases[] = {
        {0, 2},        // the catalog does not know it
        {1, 1 + 2 * 4}, // the catalog keeps naming a path that does not open
        {2, 1 + 2 * 4}, // the catalog keeps mounting a tree that lacks it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        FakeSources::log.clear();
        FakeSources::catalogAnswer = c.answer;
        FakeSources::catalogPath = "nowhere\\x.bin";
        // A marker that is not dereferenced: a failed load must leave the caller's pointer as it
        // was.
        void* block = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(LoadWholeFileAlloc(&block, "missing.bin"), 0);
        EXPECT_EQ(block, reinterpret_cast<void*>(0x1234));
        EXPECT_EQ(FakeSources::log.size(), c.questions);
    }
    // A name longer than any path the locator handles is not cut down to
    // another file's name.
    FakeSources::log.clear();
    void* none = nullptr;
    // The empty log shows that the over-long name is turned away before any source is asked.
    EXPECT_EQ(LoadWholeFileAlloc(&none, std::string(kLocatorPathMax, 'x').c_str()), 0);
    EXPECT_EQ(FakeSources::log, Log{});

    // Without any hooks only the local path is tried.
    LocatorArchiveFind = nullptr;
    LocatorCatalogResolve = nullptr;
    void* block = nullptr;
    // The name exists in the tree alone, which cannot be reached without the hook.
    EXPECT_EQ(LoadWholeFileAlloc(&block, "DATA\\THING.BIN"), 0);
    EXPECT_EQ(LoadWholeFileAlloc(&block, "."), 0);  // a directory is not a file
}

TEST_F(Locator, UnreadableMemberIsFatal50) {
    // The member is found but cannot be read. That stops the program with fatal 50 instead of
    // returning 0, which would look like a missing file.
    LocatorArchiveRead = FakeSources::FailingRead;
    void* block = nullptr;
    EXPECT_FATAL(LoadWholeFileAlloc(&block, "DATA\\THING.BIN"), 50, "THING\\.BIN");
    // A member that claims bytes beyond its tree file fails the built-in read.
    LocatorArchiveRead = nullptr;
    // 16 + 4000 lies far beyond the 36 bytes of tree.dat.
    FakeSources::memberSize = 4000;
    EXPECT_FATAL(LoadWholeFileAlloc(&block, "DATA\\THING.BIN"), 50, "THING\\.BIN");
}

TEST_F(Locator, LoadIntoTheCallersBlock) {
    dir_.write("twelve.bin", "0123456789AB");
    dir_.write("empty.bin", "");
    char buf[16];
    // The dots make stray writes visible: after a 12-byte load, the thirteenth character must
    // still be a dot.
    std::memset(buf, '.', sizeof buf);
    EXPECT_EQ(LoadWholeFileInto(buf, 12, "TWELVE.BIN"), 1);
    EXPECT_EQ(std::string(buf, 13), "0123456789AB.");
    std::memset(buf, '.', sizeof buf);
    // The size has to be checked before anything is copied, since after both refusals the whole
    // buffer is still dots.
    EXPECT_EQ(LoadWholeFileInto(buf, 11, "twelve.bin"), 0);   // one byte too small
    EXPECT_EQ(LoadWholeFileInto(buf, 15, "DATA\\THING.BIN"), 0);  // archived 16 bytes
    EXPECT_EQ(std::string(buf, 16), std::string(16, '.'));
    EXPECT_EQ(LoadWholeFileInto(buf, 16, "DATA\\THING.BIN"), 1);
    EXPECT_EQ(std::string(buf, 16), "archived bytes!!");

    // An empty file fits any block but gets none of its own.
    EXPECT_EQ(LoadWholeFileInto(buf, 0, "empty.bin"), 1);
    EXPECT_EQ(LastLoadedSize, 0u);
    void* block = nullptr;
    EXPECT_EQ(LoadWholeFileAlloc(&block, "empty.bin"), 0);
    EXPECT_EQ(block, nullptr);
}

// The DOS error of an open, from one look-up of the name.
TEST(WholeFiles, OpenGivesTheDosErrorOfTheName) {
    TempDir dir;
    dir.write("data/Thing.bin", "abc");
    dir.write("twins/a.txt", "1");
    dir.write("twins/A.TXT", "2");
    // These are DOS error numbers: 2 is file not found, 3 path not found, 5 access denied. A
    // directory gives 5, and so does A.txt, which matches both a.txt and A.TXT without being
    // spelled like either.
    const struct {
        const char* name;
        bool write;
        int32_t error;
    } cases[] = {
        {"data/Thing.bin", false, 0},   {"DATA\\THING.BIN", false, 0}, {"data\\thing.bin", true, 0},
        {"data\\none.bin", false, 2}, {"nodir\\thing.bin", false, 3}, {"data", false, 5}, {"DATA", true, 5},
        {"twins\\A.txt", false, 5},   {"", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out non-null so that a failing open is seen to set it to null.
        FILE* f = reinterpret_cast<FILE*>(1);
        EXPECT_EQ(DosOpen(c.name, c.write, &f), c.error);
        if (c.error != 0) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        char text[4] = {};
        // The case opened for writing also reads "abc" here, so that mode must keep the contents
        // and allow reading.
        EXPECT_EQ(std::fread(text, 1, 3, f), 3u);
        EXPECT_STREQ(text, "abc");
        std::fclose(f);
    }
}

TEST(WholeFiles, SaveAndExists) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    dir.write("Saved.DAT", "old contents that are longer");
    // The old contents are longer, so a save that overwrote without shortening would leave a
    // remainder. The file keeps the spelling it has on disk, not the one passed in.
    EXPECT_EQ(SaveWholeFile("SAVED.dat", "new", 3), 1);
    EXPECT_EQ(dir.read("Saved.DAT"), "new");
    EXPECT_FALSE(dir.exists("SAVED.dat"));
    EXPECT_EQ(SaveWholeFile("fresh.bin", "", 0), 1);
    EXPECT_TRUE(dir.exists("fresh.bin"));

    dir.mkdir("Sub");
    const struct { const char* path; int exists; } cases[] = {
        {"saved.dat", 1}, {"SUB", 1}, {".", 1}, {"missing.dat", 0}, {"sub\\missing.dat", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path;

    // The last argument is a pattern, and the bare dot after nodir stands for the path separator.
    EXPECT_FATAL(SaveWholeFile("nodir\\x.bin", "abc", 3), 52, "nodir.x\\.bin");
    EXPECT_FATAL(SaveWholeFile("SUB", "abc", 3), 52, "SUB");
}

std::filesystem::perms Mode(const std::string& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

TEST(WholeFiles, ASaveReplacesTheFileAndKeepsItsMode) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    dir.write("keys.dat", "old");
    // Owner-only access differs from what a new file usually gets, so a replacement that did not
    // take over the old mode would be noticed.
    std::filesystem::permissions(dir / "keys.dat", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(SaveWholeFile("KEYS.DAT", "the new map", 11), 1);
    EXPECT_EQ(dir.read("keys.dat"), "the new map");
    EXPECT_EQ(Mode(dir / "keys.dat"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// Only a regular file is ever replaced; what cannot be created over is the
// create failure, fatal 52, and stays as it was.
TEST(WholeFiles, AReadOnlyFileOrADeviceCannotBeCreatedOver) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    dir.write("cntrl.dat", "launcher's block");
    // On POSIX, renaming over a read-only file can succeed because the directory's permission
    // decides, so the refusal has to come from looking at the file itself.
    ASSERT_TRUE(host::SetReadOnly("cntrl.dat", true));
    EXPECT_FATAL(SaveWholeFile("CNTRL.DAT", "abc", 3), 52, "CNTRL.DAT");
    EXPECT_EQ(dir.read("cntrl.dat"), "launcher's block");
    if (std::filesystem::exists("/dev/null")) EXPECT_FATAL(SaveWholeFile("/dev/null", "abc", 3), 52, "null");
    // Replacing the device by a rename would leave a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// The quiet form: what the plain save stops on is a plain "not written",
// and whatever stands there stays as it was.
TEST(WholeFiles, AQuietSaveThatCannotCreateReportsIt) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    dir.write("bg.raw", "an older screen");
    ASSERT_TRUE(host::SetReadOnly("bg.raw", true));
    dir.mkdir("Sub");
    // In order: a read-only file, a directory, a path whose directory is missing, and a device.
    const struct { const char* path; } refused[] = {{"BG.RAW"}, {"SUB"}, {"nodir\\bg.raw"}, {"/dev/null"}};
    for (const auto& c : refused) EXPECT_EQ(SaveWholeFileQuietly(c.path, "screen", 6), 0) << c.path;
    EXPECT_EQ(dir.read("bg.raw"), "an older screen");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Sub"));
    EXPECT_EQ(SaveWholeFileQuietly("fresh.raw", "screen", 6), 1);
    EXPECT_EQ(dir.read("fresh.raw"), "screen");
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// Going over the limit raises SIGXFSZ, which by default kills the process; ignored, it lets the
// write fail with an error instead. The hard limit is lowered too and an ordinary process cannot
// raise it again, so call this only in a child process.
int SaveUnderSizeLimit(rlim_t limit, const std::string& bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    return SaveWholeFile("cntrl.dat", bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A write that fails part-way (here the file-size limit, as a full disk
// would) reports failure and leaves the old file byte for byte.
TEST(WholeFilesDeathTest, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    const std::string old(3972, 'o');
    dir.write("cntrl.dat", old);
    // The child's exit code carries the result: 10 is a save that returned 0, and 11 would be a
    // success. The limit of 2048 lets the 3972-byte write start but not finish, and it dies with
    // the child, so the parent can go on and check the files.
    EXPECT_EXIT(std::_Exit(10 + SaveUnderSizeLimit(2048, std::string(3972, 'n'))), testing::ExitedWithCode(10), "");
    EXPECT_EQ(dir.read("cntrl.dat"), old);
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// ---------------------------------------------------------------- streams

class Streams : public Locator {};

TEST_F(Streams, ReadsClampAtTheEnd) {
    std::string content(1000, 'a');
    // The letter gives away its offset modulo 26, so the bytes read show where a read began.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    dir_.write("speech/Line01.raw", content);
    CatStream s;
    ASSERT_EQ(StreamOpen(&s, "speech\\line01.RAW", kStreamRead), 0);
    EXPECT_STREQ(s.name, "SPEECH\\LINE01.RAW");
    EXPECT_EQ(s.size, 1000u);
    EXPECT_EQ(s.end, 1000);
    EXPECT_EQ(s.inArchive, 0);

    std::vector<char> buf(0xC000);
    EXPECT_EQ(StreamSeek(&s, 900, 0), 900);
    // From 900 only 100 bytes remain, so the request is cut to 100 and still succeeds. The next
    // read, at the end, is no error either: it returns 0 with nothing transferred.
    EXPECT_EQ(StreamRead(&s, 0xC000, buf.data()), 0);
    EXPECT_EQ(s.transferred, 100u);
    EXPECT_EQ(std::string(buf.data(), 100), content.substr(900));
    EXPECT_EQ(StreamRead(&s, 0xC000, buf.data()), 0);
    EXPECT_EQ(s.transferred, 0u);
    EXPECT_EQ(s.position, 1000);

    // Origin 0 counts from the start, 1 from the current position and 2 from the end. The rows
    // build on each other: from 990, -991 is refused and leaves the position alone, so -990
    // reaches 0 and 5 more gives 5. Origin 7 is refused as well.
    const struct { int32_t offset, origin, result, status; } seeks[] = {
        {1, 2, -1, 9}, {-1, 0, -1, 9}, {0, 2, 1000, 0}, {-10, 2, 990, 0},
        {-991, 1, -1, 9}, {-990, 1, 0, 0}, {5, 1, 5, 0}, {3, 7, -1, 9},
    };
    for (const auto& k : seeks) {
        EXPECT_EQ(StreamSeek(&s, k.offset, k.origin), k.result) << k.offset << "," << k.origin;
        EXPECT_EQ(s.status, k.status) << k.offset << "," << k.origin;
    }
    // The refused seek left the position at 5, where the letters are f, g and h.
    EXPECT_EQ(StreamRead(&s, 3, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data(), 3), "fgh");

    EXPECT_EQ(StreamClose(&s), 0);
    EXPECT_EQ(StreamRead(&s, 3, buf.data()), 6);
    // On a closed stream the seek returns 0, not -1, so the status alone tells the failure.
    EXPECT_EQ(StreamSeek(&s, 0, 0), 0);
    EXPECT_EQ(s.status, 6);
    EXPECT_EQ(StreamClose(&s), 6);
}

TEST_F(Streams, OpenStatuses) {
    CatStream s;
    EXPECT_EQ(StreamOpen(&s, "nothing.raw", kStreamRead), 1);
    EXPECT_EQ(s.open, 0);

    dir_.write("w.raw", "writable");
    // The open succeeds, and the read on the write-only stream is what fails, with the same 6 as
    // on a closed one.
    EXPECT_EQ(StreamOpen(&s, "w.raw", kStreamWriteOnly), 0);
    char buf[8];
    EXPECT_EQ(StreamRead(&s, 4, buf), 6);
    EXPECT_EQ(StreamClose(&s), 0);

    std::string longName(200, 'n');
    EXPECT_EQ(StreamOpen(&s, longName.c_str(), kStreamRead), 1);
    // The stored name is cut to its limit even though the open fails.
    EXPECT_EQ(std::strlen(s.name), kStreamNameMax);

    dir_.mkdir("adir");
    EXPECT_EQ(StreamOpen(&s, "adir", kStreamRead), 5);
    // Two names that differ only in case: an error, not a reason to look elsewhere.
    dir_.write("two.raw", "1");
    dir_.write("TWO.RAW", "2");
    FakeSources::log.clear();
    EXPECT_EQ(StreamOpen(&s, "Two.Raw", kStreamRead), 5);
    EXPECT_EQ(FakeSources::log, Log{});
}

TEST_F(Streams, ArchiveMemberStream) {
    CatStream s;
    ASSERT_EQ(StreamOpen(&s, "DATA\\THING.BIN", kStreamRead), 0);
    EXPECT_EQ(s.inArchive, 1);
    // The base is where the member starts inside the tree, while fileLength is that of the whole
    // tree file, 36.
    EXPECT_EQ(s.base, 16u);
    EXPECT_EQ(s.size, 16u);
    EXPECT_EQ(s.fileLength, 36u);
    char buf[64];
    EXPECT_EQ(StreamRead(&s, 8, buf), 0);
    EXPECT_EQ(std::string(buf, 8), "archived");
    // Someone else moves the tree's shared handle between reads.
    std::fseek(FakeSources::tree, 0, SEEK_SET);
    // The stream has to seek to base + position, 16 + 8 = 24, before it reads, or it would return
    // the tree's header. The request for 64 is cut to the member's last 8 bytes, so "tail" stays
    // out.
    EXPECT_EQ(StreamRead(&s, 64, buf), 0);
    EXPECT_EQ(s.transferred, 8u);
    EXPECT_EQ(std::string(buf, 8), " bytes!!");
    // Offset 17 is inside the tree file but past the member's 16 bytes, and the member's size is
    // the bound that counts.
    EXPECT_EQ(StreamSeek(&s, 17, 0), -1);
    EXPECT_EQ(s.status, 9);
    EXPECT_EQ(StreamClose(&s), 0);
    // The tree's handle stays open.
    EXPECT_EQ(std::fseek(FakeSources::tree, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(FakeSources::tree), 'T');

    // Members stored any other way, or running past their tree, are refused.
    FakeSources::memberFlags = 1;
    EXPECT_EQ(StreamOpen(&s, "DATA\\THING.BIN", kStreamRead), 13);
    EXPECT_EQ(s.open, 0);
    FakeSources::memberFlags = 0;
    // 16 + 21 = 37, one byte more than the tree file has.
    FakeSources::memberSize = 21;
    EXPECT_EQ(StreamOpen(&s, "DATA\\THING.BIN", kStreamRead), 13);
}

}  // namespace
