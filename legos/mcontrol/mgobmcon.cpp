// Ground vehicles: their route over the terrain, a leader to follow, patrols,
// friendly obstacles ahead, the class-0 slowdown and the resting attitude on
// the ground. Once per frame on the frame time.
#include "legos/mcontrol/mgobmcon.h"

#include "engine/rendpub.h"
#include "god/aiprog.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/objects.h"

GroundMovement aMovementControlGroundObjectMobile[kGroundMovementSlots];
// Shared by the whole pool: mgobmcon_Update starts a scan while this is below twice the time
// compression, and raises it with each one.
int32_t GroundObstacleScans = 0;

namespace {

constexpr Fixed kOne = 0x10000;
// Distances are world units of 1/128 m: 1280 is 10 m, and the two 6400s below are 50 m each.
constexpr int32_t kReach = 1280;
constexpr int32_t kPatrolStep = 6400;
constexpr int32_t kObstacleRange = 6400;
constexpr Angle kAngle90Deg = 0x3FFFFFC0;
constexpr Angle kAngle135 = 0x5FFFFFA0;
constexpr Angle kTenDegrees = 119304640;
constexpr Fixed kClassZeroFactor = 26214;  // 0.4

// An Angle is unsigned and wraps at the full circle, so its upper half stands for negative angles:
// 350 degrees comes back as 10.
Angle AbsAngle(Angle a) { return static_cast<int32_t>(a) < 0 ? 0u - a : a; }
bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }
Angle BearingTo(const WorldObject* o, FixVector p) { return AngleBearingTo(o->orientation, o->position, p); }

GroundMovement* MoveOf(const WorldObject* o) {
    if (!o || o->kind != KIND_MGOB) return nullptr;
    MobileSlot* s = MobileSlotOf(o);
    return s ? s->movement : nullptr;
}

// Without a type record all three limits are 0, which leaves the vehicle unable to drive or turn.
Fixed MaxSpeed(const GroundMovement* m) { return m->typeRecord ? m->typeRecord->maxSpeed : 0; }
Fixed Acceleration(const GroundMovement* m) { return m->typeRecord ? m->typeRecord->acceleration : 0; }
Angle TurnRate(const GroundMovement* m) { return m->typeRecord ? m->typeRecord->turretRate : 0; }

// The flag means "still to be counted": it is set when a route is taken on and cleared here, so
// repeated calls add a route once. It is cleared even when the group lies outside the counter
// table.
void CountRoute(GroundMovement* m, WorldObject* owner) {
    if (!m->routeCounted) return;
    const int32_t group = owner->group & 0xFF;
    if (group < kGroupCount) gControlBlock.counters.M[group] += 1;
    else MissionLog("Route of \"%.32s\" in group %d counted nowhere", owner->name, group);
    m->routeCounted = 0;
}

void VehicleUpdate(void* slot) { mgobmcon_Update(static_cast<GroundMovement*>(slot)); }

