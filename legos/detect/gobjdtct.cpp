/*
 * Runs the sensors of ground sites: a slot looks for objects of the side it opposes by radar or by
 * eye, then follows one target until it locks or loses it. gobjdtct_Update drives each slot; it
 * drops dead targets, runs TrackStep on a timer, and when TakeScan grants a look calls
 * gobjdtct_Search and perhaps gobjdtct_VisualSearch. A find becomes a target through
 * gobjdtct_Acquire, or passes from a search radar to its network through gobjdtct_HandOff. The
 * slots share a scan allowance and one lock-warning channel. Network membership depends on load
 * order.
 */
#include "legos/detect/gobjdtct.h"

#include <cstdlib>
#include <initializer_list>

#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "legos/detect/dtctcommon.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/iffpc.h"
#include "sound/sound.h"

// Slot order carries meaning: gobjdtct_HandOff and gobjdtct_Unclaimed find the members of a
// network by walking neighbouring slots, so its sites have to lie close together.
GroundDetection aGroundDetection[kGroundDetectionSlots];
Fixed GroundNextScan[kGroundDetectionSlots];
int32_t GroundNetworkCounter;
int32_t GroundNetworkLastKey;

namespace {

constexpr int32_t kRadarClass = 4;
constexpr Fixed kTrackStep = kFixOne / 2;
constexpr Fixed kQualityDelay = 5 * kFixOne;
constexpr int32_t kMaxLineOfSightTests = 10;
constexpr int32_t kBaseMinHeight = 1280;
constexpr int32_t kQualityMinHeight = 640;
constexpr int32_t kMaxMinHeight = 25600;
constexpr int64_t kHorizonDistance = 1280000;
constexpr int64_t kFastTarget = static_cast<int64_t>(12800) << 16;  // units per second, 16.16
constexpr int64_t kCloseRange = 89600;   // seen whatever the terrain; also the eye's reach after dark
// One less than twice kCloseRange: halving a radius above it, such as 179200, gives 89600, so a
// night-capable eye still reaches at least kCloseRange.
constexpr int64_t kNightCapableRange = 179199;
constexpr uint8_t kNightLevel = 20;
constexpr int kNeighbours = 3;           // network members either side that share out targets
constexpr int kFreeSlotsPassed = 3;
constexpr int kLockedEffect = 30;
constexpr int kTrackingEffect = 31;

void GroundDetectionUpdate(void* slot) { gobjdtct_Update(static_cast<GroundDetection*>(slot)); }

bool IsPlayer(const WorldObject* o) { return o && o == &ObjectList[0] && o->kind == KIND_PLAYER; }

GroundDetection* DetectionOf(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind == KIND_SGOB) return StationarySlotOf(o) ? StationarySlotOf(o)->detection : nullptr;
    if (o->kind == KIND_MGOB) return MobileSlotOf(o) ? MobileSlotOf(o)->detection : nullptr;
    return nullptr;
}

int32_t Index(const GroundDetection* s) { return static_cast<int32_t>(s - aGroundDetection); }




// Echo strength: the sensor's strength times the object's radar signature at that distance. Search
// weighs it against a chance roll, and TrackStep uses it as the speed of locking.
int64_t Score(const GroundDetection* s, const WorldObject* o, int64_t distance) {
    const int32_t d = distance > INT32_MAX ? INT32_MAX : static_cast<int32_t>(distance);
    return static_cast<int64_t>(s->strength) * Object_SignatureStrength(o, d, kRadarClass);
}

// While the hold flag is set nothing is taken on over its own side's ground.
bool HeldOff(const WorldObject* o) { return GmstHoldFlag && FrontLineSide(o->position) == o->side; }

// Above the lowest height the site sees at that distance; a target that
// flies straight at or away from the site is seen lower the faster it goes.
bool AboveMinHeight(const GroundDetection* s, const WorldObject* o, int64_t distance, bool bySpeed) {
    int64_t lowest = gobjdtct_MinHeight(s, distance);
    const WorldObject* site = s->link.owner;
    if (bySpeed) {
        const int32_t aspect = mislmcon_Aspect(o, site->position.x, site->position.y, site->position.z);
        if (aspect == 0 || aspect == 1) {
            const int64_t speed = std::llabs(static_cast<int64_t>(helimcon_GetSpeed(o)));
            // The floor falls in proportion to speed: at half of kFastTarget a floor of 2000
            // becomes 1000, and from kFastTarget up it is 0.
            lowest = speed >= kFastTarget ? 0 : lowest - lowest * speed / kFastTarget;
        }
    }
    // Half the object's height is taken off, so its underside has to clear the floor; a height
    // equal to the floor is not enough.
    const int64_t height =
        static_cast<int64_t>(o->position.z) - GetGroundHeight(o->position.x, o->position.y) - Object_GetHalfHeight(o);
    return height > lowest;
}

