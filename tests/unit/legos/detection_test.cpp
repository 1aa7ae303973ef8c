// The AI units' sensors on the demo mission: the gunship and the wingman
// looking for each other and for the player, the SAM site's radar taking the
// player on and locking, terrain masking, low flight, jamming, the hold flag,
// the scan allowance and the wingman's contact list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <vector>

#include "god/camera.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/dtctcommon.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "tests/support/demotree.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int32_t kMetre = 128;

class DetectionTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        gControlBlock.playerLoadout = PlayerLoadout();
        LoadDemoMission();
        // The sensors' draws (scan times, detection chances) start from one
        // place, whatever the mission's load drew: how much that is depends on
        // what an earlier run in the process left loaded.
        GameSeed(1);
        TimeCompression = 1;
        FrameTime = kOne / 20;
        GameTime = 60 * kOne;
        Settings.EnemyQuality = 0;
        GmstHoldFlag = 0;
        PaletteFade.level1 = 0;
        player_ = &ObjectList[0];
        ASSERT_EQ(player_->kind, KIND_PLAYER);
        for (int32_t i = 0; i < kObjectSlots; ++i) {
            WorldObject* o = &ObjectList[i];
            if (o->kind == KIND_WINGMAN && !wingman_) wingman_ = o;
            if (o->kind == KIND_HELI && !gunship_) gunship_ = o;
            if (o->kind == KIND_SGOB && !sam_) sam_ = o;
            if (o->kind == KIND_MGOB && !tank_) tank_ = o;
        }
        ASSERT_TRUE(wingman_ && gunship_ && sam_ && tank_);
        for (WorldObject* o : {player_, wingman_, gunship_, sam_, tank_}) o->state = STATE_ACTIVE;
        samDetection_ = StationarySlotOf(sam_)->detection;
        ASSERT_NE(samDetection_, nullptr);
        ASSERT_EQ(samDetection_->role, 3);
        // Everything starts far from everything else: the helicopters high
        // over the far west of the map.
        Place(player_, sam_, -20000, -20000, 300, 0);
        Place(wingman_, sam_, -20000, -19900, 300, 0);
        Place(gunship_, sam_, -20000, -12000, 300, 0);
    }

    // The demo's loadout: the basic model, without the fire-control radar.
    virtual int32_t PlayerLoadout() const { return 0; }

    // dx, dy metres from the reference, metres above the ground under it.
    static void Place(WorldObject* o, const WorldObject* from, int32_t dx, int32_t dy, int32_t above, Angle heading) {
        const int32_t x = from->position.x + dx * kMetre, y = from->position.y + dy * kMetre;
        o->position = o->previousPosition = FixVector{x, y, GetGroundHeight(x, y) + above * kMetre};
        o->orientation = FixAngles{heading, 0, 0};
    }
    // Turns the object's nose towards the other.
    static void Face(WorldObject* o, const WorldObject* other) {
        o->orientation.heading = 0;
        const Angle b = AngleBearingTo(o->orientation, o->position, other->position);
        o->orientation.heading = b;
        if (Abs(AngleBearingTo(o->orientation, o->position, other->position)) > 0x1000000)
            o->orientation.heading = 0u - b;
    }
    static uint32_t Abs(Angle a) {
        const int32_t s = static_cast<int32_t>(a);
        return s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
    }

    // One frame of the AI units' sensors, with the allowance of a fast frame.
    void Frame() {
        GameTime += FrameTime;
        GroundDetectQuota = HeliDetectQuota = 100;
        GroundDetectIndex = HeliDetectIndex = 0;
        LineOfSightCount = 0;
        for (int32_t i = 0; i < kObjectSlots; ++i) {
            WorldObject* o = &ObjectList[i];
            if (o->state != STATE_ACTIVE) continue;
            if ((o->kind == KIND_SGOB || o->kind == KIND_MGOB)) {
                GroundDetection* d = o->kind == KIND_SGOB ? StationarySlotOf(o)->detection : MobileSlotOf(o)->detection;
                if (d) gobjdtct_Update(d);
            } else if (o->kind == KIND_WINGMAN || o->kind == KIND_HELI) {
                if (HeliDetection* d = HeliSlotOf(o)->detection) nplydtct_Update(d);
            }
        }
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) Frame();
    }
    WorldObject* TargetOf(const WorldObject* o) { return Object_GetTarget(o, 1, -1); }
    // The player 300 m up in the open 5 km from the site, until its radar has
    // taken him on (at most 10 s).
    // The warning's words reach the queue for the life of this: sixteen
    // channels, speech and the warning voice on; as they were after it, the
    // queue and the warning list emptied.
    struct Listening {
        int32_t channels = NumberChannels, speech = SpeechOn, betty = BettySpeechOn;
        WorldObject* site;
        explicit Listening(WorldObject* s) : site(s) {
            NumberChannels = 16;
            SpeechOn = BettySpeechOn = 1;
        }
        ~Listening() {
            ClearSpeech();
            RwrCount = 0;
            site->trackListIndex = -1;
            TimeCompression = 1;
            NumberChannels = channels;
            SpeechOn = speech;
            BettySpeechOn = betty;
        }
    };
    // The player `above` metres up, `metres` from the tank with his nose on
    // it and a clear line of sight, tried at `steps` bearings around it;
    // false when every one is masked.
    bool FacingTheTankInTheOpen(int32_t metres, int32_t above, int32_t steps) {
        for (int32_t step = 0; step < steps; ++step) {
            const double a = step * 2 * 3.14159265358979 / steps;
            Place(player_, tank_, static_cast<int32_t>(metres * std::cos(a)), static_cast<int32_t>(metres * std::sin(a)),
                  above, 0);
            Face(player_, tank_);
            if (ObjectLineOfSight(player_, tank_) != 0) return true;
        }
        return false;
    }
    static void ClearSpeech() {
        for (SoundRequest& r : RequestQueue) r = SoundRequest{};
        SpeechResetSlots();
    }
    // The radar warning's words now queued, in order.
    static std::vector<std::string> RwrSpoken() {
        std::vector<std::string> names;
        for (const SoundRequest& r : RequestQueue)
            if (r.effect && std::strncmp(r.effect->name, "rwr", 3) == 0) names.emplace_back(r.effect->name);
        return names;
    }

    void TakenOnBySite() {
        int32_t dx = 0, dy = 0;
        ASSERT_TRUE(FindPoint(false, &dx, &dy, 5000, 300));
        Place(player_, sam_, dx, dy, 300, 0);
        for (int frames = 0; TargetOf(sam_) != player_ && frames < 200; ++frames) Frame();
        ASSERT_EQ(TargetOf(sam_), player_);
    }

    // A point about `metres` from the site whose line of sight at `above`
    // metres over the ground the terrain blocks (masked) or leaves open;
    // false when there is none.
    bool FindPoint(bool masked, int32_t* dx, int32_t* dy, int32_t metres = 4000, int32_t above = 60) {
        for (int32_t step = 0; step < 72; ++step) {
            const double a = step * 3.14159265358979 / 36;
            for (int32_t r : {metres, metres - 500, metres + 500}) {
                const int32_t x = static_cast<int32_t>(r * std::cos(a)), y = static_cast<int32_t>(r * std::sin(a));
                Place(player_, sam_, x, y, above, 0);
                if ((ObjectLineOfSight(sam_, player_) == 0) == masked) {
                    *dx = x;
                    *dy = y;
                    return true;
                }
            }
        }
        return false;
    }

    WorldObject* player_ = nullptr;
    WorldObject* wingman_ = nullptr;
    WorldObject* gunship_ = nullptr;
    WorldObject* sam_ = nullptr;
    WorldObject* tank_ = nullptr;
    GroundDetection* samDetection_ = nullptr;
};

