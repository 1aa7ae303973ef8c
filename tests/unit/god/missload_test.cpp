// A mission written by the data builder's writers, set up and loaded into the
// object manager; the object dispatch and its limits.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "god/cntrl.h"
#include "god/cntrlwrite.h"
#include "god/flow.h"
#include "god/flowasm.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/misswrite.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "god/typewrite.h"
#include "graphics/video.h"
#include "legos/lego.h"
#include "legos/legowrite.h"
#include "objects/chopper.h"
#include "objects/gobject.h"
#include "objects/jetplane.h"
#include "objects/player.h"
#include "objects/wingman.h"
#include "render/rndrcpit.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/plyrmcon.h"
#include "sound/sound.h"
#include "tests/support/componentfiles.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"
#include "tests/support/testterrain.h"

namespace {

// Holds what the mission code sends to MissionLogSink. SetUp empties it, but a test that runs
// several cases must empty it between them.
std::vector<std::string> g_log;
void KeepLog(const char* line) { g_log.emplace_back(line); }
// Matches whole lines, full stop included, while LogHas accepts any part of a line.
int LogCount(const std::string& text) {
    int n = 0;
    for (const std::string& l : g_log) n += l == text;
    return n;
}
bool LogHas(const std::string& part) {
    for (const std::string& l : g_log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}


// ASSERT leaves this helper but not the test that called it, so after a failed write the caller
// runs on without the file.
template <class Image, class Records>
void WriteImage(const char* path, Image image, const Records& records) {
    std::string bytes, error;
    ASSERT_TRUE(image(records, &bytes, &error)) << error;
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The type tables, the weapon templates and the eight component data files
// that set-up and loading read, with plain values.
void WriteTypeAndComponentFiles() {
    std::vector<GroundObjectTypeFile> ground(kGroundObjectTypeCount);
    std::vector<HelicopterTypeFile> helis(kHelicopterTypeCount);
    std::vector<WeaponTypeFile> weapons(kWeaponTypeCount);
    std::vector<WeaponEntryFile> entries(kWeaponTypeCount);
    // Template n is tied to type n by number and by name: for n = 5 both records carry 5 and "W5".
    // Changing one side alone would part the two tables.
    for (int n = 0; n < kWeaponTypeCount; ++n) {
        weapons[n].typeNumber = static_cast<uint8_t>(n);
        weapons[n].name = "W" + std::to_string(n);
        entries[n].id = weapons[n].name;
        entries[n].weaponType = static_cast<uint8_t>(n);
        entries[n].appearanceKey = "MSL";
        entries[n].damageKey = "WD";
        entries[n].name = "missile";
        entries[n].deletionTime = kNoTime;
        entries[n].activationTime = kNoTime;
        entries[n].activationRadius = -1;
    }
    WriteImage("iff/mgobtype.iff", GroundObjectTypesImage, ground);
    WriteImage("iff/helitype.iff", HelicopterTypesImage, helis);
    WriteImage("iff/weaptype.iff", WeaponTypesImage, weapons);
    WriteImage("iff/weapon.iff", WeaponEntriesImage, entries);
    std::string error;
    ASSERT_TRUE(componentfiles::Write("iff/", {"APPR", "MOVE", "WEAP", "DAMG", "RDIO", "CPIT", "DTCT", "MSL", "WD"},
                                      &error))
        << error;
}

// The component keys are those written by WriteTypeAndComponentFiles. A z of -1 stands for the
// ground, while a height such as the wingman's 300 is kept; loading raises both by the damage
// box's origin height.
ObjectDesc Object(const char* chunk, const char* name, FixVector at, int32_t group = 0, int32_t id = 0) {
    ObjectDesc o;
    o.chunk = chunk;
    o.type = 2;
    o.position = at;
    o.headingDeg = Degrees(90);
    o.appearance = "APPR";
    o.movement = "MOVE";
    o.weapons = "WEAP";
    o.damage = "DAMG";
    o.radio = "RDIO";
    o.cockpit = "CPIT";
    o.detection = "DTCT";
    o.tail.name = name;
    o.tail.side = SIDE_ENEMY;
    o.tail.group = group;
    o.tail.missionId = id;
    return o;
}

int TakenSlots(const auto& table) {
    int n = 0;
    for (const auto& s : table) n += s.slotIndex != -1;
    return n;
}

// Searches ObjectList, so it finds what UpdateObjectManager has taken over and not records still
// waiting in CreationList. Free entries are passed over because a name left in one is no live
// object.
WorldObject* Live(const char* name) {
    for (WorldObject& o : ObjectList)
        if (o.kind != KIND_FREE && std::strcmp(o.name, name) == 0) return &o;
    return nullptr;
}

class MissionLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        MissionLogSink = KeepLog;
        SmallMachine = MemtestFlag = TutorBuild = 0;
        gControlBlock = ControlBlock{};
        // Loading a mission overwrites these globals, so they are saved before anything is loaded
        // and put back in TearDown. Otherwise gravity and the mission's switches would carry over
        // into later tests.
        savedEnvironment_ = Environment;
        savedGmst_ = Gmst;
        savedHold_ = GmstHoldFlag;
        std::filesystem::create_directory("iff");
        MissionSettings s = DefaultMissionSettings();
        s.FarClip = 50000;
        MissionDirectories d = DefaultMissionDirectories();
        std::snprintf(d.campaign, sizeof d.campaign, "iff");
        ASSERT_EQ(WriteMissionSettings("ZQ.ini", s, d, 320), 1);
        fatal_capture::WriteErrorIff();
        WriteTypeAndComponentFiles();

        mission_.worldSize = 1000000;
        mission_.theatre = "DESERT1";
        mission_.timeCompression = 0;
        mission_.gravity = 0x40000;
        mission_.fadeRate1 = 0;
        // The last four figures are the zone's corners, 100 to 900 and 5000 to 6000 on both axes.
        // The end check test picks its positions by them.
        mission_.farps = {FarpDesc{1, 30 << 16, 3, 1, 20 << 16, 2, 100, 100, 900, 900},
                          FarpDesc{0, 0, 0, 1, 5 << 16, 1, 5000, 5000, 6000, 6000}};
        mission_.lineReferenceX = 900000;
        mission_.lineReferenceY = 900000;
        mission_.lineDepthOffset = 10;
        // Three points make two segments; the second runs from 500000, 500000 to 1000000, 400000.
        mission_.linePoints = {{0, 500000}, {500000, 500000}, {1000000, 400000}};
        std::string error;
        EXPECT_TRUE(FlowAssemble("score 2 when GE 1 add 5", &mission_.flow, &error)) << error;
        mission_.prog = {9, 8, 7};
        mission_.hasAirStrike = true;
        mission_.airValues[0] = 11;
        mission_.airAngleDeg = Degrees(90);
        // The records hold several cases: two player and two wingman records of which one each is
        // used, a group number too high in "badgroup", a fourth jet with no slot left, and a PLYA
        // position outside the map. Order matters, because the lines below reach the gunship as
        // element 4 and the bunker as element 12.
        mission_.objects = {
            Object("PLYL", "kestrin", {500000, 500000, -1}),
            Object("PLYA", "apache", {0, 2000000, -1}),
            Object("WNGA", "wing", {510000, 500000, 300}),
            Object("WNGL", "wingk", {510000, 500000, 300}),
            Object("HELI", "gunship", {600000, 600000, 500}, 3, 7),
            Object("HELI", "badgroup", {600000, 600000, 500}, 40),
            Object("JPLN", "jet1", {100000, 100000, 9000}),
            Object("JPLN", "jet2", {100000, 100000, 0}),
            Object("JPLN", "jet3", {100000, 100000, 0}),
            Object("JPLN", "jet4", {100000, 100000, 0}),
            Object("MGOB", "tank", {700000, 700000, -1}, 2),
            Object("SGOB", "zsu", {710000, 700000, -1}, 2),
            Object("IGOB", "bunker", {720000, 700000, -1}, 2),
        };
        mission_.objects[4].route = {{1, 2, 3}, {4, 5, 6}};
        mission_.objects[12].tail.inanimateExtra = -3;
        // These replace the control block's waypoints when the mission is named on the command
        // line. The first x tells which set is in use: 1000 here, 11 in WriteControl.
        mission_.imsn = {{1, 1000, 2000, 0, "WP1", 0}, {2, 3000, 4000, 0, "WP2", 0}};
    }
    void TearDown() override {
        MissionLogSink = nullptr;
        MissionFlowFree();
        Environment = savedEnvironment_;  // the loaded mission's gravity
        XResVideoMode = 640;  // the settings written above chose 320 x 240
        YResVideoMode = 480;
        LegoSetDataDirectory("..\\data\\iff\\");
        // The loaded mission's switches and the player's cockpit, which
        // keeps what it loaded from this test's files (two words in each
        // text table): a later cockpit must load its own.
        Gmst = savedGmst_;
        GmstHoldFlag = savedHold_;
        ResetCockpitRender();
    }

    // The loadout picks the player's helicopter: 27 and 0 bring up the PLYA record, 15 the PLYL
    // one. The tallies are set to values other than zero so that a test can see which of them a
    // new mission clears.
    void WriteControl(int32_t loadout) {
        ControlFileDesc d;
        d.missionId = 0x3001;
        d.playerLoadout = loadout;
        d.wingmanLoadout = 27;
        d.waypointCount = 1;
        d.waypoints[0] = MissionWaypoint{0, 11, 22, 0, "CB", 0};
        ControlBlock b;
        BuildControlBlock(d, &b);
        b.counters.K[3] = 5;
        b.classKills[2] = 4;
        b.rearms = 6;
        ASSERT_EQ(SaveControlBlock("CNTRL.DAT", b), 1);
    }

    // Writes mission_ as it stands, so a test must make its changes before the call. Loading
    // queues the objects in CreationList, and they reach ObjectList, where Live looks, with
    // UpdateObjectManager.
    void Load(const char* argument) {
        ASSERT_EQ(WriteMissionFile("iff/CAMP001.IFF", mission_), 1);
        SetupMission(argument);
        InitUpdateList();
        LoadMissionObjects();
        UpdateObjectManager();
    }

    TempDir dir_;
    MissionEnvironment savedEnvironment_{};
    MissionGmst savedGmst_{};
    int32_t savedHold_ = 0;
    MissionDesc mission_;
};

TEST_F(MissionLoadTest, WrittenMissionLoadsWithItsMissionWideChunks) {
    WriteControl(27);
    Load(nullptr);

    // Mission-wide chunks.
    EXPECT_EQ(WorldSize, 1000000);
    EXPECT_STREQ(Gmst.theatre, "DESERT1");
    EXPECT_EQ(Gmst.timeCompression, 1);
    EXPECT_TRUE(LogHas("time compression 0"));
    EXPECT_EQ(Environment.gravity, 0x40000);
    EXPECT_EQ(Environment.fadeRate1, 0);
    EXPECT_EQ(AirStrike.value[0], 11);
    // A full circle is 2 to the 32nd, so 90 degrees is 0x40000000. The margin of 256 allows for
    // rounding, and the cast to double keeps an unsigned difference from wrapping.
    EXPECT_NEAR(static_cast<double>(AirStrike.angle), 0x40000000, 256);
    EXPECT_EQ(aFarpList[0].rearmTime, 30 << 16);
    EXPECT_EQ(aFarpList[1].x1, 6000);
    // The file has two zones; the rest of the table must be emptied so that no zone of an earlier
    // mission stays usable.
    for (int i = 2; i < kFarpCount; ++i) {
        EXPECT_EQ(aFarpList[i].rearmsLeft, 0);
        EXPECT_EQ(aFarpList[i].x0, -1);
        EXPECT_EQ(aFarpList[i].y1, -1);
    }
    EXPECT_EQ(gFrontLine.referenceX, 900000);
    EXPECT_EQ(gFrontLine.segments[1].x0, 500000);
    EXPECT_EQ(gFrontLine.segments[1].y1, 400000);
    for (int i = 2; i < kFrontLineSegments; ++i) EXPECT_EQ(gFrontLine.segments[i].x0, -1);
    // The size counts eight bytes more than the payload, as many as an IFF chunk header takes,
    // while data points at the payload itself. Code that walks the data must not take size for its
    // length.
    ASSERT_EQ(gMissionFlow.size, mission_.flow.size() + 8u);
    ASSERT_NE(gMissionFlow.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(gMissionFlow.data, gMissionFlow.data + mission_.flow.size()), mission_.flow);
    EXPECT_EQ(MissionProg.size, 3u + 8u);
    EXPECT_EQ(MissionProg.data[0], 9);
    EXPECT_STREQ(MissionFileBase, "CAMP001");

    // Loadout 27 flies VOVE: the PLYA record, clamped into the map.
    WorldObject* player = Live("apache");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player, &ObjectList[0]);
    EXPECT_EQ(player->kind, KIND_PLAYER);
    // The record asks for 0, 2000000. In a world of 1000000 the player is kept 50000 inside the
    // border, so x becomes 50000 and y becomes 1000000 - 50000 = 950000.
    EXPECT_EQ(player->position.x, 50000);
    EXPECT_EQ(player->position.y, 950000);
    // On the ground, raised by its damage box's origin height.
    EXPECT_EQ(player->position.z, componentfiles::kOriginHeight);
    EXPECT_NEAR(static_cast<double>(player->orientation.heading), 0x40000000, 256);
    EXPECT_EQ(Live("kestrin"), nullptr);
    EXPECT_EQ(LogCount("Player Helicopter - Apache"), 1);