void StopLockWarning() {
    if (LockWarningChannel->effect) SoundEndChannel(LockWarningChannel);
}

// The site no longer tracks the player: the warning it started ends.
void EndWarningOf(const GroundDetection* s) {
    // Call this while target and locked still hold their old values, since both are read to decide
    // whether the sound may be this site's.
    if (IsPlayer(s->target) && gobjdtct_WarningMayBeOurs(s)) StopLockWarning();
}

bool PlaysTrackingTone() {
    return LockWarningChannel->effect && LockWarningChannel->effect->index == kTrackingEffect;
}

void Activate(WorldObject* o) {
    if (o && o->state == STATE_DORMANT) {
        o->state = STATE_ACTIVE;
        o->activationRadius = -1;
    }
}

// The scan allowance of the frame: whether this slot may look now.
bool TakeScan(GroundDetection* s) {
    const int32_t index = Index(s);
    // A refusal changes nothing, so the slot asks again on its next update. The cursor makes slots
    // take turns: after slot 10 looks it stands at 11, and slots 0 to 10 are refused until it is
    // back at or below them.
    if (GameTime < GroundNextScan[index] || GroundDetectQuota < 1 || index < GroundDetectIndex ||
        LineOfSightCount > kMaxLineOfSightTests)
        return false;
    GroundDetectIndex = index + 1 >= kGroundDetectionSlots ? 0 : index + 1;
    --GroundDetectQuota;
    Fixed next = GameTime + s->scanInterval + DebugRandom(0, __FILE__, __LINE__);
    // Higher EnemyQuality slows the looks of sites that are not friendly: at 2 the next one comes
    // ten units of game time later.
    if (s->link.owner->side != SIDE_FRIENDLY) next += kQualityDelay * Settings.EnemyQuality;
    GroundNextScan[index] = next;
    return true;
}

