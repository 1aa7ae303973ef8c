/*
 * Runs the player helicopter's sensors: it measures the world's objects, files what the radar beam
 * and the sight can see in priority lists, and settles the current target and the weapon status
 * against it. plyrdtct_Update sets the order: slew the sight, scan, repair the selections, serve
 * cycling requests, choose the target, then move the beam for the next scan. A listed object
 * carries its own index into the list, so each insertion, resort or compaction has to renumber the
 * objects it moves. The lists and their counts are globals next to the single aPlayerDetection,
 * and other detection code can feed the radar list through plyrdtct_RadarReport. Call
 * plyrdtct_Init before plyrdtct_Create, because Create takes the slot only while its index is -1.
 */
#include "legos/detect/plyrdtct.h"

#include <cstdlib>

#include "god/camera.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/dtctcommon.h"
#include "legos/detect/nplydtct.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "sound/sound.h"

// The first KSNCount entries are in use, in the order InsertPosition gives them. An entry and its
// object's radarListIndex must agree, or ListedInKSN treats the object as unlisted.
RadarTarget apTargetsKestrin[kKSNEntries];
int32_t KSNCount;
int32_t CPGCount;
int32_t RwrCount;
// Unlike the sensor lists this one may have holes: a dead target is nulled in place, so walk all
// kTargetListEntries slots and test each for null.
WorldObject* TargetList[kTargetListEntries];
PlayerDetection aPlayerDetection;

