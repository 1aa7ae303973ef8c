/*
 * Finds what the player, the wingman, missiles, tracers and blasts touch among the objects of the
 * ring. ObjectCollisions runs the tests in a fixed order: the two bodies by their box corners,
 * then missiles and tracers by the path they covered since their previous position. A hit is
 * recorded on the objects through the hit-by and pending-hit calls and the missile's state; no
 * damage is worked out here. MarkObjectsInBlast is a separate entry that marks all objects near a
 * point rather than the first one found.
 */
#include "god/collide.h"

#include <cstdint>
#include <cstdlib>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/mislmcon.h"
#include "objects/missile.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"
#include "sound/sound.h"

namespace {

constexpr int kCollisionSound = 16;

// Differences of two 32-bit coordinates are passed in as 64-bit values, so they cannot wrap before
// the sign is dropped.
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Calls visit for each object of the ring, from its first slot, until visit
// returns true.
template <typename Visit>
void WalkRing(Visit visit) {
    // The step count ends the walk on a closed ring, and a next index out of range ends it early.
    // next is read after visit returns, so a visitor that lets the walk go on must not delete the
    // object.
    int32_t i = FirstRingSlot();
    for (int32_t step = 0; step < ObjectCount; ++step) {
        WorldObject* o = &ObjectList[i];
        if (visit(o)) return;
        i = o->next;
        if (i < 0 || i >= kObjectSlots) return;
    }
}

bool Active(const WorldObject* o) { return o->state == STATE_ACTIVE || o->state == STATE_ACTIVE_KIND; }

void CornerRange(const FixVector c[8], int32_t* high, int32_t* low) {
    *high = c[0].z;
    *low = c[0].z;
    for (int i = 1; i < 8; ++i) {
        if (c[i].z > *high) *high = c[i].z;
        if (c[i].z < *low) *low = c[i].z;
    }
}

// The body against every object of the given kinds; the first hit only.
void BodyCollisions(WorldObject* body, bool (*candidate)(uint8_t kind), bool withSound) {
    // The corners and their height range depend on the body alone, so they are worked out once for
    // the whole walk. The first hit in ring order wins, which need not be the nearest object.
    FixVector corners[8];
    ObjectBoxCorners(body, corners);
    int32_t high, low;
    CornerRange(corners, &high, &low);
    WalkRing([&](WorldObject* o) {
        if (o == body || !Active(o) || !candidate(o->kind)) return false;
        if (!BoxHitsObject(body, o, corners, high, low)) return false;
        Object_SetHitBy(body, o);
        Object_SetHitBy(o, body);
        if (withSound) SoundPlay(kCollisionSound, body, body->position.x, body->position.y, body->position.z);
        return true;
    });
}

bool PlayerBodyCandidate(uint8_t k) { return k == 2 || k == 3 || k == 4 || k == 5 || k == 6 || k == 8; }
// Differs from the player's list only by leaving out kind 2.
bool WingmanBodyCandidate(uint8_t k) { return k == 3 || k == 4 || k == 5 || k == 6 || k == 8; }

bool IsGroundKind(uint8_t k) { return k == KIND_IGOB || k == KIND_SGOB || k == KIND_MGOB; }

// A null shooter counts as not the player; a missile without guidance has one.
bool ShooterIsPlayer(const WorldObject* shooter) {
    return shooter && shooter->kind == KIND_PLAYER;
}

void MissileCollisions(MissileSlot* slot) {
    WorldObject* m = slot->object;
    MissileGuidance* g = slot->movement;
    // A missile already marked as hit is passed over, so it cannot strike a second object on a
    // later call.
    if (!m || m->state == STATE_HIT || m->state == STATE_ACTIVE_NEW) return;
    const FixVector p = m->position;
    WorldObject* shooter = g ? g->launcher : nullptr;
    int32_t r = Object_GetRadius(m);
    // Early in flight only the missile's own radius counts; once flightTime passes salvoInterval,
    // effect[1] widens its reach.
    if (g && g->weapon && g->flightTime > g->weapon->salvoInterval) r += g->weapon->effect[1];
    const int32_t ground = GetGroundHeight(p.x, p.y);
    // Ground kinds are tested only while the missile is at most 5120 above the terrain. With
    // ground at 1000, a height of 6120 still counts and 6121 does not.
    const bool low = static_cast<int64_t>(p.z) - 5120 <= ground;
    bool hit = false;
    WalkRing([&](WorldObject* o) {
        const uint8_t k = o->kind;
        // The launcher is left out, since the missile starts its flight close to it.
        if (o == shooter) return false;
        const bool air = k == 1 || k == 2 || k == 3 || k == 8 || k == 9;
        if (!air && !(IsGroundKind(k) && low)) return false;
        if (!SweptHitsObject(p, m->previousPosition, r, o)) return false;
        Object_SetHitBy(m, o);
        Object_SetHitBy(o, m);
        m->state = STATE_HIT;
        // States are not filtered in this walk, so a dormant object can be struck; the hit wakes
        // it.
        if (o->state == STATE_DORMANT) {
            o->state = STATE_ACTIVE;
            o->activationRadius = -1;
        }
        if (o->side == SIDE_ENEMY && ShooterIsPlayer(shooter)) GmstHoldFlag = 0;
        hit = true;
        return true;
    });
    // The terrain is looked at only after the walk and only on a miss, so DeleteObject never runs
    // while the ring is being followed.
    if (hit || p.z > ground) return;
    // A missile barely under the terrain is lifted by 128 and flies on if that clears it. With
    // ground at 1000, a height of 900 becomes 1028 and goes on, while 872 becomes 1000 and counts
    // as an impact. The impact point uses p, the position before the lift.
    m->position.z += 128;
    if (m->position.z > ground) return;
    m->position = GroundImpactPoint(m->previousPosition, p);
    DeleteObject(m);
}

// Works like the missile test with a fixed reach of 128 and without kind 9. The struck object gets
// the tracer record as its pending hit, and only a miss below the terrain ends the tracer here.
void TracerCollisions(TracerRecord* t) {
    const FixVector p = t->position;
    const int32_t ground = GetGroundHeight(p.x, p.y);
    const bool low = static_cast<int64_t>(p.z) - 5120 <= ground;
    bool hit = false;
    WalkRing([&](WorldObject* o) {
        const uint8_t k = o->kind;
        if (o == t->shooter) return false;
        const bool air = k == 1 || k == 2 || k == 3 || k == 8;
        if (!air && !(IsGroundKind(k) && low)) return false;
        if (!SweptHitsObject(p, t->previousPosition, 128, o)) return false;
        Object_SetPendingHit(o, t);
        if (o->side == SIDE_ENEMY && ShooterIsPlayer(t->shooter)) GmstHoldFlag = 0;
        hit = true;
        return true;
    });
    if (!hit && p.z < ground) EndTracer(t);
}

}  // namespace

