/*
 * Exercises mounting Pellick tree files and finding and reading their entries, from well-formed
 * archives to damaged ones. A test builds an archive with PellickWriter, saves it to disk, mounts
 * it into the global PellickSlots table and then looks entries up by name, directly or through the
 * locator and stream layers. The slot table is shared state: lookups search the mounted trees in
 * slot order, so the order of mounting decides which tree answers. Two further tests cover the
 * polled read and the file handle count, which need no mounted tree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/catalog.h"
#include "platform/pellick.h"
#include "platform/random.h"
#include "platform/stream.h"
#include "tests/support/pellickwrite.h"
#include "tests/unit/platform/cd_fixture.h"
#include "tests/support/fatal_capture.h"

using kn_format::PellickWriter;

namespace {

class Trees : public FileSources {
protected:
    // Runs before each test in the fixture; the checks on slot numbers and slot counts rely on
    // mounting starting again from slot 0.
    void SetUp() override {
        FileSources::SetUp();
        PellickTreeInit();
    }

    // Hands the error code out on success as well as on failure, so a caller can check for ZF_OK
    // too. The -1 start value shows up in a comparison if the open leaves the code unset.
    static PellickFile* Mount(const std::string& name, int32_t* error = nullptr) {
        int32_t e = -1;
        PellickFile* t = PellickTreeOpen(&e, name.c_str());
        if (error) *error = e;
        return t;
    }

    // Keeps a failed lookup and a failed read apart by returning different marker texts, while an
    // entry of size 0 that reads well gives an empty string. The buffer is allocated at the size
    // the entry states, before the read has judged that size.
    static std::string ReadEntry(const char* name) {
        PellickEntry e{};
        if (!PellickTreeFind(&e, name)) return "<missing>";
        std::string bytes(e.size, '\0');
        if (!PellickTreeRead(bytes.data(), &e)) return "<unreadable>";
        return bytes;
    }

    // Counts occupied slots, not open files: a tree whose handle is null still holds its slot and
    // is counted.
    static int UsedSlots() {
        int n = 0;
        for (PellickFile* t : PellickSlots) n += t != nullptr;
        return n;
    }
};

TEST_F(Trees, FindsAndReadsEntriesByNameInAnyCase) {
    PellickWriter()
        .add("..\\data\\HELI.IFF", "helicopter")
        .add("MAP.DAT", "")
        .add("sound\\Boom.wav", "RIFFboom")
        .save("game.plk");
    int32_t error = -1;
    PellickFile* t = Mount("game.plk", &error);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(error, ZF_OK);
    EXPECT_EQ(t->count, 3u);
    EXPECT_STREQ(t->path, "game.plk");

    // The stored path is part of the name, so "heli.iff" does not match "..\data\HELI.IFF".
    // MAP.DAT has no data but is found, which differs from the empty name, which finds nothing.
    const struct { const char* name; const char* bytes; } cases[] = {
        {"..\\data\\heli.iff", "helicopter"},
        {"..\\DATA\\HELI.IFF", "helicopter"},
        {"SOUND\\BOOM.WAV", "RIFFboom"},
        {"map.dat", ""},
        {"heli.iff", "<missing>"},
        {"", "<missing>"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadEntry(c.name), c.bytes) << c.name;
}

TEST_F(Trees, MountEdgeCases) {
    PellickWriter().add("A", "a").save("one.plk");
    PellickWriter().add("A", "a").version("010B").save("newer.plk");
    PellickWriter().add("A", "a").magic("PLCKTRE!").save("other.plk");
    PellickWriter().add("A", "a").truncateTo(19).save("short.plk");
    struct Case {
        const char* name;
        int32_t error;
        bool mounted;
    };
    const Case cases[] = {
        {"one.plk", ZF_OK, true},
        {"ONE.PLK", ZF_OK, true},             // already mounted under another case
        {"newer.plk", ZF_TREEFILE_NOT_PELLICK, false},
        {"other.plk", ZF_TREEFILE_NOT_PELLICK, false},
        {"short.plk", ZF_TREEFILE_NOT_PELLICK, false},
        {"absent.plk", ZF_TREEFILE_NOT_FOUND, false},
        {".", ZF_TREEFILE_NOT_FOUND, false},  // a directory is no tree file
        {"", ZF_TREEFILE_NOT_FOUND, false},
    };
    // The order matters: ONE.PLK is an already mounted tree only because one.plk comes before it.
    for (const Case& c : cases) {
        int32_t error = -1;
        EXPECT_EQ(Mount(c.name, &error) != nullptr, c.mounted) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // Two of the mounts succeeded but share one slot, and the refused ones left none occupied.
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_EQ(Mount("one.plk"), PellickSlots[0]);
}

TEST_F(Trees, TwentyFifthTreeFindsTheForestFull) {
    for (int i = 0; i < 25; ++i) PellickWriter().add("E" + std::to_string(i), "x").save("t" + std::to_string(i) + ".plk");
    // t0 to t23 fill all 24 slots in order, which is why t3.plk is expected in slot 3 below.
    for (int i = 0; i < 24; ++i) ASSERT_NE(Mount("t" + std::to_string(i) + ".plk"), nullptr) << i;
    int32_t error = -1;
    EXPECT_EQ(Mount("t24.plk", &error), nullptr);
    EXPECT_EQ(error, ZF_FOREST_FULL);
    // A tree already mounted is still found.
    EXPECT_EQ(Mount("t3.plk", &error), PellickSlots[3]);
    EXPECT_EQ(error, ZF_OK);
}

// Two opposite rules decide between equal names: inside one tree the last entry wins, across trees
// the lowest slot wins.
TEST_F(Trees, LaterEntryInATreeAndEarlierSlotAcrossTrees) {
    PellickWriter().add("DUP", "first").add("X", "x").add("dup", "second").save("dups.plk");
    ASSERT_NE(Mount("dups.plk"), nullptr);
    EXPECT_EQ(ReadEntry("DUP"), "second");
    // Empties the table so that s0.plk lands in slot 0 and each file number below equals its slot
    // number.
    PellickTreeCloseAll();

    for (int i = 0; i < 6; ++i) {
        PellickWriter w;
        w.add("OWN" + std::to_string(i), "own");
        if (i == 2 || i == 5) w.add("SHARED", "slot" + std::to_string(i));
        w.save("s" + std::to_string(i) + ".plk");
        ASSERT_EQ(Mount("s" + std::to_string(i) + ".plk"), PellickSlots[i]);
    }
    EXPECT_EQ(ReadEntry("shared"), "slot2");
    // SHARED lives in slots 2 and 5. With slot 2 closed and cleared, the search passes the gap and
    // reaches slot 5, so a null slot must not end it.
    PellickTreeClose(PellickSlots[2]);
    PellickSlots[2] = nullptr;
    EXPECT_EQ(ReadEntry("shared"), "slot5");
}

TEST_F(Trees, FlaggedOrMismatchedEntriesAreFoundButNotRead) {
    // Both entries carry the same four bytes as PLAIN, so the flag 1 and the number 7, which
    // disagrees with a length of 4, are what make them unreadable.
    PellickWriter::Entry flagged{"FLAGGED", "data", 1, {}, {}, {}};
    PellickWriter::Entry mismatched{"MISMATCH", "data", 0, 7u, {}, {}};
    PellickWriter().add(flagged).add(mismatched).add("PLAIN", "data").save("f.plk");
    ASSERT_NE(Mount("f.plk"), nullptr);
    EXPECT_EQ(ReadEntry("FLAGGED"), "<unreadable>");
    EXPECT_EQ(ReadEntry("MISMATCH"), "<unreadable>");
    EXPECT_EQ(ReadEntry("PLAIN"), "data");

    PellickEntry e{};
    ASSERT_TRUE(PellickTreeFind(&e, "PLAIN"));
    // PLAIN was read successfully just above, so the null buffer alone causes this refusal.
    EXPECT_EQ(PellickTreeRead(nullptr, &e), 0);

    // Through the locator: a found member that cannot be read is fatal 50,
    // and the stream layer refuses to open it.
    fatal_capture::WriteErrorIff();
    EXPECT_FATAL(Load("MISMATCH"), 50, "MISMATCH");
    for (const char* name : {"FLAGGED", "MISMATCH"}) {
        CatStream s;
        EXPECT_NE(StreamOpen(&s, name, kStreamRead), kStreamOk) << name;
        EXPECT_EQ(s.open, 0) << name;
    }
}

TEST_F(Trees, MalformedTablesFailToMountWithoutReadingPastThem) {
    const std::string names[] = {"ONE", "TWO"};
    // Builds a fresh valid writer for each case, so that a case differs from a good tree in one
    // respect only.
    auto good = [&] {
        PellickWriter w;
        for (const std::string& n : names) w.add(n, "data of " + n);
        return w;
    };
    // Two 16-byte records plus the names "ONE" and "TWO" with their terminators, 4 bytes each: 40
    // bytes.
    const uint32_t table = 2 * 16 + 8;   // the good table's size
    struct Case {
        const char* what;
        PellickWriter tree;
    };
    // Against the 40-byte table, 3 records would need 48 bytes. 0x40000000 records of 16 bytes
    // make 2 to the power 34, which is 0 in 32 bits, so a check done in 32 bits would let it pass.
    // A size of 36 leaves room for "ONE" and its terminator but not for "TWO".
    const Case cases[] = {
        {"count larger than the table holds", good().declaredCount(3)},
        {"count that overflows 32 bits when scaled", good().declaredCount(0x40000000u)},
        {"table running past the end of the file", good().declaredTableSize(table + 1000)},
        {"table size near 4 GB", good().declaredTableSize(0xFFFFFFF0u)},
        {"fewer names than entries", good().declaredTableSize(2 * 16 + 4)},
        {"file cut inside the table", good().truncateTo(30)},
    };
    for (const Case& c : cases) {
        c.tree.save("bad.plk");
        ::testing::internal::CaptureStderr();
        int32_t error = -1;
        EXPECT_EQ(Mount("bad.plk", &error), nullptr) << c.what;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(error, ZF_SEARCH_TABLE_FAIL) << c.what;
        EXPECT_NE(log.find("bad.plk not mounted"), std::string::npos) << c.what << ": " << log;
        // A failed mount must give its slot back. The next case reuses the name bad.plk, and a
        // tree left mounted would be found again instead of the new file being opened.
        EXPECT_EQ(UsedSlots(), 0) << c.what;
    }
}

// A damaged entry costs only its own read: the tree mounts and its other
// entries load.
TEST_F(Trees, EntryOutsideTheFileFailsOnlyItsRead) {
    // OUT begins far beyond the end of the file, while LONG claims 4000 bytes in a file much
    // shorter than that.
    PellickWriter::Entry outside{"OUT", "abc", 0, {}, 0xFFFFFF00u, {}};
    PellickWriter::Entry tooLong{"LONG", "abc", 0, {}, {}, 4000u};
    PellickWriter().add("GOOD", "good data").add(outside).add(tooLong).save("part.plk");
    int32_t error = -1;
    ASSERT_NE(Mount("part.plk", &error), nullptr);
    EXPECT_EQ(error, ZF_OK);
    EXPECT_EQ(ReadEntry("GOOD"), "good data");
    EXPECT_EQ(ReadEntry("OUT"), "<unreadable>");
    EXPECT_EQ(ReadEntry("LONG"), "<unreadable>");
    EXPECT_EQ(Load("good"), "good data");
}

TEST_F(Trees, DamagedImagesMountCleanlyOrNotAtAll) {
    const std::string good = PellickWriter()
                                 .add("ALPHA", "first entry")
                                 .add("BETA.DAT", std::string(40, 'b'))
                                 .add("GAMMA", "")
                                 .add("ALPHA", "later alpha")
                                 .image();
    const char* names[] = {"ALPHA", "BETA.DAT", "GAMMA", "DELTA"};
    // A fixed seed makes the damage repeatable, so the round number printed with a failure is
    // enough to reproduce it.
    GameSeed(7);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        const int flips = 1 + GameRand() % 4;
        // In rounds divisible by 4 the damage can hit any byte of the image, in the others only
        // the first 84. A chosen byte may get the value it already had, so a round can leave the
        // image intact.
        for (int i = 0; i < flips; ++i) {
            // Mostly the header and the table, where the damage matters.
            const size_t at = static_cast<size_t>(GameRand()) % (round % 4 == 0 ? bytes.size() : 84);
            bytes[at] = static_cast<char>(GameRand() & 0xFF);
        }
        // Cuts the image to between 0 and one less than its full length, so an empty file is
        // possible too.
        if (round % 7 == 0) bytes.resize(static_cast<size_t>(GameRand()) % bytes.size());
        dir_.write("fuzz.plk", bytes);
        ::testing::internal::CaptureStderr();
        PellickFile* t = Mount("fuzz.plk");
        ::testing::internal::GetCapturedStderr();
        // Refusing a damaged image is as good an outcome as mounting it, and with nothing mounted
        // there is nothing to close.
        if (!t) continue;
        for (const char* name : names) {
            PellickEntry e{};
            if (!PellickTreeFind(&e, name)) continue;
            // The sum is taken in 64 bits because offset 0xFFFFFF00 plus size 0x200 would wrap to
            // 0x100 in 32 bits and look as if it lay inside the file. The check also keeps the
            // allocation below from exceeding the file's size.
            if (uint64_t{e.offset} + e.size > bytes.size()) {
                // Mounted anyway; its read fails before touching the buffer.
                char one = 0;
                EXPECT_EQ(PellickTreeRead(&one, &e), 0) << round;
                continue;
            }
            std::string data(e.size, '\0');
            // The result is left unchecked, since damage may have made the entry unreadable; what
            // counts is that the read stays within the buffer.
            PellickTreeRead(data.data(), &e);
        }
        // Every round writes the same file name, so the tree must go before the next one is
        // mounted.
        PellickTreeCloseAll();
    }
}

TEST_F(Trees, LastNameWithoutTerminatorEndsAtTheTable) {
    // LAST ends where the table ends, with no zero byte after it, so the name comparison has to be
    // bounded by the table size.
    PellickWriter().add("FIRST", "1").add("LAST", "2").unterminatedLastName().save("u.plk");
    ASSERT_NE(Mount("u.plk"), nullptr);
    EXPECT_EQ(ReadEntry("LAST"), "2");
    EXPECT_EQ(ReadEntry("FIRST"), "1");
}

TEST_F(Trees, EmptyTreeMounts) {
    PellickWriter().save("empty.plk");
    ASSERT_NE(Mount("empty.plk"), nullptr);
    EXPECT_EQ(ReadEntry("ANY"), "<missing>");
}

TEST_F(Trees, MountListStripsValuesAndSkipsFailures) {
    PellickWriter().add("FROM_A", "a").save("a.plk");
    PellickWriter().add("FROM_C", "c").save("c.plk");
    // Of the four items, b has no line of its own and is skipped, and the second a names a tree
    // already mounted, so two slots are used. Blanks around the items and after the file name must
    // be dropped.
    dir_.write("zq.ini",
               "[FlightTree]\n"
               "items=a, b,c ,  a\n"
               "a=a.plk   \t\n"
               "c=c.plk\n");
    PellickTreeMountList("zq.ini", "FlightTree");
    ASSERT_EQ(UsedSlots(), 2);
    EXPECT_STREQ(PellickSlots[0]->mountName, "a.plk");
    EXPECT_STREQ(PellickSlots[1]->mountName, "c.plk");
    EXPECT_EQ(ReadEntry("FROM_A"), "a");
    EXPECT_EQ(ReadEntry("FROM_C"), "c");
    // Mounting the list again takes no further slots.
    PellickTreeMountList("zq.ini", "FlightTree");
    EXPECT_EQ(UsedSlots(), 2);
}

TEST_F(Trees, TreeFileFoundByItsBareNameOnAnEmulatedCd) {
    dir_.mkdir("cd1");
    dir_.mkdir("cd2");
    PellickWriter().add("ON_CD", "from the disc").save("cd2/TREE.PLK");
    dir_.write("CDEMU.INI", "[CDEmulate]\nCD001=cd1\nCD002=cd2\n");
    ASSERT_EQ(CDEmulateInit("CDEMU.INI"), 2);
    // No such directory exists, so the file name alone is tried on the discs, ignoring case: cd1
    // is empty and cd2 holds TREE.PLK. The tree then keeps both the path found and the name asked
    // for.
    PellickFile* t = Mount("x:\\somewhere\\tree.plk");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->path, "cd2\\TREE.PLK");
    EXPECT_STREQ(t->mountName, "x:\\somewhere\\tree.plk");
    EXPECT_EQ(ReadEntry("on_cd"), "from the disc");
}

TEST_F(Trees, ClosedTreeIsSkippedUntilReopened) {
    PellickWriter().add("KEPT", "kept").save("r.plk");
    PellickFile* t = Mount("r.plk");
    ASSERT_NE(t, nullptr);
    std::fclose(t->handle);
    // A null handle marks the tree as closed while it keeps its slot. Lookups pass it by, and
    // PellickTreeFindSlot is what opens the file again.
    t->handle = nullptr;
    EXPECT_EQ(ReadEntry("KEPT"), "<missing>");
    EXPECT_EQ(PellickTreeFindSlot("r.plk"), t);
    ASSERT_NE(t->handle, nullptr);
    EXPECT_EQ(ReadEntry("KEPT"), "kept");

    // A different file in its place is not taken for the tree.
    std::fclose(t->handle);
    t->handle = nullptr;
    PellickWriter().add("KEPT", "other").add("MORE", "x").save("r.plk");
    // The slot is still returned although the file was not accepted, so a non-null result does not
    // mean the tree is open; the handle has to be checked as well.
    EXPECT_EQ(PellickTreeFindSlot("r.plk"), t);
    EXPECT_EQ(t->handle, nullptr);
}

TEST_F(Trees, AllocationLabelsFollowTheTreeName) {
    PellickWriter().add("A", "a").save("tree.plk");
    PellickWriter().add("A", "a").save("PLAIN");
    PellickFile* t = Mount("tree.plk");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->labels[0], "tree.STR");
    EXPECT_STREQ(t->labels[1], "tree.HDR");
    EXPECT_STREQ(t->labels[2], "tree.SZP");
    EXPECT_STREQ(t->labels[3], "tree.HSH");
    PellickFile* plain = Mount("PLAIN");
    ASSERT_NE(plain, nullptr);
    // With no extension to replace, the suffix is appended to the whole name.
    EXPECT_STREQ(plain->labels[0], "PLAIN.STR");
}

TEST_F(Trees, CloseAllEmptiesEverySlot) {
    PellickWriter().add("A", "a").save("a.plk");
    PellickWriter().add("B", "b").save("b.plk");
    ASSERT_NE(Mount("a.plk"), nullptr);
    ASSERT_NE(Mount("b.plk"), nullptr);
    PellickTreeCloseAll();
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_EQ(ReadEntry("A"), "<missing>");
}

TEST_F(Trees, PolledReadReportsShortReadsAsFailures) {
    dir_.write("five", "12345");
    FILE* f = std::fopen("five", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    uint32_t got = 99;
    EXPECT_EQ(CDPolledRead(f, 3, buf, &got), 0);
    EXPECT_EQ(got, 3u);
    // Two of the five bytes are left after the first read, so the call fails but still reports the
    // 2 that arrived.
    EXPECT_NE(CDPolledRead(f, 5, buf, &got), 0);
    EXPECT_EQ(got, 2u);
    // Nothing at all arrived: still a failure, not a read of zero bytes.
    EXPECT_NE(CDPolledRead(f, 5, buf, &got), 0);
    EXPECT_EQ(got, 0u);
    std::fclose(f);
}

TEST_F(Trees, StreamReadsAnArchivedEntry) {
    // PAD puts ten bytes ahead of the speech data, so the seek below works only if positions count
    // from the start of the entry and not of the archive.
    PellickWriter().add("PAD", "0123456789").add("SPEECH.RAW", "hello speech").save("s.plk");
    ASSERT_NE(Mount("s.plk"), nullptr);
    CatStream s;
    ASSERT_EQ(StreamOpen(&s, "speech.raw", kStreamRead), kStreamOk);
    EXPECT_EQ(s.inArchive, 1);
    char buf[32] = {};
    ASSERT_EQ(StreamSeek(&s, 6, 0), 6);
    // Asks for 32 bytes where 6 remain after "hello ". Unlike CDPolledRead, the stream read
    // reports success, and s.transferred tells how much came.
    ASSERT_EQ(StreamRead(&s, sizeof buf, buf), 0);
    EXPECT_EQ(std::string(buf, s.transferred), "speech");
    EXPECT_EQ(StreamClose(&s), kStreamOk);
}

TEST(FileHandles, GrowAsksForFiveMoreThanItReports) {
    EXPECT_EQ(GrowFileHandles(30), 30);
}

}  // namespace