namespace {

// One slot less than the array holds, so that the entry at KSNCount exists even when the list is
// full and can be nulled as an end mark.
constexpr int kKSNMax = kKSNEntries - 1;
constexpr int kCPGMax = kCPGEntries - 1;
constexpr Angle kSlewPerSecond = DetectDegrees(45);
// Upper bound for one frame's beam travel, so a very long frame cannot carry the beam across most
// of the circle and upset the wrapping arc tests in BeamPaints and Passes.
constexpr Angle kMaxSweepStep = DetectDegrees(89);
// Indexed by the cockpit's tsdRange, 0 to 4; see plyrdtct_TsdRange.
constexpr int32_t kTsdRanges[5] = {320000, 640000, 1280000, 3200000, 6400000};
// The mast sight in realistic mode sits above and ahead of the pilot.
constexpr FixVector kRealisticEye = {0, 736, -60};
// Scanned objects come up for the RWR and CPG steps once in this many frames.
constexpr int32_t kLookRotation = 10;

// Which tenth of the objects gets the RWR and CPG steps this frame; runs from 0 to kLookRotation -
// 1.
int32_t g_lookCounter;

void PlayerDetectionUpdate(void* slot) { plyrdtct_Update(static_cast<PlayerDetection*>(slot)); }

WorldObject* Owner(const PlayerDetection* s) { return s ? s->link.owner : nullptr; }

PlayerCockpit* CockpitOf(const PlayerDetection* s) {
    PlayerSlot* p = PlayerSlotOf(Owner(s));
    return p ? p->cockpit : nullptr;
}

HeliWeaponControl* WeaponsOf(const PlayerDetection* s) {
    PlayerSlot* p = PlayerSlotOf(Owner(s));
    return p ? p->weapons : nullptr;
}

// Yields -1 both when no zone is selected and when there is no cockpit, so callers can test
// against -1 alone.
int32_t FireZoneSelection(const PlayerDetection* s) {
    const PlayerCockpit* c = CockpitOf(s);
    return c ? c->pfzSelection : -1;
}

bool IsEnemy(uint8_t side) { return side == SIDE_ENEMY; }

// True for an enemy whose present target is the player or the wingman. The answer is stored in thr
// when a contact is inserted and is not renewed by later looks.
bool Threatens(const WorldObject* o) {
    if (!o || o->side != SIDE_ENEMY) return false;
    const WorldObject* t = Object_GetTarget(o, 1, -1);
    return t && (t->kind == KIND_PLAYER || t->kind == KIND_WINGMAN);
}

// Distance over the threat's weapon range as 16.16, held to 32 bits.
int32_t RangeQuotient(const WorldObject* o, int32_t distance) {
    const int32_t range = Object_GetWeaponMaxRange(o);
    return DetectRatio(distance, range > 0 ? range : 1);
}

// missionValueA serves as the "already counted" mark, so an object adds at most one to its group's
// counter however often it is lost and found again.
void CountSpotted(WorldObject* o) {
    if (!o || o->missionValueA) return;
    o->missionValueA = 1;
    const int32_t group = o->group & 0xFF;
    if (group < kGroupCount) ++gControlBlock.counters.S[group];
}

// A bearing within the sight's field: 30 degrees, or the TADS half field in
// realistic mode; measured from the sight azimuth while the TADS view is up.
bool InSightField(const PlayerDetection* s, Angle bearing) {
    const Angle field = Settings.TADS_FOVRealistic ? s->tadsHalfField : DetectDegrees(30);
    if (View.view == kTadsView) bearing -= s->sight.heading;
    return DetectAbs(bearing) <= field;
}

// A destroyed unit (a killed helicopter still falling, a burning wreck) is no
// target: the crew is never offered a shot at it.
bool Alive(const WorldObject* o) { return !Object_IsDestroyed(o); }

// The index alone proves nothing, since it can outlive the entry it named. It must lie inside the
// count and the entry there must point back at the same object.
bool ListedInCPG(const PlayerDetection* s, const WorldObject* o) {
    return o && o->contactListIndex >= 0 && o->contactListIndex < CPGCount && s->cpg[o->contactListIndex].object == o;
}

bool ListedInRwr(const PlayerDetection* s, const WorldObject* o) {
    return o && o->trackListIndex >= 0 && o->trackListIndex < RwrCount && s->rwr[o->trackListIndex].object == o;
}

// ---------------------------------------------------------------- list priority

// The place a new entry takes: before the first entry the rules name, or at
// the end of the list.
template <typename Entry>
int32_t InsertPosition(const Entry* list, int32_t count, const Entry& n, int32_t bestTarget) {
    const bool enemy = IsEnemy(n.alg);
    int32_t i = 0;
    // Skips the enemy block, so a non-enemy is compared with its own kind only. The break below is
    // the counterpart: an enemy stops at the first non-enemy.
    if (!enemy)
        while (i < count && IsEnemy(list[i].alg)) ++i;
    // A new entry whose wpn is not 0 must first get past those with wpn 0. The flag drops at the
    // first entry of its own group, and from there the threat and distance rules apply.
    bool passWpn = bestTarget == 1 && n.wpn != 0;
    bool passThr = n.thr == 0;
    bool tie = false;
    for (; i < count; ++i) {
        const Entry& e = list[i];
        if (enemy && !IsEnemy(e.alg)) break;
        if (bestTarget != 1) {
            if (n.sortKey < e.sortKey) break;
            continue;
        }
        if (passWpn) {
            if (e.wpn == 0) continue;
            passWpn = false;
        }
        if (n.wpn == 0 && e.wpn != 0) break;
        if (n.thr == 0) {
            if (passThr) {
                if (e.thr) continue;
                passThr = false;
            }
            if (e.sortKey > n.sortKey) break;
        } else if (!tie) {
            if (!e.thr || n.tper < e.tper) break;
            if (n.tper == e.tper) tie = true;
        } else if (!e.thr || e.tper < n.tper || e.sortKey > n.sortKey) {
            break;
        }
    }
    return i;
}

template <typename Entry, typename Renumber>
void InsertAt(Entry* list, int32_t* count, int32_t capacity, const Entry& n, int32_t bestTarget, Renumber renumber) {
    if (!n.object) FatalError(906, nullptr, nullptr);
    if (*count >= capacity) return;
    const int32_t at = InsertPosition(list, *count, n, bestTarget);
    // Runs from the end downwards, so that each entry is copied before its slot is overwritten,
    // and renumbers each moved object as it goes.
    for (int32_t k = *count; k > at; --k) {
        list[k] = list[k - 1];
        renumber(list[k].object, k);
    }
    list[at] = n;
    renumber(n.object, at);
    ++*count;
}

// Outside realistic mode this is plain distance. In realistic mode it adds the fraction of the
// sight range to the fraction of the half field, both as 16.16: a target at half the range and
// half the field off the axis gets 0x8000 + 0x8000 = 0x10000. One dead ahead at the same distance
// gets 0x8000 and ranks before it.
int32_t CPGSortKey(const PlayerDetection* s, int32_t distance, Angle bearing) {
    if (!Settings.TADS_FOVRealistic) return distance;
    int64_t key = std::llabs(static_cast<int64_t>(DetectRatio(distance, s->tadsRange > 0 ? s->tadsRange : 1)));
    // A half field this narrow, or 0, leaves the bearing term out, which keeps the division from
    // overflowing or dividing by zero.
    if (s->tadsHalfField > 0x500)
        key += std::llabs(static_cast<int64_t>(static_cast<int32_t>(bearing)) * 65536 /
                          static_cast<int32_t>(s->tadsHalfField));
    return key > INT32_MAX ? INT32_MAX : static_cast<int32_t>(key);
}

// ---------------------------------------------------------------- scanning

// What one look at an object measured.
struct Look {
    int32_t wpn;
    int32_t distance;
    Angle bearing;
    // Filled on first need by LookLineOfSight and then shared by the later steps of the same look.
    int32_t lineOfSight;  // -1: not tested yet
};

Look Measure(WorldObject* player, WorldObject* o) {
    Look l{};
    int32_t flag = 0;
    const bool moved = Settings.TADS_FOVRealistic != 0;
    // The player is really moved for the length of the test, so the offset must be taken off again
    // before anything else reads the position. The fallback distance below is measured after that,
    // from the true position.
    if (moved) player->position = VecAdd(player->position, kRealisticEye);
    l.wpn = Object_CheckFireSolution(player, o, &l.distance, &l.bearing, &l.lineOfSight, &flag);
    if (moved) player->position = VecSub(player->position, kRealisticEye);
    // A negative distance means the weapon's test gave up before measuring it.
    if (l.distance < 0) l.distance = VecDistance2D(player->position, o->position);
    // The weapon's test stops at its first failure; what it left unmeasured
    // the sensors measure themselves.
    if (!flag) {
        l.bearing = AngleBearingTo(player->orientation, player->position, o->position);
        // -1 sends the sensors to LookLineOfSight for a test of their own; left at 0 it would read
        // as "blocked".
        l.lineOfSight = -1;
    }
    return l;
}

int32_t LineOfSightFrom(WorldObject* player, WorldObject* o, FixVector offset) {
    const bool moved = offset.x || offset.y || offset.z;
    if (moved) player->position = VecAdd(player->position, offset);
    const int32_t los = ObjectLineOfSight(player, o);
    if (moved) player->position = VecSub(player->position, offset);
    return los;
}

// Tests at most once per look while the result is 0 or more, then answers from the Look. It uses
// the unmoved position, so the realistic radar look, which has its own sensor offset, calls
// LineOfSightFrom directly instead.
int32_t LookLineOfSight(WorldObject* player, WorldObject* o, Look* l) {
    if (l->lineOfSight < 0) l->lineOfSight = LineOfSightFrom(player, o, FixVector{0, 0, 0});
    return l->lineOfSight;
}

// Tells whether the bearing lies in the arc the beam crossed in its last step. The differences
// wrap as unsigned angles, so one comparison checks both ends: with the beam at 10 degrees after a
// rising step of 5, the arc starts at 5; a bearing of 7 gives 2 and is painted, while 4 wraps to
// 359 and is not.
bool BeamPaints(const PlayerDetection* s, Angle bearing) {
    if (s->sweepStep == 0 || s->sweepAngle == 0) return false;
    const bool growing = s->radarMode == 1 || s->sweepUp;
    const Angle from = growing ? s->sweepAngle - s->sweepStep : s->sweepAngle + s->sweepStep;
    return growing ? bearing - from <= s->sweepStep : from - bearing <= s->sweepStep;
}

// The cheap tests run first and the line of sight last, and a failed look leaves an existing entry
// alone. With radarMode 0 air and ground objects are both taken; with any other value only the
// wingman, helicopters and jets.
void RadarLook(PlayerDetection* s, WorldObject* player, WorldObject* o, Look* l) {
    if (!s->fcrFitted || o->kind == KIND_MISSILE) return;
    const bool air = o->kind == KIND_WINGMAN || o->kind == KIND_HELI || o->kind == KIND_JET;
    if (!air && s->radarMode != 0) return;
    if (o->kind == KIND_MGOB) {
        const int32_t type = Object_GetTypeIndex(o);
        if (type >= 24 && type <= 27) return;
    }
    int32_t limit = plyrdtct_TsdRange(s);
    // A contact already listed may be refreshed beyond the display range, out to the sight's range
    // if that is longer. With a display range of 320000 and a tadsRange of 500000, a new object
    // must be within 320000 but a listed one is renewed up to 500000.
    if (ListedInKSN(o) && s->tadsRange > limit) limit = s->tadsRange;
    if (l->distance < s->fcrMinRange || l->distance > limit) return;
    if (!BeamPaints(s, l->bearing)) return;
    const int32_t los = Settings.TADS_FOVRealistic ? LineOfSightFrom(player, o, s->sensorOffset)
                                                   : LookLineOfSight(player, o, l);
    if (!los) return;
    // Source 0 marks the player's own radar, which is what lets plyrdtct_RadarReport count the
    // object as spotted.
    plyrdtct_RadarReport(o, l->distance, l->bearing, l->wpn, 0, los);
}

void CPGLook(PlayerDetection* s, WorldObject* player, WorldObject* o, Look* l) {
    // Taken before the tests, because a failed look still has work to do on a listed object: its
    // marker must change to lost.
    const bool listed = ListedInCPG(s, o);
    bool seen = s->tadsFitted && s->sensorMode == 0 && o->kind != KIND_MISSILE && l->distance <= s->tadsRange &&
                DetectAbs(l->bearing) <= s->tadsHalfField;
    if (seen) seen = LookLineOfSight(player, o, l) != 0;
    if (!seen) {
        if (listed) s->cpg[o->contactListIndex].marker = kMarkerLost;
        return;
    }
    if (listed) {
        // Only the measurements are renewed. sortKey, thr and tper stay as first filed, so the
        // entry keeps its place until plyrdtct_CPGListResort gives it a new sortKey and files it
        // again.
        CPGContact& c = s->cpg[o->contactListIndex];
        c.wpn = static_cast<uint8_t>(l->wpn);
        c.dist = l->distance;
        c.bearing = l->bearing;
        c.lineOfSight = l->lineOfSight;
        c.marker = kMarkerSeen;
        return;
    }
    if (CPGCount >= kCPGMax) return;
    CPGContact c{};
    c.wpn = static_cast<uint8_t>(l->wpn);
    c.alg = o->side;
    c.thr = Threatens(o) ? 1 : 0;
    c.tper = c.thr ? RangeQuotient(o, l->distance) : 0;
    c.sortKey = CPGSortKey(s, l->distance, l->bearing);
    c.lineOfSight = l->lineOfSight;
    c.dist = l->distance;
    c.bearing = l->bearing;
    c.object = o;
    c.marker = kMarkerSeen;
    plyrdtct_CPGListInsert(c);
    CountSpotted(o);
}

void KSNRefresh(PlayerDetection* s, WorldObject* player, WorldObject* o, const Look& l) {
    if (!ListedInKSN(o)) return;
    RadarTarget& t = apTargetsKestrin[o->radarListIndex];
    t.wpn = static_cast<uint8_t>(l.wpn);
    t.lineOfSight = l.lineOfSight >= 0 ? l.lineOfSight : t.lineOfSight;
    // Bearing and distance go to the position stored at the last radar report, not to the object's
    // present one. Between two passes of the beam the contact thus stays where it was painted,
    // while the player's own movement still shifts it.
    t.bearing = AngleBearingTo(player->orientation, player->position, t.position);
    t.dist = VecDistance2D(player->position, t.position);
    if (t.dist > s->fcrRange) t.marker = kMarkerLost;
    else if (!t.lineOfSight) t.marker = 0;
}

// Every eligible object is measured and offered to the radar each frame, since the beam may be
// over it just then. The RWR and CPG steps take turns: with the counter at 3 they handle the
// eligible objects numbered 3, 13, 23 and so on. Those already on the RWR list are still refreshed
// every frame.
void ScanObjects(PlayerDetection* s, WorldObject* player) {
    g_lookCounter = (g_lookCounter + 1) % kLookRotation;
    int32_t i = FirstRingSlot();
    for (int32_t n = 0, examined = 0; n < ObjectCount; ++n) {
        WorldObject* o = &ObjectList[i];
        // The successor is read before the object is worked on. The count bounds the walk round
        // the ring, and the index check below ends it if the link leaves the array.
        i = o->next;
        if (o != player && DetectActive(o) && o->kind != KIND_COUNTERMEASURE && !o->inanimateExtra) {
            Look l = Measure(player, o);
            // The radar goes first, and a line of sight it tests outside realistic mode is reused
            // by the steps that follow.
            RadarLook(s, player, o, &l);
            if (examined % kLookRotation == g_lookCounter) {
                plyrdtct_RwrStep(s, o, l.distance, l.bearing, l.lineOfSight);
                CPGLook(s, player, o, &l);
            }
            ++examined;
            if (ListedInRwr(s, o)) plyrdtct_RwrRefresh(s, o, l.distance, l.bearing, l.lineOfSight);
            KSNRefresh(s, player, o, l);
        }
        if (i < 0 || i >= kObjectSlots) break;
    }
}

// ---------------------------------------------------------------- sight and sweep

Angle StepToward(Angle from, Angle to, Angle step) {
    // Read as signed, the wrapped difference gives the shorter way round: from 10 to 350 degrees
    // it is -20, so the angle goes down through 0. A remainder within one step lands exactly on
    // the goal, which prevents swinging back and forth around it.
    const int32_t diff = static_cast<int32_t>(to - from);
    if (DetectAbs(static_cast<Angle>(diff)) <= step) return to;
    return diff > 0 ? from + step : from - step;
}

void SlewSight(PlayerDetection* s) {
    const Angle step = DetectScale(kSlewPerSecond, FrameTime);
    s->sight.heading = StepToward(s->sight.heading, s->sightGoal.heading, step);
    s->sight.pitch = StepToward(s->sight.pitch, s->sightGoal.pitch, step);
}

// True when the arc (from, from + step] (or [from - step, from) going down)
// holds the limit.
bool Passes(Angle from, Angle step, Angle limit, bool up) {
    // The -1 leaves out the start of the arc: from 40 with step 5, a limit at 45 is passed, while
    // a limit at 40 wraps to a huge value and is not. A beam resting on a limit therefore does not
    // meet it again at once.
    return up ? limit - from - 1 < step : from - limit - 1 < step;
}

// Mode 1 turns round and round in one direction; the other mode swings between scanLimitLeft and
// scanLimitRight. sweepStep keeps the arc just covered, and BeamPaints reads it in the next
// frame's scan.
void Sweep(PlayerDetection* s) {
    Angle step = DetectScale(s->sweepRate, FrameTime);
    // The 64-bit product is checked as well as the step, because a step that wrapped in 32 bits
    // could look small and slip under the limit.
    if (FrameTime > 0 && (step > kMaxSweepStep || static_cast<int64_t>(s->sweepRate) * FrameTime >> 16 > kMaxSweepStep))
        step = kMaxSweepStep;
    s->sweepStep = step;
    if (s->sweepAngle == 0) return;
    if (s->radarMode == 1) {
        s->sweepAngle += step;
    } else if (s->sweepUp) {
        if (Passes(s->sweepAngle, step, s->scanLimitRight, true)) {
            s->sweepAngle = s->scanLimitRight;
            s->sweepUp = 0;
            // The beam was cut short at the limit, so the full step would describe an arc it did
            // not cover. With 0 the next scan paints nothing and the swing back starts clean.
            s->sweepStep = 0;
        } else {
            s->sweepAngle += step;
        }
    } else if (Passes(s->sweepAngle, step, s->scanLimitLeft, false)) {
        s->sweepAngle = s->scanLimitLeft;
        s->sweepUp = 1;
        s->sweepStep = 0;
    } else {
        s->sweepAngle -= step;
    }
    // 0 means the sweep stopped; a beam that lands on the nose goes on.
    if (s->sweepAngle == 0) s->sweepAngle = 1;
}

// ---------------------------------------------------------------- cycling

bool TadsQualifies(const PlayerDetection* s, const CPGContact& c, bool enemy) {
    // Cycling needs more than being listed: the contact must be alive, have a marker above 0 and
    // lie in the sight's field.
    return Alive(c.object) && c.marker > 0 && InSightField(s, c.bearing) && IsEnemy(c.alg) == enemy;
}

bool RadarQualifies(const PlayerDetection* s, const RadarTarget& t, bool enemy) {
    return Alive(t.object) && DetectAbs(t.bearing) <= s->fcrHalfField && t.dist <= plyrdtct_TsdRange(s) &&
           IsEnemy(t.alg) == enemy;
}

// The next (step 1) or previous (step -1) qualifying entry from the current
// one, wrapping; -1 when none qualifies.
template <typename Qualifies>
int32_t CycleFrom(int32_t count, int32_t current, bool currentInCategory, int32_t step, Qualifies ok) {
    if (count <= 0) return -1;
    int32_t start;
    // With no current entry, or one from the other category, the search starts at the top of the
    // list whatever the step, so the first press gives the best-ranked entry.
    if (current < 0 || current >= count || !currentInCategory) {
        for (int32_t k = 0; k < count; ++k)
            if (ok(k)) return k;
        return -1;
    }
    start = current;
    // The last round, n == count, comes back to the current entry, so a lone qualifying one stays
    // selected. The double remainder keeps backward steps in range: from 0 with step -1 in a list
    // of 5, -1 % 5 is -1, and adding 5 gives 4.
    for (int32_t n = 1; n <= count; ++n) {
        const int32_t k = ((start + step * n) % count + count) % count;
        if (ok(k)) return k;
    }
    return -1;
}

void TadsCycle(PlayerDetection* s, bool enemy, int32_t step) {
    WorldObject* cur = s->tadsSelected;
    const int32_t at = ListedInCPG(s, cur) ? cur->contactListIndex : -1;
    const bool category = at >= 0 && IsEnemy(s->cpg[at].alg) == enemy;
    const int32_t k = CycleFrom(CPGCount, at, category, step, [&](int32_t i) { return TadsQualifies(s, s->cpg[i], enemy); });
    // When nothing qualifies the old selection stays.
    if (k >= 0) s->tadsSelected = s->cpg[k].object;
}

void RadarCycle(PlayerDetection* s, bool enemy, int32_t step) {
    WorldObject* cur = s->radarSelected;
    const int32_t at = ListedInKSN(cur) ? cur->radarListIndex : -1;
    const bool category = at >= 0 && IsEnemy(apTargetsKestrin[at].alg) == enemy;
    const int32_t k = CycleFrom(KSNCount, at, category, step,
                                [&](int32_t i) { return RadarQualifies(s, apTargetsKestrin[i], enemy); });
    if (k >= 0) s->radarSelected = apTargetsKestrin[k].object;
}

bool ListLive(const WorldObject* o) { return Alive(o) && o->kind != KIND_MISSILE; }

// Walks the fixed slots and skips holes, dead targets and missiles. Without a cursor the base is
// -1 going forward and 0 going back, so the first slot tried is slot 0 or the last slot. If no
// slot is live, the cursor and the target are cleared.
void ListCycle(PlayerDetection* s, int32_t step) {
    const int32_t from = s->listCursor;
    for (int32_t n = 1; n <= kTargetListEntries; ++n) {
        const int32_t base = from < 0 ? (step > 0 ? -1 : 0) : from;
        const int32_t k = ((base + step * n) % kTargetListEntries + kTargetListEntries) % kTargetListEntries;
        if (ListLive(TargetList[k])) {
            s->listCursor = k;
            s->listTarget = TargetList[k];
            return;
        }
    }
    s->listCursor = -1;
    s->listTarget = nullptr;
}

// Does nothing without a cockpit or for a zone number out of range, so callers may pass the
// current selection unchecked.
void EmptyFireZone(PlayerCockpit* c, int32_t zone) {
    if (!c || zone < 0 || zone >= kFireZones) return;
    for (WorldObject*& r : c->fireZones[zone]) r = nullptr;
    c->fireZoneStates[zone] = 2;
}

// Serves one request per frame, in the order tested below, and clears only that one; others wait
// for the next frame. In a fire zone a request for non-enemies is used up without effect.
void CycleRequests(PlayerDetection* s) {
    const bool zone = FireZoneSelection(s) != -1 && s->sensorMode == 1;
    const bool fcr = s->sensorMode == 1;
    int32_t step = 0;
    bool enemy = true;
    if (s->prevEnemyRequest) step = -1, s->prevEnemyRequest = 0;
    else if (s->nextEnemyRequest) step = 1, s->nextEnemyRequest = 0;
    else if (s->prevOtherRequest) step = -1, enemy = false, s->prevOtherRequest = 0;
    else if (s->nextOtherRequest) step = 1, enemy = false, s->nextOtherRequest = 0;
    if (step == 0) return;
    // Tells plyrdtct_UpdateTargetAndStatus to slave the sight to the target again, even if the
    // cycle ends on the same one.
    s->listsChanged = 1;
    if (zone) {
        if (enemy) ListCycle(s, step);
        return;
    }
    if (fcr) {
        if (enemy) {
            // The list is put in order before stepping, so "next" follows the present priority. A
            // non-enemy selection is dropped too; if no enemy qualifies, nothing stays selected.
            plyrdtct_KSNListResort();
            if (s->radarSelected && !IsEnemy(s->radarSelected->side)) s->radarSelected = nullptr;
        }
        RadarCycle(s, enemy, step);
    } else {
        if (enemy) {
            plyrdtct_CPGListResort();
            if (s->tadsSelected && !IsEnemy(s->tadsSelected->side)) s->tadsSelected = nullptr;
        }
        TadsCycle(s, enemy, step);
    }
}

// ---------------------------------------------------------------- target and status

void PlayTone(int effect, WorldObject* player) {
    SoundChannel* ch = WeaponToneChannel;
    // Called every frame while the status holds, so it leaves a tone alone that is already playing
    // or still waiting in the queue. Otherwise the sound would restart each frame.
    if (ch->effect == &EffectTable[effect]) return;
    for (const SoundRequest& r : RequestQueue)
        if (r.effect == &EffectTable[effect]) return;
    if (ch->effect) SoundEndChannel(ch);
    SoundPlay(effect, player, player->position.x, player->position.y, player->position.z);
}

void StopTone() {
    if (WeaponToneChannel->effect) SoundEndChannel(WeaponToneChannel);
}

}  // namespace

