// The computer's weapons on the demo mission: ground sites and tanks firing,
// the gunship's attack, strike jets and artillery called in, each run with
// the mission's own objects and data as the frame loop runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "god/collide.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "god/strikes.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/jplndtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/jetplane.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/mission.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int32_t kMetre = 128;

class WeaponsDemo : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
        FrameTime = kOne / 20;
        Settings.EnemyQuality = 0;
        for (TracerRecord& t : Tracers) t = TracerRecord{};
    }

    // Stands `o` `metres` ahead of `from` (along its heading), `up` metres
    // above the ground.
    static void PlaceAhead(WorldObject* o, const WorldObject* from, int32_t metres, int32_t up) {
        const FixVector d = VecRotateXY(FixVector{0, metres * kMetre, 0}, from->orientation.heading);
        o->position.x = from->position.x + d.x;
        o->position.y = from->position.y + d.y;
        o->position.z = GetGroundHeight(o->position.x, o->position.y) + up * kMetre;
        o->previousPosition = o->position;
    }
    // The wingman's components (null, with a failure, when the mission has
    // no wingman in its slot).
    static HeliSlot* Wingman() {
        WorldObject* wingman = &ObjectList[1];
        EXPECT_EQ(wingman->kind, KIND_WINGMAN);
        HeliSlot* h = wingman->kind == KIND_WINGMAN ? HeliSlotOf(wingman) : nullptr;
        EXPECT_NE(h, nullptr);
        return h;
    }
    // A player's command, as its key sends it.
    static void Order(int command) {
        InputRecord r{};
        r.command[r.count++] = static_cast<uint8_t>(command);
        DispatchCommands(r);
    }
    static void Aim(GroundDetection* d, WorldObject* target) {
        d->target = target;
        d->locked = 1;
        d->state = 2;
    }
    static int Tracing(const WorldObject* shooter) {
        int n = 0;
        for (const TracerRecord& t : Tracers) n += t.weaponType && t.shooter == shooter;
        return n;
    }
    // Whole frames of the world as the frame loop runs them.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
            UpdateStrikeTimers();
            RunUpdateList();
            UpdateObjectManager();
            GameTime += FrameTime;
            LineOfSightCount = 0;
        }
    }
};

TEST_F(WeaponsDemo, SamSiteEngagesAHelicopterInRangeAndInSight) {
    WorldObject* sam = Unit(mkworld::kSamSiteId);
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    StationarySlot* s = StationarySlotOf(sam);
    ASSERT_NE(s, nullptr);
    GroundWeaponControl* w = s->weapons;
    ASSERT_TRUE(w->missilesB) << "the demo SAM guides itself";
    EXPECT_EQ(w->currentStation, 1);
    const int32_t loaded = w->stations[1].ammunition;
    // The enemy's SAM on an enemy gunship: nothing to engage.
    PlaceAhead(gunship, sam, 3000, 150);
    Aim(s->detection, gunship);
    for (int i = 0; i < 20 * 20; ++i) {
        gobjwcon_Update(w);
        GameTime += FrameTime;
    }
    // Turned friendly, 3 km out and 150 m up: the site launches.
    gunship->side = SIDE_FRIENDLY;
    Fixed first = -1;
    for (int i = 0; i < 40 * 20 && w->stations[1].ammunition > loaded - 2; ++i) {
        Aim(s->detection, gunship);
        gobjwcon_Update(w);
        if (first < 0 && w->stations[1].ammunition < loaded) first = GameTime;
        GameTime += FrameTime;
    }
    EXPECT_EQ(w->stations[1].ammunition, loaded - 2);
    EXPECT_EQ(MissilesFrom(sam), 2);
    ASSERT_GE(first, 0);
    EXPECT_GE(GameTime - first, 5 * kOne) << "the second of the pair waits at least 5 s";
}

TEST_F(WeaponsDemo, SamSiteHoldsFireOutOfRange) {
    WorldObject* sam = Unit(mkworld::kSamSiteId);
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    StationarySlot* s = StationarySlotOf(sam);
    gunship->side = SIDE_FRIENDLY;
    PlaceAhead(gunship, sam, 9000, 150);
    const int32_t loaded = s->weapons->stations[1].ammunition;
    for (int i = 0; i < 40 * 20; ++i) {
        Aim(s->detection, gunship);
        gobjwcon_Update(s->weapons);
        GameTime += FrameTime;
    }
    EXPECT_EQ(s->weapons->stations[1].ammunition, loaded);
    EXPECT_EQ(MissilesFrom(sam), 0);
}

