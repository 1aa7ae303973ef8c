// The launcher stand-in's options, the control block it leaves and the words
// it prints. Its pure part is compiled into this test.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "god/flowasm.h"
#include "god/mission.h"
#include "god/misswrite.h"
#include "host/host.h"
#include "tools/kn/knlib.h"

namespace {

struct ParseCase {
    std::vector<const char*> args;
    bool tutor;
    int32_t missionId;
    std::vector<std::string> programArgs;
    kn::Variant variant;
    int32_t loadout;
};

bool Parse(std::vector<const char*> args, kn::Options* o, std::string* error) {
    args.insert(args.begin(), "kn");
    return kn::ParseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(KnOptions, ChooseMissionProgramAndLoadout) {
    using V = kn::Variant;
    const ParseCase cases[] = {
        {{}, false, 0x3001, {"NULL"}, V::Basic, 20},
        {{"--tutor"}, true, 0x1001, {"NULL"}, V::Basic, 20},
        {{"--mission", "CAMP001"}, false, 0x3001, {"NULL", "CAMP001"}, V::Basic, 20},
        {{"--mission=camp2.iff"}, false, 0x3002, {"NULL", "CAMP002"}, V::Basic, 20},
        {{"--mission", "hist100"}, false, 0x2064, {"NULL", "HIST100"}, V::Basic, 20},
        {{"--tutor", "--mission", "TUT3"}, true, 0x1003, {"NULL", "TUT03"}, V::Basic, 20},
        {{"--mission", "RandMisn.IFF"}, false, 0x6000, {"NULL", "RANDMISN"}, V::Basic, 20},
        {{"--mission", "0x5000"}, false, 0x5000, {"NULL"}, V::Basic, 20},
        {{"--mission", "12290"}, false, 0x3002, {"NULL"}, V::Basic, 20},
        {{"--mission", "lastmisn.rcd"}, false, 0x3001, {"NULL", "lastmisn.rcd"}, V::Basic, 20},
        {{"--tutor", "--mission", "CAMPAIGN"}, true, 0x1001, {"NULL", "CAMPAIGN"}, V::Basic, 20},
        {{"--variant", "radar"}, false, 0x3001, {"NULL"}, V::Radar, 10},
        {{"--variant=radar", "--loadout", "7"}, false, 0x3001, {"NULL"}, V::Radar, 17},
        {{"--loadout", "7"}, false, 0x3001, {"NULL"}, V::Basic, 27},
        {{"--loadout", "35"}, false, 0x3001, {"NULL"}, V::Radar, 35},
        {{"--loadout=15", "--variant", "radar"}, false, 0x3001, {"NULL"}, V::Radar, 15},
        {{"--variant", "basic", "--loadout", "20"}, false, 0x3001, {"NULL"}, V::Basic, 20},
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const char* a : c.args) joined += std::string(a) + " ";
        SCOPED_TRACE(joined);
        kn::Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, &o, &error)) << error;
        EXPECT_FALSE(o.help);
        EXPECT_EQ(o.tutor, c.tutor);
        EXPECT_STREQ(kn::ProgramName(o), c.tutor ? "tutor" : "flight");
        EXPECT_EQ(o.missionId, c.missionId);
        EXPECT_EQ(kn::ProgramArguments(o), c.programArgs);
        EXPECT_EQ(o.variant, c.variant);
        EXPECT_EQ(o.loadout, c.loadout);
        EXPECT_EQ(kn::LoadoutVariant(o.loadout), c.variant);
    }
}

