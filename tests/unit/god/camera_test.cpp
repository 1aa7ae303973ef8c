// The camera's placement in every view, the ground clearance, the fallbacks
// to the cockpit, the view commands and the cycling through missiles, objects
// and targets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "god/camera.h"
#include "god/command.h"
#include "god/objacc.h"
#include "navmap/unitclass.h"
#include "render/rndrcpit.h"
#include "sound/sound.h"
#include "tests/unit/god/world_fixture.h"

namespace {

constexpr Angle Deg(double d) { return static_cast<Angle>(static_cast<int64_t>(d * 11930464.0)); }
constexpr FixVector kAt{100000, 100000, 20000};

double Rad(double deg) { return deg * 3.14159265358979 / 180.0; }

class Camera : public World {
protected:
    void SetUp() override {
        World::SetUp();
        FrameTime = 3277;  // just over 0.05 s, so 100 frames make 5 s
        PauseFlag = 0;
        MissionEndFlag = 0;
        TadsZoomLevel = 0;
        CockpitRender.shakeX = CockpitRender.shakeY = 0;
        playerSlot_ = NewPlayer(300, {200, 400, 100});
        player_ = Place(KIND_PLAYER, playerSlot_, At(kAt.x, kAt.y, kAt.z));
        player_->orientation = FixAngles{Deg(90), 0, 0};
        InitCamera();
        View.savedSpeech = SpeechOn = 1;
        UpdateCamera();
        ViewCommand(107);
    }

    // Where the camera is, relative to the player and in the player's own
    // level frame: x right, y forwards, z up.
    static void ExpectNear(FixVector got, double x, double y, double z, int tolerance, const std::string& what) {
        EXPECT_NEAR(got.x, x, tolerance) << what;
        EXPECT_NEAR(got.y, y, tolerance) << what;
        EXPECT_NEAR(got.z, z, tolerance) << what;
    }
    static double HeadingDeg(Angle a) { return static_cast<double>(a) * 360.0 / 4294967296.0; }
    static double SignedDeg(Angle a) {
        const double d = HeadingDeg(a);
        return d > 180.0 ? d - 360.0 : d;
    }

    WorldObject* AddHeli(FixVector at, int32_t typeIndex = 0) {
        return Place(KIND_HELI, NewHeli(300, {300, 500, 150}), At(at.x, at.y, at.z, static_cast<uint16_t>(typeIndex)));
    }

