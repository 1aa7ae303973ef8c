/*
 * Tests the shared frame under the component modules: fixed pools of slots, four-character entry
 * keys, and the iff data files those keys select from. The fixture points the data directory at a
 * scratch folder, so a test first writes its files and then opens entries by key, reading fields
 * back through a cursor. An entry may come from a file opened on the spot or from an image loaded
 * earlier, and the two differ in who releases the buffer. Failures are checked as process-ending
 * errors by code and message text. The pool, the preloaded images and the update list are globals
 * that outlive a single test, so tests clear or refill what they use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/lego.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/legowrite.h"
#include "tests/support/componentfiles.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

struct TestSlot {
    int32_t value;
    LegoLink link;
};

TestSlot g_pool[3];

// Never called here; the tests only compare its address with the one stored in a slot.
void TestUpdate(void*) {}

// One more owner than the pool has slots, so the take from a full pool uses an owner that no slot
// holds.
WorldObject g_owners[4];

class LegoFrame : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        dir_.mkdir("iff");
        LegoSetDataDirectory("iff\\");
    }
    // Drops the preloaded images and restores the usual directory, as both are global and would
    // carry over into the next test.
    void TearDown() override {
        FreeComponentData();
        LegoSetDataDirectory("..\\data\\iff\\");
    }

    // A failed ASSERT here leaves only this helper, not the calling test, which goes on without
    // the file.
    void WriteDataFile(const std::string& name, const std::vector<LegoFileEntry>& entries) {
        std::string image, error;
        ASSERT_TRUE(LegoDataFileImage(entries, &image, &error)) << error;
        dir_.write("iff/" + name + ".iff", image);
    }

    // The single number identifies the entry: whichever value the first read gives tells which key
    // was matched.
    static LegoFileEntry Entry(const std::string& key, int32_t value) {
        LegoFileEntry e;
        e.key = key;
        e.fields.Long(value);
        return e;
    }

    TempDir dir_;
};

TEST_F(LegoFrame, ClearedPoolIsAllFree) {
    // Every field starts non-zero, so the checks below cannot pass on leftover zeros from static
    // storage.
    for (TestSlot& s : g_pool) s = TestSlot{7, {&g_owners[0], 3, TestUpdate}};
    LegoClearPool(g_pool);
    for (const TestSlot& s : g_pool) {
        EXPECT_EQ(s.value, 0);
        // Free is -1 because 0 is the index of the first slot.
        EXPECT_EQ(s.link.slotIndex, -1);
        EXPECT_EQ(s.link.owner, nullptr);
        EXPECT_EQ(s.link.update, nullptr);
    }
}

TEST_F(LegoFrame, ModuleRecordsFitTheFrame) {
    static HeliMovement heli[2];
    static AppearanceSlot appear[kAppearanceSlots];
    heli[0].power = 5;
    LegoClearPool(heli);
    LegoClearPool(appear);
    EXPECT_EQ(heli[0].power, 0);
    EXPECT_EQ(LegoTakeSlot(heli, &g_owners[0], TestUpdate), &heli[0]);
    // A null update function is accepted: the slot is still handed out, with index 0.
    EXPECT_EQ(LegoTakeSlot(appear, &g_owners[1], nullptr)->link.slotIndex, 0);
    EXPECT_EQ(appear[kAppearanceSlots - 1].link.slotIndex, -1);
}

TEST_F(LegoFrame, SlotsAreTakenLowestFirstAndAFullPoolGivesNone) {
    LegoClearPool(g_pool);
    for (int i = 0; i < 3; ++i) {
        TestSlot* s = LegoTakeSlot(g_pool, &g_owners[i], TestUpdate);
        // Stops the test on a mismatch, since s is dereferenced next and may be null.
        ASSERT_EQ(s, &g_pool[i]);
        EXPECT_EQ(s->link.slotIndex, i);
        EXPECT_EQ(s->link.owner, &g_owners[i]);
        EXPECT_EQ(s->link.update, TestUpdate);
        s->value = 10 + i;
    }
    // The refused take must leave the three holders as they were, which the values 10, 11 and 12
    // show.
    EXPECT_EQ(LegoTakeSlot(g_pool, &g_owners[3], TestUpdate), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_pool[i].link.owner, &g_owners[i]);
        EXPECT_EQ(g_pool[i].value, 10 + i);
    }
    // A freed slot is reused before any higher one.
    LegoReleaseSlot(&g_pool[2]);
    LegoReleaseSlot(&g_pool[1]);
    EXPECT_EQ(g_pool[1].link.slotIndex, -1);
    EXPECT_EQ(g_pool[1].link.update, nullptr);
    // Slots 1 and 2 are both free at this point, and the lower one is given.
    EXPECT_EQ(LegoTakeSlot(g_pool, &g_owners[3], TestUpdate), &g_pool[1]);
    EXPECT_EQ(g_pool[1].link.owner, &g_owners[3]);
}

TEST_F(LegoFrame, KeysAreTheFirstFourCharacters) {
    struct Case {
        const char* name;
        const char key[5];
    } cases[] = {{"ABCD", "ABCD"}, {"ABCDEFG", "ABCD"}, {"AB", {'A', 'B', 0, 0, 0}}, {"", {0, 0, 0, 0, 0}}};
    // Compares five bytes rather than strings, so the zero padding of a short key counts too: "AB"
    // must be A, B, 0, 0, 0.
    for (const Case& c : cases) EXPECT_EQ(std::memcmp(LegoKeyOf(c.name).text, c.key, 5), 0) << c.name;

    // From a mission record: the next string.
    std::string image;
    LegoEntryWriter record;
    record.Long(5).String("HELICOPTER").String("DA");
    AppendGameChunk(&image, "HELI", record.Bytes());
    IffForm form = iffFormFromMemory(image.data(), static_cast<uint32_t>(image.size()));
    IffChunk c = iffOpenForm(form);
    EXPECT_EQ(iffReadLong(&c), 5);
    // The key keeps four characters but the cursor must pass the whole string; otherwise the next
    // read would start at "COPTER" instead of "DA".
    EXPECT_STREQ(LegoReadKey(&c).text, "HELI");
    EXPECT_EQ(std::memcmp(LegoReadKey(&c).text, "DA\0\0", 5), 0);
}

TEST_F(LegoFrame, EntryFoundByItsKeyInALoadedOrPreloadedFile) {
    WriteDataFile("damg", {Entry("TANK", 1), Entry("JEEP", 2), Entry("AB", 3)});
    // A key longer than four characters in the record selects the entry of
    // its first four.
    struct Case {
        const char* key;
        int32_t value;
    } cases[] = {{"TANKER", 1}, {"JEEP", 2}, {"AB", 3}};
    for (const Case& c : cases) {
        LegoEntry e;
        // With no preloaded form the call opens the file itself, so the entry owns the form and
        // closing it clears the buffer.
        IffChunk* cursor = LegoOpenEntry(&e, nullptr, "damg", LegoKeyOf(c.key), "MGOB", 4);
        EXPECT_EQ(iffReadLong(cursor), c.value) << c.key;
        EXPECT_EQ(e.ownsForm, 1);
        EXPECT_STREQ(e.path, "iff\\damg.iff");
        LegoCloseEntry(&e);
        EXPECT_EQ(e.form.buffer, nullptr);
    }

    // LoadComponentData stops on a missing file, so these seven join damg, written above, before
    // it is called.
    for (const char* name : {"appr", "gobjdtct", "nplydtct", "helimdat", "mgobmdat", "rdio", "wdat"})
        WriteDataFile(name, {Entry("NONE", 0)});
    LoadComponentData();
    const IffForm* damg = LegoPreloadedForm(LEGO_FORM_DAMG);
    ASSERT_NE(damg->buffer, nullptr);
    // The preloaded image is used (the file may be gone) and stays open.
    std::remove((dir_ / "iff/damg.iff").c_str());
    LegoEntry e;
    EXPECT_EQ(iffReadLong(LegoOpenEntry(&e, damg, "damg", LegoKeyOf("JEEP"), "MGOB", 4)), 2);
    // The entry borrows the preloaded form, so closing it must leave the buffer for later users;
    // FreeComponentData is what releases it.
    EXPECT_EQ(e.ownsForm, 0);
    LegoCloseEntry(&e);
    EXPECT_NE(damg->buffer, nullptr);
    FreeComponentData();
    EXPECT_EQ(LegoPreloadedForm(LEGO_FORM_DAMG)->buffer, nullptr);
}

TEST_F(LegoFrame, MissingEntryIsFatal101WithKeyKindAndRecord) {
    WriteDataFile("appr", {Entry("TANK", 1), Entry("JEEP", 2)});
    LegoEntry e;
    // The expected text is a regular expression inside a C++ literal, so four backslashes match
    // one in the path.
    EXPECT_FATAL(LegoOpenEntry(&e, nullptr, "appr", LegoKeyOf("EHL1"), "HELI", 17), 101,
                 "EHL1, HELI, 17.*iff\\\\appr\\.iff");
    // The last chunk is never found by name: without the trailer JEEP is lost.
    std::string image;
    // Built chunk by chunk because LegoDataFileImage makes files whose last entry can be found, as
    // AB is in the test above.
    LegoEntryWriter one;
    one.Long(1);
    AppendGameChunk(&image, "TANK", one.Bytes());
    AppendGameChunk(&image, "JEEP", one.Bytes());
    dir_.write("iff/appr.iff", image);
    EXPECT_FATAL(LegoOpenEntry(&e, nullptr, "appr", LegoKeyOf("JEEP"), "MGOB", 3), 101, "JEEP, MGOB, 3");
}

TEST_F(LegoFrame, MissingDataFileIsFatal50) {
    LegoEntry e;
    EXPECT_FATAL(LegoOpenEntry(&e, nullptr, "wdat", LegoKeyOf("GUN1"), "SGOB", 1), 50, "iff\\\\wdat\\.iff");
    // With appr present, the load gets as far as reporting damg.
    WriteDataFile("appr", {Entry("NONE", 0)});
    EXPECT_FATAL(LoadComponentData(), 50, "iff\\\\damg\\.iff");
}

TEST_F(LegoFrame, IndexValuesAreRangeChecked) {
    WriteDataFile("wdat", {Entry("GUN1", 40)});
    LegoEntry e;
    IffChunk* c = LegoOpenEntry(&e, nullptr, "wdat", LegoKeyOf("GUN1"), "SGOB", 1);
    const int32_t value = iffReadLong(c);
    // The last argument is a count, not the highest index: 37 allows 0 to 36, and both ends come
    // back unchanged.
    for (int32_t ok : {0, 36}) EXPECT_EQ(LegoCheckIndex(&e, "weapon type", ok, 37), ok);
    EXPECT_FATAL(LegoCheckIndex(&e, "weapon type", value, 37), 101,
                 "GUN1, weapon type 40 out of range 0\\.\\.36.*wdat\\.iff");
    EXPECT_FATAL(LegoCheckIndex(&e, "skill", -1, 4), 101, "GUN1, skill -1 out of range 0\\.\\.3");
    LegoCloseEntry(&e);
}

TEST_F(LegoFrame, EntryWriterRoundTrip) {
    LegoFileEntry e;
    e.key = "ZSU";
    // The values exercise width and sign: 0xFE has its top bit set, and -70000 does not fit in 16
    // bits. Degrees are 16.16 fixed point, so 90 << 16 reads back as kAngle90. The byte after
    // "wreck" shows that reading the string leaves the cursor exactly past its end.
    e.fields.Byte(0xFE).Short(-2).Long(-70000).Degrees(90 << 16).Vector({1, -2, 3}).String("wreck").Byte(9);
    WriteDataFile("gobjdtct", {e});
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "gobjdtct", LegoKeyOf("ZSU"), "SGOB", 2);
    EXPECT_EQ(iffReadByte(c), 0xFE);
    EXPECT_EQ(iffReadShort(c), -2);
    EXPECT_EQ(iffReadLong(c), -70000);
    EXPECT_EQ(iffReadAngle(c), kAngle90);
    const FixVector v = iffReadVector(c);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, 3);
    EXPECT_STREQ(iffReadString(c), "wreck");
    EXPECT_EQ(iffReadByte(c), 9);
    LegoCloseEntry(&entry);
}

TEST_F(LegoFrame, DataFileWriterRejectsWhatLoadCannotFind) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
    } cases[] = {
        {"empty key", {""}},
        {"long key", {"ABCDE"}},
        {"trailer key", {"END "}},
        {"repeated key", {"AB", "TANK", "AB"}},
        {"NUL in key", {std::string("A\0B", 3)}},
    };
    for (const Case& c : cases) {
        std::vector<LegoFileEntry> entries;
        for (const std::string& k : c.keys) entries.push_back(Entry(k, 0));
        std::string image, error;
        EXPECT_FALSE(LegoDataFileImage(entries, &image, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    LegoFileEntry longString;
    longString.key = "TEXT";
    longString.fields.String(std::string(4096, 'x'));
    std::string image, error;
    EXPECT_FALSE(LegoDataFileImage({longString}, &image, &error));
    EXPECT_NE(error.find("4096"), std::string::npos) << error;
}

TEST_F(LegoFrame, InitComponentModulesEmptiesTheUpdateList) {
    // A local object, so the global list must not keep its address once the test returns.
    KindSlot record{};
    apUpdate[0] = &record;
    apUpdate[399] = &record;
    std::string error;
    ASSERT_TRUE(componentfiles::Write("iff/", {}, &error)) << error;
    InitComponentModules();
    for (KindSlot* p : apUpdate) EXPECT_EQ(p, nullptr);
}

}  // namespace
