/*
 * Translates the control block between its raw file image and the in-memory structs, one field at
 * a time at fixed offsets, so neither struct padding nor the host's byte order reaches the file.
 * The block functions walk the whole image and hand the nested record and the waypoint table to
 * their own pairs of functions. The two directions mirror each other, so a field added or moved in
 * one has to change in the other as well. No length is passed anywhere, so the callers supply
 * full-size buffers.
 */
#include "god/cntrl.h"
#include "platform/bytes.h"

#include <cstring>

ControlBlock gControlBlock;

namespace {

// The word is put together first and only then taken as signed, so FF FF FF FF comes back as -1,
// the kind of an empty waypoint.
int32_t Get32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }

// The joined bytes are cut to 16 bits before the sign is applied: FE FF gives 0xFFFE, which is -2
// and not 65534.
int16_t Get16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// The shifts work on an unsigned copy, so a negative value yields its two's complement bytes, low
// byte first: -2 is stored as FE FF FF FF.
void Put32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

void Put16(uint8_t* p, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// n counts values, not bytes: element i comes from byte 4 * i, so 32 counters use 128 bytes of the
// image.
void GetArray(const uint8_t* p, int32_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = Get32(p + 4 * i);
}

void PutArray(uint8_t* p, const int32_t* in, int n) {
    for (int i = 0; i < n; ++i) Put32(p + 4 * i, in[i]);
}

// Unnamed launcher bytes travel unchanged.
void GetBytes(const uint8_t* bytes, uint32_t offset, void* out, size_t n) { std::memcpy(out, bytes + offset, n); }
// The callers take n from the struct's array, so that array has to be as long as its area in the
// file; a longer one would run into the next field.
void PutBytes(uint8_t* bytes, uint32_t offset, const void* in, size_t n) { std::memcpy(bytes + offset, in, n); }

}  // namespace

// Offsets count from the record's own start, so b points at the record and not at the block. The
// score bases are the one run of 16-bit values: 32 of them fill bytes 100 to 163, which puts
// baseIndex at 164.
void ControlRecordDecode(const uint8_t* b, ControlRecord* r) {
    GetBytes(b, kCrSignature, r->signature, sizeof r->signature);
    r->objectivePosition = Get32(b + kCrObjectivePosition);
    r->Complete = Get32(b + kCrComplete);
    r->objectiveValue = Get32(b + kCrObjectiveValue);
    r->scoreWord = Get32(b + kCrScoreWord);
    GetBytes(b, kCrLauncherWords, r->launcherWords, sizeof r->launcherWords);
    r->groupScoreResult = Get32(b + kCrGroupScoreResult);
    r->groupScoreValue = Get32(b + kCrGroupScoreValue);
    for (int i = 0; i < kScoreBaseCount; ++i) r->scoreBases[i] = Get16(b + kCrScoreBases + 2 * i);
    r->baseIndex = Get32(b + kCrBaseIndex);
    r->GS = Get32(b + kCrGS);
    r->SuccessRank = Get32(b + kCrSuccessRank);
    GetBytes(b, kCrTrailer, r->trailer, sizeof r->trailer);
}

// The fields lie back to back over all 184 bytes, so the buffer needs no clearing beforehand.
void ControlRecordEncode(const ControlRecord* r, uint8_t* b) {
    PutBytes(b, kCrSignature, r->signature, sizeof r->signature);
    Put32(b + kCrObjectivePosition, r->objectivePosition);
    Put32(b + kCrComplete, r->Complete);
    Put32(b + kCrObjectiveValue, r->objectiveValue);
    Put32(b + kCrScoreWord, r->scoreWord);
    PutBytes(b, kCrLauncherWords, r->launcherWords, sizeof r->launcherWords);
    Put32(b + kCrGroupScoreResult, r->groupScoreResult);
    Put32(b + kCrGroupScoreValue, r->groupScoreValue);
    for (int i = 0; i < kScoreBaseCount; ++i) Put16(b + kCrScoreBases + 2 * i, r->scoreBases[i]);
    Put32(b + kCrBaseIndex, r->baseIndex);
    Put32(b + kCrGS, r->GS);
    Put32(b + kCrSuccessRank, r->SuccessRank);
    PutBytes(b, kCrTrailer, r->trailer, sizeof r->trailer);
}