// Also guards against indexes left over after plyrdtct_ResetRadarList, which empties the entries
// without touching the objects.
bool ListedInKSN(const WorldObject* o) {
    return o && o->radarListIndex >= 0 && o->radarListIndex < KSNCount && apTargetsKestrin[o->radarListIndex].object == o;
}


// ---------------------------------------------------------------- frame

void plyrdtct_Init() {
    PlayerDetection& s = aPlayerDetection;
    s = PlayerDetection{};
    s.link.slotIndex = -1;
    for (RwrEmitter& e : s.rwr) e.threatCode = -1;
    for (WorldObject*& r : TargetList) r = nullptr;
    s.listCursor = -1;
    RwrCount = CPGCount = KSNCount = 0;
    g_lookCounter = 0;
    nplydtct_ClearWingmanList();
}

// There is a single slot, so a second request returns nullptr until plyrdtct_Free has given it
// back.
PlayerDetection* plyrdtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner) {
    const LegoKey key = LegoReadKey(record);
    PlayerDetection* s = &aPlayerDetection;
    if (s->link.slotIndex != -1) return nullptr;
    s->link = LegoLink{owner, 0, PlayerDetectionUpdate};
    plyrdtct_Load(s, key, recordNumber, kindTag);
    return s;
}

void plyrdtct_Load(PlayerDetection* s, LegoKey key, int32_t recordNumber, const char* kindTag) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "plyrdtct", key, kindTag, recordNumber);
    // The reads follow the record's field order and must not be rearranged; the two longs read
    // after sweepUp are discarded.
    s->scanLimitRight = iffReadAngle(c);
    s->scanLimitLeft = iffReadAngle(c);
    s->sensorOffset = iffReadVector(c);
    s->tadsRange = iffReadLong(c);
    s->fcrRange = iffReadLong(c);
    s->fcrMinRange = iffReadLong(c);
    s->sweepRate = iffReadAngle(c);
    s->tadsHalfField = iffReadAngle(c);
    s->fcrHalfField = iffReadAngle(c);
    s->sweepUp = iffReadByte(c);
    iffReadLong(c);
    iffReadLong(c);
    LegoCloseEntry(&entry);
    s->currentTarget = s->tadsSelected = s->radarSelected = nullptr;
    // The beam starts at the limit it will move away from: left when it is rising, right when
    // falling.
    s->sweepAngle = s->sweepUp ? s->scanLimitLeft : s->scanLimitRight;
    if (s->sweepAngle == 0) s->sweepAngle = 1;
    s->sweepStep = DetectDegrees(5);
    s->rwrFitted = s->tadsFitted = 1;
    // A range of 0 means no radar is fitted. RadarLook, plyrdtct_RadarReport and the sweep then do
    // nothing.
    s->fcrFitted = s->fcrRange > 0 ? 1 : 0;
    s->prevEnemyRequest = s->nextEnemyRequest = s->prevOtherRequest = s->nextOtherRequest = 0;
    s->rangeOrderRequest = s->threatOrderRequest = 0;
    s->listsChanged = 0;
    s->sight = s->sightGoal = FixAngles{};
    s->sightSlaved = 0;
    s->bestTarget = 0;
    KSNCount = CPGCount = 0;
}

