// The demo mission as the mission set-up reads it: its settings chunks, the
// landing zone and the front line around its units, and a FLOW that the
// bunker's destruction wins and a standing bunker fails; the player's own loss
// ends a mission by its end kind, so no flow line ranks it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "god/cntrl.h"
#include "god/flow.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/tutorial.h"
#include "host/input.h"
#include "objects/objects.h"
#include "platform/iffpc.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/mission.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace {

class DemoMissionFile : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        if (HasFatalFailure()) return;
        gControlBlock = ControlBlock{};
        FarpReset();
        FrontLineReset();
        form_ = iffLoadForm("..\\data\\iff\\CAMP001.IFF");
        ReadMissionChunks(form_);
    }
    void TearDown() override {
        iffCloseForm(&form_);
        MissionFlowFree();
        gControlBlock = ControlBlock{};
        DemoTreeTest::TearDown();
    }
    // The record of the first object chunk of this kind and name.
    const ObjectDesc& Object(const char* chunk, const char* name) {
        static const MissionDesc mission = mkworld::DemoMission();
        for (const ObjectDesc& o : mission.objects)
            if (o.chunk == chunk && o.tail.name == name) return o;
        ADD_FAILURE() << chunk << " " << name << " missing";
        return mission.objects.front();
    }

    IffForm form_{};
};

TEST_F(DemoMissionFile, UnitsStandOnTheirSidesOfTheFrontLine) {
    EXPECT_EQ(WorldSize, mkworld::kWorldSize);
    const FixVector pad = Object("PLYA", "Kestrel 1").position;
    const FarpZone& zone = aFarpList[0];
    EXPECT_TRUE(zone.x0 < pad.x && pad.x < zone.x1 && zone.y0 < pad.y && pad.y < zone.y1);
    EXPECT_EQ(aFarpList[1].x0, -1);
    struct Case {
        const char *chunk, *name;
        uint8_t side;
    } cases[] = {
        {"PLYA", "Kestrel 1", kFrontLineFriendly}, {"PLYL", "Kestrel 1", kFrontLineFriendly},
        {"WNGA", "Kestrel 2", kFrontLineFriendly}, {"IGOB", "Ammunition bunker", kFrontLineEnemy},
        {"MGOB", "Tank 1", kFrontLineEnemy},       {"MGOB", "Tank 4", kFrontLineEnemy},
        {"SGOB", "SAM site", kFrontLineEnemy},     {"HELI", "Viper", kFrontLineEnemy},
        {"MGOB", "Flak", kFrontLineEnemy},         {"MGOB", "Lancer 1", kFrontLineFriendly},
    };
    for (const Case& c : cases) {
        const ObjectDesc& o = Object(c.chunk, c.name);
        EXPECT_EQ(FrontLineSide(o.position), c.side) << c.name;
        EXPECT_EQ(o.tail.side, c.side == kFrontLineEnemy ? SIDE_ENEMY : SIDE_FRIENDLY) << c.name;
        EXPECT_GE(o.position.x, 400000) << c.name << " inside the far-clip margin";
        EXPECT_LE(o.position.x, WorldSize - 400000) << c.name;
        for (const FixVector& p : o.route) EXPECT_EQ(FrontLineSide(p), c.side) << c.name << " drives across the line";
    }
}