// Step 7: steering around a friendly object ahead.
void AvoidObstacles(GroundMovement* m, WorldObject* o, Angle* dh, int32_t leaderDistance) {
    // When the obstacle is gone its last position stays, and the vehicle goes on steering around
    // that point until it falls behind or out of range. From here on, t = -1 means that there is
    // nothing to avoid.
    if (Live(m->obstacle) && m->obstacle->kind != KIND_MISSILE) m->obstaclePosition = m->obstacle->position;
    else m->obstacle = nullptr;
    int32_t t = -1;
    if (m->obstaclePosition.x != -1) {
        t = VecDistance2D(o->position, m->obstaclePosition);
        m->obstacleBearing = BearingTo(o, m->obstaclePosition);
        if (AbsAngle(m->obstacleBearing) > kAngle90Deg || t > kObstacleRange) {
            m->obstacle = nullptr;
            m->obstaclePosition = VecSet(-1, -1, -1);
            t = -1;
        }
    }
    // The leader counts as an obstacle too: within 50 m when there is no other, or when it is
    // behind the vehicle and nearer than the other one.
    if (m->leader && m->leader != m->obstacle &&
        ((t == -1 && leaderDistance < kObstacleRange) ||
         (leaderDistance < t && AbsAngle(m->leaderBearing) > kAngle90Deg))) {
        m->obstaclePosition = m->leader->position;
        t = leaderDistance;
        m->obstacleBearing = m->leaderBearing;
    }
    if (t == -1) return;
    const int32_t w = kObstacleRange - t;
    if (w <= 0) return;
    // The share grows with closeness. At 1600 units w is 4800 and the share 0.75, which puts the
    // detour point 4800 units to the side and caps the speed factor at 0.25.
    const Fixed share = static_cast<Fixed>((static_cast<int64_t>(w) << 16) / kObstacleRange);
    // With the object abeam or behind, the vehicle drives straight on, and faster the closer the
    // object is.
    if (AbsAngle(m->obstacleBearing) >= kAngle90Deg) {
        if (share > m->speedFactor) m->speedFactor = share;
        *dh = 0;
        return;
    }
    const Angle h = o->orientation.heading;
    const int32_t a = FixMul(FixCos(h >> 16), w);
    const int32_t b = FixMul(FixSin(h >> 16), w);
    // Bearings in the upper half are to the left. The detour point then goes to the right, at a
    // right angle to the heading: with heading 0 it is x + w.
    const bool left = m->obstacleBearing > 0x7FFFFF7Fu;
    const FixVector p = left ? VecSet(o->position.x + a, o->position.y - b, o->position.z)
                             : VecSet(o->position.x - a, o->position.y + b, o->position.z);
    const Angle q = BearingTo(o, p);
    // The detour is taken when it turns further away from the obstacle than the present course
    // does. A course already past the detour bearing is kept.
    const bool accepted = left ? (q - *dh) < 0x7FFFFF80u : (q - *dh) > 0x7FFFFF80u;
    if (!accepted) return;
    *dh = q;
    m->destination = p;
    if (kOne - share < m->speedFactor) m->speedFactor = kOne - share;
}

}  // namespace

void mgobmcon_Init() {
    LegoClearPool(aMovementControlGroundObjectMobile);
    GroundObstacleScans = 0;
}

GroundMovement* mgobmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                                int32_t type, WorldObject* owner) {
    // The key comes before the route in the record. If the pool is full the route is read all the
    // same, so the record is left at the same place as after a successful create.
    const LegoKey key = LegoReadKey(record);
    GroundMovement* slot = LegoTakeSlot(aMovementControlGroundObjectMobile, owner, VehicleUpdate);
    if (!slot) {
        LegoReadRoute(record, kindTag);
        return nullptr;
    }
    mgobmcon_Load(form, slot, key, record, type, kindTag, recordNumber);
    return slot;
}

void mgobmcon_Load(const IffForm* form, GroundMovement* slot, LegoKey key, IffChunk* record, int32_t type,
                   const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "mgobmdat", key, kindTag, recordNumber);
    // The link was filled when the slot was taken, so it has to survive the clearing of the slot.
    const LegoLink link = slot->link;
    *slot = GroundMovement{};
    slot->link = link;
    // A type outside the table gives no record; the helpers above then return 0.
    slot->typeRecord = type >= 0 && type < kGroundObjectTypeCount ? &aTypeGroundObjectMobile[type] : nullptr;
    // Four reads in the order GroundMovementEntry writes them: velocity, kept vector, infrared,
    // radar.
    slot->velocity = iffReadVector(c);
    slot->keptVector = iffReadVector(c);
    slot->speedFactor = 0x8000;
    slot->infraredSignature = iffReadLong(c);
    slot->radarSignature = iffReadLong(c);
    LegoCloseEntry(&entry);
    const LegoRoute route = LegoReadRoute(record, kindTag);
    slot->skill = route.skill > 3 ? 3 : route.skill;
    slot->aiProgram = route.program;
    for (int i = 0; i < 16; ++i) slot->waypoints[i] = route.waypoints[i];
    slot->moveMode = 0;
    slot->destination = slot->waypoints[0];
    // The index counts from 1, so 1 stands for waypoints[0].
    slot->waypointIndex = 1;
    slot->obstaclePosition = VecSet(-1, -1, -1);
    // A random start lets vehicles loaded together reach their first obstacle scan at different
    // times.
    slot->scanTimer = DebugRandom(0, __FILE__, __LINE__) * 24;
    slot->routeCounted = slot->waypoints[0].x != -1;
}