    PlayerSlot* playerSlot_ = nullptr;
    WorldObject* player_ = nullptr;
};

// ---------------------------------------------------------------- placement of each view

struct ViewCase {
    const char* name;
    int32_t command;        // the view command that enters it
    double right, forward, up;  // expected camera offset from the player in its level frame
    double heading;         // expected camera heading, degrees, player heading 90
};

TEST_F(Camera, EachViewPlacesTheCameraRelativeToThePlayer) {
    const double d = 100.0 * std::pow(1.1, 34);   // an outside view's distance: a quarter of 400, zoomed
    const double diag = d * std::sqrt(0.5);
    const ViewCase cases[] = {
        {"cockpit", 107, 0, 401, 78, 90},
        {"look ahead", 108, 0, 401, 78, 90},
        {"look left", 111, -401, 0, 78, 0},
        {"look right", 113, 401, 0, 78, 180},
        {"TADS", 109, 0, 401, 78, 90},
        {"fixed left", 110, 0, 401, 78, 0},
        {"fixed right", 112, 0, 401, 78, 180},
        {"chase", 114, 0, -d, 0, 90},
        // The orbit starts turned by 135 degrees: ahead on the left, looking
        // back at the helicopter.
        {"object orbit", 122, -diag, diag, 0, 225},
    };
    for (const ViewCase& c : cases) {
        ViewCommand(107);
        ViewCommand(c.command);
        UpdateCamera();
        // Heading 90: forwards is +x, right is -y.
        const FixVector rel = VecSub(View.position, kAt);
        ExpectNear(FixVector{-rel.y, rel.x, rel.z}, c.right, c.forward, c.up, 30, c.name);
        EXPECT_NEAR(HeadingDeg(View.angles.heading), c.heading, 0.01) << c.name;
        EXPECT_EQ(View.followed, player_) << c.name;
    }
}

TEST_F(Camera, CockpitEyeTiltsWithThePitchAndTheTadsViewLooksAlongTheSight) {
    player_->orientation = FixAngles{0, Deg(20), 0};  // nose 20 degrees down
    UpdateCamera();
    const double p = Rad(20);
    // The specified tilt: y' = y cos p - z sin p, z' = z cos p - y sin p.
    ExpectNear(VecSub(View.position, kAt), 0, 401 * std::cos(p) - 78 * std::sin(p),
               78 * std::cos(p) - 401 * std::sin(p), 3, "pitched eye");

    player_->orientation = FixAngles{0, 0, 0};
    ViewCommand(109);
    PlayerDetection* d = playerSlot_->detection;
    d->sight = FixAngles{Deg(30), Deg(10), 0};
    UpdateCamera();
    EXPECT_NEAR(HeadingDeg(View.angles.heading), 30, 0.01);
    EXPECT_NEAR(SignedDeg(View.angles.pitch), 10, 0.01);
    ExpectNear(VecSub(View.position, kAt), 401 * std::sin(Rad(30)), 401 * std::cos(Rad(30)), 78, 3, "eye turned with the sight");
}

TEST_F(Camera, FreeCameraMovesTenfoldAndStaysOnTheMap) {
    WorldSize = 200000;
    ViewCommand(114);
    UpdateCamera();
    const FixVector start = View.position;
    FreeCameraEntry();
    EXPECT_EQ(View.view, kFreeCameraView);
    ViewCommand(22);  // forwards 128
    ViewCommand(26);  // sideways 128
    UpdateCamera();
    // The free camera's heading is the chase camera's: 90 degrees.
    ExpectNear(VecSub(View.position, start), 1280, -1280, 0, 2, "moved by ten offsets");
    EXPECT_EQ(View.offset.x, 0);
    View.offset.y = 200000;
    UpdateCamera();
    EXPECT_EQ(View.position.x, WorldSize);
    View.offset.y = -200000;
    View.offset.x = -200000;
    UpdateCamera();
    EXPECT_EQ(View.position.x, 0);
    EXPECT_EQ(View.position.y, WorldSize);
}

TEST_F(Camera, GroundObserverWatchesThePlayerFromTheGroundUntilItFliesOutOfReach) {
    ViewCommand(115);
    UpdateCamera();
    EXPECT_EQ(View.view, kGroundObserverView);
    EXPECT_EQ(View.position.z, 500) << "on the ground, raised to the clearance";
    const Angle bearing = AngleFromXY(kAt.x - View.position.x, kAt.y - View.position.y);
    EXPECT_NEAR(SignedDeg(View.angles.heading - bearing), 0, 0.1);
    EXPECT_LT(SignedDeg(View.angles.pitch), 0) << "looking up at the helicopter";
    player_->position.x += 150000;
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView);
}

// ---------------------------------------------------------------- ground clearance

TEST_F(Camera, TheCameraNeverGoesBelowTheGround) {
    struct Low {
        const char* name;
        int32_t command;
        Angle pitch;
    };
    const Low cases[] = {{"chase, nose up", 114, Deg(-40)}, {"chase, nose down", 114, Deg(40)},
                         {"orbit", 122, Deg(-40)}, {"cockpit", 107, Deg(-40)}};
    for (const Low& c : cases) {
        player_->position = FixVector{kAt.x, kAt.y, 150};
        player_->orientation = FixAngles{0, c.pitch, 0};
        ViewCommand(107);
        ViewCommand(c.command);
        for (int i = 0; i < 3; ++i) {
            ViewCommand(23);  // the view's pitch turns nose-up
            UpdateCamera();
            EXPECT_GE(View.position.z, 500) << c.name;
        }
    }
    // Close to the ground an outside view cannot look up: the nose-up pitch of
    // the chase view is levelled, so the camera stays level behind.
    player_->position = FixVector{kAt.x, kAt.y, 2000};
    player_->orientation = FixAngles{0, Deg(-40), 0};
    ViewCommand(114);
    UpdateCamera();
    EXPECT_EQ(View.angles.pitch, 0u);
    EXPECT_EQ(View.position.z, 2000);
    // High up the same pitch stands.
    player_->position.z = 40000;
    UpdateCamera();
    EXPECT_NEAR(SignedDeg(View.angles.pitch), -40, 0.01);
    EXPECT_LT(View.position.z, 40000);
}

// ---------------------------------------------------------------- falling back to the cockpit

