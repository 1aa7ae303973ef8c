// Ground vehicles, stationary objects and jets moved by their movement
// controls on a small world.
#include <gtest/gtest.h>

#include <vector>

#include "god/cntrl.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "tests/support/testterrain.h"
#include "tests/unit/god/world_fixture.h"

namespace {

// The result is 16.16 fixed point in world units, 128 units to the metre: Metres(15) is 1920
// units, stored as 125829120.
constexpr Fixed Metres(double m) { return static_cast<Fixed>(m * 128 * 65536.0); }
// A full circle is 2^32, so one degree is about 11930464. Going through int64_t makes an
// out-of-range value wrap as an integer, where a direct conversion from double would be undefined.
constexpr Angle Degrees(double d) { return static_cast<Angle>(static_cast<int64_t>(d * 11930464.0)); }

// The tests write the movement records directly and call the update functions themselves, so a
// test decides which object gets a frame and how many.
class GroundMove : public World {
protected:
    void SetUp() override {
        World::SetUp();
        ControlBlockClearScores(&gControlBlock);
        WorldSize = 0x600000;
        // 3276 is just under a twentieth of a second in 16.16, so 20 frames stand for one second
        // in the frame counts below.
        FrameTime = 3276;
        TimeCompression = 1;
        GroundObstacleScans = 0;
        // This one accelerates hard enough to move even where water (class 0)
        // cuts a vehicle's speed to 40 % every frame.
        aTypeGroundObjectMobile[3] = GroundObjectType{3, Metres(15), Metres(200), Degrees(30)};
    }

    // A tank of the group on the route given, facing north.
    WorldObject* Tank(int32_t x, int32_t y, const std::vector<FixVector>& route, int32_t group = 2) {
        MobileSlot* s = NewMgob();
        Tail t;
        t.group = group;
        t.side = SIDE_ENEMY;
        Queue(KIND_MGOB, &s->head, At(x, y, 0, 3), t);
        // The queued entry becomes an object in this pass, so s->object is read after it. The
        // movement record is also reset afterwards, so nothing stored during creation leaks into
        // the test.
        UpdateObjectManager();
        GroundMovement* m = s->movement;
        *m = GroundMovement{};
        m->typeRecord = &aTypeGroundObjectMobile[3];
        m->speedFactor = 0x8000;
        m->aiProgram = -1;
        // Unused places get (-1, -1, -1). An empty route therefore leaves the destination at -1 as
        // well, and points past the sixteenth are dropped.
        for (int i = 0; i < 16; ++i) m->waypoints[i] = i < static_cast<int>(route.size()) ? route[i] : VecSet(-1, -1, -1);
        m->destination = m->waypoints[0];
        // Waypoint 0 is already the destination, so the index names the one to load next. Passing
        // waypoint 0 loads waypoints[1] and moves the index to 2.
        m->waypointIndex = 1;
        m->obstaclePosition = VecSet(-1, -1, -1);
        m->routeCounted = !route.empty();
        m->link = LegoLink{s->object, 0, nullptr};
        return s->object;
    }
    // Level open ground over the first 1 MB x 1 MB of the world, with a lake
    // (class 0) where x lies between 600000 and 700000.
    TestTerrain terrain_{8, 8, [](int64_t, int64_t) { return 64; },
                         [](int64_t x, int64_t) -> uint8_t { return x >= 600000 && x < 700000 ? 0 : 1; }};

