// What mkworld writes, read back with the programs' own readers from the
// tree's bin folder, the way flight and tutor find it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/palette.h"
#include "host/wav.h"
#include "host/input.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "navmap/popup.h"
#include "platform/catalog.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/render/haze.h"
#include "engine/render/texcache.h"
#include "god/typetabs.h"
#include "graphics/shape.h"
#include "platform/alloc.h"
#include "platform/stream.h"
#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/lego.h"
#include "objects/objects.h"
#include "sound/sound.h"
#include "sound/sounddemo.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/demotree.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/input.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/speaker.h"
#include "tools/mkworld/terrain.h"
#include "tools/mkworld/types.h"
#include "tools/mkworld/world.h"

namespace {

namespace fs = std::filesystem;

// Builds a tree and works in its bin folder, as the programs do.
class World : public DemoTreeTest {
protected:
    void TearDown() override {
        FreeTextFiles();
        SetLanguage(0);
        SetTextDirectory("..\\data\\iff\\");
        DemoTreeTest::TearDown();
    }

    static std::string String(const char* file, const char* section, const char* key) {
        char buffer[1024];
        GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer, file);
        return buffer;
    }
};

TEST_F(World, TreeHoldsTheRunLayout) {
    const char* binFiles[] = {"zq.ini",      "tut.ini",     "catalog.ini", "error.iff",
                              "Wrapper.ini", "terrain.ini", "defaults.ini", "onetime.dat"};
    for (const char* f : binFiles) EXPECT_TRUE(fs::is_regular_file(f)) << f;
    const char* dataFiles[] = {"../data/iff/misctext.iff", "../data/iff/radiotxt.iff", "../data/iff/input.iff"};
    for (const char* f : dataFiles) EXPECT_TRUE(fs::is_regular_file(f)) << f;
}

struct Setting {
    const char* section;
    const char* key;
    const char* value;
};

// The keys each build reads from its own settings file, with the programs'
// defaults.
const Setting kOwnSettings[] = {
    {"Init", "Language", "0"},          {"Init", "RenderMemory", "750000"},
    {"Init", "LoadKeyMap", "0"},        {"Init", "LoadJoyMap", "0"},
    {"Init", "CacheInRenderMemLimit", "300000"},
    {"Path", "Campaign", "..\\data\\iff"},           {"Path", "Font", "..\\data\\fonts"},
    {"Path", "Flyart", "..\\data\\art"},             {"Path", "Data", "..\\data"},
    {"Path", "Appearance", "..\\data\\appearnc"},    {"Path", "Palette", "..\\data\\palette"},
    {"Path", "Terrain", "..\\data\\terrain"},        {"Path", "Sfx", "..\\data\\sfx"},
    {"Path", "Speech", "..\\data\\speech"},          {"Path", "Tutorial", "..\\data\\tutorial"},
    {"Path", "System", "..\\data\\system"},          {"Path", "Recorder", "..\\data\\record"},
    {"SOUND", "NumberChannels", "16"},  {"SOUND", "EngineVolume", "60"},   {"SOUND", "SFXVolume", "127"},
    {"SOUND", "SpeechVolume", "127"},   {"SOUND", "WeaponSFXOn", "1"},      {"SOUND", "EngineSFXOn", "1"},
    {"SOUND", "SFXOn", "1"},            {"SOUND", "SpeechOn", "1"},         {"SOUND", "CPGSpeechOn", "1"},
    {"SOUND", "BettySpeechOn", "1"},    {"SOUND", "RadioSpeechOn", "1"},    {"SOUND", "TextSpeechOn", "1"},
    {"DYNAMICS", "AltitudeEffects", "0"},   {"DYNAMICS", "FullDynamics", "0"},
    {"DYNAMICS", "TranslationalLift", "0"}, {"DYNAMICS", "GroundEffect", "0"},
    {"DYNAMICS", "RealisticCollective", "0"}, {"DYNAMICS", "FullyAerobatic", "0"},
    {"DYNAMICS", "WeightEffects", "0"},     {"DYNAMICS", "RealRates", "1"},
    // The demo turns on the sky image, shadows, perspective and the detailed
    // helicopters, which any machine of today affords.
    {"GRAPHICS", "XResVideoMode", "320"}, {"GRAPHICS", "YResVideoMode", "240"}, {"GRAPHICS", "DrawSky", "1"},
    {"GRAPHICS", "MaxBitmaps", "150"},    {"GRAPHICS", "Dither", "0"},          {"GRAPHICS", "Shadows", "1"},
    {"GRAPHICS", "FarClip", "400000"},    {"GRAPHICS", "MeshDetail", "0"},      {"GRAPHICS", "Perspective", "1"},
    {"GRAPHICS", "DetailedHelicopters", "1"}, {"GRAPHICS", "GammaCorrection", "0"},
    {"GAMEPLAY", "EnemyQuality", "0"},  {"GAMEPLAY", "CPGInvolvement", "0"}, {"GAMEPLAY", "Wind", "0"},
    {"GAMEPLAY", "Turbulence", "0"},    {"GAMEPLAY", "TutorialDelay", "0"},
    {"CHEATS", "InfiniteAmmo", "0"},    {"CHEATS", "Invulnerability", "0"}, {"CHEATS", "Landings", "0"},
    {"CHEATS", "RealisticRWR", "1"},    {"CHEATS", "TADS_FOVRealistic", "0"},
    {"CHEATS", "ObjectDamageRealistic", "0"},
    {"RECORDER", "WriteTime", "10"},    {"RECORDER", "PieceTime", "1"},     {"RECORDER", "ForwardTime", "5"},
    {"MASTERMODE", "RadarMode", "0"},   {"MASTERMODE", "AcquisitionMode", "0"}, {"MASTERMODE", "MissileMode", "0"},
    {"CAMERAS", "MissileCam", "0"},     {"CAMERAS", "IncomingMissileCam", "0"},
    {"CAMERAS", "IncomingMissileRange", "60000"}, {"CAMERAS", "DeathCam", "0"},
};

// What both builds read from zq.ini alone, and the other settings files.
const Setting kZqOnly[] = {
    {"Backdoors", "FullOnFlightModel", "0"}, {"Backdoors", "RECORDER_DEBUG", "0"},
    {"Backdoors", "NAVSTAT_DEBUG", "0"},     {"Init", "UseSpeedyTimer", "0"},
    {"Path", "Script", "..\\data\\scripts"}, {"Path", "Wart", "..\\data\\wart"},
    {"Path", "Movies", "..\\data\\movies"},  {"NAVMAP", "PlayerLine", "0"},
    {"NAVMAP", "ShiftDiff", "1"},            {"NAVMAP", "NATOIcons", "0"},
    {"Splash", "Count1", "1"},               {"Splash", "PIC320N00P1", "splash32.pcx"},
    {"Splash", "PIC640N00P1", "splash64.pcx"}, {"FlightTree", "items", ""},
    {"TutorialTree", "items", ""},
};

