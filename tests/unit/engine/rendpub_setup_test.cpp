// The public interface's set-up and palette families against small engine
// trees written in the test: the .ini, the main MDF, the world and shade files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/oa/iff/basefile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/colour.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/render/rendersys.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "host/host.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/engineworld.h"

namespace {

// Runs the engine's public set-up, world, palette, remap, log and purge calls against files the
// tests write themselves. The fixture builds a small tree of settings, main MDF, world and shade
// file, and a test then replaces or damages one piece to see what that piece controls. Set-up
// comes in stages that the tests follow: RendPub_Init first, then RendPub_InitObjectSystem or
// RendPub_LoadWorld, which rely on the main MDF being open. Results are read from shared globals
// such as render_system and render_view, so one test's state can reach the next. Calls that end
// the program run in a child process, which leaves the test's own globals alone.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Entry i holds i in all three channels, 8 bits each, so a colour's index is also its brightness:
// entry 200 is bytes 600 to 602, each 200.
std::vector<uint8_t> GreyPalette8() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
    return p;
}

// Tests find "WorldFile", "InitHandles" and "HeapSize=65536" in this text to insert or replace
// keys. If one of them is renamed here, find returns npos and replace throws.
constexpr char kIni[] =
    "[RendPub]\nMDFFile=main.mdf\nWorldFile=world.iff\nVFXShade=vfxshade.shd\n\n"
    "[RenderSystem]\nInitHandles=16\nHeapSize=65536\n\n"
    "[CTS]\nNum256Buffers=0\nNum128Buffers=0\nNum64Buffers=0\nNum32Buffers=1\n\n"
    "[Haze]\nNumHazeTables=1\nMaxHazeDistance=400000\n";

// Files are written through dir but handed to the engine by bare name, so these tests depend on
// bare names resolving inside dir.
class RendPubSetup : public ::testing::Test {
protected:
    // The reporter is a global, so each test starts with a fresh one instead of what the last test
    // left in it.
    void SetUp() override { error_reporter = ErrorReporter(); }
    // A log left on would write its file into whatever folder a later test
    // runs in (the folder unit_tests was started from).
    void TearDown() override {
        render_system.logging = 0;
        SetRenderLogSink(nullptr);
    }

    // The main MDF: one haze table and the filter tables (rows given).
    void WriteMain(const char* name = "main.mdf", int filterRows = 256, const char* extra = nullptr) {
        MdfWriter w;
        std::array<uint8_t, 256> haze{};
        for (int i = 0; i < 256; ++i) haze[i] = static_cast<uint8_t>(i);
        AddHazeTables(w, "CM_HAZ__", {haze});
        if (filterRows == 256) {
            w.Add("VFXFILTR", mkworld::FilterTablesChunk(GreyPalette8().data()));
        } else {
            // The chunk is a 32-bit row count followed by exactly that many rows of 256 bytes.
            // With 255 rows the count and the data agree, so a test sees the row check fail and
            // not a short read.
            ChunkData d;
            d.U32(static_cast<uint32_t>(filterRows));
            d.Raw(std::vector<uint8_t>(static_cast<size_t>(filterRows) * 256, 7).data(),
                  static_cast<size_t>(filterRows) * 256);
            w.Add("VFXFILTR", d);
        }
        // An extra chunk under a name of the caller's choosing lets a test tell which MDF a search
        // ended in.
        if (extra) w.Add(extra, std::vector<uint8_t>{1, 2, 3, 4});
        // A failed ASSERT returns from this helper and not from the test that called it; the test
        // is marked failed but runs on.
        ASSERT_TRUE(w.WriteFile(name));
    }
    // Writes the four files that kIni names, replacing those already there. A test that wants a
    // damaged file must therefore write it after this call.
    void WriteTree(const std::string& ini = kIni) {
        dir.write("engine.ini", ini);
        WriteMain();
        dir.write("world.iff", Bytes(mkworld::WorldFileBytes()));
        dir.write("vfxshade.shd", Bytes(mkworld::ShadeFileBytes(GreyPalette8().data())));
    }

    TempDir dir;
};

