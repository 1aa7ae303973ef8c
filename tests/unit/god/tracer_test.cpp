/*
 * Fires tracers into the shared Tracers table and checks their flight, splitting, ending and
 * model. SpawnTracer takes a free record, UpdateTracers moves the records in use by one FrameTime
 * and EndTracer frees one; a record is in use while its weaponType is set. Since records are taken
 * from the front of the table, the tests address them by index, which holds only if the table
 * starts out empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/rendpub.h"
#include "god/tracer.h"
#include "tests/support/demotree.h"
#include "tests/unit/god/world_fixture.h"

namespace {

// A world on the demo tree, whose appearance files hold the tracer models.
class Tracing : public World {
protected:
    // The demo tree is entered before the engine reads its ini file by relative name. Gravity is
    // switched off so that paths are straight and positions can be compared exactly; its old value
    // is kept because Environment outlives the test.
    void SetUp() override {
        World::SetUp();
        ASSERT_TRUE(demotree::Enter(dir_.path(), &old_));
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        ASSERT_EQ(RendPub_Init(ini.c_str(), 0), 1);
        RendPub_InitObjectSystem(ini.c_str());
        RendPub_InitBitmaps(ini.c_str(), 0);
        std::strcpy(Gmst.theatre, "EUROPE");
        WorldSize = 1 << 20;
        FrameTime = kOne / 8;
        savedGravity_ = Environment.gravity;
        Environment.gravity = 0;
        gun = &aTypeWeapon[0];
        gun->effect[9] = 30000;
        gun->effect[0] = 2 * kOne;
    }
    void TearDown() override {
        Environment.gravity = savedGravity_;
        for (TracerRecord& t : Tracers)
            if (t.weaponType) EndTracer(&t);
        if (chdir(old_.c_str()) != 0) std::abort();
        World::TearDown();
    }
    // With all three angles at 0 the shot flies north, along y, at the gun's 30000 units a second.
    // Returns 1 when a record was taken and 0 when the table is full.
    int32_t Fire(int32_t shots, FixVector at = {1000, 1000, 5000}, WorldObject* shooter = nullptr) {
        return SpawnTracer(gun, at, 0, 0, 0, shooter, shots);
    }
    static int Flying() {
        int n = 0;
        for (const TracerRecord& t : Tracers) n += t.weaponType != nullptr;
        return n;
    }

    WeaponType* gun = nullptr;
    TempDir dir_{false};
    std::string old_;
    Fixed savedGravity_ = 0;
};

TEST_F(Tracing, ABurstSplitsAlongItsFirstStep) {
    // Velocity 30000 north, an eighth of a second: a first step of 3750. New
    // records lie at a third or a half of it and take their own step in the
    // same pass.
    struct Case {
        // New records carry 4 shots each and the first keeps the rest: 9 leaves it 1, 6 leaves it
        // 2. For 12 shots the starts are 1000, 2250 and 3500, and the step of 3750 takes them to
        // 4750, 6000 and 7250. For 8 the second starts halfway, at 2875, and ends at 6625.
        int32_t shots;
        std::vector<int32_t> shotsAfter, yAfter;
    } cases[] = {
        {12, {4, 4, 4}, {4750, 6000, 7250}},
        {9, {1, 4, 4}, {4750, 6000, 7250}},
        {8, {4, 4}, {4750, 6625}},
        {6, {2, 4}, {4750, 6625}},
        {4, {4}, {4750}},
    };
    for (const Case& c : cases) {
        // The table is emptied between cases so that each burst begins at record 0.
        for (TracerRecord& t : Tracers)
            if (t.weaponType) EndTracer(&t);
        ASSERT_EQ(Fire(c.shots), 1);
        UpdateTracers();
        ASSERT_EQ(Flying(), static_cast<int>(c.shotsAfter.size())) << c.shots;
        for (size_t i = 0; i < c.shotsAfter.size(); ++i) {
            EXPECT_EQ(Tracers[i].shots, c.shotsAfter[i]) << c.shots << " record " << i;
            EXPECT_EQ(Tracers[i].position.y, c.yAfter[i]) << c.shots << " record " << i;
            EXPECT_EQ(Tracers[i].position.x, 1000);
        }
        // A later update never splits again.
        UpdateTracers();
        EXPECT_EQ(Flying(), static_cast<int>(c.shotsAfter.size()));
    }
}

// With 98 records filled, the burst takes number 98 and its split finds only 99 free. The 4 shots
// of the third part stay with the first record, which is left with 8.
TEST_F(Tracing, AFullTableRefusesAndASplitKeepsWhatFindsNoRecord) {
    for (int i = 0; i < kTracerRecords - 2; ++i) ASSERT_EQ(Fire(1, {100000, 100000, 5000}), 1);
    ASSERT_EQ(Fire(12), 1);
    UpdateTracers();
    EXPECT_EQ(Tracers[98].shots, 8);
    EXPECT_EQ(Tracers[99].shots, 4);
    EXPECT_EQ(Tracers[99].position.y, 1000 + 1250 + 3750);
    EXPECT_EQ(Fire(4), 0) << "all 100 records in use";
    EXPECT_EQ(Flying(), kTracerRecords);
}

TEST_F(Tracing, FlightTimeAndTheMapEdgeEndATracerQuietly) {
    gun->effect[0] = kOne / 4;
    ASSERT_EQ(Fire(4), 1);
    UpdateTracers();
    UpdateTracers();
    EXPECT_NE(Tracers[0].weaponType, nullptr) << "0.25 s is not beyond the flight time";
    UpdateTracers();
    EXPECT_EQ(Tracers[0].weaponType, nullptr) << "0.375 s is beyond it";
    EXPECT_EQ(Tracers[0].renderObject, nullptr);

    // Two tracers, the first about to leave the map: the second flies on.
    gun->effect[0] = 2 * kOne;
    // This tracer starts 100 units short of the northern edge, so its first step of 3750 crosses
    // it.
    ASSERT_EQ(Fire(4, {1000, WorldSize - 100, 5000}), 1);
    ASSERT_EQ(Fire(4), 1);
    UpdateTracers();
    EXPECT_EQ(Tracers[0].weaponType, nullptr);
    EXPECT_NE(Tracers[1].weaponType, nullptr);
    EXPECT_EQ(Tracers[1].position.y, 4750);
}

// The position moves before the velocity changes. The first update leaves the height at 5000 and
// sets the fall to 10240 / 8 = 1280; the second drops it by 1280 / 8 = 160.
TEST_F(Tracing, GravityBendsThePathAfterTheFirstStep) {
    Environment.gravity = 10 * kOne << 10;  // 10240 units per second squared, in 16.16
    ASSERT_EQ(Fire(4), 1);
    UpdateTracers();
    EXPECT_EQ(Tracers[0].position.z, 5000);
    EXPECT_EQ(Tracers[0].velocity.z, -1280);
    UpdateTracers();
    EXPECT_EQ(Tracers[0].position.z, 5000 - 160);
}

// The helicopter's velocity is in 16.16 while the tracer's is in whole units, so 500 * kOne
// arrives as 500.
TEST_F(Tracing, OnlyAShooterWithoutATargetPassesOnItsVelocity) {
    HeliSlot* slot = NewHeli();
    WorldObject* heli = Place(KIND_HELI, slot, At(50000, 50000, 5000));
    slot->movement->velocity = FixVector{500 * kOne, 0, 0};
    ASSERT_EQ(Fire(1, {50000, 50000, 5000}, heli), 1);
    EXPECT_EQ(Tracers[0].velocity.x, 500);
    EXPECT_EQ(Tracers[0].velocity.y, 30000);
    WorldObject* target = Place(KIND_HELI, NewHeli(), At(60000, 60000, 5000));
    slot->detection->target = target;
    ASSERT_EQ(Fire(1, {50000, 50000, 5000}, heli), 1);
    EXPECT_EQ(Tracers[1].velocity.x, 0);
    EXPECT_EQ(Tracers[1].shooter, heli);
}

TEST_F(Tracing, TheModelFollowsTheTheatre) {
    ASSERT_EQ(Fire(1), 1);
    ASSERT_NE(Tracers[0].renderObject, nullptr) << "the demo tree has the tracer model";
    EXPECT_EQ(RendPub_GetObjectShadow(Tracers[0].renderObject), 0);
    EXPECT_STREQ(TracerModelId(), "ftrac1_0");
    std::strcpy(Gmst.theatre, "desert_1");
    EXPECT_STREQ(TracerModelId(), "dtrac1_0");
    EXPECT_STREQ(Gmst.theatre, "DESERT_1") << "the stored name is upper-cased in place";
    // A name cut short does not select the desert model and falls back to the same one as EUROPE.
    std::strcpy(Gmst.theatre, "DESER");
    EXPECT_STREQ(TracerModelId(), "ftrac1_0");
}

TEST_F(Tracing, EndingFreesTheRecordAndIgnoresStrangers) {
    ASSERT_EQ(Fire(4), 1);
    // The copy has the same contents but lies outside the table, so ending it must leave the
    // original flying.
    TracerRecord stranger = Tracers[0];
    EndTracer(&stranger);
    EndTracer(nullptr);
    EXPECT_NE(Tracers[0].weaponType, nullptr);
    EndTracer(&Tracers[0]);
    EXPECT_EQ(Tracers[0].weaponType, nullptr);
    EXPECT_EQ(Tracers[0].shooter, nullptr);
    EXPECT_EQ(Tracers[0].renderObject, nullptr);
    EXPECT_EQ(Fire(4), 1) << "the freed record is taken again";
    EXPECT_EQ(Flying(), 1);
}

TEST_F(Tracing, InitFreesEveryRecordAndKeepsTheModelResident) {
    ASSERT_EQ(Fire(4), 1);
    EndTracer(&Tracers[0]);
    // Marks a record as in use without a spawn, so that InitTracers has something to clear.
    Tracers[3].weaponType = gun;
    InitTracers();
    EXPECT_EQ(Flying(), 0);
    // No tracer holds a model at this point, so the fresh load shows that InitTracers itself keeps
    // it loaded and pinned.
    VFX_OA_Ref* probe = RendPub_LoadObject(TracerModelId(), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(RendPub_IsObjectPinned(probe), 1);
    EXPECT_EQ(RendPub_IsObjectLoaded(probe), 1);
    RendPub_DestroyObject(probe);
}

}  // namespace
