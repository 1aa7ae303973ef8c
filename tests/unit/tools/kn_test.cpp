// The launcher stand-in's options, the control block it leaves and the words
// it prints. Its pure part is compiled into this test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
    b.counters.K[29] = 4;
    b.counters.S[5] = 9;   // spotted, not killed
    EXPECT_EQ(kn::DescribeResult(b),
              "End kind: 1 (rescued in friendly territory)\n"
              "Result flag: 1\n"
              "Score: 250\n"
              "Kills: group 2: 3, group 7: -1, group 29 (groups 0+1): 4\n");

    ControlBlock none{};
    none.endKind = 6;
    EXPECT_EQ(kn::DescribeResult(none),
              "End kind: 6 (destroyed over terrain of class 0)\n"
              "Result flag: 0\n"
              "Score: 0\n"
              "Kills: none\n");
}

TEST(KnResult, EndKindNames) {
    const char* names[] = {"alive", "rescued in friendly territory", "rescued in enemy territory", "captured",
                           "shot down", "crashed", "destroyed over terrain of class 0"};
    for (int k = 0; k < 7; ++k) EXPECT_STREQ(kn::EndKindName(k), names[k]);
    EXPECT_STREQ(kn::EndKindName(7), "not a known end");
    EXPECT_STREQ(kn::EndKindName(-1), "not a known end");
}

}  // namespace

// A headless run without a script of the user's own gets the tree's demo
// script; a window, or a KN_INPUT of the user's (even empty), keeps its own.
TEST(KnDefaultScript, OnlyForHeadlessRunsWithoutAScript) {
    struct Case {
        const char *host, *display, *wayland, *input;
        bool scripted;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true},        // nothing set: no display, headless
        {"headless", ":0", nullptr, nullptr, true},       // asked for, even with a display
        {nullptr, ":0", nullptr, nullptr, false},         // a window on X
        {nullptr, nullptr, "wayland-0", nullptr, false},  // a window on Wayland
        {nullptr, "", "", nullptr, true},                 // empty displays are none
        {"sdl", nullptr, nullptr, nullptr, false},        // a window asked for
        {"other", nullptr, nullptr, nullptr, true},       // an unknown backend: chosen by the display
        {"headless", nullptr, nullptr, "mine.kin", false},
        {"headless", nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        const std::string got = kn::DefaultInputScript(c.host, c.display, c.wayland, c.input, "/t/bin");
        EXPECT_EQ(got, c.scripted ? "/t/bin/demo.kin" : "")
            << (c.host ? c.host : "-") << " " << (c.display ? c.display : "-") << " " << (c.input ? c.input : "-");
    }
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
