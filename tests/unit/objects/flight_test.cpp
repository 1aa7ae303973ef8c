// The player's flight model on the demo mission: the player built from the
// demo tree's CAMP001, flown sub-step by sub-step with the raw controls a
// pilot would move, as the frame loop runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "god/camera.h"
#include "god/command.h"
#include "god/flow.h"
#include "god/frameloop.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/startup.h"
#include "god/typetabs.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/aerotable.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/player.h"
#include "sound/speech.h"
#include "tests/support/demotree.h"
#include "tests/support/fatal_capture.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr double kDegree = 11930464.0;

double Deg(Angle a) {
    double d = static_cast<double>(a) / kDegree;
    return d > 180.0 ? d - 360.0 : d;
}

class FlightTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
        ASSERT_EQ(ObjectList[0].kind, KIND_PLAYER);
        o_ = &ObjectList[0];
        m_ = PlayerSlots[0].movement;
        ASSERT_NE(m_, nullptr);
        maxCollective_ = m_->typeRecord->maxPower;
        maxPitch_ = static_cast<Fixed>(m_->typeRecord->maxPitch);
        maxRoll_ = static_cast<Fixed>(m_->typeRecord->maxRoll);
        maxYaw_ = static_cast<Fixed>(m_->typeRecord->maxYaw);
        TimeCompression = 1;
        FrameTime = MovementStep = kOne / 20;
        Gmst.engineRunning = 1;
        // Each flight the same wherever the test runs in a shuffled
        // one-process run: the autopilot's gains follow the joystick's
        // sensitivity, and the rotor's vortex ring and settling draw from
        // the game's random sequence.
        JoyConfig = JoystickConfig{};
        GameSeed(1);
    }

    // One frame of the flight model with the pilot's controls.
    void Frame() {
        m_->collectiveInput = FixMul(collective_, maxCollective_);
        m_->lonCyclicInput = FixMul(stick_, maxPitch_);
        m_->latCyclicInput = FixMul(roll_, maxRoll_);
        m_->pedalInput = FixMul(pedal_, maxYaw_);
        plyrmcon_Update(m_);
        GameTime += FrameTime;
        for (float v : {m_->bodyVelocity[0], m_->bodyVelocity[1], m_->bodyVelocity[2], m_->bodyRate[0],
                        m_->bodyRate[1], m_->bodyRate[2], m_->pitchAngle, m_->rollAngle}) {
            ASSERT_TRUE(std::isfinite(v));
        }
    }
    void Fly(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) Frame();
    }
    // Until the rotor runs and the controls act.
    void SpinUp() {
        for (int i = 0; i < 400 && !m_->rotorEngaged; ++i) Frame();
        ASSERT_EQ(m_->rotorEngaged, 1);
    }
    // Climbs to `metres` above the ground under the helicopter.
    void Hover(double metres) {
        collective_ = kOne;
        for (int i = 0; i < 2000 && AboveGround() < metres * 128; ++i) Frame();
        collective_ = kOne / 2;
        stick_ = roll_ = pedal_ = 0;
    }
    int32_t AboveGround() const { return o_->position.z - GetGroundHeight(o_->position.x, o_->position.y); }
    double Speed() const {
        return std::sqrt(std::pow(m_->velocity.x / 65536.0, 2) + std::pow(m_->velocity.y / 65536.0, 2));
    }

    WorldObject* o_ = nullptr;
    PlayerMovement* m_ = nullptr;
    Fixed maxCollective_ = 0, maxPitch_ = 0, maxRoll_ = 0, maxYaw_ = 0;
    // The pilot's controls, each a fraction of its travel.
    Fixed collective_ = 0, stick_ = 0, roll_ = 0, pedal_ = 0;
};

TEST_F(FlightTest, OnTheGroundNothingMovesUntilTheRotorTurns) {
    Gmst.engineRunning = 0;
    collective_ = kOne;
    const FixVector start = o_->position;
    Fly(5);
    EXPECT_EQ(m_->rotorEngaged, 0);
    EXPECT_EQ(m_->groundState, 1);
    EXPECT_EQ(o_->position.z, start.z);
    Gmst.engineRunning = 1;
    collective_ = 0;
    SpinUp();
    EXPECT_GE(m_->rotorRpm, 90 * kOne);
    EXPECT_EQ(o_->position.z, start.z);
}

TEST_F(FlightTest, FullCollectiveLiftsOffAndClimbs) {
    SpinUp();
    const int32_t ground = o_->position.z;
    collective_ = kOne;
    Fly(3);
    EXPECT_EQ(m_->groundState, 0);
    EXPECT_GT(o_->position.z, ground + 128);
    const int32_t z = o_->position.z;
    Fly(3);
    EXPECT_GT(o_->position.z - z, 3 * 128 * 3);  // more than 3 m/s
    EXPECT_GT(m_->velocity.z, 0);
}

TEST_F(FlightTest, HoverHoldKeepsTheHeight) {
    SpinUp();
    Hover(30);
    m_->holdAltitude = AboveGround() / 39;
    m_->hoverHold = 1;
    Fly(5);
    const int32_t z = o_->position.z;
    int32_t lo = z, hi = z;
    for (int i = 0; i < 30 * 20; ++i) {
        Frame();
        lo = std::min(lo, o_->position.z);
        hi = std::max(hi, o_->position.z);
    }
    EXPECT_EQ(m_->hoverHold, 1);
    EXPECT_LE(z - lo, 256) << "fell";
    EXPECT_LE(hi - z, 256) << "rose";
}

