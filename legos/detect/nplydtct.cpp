/*
 * Gives the wingman and other helicopters their targets. When TakeScan grants a look,
 * nplydtct_Update either rechecks the present target with nplydtct_KeepTarget or searches by
 * radar, which takes the nearest object, or by eye, which takes the lowest weighted distance. A
 * wingman first consults the contacts set through nplydtct_SetContacts. That list is one global
 * array, but its count and selection live in the wingman's slot, so the two have to change
 * together. HeliNextScan runs parallel to the pool by slot index.
 */
#include "legos/detect/nplydtct.h"

#include <cstdlib>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "legos/damage/damg.h"
#include "legos/detect/dtctcommon.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "objects/objects.h"
#include "platform/iffpc.h"

HeliDetection aHeliDetection[kHeliDetectionSlots];
Fixed HeliNextScan[kHeliDetectionSlots];
// Positions match the references given to nplydtct_SetContacts, so null gaps between entries are
// normal.
WorldObject* WingmanContacts[kWingmanContacts];
// While this is set, a wingman with radar searches with it at its next scan; the resulting target
// is then passed to ObjectList[0] and the request cleared.
int32_t WingmanHandOffRequest;

namespace {

constexpr int32_t kCloseRange = 25600;       // seen whatever the terrain
constexpr int32_t kNightRange = 448000;      // the eye's reach after dark
constexpr int32_t kLowestEnemyRange = 51200;
constexpr uint8_t kNightLevel = 20;
constexpr int32_t kMaxLineOfSightTests = 10;
constexpr int32_t kAnyFlierOrGround = 4;     // the class test: no missiles or countermeasures
constexpr Fixed kQualityDelay = 4 * kFixOne;

void HeliDetectionUpdate(void* slot) { nplydtct_Update(static_cast<HeliDetection*>(slot)); }

HeliDetection* DetectionOf(const WorldObject* o) {
    if (!o || (o->kind != KIND_WINGMAN && o->kind != KIND_HELI)) return nullptr;
    HeliSlot* s = HeliSlotOf(o);
    return s ? s->detection : nullptr;
}

HeliDetection* WingmanDetection(const WorldObject* o) {
    return o && o->kind == KIND_WINGMAN ? DetectionOf(o) : nullptr;
}


// An object the looks may consider: active, of the class the helicopters
// fight, of the side they look for, and not already the target of the
// helicopter this one follows.
bool Candidate(const WorldObject* owner, const WorldObject* o, int32_t side, const WorldObject* leaderTarget) {
    return o != owner && DetectActive(o) && Object_MatchesTargetClass(kAnyFlierOrGround, o) == 0 &&
           o->side == side && o != leaderTarget;
}

// Null when there is no partner, and then Candidate rules out no object on this account.
const WorldObject* LeaderTarget(const WorldObject* owner) {
    const WorldObject* leader = helimcon_GetPartner(owner);
    return leader ? Object_GetTarget(leader, 1, -1) : nullptr;
}


bool WithinAxes(const WorldObject* a, const WorldObject* b, int64_t range) {
    return std::llabs(static_cast<int64_t>(b->position.x) - a->position.x) < range &&
           std::llabs(static_cast<int64_t>(b->position.y) - a->position.y) < range;
}

Angle BearingFrom(const WorldObject* owner, const WorldObject* o) {
    return DetectAbs(AngleBearingTo(owner->orientation, owner->position, o->position));
}

// The entry must also point back at the object, because a stored index alone does not show that
// the entry is still its own.
bool InRadarList(const WorldObject* o) {
    return o->radarListIndex >= 0 && o->radarListIndex < KSNCount && apTargetsKestrin[o->radarListIndex].object == o;
}


// Weight x 2-D distance, the measure by which contacts are chosen.
int64_t WeightedDistance(const WorldObject* from, const WorldObject* o) {
    // Weights are 16.16 fixed point, so the 64-bit product is shifted down by 16: weight 1.5 at
    // distance 1000 gives 1500.
    return static_cast<int64_t>(nplydtct_Weight(o)) * VecDistance2D(from->position, o->position) >> 16;
}

bool ContactLive(const WorldObject* o) { return DetectLive(o) && o->kind != KIND_MISSILE; }

// Recounts the live contacts and selects the lowest weighted distance; on a tie the earlier entry
// stays. A count of 0 or less, as callers may leave after decrementing, is set to 0 without
// walking the list.
void Reselect(HeliDetection* s, WorldObject* o) {
    if (s->contactCount <= 0) {
        s->contactCount = 0;
        s->selectedContact = -1;
        return;
    }
    s->contactCount = 0;
    s->selectedContact = -1;
    int64_t best = 0;
    for (int32_t i = 0; i < kWingmanContacts; ++i) {
        const WorldObject* c = WingmanContacts[i];
        if (!ContactLive(c)) continue;
        ++s->contactCount;
        const int64_t w = WeightedDistance(o, c);
        if (s->selectedContact < 0 || w < best) {
            s->selectedContact = i;
            best = w;
        }
    }
}

// A selected contact that has gone or was destroyed leaves the list.
void RefreshContacts(HeliDetection* s, WorldObject* o) {
    if (s->selectedContact < 0 || s->selectedContact >= kWingmanContacts) {
        s->selectedContact = -1;
        s->contactCount = 0;
        return;
    }
    // A reference to the list entry, so the null written below removes the contact from the shared
    // array itself.
    WorldObject*& c = WingmanContacts[s->selectedContact];
    if (c && c->kind != KIND_FREE && c->state != STATE_DEAD) return;
    c = nullptr;
    --s->contactCount;
    Reselect(s, o);
}

// Whether this slot may look this frame; a look uses up the frame's turn.
bool TakeScan(HeliDetection* s, const WorldObject* owner) {
    const int32_t index = s->link.slotIndex;
    // A refusal changes nothing and the slot asks again later. The cursor moves past the slot that
    // looked and returns to 0 after the last, so low slots cannot use up the allowance each time.
    if (GameTime < HeliNextScan[index] || HeliDetectQuota < 1 || index < HeliDetectIndex ||
        LineOfSightCount > kMaxLineOfSightTests)
        return false;
    HeliDetectIndex = index + 1 >= kHeliDetectionSlots ? 0 : index + 1;
    Fixed next = GameTime + s->scanInterval + DebugRandom(0, __FILE__, __LINE__);
    // Each point of EnemyQuality puts off the next look of a helicopter that is not friendly by
    // four units of game time, so 2 adds eight.
    if (owner->side != SIDE_FRIENDLY) next += kQualityDelay * Settings.EnemyQuality;
    HeliNextScan[index] = next;
    --HeliDetectQuota;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- frame

void nplydtct_Init() {
    LegoClearPool(aHeliDetection);
    // Index 0 would name the first contact, so no selection has to be -1.
    for (HeliDetection& s : aHeliDetection) s.selectedContact = -1;
    for (Fixed& t : HeliNextScan) t = 0;
    WingmanHandOffRequest = 0;
}

HeliDetection* nplydtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                               WorldObject* owner) {
    HeliDetection* s = LegoTakeSlot(aHeliDetection, owner, HeliDetectionUpdate);
    const LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    nplydtct_Load(s, form, key, kindTag, recordNumber);
    return s;
}

void nplydtct_Load(HeliDetection* s, const IffForm* form, LegoKey key, const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "nplydtct", key, kindTag, recordNumber);
    s->mastHeight = iffReadLong(c);
    s->visualRange = iffReadLong(c);
    s->radarRange = iffReadLong(c);
    s->radarMinRange = iffReadLong(c);
    s->visualHalfField = iffReadAngle(c);
    s->radarHalfField = iffReadAngle(c);
    s->scanInterval = iffReadLong(c);
    LegoCloseEntry(&entry);
    s->target = nullptr;
    s->selectedContact = -1;
    s->contactCount = 0;
    s->hasRadar = s->radarRange > 0 ? 1 : 0;
    // An absolute time: the first look falls due when GameTime reaches one interval.
    HeliNextScan[s->link.slotIndex] = s->scanInterval;
}

