// Weapon control of stationary and mobile ground objects: anti-aircraft
// guns, tank guns and missile launchers. It takes the target its detection
// holds, picks the station that reaches it, decides by skill whether to fire,
// fires gun bursts and missile pairs, pauses and reloads, and works with the
// other members of its air-defence network.
#include "legos/wcontrol/gobjwcon.h"

#include <cstdlib>
#include <initializer_list>

#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/detect/gobjdtct.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/objects.h"
#include "platform/iffpc.h"

namespace {

// Slot order matters: NeighbourEngages and HandOff walk this array by index and stop at the first
// slot of another network, so members of one network find each other only when no foreign slot
// lies between them.
GroundWeaponControl g_slots[kGroundWeaponSlots];

constexpr Fixed kOne = kFixOne;
// Station 0 is treated as the gun and a higher station as a launcher, so a currentStation above 0
// means missiles throughout.
constexpr int32_t kMaxStations = 2;
constexpr int32_t kNeighbours = 4;
constexpr int32_t kFreeSlotsSkipped = 3;
constexpr int32_t kSightTestsPerFrame = 10;

bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

bool Aircraft(const WorldObject* o) {
    return o && (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN || o->kind == KIND_HELI || o->kind == KIND_JET);
}

int32_t Raw() { return DebugRandom(0, __FILE__, __LINE__); }
// The low 8 bits of the draw are dropped before the comparison: a draw of 5120 gives 20, which
// passes a chance of 21 but not one of 20.
bool Chance(int32_t chance) { return (Raw() >> 8) < chance; }
// Scales a per-second rate to this frame and truncates: 80 with a FrameTime of 0x2000, an eighth
// of a second, gives 10. The product is 64-bit so that it cannot overflow before the shift.
int32_t PerFrame(int32_t perSecond) { return static_cast<int32_t>((static_cast<int64_t>(perSecond) * FrameTime) >> 16); }

// Null stands for no usable weapon, whether the index is out of range or the stored type is
// unknown, so callers test it before reading ranges.
const WeaponType* TypeAt(const GroundWeaponControl* s, int32_t i) {
    if (i < 0 || i >= kMaxStations) return nullptr;
    const uint8_t t = s->stations[i].weaponType;
    return t < kWeaponTypeCount ? &aTypeWeapon[t] : nullptr;
}

GroundWeaponControl* WeaponsOf(const WorldObject* o) {
    if (!o) return nullptr;
    if (StationarySlot* s = StationarySlotOf(o)) return s->weapons;
    if (MobileSlot* m = MobileSlotOf(o)) return m->weapons;
    return nullptr;
}

GroundDetection* DetectionOf(const WorldObject* o) {
    if (!o) return nullptr;
    if (StationarySlot* s = StationarySlotOf(o)) return s->detection;
    if (MobileSlot* m = MobileSlotOf(o)) return m->detection;
    return nullptr;
}

int32_t SkillOf(const WorldObject* o) {
    if (StationarySlot* s = StationarySlotOf(o); s && s->movement) return s->movement->skill;
    if (MobileSlot* m = MobileSlotOf(o); m && m->movement) return m->movement->skill;
    return 0;
}

int32_t NetworkOf(const GroundWeaponControl* s) {
    const GroundDetection* d = DetectionOf(s->link.owner);
    return d ? d->network : 0;
}

bool Locked(const WorldObject* o) { return o && gobjdtct_IsLocked(o) != 0; }

// 2-D distance plus the height difference.
int32_t Reach(const WorldObject* a, const WorldObject* b) {
    // Height counts in full, which overstates slanted distances: 300 across and 40 up give 340,
    // where the straight line is about 303.
    return VecDistance2D(a->position, b->position) + std::abs(a->position.z - b->position.z);
}

bool Weapons(const GroundWeaponControl* s) { return s->mainGun || s->flakGun || s->missilesA || s->missilesB; }

int32_t SlotNumber(const GroundWeaponControl* s) { return static_cast<int32_t>(s - g_slots); }

// ---------------------------------------------------------------- resets

void ResetGun(GroundWeaponControl* s) {
    s->engagementClock = Raw();
    s->launches = 0;
    s->burstTime = 0;
    s->fireGranted = 0;
    // The spotter is released before the pointer is cleared, because Engage refuses another
    // hand-off while handedOff is set.
    if (GroundWeaponControl* spotter = WeaponsOf(s->spotter)) spotter->handedOff = 0;
    s->spotter = nullptr;
    mgobmcon_SetAimHold(s->link.owner, 0);
}

// Breaks off but keeps the target pointer: with abort set, Update clears the launch state and
// skips Engage until SelectTarget clears the flag. ResetEngagement drops the target as well.
void Abort(GroundWeaponControl* s) {
    s->abort = 1;
    ResetGun(s);
    Object_SetDetectState(s->link.owner, 0);
}

void ResetEngagement(GroundWeaponControl* s) {
    s->target = nullptr;
    s->abort = 0;
    ResetGun(s);
    Object_SetDetectState(s->link.owner, 0);
    s->currentStation = gobjwcon_LongestRangeStation(s);
}

// The station choice after the gun has run dry or lost reach.
void ChooseAgain(GroundWeaponControl* s) {
    // Station 0 is no answer here: BestStation also returns it when nothing fits. Only a missile
    // station carries the engagement on.
    const int32_t best = s->target ? gobjwcon_BestStation(s, s->target) : 0;
    if (best > 0) {
        s->currentStation = best;
        ResetGun(s);
    } else {
        ResetEngagement(s);
    }
}

// ---------------------------------------------------------------- target

// A neighbour in the network (up to four slots on either side) that already
// engages `t` with weapons.
bool NeighbourEngages(const GroundWeaponControl* s, const WorldObject* t) {
    // Checks the four slots below, then the four above. A free slot or one of another network ends
    // that side: for slot 10 with slot 8 free, only slot 9 is checked below.
    const int32_t network = NetworkOf(s), self = SlotNumber(s);
    for (int32_t dir : {-1, 1}) {
        for (int32_t k = 1; k <= kNeighbours; ++k) {
            const int32_t i = self + dir * k;
            if (i < 0 || i >= kGroundWeaponSlots) break;
            const GroundWeaponControl& n = g_slots[i];
            if (n.link.slotIndex == -1 || NetworkOf(&n) != network) break;
            if (n.target == t && Weapons(&n)) return true;
        }
    }
    return false;
}

// Whether the held target can still be seen.
bool CanSee(GroundWeaponControl* s) {
    WorldObject* o = s->link.owner;
    // With missilesA on a missile station only the spotter's lock counts, and the owner becomes
    // its own spotter if no sensor handed the target over. Plain sight does not keep such an
    // engagement alive.
    if (s->missilesA && s->currentStation > 0) {
        if (!s->spotter) s->spotter = o;
        return Locked(s->spotter);
    }
    if (Locked(s->spotter) || Locked(o)) return true;
    if (const GroundDetection* d = DetectionOf(o); d && d->seenFlag && d->seen == s->target) return true;
    // Once the frame's count of sight tests has reached ten, the target is taken as seen, so a
    // crowded frame does no further tests here and drops no target for want of one.
    if (LineOfSightCount >= kSightTestsPerFrame) return true;
    return ObjectLineOfSight(o, s->target) != 0;
}

void SelectTarget(GroundWeaponControl* s) {
    WorldObject* o = s->link.owner;
    WorldObject* t = Object_GetTarget(o, 1, -1);
    // A new target displaces a live one only when the owner has a lock of its own. With t null the
    // held target stays, which lets a launcher keep what HandOff gave it.
    if (t != s->target && t && s->target && Locked(o)) {
        s->target = nullptr;
        ResetGun(s);
    }
    if (!Live(s->target) || s->abort) {
        if (Live(t)) {
            s->target = t;
            s->abort = 0;
            s->currentStation = gobjwcon_BestStation(s, t);
            // missilesA needs the owner's own lock at selection. Without it the target is left
            // unset and the choice is made again after the next delay; with it the owner is its
            // own spotter.
            if (s->missilesA && s->currentStation > 0 && !Locked(o)) s->target = nullptr;
            else if (s->missilesA && s->currentStation > 0) s->spotter = o;
            if (s->currentStation == 0 && s->mainGun && Aircraft(t)) {
                ResetEngagement(s);
            } else if (s->currentStation == 0 && !s->mainGun && !s->flakGun) {
                // A launcher without a gun that no station reaches lets the
                // target go, so that the next choice finds the station once
                // it is in reach (kept, it would hold station 0 for good).
                ResetEngagement(s);
            } else if (s->target && s->currentStation > 0 && NeighbourEngages(s, t)) {
                // A neighbour already engages this target, so no missile is spent on it from here.
                // A flak gun may join in by chance; otherwise the target is let go.
                if (s->flakGun && Chance(PerFrame(127))) {
                    s->currentStation = 0;
                    ResetGun(s);
                } else {
                    ResetEngagement(s);
                }
            }
        } else {
            ResetEngagement(s);
        }
        // The clock starts over even for a fresh target, so Update does not reach Engage until it
        // has run up to the attack delay again.
        s->engagementClock = Raw();
    }
    if (s->target && !CanSee(s)) ResetEngagement(s);
}

// ---------------------------------------------------------------- range, grant, launch

bool RangeCheck(GroundWeaponControl* s, int32_t* distance) {
    // True only when the target lies within both range limits. Every false path has already
    // changed the station or reset the engagement, so the caller must not launch on the old
    // choice, and s->target may be null by then.
    const WeaponType* w = TypeAt(s, s->currentStation);
    if (!w || !s->target) {
        ResetEngagement(s);
        return false;
    }
    *distance = Reach(s->link.owner, s->target);
    if (*distance > w->maxRange) {
        ResetEngagement(s);
        return false;
    }
    if (*distance >= w->minRange) return true;
    const int32_t best = gobjwcon_BestStation(s, s->target);
    if (best == s->currentStation) {
        ResetEngagement(s);
    } else if (best > 0) {
        s->currentStation = best;
        ResetGun(s);
    } else if (s->flakGun || (s->mainGun && Aircraft(s->target))) {
        s->currentStation = 0;
        ResetGun(s);
    } else {
        ResetEngagement(s);
    }
    return false;
}

void FireGrant(GroundWeaponControl* s) {
    static const int32_t kMinimumHit[4] = {30, 20, 10, 0};
    static const int32_t kAbortPerSecond[4] = {80, 60, 20, 0};
    // Clamped because it indexes the two four-entry tables above.
    const int32_t skill = s->skill > 3 ? 3 : s->skill;
    WorldObject* o = s->link.owner;
    int32_t distance = 0;
    if (RangeCheck(s, &distance)) {
        mgobmcon_SetAimHold(o, 1);
        const int32_t hit = mislmcon_HitChance(s->target, o->position.x, o->position.y, o->position.z, distance,
                                               TypeAt(s, s->currentStation));
        // A hit chance under the skill's minimum is not worth a roll: at skill 1 a value of 15 is
        // below 20 and falls through to the wait, while 25 gets Chance(25) on each call until one
        // passes.
        if (hit >= kMinimumHit[skill]) {
            if (Chance(hit)) {
                s->fireGranted = 1;
                s->launchTimer = 0;
            }
            return;
        }
    }
    // Also reached after a failed RangeCheck, when the target may be null; nothing from here on
    // reads it. Missiles still in flight rule out the abort.
    s->engagementClock = 0;
    if (s->missilesInFlight == 0 && Chance(PerFrame(kAbortPerSecond[skill]))) Abort(s);
}

void LaunchStep(GroundWeaponControl* s) {
    const WeaponType* w = TypeAt(s, s->currentStation);
    if (!w) return;
    // rateOfFire is a wait in seconds here, not shots per second as in GunStep. The first missile
    // waits its whole seconds, the second at least 5, each plus the attack delay: a rate of 2.5
    // and a delay of 4 give 6, then 9.
    Fixed wait = s->launches == 0 ? (w->rateOfFire & ~0xFFFF) : (w->rateOfFire > 5 * kOne ? w->rateOfFire : 5 * kOne);
    wait += s->attackDelay;
    s->launchTimer += FrameTime;
    if (s->launchTimer <= wait) return;
    int32_t distance = 0;
    // The target may have moved out of range during the wait, so the grant alone is not enough.
    if (!RangeCheck(s, &distance)) return;
    WorldObject* o = s->link.owner;
    const FixAngles level{0, 0, 0};
    FixAngles aim{AngleBearingTo(level, o->position, s->target->position),
                  AngleElevationTo(level, o->position, s->target->position), 0};
    if (s->missilesA) aim = wcon_LeadTarget(aim, s->target, w->effect[9]);
    const bool loaded = wcon_GroundMissileLaunch(s, aim, o, s->target, s->spotter);
    s->launchTimer = 0;
    s->launches += 1;
    if (s->missilesA && s->spotter) {
        if (w->weaponKind == 5) Object_SetDetectState(s->spotter, 3);
        // The missile is counted on the spotter, which may be another object; an owner that spots
        // for itself raises its own count.
        if (GroundWeaponControl* spotter = WeaponsOf(s->spotter)) spotter->missilesInFlight += 1;
    }
    if (!loaded) {
        // The missile flags are counted again from the ammunition left. Without a gun the
        // engagement ends; with one it goes on at station 0.
        gobjwcon_RefreshWeaponFlags(s);
        if (!s->mainGun && !s->flakGun) {
            ResetEngagement(s);
        } else {
            s->currentStation = 0;
            ResetGun(s);
        }
    }
}

// ---------------------------------------------------------------- gun

void GunStep(GroundWeaponControl* s) {
    static const int32_t kAbort[4] = {20, 15, 5, 0};
    WorldObject* o = s->link.owner;
    const WeaponType* w = TypeAt(s, 0);
    if (!w) return;
    // The value indexes kAbort below, so it must lie within 0 to 3.
    int32_t skill = o->side != SIDE_FRIENDLY ? wcon_EnemyQualitySkill(s->skill) : (s->skill > 3 ? 3 : s->skill);
    const bool lock = Locked(o) || Locked(s->spotter);
    const int32_t distance = Reach(o, s->target);
    const bool pausing = s->mainGun && s->gunPause > 0;
    if (!pausing && distance <= w->maxRange) {
        int32_t lead, abortChance;
        Fixed increment;
        if (s->mainGun) {
            lead = skill <= 1;
            abortChance = 127;
            increment = kOne;
        } else {
            lead = skill == 0 || ((skill == 1 || skill == 2) && lock);
            abortChance = kAbort[skill];
            // The increment sets the length of a burst, which ends when burstTime reaches one: a
            // fifth of FrameTime makes it last about five seconds, a third about three, the full
            // FrameTime one. The main gun adds a whole one at once, so its burst is a single shot.
            increment = skill == 3 ? FrameTime / 5 : (skill == 2 && !lock ? FrameTime / 3 : FrameTime);
        }
        int32_t shots = 1;
        if (!s->mainGun) {
            // The fraction of a shot carries over between frames: 10 shots a second at 0.04
            // seconds a frame add 0.4 each time, so the third frame fires one shot and keeps 0.2.
            s->gunShotFraction += FixMul(FrameTime, w->rateOfFire);
            shots = s->gunShotFraction >> 16;
            s->gunShotFraction &= 0xFFFF;
        }
        if (shots > 0) wcon_GroundGunFire(s, o, s->target, lead, s->burstTime, skill, shots);
        s->burstTime += increment;
        if (s->burstTime >= kOne) {
            s->engagementClock = s->burstTime = 0;
            // The pause grows with skill, from 12 seconds at 0 to 18 at 3, and comes on top of the
            // attack delay restarted above only as far as it outlasts it.
            if (s->mainGun) s->gunPause = (2 * skill + 12) * kOne;
            if (Chance(abortChance)) Abort(s);
        }
        if (s->stations[0].ammunition <= 0) {
            // RefreshWeaponFlags covers only the missile stations, so an empty gun has to lose its
            // flags here, before a new station is chosen.
            s->mainGun = s->flakGun = 0;
            ChooseAgain(s);
        }
        return;
    }
    // Reached while the main gun pauses or the target is beyond reach. With the clock at zero, the
    // next look at either comes only after another attack delay.
    s->engagementClock = 0;
    if (distance > w->maxRange) ChooseAgain(s);
}

// ---------------------------------------------------------------- hand-off

void HandOff(GroundWeaponControl* s) {
    const int32_t network = NetworkOf(s);
    GroundWeaponControl* best = nullptr;
    int32_t bestEstimate = 0;
    int32_t freeSkipped = 0;
    // Only higher slots are searched, so a sensor hands over only to launchers placed after it.
    // Three free slots in total are stepped over; the fourth ends the search, as does a slot of
    // another network.
    for (int32_t i = SlotNumber(s) + 1; i < kGroundWeaponSlots; ++i) {
        GroundWeaponControl& n = g_slots[i];
        if (n.link.slotIndex == -1) {
            if (++freeSkipped > kFreeSlotsSkipped) break;
            continue;
        }
        if (NetworkOf(&n) != network) break;
        const GroundDetection* d = DetectionOf(n.link.owner);
        // Only an idle member qualifies: neither its weapon control nor its detection may hold a
        // target.
        if (n.target || (d && d->target) || !(n.missilesA || n.flakGun)) continue;
        const WeaponType* w = TypeAt(&n, gobjwcon_LongestRangeStation(&n));
        if (!w || !n.link.owner) continue;
        const int32_t dx = std::abs(s->target->position.x - n.link.owner->position.x);
        const int32_t dy = std::abs(s->target->position.y - n.link.owner->position.y);
        const int32_t dz = std::abs(s->target->position.z - n.link.owner->position.z);
        // Estimates the distance without a square root, as the longer side plus half the shorter
        // plus the height: 400 and 300 on the level give 550, where the true value is 500.
        const int32_t e = dx + dy + dz - (dx < dy ? dx : dy) / 2;
        const int32_t limit = w->maxRange < WorldSize ? w->maxRange : WorldSize;
        if (dx >= limit || dy >= limit || e >= limit || e <= w->minRange) continue;
        if (!best || e < bestEstimate) {
            best = &n;
            bestEstimate = e;
        }
    }
    if (best) {
        best->target = s->target;
        best->abort = 0;
        // From here on the launcher depends on this object's lock, since CanSee tests the spotter.
        // The launcher's ResetGun clears handedOff again.
        best->spotter = s->link.owner;
        s->handedOff = 1;
        WorldObject* launcher = best->link.owner;
        // The search does not look at the state, so the launcher it picked may be dormant.
        if (launcher->state == STATE_DORMANT) {
            launcher->state = STATE_ACTIVE;
            launcher->activationRadius = WorldSize;
        }
    }
    s->engagementClock = 0;
}

void Engage(GroundWeaponControl* s) {
    WorldObject* o = s->link.owner;
    if (!Weapons(s)) {
        const GroundDetection* d = DetectionOf(o);
        // An object without weapons can only spot for its network. It passes on a target that it
        // has locked and not yet handed over; if any condition fails, it lets the target go.
        if (d && (d->role == 2 || d->role == 3) && d->state != 0 && d->network && !s->handedOff &&
            s->missilesInFlight <= 1 && d->locked)
            HandOff(s);
        else
            ResetEngagement(s);
        return;
    }
    const bool missiles = s->currentStation > 0 && (s->missilesA || s->missilesB);
    // While GmstHoldFlag is set, the only permitted target is the player on the enemy side of the
    // front line, and the chance has to pass in that frame too. A fire grant can still be won
    // meanwhile, since only launching and gunfire wait for mayFire.
    bool mayFire = !GmstHoldFlag;
    if (GmstHoldFlag && s->target->kind == KIND_PLAYER && Chance(PerFrame(missiles ? 80 : 50)))
        mayFire = FrontLineSide(s->target->position) == kFrontLineEnemy;
    if (missiles) {
        if (!s->fireGranted) {
            FireGrant(s);
        } else if (mayFire) {
            // At most two missiles are launched in one engagement. It then holds until none is in
            // flight, and only after that resets and may choose anew.
            if (s->launches < 2) {
                if (!mgobmcon_FireBlocked(o, s->target)) LaunchStep(s);
            } else if (s->missilesInFlight == 0) {
                ResetEngagement(s);
            }
        }
    } else if (s->currentStation == 0 && (s->flakGun || s->mainGun)) {
        if (mayFire && !mgobmcon_FireBlocked(o, s->target)) GunStep(s);
    }
}

void UpdateThunk(void* slot) { gobjwcon_Update(static_cast<GroundWeaponControl*>(slot)); }

}  // namespace