// Turns the eight sign combinations of the half-extents into world space and adds the position.
// Corner 0 has all signs positive, and the z sign changes fastest.
void ObjectBoxCorners(const WorldObject* o, FixVector corners[8]) {
    const FixVector e = Object_GetExtents(o);
    const Angle h = o->orientation.heading >> 16, p = o->orientation.pitch >> 16, r = o->orientation.roll >> 16;
    const Fixed sh = FixSin(h), ch = FixCos(h);
    const Fixed sp = FixSin(p), cp = FixCos(p);
    const Fixed sr = FixSin(r), cr = FixCos(r);
    // Rows are world x, y, z and columns the object's sideways, forward and up axes. Forward is
    // (cos p sin h, cos p cos h, -sin p), so at a quarter turn of heading and no pitch a local (0,
    // 100, 0) ends at about (100, 0, 0).
    const Fixed m[3][3] = {
        {FixMul(cr, ch) - FixMul(FixMul(sr, sp), sh), FixMul(cp, sh), FixMul(sr, ch) + FixMul(FixMul(cr, sp), sh)},
        {-FixMul(cr, sh) - FixMul(FixMul(sr, sp), ch), FixMul(cp, ch),
         -FixMul(sr, sh) + FixMul(FixMul(cr, sp), ch)},
        {-FixMul(sr, cp), -sp, FixMul(cr, cp)},
    };
    int n = 0;
    for (int sx = 1; sx >= -1; sx -= 2)
        for (int sy = 1; sy >= -1; sy -= 2)
            for (int sz = 1; sz >= -1; sz -= 2) {
                const int32_t v[3] = {sx * e.x, sy * e.y, sz * e.z};
                int32_t out[3];
                const int32_t base[3] = {o->position.x, o->position.y, o->position.z};
                for (int i = 0; i < 3; ++i)
                    out[i] = base[i] + FixMul(m[i][0], v[0]) + FixMul(m[i][1], v[1]) + FixMul(m[i][2], v[2]);
                corners[n++] = FixVector{out[0], out[1], out[2]};
            }
}