TEST_F(DemoMissionFile, FlowIsWonByTheBunker) {
    ASSERT_NE(gMissionFlow.data, nullptr);
    struct Case {
        const char* what;
        int32_t bunker, player, wingman, tanks, sam, gunship;
        int32_t complete, rank, gs;
    } cases[] = {
        {"nothing done", 0, 0, 0, 0, 0, 0, 0, RANK_FPLUS, 0},
        {"tanks without the bunker", 0, 0, 0, 4, 0, 0, 0, RANK_FPLUS, 100},
        {"bunker destroyed", 1, 0, 0, 0, 0, 0, 1, RANK_SPLUS, 0},
        {"bunker, the player's group counted", 1, 1, 0, 0, 0, 0, 1, RANK_SPLUS, 0},
        {"bunker, wingman lost", 1, 0, 1, 0, 0, 0, 1, RANK_S, 0},
        {"bunker and a tank", 1, 0, 0, 1, 0, 0, 1, RANK_SPLUS, 0},
        {"everything destroyed", 1, 0, 0, 4, 1, 1, 1, RANK_SPLUS, 225},
    };
    for (const Case& c : cases) {
        gControlBlock = ControlBlock{};
        GroupCounters& g = gControlBlock.counters;
        g.K[mkworld::kBunkerGroup] = c.bunker;
        g.K[mkworld::kPlayerGroup] = c.player;
        g.K[mkworld::kWingmanGroup] = c.wingman;
        g.K[mkworld::kTankGroup] = c.tanks;
        g.K[mkworld::kSamGroup] = c.sam;
        g.K[mkworld::kGunshipGroup] = c.gunship;
        // The score is what the player's side's kills earned; the flow
        // leaves it as it is, whoever made the kills.
        g.K[kScoreGroup] = 123;
        MissionFlowEvaluate();
        EXPECT_EQ(gFlowBlock.Complete, c.complete) << c.what;
        EXPECT_EQ(gFlowBlock.SuccessRank, c.rank) << c.what;
        EXPECT_EQ(gFlowBlock.GS, c.gs) << c.what;
        EXPECT_EQ(g.K[kScoreGroup], 123) << c.what;
        // While the bunker stands the map points at it.
        EXPECT_EQ(gFlowBlock.objectiveValue, c.bunker ? (c.tanks >= 3 ? 0 : mkworld::kTankGroup)
                                                       : mkworld::kBunkerGroup)
            << c.what;
    }
}

TEST_F(DemoMissionFile, LessonReadsWithItsLandingZoneAndFlow) {
    iffCloseForm(&form_);
    MissionFlowFree();
    FarpReset();
    form_ = iffLoadForm("..\\data\\iff\\TUT01.IFF");
    ReadMissionChunks(form_);
    ASSERT_NE(gMissionFlow.data, nullptr);
    EXPECT_NE(aFarpList[0].x0, -1);
    gControlBlock.counters.K[8] = 1;
    MissionFlowEvaluate();
    EXPECT_EQ(gFlowBlock.Complete, 0) << "a lesson is done only when its script has run";
    EXPECT_EQ(gFlowBlock.SuccessRank, RANK_FPLUS);
    gControlBlock.counters.K[16] = 1;
    MissionFlowEvaluate();
    EXPECT_EQ(gFlowBlock.Complete, 1);
    EXPECT_EQ(gFlowBlock.SuccessRank, RANK_SPLUS);
    EXPECT_EQ(gFlowBlock.GS, 10);
    gControlBlock.counters.K[mkworld::kPlayerGroup] = 1;
    MissionFlowEvaluate();
    EXPECT_EQ(gFlowBlock.SuccessRank, RANK_SPLUS) << "no line ranks the player's group";
}