// ---------------------------------------------------------------- pool and entry

void gobjwcon_Init() { LegoClearPool(g_slots); }

GroundWeaponControl* gobjwcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag,
                                     const IffForm* form, WorldObject* owner) {
    // The key is read before a slot is taken, so that the record moves on to its next field even
    // when the pool is full.
    const LegoKey key = LegoReadKey(record);
    GroundWeaponControl* s = LegoTakeSlot(g_slots, owner, UpdateThunk);
    if (!s) return nullptr;
    gobjwcon_Load(s, key, form, recordNumber, kindTag);
    return s;
}

void gobjwcon_Load(GroundWeaponControl* s, LegoKey key, const IffForm* form, int32_t recordNumber,
                   const char* kindTag) {
    LegoEntry entry{};
    IffChunk* c = LegoOpenEntry(&entry, form, "wdat", key, kindTag, recordNumber);
    iffReadLong(c);  // the helicopters' chaff and flare counts
    iffReadLong(c);
    const int32_t count = LegoCheckIndex(&entry, "station count", iffReadLong(c), kMaxStations + 1);
    iffReadLong(c);  // the initial station: the longest reach is taken instead
    s->stationCount = count;
    for (int32_t i = 0; i < kMaxStations; ++i) {
        GroundStation& st = s->stations[i];
        // Stations past the count are blanked instead of read, so a reused slot keeps none of its
        // former load.
        if (i >= count) {
            st = GroundStation{};
            continue;
        }
        st.weaponType = static_cast<uint8_t>(LegoCheckIndex(&entry, "weapon type", iffReadByte(c), kWeaponTypeCount));
        st.ammunition = iffReadLong(c);
        st.mountOffset.x = iffReadLong(c);
        st.mountOffset.y = iffReadLong(c);
        st.mountOffset.z = iffReadLong(c);
    }
    LegoCloseEntry(&entry);
    s->engagementClock = static_cast<Fixed>((static_cast<int64_t>(Raw()) * 128) % (32 * kOne));
    // An attackDelay of 0 tells Update that the skill has not been fetched yet.
    s->launchTimer = s->attackDelay = s->burstTime = 0;
    s->skill = 0;
    // The spotter has to be null before ResetGun runs below, or a reused slot would clear the
    // handedOff mark of a spotter left from its former use.
    s->target = s->spotter = nullptr;
    s->missilesInFlight = s->launches = s->handedOff = s->fireGranted = s->abort = 0;
    s->gunPause = s->gunShotFraction = 0;
    s->holdFire = 0;
    const WeaponType* gun = TypeAt(s, 0);
    const bool gunLoaded = gun && s->stations[0].ammunition > 0;
    // Class 3 makes station 0 a main gun, 0 or 4 a flak gun, so both flags are never set together.
    // With another class or no ammunition neither is set.
    s->mainGun = gunLoaded && gun->targetClass == 3;
    s->flakGun = gunLoaded && (gun->targetClass == 0 || gun->targetClass == 4);
    gobjwcon_RefreshWeaponFlags(s);
    s->currentStation = gobjwcon_LongestRangeStation(s);
    ResetGun(s);
}