TEST_F(Camera, AViewThatLosesItsObjectReturnsToTheCockpitWithPanelAndSpeech) {
    WorldObject* heli = AddHeli({kAt.x + 5000, kAt.y, kAt.z});
    ViewCommand(114);
    EXPECT_EQ(SpeechOn, 0) << "leaving the cockpit mutes speech";
    EXPECT_EQ(View.savedSpeech, 1);
    View.followed = heli;
    Gmst.displayFlag = 0;
    UpdateCamera();
    EXPECT_EQ(View.view, kChaseView);
    heli->state = STATE_DEAD;
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView);
    EXPECT_EQ(View.followed, player_);
    EXPECT_EQ(Gmst.displayFlag, 1);
    EXPECT_EQ(SpeechOn, 1);
    ExpectNear(VecSub(View.position, kAt), 401, 0, 78, 2, "back in the cockpit");
}

TEST_F(Camera, DeathViewCountsDownUnlessCalledUpByCommand) {
    ViewCommand(120);
    EXPECT_EQ(View.view, kCockpitView) << "no wreck yet: stays in the cockpit";
    View.deathPosition = FixVector{kAt.x + 3000, kAt.y, 400};
    View.deathExtents = FixVector{300, 600, 200};
    ViewCommand(120);
    EXPECT_EQ(View.view, kDeathView);
    EXPECT_EQ(View.objectSize, 600);
    for (int i = 0; i < 400; ++i) UpdateCamera();
    EXPECT_EQ(View.view, kDeathView) << "the called-up death view does not time out";
    EXPECT_EQ(View.position.z, 500) << "the wreck on the ground: the camera just above it";

    View.timer = 5 * kOne;  // as a kill sets it up
    for (int i = 0; i < 99; ++i) UpdateCamera();
    EXPECT_EQ(View.view, kDeathView);
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView) << "5 s of 0.05 s frames";

    // Command 121 with no missile tracked ends a running death view at once.
    ViewCommand(120);
    View.timer = 5 * kOne;
    ViewCommand(121);
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView);
}

// A kill's death view (5 s) ends in the view the player left: each cockpit
// view, the front view looking up and left, the TADS view he aimed in, the
// chase view (F8) turned and zoomed as he left it; from the other outside
// views it ends in the cockpit. A second kill during it keeps the view the
// first one left.
TEST_F(Camera, AKillsDeathViewEndsInTheViewThePlayerLeft) {
    struct Case {
        int32_t command;  // the view command that set the view up
        uint8_t view;     // the view after the death view
        FixAngles look;
        bool secondKill;
    };
    const Case cases[] = {
        {107, 1, {}, false}, {108, 2, {}, false}, {108, 2, {Deg(40), Deg(20), 0}, false}, {109, kTadsView, {}, false},
        {109, kTadsView, {}, true}, {110, 6, {}, false}, {111, 3, {}, false}, {112, 7, {}, false},
        {113, 4, {}, false}, {114, kChaseView, {}, false}, {114, kChaseView, {Deg(30), Deg(10), 0}, true},
        {115, kCockpitView, {}, false},
    };
    for (const Case& c : cases) {
        ViewCommand(107);
        ViewCommand(c.command);
        if (c.look.heading || c.look.pitch) View.angleOffset = c.look;
        if (View.view == kChaseView) View.offset.y -= 700;   // zoomed out
        const uint8_t left = View.view;
        const FixAngles look = View.angleOffset;
        const FixVector placement = View.offset;
        UpdateCamera();
        View.deathPosition = FixVector{kAt.x + 3000, kAt.y, 400};
        View.deathExtents = FixVector{300, 600, 200};
        DeathViewEntry(false, 5);
        for (int i = 0; i < 50; ++i) UpdateCamera();
        if (c.secondKill) DeathViewEntry(false, 5);
        for (int i = 0; i < (c.secondKill ? 99 : 49); ++i) UpdateCamera();
        EXPECT_EQ(View.view, kDeathView) << "from view " << int{left};
        UpdateCamera();
        EXPECT_EQ(View.view, c.view) << "from view " << int{left};
        EXPECT_EQ(View.followed, player_) << "from view " << int{left};
        if ((c.view >= 2 && c.view <= 4) || c.view == kChaseView) {
            EXPECT_EQ(View.angleOffset.heading, look.heading) << "the look from view " << int{left};
            EXPECT_EQ(View.angleOffset.pitch, look.pitch) << "the look from view " << int{left};
        }
        if (c.view == kChaseView) {
            EXPECT_EQ(View.offset.y, placement.y) << "the chase view's distance";
        }
    }
}

