// The radar warning receiver and the co-pilot/gunner's spoken call-outs,
// two steps of the player's detection update.

#include <cstdio>
#include <cstring>

#include "god/build.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/dtctcommon.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "navmap/unitclass.h"
#include "objects/objects.h"
#include "sound/speech.h"

// Time since the last call-out of each category, in 16.16 fixed point. One timer can serve several
// categories, so a call-out in one also holds back the others that share it.
Fixed CallOutTimers[5];

namespace {

enum CallOutTimer { kPrimary, kSecondary, kFriendlyTrackThreat, kBogeyChopper, kSamAaaTarget };

// 30.0 in 16.16. It gates both the contact's own wait and the category timer, and both must exceed
// it before anything is spoken.
constexpr Fixed kCallOutWait = 30 << 16;
constexpr int32_t kCallOutReach = 768000;
constexpr Fixed kRwrQuietTime = 25 << 16;
constexpr uint8_t kAsePage = 3;
// The mast sight in realistic mode sits above and ahead of the pilot.
constexpr FixVector kRealisticEye = {0, 736, -60};

// The announcement name of a threat code, or null.
const char* AnnouncementBase(int32_t code, char (&buffer)[8]) {
    // The result may point into the caller's buffer, so it lasts only as long as that buffer does.
    // Codes without a clip of their own borrow another's: 15 and 16 speak as 13.
    switch (code) {
    case 6:
    case 8:
    case 11:
    case 13:
        std::snprintf(buffer, sizeof buffer, "rwr%d", static_cast<int>(code));
        return buffer;
    case 15:
    case 16:
        return "rwr13";
    case 19:
    case 23:
    case 26:
        return "rwr3a";
    default:
        return nullptr;
    }
}

void Speak(const char* name) {
    if (kTutorBuild) SpeechPlay(name, 120);
    else SpeechPlayDefault(name);
}

// Speaks a newly listed emitter as two clips, its type with its detection state and then its clock
// position. The entry must already be filled in.
void Announce(PlayerDetection* s, int32_t index) {
    const RwrEmitter& e = s->rwr[index];
    if (!e.object) return;
    const int32_t before = index > 0 ? s->rwr[index - 1].threatCode : -1;
    // An emitter with the same code as the entry before it stays silent, so a run of equal threats
    // is announced once. The first entry is compared with -1.
    if (e.threatCode == before) return;
    char buffer[8];
    const char* base = AnnouncementBase(e.threatCode, buffer);
    if (!base) return;
    PlayerSlot* ps = PlayerSlotOf(s->link.owner);
    // The page is switched before the speech tests below, so it changes even when the clip is then
    // held back.
    if (PlayerCockpit* c = ps ? ps->cockpit : nullptr; c && c->automaticAse && c->cockpitMode != 0)
        c->mfds[c->CockpitVariant != 0 ? 1 : 0].page = kAsePage;
    WorldObject* o = e.object;
    const char* suffix = nullptr;
    int32_t level = 0;
    switch (Object_GetDetectState(o)) {
    case 1: suffix = "dt", level = 1; break;
    case 2: suffix = "tr", level = 2; break;
    case 3:
        // With the base rwr3a state 3 leaves the suffix null, and the function returns below
        // without speaking.
        if (std::strcmp(base, "rwr3a") != 0) suffix = "ln", level = 3;
        break;
    default: break;
    }
    // zeroValue keeps the level last spoken for this object, and only a higher one speaks: after
    // "tr" (2), "dt" (1) is silent but "ln" (3) is heard. It is stored only once the queue and
    // quiet-time tests have passed, so a clip held back there does not use up its level.
    if (!suffix || o->zeroValue >= level) return;
    char name[12];
    std::snprintf(name, sizeof name, "%s%s", base, suffix);
    if (SpeechQueueHolds(name, 4)) return;
    // The quiet time grows with time compression: at 4 the limit on GameTime is 100.0 instead of
    // 25.0.
    if (GameTime < kRwrQuietTime * (TimeCompression > 0 ? TimeCompression : 1)) return;
    o->zeroValue = level;
    Speak(name);
    // The double modulo brings negative bearings into 0..359, and adding 15 centres each hour on
    // its 30 degrees. A bearing of -20 becomes 340, then 355 / 30 = 11 o'clock; 10 gives 0, spoken
    // as 12.
    const int32_t degrees = ((AngleToDegrees(e.bearing) % 360) + 360) % 360;
    int32_t clock = (degrees + 15) / 30;
    if (clock == 0) clock = 12;
    std::snprintf(name, sizeof name, "rwr%dclk", static_cast<int>(clock));
    Speak(name);
}

bool TrackRadarReaches(WorldObject* player, WorldObject* o, int32_t distance) {
    if (!Object_IsDetecting(o) || Object_GetTrackRange(o) < distance) return false;
    if (!Settings.TADS_FOVRealistic) return ObjectLineOfSight(player, o) != 0;
    // The player object itself is displaced for this one line-of-sight call. It must be moved back
    // before any return, or the helicopter would stay shifted.
    player->position = VecAdd(player->position, kRealisticEye);
    const int32_t los = ObjectLineOfSight(player, o);
    player->position = VecSub(player->position, kRealisticEye);
    return los != 0;
}

// Divides the frame step by the time compression, so a step of 0.2 at compression 4 advances the
// call-out timers by 0.05.
Fixed CompressedFrameTime() { return TimeCompression > 0 ? FrameTime / TimeCompression : FrameTime; }

}  // namespace