void plyrdtct_Free(PlayerDetection* s) {
    if (!s) return;
    s->link.slotIndex = -1;
    s->link.update = nullptr;
}

void plyrdtct_Update(PlayerDetection* s) {
    WorldObject* player = Owner(s);
    if (!s || !player) return;
    SlewSight(s);
    ScanObjects(s, player);
    // If both orders were asked for in one frame, threat order wins. The selections are cleared so
    // that the refreshes below choose from the top of the newly sorted lists.
    if (s->rangeOrderRequest || s->threatOrderRequest) {
        s->bestTarget = s->threatOrderRequest ? 1 : 0;
        s->rangeOrderRequest = s->threatOrderRequest = 0;
        s->currentTarget = s->tadsSelected = s->radarSelected = nullptr;
        plyrdtct_KSNListResort();
        plyrdtct_CPGListResort();
        s->listsChanged = 1;
    }
    plyrdtct_TargetListRefresh(s);
    plyrdtct_RadarSelectRefresh(s);
    plyrdtct_TadsSelectRefresh(s);
    CycleRequests(s);
    plyrdtct_UpdateTargetAndStatus(s);
    plyrdtct_CallOuts(s);
    // Moves the beam after the scan, so the next frame's scan tests exactly the arc covered here.
    if (s->fcrFitted) Sweep(s);
    // The flag lasts until the end of the update, so whatever sets it between frames is still seen
    // by the next one.
    s->listsChanged = 0;
}

