/*
 * Exercises collision handling in a small world: box corners, blast marking, missile and tracer
 * paths, body contact and the ground impact point. Most tests place objects at chosen coordinates,
 * run one pass of ObjectCollisions or MarkObjectsInBlast, then read the hit marks, states or
 * positions left on the objects. Missiles and tracers are tested along the segment from
 * previousPosition to position, so both ends must be set before the pass. Many cases come in pairs
 * one unit apart, to pin down which side of a limit counts as a hit.
 */
#include <gtest/gtest.h>

#include "god/collide.h"
#include "god/objacc.h"
#include "tests/unit/god/world_fixture.h"

namespace {

using Collisions = World;

// Angles use the full 32-bit range for one turn, so a quarter of it is 90 degrees.
constexpr Angle k90 = 0x40000000u;

TEST_F(Collisions, BoxCornersFollowTheHeading) {
    WorldObject* o = Place(KIND_HELI, NewHeli(300, {200, 400, 100}, 50), At(10000, 20000, 3000));
    FixVector c[8];
    ObjectBoxCorners(o, c);
    // The extents are half sizes around the position: corner 0 is 10000 + 200, 20000 + 400, 3000 +
    // 100. The last NewHeli argument, 50, does not shift the corners.
    EXPECT_EQ(c[0].x, 10200);
    EXPECT_EQ(c[0].y, 20400);
    EXPECT_EQ(c[0].z, 3100);
    EXPECT_EQ(c[1].z, 2900);
    EXPECT_EQ(c[2].y, 19600);
    EXPECT_EQ(c[7].x, 9800);
    // Turned to +x, the nose (body +y) points along world +x and the right
    // side (body +x) along world -y.
    o->orientation.heading = k90;
    // Corner 0 had body offsets 200 and 400; after the turn they give x = 10000 + 400 and y =
    // 20000 - 200.
    ObjectBoxCorners(o, c);
    // Products of the sine table's values keep 16.16 precision.
    EXPECT_NEAR(c[0].x, 10400, 1);
    EXPECT_NEAR(c[0].y, 19800, 1);
    EXPECT_EQ(c[0].z, 3100);
}

TEST_F(Collisions, BlastRadiusBelow1280MarksNothing) {
    WorldObject* heli = Place(KIND_HELI, NewHeli(300, {200, 400, 100}, 50), At(100000, 100000, 20000));
    // The blast sits on the object itself, so only the radius limit can prevent a mark. The
    // smaller radius must go first, since a mark left by 1280 would spoil the null check.
    MarkObjectsInBlast(100000, 100000, 20000, 1279);
    EXPECT_EQ(Object_GetPendingHit(heli), nullptr);
    MarkObjectsInBlast(100000, 100000, 20000, 1280);
    EXPECT_EQ(Object_GetPendingHit(heli), PendingHitMark());
}

TEST_F(Collisions, BlastReachIsRadiusPlusObjectRadiusOnEachAxis) {
    // The reach is 1280 + 300 = 1580 and must not be met exactly: 1579 marks, 1580 does not. The
    // last case is about 2598 away in a straight line, yet 1500 on each axis is below 1580.
    struct Case {
        int32_t dx, dy, dz;
        bool marked;
    } cases[] = {
        {1579, 0, 0, true}, {1580, 0, 0, false}, {0, -1579, 0, true}, {0, 0, 1580, false},
        {1500, 1500, 1500, true},  // per axis, not a sphere
    };
    for (const Case& c : cases) {
        // The fixture is set up again by hand so that a case does not see the objects and marks of
        // the one before.
        SetUp();
        WorldObject* heli = Place(KIND_HELI, NewHeli(300, {200, 400, 100}, 50), At(100000, 100000, 20000));
        MarkObjectsInBlast(100000 + c.dx, 100000 + c.dy, 20000 + c.dz, 1280);
        EXPECT_EQ(Object_GetPendingHit(heli) != nullptr, c.marked) << c.dx << " " << c.dy << " " << c.dz;
    }
}

TEST_F(Collisions, GroundObjectsOnlyInAGroundBlast) {
    // Flat ground at 0: a blast is a ground blast while z - r - 2560 <= 0.
    struct Case {
        int32_t z;
        bool marked;
    } cases[] = {{3840, true}, {3841, false}};
    // With radius 1280, z = 3840 gives exactly 0 and z = 3841 gives 1. Both heights lie within the
    // reach of 1280 + 3000, and the helicopter, marked both times, shows that distance is not what
    // spares the ground object.
    for (const Case& c : cases) {
        SetUp();
        WorldObject* igob = Place(KIND_IGOB, NewIgob(3000, {400, 400, 300}, 0), At(5000, 5000, 0));
        WorldObject* heli = Place(KIND_HELI, NewHeli(3000, {200, 400, 100}, 50), At(5000, 5000, 0));
        MarkObjectsInBlast(5000, 5000, c.z, 1280);
        EXPECT_EQ(Object_GetPendingHit(igob) != nullptr, c.marked) << c.z;
        EXPECT_NE(Object_GetPendingHit(heli), nullptr);
    }
}

TEST_F(Collisions, BlastSkipsDormantObjectsAndThoseWithoutRadius) {
    Tail dormant;
    dormant.radius = 50000;
    HeliSlot* ds = NewHeli();
    Queue(KIND_HELI, &ds->head, At(1000, 1000, 1000), dormant);
    // This object sits at the blast centre, so its zero radius is the only reason it stays
    // unmarked.
    WorldObject* flat = Place(KIND_HELI, NewHeli(0, {200, 400, 100}, 50), At(1000, 1000, 1000));
    UpdateObjectManager();
    MarkObjectsInBlast(1000, 1000, 1000, 5000);
    EXPECT_EQ(Object_GetPendingHit(ds->object), nullptr);
    EXPECT_EQ(Object_GetPendingHit(flat), nullptr);
}

class MissileCollisions : public World {
protected:
    // A missile in the first missile slot, flying from prev to pos.
    WorldObject* Missile(FixVector prev, FixVector pos, WorldObject* launcher) {
        MissileSlot* s = NewMissileSlot(40);
        WorldObject* m = Place(KIND_MISSILE, s, At(pos.x, pos.y, pos.z));
        // Set after Place so that the swept path starts at the chosen point.
        m->previousPosition = prev;
        s->movement->launcher = launcher;
        s->movement->weapon = &aTypeWeapon[6];
        // The slot is copied once Place has run. Both copies point to the same movement record, so
        // a test can still change it through MissileSlots[0]. A second call replaces the first
        // missile in this slot.
        MissileSlots[0] = *s;
        MissileSlots[0].slotIndex = 0;
        return m;
    }
};

TEST_F(MissileCollisions, MissileUnderTheGroundIsLiftedOrGrounded) {
    // A missile at or below ground is raised by 128 and lives if that brings it above 0: -100
    // becomes 28. At -128 the result is exactly 0, which still counts as grounded, so it is
    // deleted at height 0. A missile at 1 is left alone.
    struct Case {
        int32_t z;
        int32_t afterZ;
        bool deleted;
    } cases[] = {{-100, 28, false}, {-200, 0, true}, {-128, 0, true}, {0, 128, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SetUp();
        // A nonzero clock keeps a deletion stamped with the current time distinct from a zero
        // field.
        GameTime = 3 * kOne;
        WorldObject* m = Missile({40000, 40000, 1000}, {40500, 40000, c.z}, nullptr);
        ObjectCollisions();
        EXPECT_EQ(m->position.z, c.afterZ) << c.z;
        EXPECT_EQ(m->deletionTime == 3 * kOne, c.deleted) << c.z;
        // For z = -200 the path falls 1200 over 500 units of x and crosses 0 after 1000 of them,
        // near x = 40416. The check only asks for a point strictly between the two ends.
        if (c.deleted && c.z < 0) {
            // Put where the path met the ground.
            EXPECT_GT(m->position.x, 40000);
            EXPECT_LT(m->position.x, 40500);
        }
    }
}

TEST_F(MissileCollisions, HitMarksBothSidesWakesTheTargetAndClearsTheHoldFlag) {
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(), At(0, 0, 5000));
    Tail t;
    t.radius = 90000;  // dormant
    HeliSlot* hs = NewHeli();
    Queue(KIND_HELI, &hs->head, At(50000, 50000, 5000), t);
    UpdateObjectManager();
    WorldObject* heli = hs->object;
    // Without this the later STATE_ACTIVE check could pass on a target that was never asleep.
    ASSERT_EQ(heli->state, STATE_DORMANT);
    WorldObject* m = Missile({49000, 50000, 5000}, {50100, 50000, 5000}, player);
    ObjectCollisions();
    EXPECT_EQ(Object_GetHitBy(heli), m);
    EXPECT_EQ(Object_GetHitBy(m), heli);
    EXPECT_EQ(m->state, STATE_HIT);
    EXPECT_EQ(heli->state, STATE_ACTIVE);
    EXPECT_EQ(heli->activationRadius, -1);
    EXPECT_EQ(GmstHoldFlag, 0);
}

TEST_F(MissileCollisions, TheShooterAndFriendsOfOtherShootersKeepTheHoldFlag) {
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(), At(50000, 50000, 5000));
    WorldObject* heli = Place(KIND_HELI, NewHeli(), At(50000, 50000, 5000));
    // Player and helicopter share one position on the path, so geometry cannot choose between
    // them; only the launcher pointer rules the helicopter out.
    WorldObject* m = Missile({49000, 50000, 5000}, {50100, 50000, 5000}, heli);
    ObjectCollisions();
    EXPECT_EQ(Object_GetHitBy(m), player) << "the launcher is no candidate";
    EXPECT_EQ(Object_GetHitBy(heli), nullptr);
    EXPECT_EQ(GmstHoldFlag, 1);
}

