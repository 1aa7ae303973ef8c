// The object kinds built from mission records with their components, their
// falls and kills, missile launches from the templates, countermeasures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "god/startup.h"
#include "god/camera.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/lego.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/chopper.h"
#include "objects/cmeasure.h"
#include "objects/gobject.h"
#include "objects/jetplane.h"
#include "objects/missile.h"
#include "objects/player.h"
#include "objects/wingman.h"
#include "platform/iffpc.h"
#include "sound/sound.h"
#include "render/rndrcpit.h"
#include "tests/support/componentfiles.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int32_t kWorld = 1000000;
constexpr int32_t kFarClip = 50000;

std::vector<std::string> g_log;
void KeepLog(const char* line) { g_log.emplace_back(line); }

// The head and the component parts of a record of `kind`, then the common
// tail.
IffData Record(const char* kind, FixVector at, const std::string& weaponKey = "WEAP") {
    const std::string k = kind;
    IffData d;
    d.u8(1).i32(at.x).i32(at.y).i32(at.z).degrees(90).degrees(0).degrees(0);
    d.str("APPR");
    if (k == "IGOB") {
        d.str("DAMG");
    } else {
        d.str("MOVE");
        if (k == "JPLN") d.u8(0);
        else if (k == "SGOB") d.u8(1).i32(0);
        else d.u8(2).i32(0).i32(1).i32(7).i32(8).i32(9);
        d.str(weaponKey).str("DAMG");
        if (k != "JPLN") d.str("RDIO");
        if (k == "PLYA") d.str("CPIT");
        d.str("DTCT");
    }
    d.u8(0).u8(SIDE_ENEMY).str(k).i32(0).i32(static_cast<int32_t>(kNoTime)).i32(static_cast<int32_t>(kNoTime));
    d.i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0);
    if (k == "IGOB") d.u8(0);
    return d;
}

class KindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        MissionLogSink = KeepLog;
        fatal_capture::WriteErrorIff();
        std::string error;
        ASSERT_TRUE(componentfiles::Write("", {"APPR", "MOVE", "WEAP", "WP", "DAMG", "RDIO", "CPIT", "DTCT", "WD"}, &error))
            << error;
        LegoSetDataDirectory("");
        InitComponentModules();
        ClearObjectKinds();
        Settings = MissionSettings{};  // no sprites unless a test asks
        PathFont[0] = PathFlyart[0] = '\0';  // the cockpit's files lie here
        ResetObjectLists();
        InitUpdateList();
        PendingCount = LiveCount = ObjectCount = UpdateCount = 0;
        FrameLoopReset();  // the falling units move by the program's first step
        Environment = MissionEnvironment{};  // no wind, and the program's own gravity to fall by
        Environment.gravity = kDefaultGravity;
        // No helicopter types: a shot-down helicopter falls without the
        // rotor power a loaded type (an earlier test's) would give it.
        for (HelicopterType& t : aTypeHelicopter) t = HelicopterType{};
        GameTime = 0;
        FrameTime = 0x10000 / 10;
        WorldSize = kWorld;
        Settings.FarClip = kFarClip;
        gControlBlock = ControlBlock{};
        View = ViewState{};
        View.trackedMissile = -1;
    }
    void TearDown() override {
        MissionLogSink = nullptr;
        LegoSetDataDirectory("..\\data\\iff\\");
        // The player's cockpit keeps what it loaded from this test's files
        // (two words in each text table): a later cockpit must load its own.
        ResetCockpitRender();
    }

    // Runs the kind's create on one record and commits it.
    void Create(void (*create)(IffChunk*), const IffData& record) {
        images_.push_back(IffWriter().chunk("REC ", record).chunk("END ", std::string()).image());
        std::string& image = images_.back();
        IffForm form = iffFormFromMemory(image.data(), static_cast<uint32_t>(image.size()), "test");
        IffChunk c = iffOpenForm(form);
        create(&c);
        UpdateObjectManager();
    }

    std::vector<std::string> images_;
    TempDir dir_;
};