// ---------------------------------------------------------------- missiles

class CameraMissiles : public Camera {
protected:
    void SetUp() override {
        Camera::SetUp();
        for (int i = 0; i < kMissileSlots; ++i) guidance_[i] = MissileGuidance{};
        aTypeWeapon[7].effect[9] = 2000;  // world units a second
    }
    // A missile in slot k, object-list entry 100 + k.
    WorldObject* Missile(int k, WorldObject* launcher, WorldObject* target, FixVector at) {
        WorldObject& o = ObjectList[100 + k];
        o = WorldObject{};
        o.kind = KIND_MISSILE;
        o.state = STATE_ACTIVE;
        o.position = at;
        o.orientation = FixAngles{Deg(45), Deg(5), Deg(10)};
        o.slotIndex = 100 + k;
        MissileSlot& s = MissileSlots[k];
        s = MissileSlot{{-1, nullptr}, nullptr, &guidance_[k], nullptr, &o, k};
        o.kindSlot = &s.head;
        guidance_[k].launcher = launcher;
        guidance_[k].target = target;
        guidance_[k].weapon = &aTypeWeapon[7];
        return &o;
    }
    MissileGuidance guidance_[kMissileSlots];
};

TEST_F(CameraMissiles, TheMissileViewFreezesNearImpactAndReturnsAfterSevenSeconds) {
    WorldObject* tank = AddHeli({kAt.x + 40000, kAt.y, 100});
    WorldObject* m = Missile(3, player_, tank, {kAt.x + 1000, kAt.y, kAt.z});
    ViewCommand(116);
    EXPECT_EQ(View.view, kMissileView);
    EXPECT_EQ(View.followed, m);
    UpdateCamera();
    EXPECT_NEAR(HeadingDeg(View.angles.heading), 45, 0.01) << "the missile's heading";
    EXPECT_EQ(View.angles.roll, 0u);
    EXPECT_EQ(View.angles.pitch, 0u) << "the pitch offset, not the missile's pitch";

    m->position = FixVector{kAt.x + 39900, kAt.y, 300};  // 0.05 s to go
    UpdateCamera();
    const FixVector frozen = View.position;
    EXPECT_EQ(View.followed, player_);
    EXPECT_EQ(View.timer, 7 * kOne);
    EXPECT_EQ(View.trackedMissile, -1);
    m->position.x += 5000;
    for (int i = 0; i < 139; ++i) UpdateCamera();
    EXPECT_EQ(View.view, kMissileView);
    EXPECT_TRUE(VecEqual(View.position, frozen)) << "the camera stays where the missile left it";
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView);

    // Without a target the time to it is -1.0: no freeze.
    guidance_[3].target = nullptr;
    m->position = FixVector{kAt.x + 2000, kAt.y, kAt.z};
    ViewCommand(116);
    for (int i = 0; i < 10; ++i) UpdateCamera();
    EXPECT_EQ(View.followed, m);
}

TEST_F(CameraMissiles, IncomingMissilesCycleInSlotOrderAndWrapToSlotZero) {
    WorldObject* heli = AddHeli({kAt.x + 30000, kAt.y, kAt.z});
    Missile(5, heli, player_, {kAt.x + 20000, kAt.y, kAt.z});
    Missile(49, heli, player_, {kAt.x + 20000, kAt.y + 500, kAt.z});
    Missile(7, heli, heli, {kAt.x + 20000, kAt.y + 900, kAt.z});  // not at the player
    EXPECT_EQ(NextIncomingMissile(kIncomingMissileView), 5) << "from another view: the lowest";
    ViewCommand(118);
    EXPECT_EQ(View.view, kIncomingMissileView);
    EXPECT_EQ(View.followed, MissileSlots[5].object);
    UpdateCamera();
    // Behind the player, facing the missile.
    EXPECT_LT(View.position.x, kAt.x);
    EXPECT_EQ(View.position.y, kAt.y);
    EXPECT_NEAR(HeadingDeg(View.angles.heading), 90, 0.01);
    ViewCommand(118);
    EXPECT_EQ(View.followed, MissileSlots[49].object) << "slot 49 is reached";
    ViewCommand(118);
    EXPECT_EQ(View.view, kCockpitView) << "slot 0 does not qualify: back to the cockpit";
    Missile(0, heli, player_, {kAt.x + 20000, kAt.y - 500, kAt.z});
    for (int expected : {0, 5, 49, 0}) {
        ViewCommand(118);
        EXPECT_EQ(View.followed, MissileSlots[expected].object) << "after 49 the cycle starts at slot 0";
    }

    // Nothing aimed at the player: the cockpit stays (timer and tracked missile cleared).
    for (int k : {0, 5, 49}) guidance_[k].target = nullptr;
    ViewCommand(107);
    View.timer = kOne;
    View.trackedMissile = 4;
    ViewCommand(118);
    EXPECT_EQ(View.view, kCockpitView);
    EXPECT_EQ(View.timer, 0);
    EXPECT_EQ(View.trackedMissile, -1);
}