// The gross weight: the type's reference weight, a thousandth of the fuel,
// and every station's rounds at its weapon type's unit weight.
TEST(GrossWeight, CountsFuelAndEveryStationsRounds) {
    const WeaponType saved[3] = {aTypeWeapon[0], aTypeWeapon[5], aTypeWeapon[6]};
    aTypeWeapon[0].unitWeight = 0;
    aTypeWeapon[5].unitWeight = 400;    // a rocket
    aTypeWeapon[6].unitWeight = 3000;   // a missile
    HelicopterType type{};
    type.referenceWeight = 15 * kOne;
    struct Case {
        const char* name;
        Fixed fuel;
        int16_t stations;
        int32_t rockets[2], missiles[2];
        uint8_t missileType;
        Fixed want;
    } const cases[] = {
        {"empty tanks, no stores", 0, 3, {0, 0}, {0, 0}, 6, 15 * kOne},
        {"full tanks", 1100 * kOne, 3, {0, 0}, {0, 0}, 6, 15 * kOne + 1100 * kOne / 1000},
        {"fuel and stores", 1000 * kOne, 3, {19, 19}, {4, 3}, 6, 16 * kOne + 38 * 400 + 7 * 3000},
        {"a station past the count weighs nothing", 0, 2, {19, 19}, {4, 4}, 6, 15 * kOne + 38 * 400},
        {"a count beyond the stations stops at them", 0, 99, {1, 0}, {0, 1}, 6, 15 * kOne + 400 + 3000},
        {"a negative count carries nothing", 0, 3, {-5, 2}, {0, 0}, 6, 15 * kOne + 2 * 400},
        {"a weapon type beyond the table weighs nothing", 0, 3, {1, 1}, {8, 8}, 200, 15 * kOne + 2 * 400},
        {"a load past the range saturates", 0, 3, {0x7FFFFFFF, 0x7FFFFFFF}, {0, 0}, 6, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        HeliWeaponControl w{};
        w.stationCount = c.stations;
        w.stations[0] = {0, 1200, 1200, {}};  // a gun whose rounds weigh nothing here
        w.stations[1] = {5, c.rockets[0], c.rockets[1], {}};
        w.stations[2] = {c.missileType, c.missiles[0], c.missiles[1], {}};
        EXPECT_EQ(plyrmcon_GrossWeight(&type, c.fuel, &w), c.want) << c.name;
    }
    EXPECT_EQ(plyrmcon_GrossWeight(&type, 500 * kOne, nullptr), 15 * kOne + kOne / 2) << "no weapon control";
    aTypeWeapon[0] = saved[0];
    aTypeWeapon[5] = saved[1];
    aTypeWeapon[6] = saved[2];
}

// The mission's load weighs the player, and each weighing follows the fuel
// burnt and the rounds fired.
TEST_F(FlightTest, TheLoadWeighsThePlayerAndFuelAndFiringLightenIt) {
    HeliWeaponControl* w = PlayerSlots[0].weapons;
    ASSERT_NE(w, nullptr);
    const Fixed loaded = m_->grossWeight;
    EXPECT_GT(loaded, m_->typeRecord->referenceWeight + m_->fuel / 1000) << "the stores weigh nothing";
    plyrmcon_WeighPlayer();
    EXPECT_EQ(m_->grossWeight, loaded) << "the load weighed differently from the mission step";
    m_->fuel -= 100 * kOne;
    plyrmcon_WeighPlayer();
    EXPECT_NEAR(m_->grossWeight, loaded - kOne / 10, 2);
    const Fixed fuelled = m_->grossWeight;
    for (int i = 1; i < w->stationCount; ++i) {
        WeaponStation& st = w->stations[i];
        if (st.primaryAmmo <= 0) continue;
        --st.primaryAmmo;
        plyrmcon_WeighPlayer();
        EXPECT_EQ(m_->grossWeight, fuelled - aTypeWeapon[st.weaponType].unitWeight) << "station " << i;
        ++st.primaryAmmo;
    }
}

TEST_F(FlightTest, StickForwardPitchesDownAndSpeedsUpStickBackSlows) {
    SpinUp();
    Hover(50);
    Fly(2);
    stick_ = kOne;
    collective_ = kOne * 6 / 10;
    const double before = Speed();
    Fly(3);
    EXPECT_GT(Deg(o_->orientation.pitch), 1.0);  // nose down (about 1.6 degrees at full stick)
    const double fast = Speed();
    EXPECT_GT(fast, before + 3 * 128);
    stick_ = 0;
    Fly(5);
    const double cruising = Speed();
    stick_ = -kOne;
    Fly(3);
    EXPECT_LT(Deg(o_->orientation.pitch), 0.0);  // nose up
    EXPECT_LT(Speed(), cruising);
}

// The right pedal turns the nose towards what lies on the right (what the
// call-outs name "right": a positive bearing), the left pedal towards the
// left; let go, the turn and the other rates die away.
TEST_F(FlightTest, PedalsTurnAndCentredControlsDamp) {
    SpinUp();
    Hover(30);
    for (const Fixed pedal : {kOne, -kOne}) {
        // A point 1 km off, 30 to 150 degrees to the side the pedal pushes.
        FixVector side{};
        Angle before = 0;
        for (const FixVector d : {FixVector{128000, 0, 0}, FixVector{-128000, 0, 0}, FixVector{0, 128000, 0},
                                  FixVector{0, -128000, 0}}) {
            const FixVector p = {o_->position.x + d.x, o_->position.y + d.y, o_->position.z};
            const double b = Deg(AngleBearingTo(o_->orientation, o_->position, p));
            if ((pedal > 0 ? b : -b) > 30.0 && (pedal > 0 ? b : -b) < 150.0) {
                side = p;
                before = AngleBearingTo(o_->orientation, o_->position, p);
            }
        }
        ASSERT_NE(before, 0u);
        pedal_ = pedal;
        Fly(2);
        const double turned = Deg(before) - Deg(AngleBearingTo(o_->orientation, o_->position, side));
        EXPECT_GT(pedal > 0 ? turned : -turned, 10.0) << (pedal > 0 ? "right" : "left") << " pedal, "
                                                     << "turned " << turned << " degrees towards the right";
        pedal_ = 0;
        Fly(4);
        EXPECT_LT(std::fabs(m_->bodyRate[2]), 0.05f);
        EXPECT_LT(std::fabs(m_->bodyRate[0]), 0.05f);
        EXPECT_LT(std::fabs(m_->bodyRate[1]), 0.05f);
    }
}

// Descents flown hands-off from a hover at a fixed collective, one after
// the other from where the last landed: a gentle one lands with a good
// grade, a hard one crashes. Settling through the last metres at a low
// collective, ground effect cushions the touchdown (more thrust near the
// ground) where without it the same settle lands harder.
TEST_F(FlightTest, DescentsFromAHoverTouchDownAsTheirSinkAndGroundEffectMake) {
    struct Case {
        const char* name;
        double height, settle;  // metres, seconds
        int32_t collectivePercent;
        int16_t groundEffect;
        uint8_t state;          // after the touchdown
        int32_t soft;           // -1: either
    } const cases[] = {
        {"gentle", 20, 3, 45, 0, 1, 1},
        {"low collective without ground effect", 15, 2, 40, 0, 1, -1},
        {"low collective with ground effect", 15, 2, 40, 1, 1, 1},
        {"hard", 60, 2, 0, 0, 3, -1},  // last: a crash ends the flight
    };
    double energy[2] = {-1, -1};
    for (const Case& c : cases) {
        Settings.GroundEffect = c.groundEffect;
        stick_ = roll_ = pedal_ = 0;
        SpinUp();
        Hover(c.height);
        Fly(c.settle);
        ASSERT_EQ(m_->groundState, 0) << c.name;
        collective_ = kOne * c.collectivePercent / 100;
        for (int i = 0; i < 60 * 20 && m_->groundState == 0; ++i) Frame();
        const double e = m_->lastTouchdownEnergy;
        Fly(1);
        EXPECT_EQ(m_->groundState, c.state) << c.name << ", energy " << e;
        if (c.soft >= 0) {
            EXPECT_EQ(m_->softTouchdown, c.soft) << c.name << ", energy " << e;
        }
        if (c.height == 15) energy[c.groundEffect] = e;
        if (HasFatalFailure()) return;
    }
    EXPECT_LT(energy[1], energy[0]) << "ground effect softens the touchdown";
}

TEST_F(FlightTest, TenMinutesOfStirringStayFinite) {
    SpinUp();
    Hover(40);
    for (int i = 0; i < 10 * 60 * 20; ++i) {
        const int phase = (i / 37) % 6;
        stick_ = (phase == 1 ? kOne : phase == 4 ? -kOne : 0);
        roll_ = (phase == 2 ? kOne : phase == 5 ? -kOne : 0);
        pedal_ = (phase == 3 ? kOne : 0);
        collective_ = (i / 101) % 2 ? kOne : kOne / 3;
        Frame();
        if (HasFatalFailure()) return;
    }
}

// ---------------------------------------------------------------- flight-model switches

// The switches of the options screen's flight model, and the weather.
struct Mode {
    const char* name;
    int realistic, full, aerobatic, groundEffect, translationalLift, altitude, weight, wind, turbulence;
};

void ApplyMode(const Mode& m) {
    Settings.RealisticCollective = m.realistic;
    Settings.FullDynamics = m.full;
    Settings.FullyAerobatic = m.aerobatic;
    Settings.GroundEffect = m.groundEffect;
    Settings.TranslationalLift = m.translationalLift;
    Settings.AltitudeEffects = m.altitude;
    Settings.WeightEffects = m.weight;
    Settings.Wind = m.wind;
    Settings.Turbulence = m.turbulence;
}

const Mode kModes[] = {
    {"all off", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"realistic collective", 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"full dynamics", 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {"both", 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {"all on", 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {"all off in wind and turbulence", 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {"both in wind and turbulence", 1, 1, 0, 0, 0, 0, 0, 1, 1},
};

class FlightModesTest : public FlightTest {
protected:
    // Airborne at `metres` over the ground, level, still, rotor at speed,
    // collective at the hover (with WeightEffects the loaded helicopter's:
    // half collective times its gross weight over the reference weight).
    void StartHover(double metres) {
        Gmst.engineRunning = 1;
        m_->groundState = 0;
        m_->wasAirborne = 1;
        o_->position.z = GetGroundHeight(o_->position.x, o_->position.y) + static_cast<int32_t>(metres * 128);
        m_->heightAboveGround = AboveGround();
        plyrmcon_Reset(m_);
        for (PlayerSystem& system : PlayerSlots[0].damage->systems) system.damage = 0;
        m_->rotorRpm = 100 * kOne;
        m_->rotorEngaged = 1;
        const double hover =
            Settings.WeightEffects ? 0.5 * m_->grossWeight / static_cast<double>(m_->typeRecord->referenceWeight) : 0.5;
        m_->collective = m_->prevCollective = static_cast<float>(hover);
        collective_ = hover_ = static_cast<Fixed>(hover * kOne);
        stick_ = roll_ = pedal_ = 0;
    }
    // Extremes over a stretch of flight, in metres per second and degrees:
    // forward and lateral body speed, climb, pitch (positive nose down), roll.
    struct Range {
        double lo = 1e9, hi = -1e9;
        void Add(double v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    };
    struct Track {
        Range u, v, climb, pitch, roll;
    };
    Track FlyTracked(double seconds) {
        Track t;
        for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5) && !HasFatalFailure(); ++i) {
            Frame();
            t.u.Add(m_->bodyVelocity[0] * ModelSpeed());
            t.v.Add(m_->bodyVelocity[1] * ModelSpeed());
            t.climb.Add(m_->velocity.z / 65536.0 / 128.0);
            t.pitch.Add(Deg(o_->orientation.pitch));
            t.roll.Add(Deg(o_->orientation.roll));
        }
        return t;
    }
    Fixed hover_ = kOne / 2;  // the collective StartHover hovers at
    // Metres per second of one model unit of speed.
    double ModelSpeed() const { return gAeroTable.Fix(AERO_SPEED_SCALE) / 65536.0 / 128.0; }
};

// FullyAerobatic lifts the attitude limits: with the realistic collective the
// stick held over and the pedal held with it roll the helicopter to the 60
// degree limit and no further, and with the switch on over onto its back.
TEST_F(FlightModesTest, FullyAerobaticLiftsTheRollLimit) {
    int realisticModes = 0;
    for (const Mode& mode : kModes) {
        if (!mode.realistic) continue;
        ++realisticModes;
        SCOPED_TRACE(mode.name);
        for (int aerobatic : {0, 1}) {
            ApplyMode(mode);
            Settings.FullyAerobatic = aerobatic;
            StartHover(300);
            roll_ = kOne;
            pedal_ = kOne;
            const Track t = FlyTracked(15);
            const double most = std::max(-t.roll.lo, t.roll.hi);
            if (aerobatic) {
                EXPECT_GT(most, 90.0) << "with FullyAerobatic";
            } else {
                EXPECT_GT(most, 55.0) << "without FullyAerobatic: up to the limit";
                EXPECT_LE(most, 62.0) << "without FullyAerobatic";
            }
        }
    }
    EXPECT_GE(realisticModes, 2);
}

// Each manoeuvre in each combination of switches: the signs of the motion
// the controls ask for, speeds a helicopter can fly, attitude within the
// limits, and the motion dying away once the controls are centred.
TEST_F(FlightModesTest, EveryManoeuvreInEveryMode) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ApplyMode(mode);
        const double rollLimit = mode.aerobatic ? 180 : 65, pitchLimit = mode.aerobatic ? 180 : 35;
        const auto attitude = [&](const Track& t, const char* what) {
            EXPECT_LE(std::max(-t.roll.lo, t.roll.hi), rollLimit) << what;
            EXPECT_LE(std::max(-t.pitch.lo, t.pitch.hi), pitchLimit) << what;
        };

        StartHover(60);
        Track t = FlyTracked(15);
        EXPECT_LT(std::max(-t.climb.lo, t.climb.hi), 2.0) << "hover";
        // A hands-off hover drifts with the wind, never faster than it.
        const double wind = mode.wind ? std::hypot(Environment.wind.x, Environment.wind.y) / 65536.0 : 0.0;
        EXPECT_LT(Speed(), 2.0 * 128 + wind) << "hover drift";
        attitude(t, "hover");

        StartHover(60);
        collective_ = kOne * 8 / 10;
        t = FlyTracked(8);
        EXPECT_GT(m_->velocity.z, 3 * 128 * kOne) << "climb";
        EXPECT_LT(t.climb.hi, 20.0) << "climb";

        StartHover(200);
        collective_ = kOne * 3 / 10;
        t = FlyTracked(6);
        EXPECT_LT(m_->velocity.z, -1 * 128 * kOne) << "descent";
        EXPECT_GT(t.climb.lo, -25.0) << "descent";

        // Half the stick forward and a little collective to hold the height
        // the tilted rotor loses.
        StartHover(200);
        stick_ = kOne / 2;
        collective_ = hover_ + kOne / 10;
        t = FlyTracked(8);
        EXPECT_GT(t.u.hi, 15.0) << "forward";
        EXPECT_LT(t.u.hi, 100.0) << "forward";
        EXPECT_GT(t.climb.lo, -25.0) << "forward";
        // The nose goes down from the hover's attitude: with full dynamics
        // the fuselage hangs nose up under the rotor, levelling only as the
        // speed nears the cruise, so there from a few degrees nose up.
        EXPECT_GT(t.pitch.hi - t.pitch.lo, 0.15) << "forward: the nose goes down";
        attitude(t, "forward");

        StartHover(100);
        stick_ = -kOne;
        t = FlyTracked(6);
        EXPECT_LT(t.u.lo, -3.0) << "backward";
        EXPECT_GT(t.u.lo, -25.0) << "backward";
        attitude(t, "backward");
        stick_ = 0;
        t = FlyTracked(15);
        EXPECT_GT(m_->bodyVelocity[0] * ModelSpeed(), t.u.lo / 2) << "backward drift dies away";
        EXPECT_GT(t.u.lo, -25.0) << "backward, centred";

        StartHover(200);
        roll_ = kOne;
        t = FlyTracked(3);
        EXPECT_GT(t.roll.hi, 5.0) << "sideways: right wing down";
        EXPECT_GT(t.v.hi, 0.5) << "sideways: moving right";
        EXPECT_LT(t.v.hi, 40.0) << "sideways";
        roll_ = 0;
        t = FlyTracked(15);
        attitude(t, "sideways");
        EXPECT_LT(std::fabs(Deg(o_->orientation.roll)), t.roll.hi / 2) << "the roll dies away";

        StartHover(100);
        const Angle heading = o_->orientation.heading;
        pedal_ = kOne;
        t = FlyTracked(4);
        EXPECT_GT(Deg(o_->orientation.heading - heading), 20.0) << "turn: right pedal turns right";
        attitude(t, "turn");
        pedal_ = 0;
        Fly(6);
        EXPECT_LT(std::fabs(m_->bodyRate[2]), 0.1f) << "the turn stops";

        // Engines off at speed: the rotor keeps turning on the air coming
        // up through it and the descent stays one a pilot could flare from.
        StartHover(300);
        stick_ = kOne;
        Fly(4);
        stick_ = 0;
        Gmst.engineRunning = 0;
        collective_ = kOne / 5;
        t = FlyTracked(10);
        EXPECT_GT(m_->rotorRpm, 60 * kOne) << "autorotation";
        EXPECT_LT(t.climb.hi, 1.0) << "autorotation";
        EXPECT_GT(t.climb.lo, -30.0) << "autorotation";
        Gmst.engineRunning = 1;

        // The landing collective the README gives: a gentle descent to a
        // good touchdown. Ground effect and translational lift cushion the
        // last metres, so a little less collective settles through them; in
        // wind the pilot has to hold the drift, which this hands-off descent
        // does not.
        StartHover(20);
        Fly(2);
        collective_ = kOne * (mode.groundEffect ? 43 : 45) / 100;
        const int32_t top = AboveGround();
        int frames = 0;
        for (; frames < 40 * 20 && m_->groundState == 0 && !HasFatalFailure(); ++frames) Frame();
        const double sink = (top - AboveGround()) / 128.0 / (frames / 20.0);
        Fly(1);
        if (!mode.wind) {
            EXPECT_EQ(m_->groundState, 1) << "landing, energy " << m_->lastTouchdownEnergy;
            EXPECT_EQ(m_->softTouchdown, 1) << "landing";
            EXPECT_GT(sink, 1.0) << "landing: m/s";
            EXPECT_LT(sink, 3.0) << "landing: m/s";
        }
        if (HasFatalFailure()) return;
    }
}

// Random stirring of every control in every combination of the switches,
// high over the ground: the flight state never leaves the numbers (which
// would end the flight as a crash) and nothing runs away.
// WeightEffects: the hover hold needs more collective for the loaded
// helicopter, in proportion to its gross weight over the reference weight,
// and less once the fuel and the stores are gone; half collective, a hover
// without it, sinks with it.
TEST_F(FlightModesTest, WeightEffectsAsksMoreCollectiveOfALoadedHelicopter) {
    const double loaded = static_cast<double>(m_->grossWeight) / m_->typeRecord->referenceWeight;
    ASSERT_GT(loaded, 1.05);
    // The collective the hold settles at, and the climb at half collective.
    auto hold = [this](int weight) {
        ApplyMode(kModes[0]);
        Settings.WeightEffects = weight;
        StartHover(30);
        m_->holdAltitude = AboveGround() / 39;
        m_->hoverHold = 1;
        Fly(10);
        const double held = m_->collective;
        StartHover(30);
        m_->collective = m_->prevCollective = 0.5f;
        collective_ = kOne / 2;
        Fly(3);
        return std::pair<double, double>{held, m_->velocity.z / 65536.0 / 128.0};
    };
    const auto [off, offClimb] = hold(0);
    EXPECT_NEAR(off, 0.5, 0.01);
    EXPECT_NEAR(offClimb, 0.0, 0.1);
    const auto [on, onClimb] = hold(1);
    EXPECT_NEAR(on, 0.5 * loaded, 0.01);
    EXPECT_LT(onClimb, -0.5) << "a loaded helicopter hovers at half collective";
    HeliWeaponControl* w = PlayerSlots[0].weapons;
    ASSERT_NE(w, nullptr);
    for (WeaponStation& st : w->stations) st.primaryAmmo = st.mirrorAmmo = 0;
    m_->fuel = 20 * kOne;  // the last 20 kg: the engines run on
    plyrmcon_WeighPlayer();
    const auto [empty, emptyClimb] = hold(1);
    EXPECT_NEAR(empty, 0.5, 0.01);
    EXPECT_NEAR(emptyClimb, 0.0, 0.1);
}

// The hover hold keeps its spot over the ground in a steady wind, at the
// missions' wind speeds (CAMP001 4 m/s, CAMP003 8 m/s) from across, ahead
// and behind: engaged in a still hover it stands on the spot; engaged while
// drifting with the wind it stops within a few metres and stays there. Its
// height holds too: a wind from the side once sank it 9 m in a 30 s hold.
TEST_F(FlightModesTest, HoverHoldKeepsItsSpotInASteadyWind) {
    struct Case {
        const char* name;
        Mode mode;
    };
    const Case modes[] = {{"default", kModes[0]},
                          {"RealisticCollective", kModes[1]},
                          {"FullDynamics", kModes[2]},
                          {"both", kModes[3]},
                          {"all on", kModes[4]},
                          {"GroundEffect", Mode{"GroundEffect", 0, 0, 0, 1, 0, 0, 0, 0, 0}},
                          {"TranslationalLift", Mode{"TranslationalLift", 0, 0, 0, 0, 1, 0, 0, 0, 0}}};
    const double winds[][2] = {{1, 0}, {0, 1}, {0, -1}, {-0.6, 0.8}};  // unit vectors; the nose points along +y
    for (const Case& c : modes) {
        for (double metres : {4.0, 8.0}) {
            for (const auto& d : winds) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(metres) + " m/s wind along (" +
                             std::to_string(d[0]) + ", " + std::to_string(d[1]) + ")");
                ApplyMode(c.mode);
                Settings.Wind = 1;
                Environment.wind = {static_cast<Fixed>(d[0] * metres * 128 * kOne),
                                    static_cast<Fixed>(d[1] * metres * 128 * kOne), 0};
                o_->orientation.heading = 0;
                m_->fuel = m_->typeRecord->fuelCapacity;
                StartHover(40);
                m_->holdAltitude = AboveGround() / 39;
                m_->hoverHold = 1;
                const FixVector spot = o_->position;
                const int32_t held = AboveGround();
                int32_t low = held, high = held;
                for (int i = 0; i < 40 * 20; ++i) {
                    Frame();
                    low = std::min(low, AboveGround());
                    high = std::max(high, AboveGround());
                }
                // A crosswind lends the rotor no lift: the height stays, at
                // most a few metres off while the hold leans into the wind.
                EXPECT_GT(low, held - 3 * 128) << "sank in the hold";
                EXPECT_LT(high, held + 6 * 128) << "rose in the hold";
                EXPECT_EQ(m_->hoverHold, 1);
                EXPECT_LT(VecDistance2D(o_->position, spot), 3 * 128) << "engaged still";
                EXPECT_LT(Speed(), 0.3 * 128) << "engaged still";

                StartHover(40);
                Fly(15);  // hands off, carried along by the wind
                m_->holdAltitude = AboveGround() / 39;
                m_->hoverHold = 1;
                // It stops her within 3 s: slower than walking pace from
                // then on.
                int moving = 0;
                for (int i = 0; i < 45 * 20; ++i) {
                    Frame();
                    if (Speed() >= 0.5 * 128) moving = i + 1;
                }
                EXPECT_LE(moving, 3 * 20) << "frames after H until she stayed slower than 0.5 m/s";
                if (std::getenv("KN_HOLD_SWEEP")) std::printf("%s: stopped after %.2f s\n", c.name, moving / 20.0);
                const FixVector stopped = o_->position;
                Fly(30);
                EXPECT_EQ(m_->hoverHold, 1);
                EXPECT_LT(VecDistance2D(o_->position, stopped), 2 * 128) << "engaged drifting";
                EXPECT_LT(Speed(), 0.3 * 128) << "engaged drifting";
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The hover hold pressed in forward flight at any speed it takes (flown up
// to with the stick held forward from a hover, let go as H is pressed)
// stops her and keeps the spot where she stopped: over the minute after she
// first comes to rest she strays no more than half a metre from it, in
// every model. (Learning the braking as if it were the wind flew her back
// 3 m, 15 m with RealisticCollective; a spot taken while she still moved
// lay a metre or more short of the stop.) A few speeds here; every knot
// from 0 to 30, in CAMP001's wind and turbulence too, with
// KN_HOLD_SWEEP=1 build/bin/unit_tests --gtest_filter='*HoverHoldKeepsWhereItStops*'.
TEST_F(FlightModesTest, HoverHoldKeepsWhereItStops) {
    const bool sweep = std::getenv("KN_HOLD_SWEEP") != nullptr;
    std::vector<int> knots = {8, 17, 24};
    std::vector<Mode> modes = {kModes[0], kModes[1], kModes[3]};
    if (sweep) {
        knots.clear();
        for (int k = 0; k <= 30; ++k) knots.push_back(k);
        modes.push_back(kModes[5]);
        modes.push_back(Mode{"all off in wind", 0, 0, 0, 0, 0, 0, 0, 1, 0});
        modes.push_back(kModes[6]);
    }
    for (const Mode& mode : modes) {
        for (int k : knots) {
            SCOPED_TRACE(std::string(mode.name) + ", H at " + std::to_string(k) + " knots");
            ApplyMode(mode);
            o_->orientation.heading = 0;
            m_->fuel = m_->typeRecord->fuelCapacity;
            StartHover(150);
            Fly(2);
            stick_ = kOne;
            for (int i = 0; i < 400 && Speed() < k * 0.514444 * 128; ++i) Frame();
            stick_ = 0;
            if (m_->bodyVelocity[0] * m_->bodyVelocity[0] > gAeroTable.Float(AERO_HOLD_RELEASE)) continue;  // past 31 knots
            m_->holdAltitude = AboveGround() / 39;
            m_->hoverHold = 1;
            int stopped = -1;
            FixVector stop{};
            double worst = 0;
            for (int i = 0; i < 20 * 20 && stopped < 0; ++i) {
                Frame();
                if (Speed() < 0.2 * 128) stopped = i, stop = o_->position;
            }
            ASSERT_GE(stopped, 0) << "never came to rest";
            for (int i = 0; i < 60 * 20 && !HasFatalFailure(); ++i) {
                Frame();
                worst = std::max(worst, VecDistance2D(o_->position, stop) / 128.0);
            }
            EXPECT_EQ(m_->hoverHold, 1);
            // The wind pushes her a little off before the hold has learned it.
            EXPECT_LE(worst, mode.wind ? 1.0 : 0.5) << "metres from where she stopped";
            if (sweep) std::printf("%s, H at %d knots: stopped after %.2f s, strayed %.2f m\n", mode.name, k, stopped / 20.0, worst);
        }
    }
}

// H pressed again lets go of the hold with the collective at which she
// neither climbs nor sinks, whenever it is pressed: also while the hold
// still stops a climb (its collective then below that, to take her back
// down to its height), and she keeps her height. (Left at the hold's, she
// sank 20 m a minute, 66 with RealisticCollective.)
TEST_F(FlightModesTest, HPressedAgainLeavesHerAtHerHeight) {
    const Mode modes[] = {kModes[0], kModes[1], kModes[2], kModes[3],
                          Mode{"GroundEffect", 0, 0, 0, 1, 0, 0, 0, 0, 0},
                          Mode{"TranslationalLift", 0, 0, 0, 0, 1, 0, 0, 0, 0}, kModes[5], kModes[6]};
    for (const Mode& mode : modes) {
        for (double after : {0.25, 1.0, 3.0, 20.0}) {
            SCOPED_TRACE(std::string(mode.name) + ", H again " + std::to_string(after) + " s after H");
            ApplyMode(mode);
            o_->orientation.heading = 0;
            m_->fuel = m_->typeRecord->fuelCapacity;
            StartHover(40);
            collective_ = hover_ + kOne / 10;   // climbing
            Fly(4);
            m_->holdAltitude = AboveGround() / 39;
            m_->hoverHold = 1;
            Fly(after);
            m_->hoverHold = 0;
            plyrmcon_HoldLetGo(m_);
            collective_ = FixDiv(m_->collectiveInput, maxCollective_);
            Fly(3);   // what is left of the climb
            const double h0 = AboveGround() / 128.0;
            Fly(60);
            const double h1 = AboveGround() / 128.0;
            if (std::getenv("KN_HOLD_SWEEP")) std::printf("%s, H again after %.2f s: %+.2f m in the minute\n", mode.name, after, h1 - h0);
            EXPECT_NEAR(h1, h0, mode.turbulence ? 6.0 : 3.0) << "metres in the minute after";
        }
    }
}

// A fine collective step (Shift and = or -) from the hover hold moves the
// collective a fifth of a step, 0.25 %, from the hover it held, up or down
// alike, and the helicopter answers either: the hold rests at the collective
// that neither climbs nor sinks and there is no band round it where a step
// does nothing. (The hold parked at the lower edge of such a band: a step up
// did nothing with RealisticCollective while one down sank 20 m.) Without
// RealisticCollective the model sinks twice as fast as it climbs.
TEST_F(FlightModesTest, FineCollectiveStepsFromTheHoldAreTheSameSizeBothWays) {
    for (const Mode& mode : {kModes[0], kModes[1], kModes[3]}) {
        double moved[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::string(mode.name) + (k == 0 ? ", a fine step up" : ", a fine step down"));
            ApplyMode(mode);
            o_->orientation.heading = 0;
            m_->fuel = m_->typeRecord->fuelCapacity;
            StartHover(100);
            m_->holdAltitude = AboveGround() / 39;
            m_->hoverHold = 1;
            Fly(40);
            const double held = m_->collective;
            const int32_t height = AboveGround();
            InputRecord r{};
            r.command[r.count++] = k == 0 ? 5 : 7;  // the fine steps
            DispatchCommands(r);
            EXPECT_EQ(m_->hoverHold, 0) << "the collective key lets go of the hold";
            for (int i = 0; i < 50 * 20 && !HasFatalFailure(); ++i) {
                plyrmcon_Update(m_);  // the lever stays where the key left it
                GameTime += FrameTime;
            }
            EXPECT_NEAR(m_->collective - held, k == 0 ? 0.0025 : -0.0025, 0.0001) << "from " << held;
            moved[k] = (AboveGround() - height) / 128.0;
        }
        SCOPED_TRACE(mode.name);
        EXPECT_GT(moved[0], 1.0) << "metres climbed in 50 s";
        EXPECT_LT(moved[1], -1.0) << "metres sunk in 50 s";
        EXPECT_NEAR(-moved[1] / moved[0], mode.realistic ? 1.0 : 2.0, 0.25) << moved[0] << " m up, " << moved[1] << " m down";
    }
}

// A touchdown rolling backwards is graded on the energy it lands with, as one
// rolling forwards is (a crash past 100 points, level here), and on the
// braked wheels she rolls to rest, never stopped faster than the brake can
// stop her under her whole weight. (Backwards she stopped dead in one frame,
// whatever her speed.) A few speeds and sinks here; every 2 knots from 10 to
// 40 and every metre a second of sink from 1 to 6, and with GroundEffect,
// TranslationalLift and AltitudeEffects too, with
// KN_TOUCHDOWN_SWEEP=1 build/bin/unit_tests --gtest_filter='*ABackwardsTouchdown*'.
TEST_F(FlightModesTest, ABackwardsTouchdownRollsToRestAtTheBrakesRate) {
    const bool sweep = std::getenv("KN_TOUCHDOWN_SWEEP") != nullptr;
    std::vector<std::pair<double, double>> cases = {{10, 1}, {31, 4.3}, {40, 6}};  // knots, m/s of sink
    if (sweep) {
        cases.clear();
        for (int k = 10; k <= 40; k += 2)
            for (int sink = 1; sink <= 6; ++sink) cases.emplace_back(k, sink);
    }
    // The most the braked wheels take in a frame under her whole weight, m/s.
    const double frame = FrameTime / 65536.0;
    const double unit = ModelSpeed();  // m/s
    const double brake = (4.5 * gAeroTable.Float(AERO_WEIGHT) + 0.01 / frame) * frame * unit;
    std::vector<Mode> modes = {kModes[0], kModes[1], kModes[3]};
    if (sweep) modes.push_back(Mode{"GroundEffect TranslationalLift AltitudeEffects", 0, 0, 0, 1, 1, 1, 0, 0, 0});
    for (const Mode& mode : modes) {
        for (const auto& [knots, sink] : cases) {
            for (int way : {1, -1}) {
                SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(way * knots) + " knots, " +
                             std::to_string(sink) + " m/s of sink");
                ApplyMode(mode);
                o_->orientation.heading = 0;
                StartHover(0);
                o_->position.z = GetGroundHeight(o_->position.x, o_->position.y) - m_->groundClearance + 13;
                m_->heightAboveGround = AboveGround();
                m_->bodyVelocity[0] = static_cast<float>(way * knots * 0.514444 / unit);
                // Let down on to the gear: with RealisticCollective the sink
                // set and the collective well under the hover's, without it
                // the collective that sinks at that rate (w = 1.6 az).
                if (Settings.RealisticCollective) {
                    m_->bodyVelocity[2] = static_cast<float>(sink / unit);
                    collective_ = kOne * 3 / 10;
                } else {
                    collective_ = static_cast<Fixed>((1.0 - sink / unit / (1.6 * 0.16)) / 2 * kOne);
                }
                int32_t energy = m_->lastTouchdownEnergy = 0;
                double fastest = 0;
                int frames = 0;
                for (int i = 0; i < 400 && !HasFatalFailure(); ++i) {
                    const double u = std::fabs(m_->bodyVelocity[0]) * unit;
                    Frame();
                    energy = std::max(energy, m_->lastTouchdownEnergy);
                    if (m_->groundState == 3) break;
                    if (m_->groundState == 0 && m_->bodyVelocity[0] != 0.0f) continue;  // not yet on the gear
                    // Backwards the air's drag takes its share besides.
                    const double air = way < 0 ? -gAeroTable.Float(AERO_DRAG_REARWARD) * gAeroTable.Float(AERO_WEIGHT) *
                                                     (u / unit) * (u / unit) * frame * unit
                                               : 0.0;
                    fastest = std::max(fastest, u - std::fabs(m_->bodyVelocity[0]) * unit - air);
                    ++frames;
                    if (m_->bodyVelocity[0] == 0.0f) break;
                }
                if (frames == 0 && m_->groundState == 0) {
                    // Only TranslationalLift's lift in forward flight holds her up.
                    EXPECT_TRUE(way > 0 && Settings.TranslationalLift) << "never came down";
                    continue;
                }
                EXPECT_EQ(m_->groundState == 3, energy > 100) << "graded on its energy, " << energy;
                if (m_->groundState == 3) continue;
                EXPECT_EQ(m_->groundState, 1) << "at rest on the gear";
                EXPECT_LE(fastest, brake) << "m/s lost in a frame";
                EXPECT_GE(frames, static_cast<int>(knots * 0.514444 / brake)) << "frames to rest";
                if (sweep) std::printf("%s, %+.0f knots, %.1f m/s: E %d, %d frames rolling, at most %.2f m/s a frame\n",
                                       mode.name, way * knots, sink, energy, frames, fastest);
            }
        }
    }
}

// Every touchdown settles on to the gear: the nose and the roll come to the
// ground's attitude (the nose at its rest) at a bounded rate, the height over
// the ground never rises in a frame by more than the frame's sink (at least
// half a metre a second's) would take her down, and the grade is the energy
// she lands with. (Without FullDynamics the ground step set the rest attitude
// and the height for it in one step: on a slope a backwards touchdown's nose
// went from 3.5 to 11.2 degrees up and her height 0.8 m up in one frame.)
// Forwards, backwards and sideways, on the pad and on a slope, a few speeds
// and sinks here; every 5 knots from 0 to 40 and sinks of 0.5 to 6 m/s with
// KN_TOUCHDOWN_SWEEP=1 build/bin/unit_tests --gtest_filter='*EveryTouchdownSettles*'
// (it prints each touchdown's figures).
TEST_F(FlightModesTest, EveryTouchdownSettlesOnToTheGearWithoutAJump) {
    const bool sweep = std::getenv("KN_TOUCHDOWN_SWEEP") != nullptr;
    std::vector<std::pair<double, double>> cases = {{0, 0.5}, {31, 4.3}, {12, 2}};  // knots, m/s of sink
    if (sweep) {
        cases.clear();
        for (int k = 0; k <= 40; k += 5)
            for (double sink : {0.5, 1.0, 2.0, 3.0, 4.3, 6.0}) cases.emplace_back(k, sink);
    }
    const double unit = ModelSpeed();  // m/s
    const double frame = FrameTime / 65536.0;
    // Where she lands: the pad where the mission starts her, and a slope of
    // the demo terrain some 6.7 degrees along her heading and 4 across it,
    // facing down it and up it.
    struct Spot {
        const char* name;
        int32_t x, y;
        Angle heading;
    } const spots[] = {{"pad", o_->position.x, o_->position.y, 0},
                       {"slope nose down", 3920240, 3412336, 0},
                       {"slope nose up", 3920240, 3412336, 0x80000000u}};
    {
        FixAngles g{};
        GroundAttitude(spots[1].x, spots[1].y, 0, &g);
        ASSERT_GT(std::fabs(Deg(g.pitch)), 5.0) << "the slope";
    }
    const Mode gtla{"GroundEffect TranslationalLift AltitudeEffects", 0, 0, 0, 1, 1, 1, 0, 0, 0};
    const Mode rcgtla{"RealisticCollective GroundEffect TranslationalLift AltitudeEffects", 1, 0, 0, 1, 1, 1, 0, 0, 0};
    std::vector<Mode> modes = {kModes[0], kModes[1], kModes[2], kModes[3], gtla};
    if (sweep) modes.push_back(rcgtla);
    double worst[3] = {0, 0, 0};
    for (const Mode& mode : modes)
        for (const Spot& spot : spots)
            for (const auto& [knots, sink] : cases)
                for (const char* way : {"forwards", "backwards", "sideways"}) {
                    if (knots == 0 && way[0] != 'f') continue;
                    SCOPED_TRACE(std::string(mode.name) + ", " + spot.name + ", " + way + " at " + std::to_string(knots) +
                                 " knots, " + std::to_string(sink) + " m/s of sink");
                    ApplyMode(mode);
                    o_->position.x = spot.x, o_->position.y = spot.y;
                    o_->orientation.heading = spot.heading;
                    StartHover(0);
                    // Two frames of her sink over the ground, so that she
                    // lands with the velocity she flies with.
                    o_->position.z = GetGroundHeight(o_->position.x, o_->position.y) - m_->groundClearance + 13 +
                                     static_cast<int32_t>(sink * 128 * 2 * frame);
                    m_->heightAboveGround = AboveGround();
                    const float speed = static_cast<float>(knots * 0.514444 / unit);
                    m_->bodyVelocity[way[0] == 's' ? 1 : 0] = way[0] == 'b' ? -speed : speed;
                    if (Settings.RealisticCollective) {
                        m_->bodyVelocity[2] = static_cast<float>(sink / unit);
                        collective_ = kOne * 3 / 10;
                    } else {
                        collective_ = static_cast<Fixed>((1.0 - sink / unit / (1.6 * 0.16)) / 2 * kOne);
                    }
                    m_->lastTouchdownEnergy = -1;
                    FixVector landing{};  // the velocity she lands with
                    int32_t graded = 0;
                    double pitch = Deg(o_->orientation.pitch), roll = Deg(o_->orientation.roll);
                    double height = AboveGround() / 128.0, fell = 0;
                    double turned = 0, rose = -1;
                    int after = -1, settled = 0;
                    for (int i = 0; i < 200 && !HasFatalFailure() && after < 60; ++i) {
                        const FixVector v = m_->velocity;
                        Frame();
                        if (after < 0 && m_->lastTouchdownEnergy >= 0) {
                            after = 0, landing = v, graded = m_->lastTouchdownEnergy;
                            fell = -v.z / 65536.0 / 128.0;
                        }
                        if (m_->groundState == 3) break;
                        const double p = Deg(o_->orientation.pitch), r = Deg(o_->orientation.roll);
                        const double h = AboveGround() / 128.0;
                        if (after >= 0) {
                            turned = std::max({turned, std::fabs(p - pitch), std::fabs(r - roll)});
                            if (std::fabs(p - pitch) + std::fabs(r - roll) > 0.01) settled = after + 1;
                            rose = std::max(rose, (h - height) / std::max(std::max(fell, 0.5) * frame, 1e-9));
                            ++after;
                        }
                        pitch = p, roll = r, height = h;
                    }
                    if (after < 0) {
                        EXPECT_TRUE(Settings.TranslationalLift && way[0] != 'b') << "never came down";
                        continue;
                    }
                    // The grade: the energy of the velocity she landed with.
                    const int32_t energy = plyrmcon_TouchdownEnergy(landing, o_->orientation.heading);
                    EXPECT_NEAR(graded, energy, 2 + energy / 10) << "graded on the energy she lands with";
                    if (m_->groundState == 3) {
                        if (sweep) std::printf("%s, %s, %s %.0f knots, %.1f m/s: E %d, crashed\n", mode.name, spot.name,
                                               way, knots, sink, graded);
                        continue;
                    }
                    EXPECT_LE(turned, 1.55) << "degrees turned in a frame on the gear";
                    EXPECT_LE(rose, 1.05) << "height risen in a frame, in frames of the sink she landed with";
                    if (m_->groundState == 1) {
                        EXPECT_EQ(m_->settling, 0) << "settled within 3 s on the gear";
                    }
                    worst[0] = std::max(worst[0], turned), worst[1] = std::max(worst[1], rose * std::max(fell, 0.5) * frame);
                    if (sweep) std::printf("%s, %s, %s %.0f knots, %.1f m/s: E %d, at most %.2f degrees and %.3f m up a frame, "
                                           "settled in %d frames\n",
                                           mode.name, spot.name, way, knots, sink, graded, turned,
                                           rose * std::max(fell, 0.5) * frame, settled);
                }
    if (sweep) std::printf("worst: %.2f degrees, %.3f m up a frame\n", worst[0], worst[1]);
}

// With the rotor's mast tilted forward (FullDynamics) the helicopter rests
// on its gear nose up by the tilt, so the rotor lifts straight up: a
// hands-off hover at the hover collective after a lift-off stays where it
// is, with RealisticCollective too, where a forward drift would grow.
TEST_F(FlightModesTest, AHandsOffHoverAfterTheLiftOffStaysPut) {
    for (const Mode& mode : {kModes[2], kModes[3]}) {
        SCOPED_TRACE(mode.name);
        ApplyMode(mode);
        o_->orientation.heading = 0;
        m_->groundState = 1;
        plyrmcon_Reset(m_);
        collective_ = 0;
        SpinUp();
        collective_ = kOne * 6 / 10;
        Fly(8);
        ASSERT_EQ(m_->groundState, 0);
        collective_ = kOne / 2;
        Fly(10);
        const FixVector settled = o_->position;
        Fly(30);
        EXPECT_LT(VecDistance2D(o_->position, settled), 3 * 128) << "crept away";
        EXPECT_LT(Speed(), 0.1 * 128) << "still moving";
    }
}

TEST_F(FlightModesTest, RandomStirringInEveryCombinationStaysFinite) {
    uint32_t seed = 12345;
    const auto draw = [&seed](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
    };
    for (int bits = 0; bits < 128; ++bits) {
        const Mode mode{"", bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1, (bits >> 4) & 1,
                        (bits >> 5) & 1, (bits >> 6) & 1, bits % 3 == 0, bits % 5 == 0};
        SCOPED_TRACE(bits);
        ApplyMode(mode);
        StartHover(400);
        double fastest = 0;
        for (int i = 0; i < 20 * 20 && !HasFatalFailure(); ++i) {
            if (i % 7 == 0) {
                stick_ = (draw(3) - 1) * kOne;
                roll_ = (draw(3) - 1) * kOne;
                pedal_ = (draw(3) - 1) * kOne;
                collective_ = kOne * (35 + draw(31)) / 100;
            }
            Frame();
            fastest = std::max(fastest, Speed() / 128.0);
        }
        EXPECT_NE(m_->groundState, 3);
        EXPECT_LT(fastest, 120.0) << "m/s";
        if (HasFatalFailure()) return;
    }
}

// Data that drives the model beyond the floats (here a side-force word of
// 1e38): the helicopter ends as a wreck on the ground, graded like a crash,
// with a state that is finite again; it does not hang frozen in the air.
TEST_F(FlightModesTest, AStateBeyondTheNumbersIsACrash) {
    ApplyMode(kModes[0]);
    StartHover(100);
    gAeroTable.SetFloat(AERO_SIDE_FORCE, 1e38f);
    roll_ = kOne;
    for (int i = 0; i < 100 && m_->groundState != 3; ++i) {
        m_->latCyclicInput = FixMul(roll_, maxRoll_);
        m_->collectiveInput = FixMul(collective_, maxCollective_);
        plyrmcon_Update(m_);
    }
    EXPECT_EQ(m_->groundState, 3);
    Fly(2);
    EXPECT_EQ(m_->groundState, 3);
    EXPECT_EQ(AboveGround(), Object_GetHalfHeight(o_)) << "a wreck on the ground";
    EXPECT_GT(PlayerSlots[0].damage->systems[0].damage, 0) << "the crash is graded";
}

// A wreck on ground of class 0 (water) takes its 100-point hit once, not
// again in every later ground step, and stays where it came to rest.
TEST_F(FlightModesTest, AWreckIsHitOnceAndStaysAtRest) {
    ApplyMode(kModes[0]);
    PlayerDamage* damage = PlayerSlots[0].damage;
    damage->systems[0].maximum = 1000000;  // room to count every hit
    m_->groundState = 0;
    m_->weightFactor = 1.0f;
    const int32_t before = damage->systems[0].damage;
    plyrmcon_GroundStep(m_, 0);
    ASSERT_EQ(m_->groundState, 3);
    const int32_t once = damage->systems[0].damage;
    EXPECT_GT(once, before);
    for (int i = 0; i < 20; ++i) plyrmcon_GroundStep(m_, 0);
    EXPECT_EQ(damage->systems[0].damage, once);
    // The wreck keeps its height through whole frames (terrain following
    // included), whatever speed it had when it came down.
    m_->velocity.z = -2000 * kOne;
    const int32_t rest = AboveGround();
    Fly(2);
    EXPECT_EQ(m_->groundState, 3);
    EXPECT_EQ(AboveGround(), rest);
}

// Without the realistic collective the vertical speed is set straight from
// the vertical force: 0.8 of it climbing, 1.6 sinking. A tenth of the
// collective over the hover climbs, a tenth under it sinks twice as fast,
// both at once and steadily (the climb the model reports, metres per
// second).
TEST_F(FlightModesTest, TheDefaultModelSinksTwiceAsFastAsItClimbs) {
    ApplyMode(kModes[0]);
    double rate[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        StartHover(100);
        Fly(1);
        collective_ = hover_ + (k == 0 ? kOne / 10 : -kOne / 10);
        Fly(0.5);
        for (int i = 0; i < 40; ++i) {
            Frame();
            rate[k] += m_->velocity.z / 65536.0 / 128.0 / 40;
        }
    }
    EXPECT_GT(rate[0], 1.0) << "climb " << rate[0] << " m/s";
    EXPECT_LT(rate[1], -2.0) << "sink " << rate[1] << " m/s";
    EXPECT_NEAR(-rate[1] / rate[0], 2.0, 0.1) << "climb " << rate[0] << " m/s, sink " << rate[1] << " m/s";
}

// Without the realistic collective the helicopter follows the ground at up
// to its type's climb speed. Falling over flat ground it loses height at the
// vertical speed it reports (once, not twice); carried over rising ground
// (slid north up the ridge's south slope a little more each frame, the
// collective at the hover) it keeps its height over the ground while the
// ground rises slower than the climb speed, and loses height by the excess
// when the ground rises faster.
TEST_F(FlightModesTest, TerrainFollowingCountsTheClimbOnce) {
    ApplyMode(kModes[0]);
    StartHover(60);
    collective_ = hover_ - kOne / 10;
    Fly(0.5);
    const int32_t z = o_->position.z;
    Fly(2);
    ASSERT_EQ(m_->groundState, 0);
    const double fell = (z - o_->position.z) / 128.0, reported = -m_->velocity.z / 65536.0 / 128.0 * 2.0;
    EXPECT_GT(reported, 2.0);
    EXPECT_NEAR(fell, reported, 0.05 * reported) << "fell " << fell << " m in 2 s";

    // The limit: the type's climb speed, in metres per second.
    const double limit = m_->typeRecord->speedLimits.z / 65536.0 / 128.0;
    ASSERT_GT(limit, 1.0);
    for (const double pace : {0.5, 2.0}) {
        SCOPED_TRACE(pace);
        o_->position = FixVector{22000 * 128, 25800 * 128, 0};
        StartHover(30);
        Fly(1);
        double rise = 0, lost = 0;
        int frames = 0;
        for (int i = 0; i < 200 && frames < 20; ++i) {
            // 2 cm north at a time until this frame's ground rise is the pace.
            const int32_t g0 = GetGroundHeight(o_->position.x, o_->position.y);
            const int32_t h0 = AboveGround();
            int32_t step = 0;
            while (step < 6400 &&
                   GetGroundHeight(o_->position.x, o_->position.y + step) - g0 < pace * limit * 128 / 20)
                step += 3;
            o_->position.y += step;
            Frame();
            rise += (GetGroundHeight(o_->position.x, o_->position.y) - g0) / 128.0;
            lost += (h0 - AboveGround()) / 128.0;
            ++frames;
        }
        ASSERT_EQ(frames, 20);
        ASSERT_EQ(m_->groundState, 0);
        EXPECT_NEAR(rise, pace * limit, 0.15 * pace * limit) << "the fixture's ground rise";
        const double expected = std::max(rise - limit, 0.0);
        EXPECT_NEAR(lost, expected, 0.1 * limit) << "lost " << lost << " m over ground rising " << rise << " m in 1 s";
    }
}

// The engine instruments read the power the rotor takes: torque follows the
// collective (about half in the hover, over 100 % at full collective, the
// over-torque range), the turbine speed reads near 100 % while the
// collective rises, and the temperature climbs with the torque.
TEST_F(FlightModesTest, EngineInstrumentsFollowTheCollective) {
    ApplyMode(kModes[0]);
    StartHover(100);
    Fly(5);
    const int32_t hoverTorque = m_->engineTorque[0];
    const int32_t hoverTemp = m_->engineTemp[0];
    EXPECT_GE(hoverTorque, 40);
    EXPECT_LE(hoverTorque, 70);
    EXPECT_EQ(m_->engineTorque[1], hoverTorque);
    collective_ = kOne;
    int32_t fastestTurbine = 0;
    for (int i = 0; i < 40; ++i) {
        Frame();
        fastestTurbine = std::max(fastestTurbine, m_->engineSpeed[0]);
    }
    EXPECT_GE(fastestTurbine, 98);
    EXPECT_LE(fastestTurbine, 102) << "the turbine reads its speed, not the collective's rise times the power";
    EXPECT_GT(m_->engineTorque[0], 100) << "full collective is over-torque";
    EXPECT_GT(m_->engineTemp[0], hoverTemp);
}

// The cyclic keys as a keyboard gives them: the stick command (command 0,
// the Up arrow) dispatched for each frame the key is held, then released.
// A press of 100 to 200 ms from a still hover leaves the helicopter moving
// forward, more the longer the press; the stick is back in the centre three
// frames after the release.
TEST_F(FlightModesTest, ShortCyclicTapsMoveTheHelicopterInProportion) {
    for (const Mode& mode : {kModes[0], kModes[1]}) {
        SCOPED_TRACE(mode.name);
        ApplyMode(mode);
        double previous = 0.0;
        for (int frames : {2, 3, 4}) {
            SCOPED_TRACE(std::to_string(frames) + " frames of Up");
            StartHover(60);
            Fly(1);
            if (mode.realistic && frames == 2) continue;  // there a tap this short only tips the nose
            const double pitch = Deg(o_->orientation.pitch);
            double nose = 0.0;
            for (int i = 0; i < frames + 2 * 20 && !HasFatalFailure(); ++i) {
                m_->collectiveInput = FixMul(collective_, maxCollective_);
                if (i < frames) {
                    InputRecord r{};
                    r.command[r.count++] = 0;
                    DispatchCommands(r);
                }
                plyrmcon_Update(m_);
                GameTime += FrameTime;
                nose = std::max(nose, Deg(o_->orientation.pitch) - pitch);
                if (i == frames + 2) {
                    EXPECT_EQ(m_->lonCyclic, 0.0f) << "the stick springs back to the centre";
                }
            }
            const double speed = m_->bodyVelocity[0] * ModelSpeed();
            EXPECT_GT(nose, 0.05) << "the nose dips";
            EXPECT_GT(speed, mode.realistic ? 0.5 : 1.0) << "metres per second forward";
            EXPECT_GT(speed, 1.5 * previous) << "a longer press gives more speed";
            previous = speed;
        }
    }
}

// Fuel burns while the engines run, more at a higher collective; with the
// engines off (on the pad for the landing-zone service, or autorotating)
// nothing burns, though a leak still drains the tank.
TEST_F(FlightModesTest, FuelBurnsOnlyWhileTheEnginesRun) {
    ApplyMode(kModes[0]);
    struct Case {
        const char* what;
        bool airborne, engines, leak;
        Fixed collective;
        double lo, hi;  // kg burnt in 10 s
    };
    const Case cases[] = {
        {"on the pad, engines off", false, false, false, 0, 0.0, 0.0},
        {"on the pad, engines off, leaking", false, false, true, 0, 1.9, 2.1},
        {"on the pad, engines running", false, true, false, 0, 0.5, 1.5},
        {"hovering", true, true, false, kOne / 2, 1.5, 2.5},
        {"climbing at full collective", true, true, false, kOne, 2.5, 3.5},
        {"autorotating, engines off", true, false, false, kOne / 4, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.airborne) {
            StartHover(300);
        } else {
            plyrmcon_Reset(m_);
            m_->groundState = 1;
            m_->rotorRpm = 100 * kOne;
            m_->rotorEngaged = 1;
        }
        Gmst.engineRunning = c.engines;
        PlayerSlots[0].damage->fuelLeak = c.leak;
        collective_ = c.collective;
        m_->fuel = 500 * kOne;
        Fly(10);
        const double burnt = (500 * kOne - m_->fuel) / 65536.0;
        EXPECT_GE(burnt, c.lo);
        EXPECT_LE(burnt, c.hi);
    }
    PlayerSlots[0].damage->fuelLeak = 0;
}

// The co-pilot calls low fuel when under a tenth of the tank is left: not
// with a full or a fair tank, nor only when it is nearly dry.
TEST_F(FlightTest, TheLowFuelCallComesUnderATenthOfTheTank) {
    SpinUp();
    const Fixed capacity = m_->typeRecord->fuelCapacity;
    ASSERT_GT(capacity, 100 * kOne);
    // From a full tank down past the call, a thousandth of the tank a step.
    double calledAt = -1;
    for (int permille = 1000; permille >= 50; --permille) {
        if (calledAt < 0) m_->fuel = static_cast<Fixed>(static_cast<int64_t>(capacity) * permille / 1000);
        const double left = double(m_->fuel) / capacity;
        Frame();
        if (m_->lowFuelCalled && calledAt < 0) calledAt = left;
    }
    EXPECT_GE(calledAt, 0.085) << "the call came at " << calledAt << " of the tank";
    EXPECT_LE(calledAt, 0.10) << "the call came at " << calledAt << " of the tank";
}

// Touchdowns graded by relative attitude and impact energy. The test's
// energy weights are 1.0, so E is the sum of the squared speeds in world
// units per second.
TEST_F(FlightTest, TouchdownGrades) {
    struct Case {
        int32_t pitchDeg, rollDeg;  // relative to the ground (flat here)
        int32_t sink, forward;      // world units per second
        int16_t landings;
        uint8_t state;              // after the ground step
        int32_t soft;
        int32_t lateral = 0;        // world units per second
    } const cases[] = {
        {-12, 10, 10, 0, 0, 1, 1},   // a good attitude at the edges, E = 100
        {7, -10, 10, 1, 0, 3, 1},    // E = 101 crashes
        {-13, 0, 10, 0, 0, 1, 0},    // nose high: category 4, E - 50
        {25, 0, 0, 0, 0, 3, 0},      // nose far down
        {0, 40, 0, 0, 0, 3, 0},      // rolled beyond 30 degrees
        // Each attitude limit from both sides, one degree in and one out.
        {7, 0, 0, 0, 0, 1, 1},       // nose down 7: still soft
        {8, 0, 0, 0, 0, 1, 0},       // 8: a hard touchdown, not a crash
        {19, 0, 0, 0, 0, 1, 0},      // 19: still not a crash
        {20, 0, 0, 0, 0, 3, 0},      // 20: nose far down, a crash
        {-12, 0, 0, 0, 0, 1, 1},     // nose up 12: soft
        {-13, 0, 0, 0, 0, 1, 0},     // 13: no longer soft
        {0, 10, 0, 0, 0, 1, 1},      // banked 10: soft
        {0, 11, 0, 0, 0, 1, 0},      // 11: banked, hard but whole
        {0, -11, 0, 0, 0, 1, 0},
        {0, 30, 0, 0, 0, 1, 0},      // 30: still whole
        {0, -30, 0, 0, 0, 1, 0},
        {0, 31, 0, 0, 0, 3, 0},      // 31: rolled over, a crash
        {0, -31, 0, 0, 0, 3, 0},
        // A hard touchdown's energy falls on the system it strikes (the
        // gun nose down, the tail rotor nose up, the rotor banked): whole
        // while that system takes it all, a crash one point beyond.
        {8, 0, 6, 2, 0, 1, 0},       // nose down, E = 40: the gun's 40 points
        {8, 0, 5, 4, 0, 3, 0},       // E = 41
        {-13, 0, 10, 1, 0, 3, 0},    // nose up, E = 101: 51 past the 50 forgiven, the tail rotor's 50
        {0, 20, 10, 3, 0, 1, 0, 1},  // banked, E = 110: 80 past the 30 forgiven, the rotor's 80
        {0, 20, 8, 7, 0, 3, 0},      // E = 113, the next whole speeds reach beyond 110
        {0, 40, 0, 0, 2, 1, 0},      // Landings 2 never crashes
        {10, 0, 12, 6, 1, 1, 0},     // Landings 1 halves a bad touchdown's 180 and forgives 100
    };
    gAeroTable.SetFix(AERO_TOUCHDOWN_VERTICAL, kOne);
    gAeroTable.SetFix(AERO_TOUCHDOWN_FORWARD, kOne);
    gAeroTable.SetFix(AERO_TOUCHDOWN_LATERAL, kOne);
    const int16_t landings = Settings.Landings;
    for (const Case& c : cases) {
        Settings.Landings = c.landings;
        m_->groundState = 0;
        for (PlayerSystem& s : PlayerSlots[0].damage->systems) s.damage = 0;
        for (int i = 0; i < 3; ++i) m_->bodyVelocity[i] = m_->bodyRate[i] = 0.0f;
        o_->orientation = FixAngles{0, static_cast<Angle>(c.pitchDeg) * 11930464u, static_cast<Angle>(c.rollDeg) * 11930464u};
        m_->velocity = FixVector{c.lateral << 16, c.forward << 16, -(c.sink << 16)};
        m_->weightFactor = 1.0f;
        plyrmcon_GroundStep(m_, 1);
        EXPECT_EQ(m_->groundState, c.state) << c.pitchDeg << " " << c.rollDeg << " E " << m_->lastTouchdownEnergy;
        EXPECT_EQ(m_->softTouchdown, c.soft) << c.pitchDeg << " " << c.rollDeg;
    }
    Settings.Landings = landings;
}

// A touchdown is graded on the size of each of her speeds, never on its
// sign: with the demo's limits, at every drift from 0 to 40 knots in each of
// the eight directions and every sink from 0.5 to 7.5 m/s, a drift to the
// left grades as the same drift to the right, backwards as forwards, and
// the four diagonals alike; a faster drift never grades softer; a drift the
// instruments read as nothing (under 0.005 knots) grades as none; straight
// down the hardest good touchdown is a sink of about 7 m/s, whatever such a
// drift: 7.1 m/s lands and 7.2 does not.
TEST_F(FlightTest, TouchdownsAreGradedAlikeInEveryDirection) {
    struct Grade {
        uint8_t state;
        int32_t soft, energy;
        bool operator==(const Grade& g) const { return state == g.state && soft == g.soft && energy == g.energy; }
    };
    const FixVector pad = o_->position;
    const Fixed kPerKnot = static_cast<Fixed>(0.514444 * 128 * 65536);   // world units a second, 16.16
    // Lands her with (right, forward, down) in her own axes, heading north.
    auto land = [&](Fixed right, Fixed forward, Fixed sink) {
        o_->position = pad;
        m_->groundState = 0;
        for (PlayerSystem& s : PlayerSlots[0].damage->systems) s.damage = 0;
        for (int i = 0; i < 3; ++i) m_->bodyVelocity[i] = m_->bodyRate[i] = 0.0f;
        o_->orientation = FixAngles{0, 0, 0};
        m_->velocity = FixVector{right, forward, -sink};
        m_->weightFactor = 1.0f;
        plyrmcon_GroundStep(m_, 1);
        return Grade{m_->groundState, m_->softTouchdown, m_->lastTouchdownEnergy};
    };
    // The eight directions: ahead, behind, right, left, then the diagonals.
    const int dirs[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const int mirrorOf[8] = {0, 0, 2, 2, 4, 4, 4, 4};   // the first of each mirror group
    const Fixed kUnseen = 20000;   // 0.3 world units a second: 0.0047 knots
    int mismatches = 0;
    for (int tenths = 5; tenths <= 75; ++tenths) {
        const Fixed sink = static_cast<Fixed>(tenths * 0.1 * 128 * 65536);
        const Grade still = land(0, 0, sink);
        for (int d = 0; d < 8; ++d) {
            // The instruments read nothing of it: graded as no drift.
            const Grade unseen = land(dirs[d][0] * kUnseen, dirs[d][1] * kUnseen, sink);
            EXPECT_TRUE(unseen == still) << tenths * 0.1 << " m/s, direction " << d << ": E " << unseen.energy
                                         << " against " << still.energy;
        }
        std::vector<Grade> first(8, Grade{});
        for (int knots = 0; knots <= 40 && mismatches < 10; ++knots) {
            // The diagonals at the same speed over the ground as the rest.
            const Fixed along = knots * kPerKnot, diagonal = static_cast<Fixed>(knots * kPerKnot / std::sqrt(2.0));
            Grade g[8];
            for (int d = 0; d < 8; ++d) {
                const Fixed v = d < 4 ? along : diagonal;
                g[d] = land(dirs[d][0] * v, dirs[d][1] * v, sink);
                if (!(g[d] == g[mirrorOf[d]])) {
                    ++mismatches;
                    ADD_FAILURE() << knots << " knots, " << tenths * 0.1 << " m/s: direction " << d << " graded "
                                  << int{g[d].state} << " (E " << g[d].energy << "), its mirror image "
                                  << int{g[mirrorOf[d]].state} << " (E " << g[mirrorOf[d]].energy << ")";
                }
                if (knots > 0) {
                    EXPECT_GE(g[d].energy, first[d].energy) << knots << " knots, " << tenths * 0.1 << " m/s, direction " << d;
                }
                first[d] = g[d];
            }
        }
        if (tenths <= 71) {
            EXPECT_EQ(still.state, 1) << "straight down at " << tenths * 0.1 << " m/s, E " << still.energy;
        } else {
            EXPECT_EQ(still.state, 3) << "straight down at " << tenths * 0.1 << " m/s, E " << still.energy;
        }
    }
    o_->position = pad;
}

// The rotor takes the controls once it turns at 90 per cent, not before:
// below that the lever and the stick do nothing.
TEST_F(FlightTest, TheControlsActFromNinetyPerCentRotorSpeed) {
    const struct {
        Fixed rpm;
        int32_t engaged;
    } cases[] = {
        {89 * kOne, 0},
        {90 * kOne - 1, 0},  // the least short of 90
        {90 * kOne, 1},
        {91 * kOne, 1},
    };
    Gmst.engineRunning = 0;  // the rotor neither winds up nor is driven
    for (const auto& c : cases) {
        m_->rotorEngaged = 0;
        m_->rotorRpm = c.rpm;
        Frame();
        EXPECT_EQ(m_->rotorEngaged, c.engaged) << c.rpm / 65536.0 << " %";
    }
}

// With the engines running and the lever down the rotor winds up 10 per
// cent a second on both engines, barely on one, and runs down 10 a second
// with both lost; an engine counts as lost only at its last damage point. A
// destroyed transmission stops the rotor at once.
TEST_F(FlightTest, TheRotorWindsUpAsTheEnginesAndTheTransmissionAllow) {
    const struct {
        const char* name;
        int system1, system2;  // -1: none
        int32_t short1;        // damage points short of the maximum (both systems)
        double lo, hi;         // per cent after a second from 50
    } cases[] = {
        {"no damage", -1, -1, 0, 59.0, 61.0},
        {"left engine a point short of lost", 1, -1, 1, 59.0, 61.0},
        {"left engine lost", 1, -1, 0, 50.5, 52.5},
        {"right engine a point short of lost", 2, -1, 1, 59.0, 61.0},
        {"right engine lost", 2, -1, 0, 50.5, 52.5},
        {"both engines a point short of lost", 1, 2, 1, 59.0, 61.0},
        {"both engines lost", 1, 2, 0, 39.0, 41.0},
        {"transmission a point short of destroyed", 3, -1, 1, 56.0, 61.0},
        {"transmission destroyed", 3, -1, 0, 0.0, 1.0},
    };
    PlayerDamage* d = PlayerSlots[0].damage;
    collective_ = 0;
    for (const auto& c : cases) {
        for (PlayerSystem& s : d->systems) s.damage = 0;
        for (int n : {c.system1, c.system2})
            if (n >= 0) d->systems[n].damage = d->systems[n].maximum - c.short1;
        m_->rotorEngaged = 0;
        m_->rotorRpm = 50 * kOne;
        Fly(1);
        const double rpm = m_->rotorRpm / 65536.0;
        EXPECT_GE(rpm, c.lo) << c.name;
        EXPECT_LE(rpm, c.hi) << c.name;
    }
    for (PlayerSystem& s : d->systems) s.damage = 0;
}

// Overstress (a load beyond the limits, or an overspeed) builds up; each
// whole unit of it costs the transmission a damage point, and what is left
// of the next unit carries on. Checked on the pad, where nothing adds to it.
TEST_F(FlightTest, EachWholeUnitOfOverstressCostsTheTransmissionAPoint) {
    const struct {
        Fixed overstress;
        int32_t damage;
        Fixed left;
    } cases[] = {
        {kOne - 1, 0, kOne - 1},
        {kOne, 0, kOne},  // a whole unit, not yet beyond it
        {kOne + 1, 1, 1},
        {kOne + kOne / 2, 1, kOne / 2},
    };
    PlayerDamage* d = PlayerSlots[0].damage;
    Frame();  // the first frame resets the new helicopter's state
    for (const auto& c : cases) {
        for (PlayerSystem& s : d->systems) s.damage = 0;
        m_->overstress = c.overstress;
        Frame();
        EXPECT_EQ(d->systems[3].damage, c.damage) << c.overstress;
        EXPECT_EQ(m_->overstress, c.left) << c.overstress;
    }
    for (PlayerSystem& s : d->systems) s.damage = 0;
    m_->overstress = 0;
}

// The hover hold lets go once the helicopter moves faster than a fifth of
// its top speed, forwards or back, or once the stick is pushed beyond
// three tenths of its travel, in either axis.
TEST_F(FlightTest, TheHoverHoldLetsGoPastAFifthOfTopSpeedOrThreeTenthsOfTheStick) {
    const struct {
        const char* name;
        float u;
        double stick, roll;  // fractions of their travel
        int32_t holds;
    } cases[] = {
        {"still", 0.0f, 0, 0, 1},
        {"0.19 forwards", 0.19f, 0, 0, 1},
        {"0.21 forwards", 0.21f, 0, 0, 0},
        {"0.19 back", -0.19f, 0, 0, 1},
        {"0.21 back", -0.21f, 0, 0, 0},
        {"stick 0.29 forward", 0.0f, 0.29, 0, 1},
        {"stick 0.31 forward", 0.0f, 0.31, 0, 0},
        {"stick 0.29 back", 0.0f, -0.29, 0, 1},
        {"stick 0.31 back", 0.0f, -0.31, 0, 0},
        {"stick 0.29 right", 0.0f, 0, 0.29, 1},
        {"stick 0.31 right", 0.0f, 0, 0.31, 0},
        {"stick 0.29 left", 0.0f, 0, -0.29, 1},
        {"stick 0.31 left", 0.0f, 0, -0.31, 0},
    };
    SpinUp();
    Hover(30);
    const FixVector spot = o_->position;
    for (const auto& c : cases) {
        o_->position = spot;
        for (int i = 0; i < 3; ++i) m_->bodyVelocity[i] = m_->bodyRate[i] = 0.0f;
        m_->bodyVelocity[0] = c.u;
        m_->holdAltitude = AboveGround() / 39;
        m_->holdPointSet = 0;
        m_->hoverHold = 1;
        stick_ = static_cast<Fixed>(c.stick * kOne);
        roll_ = static_cast<Fixed>(c.roll * kOne);
        Frame();
        EXPECT_EQ(m_->hoverHold, c.holds) << c.name;
    }
    stick_ = roll_ = 0;
}

TEST_F(FlightTest, TouchdownOnClassZeroIsACrash) {
    m_->groundState = 0;
    m_->weightFactor = 1.0f;
    plyrmcon_GroundStep(m_, 0);
    EXPECT_EQ(m_->groundState, 3);
}

// Shot down in the air, the wreck trails smoke all the way down; where it
// strikes land it burns, where it strikes water it throws up a splash,
// nothing burns and it goes under (it floated whole on the river). Judged by
// the sprites each frame adds and where they stand, and by whether its model
// shows.
TEST_F(FlightTest, TheWreckTrailsSmokeThenBurnsOnLandOrSplashesOnWater) {
    // A point of each kind, well inside the map and away from the shore.
    FixVector land{}, water{};
    bool haveLand = false, haveWater = false;
    const int32_t step = 64 * 128;
    for (int32_t y = WorldSize / 8; y < WorldSize * 7 / 8 && !(haveLand && haveWater); y += step) {
        for (int32_t x = WorldSize / 8; x < WorldSize * 7 / 8; x += step) {
            bool same = true;
            const int32_t cls = RendPub_GetTerrainClass(x, y) & 3;
            for (int32_t d : {-40 * 128, 40 * 128})
                same = same && (RendPub_GetTerrainClass(x + d, y) & 3) == cls && (RendPub_GetTerrainClass(x, y + d) & 3) == cls;
            if (!same) continue;
            if (cls == 0 && !haveWater) water = FixVector{x, y, 0}, haveWater = true;
            if (cls != 0 && !haveLand) land = FixVector{x, y, 0}, haveLand = true;
        }
    }
    ASSERT_TRUE(haveLand && haveWater) << "the demo map has land and water";
    ASSERT_GT(Settings.MaxBitmaps, 0) << "the mission draws sprites";

    const ViewState savedView = View;
    struct Case {
        const char* where;
        FixVector at;
        bool water;
    } const cases[] = {{"land", land, false}, {"water", water, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        for (SpriteEffect& e : Sprites)
            if (e.renderObject) RemoveBitmap(e.renderObject);
        for (SmokeEmitter& e : SmokeEmitters) e = SmokeEmitter{};
        PlayerSlot* slot = &PlayerSlots[0];
        slot->dying = 0;
        MissionEndFlag = 0;
        plyrmcon_Reset(m_);
        o_->state = STATE_ACTIVE;
        o_->position.x = c.at.x;
        o_->position.y = c.at.y;
        const int32_t ground = GetGroundHeight(c.at.x, c.at.y);
        const int32_t killedAt = ground + Object_GetHalfHeight(o_) + 60 * 128;
        o_->position.z = killedAt;
        m_->groundState = 0;
        m_->velocity = FixVector{0, 0, 0};
        View.DeathCam = 1;
        View.view = kCockpitView;
        ASSERT_EQ(KillPlayer(slot), 1);

        const JWBitmap* before[kSpriteSlots];
        int trail = 0, fires = 0, splashes = 0, frames = 0;
        bool down = false;
        // The fall and a second on the ground.
        for (int after = 0; frames < 400 && after < 20; ++frames) {
            for (int i = 0; i < kSpriteSlots; ++i) before[i] = Sprites[i].renderObject;
            UpdatePlayer(&slot->head);
            for (int i = 0; i < kSpriteSlots; ++i) {
                const SpriteEffect& e = Sprites[i];
                if (!e.renderObject || e.renderObject == before[i]) continue;
                const int32_t dx = std::abs(e.position.x - o_->position.x), dy = std::abs(e.position.y - o_->position.y);
                const bool beside = dx < 10 * 128 && dy < 10 * 128;
                // Smoke left along the way down, beside the falling wreck and
                // well below where it was hit.
                if (!down && e.type == kSpriteSmoke && beside && e.position.z < killedAt - 5 * 128) ++trail;
                if (e.type == kSpriteFire && beside && std::abs(e.position.z - ground) < 3 * 128) ++fires;
                if (e.type == kSpriteWaterBurst && beside && std::abs(e.position.z - ground) < 3 * 128) ++splashes;
            }
            down = down || slot->wreckDown;
            if (down) ++after;
        }
        EXPECT_TRUE(down) << "the wreck came down";
        EXPECT_GE(trail, 3) << "smoke puffs trailed in the fall";
        // What struck water went under: no view shows it, the outside
        // views that show the player's helicopter included.
        const AppearanceSlot* a = Object_GetAppearance(o_);
        ASSERT_TRUE(a && a->renderObject);
        ViewOutsideEntry(kChaseView, o_, ViewSize::Largest);
        EXPECT_EQ(RendPub_GetObjectVisible(a->renderObject) != 0, !c.water) << "the wreck shows";
        if (c.water) {
            EXPECT_GE(splashes, 1) << "a splash where it struck the water";
            EXPECT_EQ(fires, 0) << "nothing burns on water";
        } else {
            EXPECT_GE(fires, 1) << "a fire where it struck the ground";
            EXPECT_EQ(splashes, 0) << "no water splash on land";
        }
    }
    for (SpriteEffect& e : Sprites)
        if (e.renderObject) RemoveBitmap(e.renderObject);
    PlayerSlots[0].dying = PlayerSlots[0].wreckSunk = 0;
    MissionEndFlag = 0;
    View = savedView;
}

TEST_F(FlightTest, UnusableAeroTableStopsTheProgram) {
    fatal_capture::WriteErrorIff();
    struct Case {
        std::string bytes;
        const char* why;
    } const cases[] = {
        {std::string(447, '\0'), "447 bytes"},
        {AeroTableImage(AeroTable{}), "table"},
    };
    for (const Case& c : cases) {
        FILE* f = std::fopen("ZU64AERO.DAT", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        EXPECT_FATAL(plyrmcon_Init(), 101, c.why);
    }
    std::remove("ZU64AERO.DAT");
    EXPECT_FATAL(plyrmcon_Init(), 50, "ZU64AERO\\.DAT");
}

}  // namespace

// ---------------------------------------------------------------- autopilot and navigation

namespace {

class AutopilotTest : public FlightModesTest {
protected:
    // Back on the pad where the mission starts, with the flight-model
    // switches of `mode`: lift off and hover at `metres`.
    void HoverOverThePad(const Mode& mode, double metres) {
        ApplyMode(mode);
        o_->position = pad_;
        o_->orientation = padAttitude_;
        m_->groundState = 1;
        m_->autopilotOn = 0;
        plyrmcon_Reset(m_);
        collective_ = stick_ = roll_ = pedal_ = 0;
        SpinUp();
        Hover(metres);
        Fly(3);
    }
    // The flight model with the controls left to the autopilot.
    void AutoFly(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) {
            plyrmcon_Update(m_);
            GameTime += FrameTime;
        }
    }
    // A route of the given points from the player's position; the rest unused.
    void Route(std::initializer_list<FixVector> offsets) {
        int i = 0;
        for (const FixVector& d : offsets)
            m_->waypoints[i++] = FixVector{o_->position.x + d.x, o_->position.y + d.y, 0};
        for (; i < 16; ++i) m_->waypoints[i] = FixVector{-1, -1, -1};
        plyrmcon_NavigationReset(m_);
        m_->waypointTimer = 0;
    }
    int32_t DistanceTo(int n) const { return VecDistance2D(o_->position, m_->waypoints[n]); }
    // The speed over the ground, knots.
    double Knots() const { return Speed() / 128.0 * 3600.0 / 1852.0; }

    void SetUp() override {
        FlightModesTest::SetUp();
        pad_ = o_->position;
        padAttitude_ = o_->orientation;
    }

    FixVector pad_{};
    FixAngles padAttitude_{};
};

// In every combination of the flight-model switches.
TEST_F(AutopilotTest, FollowsTheRouteAndHoversAtItsEnd) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        HoverOverThePad(mode, 30);
        Route({{0, 64000, 0}, {48000, 128000, 0}});
        m_->autopilotSpeed = 80;
        m_->autopilotOn = 1;
        int32_t closest0 = DistanceTo(0);
        for (int i = 0; i < 20 * 240 && PlayerNav.current == 0; ++i) {
            AutoFly(0.05);
            closest0 = std::min(closest0, DistanceTo(0));
        }
        EXPECT_EQ(PlayerNav.current, 1) << "closest " << closest0;
        EXPECT_LT(closest0, 25600);
        EXPECT_EQ(m_->waypointIndex, 2);
        EXPECT_EQ(o_->atFinalWaypoint, 1);
        for (int i = 0; i < 20 * 240 && !m_->autopilotHover; ++i) AutoFly(0.05);
        EXPECT_EQ(m_->autopilotHover, 1);
        // From its 200 m ring it flies on to the last waypoint and hovers
        // over it, in the wind too.
        AutoFly(45);
        EXPECT_EQ(PlayerNav.current, 1) << "the last waypoint is never passed";
        EXPECT_LT(DistanceTo(1), 3 * 128);
        EXPECT_LT(Speed(), 128 * 0.5) << "not settled in the hover";
        EXPECT_EQ(m_->groundState, 0);
        int32_t farthest = 0;
        for (int i = 0; i < 30 * 20; ++i) {
            AutoFly(0.05);
            farthest = std::max(farthest, DistanceTo(1));
        }
        EXPECT_LT(farthest, 3 * 128) << "the hover drifted off the waypoint";
        m_->autopilotOn = 0;
    }
}

// From the hover the autopilot reaches 100 knots within a minute and then
// holds its cruise, 110 knots, within 5 knots at its 100 ft, in every
// combination of the flight-model switches. The route runs east of the pad,
// where the ground stays within 10 m of the pad's height for 10 km: level
// flight. The autopilot holds the speed through the air; the indicator reads
// the speed over the ground, so in CAMP001's west wind (a tailwind here) the
// band is the indicator's less the wind's 8 knots.
TEST_F(AutopilotTest, ReachesAndHoldsItsSpeedAndHeight) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        HoverOverThePad(mode, 30);
        Route({{128 * 40000, 0, 0}});
        m_->autopilotOn = 1;
        int seconds = 0;
        for (; seconds < 60 && m_->indicatedAirspeed < 100; ++seconds) AutoFly(1);
        EXPECT_LT(seconds, 60) << "still at " << m_->indicatedAirspeed << " knots";
        AutoFly(30);
        const int32_t half = Object_GetHalfHeight(o_);
        const double tailwind = mode.wind ? Environment.wind.x / 65536.0 / 128.0 * 3600.0 / 1852.0 : 0.0;
        Range knots, feet;
        for (int i = 0; i < 60; ++i) {
            AutoFly(1);
            knots.Add(m_->indicatedAirspeed - tailwind);
            feet.Add((m_->heightAboveGround - half) / 39);
        }
        EXPECT_GE(knots.lo, 105);
        EXPECT_LE(knots.hi, 115);
        EXPECT_GE(feet.lo, 85);
        EXPECT_LE(feet.hi, 110);
        EXPECT_EQ(m_->autopilotOn, 1);
        m_->autopilotOn = 0;
    }
}

// Switched on 3 m over the ground while sinking, below its floor (16 ft over
// the half height), the autopilot stops the fall and climbs to the floor and
// on to its height at the pace of a climb, never lifted in one frame, in
// every combination of the flight-model switches.
TEST_F(AutopilotTest, SwitchedOnLowItClimbsToItsFloorWithoutAJump) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ApplyMode(mode);
        o_->position = pad_;
        o_->orientation = padAttitude_;
        StartHover(3);
        collective_ = hover_ / 2;
        const int32_t start = AboveGround();
        for (int i = 0; i < 20 && AboveGround() > start - 26; ++i) Frame();
        ASSERT_LE(AboveGround(), start - 26) << "sinking when the autopilot comes on";
        ASSERT_EQ(m_->groundState, 0);
        Route({{0, 300000, 0}});
        const int32_t floor = Object_GetHalfHeight(o_) + 384;
        ASSERT_LT(AboveGround(), floor - 128);
        m_->autopilotOn = 1;
        int32_t highest = 0, lowest = AboveGround();
        double reached = -1;
        for (int i = 0; i < 20 * 20 && reached < 0; ++i) {
            const int32_t z = o_->position.z;
            AutoFly(0.05);
            highest = std::max(highest, o_->position.z - z);
            lowest = std::min(lowest, AboveGround());
            if (AboveGround() >= floor) reached = (i + 1) / 20.0;
            ASSERT_EQ(m_->groundState, 0) << "frame " << i;
        }
        EXPECT_GT(reached, 0.2) << "at the floor too soon: a jump";
        EXPECT_LT(reached, 10.0) << "the floor not reached in 20 s (" << AboveGround() / 128.0 << " m)";
        // 0.6 m a frame is 12 m/s, beyond the type's climb.
        EXPECT_LE(highest, 77) << "rose " << highest / 128.0 << " m in one frame";
        EXPECT_GT(lowest, 128) << "sank to " << lowest / 128.0 << " m";
        m_->autopilotOn = 0;
    }
}

