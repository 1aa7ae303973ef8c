/*
 * Runs the sprite table on a live rendering engine and checks how sprites are spawned, aged, given
 * up and removed. SpawnBitmap fills a slot in the shared Sprites table and returns the engine's
 * bitmap, which MoveBitmap and RemoveBitmap take back as the key to that slot. UpdateBitmaps
 * advances sprites and smoke emitters by one FrameTime, so expected values follow from frame
 * counts. Settings.MaxBitmaps, View.position and the table are globals, which the tests change
 * freely and the fixture sets up and empties around each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/rendpub.h"
#include "god/sprite.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "god/tracer.h"
#include "tests/support/demotree.h"
#include "tests/unit/god/world_fixture.h"

namespace {

// Sprites on the demo tree, whose main resource file holds the sprite types.
class Sprites_ : public World {
protected:
    // The ini file is named without a directory, so the demo tree has to be the working directory
    // before the engine starts. Frames last a quarter of a second here, four updates to a second;
    // tests that need finer steps change FrameTime themselves.
    void SetUp() override {
        World::SetUp();
        ASSERT_TRUE(demotree::Enter(dir_.path(), &old_));
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        ASSERT_EQ(RendPub_Init(ini.c_str(), 0), 1);
        RendPub_InitBitmaps(ini.c_str(), 0);
        RendPub_InitObjectSystem(ini.c_str());
        Settings.MaxBitmaps = kSpriteSlots;
        InitBitmaps();
        FrameTime = kOne / 4;
        Environment.wind = FixVector{0, 0, 0};
        WorldSize = 1 << 20;
    }
    // Sprites and tracers are ended while the demo tree is still the working directory. If the old
    // directory cannot be restored the run aborts, since later tests would resolve their relative
    // paths in the wrong place.
    void TearDown() override {
        for (SpriteEffect& s : Sprites)
            if (s.renderObject) RemoveBitmap(s.renderObject);
        for (TracerRecord& t : Tracers)
            if (t.weaponType) EndTracer(&t);
        // Smoke still going would puff into a later test that has no engine.
        for (SmokeEmitter& e : SmokeEmitters) e = SmokeEmitter{};
        if (chdir(old_.c_str()) != 0) std::abort();
        World::TearDown();
    }
    // A slot is in use while it has a render object. The default type of -1 counts sprites of
    // every type.
    static int Live(int type = -1) {
        int n = 0;
        for (const SpriteEffect& s : Sprites) n += s.renderObject && (type < 0 || s.type == type);
        return n;
    }
    static void Run(int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) UpdateBitmaps();
    }

    TempDir dir_{false};
    std::string old_;
};

TEST_F(Sprites_, TypesOutsideOneToFourteenTakeNoSlot) {
    EXPECT_EQ(SpawnBitmap(0, 100, 100, 100, 16 * kOne, 1, 0), nullptr);
    EXPECT_EQ(SpawnBitmap(15, 100, 100, 100, 16 * kOne, 1, 0), nullptr);
    EXPECT_EQ(Live(), 0);
    JWBitmap* b = SpawnBitmap(kSpriteSpark, 100, 100, 100, 16 * kOne, 1, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Sprites[0].renderObject, b);
    EXPECT_EQ(Sprites[0].type, kSpriteSpark);
    RemoveBitmap(b);
    EXPECT_EQ(Live(), 0);
    RemoveBitmap(b);  // a second removal finds nothing
    MoveBitmap(b, 5, 5, 5);  // nor does moving a sprite that is gone
}

// With a single slot, the near spark can only be placed by giving up the flare 9000 units away.
TEST_F(Sprites_, ASpriteGivenUpIsNoLongerMovedByItsHolder) {
    Settings.MaxBitmaps = 1;
    View.position = FixVector{0, 0, 0};
    JWBitmap* flare = SpawnBitmap(kSpriteFlare, 9000, 0, 0, 16 * kOne, 1000, 1);
    ASSERT_NE(flare, nullptr);
    MoveBitmap(flare, 8000, 0, 0);
    EXPECT_EQ(RendPub_GetBitmapPosition(flare).x, 8000);
    JWBitmap* spark = SpawnBitmap(kSpriteSpark, 10, 10, 10, 16 * kOne, 1, 0);
    ASSERT_NE(spark, nullptr);
    // The engine may hand the spark the flare's old address. A move through the old pointer would
    // then rightly move the spark, so the stale move is tried only when the two differ.
    if (spark != flare) MoveBitmap(flare, 7000, 0, 0);
    EXPECT_EQ(RendPub_GetBitmapPosition(spark).x, 10);
}

// A sprite that ends (its animation over, or given up to a newer one) is
// taken from the countermeasure that holds it, so the holder never moves a
// newer sprite that got the same address.
TEST_F(Sprites_, AnEndedSpriteIsTakenFromItsHolder) {
    CountermeasureMovement* holder = cmsrmcon_Slot(0);
    ASSERT_NE(holder, nullptr);
    const CountermeasureMovement saved = *holder;
    View.position = FixVector{0, 0, 0};
    // A limit of 10 leaves room, so the sprite ends through RemoveBitmap; a limit of 1 makes the
    // spark push it out. Both ways must clear the holder's pointer.
    for (int32_t max : {10, 1}) {
        Settings.MaxBitmaps = max;
        holder->sprite = SpawnBitmap(kSpriteFlare, 9000, 0, 0, 16 * kOne, 1000, 1);
        ASSERT_NE(holder->sprite, nullptr);
        JWBitmap* held = holder->sprite;
        if (max == 1) SpawnBitmap(kSpriteSpark, 10, 10, 10, 16 * kOne, 1, 0);  // gives the flare up
        else RemoveBitmap(held);  // as the engine calls it at the animation's end
        EXPECT_EQ(holder->sprite, nullptr) << "table of " << max;
        for (SpriteEffect& s : Sprites)
            if (s.renderObject) RemoveBitmap(s.renderObject);
    }
    *holder = saved;
}

// From a camera at the origin the three smokes are 1000, 9000 and 5000 units away, so the one in
// slot 1 goes and the spark takes its slot.
TEST_F(Sprites_, AFullTableGivesUpTheFarthestSprite) {
    Settings.MaxBitmaps = 3;
    View.position = FixVector{0, 0, 0};
    SpawnBitmap(kSpriteSmoke, 1000, 0, 0, 32 * kOne, 1000, 0);
    SpawnBitmap(kSpriteSmoke, 9000, 0, 0, 32 * kOne, 1000, 0);
    SpawnBitmap(kSpriteSmoke, 0, 5000, 0, 32 * kOne, 1000, 0);
    JWBitmap* b = SpawnBitmap(kSpriteSpark, 10, 10, 10, 16 * kOne, 1, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Sprites[1].renderObject, b);
    EXPECT_EQ(Sprites[1].type, kSpriteSpark);
    EXPECT_EQ(Live(), 3);
    // A sprite under the camera is never given up.
    Settings.MaxBitmaps = 1;
    // Slot 0 is emptied so that the smoke at the camera can be placed under the limit of 1.
    RemoveBitmap(Sprites[0].renderObject);
    SpawnBitmap(kSpriteSmoke, 0, 0, 0, 32 * kOne, 1000, 0);
    EXPECT_EQ(SpawnBitmap(kSpriteSpark, 10, 10, 10, 16 * kOne, 1, 0), nullptr);
    Settings.MaxBitmaps = 0;
    for (SpriteEffect& s : Sprites)
        if (s.renderObject) RemoveBitmap(s.renderObject);
    EXPECT_EQ(SpawnBitmap(kSpriteSpark, 10, 10, 10, 16 * kOne, 1, 0), nullptr);
}

// The scale holds at 40 up to and including 30 s, then is 16 less the whole seconds past thirty:
// 16 at 30.25 s, 14 at 32 s and 6 at 40 s. The sprite is still there at exactly 40 s and goes in
// the next frame.
TEST_F(Sprites_, FireShrinksAfterThirtySecondsAndGoesAfterForty) {
    JWBitmap* b = SpawnBitmap(kSpriteFire, 100, 100, 0, 40 * kOne, 1000, 1);
    ASSERT_NE(b, nullptr);
    struct Step {
        int32_t quarters;  // total frames of 0.25 s so far
        Fixed scale;
    } steps[] = {{120, 40 * kOne}, {121, 16 * kOne}, {124, 15 * kOne}, {125, 15 * kOne}, {128, 14 * kOne},
                 {160, 6 * kOne}};
    int32_t done = 0;
    for (const Step& s : steps) {
        // The table holds running totals, so only the difference is run: from 121 to 124 that is
        // three frames.
        Run(s.quarters - done);
        done = s.quarters;
        ASSERT_EQ(Sprites[0].renderObject, b) << s.quarters;
        EXPECT_EQ(RendPub_GetBitmapScale(b), s.scale) << s.quarters;
    }
    Run(1);
    EXPECT_EQ(Live(), 0) << "gone after 40 s";
}

// The rise is about 1024 units a second: 10240 after 40 frames, with 32 units of tolerance a
// frame. After 76 frames (19 s) the smoke is near 19456, still under the limit of 20000; after 84
// (21 s) it is near 21504 and gone.
TEST_F(Sprites_, SmokeRisesGrowsAndEndsHighAboveTheGround) {
    JWBitmap* b = SpawnBitmap(kSpriteSmoke, 50000, 50000, 0, 32 * kOne, 1000, 1);
    ASSERT_NE(b, nullptr);
    Run(40);
    EXPECT_EQ(RendPub_GetBitmapScale(b), 92 * kOne) << "32 + 6 a second for 10 s";
    EXPECT_NEAR(Sprites[0].position.z, 10240, 40 * 32);
    EXPECT_EQ(RendPub_GetBitmapPosition(b).z, Sprites[0].position.z);
    Run(36);
    EXPECT_EQ(Live(), 1) << "below the ground + 20000";
    Run(8);
    EXPECT_EQ(Live(), 0) << "above the ground + 20000";
}

TEST_F(Sprites_, AnEmitterPuffsLessOftenTowardsItsEnd) {
    StartSmokeEmitter(50000, 50000, 0, 60 * kOne, kOne / 2);
    FrameTime = kOne / 8;
    // Puffs are counted over the first 30 s, the next 15 s and the last 15 s. An interval of half
    // a second gives 60, then one a second gives 15, then one every two seconds gives 7.
    int puffs[3] = {};
    for (int frame = 0; frame < 60 * 8; ++frame) {
        UpdateBitmaps();
        // A puff of this frame was updated once, in the same pass.
        for (const SpriteEffect& s : Sprites)
            if (s.renderObject && s.type == kSpriteSmoke && s.age == FrameTime)
                ++puffs[frame < 30 * 8 ? 0 : frame < 45 * 8 ? 1 : 2];
    }
    EXPECT_EQ(puffs[0], 60);
    EXPECT_EQ(puffs[1], 15);
    EXPECT_EQ(puffs[2], 7);
    EXPECT_EQ(SmokeEmitters[0].active, 0);
    // All 40 busy: the next is dropped.
    for (int i = 0; i < kSmokeEmitters; ++i) StartSmokeEmitter(0, 0, 0, 10 * kOne, kOne);
    // The marker position 7 must turn up in no emitter, which shows that a busy one is not
    // overwritten either.
    StartSmokeEmitter(7, 7, 7, 10 * kOne, kOne);
    for (const SmokeEmitter& e : SmokeEmitters) EXPECT_NE(e.position.x, 7);
}

// The height of 5000 passed in is not where debris starts: it is placed by the ground height under
// it. The short frame keeps the first update close to that start.
TEST_F(Sprites_, DebrisIsThrownUpFromTheGroundAndFallsBack) {
    JWBitmap* b = SpawnBitmap(kSpriteDebris, 40000, 40000, 5000, 16 * kOne, 100, 1);
    ASSERT_NE(b, nullptr);
    FrameTime = kOne / 32;
    UpdateBitmaps();
    const int32_t ground = GetGroundHeight(40000, 40000);
    EXPECT_NEAR(Sprites[0].position.z, ground + 20, 70) << "thrown up from just above the ground";
    int frames = 1;
    // The cap of ten seconds makes debris that never lands fail the test instead of hanging it.
    while (Live(kSpriteDebris) && frames < 32 * 10) {
        UpdateBitmaps();
        ++frames;
    }
    EXPECT_EQ(Live(kSpriteDebris), 0) << "fell below the ground";
}

// Ending a tracer before its flight time is up counts as a hit. In the air at 3000 that leaves a
// spark; at -10 it leaves dust or a splash, and the test accepts either.
TEST_F(Sprites_, ATracerHitLeavesAnImpactSprite) {
    WeaponType* gun = &aTypeWeapon[0];
    gun->effect[9] = 30000;
    gun->effect[0] = 2 * kOne;
    struct Case {
        int32_t z;
        int32_t type;
    } cases[] = {{3000, kSpriteSpark}, {-10, -1}};
    for (const Case& c : cases) {
        ASSERT_EQ(SpawnTracer(gun, FixVector{1000, 1000, c.z}, 0, 0, 0, nullptr, 4), 1);
        EndTracer(&Tracers[0]);
        if (c.type > 0) {
            EXPECT_EQ(Live(c.type), 1);
        } else {
            EXPECT_EQ(Live(kSpriteDust) + Live(kSpriteSplash), 1) << "on the ground";
        }
        for (SpriteEffect& s : Sprites)
            if (s.renderObject) RemoveBitmap(s.renderObject);
    }
    // An end by the flight time leaves none.
    gun->effect[0] = kOne / 8;
    // The flight time of an eighth of a second is shorter than the quarter-second frame, so a
    // single update already passes it.
    ASSERT_EQ(SpawnTracer(gun, FixVector{1000, 1000, 3000}, 0, 0, 0, nullptr, 4), 1);
    UpdateTracers();
    EXPECT_EQ(Tracers[0].weaponType, nullptr);
    EXPECT_EQ(Live(), 0);
}

// Either type may come up, so several are spawned. A size of 12 must give a scale of 48 in 16.16.
TEST_F(Sprites_, ExplosionsAreTypeOneOrTwoScaledBySize) {
    for (int i = 0; i < 8; ++i) ASSERT_NE(SpawnExplosionBitmap(100, 100, 100, 12), nullptr);
    for (const SpriteEffect& s : Sprites)
        if (s.renderObject) {
            EXPECT_TRUE(s.type == 1 || s.type == 2);
            EXPECT_EQ(RendPub_GetBitmapScale(s.renderObject), 3 * 16 * kOne);
        }
}

}  // namespace
