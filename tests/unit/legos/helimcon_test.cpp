// AI helicopters and the wingman flown by their movement controls on a small
// world: a route flown and counted, a landing waypoint, the clearance over
// the ground, formation with the player and the replies to attack orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "god/cntrl.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "sound/speech.h"
#include "tests/unit/god/world_fixture.h"

namespace {

constexpr int32_t kUnitsPerMetre = 128;
// Shifting the result right by 16 gives whole units, as the extents and heights below need:
// Metres(50) >> 16 is 6400.
constexpr Fixed Metres(double m) { return static_cast<Fixed>(m * kUnitsPerMetre * 65536.0); }
// Degrees(90) comes to 1073741760, 64 less than an exact quarter of 2^32, because the factor is a
// rounded whole number.
constexpr Angle Degrees(double d) { return static_cast<Angle>(static_cast<int64_t>(d * 11930464.0)); }

// The attack helicopter of the demo data.
HelicopterType AttackType() {
    HelicopterType t{};
    t.typeNumber = 0;
    t.referenceWeight = 7 << 16;
    t.speedLimits = {Metres(10), Metres(80), Metres(10)};
    t.maxPitch = Degrees(20);
    t.maxRoll = Degrees(30);
    t.maxYaw = Degrees(60);
    // 0x9999 is about 0.6 in 16.16.
    t.hoverFraction = 0x9999;
    // Subtracting from 0u wraps round the circle, which is how an unsigned angle holds minus three
    // degrees.
    t.restPitch = 0u - Degrees(3);
    // This has to come last, as it works from the values set above. It also supplies hoverPower
    // and maxPower, which the fixtures and tests read but nothing here assigns.
    DeriveHelicopterValues(&t, kDefaultGravity);
    return t;
}

// Helicopters here are built on the ground with their movement record written by hand, then flown
// by calling the update in a loop. The type record, gravity and both time steps are globals, so
// the fixture keeps copies of them for the time after each test.
class HeliFlight : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // The copies must be taken before the assignments below, or TearDown would put the test's
        // own values back.
        savedType_ = aTypeHelicopter[0];
        savedGravity_ = Environment.gravity;
        savedStep_ = MovementStep;
        savedFrameTime_ = FrameTime;
        ControlBlockClearScores(&gControlBlock);
        aTypeHelicopter[0] = AttackType();
        Environment.gravity = kDefaultGravity;
        WorldSize = 0x600000;
        TimeCompression = 1;
        // Both steps get the same value, about a twentieth of a second, so 20 * 60 frames are one
        // minute of flight.
        MovementStep = 3276;
        FrameTime = 3276;
        GmstHoldFlag = 0;
    }
    // Later fixtures load the demo mission over these and expect its frame
    // step (a rocket pair per step): leave them as they were found.
    void TearDown() override {
        aTypeHelicopter[0] = savedType_;
        Environment.gravity = savedGravity_;
        MovementStep = savedStep_;
        FrameTime = savedFrameTime_;
        World::TearDown();
    }
    HelicopterType savedType_{};
    Fixed savedGravity_ = 0;
    Fixed savedStep_ = 0;
    Fixed savedFrameTime_ = 0;

    // An AI helicopter on the ground at (x, y) with the route given.
    WorldObject* Helicopter(int32_t x, int32_t y, const std::vector<FixVector>& route, int32_t group = 3) {
        HeliSlot* s = NewHeli();
        Tail t;
        t.group = group;
        t.side = SIDE_ENEMY;
        Queue(KIND_HELI, &s->head, At(x, y, 0), t);
        UpdateObjectManager();
        HeliMovement* m = s->movement;
        *m = HeliMovement{};
        m->typeRecord = &aTypeHelicopter[0];
        // Actual and commanded power start equal at the hover value, so the first frames are not
        // spent spooling up from zero.
        m->power = m->commandedPower = aTypeHelicopter[0].hoverPower;
        m->aiProgram = -1;
        for (int i = 0; i < 16; ++i) m->waypoints[i] = i < static_cast<int>(route.size()) ? route[i] : VecSet(-1, -1, -1);
        m->waypointIndex = 1;
        // Mode 0 flies the route. Mode 3 holds, and it is also the mode a helicopter ends in after
        // landing, so one without a route begins where the others finish.
        m->moveMode = route.empty() ? 3 : 0;
        // Waypoint 0 is taken as the destination by hand, which is why the index above already
        // stands at 1.
        m->destination = m->waypoints[0];
        m->attackPhase = -1;
        m->speedFactor = 0x9999;
        // State 1 is on the ground and 0 is in the air. Fly relies on this when it picks the
        // frames to measure.
        m->flightState = 1;
        m->isLeader = 1;
        m->routeCounted = !route.empty();
        m->home = VecSet(-1, -1, -1);
        m->link = LegoLink{s->object, 0, nullptr};
        s->damage->halfExtents[2] = 200;
        return s->object;
    }
    static HeliMovement* M(WorldObject* o) { return HeliSlotOf(o)->movement; }

    // Flies n frames; returns the lowest height above the ground seen in the air.
    int32_t Fly(WorldObject* o, int frames) {
        // If the helicopter is never seen in the air, this start value is returned and would pass
        // any lower bound. A test that checks the height must also check that the flight took
        // place.
        int32_t lowest = 0x7FFFFFFF;
        // The loop ends as soon as the object stops being a helicopter, since M looks its movement
        // record up as a helicopter's.
        for (int i = 0; i < frames && o->kind == KIND_HELI; ++i) {
            GameTime += FrameTime;
            helimcon_Update(M(o));
            if (M(o)->flightState == 0 && M(o)->heightAboveGround < lowest) lowest = M(o)->heightAboveGround;
        }
        return lowest;
    }
};