TEST_F(World, OwnSettingsOfBothBuildsHoldTheProgramsDefaults) {
    for (const char* file : {"zq.ini", "tut.ini"})
        for (const Setting& s : kOwnSettings) {
            SCOPED_TRACE(std::string(file) + " [" + s.section + "] " + s.key);
            EXPECT_EQ(String(file, s.section, s.key), s.value);
        }
    for (const Setting& s : kZqOnly) {
        SCOPED_TRACE(std::string("[") + s.section + "] " + s.key);
        EXPECT_EQ(String("zq.ini", s.section, s.key), s.value);
    }
    // The cache limits read with two defaults: the own file's in tut.ini, the
    // zq.ini readers' in zq.ini; the memory each program needs to start.
    EXPECT_EQ(GetPrivateProfileInt("Init", "MemNeeded", 0, "tut.ini"), 5600000);
    EXPECT_EQ(GetPrivateProfileInt("Init", "CacheInMemLimit", 0, "tut.ini"), 3000000);
    EXPECT_EQ(GetPrivateProfileInt("Init", "MemNeeded", 0, "zq.ini"), 5300000);
    EXPECT_EQ(GetPrivateProfileInt("Init", "CacheInMemLimit", 0, "zq.ini"), 3500000);
}

TEST_F(World, EveryDataPathIsAFolderOfTheTree) {
    for (const mkworld::DataPath& p : mkworld::DataPaths()) {
        SCOPED_TRACE(p.key);
        const std::string value = String("zq.ini", "Path", p.key);
        std::string posix = value;
        for (char& c : posix)
            if (c == '\\') c = '/';
        EXPECT_TRUE(fs::is_directory(posix)) << value;
        const fs::path inData = fs::weakly_canonical(posix).lexically_relative(fs::weakly_canonical("../data"));
        EXPECT_TRUE(!inData.empty() && *inData.begin() != "..") << value;
    }
}

TEST_F(World, LauncherMessageAndCdPromptInThreeLanguages) {
    const std::string knm = String("zq.ini", "Init", "KNM");
    EXPECT_STREQ(LangTextVariant(knm.c_str(), 0), knm.c_str());
    EXPECT_EQ(knm.substr(0, knm.find('~')), "You must run Kestrin by typing KN");
    const std::string prompt = String("zq.ini", "CD", "Prompt");
    for (int32_t language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        std::string message = LangTextVariant(knm.c_str(), language);
        message = message.substr(0, message.find('~'));
        EXPECT_NE(message.find("KN"), std::string::npos) << message;
        std::string variant = LangTextVariant(prompt.c_str(), language);
        variant = variant.substr(0, variant.find('~'));
        EXPECT_NE(variant.find("%d"), std::string::npos);
        EXPECT_NE(variant.find("%c"), std::string::npos);
    }
    EXPECT_NE(std::string(LangTextVariant(knm.c_str(), 1)), std::string(LangTextVariant(knm.c_str(), 2)));
}

// The options screen's capture pop-up asks for title and prompt 0: they are
// listed, as plain text, or the box would show the markup of the button line
// the previous box looked up.
TEST_F(World, CapturePopupHasItsOwnTitleAndPrompt) {
    PopupUnload();
    PopupInit();
    for (int32_t language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        PopupPromptText(2);
        PopupTitleText(3);
        const std::string prompt = PopupPromptText(0), title = PopupTitleText(0);
        for (const std::string& t : {prompt, title}) {
            EXPECT_FALSE(t.empty());
            EXPECT_EQ(t.find_first_of("@&/"), std::string::npos) << t;
            EXPECT_NE(t, "VERSION");
        }
    }
    SetLanguage(0);
    PopupUnload();
}