TEST(KnOptions, TreeAndHelp) {
    kn::Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--tree", "/some/where"}, &o, &error));
    EXPECT_EQ(o.tree, "/some/where");
    ASSERT_TRUE(Parse({"--tree=rel/dir", "--help"}, &o, &error));
    EXPECT_EQ(o.tree, "rel/dir");
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(Parse({"-h"}, &o, &error));
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.tree.empty());
    EXPECT_EQ(kn::DefaultTree("/r/build/bin"), "/r/build/demo");
    EXPECT_EQ(kn::DefaultTree("/bin"), "/demo");
    EXPECT_EQ(kn::DefaultTree("bin"), "../demo");
    const std::string usage = kn::Usage();
    for (const char* word : {"--tree", "--tutor", "--mission", "--variant", "--loadout", "--help", "CAMP001",
                             "CAMP002", "CAMP003", "TUT01", "TUT02", "TUT03", "TUT04"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

TEST(KnOptions, BadOptionsSayWhatIsWrong) {
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"CAMP001"}, "unexpected argument 'CAMP001'"},
        {{"--tree"}, "option --tree needs a value"},
        {{"--tree", "--tutor"}, "option --tree needs a value"},
        {{"--tree="}, "option --tree needs a folder"},
        {{"--mission"}, "option --mission needs a value"},
        {{"--mission="}, "--mission needs a name"},
        {{"--variant", "fast"}, "--variant must be basic or radar, not 'fast'"},
        {{"--variant", "Radar"}, "--variant must be basic or radar, not 'Radar'"},
        {{"--loadout", "40"}, "--loadout must be a number from 0 to 39, not '40'"},
        {{"--loadout", "-1"}, "--loadout must be a number from 0 to 39, not '-1'"},
        {{"--loadout", "7x"}, "--loadout must be a number from 0 to 39, not '7x'"},
        {{"--loadout="}, "--loadout must be a number from 0 to 39, not ''"},
        {{"--loadout", "25", "--variant", "radar"}, "loadout 25 flies the basic model, not the radar variant"},
        {{"--variant", "basic", "--loadout", "31"}, "loadout 31 flies the radar variant, not the basic model"},
        {{"--mission", "CAMP000"}, "no campaign mission 0"},
        {{"--mission", "0x4000"}, "mission identifier '0x4000' is not one the program knows"},
        {{"--mission", "0x13001"}, "is not one the program knows"},
        {{"--mission", "9zz"}, "is not one the program knows"},
        {{"--mission", "a b"}, "holds a blank"},
        {{"--mission", "../../etc/passwd"}, "'../../etc/passwd' is a path, not a mission's name"},
        {{"--mission", "/tmp/x.rcd"}, "'/tmp/x.rcd' is a path, not a mission's name"},
        {{"--mission", "record/lastmisn.rcd"}, "is a path, not a mission's name"},
        {{"--mission", ".iff"}, "'.iff' is a path, not a mission's name"},
        {{"--tutor=1"}, "option --tutor takes no value"},
        {{"--help=yes"}, "option --help takes no value"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const char* a : c.args) joined += std::string(a) + " ";
        SCOPED_TRACE(joined);
        kn::Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &o, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The whole file, byte for byte, against offsets written out here.
TEST(KnControlBlock, HoldsWhatTheLauncherLeaves) {
    kn::Options o;
    std::string error;
    const char* args[] = {"kn", "--mission", "HIST100", "--variant", "radar", "--loadout", "3"};
    ASSERT_TRUE(kn::ParseOptions(7, args, &o, &error)) << error;
    ControlBlock block;
    kn::BuildControlBlock(o, &block);
    const std::vector<uint8_t> got = kn::EncodeControlBlock(block);

    std::vector<uint8_t> want(3972, 0);
    std::memcpy(&want[0], "Player", 6);                                   // the player's icon label
    for (int i = 0; i < 16; ++i) Put32(want, 0x6A8 + 84 * i, 0xFFFFFFFF);  // no waypoints
    Put32(want, 0xBF0, 0x2064);                                           // mission identifier
    Put32(want, 0xBF8, 13);                                               // player loadout
    Put32(want, 0xBFC, 13);                                               // wingman loadout
    std::memcpy(&want[0xC08], "FLOWDATA", 8);
    Put32(want, 0xC68, 0x2064);                                           // mission type word
    std::memcpy(&want[0xC08 + 176], "FLOWDATA", 8);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "offset 0x" << std::hex << i;
}

TEST(KnControlBlock, BasicModelAndTutorLesson) {
    kn::Options o;
    std::string error;
    const char* args[] = {"kn", "--tutor", "--loadout", "9"};
    ASSERT_TRUE(kn::ParseOptions(4, args, &o, &error)) << error;
    ControlBlock block;
    kn::BuildControlBlock(o, &block);
    ControlBlock back;
    ControlBlockDecode(kn::EncodeControlBlock(block).data(), &back);
    EXPECT_EQ(back.missionId, 0x1001);
    EXPECT_EQ(back.missionId & 0xFF, 1);   // the lesson
    EXPECT_EQ(back.playerLoadout, 29);
    EXPECT_EQ(back.wingmanLoadout, 29);
    EXPECT_EQ(back.control.groupScoreValue, 0x1001);
    EXPECT_EQ(back.cheatsPresent, 0);
    EXPECT_EQ(back.endKind, 0);
}

TEST(KnResult, InWords) {
    ControlBlock b{};
    b.endKind = 1;
    b.resultFlag = 1;
    b.counters.K[31] = 250;
    b.counters.K[2] = 3;
    b.counters.K[7] = -1;
    b.counters.K[29] = 4;   // the program's sums are nobody's losses
    b.counters.K[30] = 5;
    b.counters.S[5] = 9;    // spotted, not killed
    // Without the mission's facts no group has a side.
    EXPECT_EQ(kn::DescribeResult(b, nullptr),
              "Score: 250\n"
              "Enemy losses: none\n"
              "Own losses: none\n"
              "Other counts: 3 of group 2, -1 of group 7\n"
              "End kind: 1 (rescued in friendly territory)\n"
              "Result flag: 1\n");

    kn::MissionFacts facts;
    facts.groups[1] = {0, {"Kestrel 2"}};
    facts.groups[2] = {2, {"Tank 1", "Tank 2"}};
    facts.groups[7] = {2, {}};
    facts.groups[9] = {kn::kSideMixed, {"Jet"}};
    b.counters.K[1] = 1;
    b.counters.K[9] = 2;
    b.counters.K[16] = 1;   // a counter no unit of the file is in
    EXPECT_EQ(kn::DescribeResult(b, &facts),
              "Score: 250\n"
              "Enemy losses: 3 of group 2 (Tank 1, Tank 2), -1 of group 7\n"
              "Own losses: 1 of group 1 (Kestrel 2)\n"
              "Other counts: 2 of group 9 (Jet), 1 of group 16\n"
              "End kind: 1 (rescued in friendly territory)\n"
              "Result flag: 1\n");

    // One of two gunships down: the names are the ones it was among, not
    // both fallen.
    facts.groups[20] = {2, {"Viper 1", "Viper 2"}};
    b.counters.K[20] = 1;
    EXPECT_NE(kn::DescribeResult(b, &facts).find(", 1 of group 20 (1 of Viper 1, Viper 2)\n"), std::string::npos);
    b.counters.K[20] = 2;
    EXPECT_NE(kn::DescribeResult(b, &facts).find(", 2 of group 20 (Viper 1, Viper 2)\n"), std::string::npos);
    b.counters.K[20] = 0;

    // After a lesson the same kind says where it ended: a lesson may end
    // anywhere, and nobody was rescued.
    EXPECT_NE(kn::DescribeResult(b, &facts, true).find("End kind: 1 (ended away from the pad)\n"), std::string::npos);
    b.endKind = 2;
    EXPECT_NE(kn::DescribeResult(b, &facts, true).find("End kind: 2 (ended away from the pad, over enemy ground)\n"),
              std::string::npos);
    // A lesson's own counter (group 16, its script run to the end) is no
    // count a player can read: only groups with units in the file are named.
    const std::string lesson = kn::DescribeResult(b, &facts, true);
    EXPECT_NE(lesson.find("Other counts: 2 of group 9 (Jet)\n"), std::string::npos) << lesson;
    EXPECT_EQ(lesson.find("group 16"), std::string::npos) << lesson;

    ControlBlock none{};
    none.endKind = 6;
    EXPECT_EQ(kn::DescribeResult(none, &facts),
              "Score: 0\n"
              "Enemy losses: none\n"
              "Own losses: your helicopter (destroyed)\n"
              "End kind: 6 (destroyed over terrain of class 0)\n"
              "Result flag: 0\n");

    // The player's own helicopter is among the own losses whenever the end
    // kind says it was lost, first, before the groups' counts; a lesson's
    // the same.
    const struct {
        int32_t kind;
        const char* own;
    } ends[] = {
        {0, "Own losses: 1 of group 1 (Kestrel 2)\n"},
        {1, "Own losses: 1 of group 1 (Kestrel 2)\n"},
        {2, "Own losses: 1 of group 1 (Kestrel 2)\n"},
        {3, "Own losses: 1 of group 1 (Kestrel 2)\n"},
        {4, "Own losses: your helicopter (shot down), 1 of group 1 (Kestrel 2)\n"},
        {5, "Own losses: your helicopter (crashed), 1 of group 1 (Kestrel 2)\n"},
        {6, "Own losses: your helicopter (destroyed), 1 of group 1 (Kestrel 2)\n"},
        {7, "Own losses: 1 of group 1 (Kestrel 2)\n"},
    };
    for (const auto& e : ends) {
        b.endKind = e.kind;
        for (bool lesson : {false, true})
            EXPECT_NE(kn::DescribeResult(b, &facts, lesson).find(e.own), std::string::npos)
                << e.kind << lesson << kn::DescribeResult(b, &facts, lesson);
    }
}

TEST(KnResult, PlainLineFirst) {
    using O = kn::Outcome;
    const struct Case {
        bool tutor;
        int exitCode;
        int32_t endKind;
        O outcome;
        const char* line;
        bool enemyDamage = false;   // the damage flag written back
    } cases[] = {
        {false, 3, 0, O::Complete, "Mission accomplished"},
        // Outside a landing zone, down or in the air: the end kind does not
        // say which, so the words hold for both.
        {false, 3, 1, O::Complete,
         "Mission accomplished; at the end you were outside a landing zone and were picked up"},
        {false, 3, 1, O::Incomplete,
         "Mission failed: its objectives were not met; at the end you were outside a landing zone and were picked up"},
        {false, 3, 2, O::Complete,
         "Mission accomplished; at the end you were over enemy ground outside a landing zone and were rescued"},
        {false, 3, 0, O::Incomplete, "Mission failed: its objectives were not met"},
        {false, 3, 0, O::Unknown, "The mission ended"},
        // Captured after the objectives were met: both are told.
        {false, 3, 3, O::Complete,
         "Mission accomplished; at the end you were over enemy ground outside a landing zone and were captured"},
        {false, 3, 3, O::Incomplete, "Mission failed: captured"},
        {false, 3, 3, O::Unknown, "Mission failed: captured"},
        {true, 3, 3, O::Complete, "Lesson failed: captured"},
        {false, 3, 4, O::Incomplete, "Mission failed: shot down"},
        {false, 3, 5, O::Incomplete, "Mission failed: crashed"},
        {false, 3, 6, O::Unknown, "Mission failed: crashed"},
        {false, 3, 5, O::Incomplete, "Mission failed: crashed, badly damaged by enemy fire", true},
        {false, 4, 6, O::Incomplete, "Mission failed: crashed, badly damaged by enemy fire", true},
        {false, 3, 4, O::Incomplete, "Mission failed: shot down", true},
        {false, 3, 0, O::Complete, "Mission accomplished", true},
        {false, 4, 0, O::Complete, "You quit the mission"},
        // Quits over enemy ground: the capture draw decides the end kind, but
        // either way the player quit.
        {false, 4, 2, O::Incomplete, "You quit the mission"},
        {false, 4, 3, O::Incomplete, "You quit the mission"},
        {false, 4, 1, O::Incomplete, "You quit the mission"},
        {false, 4, 4, O::Incomplete, "Mission failed: shot down"},   // quit after the loss
        {false, 1, 0, O::Complete, "The flight stopped before the mission ended"},
        {false, -1, 5, O::Unknown, "The flight stopped before the mission ended"},   // a signal
        {true, 3, 0, O::Complete, "Lesson completed"},
        {true, 3, 1, O::Complete, "Lesson completed"},
        {true, 3, 0, O::Incomplete, "Lesson not completed: it ended before its last step"},
        {true, 3, 5, O::Incomplete, "Lesson failed: crashed"},
        {true, 4, 0, O::Incomplete, "You quit the lesson"},
        {true, 0, 0, O::Unknown, "The flight stopped before the lesson ended"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kn::PlainResult(c.tutor, c.exitCode, c.endKind, c.outcome, c.enemyDamage), c.line)
            << c.tutor << " " << c.exitCode << " " << c.endKind;
}

// A mission file as the data builder writes it: one object of each record
// layout, a FLOW program and, for a lesson, a TUTR chunk.
std::vector<uint8_t> MissionImage(const std::string& flowSource, bool lesson) {
    MissionDesc m;
    std::string error;
    if (!flowSource.empty()) {
        EXPECT_TRUE(FlowAssemble(flowSource, &m.flow, &error)) << error;
    }
    const struct {
        const char* chunk;
        uint8_t side;
        const char* name;
        int32_t group;
        int route;
    } units[] = {
        {"PLYA", 0, "Kestrel 1", 0, 2}, {"WNGA", 0, "Kestrel 2", 1, 3}, {"HELI", 2, "Viper", 7, 16},
        {"MGOB", 2, "Tank 1", 4 | 0x200, 1}, {"MGOB", 2, "Tank 2", 4 | 0x300, 0}, {"MGOB", 2, "Tank 1", 4, 0},
        {"SGOB", 2, "SAM site", 5, 0}, {"IGOB", 2, "Bunker", 6, 0}, {"JPLN", 2, "Frogfoot", 8, 0},
        {"JPLN", 0, "Hornet", 8, 0}, {"IGOB", 1, "Barn", 40, 0},
    };
    for (const auto& u : units) {
        ObjectDesc o;
        o.chunk = u.chunk;
        o.appearance = "APPR";
        o.movement = o.weapons = o.damage = o.radio = o.cockpit = o.detection = "KEYS";
        for (int i = 0; i < u.route; ++i) o.route.push_back({i, i, i});
        o.tail.side = u.side;
        o.tail.name = u.name;
        o.tail.group = u.group;
        m.objects.push_back(o);
    }
    if (lesson) m.tutr = {0, 0, 0, 0};
    return BuildMissionImage(m);
}

TEST(KnMissionFacts, GroupsSidesAndNamesOfTheMissionFile) {
    kn::MissionFacts f;
    std::string error;
    ASSERT_TRUE(kn::ReadMissionFacts(MissionImage("objective 6 when GE 1 priority 1 required 1 value 6\n", false), &f,
                                     &error))
        << error;
    EXPECT_FALSE(f.lesson);
    EXPECT_TRUE(f.hasFlow);
    const struct {
        int group;
        int side;
        std::vector<std::string> names;
    } want[] = {
        {0, 0, {"Kestrel 1"}}, {1, 0, {"Kestrel 2"}}, {7, 2, {"Viper"}},     {4, 2, {"Tank 1", "Tank 2"}},
        {5, 2, {"SAM site"}},  {6, 2, {"Bunker"}},    {8, kn::kSideMixed, {"Frogfoot", "Hornet"}},
        {2, kn::kSideNone, {}}, {31, kn::kSideNone, {}},
    };
    for (const auto& w : want) {
        EXPECT_EQ(f.groups[w.group].side, w.side) << w.group;
        EXPECT_EQ(f.groups[w.group].names, w.names) << w.group;
    }
    kn::MissionFacts lesson;
    ASSERT_TRUE(kn::ReadMissionFacts(MissionImage("", true), &lesson, &error)) << error;
    EXPECT_TRUE(lesson.lesson);
    EXPECT_FALSE(lesson.hasFlow);
}

TEST(KnMissionFacts, DamagedFilesAreReadSafely) {
    const std::vector<uint8_t> whole = MissionImage("objective 6 when GE 1 priority 1 required 1 value 6\n", false);
    kn::MissionFacts f;
    std::string error;
    // Cut anywhere: a cut header or chunk is refused, never read past.
    for (size_t n = 0; n < whole.size(); n += 3) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        kn::ReadMissionFacts(cut, &f, &error);
    }
    std::vector<uint8_t> lying = whole;
    lying[7] = 0xFF;   // the first chunk claims more than the file holds
    error.clear();
    EXPECT_FALSE(kn::ReadMissionFacts(lying, &f, &error));
    EXPECT_NE(error, "");
    // A lesson whose TUTR chunk lost its name is no mission either: damaged.
    std::vector<uint8_t> nameless = MissionImage("", true);
    for (size_t i = 0; i + 8 <= nameless.size();) {
        const uint32_t size = static_cast<uint32_t>(nameless[i + 4]) << 24 | nameless[i + 5] << 16 |
                              nameless[i + 6] << 8 | nameless[i + 7];
        if (std::memcmp(&nameless[i], "TUTR", 4) == 0) std::memset(&nameless[i], 0, 4);
        i += (size + 3) & ~3u;
    }
    EXPECT_FALSE(kn::ReadMissionFacts(nameless, &f, &error));
    EXPECT_NE(error.find("has no name of four characters"), std::string::npos) << error;
    // An empty file is no mission that could be told a lesson or not.
    error.clear();
    EXPECT_FALSE(kn::ReadMissionFacts({}, &f, &error));
    EXPECT_EQ(error, "the file is empty");
    // Object records whose strings run to their chunk's end add nothing.
    std::vector<uint8_t> noNul = whole;
    for (size_t i = 0; i + 8 <= noNul.size();) {
        const uint32_t size = static_cast<uint32_t>(noNul[i + 4]) << 24 | noNul[i + 5] << 16 | noNul[i + 6] << 8 |
                              noNul[i + 7];
        if (std::memcmp(&noNul[i], "IGOB", 4) == 0)
            for (size_t k = i + 8; k < i + size; ++k) noNul[k] = 'x';
        i += (size + 3) & ~3u;
    }
    ASSERT_TRUE(kn::ReadMissionFacts(noNul, &f, &error)) << error;
    EXPECT_EQ(f.groups[6].side, kn::kSideNone);
    EXPECT_EQ(f.groups[5].names, std::vector<std::string>{"SAM site"});
}

// The launcher plans the route of the mission file into the block, so that a
// run by identifier flies the route a run by name reads itself.
TEST(KnMissionFacts, TheRouteOfTheFileIsPlannedIntoTheBlock) {
    const auto image = [](int points) {
        MissionDesc m;
        m.imsnName = "Strike";
        for (int i = 0; i < points; ++i)
            m.imsn.push_back({static_cast<uint8_t>(i % 3), 1000 * i + 7, -2000 * i, 40 * i,
                              i == 1 ? std::string(80, 'L') : "WP" + std::to_string(i + 1), i * 5});
        return BuildMissionImage(m);
    };
    const struct {
        int points;   // in the file (16 leaves out the end mark)
        int want;
    } rows[] = {{0, -1}, {1, 1}, {4, 4}, {15, 15}, {16, 16}};
    for (const auto& row : rows) {
        kn::MissionFacts f;
        std::string error;
        ASSERT_TRUE(kn::ReadMissionFacts(image(row.points), &f, &error)) << error;
        ControlBlock block;
        kn::Options o;
        kn::BuildControlBlock(o, &block);
        kn::PlanRoute(f, &block);
        if (row.want < 0) {
            EXPECT_FALSE(f.hasRoute);
            for (const MissionWaypoint& w : block.waypoints.point) EXPECT_EQ(w.kind, -1);
            continue;
        }
        EXPECT_EQ(f.routeCount, row.want) << row.points;
        for (int i = 0; i < kMissionWaypointCount; ++i) {
            const MissionWaypoint& w = block.waypoints.point[i];
            if (i >= row.want) {
                EXPECT_EQ(w.kind, -1) << row.points << " " << i;
                continue;
            }
            EXPECT_EQ(w.kind, i % 3);
            EXPECT_EQ(w.x, 1000 * i + 7);
            EXPECT_EQ(w.y, -2000 * i);
            EXPECT_EQ(w.z, 40 * i);
            EXPECT_EQ(w.value, i * 5);
            // A name longer than the block's field is cut, with its end.
            EXPECT_EQ(std::string(w.name), i == 1 ? std::string(63, 'L') : "WP" + std::to_string(i + 1));
        }
    }
    // A point cut short ends the route before it; a file cut anywhere is
    // read without a read past its end.
    const std::vector<uint8_t> whole = image(4);
    size_t at = 0;
    while (std::memcmp(&whole[at], "IMSN", 4) != 0) at += ((static_cast<size_t>(whole[at + 6]) << 8 | whole[at + 7]) + 3) & ~size_t{3};
    const size_t imsnSize = static_cast<size_t>(whole[at + 6]) << 8 | whole[at + 7];
    for (size_t cut = 8; cut <= imsnSize; ++cut) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at + cut));
        bytes[at + 4] = bytes[at + 5] = 0;
        bytes[at + 6] = static_cast<uint8_t>(cut >> 8);
        bytes[at + 7] = static_cast<uint8_t>(cut);
        kn::MissionFacts f;
        std::string error;
        ASSERT_TRUE(kn::ReadMissionFacts(bytes, &f, &error)) << cut << ": " << error;
        const size_t head = 7 + 14;   // "Strike", its end and the seven words
        const size_t point = 1 + 12 + 4 + 4;   // type, x y z, "WPn" and its end, value
        const size_t first = point, second = point + 1 + 12 + 81 + 4;
        int want = 0;
        if (cut >= 8 + head + first) want = 1;
        if (cut >= 8 + head + second) want = 2;
        if (cut >= 8 + head + second + point) want = 3;
        if (cut >= 8 + head + second + 2 * point) want = 4;
        EXPECT_EQ(f.hasRoute, cut >= 8 + head) << cut;
        EXPECT_EQ(f.routeCount, want) << cut;
    }
}

