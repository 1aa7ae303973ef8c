/*
 * Checks the loading and lookup of two sets of tables held in MDF chunks: haze tables, picked by
 * depth, and dither tables, picked by texel position. Each test writes its input files, opens the
 * MDF, reads its directory and only then builds the tables from it. The haze settings come from
 * engine.ini, while the dither tables need the MDF alone. Loaded dither tables are also reached
 * through the global DitherIndexTable, whose entries must not outlive them. Bad settings and
 * chunks are tried in a child process, since they end the program.
 */
#include "engine/render/haze.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/rendpub.h"
#include "tests/support/tempdir.h"

namespace {

std::array<uint8_t, 256> Pattern(int seed) {
    std::array<uint8_t, 256> t{};
    // The factor 7 is odd, so the 256 bytes of a table all differ, and the seed shifts every one
    // of them: entry 1 is 7 in table 0 and 38 in table 1. A swapped table or a shifted read
    // therefore shows.
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i * 7 + seed * 31);
    return t;
}

class HazeTest : public ::testing::Test {
protected:
    void SetUp() override { error_reporter = ErrorReporter(); }
    // Replaces both input files, so a test can call it again for each case. A shortTable of 0 or
    // more adds a chunk of only 100 bytes under that number, which has to be a single digit.
    void Write(const std::string& ini, int tables, const char* base = "CM_HAZ__", int shortTable = -1) {
        dir.write("engine.ini", ini);
        MdfWriter w;
        std::vector<std::array<uint8_t, 256>> t;
        for (int i = 0; i < tables; ++i) t.push_back(Pattern(i));
        AddHazeTables(w, base, t);
        if (shortTable >= 0) w.Add(std::string(base).substr(0, 6) + "0" + char('0' + shortTable), std::vector<uint8_t>(100));
        ASSERT_TRUE(w.WriteFile("res.mdf"));
    }
    std::unique_ptr<MDF> Open() {
        auto m = std::make_unique<MDF>("res.mdf");
        // Chunks are looked up in the directory, so it is read before the MDF is handed on.
        m->ReadDirectory();
        return m;
    }
    TempDir dir;
};

TEST_F(HazeTest, ReadsEveryTableAlignedAndChoosesByDepth) {
    Write("[Haze]\nNumHazeTables=4\nMaxHazeDistance=400000\n", 4);
    auto m = Open();
    HazeTables h("engine.ini", m.get());
    EXPECT_EQ(h.count, 4);
    EXPECT_EQ(h.step, 100000);
    EXPECT_EQ(h.on, 1);
    // The low 8 address bits are 0 when the tables start on a 256-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.tables) & 255, 0u);
    for (int i = 0; i < 4; ++i) {
        const auto want = Pattern(i);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), h.Table(i))) << i;
    }
    const struct {
        int32_t depth;
        int32_t table;
    } cases[] = {{1000000, 3}, {300000, 3}, {299999, 2}, {200000, 2}, {199999, 1},
                 {100000, 1},  {99999, 0},  {0, 0},      {-50, 0},     {INT32_MIN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(h.IndexForDepth(c.depth), c.table) << c.depth;
        EXPECT_EQ(h.TableForDepth(c.depth), h.Table(c.table));
    }
    // The step follows the new distance, 800000 / 4 = 200000, so depth 300000 moves from table 3
    // to table 1.
    h.SetMaxDistance(800000);
    EXPECT_EQ(h.step, 200000);
    EXPECT_EQ(h.IndexForDepth(300000), 1);
    // The same through the public interface, on the render system's tables.
    HazeTables* const held = render_system.haze;
    // The render system now points at a local object, so the held pointer has to go back before h
    // is destroyed.
    render_system.haze = &h;
    RendPub_SetHazeDistance(400000);
    EXPECT_EQ(h.step, 100000);
    RendPub_ToggleHaze();
    EXPECT_EQ(h.on, 0);
    RendPub_HazeOn();
    EXPECT_EQ(h.on, 1);
    RendPub_HazeOff();
    EXPECT_EQ(h.on, 0);
    render_system.haze = held;
}

