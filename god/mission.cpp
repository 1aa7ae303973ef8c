/*
 * Sets a mission up from its settings file, its control block and its mission file, and at the end
 * works out how it finished and writes that back. SetupMission fixes the order: settings, control
 * block, tutorial lesson, mission name, recorder, object tables, and last the mission file, whose
 * chunks overwrite defaults set earlier. The results go into globals that the other modules read.
 * The end check fills the shared control block from facts about the player's object, and
 * WriteControlFile turns that block into CNTRL.DAT, using disk room set aside at the start when it
 * has it.
 */
#include "god/mission.h"
#include "god/recorder.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "god/aiprog.h"
#include "god/camera.h"
#include "god/cntrl.h"
#include "god/flow.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/missname.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "god/tutorial.h"
#include "god/typetabs.h"
#include "graphics/video.h"
#include "engine/rendpub.h"
#include "host/host.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/lego.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "sound/sound.h"

MissionDirectories MissionDirs;
MissionSettings Settings;
int32_t SmallMachine;
int32_t MemtestFlag;
int32_t TutorBuild;

char MissionFileBase[10];
// Holds eight characters and the terminator; ResolveMissionName cuts a longer recording name to
// fit.
char RecordingName[9] = "lastmisn";
int32_t MissionNamedOnCommandLine;
int32_t PlaybackFlag;
int32_t RecordingFlag;
int32_t RecordingSeed;
int32_t QuitFlag;
int32_t MissionEndFlag;
int32_t TutorialLesson;

MissionGmst Gmst;
int32_t GmstHoldFlag;
int32_t WorldSize;
MissionEnvironment Environment = {0, {0, 0, 0}, kDefaultGravity, 0, 0, 0, 0, 0, 0, 0};
AirStrikeSettings AirStrike;
ArtilleryStrikeSettings ArtilleryStrike;
FarpZone aFarpList[kFarpCount];
MissionProgChunk MissionProg;
MissionLogSinkFn MissionLogSink;

