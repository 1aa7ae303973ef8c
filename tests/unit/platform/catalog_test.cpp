/*
 * Follows a data file name from the catalog's hash lookup to a disc number, from there to the
 * drive holding that disc, and on to a path or a mounted archive tree. Discs are plain directories
 * listed in CDEMU.INI, and an ID file such as CD01 inside one tells which disc it is. When a
 * resident catalog names a disc that is in no drive, the CDRequestor callback is asked for it. The
 * catalog, drive table, ID pattern and locator hooks are global, so the fixtures reset them around
 * each of their tests. Many tests run twice, with the catalog read from disk and held in memory,
 * because the two differ in places.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/catalog.h"
#include "platform/pellick.h"
#include "platform/stream.h"
#include "tests/support/catalogwrite.h"
#include "tests/support/pellickwrite.h"
#include "tests/unit/platform/cd_fixture.h"

using kn_format::CatalogNameHash;
using kn_format::CatalogWriter;
using kn_format::PellickWriter;

namespace {

TEST(NameHash, KnownValuesAndCase) {
    // A one-letter name hashes to its upper-case code shifted left by 8: 'a' folds to 0x41 and
    // gives 0x4100. The brace is the character right after 'z', so it catches a fold whose range
    // is one too wide, which would give 0x5B00.
    const struct { const char* name; uint32_t hash; } cases[] = {
        {"", 0},
        {"A", 0x4100},
        {"a", 0x4100},
        {"ab", 0x14D20},
        {"AB", 0x14D20},
        {"{", 0x7B00},   // only a-z are folded
    };
    for (const auto& c : cases) EXPECT_EQ(NameHash(c.name), c.hash) << c.name;
    EXPECT_EQ(NameHash("..\\data\\Heli.iff"), NameHash("..\\DATA\\HELI.IFF"));
    // The writers hash the same way.
    for (const char* name : {"A", "ab", "..\\data\\MISSION1.IFF", "speech\\x.raw"}) {
        EXPECT_EQ(CatalogNameHash(name), NameHash(name)) << name;
    }
}

// Records are 192 bytes, so a file opens when its size is a multiple of that: 193 is one record
// and a stray byte, 191 falls one short. A failed open reports no records and leaves the locator
// without a catalog hook.
TEST_F(FileSources, CatalogFileSizes) {
    // opens: on disk, resident. An empty resident catalog is a zero-byte
    // allocation, which fails (the start-up's fatal 50).
    const struct { const char* what; std::string bytes; bool opens[2]; uint32_t count; } cases[] = {
        {"empty", "", {true, false}, 0},
        {"one record", CatalogWriter().add(1, "A").image(), {true, true}, 1},
        {"two records", CatalogWriter().add(1, "A").add(2, "B").image(), {true, true}, 2},
        {"193 bytes", CatalogWriter().add(1, "A").raw("x").image(), {false, false}, 0},
        {"191 bytes", std::string(191, 'x'), {false, false}, 0},
    };
    for (const auto& c : cases) {
        dir_.write("cat.dat", c.bytes);
        for (int resident : {0, 1}) {
            const bool opens = c.opens[resident];
            EXPECT_EQ(CatalogOpen("cat.dat", resident), opens ? 1 : 0) << c.what << " resident " << resident;
            EXPECT_EQ(CatalogRecordCount(), opens ? c.count : 0) << c.what;
            EXPECT_EQ(LocatorCatalogResolve != nullptr, opens) << c.what;
            // Closing on every pass lets a case that must fail start without the hook and count of
            // the case before it.
            CatalogClose();
        }
    }
    EXPECT_EQ(CatalogOpen("absent.dat", 0), 0);
    dir_.mkdir("folder");
    EXPECT_EQ(CatalogOpen("folder", 1), 0);
}

TEST_F(FileSources, CatalogInitReadsItsSettings) {
    CatalogWriter().add(1, "A").save("files.cat");
    const struct { const char* what; std::string ini; int result; int32_t cdCount; const char* pattern; } cases[] = {
        {"defaults", "[FileCatalog]\nCatalogName=files.cat\n", 1, 1, "A:CD%02d"},
        {"all keys", "[FileCatalog]\nCatalogName=files.cat\nResident=1\nCDCount=3\nIDName=DISC%d.ID\n", 1, 3,
         "A:DISC%d.ID"},
        {"no catalog name", "[FileCatalog]\nCDCount=2\n", 0, 2, nullptr},
        {"catalog missing", "[FileCatalog]\nCatalogName=none.cat\n", 0, 1, nullptr},
        {"no section", "", 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        // A pattern that no case expects is put in first, so the default in the first case must
        // come from CatalogInit and is not left over.
        CatalogSetIDName("OLD%d");
        dir_.write("catalog.ini", c.ini);
        EXPECT_EQ(CatalogInit("catalog.ini"), c.result) << c.what;
        // CDCount is taken over even when the catalog does not open. A missing key gives 1 and
        // does not keep the earlier value: the fourth case expects 1 right after the third has set
        // 2.
        EXPECT_EQ(CatalogCDCount(), c.cdCount) << c.what;
        if (c.pattern) {
            EXPECT_STREQ(CatalogIDPattern(), c.pattern) << c.what;
        }
        CatalogClose();
    }
}

// The pattern is a printf format that receives one disc number, so it must hold exactly one plain
// integer conversion. Flags, a width and the literal %% are allowed; with "X%%%03x" disc 1 would
// read "X%001". A string, a second conversion, a length modifier or a '*' would make the formatter
// expect other arguments than it gets.
TEST(CatalogIDName, OnlyOneIntegerConversionIsAccepted) {
    const struct { const char* idName; const char* pattern; } cases[] = {
        {"CD%02d", "A:CD%02d"},
        {"DISC%d", "A:DISC%d"},
        {"%-3u.ID", "A:%-3u.ID"},
        {"X%%%03x", "A:X%%%03x"},
        {"%s", "A:CD%02d"},
        {"CD%d%d", "A:CD%02d"},
        {"CD%n", "A:CD%02d"},
        {"CD%ld", "A:CD%02d"},
        {"CD%*d", "A:CD%02d"},
        {"CD%", "A:CD%02d"},
        {"NOCONV", "A:CD%02d"},
        {"", "A:CD%02d"},
    };
    for (const auto& c : cases) {
        // A rejected name puts the default back and does not keep the last good pattern: "%s"
        // comes straight after an accepted "X%%%03x". An accepted name gets "A:" in front, which
        // is the part the drive path later replaces.
        CatalogSetIDName(c.idName);
        EXPECT_STREQ(CatalogIDPattern(), c.pattern) << c.idName;
    }
    // This test has no fixture to reset the global pattern, so it does so itself.
    CatalogSetIDName("CD%02d");
}

TEST_F(FileSources, EmulatedDrivesFromCdemuIni) {
    dir_.mkdir("cd1");
    dir_.mkdir("cd2");
    dir_.write("cd1/CD01", "");
    dir_.write("cd2/cd02", "");
    dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=cd1\nCD002=cd2\n");
    ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 2);
    EXPECT_EQ(CDDriveCount(), 2);
    EXPECT_STREQ(CDEmulationDirectory(0), "cd1");
    EXPECT_STREQ(CDEmulationDirectory(1), "cd2");
    char path[64];
    // The disc number fills the ID pattern and the zero-based drive index picks the directory:
    // disc 1 in drive 0 gives cd1\CD01.
    ASSERT_TRUE(CDIDPath(path, sizeof path, 1, 0));
    EXPECT_STREQ(path, "cd1\\CD01");
    ASSERT_TRUE(CDIDPath(path, sizeof path, 2, 1));
    EXPECT_STREQ(path, "cd2\\CD02");
    // The slots' letters reach the same directories, from anywhere.
    EXPECT_TRUE(host::FileExists("D:\\CD01"));
    // The file was written as cd02 and the path above says CD02, so names match without regard to
    // case. The drive letter also works without a backslash after it.
    EXPECT_TRUE(host::FileExists("e:cd02"));
    EXPECT_FALSE(host::FileExists("D:\\CD02"));

    // Emulating again forgets the earlier slots and their letters.
    dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=cd2\n");
    ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 1);
    EXPECT_TRUE(host::FileExists("D:\\CD02"));
    EXPECT_FALSE(host::DriveMapped('E'));
}

TEST_F(FileSources, EmulationEntryRules) {
    std::string many = "[CDEmulate]\n";
    // Keys have three digits, CD001 to CD030, so numbers below 10 need one more zero.
    for (int i = 1; i <= 30; ++i) many += "CD" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + "=cd\n";
    const struct { const char* what; std::string ini; int count; std::vector<bool> directories; } cases[] = {
        {"stops at the first gap", "[CDEmulate]\nCD001=cd\nCD002=cd\nCD004=cd\n", 2, {true, true}},
        {"stops at an empty value", "[CDEmulate]\nCD001=cd\nCD002=\nCD003=cd\n", 1, {true}},
        {"at sign takes a slot without directory", "[CDEmulate]\nCD001=@\nCD002=cd\n", 2, {false, true}},
        {"thirty entries fill 26 slots", many, 26, std::vector<bool>(26, true)},
        {"no file", "", 0, {}},
    };
    dir_.mkdir("cd");
    for (const auto& c : cases) {
        dir_.write("CDEMU.INI", c.ini);
        EXPECT_EQ(CDEmulateInit("CDEMU.INI"), c.count) << c.what;
        EXPECT_EQ(CDDriveCount(), c.count) << c.what;
        for (size_t i = 0; i < c.directories.size(); ++i) {
            // A slot can count as a drive and still have no directory, as the at sign shows.
            // Callers must expect null from CDEmulationDirectory for an index below the drive
            // count.
            EXPECT_EQ(CDEmulationDirectory(static_cast<int>(i)) != nullptr, c.directories[i]) << c.what << " " << i;
        }
    }
}

TEST_F(FileSources, DrivePathsAreBounded) {
    const std::string longDir(130, 'd');
    dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=" + longDir + "\nCD002=@\nCD003=cd\n");
    // The entry with the overlong directory still takes its slot, so the later entries keep their
    // numbers.
    ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 3);
    char path[32] = "A:NAME";
    // A directory too long to keep is not cut into another one's name.
    EXPECT_FALSE(CDDrivePath(path, sizeof path, 0));
    EXPECT_STREQ(path, "A:NAME");
    // Without a directory the slot's drive letter (A:) is put in.
    EXPECT_TRUE(CDDrivePath(path, sizeof path, 1));
    EXPECT_STREQ(path, "A:NAME");
    EXPECT_TRUE(CDDrivePath(path, sizeof path, 2));
    EXPECT_STREQ(path, "cd\\NAME");
    // The result cd\NAME needs 8 bytes with its terminator and the buffer has 7. On failure the
    // caller's path stays as it was, with no half-written prefix.
    char tight[7] = "A:NAME";
    EXPECT_FALSE(CDDrivePath(tight, sizeof tight, 2));
    EXPECT_STREQ(tight, "A:NAME");
    EXPECT_FALSE(CDDrivePath(path, sizeof path, -1));
    EXPECT_FALSE(CDDrivePath(path, sizeof path, kMaxCDDrives));

    // Real drives: the letter comes from the drive index.
    const uint8_t letters[] = {3, 5};
    // Letters are zero-based from A, so index 1 holds 5 and gives F.
    CDSetDriveLetters(letters, 2);
    char real[16] = "A:FILE";
    EXPECT_TRUE(CDDrivePath(real, sizeof real, 1));
    EXPECT_STREQ(real, "F:FILE");
}

TEST_F(FileSources, FindDriveIdentifiesDiscs) {
    dir_.mkdir("cd1");
    dir_.mkdir("cd2");
    // The discs are crossed on purpose: drive 0 holds disc 2 and drive 1 holds disc 1. A mix-up of
    // drive index and disc number would show in the results.
    dir_.write("cd1/CD02", "");
    dir_.write("cd2/CD01", "");
    dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=cd1\nCD002=cd2\n");
    ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 2);
    CatalogSetCDCount(3);

    EXPECT_EQ(CDFindDrive(1), 1);
    EXPECT_EQ(CDDriveTable[1], 1);
    EXPECT_EQ(CDFindDrive(2), 0);
    EXPECT_EQ(CDDriveTable[0], 2);
    // Disc 3 is nowhere: every drive is identified again.
    CDDriveTable[0] = 7;
    EXPECT_EQ(CDFindDrive(3), -1);
    EXPECT_EQ(CDDriveTable[0], 2);
    EXPECT_EQ(CDDriveTable[1], 1);
    EXPECT_EQ(CDDriveTable[2], -1);

    // Any disc: the lowest disc number first.
    EXPECT_EQ(CDFindDrive(0), 1);
    // The ID file of disc 1 goes away while the drive table may still name it. The search has to
    // look at the drives again, then falls through to disc 2 in drive 0.
    std::remove((dir_ / "cd2/CD01").c_str());
    CDDriveTable[0] = -1;
    EXPECT_EQ(CDFindDrive(0), 0);
    EXPECT_EQ(CDDriveTable[0], 2);
}

// A catalog over two emulated drives: disc 1 in the first, the second empty.
class Catalog : public FileSources {
protected:
    // CDRequestor is a plain function pointer without a context argument, so what it records and
    // what it should insert are static.
    static inline std::vector<int32_t> requested;
    static inline std::string insertOnRequest;   // ID file the requestor creates, if any

    static int Requestor(const CatalogRecord* r) {
        requested.push_back(r->disc);
        if (insertOnRequest.empty()) return 0;
        std::ofstream(insertOnRequest) << "";
        // The path is cleared so that the disc is inserted once. A further request would return 0,
        // which means the disc was not supplied.
        insertOnRequest.clear();
        return 1;
    }

    void SetUp() override {
        // The base class must run first: it clears the archive hooks, the CD count and the
        // requestor, which the lines below set up again.
        FileSources::SetUp();
        requested.clear();
        insertOnRequest.clear();
        PellickTreeInit();
        dir_.mkdir("cd1");
        dir_.mkdir("cd2");
        dir_.write("cd1/CD01", "");
        dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=cd1\nCD002=cd2\n");
        ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 2);
        PellickWriter().add("INTREE.DAT", "in the tree").save(dir_ / "cd1/T.PLK");
        // The tests depend on this order and these disc numbers. SWAP.DAT is listed for the absent
        // disc 2 before disc 1, disc 0 stands for any disc, and BADTREE.DAT names an archive that
        // does not exist.
        CatalogWriter()
            .add(1, "PLAIN.DAT")
            .add(0, "ANY.DAT")
            .add(2, "SWAP.DAT")
            .add(1, "SWAP.DAT")
            .add(3, "MISSING.DAT")
            .add(1, "INTREE.DAT", "T.PLK")
            .add(1, "BADTREE.DAT", "NOPE.PLK")
            .save("files.cat");
        CatalogSetCDCount(3);
        CDRequestor = Requestor;
    }
};

TEST_F(Catalog, ResolveResidentAndOnDisk) {
    // Result 1 means a path was written, 2 that the file lies in an archive tree which is now
    // mounted, and 0 that it was not found. The path keeps the spelling of the caller, hence
    // cd1\plain.dat for the record PLAIN.DAT.
    struct Case {
        const char* name;
        int result[2];             // on disk, resident
        const char* path[2];
        std::vector<int32_t> asked[2];
    };
    const Case cases[] = {
        {"plain.dat", {1, 1}, {"cd1\\plain.dat", "cd1\\plain.dat"}, {{}, {}}},
        {"ANY.DAT", {1, 1}, {"cd1\\ANY.DAT", "cd1\\ANY.DAT"}, {{}, {}}},
        // Listed for disc 2 first: the file on disk goes on to the disc 1
        // listing, the resident one stops at the first and asks for disc 2.
        {"swap.dat", {1, 0}, {"cd1\\swap.dat", ""}, {{}, {2}}},
        // On a disc in no drive: only the resident catalog asks for it; for
        // the file on disk the name is not catalogued.
        {"MISSING.DAT", {0, 0}, {"", ""}, {{}, {3}}},
        {"INTREE.DAT", {2, 2}, {"", ""}, {{}, {}}},
        {"BADTREE.DAT", {0, 0}, {"", ""}, {{}, {}}},
        {"NOTLISTED.DAT", {0, 0}, {"", ""}, {{}, {}}},
    };
    for (int resident : {0, 1}) {
        ASSERT_EQ(CatalogOpen("files.cat", resident), 1);
        for (const Case& c : cases) {
            requested.clear();
            char out[kLocatorPathMax] = "";
            EXPECT_EQ(CatalogResolve(out, sizeof out, c.name), c.result[resident]) << c.name << " resident " << resident;
            if (c.result[resident] == 1) {
                EXPECT_STREQ(out, c.path[resident]) << c.name;
            }
            EXPECT_EQ(requested, c.asked[resident]) << c.name << " resident " << resident;
        }
        ASSERT_NE(PellickTreeFindSlot("T.PLK"), nullptr);
        // Without this the second pass would find T.PLK already mounted, and would not show that a
        // resident catalog mounts it as well.
        PellickTreeCloseAll();
        CatalogClose();
    }
}

// The requestor's own files (its box art) on a missing disc are not asked
// for again from inside it: they are simply not found.
TEST_F(Catalog, TheRequestorIsNotAskedFromWithinItself) {
    ASSERT_EQ(CatalogOpen("files.cat", 1), 1);
    // A lambda can become a function pointer only without captures, so its counters are static and
    // must be set again by hand.
    static int depth, deepest, innerResult;
    depth = deepest = 0;
    innerResult = -1;
    CDRequestor = [](const CatalogRecord* r) {
        requested.push_back(r->disc);
        deepest = std::max(deepest, ++depth);
        char art[kLocatorPathMax];
        // The limit of 50 keeps a broken guard from recursing without end, so the test fails on
        // the depth and does not overflow the stack. The -1 set before tells a call that never ran
        // from one that returned 0.
        if (depth < 50) innerResult = CatalogResolve(art, sizeof art, "MISSING.DAT");
        --depth;
        return 0;
    };
    char out[kLocatorPathMax];
    EXPECT_EQ(CatalogResolve(out, sizeof out, "MISSING.DAT"), 0);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(requested, std::vector<int32_t>{3});
    // Once the prompt is down, the next lookup asks again.
    requested.clear();
    EXPECT_EQ(CatalogResolve(out, sizeof out, "MISSING.DAT"), 0);
    EXPECT_EQ(requested, std::vector<int32_t>{3});
    CatalogClose();
}

TEST_F(Catalog, ResolveFailsWithoutARequestorOrRoom) {
    ASSERT_EQ(CatalogOpen("files.cat", 1), 1);
    CDRequestor = nullptr;
    char out[kLocatorPathMax];
    EXPECT_EQ(CatalogResolve(out, sizeof out, "MISSING.DAT"), 0);
    // The path cd1\PLAIN.DAT takes 14 bytes with its terminator. The same lookup with the larger
    // buffer succeeds, so the missing room is what failed here.
    char small[10];
    EXPECT_EQ(CatalogResolve(small, sizeof small, "PLAIN.DAT"), 0);
    EXPECT_EQ(CatalogResolve(out, sizeof out, "PLAIN.DAT"), 1);
}

TEST_F(Catalog, RequestorInsertsTheDisc) {
    // The data file is there from the start, but drive 1 does not count as disc 3 until the
    // requestor creates the CD03 file. Its return value of 1 makes the lookup search the drives
    // again, which also fills in the drive table.
    dir_.write("cd2/DISC3.DAT", "from disc three");
    insertOnRequest = dir_ / "cd2/CD03";
    CatalogWriter().add(3, "DISC3.DAT").save("files.cat");
    ASSERT_EQ(CatalogOpen("files.cat", 1), 1);
    EXPECT_EQ(Load("disc3.dat"), "from disc three");
    EXPECT_EQ(requested, std::vector<int32_t>{3});
    EXPECT_EQ(CDDriveTable[1], 3);
}

TEST_F(Catalog, FieldsWithoutTerminatorEndInsideTheirField) {
    // Both names fill their fields to the last byte and leave no room for a terminator. They must
    // be read as 131 and 51 characters and not run on into the next field. The hash and the
    // archive's file name are therefore made from the shortened forms.
    const std::string name(132, 'N');
    const std::string tree(52, 'T');
    PellickWriter().add("TREEFILE", "reached").save(dir_ / ("cd1/" + tree.substr(0, 51)));
    CatalogWriter()
        .addWithHash(1, name, "", CatalogNameHash(name.substr(0, 131)))
        .add(1, "TREEFILE", tree)
        .save("files.cat");
    for (int resident : {0, 1}) {
        ASSERT_EQ(CatalogOpen("files.cat", resident), 1);
        CatalogRecord r{};
        EXPECT_EQ(CatalogLookup(&r, name.substr(0, 131).c_str()), 0);
        EXPECT_EQ(std::strlen(r.name), 131u);
        // The full 132 characters do not match the shortened record. A failed lookup marks the
        // record with disc -1.
        EXPECT_EQ(CatalogLookup(&r, name.c_str()), -1);
        EXPECT_EQ(r.disc, -1);
        EXPECT_EQ(Load("treefile"), "reached");
        PellickTreeCloseAll();
        CatalogClose();
    }
}

// The whole path: a data file found and loaded from the local path, from a
// mounted archive tree, from an emulated CD through the catalog, and from a
// tree on the CD that the catalog mounts.
TEST_F(Catalog, LoadsThroughEverySource) {
    dir_.write("LOCAL.DAT", "local bytes");
    dir_.write("SHADOW.DAT", "local copy");
    // SHADOW.DAT exists both locally and in the archive with different contents, so the load below
    // shows which source wins: the local file.
    PellickWriter().add("ARCHIVED.DAT", "archived bytes").add("SHADOW.DAT", "archived copy").save("game.plk");
    dir_.write("zq.ini", "[FlightTree]\nitems=game\ngame=game.plk\n");
    PellickTreeMountList("zq.ini", "FlightTree");
    dir_.write("cd1/DATA/CDONLY.DAT", "cd bytes");
    // The archive is recorded under a directory that does not exist, while the file is cd1/T.PLK.
    // The load works because the directory part is dropped when looking on the disc, yet the tree
    // is mounted under its full recorded name.
    CatalogWriter()
        .add(1, "DATA\\CDONLY.DAT")
        .add(1, "INTREE.DAT", "..\\nowhere\\T.PLK")
        .add(1, "LOCAL.DAT")
        .save("files.cat");
    dir_.write("catalog.ini", "[FileCatalog]\nCatalogName=files.cat\nResident=1\n");
    ASSERT_EQ(CatalogInit("catalog.ini"), 1);

    EXPECT_EQ(Load("local.dat"), "local bytes");
    EXPECT_EQ(Load("shadow.dat"), "local copy");
    EXPECT_EQ(Load("archived.dat"), "archived bytes");
    EXPECT_EQ(LastLoadedSize, 14u);
    EXPECT_EQ(Load("data\\cdonly.dat"), "cd bytes");
    EXPECT_EQ(PellickTreeFindSlot("..\\nowhere\\T.PLK"), nullptr);
    EXPECT_EQ(Load("intree.dat"), "in the tree");
    EXPECT_NE(PellickTreeFindSlot("..\\nowhere\\T.PLK"), nullptr);
    EXPECT_EQ(Load("nowhere.dat"), "");
    // Disc 1 is in a drive throughout, so even the name that is found nowhere must not bring up a
    // request for a disc.
    EXPECT_TRUE(requested.empty());
}

TEST_F(FileSources, NoCdRomExtensionDrives) {
    EXPECT_EQ(CDGetDriveCount(), 0);
    uint8_t letters[kMaxCDDrives] = {};
    EXPECT_EQ(CDGetDriveLetters(letters, kMaxCDDrives), 0);
    // PellickTreeInit takes the real drives from the CD-ROM extension, which reports none here. It
    // also installs the archive hook that the locator calls.
    PellickTreeInit();
    EXPECT_EQ(CDDriveCount(), 0);

    // Emulated drives are kept: the extension is not asked then.
    dir_.mkdir("cd1");
    dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=cd1\n");
    ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 1);
    PellickTreeInit();
    EXPECT_EQ(CDDriveCount(), 1);
    EXPECT_EQ(LocatorArchiveFind != nullptr, true);
}

}  // namespace