TEST(KnMissionFacts, TheFlowJudgesTheCountersWrittenBack) {
    kn::MissionFacts f;
    std::string error;
    ASSERT_TRUE(kn::ReadMissionFacts(MissionImage("objective 6 when GE 1 priority 10 required 1 value 6\n"
                                                  "objective 4 when GE 3 priority 5 required 0 value 4\n",
                                                  false),
                                     &f, &error))
        << error;
    ControlBlock b{};
    b.counters.K[4] = 4;
    EXPECT_EQ(kn::FlowOutcome(f, b), kn::Outcome::Incomplete);
    b.counters.K[6] = 1;
    EXPECT_EQ(kn::FlowOutcome(f, b), kn::Outcome::Complete);
    EXPECT_EQ(b.counters.K[29], 0);   // judged on a copy

    // A mission without a program has nothing to fail.
    kn::MissionFacts none;
    EXPECT_EQ(kn::FlowOutcome(none, ControlBlock{}), kn::Outcome::Complete);
    // A malformed program leaves the outcome open and kn running.
    kn::MissionFacts bad = f;
    bad.flow[9] = 40;   // the first group's index beyond the 32 groups
    EXPECT_EQ(kn::FlowOutcome(bad, b), kn::Outcome::Unknown);
    bad.flow.resize(bad.flow.size() - 2);   // and a command cut off
    bad.flow[8] = 6;
    bad.flow[9] = 0;
    EXPECT_EQ(kn::FlowOutcome(bad, b), kn::Outcome::Unknown);
}