TEST_F(World, OtherSettingsFiles) {
    EXPECT_EQ(GetPrivateProfileInt("Init", "ObjNum", -1, "Wrapper.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt("Init", "MLoad", -1, "Wrapper.ini"), 4);
    EXPECT_EQ(GetPrivateProfileInt("Init", "HLead", -1, "Wrapper.ini"), 2);
    // Left out so the reader gives its default: "off" is -2, which a file cannot say.
    EXPECT_EQ(GetPrivateProfileInt("Init", "NavHi", -2, "Wrapper.ini"), -2);
    int32_t zoom = 1;
    for (int level = 0; level < 10; ++level, zoom *= 2)
        EXPECT_EQ(GetPrivateProfileInt("SC", std::to_string(level).c_str(), 0, "Wrapper.ini"), zoom) << level;
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(String("Wrapper.ini", "BRFONT", std::to_string(slot).c_str()), "");
    EXPECT_NE(String("Wrapper.ini", "Divisions", "00"), "<missing>");

    EXPECT_EQ(String("terrain.ini", "CacheFile", "CurrentCacheFile"), "game\\c01_06.zip");
    EXPECT_EQ(String("terrain.ini", "CacheFile", "QuickID"), "");

    const Setting graphicsDefaults[] = {
        {"GRAPHICS", "XResVideoMode", "320"}, {"GRAPHICS", "YResVideoMode", "240"}, {"GRAPHICS", "FarClip", "400000"},
        {"GRAPHICS", "MeshDetail", "0"},      {"GRAPHICS", "MaxBitmaps", "100"},   {"GRAPHICS", "Dither", "0"},
        {"GRAPHICS", "DrawSky", "0"},         {"GRAPHICS", "Shadows", "0"},        {"GRAPHICS", "Perspective", "1"},
        {"GRAPHICS", "DetailedHelicopters", "0"}, {"GRAPHICS", "GammaCorrection", "0"},
    };
    for (const Setting& s : graphicsDefaults) EXPECT_EQ(String("defaults.ini", s.section, s.key), s.value) << s.key;

    // The catalog must name a file of whole 192-byte records.
    const std::string catalog = String("catalog.ini", "FileCatalog", "CatalogName");
    ASSERT_FALSE(catalog.empty());
    std::string posix = catalog;
    for (char& c : posix)
        if (c == '\\') c = '/';
    ASSERT_TRUE(fs::is_regular_file(posix)) << catalog;
    EXPECT_EQ(fs::file_size(posix) % 192, 0u);
    EXPECT_EQ(GetPrivateProfileInt("FileCatalog", "Resident", -1, "catalog.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt("FileCatalog", "CDCount", -1, "catalog.ini"), 1);
    EXPECT_EQ(String("catalog.ini", "FileCatalog", "IDName"), "CD%02d");
    // The start-up's catalog step accepts it (the program asks for "Catalog.ini").
    EXPECT_EQ(CatalogInit("Catalog.ini"), 1);
    EXPECT_EQ(CatalogRecordCount(), 0u);
    CatalogClose();
}

struct Stop {
    int32_t number;
    int32_t language;
    const char* detail;
    const char* shown;   // pattern of the screen message (shown in UTF-8)
};

TEST_F(World, EveryFatalNumberHasItsMessageInEachLanguage) {
    const Stop stops[] = {
        {0, 0, nullptr, "not enough free memory to run Kestrin.*again\\.\n"},
        {0, 1, nullptr, "pas assez de m\u00e9moire libre"},
        {0, 2, nullptr, "nicht gen\u00fcgend freier Speicher"},
        {1, 0, nullptr, "Kestrin ran out of memory"},
        {1, 1, nullptr, "Kestrin manque de m\u00e9moire"},
        {1, 2, nullptr, "Kestrin hat keinen Speicher mehr"},
        {50, 0, "lost.ini", "missing or cannot be read.* - lost\\.ini\\.\n"},
        {50, 1, "lost.ini", "absent ou illisible.* - lost\\.ini\\.\n"},
        {50, 2, "lost.ini", "fehlt oder ist nicht lesbar.* - lost\\.ini\\.\n"},
        {52, 0, "CNTRL.DAT", "cannot write a file.* - CNTRL\\.DAT\\.\n"},
        {52, 1, "CNTRL.DAT", "ne peut pas \u00e9crire un fichier"},
        {52, 2, "CNTRL.DAT", "kann eine Datei nicht schreiben"},
        {53, 0, nullptr, "error\\.iff is missing"},
        {53, 1, nullptr, "error\\.iff manque"},
        {53, 2, nullptr, "error\\.iff fehlt"},
        {54, 0, "dig.ini", "sound driver named in dig\\.ini.* - dig\\.ini\\.\n"},
        {54, 1, "dig.ini", "pilote son"},
        {54, 2, "dig.ini", "Soundtreiber"},
        {99, 0, nullptr, "Kestrin had to stop\\. The file kestrin\\.err in the Kestrin folder says why\\.\n"},
        {100, 1, nullptr, "kestrin\\.err du dossier de Kestrin en donne la raison"},
        {906, 2, nullptr, "kestrin\\.err im Kestrin-Verzeichnis nennt den Grund"},
        {302, 0, "World file world.iff: no such file or directory",
         "says why - World file world\\.iff: no such file or directory\\.\n"},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(std::to_string(s.number) + " in language " + std::to_string(s.language));
        EXPECT_EXIT(
            {
                fatal_capture::Capture();
                SetLanguage(s.language);
                FatalError(s.number, s.detail, nullptr);
            },
            ::testing::ExitedWithCode(1), s.shown);
    }
}

TEST_F(World, TextFilesLoadInEachLanguage) {
    SetTextDirectory("..\\data\\iff\\");
    LoadMiscText();
    ASSERT_EQ(LanguageCount(), 3);
    EXPECT_STREQ(LanguageName(0), "English");
    EXPECT_STREQ(LanguageName(1), "Fran\x87" "ais");   // code page 437
    EXPECT_STREQ(LanguageName(2), "Deutsch");
    std::vector<std::string> first;
    for (int32_t language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        LoadRadioText();
        ASSERT_GT(RadioTextCount, 0);
        for (int32_t i = 0; i < RadioTextCount; ++i) EXPECT_GT(std::strlen(RadioTexts[i].text), 0u) << i;
        first.push_back(RadioTexts[0].text);
        EXPECT_GT(CallSignCount, 0);
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);

    struct Table {
        const char* chunk;
        int32_t count;
        size_t widest;   // what the cockpit has room for
    };
    // Weapons by type number, weapon status codes 0..14, the nine damaged
    // systems ("%-8s"), the five MFD ranges and the five zoom levels.
    const Table tables[] = {{"WPNM", 37, 12}, {"WINH", 15, 13}, {"DAMN", 9, 8}, {"RRNG", 5, 6}, {"ZOOM", 5, 8}};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.chunk);
        int32_t count = -1;
        char** names = LoadTextChunk(t.chunk, &count);
        ASSERT_EQ(count, t.count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_GT(std::strlen(names[i]), 0u) << i;
            EXPECT_LE(std::strlen(names[i]), t.widest) << names[i];
            FreeNamed(names[i], "test");
        }
        FreeNamed(names, "test");
    }
    int32_t count = 0;
    char** weapons = LoadTextChunk("WPNM", &count);
    EXPECT_STREQ(weapons[6], "HELLFIRE");
    EXPECT_STREQ(weapons[8], "STINGER");
    for (int32_t i = 0; i < count; ++i) FreeNamed(weapons[i], "test");
    FreeNamed(weapons, "test");
    char** status = LoadTextChunk("WINH", &count);
    EXPECT_STREQ(status[0], "READY");
    EXPECT_STREQ(status[14], "EMPTY");
    for (int32_t i = 0; i < count; ++i) FreeNamed(status[i], "test");
    FreeNamed(status, "test");
}

TEST_F(World, InputFileFillsTheKeyTable) {
    IffForm form = iffLoadForm("..\\data\\iff\\input.iff");
    IffChunk first = iffOpenForm(form);
    std::string error;
    ASSERT_TRUE(InputInitFromData(first.data, static_cast<size_t>(first.end - first.data), 1, 0, 0, &error)) << error;
    iffCloseForm(&form);
    const InputFileContents expected = DefaultInputContents();
    for (int i = 0; i < kKeyCommandCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FlightKeyTable[i].code, expected.keyCode[i]);
        EXPECT_EQ(FlightJoystickMap[i], expected.joystickMap[i]);
        const std::string name = expected.commandName[i];
        const std::string french = LangTextVariant(name.c_str(), 1);
        EXPECT_EQ(std::string(FlightKeyTable[i].name), french.substr(0, std::min<size_t>(french.find('~'), 38)));
    }
}

// The map files the options screen's map page offers load with the
// program's own readers; no key serves two commands, every command of the
// standard layout keeps a key, and the compact map needs no keypad key.
TEST_F(World, KeyAndJoystickMapsLoadAndStayUsable) {
    const InputFileContents standard = DefaultInputContents();
    auto keypad = [](uint16_t code) {
        const uint8_t scan = code & 0x7F;
        return (code & 0xE000) != 0xE000 && (scan == 0x37 || (scan >= 0x47 && scan <= 0x53));
    };
    for (int n = 0; n < mkworld::kDemoMapCount; ++n) {
        SCOPED_TRACE(n);
        char name[16];
        std::snprintf(name, sizeof name, "keymap%02d.kmp", n);
        KeyTableEntry table[kKeyCommandCount]{};
        ASSERT_TRUE(LoadKeyMap(name, table));
        std::snprintf(name, sizeof name, "joymap%02d.jmp", n);
        int32_t joy[kKeyCommandCount]{};
        ASSERT_TRUE(LoadJoyMap(name, joy));
        std::set<uint16_t> keys;
        std::set<int32_t> buttons;
        int keypadKeys = 0;
        for (int c = 0; c < kKeyCommandCount; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(std::string(table[c].name), standard.commandName[c]);
            EXPECT_EQ(table[c].code == kNoKey, standard.keyCode[c] == kNoKey);
            if (table[c].code != kNoKey) {
                EXPECT_TRUE(keys.insert(table[c].code).second) << std::hex << table[c].code;
            }
            keypadKeys += keypad(table[c].code);
            if (joy[c] != -1) {
                EXPECT_TRUE(joy[c] >= 0 && joy[c] < 14);
                EXPECT_TRUE(buttons.insert(joy[c]).second) << "button " << joy[c];
            }
        }
        if (n == 2) {
            EXPECT_EQ(keypadKeys, 0);
        }
        const mkworld::DemoInputMap expected = mkworld::DemoMap(n);
        for (int c = 0; c < kKeyCommandCount; ++c) {
            EXPECT_EQ(table[c].code, expected.keyCode[c]) << c;
            EXPECT_EQ(joy[c], expected.joystickMap[c]) << c;
        }
    }
    // The named layouts: the left-handed pedals on , and . and the chaff on ;
    // the compact looks on Shift + the grey arrows.
    EXPECT_EQ(mkworld::DemoMap(1).keyCode[19], 0x33);
    EXPECT_EQ(mkworld::DemoMap(1).keyCode[20], 0x34);
    EXPECT_EQ(mkworld::DemoMap(1).keyCode[49], 0x27);
    EXPECT_EQ(mkworld::DemoMap(2).keyCode[27], 0xF64B);
    EXPECT_EQ(mkworld::DemoMap(0).keyCode[19], standard.keyCode[19]);
}

// Every button a demo joystick map binds reaches its command from a stick
// with a hat on the host's port: the port's four buttons, the six past them
// (the stick with a hat's buttons 5 to 10) and the hat's four directions.
TEST(MkworldInput, EveryButtonOfEachDemoJoystickMapReachesItsCommand) {
    const InputFileContents contents = DefaultInputContents();
    int32_t savedMap[kKeyCommandCount];
    std::memcpy(savedMap, FlightJoystickMap, sizeof savedMap);
    const JoystickConfig savedConfig = JoyConfig;
    InputSetJoystickReader(ReadJoystick);
    static const int32_t kHat[4] = {host::input::kHatUp, host::input::kHatDown, host::input::kHatLeft,
                                    host::input::kHatRight};
    static const int kExtra[14] = {-1, -1, -1, -1, 4, 5, -1, -1, -1, -1, 6, 7, 8, 9};
    for (int n = 0; n < mkworld::kDemoMapCount; ++n) {
        const mkworld::DemoInputMap map = mkworld::DemoMap(n);
        std::memcpy(FlightJoystickMap, map.joystickMap, sizeof FlightJoystickMap);
        for (int32_t entry = 0; entry < 14; ++entry) {
            std::vector<int> bound;
            for (int c = 0; c < kKeyCommandCount; ++c)
                if (map.joystickMap[c] == entry) bound.push_back(c);
            if (bound.empty()) continue;
            host::input::Reset();
            JoyConfig = JoystickConfig{};
            JoyConfig.kind = 3;
            JoyConfig.readCount = 2000;
            for (int i = 0; i < 14; ++i) JoyConfig.ButtonCodes[i] = contents.buttonCode[i];
            for (int a = 0; a < 4; ++a) host::input::JoystickSetAxis(a, 0);
            if (entry < 4) host::input::JoystickSetButton(entry, true);
            else if (entry >= 6 && entry <= 9) host::input::JoystickSetHat(kHat[entry - 6]);
            else host::input::JoystickSetButton(kExtra[entry], true);
            JoyState = JoystickState{};
            InputRecord r{};
            AddJoystickCommands(&r);
            const std::vector<int> got(r.command, r.command + r.count);
            for (int c : bound)
                EXPECT_NE(std::find(got.begin(), got.end(), c), got.end())
                    << "map " << n << ", " << contents.buttonName[entry] << ": command " << c;
        }
    }
    InputSetJoystickReader(nullptr);
    host::input::Reset();
    JoyConfig = savedConfig;
    JoyState = JoystickState{};
    JoyAxesAnswering = 15;
    std::memcpy(FlightJoystickMap, savedMap, sizeof savedMap);
}

TEST(MkworldTree, DosPathsStayInsideTheTree) {
    const mkworld::Tree tree("/t/root");
    EXPECT_EQ(tree.HostPath("zq.ini"), "/t/root/bin/zq.ini");
    EXPECT_EQ(tree.HostPath(".\\error.iff"), "/t/root/bin/error.iff");
    EXPECT_EQ(tree.HostPath("..\\data\\iff\\input.iff"), "/t/root/data/iff/input.iff");
    EXPECT_EQ(tree.HostPath("."), "/t/root/bin");
    EXPECT_EQ(tree.HostPath("..\\..\\etc\\passwd"), "");
    EXPECT_EQ(tree.HostPath(".."), "/t/root");
    EXPECT_EQ(tree.HostPath("a/b"), "");
    EXPECT_EQ(tree.HostPath("C:\\x"), "");
}

TEST(MkworldTree, FailsWithTheReasonWhenTheTreeCannotBeWritten) {
    TempDir dir;
    dir.write("file", "x");
    std::string error;
    EXPECT_FALSE(mkworld::WriteWorld(dir / "file", &error));
    EXPECT_FALSE(error.empty());
}

TEST(MkworldTree, EveryFamilyIsRegisteredOnce) {
    std::vector<std::string> names;
    for (const mkworld::Family& f : mkworld::Families()) names.push_back(f.name);
    for (const char* family : {"errors", "input", "layout", "settings", "texts"})
        EXPECT_EQ(std::count(names.begin(), names.end(), family), 1) << family;
}

struct Cp437Case {
    const char* utf8;
    const char* cp437;   // null: refused
};

TEST(MkworldText, StoredInCodePage437) {
    const Cp437Case cases[] = {
        {"plain ASCII ~^&", "plain ASCII ~^&"},
        {"é", "\x82"},   {"É", "\x90"}, {"à", "\x85"}, {"ç", "\x87"},
        {"ä", "\x84"},   {"Ä", "\x8E"}, {"ö", "\x94"}, {"Ü", "\x9A"}, {"ü", "\x81"}, {"ß", "\xE1"},
        {"«Oui»", "\xAEOui\xAF"},
        {"€", nullptr},  {"\xC3", nullptr}, {"\xC3(", nullptr}, {"\xF0\x9F\x98\x80", nullptr},
    };
    for (const Cp437Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out, error;
        const bool ok = mkworld::ToCp437(c.utf8, &out, &error);
        if (c.cp437) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(out, c.cp437);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(World, ScreenFontsLoadFromTheFontDirectory) {
    struct Case {
        const char* path;
        int32_t height;
    };
    const Case cases[] = {{"..\\data\\fonts\\std8.fnt", 8}, {"..\\data\\fonts\\tinyfont.fnt", 5}};
    for (const Case& c : cases) {
        void* font = FontLoad(c.path);
        ASSERT_NE(font, nullptr) << c.path;
        EXPECT_EQ(FontHeight(font), c.height) << c.path;
        EXPECT_EQ(FontBackground(font), mkworld::kPalBlack) << c.path;
        for (int32_t ch = 32; ch <= 126; ++ch) EXPECT_GT(FontCharWidth(font, ch), 0) << c.path << " code " << ch;
        FontFree(font);
    }
}

// The options screen's radio buttons ('{' off, '}' on) and check boxes ('['
// and ']') are marks in the LED fonts: a ring and a box, the same outline off
// and on, filled when on (a brace and its mirror image are not).
TEST_F(World, OptionsFontsDrawRadioButtonsAndCheckBoxes) {
    for (const char* name : {"ledfntsm.fnt", "ledfntmd.fnt", "ledfntlg.fnt"}) {
        void* font = FontLoad((std::string("..\\data\\fonts\\") + name).c_str());
        ASSERT_NE(font, nullptr) << name;
        const int32_t h = FontHeight(font), bg = FontBackground(font);
        auto ink = [&](int32_t c, std::vector<uint8_t>* cells) {
            int32_t w = 0;
            const uint8_t* g = FontGlyph(font, c, &w);
            EXPECT_NE(g, nullptr) << name << " code " << c;
            if (!g) return 0;
            cells->assign(g, g + size_t(w) * size_t(h));
            int32_t n = 0;
            for (uint8_t v : *cells) n += v != bg;
            return n;
        };
        for (const auto& [off, on] : {std::pair<int32_t, int32_t>{'{', '}'}, {'[', ']'}}) {
            std::vector<uint8_t> a, b;
            const int32_t offInk = ink(off, &a), onInk = ink(on, &b);
            EXPECT_GT(offInk, 0) << name;
            EXPECT_GT(onInk, offInk) << name << ": the mark on is not filled";
            // Every pixel of the outline stays: "on" only adds the filling.
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                if (a[i] != bg) {
                    EXPECT_NE(b[i], bg) << name << " " << char(off) << " pixel " << i;
                }
            }
        }
        FontFree(font);
    }
}

// The pointer shapes in the Flyart folder: frames 0..6, checked whole by the
// shape library; the arrow's tip is its hot spot and it carries the colour list.
TEST_F(World, MousePointerShapeOpens) {
    void* block = nullptr;
    ASSERT_EQ(LoadWholeFileAlloc(&block, "..\\data\\art\\MOUSE.shp"), 1);
    ShapeTable table{};
    EXPECT_EQ(ShapeTableOpen(&table, static_cast<uint8_t*>(block), LastLoadedSize), 0);
    uint32_t count = 0;
    ShapeCount(&count, &table);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(ShapeOrigin(&table, 0), 0u);
    ColourListRef list{};
    EXPECT_EQ(ShapeColourList(&list, &table, 0), 1);
    EXPECT_EQ(list.count, 2);
    FreeNamed(block, "MOUSE.shp");
}

// The pop-up box art at both widths: a box centred on its hot spot with the
// colour list the pop-ups remap it by, and a button plate; the 320 file is
// loaded into the 640 file's buffer, so it is the smaller one.
TEST_F(World, PopupArtOpensAtBothWidths) {
    uint32_t sizes[2] = {};
    const char* names[2] = {"..\\data\\art\\popup640.shp", "..\\data\\art\\popup320.shp"};
    for (int i = 0; i < 2; ++i) {
        void* block = nullptr;
        ASSERT_EQ(LoadWholeFileAlloc(&block, names[i]), 1) << names[i];
        sizes[i] = LastLoadedSize;
        ShapeTable table{};
        EXPECT_EQ(ShapeTableOpen(&table, static_cast<uint8_t*>(block), LastLoadedSize), 0);
        uint32_t count = 0;
        ShapeCount(&count, &table);
        EXPECT_EQ(count, 2u);
        const uint32_t size = ShapeSize(&table, 0), origin = ShapeOrigin(&table, 0);
        EXPECT_EQ(static_cast<int16_t>(origin >> 16), -static_cast<int32_t>(size >> 16) / 2) << names[i];
        EXPECT_EQ(static_cast<int16_t>(origin & 0xFFFF), -static_cast<int32_t>(size & 0xFFFF) / 2) << names[i];
        ColourListRef list{};
        EXPECT_EQ(ShapeColourList(&list, &table, 0), 1);
        EXPECT_GT(list.count, 0);
        FreeNamed(block, "popup art");
    }
    EXPECT_LT(sizes[1], sizes[0]);
}

// The world palette as the engine start loads it; the screen layer's colour
// searches must find each fixed colour close to what it asks for.
TEST_F(World, WorldPaletteHoldsTheSearchedColours) {
    uint8_t pal[kPaletteBytes] = {};
    ASSERT_EQ(PaletteFileRead("..\\data\\palette\\DEMO.pal", pal), 1);
    struct Case {
        uint32_t rgb;
        int tolerance;   // per 6-bit component
    };
    const Case cases[] = {{0x00FF00, 0}, {0xFF0000, 0}, {0x00A400, 0}, {0x000000, 0},
                          {0x800000, 0}, {0xFFFFFF, 0}, {0x808080, 3}};
    const uint8_t* saved = findpal;
    findpal = pal;
    for (const Case& c : cases) {
        const int32_t e = NearestColour(c.rgb);
        const int want[3] = {static_cast<int>(c.rgb >> 16 & 255) >> 2, static_cast<int>(c.rgb >> 8 & 255) >> 2,
                             static_cast<int>(c.rgb & 255) >> 2};
        for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(pal[3 * e + k] - want[k]), c.tolerance) << std::hex << c.rgb;
    }
    findpal = saved;
    // The sky entries run from the pale horizon to the deep zenith.
    const uint8_t* sky = pal + 3 * mkworld::kSkyFirst;
    const int zenith = 3 * (mkworld::kSkyGradientCount - 1);
    EXPECT_GT(sky[0] + sky[1], sky[zenith] + sky[zenith + 1]);
    EXPECT_GT(sky[zenith + 2], sky[zenith]);
}

// Night vision replaces entries 0..223 with these: the picture stays well
// below the helmet symbology's full green, the needles' entry keeps their
// daylight colour and white stays white for the boxes.
TEST_F(World, NightVisionPalettesLeaveTheCockpitReadable) {
    const std::vector<uint8_t> world = mkworld::WorldPalette8();
    auto lum = [](const uint8_t* c) { return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000; };
    const uint8_t fullGreen[3] = {0, 255, 0};
    for (const char* name : {"palette/for_pnvs.pal", "palette/des_pnvs.pal"}) {
        std::ifstream in(name, std::ios::binary);
        const std::vector<uint8_t> pal{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(pal.size(), 768u) << name;
        for (int i = 0; i < 224; ++i) {
            if (i == mkworld::kPalWhite || i == 208) continue;
            EXPECT_LE(lum(&pal[3 * i]), lum(fullGreen) - 40) << name << " entry " << i;
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(pal[3 * 208 + k] >> 2, world[3 * mkworld::kPalCockpitSky + k] >> 2) << name;
        EXPECT_GE(lum(&pal[3 * mkworld::kPalWhite]), 200) << name;
    }
}

TEST_F(World, SkyPalettesGiveTheSixteenSkyColours) {
    for (int sky = 1; sky <= mkworld::kSkyPalettes; ++sky) {
        const std::string name = "sky" + std::to_string(sky) + ".pal";
        uint8_t pal[kPaletteBytes] = {};
        ASSERT_EQ(PaletteFileRead(name.c_str(), pal), 1) << name;
        const std::vector<uint8_t> want = mkworld::SkyPalette6(sky);
        EXPECT_TRUE(std::equal(pal, pal + 48, want.begin())) << name;
    }
}

TEST_F(World, SoundSetLoadsThroughTheSoundLayer) {
    EXPECT_TRUE(fs::is_regular_file("dig.ini"));
    IffForm form = iffLoadForm("..\\data\\iff\\sound.iff");
    EXPECT_EQ(SoundReadEffectForm(form), kSoundEffects);
    iffCloseForm(&form);
    for (int n = 0; n < kSoundEffects; ++n) {
        const std::string path = std::string("../data/sfx/") + EffectTable[n].name + ".wav";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        host::audio::WavImage wav;
        std::string why;
        EXPECT_TRUE(host::audio::ParseWav(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &wav, &why))
            << path << ": " << why;
        EXPECT_GT(wav.length, 0u) << path;
    }
    // The radar warning receiver's and the co-pilot's calls as the game forms
    // their names: emitter and state, clock position, category and direction.
    const std::vector<DemoSpeechLine> crew = DemoCrewSpeech();
    for (const char* name : {"rwr6dt", "rwr8tr", "rwr11ln", "rwr13ln", "rwr3adt", "rwr3atr", "rwr1clk", "rwr12clk",
                             "cpg2prim", "cpg2scnd", "cpg2samf", "cpg2bog9", "cpg2chp3", "cpg2frnl", "cpg2thr2"}) {
        const auto found = std::find_if(crew.begin(), crew.end(), [name](const DemoSpeechLine& l) { return l.name == name; });
        EXPECT_NE(found, crew.end()) << name;
        EXPECT_GT(fs::file_size(std::string("../data/speech/") + name + ".raw"), 0u) << name;
    }
    // The gun radar neither launches nor has a thirteenth hour.
    for (const char* name : {"rwr3aln", "rwr13clk", "rwr0clk"})
        EXPECT_FALSE(fs::exists(std::string("../data/speech/") + name + ".raw")) << name;
    for (const DemoSpeech& s : DemoWarningSpeech) {
        const std::string path = std::string("../data/speech/") + s.name + ".raw";
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        // 16-bit mono samples.
        EXPECT_EQ(fs::file_size(path) % 2, 0u) << path;
        EXPECT_GT(fs::file_size(path), 0u) << path;
    }
}

// The type tables as mission set-up loads them, each record where the file
// put it, with the values the theatre relies on.
TEST_F(World, TypeTablesLoad) {
    LoadTypeTables();
    const auto weapons = mkworld::WeaponTypes();
    for (int n = 0; n < kWeaponTypeCount; ++n) {
        EXPECT_EQ(aTypeWeapon[n].typeNumber, n);
        EXPECT_STREQ(aTypeWeapon[n].name, weapons[n].name.c_str());
        EXPECT_EQ(aTypeWeapon[n].maxRange, weapons[n].maxRange) << n;
        EXPECT_LE(aTypeWeapon[n].minRange, aTypeWeapon[n].maxRange) << n;
    }
    struct WeaponCase {
        int type;
        const char* name;
        uint8_t kind;
        int32_t lock;
    };
    const WeaponCase weaponCases[] = {{21, "GUN1", 0, 0}, {5, "RKT", 1, 0}, {6, "HF_L", 7, 1},
                                      {7, "HF_R", 6, 1}, {8, "STNG", 2, 1}, {20, "TGUN", 0, 0},
                                      // The radar SAMs guide as radar missiles, not as Hellfires.
                                      {11, "SAMM", 4, 1}, {12, "SAML", 5, 1}, {28, "RSAM", 4, 1}};
    for (const WeaponCase& c : weaponCases) {
        EXPECT_STREQ(aTypeWeapon[c.type].name, c.name);
        EXPECT_EQ(aTypeWeapon[c.type].weaponKind, c.kind) << c.name;
        EXPECT_EQ(aTypeWeapon[c.type].lockRequired, c.lock) << c.name;
    }
    // The laser Hellfire never misses and does full damage.
    for (int16_t a : aTypeWeapon[6].aspectHit) EXPECT_EQ(a, 127);
    // Helicopters 0 and 1 hover and derive a hover power below their maximum.
    for (int n : {0, 1}) {
        const HelicopterType& h = aTypeHelicopter[n];
        EXPECT_GT(h.speedLimits.x, 0) << n;
        EXPECT_GT(h.hoverPower, 0) << n;
        EXPECT_LT(h.hoverPower, h.maxPower) << n;
    }
    // The tank drives at 10 m/s (1280 world units).
    EXPECT_EQ(aTypeGroundObjectMobile[1].maxSpeed, 1280 << 16);
}

// Every helicopter type's derived figures are what the arithmetic says, not a
// 16.16 value that overflowed: the hover power (gravity x weight), the
// maximum power over it and the torque's 110 % of that all stay below 32768,
// and the collective keys' step and the drags follow from them.
TEST_F(World, EveryHelicopterTypesDerivedFiguresFit) {
    LoadTypeTables();
    const double g = kSetupGravity / 65536.0;
    for (int n = 0; n < kHelicopterTypeCount; ++n) {
        SCOPED_TRACE("helicopter type " + std::to_string(n));
        const HelicopterType& h = aTypeHelicopter[n];
        const double weight = h.referenceWeight / 65536.0, fraction = h.hoverFraction / 65536.0;
        ASSERT_GT(fraction, 0.0);
        const double hover = g * weight, maximum = hover / fraction;
        EXPECT_LT(1.1 * maximum, 32767.0);
        EXPECT_NEAR(h.hoverPower / 65536.0, hover, 0.01);
        EXPECT_NEAR(h.maxPower / 65536.0, maximum, 0.01);
        EXPECT_NEAR(h.powerStep / 65536.0, maximum / 20.0, 0.01);
        EXPECT_GT(h.collectiveStep, 0);
        EXPECT_LT(h.collectiveStep, h.maxPower / 10);
        const double a = maximum / weight;
        EXPECT_NEAR(h.verticalDrag / 65536.0, std::fabs((a - g) / (h.speedLimits.z / 65536.0)), 0.01);
    }
}

// The component entries found by key through the lego frame, field by field
// in the modules' order.
TEST_F(World, ComponentEntriesReadThroughTheFrame) {
    std::set<std::string> models;
    for (const mkworld::DemoModel& m : mkworld::DemoModels()) models.insert(m.id);
    for (const mkworld::Appear& a : mkworld::Appearances()) {
        // Every model an entry names is one of the theatre's appearance files.
        EXPECT_EQ(models.count(a.model), 1u) << a.key;
        EXPECT_EQ(models.count(a.wreck), 1u) << a.key;
        LegoEntry e{};
        IffChunk* c = LegoOpenEntry(&e, nullptr, "appr", LegoKeyOf(a.key), "TEST", 0);
        EXPECT_STREQ(iffReadString(c), a.model) << a.key;
        EXPECT_STREQ(iffReadString(c), a.wreck) << a.key;
        iffReadLong(c);
        EXPECT_EQ(iffReadLong(c), a.explosionSize) << a.key;
        EXPECT_EQ(iffReadLong(c), a.smokeSeconds) << a.key;
        EXPECT_EQ(static_cast<int8_t>(iffReadByte(c)), a.destructionType) << a.key;
        iffReadLong(c);
        // The child records, each naming one of the theatre's models.
        ASSERT_EQ(iffReadLong(c), static_cast<int32_t>(a.children.size())) << a.key;
        for (const mkworld::AppearChild& child : a.children) {
            EXPECT_STREQ(iffReadString(c), child.name) << a.key;
            EXPECT_STREQ(iffReadString(c), child.model) << a.key;
            EXPECT_EQ(models.count(child.model), 1u) << a.key << " " << child.name;
            const FixVector offset = iffReadVector(c);
            EXPECT_EQ(offset.x, child.offset.x) << a.key << " " << child.name;
            EXPECT_EQ(offset.z, child.offset.z) << a.key << " " << child.name;
            iffReadAngles(c);
        }
        LegoCloseEntry(&e);
    }
    for (const mkworld::Damg& d : mkworld::Damages()) {
        LegoEntry e{};
        IffChunk* c = LegoOpenEntry(&e, nullptr, "damg", LegoKeyOf(d.key), "TEST", 0);
        EXPECT_EQ(iffReadLong(c), d.radius) << d.key;
        for (int32_t x : d.halfExtents) EXPECT_EQ(iffReadLong(c), x) << d.key;
        EXPECT_EQ(iffReadLong(c), d.originHeight) << d.key;
        EXPECT_EQ(iffReadLong(c), d.hitPoints) << d.key;
        EXPECT_EQ(iffReadLong(c), d.initialDamage) << d.key;
        EXPECT_EQ(iffReadByte(c), d.damageClass) << d.key;
        EXPECT_EQ(iffReadByte(c), d.subtype) << d.key;
        LegoCloseEntry(&e);
    }
    // Every weapon template's appearance and weapon damage are there.
    for (const WeaponEntryFile& w : mkworld::WeaponEntries()) {
        LegoEntry e{};
        LegoOpenEntry(&e, nullptr, "appr", LegoKeyOf(w.appearanceKey.c_str()), "MISL", w.weaponType);
        LegoCloseEntry(&e);
        IffChunk* c = LegoOpenEntry(&e, nullptr, "weapdamg", LegoKeyOf(w.damageKey.c_str()), "MISL", w.weaponType);
        EXPECT_GT(iffReadLong(c), 0) << w.id;
        LegoCloseEntry(&e);
    }
}

struct FileSetting {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
};

// The engine .ini (named by the demo missions' GMST chunk): the keys its
// systems read, with the engine's defaults.
const FileSetting kEngineSettings[] = {
    {"DEMO.ini", "RendPub", "CacheMDFFile", ""},
    {"DEMO.ini", "RendPub", "CacheMDFFile2", ""},
    {"DEMO.ini", "RendPub", "CacheMDFFile3", ""},
    {"DEMO.ini", "RendPub", "Wireframe", "0"},
    {"DEMO.ini", "RendPub", "Dither", "1"},
    {"DEMO.ini", "RendPub", "AppearanceMDFFile", ""},
    {"DEMO.ini", "RendPub", "PathsFile", "paths.txt"},
    {"DEMO.ini", "RendPub", "WorldFile", "world.iff"},
    {"DEMO.ini", "RendPub", "VFXShade", "vfxshade.shd"},
    {"DEMO.ini", "RenderSystem", "Logging", "0"},
    {"DEMO.ini", "RenderSystem", "Logfile", "test.log"},
    {"DEMO.ini", "RenderSystem", "InitHandles", "1536"},
    {"DEMO.ini", "RenderSystem", "HeapSize", "1048576"},
    {"DEMO.ini", "VFXOASystem", "NumLODs", "1"},
    {"DEMO.ini", "VFXOASystem", "UseShadows", "1"},
    {"DEMO.ini", "VFXOASystem", "DefaultShadowWidth", "32"},
    {"DEMO.ini", "VFXOASystem", "DefaultShadowRecalcRate", "3"},
    {"DEMO.ini", "SkySystem", "NumRows", "6"},
    // SkyColor and HazeColor are the demo sky's own (mkworld_sky_test), and
    // so is NumCols (below).
    {"DEMO.ini", "SkySystem", "HazeWidthAboveHor", "60000"},
    {"DEMO.ini", "SkySystem", "HazeWidthBelowHor", "60000"},
    {"DEMO.ini", "SkySystem", "MaxDeclination", "1.8"},
    {"DEMO.ini", "SkySystem", "Coarse", "0"},
    {"DEMO.ini", "SkySystem", "SkyFile", ""},
    {"DEMO.ini", "TerrainSystem", "Dither", "0"},
    {"DEMO.ini", "TerrainSystem", "MaxPolys", "400"},
    {"DEMO.ini", "TerrainSystem", "PerspectiveDepth", "50000"},
    {"DEMO.ini", "TerrainSystem", "CacheUpdate_ms", "500"},
    {"DEMO.ini", "HField", "Scale", "0"},
    {"DEMO.ini", "HField", "LOSFudge", "0"},
    {"DEMO.ini", "LOD0", "NumTransitionsLog2", "4"},
    {"DEMO.ini", "CTS", "DetailLevelling", "0"},
    {"DEMO.ini", "CTS", "TextureDLDepth0", "50000"},
    {"DEMO.ini", "CTS", "TextureDLDepth1", "100000"},
    {"DEMO.ini", "CTS", "TextureDLDepth2", "200000"},
    {"DEMO.ini", "CTS", "TextureDLDepth3", "400000"},
    {"DEMO.ini", "Haze", "MaxHazeDistance", "400000"},
    {"DEMO.ini", "Haze", "HazeChunkBase", "CM_HAZ__"},
};

// The sky's grid columns divide the width of every camera window (the views
// 320 and 640 pixels wide, the sight's pictures 72 and 144), so the sky
// reaches each window's right edge.
TEST_F(World, SkyGridColumnsDivideEveryCameraWindow) {
    const int32_t cols = GetPrivateProfileInt("SkySystem", "NumCols", -1, "DEMO.ini");
    ASSERT_GT(cols, 0);
    for (int32_t width : {320, 640, 72, 144}) EXPECT_EQ(width % cols, 0) << width;
}

TEST_F(World, EngineSettingsHoldTheEnginesDefaults) {
    ASSERT_EQ(std::string(mkworld::kEngineName) + ".ini", "DEMO.ini");
    for (const FileSetting& s : kEngineSettings) {
        SCOPED_TRACE(std::string(s.file) + " [" + s.section + "] " + s.key);
        EXPECT_EQ(String(s.file, s.section, s.key), s.value);
    }
    // The appearances lie in the tree's own appearance folder.
    const std::string appearance = String("DEMO.ini", "RendPub", "AppearancePath");
    EXPECT_EQ(appearance, String("zq.ini", "Path", "Appearance"));
    std::string posix = appearance;
    for (char& c : posix)
        if (c == '\\') c = '/';
    EXPECT_TRUE(fs::is_directory(posix)) << appearance;
}

// The terrain's detail tables have no defaults: the terrain needs [LOD0]
// with a MorphDepth and an EndDepth for each level, the levels must follow
// each other out to the far clip, and so in every further table the MeshDetail
// setting picks. Each table keeps its meshes finer than the one before (its
// levels end no nearer, one of them farther), so every band of the setting
// draws the ground differently.
TEST_F(World, TerrainDetailTablesCoverEveryMeshLevel) {
    int32_t tables = 0;
    std::vector<int32_t> previousEnds;
    for (;; ++tables) {
        char section[8];
        std::snprintf(section, sizeof section, "LOD%d", tables);
        const int32_t levels = GetPrivateProfileInt(section, "NumLODs", -1, "DEMO.ini");
        if (levels == -1) break;
        SCOPED_TRACE(section);
        ASSERT_GE(levels, 1);
        ASSERT_LE(levels, 4);   // the mesh levels a terrain block holds
        std::vector<int32_t> ends;
        int32_t previousEnd = 0;
        for (int32_t i = 0; i < levels; ++i) {
            char morphKey[24], endKey[24];
            std::snprintf(morphKey, sizeof morphKey, "MorphDepth%02d", i);
            std::snprintf(endKey, sizeof endKey, "EndDepth%02d", i);
            const int32_t morph = GetPrivateProfileInt(section, morphKey, -1, "DEMO.ini");
            const int32_t end = GetPrivateProfileInt(section, endKey, -1, "DEMO.ini");
            SCOPED_TRACE(i);
            ASSERT_NE(morph, -1);
            ASSERT_NE(end, -1);
            EXPECT_GE(morph, previousEnd);
            EXPECT_LT(morph, end);
            previousEnd = end;
            ends.push_back(end);
        }
        EXPECT_GE(previousEnd, GetPrivateProfileInt("GRAPHICS", "FarClip", 0, "zq.ini"));
        if (!previousEnds.empty()) {
            ASSERT_EQ(ends.size(), previousEnds.size());
            bool farther = false;
            for (size_t i = 0; i < ends.size(); ++i) {
                EXPECT_GE(ends[i], previousEnds[i]) << i;
                farther = farther || ends[i] > previousEnds[i];
            }
            EXPECT_TRUE(farther);
        }
        previousEnds = ends;
    }
    // MeshDetail 0 to 15 falls in four bands (the engine's level is
    // detail x tables / 15), one table each.
    EXPECT_EQ(tables, 4);
}

// The engine's resource file, found through the engine .ini the way the
// engine start finds it, read by the texture cache, the haze and the dither
// readers.
TEST_F(World, EngineResourcesReadThroughTheEngineReaders) {
    const std::string ini = std::string(mkworld::kEngineName) + ".ini";
    ASSERT_TRUE(fs::is_regular_file(ini));
    const std::string mdfName = String(ini.c_str(), "RendPub", "MDFFile");
    auto mdf = std::make_unique<MDF>(mdfName.c_str());
    mdf->ReadDirectory();

    auto cache = std::make_unique<TextureCache>();
    cache->Init(ini.c_str(), mdf.get());
    EXPECT_EQ(cache->Compressed, 1);
    const std::vector<uint8_t> palette = mkworld::WorldPalette8();
    const std::vector<uint8_t> yuv = BuildYuvToIndexTable(palette.data(), mkworld::kWorldColours);
    int32_t frame = 1;
    for (DemoGround g : kDemoGrounds) {
        const std::string key = mkworld::GroundTextureKey(g);
        const std::vector<uint8_t> rgb = DrawDemoTexture(g, 0);
        const CompressedTexture want = CompressTexture(rgb.data(), yuv.data());
        for (int k = 0; k < kTextureClasses; ++k) {
            cache->ReleaseAll();
            cache->SetFrameNumber(++frame);
            TextureSlot* slot = cache->Acquire(k, key.c_str());
            ASSERT_NE(slot, nullptr) << key << " class " << k;
            if (!slot->name) cache->Fill(slot, key.c_str());
            ASSERT_EQ(slot->edge, SlotEdge(k));
            for (int r = 0; r < slot->edge; ++r)
                ASSERT_EQ(std::memcmp(slot->texels + r * 256, &want.expected[k][r * slot->edge], slot->edge), 0)
                    << key << " class " << k << " row " << r;
            // Only the world's entries: those the dusk darkens and night
            // vision turns green.
            for (int r = 0; r < slot->edge; ++r)
                for (int c = 0; c < slot->edge; ++c)
                    ASSERT_TRUE(mkworld::kWorldColours.Has(slot->texels[r * 256 + c])) << key << " class " << k;
        }
    }
    cache->ReleaseAll();

    ColorTranslationTables haze(ini.c_str(), mdf.get());
    ASSERT_EQ(haze.count, 16);
    // The nearest table leaves every colour as it is; the farthest moves the
    // ground towards the pale haze.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette[3 * haze.Table(0)[i]], palette[3 * i]) << i;
    const int grass = mkworld::kGroundFirst + 8;
    const uint8_t hazed = haze.Table(haze.count - 1)[grass];
    EXPECT_GT(palette[3 * hazed] + palette[3 * hazed + 1] + palette[3 * hazed + 2],
              palette[3 * grass] + palette[3 * grass + 1] + palette[3 * grass + 2]);

    DitherTables dither;
    dither.Load(mdf.get(), mkworld::kDitherChunk);
    EXPECT_GE(dither.count, kMinDitherTables);
}

}  // namespace

namespace {

// " words of the text " in lower case, so a phrase is found as whole words.
std::string Words(const std::string& text) {
    std::string out = " ";
    for (char c : text) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += (std::isalnum(static_cast<unsigned char>(l)) || l == '\'') ? l : ' ';
    }
    return out + " ";
}

}  // namespace

// The co-pilot's remarks draw their clip at random, and one clip may serve
// more than one remark: whatever the draw, the words said fit what happened.
TEST(MkworldSpeech, RemarkWordsFitEveryEventThatSaysThem) {
    std::map<std::string, std::string> words;
    for (const auto& [voice, line] : mkworld::SpeechLines()) words[line.file] = Words(line.text);
    struct Event {
        const char* what;
        std::function<const char*(int32_t)> pick;
        std::vector<const char*> untrue;   // phrases that would tell another event
    };
    const Event events[] = {
        {"enemy fire hits the helicopter", [](int32_t d) { return PlayerHitRemark(d); },
         {"ours", "friendly", "friendlies", "got him", "destroyed", "burn", "good shot"}},
        {"the player's fire destroys a friendly unit", [](int32_t d) { return PlayerKillRemark(SIDE_FRIENDLY, d); },
         {"hit", "got him", "destroyed", "burn", "good shot", "enemy"}},
        {"the player's fire destroys a neutral unit", [](int32_t d) { return PlayerKillRemark(SIDE_NEUTRAL, d); },
         {"hit", "got him", "destroyed", "burn", "good shot", "enemy"}},
        {"the player's fire destroys an enemy unit", [](int32_t d) { return PlayerKillRemark(SIDE_ENEMY, d); },
         {"ours", "friendly", "hit", "oh no"}},
    };
    for (const Event& e : events) {
        std::set<std::string> said;
        for (int32_t draw = 0; draw < 100; ++draw)
            if (const char* clip = e.pick(draw)) said.insert(clip);
        EXPECT_FALSE(said.empty()) << e.what;
        for (const std::string& clip : said) {
            ASSERT_TRUE(words.count(clip)) << e.what << ": the demo has no words for " << clip;
            for (const char* phrase : e.untrue)
                EXPECT_EQ(words[clip].find(std::string(" ") + phrase + " "), std::string::npos)
                    << e.what << ": " << clip << " says '" << words[clip] << "'";
        }
    }
}