    WorldObject* wing = Live("wing");
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing, &ObjectList[1]);
    EXPECT_EQ(wing->position.z, 300 + componentfiles::kOriginHeight);
    EXPECT_EQ(Live("wingk"), nullptr);

    WorldObject* gunship = Live("gunship");
    ASSERT_NE(gunship, nullptr);
    EXPECT_EQ(gunship->kind, KIND_HELI);
    EXPECT_EQ(gunship->group, 3);
    EXPECT_EQ(gunship->missionId, 7);
    EXPECT_EQ(HeliSlotOf(gunship), &HelicopterSlots[0]);
    EXPECT_EQ(HelicopterSlots[0].object, gunship);
    // Group 40 is refused, and the single taken slot shows that the refused record did not keep
    // one.
    EXPECT_EQ(Live("badgroup"), nullptr);
    EXPECT_EQ(TakenSlots(HelicopterSlots), 1);

    EXPECT_NE(Live("jet3"), nullptr);
    EXPECT_EQ(Live("jet4"), nullptr);
    EXPECT_EQ(LogCount("Too many jetplanes."), 1);
    EXPECT_EQ(TakenSlots(JetSlots), 3);

    ASSERT_NE(Live("tank"), nullptr);
    EXPECT_EQ(Live("tank")->kind, KIND_MGOB);
    ASSERT_NE(Live("zsu"), nullptr);
    EXPECT_EQ(Live("zsu")->kind, KIND_SGOB);
    ASSERT_NE(Live("bunker"), nullptr);
    EXPECT_EQ(Live("bunker")->kind, KIND_IGOB);
    EXPECT_EQ(Live("bunker")->inanimateExtra, -3);
    // Player, wingman, gunship, three jets and three ground objects make 9 of the 13 records. The
    // unused player and wingman, the bad group and the fourth jet are the four left out.
    EXPECT_EQ(LiveCount, 9);

    // Not named on the command line: the control block's waypoints stay,
    // and the mission's results start from zero.
    EXPECT_EQ(gControlBlock.waypoints.point[0].x, 11);
    EXPECT_EQ(gControlBlock.waypoints.point[1].kind, -1);
    EXPECT_EQ(gControlBlock.counters.K[3], 0);
    EXPECT_EQ(gControlBlock.classKills[2], 0);
    // The 6 from the control file stays, unlike the counters and class kills above, so clearing
    // the whole block would be wrong.
    EXPECT_EQ(gControlBlock.rearms, 6);
}