// Maps an object's kind and damage subtype to its threat code, -1 when it has none. Codes 1, 9, 67
// and 77 have no name in AnnouncementBase, so such emitters are listed without speech.
int32_t plyrdtct_ThreatCode(const WorldObject* o) {
    if (!o) return -1;
    const int32_t subtype = Object_GetDamageSubtype(o);
    if (o->kind == KIND_SGOB) {
        switch (subtype) {
        case 0:
        case 1: return 1;
        case 4: return 8;
        case 5: return 6;
        case 7: return 11;
        case 9: return 26;
        case 10: return 23;
        default: return -1;
        }
    }
    if (o->kind == KIND_MGOB) {
        static constexpr int32_t kCodes[8] = {67, 8, 16, 9, 13, 15, 26, 23};
        return subtype >= 0 && subtype < 8 ? kCodes[subtype] : -1;
    }
    if (o->kind == KIND_MISSILE) return 77;
    return -1;
}

// Adds an emitter to the warning list, or only marks it seen when it is already there;
// plyrdtct_RwrRefresh brings the distance and bearing of a listed one up to date. A missile counts
// only while the player is its target, other objects only when their radar passes
// TrackRadarReaches.
void plyrdtct_RwrStep(PlayerDetection* s, WorldObject* o, int32_t distance, Angle bearing, int32_t lineOfSight) {
    if (!s->rwrFitted || !o || o->kind == KIND_IGOB) return;
    WorldObject* player = s->link.owner;
    bool emits;
    if (o->kind == KIND_MISSILE) {
        emits = Object_GetTarget(o, 1, -1) == player;
    } else {
        emits = TrackRadarReaches(player, o, distance);
        if (emits) lineOfSight = 1;
    }
    if (!emits) return;
    // The object's stored index may be out of date, so it counts only when it lies within the list
    // and that entry points back at the object.
    const bool listed =
        o->trackListIndex >= 0 && o->trackListIndex < RwrCount && s->rwr[o->trackListIndex].object == o;
    if (listed) {
        s->rwr[o->trackListIndex].marker = kMarkerSeen;
        return;
    }
    // A full list drops the newcomer. Stopping at 399 entries also leaves room for the free entry
    // written after the last one.
    if (RwrCount >= kRwrEntries - 1) return;
    const int32_t at = RwrCount++;
    RwrEmitter& e = s->rwr[at];
    e.threatCode = plyrdtct_ThreatCode(o);
    e.object = o;
    e.marker = kMarkerSeen;
    e.distance = distance;
    e.bearing = bearing;
    e.lineOfSight = lineOfSight < 0 ? 0 : lineOfSight;
    e.lastPosition = o->position;
    o->trackListIndex = at;
    if (RwrCount < kRwrEntries) {
        s->rwr[RwrCount].object = nullptr;
        s->rwr[RwrCount].threatCode = -1;
    }
    Announce(s, at);
}