// One tracking step for roles 2 and 3. The target must pass life, range, jamming, height and
// line-of-sight tests in that order; passing builds lockTime, failing takes a step off it.
void TrackStep(GroundDetection* s) {
    WorldObject* site = s->link.owner;
    WorldObject* t = s->target;
    if (s->state == 3 && gobjwcon_MissilesInFlight(site) == 0) s->state = 2;
    bool jammed = false;
    int64_t score = 0;
    bool tracked = DetectLive(t) && !HeldOff(t);
    int64_t distance = 0;
    if (tracked) {
        distance = VecDistance2D(site->position, t->position);
        tracked = distance >= s->minRange && distance <= s->maxRange;
    }
    if (tracked) {
        score = Score(s, t, distance);
        // With RealisticRWR set, a player whose aspect to the site is not 0 skips the jammer part:
        // no roll is made and heliwcon_JammerOn is not called.
        const bool aside = IsPlayer(t) && Settings.RealisticRWR &&
                           mislmcon_Aspect(t, site->position.x, site->position.y, site->position.z) != 0;
        if (!aside) {
            if (Object_GetJammer(t, kRadarClass)) {
                // The stronger the echo, the less a jammer helps: strength 100 jams a score of 30
                // when the roll is under 70, but a score of 90 only when it is under 10.
                jammed = DetectChance() < heliwcon_JammerStrength(t, kRadarClass) - score;
            } else {
                heliwcon_JammerOn(t, kRadarClass);
            }
        }
        tracked = !jammed && AboveMinHeight(s, t, distance, true) && ObjectLineOfSight(site, t);
    }
    if (tracked) {
        s->seen = t;
        s->seenFlag = 1;
        // A score of 128 adds a full kTrackStep, so lockTime then keeps pace with the clock; a
        // score of 64 takes twice as long to reach lockThreshold.
        s->lockTime += static_cast<Fixed>(static_cast<int64_t>(kTrackStep) * score / 128);
        if (s->lockTime >= s->lockThreshold) s->locked = 1;
        // The tracking tone loops for ever and would hold the channel: a lock
        // replaces it.
        if (IsPlayer(t) && s->locked && PlaysTrackingTone()) StopLockWarning();
        if (IsPlayer(t) && WeaponSFXOn && !LockWarningChannel->effect)
            SoundPlay(s->locked ? kLockedEffect : kTrackingEffect, t, t->position.x, t->position.y, t->position.z);
        return;
    }
    // Has to run before locked is cleared below, because the test of whose warning it is reads
    // that flag.
    EndWarningOf(s);
    s->lockTime -= kTrackStep;
    // A jammed site loses its lock but keeps the target while lock time remains, and can build the
    // lock again. Otherwise state 0 makes the next gobjdtct_Update drop the target.
    if (jammed && s->lockTime > 0) {
        s->locked = 0;
        if (s->state == 3) s->state = 2;
    } else {
        s->state = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- frame

void gobjdtct_Init() {
    LegoClearPool(aGroundDetection);
    for (Fixed& t : GroundNextScan) t = 0;
    GroundNetworkCounter = 0;
    GroundNetworkLastKey = 0;
}

GroundDetection* gobjdtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                                 WorldObject* owner) {
    GroundDetection* s = LegoTakeSlot(aGroundDetection, owner, GroundDetectionUpdate);
    // The key is read before the slot is tested, so this happens even when the pool is full.
    const LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    gobjdtct_Load(s, form, key, kindTag, recordNumber);
    return s;
}

void gobjdtct_Load(GroundDetection* s, const IffForm* form, LegoKey key, const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "gobjdtct", key, kindTag, recordNumber);
    // These reads follow the field order of the entry; moving one changes what the later ones
    // receive.
    s->role = iffReadByte(c);
    s->targetClass = iffReadByte(c);
    s->strength = iffReadLong(c);
    s->maxRange = iffReadLong(c);
    s->minRange = iffReadLong(c);
    s->horizonSlope = iffReadLong(c);
    s->scanInterval = iffReadLong(c);
    s->lockThreshold = iffReadLong(c);
    s->networkKey = iffReadLong(c);
    s->autonomous = static_cast<int8_t>(iffReadByte(c));
    s->nightCapable = static_cast<int8_t>(iffReadByte(c));
    s->visualRange = iffReadLong(c);
    s->state = iffReadByte(c);
    LegoCloseEntry(&entry);
    s->target = s->seen = nullptr;
    s->stepTimer = s->lockTime = 0;
    s->locked = s->seenFlag = 0;
    GroundNextScan[Index(s)] = s->scanInterval;
    // Networks are numbered as sites load. A search radar opens a new one, as does a role 3 site
    // whose key differs from the last; others take the current number. Keys 7, 7, 7, 9 with roles
    // 1, 2, 3, 3 give networks 1, 1, 1, 2. Key 0 means no network and resets the last key.
    if (s->networkKey != 0) {
        if (s->role == 1 || (s->role == 3 && s->networkKey != GroundNetworkLastKey)) ++GroundNetworkCounter;
        s->network = GroundNetworkCounter;
        GroundNetworkLastKey = s->networkKey;
    } else {
        s->network = 0;
        GroundNetworkLastKey = 0;
    }
}

void gobjdtct_Free(GroundDetection* s) {
    if (!s) return;
    if (IsPlayer(s->target)) StopLockWarning();
    LegoReleaseSlot(s);
}

bool gobjdtct_WarningMayBeOurs(const GroundDetection* s) { return s && (s->locked || PlaysTrackingTone()); }

void gobjdtct_Update(GroundDetection* s) {
    WorldObject* site = s ? s->link.owner : nullptr;
    if (!site) return;
    // State 0, left by TrackStep or gobjdtct_VisualSearch, asks for the target to be dropped. The
    // warning ends first because EndWarningOf reads the target.
    if (s->state == 0) {
        EndWarningOf(s);
        s->target = nullptr;
    }
    if (!DetectLive(s->target)) {
        EndWarningOf(s);
        s->locked = 0;
        s->target = nullptr;
        s->lockTime = 0;
    }
    if ((s->role == 2 || s->role == 3) && (s->state == 2 || s->state == 3)) {
        s->stepTimer -= FrameTime;
        if (s->stepTimer <= 0) {
            TrackStep(s);
            // Set afresh, not added to, so a long frame yields one step and the overrun is
            // discarded.
            s->stepTimer = kTrackStep;
        }
    }
    // The interval is tested first because TakeScan spends allowance when it grants a look. An
    // interval of 0 or less turns looking off but leaves the tracking above running.
    if (s->scanInterval <= 0 || !TakeScan(s)) return;
    s->seen = nullptr;
    s->seenFlag = 0;
    // A launcher's radar does not search while its missiles fly. Role 2 makes no radar search at
    // all; its targets come from gobjdtct_HandOff or the eye.
    if (s->role == 1 || (s->role == 3 && gobjwcon_MissilesInFlight(site) == 0)) {
        if (s->state < 1) s->state = 1;
        gobjdtct_Search(s);
    }
    if (!s->target && s->autonomous && site->side != SIDE_NEUTRAL) gobjdtct_VisualSearch(s);
}

