// Mission names, the set-up's settings and chunks, the control file and the
// end check.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "god/cntrl.h"
#include "god/cntrlwrite.h"
#include "god/frontline.h"
#include "god/missname.h"
#include "god/mission.h"
#include "god/misswrite.h"
#include "graphics/video.h"
#include "platform/random.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/switchkeys.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<std::string> g_log;
// The sink is a plain function pointer, so the lines have to go to a global. Each one is stored as
// a string of its own and does not depend on the caller's buffer.
void KeepLog(const char* line) { g_log.emplace_back(line); }

// Matches any part of a line, so a test need not know the whole wording of a message.
bool Logged(const std::string& part) {
    for (const std::string& l : g_log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends and arbitrary bytes as given; the control file tests depend on
    // exact sizes and contents.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MissionTest : public ::testing::Test {
protected:
    // The mission code keeps its state in globals, so what one test leaves there would reach the
    // next. These are put back before each test; a test that changes others, such as the file path
    // directory or the end flags, has to restore them itself.
    void SetUp() override {
        g_log.clear();
        MissionLogSink = KeepLog;
        SmallMachine = MemtestFlag = TutorBuild = 0;
        PlaybackFlag = 0;
        MissionNamedOnCommandLine = 1;
        gControlBlock = ControlBlock{};
        std::snprintf(MissionDirs.campaign, sizeof MissionDirs.campaign, "..\\data\\iff\\");
    }
    // Unhooks the sink so that nothing logged between tests is added to g_log.
    void TearDown() override { MissionLogSink = nullptr; }
    TempDir dir_;
};

// ---------------------------------------------------------------- names
TEST_F(MissionTest, IdentifiersNameTheirFiles) {
    // The top digit of the identifier picks the kind of file and the rest its number, written in
    // decimal: 0x2064 is a HIST file with 0x64 = 100. Campaign number 0 gives CAMP001, not
    // CAMP000. 0x6000 names the random mission, which gets no directory.
    struct Case {
        int32_t id;
        const char* path;
    } const cases[] = {
        {0x3000, "..\\DATA\\IFF\\CAMP001.IFF"}, {0x3005, "..\\DATA\\IFF\\CAMP005.IFF"},
        {0x2064, "..\\DATA\\IFF\\HIST100.IFF"}, {0x1003, "..\\DATA\\IFF\\TUT03.IFF"},
        {0x6000, "RANDMISN.IFF"},
    };
    for (const Case& c : cases) {
        char out[kMissionPathMax];
        EXPECT_STREQ(MissionFileName(out, c.id), c.path) << std::hex << c.id;
    }
    // Building a mission name must leave the shared directory of MakeFilePath as the caller set
    // it. It is emptied again at the end because SetUp does not touch it.
    SetFilePathDir("keep");
    char out[kMissionPathMax];
    MissionFileName(out, 0x3001);
    EXPECT_STREQ(FilePathDir(), "keep");
    SetFilePathDir("");
}

TEST_F(MissionTest, QuickMissionNameComesFromTerrainIni) {
    char out[kMissionPathMax];
    // Without terrain.ini there is no quick mission, and the name comes back empty rather than as
    // a directory alone.
    EXPECT_STREQ(MissionFileName(out, 0x5000), "");
    WriteFile("terrain.ini", "[CacheFile]\nQuickID=quick7.iff\n");
    EXPECT_STREQ(MissionFileName(out, 0x5000), "..\\DATA\\IFF\\QUICK7.IFF");
}

TEST_F(MissionTest, MakeFilePathKeepsDrivesAndTheRandomMission) {
    // A backslash is put between directory and name only where the directory lacks one, so
    // "c:\dir" and "c:\dir\" give the same path. A name with a drive and the random mission, in
    // any case, pass unchanged. An empty directory adds nothing.
    SetFilePathDir("c:\\dir");
    EXPECT_STREQ(MakeFilePath("a.iff"), "c:\\dir\\a.iff");
    EXPECT_STREQ(MakeFilePath("d:x.iff"), "d:x.iff");
    EXPECT_STREQ(MakeFilePath("RandMisn.IFF"), "RandMisn.IFF");
    SetFilePathDir("c:\\dir\\");
    EXPECT_STREQ(MakeFilePath("a.iff"), "c:\\dir\\a.iff");
    SetFilePathDir("");
    EXPECT_STREQ(MakeFilePath("a.iff"), "a.iff");
}

TEST_F(MissionTest, UnknownMissionTypeIsAnAssertion) {
    fatal_capture::WriteErrorIff();
    char out[kMissionPathMax];
    // The pattern accepts any line number, so edits to missname.cpp do not break the test.
    EXPECT_FATAL(MissionFileName(out, 0x4000), 108, "-- ASSERTION FAILED -- god/missname\\.cpp : [0-9]+\n-- ASSERT\\( Unknown Mission Type \\);");
    // 0x3009 is a valid campaign identifier, but no such file exists here. It gets past the type
    // check and fails on opening, with the same code 108.
    EXPECT_FATAL(MissionLoad(0x3009), 108, "Unable to Open Mission File");
}

TEST_F(MissionTest, MissionLoadGivesTheWholeFile) {
    std::filesystem::create_directory("iff");
    MissionDesc m;
    m.worldSize = 4242;
    // The folder is made in lower case while the path logged below is in upper case, so opening
    // the file must not depend on case.
    ASSERT_EQ(WriteMissionFile("iff/CAMP003.IFF", m), 1);
    std::snprintf(MissionDirs.campaign, sizeof MissionDirs.campaign, "iff\\");
    IffForm form = MissionLoad(0x3003);
    ASSERT_NE(form.buffer, nullptr);
    // The form must hold the complete file, exactly as long as the image the writer builds for the
    // same description.
    EXPECT_EQ(form.length, BuildMissionImage(m).size());
    IffChunk c = iffOpenForm(form);
    EXPECT_EQ(std::memcmp(c.id, "GMST", 4), 0);
    EXPECT_TRUE(Logged("MissionLoad: IFF\\CAMP003.IFF"));
    MissionUnload(&form);
    // Unloading clears the caller's pointer, so the form no longer refers to the released buffer.
    EXPECT_EQ(form.buffer, nullptr);
}

TEST_F(MissionTest, MissionTypeForScoring) {
    struct Case {
        uint16_t word;
        int32_t type;
    } const cases[] = {{0x3000, 0}, {0x3007, 0}, {0x2064, 1}, {0x20FF, 1}, {0x2063, 2}, {0x2000, 2},
                       {0x1001, -1}, {0x0000, -1}, {0x6000, -1}};
    for (const Case& c : cases) EXPECT_EQ(MissionTypeOfWord(c.word), c.type) << std::hex << c.word;
    // Only the low 16 bits hold the mission word. With 0x7FFF above it the value must still be
    // read as 0x2064.
    gControlBlock.control.groupScoreValue = 0x7FFF2064;
    EXPECT_EQ(GetMissionType(), 1);
}

// ---------------------------------------------------------------- settings
TEST_F(MissionTest, SettingsAreClamped) {
    struct Case {
        const char* ini;
        int32_t small;
        // A pointer to member lets each row name the setting it checks. Only int32_t members fit
        // this type.
        int32_t MissionSettings::* field;
        int32_t expected;
    } const cases[] = {
        {"[GRAPHICS]\nFarClip=1000000\n", 0, &MissionSettings::FarClip, 500000},
        {"[GRAPHICS]\nFarClip=1000000\n", 1, &MissionSettings::FarClip, 400000},
        {"[GRAPHICS]\nFarClip=100\n", 0, &MissionSettings::FarClip, 50000},
        {"", 0, &MissionSettings::FarClip, 400000},
        {"[GRAPHICS]\nMaxBitmaps=150\n", 1, &MissionSettings::MaxBitmaps, 75},
        {"[GRAPHICS]\nMaxBitmaps=-4\n", 0, &MissionSettings::MaxBitmaps, 0},
        {"[GRAPHICS]\nMeshDetail=99\n", 0, &MissionSettings::MeshDetail, 15},
        {"[GRAPHICS]\nDetailedHelicopters=1\n", 1, &MissionSettings::DetailedHelicopters, 0},
        {"[GRAPHICS]\nDetailedHelicopters=1\n", 0, &MissionSettings::DetailedHelicopters, 1},
        {"[SOUND]\nNumberChannels=2\n", 0, &MissionSettings::NumberChannels, 6},
        {"[SOUND]\nNumberChannels=40\n", 0, &MissionSettings::NumberChannels, 16},
        {"[RECORDER]\nForwardTime=0\nPieceTime=3\n", 0, &MissionSettings::ForwardTime, 3 << 16},
        {"[RECORDER]\nPieceTime=0\n", 0, &MissionSettings::PieceTime, 1 << 16},
        {"[RECORDER]\nPieceTime=500\n", 0, &MissionSettings::PieceTime, 100 << 16},
        {"[RECORDER]\nWriteTime=0\n", 0, &MissionSettings::WriteTime, 0},
        {"[RECORDER]\nWriteTime=100000\n", 0, &MissionSettings::WriteTime, 32767 << 16},
        {"[CHEATS]\nRealisticRWR=0\n", 0, &MissionSettings::RealisticRWR, 0},
    };
    for (const Case& c : cases) {
        WriteFile("ZQ.ini", c.ini);
        // Has to be set before the read, since the limits are applied while the file is read.
        SmallMachine = c.small;
        ReadMissionSettings("ZQ.ini");
        EXPECT_EQ(Settings.*c.field, c.expected) << c.ini << " small " << c.small;
    }
}

// Each switch of the flight model and the cheats set alone in the file turns
// on its own setting and no other.
TEST_F(MissionTest, EachSwitchKeyTurnsOnItsOwnSettingOnly) {
    for (const SwitchKey& on : kSwitchKeys) {
        SCOPED_TRACE(on.key);
        std::string ini;
        for (const char* section : {"DYNAMICS", "GAMEPLAY", "CHEATS"}) {
            ini += std::string("[") + section + "]\n";
            // Every other key is written as 0 instead of being left out, so a default of 1 cannot
            // hide a key that sets the wrong field. The entry under test is told apart by its
            // address, which is why both loops go by reference.
            for (const SwitchKey& k : kSwitchKeys)
                if (std::strcmp(k.section, section) == 0) ini += std::string(k.key) + (&k == &on ? "=1\n" : "=0\n");
        }
        WriteFile("ZQ.ini", ini);
        ReadMissionSettings("ZQ.ini");
        for (const SwitchKey& k : kSwitchKeys) EXPECT_EQ(Settings.*k.field, &k == &on ? 1 : 0) << k.key;
    }
}

TEST_F(MissionTest, SixteenBitSettingsAndDirectories) {
    WriteFile("ZQ.ini",
              "[GAMEPLAY]\nEnemyQuality=9\nCPGInvolvement=-3\nTutorialDelay=12\n[CHEATS]\nLandings=5\n"
              "[SOUND]\nEngineVolume=300\n[Path]\nCampaign=..\\mine\n");
    ReadMissionSettings("ZQ.ini");
    // Each value lies outside its range and must come back as the nearest limit: 9 becomes 4, -3
    // becomes 0, 300 becomes 127.
    EXPECT_EQ(Settings.EnemyQuality, 4);
    EXPECT_EQ(Settings.CPGInvolvement, 0);
    EXPECT_EQ(Settings.TutorialDelay, 9);
    EXPECT_EQ(Settings.Landings, 2);
    EXPECT_EQ(Settings.EngineVolume, 127);
    // A directory from the file gains the trailing backslash that lets a name be appended
    // directly. The recorder directory is not in the file and keeps its default.
    EXPECT_STREQ(MissionDirs.campaign, "..\\mine\\");
    EXPECT_STREQ(MissionDirs.recorder, "..\\data\\record\\");
}

TEST_F(MissionTest, VideoModeFromTheWidthAlone) {
    struct Case {
        const char* ini;
        // A width of 640 gives 640 by 480; the other widths, or none, give 320 by 240. The height
        // in the file has no effect, so 640 by 200 still becomes 640 by 480.
        int32_t x, y;
    } const cases[] = {{"XResVideoMode=800\nYResVideoMode=600\n", 320, 240},
                       {"XResVideoMode=640\nYResVideoMode=200\n", 640, 480},
                       {"", 320, 240},
                       {"XResVideoMode=320\nYResVideoMode=480\n", 320, 240}};
    for (const Case& c : cases) {
        WriteFile("ZQ.ini", std::string("[GRAPHICS]\n") + c.ini);
        ReadMissionSettings("ZQ.ini");
        EXPECT_EQ(XResVideoMode, c.x) << c.ini;
        EXPECT_EQ(YResVideoMode, c.y) << c.ini;
    }
}

TEST_F(MissionTest, SettingsWriterRoundTrips) {
    MissionSettings s = DefaultMissionSettings();
    // The values lie within the limits applied on reading, and ForwardTime is longer than
    // PieceTime. Otherwise the read would adjust them and the comparison would fail though the
    // writer was right.
    s.FarClip = 123456;
    s.EnemyQuality = 3;
    s.PieceTime = 4 << 16;
    s.ForwardTime = 9 << 16;
    MissionDirectories d = DefaultMissionDirectories();
    ASSERT_EQ(WriteMissionSettings("ZQ.ini", s, d, 640), 1);
    // Clears the global so that a match can only come from the file.
    Settings = MissionSettings{};
    ReadMissionSettings("ZQ.ini");
    // Compares whole structures byte by byte, so a new setting that the writer or the reader
    // forgets shows up here once its default is not zero.
    EXPECT_EQ(std::memcmp(&Settings, &s, sizeof s), 0);
    EXPECT_EQ(XResVideoMode, 640);
    EXPECT_STREQ(MissionDirs.campaign, "..\\data\\iff\\");
}

// ---------------------------------------------------------------- names from the argument
TEST_F(MissionTest, ArgumentDecidesMissionAndPlayback) {
    struct Case {
        const char* argument;
        const char* base;
        int32_t playback;
        const char* recording;
        int32_t named;
    } const cases[] = {
        {"..\\record\\mine.rcd", "CAMP002", 1, "mine", 1},
        {"c:\\x\\averyverylongname.RCD", "CAMP002", 1, "averyver", 1},
        {"camp007.iff", "camp007", 0, "lastmisn", 1},
        {"..\\data\\iff\\hist100.iff", "hist100", 0, "lastmisn", 1},
        {"memtest", "CAMP002", 0, "lastmisn", 0},
        {"MEMORY", "CAMP002", 0, "lastmisn", 0},
        {nullptr, "CAMP002", 0, "lastmisn", 0},
        {"abcdefghijkl", "abcdefghi", 0, "lastmisn", 1},
    };
    for (const Case& c : cases) {
        // The call changes these three only in some cases, so each row has to start from the same
        // values.
        PlaybackFlag = 0;
        MissionNamedOnCommandLine = 1;
        std::snprintf(RecordingName, sizeof RecordingName, "lastmisn");
        ResolveMissionName(c.argument, 0x3002);
        const char* arg = c.argument ? c.argument : "(none)";
        EXPECT_STREQ(MissionFileBase, c.base) << arg;
        EXPECT_EQ(PlaybackFlag, c.playback) << arg;
        EXPECT_STREQ(RecordingName, c.recording) << arg;
        EXPECT_EQ(MissionNamedOnCommandLine, c.named) << arg;
    }
}

// ---------------------------------------------------------------- control file
TEST_F(MissionTest, ControlFileRoundTripKeepsEveryByte) {
    std::string bytes(kCntrlSize, '\0');
    // The second term breaks the repeat every 256 bytes that the first alone would have: byte 0 is
    // 17 and byte 256 is 25. A field that lands 256 bytes off is noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 17) ^ (i >> 5));
    WriteFile("CNTRL.DAT", bytes);
    ASSERT_EQ(ReadControlFile(), 1);
    WriteControlFile();
    std::string back = ReadFile("CNTRL.DAT");
    // The loop indexes both strings by the same offset, so a short file must stop the test here.
    ASSERT_EQ(back.size(), kCntrlSize);
    // Reading the block resets the end kind; nothing else changes.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i >= kCntrlEndKind && i < kCntrlEndKind + 4) {
            EXPECT_EQ(back[i], 0) << i;
        } else {
            ASSERT_EQ(back[i], bytes[i]) << "offset 0x" << std::hex << i;
        }
    }
}

