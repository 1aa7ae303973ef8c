// The start-up's memory probe and budgets, its fatal stops, the engine error
// callback, the progress report and the end-of-run names.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "god/flow.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/startup.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "legos/lego.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/catalog.h"
#include "platform/utils.h"
#include "tests/support/demotree.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        StartupReset();
        SetDebugSwitch(0);
        fatal_capture::WriteErrorIff();
        dir.write("catalog.ini", "[FileCatalog]\r\nCatalogName=cat.dat\r\n");
        dir.write("cat.dat", "");
    }
    void TearDown() override {
        unsetenv("KN_FREEMEM");
        host::MemoryReset();
        SetDebugSwitch(0);
        StartupReset();
    }
    void Machine(uint32_t freeBytes) {
        setenv("KN_FREEMEM", std::to_string(freeBytes).c_str(), 1);
        host::MemoryReset();
        InstallAllocators();
    }
};

TEST_F(StartupTest, ProbeFindsTheFreeMemoryAndFlagsSmallMachines) {
    struct Case {
        uint32_t free;
        int32_t small;
    } cases[] = {{16000000, 0}, {kSmallMachineBytes, 0}, {kSmallMachineBytes - 4096, 1}};
    for (const Case& c : cases) {
        Machine(c.free);
        ProbeMemory();
        EXPECT_EQ(StartupFreeMemory, c.free);
        EXPECT_EQ(SmallMachine, c.small) << c.free;
        EXPECT_EQ(host::MemoryFree(), c.free);  // the probe block was given back
    }
}

TEST_F(StartupTest, ProbeEndsWhenNothingCanBeAllocated) {
    Machine(100000);  // below one probe step: every request is 0 or less
    ProbeMemory();
    EXPECT_EQ(StartupFreeMemory, 0u);
    EXPECT_EQ(SmallMachine, 1);
}

TEST_F(StartupTest, AppearanceHeapTakesSixtyPercentOfTheSpareMemory) {
    dir.write("zq.ini", "[Init]\r\nMemNeeded=4300000\r\nRenderMemory=750000\r\n");
    Machine(4300000 + 204800);
    MemoryAvailable();
    ReadBuildSettings();
    EXPECT_EQ(AppearanceHeapSize, 750000 + 122880);
}

TEST_F(StartupTest, BuildSettingsStops) {
    EXPECT_FATAL(ReadBuildSettings(), 50, "File not found - zq.ini");
    dir.write("zq.ini", "[Init]\r\nMemNeeded=5000000\r\n");
    EXPECT_FATAL((Machine(4999999), MemoryAvailable(), ReadBuildSettings()), 0, "5000000");
    // The stop names the file that failed: the catalog catalog.ini names,
    // with the key and what is wrong, or catalog.ini's key when it is empty.
    std::remove("cat.dat");
    dir.write("zq.ini", "[Init]\r\n");
    EXPECT_FATAL((Machine(16000000), MemoryAvailable(), ReadBuildSettings()), 101,
                 "Internal error - cat.dat, named by \\[FileCatalog\\] CatalogName of catalog.ini \\(missing\\)\\.");
    dir.write("catalog.ini", "[FileCatalog]\r\n");
    EXPECT_FATAL((Machine(16000000), MemoryAvailable(), ReadBuildSettings()), 101,
                 "CatalogName of catalog.ini is empty(.|\n)* - catalog.ini \\[FileCatalog\\] CatalogName\\.");
    // Settings the run cannot use stop naming the file and the key: a
    // negative or non-numeric size is not read as 0.
    for (const char* bad : {"MemNeeded=-1", "MemNeeded=abc", "RenderMemory=-1"})
        EXPECT_FATAL((dir.write("zq.ini", std::string("[Init]\r\n") + bad + "\r\n"), ReadBuildSettings()), 101,
                     std::string("\\[Init\\] ") + bad + " of zq.ini must be a number");
    // A settings file that cannot be read is not taken for an empty one.
    std::remove("zq.ini");
    std::filesystem::create_directory(dir / "zq.ini");
    EXPECT_FATAL(ReadBuildSettings(), 101, "Internal error - zq.ini \\(a folder\\)");
}

// The end of the start-up stops a run that would fly with a hook the frames
// call left empty, naming it; the installers fill the screen layer's hooks.
TEST_F(StartupTest, EndOfStartUpStopsOnAnEmptyFrameHook) {
    const ScreenHooks savedScreen = ScreenLayerHooks;
    const VideoHooks savedVideo = VideoLayerHooks;
    ScreenLayerHooks = ScreenHooks{};
    EXPECT_STREQ(FirstEmptyFrameHook(), "ScreenLayerHooks.setHardwarePalette");
    EXPECT_EXIT((fatal_capture::Capture(), AssertFrameHooks()), ::testing::ExitedWithCode(1),
                "Start-up left the hook ScreenLayerHooks.setHardwarePalette empty");
    InstallScreenHooks();
    // The projection is the camera system's, installed with the mission.
    EXPECT_STREQ(FirstEmptyFrameHook(), "ScreenLayerHooks.cameraView");
    ScreenLayerHooks = savedScreen;
    VideoLayerHooks = savedVideo;
}

void RaiseEngineError(int32_t level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    RenderErrorCallback(level, format, ap);
    va_end(ap);
}

TEST_F(StartupTest, EngineErrorsBecomeFatal301PlusTheirLevel) {
    EXPECT_FATAL(RaiseEngineError(5, "Allocating %s (%d bytes)", "sky", 409600), 306,
                 "Render System  Allocating sky \\(409600 bytes\\)");
}