// Chosen while still out of reach, the target is not held on the empty gun
// station: the site launches once it comes into reach.
TEST_F(WeaponsDemo, SamSiteLaunchesAtATargetThatComesIntoRange) {
    WorldObject* sam = Unit(mkworld::kSamSiteId);
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    StationarySlot* s = StationarySlotOf(sam);
    gunship->side = SIDE_FRIENDLY;
    PlaceAhead(gunship, sam, 9000, 150);
    for (int i = 0; i < 10 * 20; ++i) {
        Aim(s->detection, gunship);
        gobjwcon_Update(s->weapons);
        GameTime += FrameTime;
    }
    EXPECT_EQ(MissilesFrom(sam), 0);
    PlaceAhead(gunship, sam, 3000, 150);
    for (int i = 0; i < 30 * 20 && MissilesFrom(sam) == 0; ++i) {
        Aim(s->detection, gunship);
        gobjwcon_Update(s->weapons);
        GameTime += FrameTime;
    }
    EXPECT_GE(MissilesFrom(sam), 1);
}

TEST_F(WeaponsDemo, TankGunFiresOneShotThenPauses) {
    WorldObject* tank = Unit(mkworld::kFirstTankId);
    WorldObject* friendly = Unit(mkworld::kFirstFriendlyTankId);
    MobileSlot* m = MobileSlotOf(tank);
    ASSERT_NE(m, nullptr);
    GroundWeaponControl* w = m->weapons;
    ASSERT_TRUE(w->mainGun);
    PlaceAhead(friendly, tank, 1200, 0);
    const int32_t rounds = w->stations[0].ammunition;
    std::vector<Fixed> shots;
    for (int i = 0; i < 45 * 20; ++i) {
        Aim(m->detection, friendly);
        const int32_t before = w->stations[0].ammunition;
        gobjwcon_Update(w);
        if (w->stations[0].ammunition < before) shots.push_back(GameTime);
        GameTime += FrameTime;
    }
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(w->stations[0].ammunition, rounds - static_cast<int32_t>(shots.size()));
    // Skill 2: a pause of 16 s after each shot.
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 16 * kOne);
    EXPECT_GT(Tracing(tank), 0);
}

TEST_F(WeaponsDemo, GunshipGunsThePlayerAhead) {
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    WorldObject* player = &ObjectList[0];
    HeliSlot* h = HeliSlotOf(gunship);
    ASSERT_NE(h, nullptr);
    PlaceAhead(player, gunship, 600, 0);
    player->position.z = gunship->position.z;
    const int32_t rounds = h->weapons->stations[0].primaryAmmo + h->weapons->stations[0].mirrorAmmo;
    for (int i = 0; i < 10 * 20; ++i) {
        h->detection->target = player;
        heliwcon_Update(h->weapons, h->movement);
        GameTime += FrameTime;
    }
    EXPECT_EQ(h->weapons->currentStation, 0) << "the gun against a flier up close";
    EXPECT_LT(h->weapons->stations[0].primaryAmmo + h->weapons->stations[0].mirrorAmmo, rounds);
    EXPECT_GT(Tracing(gunship), 0);
}

// The wingman holds its fire at what its own eyes found until the player
// calls weapons free, fires then, and holds again on the hold-fire call.
TEST_F(WeaponsDemo, TheWingmanFiresOnlyOnceWeaponsAreFree) {
    HeliSlot* h = Wingman();
    ASSERT_NE(h, nullptr);
    WorldObject* wingman = h->object;
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    PlaceAhead(gunship, wingman, 600, 0);
    wingman->orientation.pitch = gunship->orientation.pitch = 0;
    auto rounds = [&] { return h->weapons->stations[0].primaryAmmo + h->weapons->stations[0].mirrorAmmo; };
    auto fly = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
            h->detection->target = gunship;
            heliwcon_Update(h->weapons, h->movement);
            GameTime += FrameTime;
        }
    };
    const struct {
        int command;  // 0: no order
        bool fires;
    } steps[] = {{0, false}, {133, true}, {132, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        if (step.command) Order(step.command);
        const int32_t before = rounds();
        fly(10);
        EXPECT_EQ(rounds() < before, step.fires);
    }
}