// How fast the autopilot takes its 100 ft, without the realistic collective:
// it asks for a tenth of its height error over its height gain (500 world
// units a unit of collective in the demo data) in collective, the error
// counted twice below the height, and the vertical speed follows the
// collective at once (0.8 of the force climbing, 1.6 sinking). From a 10 m
// hover it passes 90 ft after about 3 s (the last 20 ft at a climb that
// dies away with the error); from a 60 m hover it comes down at a pilot's
// 5 m/s at most (not on the lever's stop) and is down to 110 ft after about
// 6 s. Half the gain or half the sink gets up within 2.1 s, twice either not
// before 4 s.
TEST_F(AutopilotTest, ClimbsAndLetsDownToItsHeightInTime) {
    const int32_t half = Object_GetHalfHeight(o_);
    struct Case {
        double metres;         // the hover it starts from
        double feet;           // the height it passes
        double lo, hi;         // seconds
    };
    for (const Case& c : {Case{10, 90, 2.5, 3.6}, Case{60, 110, 5.4, 6.8}}) {
        SCOPED_TRACE(c.metres);
        HoverOverThePad(kModes[0], c.metres);
        Route({{128 * 40000, 0, 0}});
        m_->autopilotOn = 1;
        const bool up = c.metres * 128 < 39 * c.feet;
        double passed = -1;
        for (int i = 0; i < 20 * 20 && passed < 0; ++i) {
            AutoFly(0.05);
            const double feet = (m_->heightAboveGround - half) / 39.0;
            if (up ? feet >= c.feet : feet <= c.feet) passed = (i + 1) / 20.0;
        }
        EXPECT_GE(passed, c.lo);
        EXPECT_LE(passed, c.hi);
        m_->autopilotOn = 0;
    }
}