// What kn prints after a run for each way the game ends it, by the game's
// own end kinds: the end kind line names what happened to the player, and
// says the same as the result line above it.
TEST(KnResult, EndKindNames) {
    const struct {
        int32_t kind;
        const char* happened;   // in the end kind line
        const char* result;     // the line above, after a mission that ended
    } cases[] = {
        {MissionEnd_Alive, "alive", "Mission accomplished"},
        {MissionEnd_Rescued_FriendlyTerritory, "rescued in friendly territory", "picked up"},
        {MissionEnd_Rescued_EnemyTerritory, "rescued in enemy territory",
         "over enemy ground outside a landing zone and were rescued"},
        {MissionEnd_Captured, "captured", "over enemy ground outside a landing zone and were captured"},
        {MissionEnd_ShotDown, "shot down", "Mission failed: shot down"},
        {MissionEnd_Crashed, "crashed", "Mission failed: crashed"},
        {MissionEnd_CrashedClassZero, "destroyed over terrain of class 0", "Mission failed: crashed"},
        {7, "not a known end", "Mission accomplished"},
        {-1, "not a known end", "Mission accomplished"},
    };
    for (const auto& c : cases) {
        ControlBlock b{};
        b.endKind = c.kind;
        const std::string report = kn::DescribeResult(b, nullptr);
        const std::string line = "End kind: " + std::to_string(c.kind) + " (" + c.happened + ")\n";
        EXPECT_NE(report.find(line), std::string::npos) << "end kind " << c.kind << ":\n" << report;
        const std::string result = kn::PlainResult(false, 3, c.kind, kn::Outcome::Complete);
        EXPECT_NE(result.find(c.result), std::string::npos) << "end kind " << c.kind << ": " << result;
    }
}

