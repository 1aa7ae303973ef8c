/*
 * Checks how hits turn into damage, kills, score, crew calls and mission ends, first for ordinary
 * units and then for the player's helicopter. A test leaves a hit on an object, either as a
 * pending hit (a tracer burst or a collision mark) or as the object that hit it, then runs one
 * damage update and reads the component, the object and gControlBlock. Damage counts upward from
 * zero towards hitPoints or a system's maximum. Settings, gControlBlock, FrameTime and the weapon
 * table are globals, so the fixtures set what they rely on before each test. The last group writes
 * small component files and checks how entries are loaded and how missing ones are reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "god/cntrl.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "legos/damage/damg.h"
#include "legos/legowrite.h"
#include "legos/radio/rdio.h"
#include "navmap/unitclass.h"
#include "sound/speech.h"
#include "sound/voicewarn.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"
#include "tests/unit/god/world_fixture.h"

namespace {

// The baseline under which a kill keeps its full points: 100 stays 100. Tests switch single
// settings away from it, so a setting that alters the score has to be given its full-score value
// here.
void AllRealismOn() {
    Settings.Landings = 0;
    Settings.RealisticRWR = Settings.TADS_FOVRealistic = Settings.ObjectDamageRealistic = 1;
    Settings.FullDynamics = Settings.FullyAerobatic = Settings.RealisticCollective = 1;
    Settings.TranslationalLift = Settings.WeightEffects = Settings.GroundEffect = Settings.AltitudeEffects = 1;
    Settings.Wind = Settings.Turbulence = 1;
    Settings.EnemyQuality = 0;
    Settings.Invulnerability = 0;
}

// ---------------------------------------------------------------- scoring

TEST(ScoreKillFactor, ScalesThePointsBySettings) {
    struct Case {
        const char* what;
        void (*apply)();
        int32_t points;
        int32_t expected;
    } cases[] = {
        {"everything realistic", [] {}, 100, 100},
        {"no points", [] {}, 0, 0},
        {"negative points stay", [] {}, -20, -20},
        {"enemy quality 4", [] { Settings.EnemyQuality = 4; }, 100, 84},
        {"easy object damage", [] { Settings.ObjectDamageRealistic = 0; }, 100, 70},
        {"landings 2", [] { Settings.Landings = 2; }, 100, 80},
        {"no wind, no turbulence", [] { Settings.Wind = Settings.Turbulence = 0; }, 1000, 980},
        {"simple dynamics", [] { Settings.FullDynamics = Settings.FullyAerobatic = 0; }, 100, 92},
    };
    // The baseline is put back before each case, so the reductions never add up from one case to
    // the next. The wind case starts from 1000 points, where its loss of two in a hundred shows as
    // a clear 20.
    for (const Case& c : cases) {
        AllRealismOn();
        c.apply();
        EXPECT_EQ(Score_KillFactor(c.points), c.expected) << c.what;
    }
    // Settings outlives the test, so the last case's change must not stay behind.
    AllRealismOn();
}

// Class 8 is the answer for KIND_IGOB as well as for type 99 and kind 12, so an 8 alone does not
// tell an unknown unit from an IGOB. The result also indexes gControlBlock.classKills, as the
// burst test below shows.
TEST(UnitClass, KindsAndTypes) {
    EXPECT_EQ(Icon_UnitClass(KIND_HELI, 5), 0);
    EXPECT_EQ(Icon_UnitClass(KIND_IGOB, 0), 8);
    EXPECT_EQ(Icon_UnitClass(KIND_SGOB, 3), 2);
    EXPECT_EQ(Icon_UnitClass(KIND_MGOB, 24), 5);
    EXPECT_EQ(Icon_UnitClass(KIND_MGOB, 99), 8);  // a type outside the table
    EXPECT_EQ(Icon_UnitClass(12, 0), 8);
}

// ---------------------------------------------------------------- damg

class Damage : public World {
protected:
    // World::SetUp has to come first, because the player is placed into the world it prepares. The
    // value in effect[6] is the damage one burst does, 30 unless a test changes it, and most
    // expected totals below are built from it.
    void SetUp() override {
        World::SetUp();
        AllRealismOn();
        ControlBlockClearScores(&gControlBlock);
        FrameTime = 3276;
        gun_ = &aTypeWeapon[1];
        gun_->weaponKind = 0;
        gun_->effect[3] = gun_->effect[4] = gun_->effect[5] = 128;  // always the full damage
        gun_->effect[6] = 30;
        player_ = Place(KIND_PLAYER, NewPlayer(), At(1000, 1000, 5000));
    }

    // A tank of the enemy side with its damage component filled in.
    WorldObject* Tank(int32_t hitPoints, int32_t damageClass, int32_t group = 4, int32_t score = 100) {
        // The tank is only queued at first; UpdateObjectManager brings it into the world, and the
        // slot's object and components are used only after that. Type 24 in At must match the type
        // record set below. The group picks the counter its loss goes to, and the score is what
        // the player earns for it.
        MobileSlot* s = NewMgob();
        Tail t;
        t.group = group;
        t.score = score;
        Queue(KIND_MGOB, &s->head, At(50000, 50000, 0, 24), t);
        UpdateObjectManager();
        aTypeGroundObjectMobile[24].typeNumber = 24;
        s->movement->typeRecord = &aTypeGroundObjectMobile[24];
        s->damage->hitPoints = hitPoints;
        // The damage class sits above the low four bits of the word, so class 2 is stored as 32.
        s->damage->classWord = static_cast<uint32_t>(damageClass) * 16;
        s->damage->link = LegoLink{s->object, 0, nullptr};
        return s->object;
    }

    // Each call takes the next tracer record, so a burst spent earlier in the test is not reused.
    // The fixture is built anew for each test, which starts next_ at 0 again and makes the first
    // burst Tracers[0]. The test of the nine systems fires four bursts for each, so it needs 36
    // records.
    TracerRecord* Burst(WorldObject* shooter, int32_t shots = 4, Fixed age = 0) {
        TracerRecord* t = &Tracers[next_++];
        *t = TracerRecord{};
        t->shooter = shooter;
        t->weaponType = gun_;
        t->shots = shots;
        t->age = age;
        return t;
    }

    static DamageSlot* D(WorldObject* o) { return MobileSlotOf(o)->damage; }

    WeaponType* gun_ = nullptr;
    WorldObject* player_ = nullptr;
    int next_ = 0;
};

// With 50 hit points the first burst leaves 30 damage and the second makes 60, which kills. K is
// indexed by the victim's group, here 4, while kScoreGroup gathers the player's points.
TEST_F(Damage, BurstReducesHitPointsAndKillsOnceAtZero) {
    WorldObject* tank = Tank(50, 1);
    Object_SetPendingHit(tank, Burst(player_));
    damg_Update(D(tank));
    EXPECT_EQ(D(tank)->damage, 30);
    EXPECT_EQ(gControlBlock.counters.K[4], 0);
    EXPECT_EQ(Tracers[0].weaponType, nullptr) << "the burst ends on its hit";

    Object_SetPendingHit(tank, Burst(player_));
    damg_Update(D(tank));
    EXPECT_EQ(gControlBlock.counters.K[4], 1);
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 100);
    EXPECT_EQ(gControlBlock.classKills[Icon_UnitClass(KIND_MGOB, 24)], 1);
    EXPECT_EQ(Object_GetKiller(tank), player_);
    EXPECT_EQ(tank->deletionTime, GameTime) << "deleted by its own damage";

    // Hit again before the deletion is committed: no second kill.
    Object_SetPendingHit(tank, Burst(player_));
    // Both ways of being hit are set, so neither of them may count the dead tank again while it
    // waits for its deletion.
    Object_SetHitBy(tank, player_);
    damg_Update(D(tank));
    EXPECT_EQ(gControlBlock.counters.K[4], 1);
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 100);
}

TEST_F(Damage, KillByAnotherUnitCountsButDoesNotScore) {
    WorldObject* tank = Tank(10, 0);
    HeliSlot* h = NewHeli();
    WorldObject* heli = Place(KIND_HELI, h, At(2000, 2000, 3000));
    Object_SetPendingHit(tank, Burst(heli));
    damg_Update(D(tank));
    EXPECT_EQ(gControlBlock.counters.K[4], 1);
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 0);

    // A tank of group 5 keeps this count apart from the first kill. PendingHitMark stands for a
    // collision and names no shooter. The damage of one collision varies, so the mark is set again
    // after each update until the 10 hit points are used up, with 20 passes as the limit.
    WorldObject* other = Tank(10, 0, 5);
    Object_SetPendingHit(other, PendingHitMark());
    for (int i = 0; i < 20 && D(other)->damage < 10; ++i) {
        damg_Update(D(other));
        Object_SetPendingHit(other, PendingHitMark());
    }
    EXPECT_EQ(gControlBlock.counters.K[5], 1) << "a collision kill counts";
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 0) << "and never scores";
}

// Hit points of -1 mark an object that cannot be damaged. The early exit has to cover the burst
// and the hitting object alike, and must leave the tank neither burning nor due for deletion.
TEST_F(Damage, IndestructibleObjectIgnoresEveryHit) {
    WorldObject* tank = Tank(-1, 0);
    Object_SetPendingHit(tank, Burst(player_));
    Object_SetHitBy(tank, player_);
    damg_Update(D(tank));
    EXPECT_EQ(D(tank)->damage, 0);
    EXPECT_EQ(D(tank)->burning, 0);
    EXPECT_EQ(tank->deletionTime, kNoTime);
}

TEST_F(Damage, CollisionWithArmourClassTwoCostsAtMostFour) {
    // The hit points are far out of reach: 200 collisions at 4 each make 800 at most, well short
    // of half of 100000, so neither fire nor death can disturb the steps. A single step may be 0,
    // which is why the total is checked separately after the loop.
    WorldObject* tank = Tank(100000, 2);
    int32_t before = 0;
    for (int i = 0; i < 200; ++i) {
        Object_SetPendingHit(tank, PendingHitMark());
        damg_Update(D(tank));
        const int32_t step = D(tank)->damage - before;
        ASSERT_GE(step, 0);
        ASSERT_LE(step, 4);
        before = D(tank)->damage;
    }
    EXPECT_GT(before, 0);
}

// With easy object damage a hit by the player destroys the target whatever the weapon would do,
// here against 5000 hit points. The price is the reduced score: the tank's 100 points become 70,
// as in the scoring table above.
TEST_F(Damage, EasyObjectDamageLetsThePlayerDestroyAtOnce) {
    Settings.ObjectDamageRealistic = 0;
    gun_->effect[3] = gun_->effect[4] = gun_->effect[5] = -100;  // a burst that would never do much
    WorldObject* tank = Tank(5000, 0);
    Object_SetPendingHit(tank, Burst(player_));
    damg_Update(D(tank));
    EXPECT_EQ(gControlBlock.counters.K[4], 1);
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 70);
}

TEST_F(Damage, MissileOfThePlayerScoresItsKill) {
    WorldObject* tank = Tank(40, 1);
    // The missile object is built by hand with just its kind and slot, because the update goes
    // from the object to its slot to find the weapon and the launcher. The damage of 60 exceeds
    // the 40 hit points, and the kill is credited to the launcher, not to the missile.
    MissileSlot* ms = NewMissileSlot();
    WeaponType* hellfire = &aTypeWeapon[6];
    hellfire->effect[3] = hellfire->effect[4] = hellfire->effect[5] = 128;
    hellfire->effect[6] = 60;
    ms->movement->weapon = hellfire;
    ms->movement->launcher = player_;
    WorldObject missile{};
    missile.kind = KIND_MISSILE;
    missile.kindSlot = &ms->head;
    Object_SetHitBy(tank, &missile);
    damg_Update(D(tank));
    EXPECT_EQ(gControlBlock.counters.K[4], 1);
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 100);
    EXPECT_EQ(Object_GetKiller(tank), player_);
}

// The first hit brings 60 of 100, past half, so the helicopter burns but is not yet badly damaged.
// The second adds 20, and 80 is past three quarters.
TEST_F(Damage, HalfDamageBurnsAndThreeQuartersSendsAHelicopterHome) {
    HeliSlot* h = NewHeli();
    WorldObject* heli = Place(KIND_HELI, h, At(20000, 20000, 3000));
    h->damage->hitPoints = 100;
    h->damage->classWord = 0;
    h->damage->link = LegoLink{heli, 0, nullptr};
    gun_->effect[6] = 60;
    Object_SetPendingHit(heli, Burst(player_));
    damg_Update(h->damage);
    EXPECT_EQ(h->damage->burning, 1);
    EXPECT_EQ(h->movement->badlyDamaged, 0);
    gun_->effect[6] = 20;
    Object_SetPendingHit(heli, Burst(player_));
    damg_Update(h->damage);
    EXPECT_EQ(h->movement->badlyDamaged, 1);
}

// ---------------------------------------------------------------- plyrdamg

class PlayerDamageTest : public Damage {
protected:
    void SetUp() override {
        Damage::SetUp();
        d_ = PlayerSlotOf(player_)->damage;
        d_->link = LegoLink{player_, 0, nullptr};
        // The categories repeat after six, so systems 6, 7 and 8 share sides 0, 1 and 2 with the
        // first three. A maximum of 100 lets damage be read directly as a percentage.
        for (int s = 0; s < 9; ++s) {
            d_->systems[s].maximum = 100;
            d_->systems[s].hitChance = 128;
            d_->systems[s].category = static_cast<uint8_t>(s % 6);
        }
    }
    PlayerDamage* d_ = nullptr;
};

// Side 2 holds systems 2 and 8. A system at its maximum is passed over, first within the side and
// then in the search through all systems. The final 0 is the fallback when no system has a chance
// of being hit, so a caller cannot tell it from a real choice of system 0.
TEST_F(PlayerDamageTest, PicksTheSystemFacingTheHit) {
    EXPECT_EQ(plyrdamg_PickSystem(d_, 2), 2);
    d_->systems[2].damage = 100;
    EXPECT_EQ(plyrdamg_PickSystem(d_, 2), 8) << "the next system of that side";
    d_->systems[8].damage = 100;
    EXPECT_EQ(plyrdamg_PickSystem(d_, 2), 0) << "then any system that can still be hit";
    for (PlayerSystem& s : d_->systems) s.hitChance = 0;
    EXPECT_EQ(plyrdamg_PickSystem(d_, 4), 0) << "nothing picked: system 0";
}

TEST_F(PlayerDamageTest, SurplusBeyondTenIsPassedOnAsATenth) {
    MissileSlot* ms = NewMissileSlot();
    WeaponType* w = &aTypeWeapon[7];
    w->effect[4] = 128;
    ms->movement->weapon = w;
    WorldObject missile{};
    missile.kind = KIND_MISSILE;
    missile.kindSlot = &ms->head;
    missile.position = missile.previousPosition = player_->position;

    struct Case {
        int32_t damage;
        int32_t passedOn;
    } cases[] = {{125, 2}, {110, 0}, {111, 1}};  // 10 over is kept, 11 passes 1 on
    // A hit of 125 fills system 3 and leaves 25 over, of which a tenth, rounded down to 2, reaches
    // system 4. A surplus of 11 passes on 1. A surplus of 10 would also give 1 by division alone,
    // so the 110 case proves that the limit itself is tested. Category 9 matches none of the sides
    // 0 to 5 in use, which sends the choice to the search through all systems.
    for (const Case& c : cases) {
        for (PlayerSystem& s : d_->systems) s.damage = 0, s.announced = 0;
        // Only systems 3 and 4 can be hit, from no side in particular: the
        // missile takes 3 and the surplus goes to 4.
        for (int s = 0; s < 9; ++s) d_->systems[s].hitChance = (s == 3 || s == 4) ? 128 : 0;
        d_->systems[3].category = d_->systems[4].category = 9;
        w->effect[6] = c.damage;
        Object_SetHitBy(player_, &missile);
        plyrdamg_Update(d_);
        EXPECT_EQ(d_->systems[3].damage, 100) << c.damage;
        EXPECT_EQ(d_->systems[4].damage, c.passedOn) << c.damage;
    }
}

// Being struck by another helicopter fills system 0 at once. Group 2 and the score value of 500
// are set so that a loss wrongly counted or scored would show up in the counters checked at the
// end.
TEST_F(PlayerDamageTest, DestroyedRotorShootsThePlayerDown) {
    gControlBlock = ControlBlock{};
    player_->group = 2;
    player_->scoreValue = 500;
    HeliSlot* h = NewHeli();
    WorldObject* heli = Place(KIND_HELI, h, At(3000, 3000, 3000));
    Object_SetHitBy(player_, heli);
    plyrdamg_Update(d_);
    EXPECT_EQ(d_->systems[0].damage, 100);
    EXPECT_EQ(d_->hitByEnemy, 1);
    EXPECT_EQ(d_->burning, 1);
    EXPECT_EQ(PlayerSlotOf(player_)->movement->groundState, 0) << "a falling wreck, not yet down";
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_ShotDown);
    EXPECT_EQ(d_->shotDown, 1) << "the end check keeps the shoot-down";
    EXPECT_EQ(player_->deletionTime, GameTime);
    // The loss ends the mission by its end kind: it counts in no group and
    // scores nothing, however many frames the helicopter goes on being updated.
    plyrdamg_Update(d_);
    plyrdamg_Update(d_);
    EXPECT_EQ(gControlBlock.counters.K[2], 0);
    EXPECT_EQ(gControlBlock.counters.K[kScoreGroup], 0);
    for (int32_t k : gControlBlock.classKills) EXPECT_EQ(k, 0);
}

// A missile that takes the whole rotor in the air brings her down: the
// crash that follows ends the mission as shot down. On the ground (a rotor
// strike in a crash, or a hit there) it is a crash.
TEST_F(PlayerDamageTest, RotorTakenInTheAirIsAShootDown) {
    MissileSlot* ms = NewMissileSlot();
    WeaponType* w = &aTypeWeapon[7];
    w->effect[4] = 128;
    w->effect[6] = 100;
    ms->movement->weapon = w;
    WorldObject missile{};
    missile.kind = KIND_MISSILE;
    missile.kindSlot = &ms->head;
    missile.position = missile.previousPosition = player_->position;
    struct Case {
        const char* what;
        uint8_t groundState;
        int32_t rotorBefore;
        MissionEndKind end;
    } cases[] = {{"in the air", 0, 0, MissionEnd_ShotDown},
                 {"half gone in the air", 0, 50, MissionEnd_ShotDown},
                 {"on the ground", 1, 0, MissionEnd_Crashed}};
    // Each case takes two updates: the first applies the missile while groundState tells air from
    // ground, the second sees the helicopter down and sets the end kind. What the first update
    // stores in shotDown must survive the fall, so it is cleared between cases. In the half-gone
    // case 50 and 100 make 50 too much, and a tenth of that is only 5, which leaves system 0 well
    // below its maximum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gControlBlock = ControlBlock{};
        d_->shotDown = 0;
        for (PlayerSystem& s : d_->systems) s.damage = 0, s.announced = 0, s.hitChance = 0;
        d_->systems[3].hitChance = 128;
        d_->systems[3].category = 9;
        d_->systems[3].damage = c.rotorBefore;
        PlayerMovement* m = PlayerSlotOf(player_)->movement;
        m->groundState = c.groundState;
        Object_SetHitBy(player_, &missile);
        plyrdamg_Update(d_);
        EXPECT_EQ(d_->systems[3].damage, 100);
        EXPECT_LT(d_->systems[0].damage, d_->systems[0].maximum) << "the airframe holds: she falls under the flight model";
        // The fall ends on the ground.
        m->groundState = 3;
        plyrdamg_Update(d_);
        EXPECT_EQ(gControlBlock.endKind, c.end);
        // The end check judges from these facts and not from the damage component, so shotDown has
        // to be handed over. Without it the check could not tell a shoot-down from a crash, as
        // both end in ground state 3. It must agree with the end kind the update has already set.
        MissionEndFacts f{};
        f.groundState = 3;
        f.terrainClass = 1;
        f.shotDown = d_->shotDown;
        // The flag is raised only for this call and dropped again, because it is a global that the
        // next case and later tests would see.
        MissionEndFlag = 1;
        MissionEndCheck(f);
        MissionEndFlag = 0;
        EXPECT_EQ(gControlBlock.endKind, c.end) << "the end check";
    }
}

// Down on the ground (a crash): the end kind is "crashed", nothing counted.
TEST_F(PlayerDamageTest, CrashOnTheGroundEndsTheMissionAsCrashed) {
    gControlBlock = ControlBlock{};
    player_->group = 0;
    PlayerSlotOf(player_)->movement->groundState = 3;
    // The second update checks that a wreck lying on the ground goes on giving the same end and
    // still adds nothing to its group's counter.
    plyrdamg_Update(d_);
    plyrdamg_Update(d_);
    EXPECT_EQ(gControlBlock.endKind, MissionEnd_Crashed);
    EXPECT_EQ(d_->shotDown, 0) << "a crash is no shoot-down";
    EXPECT_EQ(gControlBlock.counters.K[0], 0);
    EXPECT_EQ(player_->deletionTime, GameTime);
}

// Both hit fields must be emptied even though no damage is done. A hit left standing would be
// applied as soon as invulnerability was switched off.
TEST_F(PlayerDamageTest, InvulnerabilityOnlyShakes) {
    Settings.Invulnerability = 1;
    Object_SetPendingHit(player_, Burst(player_));
    Object_SetHitBy(player_, player_);
    plyrdamg_Update(d_);
    for (const PlayerSystem& s : d_->systems) EXPECT_EQ(s.damage, 0);
    EXPECT_EQ(d_->pendingHit, nullptr);
    EXPECT_EQ(d_->hitBy, nullptr);
}

TEST_F(PlayerDamageTest, SystemPercentAndLeaks) {
    d_->systems[4].damage = 37;
    EXPECT_EQ(plyrdamg_SystemPercent(player_, 4), 37);
    // A system with a maximum of 0 reports 0 per cent, so it is never divided by; a null object
    // gives 0 as well.
    d_->systems[5].maximum = 0;
    EXPECT_EQ(plyrdamg_SystemPercent(player_, 5), 0);
    EXPECT_EQ(plyrdamg_SystemPercent(nullptr, 4), 0);
    // A heavy hit on an engine starts both leaks (the rolls are below 128).
    d_->systems[1].maximum = 200;
    // The system takes only what it has room for, 200 of the 300, and the call returns the
    // remaining 100. That return value is the surplus, before any reduction to a tenth.
    EXPECT_EQ(plyrdamg_ApplyHit(player_, 1, 300, 0), 100);
    EXPECT_EQ(plyrdamg_FuelLeaking(player_), 1);
    EXPECT_EQ(plyrdamg_OilLeaking(player_), 1);
    EXPECT_EQ(d_->systems[1].damage, 200);
}

// Fifty single rounds stay within the limit and the next one tips it. A call with 0 rounds is how
// the gun cools, by an amount that depends on FrameTime, so the frame is lengthened to about
// twenty times the fixture's before the six cooling calls.
TEST_F(PlayerDamageTest, GunOverheatsAfterFiftyOneRoundsAndCools) {
    for (int i = 0; i < 50; ++i) plyrdamg_GunHeat(player_, 1);
    EXPECT_EQ(plyrdamg_GunOverheated(player_), 0);
    plyrdamg_GunHeat(player_, 1);
    EXPECT_EQ(plyrdamg_GunOverheated(player_), 1);
    FrameTime = 0x10000;
    for (int i = 0; i < 6; ++i) plyrdamg_GunHeat(player_, 0);
    EXPECT_EQ(plyrdamg_GunOverheated(player_), 0);
    EXPECT_EQ(d_->gunHeat, 0);
}

// Each system hit past half its maximum, then past the maximum, by gunfire:
// the crew's call and the voice warnings the player hears for it. The leak
// remarks an engine hit may add are left out; they have a test of their own.
TEST_F(PlayerDamageTest, EachSystemPastHalfAndPastItsMaximumGivesItsCallAndWarnings) {
    struct Case {
        int system;
        const char* halfCall;  // "" none
        std::vector<int> halfWarnings;
        std::vector<int> destroyedWarnings;
    } const cases[] = {
        {1, "", {8}, {6, 12}},                // left engine
        {2, "", {9}, {7, 12}},                // right engine
        {3, "cpg2outa", {4, 10}, {}},         // transmission
        {4, "cpg2stdn", {}, {3}},             // stabilator
        {5, "cpg2pyll", {}, {}},              // left pylon
        {6, "cpg2pylr", {}, {}},              // right pylon
        {7, "cpg2holy", {}, {}},              // radar
        {8, "cpg2hit", {}, {}},               // gun
        {0, "cpg2hdbk", {11}, {}},            // rotor, last: it shoots the player down
    };
    // Both sound settings are globals, so they are saved here and put back at the end. The checks
    // below use EXPECT and not ASSERT, so a failed case still reaches the lines that restore them.
    const int32_t channels = NumberChannels;
    const int32_t cpg = CPGSpeechOn;
    NumberChannels = 16;
    CPGSpeechOn = 1;
    // A call or warning stays in its slot or flag until it is cleared, so without this a later
    // step would hear the earlier one again. Requests, speech slots and warnings are kept in three
    // separate places, and all of them have to be emptied.
    auto clearSound = [] {
        for (SoundRequest& r : RequestQueue) r = SoundRequest{};
        SpeechResetSlots();
        for (int n = 0; n < kVoiceWarnings; ++n) ClearVoiceWarning(n);
    };
    // Collects the names in the speech slots and the numbers of the warnings that are set. Names
    // beginning with "cpg2lk" are the leak remarks and are dropped. Warnings come out in rising
    // order, so the lists in the table must be written that way too.
    auto heard = [] {
        std::vector<std::string> calls;
        for (const SoundEffect& s : SpeechSlots)
            if (s.index != kSpeechSlotFree && std::string(s.name).rfind("cpg2lk", 0) != 0) calls.push_back(s.name);
        std::vector<int> warnings;
        for (int n = 0; n < kVoiceWarnings; ++n)
            if (VoiceWarningIsSet(n)) warnings.push_back(n);
        return std::make_pair(calls, warnings);
    };
    // Only the system under test can be hit, so each burst lands there. Its damage runs 49, 51, 53
    // and then 113, held at 100. The surplus of 13 passes on no more than 1, and the next case
    // starts again from zero damage. The announced marks have to be cleared as well, since the
    // half call comes once for each system.
    for (const Case& c : cases) {
        for (int s = 0; s < 9; ++s) {
            d_->systems[s].damage = 0;
            d_->systems[s].announced = 0;
            d_->systems[s].hitChance = s == c.system ? 128 : 0;
            d_->systems[s].category = 9;  // from no side in particular
        }
        // Fire, leaks and the remark timer would carry over from the case before, so they are
        // reset to let each case start alike.
        d_->burning = 0;
        d_->fuelLeak = d_->oilLeak = 0;
        CrewRemarkTimer = 0;
        const std::vector<std::string> call = *c.halfCall ? std::vector<std::string>{c.halfCall} : std::vector<std::string>{};

        clearSound();
        gun_->effect[6] = 49;  // just short of half: nothing said yet
        Object_SetPendingHit(player_, Burst(player_));
        plyrdamg_Update(d_);
        EXPECT_EQ(d_->systems[c.system].damage, 49) << c.system;
        EXPECT_EQ(heard(), std::make_pair(std::vector<std::string>{}, std::vector<int>{})) << "system " << c.system << " at 49 %";

        gun_->effect[6] = 2;
        Object_SetPendingHit(player_, Burst(player_));
        plyrdamg_Update(d_);
        EXPECT_EQ(heard(), std::make_pair(call, c.halfWarnings)) << "system " << c.system << " past half";

        clearSound();
        Object_SetPendingHit(player_, Burst(player_));
        plyrdamg_Update(d_);
        EXPECT_EQ(heard(), std::make_pair(std::vector<std::string>{}, std::vector<int>{}))
            << "system " << c.system << ": half is announced once";

        clearSound();
        gun_->effect[6] = 60;
        Object_SetPendingHit(player_, Burst(player_));
        plyrdamg_Update(d_);
        EXPECT_EQ(d_->systems[c.system].damage, 100) << c.system;
        EXPECT_EQ(heard(), std::make_pair(std::vector<std::string>{}, c.destroyedWarnings))
            << "system " << c.system << " past its maximum";
        EXPECT_EQ(d_->burning, 1) << "system " << c.system << " destroyed";
    }
    // Holds because the table's last case destroys system 0. Moving that case forward would run
    // the others on a player already shot down.
    EXPECT_EQ(d_->shotDown, 1) << "the rotor destroyed";
    clearSound();
    NumberChannels = channels;
    CPGSpeechOn = cpg;
}

// ---------------------------------------------------------------- data files: damg, plyrrdio

class ComponentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        dir_.mkdir("iff");
        LegoSetDataDirectory("iff\\");
    }
    // The data directory is a global setting that outlives the fixture, so the usual one is put
    // back.
    void TearDown() override { LegoSetDataDirectory("..\\data\\iff\\"); }
    // An ASSERT in a helper leaves only the helper, not the test that called it, so after a
    // failure here the test goes on without the file.
    void Write(const std::string& name, const std::vector<LegoFileEntry>& entries) {
        std::string image, error;
        ASSERT_TRUE(LegoDataFileImage(entries, &image, &error)) << error;
        dir_.write("iff/" + name + ".iff", image);
    }
    // damg.iff with the one entry TDMG (radius 700, half extents 300 500
    // 200, origin 150, 60 hit points, damage 40, class 2/1), opened.
    void WriteTdmgAndInit() {
        // The fields are written in the order the loader reads them, and the file must exist
        // before damg_Init runs. The last two bytes, 2 and 1, end up together in classWord as 2 *
        // 16 + 1, which is 33.
        LegoFileEntry e{"TDMG", {}};
        e.fields.Long(700).Long(300).Long(500).Long(200).Long(150).Long(60).Long(40).Byte(2).Byte(1);
        Write("damg", {e});
        damg_Init();
    }
    // A mission record holding just the key string.
    IffChunk Record(const std::string& key) {
        // The image and the form are members so that they live on after the return, while the
        // caller reads the chunk. The next call replaces both, so an earlier chunk must not be
        // used after it. The name "mission.iff" is what the error texts below quote.
        IffData d;
        d.str(key);
        image_ = IffWriter().chunk("REC ", d).image();
        form_ = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "mission.iff");
        return iffOpenForm(form_);
    }
    TempDir dir_;
    std::string image_;
    IffForm form_{};
};

TEST_F(ComponentFiles, DamageEntryFillsTheSlot) {
    WriteTdmgAndInit();
    WorldObject owner{};
    // Only the first four characters form the key, so "TDMGXX" finds the entry TDMG. Its damage of
    // 40 is over half of the 60 hit points, so the component is burning from the moment it is
    // created.
    IffChunk c = Record("TDMGXX");
    DamageSlot* d = damg_Create(&c, 3, "MGOB", nullptr, &owner);
    ASSERT_EQ(d, &aDamage[0]);
    EXPECT_EQ(d->radius, 700);
    EXPECT_EQ(d->halfExtents[2], 200);
    EXPECT_EQ(d->originHeight, 150);
    EXPECT_EQ(d->hitPoints, 60);
    EXPECT_EQ(d->damage, 40);
    EXPECT_EQ(d->burning, 1) << "starts above half damage";
    EXPECT_EQ(d->classWord, 2u * 16 + 1);
    damg_Free(d);
    // A slotIndex of -1 marks the slot as free.
    EXPECT_EQ(aDamage[0].link.slotIndex, -1);
}

TEST_F(ComponentFiles, RadioKeysLineUpAndThePlayersMustExist) {
    // The file holds PRAD alone. The first key is in no file, yet rdio_Create accepts it and keeps
    // its first four characters.
    Write("plyrrdio", {LegoFileEntry{"PRAD", {}}});
    IffChunk c = Record("ANYKEY");
    EXPECT_STREQ(rdio_Create(&c).text, "ANYK") << "a non-player key is never looked up";
    plyrrdio_Init();
    WorldObject owner{};
    c = Record("PRAD");
    PlayerRadio* r = plyrrdio_Create(&c, 1, "PLYR", &owner);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->words[1], -1);
    c = Record("PRAD");
    EXPECT_EQ(plyrrdio_Create(&c, 1, "PLYR", &owner), nullptr) << "one slot";

    // Initialising again clears the one slot taken above, so the missing key decides the outcome
    // and not the lack of a slot.
    plyrrdio_Init();
    c = Record("MISS");
    EXPECT_FATAL(plyrrdio_Create(&c, 7, "PLYR", &owner), 101, "MISS, PLYR, 7");
}

// A key the mission names that the component file lacks: the stop names the
// mission (what is damaged) on the screen, and the log says which file lacks
// the entry. A key the program names itself still blames the data file.
TEST_F(ComponentFiles, AMissingEntryAMissionNamesBlamesTheMission) {
    WriteTdmgAndInit();
    WorldObject owner{};
    IffChunk c = Record("QDMG");
    EXPECT_FATAL(damg_Create(&c, 3, "MGOB", nullptr, &owner), 101, " - mission\\.iff\\.\n");
    // This looks for the log text, where the key, the kind and the number passed to damg_Create
    // appear in that order. The pattern is a regular expression inside a C++ string, so four
    // backslashes stand for the single one in the path.
    c = Record("QDMG");
    EXPECT_FATAL(damg_Create(&c, 3, "MGOB", nullptr, &owner), 101, "QDMG, MGOB, 3: no entry QDMG in iff\\\\damg\\.iff");
    // No mission record is passed here, so the message has only the data file to name.
    EXPECT_FATAL(damg_Load(nullptr, &aDamage[0], LegoKeyOf("QDMG"), "MGOB", 3), 101, " - iff\\\\damg\\.iff\\.\n");
}

}  // namespace