TEST_F(CameraMissiles, OwnMissileViewTakesOnlyThePlayersGuidedMissiles) {
    WorldObject* heli = AddHeli({kAt.x + 30000, kAt.y, kAt.z});
    Missile(2, heli, player_, {kAt.x + 20000, kAt.y, kAt.z});
    Missile(4, player_, heli, {kAt.x + 1000, kAt.y, kAt.z});
    guidance_[4].weapon = &aTypeWeapon[5];  // rockets
    Missile(6, player_, heli, {kAt.x + 2000, kAt.y, kAt.z});
    EXPECT_EQ(NextOwnMissile(kMissileView), 6);
    ViewCommand(116);
    EXPECT_EQ(View.followed, MissileSlots[6].object);
    ViewCommand(116);
    EXPECT_EQ(View.view, kCockpitView) << "after the last one, slot 0 does not qualify";
}

// ---------------------------------------------------------------- object and target cycling

TEST_F(Camera, ObjectCyclingGoesThroughEachClassInTurn) {
    // Kinds 2, 3 and 8 are class 0 with the player; an inanimate object is
    // class 8; missiles and countermeasures never come up.
    WorldObject* a = AddHeli({kAt.x + 1000, kAt.y, kAt.z});
    WorldObject* igob = Place(KIND_IGOB, NewIgob(), At(kAt.x + 2000, kAt.y, 0));
    WorldObject* b = AddHeli({kAt.x + 3000, kAt.y, kAt.z});
    const int ia = static_cast<int>(a - ObjectList), ib = static_cast<int>(b - ObjectList);
    const int ig = static_cast<int>(igob - ObjectList);
    ASSERT_EQ(Icon_UnitClass(igob->kind, Object_GetTypeIndex(igob)), 8);

    ViewCommand(122);
    EXPECT_EQ(View.view, kObjectOrbitView);
    EXPECT_EQ(View.followed, player_) << "the first press orbits the player";
    const int order[] = {ia, ib, ig, 0, ia};
    for (int expected : order) {
        ViewCommand(122);
        EXPECT_EQ(View.followed, &ObjectList[expected]);
    }
    const int back[] = {0, ig, ib, ia, 0};
    for (int expected : back) {
        ViewCommand(123);
        EXPECT_EQ(View.followed, &ObjectList[expected]);
    }
}

TEST_F(Camera, TargetViewsFollowTheCurrentTargetWhileTheSensorListsIt) {
    PlayerDetection* d = playerSlot_->detection;
    ViewCommand(124);
    EXPECT_EQ(View.view, kCockpitView) << "no current target";

    WorldObject* heli = AddHeli({kAt.x + 10000, kAt.y, kAt.z});
    heli->contactListIndex = 0;
    d->sensorMode = 0;
    d->currentTarget = heli;
    d->nextEnemyRequest = 1;
    ViewCommand(126);
    EXPECT_EQ(View.view, kTargetFromPlayerView);
    EXPECT_EQ(View.followed, heli);
    EXPECT_EQ(d->nextEnemyRequest, 1) << "from another view the first press only enters";
    d->tadsSelected = heli;
    ViewCommand(126);  // now in view 15: the TADS list cycles and its selection becomes the target
    EXPECT_EQ(d->currentTarget, d->tadsSelected);
    EXPECT_EQ(d->nextEnemyRequest, 0);
    EXPECT_EQ(d->listsChanged, 1);
    d->currentTarget = heli;
    UpdateCamera();
    EXPECT_EQ(View.view, kTargetFromPlayerView);
    EXPECT_NEAR(SignedDeg(View.angles.heading), 90, 0.01) << "from the player, facing the target";

    ViewCommand(128);
    UpdateCamera();
    EXPECT_EQ(View.view, kPlayerFromTargetView);
    EXPECT_NEAR(HeadingDeg(View.angles.heading), 270, 0.01) << "from the target, facing the player";

    heli->contactListIndex = -1;  // the CPG lost it
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView);

    // With the fire-control radar the radar list decides.
    heli->radarListIndex = 2;
    d->sensorMode = 1;
    d->currentTarget = heli;
    ViewCommand(124);
    UpdateCamera();
    EXPECT_EQ(View.view, kTargetOrbitView);
    heli->radarListIndex = -1;
    UpdateCamera();
    EXPECT_EQ(View.view, kCockpitView);
}