TEST_F(MissionLoadTest, KestrinLoadoutAndMissionNamedOnTheCommandLine) {
    WriteControl(15);
    Load("camp001");
    EXPECT_NE(Live("kestrin"), nullptr);
    EXPECT_EQ(Live("apache"), nullptr);
    EXPECT_EQ(LogCount("Player Helicopter - Kestrin"), 1);
    // The mission's IMSN waypoints replace the control block's.
    const MissionWaypoints& w = gControlBlock.waypoints;
    EXPECT_EQ(w.point[0].kind, 1);
    EXPECT_EQ(w.point[0].x, 1000);
    EXPECT_STREQ(w.point[1].name, "WP2");
    EXPECT_EQ(w.point[1].y, 4000);
    for (int i = 2; i < kMissionWaypointCount; ++i) EXPECT_EQ(w.point[i].kind, -1);
}

TEST_F(MissionLoadTest, SecondObjectFile) {
    WriteControl(0);
    mission_.secondObjectFile = "objs2";
    ObjectDesc extra = Object("IGOB", "tower", {300000, 300000, -1});
    ObjectDesc ignored = Object("HELI", "ignored", {300000, 300000, -1});
    // The second file is filtered by kind: its IGOB record is loaded, while its HELI record is
    // passed over although the same kind is accepted from the mission file.
    ASSERT_EQ(WriteObjectFile("iff/OBJS2.iff", {extra, ignored}), 1);
    Load(nullptr);
    EXPECT_NE(Live("tower"), nullptr);
    EXPECT_EQ(Live("ignored"), nullptr);
}

