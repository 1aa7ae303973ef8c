// The settings files of bin: zq.ini (flight's own file, and the file both
// programs read for the shared sections), tut.ini (tutor's own file),
// catalog.ini with its (still empty) catalog, Wrapper.ini (map and briefing),
// terrain.ini and defaults.ini (the options screen's graphics defaults).
// Every key the programs read is written with the program's own default, so a
// fresh tree behaves as if the keys were missing, except where noted. Each
// value in the tables is named by its key.
//
// dig.ini belongs to the sound family: sound exists only when that file does.
// CDEMU.INI is not written: the demo's data lies on disk, so no CD drive
// needs to be emulated.
#include <string>
#include <vector>

#include "platform/profile_write.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

struct Value {
    Value(const char* text) : text(text) {}
    Value(int number) : text(std::to_string(number)) {}
    std::string text;
};

struct Key {
    const char* key;
    Value value;
};

struct Section {
    const char* name;
    std::vector<Key> keys;
};

// The launcher message and the CD prompt keep their '~' language variants.
const char* const kLauncherMessage =
    "You must run Kestrin by typing KN~Lancez Kestrin en tapant KN~Starten Sie Kestrin mit dem Befehl KN";
const char* const kCdPrompt =
    "Insert CD %d^back into^Drive %c:~Remettez le CD %d^dans le^lecteur %c:~Legen Sie CD %d^wieder ins^Laufwerk %c:";

// [Init] MemNeeded and CacheInMemLimit are read twice with different defaults:
// from the own settings file by the start-up and the model cache, and from
// zq.ini in both builds by the sprite effects and the sound cache. The cache
// limits keep the readers' defaults. MemNeeded is what the demo needs, so a
// machine with less is told so at start instead of failing later on a file
// it cannot load: measured with KN_FREEMEM, flight's missions start from
// 5.22 MB (CAMP001, also flown to victory with 5.25 MB) and tutor's lessons
// from 5.51 MB (TUT02-TUT04); each rounded up.
constexpr int kOwnMemNeeded = 5600000;   // tut.ini: tutor's start-up
constexpr int kZqMemNeeded = 5300000;    // zq.ini: flight's start-up, and the sprites in both
constexpr int kOwnCacheInMemLimit = 3000000;
constexpr int kZqCacheInMemLimit = 3500000;

std::vector<Key> InitKeys(int memNeeded, int cacheInMemLimit) {
    return {
        {"Language", 0},
        {"MemNeeded", memNeeded},
        {"RenderMemory", 750000},
        {"LoadKeyMap", 0},
        {"LoadJoyMap", 0},
        {"CacheInMemLimit", cacheInMemLimit},
        {"CacheInRenderMemLimit", 300000},
    };
}

std::vector<Key> PathKeys(size_t count) {
    std::vector<Key> keys;
    for (size_t i = 0; i < count && i < DataPaths().size(); ++i)
        keys.push_back({DataPaths()[i].key, DataPaths()[i].path});
    return keys;
}

// The sections each build reads from its own file, after [Init] and [Path].
std::vector<Section> OwnSections() {
    return {
        // The engine's master volume sits at half: the rotor's loudness
        // follows the collective up to full volume, so at full volume it
        // would stop rising at half collective.
        {"SOUND",
         {{"NumberChannels", 16}, {"EngineVolume", 60}, {"SFXVolume", 127}, {"SpeechVolume", 127},
          {"WeaponSFXOn", 1}, {"EngineSFXOn", 1}, {"SFXOn", 1}, {"SpeechOn", 1}, {"CPGSpeechOn", 1},
          {"BettySpeechOn", 1}, {"RadioSpeechOn", 1}, {"TextSpeechOn", 1}}},
        {"DYNAMICS",
         {{"AltitudeEffects", 0}, {"FullDynamics", 0}, {"TranslationalLift", 0}, {"GroundEffect", 0},
          {"RealisticCollective", 0}, {"FullyAerobatic", 0}, {"WeightEffects", 0}, {"RealRates", 1}}},
        {"GRAPHICS",
         // What any machine of today affords: the sky image, shadows,
         // perspective-correct textures and the detailed helicopter models.
         {{"XResVideoMode", 320}, {"YResVideoMode", 240}, {"DrawSky", 1}, {"MaxBitmaps", 150}, {"Dither", 0},
          {"Shadows", 1}, {"FarClip", 400000}, {"MeshDetail", 0}, {"Perspective", 1}, {"DetailedHelicopters", 1},
          {"GammaCorrection", 0}}},
        {"GAMEPLAY",
         {{"EnemyQuality", 0}, {"CPGInvolvement", 0}, {"Wind", 0}, {"Turbulence", 0}, {"TutorialDelay", 0}}},
        {"CHEATS",
         {{"InfiniteAmmo", 0}, {"Invulnerability", 0}, {"Landings", 0}, {"RealisticRWR", 1},
          {"TADS_FOVRealistic", 0}, {"ObjectDamageRealistic", 0}}},
        {"RECORDER", {{"WriteTime", 10}, {"PieceTime", 1}, {"ForwardTime", 5}}},
        {"MASTERMODE", {{"RadarMode", 0}, {"AcquisitionMode", 0}, {"MissileMode", 0}}},
        {"CAMERAS", {{"MissileCam", 0}, {"IncomingMissileCam", 0}, {"IncomingMissileRange", 60000}, {"DeathCam", 0}}},
    };
}

