// The flight recording file (.rcd): a header with everything that steers the
// simulation (the control block, the random seed, the gameplay, dynamics and
// graphics settings, the joystick calibration) and the first frame's inputs,
// then one record per frame and the map's and landing dialog's own records.
// Little-endian throughout; Fixed is 16.16. This module only turns records
// into bytes and bytes into records, checking every count and length against
// the bytes there are; the recorder (god/recorder.h) applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "god/cntrl.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "platform/fixmath.h"

constexpr size_t kRecCacheNameBytes = 61;
constexpr size_t kRecTextBytes = 32;
constexpr size_t kRecGameplayBytes = 44;
constexpr int kRecDynamicsCount = 8;
constexpr size_t kRecWaypointBlockBytes = kMissionWaypointBytes * kMissionWaypointCount;   // 1344
// The header up to the first frame's command bytes.
constexpr size_t kRecHeaderFixedBytes = kRecCacheNameBytes + kCntrlSize + 4 + kRecGameplayBytes +
                                        4 * kRecDynamicsCount + 12 + kJoystickConfigFileSize + 3 * kRecTextBytes +
                                        4 + 4 + 3 + 20 + 12 + 4;   // 4677
// The flight model a recording was flown with travels in the version field's
// padding, after the version text: "model N" at kRecModelMarkAt. Recordings
// without it were flown by a model that moved the helicopter differently
// (positions floored every sub-step) and cannot be replayed by this one;
// those of model 2 set her down on to the gear in one step and did not
// carry a stick lever's wait for the collective.
constexpr int32_t kRecFlightModel = 3;
constexpr size_t kRecModelMarkAt = 24;
constexpr size_t kRecShortFrameBytes = 11;
constexpr size_t kRecFullFrameFixedBytes = 4 + 4 + 3 + 20 + 12 + 4;   // 47, then the commands

constexpr int32_t kRecMapMarker = -666;
constexpr int32_t kRecDialogMarker = -777;
constexpr Fixed kRecFullFrameOffset = 0x27100000;   // 10000.0 added to a full frame's time

struct RecorderMouse {
    int32_t x, y, buttons;
};

// [GAMEPLAY] and [CHEATS] values in the header's order and widths.
struct RecGameplay {
    int16_t EnemyQuality, CPGInvolvement;
    int32_t Wind, Turbulence, InfiniteAmmo, Invulnerability;
    int16_t Landings;
    int32_t RWRDistance, RWRSymbol, RealisticRWR, TADS_FOVRealistic, ObjectDamageRealistic;
    int16_t TutorialDelay;
};

// TranslationalLift, GroundEffect, FullyAerobatic, WeightEffects,
// AltitudeEffects, RealisticCollective, FullDynamics, RealRates.
struct RecDynamics {
    int32_t value[kRecDynamicsCount];
};

// One frame's inputs. A short frame carries only the time, the rate and the
// modifier flags; the joystick, mouse and commands of the last full frame
// stay in force.
struct RecFrame {
    Fixed time;
    Fixed rate;
    uint8_t alt, ctrl, shift;
    bool full;
    JoystickState joystick;
    RecorderMouse mouse;
    InputRecord record;
};

struct RecHeader {
    char cacheName[kRecCacheNameBytes];
    uint8_t control[kCntrlSize];
    uint32_t seed;
    RecGameplay gameplay;
    RecDynamics dynamics;
    int32_t farClip, meshDetail, maxBitmaps;
    uint8_t joystickConfig[kJoystickConfigFileSize];
    char version[kRecTextBytes], buildDate[kRecTextBytes], buildTime[kRecTextBytes];
    int32_t flightModel;   // 0: no mark (an earlier recorder's)
    RecFrame first;   // always full
};

enum RecRecordKind : int32_t {
    kRecEnd,      // no bytes left where a record begins
    kRecBad,      // a record cut short or carrying impossible values
    kRecMap,      // waypoint block
    kRecDialog,   // landing-zone answer
    kRecFrame,
};

struct RecRecord {
    RecRecordKind kind;
    RecFrame frame;
    uint8_t waypoints[kRecWaypointBlockBytes];
    int32_t answer;
};

// A cursor over a recording image.
struct RecReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool Remaining() const { return pos < size; }
};

// Bytes of a header and of the records, appended to out.
void RecEncodeHeader(const RecHeader& header, std::vector<uint8_t>* out);
void RecEncodeFrame(const RecFrame& frame, std::vector<uint8_t>* out);
void RecEncodeMap(const uint8_t* waypoints, std::vector<uint8_t>* out);
void RecEncodeDialog(int32_t answer, std::vector<uint8_t>* out);

// The header at the reader's start; false (with the reason) when the bytes
// end early or a count is out of range. Texts always end inside their field.
bool RecDecodeHeader(RecReader* reader, RecHeader* header, const char** reason);
// The next record. kRecBad leaves the reader where the record began.
RecRecord RecDecodeRecord(RecReader* reader);
// The kind of record that begins at the reader, without taking it.
RecRecordKind RecPeekKind(const RecReader& reader);
