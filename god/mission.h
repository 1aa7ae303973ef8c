// Mission set-up: the build's settings, the mission identity and playback
// decision, the mission-wide chunks of the mission file (GMST, ENVI, AIRS,
// ARTS, FARP, LINE, FLOW, PROG), the control block's reading and writing and
// the end check.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/gvector.h"
#include "platform/iffpc.h"

// ---------------------------------------------------------------- settings
// [Path]: each directory with a '\' appended.
struct MissionDirectories {
    char campaign[64], font[64], flyart[64], data[64], appearance[64], palette[64];
    char terrain[64], sfx[64], speech[64], tutorial[64], system[64], recorder[64];
};
extern MissionDirectories MissionDirs;

// Every other key the set-up reads from the build's settings file, already
// clamped. The video mode goes to XResVideoMode/YResVideoMode (graphics/video.h).
struct MissionSettings {
    // [SOUND]
    int32_t NumberChannels;
    int16_t EngineVolume, SFXVolume, SpeechVolume;
    int32_t WeaponSFXOn, EngineSFXOn, SFXOn, SpeechOn, CPGSpeechOn, BettySpeechOn, RadioSpeechOn, TextSpeechOn;
    // [DYNAMICS]
    int32_t AltitudeEffects, FullDynamics, TranslationalLift, GroundEffect, RealisticCollective, FullyAerobatic,
        WeightEffects;
    // [GRAPHICS]
    int32_t DrawSky, MaxBitmaps, Dither, Shadows, FarClip, MeshDetail, Perspective, DetailedHelicopters;
    int16_t GammaCorrection;
    // [GAMEPLAY]
    int16_t EnemyQuality, CPGInvolvement;
    int32_t Wind, Turbulence;
    int16_t TutorialDelay;
    // [CHEATS]
    int32_t InfiniteAmmo, Invulnerability;
    int16_t Landings;
    int32_t RealisticRWR, TADS_FOVRealistic, ObjectDamageRealistic;
    // [RECORDER], seconds
    Fixed WriteTime, PieceTime, ForwardTime;
};
extern MissionSettings Settings;

// Set by the start-up before the mission set-up: under the memory needed for
// full detail, and the "memtest" developer run.
extern int32_t SmallMachine;
extern int32_t MemtestFlag;
// 1 in tutor (god/build.h kTutorBuild); the program sets it before the set-up.
extern int32_t TutorBuild;

// Reads every key of the tables above from the settings file (missing keys
// take their defaults) and applies the clamps.
void ReadMissionSettings(const char* fileName);

// The build's settings file in the current directory: "TUT.ini" or "ZQ.ini".
const char* BuildSettingsFileName();

// ---------------------------------------------------------------- identity
extern char MissionFileBase[10];   // at most 9 characters, no directory or extension
extern char RecordingName[9];      // at most 8 characters, default "lastmisn"
extern int32_t MissionNamedOnCommandLine;
extern int32_t PlaybackFlag;
extern int32_t RecordingFlag;
extern int32_t RecordingSeed;      // the BIOS tick count at set-up
// The frame loop's quit and mission-end requests, read by the end check.
extern int32_t QuitFlag;
extern int32_t MissionEndFlag;
// tutor: the lesson taken from the mission identifier (1..7).
extern int32_t TutorialLesson;

// Steps 7, 8 and 11 of the set-up on their own: the mission file base name
// and the playback decision for a command-line argument (null: none).
void ResolveMissionName(const char* argument, int32_t missionId);

// ---------------------------------------------------------------- GMST and ENVI
struct MissionGmst {
    char renderConfig[9];
    char theatre[9];          // "DESERT..." selects the desert models
    char unused1[61];
    char secondObjectFile[9]; // "NULL..." means none
    char unused2[9];
    int32_t engineRunning;
    int32_t pause;
    int16_t timeCompression;  // at least 1: it divides the movement step
    int32_t displayFlag;
    int32_t MasterArm;
    int16_t developerDisplay;
    int16_t unused3;
};
extern MissionGmst Gmst;
// While set, enemy units hold their fire; the player damaging an enemy
// clears it.
extern int32_t GmstHoldFlag;
// World size in world units.
extern int32_t WorldSize;

constexpr Fixed kDefaultGravity = 0x4EAD2F1;

struct MissionEnvironment {
    int32_t value1;           // read by the flight model
    FixVector wind;
    Fixed gravity;
    uint8_t skyPalette;       // "sky%d.pal"
    uint8_t fadeLevel1, fadeLevel2;
    int32_t fadeRate1, fadeRate2;  // 0: the fade does not move
    uint8_t fadeTarget1, fadeTarget2;
};
extern MissionEnvironment Environment;