// The demo's units find each other: the gunship sees the Kestrel flight, the
// wingman sees the gunship, and the SAM site's radar takes the player on.
TEST_F(DetectionTest, TheAiUnitsDetectThePlayerAndEachOther) {
    int32_t dx = 0, dy = 0;
    ASSERT_TRUE(FindPoint(false, &dx, &dy, 3000, 200));
    Place(player_, sam_, dx, dy, 200, 0);
    Place(wingman_, sam_, dx + 60, dy, 200, 0);
    Place(gunship_, sam_, dx / 2, dy / 2, 200, 0);
    Face(gunship_, player_);
    Face(wingman_, gunship_);
    Face(player_, gunship_);
    ASSERT_NE(ObjectLineOfSight(gunship_, player_), 0);
    Run(3);
    const WorldObject* seenByGunship = TargetOf(gunship_);
    EXPECT_TRUE(seenByGunship == player_ || seenByGunship == wingman_);
    EXPECT_EQ(TargetOf(wingman_), gunship_);
    EXPECT_EQ(TargetOf(sam_), player_);
    EXPECT_GE(samDetection_->state, 2);
}

// The lock builds with each tracking step and comes only once the lock time
// has passed; the player hears the tracking and then the lock tone.
TEST_F(DetectionTest, TheSiteLocksThePlayerAfterItsLockTime) {
    TakenOnBySite();
    if (HasFatalFailure()) return;
    EXPECT_EQ(samDetection_->locked, 0);
    const Fixed acquired = GameTime;
    Fixed lastLockTime = samDetection_->lockTime;
    while (!samDetection_->locked && GameTime - acquired < 30 * kOne) {
        Frame();
        EXPECT_GE(samDetection_->lockTime, lastLockTime);
        lastLockTime = samDetection_->lockTime;
    }
    ASSERT_EQ(samDetection_->locked, 1);
    EXPECT_GE(samDetection_->lockTime, samDetection_->lockThreshold);
    // At 5 km each half-second step adds less than the whole lock time.
    EXPECT_GT(GameTime - acquired, kOne);
    EXPECT_EQ(gobjdtct_IsLocked(sam_), 1);
    EXPECT_EQ(Object_GetDetectState(sam_), 2);
    // The site reports the player it tracks from each tracking step until its
    // next scan, which may fall in the frame of the lock: within a second it
    // is seen.
    bool seen = gobjdtct_Sees(sam_, player_) == 1;
    for (int i = 0; i < 20 && !seen; ++i) {
        Frame();
        seen = gobjdtct_Sees(sam_, player_) == 1;
    }
    EXPECT_TRUE(seen);
}

// The radar warning speaks each new emitter once, when it enters the list,
// and never in the first 25 s of the mission (scaled by the time
// compression): a tracking site heard at 26 s, not at 24 s, nor at 26 s
// with time running twice as fast.
TEST_F(DetectionTest, TheRadarWarningAnnouncesANewEmitterOnceAfterTheQuietTime) {
    TakenOnBySite();
    if (HasFatalFailure()) return;
    ASSERT_GE(Object_GetDetectState(sam_), 1);
    char name[8];
    ASSERT_NE(plyrdtct_ThreatCode(sam_), -1);
    std::snprintf(name, sizeof name, "rwr%d", static_cast<int>(plyrdtct_ThreatCode(sam_)));
    PlayerDetection* det = PlayerSlotOf(player_)->detection;
    ASSERT_NE(det, nullptr);
    ASSERT_EQ(det->rwrFitted, 1);
    const Listening listening(sam_);
    const auto clear = ClearSpeech;
    const auto spoken = RwrSpoken;
    const struct {
        int32_t seconds;
        int32_t compression;
        bool heard;
    } cases[] = {{24, 1, false}, {26, 1, true}, {26, 2, false}, {51, 2, true}};
    const int32_t distance = VecDistance2D(player_->position, sam_->position);
    const Angle bearing = AngleBearingTo(player_->orientation, player_->position, sam_->position);
    for (const auto& c : cases) {
        clear();
        RwrCount = 0;
        sam_->trackListIndex = -1;
        sam_->zeroValue = 0;
        GameTime = c.seconds * kOne;
        TimeCompression = c.compression;
        plyrdtct_RwrStep(det, sam_, distance, bearing, 1);
        ASSERT_EQ(RwrCount, 1) << "the site is listed";
        const std::vector<std::string> first = spoken();
        if (c.heard) {
            ASSERT_EQ(first.size(), 2u) << c.seconds << " s at " << c.compression << "x";
            EXPECT_EQ(first[0].compare(0, std::strlen(name), name), 0) << first[0];
            EXPECT_NE(first[1].find("clk"), std::string::npos) << first[1];
        } else {
            EXPECT_TRUE(first.empty()) << c.seconds << " s at " << c.compression << "x: " << first.front();
        }
        // Listed, it is refreshed, not announced again.
        clear();
        for (int i = 0; i < 3; ++i) plyrdtct_RwrStep(det, sam_, distance, bearing, 1);
        EXPECT_TRUE(spoken().empty());
        EXPECT_EQ(RwrCount, 1);
    }
}