// ---------------------------------------------------------------- lists

void plyrdtct_ResetRadarList() {
    for (RadarTarget& t : apTargetsKestrin) {
        t = RadarTarget{};
        t.alg = SIDE_NEUTRAL;
    }
    KSNCount = 0;
}

void plyrdtct_KSNListInsert(const RadarTarget& n) {
    InsertAt(apTargetsKestrin, &KSNCount, kKSNMax, n, aPlayerDetection.bestTarget,
             [](WorldObject* o, int32_t at) { o->radarListIndex = at; });
    // Keeps the entry after the last one null. kKSNMax leaves room for it.
    if (KSNCount < kKSNEntries) apTargetsKestrin[KSNCount].object = nullptr;
}

void plyrdtct_CPGListInsert(const CPGContact& n) {
    InsertAt(aPlayerDetection.cpg, &CPGCount, kCPGMax, n, aPlayerDetection.bestTarget,
             [](WorldObject* o, int32_t at) { o->contactListIndex = at; });
}

// The entries are copied out first because insertion writes to the same array. Setting KSNCount to
// 0 lets each one find its place again under the current bestTarget and its latest wpn, and
// insertion renumbers the objects.
void plyrdtct_KSNListResort() {
    const int32_t n = KSNCount;
    static RadarTarget old[kKSNEntries];
    for (int32_t i = 0; i < n; ++i) old[i] = apTargetsKestrin[i];
    KSNCount = 0;
    for (int32_t i = 0; i < n; ++i) apTargetsKestrin[i].object = nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (old[i].object) plyrdtct_KSNListInsert(old[i]);
}