TEST_F(MissileCollisions, ProximityRadiusCountsOnceTheFlightCounterPassesTheInterval) {
    aTypeWeapon[6].effect[1] = 1000;
    aTypeWeapon[6].salvoInterval = 2 * kOne;
    for (Fixed flight : {2 * kOne, 2 * kOne + 1}) {
        SetUp();
        aTypeWeapon[6].effect[1] = 1000;
        aTypeWeapon[6].salvoInterval = 2 * kOne;
        WorldObject* heli = Place(KIND_HELI, NewHeli(300, {200, 400, 100}, 50), At(50000, 50000, 5000));
        // The path runs 1000 to the side of the helicopter, whose box reaches only 400 that way,
        // so a hit needs the extra 1000 from effect[1]. A flight time equal to the interval is not
        // enough; one unit more is.
        WorldObject* m = Missile({49000, 51000, 5000}, {51000, 51000, 5000}, nullptr);
        MissileSlots[0].movement->flightTime = flight;
        ObjectCollisions();
        EXPECT_EQ(Object_GetHitBy(heli) == m, flight > 2 * kOne) << flight;
    }
}

TEST_F(MissileCollisions, GroundObjectsAreCandidatesOnlyForALowMissile) {
    struct Case {
        int32_t z;
        bool hit;
    } cases[] = {{5120, true}, {5121, false}};
    for (const Case& c : cases) {
        SetUp();
        // The tower is tall enough that both paths cross it, leaving the 5120 height limit as the
        // only difference.
        WorldObject* tower = Place(KIND_IGOB, NewIgob(9000, {400, 400, 9000}, 0), At(50000, 50000, 0));
        Missile({49000, 50000, c.z}, {51000, 50000, c.z}, nullptr);
        ObjectCollisions();
        EXPECT_EQ(Object_GetHitBy(tower) != nullptr, c.hit) << c.z;
    }
}