void nplydtct_Free(HeliDetection* s) {
    if (s) LegoReleaseSlot(s);
}

void nplydtct_Update(HeliDetection* s) {
    WorldObject* owner = s ? s->link.owner : nullptr;
    if (!owner) return;
    // Holding fire drops the target and returns before TakeScan, so it spends none of the scan
    // allowance.
    if (Object_GetHoldFire(owner)) {
        s->target = nullptr;
        return;
    }
    if (s->scanInterval == 0 || !TakeScan(s, owner)) return;

    if (owner->kind != KIND_WINGMAN) {
        // One look does one job: if nplydtct_KeepTarget drops the target, the search for another
        // waits for the next scan. With radar fitted, these helicopters do not search by eye.
        if (DetectLive(s->target)) nplydtct_KeepTarget(s);
        else if (s->hasRadar) nplydtct_RadarLook(s);
        else nplydtct_VisualLook(s);
        return;
    }

    bool radarLooked = false;
    // A wingman's radar look is made only to answer a request; its ordinary search is by eye.
    if (WingmanHandOffRequest && s->hasRadar) {
        nplydtct_RadarLook(s);
        radarLooked = true;
    }
    // Has to come before the selection is read, or a destroyed contact could become the target.
    RefreshContacts(s, owner);
    // A listed contact overrides even what the radar look has just found. wmanmcon_GetTarget is
    // asked when there is neither a contact nor a live target.
    if (s->contactCount > 0) s->target = nplydtct_SelectedContact(owner);
    else if (!DetectLive(s->target)) s->target = wmanmcon_GetTarget(owner);
    if (!DetectLive(s->target)) {
        if (!radarLooked) nplydtct_VisualLook(s);
    } else {
        nplydtct_KeepTarget(s);
    }
    if (WingmanHandOffRequest) {
        // The target may be null here, and the request is used up all the same.
        Object_SetTarget(&ObjectList[0], s->target);
        WingmanHandOffRequest = 0;
    }
}