TEST_F(KindsTest, EachKindHasItsComponents) {
    Create(CreatePlayer, Record("PLYA", {500000, 500000, -1}));
    Create(CreateWingman, Record("WNGA", {510000, 500000, -1}));
    Create(CreateHelicopter, Record("HELI", {520000, 500000, -1}));
    Create(CreateJet, Record("JPLN", {530000, 500000, -1}));
    Create(CreateInanimateObject, Record("IGOB", {540000, 500000, -1}));
    Create(CreateStationaryObject, Record("SGOB", {550000, 500000, -1}));
    Create(CreateMobileObject, Record("MGOB", {560000, 500000, -1}));

    const PlayerSlot& p = PlayerSlots[0];
    EXPECT_TRUE(p.appearance && p.movement && p.weapons && p.damage && p.radio && p.cockpit && p.detection);
    EXPECT_EQ(p.object, &ObjectList[0]);
    EXPECT_EQ(p.movement->link.owner, &ObjectList[0]);
    EXPECT_EQ(p.movement->waypoints[0].x, 7);
    EXPECT_EQ(p.movement->waypoints[1].x, -1);
    for (const HeliSlot* h : {&WingmanSlots[0], &HelicopterSlots[0]}) {
        EXPECT_TRUE(h->appearance && h->movement && h->weapons && h->damage && h->detection);
        EXPECT_EQ(h->radio, nullptr);
        EXPECT_EQ(h->movement->link.owner, h->object);
    }
    const JetSlot& j = JetSlots[0];
    EXPECT_TRUE(j.appearance && j.movement && j.weapons && j.damage && j.detection);
    EXPECT_TRUE(InanimateSlots[0].appearance && InanimateSlots[0].damage);
    for (const auto* g : {&StationarySlots[0].detection}) EXPECT_NE(*g, nullptr);
    EXPECT_TRUE(StationarySlots[0].movement && StationarySlots[0].weapons && StationarySlots[0].damage);
    EXPECT_TRUE(MobileSlots[0].movement && MobileSlots[0].weapons && MobileSlots[0].damage &&
                MobileSlots[0].detection);
    EXPECT_EQ(UpdateCount, 7);
    EXPECT_EQ(ObjectCount, 7);
}

TEST_F(KindsTest, PlacementOnTheMap) {
    struct Case {
        FixVector at;
        FixVector want;
    } const cases[] = {
        {{500000, 500000, -1}, {500000, 500000, componentfiles::kOriginHeight}},
        {{500000, 500000, 500}, {500000, 500000, 500 + componentfiles::kOriginHeight}},
        {{0, 2000000, -1}, {kFarClip, kWorld - kFarClip, componentfiles::kOriginHeight}},
    };
    for (const Case& c : cases) {
        ClearObjectKinds();
        ResetObjectLists();
        InitComponentModules();
        Create(CreateHelicopter, Record("HELI", c.at));
        const WorldObject* o = HelicopterSlots[0].object;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->position.x, c.want.x);
        EXPECT_EQ(o->position.y, c.want.y);
        EXPECT_EQ(o->position.z, c.want.z);
        EXPECT_EQ(o->previousPosition.z, c.want.z);
    }
    // An inanimate object stands on the ground without the origin height, a
    // jet flies at its clearance whatever its record says.
    Create(CreateInanimateObject, Record("IGOB", {500000, 500000, -1}));
    EXPECT_EQ(InanimateSlots[0].object->position.z, 0);
    Create(CreateJet, Record("JPLN", {500000, 500000, 9000}));
    EXPECT_EQ(JetSlots[0].object->position.z, componentfiles::kJetClearanceMetres * 128);
    // The player's previous position is the record's.
    Create(CreatePlayer, Record("PLYA", {0, 500000, -1}));
    EXPECT_EQ(PlayerSlots[0].object->previousPosition.x, 0);
    EXPECT_EQ(PlayerSlots[0].object->position.x, kFarClip);
}