TEST_F(HeliFlight, FliesItsRouteKeepsClearAndCountsItOnce) {
    const std::vector<FixVector> route = {{200000, 100000, 6000}, {200000, 300000, 6000}};
    WorldObject* h = Helicopter(100000, 100000, route, 3);
    // The legs are 100000 and 200000 units, together about 2344 m, so three minutes ask for an
    // average of some 13 m/s.
    const int32_t lowest = Fly(h, 20 * 60 * 3);  // three minutes
    EXPECT_EQ(h->atFinalWaypoint, 1) << "at " << h->position.x << "," << h->position.y;
    // The sum is 45600 units, about 356 m, so arriving means being in the neighbourhood of the
    // last waypoint and not on top of it.
    EXPECT_LT(VecDistance2D(h->position, route[1]), 25600 + 20000);
    EXPECT_EQ(gControlBlock.counters.M[3], 1);
    EXPECT_GE(lowest, 390) << "never lower than its clearance";
    Fly(h, 200);
    EXPECT_EQ(gControlBlock.counters.M[3], 1) << "counted once";
}

TEST_F(HeliFlight, LandsAtAWaypointWithHeightZero) {
    // The height of 0 is what makes this waypoint a landing place. It lies 50000 units away, about
    // 390 m, and the flight gets 90 seconds.
    WorldObject* h = Helicopter(100000, 100000, {{150000, 100000, 0}});
    Fly(h, 20 * 90);
    EXPECT_EQ(M(h)->moveMode, 3);
    EXPECT_EQ(M(h)->flightState, 1) << "settled at " << h->position.z;
    EXPECT_LT(VecDistance2D(h->position, VecSet(150000, 100000, 0)), 25600 + 6400);
}

TEST_F(HeliFlight, WithoutARouteItHolds) {
    WorldObject* h = Helicopter(100000, 100000, {});
    const FixVector start = h->position;
    Fly(h, 100);
    EXPECT_EQ(M(h)->moveMode, 3);
    // 1280 units are 10 m, the drift allowed over five seconds.
    EXPECT_LT(VecDistance2D(h->position, start), 1280);
}

TEST_F(HeliFlight, PowerNeverFallsBelowThreeTenths) {
    WorldObject* h = Helicopter(100000, 100000, {{200000, 100000, 6000}});
    M(h)->commandedPower = 0;
    // The control step is called directly, so the zero command is not exposed to whatever the full
    // update would decide. The repeats below give the power ten seconds to sink to its floor.
    helimcon_ControlStep(M(h), h);
    for (int i = 0; i < 200; ++i) helimcon_ControlStep(M(h), h);
    // 0x4CCC is 0.3 in 16.16, rounded down, so the bound sits just under three tenths of the
    // maximum power.
    EXPECT_GE(M(h)->power, FixMul(0x4CCC, aTypeHelicopter[0].maxPower));
}