void gobjwcon_Free(GroundWeaponControl* s) {
    if (s) LegoReleaseSlot(s);
}

// ---------------------------------------------------------------- station choice

int32_t gobjwcon_BestStation(GroundWeaponControl* s, const WorldObject* t) {
    // A result of 0 has two meanings: station 0 fits best, or no loaded station fits. Callers
    // therefore take only a value above 0 as a sure choice.
    if (!t || !s->link.owner) return 0;
    const int32_t d = Reach(s->link.owner, t);
    int32_t best = 0, bestRange = -1;
    for (int32_t i = 0; i < s->stationCount && i < kMaxStations; ++i) {
        const WeaponType* w = TypeAt(s, i);
        if (!w || s->stations[i].ammunition <= 0) continue;
        // Zero means that the target matches the class; anything else rules the station out.
        if (Object_MatchesTargetClass(w->targetClass, t) != 0) continue;
        // Both limits are exclusive here but inclusive in RangeCheck, so a target exactly at
        // maxRange can keep a station but not win it. Among stations that fit, the longest reach
        // wins.
        if (d > w->minRange && d < w->maxRange && w->maxRange > bestRange) {
            best = i;
            bestRange = w->maxRange;
        }
    }
    return best;
}

int32_t gobjwcon_LongestRangeStation(const GroundWeaponControl* s) {
    int32_t best = 0, bestRange = -1;
    for (int32_t i = 0; i < s->stationCount && i < kMaxStations; ++i) {
        const WeaponType* w = TypeAt(s, i);
        if (!w || s->stations[i].ammunition <= 0) continue;
        if (w->maxRange > bestRange) {
            best = i;
            bestRange = w->maxRange;
        }
    }
    return best;
}