TEST_F(KindsTest, LoadoutReplacesTheWeaponKey) {
    gControlBlock.playerLoadout = 27;
    IffData d = Record("PLYA", {500000, 500000, -1});
    Create(CreatePlayer, d);
    const std::string& image = images_.back();
    EXPECT_NE(image.find(std::string("PFHS\0", 5)), std::string::npos);
    EXPECT_EQ(image.find(std::string("WEAP\0", 5)), std::string::npos);
    // A key of another length stays, with a log line.
    Create(CreateWingman, Record("WNGA", {500000, 500000, -1}, "WP"));
    EXPECT_NE(images_.back().find(std::string("WP\0", 3)), std::string::npos);
    EXPECT_NE(WingmanSlots[0].object, nullptr);
}

TEST_F(KindsTest, FullTablesAreLoggedAndSkipped) {
    for (int i = 0; i < 4; ++i) Create(CreateJet, Record("JPLN", {500000, 500000, 0}));
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Too many jetplanes."), 1);
    EXPECT_EQ(JetSlots[3].slotIndex, -1);
    Create(CreatePlayer, Record("PLYA", {500000, 500000, -1}));
    Create(CreatePlayer, Record("PLYA", {500000, 500000, -1}));
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Too many players."), 1);
}

TEST_F(KindsTest, HelicopterKilledAloftFallsThenIsDestroyedOnTheGround) {
    Create(CreateHelicopter, Record("HELI", {500000, 500000, 5000}));
    HeliSlot* s = &HelicopterSlots[0];
    WorldObject* o = s->object;
    HeliMovement* m = s->movement;
    // Heights from the ground under it, whatever terrain the engine holds.
    o->position.z = GetGroundHeight(o->position.x, o->position.y) + 5000;
    EXPECT_EQ(KillHelicopter(s), 1);
    EXPECT_EQ(m->flightState, 2);
    EXPECT_EQ(s->head.update, UpdateFallingHelicopter);
    EXPECT_EQ(UpdateCount, 1);
    // Still aloft: the falling update leaves it falling.
    RunUpdateList();
    EXPECT_EQ(m->flightState, 2);
    EXPECT_EQ(KillHelicopter(s), 1);
    // On the ground: down, then destroyed with its slot and components free.
    o->position.z = GetGroundHeight(o->position.x, o->position.y);
    RunUpdateList();
    EXPECT_EQ(m->flightState, 3);
    EXPECT_EQ(KillHelicopter(s), 0);
    EXPECT_EQ(s->slotIndex, -1);
    EXPECT_EQ(o->state, STATE_DEAD);
    EXPECT_EQ(UpdateCount, 0);
    EXPECT_EQ(m->link.slotIndex, -1);
}

TEST_F(KindsTest, HelicopterKilledOnTheGroundIsDestroyedAtOnce) {
    Create(CreateHelicopter, Record("HELI", {500000, 500000, -1}));
    EXPECT_EQ(KillHelicopter(&HelicopterSlots[0]), 0);
    EXPECT_EQ(HelicopterSlots[0].slotIndex, -1);
}

TEST_F(KindsTest, WingmanIsFreedOnlyOnceDown) {
    Create(CreateWingman, Record("WNGA", {500000, 500000, 5000}));
    HeliSlot* s = &WingmanSlots[0];
    EXPECT_EQ(KillWingman(s), 1);
    EXPECT_EQ(s->head.update, UpdateFallingWingman);
    EXPECT_EQ(KillWingman(s), 1);
    s->movement->flightState = 3;
    EXPECT_EQ(KillWingman(s), 0);
    EXPECT_EQ(s->slotIndex, -1);
}

TEST_F(KindsTest, FallingJetPitchesDownToThirtyDegrees) {
    Create(CreateJet, Record("JPLN", {500000, 500000, 0}));
    JetSlot* s = &JetSlots[0];
    EXPECT_EQ(KillJet(s), 1);
    WorldObject* o = s->object;
    o->orientation.pitch = 0;
    o->position.z = 50000000;
    for (int i = 0; i < 100; ++i) RunUpdateList();
    const double deg = o->orientation.pitch / 11930464.0;
    EXPECT_GE(deg, 30.0);
    EXPECT_LT(deg, 31.0);
}