void mgobmcon_Free(GroundMovement* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    // mgobmcon_Update returns at once when the owner is null, so a freed slot no longer moves
    // anything.
    slot->link.owner = nullptr;
}

// A null leader ends the following. A follower whose leader has finished its route is finished
// too, and its own route is counted now, because the route step in mgobmcon_Update no longer runs
// for it.
void mgobmcon_SetLeader(WorldObject* o, WorldObject* leader) {
    GroundMovement* m = MoveOf(o);
    if (!m) return;
    m->leader = leader;
    if (leader && leader->atFinalWaypoint) {
        o->atFinalWaypoint = 1;
        CountRoute(m, o);
    }
    if (const GroundMovement* lm = MoveOf(leader)) m->waypointIndex = lm->waypointIndex;
}

void mgobmcon_SetAimHold(WorldObject* o, int32_t value) {
    if (GroundMovement* m = MoveOf(o)) m->aimHold = value;
}

// Tells whether the obstacle stands within 10 degrees of the line to the other object, using the
// bearing last stored by AvoidObstacles.
int32_t mgobmcon_FireBlocked(const WorldObject* o, const WorldObject* other) {
    const GroundMovement* m = MoveOf(o);
    if (!m || !Live(m->obstacle) || !other) return 0;
    return AbsAngle(BearingTo(o, other->position) - m->obstacleBearing) <= 119304639u ? 1 : 0;
}

// Copies the leader's waypoints shifted by the offset, which keeps the formation. Entries with x
// of 0 or less are end marks or empty, so they are not shifted and the follower's own entry stays.
void mgobmcon_FollowRoute(GroundMovement* m, FixVector offset) {
    const GroundMovement* lm = MoveOf(m->leader);
    if (!lm) return;
    for (int i = 0; i < 16; ++i)
        if (lm->waypoints[i].x > 0) m->waypoints[i] = VecAdd(lm->waypoints[i], offset);
    m->waypointIndex = lm->waypointIndex;
}

WorldObject* mgobmcon_FindObstacle(GroundMovement* m, int32_t radius) {
    WorldObject* o = m->link.owner;
    int32_t a = radius;
    WorldObject* candidate = nullptr;
    WorldObject* player = &ObjectList[0];
    // A player on the same side and under 15 m (1920 units) high comes first: ahead and in range,
    // it ends the search. Behind, it becomes a candidate and shrinks the radius, so another object
    // must be nearer to replace it.
    if (player->kind == KIND_PLAYER && player->side == o->side && helimcon_GetHeight(player) < 1920) {
        const int32_t e = VecDistance2D(o->position, player->position);
        if (e < a) {
            if (AbsAngle(BearingTo(o, player->position)) < kAngle90Deg) return player;
            candidate = player;
            a = e;
        }
    }
    if (Live(m->obstacle) && VecDistance2D(o->position, m->obstacle->position) < a &&
        AbsAngle(m->obstacleBearing) < kAngle90Deg)
        candidate = m->obstacle;
    for (const DamageSlot& d : aDamage) {
        // A freed slot keeps no owner; it is passed over, not the end.
        if (d.link.slotIndex == -1 || !d.link.owner) continue;
        WorldObject* other = d.link.owner;
        if (other == o || other == m->obstacle) continue;
        if (other->side != o->side && other->side != SIDE_NEUTRAL) continue;
        if (other->kind != KIND_IGOB && other->kind != KIND_SGOB && other->kind != KIND_MGOB) continue;
        const int32_t dx = other->position.x - o->position.x;
        const int32_t dy = other->position.y - o->position.y;
        if (dx <= -a || dx >= a || dy <= -a || dy >= a) continue;
        const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        // Larger side plus half the smaller, which avoids a square root: 3000 by 4000 gives 5500
        // where the true length is 5000. The estimate does not fall below the true length.
        const int32_t estimate = ax + ay - (ax < ay ? ax : ay) / 2;
        if (estimate >= a) continue;
        if (AbsAngle(AngleFromXY(dx, dy) - o->orientation.heading) > kAngle90Deg) continue;
        candidate = other;
        a = estimate;
    }
    return candidate;
}

