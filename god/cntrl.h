// The launcher control block CNTRL.DAT: 3972 bytes that the launcher writes
// before the run and gets back with the mission's results. The in-memory
// records below keep the file's field order and widths; the file is read and
// written only through ControlBlockDecode/ControlBlockEncode, field by field,
// little-endian. Bytes this program does not name are kept as read.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- file offsets
constexpr uint32_t kCntrlSize = 3972;
constexpr uint32_t kCntrlLauncherData = 0x000;      // 0x6A8 bytes, navigation map and briefing
constexpr uint32_t kCntrlLauncherDataBytes = 0x6A8;
constexpr uint32_t kCntrlMapTextWord = 0x010;       // read by the map's text fill
constexpr uint32_t kCntrlWaypoints = 0x6A8;         // 16 x 84 bytes
constexpr uint32_t kCntrlMissionId = 0xBF0;
constexpr uint32_t kCntrlPlayerLoadout = 0xBF8;
constexpr uint32_t kCntrlWingmanLoadout = 0xBFC;
constexpr uint32_t kCntrlControlRecord = 0xC08;     // 184 bytes
constexpr uint32_t kCntrlMissionType = 0xC68;       // low 16 bits: the mission type word
constexpr uint32_t kCntrlKilled = 0xCC0;            // K, 32 x signed 32-bit
constexpr uint32_t kCntrlScore = 0xD3C;             // K[31]
constexpr uint32_t kCntrlSpotted = 0xD40;           // S
constexpr uint32_t kCntrlRoutes = 0xDC0;            // M
constexpr uint32_t kCntrlExtra = 0xE40;             // X
constexpr uint32_t kCntrlControlWord = 0xEC0;
constexpr uint32_t kCntrlResultFlag = 0xEC4;
constexpr uint32_t kCntrlEndKind = 0xEC8;
constexpr uint32_t kCntrlClassKills = 0xECC;        // 16 x signed 32-bit
constexpr uint32_t kCntrlAltMissionSwitch = 0xF14;
constexpr uint32_t kCntrlCockpitWord = 0xF18;
constexpr uint32_t kCntrlAltMission = 0xF30;
constexpr uint32_t kCntrlLightFlag = 0xF54;
constexpr uint32_t kCntrlDamageFlag = 0xF58;
constexpr uint32_t kCntrlCheatsPresent = 0xF5C;
constexpr uint32_t kCntrlInfiniteAmmo = 0xF60;
constexpr uint32_t kCntrlInvulnerability = 0xF64;
constexpr uint32_t kCntrlRearms = 0xF68;
constexpr uint32_t kCntrlCheatsUsed = 0xF6C;
// The mission load clears this many bytes from kCntrlKilled: K, S, M, X, the
// control word, the result flag, the end kind and the class kill counts.
constexpr uint32_t kCntrlScoreAreaBytes = 588;

// ---------------------------------------------------------------- waypoints
constexpr int kMissionWaypointCount = 16;
constexpr uint32_t kMissionWaypointBytes = 84;

struct MissionWaypoint {
    int32_t kind;          // -1: no waypoint
    int32_t x, y, z;
    char name[64];
    int32_t value;
};

struct MissionWaypoints {
    MissionWaypoint point[kMissionWaypointCount];
};

// ---------------------------------------------------------------- control record
// The launcher's 184-byte record; the mission flow works on a copy of it (the
// FLOWDAT block) that it rebuilds every frame. Offsets within the record:
constexpr uint32_t kControlRecordBytes = 184;
constexpr uint32_t kCrSignature = 0;
constexpr uint32_t kCrObjectivePosition = 8;
constexpr uint32_t kCrComplete = 12;
constexpr uint32_t kCrObjectiveValue = 16;
constexpr uint32_t kCrScoreWord = 20;
constexpr uint32_t kCrLauncherWords = 24;     // 68 bytes nobody here reads
constexpr uint32_t kCrGroupScoreResult = 92;
constexpr uint32_t kCrGroupScoreValue = 96;   // the launcher's copy: mission type word
constexpr uint32_t kCrScoreBases = 100;       // 32 x signed 16-bit
constexpr uint32_t kCrBaseIndex = 164;
constexpr uint32_t kCrGS = 168;
constexpr uint32_t kCrSuccessRank = 172;
constexpr uint32_t kCrTrailer = 176;
constexpr int kScoreBaseCount = 32;

struct ControlRecord {
    char signature[8];              // "FLOWDATA", no terminator
    int32_t objectivePosition;
    int32_t Complete;
    int32_t objectiveValue;
    int32_t scoreWord;
    uint8_t launcherWords[68];
    int32_t groupScoreResult;
    int32_t groupScoreValue;
    int16_t scoreBases[kScoreBaseCount];
    int32_t baseIndex;
    int32_t GS;
    int32_t SuccessRank;
    char trailer[8];                // "FLOWDATA" again
};

// ---------------------------------------------------------------- group counters
constexpr int kGroupCount = 32;
constexpr int kScoreGroup = 31;   // K[31] is the mission score

struct GroupCounters {
    int32_t K[kGroupCount];   // units killed
    int32_t S[kGroupCount];   // units spotted by the player's sensors
    int32_t M[kGroupCount];   // routes completed
    int32_t X[kGroupCount];   // added to K by the mission flow; nothing else fills it
};

// ---------------------------------------------------------------- the whole block
struct ControlBlock {
    uint8_t launcherData[kCntrlLauncherDataBytes];
    MissionWaypoints waypoints;
    uint8_t reserved0BE8[8];
    int32_t missionId;
    uint8_t reserved0BF4[4];
    int32_t playerLoadout;
    int32_t wingmanLoadout;
    uint8_t reserved0C00[8];
    ControlRecord control;
    GroupCounters counters;
    int32_t controlWord;          // tested by the mission flow
    int32_t resultFlag;           // 1 while the hold flag is clear
    int32_t endKind;
    int32_t classKills[16];       // enemy kills per unit class
    uint8_t reserved0F0C[8];
    int32_t altMissionSwitch;     // non-zero: the AI programs read altMission
    int32_t cockpitWord;
    uint8_t reserved0F1C[20];
    int32_t altMission;
    uint8_t reserved0F34[32];
    int32_t lightFlag;
    int32_t damageFlag;
    int32_t cheatsPresent;
    int32_t infiniteAmmo;
    int32_t invulnerability;
    int32_t rearms;
    int32_t cheatsUsed;
    uint8_t reserved0F70[20];
};

// The run's control block (all zero until it is read).
extern ControlBlock gControlBlock;


// Record <-> file bytes. The byte arrays hold exactly kControlRecordBytes,
// kMissionWaypointBytes * 16 or kCntrlSize bytes.
void ControlRecordDecode(const uint8_t* bytes, ControlRecord* record);
void ControlRecordEncode(const ControlRecord* record, uint8_t* bytes);
void MissionWaypointsDecode(const uint8_t* bytes, MissionWaypoints* waypoints);
void MissionWaypointsEncode(const MissionWaypoints* waypoints, uint8_t* bytes);
void ControlBlockDecode(const uint8_t* bytes, ControlBlock* block);
void ControlBlockEncode(const ControlBlock* block, uint8_t* bytes);

// Clears the mission's score area (kCntrlScoreAreaBytes from kCntrlKilled).
void ControlBlockClearScores(ControlBlock* block);