// Cruising, the autopilot turns onto a waypoint off the nose with bank and
// pedal that grow with the bearing up to 30 degrees and stay the same beyond:
// in every combination of the collective and the dynamics the helicopter
// rolls towards the waypoint (as far for 90 degrees as for 60 or -90, about
// half as far for 15 as for 30, never past 45), its roll command easing off as the roll
// builds, and it comes round onto the waypoint within 15 s.
TEST_F(AutopilotTest, TurnsWithBankAndPedalUpToThirtyDegrees) {
    for (int m = 0; m < 4; ++m) {
        const Mode& mode = kModes[m];
        SCOPED_TRACE(mode.name);
        double peak[5] = {0, 0, 0, 0, 0};
        const double bearings[5] = {90, 60, 30, 15, -90};
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(bearings[k]);
            HoverOverThePad(mode, 30);
            Route({{128 * 40000, 0, 0}});
            m_->autopilotOn = 1;
            AutoFly(40);
            const double start = Deg(o_->orientation.heading);
            const double r = (start + bearings[k]) * M_PI / 180.0;
            Route({{static_cast<int32_t>(640000 * std::sin(r)), static_cast<int32_t>(640000 * std::cos(r)), 0}});
            for (int i = 0; i < 20 * 15; ++i) {
                AutoFly(0.05);
                const double roll = Deg(o_->orientation.roll);
                if (std::fabs(roll) > std::fabs(peak[k])) peak[k] = roll;
            }
            const double off = Deg(AngleBearingTo(o_->orientation, o_->position, m_->waypoints[0]));
            EXPECT_NEAR(off, 0.0, 3.0) << "the waypoint off the nose after 15 s";
            EXPECT_GT(peak[k] * bearings[k], 0.0) << "rolled the wrong way: " << peak[k];
            EXPECT_LE(std::fabs(peak[k]), 45.0);
            EXPECT_EQ(m_->groundState, 0);
            m_->autopilotOn = 0;
        }
        EXPECT_GT(peak[0], 5.0);
        EXPECT_NEAR(peak[1] / peak[0], 1.0, 0.1) << peak[1] << " for 60 degrees, " << peak[0] << " for 90";
        EXPECT_NEAR(-peak[4] / peak[0], 1.0, 0.1) << peak[4] << " for -90 degrees, " << peak[0] << " for 90";
        EXPECT_NEAR(peak[3] / peak[2], 0.5, 0.12) << peak[3] << " for 15 degrees, " << peak[2] << " for 30";
    }
}