namespace {

// MissionFilePath returns this buffer, so its next call overwrites the path an earlier caller
// still holds.
char g_missionPath[kMissionPathMax];

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int32_t ReadInt(const char* section, const char* key, int32_t def, const char* file) {
    return GetPrivateProfileInt(section, key, def, file);
}

// The setting is held to 60 characters, so that with the added backslash and the terminator it
// fits the 64 written to dest. "..\data" is stored as "..\data\", ready to have a file name
// appended.
void ReadDir(char* dest, const char* key, const char* def, const char* file) {
    char value[61];
    GetPrivateProfileString("Path", key, def, value, sizeof value, file);
    FatalNoteSetting(value, true, file, "Path", key);
    std::snprintf(dest, 64, "%s\\", value);
}

// The shift is done on the unsigned value so that a negative count keeps its bits: -1 becomes
// -65536, which is -1.0 in 16.16, and 10 becomes 655360.
Fixed Seconds(int32_t s) { return static_cast<Fixed>(static_cast<uint32_t>(s) << 16); }

// The first width - 1 characters of the text, terminated.
void CopyCut(char* dest, size_t width, const char* src) {
    size_t n = std::strlen(src);
    if (n > width - 1) n = width - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// Copies a string read from a chunk into a field of the given width.
void KeepString(char* dest, size_t width, IffChunk* cursor) {
    CopyCut(dest, width, iffReadString(cursor));
}

bool StartsWithNoCase(const char* s, const char* prefix) {
    return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

// Scans a mission or recording name: a '\' restarts the name after it, the
// stop text cuts it (and is reported through the return value), a '.' in
// the last path component cuts it when dotStops is set; "memory" and
// "memtest" end the scan.
bool ScanName(char* name, const char* stopText, bool dotStops) {
    // start follows the last path component while p scans on. For "..\rec\foo.rcd" with the stop
    // text ".rcd" the name is cut at the stop text, "foo" is moved to the front and the result is
    // true.
    char* start = name;
    for (char* p = name; *p; ++p) {
        // The stop text is tested before the plain dot: it begins with a dot itself, and the dot
        // test would cut the name without reporting the match.
        if (strncasecmp(p, stopText, 4) == 0) {
            *p = '\0';
            // Source and target lie in the same buffer and may overlap, hence memmove; the length
            // includes the terminator.
            std::memmove(name, start, std::strlen(start) + 1);
            return true;
        }
        // Dots in ".." and other directory parts belong to the directory.
        if (*p == '.' && dotStops && !std::strchr(p, '\\')) {
            *p = '\0';
            break;
        }
        if (*p == '\\') {
            start = p + 1;
            continue;
        }
        // These words end the scan without cutting anything, so the rest of the component stays in
        // the name.
        if (strncasecmp(p, "memory", 6) == 0 || strncasecmp(p, "memtest", 7) == 0) break;
    }
    std::memmove(name, start, std::strlen(start) + 1);
    return false;
}

void ReadProg(IffChunk* cursor) {
    // The block of an earlier mission is released before the structure is cleared, as clearing it
    // would lose the pointer.
    if (MissionProg.data) FreeNamed(MissionProg.data, "progchunk.data");
    MissionProg = {};
    const uint32_t n = cursor->size >= 8 ? cursor->size - 8 : 0;
    // The program is copied because ReadMissionFile closes the form once the chunks are read. An
    // empty chunk still gets one byte, so a successful load leaves data non-null.
    uint8_t* data = static_cast<uint8_t*>(MallocNamed(n ? n : 1, "progchunk.data"));
    if (!data) return;
    if (n) {
        // The start is noted before iffSkip moves the cursor on; the copy then runs only once the
        // length has been checked.
        const uint8_t* from = cursor->data;
        iffSkip(cursor, static_cast<int32_t>(n));  // checks that the chunk holds n bytes
        std::memcpy(data, from, n);
    }
    // The stored size is the chunk's own, 8 more than the bytes copied when the chunk has that
    // many.
    MissionProg.size = cursor->size;
    MissionProg.data = data;
    LoadAIPrograms(&MissionProg);
}

}  // namespace

// ---------------------------------------------------------------- log
void MissionLog(const char* format, ...) {
    char line[256];
    va_list ap;
    va_start(ap, format);
    // Text beyond 255 characters is cut off.
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // An installed sink takes the line in place of stderr; without one, the line appears only when
    // the debug switch is on.
    if (MissionLogSink) {
        MissionLogSink(line);
    } else if (DebugSwitch()) {
        std::fprintf(stderr, "%s\n", line);
    }
}

void MissionInitStep(const char* text) {
    LogInitStep(text);
    if (MissionLogSink) MissionLogSink(text);
}

// ---------------------------------------------------------------- settings
const char* BuildSettingsFileName() { return TutorBuild ? "TUT.ini" : "ZQ.ini"; }

void ReadMissionSettings(const char* f) {
    // Each key that is missing falls back to the default given here. SmallMachine must already be
    // set, as it lowers several limits further down.
    ReadDir(MissionDirs.campaign, "Campaign", "..\\data\\iff", f);
    ReadDir(MissionDirs.font, "Font", "..\\data\\fonts", f);
    ReadDir(MissionDirs.flyart, "Flyart", "..\\data\\art", f);
    ReadDir(MissionDirs.data, "Data", "..\\data", f);
    ReadDir(MissionDirs.appearance, "Appearance", "..\\data\\appearnc", f);
    ReadDir(MissionDirs.palette, "Palette", "..\\data\\palette", f);
    ReadDir(MissionDirs.terrain, "Terrain", "..\\data\\terrain", f);
    ReadDir(MissionDirs.sfx, "Sfx", "..\\data\\sfx", f);
    ReadDir(MissionDirs.speech, "Speech", "..\\data\\speech", f);
    ReadDir(MissionDirs.tutorial, "Tutorial", "..\\data\\tutorial", f);
    ReadDir(MissionDirs.system, "System", "..\\data\\system", f);
    ReadDir(MissionDirs.recorder, "Recorder", "..\\data\\record", f);

    MissionSettings& s = Settings;
    s.NumberChannels = Clamp(ReadInt("SOUND", "NumberChannels", 16, f), 6, 16);
    // The value is clamped while still 32 bits wide; narrowing first could turn a large setting
    // into a valid-looking small one.
    s.EngineVolume = static_cast<int16_t>(Clamp(ReadInt("SOUND", "EngineVolume", 127, f), 0, 127));
    s.SFXVolume = static_cast<int16_t>(Clamp(ReadInt("SOUND", "SFXVolume", 127, f), 0, 127));
    s.SpeechVolume = static_cast<int16_t>(Clamp(ReadInt("SOUND", "SpeechVolume", 127, f), 0, 127));
    s.WeaponSFXOn = ReadInt("SOUND", "WeaponSFXOn", 1, f);
    s.EngineSFXOn = ReadInt("SOUND", "EngineSFXOn", 1, f);
    s.SFXOn = ReadInt("SOUND", "SFXOn", 1, f);
    s.SpeechOn = ReadInt("SOUND", "SpeechOn", 1, f);
    s.CPGSpeechOn = ReadInt("SOUND", "CPGSpeechOn", 1, f);
    s.BettySpeechOn = ReadInt("SOUND", "BettySpeechOn", 1, f);
    s.RadioSpeechOn = ReadInt("SOUND", "RadioSpeechOn", 1, f);
    s.TextSpeechOn = ReadInt("SOUND", "TextSpeechOn", 1, f);

    s.AltitudeEffects = ReadInt("DYNAMICS", "AltitudeEffects", 0, f);
    s.FullDynamics = ReadInt("DYNAMICS", "FullDynamics", 0, f);
    s.TranslationalLift = ReadInt("DYNAMICS", "TranslationalLift", 0, f);
    s.GroundEffect = ReadInt("DYNAMICS", "GroundEffect", 0, f);
    s.RealisticCollective = ReadInt("DYNAMICS", "RealisticCollective", 0, f);
    s.FullyAerobatic = ReadInt("DYNAMICS", "FullyAerobatic", 0, f);
    s.WeightEffects = ReadInt("DYNAMICS", "WeightEffects", 0, f);

    const int32_t x = ReadInt("GRAPHICS", "XResVideoMode", 320, f);
    XResVideoMode = x == 640 ? 640 : 320;
    ReadInt("GRAPHICS", "YResVideoMode", 240, f);
    // The height follows from the width, so that the mode is either 320 by 240 or 640 by 480,
    // whatever pair the file holds.
    YResVideoMode = XResVideoMode == 320 ? 240 : 480;
    s.DrawSky = ReadInt("GRAPHICS", "DrawSky", 0, f);
    // On a small machine the default of 150 is cut as well, so a file without this key gives 75
    // there.
    s.MaxBitmaps = Clamp(ReadInt("GRAPHICS", "MaxBitmaps", 150, f), 0, SmallMachine ? 75 : 150);
    s.Dither = ReadInt("GRAPHICS", "Dither", 0, f);
    s.Shadows = ReadInt("GRAPHICS", "Shadows", 0, f);
    s.FarClip = Clamp(ReadInt("GRAPHICS", "FarClip", 400000, f), 50000, SmallMachine ? 400000 : 500000);
    s.MeshDetail = Clamp(ReadInt("GRAPHICS", "MeshDetail", 0, f), 0, 15);
    s.Perspective = ReadInt("GRAPHICS", "Perspective", 0, f);
    s.DetailedHelicopters = SmallMachine ? 0 : ReadInt("GRAPHICS", "DetailedHelicopters", 0, f);

    s.EnemyQuality = static_cast<int16_t>(Clamp(ReadInt("GAMEPLAY", "EnemyQuality", 0, f), 0, 4));
    s.CPGInvolvement = static_cast<int16_t>(Clamp(ReadInt("GAMEPLAY", "CPGInvolvement", 0, f), 0, 1));
    s.Wind = ReadInt("GAMEPLAY", "Wind", 0, f);
    s.Turbulence = ReadInt("GAMEPLAY", "Turbulence", 0, f);
    s.TutorialDelay = static_cast<int16_t>(Clamp(ReadInt("GAMEPLAY", "TutorialDelay", 0, f), 0, 9));

    s.InfiniteAmmo = ReadInt("CHEATS", "InfiniteAmmo", 0, f);
    s.Invulnerability = ReadInt("CHEATS", "Invulnerability", 0, f);
    s.Landings = static_cast<int16_t>(Clamp(ReadInt("CHEATS", "Landings", 0, f), 0, 2));
    s.RealisticRWR = ReadInt("CHEATS", "RealisticRWR", 1, f);
    s.TADS_FOVRealistic = ReadInt("CHEATS", "TADS_FOVRealistic", 0, f);
    s.ObjectDamageRealistic = ReadInt("CHEATS", "ObjectDamageRealistic", 0, f);

    s.GammaCorrection = static_cast<int16_t>(ReadInt("GRAPHICS", "GammaCorrection", 0, f));

    // Whole seconds as Fixed: larger values would not survive the shift.
    const int32_t write = Clamp(ReadInt("RECORDER", "WriteTime", 10, f), -1, 32767);
    // The piece time is settled first because it is the lower bound of the forward time. A
    // PieceTime of 20 with a ForwardTime of 5 gives 20 for both.
    const int32_t piece = Clamp(ReadInt("RECORDER", "PieceTime", 1, f), 1, 100);
    const int32_t forward = Clamp(ReadInt("RECORDER", "ForwardTime", 5, f), piece, 100);
    s.WriteTime = Seconds(write);
    s.PieceTime = Seconds(piece);
    s.ForwardTime = Seconds(forward);
}

// ---------------------------------------------------------------- identity
void ResolveMissionName(const char* argument, int32_t missionId) {
    char name[kMissionPathMax];
    // The two memory words are debug arguments and not names, so the mission then comes from the
    // control block's id, as it does with no argument.
    if (!argument || StartsWithNoCase(argument, "memory") || StartsWithNoCase(argument, "memtest")) {
        MissionFileName(name, missionId);
        MissionNamedOnCommandLine = 0;
    } else {
        std::snprintf(name, sizeof name, "%s", argument);
    }
    // A name ending in .rcd asks for a playback and names the recording. Any other extension is
    // cut at its dot, so "foo.iff" leaves "foo".
    if (ScanName(name, ".rcd", true)) {
        PlaybackFlag = 1;
        CopyCut(RecordingName, sizeof RecordingName, name);
    }
    // The memory test records its flight. Settings must have been read before this, or they would
    // overwrite the write time set here, and InitRecorder has to come after.
    if (DebugSwitch() && MemtestFlag) {
        RecordingFlag = 1;
        Settings.WriteTime = 0;
    }
    // In a playback the argument named the recording, so the mission itself is taken from the
    // control block's id and stripped of its directory and .iff.
    if (PlaybackFlag) {
        MissionFileName(name, missionId);
        ScanName(name, ".iff", false);
    }
    CopyCut(MissionFileBase, sizeof MissionFileBase, name);
}

const char* MissionFilePath() {
    // This one mission is looked for in the current folder, the others in the campaign directory.
    if (strcasecmp(MissionFileBase, "randmisn") == 0) {
        std::snprintf(g_missionPath, sizeof g_missionPath, "%s.iff", MissionFileBase);
    } else {
        std::snprintf(g_missionPath, sizeof g_missionPath, "%s%s.iff", MissionDirs.campaign, MissionFileBase);
    }
    return g_missionPath;
}

// ---------------------------------------------------------------- chunks
void ReadGmst(IffChunk* c) {
    // The fields have no names or offsets in the file, so the reads must stay in exactly this
    // order, including those of the unused fields.
    MissionGmst& g = Gmst;
    KeepString(g.renderConfig, sizeof g.renderConfig, c);
    KeepString(g.theatre, sizeof g.theatre, c);
    KeepString(g.unused1, sizeof g.unused1, c);
    KeepString(g.secondObjectFile, sizeof g.secondObjectFile, c);
    KeepString(g.unused2, sizeof g.unused2, c);
    // The byte is read as signed, so 0xFF is kept as -1.
    g.engineRunning = static_cast<int8_t>(iffReadByte(c));
    g.pause = static_cast<int8_t>(iffReadByte(c));
    g.timeCompression = iffReadShort(c);
    // MovementStep is the frame time over this factor, so zero and negative values are kept out of
    // TimeCompression.
    if (g.timeCompression < 1) {
        MissionLog("GMST time compression %d taken as 1", g.timeCompression);
        g.timeCompression = 1;
    }
    TimeCompression = g.timeCompression;
    g.displayFlag = static_cast<int8_t>(iffReadByte(c));
    g.MasterArm = static_cast<int8_t>(iffReadByte(c));
    g.developerDisplay = iffReadShort(c);
    g.unused3 = iffReadShort(c);
    GmstHoldFlag = static_cast<int8_t>(iffReadByte(c));
    WorldSize = iffReadLong(c);
    // Its names are strings of any length: damage in one shifts every field
    // after it, which then holds nonsense (a world of no size, where the
    // helicopter starts off the map and crashes at once).
    const char* file = c->file ? c->file : "the mission";
    // The cursor must stand exactly at the chunk's end. Short of it the fields used too few bytes,
    // past it they wanted more than the chunk holds; either way the values read are not to be
    // relied on.
    if (c->data != c->end)
        FatalError(101, file, "%s: its GMST chunk holds %ld bytes %s its fields (the file is damaged)", file,
                   static_cast<long>(c->data < c->end ? c->end - c->data : c->data - c->end),
                   c->data < c->end ? "more than" : "fewer than");
    if (WorldSize <= 0)
        FatalError(101, file, "%s: its GMST chunk gives the world a size of %d (the file is damaged)", file,
                   WorldSize);
    ResetLandingZoneService();
}

void ReadEnvi(IffChunk* c) {
    // Environment keeps the values as the file gives them; only the copies in PaletteFade are
    // limited. The reads follow the file's order.
    MissionEnvironment& e = Environment;
    e.value1 = iffReadLong(c);
    e.wind.x = iffReadLong(c);
    e.wind.y = iffReadLong(c);
    e.wind.z = iffReadLong(c);
    e.gravity = iffReadLong(c);
    e.skyPalette = iffReadByte(c);
    e.fadeLevel1 = iffReadByte(c);
    e.fadeLevel2 = iffReadByte(c);
    e.fadeRate1 = iffReadLong(c);
    e.fadeRate2 = iffReadLong(c);
    e.fadeTarget1 = iffReadByte(c);
    e.fadeTarget2 = iffReadByte(c);
    // The fade works on levels 0..31; a higher level from the file would
    // drive the darkening's colours past the palette's range.
    PaletteFade = PaletteFadeState{};
    // A level of 40 in the file starts the fade at 31. The targets are limited in the same way, so
    // that a fade cannot be sent towards a level it may not take.
    PaletteFade.level1 = std::min<uint8_t>(e.fadeLevel1, kFadeLevelMax);
    PaletteFade.level2 = std::min<uint8_t>(e.fadeLevel2, kFadeLevelMax);
    PaletteFade.rate1 = e.fadeRate1;
    PaletteFade.rate2 = e.fadeRate2;
    PaletteFade.target1 = std::min<uint8_t>(e.fadeTarget1, kFadeLevelMax);
    PaletteFade.target2 = std::min<uint8_t>(e.fadeTarget2, kFadeLevelMax);
}

// The sound layer and the screen keep their own copies of the settings read
// (and of the tutorial's first lesson's sound switches).
static void HandSettingsToLayers() {
    // These are copies: a later change to Settings does not reach the layers by itself.
    // SetupMission therefore calls this after the first lesson has switched its sounds off.
    const MissionSettings& s = Settings;
    NumberChannels = s.NumberChannels;
    EngineVolume = s.EngineVolume;
    SFXVolume = s.SFXVolume;
    SpeechVolume = s.SpeechVolume;
    WeaponSFXOn = s.WeaponSFXOn;
    EngineSFXOn = s.EngineSFXOn;
    SFXOn = s.SFXOn;
    SpeechOn = s.SpeechOn;
    // The camera keeps speech while it is outside the cockpit views.
    View.savedSpeech = s.SpeechOn;
    CPGSpeechOn = s.CPGSpeechOn;
    BettySpeechOn = s.BettySpeechOn;
    RadioSpeechOn = s.RadioSpeechOn;
    TextSpeechOn = s.TextSpeechOn;
    // The gamma is limited here and not where it is read, so Settings may hold a value outside
    // 0..15.
    Graphics.gamma = static_cast<int16_t>(Clamp(s.GammaCorrection, 0, 15));
}

void FarpReset() {
    // The mission may have no FARP chunk, or one with fewer zones than the table; the zones it
    // leaves out keep these values.
    for (FarpZone& z : aFarpList) z = {0, 0, 0, 0, 0, 0, -1, -1, -1, -1};
}

void FarpLoad(IffChunk* c) {
    int32_t n = iffReadLong(c);
    // The count comes from the file and is limited before it indexes the table. A negative count
    // loads no zone.
    if (n < 0 || n > kFarpCount) {
        MissionLog("FARP count %d cut to %d", n, n < 0 ? 0 : kFarpCount);
        n = n < 0 ? 0 : kFarpCount;
    }
    for (int32_t i = 0; i < n; ++i) {
        FarpZone& z = aFarpList[i];
        z.rearmOffered = iffReadByte(c);
        z.rearmTime = iffReadLong(c);
        z.rearmsLeft = iffReadLong(c);
        z.refuelOffered = iffReadByte(c);
        z.refuelTime = iffReadLong(c);
        z.refuelsLeft = iffReadLong(c);
        z.x0 = iffReadLong(c);
        z.y0 = iffReadLong(c);
        z.x1 = iffReadLong(c);
        z.y1 = iffReadLong(c);
    }
}

static void ReadAirs(IffChunk* c) {
    AirStrike.value[0] = iffReadLong(c);
    AirStrike.value[1] = iffReadLong(c);
    AirStrike.angle = iffReadAngle(c);
    AirStrike.value2[0] = iffReadLong(c);
    AirStrike.value2[1] = iffReadLong(c);
    // The counters are not in the chunk; they start from zero with each load.
    AirStrike.counter[0] = AirStrike.counter[1] = 0;
}

static void ReadArts(IffChunk* c) {
    // The chunk must hold as many longs as the array has elements.
    for (int32_t& v : ArtilleryStrike.value) v = iffReadLong(c);
    ArtilleryStrike.counter[0] = ArtilleryStrike.counter[1] = 0;
}

void ReadMissionChunks(IffForm form) {
    // Chunks are handled in the order in which they stand in the file, and kinds not named here
    // are passed over. The walk ends when no further chunk is found.
    for (IffChunk walk = iffOpenForm(form); walk.data; walk = iffFindChunk("NULL", walk, form)) {
        // The readers move their cursor as they go, so they get a copy; the walk needs its own
        // place in the form to find the next chunk.
        IffChunk c = walk;
        if (std::memcmp(c.id, "GMST", 4) == 0) {
            ReadGmst(&c);
        } else if (std::memcmp(c.id, "ENVI", 4) == 0) {
            ReadEnvi(&c);
        } else if (std::memcmp(c.id, "AIRS", 4) == 0) {
            ReadAirs(&c);
        } else if (std::memcmp(c.id, "ARTS", 4) == 0) {
            ReadArts(&c);
        } else if (std::memcmp(c.id, "FARP", 4) == 0) {
            FarpLoad(&c);
        } else if (std::memcmp(c.id, "LINE", 4) == 0) {
            FrontLineLoad(&c);
            // The extent looks at the map's corners, so WorldSize must be known by now: GMST has
            // to stand before LINE in the file.
            ComputeFrontLineExtent();
        } else if (std::memcmp(c.id, "FLOW", 4) == 0) {
            MissionFlowKeep(&c);
            MissionFlowCheck();
        } else if (std::memcmp(c.id, "PROG", 4) == 0) {
            ReadProg(&c);
        }
    }
}

// A mission file ends with its END chunk: one cut short, at a chunk's end or
// inside a chunk's header, would otherwise fly on without what followed.
void CheckMissionWhole(IffForm form) {
    const char* file = form.name ? form.name : "the mission";
    // With its id zeroed, a form in which no chunk is found cannot match the END name below.
    IffChunk last{};
    for (IffChunk walk = iffOpenForm(form); walk.data; walk = iffFindChunk("NULL", walk, form)) {
        // A chunk's name is four printable characters; one that is not
        // (zeroed) is damage, not a kind of chunk to pass over.
        for (const char ch : walk.id)
            if (ch < 0x20 || ch > 0x7E)
                FatalError(101, file, "%s: the chunk at offset %ld has no name of four characters (the file is damaged)",
                           file, static_cast<long>(walk.data - 8 - form.start));
        last = walk;
    }
    // next is where the chunk after the last one would begin; bytes between there and the form's
    // end are too few or too broken to be a chunk.
    const long after = static_cast<long>(form.start + form.length - last.next);
    if (after > 0)
        FatalError(101, file, "%s: its last %ld bytes are not a whole chunk (the file is cut short or damaged)", file,
                   after);
    if (std::memcmp(last.id, "END ", 4) != 0)
        FatalError(101, file, "%s: it ends without its END chunk (the file is cut short or damaged)", file);
}

// ---------------------------------------------------------------- set-up
void ReadMissionFile(const char* path) {
    // A chunk may be absent, so what the chunks would set is first put back to its start state;
    // otherwise the values of an earlier mission would stay in force.
    FarpReset();
    FrontLineReset();
    PaletteFade = PaletteFadeState{};
    TimeCompression = 1;

    IffForm form = iffLoadForm(path);
    // The whole form is checked before any chunk is read, so damage of this kind is reported
    // before a reader has changed anything.
    CheckMissionWhole(form);
    ReadMissionChunks(form);
    iffCloseForm(&form);
}

void SetupMission(const char* argument) {
    std::snprintf(RecordingName, sizeof RecordingName, "lastmisn");
    GameTime = PreviousGameTime = FrameTime = 0;
    PendingCount = LiveCount = ObjectCount = UpdateCount = 0;

    // TutorBuild decides which file is named, so it has to be set before this function is called.
    const char* settingsFile = BuildSettingsFileName();
    ReadMissionSettings(settingsFile);
    MissionInitStep("ZQ.INI");

    // The playback and recording flags are cleared ahead of ResolveMissionName, which only ever
    // raises them.
    RecordingFlag = QuitFlag = MissionEndFlag = PlaybackFlag = 0;
    RecordingSeed = static_cast<int32_t>(host::clock::BiosTicks());

    // The block supplies the mission id used for the lesson and the mission name below.
    ReadControlFile();
    // Assumed true here; ResolveMissionName clears it when the name has to come from the id.
    MissionNamedOnCommandLine = 1;

    if (TutorBuild) {
        // The lesson is the low byte of the id, and anything outside 1..7 becomes lesson 1: 0x103
        // gives lesson 3, 0x108 gives lesson 1.
        int32_t lesson = gControlBlock.missionId & 0xFF;
        if (lesson < 1 || lesson > 7) lesson = 1;
        TutorialLesson = lesson;
        const size_t n = std::strlen(MissionDirs.tutorial);
        // The lesson's number is added to the tutorial directory, as in "..\data\tutorial\3\".
        // ReadMissionSettings wrote that directory afresh above, so a second set-up does not add a
        // second number.
        std::snprintf(MissionDirs.tutorial + n, sizeof MissionDirs.tutorial - n, "%d\\", lesson);
        if (lesson == 1) Settings.WeaponSFXOn = Settings.EngineSFXOn = Settings.SFXOn = 0;
    }
    HandSettingsToLayers();

    ResolveMissionName(argument, gControlBlock.missionId);
    InitRecorder();

    LegoSetDataDirectory(MissionDirs.campaign);
    ClearObjectKinds();
    InitComponentModules();
    ResetObjectLists();
    // The mission's own gravity comes with its ENVI chunk further down, so the type tables are
    // loaded with the default.
    Environment.gravity = kDefaultGravity;
    LoadTypeTables(Environment.gravity);
    MissionInitStep("Object Lists");

    ReadMissionFile(MissionFilePath());

    // This must follow ReadControlFile, whose decoding would otherwise overwrite the flag. Either
    // cheat alone sets it.
    gControlBlock.cheatsUsed = (Settings.InfiniteAmmo || Settings.Invulnerability) ? 1 : 0;
    MissionInitStep("Initial Mission Parameters");
}

// ---------------------------------------------------------------- control block
int ReadControlFile() {
    // Cleared before the file is opened, so that a missing or ignored file leaves no end kind from
    // before; it is cleared again after decoding, since the file may carry the last mission's.
    gControlBlock.endKind = 0;
    FILE* f = host::OpenFile("CNTRL.DAT", "rb");
    if (!f) return 0;
    // The extra byte exposes a file that is too long: it reads as kCntrlSize + 1 bytes and is
    // ignored, just as a short one is.
    uint8_t bytes[kCntrlSize + 1];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    if (n != kCntrlSize) {
        MissionLog("CNTRL.DAT of %zu bytes ignored", n);
        return 0;
    }
    ControlBlockDecode(bytes, &gControlBlock);
    gControlBlock.endKind = 0;
    return 1;
}

namespace {
// CNTRL.DAT's replacement, made at the start with the disk room its result
// takes set aside, so that a flight that fills the disk (a trace, a
// recording) still writes its result back.
host::Replacement g_resultRoom;

// Runs at exit, where a replacement still open belongs to a run that wrote no result; it is given
// up and not put in place.
void DropResultRoom() {
    if (g_resultRoom.file) host::AbandonReplace(&g_resultRoom);
}
}  // namespace

void WriteControlFile() {
    uint8_t bytes[kCntrlSize];
    ControlBlockEncode(&gControlBlock, bytes);
    // Cleared so that the reason shown below comes from this write and not from some earlier call.
    errno = 0;
    if (g_resultRoom.file) {
        const bool wrote = std::fwrite(bytes, 1, kCntrlSize, g_resultRoom.file) == kCntrlSize;
        // A short write is passed on as a failure, and the function then falls through to writing
        // the file anew.
        if (host::FinishReplace(&g_resultRoom, wrote)) return;
        // Forgets the failed replacement, so that neither a later write nor the exit handler takes
        // it up again.
        g_resultRoom = host::Replacement{};
    }
    if (!SaveWholeFile("CNTRL.DAT", bytes, kCntrlSize)) {
        // The screen says why as well: the log may have no room to say it.
        const char* why = errno ? std::strerror(errno) : "it cannot be replaced";
        const std::string shown = std::string("CNTRL.DAT (") + why + ")";
        FatalError(52, shown.c_str(), "CNTRL.DAT: %s: the mission's result was not written back", why);
    }
}

void CheckControlFileWritable() {
    // The room the end's write asks for (the file, a kilobyte to spare);
    // CNTRL.DAT itself stays untouched, so that a run that ends without its
    // result leaves the launcher's file.
    if (host::DiskFreeBytes("CNTRL.DAT") >= uint64_t{kCntrlSize} + 1024) {
        static bool dropAtExit = false;
        // Room already held is not taken twice. A read-only file or a directory is passed over
        // here, which leaves it to WriteControlFile to report a failed write.
        if (g_resultRoom.file || host::IsReadOnly("CNTRL.DAT") || host::IsDirectory("CNTRL.DAT")) return;
        if (!host::BeginReplace("CNTRL.DAT", &g_resultRoom)) return;
        // The handler is registered once. The flag is set only when atexit succeeds, so a failed
        // registration is tried again at the next call.
        if (!dropAtExit) dropAtExit = std::atexit(DropResultRoom) == 0;
        host::ReserveFileRoom(g_resultRoom.file, kCntrlSize);
        return;
    }
    const std::string shown = std::string("CNTRL.DAT (") + std::strerror(ENOSPC) + ")";
    FatalError(52, shown.c_str(), "CNTRL.DAT: %s: the mission's result could not be written back",
               std::strerror(ENOSPC));
}

uint16_t ControlMissionTypeWord() {
    return static_cast<uint16_t>(gControlBlock.control.groupScoreValue & 0xFFFF);
}

int32_t LoadoutIndex(int32_t loadout) {
    int32_t n = loadout;
    // Loadouts 10 to 39 share the ten table entries through their last digit: 27 uses entry 7.
    // From 40 up, and below zero, the number is logged and entry 0 used.
    if (n >= 10 && n <= 39) n %= 10;
    if (n < 0 || n > 9) {
        MissionLog("Loadout %d outside the loadout table; loadout 0 used", loadout);
        return 0;
    }
    return n;
}

int32_t LoadoutIsKestrin(int32_t loadout) {
    // The tens digit decides: 14 and 35 give 1, while 7 and 24 give 0.
    return (loadout >= 10 && loadout <= 19) || (loadout >= 30 && loadout <= 39) ? 1 : 0;
}

// ---------------------------------------------------------------- end check
const char* MissionEndKindName(int32_t kind) {
    switch (kind) {
        case MissionEnd_Alive:
            return "MissionEnd_Alive";
        case MissionEnd_Rescued_FriendlyTerritory:
            return "MissionEnd_Rescued_FriendlyTerritory";
        case MissionEnd_Rescued_EnemyTerritory:
            return "MissionEnd_Rescued_EnemyTerritory";
        case MissionEnd_Captured:
            return "MissionEnd_Captured";
        case MissionEnd_ShotDown:
            return "MissionEnd_ShotDown";
        case MissionEnd_Crashed:
            return "MissionEnd_Crashed";
        default:
            // A kind without a name gives a null pointer, which callers have to test before
            // printing.
            return nullptr;
    }
}

void MissionEndCheck(const MissionEndFacts& f) {
    ControlBlock& cb = gControlBlock;
    // Set ahead of the return below, so the result flag is up to date even while the mission is
    // still running.
    cb.resultFlag = GmstHoldFlag ? 0 : 1;
    // Alive is the starting answer, and the paths that return without choosing another kind rely
    // on it. The tests below run from the strongest fact to the weakest, so their order matters.
    cb.endKind = MissionEnd_Alive;
    if (!MissionEndFlag && !QuitFlag) return;
    // Brought down by a hit in the air: the wreck lies on the ground like a
    // crash, but the launcher is told the helicopter was shot down.
    if (f.shotDown) {
        cb.endKind = MissionEnd_ShotDown;
        return;
    }
    // A helicopter down in a crash is reported as crashed whether or not the
    // crash used up its first damage system: never as alive on the pad.
    if (f.groundState == 2 || f.groundState == 3) {
        cb.endKind = f.terrainClass ? MissionEnd_Crashed : MissionEnd_CrashedClassZero;
        return;
    }
    if (f.frontLineSide == 2) {
        // Down in a landing zone counts as alive, even on enemy ground.
        if (f.inLandingZone) return;
        // A lesson that was completed is over where it is: nobody is
        // captured after its closing words (it reads as ended over enemy
        // ground).
        if (f.lessonCompleted) {
            cb.endKind = MissionEnd_Rescued_EnemyTerritory;
            return;
        }
        const int32_t r = DebugRandom(127, __FILE__, __LINE__);
        // Depth grows towards the reference point, and capture becomes likelier with it. A draw of
        // 60 means captured at depth 77 but rescued at depth 40.
        cb.endKind = r <= f.frontLineDepth ? MissionEnd_Captured : MissionEnd_Rescued_EnemyTerritory;
    } else if (!f.inLandingZone) {
        cb.endKind = MissionEnd_Rescued_FriendlyTerritory;
    }
}

MissionEndFacts PlayerEndFacts() {
    // The facts start at zero, so an object without a player slot, movement or damage record reads
    // as neither shot down nor crashed.
    MissionEndFacts f{};
    const WorldObject& o = ObjectList[0];
    if (const PlayerSlot* s = PlayerSlotOf(&o)) {
        if (s->movement) f.groundState = s->movement->groundState;
        if (s->damage) {
            f.damageAtMaximum = s->damage->systems[0].damage >= s->damage->systems[0].maximum;
            f.shotDown = s->damage->shotDown;
        }
    }
    // Only the low two bits count as the class; a crash where they are zero gets an end kind of
    // its own.
    f.terrainClass = RendPub_GetTerrainClass(o.position.x, o.position.y) & 3;
    f.frontLineSide = FrontLineSide(o.position);
    f.frontLineDepth = FrontLineDepth(o.position);
    f.inLandingZone = plyrmcon_InLandingZone(o.position.x, o.position.y, o.position.z);
    f.lessonCompleted = TutorialCompleted() ? 1 : 0;
    return f;
}

void MissionEndCheck() { MissionEndCheck(PlayerEndFacts()); }