// CAMP002 is won by both gunships and CAMP003 by the SAM site and the fuel
// dump together; CAMP003 starts at dusk with the light fading towards night.
TEST_F(DemoMissionFile, OtherMissionsReadWithTheirFlowsAndLight) {
    struct Case {
        const char* file;
        std::vector<std::pair<int32_t, int32_t>> kills;   // group, count
        int32_t complete, rank;
    } cases[] = {
        {"CAMP002", {}, 0, RANK_FPLUS},
        {"CAMP002", {{mkworld::kAmbushGunshipGroup, 1}}, 0, RANK_FPLUS},
        {"CAMP002", {{mkworld::kAmbushGunshipGroup, 2}}, 1, RANK_SPLUS},
        {"CAMP002", {{mkworld::kAmbushGunshipGroup, 2}, {mkworld::kPlayerGroup, 1}}, 1, RANK_SPLUS},
        {"CAMP003", {{mkworld::kNightSamGroup, 1}}, 0, RANK_FPLUS},
        {"CAMP003", {{mkworld::kBunkerGroup, 1}}, 0, RANK_FPLUS},
        {"CAMP003", {{mkworld::kNightSamGroup, 1}, {mkworld::kBunkerGroup, 1}}, 1, RANK_SPLUS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with " + std::to_string(c.kills.size()) + " groups killed");
        iffCloseForm(&form_);
        MissionFlowFree();
        FarpReset();
        FrontLineReset();
        form_ = iffLoadForm((std::string("..\\data\\iff\\") + c.file + ".IFF").c_str());
        ReadMissionChunks(form_);
        ASSERT_NE(gMissionFlow.data, nullptr);
        EXPECT_NE(aFarpList[0].x0, -1) << "the pad's landing zone";
        EXPECT_EQ(FrontLineSide(mkworld::AmbushMission().objects.front().position), kFrontLineFriendly);
        gControlBlock = ControlBlock{};
        for (const auto& [group, count] : c.kills) gControlBlock.counters.K[group] = count;
        gControlBlock.counters.K[kScoreGroup] = 77;
        MissionFlowEvaluate();
        EXPECT_EQ(gFlowBlock.Complete, c.complete);
        EXPECT_EQ(gFlowBlock.SuccessRank, c.rank);
        EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 77) << "the flow keeps the kills' score";
    }
    // The last file read is CAMP003's.
    EXPECT_EQ(PaletteFade.level1, 10);
    EXPECT_EQ(PaletteFade.rate1, 20);
    EXPECT_EQ(PaletteFade.target1, 24);
    EXPECT_EQ(PaletteFade.level2, 8);
    EXPECT_EQ(PaletteFade.rate2, 0);
    const MissionDesc night = mkworld::NightMission();
    for (const ObjectDesc& o : night.objects) {
        if (o.tail.side == SIDE_ENEMY) {
            EXPECT_EQ(FrontLineSide(o.position), kFrontLineEnemy) << o.tail.name;
        }
    }
}

// The headless script quits once a minute of game time has passed.
TEST_F(DemoMissionFile, DemoScriptQuitsAfterAMinute) {
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptFile("demo.kin", events, error)) << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, host::input::ScriptEvent::Kind::Quit);
    const int64_t gameTime = static_cast<int64_t>(events[0].frame) * 3276;
    EXPECT_GE(gameTime, 60 * 65536);
    EXPECT_LT(gameTime - 3276, 60 * 65536);
}

// The lessons' places come from the mission's own units: the range is the
// middle of its trucks, 1.5 km north of the pad, whatever flags their group
// words carry; a mission without them stops the builder with the reason.
TEST(LessonPlaces, TheRangeIsWhereItsTrucksStand) {
    MissionDesc m = mkworld::LessonMission();
    FixVector pad{}, range{};
    std::string error;
    ASSERT_TRUE(mkworld::PlayerStart(m, &pad, &error)) << error;
    ASSERT_TRUE(mkworld::GroupCentre(m, mkworld::kRangeGroup, &range, &error)) << error;
    EXPECT_EQ(range.y - pad.y, 1500 * mkworld::kUnitsPerMetre);
    EXPECT_LT(std::abs(range.x - pad.x), mkworld::kUnitsPerMetre);

    MissionDesc noTrucks = m;
    std::erase_if(noTrucks.objects,
                  [](const ObjectDesc& o) { return mkworld::GroupOfWord(o.tail.group) == mkworld::kRangeGroup; });
    ASSERT_LT(noTrucks.objects.size(), m.objects.size());
    range = FixVector{1, 2, 3};
    EXPECT_FALSE(mkworld::GroupCentre(noTrucks, mkworld::kRangeGroup, &range, &error));
    EXPECT_NE(error.find("group 8"), std::string::npos) << error;

    MissionDesc noPlayer = m;
    std::erase_if(noPlayer.objects, [](const ObjectDesc& o) { return o.chunk == "PLYA"; });
    error.clear();
    EXPECT_FALSE(mkworld::PlayerStart(noPlayer, &pad, &error));
    EXPECT_FALSE(error.empty());
}