// The steps build on each other: route, AI program, patrol and leader set the destination and
// speed factor, avoidance may override both, the aim hold overrides avoidance, and then come turn,
// speed, position and scan. The speed factor starts anew at 0.6 each frame.
void mgobmcon_Update(GroundMovement* m) {
    WorldObject* o = m ? m->link.owner : nullptr;
    if (!o) return;
    o->previousPosition = o->position;
    m->speedFactor = 0x9999;
    Angle dh = 0;

    // Route.
    if (o->atFinalWaypoint == 0 && m->destination.x != -1) {
        const int32_t i = m->waypointIndex >= 1 && m->waypointIndex <= 16 ? m->waypointIndex - 1 : 15;
        m->destination = m->waypoints[i];
        const int32_t d = VecDistance2D(o->position, m->destination);
        // The second test is the distance covered in this frame at top speed, so that a long frame
        // cannot carry a fast vehicle past the waypoint unnoticed.
        if (d < kReach || d < (FixMul(MaxSpeed(m), FrameTime) >> 16)) {
            m->waypointIndex += 1;
            // The end of the table ends the route like a waypoint with x = -1.
            const FixVector next = i + 1 < 16 ? m->waypoints[i + 1] : VecSet(-1, -1, -1);
            if (next.x == -1) {
                o->atFinalWaypoint = 1;
                CountRoute(m, o);
            } else {
                m->destination = next;
            }
        }
    }

    // A program that faults is dropped, so it does not run again next frame.
    if (RunAIProgram(m->aiProgram, o) == kAIProgramFault) m->aiProgram = kNoAIProgram;

    if (m->moveMode == 2) {
        switch (m->patrolLeg & 3) {
            case 0: m->destination.x += kPatrolStep; break;
            case 1: m->destination.y += kPatrolStep; break;
            case 2: m->destination.x -= kPatrolStep; break;
            default: m->destination.y -= kPatrolStep; break;
        }
    }

    int32_t leaderDistance = 0x7FFFFFFF;
    if (Live(m->leader)) {
        leaderDistance = VecDistance2D(o->position, m->leader->position);
        m->leaderBearing = BearingTo(o, m->leader->position);
        const Fixed max = MaxSpeed(m);
        // The follower matches the leader's speed as a share of its own top speed. The limits of
        // 1280 are raw 16.16, about 0.02 units per second, and keep a near-zero divisor out.
        m->speedFactor = (max >= -1280 && max <= 1280) ? 0 : FixDiv(Object_GetVelocity(m->leader).y, max);
        if (leaderDistance > 12800 && m->leaderBearing < kAngle90Deg) {
            m->speedFactor += 6553;
            if (m->speedFactor > kOne) m->speedFactor = kOne;
        }
        // A follower without a route takes over the leader's, and the flag is set so that the end
        // of this route is counted.
        if (m->waypoints[0].x <= 0) {
            mgobmcon_FollowRoute(m, VecSub(m->destination, m->leader->position));
            if (m->waypoints[0].x != -1) m->routeCounted = 1;
        }
    } else {
        m->leader = nullptr;
    }

    if (m->moveMode == 0 || m->moveMode == 2) {
        if (m->destination.x <= 0) {
            dh = 0;
            m->speedFactor = 0;
        } else {
            dh = BearingTo(o, m->destination);
            // A patrol goes on to its next side once the destination has dropped more than 135
            // degrees off the nose.
            if (m->moveMode == 2 && AbsAngle(dh) > kAngle135) m->patrolLeg = (m->patrolLeg + 1) & 3;
        }
    }

    if (m->velocity.y > 0) AvoidObstacles(m, o, &dh, leaderDistance);

    // This comes after avoidance, so a vehicle that holds its aim neither moves off nor turns for
    // an obstacle.
    if (m->aimHold) {
        m->speedFactor = 0;
        dh = 0;
    }

    // Turn, at most the hull's rate.
    const Angle limit = static_cast<Angle>(FixMul(static_cast<Fixed>(TurnRate(m)), FrameTime));
    Angle turn = dh;
    if (static_cast<int32_t>(dh) > static_cast<int32_t>(limit)) turn = limit;
    else if (static_cast<int32_t>(dh) < -static_cast<int32_t>(limit)) turn = 0u - limit;
    o->orientation.heading += turn;

    // Modes 1 and 3 stop here, without a new speed, position or scan.
    if (m->moveMode != 0 && m->moveMode != 2) return;

    // Speed.
    const int32_t d = VecDistance2D(o->position, m->destination);
    const Angle adh = AbsAngle(dh);
    // Speed is scaled by course error, distance and speed factor. At 45 degrees off, 2048 units
    // away and a factor of 0.6, that is 0.5 * 0.5 * 0.6 = 0.15 of top speed.
    const Fixed u = adh <= kAngle90Deg ? kOne - static_cast<Fixed>((static_cast<int64_t>(adh) << 16) / kAngle90Deg) : 0;
    const Fixed f = d >= 4096 ? kOne : d * 16;
    int64_t v = (static_cast<int64_t>(FixMul(u, f)) * m->speedFactor) >> 16;
    if (v < 0) v = 0;
    if (v > kOne) v = kOne;
    const Fixed want = FixMul(MaxSpeed(m), static_cast<Fixed>(v));
    m->velocity.x = m->velocity.z = 0;
    Fixed s = m->velocity.y;
    const Fixed acc = FixMul(FrameTime, Acceleration(m));
    // Braking is four times as strong as acceleration, and the vehicle speeds up only within 10
    // degrees of its course. Both stop at the wanted speed instead of passing it.
    if (s > want) {
        s -= 4 * acc;
        if (s < want) s = want;
    } else if (s < want && adh < kTenDegrees) {
        s += acc;
        if (s > want) s = want;
    }
    // The reduced value is stored, so the next frame starts from it.
    if ((RendPub_GetTerrainClass(o->position.x, o->position.y) & 3) == 0) s = FixMul(s, kClassZeroFactor);
    m->velocity.y = s;

    if (s > 0) {
        const FixVector step = VecRotateXY2(VecSet(0, FixMul(s, FrameTime), 0), o->orientation.heading);
        o->position.x += step.x >> 16;
        o->position.y += step.y >> 16;
        o->position.z = GetGroundHeight(o->position.x, o->position.y) + Object_GetOriginHeight(o);
        FixAngles attitude{};
        GroundAttitude(o->position.x, o->position.y, o->orientation.heading, &attitude);
        o->orientation.pitch = attitude.pitch;
        o->orientation.roll = attitude.roll;
    }

    // Obstacle scan, spread over time and over the frame.
    m->scanTimer += FrameTime;
    Fixed interval = 0x3C0000;  // 60 s
    // The interval is the time needed to drive 3200 units, kept between 6 and 60 s: at 320 units
    // per second it is 10 s. Below about 53 units per second it stays at 60 s, which also keeps a
    // zero speed out of the division.
    if (s > 3495252) interval = FixDiv(3200 << 16, s);
    if (interval < 0x60000) interval = 0x60000;
    const int32_t n = TimeCompression > 0 ? TimeCompression : 1;
    // When the shared count is used up the timer keeps running, so the vehicle tries again next
    // frame.
    if (m->scanTimer > interval && o->state != STATE_DEAD && GroundObstacleScans < 2 * n) {
        m->obstacle = mgobmcon_FindObstacle(m, kObstacleRange);
        ++GroundObstacleScans;
        m->scanTimer = DebugRandom(0, __FILE__, __LINE__);
    }
}