TEST_F(Collisions, TracerHitLeavesItsRecordAsThePendingHit) {
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(), At(0, 0, 9000));
    WorldObject* heli = Place(KIND_HELI, NewHeli(), At(20000, 20000, 3000));
    heli->side = SIDE_ENEMY;
    Tracers[4].shooter = player;
    Tracers[4].weaponType = &aTypeWeapon[0];
    Tracers[4].previousPosition = FixVector{19000, 20000, 3000};
    Tracers[4].position = FixVector{21000, 20000, 3000};
    ObjectCollisions();
    // A tracer leaves the address of its own array entry as a pending hit, whereas a missile is
    // recorded as an object through the hit-by link.
    EXPECT_EQ(Object_GetPendingHit(heli), &Tracers[4]);
    EXPECT_EQ(GmstHoldFlag, 0);
    EXPECT_NE(Tracers[4].weaponType, nullptr) << "the tracer's own update ends it";
}

TEST_F(Collisions, TracerBelowTheGroundEnds) {
    // Only a height below the ground ends a tracer; exactly 0 keeps it, unlike a missile, which is
    // already lifted there.
    struct Case {
        int32_t z;
        bool ended;
    } cases[] = {{-1, true}, {0, false}};
    for (const Case& c : cases) {
        SetUp();
        Tracers[0].weaponType = &aTypeWeapon[0];
        Tracers[0].previousPosition = FixVector{1000, 1000, 500};
        Tracers[0].position = FixVector{1200, 1000, c.z};
        ObjectCollisions();
        EXPECT_EQ(Tracers[0].weaponType == nullptr, c.ended) << c.z;
    }
}

TEST_F(Collisions, PlayerBodyHitsTheFirstOverlappingObjectOnly) {
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(300, {200, 400, 100}, 50), At(30000, 30000, 2000));
    WorldObject* first = Place(KIND_HELI, NewHeli(300, {200, 400, 100}, 50), At(30100, 30100, 2000));
    WorldObject* second = Place(KIND_IGOB, NewIgob(500, {400, 400, 300}, 0), At(30000, 30100, 1800));
    ObjectCollisions();
    EXPECT_EQ(Object_GetHitBy(player), first);
    EXPECT_EQ(Object_GetHitBy(first), player);
    // The second object also overlaps the player in x and y, so its null mark shows that the pass
    // stops at the first match.
    EXPECT_EQ(Object_GetHitBy(second), nullptr);
}