// The range's targets are trucks to the eye too: their appearance shows the
// truck's model, not the tank's.
TEST(LessonPlaces, TheRangeTrucksLookLikeTrucks) {
    const MissionDesc m = mkworld::LessonMission();
    int trucks = 0;
    for (const ObjectDesc& o : m.objects) {
        if (mkworld::GroupOfWord(o.tail.group) != mkworld::kRangeGroup) continue;
        ++trucks;
        const std::vector<mkworld::Appear> looks = mkworld::Appearances();
        const auto look = std::find_if(looks.begin(), looks.end(),
                                       [&](const mkworld::Appear& a) { return o.appearance == a.key; });
        ASSERT_NE(look, looks.end()) << o.appearance;
        EXPECT_STREQ(look->model, mkworld::kModelTruck) << o.appearance;
    }
    EXPECT_EQ(trucks, 2);
}

// The data builder refuses a lesson that would leave a student without words
// for more than 30 s, keep a state it cannot send him back for, name a key
// where the step has none, or show a row wider than the small screen.
TEST(LessonScripts, AFaultyLessonIsRefused) {
    auto step = [](uint8_t type, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        TutorialStepDesc s;
        s.type = type;
        s.x = x;
        s.y = y;
        s.z = z;
        return s;
    };
    auto waiting = [&](int32_t nag1, int32_t nag2) {
        TutorialStepDesc s = step(TUT_STATE, -1, kTutorialStateRotor);
        s.message = {"Wait.", "", ""};
        s.nag1Time = nag1;
        s.nag1 = {"Still waiting.", "", ""};
        s.nag2Time = nag2;
        s.nag2 = {"Wait on.", "", ""};
        return s;
    };
    // The engines' key step, kept, as the lessons do.
    auto engines = [&] {
        TutorialStepDesc s = step(TUT_INPUT, 28, 0, kTutorialInputState);
        s.message = {"Press $", "", ""};
        s.nag1Time = 12;
        s.nag1 = {"Press $", "", ""};
        s.nag2Time = 24;
        s.nag2 = {"Press $", "", ""};
        return s;
    };
    auto keep = [&](int32_t state, int32_t back, const char* words) {
        TutorialStepDesc s = step(TUT_KEEP, state, back);
        s.message = {words, "", ""};
        return s;
    };
    struct Case {
        const char* name;
        std::vector<TutorialStepDesc> steps;
        const char* fault;   // a part of the fault, or "" when sound
    };
    const std::string wide(90, 'm');
    TutorialStepDesc wideStep = waiting(10, 20);
    wideStep.nag2 = {wide, "", ""};
    TutorialStepDesc wrapped = waiting(10, 20);
    wrapped.nag2 = {wide.substr(0, 45) + "^" + wide.substr(45), "", ""};
    TutorialStepDesc keyless = waiting(10, 20);
    keyless.nag1 = {"Press $", "", ""};
    // Words of many short rows: only their length is at fault.
    auto rows = [](size_t length) {
        std::string words;
        while (words.size() < length) words += words.empty() ? "Go on." : "^Go on.";
        return words.substr(0, length);
    };
    TutorialStepDesc longest = waiting(10, 20), tooLong = waiting(10, 20), longConfirmation = waiting(10, 20);
    longest.nag2 = {rows(511), "", ""};
    longest.completion = {rows(159), "", ""};
    tooLong.nag2 = {"", "", rows(512)};
    longConfirmation.completion = {"", rows(160), ""};
    const std::vector<Case> cases = {
        {"sound", {engines(), keep(28, 0, "The engines are off: press $"), waiting(15, 30)}, ""},
        {"a first reminder after 31 s", {waiting(31, 40)}, "without words for more than 30 s"},
        {"reminders 31 s apart", {waiting(10, 31)}, "without words for more than 30 s"},
        {"both reminders at once", {waiting(20, 20)}, "without words for more than 30 s"},
        {"no reminder", {waiting(0, 0)}, "without reminding him"},
        {"a kept state without words", {engines(), keep(28, 0, "")}, "without words"},
        {"kept, back to a step that teaches another", {engines(), keep(34, 0, "The hold is off.")},
         "does not teach it"},
        {"kept, back to a later step", {keep(28, 1, "Off."), engines()}, "does not teach it"},
        {"kept to the end of the lesson", {keep(kTutorialStateGunTarget + 8, -1, "Both trucks are gone.")}, ""},
        {"a row wider than the screen", {wideStep}, "wider than the screen"},
        {"the same words in two rows", {wrapped}, ""},
        {"a key named where the step has none", {keyless}, "names a key"},
        {"words as long as the tutor keeps", {longest}, ""},
        {"a reminder longer than the tutor keeps", {tooLong}, "longer than the tutor keeps"},
        {"a confirmation longer than the tutor keeps", {longConfirmation}, "longer than the tutor keeps"},
    };
    for (const Case& c : cases) {
        TutorialScriptDesc script;
        script.steps = c.steps;
        const std::string fault = mkworld::LessonFault(script);
        if (!*c.fault) {
            EXPECT_EQ(fault, "") << c.name;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        }
    }
}