TEST_F(RendPubSetup, InitStartsTheRenderSystemWithItsHeapAndHaze) {
    WriteTree();
    EXPECT_EQ(RendPub_Init("engine.ini", 0), 1);
    ASSERT_NE(render_system.heap, nullptr);
    EXPECT_EQ(render_system.heap->slot_count, 16);
    EXPECT_EQ(RendPub_GetTextureHeapFree(), 65536);
    ASSERT_NE(render_system.haze, nullptr);
    EXPECT_EQ(render_system.haze->count, 1);
    // kIni has no key for wireframe or dithering, so these two are the defaults.
    EXPECT_EQ(RendPub_Wireframe(), 0);
    EXPECT_EQ(RendPub_Dither(), 1);
    // A size from the caller wins over HeapSize.
    EXPECT_EQ(RendPub_Init("engine.ini", 4096), 1);
    EXPECT_EQ(RendPub_GetTextureHeapFree(), 4096);
}

// A heap larger than the machine's free memory shrinks in 1 KB steps to the
// first size that fits, whatever the settings ask for.
TEST_F(RendPubSetup, AHeapLargerThanTheFreeMemoryShrinksInKilobyteStepsUntilItFits) {
    // The first size is the largest int32_t.
    for (int32_t asked : {2147483647, 40000000}) {
        std::string ini = kIni;
        ini.replace(ini.find("HeapSize=65536"), 14, "HeapSize=" + std::to_string(asked));
        WriteTree(ini);
        ASSERT_EQ(RendPub_Init("engine.ini", 0), 1) << asked;
        const int32_t size = RendPub_GetTextureHeapFree();
        EXPECT_GT(size, 0) << asked;
        // Each step takes 1024 bytes off, so the size reached differs from the size asked for by a
        // multiple of 1024.
        EXPECT_EQ((int64_t{asked} - size) % 1024, 0) << asked;
        // The size one step larger did not fit, so less than one step of memory can be left over.
        EXPECT_LT(host::MemoryFree(), 1024u) << asked;
    }
    // Under 1024 bytes were free a moment ago, so a 4096-byte heap can be had only if set-up gives
    // the old heap back first.
    EXPECT_EQ(RendPub_Init("engine.ini", 4096), 1);
    EXPECT_EQ(RendPub_GetTextureHeapFree(), 4096);
}

TEST_F(RendPubSetup, MissingMdfKeyEndsTheProgramNamingKeySectionAndFile) {
    dir.write("bare.ini", "[RendPub]\nWireframe=1\n");
    // A missing key exits with 255, while a file that is named but does not open exits with 1, as
    // the next test shows.
    EXPECT_EXIT(RendPub_Init("bare.ini", 0), ::testing::ExitedWithCode(255),
                "ERROR: Couldn't read entry MDFFile in \\[RendPub\\] section of bare.ini");
}

// Named with the key and the settings file, as a name a damaged settings file
// cut short would not tell the player where it came from.
TEST_F(RendPubSetup, AnMdfThatDoesNotOpenIsAFileErrorNamingIt) {
    dir.write("engine.ini", "[RendPub]\nMDFFile=gone.mdf\n");
    EXPECT_EXIT(RendPub_Init("engine.ini", 0), ::testing::ExitedWithCode(1),
                "MDF file gone.mdf, named by MDFFile in engine.ini: no such file or directory");
}

// A second set-up whose main MDF does not open stops; the first one's MDF is
// gone and no pointer to it is left behind (the exit handler looks).
TEST_F(RendPubSetup, AStopWhileOpeningTheNextMdfLeavesNoDeletedOneBehind) {
    WriteTree();
    dir.write("gone.ini", "[RendPub]\nMDFFile=gone.mdf\n");
    // The child's exit code carries the answer: 9 if the first set-up failed, 7 if the pointer was
    // cleared, 8 if it was not. The handler is registered after the first set-up and calls _Exit,
    // so its code replaces the one the failed set-up exits with.
    EXPECT_EXIT(
        {
            if (RendPub_Init("engine.ini", 0) != 1) std::_Exit(9);
            std::atexit([] { std::_Exit(RendPub_MainMDF() == nullptr ? 7 : 8); });
            RendPub_Init("gone.ini", 0);
        },
        ::testing::ExitedWithCode(7), "");
}