TEST_F(KindsTest, PlayerKillEndsTheMissionOrShowsTheDeathCamera) {
    Create(CreatePlayer, Record("PLYA", {500000, 500000, -1}));
    const ViewState savedView = View;
    const int32_t savedSpeech = SpeechOn;
    MissionEndFlag = 0;
    View.DeathCam = 1;
    EXPECT_EQ(KillPlayer(&PlayerSlots[0]), 1);
    EXPECT_EQ(MissionEndFlag, 0);
    View.DeathCam = 0;
    EXPECT_EQ(KillPlayer(&PlayerSlots[0]), 1);
    EXPECT_EQ(MissionEndFlag, 1);
    EXPECT_EQ(PlayerSlots[0].slotIndex, 0);
    MissionEndFlag = 0;
    View = savedView;
    SpeechOn = savedSpeech;
}

// With the death camera on, the kill (which comes again every frame while the
// wreck stays) shows the wreck from outside once, and the mission ends when
// the sequence's 5 s are over.
TEST_F(KindsTest, TheDeathCameraShowsTheWreckThenEndsTheMission) {
    Create(CreatePlayer, Record("PLYA", {500000, 500000, -1}));
    const Fixed savedFrame = FrameTime;
    const ViewState savedView = View;
    const int32_t savedSpeech = SpeechOn;
    MissionEndFlag = 0;
    View.DeathCam = 1;
    View.view = kCockpitView;
    FrameTime = kFixOne / 16;
    PlayerSlot* slot = &PlayerSlots[0];
    EXPECT_EQ(KillPlayer(slot), 1);
    EXPECT_EQ(View.view, kDeathView);
    EXPECT_EQ(View.deathPosition.x, 500000);
    EXPECT_NE(View.offset.y, 0);   // behind the wreck, not inside it
    int frames = 0;
    while (!MissionEndFlag && frames < 1000) {
        EXPECT_EQ(KillPlayer(slot), 1);   // the kill again: nothing restarts
        UpdatePlayer(&slot->head);
        ++frames;
    }
    EXPECT_EQ(MissionEndFlag, 1);
    EXPECT_EQ(frames, 80);
    MissionEndFlag = 0;
    FrameTime = savedFrame;
    View = savedView;
    SpeechOn = savedSpeech;
}