// An entry is four words, 64 name bytes from offset 16 and the value at 80. Entry 2 therefore
// starts at byte 168 and has its value at 248. Entries of kind -1 are decoded in full too, so
// their other fields survive a rewrite.
void MissionWaypointsDecode(const uint8_t* b, MissionWaypoints* w) {
    for (int i = 0; i < kMissionWaypointCount; ++i) {
        const uint8_t* p = b + i * kMissionWaypointBytes;
        MissionWaypoint& m = w->point[i];
        m.kind = Get32(p);
        m.x = Get32(p + 4);
        m.y = Get32(p + 8);
        m.z = Get32(p + 12);
        // The whole field is copied and no terminator is added, so a name of 64 characters has
        // none.
        std::memcpy(m.name, p + 16, sizeof m.name);
        m.value = Get32(p + 80);
    }
}

void MissionWaypointsEncode(const MissionWaypoints* w, uint8_t* b) {
    for (int i = 0; i < kMissionWaypointCount; ++i) {
        uint8_t* p = b + i * kMissionWaypointBytes;
        const MissionWaypoint& m = w->point[i];
        Put32(p, m.kind);
        Put32(p + 4, m.x);
        Put32(p + 8, m.y);
        Put32(p + 12, m.z);
        std::memcpy(p + 16, m.name, sizeof m.name);
        Put32(p + 80, m.value);
    }
}

// Named fields and reserved areas together cover the image without a gap, up to 0xF70 + 20 = 3972.
// That is why decoding and encoding again gives back the same bytes.
void ControlBlockDecode(const uint8_t* b, ControlBlock* c) {
    GetBytes(b, kCntrlLauncherData, c->launcherData, sizeof c->launcherData);
    MissionWaypointsDecode(b + kCntrlWaypoints, &c->waypoints);
    // A reserved area starts where the field before it ends: here 0x6A8 plus 16 * 84 (0x540) bytes
    // of waypoints.
    GetBytes(b, 0xBE8, c->reserved0BE8, sizeof c->reserved0BE8);
    c->missionId = Get32(b + kCntrlMissionId);
    GetBytes(b, 0xBF4, c->reserved0BF4, sizeof c->reserved0BF4);
    c->playerLoadout = Get32(b + kCntrlPlayerLoadout);
    c->wingmanLoadout = Get32(b + kCntrlWingmanLoadout);
    GetBytes(b, 0xC00, c->reserved0C00, sizeof c->reserved0C00);
    ControlRecordDecode(b + kCntrlControlRecord, &c->control);
    // The four counter arrays follow one another 0x80 bytes apart. The mission score comes in with
    // the first of them, as K[31] at 0xD3C.
    GetArray(b + kCntrlKilled, c->counters.K, kGroupCount);
    GetArray(b + kCntrlSpotted, c->counters.S, kGroupCount);
    GetArray(b + kCntrlRoutes, c->counters.M, kGroupCount);
    GetArray(b + kCntrlExtra, c->counters.X, kGroupCount);
    c->controlWord = Get32(b + kCntrlControlWord);
    c->resultFlag = Get32(b + kCntrlResultFlag);
    c->endKind = Get32(b + kCntrlEndKind);
    GetArray(b + kCntrlClassKills, c->classKills, 16);
    GetBytes(b, 0xF0C, c->reserved0F0C, sizeof c->reserved0F0C);
    c->altMissionSwitch = Get32(b + kCntrlAltMissionSwitch);
    c->cockpitWord = Get32(b + kCntrlCockpitWord);
    GetBytes(b, 0xF1C, c->reserved0F1C, sizeof c->reserved0F1C);
    c->altMission = Get32(b + kCntrlAltMission);
    GetBytes(b, 0xF34, c->reserved0F34, sizeof c->reserved0F34);
    c->lightFlag = Get32(b + kCntrlLightFlag);
    c->damageFlag = Get32(b + kCntrlDamageFlag);
    c->cheatsPresent = Get32(b + kCntrlCheatsPresent);
    c->infiniteAmmo = Get32(b + kCntrlInfiniteAmmo);
    c->invulnerability = Get32(b + kCntrlInvulnerability);
    c->rearms = Get32(b + kCntrlRearms);
    c->cheatsUsed = Get32(b + kCntrlCheatsUsed);
    GetBytes(b, 0xF70, c->reserved0F70, sizeof c->reserved0F70);
}