// A missile fired at the player shows on the radar warning receiver, as a
// missile (its own threat code), within the player's scan rotation; one
// fired at someone else does not.
TEST_F(DetectionTest, TheRadarWarningListsAMissileAimedAtThePlayer) {
    PlayerDetection* det = PlayerSlotOf(player_)->detection;
    ASSERT_NE(det, nullptr);
    ASSERT_EQ(det->rwrFitted, 1);
    constexpr uint8_t kSam = 10;
    Place(player_, sam_, 0, -3000, 300, 0);
    Face(player_, sam_);
    Place(wingman_, sam_, 3000, 0, 300, 0);
    const auto launch = [&](WorldObject* target) {
        const FixVector rail = VecAdd(sam_->position, FixVector{0, 0, 400});
        return CreateMissile(sam_, target, sam_, rail, FixAngles{}, kSam);
    };
    const int32_t toPlayer = launch(player_), toWingman = launch(wingman_);
    ASSERT_TRUE(toPlayer >= 0 && toWingman >= 0);
    UpdateObjectManager();   // the new objects join the world
    WorldObject* atPlayer = MissileSlots[toPlayer].object;
    WorldObject* atWingman = MissileSlots[toWingman].object;
    ASSERT_TRUE(atPlayer && atWingman);
    ASSERT_EQ(Object_GetTarget(atPlayer, 1, -1), player_);
    const auto listed = [&](const WorldObject* o) {
        for (int32_t i = 0; i < RwrCount; ++i)
            if (det->rwr[i].object == o) return i;
        return -1;
    };
    // The receiver looks at each object once in ten frames.
    for (int frame = 0; frame < 20 && listed(atPlayer) < 0; ++frame) {
        GameTime += FrameTime;
        LineOfSightCount = 0;
        plyrdtct_Update(det);
    }
    const int32_t at = listed(atPlayer);
    ASSERT_GE(at, 0) << "the missile at the player is not on the warning list";
    EXPECT_EQ(det->rwr[at].threatCode, plyrdtct_ThreatCode(atPlayer));
    EXPECT_NE(det->rwr[at].threatCode, plyrdtct_ThreatCode(sam_)) << "listed as a missile, not as its site";
    EXPECT_LT(listed(atWingman), 0) << "the missile at the wingman is listed";
}

// The radar variant, with the fire-control radar on the mast.
class RadarDetectionTest : public DetectionTest {
protected:
    int32_t PlayerLoadout() const override { return 10; }
};

// The fire-control radar paints a unit out to the range of the situation
// display's scale and, whatever the scale, keeps a contact only within its
// own range: a tank in the open at nine tenths of the reach is on the radar
// list after a sweep, at more than the reach it is not.
TEST_F(RadarDetectionTest, TheFireControlRadarReachesItsRange) {
    PlayerDetection* det = PlayerSlotOf(player_)->detection;
    ASSERT_NE(det, nullptr);
    ASSERT_EQ(det->fcrFitted, 1);
    ASSERT_GT(det->fcrRange, 0);
    PlayerCockpit* cockpit = PlayerSlotOf(player_)->cockpit;
    const int32_t savedScale = cockpit ? cockpit->tsdRange : -1;
    const int32_t fcrMetres = det->fcrRange / kMetre;
    const auto painted = [&](int32_t metres) {
        // The player 300 m up, nose on the tank, at `metres` in the open.
        EXPECT_TRUE(FacingTheTankInTheOpen(metres, 300, 36)) << metres << " m";
        plyrdtct_ResetRadarList();
        tank_->radarListIndex = -1;
        det->sensorMode = 1;
        det->radarMode = 0;
        det->sweepAngle = det->scanLimitLeft;
        det->sweepUp = 1;
        // A sweep across the sector and back.
        for (int frame = 0; frame < 400; ++frame) {
            GameTime += FrameTime;
            LineOfSightCount = 0;
            plyrdtct_Update(det);
        }
        return tank_->radarListIndex >= 0 && tank_->radarListIndex < KSNCount &&
               apTargetsKestrin[tank_->radarListIndex].object == tank_ &&
               apTargetsKestrin[tank_->radarListIndex].marker > 0;
    };
    const struct {
        int32_t scale;    // the display's scale; -1 none chosen
        int32_t metres;
        bool painted;
    } cases[] = {
        {-1, fcrMetres * 9 / 10, true},  {-1, fcrMetres * 12 / 10, false},
        {4, fcrMetres * 9 / 10, true},   {4, fcrMetres * 12 / 10, false},   // 50 km: the radar's own range holds
        {0, 2250, true},                 {0, 3000, false},                   // 2.5 km
        {1, 4500, true},                 {1, 6000, false},                   // 5 km
    };
    for (const auto& c : cases) {
        if (!cockpit && c.scale != -1) continue;
        if (cockpit) cockpit->tsdRange = c.scale;
        EXPECT_EQ(painted(c.metres), c.painted) << "scale " << c.scale << ", " << c.metres << " m, the radar's range "
                                                << fcrMetres << " m";
    }
    if (cockpit) cockpit->tsdRange = savedScale;
}