// ---------------------------------------------------------------- commands

TEST_F(Camera, ZoomKeepsOutsideViewsBetweenThreeAndFifteenObjectSizes) {
    ViewCommand(25);
    EXPECT_EQ(View.offset.y, 401) << "the cockpit views do not zoom";
    ViewCommand(114);
    EXPECT_EQ(View.objectSize, 400);
    for (int i = 0; i < 30; ++i) ViewCommand(25);
    EXPECT_EQ(View.zoomExponent, 42);
    EXPECT_NEAR(View.offset.y, -100 * std::pow(1.1, 42), 30);
    for (int i = 0; i < 30; ++i) ViewCommand(24);
    EXPECT_EQ(View.zoomExponent, 26);
    EXPECT_EQ(View.offset.y, -3 * View.objectSize) << "1.1^26 x 100 is nearer than three sizes";
}

TEST_F(Camera, SlewsTurnOutsideViewsAndStopAtTheLimits) {
    ViewCommand(114);
    for (int i = 0; i < 60; ++i) ViewCommand(22);
    EXPECT_EQ(View.angleOffset.pitch, kAngle90) << "up to straight down";
    for (int i = 0; i < 120; ++i) ViewCommand(23);
    EXPECT_EQ(View.angleOffset.pitch, kAngle270);
    ViewCommand(106);
    EXPECT_EQ(View.angleOffset.pitch, 0u);
    EXPECT_EQ(View.offset.y, -8 * View.objectSize);
    ViewCommand(27);
    // The slew is 45 degrees a second (0x1FFFFFE0): 0x1FFFFFE0 x 3277 / 65536
    // for this frame of 3277 units.
    ASSERT_EQ(FrameTime, 3277);
    EXPECT_EQ(View.angleOffset.heading, 26845182u);

    // Looking ahead, the pitch stops at straight up and down.
    ViewCommand(108);
    for (int i = 0; i < 60; ++i) ViewCommand(22);
    EXPECT_EQ(View.angleOffset.pitch, kAngle270);
    for (int i = 0; i < 120; ++i) ViewCommand(23);
    EXPECT_EQ(View.angleOffset.pitch, kAngle90);
}

TEST_F(Camera, CockpitSlewsSteerTheTadsSightOnlyWithItsPage) {
    PlayerDetection* d = playerSlot_->detection;
    d->sightSlaved = 1;
    ViewCommand(26);
    EXPECT_EQ(d->sightSlaved, 1) << "no TADS page shown";
    playerSlot_->cockpit->mfds[1].page = 1;
    TadsZoomLevel = 1;
    for (int i = 0; i < 100; ++i) ViewCommand(26);
    EXPECT_EQ(d->sightSlaved, 0);
    EXPECT_EQ(d->sightGoal.heading, 0x4E38E340u) << "110 degrees at most";
    for (int i = 0; i < 100; ++i) ViewCommand(22);
    EXPECT_EQ(d->sightGoal.pitch, 0xEAAAA9C0u) << "30 degrees up at most";

    // In the TADS view with the radar as sensor the slews leave the goal
    // alone, and the next frame puts the sight on it.
    ViewCommand(109);
    d->sensorMode = 1;
    d->sightGoal = FixAngles{Deg(20), Deg(5), 0};
    d->sight = FixAngles{0, 0, 0};
    ViewCommand(27);
    UpdateCamera();
    EXPECT_EQ(d->sightGoal.heading, Deg(20));
    EXPECT_EQ(d->sight.heading, Deg(20));
    EXPECT_EQ(View.angleOffset.heading, 0u);
}

}  // namespace