TEST_F(MissionTest, ControlFileOfTheWrongSizeIsMissing) {
    // Covers an empty file, a short one, and one byte too few and too many. Only the exact size is
    // accepted.
    for (size_t size : {size_t{0}, size_t{100}, size_t{kCntrlSize - 1}, size_t{kCntrlSize + 1}}) {
        gControlBlock = ControlBlock{};
        gControlBlock.missionId = 0x3004;
        WriteFile("CNTRL.DAT", std::string(size, '\x55'));
        EXPECT_EQ(ReadControlFile(), 0) << size;
        // A rejected file must leave the block as it was. Had the 0x55 bytes been copied in, both
        // the identifier and the loadout would differ.
        EXPECT_EQ(gControlBlock.missionId, 0x3004) << size;
        EXPECT_EQ(gControlBlock.playerLoadout, 0) << size;
    }
    std::remove("CNTRL.DAT");
    EXPECT_EQ(ReadControlFile(), 0);
}

TEST_F(MissionTest, ControlFileThatCannotBeWrittenIsFatal) {
    fatal_capture::WriteErrorIff();
    // A directory of that name makes opening the file for writing fail.
    std::filesystem::create_directory("CNTRL.DAT");
    EXPECT_FATAL(WriteControlFile(), 52, "CNTRL.DAT");
}