    static GroundMovement* M(WorldObject* o) { return MobileSlotOf(o)->movement; }
    // Drives n frames; returns the highest forward speed seen.
    Fixed Drive(WorldObject* o, int frames) {
        Fixed top = 0;
        for (int i = 0; i < frames; ++i) {
            // One call of the update is a whole frame here, so the scan count starts again each
            // time instead of adding up over the run.
            GroundObstacleScans = 0;
            GameTime += FrameTime;
            mgobmcon_Update(M(o));
            if (M(o)->velocity.y > top) top = M(o)->velocity.y;
        }
        return top;
    }
};

TEST_F(GroundMove, TankDrivesItsRouteAndCountsItOnce) {
    const std::vector<FixVector> route = {{100000, 120000, 0}, {120000, 120000, 0}};
    WorldObject* tank = Tank(100000, 100000, route, 2);
    // Two legs of 20000 units make about 312 m, and 4800 frames give the tank four minutes for
    // them, its turn included.
    Drive(tank, 20 * 240);
    EXPECT_EQ(tank->atFinalWaypoint, 1) << tank->position.x << "," << tank->position.y;
    EXPECT_LT(VecDistance2D(tank->position, route[1]), 2560);
    EXPECT_EQ(gControlBlock.counters.M[2], 1);
    // Five more seconds at the end of the route show that staying there does not raise the group's
    // counter again.
    Drive(tank, 100);
    EXPECT_EQ(gControlBlock.counters.M[2], 1);
}

TEST_F(GroundMove, OpenGroundIsNotHeldToTheWaterLimit) {
    // Only class 0 holds a vehicle to 40 % of its speed.
    WorldObject* tank = Tank(100000, 100000, {{100000, 300000, 0}});
    const Fixed top = Drive(tank, 20 * 60);
    // 26214 is 0.4 in 16.16, so the limit is 6 m/s. The extra 1 allows for rounding in the
    // fixed-point product.
    EXPECT_GT(top, FixMul(Metres(15), 26214) + 1);
    WorldObject* wading = Tank(650000, 100000, {{650000, 300000, 0}});
    EXPECT_LE(Drive(wading, 20 * 60), FixMul(Metres(15), 26214) + 1);
}

TEST_F(GroundMove, CloseWaypointIsPassedAtOnce) {
    // The first waypoint is about 707 units away, or 5.5 m, near enough to be passed in a single
    // frame.
    WorldObject* tank = Tank(100000, 100000, {{100500, 100500, 0}, {100000, 150000, 0}});
    Drive(tank, 1);
    EXPECT_EQ(M(tank)->waypointIndex, 2);
    EXPECT_EQ(M(tank)->destination.y, 150000);
}

TEST_F(GroundMove, HeadingAwayItBrakesAndDoesNotAccelerate) {
    WorldObject* tank = Tank(100000, 100000, {{100000, 50000, 0}});  // behind it
    tank->orientation.heading = 0;
    M(tank)->velocity.y = Metres(4);
    Drive(tank, 1);
    EXPECT_LT(M(tank)->velocity.y, Metres(4)) << "it brakes";
    // Starting again from zero separates the two effects: the frame before shows the braking, this
    // one shows that no speed is added while the heading is still far off.
    M(tank)->velocity.y = 0;
    Drive(tank, 1);
    EXPECT_EQ(M(tank)->velocity.y, 0) << "more than 10 degrees off: no acceleration";
}

TEST_F(GroundMove, AimHoldStopsTheVehicle) {
    WorldObject* tank = Tank(100000, 100000, {{100000, 300000, 0}});
    // Two seconds of driving come first, so that the hold has a moving vehicle to stop.
    Drive(tank, 40);
    mgobmcon_SetAimHold(tank, 1);
    Drive(tank, 40);
    EXPECT_EQ(M(tank)->velocity.y, 0);
    EXPECT_EQ(mgobmcon_FireBlocked(tank, tank), 0) << "no obstacle";
}

TEST_F(GroundMove, FollowerTakesItsLeadersRoute) {
    WorldObject* leader = Tank(100000, 100000, {{100000, 200000, 0}, {150000, 200000, 0}});
    // The follower has no route of its own, so the waypoints checked below can come only from the
    // leader's.
    WorldObject* follower = Tank(95000, 100000, {});
    mgobmcon_SetLeader(follower, leader);
    EXPECT_EQ(M(follower)->leader, leader);
    mgobmcon_FollowRoute(M(follower), VecSet(-5000, 0, 0));
    EXPECT_EQ(M(follower)->waypoints[0].x, 95000) << "the leader's route, shifted by the offset";
    EXPECT_EQ(M(follower)->waypoints[1].x, 145000);
    EXPECT_EQ(M(follower)->waypointIndex, M(leader)->waypointIndex);
}

TEST_F(GroundMove, StationaryObjectHoldsThePlayerFiveSeconds) {
    StationarySlot* s = NewSgob();
    Tail t;
    t.side = SIDE_ENEMY;
    Queue(KIND_SGOB, &s->head, At(50000, 50000, 0), t);
    UpdateObjectManager();
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(), At(60000, 50000, 3000));
    StationaryMovement* m = s->movement;
    *m = StationaryMovement{};
    m->aiProgram = -1;
    m->link = LegoLink{s->object, 0, nullptr};
    PlayerSlotOf(player)->detection->currentTarget = s->object;
    sgobmcon_Update(m);
    EXPECT_EQ(m->heldTarget, player);
    PlayerSlotOf(player)->detection->currentTarget = nullptr;
    // 100 steps of 3276 add up to 327600, which is 80 short of five seconds (327680), so the count
    // needs a little more than 20 * 5.
    for (int i = 0; i < 20 * 5 + 2; ++i) sgobmcon_Update(m);
    EXPECT_EQ(m->heldTarget, nullptr);
}

// ---------------------------------------------------------------- jets

TEST_F(GroundMove, JetFliesStraightKeepsClearanceAndLeavesTheMap) {
    JetSlot* s = NewJet();
    Tail t;
    Queue(KIND_JET, &s->head, At(0x600000 - 20000, 100000, 100), t);
    UpdateObjectManager();
    WorldObject* jet = s->object;
    JetMovement* m = s->movement;
    *m = JetMovement{};
    m->velocity = VecSet(0, Metres(200), 0);
    // The clearance is 19200 units and half of it 9600. The jet starts at 100, below the half, and
    // is later put at 14400, between the two.
    m->clearance = 150 * 128;
    m->link = LegoLink{jet, 0, nullptr};
    jet->orientation.heading = Degrees(90);  // east, toward the map's edge
    jplnmcon_Update(m);
    EXPECT_EQ(jet->position.z, m->clearance) << "below half its clearance it jumps to the full height";
    EXPECT_GT(jet->position.x, 0x600000 - 20000);
    jet->position.z = m->clearance * 3 / 4;
    jplnmcon_Update(m);
    EXPECT_EQ(jet->position.z, m->clearance * 3 / 4) << "between half and full it keeps its height";
    // One step covers about 1280 units, so the 20000 to the edge take 16 steps and 40 are ample.
    // GameTime stands still here, so the deletion time matches it whichever step crossed the edge.
    for (int i = 0; i < 40; ++i) jplnmcon_Update(m);
    EXPECT_EQ(jet->deletionTime, GameTime) << "gone past the edge";
    EXPECT_EQ(jet->position.z, 0);
}

}  // namespace