// Behind a ridge the site does not see the player; in the open at the same
// distance it does.
TEST_F(DetectionTest, TerrainMasksThePlayer) {
    int32_t dx = 0, dy = 0;
    if (FindPoint(true, &dx, &dy)) {
        Place(player_, sam_, dx, dy, 60, 0);
        Run(5);
        EXPECT_EQ(TargetOf(sam_), nullptr) << "masked at " << dx << ", " << dy;
    }
    ASSERT_TRUE(FindPoint(false, &dx, &dy));
    Place(player_, sam_, dx, dy, 60, 0);
    Run(5);
    EXPECT_EQ(TargetOf(sam_), player_) << "open at " << dx << ", " << dy;
}

// A hovering helicopter seen head-on is found only when its lower edge is
// above the minimum height: 1280 units, 640 more per step of EnemyQuality.
TEST_F(DetectionTest, LowHoverStaysUnderTheRadar) {
    struct Case {
        int16_t quality;
        int32_t edge;  // lower edge above the ground, world units
        bool found;
    };
    const Case cases[] = {{0, 1200, false}, {0, 1400, true}, {4, 3700, false}, {4, 3900, true}};
    int32_t dx = 0, dy = 0;
    ASSERT_TRUE(FindPoint(false, &dx, &dy, 2000, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " edge " << c.edge);
        Settings.EnemyQuality = c.quality;
        samDetection_->horizonSlope = 0;
        samDetection_->target = nullptr;
        samDetection_->state = 1;
        samDetection_->autonomous = 0;
        Place(player_, sam_, dx, dy, 0, 0);
        player_->position.z += c.edge + Object_GetHalfHeight(player_);
        Face(player_, sam_);
        ASSERT_NE(ObjectLineOfSight(sam_, player_), 0);
        for (int i = 0; i < 10; ++i) {
            GroundNextScan[samDetection_->link.slotIndex] = 0;
            Frame();
        }
        EXPECT_EQ(TargetOf(sam_) == player_, c.found);
    }
}

// A jammed site keeps the track while its lock time lasts but cannot lock,
// then lets go.
TEST_F(DetectionTest, AJammedSiteTracksWithoutLocking) {
    Place(player_, sam_, 0, -4000, 300, 0);
    HeliWeaponControl* w = HeliWeaponsOf(player_);
    ASSERT_NE(w, nullptr);
    w->radarJammerStrength = 30000;
    w->radarJammerOn = 1;
    gobjdtct_Acquire(samDetection_, player_);
    samDetection_->lockTime = kOne + kOne / 4;
    samDetection_->locked = 1;
    samDetection_->autonomous = 0;
    samDetection_->scanInterval = 0;
    Run(0.6);
    EXPECT_EQ(TargetOf(sam_), player_);
    EXPECT_EQ(samDetection_->state, 2);
    EXPECT_EQ(samDetection_->locked, 0);
    Run(2);
    EXPECT_EQ(samDetection_->state, 0);
    EXPECT_EQ(TargetOf(sam_), nullptr);
    EXPECT_EQ(samDetection_->locked, 0);
}

// Without a jammer the track step switches the target's jammer on.
TEST_F(DetectionTest, TrackingSwitchesTheTargetsJammerOn) {
    Place(player_, sam_, 0, -4000, 300, 0);
    HeliWeaponControl* w = HeliWeaponsOf(player_);
    w->radarJammerStrength = 10;
    w->radarJammerOn = 0;
    gobjdtct_Acquire(samDetection_, player_);
    Run(0.6);
    EXPECT_EQ(w->radarJammerOn, 1);
}