// With RealisticCollective the rotor at full collective climbs only about
// 4 m/s at the autopilot's 110 knots, less than the ridges of CAMP001's
// route ask for (their slopes rise 0.10-0.12 along it, 6 m/s at that
// speed): at its collective's stop the autopilot gives up speed for climb
// and crosses both ridges (at the line, and on the way home) well clear of
// its 16 ft floor, so a pilot can take over anywhere, and it takes its
// cruise back beyond them. Flown from the pad along the mission's own route
// for the first 200 s, past both crossings.
TEST_F(AutopilotTest, TradesSpeedForClimbOverTheRidges) {
    const Mode realisticInTurbulence{"realistic in turbulence", 1, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const Mode& mode : {kModes[1], kModes[3], kModes[4], realisticInTurbulence}) {
        SCOPED_TRACE(mode.name);
        HoverOverThePad(mode, 30);
        plyrmcon_NavigationReset(m_);
        m_->waypointTimer = 0;
        ASSERT_GT(PlayerNav.last, 1) << "the mission's route";
        m_->autopilotOn = 1;
        bool cruising = false;
        int32_t lowest = 0x7FFFFFFF;
        int slowest = 1000;
        bool recovered = false;  // back to 100 knots after slowing below 95
        for (int i = 0; i < 20 * 200 && !HasFatalFailure(); ++i) {
            AutoFly(0.05);
            ASSERT_EQ(m_->groundState, 0) << "frame " << i;
            if (!cruising) {
                cruising = m_->heightAboveGround >= 90 * 39 && m_->indicatedAirspeed >= 105;
                continue;
            }
            lowest = std::min(lowest, m_->heightAboveGround);
            slowest = std::min(slowest, m_->indicatedAirspeed);
            if (slowest < 95 && m_->indicatedAirspeed >= 100) recovered = true;
        }
        ASSERT_TRUE(cruising);
        EXPECT_GE(lowest, 40 * 39) << "down to " << lowest / 39 << " ft over the ground";
        EXPECT_LT(slowest, 95) << "it never gave up speed";
        EXPECT_GE(slowest, 55);
        EXPECT_TRUE(recovered) << "the cruise speed not taken back";
        m_->autopilotOn = 0;
    }
}