// ---------------------------------------------------------------- looks

int32_t gobjdtct_MinHeight(const GroundDetection* s, int64_t distance) {
    // At distance 640000 with slope 2560 the floor is 1280 + 1280 = 2560; a site that is not
    // friendly adds another 1280 at EnemyQuality 2.
    int64_t h = kBaseMinHeight + distance * s->horizonSlope / kHorizonDistance;
    if (s->link.owner && s->link.owner->side != SIDE_FRIENDLY) h += kQualityMinHeight * Settings.EnemyQuality;
    if (h > kMaxMinHeight) h = kMaxMinHeight;
    return static_cast<int32_t>(h);
}

void gobjdtct_Search(GroundDetection* s) {
    WorldObject* site = s->link.owner;
    const int32_t side = DetectSideLookedFor(site);
    WorldObject* candidate = nullptr;
    int64_t best = 0;
    // A launcher's present target defends its place with a raised score: at score 100 a rival must
    // beat 200, or 500 once the lock is held.
    if (s->role == 3 && DetectLive(s->target)) {
        candidate = s->target;
        best = Score(s, s->target, VecDistance2D(site->position, s->target->position)) * (s->locked ? 5 : 2);
    }
    if (side >= 0) {
        DetectForEachObject([&](WorldObject* o) {
            if (o == site || !DetectActive(o) || Object_MatchesTargetClass(s->targetClass, o) != 0 || o->side != side)
                return;
            const int64_t estimate = DetectEstimateBetween(site, o);
            if (estimate <= s->minRange || estimate >= s->maxRange) return;
            const int64_t score = Score(s, o, estimate);
            // An object with no echo is passed over, since best is at least 0 at the start. The
            // roll then lets strong echoes through more often than weak ones.
            if (score <= best || DetectChance() >= score) return;
            if (!AboveMinHeight(s, o, estimate, true)) return;
            if (s->network && !gobjdtct_Unclaimed(s, o)) return;
            if (!ObjectLineOfSight(site, o)) return;
            best = score;
            s->seen = o;
            candidate = o;
        });
    }
    if (!candidate) return;
    // A search radar takes no target from this search; outside a network its find is noted in seen
    // and goes no further.
    if (s->role == 1) {
        if (s->network) gobjdtct_HandOff(s, candidate);
        return;
    }
    // Acquiring the same target again would throw away its lockTime and lock.
    if (candidate == s->target && s->state != 0) return;
    gobjdtct_Acquire(s, candidate);
}

void gobjdtct_VisualSearch(GroundDetection* s) {
    WorldObject* site = s->link.owner;
    s->state = 0;
    int64_t radius = s->visualRange;
    if (radius <= 0) return;
    // After dark a night-capable eye with radius 300000 reaches 150000, while other eyes drop to
    // kCloseRange. A radius already below kCloseRange is left alone.
    if (PaletteFade.level1 > kNightLevel && radius >= kCloseRange) {
        if (s->nightCapable && radius > kNightCapableRange) radius /= 2;
        else radius = kCloseRange;
    }
    const int32_t side = DetectSideLookedFor(site);
    int64_t found = 0;
    if (side >= 0) {
        DetectForEachObject([&](WorldObject* o) {
            if (o == site || !DetectActive(o) || Object_MatchesTargetClass(s->targetClass, o) != 0 || o->side != side)
                return;
            const int64_t dx = static_cast<int64_t>(o->position.x) - site->position.x;
            const int64_t dy = static_cast<int64_t>(o->position.y) - site->position.y;
            if (std::llabs(dx) >= radius || std::llabs(dy) >= radius) return;
            const int64_t estimate =
                DetectEstimate(dx, dy) + std::llabs(static_cast<int64_t>(o->position.z) - site->position.z);
            if (estimate >= radius) return;
            if (estimate >= kCloseRange && !ObjectLineOfSight(site, o)) return;
            s->target = s->seen = o;
            s->seenFlag = 1;
            // Shrinking the radius means a later object must be nearer than the last one found, so
            // the walk ends with the nearest.
            radius = found = estimate;
        });
    }
    if (!DetectLive(s->target)) return;
    s->state = 1;
    // The find goes on to the radar only from its minimum range outwards and above its height
    // floor, here without the allowance for speed. Otherwise it stays a target in state 1,
    // untracked.
    if ((s->role == 2 || s->role == 3) && found >= s->minRange && AboveMinHeight(s, s->target, found, false))
        gobjdtct_Acquire(s, s->target);
}