// A result holding a value no run writes is damage, named by its first such
// value; every value a run writes (a score below 0 among them) is a result.
TEST(KnResult, ValuesNoRunWritesAreDamage) {
    const struct {
        const char* what;
        void (*set)(ControlBlock*);
        const char* damage;   // empty: a result
    } cases[] = {
        {"a whole run", [](ControlBlock*) {}, ""},
        {"end kind 6, both flags set", [](ControlBlock* b) { b->endKind = 6, b->resultFlag = 1, b->damageFlag = 1; }, ""},
        {"a score below 0", [](ControlBlock* b) { b->counters.K[kScoreGroup] = -1479150735; }, ""},
        {"counts at their largest", [](ControlBlock* b) { b->counters.K[30] = b->counters.S[0] = b->counters.M[30] = INT32_MAX; }, ""},
        {"end kind 7", [](ControlBlock* b) { b->endKind = 7; }, "the end kind is 7, not 0 to 6"},
        {"end kind below 0", [](ControlBlock* b) { b->endKind = -1; }, "the end kind is -1, not 0 to 6"},
        {"result flag 2", [](ControlBlock* b) { b->resultFlag = 2; }, "the result flag is 2, not 0 to 1"},
        {"damage flag -1", [](ControlBlock* b) { b->damageFlag = -1; }, "the damage flag is -1, not 0 to 1"},
        {"losses below 0", [](ControlBlock* b) { b->counters.K[4] = -3; }, "the losses of group 4 are -3, below 0"},
        {"sightings below 0", [](ControlBlock* b) { b->counters.S[30] = -1; }, "the sightings of group 30 are -1, below 0"},
        {"routes below 0", [](ControlBlock* b) { b->counters.M[0] = INT32_MIN; }, "the routes completed of group 0 are -2147483648, below 0"},
        {"class kills below 0", [](ControlBlock* b) { b->classKills[15] = -2; }, "the kills of unit class 15 are -2, below 0"},
    };
    for (const auto& c : cases) {
        ControlBlock b{};
        c.set(&b);
        EXPECT_EQ(kn::ResultDamage(b), c.damage) << c.what;
    }
    // A full block of bytes that are not a result.
    std::vector<uint8_t> noise(kCntrlSize, 0xA7);
    ControlBlock b{};
    ControlBlockDecode(noise.data(), &b);
    EXPECT_NE(kn::ResultDamage(b), "");
}

}  // namespace