// The same for the object system's appearance MDF.
TEST_F(RendPubSetup, AStopWhileOpeningTheNextAppearanceMdfLeavesNoDeletedOneBehind) {
    std::string ini = kIni;
    // Replacing zero characters inserts the key in front of WorldFile, which keeps it in the
    // [RendPub] section.
    ini.replace(ini.find("WorldFile"), 0, "AppearanceMDFFile=app.mdf\n");
    WriteTree(ini);
    WriteMain("app.mdf");
    dir.write("gone.ini", "[RendPub]\nAppearanceMDFFile=gone.mdf\n");
    // Exit codes are those of the test above, with 10 added for an appearance MDF that was never
    // opened.
    EXPECT_EXIT(
        {
            if (RendPub_Init("engine.ini", 0) != 1) std::_Exit(9);
            RendPub_InitObjectSystem("engine.ini");
            if (!RendPub_AppearanceMDF()) std::_Exit(10);
            std::atexit([] { std::_Exit(RendPub_AppearanceMDF() == nullptr ? 7 : 8); });
            RendPub_InitObjectSystem("gone.ini");
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(RendPubSetup, CacheMdfsChainBehindTheMainOne) {
    std::string ini = kIni;
    ini.replace(ini.find("WorldFile"), 0, "CacheMDFFile=c1.mdf\nCacheMDFFile2=c2.mdf\n");
    WriteTree(ini);
    WriteMain("c1.mdf", 256, "ONLYINC1");
    WriteMain("c2.mdf", 256, "ONLYINC2");
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    MDF* main = RendPub_MainMDF();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->has_next);
    EXPECT_STREQ(main->next->Name(), "c1.mdf");
    ASSERT_TRUE(main->next->has_next);
    EXPECT_STREQ(main->next->next->Name(), "c2.mdf");
    // Each of these names is in one cache file and not in the main MDF, so a search that starts at
    // the main one must go on down the chain to find it.
    EXPECT_NE(main->SeekChunk("ONLYINC1", 0), nullptr);
    EXPECT_NE(main->SeekChunk("ONLYINC2", 0), nullptr);
}

TEST_F(RendPubSetup, WorldFileSetsShadeFilterLightAndView) {
    WriteTree();
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    // Cleared first, so that the 1 expected below can only come from the object system's set-up.
    render_view.enabled = 0;
    RendPub_InitObjectSystem("engine.ini");
    EXPECT_EQ(shade_tables.count, mkworld::kShadeLevels);
    EXPECT_EQ(shade_tables.shift, 4);
    EXPECT_EQ(filter_tables.count, 256);
    // Row 200 paints its own colour; row 3 darkens white.
    EXPECT_EQ(filter_tables.Row(200)[17], 200);
    EXPECT_LT(filter_tables.Row(kShadowFilterRow)[255], 255);
    EXPECT_EQ(scene_light.intensity, 255 << 16);
    EXPECT_GT(scene_light.direction.z, 0);   // the light vector points up at the sun
    EXPECT_EQ(render_view.enabled, 1);
    EXPECT_EQ(render_view.depth_range, 37888000);
    EXPECT_EQ(render_view.depth_shift, 19);
    // The centre is kept in 1/256 pixels: 160 becomes 40960 and 120 becomes 30720.
    EXPECT_EQ(render_view.centre_x, 160 * 256);
    EXPECT_EQ(render_view.centre_y, 120 * 256);
    // 200 / tan(35 degrees) pixels.
    EXPECT_NEAR(render_view.focal / 65536.0, 285.6, 0.5);
    EXPECT_NE(RendPub_PrimitiveScratch(), nullptr);
    EXPECT_EQ(frame_arena.size, 65536);
    EXPECT_STREQ(RendPub_AppearancePath(), "\\chopper\\src\\appearnc");
}

TEST_F(RendPubSetup, BadWorldFilesAreSetUpErrors) {
    WriteTree();
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    EXPECT_EXIT(RendPub_LoadWorld("none.iff", "engine.ini"), ::testing::ExitedWithCode(1),
                "World file none.iff: no such file or directory");
    // The VBUF chunk is there, so the form's name is what stops this load.
    EngineIffWriter notWorld;
    notWorld.BeginForm("WRLX");
    notWorld.Chunk("VBUF", ChunkData().U32(0));
    notWorld.EndForm();
    dir.write("other.iff", Bytes(notWorld.Bytes()));
    EXPECT_EXIT(RendPub_LoadWorld("other.iff", "engine.ini"), ::testing::ExitedWithCode(255),
                "World file other.iff has no FORM WRLD");
    // Here the form's name is right and the light is given, which leaves the absent VBUF as the
    // reason to stop.
    EngineIffWriter noBuf;
    noBuf.BeginForm("WRLD");
    noBuf.Chunk("LITE", ChunkData().S32(0).S32(0).S32(-64).U8(128));
    noBuf.EndForm();
    dir.write("nobuf.iff", Bytes(noBuf.Bytes()));
    EXPECT_EXIT(RendPub_LoadWorld("nobuf.iff", "engine.ini"), ::testing::ExitedWithCode(255),
                "World file nobuf.iff has no VBUF chunk");
    // The count says 4 tables, which need 1024 bytes, and 300 follow. The length 4 is passed
    // because a plain C string would end at the first zero byte.
    dir.write("vfxshade.shd", std::string("\x04\x00\x00\x00", 4) + std::string(300, 'x'));
    EXPECT_EXIT(RendPub_LoadWorld("world.iff", "engine.ini"), ::testing::ExitedWithCode(255),
                "Shade file VFXSHADE.SHD is shorter than its 4 tables");
}

TEST_F(RendPubSetup, FilterTablesNeedAllRowsAndTheirBytes) {
    WriteTree();
    WriteMain("main.mdf", 255);
    // Set-up succeeds with bad filter tables, since they are not checked until the world is
    // loaded.
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    EXPECT_EXIT(RendPub_LoadWorld("world.iff", "engine.ini"), ::testing::ExitedWithCode(255),
                "Filter tables VFXFILTR in main.mdf have 255 rows, 256 are needed");
    MdfWriter w;
    std::array<uint8_t, 256> haze{};
    AddHazeTables(w, "CM_HAZ__", {haze});
    // The count is now right but 1000 bytes stand in for the 65536 that 256 rows need, so the read
    // fails, with exit code 1 instead of 255.
    w.Add("VFXFILTR", ChunkData().U32(256).Raw(std::vector<uint8_t>(1000).data(), 1000));
    ASSERT_TRUE(w.WriteFile("main.mdf"));
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    EXPECT_EXIT(RendPub_LoadWorld("world.iff", "engine.ini"), ::testing::ExitedWithCode(1), "Error reading file");
}

TEST_F(RendPubSetup, ShadeFileCountUsesItsLowByte) {
    // As a little-endian number this count is 260, but its low byte is 4 and the file holds just 4
    // tables of 256 bytes.
    std::string shade("\x04\x01\x00\x00", 4);
    shade += std::string(4 * 256, '\x09');
    dir.write("s.shd", shade);
    BaseFile f;
    ASSERT_EQ(f.Open("s.shd", BaseFile::READ, 0), 1);
    ShadeTables t;
    t.Load(f);
    EXPECT_EQ(t.count, 4);
    // The shift is the power of two of the count: 4 tables are 1 << 2.
    EXPECT_EQ(t.shift, 2);
    EXPECT_EQ(t.Table(3)[255], 9);
}

TEST_F(RendPubSetup, PalettesLoadAsSixBitsOrRaw) {
    std::string pal(768, '\0');
    // Six-bit loading divides by 4: 252 gives 63, 128 gives 32, 4 gives 1 and 255 gives 63. The
    // raw load and RendPub_ReadPalette keep the bytes as they are.
    pal[0] = static_cast<char>(252);
    pal[1] = static_cast<char>(128);
    pal[2] = 4;
    pal[767] = static_cast<char>(255);
    dir.write("w.pal", pal);
    RendPub_LoadPalette("w.pal");
    EXPECT_EQ(RendPub_GetPalette()[0], 63);
    EXPECT_EQ(RendPub_GetPalette()[1], 32);
    EXPECT_EQ(RendPub_GetPalette()[2], 1);
    EXPECT_EQ(RendPub_GetPalette()[767], 63);
    uint8_t into[768];
    RendPub_LoadPaletteInto("w.pal", into);
    EXPECT_EQ(into[0], 63);
    RendPub_LoadRawPalette("w.pal");
    EXPECT_EQ(RendPub_GetPalette()[0], 252);
    FILE* f = std::fopen((dir / "w.pal").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    RendPub_ReadPalette(f, into);
    std::fclose(f);
    EXPECT_EQ(into[1], 128);
}

// A palette that cannot be used stops naming the file and what is wrong
// with it against the 768 bytes a palette is, never a place in the source.
TEST_F(RendPubSetup, MissingOrShortPalettesStopNamingTheFileAndWhy) {
    dir.write("short.pal", std::string(767, 'a'));
    dir.write("half.pal", std::string(384, 'a'));
    dir.write("empty.pal", "");
    dir.mkdir("folder.pal");
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"none.pal", "Couldn't open palette file\"\nPalette file: none.pal: missing \\(a palette is 768 bytes\\)\n$"},
        {"folder.pal", "Couldn't open palette file\"\nPalette file: folder.pal: a folder, not a file \\(a palette is 768 bytes\\)\n$"},
        {"empty.pal", "Couldn't read palette from disk\"\nPalette file: empty.pal: the file is empty \\(a palette is 768 bytes\\)\n$"},
        {"short.pal", "Couldn't read palette from disk\"\nPalette file: short.pal: 767 bytes, cut short or damaged \\(a palette is 768 bytes\\)\n$"},
        {"half.pal", "Couldn't read palette from disk\"\nPalette file: half.pal: 384 bytes, cut short or damaged \\(a palette is 768 bytes\\)\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Even a missing palette exits with 255, unlike a missing MDF or world file. The $ in each
        // pattern makes the message end there, so nothing can follow it.
        EXPECT_EXIT(RendPub_LoadPalette(c.file), ::testing::ExitedWithCode(255), c.said);
    }
}

TEST(RendPubRemap, WholeGroupsOfFourOnly) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    uint8_t buffer[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Source and destination are the same buffer. Ten bytes hold two whole groups, so bytes 0 to 7
    // are mapped and the last two stay 8 and 9.
    RendPub_RemapBuffer(buffer, 10, buffer, table);
    const uint8_t want[10] = {255, 254, 253, 252, 251, 250, 249, 248, 8, 9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], want[i]) << i;
    // Three bytes hold no whole group. Had byte 0 been mapped again, 255 would have turned into 0.
    RendPub_RemapBuffer(buffer, 3, buffer, table);
    EXPECT_EQ(buffer[0], 255);
}

TEST_F(RendPubSetup, LogLinesCarryTheFrameNumberOnlyWhenLoggingIsOn) {
    WriteTree();
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    // kIni does not switch logging on, so this line must leave no file.
    RendPub_Log("quiet %d", 1);
    EXPECT_FALSE(dir.exists("test.log"));
    std::string ini = kIni;
    ini.replace(ini.find("InitHandles"), 0, "Logging=1\nLogfile=eng.log\n");
    dir.write("engine.ini", ini);
    ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
    RendPub_SetFrameNumber(42);
    RendPub_Log("hello %s", "there");
    // The log is read while logging is still on, so lines must reach the file without waiting for
    // it to be closed.
    const std::string log = dir.read("eng.log");
    EXPECT_NE(log.find("Free memory = "), std::string::npos);
    // The frame number is padded on the left to five characters, so 42 has three spaces before it.
    EXPECT_NE(log.find("   42: hello there\n"), std::string::npos) << log;
    EXPECT_EQ(RendPub_GetFrameNumber(), 42u);
}

int g_purges = 0;
void CountPurge() { ++g_purges; }

TEST(RendPubPurge, AnEleventhCallbackIsIgnored) {
    RenderSystem rs;
    // The same function is added each time and every accepted entry counts, so repeats are not
    // merged: GarbageCollect calls it 10 times. A local RenderSystem keeps the entries out of the
    // global one.
    for (int i = 0; i < 11; ++i) rs.AddPurgeCallback(CountPurge);
    EXPECT_EQ(rs.purge_count, 10);
    g_purges = 0;
    rs.GarbageCollect();
    EXPECT_EQ(g_purges, 10);
}

}  // namespace