TEST_F(MissionTest, ControlWriterLeavesUnusedWaypointsEmpty) {
    ControlFileDesc d;
    d.missionId = 0x2064;
    d.playerLoadout = 27;
    d.waypointCount = 1;
    d.waypoints[0] = MissionWaypoint{0, 1000, 2000, 0, "ALPHA", 5};
    ControlBlock b;
    BuildControlBlock(d, &b);
    ASSERT_EQ(SaveControlBlock("CNTRL.DAT", b), 1);
    ASSERT_EQ(ReadControlFile(), 1);
    EXPECT_EQ(gControlBlock.missionId, 0x2064);
    EXPECT_EQ(gControlBlock.playerLoadout, 27);
    EXPECT_EQ(gControlBlock.waypoints.point[0].x, 1000);
    EXPECT_STREQ(gControlBlock.waypoints.point[0].name, "ALPHA");
    // Slots past waypointCount are marked by a kind of -1, from the first unused one to the last,
    // index 15.
    EXPECT_EQ(gControlBlock.waypoints.point[1].kind, -1);
    EXPECT_EQ(gControlBlock.waypoints.point[15].kind, -1);
    // The mission identifier 0x2064 alone would give type 1. The type is read from its own word in
    // the control part, which the two must not be confused with.
    EXPECT_EQ(GetMissionType(), 0);  // the description's type word: campaign
}