void gobjwcon_RefreshWeaponFlags(GroundWeaponControl* s) {
    s->missilesA = s->missilesB = 0;
    // Starts at 1 because the gun's flags are kept by gobjwcon_Load and GunStep. Both missile
    // flags are rebuilt from zero, so one goes out when its last loaded station is empty.
    for (int32_t i = 1; i < s->stationCount && i < kMaxStations; ++i) {
        const WeaponType* w = TypeAt(s, i);
        if (!w || s->stations[i].ammunition <= 0 || w->targetClass != 0) continue;
        const uint8_t k = w->weaponKind;
        if (k == 4 || k == 5) s->missilesA = 1;
        if (k == 2 || k == 3 || k == 8 || k == 9) s->missilesB = 1;
    }
}

// ---------------------------------------------------------------- per frame

void gobjwcon_Update(GroundWeaponControl* s) {
    if (!s || s->link.slotIndex == -1 || !s->link.owner) return;
    WorldObject* o = s->link.owner;
    appear_AimTurret(o);
    // An unarmed object stays in play only as a member of a network. On this path the target is
    // kept as long as missiles are in flight.
    if ((!Weapons(s) && NetworkOf(s) == 0) || s->holdFire) {
        if (s->missilesInFlight == 0) {
            s->target = nullptr;
            Object_SetDetectState(o, 0);
        }
        // A hold lasts for one update, so whoever wants fire held has to set it again before the
        // next.
        s->holdFire = 0;
        return;
    }
    // Runs once after a load, since the delay is never 0 afterwards: skill 0 gives 2 seconds,
    // skill 3 gives 8. A later change of the movement's skill goes unnoticed.
    if (s->attackDelay == 0) {
        s->skill = static_cast<uint8_t>(SkillOf(o));
        s->attackDelay = (2 * s->skill + 2) * kOne;
    }
    if (s->gunPause > 0) s->gunPause -= FrameTime;
    s->engagementClock += FrameTime;
    Fixed delay = s->attackDelay;
    // Sides other than the friendly one wait 2 seconds more per step of EnemyQuality: skill 1 at
    // quality 2 waits 4 + 4 = 8.
    if (o->side != SIDE_FRIENDLY) delay += 2 * kOne * Settings.EnemyQuality;
    // Selection comes before the tests below because it can drop the target or restart the clock,
    // and Engage reads the target without a null test.
    if (s->engagementClock >= delay) SelectTarget(s);
    if (!s->target || s->abort) {
        s->handedOff = s->missilesInFlight = s->launches = s->fireGranted = 0;
        s->burstTime = 0;
    } else if (!Live(s->target)) {
        ResetEngagement(s);
    } else if (s->engagementClock >= delay) {
        Engage(s);
    }
    s->holdFire = 0;
}

// ---------------------------------------------------------------- accessors

int32_t gobjwcon_MissilesInFlight(const WorldObject* o) {
    // LaunchStep counts on the spotter, so for a sensor this includes missiles that other
    // launchers fired.
    const GroundWeaponControl* s = WeaponsOf(o);
    return s ? s->missilesInFlight : 0;
}

void gobjwcon_MissileEnded(WorldObject* o) {
    // Update may have zeroed the count while missiles were still flying, so a late end must not
    // take it below zero.
    if (GroundWeaponControl* s = WeaponsOf(o); s && s->missilesInFlight > 0) --s->missilesInFlight;
}

int32_t gobjwcon_HasWeapons(const WorldObject* o) {
    const GroundWeaponControl* s = WeaponsOf(o);
    return s && Weapons(s) ? 1 : 0;
}

WorldObject* gobjwcon_TargetOf(const WorldObject* o) {
    // An aborted engagement still reports its target, because Abort leaves the pointer in place.
    const GroundWeaponControl* s = WeaponsOf(o);
    return s ? s->target : nullptr;
}
