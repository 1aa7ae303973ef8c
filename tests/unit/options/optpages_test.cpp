#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "god/build.h"
#include "god/mission.h"
#include "graphics/video.h"
#include "input/keytable.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/player.h"
#include "options/optpages.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "sound/sound.h"
#include "tests/support/switchkeys.h"
#include "tests/support/synccalls.h"
#include "tests/support/tempdir.h"

namespace {

// The build's own file and the other one, as the test program sees them.
std::string Own() { return OwnSettingsFile(); }
std::string Other() { return OtherSettingsFile(); }

int32_t Key(const std::string& file, const char* section, const char* key) {
    return GetPrivateProfileInt(section, key, -999, file.c_str());
}

// The renames of a recording that put a file in place of `file`.
int RenamesTo(const std::vector<std::string>& calls, const std::string& file) {
    const std::string end = " " + file;
    int n = 0;
    for (const std::string& k : calls)
        n += k.rfind("rename ", 0) == 0 && k.size() > end.size() && k.compare(k.size() - end.size(), end.size(), end) == 0;
    return n;
}

class OptionsPagesTest : public ::testing::Test {
protected:
    TempDir dir;
    MissionSettings savedSettings = Settings;
    GraphicsState savedGraphics = Graphics;
    int32_t savedChannels = NumberChannels;
    int32_t savedSmall = SmallMachine;
    KeyTableEntry keys[kKeyCommandCount]{};
    int32_t codes[kKeyCommandCount]{};
    int32_t map[kKeyCommandCount]{};
    KeyTableEntry* savedKeys = nullptr;
    int32_t* savedCodes = nullptr;
    int32_t* savedMap = nullptr;
    void SetUp() override {
        dir.write("zq.ini", "[GRAPHICS]\nGammaCorrection=0\nFarClip=400000\n");
        dir.write("tut.ini", "[GRAPHICS]\nGammaCorrection=0\n");
        std::memset(OptionsPages, 0, sizeof OptionsPages);
        for (OptionsPage& p : OptionsPages) {
            p.itemCount = 20;
            for (int32_t& v : p.parameter) v = -1;
        }
        GetKeyTables(&savedKeys, &savedCodes, &savedMap);
        SetKeyTables(keys, codes, map);
        for (int c = 0; c < kKeyCommandCount; ++c) keys[c].code = kNoKey;
        NumberChannels = -1;
        SmallMachine = 0;
    }
    void TearDown() override {
        SetKeyTables(savedKeys, savedCodes, savedMap);
        Settings = savedSettings;
        Graphics = savedGraphics;
        NumberChannels = savedChannels;
        SmallMachine = savedSmall;
    }
};

TEST_F(OptionsPagesTest, WriteOptionIntWritesTheOtherFileOnlyWhenAsked) {
    WriteOptionInt("GRAPHICS", "GammaCorrection", 7, 1);
    EXPECT_EQ(Key(Own(), "GRAPHICS", "GammaCorrection"), 7);
    EXPECT_EQ(Key(Other(), "GRAPHICS", "GammaCorrection"), 7);
    WriteOptionInt("GRAPHICS", "GammaCorrection", 3, 0);
    EXPECT_EQ(Key(Own(), "GRAPHICS", "GammaCorrection"), 3);
    EXPECT_EQ(Key(Other(), "GRAPHICS", "GammaCorrection"), 7);
}

TEST_F(OptionsPagesTest, BackupAndRestoreGiveBothFilesBackByteForByte) {
    const std::string zq = dir.read("zq.ini"), tut = dir.read("tut.ini");
    ASSERT_EQ(BackupSettings(2), 1);
    EXPECT_EQ(dir.read("zq.$02"), zq);
    EXPECT_EQ(dir.read("tut.$02"), tut);
    WriteOptionInt("GRAPHICS", "GammaCorrection", 9, 1);
    ASSERT_EQ(RestoreSettings(2), 1);
    EXPECT_EQ(dir.read("zq.ini"), zq);
    EXPECT_EQ(dir.read("tut.ini"), tut);
    // No backup of page 5 was made: nothing is copied over the settings.
    WriteOptionInt("GRAPHICS", "GammaCorrection", 9, 1);
    const std::string changed = dir.read("zq.ini");
    EXPECT_EQ(RestoreSettings(5), 0);
    EXPECT_EQ(dir.read("zq.ini"), changed);
    DeleteSettingsBackups();
    EXPECT_FALSE(std::filesystem::exists(dir / "zq.$02"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tut.$02"));
    EXPECT_TRUE(NoTempFilesIn(dir / ""));
}

// CANCEL takes only a backup made on this showing: one an earlier run left,
// one a failed copy kept, one already deleted are never copied back; a
// backup that cannot be made is noted in the error log.
TEST_F(OptionsPagesTest, BackupsNotMadeNowAreNeverRestored) {
    DeleteSettingsBackups();
    const std::string zq = dir.read("zq.ini");
    dir.write("zq.$03", "[OLD]\nA=1\n");
    dir.write("tut.$03", "[OLD]\nA=1\n");
    EXPECT_EQ(RestoreSettings(3), 0);
    EXPECT_EQ(dir.read("zq.ini"), zq);

    dir.write("zq.$04", "[OLD]\nA=1\n");
    dir.write("tut.$04", "[OLD]\nA=1\n");
    const std::string tut = dir.read("tut.ini");
    std::filesystem::remove(dir / "tut.ini");
    EXPECT_EQ(BackupSettings(4), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "zq.$04"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tut.$04"));
    EXPECT_NE(dir.read("kestrin.err").find("zq.$04 and tut.$04: CANCEL cannot undo"), std::string::npos);
    dir.write("tut.ini", tut);
    dir.write("zq.$04", "[OLD]\nA=1\n");
    dir.write("tut.$04", "[OLD]\nA=1\n");
    EXPECT_EQ(RestoreSettings(4), 0);
    EXPECT_EQ(dir.read("zq.ini"), zq);

    ASSERT_EQ(BackupSettings(6), 1);
    DeleteSettingsBackups();
    dir.write("zq.$06", "[OLD]\nA=1\n");
    dir.write("tut.$06", "[OLD]\nA=1\n");
    EXPECT_EQ(RestoreSettings(6), 0);
    EXPECT_EQ(dir.read("zq.ini"), zq);
}

TEST_F(OptionsPagesTest, VideoPageAppliesGammaAndResolutionToBothFiles) {
    OptionsPage& p = OptionsPages[2];
    p.value[0] = 6;
    p.value[2] = 0;
    p.value[3] = 1;
    ApplyOptionsPage(2);
    EXPECT_EQ(Graphics.gamma, 6);
    EXPECT_EQ(WantLowRes, 0);
    for (const std::string& f : {Own(), Other()}) {
        EXPECT_EQ(Key(f, "GRAPHICS", "GammaCorrection"), 6) << f;
        EXPECT_EQ(Key(f, "GRAPHICS", "XResVideoMode"), 640) << f;
        EXPECT_EQ(Key(f, "GRAPHICS", "YResVideoMode"), 480) << f;
    }
    Graphics.gamma = 0;
    ReadOptionsPage(2);
    EXPECT_EQ(Graphics.gamma, 6);
    EXPECT_EQ(WantLowRes, 0);
}

// An ACCEPT rewrites each settings file once, whatever the number of keys its
// pages write (the video page and its graphics page: 11 keys in both files).
TEST_F(OptionsPagesTest, AcceptRewritesEachSettingsFileOnce) {
    struct Case {
        int32_t page;
        int ownRenames, otherRenames;
        const char* section;
        const char* key;   // written by the page (or a page it holds) to the own file
    };
    const Case cases[] = {
        {2, 1, 1, "GRAPHICS", "DetailedHelicopters"},
        {5, 1, 0, "CHEATS", "ObjectDamageRealistic"},
        {3, 1, 0, "SOUND", "WeaponSFXOn"},
    };
    // The graphics page's every item moved (it writes only what was moved).
    Settings.FarClip = 425000;
    Settings.MeshDetail = 5;
    Settings.MaxBitmaps = 75;
    Settings.Perspective = Settings.DetailedHelicopters = Settings.Dither = Settings.Shadows = Settings.DrawSky = 0;
    FillOptionsPage(6);
    for (int32_t i = 0; i < 3; ++i) OptionsPages[6].value[i] = 2;
    for (int32_t i = 3; i < 8; ++i) OptionsPages[6].value[i] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::vector<std::string> calls = RecordSyncCalls([&] { AcceptOptionsPage(c.page); });
        EXPECT_EQ(RenamesTo(calls, Own()), c.ownRenames);
        EXPECT_EQ(RenamesTo(calls, Other()), c.otherRenames);
        EXPECT_NE(Key(Own(), c.section, c.key), -999);
    }
    // Both files hold every key of the video and graphics pages.
    for (const std::string& f : {Own(), Other()})
        for (const char* key : {"GammaCorrection", "FarClip", "MeshDetail", "MaxBitmaps", "Perspective"})
            EXPECT_NE(Key(f, "GRAPHICS", key), -999) << f << " " << key;
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// Each switch of the flight model and cheats pages set alone and accepted
// writes 1 under its own key and 0 under the others, and reads back as that
// setting alone.
TEST_F(OptionsPagesTest, EachSwitchIsSavedUnderItsOwnKey) {
    for (const SwitchKey& on : kSwitchKeys) {
        SCOPED_TRACE(on.key);
        for (const SwitchKey& k : kSwitchKeys) OptionsPages[k.page].value[k.item] = &k == &on ? 1 : 0;
        OptionsPages[9].value[1] = 1;  // the landings choice: its first
        ApplyOptionsPage(8);
        ApplyOptionsPage(9);
        for (const SwitchKey& k : kSwitchKeys) EXPECT_EQ(Key(Own(), k.section, k.key), &k == &on ? 1 : 0) << k.key;
        for (const SwitchKey& k : kSwitchKeys) Settings.*k.field = 7;
        ReadOptionsPage(8);
        ReadOptionsPage(9);
        for (const SwitchKey& k : kSwitchKeys) EXPECT_EQ(Settings.*k.field, &k == &on ? 1 : 0) << k.key;
    }
}

TEST_F(OptionsPagesTest, GraphicsSlidersMapToTheSettingsAndBack) {
    struct Case {
        int32_t meshDetail, shown, movedTo, applied;
    };
    // The slider's HIGH end (9) is the finest ground, MeshDetail 0; a
    // setting coarser than the slider reaches shows at its LOW end. A slider
    // left where it was shown keeps its setting, even one between the steps;
    // one moved takes its step's setting.
    const Case cases[] = {{13, 0, 0, 13}, {5, 6, 6, 5}, {0, 9, 9, 0}, {15, 0, 0, 15}, {2, 8, 8, 2},
                          {5, 6, 5, 6},   {15, 0, 1, 12}, {0, 9, 0, 13}};
    for (const Case& c : cases) {
        // The files hold other values than the flight's (the other build's
        // own): a slider left where it was leaves them as they were.
        for (const std::string& f : {Own(), Other()}) {
            WritePrivateProfileString("GRAPHICS", "FarClip", "300000", f.c_str());
            WritePrivateProfileString("GRAPHICS", "MeshDetail", "4", f.c_str());
            WritePrivateProfileString("GRAPHICS", "MaxBitmaps", "60", f.c_str());
        }
        Settings.MeshDetail = c.meshDetail;
        Settings.FarClip = 425000;
        Settings.MaxBitmaps = 150;
        FillOptionsPage(6);
        EXPECT_EQ(OptionsPages[6].value[1], c.shown) << c.meshDetail;
        EXPECT_EQ(OptionsPages[6].value[0], 7);
        EXPECT_EQ(OptionsPages[6].value[2], 9) << "150 objects show at the slider's top";
        OptionsPages[6].value[1] = c.movedTo;
        ApplyOptionsPage(6);
        EXPECT_EQ(Settings.MeshDetail, c.applied) << c.meshDetail << " moved to " << c.movedTo;
        EXPECT_EQ(Settings.MaxBitmaps, 150);
        for (const std::string& f : {Own(), Other()}) {
            EXPECT_EQ(Key(f, "GRAPHICS", "MeshDetail"), c.shown == c.movedTo ? 4 : c.applied) << f;
            EXPECT_EQ(Key(f, "GRAPHICS", "FarClip"), 300000) << f << ": the view distance slider was not moved";
            EXPECT_EQ(Key(f, "GRAPHICS", "MaxBitmaps"), 60) << f << ": the objects slider was not moved";
        }
    }
    // The objects slider moved down from its top and back up to it.
    OptionsPages[6].value[2] = 3;
    ApplyOptionsPage(6);
    EXPECT_EQ(Key(Other(), "GRAPHICS", "MaxBitmaps"), 45);
    FillOptionsPage(6);
    OptionsPages[6].value[2] = 9;
    ApplyOptionsPage(6);
    EXPECT_EQ(Settings.MaxBitmaps, 135);
    EXPECT_EQ(Key(Other(), "GRAPHICS", "MaxBitmaps"), 135);
    // A small machine keeps the far clip at 400000 whatever the slider says.
    SmallMachine = 1;
    OptionsPages[6].value[0] = 9;
    ApplyOptionsPage(6);
    EXPECT_EQ(Key(Own(), "GRAPHICS", "FarClip"), 400000);
}

TEST_F(OptionsPagesTest, VideoPageMarksTheMatchingGraphicsPreset) {
    // Preset 1: far clip 5, mesh 5, bitmaps 5, perspective 1, detailed helicopters 1.
    Settings.FarClip = 300000;
    Settings.MeshDetail = 6;
    Settings.MaxBitmaps = 75;
    Settings.Perspective = 1;
    Settings.DetailedHelicopters = 1;
    Settings.Dither = Settings.Shadows = Settings.DrawSky = 0;
    FillOptionsPage(2);
    const OptionsPage& p = OptionsPages[2];
    EXPECT_EQ(p.value[5] + p.value[6] * 10 + p.value[7] * 100 + p.value[8] * 1000, 10);
    Settings.Shadows = 1;
    FillOptionsPage(2);
    EXPECT_EQ(p.value[8], 1);
    EXPECT_EQ(p.value[6], 0);
}

TEST_F(OptionsPagesTest, SoundSlidersWriteChannelsSwitchesAndVolumes) {
    NumberChannels = 16;   // a driver is present
    OptionsPage& p = OptionsPages[3];
    struct Case {
        int32_t channels, expected;
    };
    for (const Case& c : {Case{9, 16}, Case{8, 14}, Case{0, 6}}) {
        p.value[0] = c.channels;
        p.value[1] = 0;
        p.value[2] = 7;
        ApplyOptionsPage(3);
        EXPECT_EQ(Key(Own(), "SOUND", "NumberChannels"), c.expected);
    }
    EXPECT_EQ(Key(Own(), "SOUND", "EngineSFXOn"), 0);
    EXPECT_EQ(Key(Own(), "SOUND", "EngineVolume"), 0);
    EXPECT_EQ(Key(Own(), "SOUND", "SFXOn"), 1);
    EXPECT_EQ(Key(Own(), "SOUND", "SFXVolume"), 70);
    EXPECT_EQ(Key(Other(), "SOUND", "SFXVolume"), -999);
    FillOptionsPage(3);
    EXPECT_EQ(p.value[2], 7);
    EXPECT_EQ(p.value[1], 0);
}

// A volume between the slider's tenths (the full 127) shows as 9; left there,
// ACCEPT keeps it and its switch; moved, the slider's tenth is taken.
TEST_F(OptionsPagesTest, SoundSliderLeftAloneKeepsItsVolume) {
    NumberChannels = 16;
    OptionsPage& p = OptionsPages[3];
    struct Case {
        int32_t on, volume, movedBy, onAfter, volumeAfter;
    };
    const Case cases[] = {{1, 127, 0, 1, 127}, {1, 127, -1, 1, 80}, {1, 60, 0, 1, 60}, {1, 65, 0, 1, 65},
                          {0, 127, 0, 0, 127},  {0, 127, 3, 1, 30},  {1, 5, 0, 1, 5},   {1, 127, -9, 0, 0}};
    for (const Case& c : cases) {
        SFXOn = c.on;
        SFXVolume = c.volume;
        EngineSFXOn = SpeechOn = 1;
        EngineVolume = 60;
        SpeechVolume = 127;
        FillOptionsPage(3);
        p.value[2] += c.movedBy;
        ApplyOptionsPage(3);
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", volume " << c.volume << ", moved by " << c.movedBy);
        EXPECT_EQ(Key(Own(), "SOUND", "SFXOn"), c.onAfter);
        EXPECT_EQ(Key(Own(), "SOUND", "SFXVolume"), c.volumeAfter);
        EXPECT_EQ(Settings.SFXVolume, c.volumeAfter);
        EXPECT_EQ(Key(Own(), "SOUND", "EngineVolume"), 60);
        EXPECT_EQ(Key(Own(), "SOUND", "SpeechVolume"), 127);
    }
}

TEST_F(OptionsPagesTest, KeyPagesGoThroughTempKmp) {
    OptionsPage& p = OptionsPages[10];
    p.itemCount = 2;
    p.kind[0] = p.kind[1] = kItemKey;
    p.parameter[0] = 3;
    p.parameter[1] = 7;
    keys[3].code = 0x1E;
    FillOptionsPage(10);
    EXPECT_EQ(p.value[0], 0x1E);
    p.value[1] = 0x3F;   // F5
    ApplyOptionsPage(10);
    EXPECT_EQ(keys[7].code, 0x3F);
    ASSERT_EQ(std::filesystem::file_size(dir / "temp.kmp"), kKeyMapFileSize);
    keys[7].code = kNoKey;
    ReadOptionsPage(10);
    EXPECT_EQ(keys[7].code, 0x3F);
    // A map file of the wrong size is never taken.
    dir.write("temp.kmp", std::string(100, 'x'));
    keys[7].code = 0x10;
    ReadOptionsPage(11);
    EXPECT_EQ(keys[7].code, 0x10);
}

// Settings that cannot be saved (here both files are folders; a full disk
// fails the same way) are told in a box and in the error log; saved ones
// are not.
TEST_F(OptionsPagesTest, AcceptThatCannotSaveSaysSo) {
    static int titles = 0;
    titles = 0;
    ErrorLogSetStream(nullptr);   // the notes go to this folder's kestrin.err
    OptionsSetMessageHook([](int32_t title, const char*, int32_t) { titles = titles * 10 + title; });
    AcceptOptionsPage(3);
    EXPECT_EQ(titles, 0);
    EXPECT_FALSE(dir.exists("kestrin.err"));
    for (const std::string& f : {Own(), Other()}) {
        std::filesystem::remove(dir / f);
        std::filesystem::create_directory(dir / f);
    }
    AcceptOptionsPage(3);
    OptionsSetMessageHook(nullptr);
    EXPECT_EQ(titles, 8);
    EXPECT_NE(dir.read("kestrin.err").find("Options screen: the settings could not be saved to " + Own() + " and " +
                                           Other() + ": "),
              std::string::npos)
        << dir.read("kestrin.err");
}

TEST_F(OptionsPagesTest, JoystickPagesSaveTheCalibrationFileAndTheButtonMap) {
    const JoystickConfig saved = JoyConfig;
    OptionsPage& p = OptionsPages[4];
    p.value[2] = 1;
    p.value[7] = 1;
    ApplyOptionsPage(4);
    EXPECT_EQ(JoyConfig.kind, 2);
    EXPECT_EQ(JoyConfig.rudderAxis, 1);
    EXPECT_EQ(JoyConfig.throttleAxis, -1);
    EXPECT_EQ(std::filesystem::file_size(dir / "joycal.dat"), kJoystickConfigFileSize);
    FillOptionsPage(4);
    EXPECT_EQ(OptionsPages[14].kind[1], kItemJoystick);
    EXPECT_EQ(OptionsPages[14].kind[5], kItemDisabled);
    EXPECT_EQ(OptionsPages[14].kind[7], kItemJoystick);
    // Page 14: button 1 fires command 40.
    OptionsPage& b = OptionsPages[14];
    b.parameter[1] = 1;
    b.value[1] = 40;
    b.value[0] = 1;
    ApplyOptionsPage(14);
    EXPECT_EQ(map[40], 1);
    EXPECT_EQ(map[41], -1);
    EXPECT_EQ(JoyConfig.throttleInvert, 0);
    JoyConfig = saved;
}

// The BUTTONS page of a stick with a hat: a button no command is bound to
// reads as unbound (-1, shown as NONE), never as command 0, and ACCEPT
// binds nothing to it; the bound ones keep their commands.
TEST_F(OptionsPagesTest, UnboundButtonsStayUnbound) {
    const JoystickConfig saved = JoyConfig;
    JoyConfig.kind = 3;
    OptionsPage& b = OptionsPages[14];
    b.itemCount = 15;
    for (int32_t i = 1; i < 15; ++i) {
        b.parameter[i] = i - 1;
        b.value[i] = 0;   // what an earlier fill left
    }
    FillOptionsPage(4);
    for (int32_t c = 0; c < kKeyCommandCount; ++c) map[c] = -1;
    map[40] = 0;
    map[45] = 4;
    FillOptionsPage(14);
    for (int32_t i = 1; i < 15; ++i) {
        const int32_t want = i == 1 ? 40 : i == 5 ? 45 : -1;
        EXPECT_EQ(b.value[i], want) << "button " << i;
    }
    ApplyOptionsPage(14);
    for (int32_t c = 0; c < kKeyCommandCount; ++c) {
        const int32_t want = c == 40 ? 0 : c == 45 ? 4 : -1;
        EXPECT_EQ(map[c], want) << "command " << c;
    }
    JoyConfig = saved;
}

TEST_F(OptionsPagesTest, GraphicsDefaultsComeFromDefaultsIni) {
    dir.write("defaults.ini", "[GRAPHICS]\nFarClip=250000\nGammaCorrection=4\n");
    const std::vector<std::string> calls = RecordSyncCalls(RestoreGraphicsDefaults);
    EXPECT_EQ(RenamesTo(calls, "zq.ini"), 1);
    EXPECT_EQ(RenamesTo(calls, "tut.ini"), 1);
    for (const std::string& f : {std::string("zq.ini"), std::string("tut.ini")}) {
        EXPECT_EQ(Key(f, "GRAPHICS", "FarClip"), 250000) << f;
        EXPECT_EQ(Key(f, "GRAPHICS", "GammaCorrection"), 4) << f;
        EXPECT_EQ(Key(f, "GRAPHICS", "Perspective"), 1) << f;   // built-in default
        EXPECT_EQ(Key(f, "GRAPHICS", "MaxBitmaps"), 100) << f;
    }
    EXPECT_EQ(Graphics.gamma, 4);
    EXPECT_EQ(OptionsPages[6].value[0], 4);
}

// The co-pilot choice reaches the player's weapon control in flight, both when
// the page is applied and when it is read back (a CANCEL): "CO-PILOT FIRES"
// (item 12, involvement 0) sets the flag that lets the crew answer a missile,
// "I FIRE" (item 13, involvement 1) clears it.
TEST_F(OptionsPagesTest, CoPilotChoiceSetsTheWeaponControlFlag) {
    const PlayerSlot savedSlot = PlayerSlots[0];
    HeliWeaponControl weapons{};
    PlayerSlots[0].slotIndex = 0;
    PlayerSlots[0].weapons = &weapons;
    struct Case {
        int32_t item;  // 12 or 13
        int32_t involvement, flag;
    };
    for (const Case c : {Case{13, 1, 0}, Case{12, 0, 1}, Case{13, 1, 0}}) {
        weapons.jammerAutoOff = 1 - c.flag;
        OptionsPage& p = OptionsPages[5];
        p.value[12] = c.item == 12;
        p.value[13] = c.item == 13;
        ApplyOptionsPage(5);
        EXPECT_EQ(Settings.CPGInvolvement, c.involvement) << "item " << c.item;
        EXPECT_EQ(Key(Own(), "GAMEPLAY", "CPGInvolvement"), c.involvement) << "item " << c.item;
        EXPECT_EQ(weapons.jammerAutoOff, c.flag) << "apply, item " << c.item;
        weapons.jammerAutoOff = 1 - c.flag;
        ReadOptionsPage(5);
        EXPECT_EQ(weapons.jammerAutoOff, c.flag) << "read, item " << c.item;
    }
    // Without a player (the screen before a flight) only the setting changes.
    PlayerSlots[0].slotIndex = -1;
    weapons.jammerAutoOff = 7;
    OptionsPages[5].value[12] = 1;
    OptionsPages[5].value[13] = 0;
    ApplyOptionsPage(5);
    EXPECT_EQ(Settings.CPGInvolvement, 0);
    EXPECT_EQ(weapons.jammerAutoOff, 7);
    PlayerSlots[0] = savedSlot;
}

}  // namespace