// A headless run without a script of the user's own gets the tree's demo
// script; a window, or a KN_INPUT of the user's (even empty), keeps its own.
TEST(KnDefaultScript, OnlyForHeadlessRunsWithoutAScript) {
    struct Case {
        const char *host, *display, *wayland, *input;
        const char* why;   // null: no script given
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "no display"},     // nothing set: headless
        {"headless", ":0", nullptr, nullptr, "KN_HOST=headless"},  // asked for, though a display is named
        {"headless", nullptr, "wayland-0", nullptr, "KN_HOST=headless"},
        {"headless", nullptr, nullptr, nullptr, "no display"},    // both true: the plainer said
        {nullptr, ":0", nullptr, nullptr, nullptr},             // a window on X
        {nullptr, nullptr, "wayland-0", nullptr, nullptr},      // a window on Wayland
        {nullptr, "", "", nullptr, "no display"},               // empty displays are none
        {"sdl", nullptr, nullptr, nullptr, nullptr},            // a window asked for
        {"other", nullptr, nullptr, nullptr, "no display"},     // an unknown backend: chosen by the display
        {"headless", nullptr, nullptr, "mine.kin", nullptr},
        {"headless", nullptr, nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        std::string why = "unchanged";
        const std::string got = kn::DefaultInputScript(c.host, c.display, c.wayland, c.input, "/t/bin", &why);
        const std::string name =
            std::string(c.host ? c.host : "-") + " " + (c.display ? c.display : "-") + " " + (c.input ? c.input : "-");
        EXPECT_EQ(got, c.why ? "/t/bin/demo.kin" : "") << name;
        EXPECT_EQ(why, c.why ? c.why : "unchanged") << name;
    }
}