void plyrdtct_CPGListResort() {
    PlayerDetection& s = aPlayerDetection;
    const int32_t n = CPGCount;
    CPGContact old[kCPGEntries];
    for (int32_t i = 0; i < n; ++i) old[i] = s.cpg[i];
    CPGCount = 0;
    for (int32_t i = 0; i < n; ++i) s.cpg[i].object = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (!old[i].object) continue;
        // While the TADS view is up, bearings count from the sight's azimuth, as in InSightField.
        // This only affects the order in realistic mode, where the key includes the bearing.
        const Angle b = View.view == kTadsView ? old[i].bearing - s.sight.heading : old[i].bearing;
        old[i].sortKey = CPGSortKey(&s, old[i].dist, b);
        plyrdtct_CPGListInsert(old[i]);
    }
}

// Entry point for sightings by the player's radar (source 0) and by others (any other source). A
// known contact is updated in place and keeps its rank; a new one is ranked by the distance of
// this report, or ignored if the list is full.
void plyrdtct_RadarReport(WorldObject* o, int32_t distance, Angle bearing, int32_t wpn, int32_t source,
                          int32_t lineOfSight) {
    PlayerDetection& s = aPlayerDetection;
    if (!s.fcrFitted || !o) return;
    auto fill = [&](RadarTarget& t) {
        t.source = source;
        t.lineOfSight = lineOfSight;
        t.dist = distance;
        t.bearing = bearing;
        t.wpn = static_cast<uint8_t>(wpn);
        t.position = o->position;
        t.marker = kMarkerSeen;
    };
    if (ListedInKSN(o)) {
        RadarTarget& t = apTargetsKestrin[o->radarListIndex];
        // Read before fill overwrites the source. A contact passed on by someone else is counted
        // as spotted only once the player's own radar sees it.
        const bool reported = t.source != 0;
        fill(t);
        if (reported && source == 0) CountSpotted(o);
        return;
    }
    if (KSNCount >= kKSNMax) return;
    RadarTarget t{};
    fill(t);
    t.object = o;
    t.alg = o->side;
    t.thr = Threatens(o) ? 1 : 0;
    t.tper = (IsEnemy(o->side) && Object_GetTarget(o, 1, -1)) ? RangeQuotient(o, distance) : 0;
    t.sortKey = distance;
    plyrdtct_KSNListInsert(t);
    if (source == 0) CountSpotted(o);
}

// Closes the gaps in the three lists and drops entries that have expired or whose object was
// freed. Given A, an expired B and C, A stays at 0 and C moves to 1, with its object's index
// rewritten to match. kept never exceeds i, so entries move only towards the front.
void plyrdtct_CompactLists() {
    PlayerDetection& s = aPlayerDetection;
    auto gone = [](const WorldObject* o) { return !o || o->kind == KIND_FREE; };
    int32_t kept = 0;
    for (int32_t i = 0; i < kKSNEntries; ++i) {
        RadarTarget& t = apTargetsKestrin[i];
        if (!t.object) continue;
        // Radar contacts stay until the marker falls below kMarkerLost, whereas CPG contacts go at
        // 0 or less and RWR entries below 0.
        if (gone(t.object) || t.marker < kMarkerLost) {
            // A freed object is not written to; one that still exists loses its index, so it can
            // be inserted as new later.
            if (!gone(t.object)) t.object->radarListIndex = -1;
            t.object = nullptr;
            continue;
        }
        if (i != kept) {
            apTargetsKestrin[kept] = t;
            t.object = nullptr;
            t.marker = kMarkerLost;
        }
        apTargetsKestrin[kept].object->radarListIndex = kept;
        ++kept;
    }
    KSNCount = kept;
    if (kept < kKSNEntries) apTargetsKestrin[kept].object = nullptr;

    kept = 0;
    for (int32_t i = 0; i < kCPGEntries; ++i) {
        CPGContact& c = s.cpg[i];
        if (!c.object) continue;
        if (gone(c.object) || c.marker <= 0) {
            if (!gone(c.object)) c.object->contactListIndex = -1;
            c.object = nullptr;
            continue;
        }
        if (i != kept) {
            s.cpg[kept] = c;
            c.object = nullptr;
            c.marker = kMarkerLost;
        }
        s.cpg[kept].object->contactListIndex = kept;
        ++kept;
    }
    CPGCount = kept;
    for (int32_t i = kept; i < kCPGEntries; ++i) s.cpg[i].object = nullptr;

    // The count is held to the array size before the walk. Emptied slots also get threatCode -1,
    // the value plyrdtct_Init uses for an unused entry.
    const int32_t walk = RwrCount < kRwrEntries ? RwrCount : kRwrEntries;
    kept = 0;
    for (int32_t i = 0; i < walk; ++i) {
        RwrEmitter& e = s.rwr[i];
        if (gone(e.object) || e.marker < 0) {
            if (!gone(e.object)) e.object->trackListIndex = -1;
            e.object = nullptr;
            e.threatCode = -1;
            continue;
        }
        if (i != kept) {
            s.rwr[kept] = e;
            e.object = nullptr;
            e.threatCode = -1;
        }
        s.rwr[kept].object->trackListIndex = kept;
        ++kept;
    }
    RwrCount = kept;
    if (kept < kRwrEntries) {
        s.rwr[kept].object = nullptr;
        s.rwr[kept].threatCode = -1;
    }
}

// ---------------------------------------------------------------- selections

int32_t plyrdtct_TsdRange(const PlayerDetection* s) {
    const PlayerCockpit* c = CockpitOf(s);
    // Scale 2, for example, gives 1280000. Without a cockpit or with a scale out of range, the
    // radar's own range is used.
    if (c && c->tsdRange >= 0 && c->tsdRange <= 4) return kTsdRanges[c->tsdRange];
    return s ? s->fcrRange : 0;
}

// Stores the target in the selection of the sensor in use too, because the next update rebuilds
// currentTarget from there. A null target clears both but leaves the fire zone selected.
void plyrdtct_TakeTarget(PlayerDetection* s, WorldObject* o) {
    if (!s) return;
    s->currentTarget = o;
    (s->sensorMode == 1 ? s->radarSelected : s->tadsSelected) = o;
    if (!o) return;
    // Leaves the fire zone; in radar mode the next update would otherwise take listTarget instead
    // of the target just given.
    if (PlayerCockpit* c = CockpitOf(s)) c->pfzSelection = -1;
    s->listsChanged = 1;
}

void plyrdtct_TadsSelectRefresh(PlayerDetection* s) {
    // A selected contact is kept while it is listed and alive, even outside the sight's field.
    // Only a replacement has to be inside it, and the list order makes the first match the best
    // one.
    if (ListedInCPG(s, s->tadsSelected) && Alive(s->tadsSelected)) return;
    s->tadsSelected = nullptr;
    for (int32_t i = 0; i < CPGCount; ++i) {
        const CPGContact& c = s->cpg[i];
        if (Alive(c.object) && IsEnemy(c.alg) && c.marker > 0 && InSightField(s, c.bearing)) {
            s->tadsSelected = c.object;
            return;
        }
    }
}