std::vector<Section> TutorIni() {
    std::vector<Section> file = {{"Init", InitKeys(kOwnMemNeeded, kOwnCacheInMemLimit)},
                                 {"Path", PathKeys(kOwnPathCount)}};
    for (Section& s : OwnSections()) file.push_back(s);
    return file;
}

std::vector<Section> ZqIni() {
    std::vector<Key> init = InitKeys(kZqMemNeeded, kZqCacheInMemLimit);
    init.push_back({"KNM", kLauncherMessage});
    init.push_back({"UseSpeedyTimer", 0});
    std::vector<Section> file = {{"Init", init}, {"Path", PathKeys(DataPaths().size())}};
    for (Section& s : OwnSections()) file.push_back(s);
    const std::vector<Section> shared = {
        {"NAVMAP", {{"PlayerLine", 0}, {"ShiftDiff", 1}, {"NATOIcons", 0}}},
        // The developer switch stays off: the programs then insist on the
        // launcher's mark.
        {"Backdoors", {{"FullOnFlightModel", 0}, {"RECORDER_DEBUG", 0}, {"NAVSTAT_DEBUG", 0}}},
        // Phase 1 is the loading screen: one picture for each screen width.
        {"Splash", {{"Count1", 1}, {"PIC320N00P1", kSplash320}, {"PIC640N00P1", kSplash640}}},
        {"CD", {{"Prompt", kCdPrompt}}},
        // Archive trees mounted at start-up; the demo's data lies loose.
        {"FlightTree", {{"items", ""}}},
        {"TutorialTree", {{"items", ""}}},
    };
    file.insert(file.end(), shared.begin(), shared.end());
    return file;
}

const char* const kCatalogFile = "catalog.dat";

std::vector<Section> CatalogIni() {
    return {{"FileCatalog",
             {{"CatalogName", DataFile(DataDir::Data, kCatalogFile).c_str()},
              {"Resident", 0},
              {"CDCount", 1},
              {"IDName", "CD%02d"}}}};
}

std::vector<Section> WrapperIni() {
    // NavHi (button highlight) is left out: its default -2 switches the
    // highlight off, and the reader takes no sign from the file. HLead puts
    // two rows between the briefing's lines, so descenders do not touch the
    // next line's capitals.
    std::vector<Section> file = {{"Init", {{"ObjNum", 0}, {"MLoad", 4}, {"HLead", 2}}}};
    Section zoom{"SC", {}};
    constexpr int kZoomLevels = 10;
    int factor = 1;   // each map zoom level doubles the one before
    for (int level = 0; level < kZoomLevels; ++level, factor *= 2)
        zoom.keys.push_back({nullptr, factor});
    file.push_back(zoom);
    // Briefing fonts 0..7: empty keeps the built-in font of the slot.
    Section fonts{"BRFONT", {}};
    constexpr int kBriefingFonts = 8;
    for (int slot = 0; slot < kBriefingFonts; ++slot) fonts.keys.push_back({nullptr, ""});
    file.push_back(fonts);
    file.push_back({"Divisions",
                    {{"00", "1st Attack Helicopter Battalion"},
                     {"01", "2nd Attack Helicopter Battalion"},
                     {"02", "3rd Air Cavalry Squadron"}}});
    return file;
}

std::vector<Section> TerrainIni() {
    return {{"CacheFile", {{"CurrentCacheFile", "game\\c01_06.zip"}, {"QuickID", ""}}}};
}

// The options screen's "defaults" button copies these into both settings files.
std::vector<Section> DefaultsIni() {
    return {{"GRAPHICS",
             {{"XResVideoMode", 320}, {"YResVideoMode", 240}, {"FarClip", 400000}, {"MeshDetail", 0},
              {"MaxBitmaps", 100}, {"Dither", 0}, {"DrawSky", 0}, {"Shadows", 0}, {"Perspective", 1},
              {"DetailedHelicopters", 0}, {"GammaCorrection", 0}}}};
}

// Keys given as null are numbered in order ("0", "1", ...).
bool WriteIni(const Tree& tree, const char* name, const std::vector<Section>& sections, std::string* error) {
    std::vector<ProfileSection> file;
    for (const Section& s : sections) {
        ProfileSection out{s.name, {}};
        int number = 0;
        for (const Key& k : s.keys) {
            std::string value;
            if (!ToCp437(k.value.text, &value, error)) return false;
            out.entries.push_back({k.key ? k.key : std::to_string(number), value});
            ++number;
        }
        file.push_back(out);
    }
    std::string text;
    if (!ProfileFileText(file, &text, error)) {
        *error = std::string(name) + ": " + *error;
        return false;
    }
    return tree.Write(name, text, error);
}

bool WriteSettings(const Tree& tree, std::string* error) {
    return WriteIni(tree, "zq.ini", ZqIni(), error) && WriteIni(tree, "tut.ini", TutorIni(), error) &&
           WriteIni(tree, "catalog.ini", CatalogIni(), error) &&
           // No disc holds demo data: a catalog of no records.
           tree.Write(DataFile(DataDir::Data, kCatalogFile), std::string(), error) &&
           WriteIni(tree, "Wrapper.ini", WrapperIni(), error) && WriteIni(tree, "terrain.ini", TerrainIni(), error) &&
           WriteIni(tree, "defaults.ini", DefaultsIni(), error);
}

const RegisterFamily kSettings("settings", WriteSettings);

}  // namespace
}  // namespace mkworld
