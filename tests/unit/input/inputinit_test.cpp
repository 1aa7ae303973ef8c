// InputInit over a small data tree: input.iff in the Campaign directory of the
// settings file, onetime.dat, joycal.dat and the numbered map files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/keytable.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"

namespace {

// Runs InputInit in a temporary working directory and checks which source ends up in the global
// key table, joystick map and JoyConfig. The byte builders give key entry 5, joystick entry 9 or
// the calibration a recognisable value, so one comparison tells which file won. The fixture lays
// down a minimal tree before each test, and its hooks collect log lines and options screen calls
// in globals that SetUp clears. Order matters throughout: input.iff is loaded first, then a first
// run may open the options screen, and the calibration and numbered maps come last and override
// what was loaded.
InputFileContents Contents(uint16_t key5) {
    InputFileContents c{};
    for (int i = 0; i < kKeyCommandCount; ++i) {
        c.keyCode[i] = kNoKey;
        // Both languages share one string, split at the tilde: with language 1, entry 5 must come
        // out as "Commande 5".
        c.commandName[i] = "Command " + std::to_string(i) + "~Commande " + std::to_string(i);
        c.joystickMap[i] = -1;
    }
    c.keyCode[5] = key5;
    // The map files put 4, 5 or 14 in this entry, so finding 2 after a load means the value from
    // input.iff was kept.
    c.joystickMap[9] = 2;
    for (int i = 0; i < 14; ++i) {
        // Codes run one above their index, so index 13 must read back as 14 and a mix-up of index
        // and code would show.
        c.buttonCode[i] = i + 1;
        c.buttonName[i] = "Button " + std::to_string(i) + "~Bouton " + std::to_string(i);
    }
    c.throttleAxis = 1;
    c.rudderAxis = -1;
    c.readCount = 2500;
    c.sensitivityShift = 2;
    c.deadZone = 7;
    return c;
}

std::string ChunkData(const InputFileContents& c) {
    std::vector<uint8_t> d = BuildInputChunkData(c);
    return std::string(d.begin(), d.end());
}

// Any chunk id will do; a second chunk is not input data.
std::string InputIff(uint16_t key5) {
    return IffWriter().chunk("INPT", ChunkData(Contents(key5))).chunk("KEYS", std::string(16, '\xFF')).image();
}

// Only entry 5 has a key and a name. The name differs from the one in input.iff, which lets a test
// see that a map replaces names as well as codes.
std::string KeyMapFile(uint16_t key5) {
    KeyTableEntry table[kKeyCommandCount] = {};
    for (KeyTableEntry& e : table) e.code = kNoKey;
    table[5].code = key5;
    std::strcpy(table[5].name, "From the map");
    // The string must have its full size before the conversion, which writes straight into its
    // storage and cannot grow it. The same holds for the two builders below.
    std::string bytes(kKeyMapFileSize, '\0');
    KeyTableToBytes(table, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// Valid button indexes end at 13, so passing 14 makes a file of the right size whose entry 9 is
// just out of range.
std::string JoyMapFile(int32_t entry9) {
    int32_t map[kKeyCommandCount];
    for (int32_t& m : map) m = -1;
    map[9] = entry9;
    std::string bytes(kJoyMapFileSize, '\0');
    JoystickMapToBytes(map, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

std::string JoycalFile(uint8_t kind) {
    JoystickConfig cal{};
    cal.kind = kind;
    // Contents uses 2500 here, so 999 in JoyConfig proves that the calibration file was read after
    // input.iff.
    cal.readCount = 999;
    std::string bytes(kJoystickConfigFileSize, '\0');
    JoystickConfigToBytes(cal, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// Globals because the hooks are plain function pointers and cannot carry a fixture with them.
std::vector<std::string> g_logged;
std::vector<int32_t> g_optionsModes;
void Logged(const char* text) { g_logged.emplace_back(text); }
int RecordOptions(int32_t mode) {
    g_optionsModes.push_back(mode);
    return 1;
}

// Gives each test its own directory, reached by relative names, with one input.iff, a settings
// file naming its directory and the first-run marker. Tests overwrite or remove these files to set
// up their own case.
class InputInitTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        g_logged.clear();
        g_optionsModes.clear();
        SetLanguage(0);
        InputSetLogHook(Logged);
        InputSetOptionsScreen(RecordOptions);
        dir.write("data/iff/input.iff", InputIff(0x0011));
        dir.write("zq.ini", "[Path]\nCampaign=data\\iff\n");
        // The marker may be empty, since its presence alone counts. Without it InputInit would
        // treat the run as the first and call the options screen.
        dir.write("onetime.dat", "");
    }
    void TearDown() override {
        // The hooks, the archive finder and the language outlive the fixture, so they are put back
        // here even when an assertion ends a test early.
        InputSetLogHook(nullptr);
        InputSetOptionsScreen(nullptr);
        LocatorArchiveFind = nullptr;
        SetLanguage(0);
    }
};

TEST_F(InputInitTest, LoadsTheCampaignInputFileInTheCurrentLanguage) {
    SetLanguage(1);
    ASSERT_EQ(GetLanguage(), 1);
    // A pressed flag left from before the load must not survive it, so it is set here and expected
    // to be 0 afterwards.
    FlightKeyTable[5].pressed = 1;
    InputInit("input", "zq.ini");
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    EXPECT_EQ(keys, FlightKeyTable);
    EXPECT_EQ(FlightKeyTable[5].code, 0x0011);
    EXPECT_EQ(FlightKeyTable[5].pressed, 0);
    EXPECT_EQ(FlightKeyTable[5].ready, 1);
    EXPECT_STREQ(FlightKeyTable[5].name, "Commande 5");
    EXPECT_STREQ(JoyConfig.buttonNames[3], "Bouton 3");
    EXPECT_EQ(FlightJoystickMap[9], 2);
    EXPECT_EQ(JoyConfig.ButtonCodes[13], 14);
    EXPECT_EQ(JoyConfig.rudderAxis, -1);
    EXPECT_EQ(JoyConfig.readCount, 2500);
    EXPECT_EQ(JoyConfig.sensitivityShift, 2);
    EXPECT_EQ(JoyConfig.deadZone, 7);
    // Contents supplies no axis ranges and no throttle direction, so the 255, 127 and 1 checked
    // here are values InputInit leaves without a calibration file.
    EXPECT_EQ(JoyConfig.axis[0][0], 255);
    EXPECT_EQ(JoyConfig.axis[3][2], 127);
    EXPECT_EQ(JoyConfig.throttleInvert, 1);
    EXPECT_EQ(JoyConfig.kind, 0);   // no joycal.dat
    // No Windows underneath: nothing to log.
    EXPECT_EQ(JoyNoWindows, 1);
    EXPECT_TRUE(g_logged.empty());
    EXPECT_TRUE(g_optionsModes.empty());
}

TEST_F(InputInitTest, CampaignDirectoryComesFromTheGivenSettingsFile) {
    dir.write("tut/input.iff", InputIff(0x0022));
    // The directory on disk is lower case, so this also checks that the path lookup ignores case.
    dir.write("tut.ini", "[Path]\nCampaign=TUT\n");
    InputInit("input", "tut.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0022);
    // Going back to the first settings file shows that a second call reloads everything and keeps
    // no directory from the call before.
    InputInit("input", "zq.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0011);

    // Another base name in the same directory.
    dir.write("tut/other.iff", InputIff(0x0033));
    InputInit("other", "tut.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0033);

    // Only the first 60 characters of the directory count.
    const std::string sixty(60, 'd');
    dir.write(sixty + "/input.iff", InputIff(0x0044));
    dir.write("long.ini", "[Path]\nCampaign=" + sixty + "ignored\n");
    InputInit("input", "long.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0044);
}

TEST_F(InputInitTest, WithoutAPathTheCampaignIsTheDefaultBesideTheProgram) {
    // Replaces the fixture's 0x0011 file. The data directory is a sibling of bin, so from inside
    // bin the default has to lead up one level to find it.
    dir.write("data/iff/input.iff", InputIff(0x0055));
    dir.mkdir("bin");
    dir.write("bin/onetime.dat", "");
    dir.write("bin/zq.ini", "[Init]\nLanguage=0\n");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir("bin"), 0);
    InputInit("input", "zq.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0055);
    // A settings file that does not exist must act like one without a Path section and end at the
    // same default.
    InputInit("input", "absent.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0055);
    // The working directory is restored before the fixture goes, so that the tests that follow do
    // not start inside a deleted directory.
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(InputInitTest, NumberedMapsFromTheSettingsFile) {
    struct Case {
        const char* what;
        std::string init;                // [Init] lines of zq.ini
        std::vector<std::pair<std::string, std::string>> files;
        uint16_t key5;
        int32_t joy9;
    };
    // With 0x0011 and 2 coming from input.iff, those results mean a map was refused as a whole.
    // The last case differs: the file is accepted and its entry 14 becomes -1, where a refusal
    // would have left 2. Numbers are padded to two digits, so LoadKeyMap=3 looks for keymap03.kmp,
    // in either case of letters.
    const Case cases[] = {
        {"defaults are map 0", "", {{"keymap00.kmp", KeyMapFile(0x0101)}, {"joymap00.jmp", JoyMapFile(4)}}, 0x0101, 4},
        {"numbered maps",
         "LoadKeyMap=3\nLoadJoyMap=12\n",
         {{"keymap00.kmp", KeyMapFile(0x0101)}, {"KEYMAP03.KMP", KeyMapFile(0x0303)}, {"joymap12.jmp", JoyMapFile(5)}},
         0x0303, 5},
        {"missing maps", "LoadKeyMap=3\nLoadJoyMap=12\n", {{"keymap00.kmp", KeyMapFile(0x0101)}}, 0x0011, 2},
        {"maps a byte too long",
         "LoadKeyMap=3\nLoadJoyMap=12\n",
         {{"keymap03.kmp", KeyMapFile(0x0303) + "x"}, {"joymap12.jmp", JoyMapFile(5) + "x"}}, 0x0011, 2},
        {"maps a byte short",
         "LoadKeyMap=3\nLoadJoyMap=12\n",
         {{"keymap03.kmp", KeyMapFile(0x0303).substr(1)}, {"joymap12.jmp", JoyMapFile(5).substr(1)}}, 0x0011, 2},
        {"empty maps", "LoadKeyMap=3\nLoadJoyMap=12\n", {{"keymap03.kmp", ""}, {"joymap12.jmp", ""}}, 0x0011, 2},
        {"a joystick map entry beyond the buttons", "LoadJoyMap=1\n", {{"joymap01.jmp", JoyMapFile(14)}}, 0x0011, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case keeps map files of earlier cases from being found. It takes
        // over as the working directory, so the error file has to be written again.
        TempDir tree;
        fatal_capture::WriteErrorIff();
        tree.write("data/iff/input.iff", InputIff(0x0011));
        tree.write("onetime.dat", "");
        tree.write("zq.ini", "[Path]\nCampaign=data\\iff\n[Init]\n" + c.init);
        for (const auto& [name, bytes] : c.files) tree.write(name, bytes);
        InputInit("input", "zq.ini");
        EXPECT_EQ(FlightKeyTable[5].code, c.key5);
        EXPECT_EQ(FlightJoystickMap[9], c.joy9);
        EXPECT_EQ(FlightKeyTable[5].ready, 1);
    }
}

TEST_F(InputInitTest, MapNumbersComeFromTheBuildsOwnSettingsFile) {
    // Both settings files name the same campaign directory and both maps exist, so only the
    // LoadKeyMap line of the file passed in can explain the different codes.
    dir.write("zq.ini", "[Path]\nCampaign=data\\iff\n[Init]\nLoadKeyMap=1\n");
    dir.write("tut.ini", "[Path]\nCampaign=data\\iff\n[Init]\nLoadKeyMap=2\n");
    dir.write("keymap01.kmp", KeyMapFile(0x0111));
    dir.write("keymap02.kmp", KeyMapFile(0x0222));
    InputInit("input", "tut.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0222);
    EXPECT_STREQ(FlightKeyTable[5].name, "From the map");
    InputInit("input", "zq.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0111);
}

// An archive tree holding one member, as the locator's hook reports it.
struct FakeTree {
    static inline FILE* file = nullptr;
    static inline uint32_t size = 0;
    static int Find(ArchiveEntry* e, const char* name) {
        // Names other than the one member are reported as not found, which leaves input.iff and
        // the rest to be read from disk.
        if (!file || std::strcmp(name, "keymap04.kmp") != 0) return 0;
        // The handle is only lent: the test opened it, uses it for two loads and closes it itself.
        e->handle = file;
        // Skips the eight bytes of "TREEHEAD" that the test writes in front of the map. The file
        // length counts them too.
        e->offset = 8;
        e->size = size;
        e->fileLength = size + 8;
        e->flags = 0;
        return 1;
    }
};

TEST_F(InputInitTest, MapFilesAreFoundThroughTheFileLocator) {
    dir.write("zq.ini", "[Path]\nCampaign=data\\iff\n[Init]\nLoadKeyMap=4\n");
    dir.write("tree.dat", "TREEHEAD" + KeyMapFile(0x0404));
    FakeTree::file = std::fopen((dir / "tree.dat").c_str(), "rb");
    ASSERT_NE(FakeTree::file, nullptr);
    FakeTree::size = kKeyMapFileSize;
    LocatorArchiveFind = FakeTree::Find;
    InputInit("input", "zq.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0404);
    // A member of the wrong size is refused like a local file.
    FakeTree::size = kKeyMapFileSize - 4;
    // The bytes in the archive are still a good map, but the reported size is four short, so the
    // key from input.iff stays.
    InputInit("input", "zq.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0011);
    // Unhooked before the close, so that no lookup can hand out a closed file.
    LocatorArchiveFind = nullptr;
    std::fclose(FakeTree::file);
    FakeTree::file = nullptr;
}

TEST_F(InputInitTest, FirstRunOpensTheOptionsScreenOnce) {
    struct Case {
        bool marker;
        bool skip;
        std::vector<int32_t> modes;
    };
    // Only an absent marker without the skip flag opens the screen, once and with mode 1.
    const Case cases[] = {{true, false, {}}, {false, false, {1}}, {false, true, {}}, {true, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("marker ") + (c.marker ? "present" : "absent") + (c.skip ? ", skipped" : ""));
        // The recording hook writes no marker, so each case sets the file's presence itself,
        // whatever the previous case left.
        std::remove("onetime.dat");
        if (c.marker) dir.write("onetime.dat", "");
        g_optionsModes.clear();
        InputInit("input", "zq.ini", c.skip);
        EXPECT_EQ(g_optionsModes, c.modes);
    }
    // Without an options screen installed the start-up goes on.
    std::remove("onetime.dat");
    InputSetOptionsScreen(nullptr);
    InputInit("input", "zq.ini");
    EXPECT_EQ(FlightKeyTable[5].code, 0x0011);
}

// What the first-run screen leaves behind: a calibration, a chosen key map.
int FirstRunScreen(int32_t mode) {
    g_optionsModes.push_back(mode);
    // It works on the tables input.iff has just filled.
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    // A failed check adds -1 to the recorded modes, so the caller's comparison with a single 1
    // fails without an assertion in the hook.
    if (keys != FlightKeyTable || FlightKeyTable[5].code != 0x0011) g_optionsModes.push_back(-1);
    std::string cal = JoycalFile(2);
    SaveWholeFile("joycal.dat", cal.data(), static_cast<uint32_t>(cal.size()));
    std::string map = KeyMapFile(0x0606);
    SaveWholeFile("keymap06.kmp", map.data(), static_cast<uint32_t>(map.size()));
    // Changes the settings file while InputInit is running. Map 6 is loaded only if the number is
    // read after this screen returns.
    WritePrivateProfileString("Init", "LoadKeyMap", "6", "zq.ini");
    SaveWholeFile("onetime.dat", "", 0);
    return 1;
}

TEST_F(InputInitTest, MapsAndCalibrationAreReadAfterTheFirstRunScreen) {
    std::remove("onetime.dat");
    InputSetOptionsScreen(FirstRunScreen);
    InputInit("input", "zq.ini");
    EXPECT_EQ(g_optionsModes, std::vector<int32_t>{1});
    EXPECT_EQ(JoyConfig.kind, 2);
    EXPECT_EQ(JoyConfig.readCount, 999);
    EXPECT_EQ(FlightKeyTable[5].code, 0x0606);
    // The marker it wrote ends the first run.
    g_optionsModes.clear();
    InputInit("input", "zq.ini");
    EXPECT_TRUE(g_optionsModes.empty());
}

TEST_F(InputInitTest, AMissingOrDamagedInputFileStopsTheRun) {
    // A missing file stops with code 50, a damaged one with 101. The dots in the pattern match
    // whichever path separator the message holds.
    EXPECT_FATAL(InputInit("absent", "zq.ini"), 50, "data.iff.absent\\.iff");

    const std::string data = ChunkData(Contents(0x0011));
    struct Case {
        const char* what;
        std::string image;
        const char* text;
    };
    const Case cases[] = {
        {"no chunk", "INP", "No chunk in a file of 3 bytes"},
        {"cut in the names", IffWriter().chunk("INPT", data.substr(0, 300)).image(), "command name is not terminated"},
        {"cut before the dead zone", IffWriter().chunk("INPT", data.substr(0, data.size() - 2)).image(),
         "dead zone is missing"},
        {"chunk longer than the file",
         IffWriter().rawChunk("INPT", static_cast<uint32_t>(data.size() + 100), data).image(), "runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("data/iff/input.iff", c.image);
        EXPECT_FATAL(InputInit("input", "zq.ini"), 101, c.text);
    }
}

}  // namespace