// While the marker says seen, the entry follows the object. Otherwise its last position stays
// frozen, and distance and bearing are worked out from there, so they still change as the player
// moves.
void plyrdtct_RwrRefresh(PlayerDetection* s, WorldObject* o, int32_t distance, Angle bearing, int32_t lineOfSight) {
    if (!o || o->trackListIndex < 0 || o->trackListIndex >= RwrCount) return;
    RwrEmitter& e = s->rwr[o->trackListIndex];
    if (e.object != o) return;
    if (e.marker == kMarkerSeen) {
        e.distance = distance;
        e.bearing = bearing;
        // A negative value leaves the stored line of sight as it was.
        if (lineOfSight >= 0) e.lineOfSight = lineOfSight;
        e.lastPosition = o->position;
        return;
    }
    e.marker = 0;
    const WorldObject* player = s->link.owner;
    e.distance = VecDistance2D(player->position, e.lastPosition);
    e.bearing = AngleBearingTo(player->orientation, player->position, e.lastPosition);
}

void plyrdtct_CallOuts(PlayerDetection* s) {
    if (s->sensorMode == 1) {
        for (int32_t i = 0; i < KSNCount; ++i) {
            const RadarTarget& t = apTargetsKestrin[i];
            if (t.object && t.object->value300 > kCallOutWait && t.dist < kCallOutReach)
                plyrdtct_CallOut(t.object, t.bearing);
        }
    } else {
        for (int32_t i = 0; i < CPGCount; ++i) {
            const CPGContact& c = s->cpg[i];
            if (c.object && c.object->value300 > kCallOutWait && c.dist < kCallOutReach)
                plyrdtct_CallOut(c.object, c.bearing);
        }
    }
    // The timers advance once per pass, after the list walk and even when the list is empty.
    const Fixed dt = CompressedFrameTime();
    for (Fixed& t : CallOutTimers) t += dt;
}

void plyrdtct_CallOut(WorldObject* o, Angle bearing) {
    if (!o) return;
    const int32_t b = static_cast<int32_t>(bearing);
    const int32_t d45 = static_cast<int32_t>(DetectDegrees(45)), d135 = static_cast<int32_t>(DetectDegrees(135));
    char direction = 'f';
    // Left runs from -135 to just under -45 and right from just over 45 to 135; other bearings
    // keep 'f'. So -60 gives 'l' and 60 gives 'r'.
    if (b >= -d135 && b < -d45) direction = 'l';
    else if (b > d45 && b <= d135) direction = 'r';
    // A draw of 0 swaps the letter for its alternative, so one direction can be spoken by two
    // different clips.
    if (DebugRandom(2, __FILE__, __LINE__) == 0) direction = direction == 'l' ? '9' : direction == 'r' ? '3' : '2';

    const char* category = nullptr;
    int timer = -1;
    bool directed = true;
    const bool enemy = o->side == SIDE_ENEMY;
    // The low two bits of the group come before side and unit class: group 5 gives 1, "scnd".
    // These two categories carry no direction letter.
    switch (o->group & 3) {
    case 0: category = "prim", timer = kPrimary, directed = false; break;
    case 1: category = "scnd", timer = kSecondary, directed = false; break;
    default:
        if (o->side == SIDE_FRIENDLY) {
            category = "frn", timer = kFriendlyTrackThreat;
            break;
        }
        switch (Icon_UnitClass(o->kind, Object_GetTypeIndex(o))) {
        case 0:
            category = o->kind == KIND_HELI && !helimcon_InForwardFlight(o) ? "chp" : "bog";
            timer = kBogeyChopper;
            break;
        case 1: category = enemy ? "sam" : "trg", timer = kSamAaaTarget; break;
        case 2: category = enemy ? "aaa" : "trg", timer = kSamAaaTarget; break;
        case 6:
        case 7: category = enemy ? "trk" : "trg", timer = kFriendlyTrackThreat; break;
        case 3:
        case 4:
        case 5:
        case 8: category = enemy ? "thr" : "trg", timer = kFriendlyTrackThreat; break;
        default: break;
        }
        break;
    }
    // The category test must come first, since without a category the timer index is still -1.
    if (category && CallOutTimers[timer] > kCallOutWait) {
        char name[12];
        if (directed) std::snprintf(name, sizeof name, "cpg2%s%c", category, direction);
        else std::snprintf(name, sizeof name, "cpg2%s", category);
        // When the clip is already queued neither timer is reset, so the contact stays due.
        if (!SpeechQueueHolds(name, 6)) {
            SpeechPlay(name, directed ? 5 : 60);
            o->value300 = 0;
            CallOutTimers[timer] = 0;
        }
    }
    o->value300 += CompressedFrameTime();
}