// Weapons free without a target of the player's, the wingman sends a
// Hellfire at the tank his own eyes hold only while his nose bears on it:
// not at one off his beam or behind him, whatever target he held before.
TEST_F(WeaponsDemo, TheWingmansHellfireGoesOnlyWhereHisNoseBears) {
    HeliSlot* h = Wingman();
    ASSERT_NE(h, nullptr);
    WorldObject* wingman = h->object;
    WorldObject* tank = Unit(mkworld::kFirstTankId);
    Order(133);
    // A hover 30 m up; what he was last given lay dead ahead.
    wingman->position.z = GetGroundHeight(wingman->position.x, wingman->position.y) + 30 * kMetre;
    wingman->orientation.pitch = wingman->orientation.roll = 0;
    h->movement->targetBearing = 0;
    const WorldObject held = *wingman;
    const struct {
        int32_t degreesOffNose;
        bool launches;
    } cases[] = {{90, false}, {-150, false}, {180, false}, {0, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degreesOffNose);
        *wingman = held;
        WorldObject aim = held;
        aim.orientation.heading = held.orientation.heading + static_cast<Angle>(c.degreesOffNose * 11930464LL);
        PlaceAhead(tank, &aim, 2000, 0);
        HeliWeaponControl* w = h->weapons;
        w->releaseAuthorised = 1;
        auto hellfires = [&] { return w->stations[1].primaryAmmo + w->stations[1].mirrorAmmo; };
        const int32_t before = hellfires();
        for (int i = 0; i < 10 * 20; ++i) {
            h->detection->target = tank;
            wmanmcon_Update(h->movement);
            // Held in place: the test is where his nose points, not where
            // the formation takes him.
            *wingman = held;
            heliwcon_Update(w, h->movement);
            GameTime += FrameTime;
        }
        EXPECT_EQ(w->currentStation, 1) << "the Hellfires at a tank 2 km out";
        EXPECT_EQ(hellfires() < before, c.launches);
    }
}

TEST_F(WeaponsDemo, GunshipStationChoiceByTargetAndDistance) {
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    HeliWeaponControl* w = HeliSlotOf(gunship)->weapons;
    WorldObject* player = &ObjectList[0];
    WorldObject* tank = Unit(mkworld::kFirstFriendlyTankId);
    struct Case {
        WorldObject* target;
        int32_t metres;
        int16_t station;
    };
    // Stations: 0 the 20 mm gun, 1 guided anti-tank missiles, 2 rockets.
    const Case cases[] = {
        {player, 500, 0},   // a flier up close: the gun
        {player, 3000, 0},  // no air-to-air weapon: the gun stays the choice
        {tank, 3000, 1},    // armour far off: the missile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        PlaceAhead(c.target, gunship, c.metres, c.target == player ? 100 : 0);
        EXPECT_FALSE(heliwcon_ChooseStation(w, c.target));
        EXPECT_EQ(w->currentStation, c.station);
    }
    // Nothing left beyond the gun: out of ordnance.
    for (int i = 1; i < w->stationCount; ++i) w->stations[i].primaryAmmo = w->stations[i].mirrorAmmo = 0;
    EXPECT_TRUE(heliwcon_ChooseStation(w, tank));
}

TEST_F(WeaponsDemo, ArtilleryArrivesAfterItsDelayAroundTheTarget) {
    WorldObject* tank = Unit(mkworld::kFirstTankId);
    const Fixed called = GameTime;
    RequestArtilleryStrike(tank, 0);
    int shells = 0;
    for (const MissileSlot& m : MissileSlots) {
        if (m.slotIndex == -1 || !m.object || m.object->kind == KIND_FREE) continue;
        ++shells;
        const WorldObject* o = m.object;
        EXPECT_LE(std::abs(o->position.x - tank->position.x), 150 * kMetre);
        EXPECT_LE(std::abs(o->position.y - tank->position.y), 150 * kMetre);
        EXPECT_GE(o->creationTime, called + 20 * kOne);
        EXPECT_LT(o->creationTime, called + 30 * kOne);
    }
    EXPECT_TRUE(shells == 10 || shells == 20) << shells;
    EXPECT_GT(ArtilleryStrike.counter[0], 0) << "the guns reload";
    // A second call while they reload fires nothing.
    RequestArtilleryStrike(tank, 0);
    int again = 0;
    for (const MissileSlot& m : MissileSlots) again += m.slotIndex != -1;
    EXPECT_EQ(again, shells);
    // The shells wait for their time and then enter the world.
    auto waiting = [] {
        int n = 0;
        for (const WorldObject& r : CreationList) n += r.kind == KIND_MISSILE;
        return n;
    };
    Run(19);
    EXPECT_EQ(waiting(), shells);
    Run(12);
    EXPECT_EQ(waiting(), 0);
}