TEST_F(HeliFlight, FollowerJoinsItsLeader) {
    WorldObject* leader = Helicopter(100000, 100000, {{300000, 100000, 6000}});
    WorldObject* follower = Helicopter(100000, 110000, {});
    // The follower comes first in the call. The link is made both ways, and the follower's empty
    // waypoints are replaced by the leader's.
    helimcon_JoinFormation(follower, leader);
    EXPECT_EQ(M(follower)->partner, leader);
    EXPECT_EQ(M(leader)->partner, follower);
    EXPECT_EQ(M(follower)->isLeader, 0);
    EXPECT_EQ(M(follower)->waypoints[0].x, 300000) << "took the leader's route";
    // A lost leader: the follower leads itself.
    M(follower)->moveMode = 1;
    leader->state = STATE_DEAD;
    // One frame is enough to notice the dead leader. The follower then goes back to mode 0, and
    // the route it took over when joining gives it somewhere to fly.
    Fly(follower, 1);
    EXPECT_EQ(M(follower)->moveMode, 0);
    EXPECT_EQ(M(follower)->isLeader, 1);
}

TEST_F(HeliFlight, OrderedToAttackAnAircraft) {
    WorldObject* h = Helicopter(100000, 100000, {});
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(), At(120000, 100000, 5000));
    helimcon_OrderAttack(h, player);
    EXPECT_EQ(M(h)->attackOrdered, 1);
    // A null target withdraws the order.
    helimcon_OrderAttack(h, nullptr);
    EXPECT_EQ(M(h)->attackOrdered, 0);
}

// ---------------------------------------------------------------- the wingman

class WingmanFlight : public HeliFlight {
protected:
    void SetUp() override {
        // The base goes first because it fills aTypeHelicopter[0], which supplies the wingman's
        // type record and hover power below.
        HeliFlight::SetUp();
        player_ = Place(KIND_PLAYER, NewPlayer(), At(100000, 100000, 5000));
        HeliSlot* s = NewHeli();
        Tail t;
        t.side = SIDE_FRIENDLY;
        Queue(KIND_WINGMAN, &s->head, At(90000, 100000, 0), t);
        UpdateObjectManager();
        wingman_ = s->object;
        HeliMovement* m = s->movement;
        *m = HeliMovement{};
        m->typeRecord = &aTypeHelicopter[0];
        m->power = m->commandedPower = aTypeHelicopter[0].hoverPower;
        // Mode 1 is formation flight. No route is filled in, so the wingman takes his place from
        // the player.
        m->moveMode = 1;
        m->destination = VecSet(-1, -1, -1);
        m->attackPhase = -1;
        m->speedFactor = 0x10000;
        m->flightState = 1;
        m->turnDirection = 1;
        m->isLeader = 1;
        m->home = VecSet(-1, -1, -1);
        m->link = LegoLink{wingman_, 0, nullptr};
        s->damage->halfExtents[2] = 200;
        s->weapons->stationCount = 1;
        s->weapons->currentStation = 0;
        // The station refers to its weapon by index, so the kind and ranges have to be set in
        // aTypeWeapon[6] below.
        s->weapons->stations[0].weaponType = 6;
        // Loaded: a wingman with an empty station cannot take an attack order.
        s->weapons->stations[0].primaryAmmo = s->weapons->stations[0].mirrorAmmo = 4;
        aTypeWeapon[6].weaponKind = 7;
        // In world units the range runs from 64000 to 1024000, and a target has to lie within it
        // for an attack order to be accepted.
        aTypeWeapon[6].maxRange = 8000 * kUnitsPerMetre;
        aTypeWeapon[6].minRange = 500 * kUnitsPerMetre;
    }
    HeliMovement* W() { return HeliSlotOf(wingman_)->movement; }
    // Only the wingman is updated. The player stays where he is unless a test moves him.
    void FlyWingman(int frames) {
        for (int i = 0; i < frames; ++i) {
            GameTime += FrameTime;
            wmanmcon_Update(W());
        }
    }
    WorldObject* player_ = nullptr;
    WorldObject* wingman_ = nullptr;
};