// Shot down in the air, the player's wreck falls: nothing flies it (no rotor,
// no hover hold, no autopilot), it strikes the ground and lies there, the
// death view following it down, and the sequence's 5 s run from the strike.
// Killed on the ground it lies where it is and the 5 s run at once. However
// it came down, it strikes once (its smoke column starts on the ground) and
// lies on the ground's attitude.
class WreckFallTest : public KindsTest {
protected:
    struct Fall {
        int frames = 0;     // of the fall, before it lay on the ground
        int columns = 0;    // smoke columns started on the ground
        Angle pitch = 0, roll = 0;
    };
    // Killed `units` up from its resting height in `groundState`, at
    // `pitch` and `roll`.
    Fall KillAt(int32_t units, uint8_t groundState, Angle pitch = 0, Angle roll = 0) {
        // A world of its own for each kill.
        InitComponentModules();
        ClearObjectKinds();
        ResetObjectLists();
        InitUpdateList();
        PendingCount = LiveCount = ObjectCount = UpdateCount = 0;
        FrameLoopReset();
        View = ViewState{};
        View.trackedMissile = -1;
        const Fixed savedFrame = FrameTime, savedStep = MovementStep;
        const int32_t savedSpeech = SpeechOn;
        FrameTime = MovementStep = kFixOne / 16;
        View.DeathCam = 1;
        View.view = kCockpitView;
        MissionEndFlag = 0;
        std::memset(SmokeEmitters, 0, sizeof SmokeEmitters);
        Create(CreatePlayer, Record("PLYA", {500000, 500000, -1}));
        PlayerSlot* slot = &PlayerSlots[0];
        WorldObject* o = slot->object;
        PlayerMovement* m = slot->movement;
        EXPECT_TRUE(o && m);
        if (!o || !m) return {};
        o->state = STATE_ACTIVE;
        const int32_t rest = GetGroundHeight(o->position.x, o->position.y) + Object_GetHalfHeight(o);
        o->position.z = rest + units;
        m->groundState = groundState;
        plyrmcon_SetAttitude(m, pitch, roll);
        // Flown in the hover hold and by the autopilot, the rotor at speed.
        m->hoverHold = m->autopilotOn = 1;
        m->rotorRpm = 100 * kFixOne;
        EXPECT_EQ(KillPlayer(slot), 1);
        EXPECT_EQ(View.view, kDeathView);
        int frames = 0, down = 0;
        int32_t z = o->position.z;
        while (!MissionEndFlag && frames < 1000) {
            EXPECT_EQ(KillPlayer(slot), 1);
            UpdatePlayer(&slot->head);
            ++frames;
            EXPECT_LE(o->position.z, z) << "frame " << frames;
            z = o->position.z;
            EXPECT_EQ(View.deathPosition.z, o->position.z) << "the death view stays behind at frame " << frames;
            down += slot->wreckDown != 0;
        }
        Fall f;
        f.frames = frames - down;
        for (const SmokeEmitter& e : SmokeEmitters)
            f.columns += e.active && e.position.z == GetGroundHeight(o->position.x, o->position.y);
        f.pitch = o->orientation.pitch;
        f.roll = o->orientation.roll;
        EXPECT_EQ(MissionEndFlag, 1);
        EXPECT_EQ(down, 80) << "the sequence's 5 s on the ground";
        EXPECT_EQ(o->position.z, rest);
        EXPECT_EQ(m->groundState, 3);
        EXPECT_EQ(m->hoverHold, 0);
        EXPECT_EQ(m->autopilotOn, 0);
        if (units > 64) {
            EXPECT_LT(m->rotorRpm, 100 * kFixOne);
        }
        MissionEndFlag = 0;
        FrameTime = savedFrame;
        MovementStep = savedStep;
        SpeechOn = savedSpeech;
        return f;
    }
    void FallFrom(int32_t metres, int least, int most) {
        const Fall f = KillAt(metres * 128, metres ? 0 : 1);
        EXPECT_GE(f.frames, least);
        EXPECT_LE(f.frames, most);
        EXPECT_EQ(f.columns, 1);
    }
};

TEST_F(WreckFallTest, KilledOnTheGroundItLiesThere) { FallFrom(0, 0, 0); }
TEST_F(WreckFallTest, KilledTwentyMetresUpItFallsForTwoSeconds) { FallFrom(20, 28, 36); }
TEST_F(WreckFallTest, KilledSixtyMetresUpItFallsForThreeAndAHalfSeconds) { FallFrom(60, 52, 60); }