TEST_F(MissionLoadTest, SecondObjectFileNamedNullIsNotLoaded) {
    WriteControl(0);
    // Neither file exists: loading one would be fatal.
    for (const char* name : {"null", "NULLX"}) {
        mission_.secondObjectFile = name;
        Load(nullptr);
        EXPECT_NE(Live("gunship"), nullptr) << name;
    }
}

TEST_F(MissionLoadTest, MissingMissionFileAtSetUpIsFatal) {
    WriteControl(0);
    EXPECT_FATAL(SetupMission("nosuch"), 50, "nosuch");
}

TEST_F(MissionLoadTest, SettingsAndEnvironmentReachTheLayersThatUseThem) {
    MissionSettings s = DefaultMissionSettings();
    s.EngineVolume = 50;
    s.SpeechVolume = 20;
    s.NumberChannels = 8;
    s.SpeechOn = 0;
    s.RadioSpeechOn = 0;
    s.GammaCorrection = 7;
    MissionDirectories d = DefaultMissionDirectories();
    std::snprintf(d.campaign, sizeof d.campaign, "iff");
    ASSERT_EQ(WriteMissionSettings("ZQ.ini", s, d, 320), 1);
    mission_.timeCompression = 4;
    mission_.fadeLevel1 = 12;
    mission_.fadeLevel2 = 200;   // beyond the fade's 0..31
    mission_.fadeRate1 = -3;
    mission_.fadeTarget1 = 2;
    mission_.fadeTarget2 = 40;
    WriteControl(0);
    Load(nullptr);

    EXPECT_EQ(TimeCompression, 4);
    EXPECT_EQ(PaletteFade.level1, 12);
    // The mission's 200 is cut to 31, and so is the target of 40 below, while 12, 2 and the
    // negative rate pass unchanged.
    EXPECT_EQ(PaletteFade.level2, 31);
    EXPECT_EQ(PaletteFade.rate1, -3);
    EXPECT_EQ(PaletteFade.target1, 2);
    EXPECT_EQ(PaletteFade.target2, 31);
    EXPECT_EQ(Environment.fadeLevel2, 200);   // the flight model's turbulence keeps the file's value
    EXPECT_EQ(EngineVolume, 50);
    EXPECT_EQ(SpeechVolume, 20);
    EXPECT_EQ(NumberChannels, 8);
    EXPECT_EQ(SpeechOn, 0);
    EXPECT_EQ(RadioSpeechOn, 0);
    EXPECT_EQ(SFXOn, 1);
    EXPECT_EQ(Graphics.gamma, 7);

    // The player starts over enemy ground: that side is the announced one and
    // the first look comes after 10 seconds.
    ASSERT_EQ(ObjectList[0].kind, KIND_PLAYER);
    // Loadout 0 flies the PLYA record, which ends up at 50000, 950000. The front line there runs
    // at y = 500000, so the start lies beyond it.
    EXPECT_EQ(FrontLineSide(ObjectList[0].position), SIDE_ENEMY);
    EXPECT_EQ(TerritorySide, SIDE_ENEMY);
    EXPECT_EQ(TerritoryTimer, 10 << 16);
    EXPECT_EQ(GameTime, 0);
    EXPECT_EQ(FrameTime, 0);

    // A mission without an ENVI chunk starts undimmed at compression 1 again.
    mission_.hasEnvironment = false;
    mission_.timeCompression = 1;
    Load(nullptr);
    EXPECT_EQ(TimeCompression, 1);
    EXPECT_EQ(PaletteFade.level1, 0);
    EXPECT_EQ(PaletteFade.level2, 0);
}