// kn starts the program in the tree's bin folder: the user's relative file
// names are joined to the folder kn was started in.
TEST(KnPathSwitches, RelativeNamesAreTakenFromTheStartFolder) {
    struct Case {
        const char* value;
        const char* start;
        const char* expected;
    } cases[] = {
        {"s.kin", "/home/p", "/home/p/s.kin"},
        {"runs/t.trace", "/home/p/", "/home/p/runs/t.trace"},
        {"../f", "/home/p", "/home/p/../f"},
        {"/tmp/x.wav", "/home/p", "/tmp/x.wav"},
        {"", "/home/p", ""},  // an empty KN_INPUT stays the user's error
        {"s.kin", "", "s.kin"},
    };
    for (const Case& c : cases) EXPECT_EQ(kn::PathFromHere(c.value, c.start), c.expected) << c.value;
}

// The mission file a run looks for in the tree, as the program cuts its name;
// runs that look for none by name are not checked.
TEST(KnMissionCheck, TheFileARunLooksFor) {
    struct Case {
        std::vector<const char*> args;
        const char* base;
    } cases[] = {
        {{"--mission", "camp2"}, "CAMP002"},
        {{"--tutor", "--mission", "tut3"}, "TUT03"},
        {{"--mission", "NOPE"}, "NOPE"},
        {{"--mission", "nope.iff"}, "nope"},
        {{"--mission", "RandMisn.IFF"}, "RANDMISN"},
        {{}, ""},                                 // the identifier's own mission
        {{"--mission", "0x3002"}, ""},            // a bare identifier
        {{"--mission", "lastmisn.rcd"}, ""},      // a recording
        {{"--mission", "LASTMISN.RCD"}, ""},
        {{"--mission", "memtest"}, ""},           // developer words
        {{"--mission", "memory8"}, ""},
        {{"--mission", "..\\mine\\x"}, ""},       // a file of the user's own
    };
    for (const Case& c : cases) {
        kn::Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, &o, &error)) << error;
        EXPECT_EQ(kn::MissionFileBase(o), c.base) << (c.args.empty() ? "-" : c.args.back());
    }
    // The file the program reads: also the one it forms from the identifier.
    const struct {
        std::vector<const char*> args;
        const char* read;
    } reads[] = {
        {{"--mission", "camp2"}, "CAMP002"}, {{}, "CAMP001"}, {{"--tutor"}, "TUT01"},
        {{"--mission", "0x3000"}, "CAMP001"}, {{"--mission", "0x2064"}, "HIST100"},
        {{"--tutor", "--mission", "0x3002"}, "CAMP002"}, {{"--mission", "0x6000"}, "RANDMISN"},
        {{"--mission", "0x5000"}, ""}, {{"--mission", "lastmisn.rcd"}, ""},
    };
    for (const auto& c : reads) {
        kn::Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, &o, &error)) << error;
        EXPECT_EQ(kn::MissionFileRead(o), c.read) << (c.args.empty() ? "-" : c.args.back());
    }
}

// The groups kn names after the run are those of the mission flown: a
// recording and a developer word fly the mission of the identifier that the
// program writes back (a playback takes it from the recording).
TEST(KnMissionCheck, TheFileTheRunFlewByTheIdentifierWrittenBack) {
    const struct {
        std::vector<const char*> args;
        int32_t writtenBack;
        const char* flown;
    } cases[] = {
        {{"--mission", "lastmisn.rcd"}, 0x3001, "CAMP001"},
        {{"--mission", "lastmisn.rcd"}, 0x3002, "CAMP002"},   // recorded in CAMP002
        {{"--mission", "..\\somewhere\\LASTMISN.RCD"}, 0x3003, "CAMP003"},
        {{"--tutor", "--mission", "lesson.rcd"}, 0x1002, "TUT02"},
        {{"--mission", "memtest"}, 0x3001, "CAMP001"},
        {{"--mission", "memory8"}, 0x6000, "RANDMISN"},
        {{"--mission", "lastmisn.rcd"}, 0x5000, ""},         // a quick mission has no file
        {{"--mission", "lastmisn.rcd"}, 0x7001, ""},         // no known type
        {{}, 0x3002, "CAMP002"},
        {{"--mission", "0x2064"}, 0x2064, "HIST100"},
        {{"--mission", "camp2"}, 0x3002, "CAMP002"},
        {{"--mission", "NOPE"}, 0x3001, "NOPE"},              // a file named is the file read
        {{"--mission", "..\\mine\\x"}, 0x3001, ""},        // a file of the user's own
    };
    for (const auto& c : cases) {
        kn::Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, &o, &error)) << error;
        EXPECT_EQ(kn::MissionFileFlown(o, c.writtenBack), c.flown) << (c.args.empty() ? "-" : c.args.back());
    }
}

