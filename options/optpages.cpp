/*
 * Carries option values between three places: the ini, key map and joystick files, the live
 * globals the game runs on, and the item values the menu pages display. Reading takes file values
 * into the globals, filling turns globals into item values, and applying turns items back into
 * globals and queues the ini keys for one rewrite of both files. Filling does not look at the
 * files, so a page reset from disk has to be read first and filled after. Page numbers are fixed
 * cases in each of those steps. Whole-file copies of the two ini files, kept per page, are what a
 * cancelled page is restored from.
 */
#include "options/optpages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "god/build.h"
#include "god/mission.h"
#include "graphics/video.h"
#include "host/audio.h"
#include "host/host.h"
#include "input/joystick.h"
#include "input/kbdlib.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "legos/wcontrol/heliwcon.h"
#include "navmap/popup.h"
#include "objects/player.h"
#include "render/frame.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "sound/sound.h"
#include "sound/speech.h"

// Indexed directly by page number. Within a page, kind, value and parameter are parallel arrays,
// so one item index selects an item in all three.
OptionsPage OptionsPages[kOptionsPages];
int32_t OptionsPageCount = 0;
// 1 asks for 320x240 and 0 for 640x480. The code below records the wish and writes it to the files
// but does not switch the video mode.
int32_t WantLowRes = 1;

// Rows run from the lowest detail to the highest, in the item order of GraphicsDetailItems. The
// numbers are slider positions, not settings: the 3 that opens the first row stands for a FarClip
// of 200000. A row counts as chosen when all eight values match exactly.
const int32_t kGraphicsPresets[3][8] = {
    {3, 0, 1, 1, 0, 0, 0, 0},
    {5, 5, 5, 1, 1, 0, 0, 0},
    {9, 9, 9, 1, 1, 1, 1, 1},
};
// Columns follow the order of FlightModelSetting. The comparison is exact, so one differing switch
// makes the page show the fourth choice instead of a preset.
const int32_t kFlightModelPresets[3][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
};
// Columns are Landings, ObjectDamageRealistic, RealisticRWR and TADS_FOVRealistic. Landings counts
// down while the others count up. InfiniteAmmo and Invulnerability have no column, so changing
// them does not alter which preset is shown.
const int32_t kRealismPresets[3][4] = {
    {2, 0, 0, 0},
    {1, 1, 0, 0},
    {0, 1, 1, 1},
};