// 50 m off the player's right side, whichever way the player faces.
TEST_F(WingmanFlight, TakesStationOnThePlayersRight) {
    const struct {
        // Headings run clockwise from north (+y). Facing east at kAngle90 the right side is south,
        // so the station is (100000, 93600) for a player at (100000, 100000).
        Angle heading;
        int32_t rightX, rightY;  // the player's right, in units of 50 m
    } cases[] = {{0, 1, 0}, {kAngle90, 0, -1}, {kAngle180, -1, 0}, {kAngle270, 0, 1}};
    // Both the movement record and the object are copied, so that each heading starts from the
    // same place on the ground. Otherwise a case would begin at the station reached in the one
    // before.
    const HeliMovement start = *W();
    const WorldObject held = *wingman_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        *W() = start;
        *wingman_ = held;
        player_->orientation.heading = c.heading;
        FlyWingman(20 * 60);
        const FixVector station =
            VecSet(player_->position.x + c.rightX * 6400, player_->position.y + c.rightY * 6400, 0);
        // 1280 units are 10 m. The station has no height of its own, so the distance is taken in
        // the plane and the height is checked separately below.
        EXPECT_LT(VecDistance2D(wingman_->position, station), 1280)
            << wingman_->position.x << "," << wingman_->position.y;
        EXPECT_EQ(W()->partner, player_);
        EXPECT_GT(W()->heightAboveGround, 640);
    }
}

TEST_F(WingmanFlight, HoldsHisPlaceBesideAHoveringLeader) {
    FlyWingman(20 * 60);
    // The player neither moves nor turns in this test, so the station can be worked out once for
    // the whole run.
    const FixVector station = VecSet(player_->position.x + 6400, player_->position.y, 0);
    int32_t farthest = 0;
    for (int i = 0; i < 20 * 30; ++i) {
        // Flying one frame at a time lets each position be measured, so a swing that returns
        // before the end still counts.
        FlyWingman(1);
        farthest = std::max(farthest, VecDistance2D(wingman_->position, station));
    }
    EXPECT_LT(farthest, 3 * kUnitsPerMetre) << "he swings about his place";
}

// The leader turns onto him and flies off at 50 m/s from a hover at his
// height: he gets out of the way and nobody is lost.
TEST_F(WingmanFlight, KeepsClearOfALeaderFlyingAtHim) {
    // A minute of flight puts the wingman on his station to the right before the player turns
    // toward him.
    FlyWingman(20 * 60);
    // With both at the same height, the distance at the start of the run is purely sideways and
    // not helped by a difference in altitude.
    player_->position.z = wingman_->position.z;
    player_->orientation.heading = Degrees(90);
    FixVector& v = PlayerSlotOf(player_)->movement->velocity;
    int32_t closest = 0x7FFFFFFF;
    for (int i = 0; i < 20 * 4; ++i) {
        v = VecSet(std::min<int32_t>(Metres(50), Metres(12) * (i + 1)), 0, 0);
        // The player's own controls are not run, so the test moves him. The product is units per
        // frame in 16.16 and the shift drops the fraction: 50 m/s gives 319 units.
        player_->position.x += FixMul(v.x, FrameTime) >> 16;
        FlyWingman(1);
        const FixVector& a = player_->position;
        const FixVector& b = wingman_->position;
        closest = std::min(closest, VecLengthExact(a.x - b.x, a.y - b.y, a.z - b.z));
    }
    EXPECT_GE(closest, 20 * kUnitsPerMetre);
}