TEST(KnMissionCheck, WhichFilesAreMissionsOfTheProgram) {
    struct Case {
        const char* file;
        bool tutor;
        const char* shown;   // null: not listed
    } cases[] = {
        {"CAMP001.IFF", false, "CAMP001"}, {"camp003.iff", false, "CAMP003"}, {"HIST100.iff", false, "HIST100"},
        {"randmisn.iff", false, "RANDMISN"}, {"TUT02.IFF", true, "TUT02"},    {"TUT02.IFF", false, nullptr},
        {"CAMP001.IFF", true, nullptr},      {"popup.iff", false, nullptr},   {"CAMP01.IFF", false, nullptr},
        {"CAMPXYZ.IFF", false, nullptr},     {"CAMP001.rcd", false, nullptr}, {"CAMP0011.IFF", false, nullptr},
        {"TUTAB.IFF", true, nullptr},        {".iff", false, nullptr},
    };
    for (const Case& c : cases) {
        std::string shown;
        EXPECT_EQ(kn::MissionFileOf(c.file, c.tutor, &shown), c.shown != nullptr) << c.file;
        EXPECT_EQ(shown, c.shown ? c.shown : "") << c.file;
    }
}

TEST(KnResult, EveryExitStatusOfTheHostIsNamed) {
    EXPECT_STREQ(kn::ExitCodeMeaning(3), "the mission ended");
    EXPECT_STREQ(kn::ExitCodeMeaning(4), "the player quit");
    const int hostCodes[] = {host::kExitHostAbort, host::kExitScriptUnusable, host::kExitScriptStuck};
    for (int code : hostCodes) {
        EXPECT_NE(code, 3);
        EXPECT_NE(code, 4);
        EXPECT_NE(std::string(kn::ExitCodeMeaning(code)), "") << code;
    }
    EXPECT_NE(std::string(kn::ExitCodeMeaning(host::kExitScriptStuck)),
              std::string(kn::ExitCodeMeaning(host::kExitScriptUnusable)));
    // The render engine's own stops end with exit(-1).
    EXPECT_NE(std::string(kn::ExitCodeMeaning(255)), "");
}

// A mission name with an escape sequence in it is shown, not obeyed by the
// terminal; accented names in UTF-8 stay as they are.
TEST(KnMessages, ControlBytesAndBrokenUtf8AreShownEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"CAMP001", "CAMP001"},
        {"\x1b[31mRED", "\\x1B[31mRED"},
        {"a\nb\tc\x7f", "a\\x0Ab\\x09c\\x7F"},
        {"Fran\xc3\xa7" "ais", "Fran\xc3\xa7" "ais"},
        {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},
        {"Fran\x87" "ais", "Fran\\x87ais"},              // code page 437, not UTF-8
        {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},               // a C1 control in UTF-8
        {"\xc0\xaf", "\\xC0\\xAF"},                        // an over-long form
        {"\xe2\x82", "\\xE2\\x82"},                        // cut short
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},               // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(kn::Printable(c.in), c.out) << c.in;
}

// A status kn does not know (a stop with 255, say) is followed by the
// program's own reason from its error log, or by where that log would be.
TEST(KnMessages, AnUnknownStatusShowsTheErrorLog) {
    EXPECT_EQ(kn::ErrorLogNote("/t/bin/kestrin.err", true, "Can't open palette\x1b[0m\n\nError Number:  50\n"),
              "kn: the program's error log, /t/bin/kestrin.err, says:\n"
              "  Can't open palette\\x1B[0m\n"
              "  Error Number:  50\n");
    EXPECT_EQ(kn::ErrorLogNote("/t/bin/kestrin.err", false, "an old stop\n"),
              "kn: the program left no error log of this run (/t/bin/kestrin.err)\n");
    EXPECT_EQ(kn::ErrorLogNote("/t/bin/kestrin.err", true, ""),
              "kn: the program left no error log of this run (/t/bin/kestrin.err)\n");
}

namespace {

// kn outlives its output: with its signals set, a SIGPIPE sent to it alone,
// a write to a pipe whose reader has gone (it fails with EPIPE instead) and a
// write past the file-size limit leave it running; the program it starts has
// the default actions back and a SIGPIPE ends it as it would any program.
TEST(KnSignals, KnOutlivesItsOutputAndTheProgramDoesNot) {
    EXPECT_EXIT(
        {
            kn::KeepRunningOnOutputSignals();
            raise(SIGPIPE);
            raise(SIGXFSZ);
            int fds[2];
            if (pipe(fds) != 0) std::_Exit(3);
            close(fds[0]);
            const bool refused = write(fds[1], "x", 1) < 0 && errno == EPIPE;
            std::_Exit(refused ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            kn::KeepRunningOnOutputSignals();
            kn::RestoreOutputSignals();
            raise(SIGPIPE);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGPIPE), "");
}

}  // namespace