TEST_F(WeaponsDemo, RefusedStrikeRequestsChangeNothing) {
    WorldObject* enemy = Unit(mkworld::kFirstTankId);
    WorldObject* friendly = Unit(mkworld::kFirstFriendlyTankId);
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    const int32_t strikes = AirStrike.value[0];
    for (WorldObject* t : {static_cast<WorldObject*>(nullptr), friendly, gunship}) {
        RequestAirStrike(t, 0);
        RequestArtilleryStrike(t, 0);
        RequestAirStrike(enemy, 1);  // no such side
    }
    EXPECT_EQ(AirStrike.value[0], strikes);
    EXPECT_EQ(AirStrike.counter[0], 0);
    EXPECT_EQ(ArtilleryStrike.counter[0], 0);
    for (const JetSlot& j : JetSlots) EXPECT_TRUE(!j.object || j.object->side != SIDE_FRIENDLY);
    for (const MissileSlot& m : MissileSlots) EXPECT_EQ(m.slotIndex, -1);
    // The timers count down to just below 0 and stop.
    AirStrike.counter[0] = kOne / 40;
    UpdateStrikeTimers();
    EXPECT_LT(AirStrike.counter[0], 0);
    const Fixed left = AirStrike.counter[0];
    UpdateStrikeTimers();
    EXPECT_EQ(AirStrike.counter[0], left);
}

TEST_F(WeaponsDemo, CalledInJetMakesItsAttackPass) {
    WorldObject* tank = Unit(mkworld::kFirstTankId);
    const int32_t strikes = AirStrike.value[0];
    RequestAirStrike(tank, 0);
    EXPECT_EQ(AirStrike.value[0], strikes - 1);
    EXPECT_GT(AirStrike.counter[0], 0);
    UpdateObjectManager();
    JetSlot* jet = nullptr;
    for (JetSlot& j : JetSlots)
        if (j.object && j.object->kind == KIND_JET && j.object->side == SIDE_FRIENDLY) jet = &j;
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->object->position.y < tank->position.y, true) << "from the south edge";
    EXPECT_EQ(jet->detection->target, tank);
    // Brought to 4 km short of the tank on its approach.
    WorldObject* o = jet->object;
    o->position.x = tank->position.x;
    o->position.y = tank->position.y - 4000 * kMetre;
    o->orientation = FixAngles{0, 0, 0};
    HeliWeaponControl* w = jet->weapons;
    const int32_t rockets = w->stations[1].primaryAmmo + w->stations[1].mirrorAmmo;
    Run(12);
    EXPECT_LT(w->stations[1].primaryAmmo + w->stations[1].mirrorAmmo, rockets) << "rockets on the tank";
    EXPECT_EQ(jet->detection->positionCalled + jet->detection->approachCalled, 2);
}

TEST_F(WeaponsDemo, EnemyJetLooksForFriendlyGroundUnits) {
    WorldObject* friendly = Unit(mkworld::kFirstFriendlyTankId);
    RequestAirStrike(friendly, 2);
    UpdateObjectManager();
    JetSlot* jet = nullptr;
    for (JetSlot& j : JetSlots)
        if (j.object && j.object->kind == KIND_JET && j.object->side == SIDE_ENEMY && j.detection->target == friendly)
            jet = &j;
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(AirStrike.value[1], 0);
    // Its target gone, it takes the first friendly ground unit in reach.
    jet->detection->target = nullptr;
    jet->detection->scanTimer = jet->detection->scanInterval;
    jet->object->position.x = friendly->position.x;
    jet->object->position.y = friendly->position.y + 3000 * kMetre;
    jet->object->position.z = friendly->position.z + 500 * kMetre;  // above the hills between
    jet->object->orientation = FixAngles{0x80000000u, 0, 0};
    jplndtct_Update(jet->detection, jet->weapons);
    ASSERT_NE(jet->detection->target, nullptr);
    EXPECT_EQ(jet->detection->target->side, SIDE_FRIENDLY);
    EXPECT_EQ(jet->detection->positionCalled + jet->detection->approachCalled, 0) << "an enemy jet makes no calls";
    // A neutral jet has no other side.
    jet->detection->target = nullptr;
    jet->object->side = SIDE_NEUTRAL;
    jet->detection->scanTimer = jet->detection->scanInterval;
    jplndtct_Update(jet->detection, jet->weapons);
    EXPECT_EQ(jet->detection->target, nullptr);
}

}  // namespace