// Every kill height, unit by unit through the last two metres (where a fall's
// last step can end within the half metre that counts as down) and every
// eighth of a metre up to 40 m: each wreck strikes exactly once and lies
// level on the demo's flat ground, its fall's tumble gone.
TEST_F(WreckFallTest, EveryKillHeightStrikesOnceAndLiesLevel) {
    for (int32_t units = 0; units <= 40 * 128; units += units < 256 ? 1 : 16) {
        // Airborne, on its gear (only near the ground), and as the kill
        // leaves it in the air (the destroyed airframe marked crashed).
        for (uint8_t ground : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
            if (ground == 1 && units > 64) continue;
            const Fall f = KillAt(units, ground);
            EXPECT_EQ(f.columns, 1) << units << " units up, ground state " << int{ground};
            EXPECT_EQ(f.pitch, 0u) << units << " units up";
            EXPECT_EQ(f.roll, 0u) << units << " units up";
            // Free fall over the height above the half metre that counts as
            // down: sqrt(2h/g) s of 1/16 s frames, within a frame or two.
            const double h = std::max(units - 64, 0) / 128.0;
            EXPECT_GE(f.frames, static_cast<int>(std::sqrt(2 * h / 9.81) * 16) - 2) << units << " units up";
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A crash: the wreck already lay on the ground (crashed) at the attitude it
// hit with, 44 degrees nose down and 60 rolled. It strikes and lies level.
TEST_F(WreckFallTest, ACrashedWreckStrikesAndLiesOnTheGround) {
    constexpr Angle kDegree = 11930464u;
    const Fall f = KillAt(0, 3, 0u - 44 * kDegree, 60 * kDegree);
    EXPECT_EQ(f.frames, 0);
    EXPECT_EQ(f.columns, 1);
    EXPECT_EQ(f.pitch, 0u);
    EXPECT_EQ(f.roll, 0u);
}

TEST_F(KindsTest, GroundObjectsAreAlwaysDestroyed) {
    Create(CreateInanimateObject, Record("IGOB", {500000, 500000, -1}));
    Create(CreateStationaryObject, Record("SGOB", {500000, 500000, -1}));
    Create(CreateMobileObject, Record("MGOB", {500000, 500000, -1}));
    EXPECT_EQ(UpdateCount, 3);
    KillInanimateObject(&InanimateSlots[0]);
    KillStationaryObject(&StationarySlots[0]);
    KillMobileObject(&MobileSlots[0]);
    EXPECT_EQ(UpdateCount, 0);
    EXPECT_EQ(InanimateSlots[0].slotIndex + StationarySlots[0].slotIndex + MobileSlots[0].slotIndex, -3);
}

class MissileTest : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        for (int n = 0; n < kMissileTemplateSlots; ++n) {
            IffData d;
            d.u8(static_cast<uint8_t>(n)).str("APPR").str("WD");
            images_.push_back(IffWriter().chunk("W   ", d).image());
            std::string& image = images_.back();
            IffForm form = iffFormFromMemory(image.data(), static_cast<uint32_t>(image.size()), "weapon");
            IffChunk c = iffOpenForm(form);
            ObjectPlacement p = BuildWeaponTemplate(&aMissileList[n], &c, FixVector{0, 0, 0}, n, nullptr, nullptr);
            WorldObject& t = aMissileObjectList[n];
            t = WorldObject{};
            ApplyPlacement(&t, p);
            t.kind = KIND_MISSILE;
            t.state = STATE_ACTIVE_NEW;
            t.deletionTime = t.activationTime = kNoTime;
            t.activationRadius = -1;
            t.kindSlot = &aMissileList[n].head;
            aTypeWeapon[n] = WeaponType{};
            aTypeWeapon[n].effect[9] = 1000;
        }
    }
};

TEST_F(MissileTest, FiftyMissilesFlyAndTheFiftyFirstIsRefused) {
    Create(CreateHelicopter, Record("HELI", {500000, 500000, 5000}));
    WorldObject* heli = HelicopterSlots[0].object;
    for (int i = 0; i < kMissileSlots; ++i)
        EXPECT_EQ(CreateMissile(heli, nullptr, nullptr, heli->position, heli->orientation, 3), i);
    EXPECT_EQ(CreateMissile(heli, nullptr, nullptr, heli->position, heli->orientation, 3), -1);
    EXPECT_EQ(PendingCount, kMissileSlots);
}

TEST_F(MissileTest, LaunchCopiesTheTemplateAndAKillFreesTheSlot) {
    Create(CreateHelicopter, Record("HELI", {500000, 500000, 5000}));
    Create(CreatePlayer, Record("PLYA", {510000, 500000, -1}));
    WorldObject* heli = HelicopterSlots[0].object;
    WorldObject* player = PlayerSlots[0].object;
    HelicopterSlots[0].movement->velocity = FixVector{100 << 16, 200 << 16, 0};
    const int n = CreateMissile(heli, player, nullptr, heli->position, heli->orientation, 4);
    ASSERT_EQ(n, 0);
    MissileSlot* s = &MissileSlots[0];
    UpdateObjectManager();
    ASSERT_NE(s->object, nullptr);
    EXPECT_EQ(s->object->kind, KIND_MISSILE);
    EXPECT_EQ(s->object->position.x, heli->position.x);
    ASSERT_NE(s->movement, nullptr);
    EXPECT_NE(s->movement, aMissileList[4].movement);
    EXPECT_EQ(s->movement->launcher, heli);
    EXPECT_EQ(s->movement->target, player);
    EXPECT_EQ(s->movement->status, 0);
    EXPECT_EQ(s->movement->targetDistance, 10000);
    EXPECT_EQ(s->movement->velocity.y, 200);
    EXPECT_EQ(s->movement->guidanceMode, 1);
    EXPECT_NE(s->damage, aMissileList[4].damage);
    EXPECT_EQ(MissileTimeToTarget(s), 10 << 16);
    EXPECT_EQ(MissileTimeToTarget(nullptr), static_cast<Fixed>(0xFFFF0000u));

    EXPECT_EQ(KillMissile(s), 0);
    EXPECT_EQ(s->slotIndex, -1);
    EXPECT_NE(aMissileList[4].movement, nullptr);
    EXPECT_EQ(aMissileList[4].movement->link.slotIndex, 4);
    EXPECT_EQ(CreateMissile(heli, nullptr, nullptr, heli->position, heli->orientation, 4), 0);
}

TEST_F(MissileTest, TemplateFiveFromAHoverStartsAtRest) {
    Create(CreateHelicopter, Record("HELI", {500000, 500000, 5000}));
    WorldObject* heli = HelicopterSlots[0].object;
    HelicopterSlots[0].movement->velocity = FixVector{100 << 16, 200 << 16, 0};
    ASSERT_EQ(CreateMissile(heli, nullptr, nullptr, heli->position, heli->orientation, 5), 0);
    EXPECT_EQ(MissileSlots[0].movement->velocity.y, 0);
    EXPECT_EQ(MissileSlots[0].movement->status, 1);
}

TEST_F(MissileTest, PlayerLaunchOfAHellfireIsFollowedByTheMissileView) {
    Create(CreatePlayer, Record("PLYA", {510000, 500000, -1}));
    WorldObject* player = PlayerSlots[0].object;
    View.MissileCam = 1;
    ASSERT_EQ(CreateMissile(player, nullptr, nullptr, player->position, player->orientation, 6), 0);
    EXPECT_EQ(View.view, 11);
    EXPECT_EQ(View.trackedMissile, 0);
    UpdateObjectManager();
    KillMissile(&MissileSlots[0]);
    EXPECT_EQ(View.trackedMissile, -5);
}

TEST_F(KindsTest, TwentySixthCountermeasureIsRefused) {
    Create(CreatePlayer, Record("PLYA", {510000, 500000, -1}));
    WorldObject* player = PlayerSlots[0].object;
    for (int i = 0; i < kCountermeasureKindSlots; ++i)
        EXPECT_EQ(CreateCountermeasure(player, static_cast<uint8_t>(i & 1), FixVector{0, -100, 0}, 0), i);
    EXPECT_EQ(CreateCountermeasure(player, 1, FixVector{0, 0, 0}, 0), -1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Too many countermeasures."), 1);
    UpdateObjectManager();
    EXPECT_STREQ(CountermeasureSlots[1].object->name, "flare");
    EXPECT_STREQ(CountermeasureSlots[0].object->name, "chaff");
    EXPECT_EQ(KillCountermeasure(&CountermeasureSlots[0]), 0);
    EXPECT_EQ(CreateCountermeasure(player, 0, FixVector{0, 0, 0}, 0), 0);
}

}  // namespace