TEST_F(HazeTest, UnevenStepsCountFromTheDistanceAndANegativeDistanceGivesTheLastTable) {
    Write("[Haze]\nNumHazeTables=3\nMaxHazeDistance=400001\n", 3);
    auto m = Open();
    HazeTables h("engine.ini", m.get());
    EXPECT_EQ(h.step, 133333);
    // Steps are counted back from the distance, not out from 0: the
    // remainder widens table 0.
    const struct {
        int32_t depth;
        int32_t table;
    } cases[] = {{INT32_MAX, 2}, {400001, 2}, {266668, 2}, {266667, 1}, {133335, 1},
                 {133334, 0},    {1, 0},      {-1, 0},     {INT32_MIN, 0}};
    // The distance less one step, 400001 - 133333 = 266668, is where table 2 starts, and one step
    // less, 133335, is where table 1 starts. Table 0 keeps 0 to 133334, two depths more than a
    // step.
    for (const auto& c : cases) EXPECT_EQ(h.IndexForDepth(c.depth), c.table) << c.depth;
    h.SetMaxDistance(-300000);
    for (int32_t d : {INT32_MIN, -300000, 0, INT32_MAX}) EXPECT_EQ(h.IndexForDepth(d), 2) << d;
}

TEST_F(HazeTest, DefaultsGiveOneTableForEveryDepth) {
    Write("", 1);
    auto m = Open();
    HazeTables h("engine.ini", m.get());
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.max_distance, 400000);
    for (int32_t d : {-1, 0, 399999, 400000, INT32_MAX}) EXPECT_EQ(h.IndexForDepth(d), 0) << d;
    // A distance of 0 leaves no depth range to divide up, and the lookup must still give table 0.
    h.SetMaxDistance(0);
    EXPECT_EQ(h.IndexForDepth(5), 0);
}

TEST_F(HazeTest, OwnChunkBaseIsNumberedInItsLastTwoCharacters) {
    Write("[Haze]\nNumHazeTables=2\nHazeChunkBase=FOGTAB__\n", 2, "FOGTAB__");
    auto m = Open();
    HazeTables h("engine.ini", m.get());
    // One byte is enough to tell the tables apart: 38 here, 7 in table 0.
    EXPECT_EQ(h.Table(1)[1], Pattern(1)[1]);
}

TEST_F(HazeTest, BadSetUpEndsTheProgram) {
    const struct {
        const char* ini;
        int tables;
        int shortTable;
        int code;
        const char* message;
    } cases[] = {
        {"[Haze]\nNumHazeTables=0\n", 1, -1, 255, "NumHazeTables"},
        {"[Haze]\nNumHazeTables=101\n", 1, -1, 255, "NumHazeTables"},
        {"[Haze]\nNumHazeTables=-1\n", 1, -1, 255, "\\[Haze\\] NumHazeTables=-1 of engine.ini must be a number 1 to 100"},
        // A table the base names but the MDF lacks names both.
        {"[Haze]\nNumHazeTables=3\n", 2, -1, 255,
         "res.mdf has no haze table CM_HAZ02, named by \\[Haze\\] HazeChunkBase=CM_HAZ__ of engine.ini"},
        {"[Haze]\nNumHazeTables=2\nHazeChunkBase=\n", 2, -1, 255,
         "\\[Haze\\] HazeChunkBase= of engine.ini is empty"},
        {"[Haze]\nNumHazeTables=3\n", 2, 2, 1, "Error reading file"},
    };
    // The chunks keep the CM_HAZ__ names in every case, whatever base the ini text gives. With two
    // tables written and three asked for, number 02 is missing; the last case supplies it with 100
    // bytes, so the failure moves from the lookup to the read and the code from 255 to 1.
    for (const auto& c : cases) {
        Write(c.ini, c.tables, "CM_HAZ__", c.shortTable);
        auto m = Open();
        EXPECT_EXIT(HazeTables("engine.ini", m.get()), ::testing::ExitedWithCode(c.code), c.message) << c.ini;
    }
}