TEST_F(MissionLoadTest, TutorLessonFromTheMissionIdentifier) {
    // The identifier's last digit picks the lesson: 3 gives lesson 3, while 0 and 9 both end at
    // lesson 1. The effects are off in lesson 1 and on in lesson 3.
    struct Case {
        int32_t id;
        int32_t lesson;
        const char* dir;
        int32_t sfx;
    } const cases[] = {{0x1000, 1, "..\\data\\tutorial\\1\\", 0}, {0x1009, 1, "..\\data\\tutorial\\1\\", 0},
                       {0x1003, 3, "..\\data\\tutorial\\3\\", 1}};
    for (const Case& c : cases) {
        WriteControl(0);
        ControlBlock b;
        ControlFileDesc d;
        // WriteControl saves mission 0x3001, so a block with the case's own identifier has to be
        // saved over it.
        d.missionId = c.id;
        BuildControlBlock(d, &b);
        ASSERT_EQ(SaveControlBlock("CNTRL.DAT", b), 1);
        TutorBuild = 1;
        // From the second case on the copy already exists, and without overwrite_existing
        // copy_file would throw.
        std::filesystem::copy_file("ZQ.ini", "TUT.ini", std::filesystem::copy_options::overwrite_existing);
        mission_.objects.clear();
        ASSERT_EQ(WriteMissionFile("iff/CAMP001.IFF", mission_), 1);
        SetupMission("camp001");
        TutorBuild = 0;
        EXPECT_EQ(TutorialLesson, c.lesson) << std::hex << c.id;
        EXPECT_STREQ(MissionDirs.tutorial, c.dir) << std::hex << c.id;
        EXPECT_EQ(Settings.WeaponSFXOn, c.sfx);
        EXPECT_EQ(Settings.EngineSFXOn, c.sfx);
        EXPECT_EQ(Settings.SFXOn, c.sfx);
        // The sound layer plays by its own copies of the switches.
        EXPECT_EQ(WeaponSFXOn, c.sfx);
        EXPECT_EQ(EngineSFXOn, c.sfx);
        EXPECT_EQ(SFXOn, c.sfx);
    }
}