TEST_F(MissionTest, LoadoutsOutsideTheTable) {
    struct Case {
        int32_t loadout, index, kestrin;
    } const cases[] = {{0, 0, 0}, {9, 9, 0}, {10, 0, 1}, {15, 5, 1}, {19, 9, 1}, {20, 0, 0}, {27, 7, 0},
                       {35, 5, 1}, {40, 0, 0}, {-1, 0, 0}, {1000, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LoadoutIndex(c.loadout), c.index) << c.loadout;
        EXPECT_EQ(LoadoutIsKestrin(c.loadout), c.kestrin) << c.loadout;
    }
    EXPECT_TRUE(Logged("Loadout 40 outside"));
    EXPECT_TRUE(Logged("Loadout -1 outside"));
}

// ---------------------------------------------------------------- end check
TEST_F(MissionTest, EndKinds) {
    struct Case {
        int32_t endFlag, quit, hold;
        // Filled by position in the rows below, so a change in the order of the members of
        // MissionEndFacts would silently change what the rows mean.
        MissionEndFacts facts;
        int32_t kind, result;
    } const cases[] = {
        // Not over: alive whatever happened.
        {0, 0, 0, {3, 1, 1, 2, 127, 0, 0, 0}, MissionEnd_Alive, 1},
        {0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}, MissionEnd_Alive, 0},
        // Crashes.
        {1, 0, 0, {2, 1, 1, 0, 0, 1, 0, 0}, MissionEnd_Crashed, 1},
        {0, 1, 0, {3, 1, 2, 2, 127, 0, 0, 0}, MissionEnd_Crashed, 1},
        {1, 0, 0, {3, 1, 0, 0, 0, 0, 0, 0}, MissionEnd_CrashedClassZero, 1},
        // A crash that left the first system short of its maximum is still a
        // crash, on the pad as well.
        {1, 0, 0, {3, 0, 1, 0, 0, 1, 0, 0}, MissionEnd_Crashed, 1},
        {1, 0, 0, {3, 0, 0, 2, 127, 0, 0, 0}, MissionEnd_CrashedClassZero, 1},
        // Damaged but not on the ground: by territory.
        {1, 0, 0, {1, 1, 1, 0, 0, 0, 0, 0}, MissionEnd_Rescued_FriendlyTerritory, 1},
        {1, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}, MissionEnd_Alive, 1},
        {1, 0, 1, {0, 0, 0, 2, 50, 1, 0, 0}, MissionEnd_Alive, 0},
        {1, 0, 0, {0, 0, 0, 2, 127, 0, 0, 0}, MissionEnd_Captured, 1},
        {1, 0, 0, {0, 0, 0, 2, -1, 0, 0, 0}, MissionEnd_Rescued_EnemyTerritory, 1},
        // Shot down: the wreck on the ground, wherever it lies, is reported as
        // shot down once the mission is over.
        {1, 0, 0, {3, 1, 1, 2, 127, 0, 1, 0}, MissionEnd_ShotDown, 1},
        {0, 1, 0, {3, 1, 0, 0, 0, 1, 1, 0}, MissionEnd_ShotDown, 1},
        {0, 0, 0, {3, 1, 1, 0, 0, 0, 1, 0}, MissionEnd_Alive, 1},
        // A lesson that reached its closing words: over enemy ground it ends
        // there, never captured; in a zone alive; a crash stays a crash.
        {1, 0, 0, {0, 0, 0, 2, 127, 0, 0, 1}, MissionEnd_Rescued_EnemyTerritory, 1},
        {0, 1, 0, {0, 0, 0, 2, 127, 0, 0, 1}, MissionEnd_Rescued_EnemyTerritory, 1},
        {1, 0, 0, {0, 0, 0, 2, 127, 1, 0, 1}, MissionEnd_Alive, 1},
        {1, 0, 0, {3, 1, 1, 2, 127, 0, 0, 1}, MissionEnd_Crashed, 1},
        {1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}, MissionEnd_Rescued_FriendlyTerritory, 1},
    };
    for (const Case& c : cases) {
        MissionEndFlag = c.endFlag;
        QuitFlag = c.quit;
        GmstHoldFlag = c.hold;
        // Starts from a kind other than 0, so the rows expecting Alive, which is 0, pass only if
        // the check writes the value.
        gControlBlock.endKind = 4;
        MissionEndCheck(c.facts);
        // The distance from the start of the table is the row number, which identifies the failing
        // case.
        EXPECT_EQ(gControlBlock.endKind, c.kind) << &c - cases;
        EXPECT_EQ(gControlBlock.resultFlag, c.result) << &c - cases;
    }
    // SetUp does not reset these flags, so they must not stay set for later tests.
    MissionEndFlag = QuitFlag = GmstHoldFlag = 0;
}