// The report's kind is said in the log and on the screen, which names the
// file: a missing world file is not an unexplained stop.
TEST_F(StartupTest, EngineErrorsSayTheirKindAndShowTheReport) {
    struct Case {
        int32_t level;
        int number;
        const char* shown;
    };
    const Case cases[] = {
        {1, 302, "Render System  World file world\\.iff: no such file or directory\n"},
        {1, 302, " - World file world\\.iff: no such file or directory\\.\n"},
        {4, 305, "Render System  World file world\\.iff: permission denied\n"},
        {-1, 300, "Render System  World file world\\.iff\n"},
    };
    for (const Case& k : cases) EXPECT_FATAL(RaiseEngineError(k.level, "World file %s", "world.iff"), k.number, k.shown);
}

TEST_F(StartupTest, StepsPrintDotsUntilTheScreenIsUp) {
    ::testing::internal::CaptureStdout();
    LogInitStep("Bitmaps");
    LogInitStep("Sound System");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "..");
}

TEST_F(StartupTest, DebugStepsGoToTheStatusLogAndMemoryErr) {
    SetDebugSwitch(1);
    Machine(16000000);
    OpenStatusLog();
    ::testing::internal::CaptureStdout();
    const uint32_t before = MemoryAvailable();
    void* block = MallocNamed(40960, "test");
    LogInitStep("Object Lists");
    ::testing::internal::GetCapturedStdout();
    FreeNamed(block, "test");
    std::ifstream status("status.err");
    std::stringstream text;
    text << status.rdbuf();
    const uint32_t now = MemFigures.totalFree;
    EXPECT_GE(before - now, 40960u);  // the block and its bookkeeping
    char want[128];
    std::snprintf(want, sizeof want, "Memory Used/Left: %8d/%8d  %8d/%8d   Initialized Object Lists\n",
                  static_cast<int32_t>(before - now), static_cast<int32_t>(now), 0, 0);
    EXPECT_EQ(text.str(), want);
    std::ifstream memlog("memory.err");
    std::stringstream mem;
    mem << memlog.rdbuf();
    EXPECT_NE(mem.str().find("Initialized Object Lists\n"), std::string::npos);
}

TEST_F(StartupTest, CDPromptGivesUpWithoutAScreen) {
    CatalogRecord record{2, 0, "KESTRIN2", ""};
    GraphicsUp = 0;
    EXPECT_EQ(CDRequestorPrompt(&record), 0);
    InstallCDRequestor();
    EXPECT_EQ(CDRequestor, &CDRequestorPrompt);
}

// The prompt's message comes from a data file: only the name and the number
// are put in; any other conversion stays text, and the result fits its buffer.
TEST(CdPromptText, TakesTheNameAndNumberAndNothingElse) {
    struct Case {
        const char *message, *want;
    } cases[] = {
        {"Insert %s (disc %d)", "Insert KESTRIN2 (disc 2)"},
        {"Disc %d: %s", "Disc 2: KESTRIN2"},
        {"100%% %s", "100% KESTRIN2"},
        {"%n%x%p %s %s %d %d", "%n%x%p KESTRIN2 %s 2 %d"},
        {"%", "%"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        FormatCdPrompt(c.message, "KESTRIN2", 2, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.message;
    }
    char small[8];
    FormatCdPrompt("Insert %s", "KESTRIN2", 2, small, sizeof small);
    EXPECT_STREQ(small, "Insert ");
    FormatCdPrompt(nullptr, "KESTRIN2", 2, small, sizeof small);
    EXPECT_STREQ(small, "");
}

TEST(StartupNames, MissionEndKindsHaveLogNamesExceptSix) {
    const char* const names[] = {"MissionEnd_Alive",    "MissionEnd_Rescued_FriendlyTerritory",
                                 "MissionEnd_Rescued_EnemyTerritory", "MissionEnd_Captured",
                                 "MissionEnd_ShotDown", "MissionEnd_Crashed"};
    for (int32_t kind = 0; kind < 6; ++kind) EXPECT_STREQ(MissionEndKindName(kind), names[kind]) << kind;
    EXPECT_EQ(MissionEndKindName(6), nullptr);
    EXPECT_EQ(MissionEndKindName(-1), nullptr);
}

TEST(StartupPaths, DataPathsDefaultAndRead) {
    TempDir dir;
    ReadDataPaths("ZQ.INI");
    EXPECT_STREQ(PathCampaign, "..\\data\\iff");
    EXPECT_STREQ(PathFlyart, "..\\data\\art");
    dir.write("zq.ini", "[Path]\r\nCampaign=iff\r\nFont=fonts\r\n");
    ReadDataPaths("ZQ.INI");
    EXPECT_STREQ(PathCampaign, "iff");
    EXPECT_STREQ(PathFont, "fonts");
    EXPECT_STREQ(PathScript, "..\\data\\scripts");
}

}  // namespace

namespace {

// The mission set-up starts every clock of the frame loop from 0.
class StartupDemoTree : public DemoTreeTest {};

TEST_F(StartupDemoTree, MissionSetUpStartsTheClocksAtZero) {
    GameTime = PreviousGameTime = FrameTime = 5 * kFixOne;
    ::testing::internal::CaptureStdout();  // the progress dots
    SetupMission("CAMP001");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(GameTime, 0);
    EXPECT_EQ(PreviousGameTime, 0);
    EXPECT_EQ(FrameTime, 0);
    MissionFlowFree();
    LegoSetDataDirectory("..\\data\\iff\\");
}

}  // namespace