namespace {

// Stays null until OptionsSetMessageHook is called; until then OptionsMessage drops its text
// silently.
OptionsMessageFn g_message = nullptr;

constexpr int32_t kBusyCursor = 6;

// The first lesson of the tutorial keeps its resolution whatever page 2 says.
bool ResolutionLocked() { return kTutorBuild && TutorialLesson == 1; }

// Free memory is asked for at each call, so the answer can change during a run.
bool SmallMachineOrLowMemory() { return SmallMachine || MemoryAvailable() < 1000000; }

// A missing key yields the fallback, 0 unless given. Callers with a range clamp afterwards, so a
// missing FarClip becomes 50000 and not 0.
int32_t ReadOwn(const char* section, const char* key, int32_t fallback = 0) {
    return GetPrivateProfileInt(section, key, fallback, OwnSettingsFile());
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

OptionsPage& Page(int32_t n) { return OptionsPages[n]; }

void BusyCursor(bool busy) { SetMouseCursor(busy ? kBusyCursor : 0); }

// The player's weapon control follows the co-pilot choice at once: with
// involvement 0 ("CO-PILOT FIRES") the crew answers a missile with the
// jammers and decoys, with 1 ("I FIRE") the player does.
void SetCoPilotInvolvement(MissionSettings& s, int32_t involvement) {
    // The setting is stored even when the player has no slot yet; the weapon control is touched
    // only once the slot is in use and has one.
    s.CPGInvolvement = static_cast<int16_t>(involvement);
    if (PlayerSlots[0].slotIndex == -1) return;
    if (HeliWeaponControl* w = PlayerSlots[0].weapons) w->jammerAutoOff = involvement == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- settings as the program keeps them
// The TERRAIN slider runs from LOW (0) to HIGH (9); MeshDetail runs the other
// way, 0 the finest ground and 13 the coarsest the slider reaches, so the
// slider's top is the finest.
constexpr int32_t kTerrainSliderTop = 9;
// The finest MeshDetail of the capped missions.
constexpr int32_t kCappedMeshDetail = 2;

// The graphics-detail values the sliders show, page 6 items 0..7.
void GraphicsDetailItems(int32_t out[8]) {
    const MissionSettings& s = Settings;
    // FarClip 50000 to 500000 maps to 0 to 9, rounding down: 200000 and 230000 both give 3.
    // Applying a moved slider uses the inverse, (item + 1) * 50000.
    out[0] = (s.FarClip - 50000) / 50000;
    // The added half makes this the inverse of the truncating conversion in ApplyOnePage. Slider 6
    // stores (9 - 6) * 1.5 = 4.5, cut to 4; back again, 4.5 / 1.5 = 3 gives 6. Without the half, 4
    // / 1.5 would be cut to 2 and the slider would jump to 7. The clamp matters for MeshDetail 15,
    // which would otherwise give -1.
    out[1] = Clamp(kTerrainSliderTop - static_cast<int32_t>((static_cast<float>(s.MeshDetail) + 0.5f) / 1.5f), 0,
                   kTerrainSliderTop);
    // The slider's top (9) also shows the counts above it (the demo's 150).
    out[2] = Clamp(s.MaxBitmaps / 15, 0, 9);
    out[3] = s.Perspective;
    out[4] = s.DetailedHelicopters;
    out[5] = s.Dither;
    out[6] = s.Shadows;
    out[7] = s.DrawSky;
}

// The limits correspond to slider positions 7 for FarClip and 5 for MaxBitmaps. Settings itself is
// lowered, not just the value shown, so filling a page can change the live settings too.
void SmallMachineLimits() {
    if (!SmallMachine) return;
    if (Settings.FarClip > 400000) Settings.FarClip = 400000;
    if (Settings.MaxBitmaps > 75) Settings.MaxBitmaps = 75;
}

// Historic missions of the high numbers keep the terrain coarser: never
// finer than kCappedMeshDetail.
bool MeshDetailCapped() {
    // The top four bits of the word hold the mission type and the low twelve its number. 0x2064 is
    // type 2, number 100, and is capped; 0x2063 is number 99 and is not.
    const uint16_t word = ControlMissionTypeWord();
    return (word >> 12) == 2 && (word & 0xFFF) >= 100;
}

// Without the engine (the options screen before the first mission) the
// settings wait for the mission set-up to hand them over.
void GraphicsDetailSequence() {
    // With the engine up the new detail is applied at once. Otherwise the one change made here is
    // to switch the sky off on a small machine or when memory is short.
    if (RenderEngineRunning && MainCamera)
        ApplyGraphicsDetail(true);
    else if (SmallMachineOrLowMemory())
        Settings.DrawSky = 0;
}

// The order here ties three things together: the items of page 8, the columns of
// kFlightModelPresets and this table. Changing one means changing all. The index is not checked;
// callers pass 0 to 8.
int32_t* FlightModelSetting(int32_t i) {
    MissionSettings& s = Settings;
    int32_t* table[9] = {&s.RealisticCollective, &s.GroundEffect,    &s.WeightEffects,
                         &s.TranslationalLift,   &s.FullyAerobatic,  &s.FullDynamics,
                         &s.AltitudeEffects,     &s.Wind,            &s.Turbulence};
    return table[i];
}

// ---------------------------------------------------------------- sound
constexpr const char* kRadioPrefixes[] = {"wmn", "air", "art", "frp"};
// Prefixes of speech effect names, matched without regard to case. No prefix appears in two lists,
// so switching one category off leaves the others alone.
constexpr const char* kWarningPrefixes[] = {"btc", "rwr"};
constexpr const char* kCopilotPrefixes[] = {"cpg"};

bool StartsWith(const char* name, const char* prefix) {
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

// A speech category switched off: what is playing of it stops and its queued
// calls go; other categories' calls stay queued.
template <size_t N>
void PurgeSpeech(const char* const (&prefixes)[N]) {
    // With no sound channels there is nothing playing or queued to purge. Channel 0 is the speech
    // channel.
    if (NumberChannels <= 0) return;
    const SoundEffect* playing = SoundChannels[0].effect;
    for (const char* p : prefixes)
        if (playing && StartsWith(playing->name, p)) SpeechCancel(playing->name);
    // Requests pointing at a slot are cleared before the slot is freed, since a request left
    // behind would refer to a slot that a later call may fill with other speech. After the free
    // the name is no longer compared, hence the break.
    for (int s = 0; s < kSpeechSlots; ++s) {
        SoundEffect& slot = SpeechSlots[s];
        if (slot.index == kSpeechSlotFree) continue;
        for (const char* p : prefixes)
            if (StartsWith(slot.name, p)) {
                for (int i = 0; i < kSoundRequests; ++i)
                    if (RequestQueue[i].effect == &slot) SoundClearRequest(i);
                SpeechFreeSlot(s);
                break;
            }
    }
}

void SetChannelVolume(int c, int32_t volume) {
    if (SoundChannels[c].effect) host::audio::SetVolume(SoundChannels[c].handle, volume);
}

// A volume slider shows tenths of the volume, at 0 while its sound is off.
int32_t ShownVolume(int32_t on, int32_t volume) { return on ? Clamp(volume / 10, 0, 9) : 0; }

// A slider left where it was shown keeps the sound's switch and volume as
// they were, so that a volume between the tenths (127, the full volume) is
// not rounded down by an ACCEPT that moved nothing.
void SliderVolume(int32_t v, int32_t& on, int32_t& volume) {
    // The comparison uses the switch and volume as they are before the change. Volume 127 shows as
    // 9: left at 9 it stays 127, moved to 8 it becomes 80. A sound that is off shows 0, so leaving
    // it there also keeps its stored volume for later.
    if (v == ShownVolume(on, volume)) return;
    on = v > 0;
    volume = v * 10;
}

// Takes the eight item values of page 3, the first four already clamped to 0 to 9. The globals and
// Settings are updated with or without a sound driver; the channels are touched only with one.
// Writing the ini keys is left to the caller.
void ApplySound(const int32_t* v) {
    const bool driver = NumberChannels > 0;
    if (driver) {
        // Slider 0 to 8 gives 6 to 14 channels and the top position 16, skipping 15.
        // FillOptionsPage shows 16 as 16 - 6 = 10, clamped to 9, so the top position survives a
        // round trip.
        int32_t n = v[0] + 6;
        if (n == 15) n = 16;
        NumberChannels = Settings.NumberChannels = n;
    }
    SliderVolume(v[1], EngineSFXOn, EngineVolume);
    SliderVolume(v[2], SFXOn, SFXVolume);
    SliderVolume(v[3], SpeechOn, SpeechVolume);
    // Engine.
    Settings.EngineSFXOn = EngineSFXOn;
    Settings.EngineVolume = static_cast<int16_t>(EngineVolume);
    if (driver) {
        // Channels 1 to 3 carry the engine. Starting the sounds is followed by a pause because the
        // screen runs with the sound paused; without it they would be heard over the menu.
        if (EngineSFXOn) {
            for (int c : {2, 3, 1}) SetChannelVolume(c, EngineVolume);
            StartEngineSounds();
            SoundPauseAll();
        } else {
            for (int c : {2, 3, 1})
                if (SoundChannels[c].effect) SoundEndChannel(&SoundChannels[c]);
        }
    }
    // Effects.
    Settings.SFXOn = SFXOn;
    Settings.SFXVolume = static_cast<int16_t>(SFXVolume);
    // Effects take the channels from 4 upwards. The engine sounds are started again after either
    // branch, so the pause has to be repeated as well.
    if (driver) {
        if (SFXOn)
            for (int c = 4; c < kSoundChannels; ++c) SetChannelVolume(c, SFXVolume);
        else
            SoundEndEffects();
        StartEngineSounds();
        SoundPauseAll();
    }
    // Speech.
    Settings.SpeechOn = SpeechOn;
    Settings.SpeechVolume = static_cast<int16_t>(SpeechVolume);
    if (driver) {
        if (SpeechOn) SetChannelVolume(0, SpeechVolume);
        else SpeechMute();
    }
    // Weapon sounds are ended on channels 4 and 5, which the effects step above has just handled
    // as ordinary effects, so this comes after it.
    WeaponSFXOn = Settings.WeaponSFXOn = v[4];
    if (driver && !WeaponSFXOn)
        for (int c : {5, 4})
            if (SoundChannels[c].effect) SoundEndChannel(&SoundChannels[c]);
    RadioSpeechOn = Settings.RadioSpeechOn = v[5];
    CPGSpeechOn = Settings.CPGSpeechOn = v[6];
    BettySpeechOn = Settings.BettySpeechOn = v[7];
    // Speech already queued or playing was accepted under the old switches, so clearing a switch
    // is not enough to silence it; the purge removes what is left of that category.
    if (!RadioSpeechOn) PurgeSpeech(kRadioPrefixes);
    if (!BettySpeechOn) PurgeSpeech(kWarningPrefixes);
    if (!CPGSpeechOn) PurgeSpeech(kCopilotPrefixes);
}

// ---------------------------------------------------------------- joystick
bool SaveJoystickOrSay() {
    // A failed write leaves JoyConfig as changed, so the new configuration still holds for this
    // run although joycal.dat keeps the old one.
    if (SaveJoystickConfigFile()) return true;
    OptionsMessage(8, PopupMessageText(205), 2);
    return false;
}

void FillJoystickButtons() {
    OptionsPage& p = Page(14);
    // On page 14 the item number is the button number, with item 0 kept for the throttle
    // direction. Disabled items are passed over when the page is applied, so buttons this joystick
    // kind lacks end up unbound.
    for (int32_t i = 1; i <= 14 && i < kOptionsItems; ++i)
        p.kind[i] = JoystickKindHasButton(JoyConfig.kind, i) ? kItemJoystick : kItemDisabled;
}

// The highest command bound to the button, or `fallback` when none is (-1:
// the page shows the button unbound, and ACCEPT keeps it so).
int32_t CommandOfButton(int32_t button, int32_t fallback) {
    // The map is indexed by command and holds a button number, so finding a button's command takes
    // a search. Running to the end without stopping is what makes the highest command win. Without
    // a map the fallback is returned.
    int32_t* map = nullptr;
    GetKeyTables(nullptr, nullptr, &map);
    int32_t found = fallback;
    for (int32_t c = 0; c < kKeyCommandCount; ++c)
        if (map && map[c] == button) found = c;
    return found;
}

// Sets a group of radio items. A chosen index outside 0 to count - 1 clears them all.
void SetChoice(OptionsPage& p, int32_t first, int32_t count, int32_t chosen) {
    for (int32_t i = 0; i < count; ++i) p.value[first + i] = (i == chosen) ? 1 : 0;
}

// The inverse of SetChoice. An item counts only when its value is exactly 1; should several be
// set, the last wins, and with none set the fallback, usually the current setting, is kept.
int32_t ChosenAmong(const OptionsPage& p, int32_t first, int32_t count, int32_t fallback) {
    int32_t chosen = fallback;
    for (int32_t i = 0; i < count; ++i)
        if (p.value[first + i] == 1) chosen = i;
    return chosen;
}

}  // namespace

// ---------------------------------------------------------------- files
const char* OwnSettingsFile() { return kTutorBuild ? "tut.ini" : "zq.ini"; }
const char* OtherSettingsFile() { return kTutorBuild ? "zq.ini" : "tut.ini"; }

void OptionsSetMessageHook(OptionsMessageFn fn) { g_message = fn; }
void OptionsMessage(int32_t title, const char* text, int32_t prompt) {
    if (g_message) g_message(title, text, prompt);
}

namespace {
// While pages are applied, the settings they write gather here and each
// settings file is rewritten once at the end instead of once per key.
struct GatheredSetting {
    // Holds copies of the strings, because the value text comes from a local buffer of
    // WriteOptionInt that is gone before the files are written.
    std::string section, key, value;
};
struct Gathered {
    bool on = false;
    std::vector<GatheredSetting> own, other;
} g_gathered;

// The returned entries point into the strings of the list passed in, so that list must stay alive
// and unchanged until the write is done.
std::vector<ProfileSetting> SettingList(const std::vector<GatheredSetting>& settings) {
    std::vector<ProfileSetting> list;
    for (const GatheredSetting& s : settings) list.push_back({s.section.c_str(), s.key.c_str(), s.value.c_str()});
    return list;
}

// The other build's file and the own one are rewritten as a pair: a cut
// between the two never leaves one with the change and the other without.
int32_t WriteGathered(const std::vector<GatheredSetting>& other, const std::vector<GatheredSetting>& own) {
    const std::vector<ProfileSetting> a = SettingList(other), b = SettingList(own);
    return WritePrivateProfileStringsPair(a.data(), static_cast<int32_t>(a.size()), OtherSettingsFile(), b.data(),
                                          static_cast<int32_t>(b.size()), OwnSettingsFile());
}

// Gathering lasts as long as the object lives, and its destructor does the writing. Do not nest
// two of them: the inner one would discard what the outer one had gathered. That is why
// AcceptOptionsPage calls ApplyOnePage several times and not ApplyOptionsPage.
class GatherSettings {
public:
    GatherSettings() { g_gathered = Gathered{true, {}, {}}; }
    ~GatherSettings() {
        // The lists are taken out and gathering is switched off before anything else, so a setting
        // written while the message below is up goes to the file instead of into a list nobody
        // will write.
        const Gathered done = std::move(g_gathered);
        g_gathered = Gathered{};
        // Pages that write no ini keys, such as the key and joystick pages, or a graphics page
        // with nothing moved, leave both files untouched.
        if (done.other.empty() && done.own.empty()) return;
        // Cleared so that the log does not give the reason of some earlier, unrelated failure.
        errno = 0;
        if (WriteGathered(done.other, done.own)) return;
        // A full disk or a settings file that cannot be rewritten: the
        // player is told at once, and the error log says why.
        ErrorLogNote("Options screen: the settings could not be saved to %s and %s: %s", OwnSettingsFile(),
                     OtherSettingsFile(), errno ? std::strerror(errno) : "the files cannot be rewritten");
        OptionsMessage(8, PopupMessageText(207), 2);
    }
    // A copy would have a destructor of its own and finish the gathering a second time.
    GatherSettings(const GatherSettings&) = delete;
    GatherSettings& operator=(const GatherSettings&) = delete;
};
}  // namespace

// A nonzero `both` sends the key to the other build's file as well as the own one. While
// gathering, the result 1 means queued, not saved; a failed save is then reported by the
// destructor of GatherSettings. Outside gathering it is the result of the write itself.
int32_t WriteOptionInt(const char* section, const char* key, int32_t value, int32_t both) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    if (g_gathered.on) {
        if (both) g_gathered.other.push_back({section, key, text});
        g_gathered.own.push_back({section, key, text});
        return 1;
    }
    if (both) return WriteGathered({{section, key, text}}, {{section, key, text}});
    return WritePrivateProfileString(section, key, text, OwnSettingsFile());
}

namespace {
// Page 6 gives zq.$06 and tut.$06. Both buffers must hold 16 bytes.
void BackupNames(int32_t n, char* zq, char* tut) {
    std::snprintf(zq, 16, "zq.$%02d", n);
    std::snprintf(tut, 16, "tut.$%02d", n);
}
}  // namespace

namespace {
// The pages whose backups were made on this showing of the screen: a backup
// left by an earlier run (or one a failed copy kept) is not this page's.
bool g_backupMade[kOptionsPages];

void RemoveBackups(const char* zq, const char* tut) {
    if (host::FileExists(zq)) host::RemoveFile(zq);
    if (host::FileExists(tut)) host::RemoveFile(tut);
}
}  // namespace

// Copies both ini files under the page's own backup names. The page is marked as backed up only
// when both copies succeeded, and RestoreSettings refuses a page without that mark.
int32_t BackupSettings(int32_t n) {
    char zq[16], tut[16];
    BackupNames(n, zq, tut);
    const bool inRange = n >= 0 && n < kOptionsPages;
    // Cleared before copying, so a failure below cannot leave the mark of an earlier backup
    // standing.
    if (inRange) g_backupMade[n] = false;
    if (FileCopy("zq.ini", zq) && FileCopy("tut.ini", tut)) {
        if (inRange) g_backupMade[n] = true;
        return 1;
    }
    // A failed copy keeps what was there before: an older backup, which
    // CANCEL must never load.
    RemoveBackups(zq, tut);
    ErrorLogNote("The options screen could not back up zq.ini and tut.ini to %s and %s: CANCEL cannot undo the "
                 "changes on that page",
                 zq, tut);
    return 0;
}

// Puts back the files and nothing else. The live settings and the items keep their values until
// ReadOptionsPage and FillOptionsPage are run for the page.
int32_t RestoreSettings(int32_t n) {
    char zq[16], tut[16];
    BackupNames(n, zq, tut);
    if (n < 0 || n >= kOptionsPages || !g_backupMade[n]) return 0;
    if (!host::FileExists(zq) || !FileCopy(zq, "zq.ini")) return 0;
    if (!host::FileExists(tut)) return 0;
    return FileCopy(tut, "tut.ini");
}

// Goes through every page number, not just the marked ones, so backups left by an earlier run are
// removed too.
void DeleteSettingsBackups() {
    for (int32_t n = 0; n < kOptionsPages; ++n) {
        char zq[16], tut[16];
        BackupNames(n, zq, tut);
        RemoveBackups(zq, tut);
        g_backupMade[n] = false;
    }
}

namespace {
// Refuses a read-only file or a directory, and asks for 1024 bytes of free space beyond the data
// before the old file is replaced.
bool ReplaceIfWritable(const char* name, const uint8_t* data, size_t size) {
    if (host::IsReadOnly(name) || host::IsDirectory(name)) return false;
    if (host::DiskFreeBytes(name) < uint64_t{size} + 1024) return false;
    return host::ReplaceWholeFile(name, data, size);
}
// A file of any other length counts as a failed load. Callers read into a local array and decode
// from there, so a wrong file does not reach the live tables.
bool LoadExactFile(const char* name, uint8_t* data, size_t size) {
    return LoadWholeFileInto(data, static_cast<uint32_t>(size), name) == 1 && LastLoadedSize == size;
}
}  // namespace

// Returns 0 when there is no key table yet or the file cannot be replaced, else 1.
int32_t SaveKeyTableFile(const char* name) {
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    if (!keys) return 0;
    uint8_t bytes[kKeyMapFileSize];
    KeyTableToBytes(keys, bytes);
    return ReplaceIfWritable(name, bytes, sizeof bytes) ? 1 : 0;
}

// The file is read into a local array first, and the live key table is handed to the decoder only
// once the length is right.
int32_t LoadKeyTableFile(const char* name) {
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    uint8_t bytes[kKeyMapFileSize];
    if (!keys || !LoadExactFile(name, bytes, sizeof bytes)) return 0;
    return KeyTableFromBytes(bytes, sizeof bytes, keys) ? 1 : 0;
}

// Writes the live table of button numbers, one per command. Applying page 14 changes that table in
// memory but does not call this.
int32_t SaveJoystickMapFile(const char* name) {
    int32_t* map = nullptr;
    GetKeyTables(nullptr, nullptr, &map);
    if (!map) return 0;
    uint8_t bytes[kJoyMapFileSize];
    JoystickMapToBytes(map, bytes);
    return ReplaceIfWritable(name, bytes, sizeof bytes) ? 1 : 0;
}

int32_t LoadJoystickMapFile(const char* name) {
    int32_t* map = nullptr;
    GetKeyTables(nullptr, nullptr, &map);
    uint8_t bytes[kJoyMapFileSize];
    if (!map || !LoadExactFile(name, bytes, sizeof bytes)) return 0;
    return JoystickMapFromBytes(bytes, sizeof bytes, map) ? 1 : 0;
}

int32_t SaveJoystickConfigFile() {
    uint8_t bytes[kJoystickConfigFileSize];
    JoystickConfigToBytes(JoyConfig, bytes);
    return ReplaceIfWritable("joycal.dat", bytes, sizeof bytes) ? 1 : 0;
}

// Kinds 2 and 4 have a gap: buttons 1 to 4 and 7 to 10 exist, 5 and 6 do not. Kinds not listed, 0
// among them, have no buttons, which disables every button item on page 14.
bool JoystickKindHasButton(int32_t kind, int32_t button) {
    switch (kind) {
        case 1:
            return button == 1 || button == 2;
        case 2:
        case 4:
            return (button >= 1 && button <= 4) || (button >= 7 && button <= 10);
        case 3:
            return button >= 1 && button <= 14;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- read
void ReadOptionsPage(int32_t n) {
    // Loads the page's settings from its file into the live globals and leaves the page items
    // alone. Numbers out of range and pages without settings of their own are ignored.
    if (n < 0 || n >= kOptionsPages) return;
    MissionSettings& s = Settings;
    switch (n) {
        case 2:
            BusyCursor(true);
            Graphics.gamma = s.GammaCorrection = static_cast<int16_t>(Clamp(ReadOwn("GRAPHICS", "GammaCorrection"), 0, 15));
            // Any stored width other than 640, or none at all, means low resolution.
            if (!ResolutionLocked()) WantLowRes = ReadOwn("GRAPHICS", "XResVideoMode", 320) == 640 ? 0 : 1;
            break;
        case 3:
            BusyCursor(true);
            // A count of 0 means there is no sound driver and must stay 0, because the code here
            // tests it for that. The stored count is therefore taken only when a driver is
            // present.
            if (NumberChannels > 0) NumberChannels = s.NumberChannels = Clamp(ReadOwn("SOUND", "NumberChannels"), 6, 16);
            // These lines set the switches and volumes but do not touch what is playing;
            // ApplySound is the one that does.
            EngineSFXOn = s.EngineSFXOn = ReadOwn("SOUND", "EngineSFXOn");
            EngineVolume = s.EngineVolume = static_cast<int16_t>(Clamp(ReadOwn("SOUND", "EngineVolume"), 0, 127));
            SFXOn = s.SFXOn = ReadOwn("SOUND", "SFXOn");
            SFXVolume = s.SFXVolume = static_cast<int16_t>(Clamp(ReadOwn("SOUND", "SFXVolume"), 0, 127));
            SpeechOn = s.SpeechOn = ReadOwn("SOUND", "SpeechOn");
            SpeechVolume = s.SpeechVolume = static_cast<int16_t>(Clamp(ReadOwn("SOUND", "SpeechVolume"), 0, 127));
            WeaponSFXOn = s.WeaponSFXOn = ReadOwn("SOUND", "WeaponSFXOn");
            RadioSpeechOn = s.RadioSpeechOn = ReadOwn("SOUND", "RadioSpeechOn");
            CPGSpeechOn = s.CPGSpeechOn = ReadOwn("SOUND", "CPGSpeechOn");
            BettySpeechOn = s.BettySpeechOn = ReadOwn("SOUND", "BettySpeechOn");
            break;
        case 4: {
            BusyCursor(true);
            uint8_t bytes[kJoystickConfigFileSize];
            // Decoding goes into a copy, so a damaged or missing joycal.dat leaves the current
            // configuration whole.
            JoystickConfig config = JoyConfig;
            if (LoadExactFile("joycal.dat", bytes, sizeof bytes) && JoystickConfigFromBytes(bytes, sizeof bytes, &config))
                JoyConfig = config;
            break;
        }
        case 5:
            BusyCursor(true);
            s.EnemyQuality = static_cast<int16_t>(Clamp(ReadOwn("GAMEPLAY", "EnemyQuality"), 0, 4));
            // Goes through the helper so that the weapon control of a player already in flight
            // follows the value read back.
            SetCoPilotInvolvement(s, Clamp(ReadOwn("GAMEPLAY", "CPGInvolvement"), 0, 1));
            s.TutorialDelay = static_cast<int16_t>(Clamp(ReadOwn("GAMEPLAY", "TutorialDelay"), 0, 9));
            TextSpeechOn = s.TextSpeechOn = ReadOwn("SOUND", "TextSpeechOn");
            break;
        case 6:
            BusyCursor(true);
            s.FarClip = Clamp(ReadOwn("GRAPHICS", "FarClip"), 50000, 500000);
            // Up to 15 is accepted although the slider reaches only 13; 14 and 15 show as position
            // 0 and are kept unless the slider is moved.
            s.MeshDetail = Clamp(ReadOwn("GRAPHICS", "MeshDetail"), 0, 15);
            s.MaxBitmaps = Clamp(ReadOwn("GRAPHICS", "MaxBitmaps"), 0, 150);
            s.Perspective = ReadOwn("GRAPHICS", "Perspective");
            s.DetailedHelicopters = SmallMachine ? 0 : ReadOwn("GRAPHICS", "DetailedHelicopters");
            s.Dither = ReadOwn("GRAPHICS", "Dither");
            s.Shadows = ReadOwn("GRAPHICS", "Shadows");
            s.DrawSky = ReadOwn("GRAPHICS", "DrawSky");
            // The limits must come before the detail is handed to the engine on the next line.
            SmallMachineLimits();
            GraphicsDetailSequence();
            break;
        case 8:
            BusyCursor(true);
            s.RealisticCollective = ReadOwn("DYNAMICS", "RealisticCollective");
            s.GroundEffect = ReadOwn("DYNAMICS", "GroundEffect");
            s.WeightEffects = ReadOwn("DYNAMICS", "WeightEffects");
            s.TranslationalLift = ReadOwn("DYNAMICS", "TranslationalLift");
            s.FullyAerobatic = ReadOwn("DYNAMICS", "FullyAerobatic");
            s.FullDynamics = ReadOwn("DYNAMICS", "FullDynamics");
            s.AltitudeEffects = ReadOwn("DYNAMICS", "AltitudeEffects");
            s.Wind = ReadOwn("GAMEPLAY", "Wind");
            s.Turbulence = ReadOwn("GAMEPLAY", "Turbulence");
            break;
        case 9:
            BusyCursor(true);
            s.Landings = static_cast<int16_t>(Clamp(ReadOwn("CHEATS", "Landings"), 0, 2));
            s.ObjectDamageRealistic = ReadOwn("CHEATS", "ObjectDamageRealistic");
            s.RealisticRWR = ReadOwn("CHEATS", "RealisticRWR");
            s.TADS_FOVRealistic = ReadOwn("CHEATS", "TADS_FOVRealistic");
            s.InfiniteAmmo = ReadOwn("CHEATS", "InfiniteAmmo");
            s.Invulnerability = ReadOwn("CHEATS", "Invulnerability");
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            // The four key pages share one key table and one file, so reading any of them reloads
            // the keys of all four. If the file cannot be loaded, the live keys stay.
            LoadKeyTableFile("temp.kmp");
            return;
        case 14: {
            char name[16];
            // The number comes from zq.ini in both builds. A value of 3 gives joymap03.jmp, and
            // the clamp keeps it to two digits.
            std::snprintf(name, sizeof name, "joymap%02d.jmp",
                          Clamp(GetPrivateProfileInt("Init", "LoadJoyMap", 0, "zq.ini"), 0, 99));
            LoadJoystickMapFile(name);
            return;
        }
        default:
            return;
    }
    BusyCursor(false);
}

// ---------------------------------------------------------------- fill
void FillOptionsPage(int32_t n) {
    // Converts the live globals into item values. Apart from the small machine's limits and the
    // button kinds of page 14, it changes nothing but the page itself.
    if (n < 0 || n >= kOptionsPages) return;
    OptionsPage& p = Page(n);
    const MissionSettings& s = Settings;
    switch (n) {
        case 2: {
            p.value[0] = Graphics.gamma;
            p.value[2] = WantLowRes ? 1 : 0;
            p.value[3] = WantLowRes ? 0 : 1;
            int32_t detail[8];
            // Runs before the values are taken, so that the preset is judged on what this machine
            // will really use.
            SmallMachineLimits();
            GraphicsDetailItems(detail);
            // 3 stands for no match and lights the fourth choice. The loop ends at the first
            // matching row, so settings equal to row 1 light item 5 + 1 = 6.
            int32_t preset = 3;
            for (int32_t k = 0; k < 3 && preset == 3; ++k)
                if (std::memcmp(detail, kGraphicsPresets[k], sizeof detail) == 0) preset = k;
            SetChoice(p, 5, 4, preset);
            break;
        }
        case 3:
            p.value[0] = NumberChannels > 0 ? Clamp(NumberChannels - 6, 0, 9) : 0;
            p.value[1] = ShownVolume(EngineSFXOn, EngineVolume);
            p.value[2] = ShownVolume(SFXOn, SFXVolume);
            p.value[3] = ShownVolume(SpeechOn, SpeechVolume);
            p.value[4] = WeaponSFXOn;
            p.value[5] = RadioSpeechOn;
            p.value[6] = CPGSpeechOn;
            p.value[7] = BettySpeechOn;
            break;
        case 4:
            for (int32_t i = 0; i < kOptionsItems; ++i) p.value[i] = 0;
            // Items 7 and 8 are the axis switches, so a kind above 6 must not be used as an index
            // here; it leaves all kinds unlit.
            if (JoyConfig.kind <= 6) p.value[JoyConfig.kind] = 1;
            p.value[7] = JoyConfig.rudderAxis == 1;
            p.value[8] = JoyConfig.throttleAxis == 1;
            FillJoystickButtons();
            break;
        case 5: {
            // The slider runs against the setting in steps of two: EnemyQuality 4 shows 0, 1 shows
            // 6 and 0 shows 8.
            p.value[0] = (4 - s.EnemyQuality) * 2;
            int32_t model[9];
            for (int32_t i = 0; i < 9; ++i) model[i] = *FlightModelSetting(i);
            int32_t preset = 3;
            for (int32_t k = 0; k < 3 && preset == 3; ++k)
                if (std::memcmp(model, kFlightModelPresets[k], sizeof model) == 0) preset = k;
            SetChoice(p, 2, 4, preset);
            // Landings is a 16-bit field; copying the four into 32-bit values gives the layout the
            // byte comparison with the presets needs.
            const int32_t realism[4] = {s.Landings, s.ObjectDamageRealistic, s.RealisticRWR, s.TADS_FOVRealistic};
            preset = 3;
            for (int32_t k = 0; k < 3 && preset == 3; ++k)
                if (std::memcmp(realism, kRealismPresets[k], sizeof realism) == 0) preset = k;
            SetChoice(p, 7, 4, preset);
            SetChoice(p, 12, 2, s.CPGInvolvement);
            p.value[14] = s.TutorialDelay;
            p.value[15] = TextSpeechOn;
            break;
        }
        case 6: {
            SmallMachineLimits();
            int32_t detail[8];
            GraphicsDetailItems(detail);
            for (int32_t i = 0; i < 8; ++i) p.value[i] = detail[i];
            break;
        }
        case 8:
            for (int32_t i = 0; i < 9; ++i) p.value[i] = *FlightModelSetting(i);
            break;
        case 9:
            SetChoice(p, 1, 3, s.Landings);
            p.value[4] = s.ObjectDamageRealistic;
            p.value[5] = s.RealisticRWR;
            p.value[6] = s.TADS_FOVRealistic;
            p.value[8] = s.InfiniteAmmo;
            p.value[9] = s.Invulnerability;
            break;
        case 10:
        case 11:
        case 12:
        case 13: {
            KeyTableEntry* keys = nullptr;
            GetKeyTables(&keys, nullptr, nullptr);
            // For a key item, parameter is the command and value its key code. Items of other
            // kinds, or with a command outside the table, keep what they had.
            for (int32_t i = 0; i < p.itemCount; ++i)
                if (keys && p.kind[i] == kItemKey && p.parameter[i] >= 0 && p.parameter[i] < kKeyCommandCount)
                    p.value[i] = keys[p.parameter[i]].code;
            break;
        }
        case 14:
            // The item is on when the throttle is not inverted, the opposite of the stored flag;
            // ApplyOnePage turns it round again.
            p.value[0] = JoyConfig.throttleInvert == 0;
            for (int32_t i = 1; i < p.itemCount; ++i)
                if (p.parameter[i] >= 0) p.value[i] = CommandOfButton(p.parameter[i], -1);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- apply
namespace {
void ApplyOnePage(int32_t n) {
    // Moves one page's items into the live globals and sends the ini keys through WriteOptionInt.
    // Callers hold a GatherSettings around it, otherwise the files would be rewritten once per
    // key.
    if (n < 0 || n >= kOptionsPages) return;
    OptionsPage& p = Page(n);
    MissionSettings& s = Settings;
    switch (n) {
        case 2:
            BusyCursor(true);
            Graphics.gamma = s.GammaCorrection = static_cast<int16_t>(Clamp(p.value[0], 0, 15));
            if (!ResolutionLocked()) {
                // With neither item lit, the resolution wish stays as it was and no resolution
                // keys are written.
                if (p.value[2] == 1) WantLowRes = 1;
                if (p.value[3] == 1) WantLowRes = 0;
            }
            WriteOptionInt("GRAPHICS", "GammaCorrection", Graphics.gamma, 1);
            // Depends on the items and not on WantLowRes, so the choice still reaches the files
            // while the first lesson holds its own resolution.
            if (p.value[2] == 1) {
                WriteOptionInt("GRAPHICS", "XResVideoMode", 320, 1);
                WriteOptionInt("GRAPHICS", "YResVideoMode", 240, 1);
            } else if (p.value[3] == 1) {
                WriteOptionInt("GRAPHICS", "XResVideoMode", 640, 1);
                WriteOptionInt("GRAPHICS", "YResVideoMode", 480, 1);
            }
            break;
        case 3: {
            BusyCursor(true);
            int32_t v[8];
            // Clamped in a copy, so the page's own items are not altered.
            for (int32_t i = 0; i < 8; ++i) v[i] = p.value[i];
            for (int32_t i = 0; i < 4; ++i) v[i] = Clamp(v[i], 0, 9);
            ApplySound(v);
            // The keys are written from the globals after ApplySound, so an untouched volume of
            // 127 is stored as 127 and not as 90. Without a driver the channel count is 0, and the
            // stored count is left alone.
            if (NumberChannels > 0) WriteOptionInt("SOUND", "NumberChannels", NumberChannels, 0);
            WriteOptionInt("SOUND", "EngineSFXOn", EngineSFXOn, 0);
            WriteOptionInt("SOUND", "EngineVolume", EngineVolume, 0);
            WriteOptionInt("SOUND", "SFXOn", SFXOn, 0);
            WriteOptionInt("SOUND", "SFXVolume", SFXVolume, 0);
            WriteOptionInt("SOUND", "SpeechOn", SpeechOn, 0);
            WriteOptionInt("SOUND", "SpeechVolume", SpeechVolume, 0);
            WriteOptionInt("SOUND", "CPGSpeechOn", CPGSpeechOn, 0);
            WriteOptionInt("SOUND", "BettySpeechOn", BettySpeechOn, 0);
            WriteOptionInt("SOUND", "RadioSpeechOn", RadioSpeechOn, 0);
            WriteOptionInt("SOUND", "WeaponSFXOn", WeaponSFXOn, 0);
            break;
        }
        case 4: {
            BusyCursor(true);
            // Starts from the current kind, which is therefore kept when no kind item is lit.
            int32_t kind = JoyConfig.kind;
            for (int32_t i = 0; i <= 6; ++i)
                if (p.value[i] == 1) kind = i;
            JoyConfig.kind = static_cast<uint8_t>(kind);
            // An axis is stored as 1 when in use and -1 when not.
            JoyConfig.rudderAxis = p.value[7] == 1 ? 1 : -1;
            JoyConfig.throttleAxis = p.value[8] == 1 ? 1 : -1;
            SaveJoystickOrSay();
            break;
        }
        case 5:
            BusyCursor(true);
            // The inverse of the slider in FillOptionsPage: position 7 gives 7 / 2 = 3 and so
            // quality 1. The upper bound of 4 keeps the result from falling below 0.
            s.EnemyQuality = static_cast<int16_t>(4 - Clamp(p.value[0] / 2, -0x7FFF, 4));
            if (p.value[12] == 1) SetCoPilotInvolvement(s, 0);
            if (p.value[13] == 1) SetCoPilotInvolvement(s, 1);
            s.TutorialDelay = static_cast<int16_t>(p.value[14]);
            TextSpeechOn = s.TextSpeechOn = p.value[15];
            WriteOptionInt("GAMEPLAY", "EnemyQuality", s.EnemyQuality, 0);
            WriteOptionInt("GAMEPLAY", "CPGInvolvement", s.CPGInvolvement, 0);
            WriteOptionInt("GAMEPLAY", "TutorialDelay", s.TutorialDelay, 0);
            WriteOptionInt("SOUND", "TextSpeechOn", s.TextSpeechOn, 0);
            break;
        case 6: {
            BusyCursor(true);
            // The three sliders show their settings in steps; one left where
            // it was shown keeps its setting (a view distance, terrain detail
            // or sprite count between the steps stays as it was).
            // Only what was moved is written: the files may hold other values
            // than this flight's (the other build's own, a mission's cap), and a
            // page accepted with nothing moved leaves both as they were.
            int32_t shown[8];
            // Must be taken before any setting changes, because a slider counts as moved when it
            // differs from this.
            GraphicsDetailItems(shown);
            const MissionSettings before = s;
            // Position 7 gives (7 + 1) * 50000 = 400000, the most a small machine may have. The
            // cap that follows also applies when the slider was not moved.
            if (p.value[0] != shown[0]) s.FarClip = (p.value[0] + 1) * 50000;
            if (SmallMachine && s.FarClip > 400000) s.FarClip = 400000;
            if (p.value[1] != shown[1])
                s.MeshDetail = static_cast<int32_t>(static_cast<float>(kTerrainSliderTop - p.value[1]) * 1.5f);
            // Position 9 asks for 0 and is raised to 2, which the page will then show as position
            // 8.
            if (MeshDetailCapped() && s.MeshDetail < kCappedMeshDetail) s.MeshDetail = kCappedMeshDetail;
            if (p.value[2] != shown[2]) s.MaxBitmaps = p.value[2] * 15;
            if (SmallMachine && s.MaxBitmaps > 75) s.MaxBitmaps = 75;
            s.Perspective = p.value[3];
            s.DetailedHelicopters = p.value[4];
            s.Dither = p.value[5];
            s.Shadows = p.value[6];
            s.DrawSky = p.value[7];
            // Comes before the writes because it may switch the sky off again; DrawSky is then
            // compared and stored as it really ended up.
            GraphicsDetailSequence();
            // The sliders are judged by their movement and the switches by their change in value.
            // A MeshDetail raised from 0 to 2 by the mission cap alone is therefore not written to
            // the files.
            const auto write = [](const char* key, int32_t value, bool moved) {
                if (moved) WriteOptionInt("GRAPHICS", key, value, 1);
            };
            write("FarClip", s.FarClip, p.value[0] != shown[0]);
            write("MeshDetail", s.MeshDetail, p.value[1] != shown[1]);
            write("MaxBitmaps", s.MaxBitmaps, p.value[2] != shown[2]);
            write("Dither", s.Dither, s.Dither != before.Dither);
            write("DrawSky", s.DrawSky, s.DrawSky != before.DrawSky);
            write("Shadows", s.Shadows, s.Shadows != before.Shadows);
            write("Perspective", s.Perspective, s.Perspective != before.Perspective);
            write("DetailedHelicopters", s.DetailedHelicopters, s.DetailedHelicopters != before.DetailedHelicopters);
            break;
        }
        case 8: {
            BusyCursor(true);
            // Items map to settings by position, while the keys below are written by name, because
            // Wind and Turbulence belong to another section of the file.
            for (int32_t i = 0; i < 9; ++i) *FlightModelSetting(i) = p.value[i];
            WriteOptionInt("DYNAMICS", "RealisticCollective", s.RealisticCollective, 0);
            WriteOptionInt("DYNAMICS", "FullDynamics", s.FullDynamics, 0);
            WriteOptionInt("DYNAMICS", "FullyAerobatic", s.FullyAerobatic, 0);
            WriteOptionInt("DYNAMICS", "GroundEffect", s.GroundEffect, 0);
            WriteOptionInt("DYNAMICS", "TranslationalLift", s.TranslationalLift, 0);
            WriteOptionInt("DYNAMICS", "AltitudeEffects", s.AltitudeEffects, 0);
            WriteOptionInt("DYNAMICS", "WeightEffects", s.WeightEffects, 0);
            WriteOptionInt("GAMEPLAY", "Wind", s.Wind, 0);
            WriteOptionInt("GAMEPLAY", "Turbulence", s.Turbulence, 0);
            break;
        }
        case 9:
            BusyCursor(true);
            s.Landings = static_cast<int16_t>(ChosenAmong(p, 1, 3, s.Landings));
            s.ObjectDamageRealistic = p.value[4];
            s.RealisticRWR = p.value[5];
            s.TADS_FOVRealistic = p.value[6];
            s.InfiniteAmmo = p.value[8];
            s.Invulnerability = p.value[9];
            WriteOptionInt("CHEATS", "Landings", s.Landings, 0);
            WriteOptionInt("CHEATS", "InfiniteAmmo", s.InfiniteAmmo, 0);
            WriteOptionInt("CHEATS", "Invulnerability", s.Invulnerability, 0);
            WriteOptionInt("CHEATS", "RealisticRWR", s.RealisticRWR, 0);
            WriteOptionInt("CHEATS", "TADS_FOVRealistic", s.TADS_FOVRealistic, 0);
            WriteOptionInt("CHEATS", "ObjectDamageRealistic", s.ObjectDamageRealistic, 0);
            break;
        case 10:
        case 11:
        case 12:
        case 13: {
            KeyTableEntry* keys = nullptr;
            GetKeyTables(&keys, nullptr, nullptr);
            for (int32_t i = 0; i < p.itemCount; ++i)
                if (keys && p.kind[i] == kItemKey && p.parameter[i] >= 0 && p.parameter[i] < kKeyCommandCount)
                    keys[p.parameter[i]].code = static_cast<uint16_t>(p.value[i]);
            // Saves the whole key table, not just this page's keys. It is the file ReadOptionsPage
            // loads back for the four key pages.
            SaveKeyTableFile("temp.kmp");
            return;
        }
        case 14: {
            BusyCursor(true);
            JoyConfig.throttleInvert = p.value[0] == 0 ? 1 : 0;
            int32_t* map = nullptr;
            GetKeyTables(nullptr, nullptr, &map);
            if (map) {
                // The map is rebuilt from the page alone, so old bindings must go first. With
                // commands 12 and 40 both on button 3, the page shows 40, and after this 12 is
                // unbound. If two buttons name the same command, the later item wins.
                for (int32_t c = 0; c < kKeyCommandCount; ++c) map[c] = -1;
                for (int32_t i = 1; i < p.itemCount; ++i)
                    if (p.kind[i] == kItemJoystick && p.value[i] >= 0 && p.value[i] < kKeyCommandCount)
                        map[p.value[i]] = p.parameter[i];
            }
            // Stores the throttle direction, which is part of JoyConfig. The rebuilt button map is
            // not in that file.
            SaveJoystickOrSay();
            break;
        }
        default:
            return;
    }
    BusyCursor(false);
}
}  // namespace

void ApplyOptionsPage(int32_t n) {
    // The settings are written when this object goes out of scope, after the page has been
    // applied.
    GatherSettings gather;
    ApplyOnePage(n);
}

void AcceptOptionsPage(int32_t n) {
    // One object spans all the pages applied here, so their keys reach the files in a single
    // rewrite.
    GatherSettings gather;
    ApplyOnePage(n);
    // The gameplay page holds the flight model and realism pages, the video
    // page the graphics page.
    if (n == 5) {
        // Applied from the items even if the player did not open these pages, so pages 8 and 9
        // must have been filled beforehand. The preset items of page 5 are not read when applying;
        // a preset counts through the items of these two pages. Pages 2 and 6 are related in the
        // same way.
        ApplyOnePage(8);
        ApplyOnePage(9);
    }
    if (n == 2) ApplyOnePage(6);
}

// Takes the graphics values from defaults.ini, writes them to both settings files and then brings
// the globals and both graphics pages into line with them.
void RestoreGraphicsDefaults() {
    struct Default {
        const char* key;
        const char* fallback;
    };
    // The second text is used when defaults.ini or the key in it is missing.
    static const Default kDefaults[] = {
        {"XResVideoMode", "320"}, {"YResVideoMode", "240"}, {"FarClip", "400000"}, {"MeshDetail", "0"},
        {"MaxBitmaps", "100"},    {"Dither", "0"},          {"DrawSky", "0"},      {"Shadows", "0"},
        {"Perspective", "1"},     {"DetailedHelicopters", "0"}, {"GammaCorrection", "0"},
    };
    BusyCursor(true);
    // The entries in settings point into these buffers, so both must last until the two files are
    // written. A text is cut at 40 characters.
    char texts[std::size(kDefaults)][41];
    ProfileSetting settings[std::size(kDefaults)];
    for (size_t i = 0; i < std::size(kDefaults); ++i) {
        GetPrivateProfileString("GRAPHICS", kDefaults[i].key, kDefaults[i].fallback, texts[i], sizeof texts[i],
                                "defaults.ini");
        settings[i] = {"GRAPHICS", kDefaults[i].key, texts[i]};
    }
    // Each file rewritten once for all the keys.
    for (const char* file : {"zq.ini", "tut.ini"})
        WritePrivateProfileStrings(settings, static_cast<int32_t>(std::size(settings)), file);
    // Both pages are read before either is filled: the preset shown on page 2 is worked out from
    // the detail settings that page 6 reads.
    ReadOptionsPage(2);
    ReadOptionsPage(6);
    FillOptionsPage(2);
    FillOptionsPage(6);
    BusyCursor(false);
}