// Cheap height and distance checks come first, then the test whether a corner of the body lies
// inside the other's box. That box is taken as upright: only its heading turns it, not its pitch
// or roll.
int BoxHitsObject(const WorldObject* body, const WorldObject* other, const FixVector corners[8], int32_t highZ,
                  int32_t lowZ) {
    if (Object_GetRadius(other) <= 0) return 0;
    const FixVector e = Object_GetExtents(other);
    const int64_t centre = static_cast<int64_t>(other->position.z) + Object_GetBoxCentreZ(other);
    const int64_t bottom = centre - e.z, top = centre + e.z;
    if (highZ <= bottom || lowZ >= top) return 0;
    const int64_t reach = static_cast<int64_t>(e.x > e.y ? e.x : e.y) + Object_GetRadius(body);
    if (Abs64(static_cast<int64_t>(body->position.x) - other->position.x) >= reach ||
        Abs64(static_cast<int64_t>(body->position.y) - other->position.y) >= reach)
        return 0;
    // The angle from the forward axis to the box's front corner; it decides which side face a
    // corner's direction passes through.
    const Angle a = AngleFromXY(e.x, e.y);
    for (int i = 0; i < 8; ++i) {
        const FixVector& c = corners[i];
        if (c.z <= bottom || c.z >= top) continue;
        const int32_t dx = c.x - other->position.x, dy = c.y - other->position.y;
        const int32_t d = VecLength(dx, dy, 0);
        // Taking off the heading gives the direction in the box's own frame, and unsigned wrap
        // keeps it within one turn.
        const Angle b = AngleFromXY(dx, dy) - other->orientation.heading;
        int32_t half;
        Angle faceAngle;
        // The limits and offsets are multiples of 0x3FFFFFC0, just under a quarter turn, and make
        // faceAngle the angle from the normal of the chosen face. The front face straddles zero,
        // so it takes both the first and the last branch.
        if (b < a) {
            half = e.y;
            faceAngle = b;
        } else if (b < 0x7FFFFF80u - a) {
            half = e.x;
            faceAngle = b - 0x3FFFFFC0u;
        } else if (b < a + 0x7FFFFF80u) {
            half = e.y;
            faceAngle = b - 0x7FFFFF80u;
        } else if (b < 0xFFFFFF00u - a) {
            half = e.x;
            faceAngle = b + 0x400000C0u;
        } else {
            half = e.y;
            faceAngle = b;
        }
        // FixDiv saturates on a zero cosine, so an edge-on face never divides
        // by zero.
        if (FixDiv(half, FixCos(faceAngle >> 16)) > d) return 1;
    }
    return 0;
}