// ---------------------------------------------------------------- looks

Fixed nplydtct_Weight(const WorldObject* o) {
    // A lower weight is preferred. At distance 1000 a ground site with radar measures 1000, a
    // flier 1200, armour class 2 and up 1600, class 1 1800, and class 0 or less 2000.
    if (!o) return 0;
    switch (o->kind) {
    case KIND_PLAYER:
    case KIND_WINGMAN:
    case KIND_HELI:
    case KIND_JET:
        return kFixOne + kFixOne / 5;
    default:
        break;
    }
    if (gobjdtct_Role(o) != 0) return kFixOne;
    const int32_t armour = damg_ArmourClass(o);
    if (armour <= 0) return 2 * kFixOne;
    if (armour == 1) return kFixOne + kFixOne * 4 / 5;
    return kFixOne + kFixOne * 3 / 5;
}

void nplydtct_RadarLook(HeliDetection* s) {
    WorldObject* owner = s->link.owner;
    const int32_t side = owner ? DetectSideLookedFor(owner) : -1;
    if (side < 0) return;
    const WorldObject* leaderTarget = LeaderTarget(owner);
    const bool reports = owner->side == SIDE_FRIENDLY;
    const int32_t source = static_cast<int32_t>(owner - ObjectList);
    const int32_t savedZ = owner->position.z;
    // The look is made from mast height by raising the owner itself, so position.z must be put
    // back before this method ends. The returns in the lambda leave just the one object, not the
    // method.
    owner->position.z += s->mastHeight;
    int64_t best = s->radarRange;
    DetectForEachObject([&](WorldObject* o) {
        if (!Candidate(owner, o, side, leaderTarget) || !WithinAxes(owner, o, s->radarRange)) return;
        const int64_t estimate = DetectEstimateBetween(owner, o);
        const bool closer = estimate < best;
        // A friendly helicopter also tests objects farther than its best, because those not yet in
        // the radar list are reported while there is room. For other sides a farther object is
        // skipped.
        const bool report = reports && !InRadarList(o) && KSNCount < kKSNEntries - 1;
        if (!closer && !report) return;
        if (estimate < s->radarMinRange || estimate >= s->radarRange) return;
        const Angle bearing = AngleBearingTo(owner->orientation, owner->position, o->position);
        if (DetectAbs(bearing) >= s->radarHalfField) return;
        const int32_t los = ObjectLineOfSight(owner, o);
        if (!los) return;
        if (closer) {
            s->target = o;
            best = estimate;
        }
        if (report) plyrdtct_RadarReport(o, static_cast<int32_t>(estimate), bearing, 1, source, los);
    });
    owner->position.z = savedZ;
}