TEST_F(MissionLoadTest, EndCheckReadsThePlayer) {
    WriteControl(0);
    mission_.linePoints.clear();  // no front line: enemy ground everywhere
    // Open ground with a river (class 0) from x = 8192 to 16384.
    TestTerrain ground(1, 1, [](int64_t, int64_t) { return 64; },
                       [](int64_t x, int64_t) -> uint8_t { return x >= 8192 && x < 16384 ? 0 : 1; });
    Load(nullptr);
    // A mission without a LINE chunk leaves the depth figures of the last
    // line read; with none read at all (extent 0) the depth is 127
    // everywhere, so the capture draw always succeeds.
    gFrontLine.extent = 0;
    WorldObject* player = Live("apache");
    ASSERT_EQ(player, &ObjectList[0]);
    // Local records take the place of the player's components so that the test can set ground
    // state and damage directly. The slot points at these locals, so both pointers must be cleared
    // before the test returns.
    PlayerMovement movement{};
    PlayerDamage damage{};
    PlayerSlots[0].movement = &movement;
    PlayerSlots[0].damage = &damage;
    MissionEndFlag = 1;
    GmstHoldFlag = 0;

    player->position = {500, 500, 0};  // inside the first landing zone
    MissionEndCheck();
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_Alive);
    player->position = {3000, 3000, 0};
    MissionEndCheck();
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_Captured);
    // Ground state 3 with a system at full damage, 10 of 10, is a crash even where capture would
    // otherwise follow.
    movement.groundState = 3;
    damage.systems[0].maximum = 10;
    damage.systems[0].damage = 10;
    MissionEndCheck();
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_Crashed);
    player->position = {12000, 3000, 0};  // in the river
    MissionEndCheck();
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_CrashedClassZero);
    // With 9 of 10 the system is not at its maximum, yet ground state 3 still makes it a crash.
    // The last check, with ground state 1, shows that the border counts as inside: y = 6000 equals
    // the zone's corner.
    damage.systems[0].damage = 9;
    player->position = {5500, 6000, 0};  // the second zone's edge
    MissionEndCheck();
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_Crashed) << "a crash on the pad is no landing";
    movement.groundState = 1;
    MissionEndCheck();
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_Alive);

    PlayerSlots[0].movement = nullptr;
    PlayerSlots[0].damage = nullptr;
    MissionEndFlag = 0;
}