// The realistic warning receiver: a radar that tracks the player from aside
// or behind (not ahead of his nose) does not switch his radar jammer on for
// him; without the setting, or with the site ahead, it does.
TEST_F(DetectionTest, TheRealisticReceiverLeavesTheJammerOffForARadarAside) {
    struct Case {
        int32_t realistic;
        Angle heading;   // the player's; 0 faces the site to his north
        int32_t aspect;
        int32_t jammerOn;
    };
    const Case cases[] = {
        {1, 0, 0, 1},             // ahead
        {1, 0x80000000u, 1, 0},   // behind
        {1, 0x40000000u, 3, 0},   // on his left
        {0, 0x80000000u, 1, 1},
        {0, 0x40000000u, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RealisticRWR " << c.realistic << " heading " << c.heading);
        Settings.RealisticRWR = c.realistic;
        Place(player_, sam_, 0, -4000, 300, c.heading);
        ASSERT_EQ(mislmcon_Aspect(player_, sam_->position.x, sam_->position.y, sam_->position.z), c.aspect);
        HeliWeaponControl* w = HeliWeaponsOf(player_);
        w->radarJammerStrength = 10;
        w->radarJammerOn = 0;
        gobjdtct_Acquire(samDetection_, player_);
        Run(0.6);   // the same track as in the rows with the jammer on
        EXPECT_EQ(w->radarJammerOn, c.jammerOn);
    }
}

// The clock call names where the site is seen from the cockpit: to the right
// of the nose is 3 o'clock, to the left 9, behind 6.
TEST_F(DetectionTest, TheRadarWarningCallsTheThreatsClockPosition) {
    TakenOnBySite();
    if (HasFatalFailure()) return;
    PlayerDetection* det = PlayerSlotOf(player_)->detection;
    ASSERT_NE(det, nullptr);
    const Listening listening(sam_);
    GameTime = 30 * kOne;
    TimeCompression = 1;
    const Angle north = AngleFromXY(sam_->position.x - player_->position.x, sam_->position.y - player_->position.y);
    const struct {
        int32_t degreesRight;  // the site's bearing, clockwise from the nose
        const char* call;
    } cases[] = {{0, "rwr12clk"},  {30, "rwr1clk"},  {90, "rwr3clk"},   {150, "rwr5clk"}, {180, "rwr6clk"},
                 {210, "rwr7clk"}, {270, "rwr9clk"}, {-60, "rwr10clk"}, {330, "rwr11clk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degreesRight);
        ClearSpeech();
        RwrCount = 0;
        sam_->trackListIndex = -1;
        sam_->zeroValue = 0;
        player_->orientation.heading = north - static_cast<Angle>(c.degreesRight * static_cast<int64_t>(kAnglePerDegree));
        const Angle bearing = AngleBearingTo(player_->orientation, player_->position, sam_->position);
        plyrdtct_RwrStep(det, sam_, VecDistance2D(player_->position, sam_->position), bearing, 1);
        const std::vector<std::string> words = RwrSpoken();
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(words[1], c.call);
    }
}

// The gunner's sight reaches 10 km: a tank in the open at 7 and at 9.9 km is
// on his contact list, one at 10.1 km is not.
TEST_F(DetectionTest, TheGunnersSightListsUnitsOutToTenKilometres) {
    PlayerDetection* det = PlayerSlotOf(player_)->detection;
    ASSERT_NE(det, nullptr);
    ASSERT_EQ(det->tadsFitted, 1);
    Settings.TADS_FOVRealistic = 0;
    const auto listed = [&](int32_t metres) {
        EXPECT_TRUE(FacingTheTankInTheOpen(metres, 400, 72)) << metres << " m";
        CPGCount = 0;
        tank_->contactListIndex = -1;
        det->sensorMode = 0;
        for (int frame = 0; frame < 40; ++frame) {
            GameTime += FrameTime;
            LineOfSightCount = 0;
            plyrdtct_Update(det);
        }
        return tank_->contactListIndex >= 0 && tank_->contactListIndex < CPGCount &&
               det->cpg[tank_->contactListIndex].object == tank_ && det->cpg[tank_->contactListIndex].marker > 0;
    };
    const struct {
        int32_t metres;
        bool listed;
    } cases[] = {{7000, true}, {9900, true}, {10100, false}};
    for (const auto& c : cases) EXPECT_EQ(listed(c.metres), c.listed) << c.metres << " m";
    CPGCount = 0;
}

// With the hold flag set nothing over its own side's ground is taken on.
TEST_F(DetectionTest, TheHoldFlagSparesUnitsOverTheirOwnGround) {
    Place(player_, sam_, 0, -3000, 300, 0);
    ASSERT_EQ(FrontLineSide(player_->position), player_->side);
    GmstHoldFlag = 1;
    Run(4);
    EXPECT_EQ(TargetOf(sam_), nullptr);
    GmstHoldFlag = 0;
    Run(4);
    EXPECT_EQ(TargetOf(sam_), player_);
}

// Only the frame's allowance of sites scans in one frame; the others wait.
TEST_F(DetectionTest, AtMostTheAllowanceOfSitesScansInAFrame) {
    for (Fixed& t : GroundNextScan) t = 0;
    GroundDetectQuota = 2;
    GroundDetectIndex = 0;
    LineOfSightCount = 0;
    int32_t sites = 0;
    for (GroundDetection& d : aGroundDetection)
        if (d.link.slotIndex != -1 && d.scanInterval > 0) {
            ++sites;
            gobjdtct_Update(&d);
        }
    ASSERT_GT(sites, 2);
    int32_t scanned = 0;
    for (int32_t i = 0; i < kGroundDetectionSlots; ++i)
        if (aGroundDetection[i].link.slotIndex != -1 && GroundNextScan[i] > GameTime) ++scanned;
    EXPECT_EQ(scanned, 2);
    EXPECT_EQ(GroundDetectQuota, 0);
}

// The gunship sees by eye ahead of it, not behind, and not past 448000
// units after dark.
TEST_F(DetectionTest, TheGunshipsEyes) {
    HeliDetection* d = HeliSlotOf(gunship_)->detection;
    d->visualRange = 8000 * kMetre;
    d->radarRange = 0;
    d->hasRadar = 0;
    struct Case {
        int32_t metres;
        bool facing;
        uint8_t darkness;
        bool seen;
    };
    const Case cases[] = {{2000, true, 0, true},  {2000, false, 0, false}, {4000, true, 0, true},
                          {4000, true, 25, false}, {2500, true, 25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metres << " m, facing " << c.facing << ", darkness " << +c.darkness);
        Place(player_, sam_, -20000, -20000, 300, 0);
        Place(wingman_, sam_, 20000, -20000, 300, 0);
        Place(gunship_, sam_, -20000, -20000 + c.metres, 300, 0);
        Face(gunship_, player_);
        if (!c.facing) gunship_->orientation.heading += 0x80000000u;
        ASSERT_NE(ObjectLineOfSight(gunship_, player_), 0);
        PaletteFade.level1 = c.darkness;
        d->target = nullptr;
        HeliNextScan[d->link.slotIndex] = 0;
        Frame();
        EXPECT_EQ(TargetOf(gunship_) == player_, c.seen);
    }
}

// A hit helicopter looks again at once.
TEST_F(DetectionTest, AHitHelicopterScansAtOnce) {
    HeliDetection* d = HeliSlotOf(gunship_)->detection;
    HeliNextScan[d->link.slotIndex] = GameTime + 10 * kOne;
    nplydtct_ScanNow(gunship_);
    EXPECT_EQ(HeliNextScan[d->link.slotIndex], GameTime);
    EXPECT_EQ(nplydtct_CanDetect(gunship_), 1);
    EXPECT_EQ(nplydtct_CanDetect(player_), 1);
    EXPECT_EQ(nplydtct_CanDetect(sam_), 0);
}

// The wingman's radar, on the player's hand-off request, paints the gunship,
// reports it into the player's radar list under its own slot and hands it
// over as the player's target.
TEST_F(DetectionTest, TheWingmanReportsAndHandsOverWhatItsRadarPaints) {
    PlayerDetection* p = PlayerSlotOf(player_)->detection;
    ASSERT_NE(p, nullptr);
    p->fcrFitted = 1;
    Place(player_, sam_, -20000, -20000, 300, 0);
    Place(wingman_, sam_, -19960, -20000, 300, 0);
    Place(gunship_, sam_, -19960, -15000, 300, 0);
    Face(wingman_, gunship_);
    ASSERT_NE(ObjectLineOfSight(wingman_, gunship_), 0);
    HeliDetection* d = HeliSlotOf(wingman_)->detection;
    HeliNextScan[d->link.slotIndex] = 0;
    WingmanHandOffRequest = 1;
    Frame();
    EXPECT_EQ(WingmanHandOffRequest, 0);
    EXPECT_EQ(TargetOf(wingman_), gunship_);
    ASSERT_GE(gunship_->radarListIndex, 0);
    const RadarTarget& t = apTargetsKestrin[gunship_->radarListIndex];
    EXPECT_EQ(t.object, gunship_);
    EXPECT_EQ(t.source, static_cast<int32_t>(wingman_ - ObjectList));
    EXPECT_EQ(p->currentTarget, gunship_);
    // A wingman on the enemy side reports nothing.
    plyrdtct_ResetRadarList();
    gunship_->radarListIndex = -1;
    wingman_->side = SIDE_ENEMY;
    gunship_->side = SIDE_FRIENDLY;
    HeliNextScan[d->link.slotIndex] = 0;
    WingmanHandOffRequest = 1;
    Frame();
    EXPECT_EQ(KSNCount, 0);
}

// The contact list the player hands the wingman: enemy ground units in
// reach are kept at their places, the nearest by weighted distance
// selected; the answer tells of units out of reach or not enemies.
TEST_F(DetectionTest, TheWingmansContactList) {
    WorldObject* tanks[4] = {};
    int n = 0;
    for (int32_t i = 0; i < kObjectSlots && n < 4; ++i)
        if (ObjectList[i].kind == KIND_MGOB) tanks[n++] = &ObjectList[i];
    ASSERT_EQ(n, 4);
    Place(wingman_, tanks[0], 0, -2000, 100, 0);
    Face(wingman_, tanks[0]);
    const WorldObject* offered[16] = {};
    offered[3] = tanks[2];
    offered[7] = tanks[0];
    offered[9] = tanks[1];
    EXPECT_EQ(nplydtct_SetContacts(wingman_, offered), 0);
    EXPECT_EQ(nplydtct_HasContacts(wingman_), 1);
    EXPECT_EQ(WingmanContacts[3], tanks[2]);
    EXPECT_EQ(WingmanContacts[7], tanks[0]);
    EXPECT_EQ(WingmanContacts[9], tanks[1]);
    WorldObject* first = nplydtct_SelectedContact(wingman_);
    int64_t nearest = INT64_MAX;
    for (WorldObject* t : {tanks[0], tanks[1], tanks[2]})
        if (VecDistance2D(wingman_->position, t->position) < nearest) nearest = VecDistance2D(wingman_->position, t->position);
    EXPECT_EQ(VecDistance2D(wingman_->position, first->position), nearest);

    // The wingman's scan takes the selected contact before any other target.
    HeliDetection* d = HeliSlotOf(wingman_)->detection;
    ASSERT_NE(ObjectLineOfSight(wingman_, first), 0);
    d->target = gunship_;
    HeliNextScan[d->link.slotIndex] = 0;
    Frame();
    EXPECT_EQ(TargetOf(wingman_), first);

    // A destroyed contact leaves the list and the next is selected.
    nplydtct_DropSelected(wingman_);
    EXPECT_NE(nplydtct_SelectedContact(wingman_), first);
    EXPECT_NE(nplydtct_SelectedContact(wingman_), nullptr);
    nplydtct_DropSelected(wingman_);
    nplydtct_DropSelected(wingman_);
    EXPECT_EQ(nplydtct_HasContacts(wingman_), 0);
    EXPECT_EQ(nplydtct_SelectedContact(wingman_), nullptr);

    // A unit out of reach, or one of the player's own side.
    const WorldObject* far[16] = {};
    far[0] = sam_;
    Place(wingman_, sam_, -20000, -20000, 300, 0);
    EXPECT_EQ(nplydtct_SetContacts(wingman_, far), 1);
    EXPECT_EQ(nplydtct_HasContacts(wingman_), 0);
    tanks[3]->side = SIDE_FRIENDLY;
    const WorldObject* own[16] = {};
    own[0] = tanks[3];
    EXPECT_EQ(nplydtct_SetContacts(wingman_, own), 2);
    nplydtct_ClearContacts(wingman_);
    for (WorldObject* r : WingmanContacts) EXPECT_EQ(r, nullptr);
}

// The weights by which targets are weighed.
TEST_F(DetectionTest, TargetWeights) {
    EXPECT_EQ(nplydtct_Weight(nullptr), 0);
    EXPECT_EQ(nplydtct_Weight(gunship_), kOne + kOne / 5);
    EXPECT_EQ(nplydtct_Weight(sam_), kOne);  // a radar
    const Fixed tank = nplydtct_Weight(tank_);
    EXPECT_TRUE(tank == 2 * kOne || tank == kOne + kOne * 4 / 5 || tank == kOne + kOne * 3 / 5);
}

}  // namespace

namespace {

// The TADS's target keys step through the enemy contacts in view and never
// land on a friend; the other-units keys step through the rest.
TEST(TadsCycling, TheTargetKeysTakeOnlyEnemiesAndTheOtherKeysOnlyTheRest) {
    const MissionSettings savedSettings = Settings;
    const ViewState savedView = View;
    Settings.TADS_FOVRealistic = 0;
    View.view = kCockpitView;
    PlayerDetection d{};
    WorldObject units[5]{};
    const uint8_t sides[5] = {SIDE_ENEMY, SIDE_FRIENDLY, SIDE_ENEMY, SIDE_NEUTRAL, SIDE_FRIENDLY};
    CPGCount = 5;
    for (int i = 0; i < 5; ++i) {
        units[i].kind = KIND_MGOB;
        units[i].contactListIndex = i;
        d.cpg[i].object = &units[i];
        d.cpg[i].alg = sides[i];
        d.cpg[i].marker = 60 << 16;
    }
    const auto at = [&] { return d.tadsSelected ? static_cast<int>(d.tadsSelected - units) : -1; };
    std::vector<int> picked;
    for (int i = 0; i < 3; ++i) {
        plyrdtct_TadsTargetNext(&d);
        picked.push_back(at());
    }
    plyrdtct_TadsTargetPrev(&d);
    picked.push_back(at());
    EXPECT_EQ(picked, (std::vector<int>{0, 2, 0, 2}));
    picked.clear();
    for (int i = 0; i < 4; ++i) {
        plyrdtct_TadsOtherNext(&d);
        picked.push_back(at());
    }
    EXPECT_EQ(picked, (std::vector<int>{1, 3, 4, 1}));
    // A friend alone in view is never the target.
    CPGCount = 2;
    d.tadsSelected = nullptr;
    d.cpg[0].alg = SIDE_FRIENDLY;
    plyrdtct_TadsTargetNext(&d);
    EXPECT_EQ(d.tadsSelected, nullptr);
    CPGCount = 0;
    Settings = savedSettings;
    View = savedView;
}

// Without the realistic field the sight takes targets 30 degrees either side:
// of the nose in the cockpit, of the sight's own azimuth in the TADS view. The
// target keys pass over an enemy further off, and the co-pilot's own pick
// drops one that leaves the field for the first one inside it.
TEST(TadsCycling, TheSightTakesTargetsWithinThirtyDegrees) {
    const MissionSettings savedSettings = Settings;
    const ViewState savedView = View;
    Settings.TADS_FOVRealistic = 0;
    struct Case {
        const char* view;
        int32_t viewKind;
        int32_t sightDegrees;
        int32_t bearingDegrees;
        bool taken;
    };
    const Case cases[] = {
        {"cockpit", kCockpitView, 0, 27, true},   {"cockpit", kCockpitView, 0, -27, true},
        {"cockpit", kCockpitView, 0, 33, false},  {"cockpit", kCockpitView, 0, -33, false},
        {"cockpit", kCockpitView, 0, 60, false},  {"TADS", kTadsView, 40, 67, true},
        {"TADS", kTadsView, 40, 73, false},       {"TADS", kTadsView, 40, 13, true},
        {"TADS", kTadsView, 40, 7, false},
    };
    for (const Case& c : cases) {
        View.view = c.viewKind;
        PlayerDetection d{};
        d.sight.heading = DetectDegrees(c.sightDegrees);
        WorldObject unit{};
        unit.kind = KIND_MGOB;
        unit.contactListIndex = 0;
        d.cpg[0].object = &unit;
        d.cpg[0].alg = SIDE_ENEMY;
        d.cpg[0].marker = 60 << 16;
        d.cpg[0].bearing = DetectDegrees(c.bearingDegrees);
        CPGCount = 1;
        plyrdtct_TadsTargetNext(&d);
        EXPECT_EQ(d.tadsSelected != nullptr, c.taken) << c.view << " view, target key, " << c.bearingDegrees;
        d.tadsSelected = nullptr;
        plyrdtct_TadsSelectRefresh(&d);
        EXPECT_EQ(d.tadsSelected != nullptr, c.taken) << c.view << " view, co-pilot's pick, " << c.bearingDegrees;
    }
    CPGCount = 0;
    Settings = savedSettings;
    View = savedView;
}

// A unit destroyed (its damage at its hit points, still falling or burning
// in the list) is no target: the co-pilot's pick leaves it for the next enemy
// in the field, or for none; the target key passes over it; with it boxed
// the status is NO TARGET, never READY.
TEST(TadsCycling, ADestroyedUnitIsNoTarget) {
    const MissionSettings savedSettings = Settings;
    const ViewState savedView = View;
    Settings.TADS_FOVRealistic = 0;
    View.view = kCockpitView;
    DamageSlot damage[2]{};
    MobileSlot slots[2]{};
    WorldObject units[2]{};
    PlayerDetection d{};
    for (int i = 0; i < 2; ++i) {
        damage[i].hitPoints = 100;
        slots[i].damage = &damage[i];
        units[i].kind = KIND_MGOB;
        units[i].state = STATE_ACTIVE;
        units[i].kindSlot = &slots[i].head;
        units[i].contactListIndex = i;
        d.cpg[i].object = &units[i];
        d.cpg[i].alg = SIDE_ENEMY;
        d.cpg[i].marker = 60 << 16;
        d.cpg[i].bearing = DetectDegrees(5 + 10 * i);
    }
    CPGCount = 2;
    plyrdtct_TadsSelectRefresh(&d);
    EXPECT_EQ(d.tadsSelected, &units[0]);
    damage[0].damage = 100;   // killed; its deletion not yet come
    plyrdtct_TadsSelectRefresh(&d);
    EXPECT_EQ(d.tadsSelected, &units[1]) << "the pick moves on to the live one";
    for (int step = 0; step < 3; ++step) {
        plyrdtct_TadsTargetNext(&d);
        EXPECT_EQ(d.tadsSelected, &units[1]) << "the target key passes over the wreck";
    }
    damage[1].damage = 150;
    plyrdtct_TadsSelectRefresh(&d);
    EXPECT_EQ(d.tadsSelected, nullptr);
    // Boxed all the same (the frame of its kill), it reads NO TARGET where
    // the same fire solution on a live one reads READY.
    HeliWeaponControl weapons{};
    weapons.stationCount = 1;
    weapons.stations[0].weaponType = 8;
    weapons.stations[0].primaryAmmo = 2;
    PlayerSlot playerSlot{};
    playerSlot.weapons = &weapons;
    WorldObject player{};
    player.kind = KIND_PLAYER;
    player.kindSlot = &playerSlot.head;
    d.link.owner = &player;
    const int32_t savedArm = Gmst.MasterArm;
    Gmst.MasterArm = 1;
    d.currentTarget = &units[1];
    d.cpg[1].wpn = 0;
    damage[1].damage = 99;
    EXPECT_EQ(plyrdtct_WeaponStatus(&d), 0);
    damage[1].damage = 100;
    EXPECT_EQ(plyrdtct_WeaponStatus(&d), WSTAT_NO_TARGET);
    Gmst.MasterArm = savedArm;
    CPGCount = 0;
    Settings = savedSettings;
    View = savedView;
}

// The co-pilot's list in priority order: by distance alone, or with the
// realistic TADS by the distance over the sight's range plus the bearing over
// its half field, so a far unit on the nose goes before a near one off to the
// side, and the sight's own pick takes it (the demo's sight: 10 km, 30
// degrees): 4 km ahead scores 0.4 against 0.1 + 25/30 for 1 km at 25
// degrees, 9.5 km ahead 0.95.
TEST(TadsCycling, TheRealisticSightPutsUnitsOnTheNoseFirst) {
    const MissionSettings savedSettings = Settings;
    const ViewState savedView = View;
    const PlayerDetection savedDetection = aPlayerDetection;
    View.view = kCockpitView;
    struct Case {
        int32_t realistic;
        int32_t farMetres;   // the far unit's distance, straight ahead
        int first;           // 0 the near unit (1 km, 25 degrees right), 1 the far one
    };
    const Case cases[] = {{0, 4000, 0}, {1, 4000, 1}, {1, 9500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TADS_FOVRealistic " << c.realistic << ", far unit at " << c.farMetres);
        Settings.TADS_FOVRealistic = c.realistic;
        PlayerDetection& d = aPlayerDetection;
        d = PlayerDetection{};
        d.tadsRange = 10000 * kMetre;
        d.tadsHalfField = DetectDegrees(30);
        WorldObject units[2]{};
        const int32_t metres[2] = {1000, c.farMetres};
        const int32_t degrees[2] = {25, 0};
        CPGCount = 2;
        for (int i = 0; i < 2; ++i) {
            units[i].kind = KIND_MGOB;
            units[i].contactListIndex = i;
            d.cpg[i].object = &units[i];
            d.cpg[i].alg = SIDE_ENEMY;
            d.cpg[i].marker = 60 << 16;
            d.cpg[i].dist = metres[i] * kMetre;
            d.cpg[i].bearing = DetectDegrees(degrees[i]);
        }
        plyrdtct_CPGListResort();
        ASSERT_EQ(CPGCount, 2);
        EXPECT_EQ(d.cpg[0].object, &units[c.first]);
        d.tadsSelected = nullptr;
        plyrdtct_TadsSelectRefresh(&d);
        EXPECT_EQ(d.tadsSelected, &units[c.first]);
        CPGCount = 0;
    }
    aPlayerDetection = savedDetection;
    Settings = savedSettings;
    View = savedView;
}

// In threat order the co-pilot's list puts first the enemies that have the
// player or the wingman as their target, the one that has its target
// deepest inside its weapon's reach first, then the other enemies the
// weapon can take, nearest first, then those it cannot (threats first
// among them); in range order the distance alone counts. Tab steps through
// them in that order whatever order the list held before.
TEST(TadsCycling, ThreatOrderPutsThreatsFirstAndTheRestNearestFirst) {
    const MissionSettings savedSettings = Settings;
    const ViewState savedView = View;
    const PlayerDetection savedDetection = aPlayerDetection;
    Settings.TADS_FOVRealistic = 0;
    View.view = kCockpitView;
    struct Unit {
        uint8_t wpn;
        int32_t thr, tper, metres;
    } const units[] = {
        {0, 1, 2, 3000},  // a: a threat
        {0, 1, 1, 5000},  // b: a threat with its target deeper inside its reach
        {0, 0, 0, 4000},  // c
        {0, 0, 0, 1000},  // d
        {0, 0, 0, 2500},  // e
        {WSTAT_OUT_OF_RANGE, 0, 0, 500},     // f: beyond the weapon
        {WSTAT_OUT_OF_RANGE, 1, 1, 6000},    // g: a threat beyond the weapon
    };
    constexpr int kUnits = 7;
    struct Case {
        int32_t bestTarget;
        bool reversed;  // the list's earlier order
        const char* tab;
    } const cases[] = {
        {1, false, "badecgf"},
        {1, true, "badecgf"},
        {0, false, "fdeacbg"},
        {0, true, "fdeacbg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bestTarget ? "threat" : "range") << " order, "
                                        << (c.reversed ? "reversed" : "as listed"));
        PlayerDetection& d = aPlayerDetection;
        d = PlayerDetection{};
        d.bestTarget = c.bestTarget;
        WorldObject objects[kUnits]{};
        CPGCount = kUnits;
        for (int i = 0; i < kUnits; ++i) {
            const int k = c.reversed ? kUnits - 1 - i : i;
            objects[k].kind = KIND_MGOB;
            objects[k].contactListIndex = i;
            CPGContact& e = d.cpg[i];
            e.object = &objects[k];
            e.alg = SIDE_ENEMY;
            e.marker = 60 << 16;
            e.wpn = units[k].wpn;
            e.thr = units[k].thr;
            e.tper = units[k].tper;
            e.dist = units[k].metres * kMetre;
        }
        plyrdtct_CPGListResort();
        ASSERT_EQ(CPGCount, kUnits);
        std::string tab;
        for (int i = 0; i < kUnits; ++i) {
            plyrdtct_TadsTargetNext(&d);
            tab += d.tadsSelected ? static_cast<char>('a' + (d.tadsSelected - objects)) : '-';
        }
        EXPECT_EQ(tab, c.tab);
        CPGCount = 0;
    }
    aPlayerDetection = savedDetection;
    Settings = savedSettings;
    View = savedView;
}

}  // namespace