void nplydtct_VisualLook(HeliDetection* s) {
    WorldObject* owner = s->link.owner;
    const int32_t side = owner ? DetectSideLookedFor(owner) : -1;
    if (side < 0) return;
    int64_t range = s->visualRange;
    // At EnemyQuality 4 a range of 400000 becomes 100000, and a result below kLowestEnemyRange is
    // raised to it. Qualities 0 and 1 skip this, which also avoids dividing by 0.
    if (owner->side != SIDE_FRIENDLY && Settings.EnemyQuality >= 2) {
        range /= Settings.EnemyQuality;
        if (range < kLowestEnemyRange) range = kLowestEnemyRange;
    }
    if (PaletteFade.level1 > kNightLevel && range > kNightRange) range = kNightRange;
    const WorldObject* leaderTarget = LeaderTarget(owner);
    int64_t best = range;
    DetectForEachObject([&](WorldObject* o) {
        if (!Candidate(owner, o, side, leaderTarget) || !WithinAxes(owner, o, range)) return;
        const int64_t estimate = DetectEstimateBetween(owner, o);
        const int64_t weighted = static_cast<int64_t>(nplydtct_Weight(o)) * estimate >> 16;
        // The weight shortens the reach as well as ranking the finds: with range 300000, an object
        // of weight 2 has to be nearer than 150000.
        if (weighted >= best) return;
        if (BearingFrom(owner, o) >= s->visualHalfField) return;
        if (estimate >= kCloseRange && !ObjectLineOfSight(owner, o)) return;
        s->target = o;
        best = weighted;
    });
}

void nplydtct_KeepTarget(HeliDetection* s) {
    WorldObject* owner = s->link.owner;
    WorldObject* t = s->target;
    bool keep = owner && DetectLive(t);
    if (keep) {
        // The longer range and either field of view are enough to keep a target. Inside
        // kCloseRange neither bearing nor terrain is tested.
        const int64_t reach = s->visualRange > s->radarRange ? s->visualRange : s->radarRange;
        const int64_t estimate = DetectEstimateBetween(owner, t);
        keep = WithinAxes(owner, t, reach) && estimate < reach;
        if (keep && estimate >= kCloseRange) {
            const Angle error = DetectAbs(helimcon_TargetBearing(owner));
            keep = ObjectLineOfSight(owner, t) && (error < s->visualHalfField || error < s->radarHalfField);
        }
    }
    if (!keep) s->target = nullptr;
}

// ---------------------------------------------------------------- other callers

void nplydtct_ScanNow(WorldObject* o) {
    HeliDetection* s = DetectionOf(o);
    // Makes the slot due at once, though the allowance and turn order in TakeScan still apply. A
    // slot with interval 0 does not scan, so it is left alone.
    if (s && s->scanInterval != 0) HeliNextScan[s->link.slotIndex] = GameTime;
}