// ---------------------------------------------------------------- dispatch
class DispatchTest : public MissionLoadTest {
protected:
    // Runs the chunks of an image in memory through DispatchObjectChunk, with no mission file. The
    // bytes are copied into image_ first because the form is built on a pointer to them, and there
    // they outlast the call.
    void Dispatch(const std::vector<uint8_t>& image) {
        image_ = image;
        IffForm form = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "test");
        // Asking for "NULL" steps to the next chunk whatever its id, until data is null. The
        // dispatch gets a pointer to a copy, so reading a record cannot move the walk.
        for (IffChunk walk = iffOpenForm(form); walk.data; walk = iffFindChunk("NULL", walk, form)) {
            IffChunk c = walk;
            DispatchObjectChunk(&c);
        }
    }
    // Gives the dispatch a clean start: empty lists, nothing pending, and component modules that
    // read from the directory SetUp filled. Both Kestrin flags are 0, so PLYA records are the ones
    // taken as the player.
    void Reset() {
        ResetObjectLists();
        ClearObjectKinds();
        PendingCount = 0;
        PlayerFliesKestrin = WingmanFliesKestrin = 0;
        WorldSize = 1000000;
        LegoSetDataDirectory("iff/");
        InitComponentModules();
    }
    std::vector<uint8_t> image_;
};

TEST_F(DispatchTest, PendingLimitSkipsTheWorldButNotThePlayer) {
    Reset();
    ChunkImage img;
    // The helicopter comes first, so in the second half it gets the last pending place and the jet
    // behind it finds none.
    for (const char* id : {"HELI", "JPLN", "MGOB", "SGOB", "IGOB"}) AppendObjectChunk(img, Object(id, id, {1, 1, 1}));
    AppendObjectChunk(img, Object("PLYA", "player", {1, 1, 1}));
    img.begin("END ").end();
    // The count is set without filling CreationList. At the limit the five world records are
    // refused but the PLYA record still gets in, which leaves limit + 1.
    PendingCount = kMissionPendingLimit;
    Dispatch(img.image());
    EXPECT_EQ(PendingCount, kMissionPendingLimit + 1);
    EXPECT_EQ(TakenSlots(PlayerSlots), 1);
    EXPECT_EQ(TakenSlots(HelicopterSlots) + TakenSlots(JetSlots) + TakenSlots(MobileSlots) +
                  TakenSlots(StationarySlots) + TakenSlots(InanimateSlots),
              0);

    Reset();
    PendingCount = kMissionPendingLimit - 1;
    Dispatch(img.image());
    EXPECT_EQ(TakenSlots(HelicopterSlots), 1);
    EXPECT_EQ(TakenSlots(JetSlots), 0);
}

TEST_F(DispatchTest, SecondPlayerAndFullTablesAreLogged) {
    Reset();
    ChunkImage img;
    AppendObjectChunk(img, Object("PLYA", "p1", {1, 1, 1}));
    AppendObjectChunk(img, Object("PLYA", "p2", {1, 1, 1}));
    // One record more than the table holds: the last is refused and logged once, and the ones
    // before it keep their slots.
    for (int i = 0; i < kHelicopterSlots + 1; ++i) AppendObjectChunk(img, Object("HELI", "h", {1, 1, 1}));
    img.begin("END ").end();
    Dispatch(img.image());
    EXPECT_EQ(LogCount("Too many players."), 1);
    EXPECT_EQ(LogCount("Too many helicopters."), 1);
    EXPECT_EQ(TakenSlots(HelicopterSlots), kHelicopterSlots);
}