// At her cruise on a long last leg the autopilot slows as the end nears, in
// every combination of the flight-model switches: she is slower 500 m out
// than 1 km out and slower again at her 200 m ring, where the hover takes
// her without a hard stop; with the autopilot's full pitch for the speed
// (not both the realistic collective and the full dynamics, which hold the
// speed mostly with the collective) she reaches the ring at a walk.
TEST_F(AutopilotTest, ComesToTheLastWaypointSlowingAllTheWay) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        HoverOverThePad(mode, 30);
        Route({{128 * 4000, 0, 0}});
        m_->autopilotOn = 1;
        double at1000 = 0, at500 = 0;
        std::vector<double> knots;
        for (int i = 0; i < 20 * 240 && !m_->autopilotHover; ++i) {
            AutoFly(0.05);
            knots.push_back(Knots());
            if (DistanceTo(0) > 1000 * 128) at1000 = knots.back();
            if (DistanceTo(0) > 500 * 128) at500 = knots.back();
        }
        ASSERT_EQ(m_->autopilotHover, 1);
        const double ring = knots.back();
        for (int i = 0; i < 20 * 5; ++i) {
            AutoFly(0.05);
            knots.push_back(Knots());
        }
        double braking = 0;  // the most speed lost in any second
        for (size_t i = 20; i < knots.size(); ++i) braking = std::max(braking, knots[i - 20] - knots[i]);
        EXPECT_GE(at1000 - at500, 8) << at1000 << " knots 1 km out, " << at500 << " 500 m out";
        EXPECT_GE(at500 - ring, 8) << at500 << " knots 500 m out, " << ring << " at the ring";
        if (!(mode.realistic && mode.full)) {
            EXPECT_LE(ring, 55) << "knots at the ring";
        }
        EXPECT_LE(braking, 25) << "knots lost in a second";
        m_->autopilotOn = 0;
    }
}