// A missile of the kind that steers by proportional navigation (the radar
// SAM, guided by the SAM site's own radar) against a gunship flying a steady
// straight line across its path: the missile must lead the target and meet
// it, whichever side it crosses to. The miss roll is taken as passed, so only
// the steering decides.
class WeaponsDemoCrossing : public WeaponsDemo, public ::testing::WithParamInterface<int32_t> {};

// Each track in a fresh mission (a mission loaded twice in one test would
// leave the first load's objects in the engine the second load replaced).
TEST_P(WeaponsDemoCrossing, ProportionalNavigationMeetsACrossingTarget) {
    constexpr int32_t kRadarSam = 28;
    ASSERT_EQ(aTypeWeapon[kRadarSam].weaponKind, 4) << "a type that steers by proportional navigation";
    const int32_t trackOffNose = GetParam();  // degrees, the gunship's track off the missile's launch heading
    WorldObject* sam = Unit(mkworld::kSamSiteId);
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    StationarySlot* site = StationarySlotOf(sam);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(HeliSlotOf(gunship), nullptr);
    HeliMovement* gm = HeliSlotOf(gunship)->movement;
    gunship->side = SIDE_FRIENDLY;
    // The missile moves a frame's time each step, as the gunship does below.
    MovementStep = FrameTime;
    TimeCompression = 1;
    // Launched 150 m above the site, level, at the gunship 5 km out at
    // the same height.
    FixVector from = sam->position;
    from.z = GetGroundHeight(from.x, from.y) + 150 * kMetre;
    const FixAngles launch{sam->orientation.heading, 0, 0};
    const FixVector out = VecRotateXY(FixVector{0, 5000 * kMetre, 0}, launch.heading);
    gunship->position = FixVector{from.x + out.x, from.y + out.y, from.z};
    gunship->previousPosition = gunship->position;
    gunship->orientation = FixAngles{launch.heading + static_cast<Angle>(trackOffNose * 11930464LL), 0, 0};
    // 60 m/s, in the velocity's 16.16 units per second.
    const FixVector v = VecRotateXY(FixVector{0, 60 * kMetre, 0}, gunship->orientation.heading);
    gm->velocity = FixVector{v.x * kOne, v.y * kOne, 0};
    Aim(site->detection, gunship);
    const int32_t n = CreateMissile(sam, gunship, sam, from, launch, kRadarSam);
    ASSERT_GE(n, 0);
    MissileSlot* ms = &MissileSlots[n];
    UpdateObjectManager();
    ASSERT_NE(ms->movement, nullptr);
    ms->movement->chanceRolled = 1;
    bool hit = false;
    for (int i = 0; i < 30 * 20 && ms->slotIndex != -1 && ms->object && !hit; ++i) {
        Aim(site->detection, gunship);
        gunship->previousPosition = gunship->position;
        gunship->position.x += v.x / 20;
        gunship->position.y += v.y / 20;
        UpdateMissile(&ms->head);
        ObjectCollisions();
        hit = ms->object && ms->object->state == STATE_HIT && Object_GetHitBy(ms->object) == gunship;
        UpdateObjectManager();
        GameTime += FrameTime;
    }
    EXPECT_TRUE(hit) << "the missile missed a target crossing at " << trackOffNose << " degrees";
}

INSTANTIATE_TEST_SUITE_P(Tracks, WeaponsDemoCrossing, ::testing::Values(90, -90, 20, -20),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return (info.param < 0 ? "left_" : "right_") + std::to_string(std::abs(info.param));
                         });