// A HELI record with the given waypoint count and points.
std::vector<uint8_t> HeliWithRoute(int32_t count, int points) {
    // Built field by field so that the count and the number of points can disagree. The route sits
    // in the middle of the record, with further keys and the name behind it, and a point takes
    // three 32-bit values, 12 bytes.
    IffData d;
    d.u8(1).i32(500000).i32(500000).i32(-1).i32(0).i32(0).i32(0);
    d.str("APPR").str("MOVE").u8(0).i32(0).i32(count);
    for (int i = 0; i < points; ++i) d.i32(i).i32(i).i32(i);
    d.str("WEAP").str("DAMG").str("RDIO").str("DTCT");
    d.u8(0).u8(2).str("routed").i32(0).i32(static_cast<int32_t>(kNoTime)).i32(static_cast<int32_t>(kNoTime));
    d.i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0);
    const std::string image = IffWriter().chunk("HELI", d).chunk("END ", std::string()).image();
    return std::vector<uint8_t>(image.begin(), image.end());
}

TEST_F(DispatchTest, WaypointCountsOutsideTheRoute) {
    struct Case {
        int32_t count;
        int points;
        const char* log;
    } const cases[] = {{-3, 0, "waypoint count -3 taken as 0"}, {20, 20, "20 waypoints"}, {16, 16, nullptr}};
    for (const Case& c : cases) {
        Reset();
        g_log.clear();
        Dispatch(HeliWithRoute(c.count, c.points));
        EXPECT_EQ(PendingCount, 1) << c.count;
        // The name is stored after the route, so finding "routed" shows that the reader got past
        // all the points, even the 240 bytes of 20 points, where the surplus is reported.
        EXPECT_STREQ(CreationList[0].name, "routed") << c.count;
        if (c.log) {
            EXPECT_TRUE(LogHas(c.log)) << c.count;
        }
    }
}

TEST_F(DispatchTest, WaypointCountBeyondTheRecordIsABadFile) {
    Reset();
    // 1000 points would need 12000 bytes, but the record holds two points and its tail, so the
    // count must be checked against the record's length. "test" is the name Dispatch gives the
    // form.
    EXPECT_FATAL(Dispatch(HeliWithRoute(1000, 2)), 101, "test");
}

TEST_F(DispatchTest, RejectedRecordGivesItsSlotBack) {
    Reset();
    ChunkImage img;
    // Group 31 is accepted and 32 refused. The good record then lands in slot 0 and CreationList
    // entry 0, which it could not do if the refused one had kept either.
    AppendObjectChunk(img, Object("MGOB", "bad", {1, 1, 1}, 32));
    AppendObjectChunk(img, Object("MGOB", "good", {1, 1, 1}, 31));
    img.begin("END ").end();
    Dispatch(img.image());
    EXPECT_EQ(PendingCount, 1);
    EXPECT_EQ(TakenSlots(MobileSlots), 1);
    EXPECT_EQ(MobileSlots[0].object, &CreationList[0]);
    EXPECT_STREQ(CreationList[0].name, "good");
}

TEST_F(DispatchTest, FarpCountsBeyondTheTable) {
    FarpReset();
    std::vector<FarpDesc> zones(9);
    // Each count is the zone's index plus one, so the last entry of the seven, index 6, must hold
    // 7. The two zones beyond it have no place in the table.
    for (int i = 0; i < 9; ++i) zones[i].rearmsLeft = i + 1;
    MissionDesc m;
    m.farps = zones;
    m.hasEnvironment = false;
    image_ = BuildMissionImage(m);
    IffForm form = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "test");
    IffChunk c = iffFindChunk("FARP", iffOpenForm(form), form);
    ASSERT_NE(c.data, nullptr);
    FarpLoad(&c);
    EXPECT_EQ(aFarpList[6].rearmsLeft, 7);
    EXPECT_TRUE(LogHas("FARP count 9 cut to 7"));
}

}  // namespace
