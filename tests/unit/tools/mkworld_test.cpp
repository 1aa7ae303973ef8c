// What mkworld writes, read back with the programs' own readers from the
// tree's bin folder, the way flight and tutor find it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "input/keytable.h"
#include "platform/catalog.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/world.h"

namespace {

namespace fs = std::filesystem;

// Builds a tree and works in its bin folder, as the programs do.
class World : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mkworld::WriteWorld(dir_.path(), &error)) << error;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(chdir((dir_.path() + "/bin").c_str()), 0);
    }
    void TearDown() override {
        FreeTextFiles();
        SetLanguage(0);
        SetTextDirectory("..\\data\\iff\\");
        if (chdir(old_.c_str()) != 0) std::abort();
    }

    static std::string String(const char* file, const char* section, const char* key) {
        char buffer[1024];
        GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer, file);
        return buffer;
    }

    TempDir dir_{false};
    std::string old_;
};

TEST_F(World, TreeHoldsTheRunLayout) {
    const char* binFiles[] = {"zq.ini",      "tut.ini",     "catalog.ini", "error.iff",
                              "Wrapper.ini", "terrain.ini", "defaults.ini", "onetime.dat"};
    for (const char* f : binFiles) EXPECT_TRUE(fs::is_regular_file(f)) << f;
    const char* dataFiles[] = {"../data/iff/misctext.iff", "../data/iff/radiotxt.iff", "../data/iff/input.iff"};
    for (const char* f : dataFiles) EXPECT_TRUE(fs::is_regular_file(f)) << f;
    // Sound is off in the demo: dig.ini exists only when sound does.
    EXPECT_FALSE(fs::exists("dig.ini"));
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
    {"SOUND", "NumberChannels", "16"},  {"SOUND", "EngineVolume", "127"},   {"SOUND", "SFXVolume", "127"},
    {"SOUND", "SpeechVolume", "127"},   {"SOUND", "WeaponSFXOn", "1"},      {"SOUND", "EngineSFXOn", "1"},
    {"SOUND", "SFXOn", "1"},            {"SOUND", "SpeechOn", "1"},         {"SOUND", "CPGSpeechOn", "1"},
    {"SOUND", "BettySpeechOn", "1"},    {"SOUND", "RadioSpeechOn", "1"},    {"SOUND", "TextSpeechOn", "1"},
    {"DYNAMICS", "AltitudeEffects", "0"},   {"DYNAMICS", "FullDynamics", "0"},
    {"DYNAMICS", "TranslationalLift", "0"}, {"DYNAMICS", "GroundEffect", "0"},
    {"DYNAMICS", "RealisticCollective", "0"}, {"DYNAMICS", "FullyAerobatic", "0"},
    {"DYNAMICS", "WeightEffects", "0"},     {"DYNAMICS", "RealRates", "1"},
    {"GRAPHICS", "XResVideoMode", "320"}, {"GRAPHICS", "YResVideoMode", "240"}, {"GRAPHICS", "DrawSky", "0"},
    {"GRAPHICS", "MaxBitmaps", "150"},    {"GRAPHICS", "Dither", "0"},          {"GRAPHICS", "Shadows", "0"},
    {"GRAPHICS", "FarClip", "400000"},    {"GRAPHICS", "MeshDetail", "0"},      {"GRAPHICS", "Perspective", "0"},
    {"GRAPHICS", "DetailedHelicopters", "0"}, {"GRAPHICS", "GammaCorrection", "0"},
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
    {"Splash", "Count1", "1"},               {"Splash", "PIC320N00P1", ""},
    {"Splash", "PIC640N00P1", ""},           {"FlightTree", "items", ""},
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
    // The two limits read with two defaults: the own file's in tut.ini, the
    // zq.ini readers' in zq.ini.
    EXPECT_EQ(GetPrivateProfileInt("Init", "MemNeeded", 0, "tut.ini"), 4300000);
    EXPECT_EQ(GetPrivateProfileInt("Init", "CacheInMemLimit", 0, "tut.ini"), 3000000);
    EXPECT_EQ(GetPrivateProfileInt("Init", "MemNeeded", 0, "zq.ini"), 4500000);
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

TEST_F(World, OtherSettingsFiles) {
    EXPECT_EQ(GetPrivateProfileInt("Init", "ObjNum", -1, "Wrapper.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt("Init", "MLoad", -1, "Wrapper.ini"), 4);
    EXPECT_EQ(GetPrivateProfileInt("Init", "HLead", -1, "Wrapper.ini"), 0);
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
    const char* shown;   // pattern of the screen message
};

TEST_F(World, EveryFatalNumberHasItsMessageInEachLanguage) {
    const Stop stops[] = {
        {0, 0, nullptr, "not enough free memory to run Kestrin.*again\\.\n"},
        {0, 1, nullptr, "pas assez de m.moire libre"},
        {0, 2, nullptr, "nicht gen.gend freier Speicher"},
        {1, 0, nullptr, "Kestrin ran out of memory"},
        {1, 1, nullptr, "Kestrin manque de m.moire"},
        {1, 2, nullptr, "Kestrin hat keinen Speicher mehr"},
        {50, 0, "zq.ini", "missing or cannot be read.* - zq\\.ini\\.\n"},
        {50, 1, "zq.ini", "absent ou illisible.* - zq\\.ini\\.\n"},
        {50, 2, "zq.ini", "fehlt oder ist nicht lesbar.* - zq\\.ini\\.\n"},
        {52, 0, "CNTRL.DAT", "cannot write a file.* - CNTRL\\.DAT\\.\n"},
        {52, 1, "CNTRL.DAT", "ne peut pas .crire un fichier"},
        {52, 2, "CNTRL.DAT", "kann eine Datei nicht schreiben"},
        {53, 0, nullptr, "error\\.iff is missing"},
        {53, 1, nullptr, "error\\.iff manque"},
        {53, 2, nullptr, "error\\.iff fehlt"},
        {54, 0, "dig.ini", "sound driver named in dig\\.ini.* - dig\\.ini\\.\n"},
        {54, 1, "dig.ini", "pilote son"},
        {54, 2, "dig.ini", "Soundtreiber"},
        {99, 0, nullptr, "internal error"},
        {100, 1, nullptr, "erreur interne"},
        {906, 2, nullptr, "internen Fehlers"},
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

}  // namespace