// Works in the object's frame: s and e are the offsets at the previous and current positions, so
// the object's own movement counts and a fast shot cannot step over it between frames.
int SweptHitsObject(FixVector current, FixVector previous, int32_t extra, const WorldObject* o) {
    const int32_t radius = Object_GetRadius(o);
    if (radius <= 0) return 0;
    const int32_t cz = Object_GetBoxCentreZ(o);
    const int32_t half = Object_GetHalfHeight(o);
    const FixVector s{previous.x - o->previousPosition.x, previous.y - o->previousPosition.y,
                      previous.z - (o->previousPosition.z + cz)};
    const FixVector e{current.x - o->position.x, current.y - o->position.y, current.z - (o->position.z + cz)};
    const FixVector m{e.x - s.x, e.y - s.y, e.z - s.z};
    // If the start offset on one axis exceeds the reach plus the whole movement, contact is
    // impossible and the square roots are saved.
    if (Abs64(s.z) >= static_cast<int64_t>(extra) + half + Abs64(m.z)) return 0;
    if (Abs64(s.x) >= static_cast<int64_t>(extra) + radius + Abs64(m.x)) return 0;
    if (Abs64(s.y) >= static_cast<int64_t>(extra) + radius + Abs64(m.y)) return 0;
    const FixVector n = VecNormalize(m);
    const int64_t along = static_cast<int64_t>(FixMul(n.x, s.x)) + FixMul(n.y, s.y) + FixMul(n.z, s.z);
    // A positive projection means that the shot is already moving away from the object's centre.
    if (along > 0) return 0;
    // The cross product with the unit direction has the length of the distance from the centre to
    // the path. For s = (300, -1000, 0) and m = (0, 2000, 0) it is 300, a hit when extra is 128
    // and radius 200.
    const int32_t cx = FixMul(n.y, s.z) - FixMul(n.z, s.y);
    const int32_t cy = FixMul(n.z, s.x) - FixMul(n.x, s.z);
    const int32_t cw = FixMul(n.x, s.y) - FixMul(n.y, s.x);
    const int64_t dist = VecLength(cx, cy, cw);
    return (dist <= static_cast<int64_t>(extra) + radius || dist <= static_cast<int64_t>(extra) + half) ? 1 : 0;
}

FixVector GroundImpactPoint(FixVector start, FixVector end) {
    FixVector r;
    const int64_t h0 = static_cast<int64_t>(start.z) - GetGroundHeight(start.x, start.y);
    const int64_t h1 = static_cast<int64_t>(GetGroundHeight(end.x, end.y)) - end.z;
    // A start on or under the terrain is itself the impact, and an end not below it is taken as it
    // is. Otherwise the point divides the path by the two heights: 300 above and 100 below give t
    // = 0.75.
    if (h0 <= 0) {
        r = start;
    } else if (h1 <= 0 || h0 + h1 == 0) {
        r = end;
    } else {
        const Fixed t = FixDivWide(h0 * 65536, h0 + h1);
        r = FixVector{start.x + FixMul(t, end.x - start.x), start.y + FixMul(t, end.y - start.y),
                      start.z + FixMul(t, end.z - start.z)};
    }
    // The division treats the terrain as even between the ends, so the height is taken again at
    // the point found.
    r.z = GetGroundHeight(r.x, r.y);
    return r;
}

void ObjectCollisions() {
    // Slots 0 and 1 are tested only if they hold the player and the wingman, which the kind
    // confirms.
    WorldObject* player = &ObjectList[0];
    if (player->kind == KIND_PLAYER) BodyCollisions(player, PlayerBodyCandidate, true);
    WorldObject* wingman = &ObjectList[1];
    if (wingman->kind == KIND_WINGMAN) BodyCollisions(wingman, WingmanBodyCandidate, false);
    for (MissileSlot& s : MissileSlots)
        if (s.slotIndex != -1) MissileCollisions(&s);
    for (TracerRecord& t : Tracers)
        if (t.weaponType) TracerCollisions(&t);
}

void MarkObjectsInBlast(int32_t x, int32_t y, int32_t z, int32_t r) {
    if (r < 1280) return;
    const int32_t ground = GetGroundHeight(x, y);
    // Ground kinds take part only if the blast's lower edge comes within 2560 of the terrain: with
    // ground at 0 and r = 2000, up to z = 4560.
    const bool groundBlast = static_cast<int64_t>(z) - r - 2560 <= ground;
    WalkRing([&](WorldObject* o) {
        if (!Active(o)) return false;
        const uint8_t k = o->kind;
        const bool air = k == 1 || k == 2 || k == 3 || k == 8;
        if (!air && !(IsGroundKind(k) && groundBlast)) return false;
        const int32_t radius = Object_GetRadius(o);
        if (radius <= 0) return false;
        const int64_t reach = static_cast<int64_t>(r) + radius;
        // The reach is compared on each axis by itself, so the blast area is a cube and not a
        // sphere.
        if (Abs64(static_cast<int64_t>(x) - o->position.x) < reach &&
            Abs64(static_cast<int64_t>(y) - o->position.y) < reach &&
            Abs64(static_cast<int64_t>(z) - o->position.z) < reach)
            Object_SetPendingHit(o, PendingHitMark());
        // Returning false keeps the walk going, so one blast can mark several objects.
        return false;
    });
}