void plyrdtct_RadarSelectRefresh(PlayerDetection* s) {
    if (s->sensorMode != 1) {
        // While the sight is in use the radar selection follows it, so changing over to the radar
        // starts with the same target.
        if (s->fcrFitted) s->radarSelected = s->tadsSelected;
        return;
    }
    if (ListedInKSN(s->radarSelected) && Alive(s->radarSelected)) return;
    s->radarSelected = nullptr;
    const int32_t range = plyrdtct_TsdRange(s);
    for (int32_t i = 0; i < KSNCount; ++i) {
        const RadarTarget& t = apTargetsKestrin[i];
        if (Alive(t.object) && IsEnemy(t.alg) && DetectAbs(t.bearing) <= s->fcrHalfField && t.dist <= range) {
            s->radarSelected = t.object;
            return;
        }
    }
}

// These step a selection directly. Unlike CycleRequests they neither resort the lists nor set
// listsChanged.
void plyrdtct_TadsTargetPrev(PlayerDetection* s) { TadsCycle(s, true, -1); }
void plyrdtct_TadsTargetNext(PlayerDetection* s) { TadsCycle(s, true, 1); }
void plyrdtct_TadsOtherPrev(PlayerDetection* s) { TadsCycle(s, false, -1); }
void plyrdtct_TadsOtherNext(PlayerDetection* s) { TadsCycle(s, false, 1); }
void plyrdtct_RadarTargetPrev(PlayerDetection* s) { RadarCycle(s, true, -1); }
void plyrdtct_RadarTargetNext(PlayerDetection* s) { RadarCycle(s, true, 1); }
void plyrdtct_RadarOtherPrev(PlayerDetection* s) { RadarCycle(s, false, -1); }
void plyrdtct_RadarOtherNext(PlayerDetection* s) { RadarCycle(s, false, 1); }
void plyrdtct_ListTargetPrev(PlayerDetection* s) { ListCycle(s, -1); }
void plyrdtct_ListTargetNext(PlayerDetection* s) { ListCycle(s, 1); }

// ---------------------------------------------------------------- target list

void plyrdtct_TargetListRefresh(PlayerDetection* s) {
    PlayerCockpit* c = CockpitOf(s);
    const int32_t selection = c ? c->pfzSelection : -1;
    if (selection == -1)
        for (WorldObject*& r : TargetList) r = nullptr;
    bool cursorLost = s->listCursor < 0 || s->listCursor >= kTargetListEntries;
    s->listCount = 0;
    for (int32_t i = 0; i < kTargetListEntries; ++i) {
        WorldObject*& r = TargetList[i];
        if (r && !ListLive(r)) {
            r = nullptr;
            if (i == s->listCursor) cursorLost = true;
        }
        if (r) ++s->listCount;
    }
    // cursorLost also covers a cursor out of range and must be tested first, as it protects the
    // array access after it.
    if (cursorLost || !TargetList[s->listCursor]) {
        s->listCursor = -1;
        for (int32_t i = 0; i < kTargetListEntries; ++i)
            if (TargetList[i]) {
                s->listCursor = i;
                break;
            }
    }
    s->listTarget = s->listCursor >= 0 ? TargetList[s->listCursor] : nullptr;
    // The ad hoc zone ends with its last target, which hands targeting back to the radar
    // selection.
    if (c && selection == kFireZoneAdHoc && s->listCount == 0) c->pfzSelection = -1;
}

void plyrdtct_TargetListAdd(WorldObject* o) {
    PlayerDetection& s = aPlayerDetection;
    PlayerCockpit* c = CockpitOf(&s);
    if (!o) return;
    // Adding a target with no zone selected opens the ad hoc zone with an empty list. After that a
    // duplicate is ignored.
    if (c && c->pfzSelection == -1) {
        for (WorldObject*& r : TargetList) r = nullptr;
        s.listCount = 0;
        s.listCursor = -1;
        c->pfzSelection = kFireZoneAdHoc;
    }
    int32_t count = 0;
    for (WorldObject* r : TargetList) {
        if (r == o) return;
        if (r) ++count;
    }
    // Holds the list to 15: with 14 present one more is taken, with 15 it is refused.
    if (count > 14) return;
    for (WorldObject*& r : TargetList)
        if (!r) {
            r = o;
            break;
        }
    ++s.listCount;
    // The selected zone's stored list gets the target as well, so it is not lost when another zone
    // is chosen.
    if (c && c->pfzSelection >= 0 && c->pfzSelection < kFireZones)
        for (WorldObject*& r : c->fireZones[c->pfzSelection])
            if (!r) {
                r = o;
                break;
            }
}

// A non-null argument must point to kTargetListEntries pointers; null empties the list. Live
// targets keep their slot numbers, others become holes, and the cursor goes to the first live one.
void plyrdtct_TargetListSet(WorldObject* const* references) {
    PlayerDetection& s = aPlayerDetection;
    s.listCursor = -1;
    s.listCount = 0;
    for (int32_t i = 0; i < kTargetListEntries; ++i) {
        WorldObject* o = references ? references[i] : nullptr;
        TargetList[i] = ListLive(o) ? o : nullptr;
        if (!TargetList[i]) continue;
        ++s.listCount;
        if (s.listCursor < 0) s.listCursor = i;
    }
    s.listTarget = s.listCursor >= 0 ? TargetList[s.listCursor] : nullptr;
}

void plyrdtct_TargetListClear() {
    PlayerDetection& s = aPlayerDetection;
    s.listCursor = -1;
    s.listCount = 0;
    s.listTarget = nullptr;
    for (WorldObject*& r : TargetList) r = nullptr;
    PlayerCockpit* c = CockpitOf(&s);
    if (c && c->pfzSelection != -1) {
        // Uses the selection as the zone number, so it has to come before the selection is reset.
        EmptyFireZone(c, c->pfzSelection);
        c->pfzSelection = -1;
    }
}

// Sets radarMode; sensorMode is only read here. A real change throws away all radar contacts, the
// target list and every fire zone, since they were gathered in the old mode. Setting the same mode
// again does nothing.
void plyrdtct_SetSensorMode(int32_t mode) {
    PlayerDetection& s = aPlayerDetection;
    const uint8_t m = mode ? 1 : 0;
    if (m == s.radarMode) return;
    s.radarMode = m;
    // The objects' indexes are reset while the entries still name them; the loop after this one
    // removes those pointers.
    for (int32_t i = 0; i < KSNCount; ++i)
        if (WorldObject* o = apTargetsKestrin[i].object) o->radarListIndex = -1;
    for (RadarTarget& t : apTargetsKestrin) t.object = nullptr;
    KSNCount = 0;
    if (s.sensorMode == 1) {
        s.radarSelected = nullptr;
        s.currentTarget = nullptr;
    }
    s.sweepUp = 1;
    plyrdtct_TargetListClear();
    PlayerCockpit* c = CockpitOf(&s);
    for (int32_t z = 0; z < kFireZones; ++z) EmptyFireZone(c, z);
}