TEST_F(AutopilotTest, SlowsOnTheApproachAndHandsOverToTheHover) {
    SpinUp();
    Hover(40);
    m_->autopilotOn = 1;
    Route({{0, 100000, 0}});
    o_->atFinalWaypoint = 1;
    plyrmcon_AutopilotStep(m_);
    EXPECT_EQ(m_->autopilotHover, 0);
    Route({{0, 20000, 0}});
    o_->atFinalWaypoint = 1;
    m_->lonCyclicInput = m_->latCyclicInput = m_->pedalInput = 0x1234;
    plyrmcon_AutopilotStep(m_);
    EXPECT_EQ(m_->autopilotHover, 1);
    EXPECT_EQ(m_->lonCyclicInput, 0);
    EXPECT_EQ(m_->latCyclicInput, 0);
    EXPECT_EQ(m_->pedalInput, 0);
    EXPECT_EQ(m_->holdAltitude, Object_GetHalfHeight(o_) / 39 + 100);
    // Not at the last waypoint, the same distance is just a waypoint on the way.
    o_->atFinalWaypoint = 0;
    plyrmcon_AutopilotStep(m_);
    EXPECT_EQ(m_->autopilotHover, 0);
}

TEST_F(AutopilotTest, StillOnTheGroundItCommandsNoPitch) {
    SpinUp();
    m_->autopilotOn = 1;
    m_->airVelocity[0] = 0.0f;
    Route({{0, 300000, 0}});
    plyrmcon_AutopilotStep(m_);
    EXPECT_EQ(m_->lonCyclicInput, -static_cast<Fixed>(o_->orientation.pitch));
    EXPECT_EQ(m_->pedalInput, 0) << "no turn on the ground";
}