int32_t nplydtct_CanDetect(const WorldObject* o) {
    if (!o) return 0;
    // The player and the wingman count as able without a look at any slot; other helicopters need
    // one with a scan interval.
    if (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN) return 1;
    if (o->kind != KIND_HELI) return 0;
    const HeliDetection* s = DetectionOf(o);
    return s && s->scanInterval != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the wingman's contacts

void nplydtct_ClearWingmanList() {
    for (WorldObject*& r : WingmanContacts) r = nullptr;
}

void nplydtct_ClearContacts(WorldObject* o) {
    HeliDetection* s = WingmanDetection(o);
    if (!s) return;
    nplydtct_ClearWingmanList();
    s->contactCount = 0;
    s->selectedContact = -1;
}

int32_t nplydtct_SetContacts(WorldObject* o, const WorldObject* const* references) {
    HeliDetection* s = WingmanDetection(o);
    if (!s) return 0;
    // The old list is cleared before references is tested, so passing null simply empties it.
    nplydtct_ClearContacts(o);
    if (!references) return 0;
    bool outOfReach = false, friendOffered = false;
    int64_t best = 0;
    for (int32_t i = 0; i < kWingmanContacts; ++i) {
        const WorldObject* r = references[i];
        // The range test on kind depends on the enum order between KIND_IGOB and KIND_MGOB; a kind
        // inserted there would be accepted too.
        if (!r || r == o || r->kind < KIND_IGOB || r->kind > KIND_MGOB || r->state == STATE_DEAD) continue;
        if (r->side != SIDE_ENEMY) {
            friendOffered = true;
            continue;
        }
        const int32_t distance = VecDistance2D(o->position, r->position);
        const Angle off = BearingFrom(o, r);
        // Either sensor's range and either sensor's field will do, and the two need not belong to
        // the same sensor.
        const bool near = distance < s->radarRange || distance < s->visualRange;
        const bool ahead = off <= s->visualHalfField || off <= s->radarHalfField;
        if (!near || !ahead) {
            outOfReach = true;
            continue;
        }
        WingmanContacts[i] = const_cast<WorldObject*>(r);
        ++s->contactCount;
        const int64_t w = static_cast<int64_t>(nplydtct_Weight(r)) * distance >> 16;
        if (s->selectedContact < 0 || w < best) {
            s->selectedContact = i;
            best = w;
        }
    }
    // Code 1 outranks 2 when both kinds of refusal occurred. Code 0 also covers a list with
    // nothing usable in it, so ask nplydtct_HasContacts whether a contact was accepted.
    return outOfReach ? 1 : friendOffered ? 2 : 0;
}

int32_t nplydtct_HasContacts(const WorldObject* o) {
    const HeliDetection* s = WingmanDetection(o);
    return s && s->contactCount > 0 ? 1 : 0;
}

WorldObject* nplydtct_SelectedContact(const WorldObject* o) {
    const HeliDetection* s = WingmanDetection(o);
    if (!s || s->selectedContact < 0 || s->selectedContact >= kWingmanContacts) return nullptr;
    // Gives the entry as stored, which may be null or dead; nplydtct_Update runs RefreshContacts
    // beforehand.
    return WingmanContacts[s->selectedContact];
}

void nplydtct_DropSelected(WorldObject* o) {
    HeliDetection* s = WingmanDetection(o);
    if (!s) return;
    if (s->selectedContact >= 0 && s->selectedContact < kWingmanContacts) WingmanContacts[s->selectedContact] = nullptr;
    // With an empty list the count falls below 0 here, and Reselect sets it back to 0.
    --s->contactCount;
    Reselect(s, o);
}

void nplydtct_Reselect(WorldObject* o) {
    if (HeliDetection* s = WingmanDetection(o)) Reselect(s, o);
}