class DitherTest : public HazeTest {
protected:
    void WriteDither(const ChunkData& d) {
        MdfWriter w;
        w.Add("DITHER01", d);
        ASSERT_TRUE(w.WriteFile("res.mdf"));
    }
};

TEST_F(DitherTest, LoadsTablesAndIndexesThemByTexelPosition) {
    auto tables = MakeDitherTables();
    // A seventeenth table shows that the count comes from the chunk and is not fixed at 16.
    tables.push_back({});
    tables[16][5] = -300;   // values are signed and widened
    WriteDither(DitherChunk(tables));
    auto m = Open();
    DitherTables d;
    d.Load(m.get(), "DITHER01");
    EXPECT_EQ(d.count, 17);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.tables) & 63, 0u);
    EXPECT_EQ(d.Table(16)[5], -300);
    for (int t = 0; t < 16; ++t)
        for (int e = 0; e < 16; ++e) EXPECT_EQ(d.Table(t)[e], tables[t][e]);
    // The second index counts modulo 4: 7 gives 3, so row 2 leads to table 2 * 4 + 3 = 11, and 255
    // also gives 3, so row 3 leads to table 15.
    EXPECT_EQ(DitherTableFromEntry(DitherIndexTable[2][7]), d.Table(11));
    EXPECT_EQ(DitherTableFromEntry(DitherIndexTable[3][255]), d.Table(15));
    EXPECT_EQ(DitherTableFromEntry(DitherIndexTable[0][0]), d.Table(0));
    // Texel (5, 2), quarter (3, 1) of it: table 2 * 4 + 1, entry 4 * 1 + 3.
    EXPECT_EQ(DitherOffset(5, 2, 0xC000, 0x4000), tables[9][7]);
}

TEST_F(DitherTest, FreedTablesLeaveNoIndexIntoThem) {
    WriteDither(DitherChunk(MakeDitherTables()));
    auto m = Open();
    {
        DitherTables d;
        d.Load(m.get(), "DITHER01");
        // Without this check the zeros below could come from a Load that never filled the index.
        ASSERT_NE(DitherIndexTable[1][1], 0u);
    }
    for (const auto& row : DitherIndexTable)
        for (uintptr_t e : row) EXPECT_EQ(e, 0u);
}

TEST_F(DitherTest, WrittenTablesOnlyReachTheTexelAndItsNeighbours) {
    for (const auto& t : MakeDitherTables())
        for (int16_t e : t) EXPECT_TRUE(e == 0 || e == 1 || e == 256 || e == 257) << e;
}

TEST_F(DitherTest, BadChunksEndTheProgram) {
    // All 15 announced tables are complete, so only the count can be refused. The truncated chunk
    // announces 16 and lacks its last value, so it passes the count and fails in the read.
    ChunkData fifteen;
    fifteen.U8(15);
    for (int i = 0; i < 15 * 16; ++i) fifteen.U16(0);
    ChunkData truncated;
    truncated.U8(16);
    for (int i = 0; i < 16 * 16 - 1; ++i) truncated.U16(0);
    const struct {
        const ChunkData* chunk;
        int code;
        const char* message;
    } cases[] = {{&fifteen, 255, "fewer than 16 tables"}, {&truncated, 1, "Error reading file"}};
    for (const auto& c : cases) {
        WriteDither(*c.chunk);
        auto m = Open();
        DitherTables d;
        EXPECT_EXIT(d.Load(m.get(), "DITHER01"), ::testing::ExitedWithCode(c.code), c.message);
    }
    WriteDither(fifteen);
    auto m = Open();
    DitherTables d;
    // The MDF holds only DITHER01, so the lookup fails before the short count is seen, with code 1
    // and not 255.
    EXPECT_EXIT(d.Load(m.get(), "DITHER02"), ::testing::ExitedWithCode(1), "Couldn't find requested chunk");
}

}  // namespace