// A block that was decoded earlier writes its reserved bytes back as they were read; one started
// from zero writes zeros there.
void ControlBlockEncode(const ControlBlock* c, uint8_t* b) {
    PutBytes(b, kCntrlLauncherData, c->launcherData, sizeof c->launcherData);
    MissionWaypointsEncode(&c->waypoints, b + kCntrlWaypoints);
    PutBytes(b, 0xBE8, c->reserved0BE8, sizeof c->reserved0BE8);
    Put32(b + kCntrlMissionId, c->missionId);
    PutBytes(b, 0xBF4, c->reserved0BF4, sizeof c->reserved0BF4);
    Put32(b + kCntrlPlayerLoadout, c->playerLoadout);
    Put32(b + kCntrlWingmanLoadout, c->wingmanLoadout);
    PutBytes(b, 0xC00, c->reserved0C00, sizeof c->reserved0C00);
    ControlRecordEncode(&c->control, b + kCntrlControlRecord);
    PutArray(b + kCntrlKilled, c->counters.K, kGroupCount);
    PutArray(b + kCntrlSpotted, c->counters.S, kGroupCount);
    PutArray(b + kCntrlRoutes, c->counters.M, kGroupCount);
    PutArray(b + kCntrlExtra, c->counters.X, kGroupCount);
    Put32(b + kCntrlControlWord, c->controlWord);
    Put32(b + kCntrlResultFlag, c->resultFlag);
    Put32(b + kCntrlEndKind, c->endKind);
    PutArray(b + kCntrlClassKills, c->classKills, 16);
    PutBytes(b, 0xF0C, c->reserved0F0C, sizeof c->reserved0F0C);
    Put32(b + kCntrlAltMissionSwitch, c->altMissionSwitch);
    Put32(b + kCntrlCockpitWord, c->cockpitWord);
    PutBytes(b, 0xF1C, c->reserved0F1C, sizeof c->reserved0F1C);
    Put32(b + kCntrlAltMission, c->altMission);
    PutBytes(b, 0xF34, c->reserved0F34, sizeof c->reserved0F34);
    Put32(b + kCntrlLightFlag, c->lightFlag);
    Put32(b + kCntrlDamageFlag, c->damageFlag);
    Put32(b + kCntrlCheatsPresent, c->cheatsPresent);
    Put32(b + kCntrlInfiniteAmmo, c->infiniteAmmo);
    Put32(b + kCntrlInvulnerability, c->invulnerability);
    Put32(b + kCntrlRearms, c->rearms);
    Put32(b + kCntrlCheatsUsed, c->cheatsUsed);
    PutBytes(b, 0xF70, c->reserved0F70, sizeof c->reserved0F70);
}

// Works on the struct alone; a file changes only when the block is encoded and written. The
// cleared fields are four arrays of 128 bytes, three words and 16 class counts: 512 + 12 + 64 =
// 588 bytes. The control record keeps its values.
void ControlBlockClearScores(ControlBlock* c) {
    c->counters = GroupCounters{};
    c->controlWord = 0;
    c->resultFlag = 0;
    c->endKind = 0;
    for (int32_t& k : c->classKills) k = 0;
}
