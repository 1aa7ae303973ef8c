// The player's flight model on the demo mission: the player built from the
// demo tree's CAMP001, flown sub-step by sub-step with the raw controls a
// pilot would move, as the frame loop runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "god/frameloop.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/aerotable.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/player.h"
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
        // The player's cockpit loads its fonts and art as the mission's objects are made.
        std::snprintf(PathFont, sizeof PathFont, "..\\data\\fonts");
        std::snprintf(PathFlyart, sizeof PathFlyart, "..\\data\\art");
        SetupMission("CAMP001");
        StartTerrain();
        InitUpdateList();
        LoadMissionObjects();
        UpdateObjectManager();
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

TEST_F(FlightTest, StickForwardPitchesDownAndSpeedsUpStickBackSlows) {
    SpinUp();
    Hover(50);
    Fly(2);
    stick_ = kOne;
    collective_ = kOne * 6 / 10;
    const double before = Speed();
    Fly(3);
    EXPECT_GT(Deg(o_->orientation.pitch), 3.0);  // nose down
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

TEST_F(FlightTest, PedalsTurnAndCentredControlsDamp) {
    SpinUp();
    Hover(30);
    const Angle heading = o_->orientation.heading;
    pedal_ = kOne;
    Fly(2);
    const double turned = std::fabs(Deg(o_->orientation.heading - heading));
    EXPECT_GT(turned, 10.0);
    pedal_ = 0;
    Fly(4);
    EXPECT_LT(std::fabs(m_->bodyRate[2]), 0.05f);
    EXPECT_LT(std::fabs(m_->bodyRate[0]), 0.05f);
    EXPECT_LT(std::fabs(m_->bodyRate[1]), 0.05f);
}

TEST_F(FlightTest, GentleDescentLandsWithAGoodGrade) {
    SpinUp();
    Hover(20);
    Fly(3);
    collective_ = kOne * 45 / 100;
    for (int i = 0; i < 60 * 20 && m_->groundState == 0; ++i) Frame();
    Fly(1);
    EXPECT_EQ(m_->groundState, 1) << "energy " << m_->lastTouchdownEnergy;
    EXPECT_EQ(m_->softTouchdown, 1);
}

TEST_F(FlightTest, HardDescentIsACrash) {
    SpinUp();
    Hover(60);
    Fly(2);
    collective_ = 0;
    for (int i = 0; i < 60 * 20 && m_->groundState == 0; ++i) Frame();
    Fly(1);
    EXPECT_EQ(m_->groundState, 3) << "energy " << m_->lastTouchdownEnergy;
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
    } const cases[] = {
        {-12, 10, 10, 0, 0, 1, 1},   // a good attitude at the edges, E = 100
        {7, -10, 10, 1, 0, 3, 1},    // E = 101 crashes
        {-13, 0, 10, 0, 0, 1, 0},    // nose high: category 4, E - 50
        {25, 0, 0, 0, 0, 3, 0},      // nose far down
        {0, 40, 0, 0, 0, 3, 0},      // rolled beyond 30 degrees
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
        for (int i = 0; i < 3; ++i) m_->bodyVelocity[i] = m_->bodyRate[i] = 0.0f;
        o_->orientation = FixAngles{0, static_cast<Angle>(c.pitchDeg) * 11930464u, static_cast<Angle>(c.rollDeg) * 11930464u};
        m_->velocity = FixVector{0, c.forward << 16, -(c.sink << 16)};
        m_->weightFactor = 1.0f;
        plyrmcon_GroundStep(m_, 1);
        EXPECT_EQ(m_->groundState, c.state) << c.pitchDeg << " " << c.rollDeg << " E " << m_->lastTouchdownEnergy;
        EXPECT_EQ(m_->softTouchdown, c.soft) << c.pitchDeg << " " << c.rollDeg;
    }
    Settings.Landings = landings;
}

TEST_F(FlightTest, TouchdownOnClassZeroIsACrash) {
    m_->groundState = 0;
    m_->weightFactor = 1.0f;
    plyrmcon_GroundStep(m_, 0);
    EXPECT_EQ(m_->groundState, 3);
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
        EXPECT_FATAL(plyrmcon_Init(), 50, c.why);
    }
    std::remove("ZU64AERO.DAT");
    EXPECT_FATAL(plyrmcon_Init(), 50, "ZU64AERO\\.DAT");
}

}  // namespace