TEST_F(MissionTest, CaptureAtDepthZeroOnlyForADrawOfZero) {
    MissionEndFlag = 1;
    GmstHoldFlag = 0;
    int captured = 0, zeros = 0;
    for (uint32_t seed = 1; seed < 2000; ++seed) {
        GameSeed(seed);
        const int32_t r = DebugRandom(127, __FILE__, __LINE__);
        // Seeding again with the same number makes the check draw the value just seen in r. This
        // holds only while the check's first draw uses the same limit of 127.
        GameSeed(seed);
        MissionEndCheck({0, 0, 0, 2, 0, 0, 0, 0});
        zeros += r == 0;
        captured += gControlBlock.endKind == MissionEnd_Captured;
        EXPECT_EQ(gControlBlock.endKind, r == 0 ? MissionEnd_Captured : MissionEnd_Rescued_EnemyTerritory);
    }
    // Without at least one zero among the 1999 seeds the capture branch would never have been
    // reached and the test would show nothing.
    EXPECT_GT(zeros, 0);
    EXPECT_EQ(captured, zeros);
    MissionEndFlag = 0;
}

TEST_F(MissionTest, EndKindNames) {
    // Plain numbers are used because the kind is stored as a number in the control block;
    // renumbering the constants would change what a saved file means.
    EXPECT_STREQ(MissionEndKindName(0), "MissionEnd_Alive");
    EXPECT_STREQ(MissionEndKindName(1), "MissionEnd_Rescued_FriendlyTerritory");
    EXPECT_STREQ(MissionEndKindName(2), "MissionEnd_Rescued_EnemyTerritory");
    EXPECT_STREQ(MissionEndKindName(3), "MissionEnd_Captured");
    EXPECT_STREQ(MissionEndKindName(5), "MissionEnd_Crashed");
    // A number past the known kinds gives a null pointer, which callers must check before
    // printing.
    EXPECT_EQ(MissionEndKindName(6), nullptr);
}

}  // namespace