// ---------------------------------------------------------------- current target and weapon status

namespace {

// The fire solution of the current weapon against the target, as the sensor
// in use last measured it (a fire zone's target is measured afresh).
int32_t Solution(PlayerDetection* s, WorldObject* target) {
    if (!Alive(target)) return WSTAT_NO_TARGET;
    if (s->sensorMode == 1 && FireZoneSelection(s) != -1)
        return Object_CheckFireSolution(Owner(s), target, nullptr, nullptr, nullptr, nullptr);
    if (s->sensorMode == 1)
        return ListedInKSN(target) ? int32_t{apTargetsKestrin[target->radarListIndex].wpn} : int32_t{WSTAT_NO_TARGET};
    return ListedInCPG(s, target) ? int32_t{s->cpg[target->contactListIndex].wpn} : int32_t{WSTAT_NO_TARGET};
}

}  // namespace

// Also stores the result in the weapon control. The later checks override the fire solution, with
// master arm first, then an empty station, then a missing radar: an empty station with master arm
// off reports WSTAT_MASTER_ARM_OFF.
int32_t plyrdtct_WeaponStatus(PlayerDetection* s) {
    HeliWeaponControl* w = WeaponsOf(s);
    if (!w) return WSTAT_NO_TARGET;
    const WeaponStation* st = w->currentStation >= 0 && w->currentStation < 8 ? &w->stations[w->currentStation] : nullptr;
    const int32_t type = st ? st->weaponType : 0;
    int32_t status = Solution(s, s->currentTarget);
    if (!Gmst.MasterArm) status = WSTAT_MASTER_ARM_OFF;
    else if (st && st->primaryAmmo == 0 && st->mirrorAmmo == 0 && type != 5) status = WSTAT_EMPTY;  // rockets: the pod
    else if (type == 7 && !s->fcrFitted) status = WSTAT_NO_RADAR;
    w->status = static_cast<uint8_t>(status);
    return status;
}

void plyrdtct_WeaponChanged(PlayerDetection* s) {
    WorldObject* target = s ? s->currentTarget : nullptr;
    if (!s || !WeaponsOf(s)) return;
    // The list entry the status reads is measured afresh for the new weapon,
    // not at the target's next turn in the scan.
    if (target && !(s->sensorMode == 1 && FireZoneSelection(s) != -1)) {
        const int32_t wpn = Object_CheckFireSolution(Owner(s), target, nullptr, nullptr, nullptr, nullptr);
        if (s->sensorMode == 1 && ListedInKSN(target)) apTargetsKestrin[target->radarListIndex].wpn = static_cast<uint8_t>(wpn);
        else if (s->sensorMode == 0 && ListedInCPG(s, target)) s->cpg[target->contactListIndex].wpn = static_cast<uint8_t>(wpn);
    }
    plyrdtct_WeaponStatus(s);
}

// Chooses a replacement at once instead of waiting for the next update. Objects that are not
// selected anywhere are ignored, and so is a call after plyrdtct_Free.
void plyrdtct_TargetDestroyed(const WorldObject* o) {
    PlayerDetection* s = &aPlayerDetection;
    if (!o || s->link.slotIndex < 0 || !s->link.owner) return;
    if (o != s->currentTarget && o != s->tadsSelected && o != s->radarSelected && o != s->listTarget) return;
    plyrdtct_TargetListRefresh(s);
    plyrdtct_RadarSelectRefresh(s);
    plyrdtct_TadsSelectRefresh(s);
    plyrdtct_UpdateTargetAndStatus(s);
}

void plyrdtct_UpdateTargetAndStatus(PlayerDetection* s) {
    WorldObject* player = Owner(s);
    WorldObject* target = nullptr;
    if (s->sensorMode == 1 && FireZoneSelection(s) != -1) {
        // If the list's target has died, slot 0 is tried. That slot may be empty or dead too, so
        // it is tested again before use.
        if (!Alive(s->listTarget)) {
            s->listCursor = 0;
            s->listTarget = TargetList[0];
        }
        target = Alive(s->listTarget) ? s->listTarget : nullptr;
    } else if (s->sensorMode == 1) {
        target = s->radarSelected;
    } else {
        target = s->tadsSelected;
    }
    // Compared before the overwrite. plyrdtct_WeaponStatus below reads currentTarget, so it must
    // come after the assignment.
    const bool changed = target != s->currentTarget;
    s->currentTarget = target;

    HeliWeaponControl* w = WeaponsOf(s);
    const int32_t status = plyrdtct_WeaponStatus(s);
    const WeaponStation* st = w && w->currentStation >= 0 && w->currentStation < 8 ? &w->stations[w->currentStation] : nullptr;
    const int32_t type = st ? st->weaponType : 0;

    if (target) {
        // The sight follows the target while it is slaved. If it has been released, a new target
        // or a list change slaves it again.
        if (s->sightSlaved || s->listsChanged || changed) {
            s->sightSlaved = 1;
            const Angle b = AngleBearingTo(player->orientation, player->position, target->position);
            // The goal stops at the sight's limits: a target at 140 degrees leaves it waiting at
            // 110. SlewSight then moves the sight there at its own rate.
            s->sightGoal.heading = DetectClamp(b, -DetectDegrees(110), DetectDegrees(110));
            const Angle e = AngleElevationTo(player->orientation, player->position, target->position);
            s->sightGoal.pitch = DetectClamp(e, -DetectDegrees(30), DetectDegrees(60));
        }
    } else if (s->sightSlaved || changed) {
        s->sightSlaved = 0;
        s->sightGoal.heading = s->sightGoal.pitch = 0;
    }

    if (!w || !target || !WeaponSFXOn || !Gmst.MasterArm) {
        StopTone();
        return;
    }
    const bool hellfire = type == 6 || type == 7, stinger = type == 8;
    if (status == 0) {
        // Types 6 and 7 have a tone for status 0 only. Type 8 also has a second one for other
        // statuses, except 10 and 12, which are silent.
        if (hellfire) PlayTone(18, player);
        else if (stinger) PlayTone(27, player);
    } else if (status == 10 || status == 12) {
        StopTone();
    } else if (stinger) {
        PlayTone(28, player);
    } else {
        StopTone();
    }
}