TEST_F(Collisions, BodyMissesBoxesAboveBelowOrBeside) {
    // The player's corners span x 29800 to 30200 and y 29600 to 30400. At y = 30799 the other box
    // starts at 30299, so corners reach into it. At x = 30550 it starts at 30250, beyond them,
    // though 550 is below the reach of 800.
    struct Case {
        FixVector other;
        bool hit;
    } cases[] = {
        {{30000, 30000, 2000}, true},
        {{30000, 30000, 2250}, false},   // bottom at the corners' top
        {{30000, 30000, 1700}, false},   // top at the corners' bottom
        {{30800, 30000, 2000}, false},   // at the reach
        {{30000, 30799, 2000}, true},    // corners inside the other's back face
        {{30550, 30000, 2000}, false},   // within reach, every corner beside the box
    };
    for (const Case& c : cases) {
        SetUp();
        WorldObject* player = Place(KIND_PLAYER, NewPlayer(300, {200, 400, 100}, 100), At(30000, 30000, 2000));
        WorldObject* other =
            Place(KIND_HELI, NewHeli(300, {300, 500, 150}, 100), At(c.other.x, c.other.y, c.other.z));
        ObjectCollisions();
        EXPECT_EQ(Object_GetHitBy(player) == other, c.hit) << c.other.x << " " << c.other.y << " " << c.other.z;
    }
}

TEST_F(Collisions, WingmanBodyIgnoresThePlayer) {
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(), At(30000, 30000, 2000));
    WorldObject* wingman = Place(KIND_WINGMAN, NewHeli(300, {300, 500, 150}, 100), At(30000, 30000, 2000));
    ObjectCollisions();
    EXPECT_EQ(Object_GetHitBy(player), wingman) << "the player's body meets the wingman";
    EXPECT_EQ(Object_GetHitBy(wingman), player) << "set by the player's pass only";
    // Old marks must go first, or the next checks would read the results of the previous pass.
    Object_SetHitBy(player, nullptr);
    Object_SetHitBy(wingman, nullptr);
    WorldObject* heli = Place(KIND_HELI, NewHeli(300, {400, 600, 200}, 100), At(30000, 31000, 2000));
    // Moves the player out of the way, so a mark on the wingman can only come from its own pass.
    player->position.x = 0;
    ObjectCollisions();
    EXPECT_EQ(Object_GetHitBy(wingman), nullptr);
    heli->position = wingman->position;
    ObjectCollisions();
    EXPECT_EQ(Object_GetHitBy(wingman), heli);
}

TEST_F(Collisions, DegenerateBoxesNeverDivideByZero) {
    // Zero extents, and a face seen exactly edge-on, go through the division
    // with a zero cosine; the sanitizer build checks that nothing traps.
    const FixVector extents[] = {{0, 0, 100}, {0, 400, 100}, {200, 0, 100}, {0, 0, 0}};
    for (const FixVector& e : extents) {
        SetUp();
        WorldObject* player = Place(KIND_PLAYER, NewPlayer(300, e, 0), At(30000, 30000, 2000));
        WorldObject* other = Place(KIND_HELI, NewHeli(300, e, 0), At(30000, 30000, 2000));
        // Besides exact 0 and 90 degrees, the list holds headings just short of 90 and 180, where
        // a sine or cosine is nearly zero.
        for (Angle h : {0u, k90, 0x3FFFFFC0u, 0x7FFFFF80u}) {
            player->orientation.heading = h;
            other->orientation.heading = h + 0x12345u;
            FixVector c[8];
            ObjectBoxCorners(player, c);
            // The result is dropped on purpose: completing the call is the test.
            BoxHitsObject(player, other, c, 2100, 1900);
        }
        // A point resting at the box centre: no motion to normalise.
        FixVector centre = other->position;
        centre.z += Object_GetBoxCentreZ(other);
        // Equal start and end give a path of zero length. A box with height 100 still contains the
        // point, even with no width or depth, while one without height reports no hit.
        EXPECT_EQ(SweptHitsObject(centre, centre, 0, other), e.z == 0 ? 0 : 1);
    }
}

TEST_F(Collisions, GroundImpactPointTable) {
    // The first path drops 400 over 400 units of x and meets the ground after 100. A start already
    // below ground keeps its own x and y, and an end at or above ground supplies its x and y; z
    // comes back as 0 in each case.
    struct Case {
        FixVector start, end, result;
    } cases[] = {
        {{0, 0, 100}, {400, 0, -300}, {100, 0, 0}},
        {{0, 0, -5}, {400, 0, -300}, {0, 0, 0}},
        {{0, 0, 100}, {400, 0, 50}, {400, 0, 0}},
        {{0, 0, 100}, {400, 0, 0}, {400, 0, 0}},
    };
    for (const Case& c : cases) {
        FixVector r = GroundImpactPoint(c.start, c.end);
        EXPECT_EQ(r.x, c.result.x);
        EXPECT_EQ(r.y, c.result.y);
        EXPECT_EQ(r.z, c.result.z);
    }
}

}  // namespace