// The wingman's clearance looks ahead by eight seconds of his speed: flying
// at 40 m/s he rises for a 100 m tower 200 m off before he is over it; in a
// hover only what stands beside him counts, and a tower 400 m off not yet.
TEST_F(WingmanFlight, ClimbsForATowerAheadBeforeReachingIt) {
    // These are half extents: 6400 units of half height make a tower of 12800 units, or 100 m, and
    // its footprint reaches 400 units to each side of the centre.
    InanimateSlot* tower = NewIgob(500, {400, 400, Metres(50) >> 16});
    WorldObject* t = Place(KIND_IGOB, tower, At(0, 0, 0));
    ASSERT_NE(t, nullptr);
    int32_t free = -1;
    // A slot counts as free if its index is -1 or it has no owner. The search stops at the first
    // one, and free stays at -1 if there is none.
    for (int32_t i = 0; i < kDamageSlots && free < 0; ++i)
        if (aDamage[i].link.slotIndex == -1 || !aDamage[i].link.owner) free = i;
    ASSERT_GE(free, 0);
    const DamageSlot saved = aDamage[free];
    // The tower's damage record is copied into the global table with a link to the tower, so that
    // it can be found there. The old slot content is put back at the end.
    aDamage[free] = *tower->damage;
    aDamage[free].link = LegoLink{t, free, nullptr};
    const struct {
        double metresOff;
        double speed;
        // At 40 m/s eight seconds reach 320 m, which takes in the tower at 200 m but not the one
        // at 400 m. In a hover 200 m is out of reach, while 3 m is 384 units and so within the
        // footprint.
        bool counted;
    } cases[] = {{200, 40, true}, {200, 0, false}, {400, 40, false}, {3, 0, true}};
    for (const auto& c : cases) {
        wingman_->position = VecSet(static_cast<int32_t>(-c.metresOff * kUnitsPerMetre), 0, Metres(40) >> 16);
        // No frame is flown in this test, so the height and speed the clearance works with are
        // written by hand.
        W()->heightAboveGround = wingman_->position.z;
        W()->speed = Metres(c.speed);
        // The answer is the tower's full height, 12800 units, when it counts and 0 when nothing
        // does.
        EXPECT_EQ(wmanmcon_ClearanceHeight(wingman_), c.counted ? 2 * (Metres(50) >> 16) : 0)
            << c.metresOff << " m off at " << c.speed << " m/s";
    }
    aDamage[free] = saved;
}

TEST_F(WingmanFlight, RepliesToAttackOrders) {
    HeliSlot* ts = NewHeli();
    Tail t;
    t.side = SIDE_FRIENDLY;
    Queue(KIND_MGOB, &NewMgob()->head, At(100000, 200000, 0), t);
    UpdateObjectManager();
    (void)ts;
    WorldObject* friendTank = nullptr;
    // The queue call returns no object to this test, so the vehicle is found by its kind. It is
    // the one ground vehicle created here.
    for (WorldObject& o : ObjectList)
        if (o.kind == KIND_MGOB) friendTank = &o;
    ASSERT_NE(friendTank, nullptr);
    EXPECT_EQ(wmanmcon_Acknowledge(wingman_, nullptr), 0);
    EXPECT_EQ(wmanmcon_Acknowledge(wingman_, friendTank), 0);
    // The side is the one thing changed before the order is accepted, which shows that the refusal
    // above was due to it.
    friendTank->side = SIDE_ENEMY;
    // 100000 units = 781 m ahead-left, inside 500..8000 m, within 90 degrees.
    wingman_->orientation.heading = 0;
    EXPECT_EQ(wmanmcon_Acknowledge(wingman_, friendTank), 1);
    // Range, side and ammunition stay as they were, so the refusal can come only from the
    // direction.
    wingman_->orientation.heading = Degrees(180);
    EXPECT_EQ(wmanmcon_Acknowledge(wingman_, friendTank), 0) << "behind the wingman";
}

TEST_F(WingmanFlight, OrderedHomeItFliesThereAndSettles) {
    FlyWingman(20 * 20);
    W()->home = VecSet(90000, 100000, -1);
    // Without this move the station would be 16400 units from home, inside the 25600 allowed
    // below, and staying with the player would pass. Now it is 36400 away, so he has to leave the
    // formation.
    player_->position.x += 20000;
    // This flag is what sends him home. He has been in the air for 20 seconds by then and gets 90
    // more to arrive and settle.
    W()->badlyDamaged = 1;
    FlyWingman(20 * 90);
    EXPECT_EQ(W()->moveMode, 3);
    EXPECT_LT(VecDistance2D(wingman_->position, VecSet(90000, 100000, 0)), 25600);
}

}  // namespace