TEST_F(AutopilotTest, AWaypointCountsAfterMoreThanASecondWithinReach) {
    Route({{0, 20000, 0}, {0, 300000, 0}});
    PlyrDT = kOne / 20;
    for (int i = 0; i < 20; ++i) plyrmcon_NavigationStep(m_);
    EXPECT_EQ(PlayerNav.current, 0) << "one second is not more than one second";
    plyrmcon_NavigationStep(m_);
    EXPECT_EQ(PlayerNav.current, 1);
    EXPECT_EQ(m_->destination.x, m_->waypoints[1].x);
    EXPECT_EQ(m_->destination.z, o_->position.z);
    EXPECT_EQ(o_->atFinalWaypoint, 1);
    // Leaving the reach restarts the timer.
    Route({{0, 20000, 0}, {0, 300000, 0}});
    for (int i = 0; i < 15; ++i) plyrmcon_NavigationStep(m_);
    o_->position.y -= 40000;
    plyrmcon_NavigationStep(m_);
    EXPECT_EQ(m_->waypointTimer, 0);
    o_->position.y += 40000;
    for (int i = 0; i < 15; ++i) plyrmcon_NavigationStep(m_);
    EXPECT_EQ(PlayerNav.current, 0);
}

TEST_F(AutopilotTest, ThePraiseComesOnceForACompletedMission) {
    Route({{0, 20000, 0}});
    gFlowBlock.Complete = 1;
    gFlowBlock.SuccessRank = 2;
    PlyrDT = kOne / 20;
    plyrmcon_NavigationStep(m_);
    EXPECT_EQ(m_->finalComplimentGiven, 1) << "at the last waypoint within 1000 m";
    gFlowBlock.SuccessRank = 1;
    m_->finalComplimentGiven = 0;
    plyrmcon_NavigationStep(m_);
    EXPECT_EQ(m_->finalComplimentGiven, 1) << "set whatever the rank";
    gFlowBlock.Complete = 0;
}

// Cruising on the route, a system hit past the point where the flight model
// turns its damage into a yaw, roll or pitch the autopilot does not trim
// (more than half), or an engine lost: the autopilot lets go at once and
// time runs normally again; a lesser hit, or one on a system the flight
// model does not feel, leaves it flying.
TEST_F(AutopilotTest, LetsGoOfARouteTheDamageTakesFromIt) {
    const struct {
        int system;
        int32_t percent;
        int32_t flies;
        int32_t points = 0;  // damage points added to the percentage's
    } cases[] = {
        {1, 100, 0}, {2, 100, 0}, {1, 90, 1},   // an engine lost, or only damaged
        {1, 100, 1, -1}, {2, 100, 1, -1},       // one point short of an engine lost
        {3, 60, 0},  {3, 50, 1},                // the rotor
        {3, 50, 0, 1},                          // one point past half
        {4, 60, 0},  {4, 50, 1},  {4, 50, 0, 1},  // the hydraulics
        {5, 100, 0}, {6, 60, 0},  {6, 50, 1},   // the pylons
        {5, 50, 1},  {5, 50, 0, 1}, {6, 50, 0, 1},
        {0, 90, 1},  {7, 100, 1}, {8, 100, 1},  // airframe, radar, gun
    };
    HoverOverThePad(kModes[0], 30);
    Route({{128 * 40000, 0, 0}});
    m_->autopilotOn = 1;
    AutoFly(20);
    ASSERT_EQ(m_->autopilotOn, 1);
    const FixVector cruise = o_->position;
    const FixAngles attitude = o_->orientation;
    PlayerDamage* d = PlayerSlots[0].damage;
    for (const auto& c : cases) {
        SCOPED_TRACE("system " + std::to_string(c.system) + " at " + std::to_string(c.percent) + " % " +
                     std::to_string(c.points) + " points");
        for (PlayerSystem& s : d->systems) s.damage = 0;
        d->systems[c.system].damage = d->systems[c.system].maximum * c.percent / 100 + c.points;
        o_->position = cruise;
        o_->orientation = attitude;
        m_->autopilotOn = 1;
        TimeCompression = 4;
        AutoFly(0.05);
        EXPECT_EQ(m_->autopilotOn, c.flies);
        EXPECT_EQ(TimeCompression, c.flies ? 4 : 1);
    }
    for (PlayerSystem& s : d->systems) s.damage = 0;
    TimeCompression = 1;
    m_->autopilotOn = 0;
}

}  // namespace


// The autopilot (Shift+A) or the hover hold (H) asked for at any frame while
// the rotor comes up, the collective already at 90 % (Ctrl+9): the request
// waits for the rotor and is flown from then on. The autopilot takes her to
// its 100 ft; the hold keeps her on the pad. Nothing the pilot pressed is
// lost: without it she would climb away at 90 %.
class SpinUpRequestTest : public AutopilotTest {
protected:
    void BackOnThePad() {
        o_->position = pad_;
        o_->orientation = padAttitude_;
        m_->groundState = 1;
        m_->autopilotOn = m_->hoverHold = m_->autopilotHover = 0;
        plyrmcon_Reset(m_);
        m_->rotorRpm = 0;
        m_->rotorEngaged = 0;
        m_->collective = m_->prevCollective = 0.0f;
        m_->positionFraction = FixVector{0, 0, 0};
        m_->fuel = m_->typeRecord->fuelCapacity;
        collective_ = stick_ = roll_ = pedal_ = 0;
        Gmst.engineRunning = 1;
        GameSeed(1);
    }
    void Press(int command) {
        InputRecord r{};
        r.command[r.count++] = static_cast<uint8_t>(command);
        DispatchCommands(r);
    }
};

TEST_F(SpinUpRequestTest, AutopilotOrHoldPressedWhileTheRotorComesUpWaitsForIt) {
    BackOnThePad();
    int spinUp = 0;
    while (!m_->rotorEngaged && spinUp < 400) {
        Frame();
        ++spinUp;
    }
    ASSERT_EQ(m_->rotorEngaged, 1);
    for (int command : {150, 34}) {
        for (int k = 0; k <= spinUp + 5; ++k) {
            SCOPED_TRACE(testing::Message() << (command == 150 ? "Shift+A" : "H") << " at frame " << k << " of "
                                            << spinUp);
            BackOnThePad();
            collective_ = FixMul(kOne, 0xE666);
            for (int i = 0; i < spinUp + 600; ++i) {
                if (i == k) Press(command);
                if (i >= k && i < spinUp) {
                    ASSERT_EQ(command == 150 ? m_->autopilotOn : m_->hoverHold, 1) << "kept at frame " << i;
                }
                Frame();
                if (HasFatalFailure()) return;
            }
            const double feet = (AboveGround() - Object_GetHalfHeight(o_)) / 39.0;
            if (command == 150) {
                EXPECT_EQ(m_->autopilotOn, 1);
                EXPECT_GT(feet, 60.0);
                EXPECT_LT(feet, 140.0) << "the autopilot holds its 100 ft";
            } else {
                EXPECT_EQ(m_->hoverHold, 1);
                EXPECT_LT(feet, 10.0) << "the hold keeps her where she was";
            }
        }
    }
}

// With the engines stopped Shift+A and H are refused and change nothing: she
// stays where she stands, the stick where it was.
TEST_F(SpinUpRequestTest, WithTheEnginesStoppedAutopilotAndHoldChangeNothing) {
    BackOnThePad();
    SpinUp();
    Gmst.engineRunning = 0;
    Fly(2);
    const FixVector at = o_->position;
    for (int command : {150, 29, 34}) {
        SCOPED_TRACE(command);
        Press(command);
        EXPECT_EQ(m_->autopilotOn, 0);
        EXPECT_EQ(m_->hoverHold, 0);
        AutoFly(10);
        EXPECT_EQ(o_->position.x, at.x);
        EXPECT_EQ(o_->position.y, at.y);
        EXPECT_LT(Speed(), 1.0);
    }
}

// With FullyAerobatic, Shift+A pressed on her side or her back at the
// autopilot's own 100 ft (every 5 degrees of bank from 95 to 180, either
// way): without RealisticCollective the rotor lifts her whatever the
// attitude, and the autopilot rolls her upright with the hover's collective
// and takes her back to its height, losing none. (With RealisticCollective it
// refuses: see the next test.)
TEST_F(AutopilotTest, SwitchedOnUpsideDownItRightsHerAndKeepsHerOffTheGround) {
    const Mode modes[] = {{"aerobatic", 0, 0, 1, 0, 0, 0, 0, 0, 0},
                          {"aerobatic, full dynamics", 0, 1, 1, 0, 0, 0, 0, 0, 0},
                          {"aerobatic, wind and turbulence", 0, 0, 1, 0, 0, 0, 0, 1, 1}};
    for (const Mode& mode : modes) {
        for (int degrees = -180; degrees <= 180; degrees += 5) {
            if (std::abs(degrees) < 95) continue;
            SCOPED_TRACE(testing::Message() << mode.name << ", " << degrees << " degrees of bank");
            ApplyMode(mode);
            m_->fuel = m_->typeRecord->fuelCapacity;
            StartHover(30.5);
            plyrmcon_SetAttitude(m_, o_->orientation.pitch,
                                 static_cast<Angle>(static_cast<int64_t>(degrees) * 11930464));
            const double start = (AboveGround() - Object_GetHalfHeight(o_)) / 128.0;
            InputRecord r{};
            r.command[r.count++] = 150;
            DispatchCommands(r);
            ASSERT_EQ(m_->autopilotOn, 1);
            double lowest = 1e9;
            int down = -1;
            for (int i = 0; i < 30 * 20 && down < 0; ++i) {
                AutoFly(0.05);
                if (m_->groundState != 0) down = i;
                lowest = std::min(lowest, (AboveGround() - Object_GetHalfHeight(o_)) / 128.0);
            }
            EXPECT_EQ(down, -1) << "down at frame " << down;
            if (down >= 0) continue;
            EXPECT_GT(lowest, start - 2.0) << "she lost height on her back";
            EXPECT_EQ(m_->autopilotOn, 1);
            EXPECT_LT(std::fabs(Deg(o_->orientation.roll)), 10.0) << "upright after 30 s";
            const double feet = (AboveGround() - Object_GetHalfHeight(o_)) / 39.0;
            EXPECT_GT(feet, 60.0);
            EXPECT_LT(feet, 160.0);
        }
    }
}

// With RealisticCollective the thrust tips with her: Shift+A (or A's toggle)
// on her back (bank beyond 90 degrees) is refused in the co-pilot's words and
// changes nothing; on her side short of that, or upright, it is taken.
TEST_F(AutopilotTest, WithRealisticCollectiveOnHerBackItIsRefusedInWords) {
    // Speech requests are queued (nothing is played here).
    const int32_t channels = NumberChannels, speech = SpeechOn;
    NumberChannels = 8;
    SpeechOn = 1;
    for (int full : {0, 1}) {
        const Mode mode{"aerobatic, realistic collective", 1, full, 1, 0, 0, 0, 0, 0, 0};
        for (int degrees = -180; degrees <= 180; degrees += 5) {
            for (int command : {150, 29}) {
                SCOPED_TRACE(testing::Message() << "full dynamics " << full << ", " << degrees << " degrees, command "
                                                << command);
                ApplyMode(mode);
                StartHover(30.5);
                plyrmcon_SetAttitude(m_, o_->orientation.pitch,
                                     static_cast<Angle>(static_cast<int64_t>(degrees) * 11930464));
                for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
                SpeechResetSlots();
                InputRecord r{};
                r.command[r.count++] = static_cast<uint8_t>(command);
                DispatchCommands(r);
                const bool back = std::abs(degrees) > 90;
                EXPECT_EQ(m_->autopilotOn, back ? 0 : 1);
                EXPECT_EQ(SpeechQueueHolds(kAutopilotLetGoRemark, 8), back ? 1 : 0) << "the co-pilot's words";
                m_->autopilotOn = 0;
            }
        }
    }
    for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
    SpeechResetSlots();
    NumberChannels = channels;
    SpeechOn = speech;
}