// ---------------------------------------------------------------- strikes
struct AirStrikeSettings {
    int32_t value[2];
    Angle angle;
    int32_t value2[2];
    int32_t counter[2];       // working counters, 0 at set-up
};
struct ArtilleryStrikeSettings {
    int32_t value[5];
    int32_t counter[2];
};
extern AirStrikeSettings AirStrike;
extern ArtilleryStrikeSettings ArtilleryStrike;

// ---------------------------------------------------------------- landing zones
constexpr int kFarpCount = 7;
struct FarpZone {
    uint8_t rearmOffered;
    Fixed rearmTime;
    int32_t rearmsLeft;
    uint8_t refuelOffered;
    Fixed refuelTime;
    int32_t refuelsLeft;
    int32_t x0, y0, x1, y1;   // -1 rectangle: no zone
};
extern FarpZone aFarpList[kFarpCount];
void FarpReset();
// The FARP chunk at the cursor; counts beyond the table are cut to it.
void FarpLoad(IffChunk* cursor);

// The mission's PROG chunk as read at set-up (size with header; data
// size - 8 bytes), for the AI programs to load.
struct MissionProgChunk {
    uint32_t size;
    uint8_t* data;
};
extern MissionProgChunk MissionProg;

// ---------------------------------------------------------------- set-up
// Reads the mission-wide chunks of a loaded mission form (the set-up's pass).
void ReadMissionChunks(IffForm form);
// The mission-wide values a mission file sets back to their start (FARPs,
// front line, palette fade, time compression), then the file's chunks read.
void ReadMissionFile(const char* path);
void ReadGmst(IffChunk* cursor);
void ReadEnvi(IffChunk* cursor);

// The path of the mission file the set-up chose: "randmisn" from the current
// directory, any other from the Campaign directory.
const char* MissionFilePath();

void SetupMission(const char* argument);

// ---------------------------------------------------------------- control block
// CNTRL.DAT from the current directory only; a missing file or one of any
// other size leaves the block as it was. End kind := 0. 1 when read.
int ReadControlFile();
// Writes the block to CNTRL.DAT; a failed write is fatal 52 with the name.
void WriteControlFile();
// Stops the run before the flight when the disk has no room for the result
// the end writes back, naming the reason.
void CheckControlFileWritable();
// The low 16 bits of the control record's mission type word.
uint16_t ControlMissionTypeWord();
// A loadout number reduced into the 10-entry loadout table (10..39 lose
// their tens); a number outside it is logged and taken as 0.
int32_t LoadoutIndex(int32_t loadout);
// 1 when a loadout number selects the KSTN model (10..19, 30..39).
int32_t LoadoutIsKestrin(int32_t loadout);

// ---------------------------------------------------------------- end check
enum MissionEndKind : int32_t {
    MissionEnd_Alive = 0,
    MissionEnd_Rescued_FriendlyTerritory = 1,
    MissionEnd_Rescued_EnemyTerritory = 2,
    MissionEnd_Captured = 3,
    MissionEnd_ShotDown = 4,
    MissionEnd_Crashed = 5,
    MissionEnd_CrashedClassZero = 6,
};
// The end-of-run log's name of a kind; null for kinds it does not name.
const char* MissionEndKindName(int32_t kind);

// What the end check needs to know about the player at the end.
struct MissionEndFacts {
    int32_t groundState;      // player movement: 2 or 3 on the ground after a crash
    int32_t damageAtMaximum;  // first damage system at or above its maximum
    int32_t terrainClass;     // low two bits of the class under the player
    int32_t frontLineSide;    // 2 over enemy ground
    int32_t frontLineDepth;
    int32_t inLandingZone;
    int32_t shotDown;         // the damage component ended the flight as shot down
    int32_t lessonCompleted;  // tutor: the lesson reached its closing words
};
// Sets the result flag and the end kind in the control block. Draws one
// DebugRandom value only when it decides between rescue and capture.
void MissionEndCheck(const MissionEndFacts& facts);
// The facts of the player in object slot 0 (no components: airborne and
// undamaged), and the end check on them; the mission timing calls this.
MissionEndFacts PlayerEndFacts();
void MissionEndCheck();

// ---------------------------------------------------------------- log
// Diagnostics of the mission code: to the sink when one is installed (tests),
// else to stderr with the debug switch.
using MissionLogSinkFn = void (*)(const char* line);
extern MissionLogSinkFn MissionLogSink;
void MissionLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A finished step of the mission set-up or load: the start-up's progress
// report, and the sink when one is installed.
void MissionInitStep(const char* text);