// A group's low two bits are its units' role on the navigation map and in
// the CPG's call-outs (0 primary, 1 secondary, 2 friend, 3 foe): each of the
// demo's units takes the role of its part in its mission. The player's side
// is friendly; the units that a required objective counts are primary, those
// of an objective not required secondary; no enemy is a friend. (The first
// mission's bunker, its objective, read "Friend" on the map, the wingman
// "Secondary" and the jet "Primary".)
TEST(DemoMissionRoles, EveryUnitsGroupNamesItsPartInTheMission) {
    struct Case {
        const char* name;
        MissionDesc mission;
        std::string flow;
    };
    const Case cases[] = {{"CAMP001", mkworld::DemoMission(), mkworld::DemoFlowSource()},
                          {"CAMP002", mkworld::AmbushMission(), mkworld::AmbushFlowSource()},
                          {"CAMP003", mkworld::NightMission(), mkworld::NightFlowSource()},
                          {"lessons", mkworld::LessonMission(), mkworld::LessonFlowSource()}};
    for (const Case& c : cases) {
        // "objective GROUP when ... required 0|1 ...": group -> required.
        std::map<int32_t, bool> objectives;
        std::istringstream lines(c.flow);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word;
            int32_t group = -1;
            if (!(words >> word) || word != "objective" || !(words >> group)) continue;
            while (words >> word && word != "required") {}
            int required = 0;
            ASSERT_TRUE(words >> required) << c.name << ": " << line;
            objectives[group] = required != 0;
        }
        ASSERT_FALSE(objectives.empty()) << c.name;
        for (const ObjectDesc& o : c.mission.objects) {
            const int32_t group = mkworld::GroupOfWord(o.tail.group), role = group & 3;
            const std::string what = std::string(c.name) + ": " + o.tail.name + " in group " + std::to_string(group);
            if (o.tail.side == SIDE_FRIENDLY) {
                EXPECT_EQ(role, 2) << what << ": the player's side is friendly";
            } else if (objectives.count(group)) {
                EXPECT_EQ(role, objectives[group] ? 0 : 1) << what << ": an objective's units are its targets";
            } else {
                EXPECT_NE(role, 2) << what << ": an enemy is no friend";
            }
        }
    }
}

}  // namespace