void gobjdtct_Acquire(GroundDetection* s, WorldObject* o) {
    // A refused object leaves the slot as it was, including any target it holds.
    if (!o || HeldOff(o)) return;
    s->target = o;
    s->state = 2;
    s->lockTime = 0;
    s->stepTimer = kTrackStep;
    s->locked = 0;
}

void gobjdtct_HandOff(GroundDetection* s, WorldObject* o) {
    GroundDetection* chosen = nullptr;
    int64_t nearest = 0;
    int freePassed = 0;
    // Walks forward only: a search radar opens its network at load, so the other members are
    // created after it.
    for (int32_t i = Index(s) + 1; i < kGroundDetectionSlots; ++i) {
        GroundDetection& n = aGroundDetection[i];
        // Three free slots in the whole walk are stepped over and the fourth ends it; a slot of
        // another network ends it at once.
        if (n.link.slotIndex == -1 || !n.link.owner) {
            if (++freePassed > kFreeSlotsPassed) break;
            continue;
        }
        if (n.network != s->network) break;
        if (n.target == o) return;
        WorldObject* member = n.link.owner;
        // Sites without radar get the object directly as a weapon target, as many as the walk
        // finds suitable. Tracking radars compete instead, and the nearest takes it.
        if (n.role == 0) {
            if (!n.autonomous || !gobjwcon_HasWeapons(member) || n.target) continue;
            const int32_t d = VecDistance2D(member->position, o->position);
            if (d > Object_GetWeaponMinRange(member) && d < Object_GetWeaponMaxRange(member)) {
                Object_SetTarget(member, o);
                Activate(member);
            }
        } else if ((n.role == 2 || n.role == 3) && !n.target) {
            const int64_t dx = std::llabs(static_cast<int64_t>(o->position.x) - member->position.x);
            const int64_t dy = std::llabs(static_cast<int64_t>(o->position.y) - member->position.y);
            const int64_t estimate = DetectEstimate(dx, dy);
            const int64_t limit = n.maxRange < WorldSize ? n.maxRange : WorldSize;
            if (dx >= limit || dy >= limit || estimate >= limit) continue;
            if (estimate <= n.minRange || estimate <= Object_GetWeaponMinRange(member)) continue;
            if (!chosen || estimate < nearest) {
                chosen = &n;
                nearest = estimate;
            }
        }
    }
    if (!chosen) return;
    gobjdtct_Acquire(chosen, o);
    Activate(chosen->link.owner);
}

bool gobjdtct_Unclaimed(const GroundDetection* s, const WorldObject* o) {
    if (!s->network) return true;
    // Slot 20 asks 19, 18, 17 and then 21, 22, 23. A free slot ends that direction, whereas
    // gobjdtct_HandOff steps over a few.
    const int32_t at = Index(s);
    for (int32_t direction : {-1, 1}) {
        for (int32_t k = 1; k <= kNeighbours; ++k) {
            const int32_t i = at + direction * k;
            if (i < 0 || i >= kGroundDetectionSlots) break;
            const GroundDetection& n = aGroundDetection[i];
            if (n.link.slotIndex == -1 || n.network != s->network) break;
            if (n.target == o) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- accessors

int32_t gobjdtct_IsLocked(const WorldObject* o) {
    const GroundDetection* d = DetectionOf(o);
    return d ? d->locked : 0;
}

int32_t gobjdtct_Sees(const WorldObject* o, const WorldObject* other) {
    const GroundDetection* d = DetectionOf(o);
    return d && d->seen == other ? d->seenFlag : 0;
}

int32_t gobjdtct_Role(const WorldObject* o) {
    const GroundDetection* d = DetectionOf(o);
    return d ? d->role : 0;
}

// Here -1 means no sensor, while 0 is a sensor that belongs to no network.
int32_t gobjdtct_Network(const WorldObject* o) {
    const GroundDetection* d = DetectionOf(o);
    return d ? d->network : -1;
}
