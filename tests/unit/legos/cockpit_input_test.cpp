// The cockpit's per-frame values (needles, readouts, bars, caution lights,
// the weapon cue, the RWR scope's contacts) and its input (the pointer on
// the MFD pages, fire zones, the cockpit modes), on the demo cockpit with a
// player helicopter whose components the test owns.
#include <gtest/gtest.h>

#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "input/keyboard.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/gobjdtct.h"
#include "render/rndrcpit.h"
#include "render/rndrmfd.h"
#include "render/rndrtsd.h"
#include "tests/support/mfdfixture.h"

namespace {

constexpr Angle kDegree = 11930464u;

class CockpitInputTest : public MfdTest {
protected:
    void SetUp() override {
        MfdTest::SetUp();
        // The game's detection slot, so that the target-list operations and
        // the cockpit see one component.
        aPlayerDetection = PlayerDetection{};
        aPlayerDetection.link.owner = &ObjectList[0];
        slot_.detection = &aPlayerDetection;
        for (WorldObject*& r : TargetList) r = nullptr;
        KeyShiftHeld = 0;
        TadsSelector = 0;
        c_.CockpitVariant = 1;
        c_.mfds[0].page = kMfdTsd;
        c_.mfds[1].page = kMfdSys;
        c_.tsd.contactCount = 0;
        for (WorldObject& u : units_) u.kind = KIND_MGOB;
    }
    void TearDown() override {
        aPlayerDetection = PlayerDetection{};
        for (WorldObject*& r : TargetList) r = nullptr;
        KeyShiftHeld = 0;
        TadsZoomLevel = TadsSelector = 0;
        Gmst = MissionGmst{};
        GameTime = 0;
        MfdTest::TearDown();
    }
    // The pointer at MFD 0's point (x, y) with the events of one frame.
    void Click(int32_t x, int32_t y, int32_t events, int mfd = 0) {
        CockpitPointerInput(&c_, c_.mfds[mfd].x + x, c_.mfds[mfd].y + y, events);
    }
    // A TSD contact of object `o` at MFD point (x, y).
    void Contact(WorldObject* o, int32_t x, int32_t y) {
        TsdContact& k = c_.tsd.contacts[c_.tsd.contactCount++];
        k = TsdContact{};
        k.x = x;
        k.y = y;
        k.object = o;
    }
    // Right press at `from`, held to `to`, then a frame without buttons.
    void Drag(CockpitXY from, CockpitXY to) {
        Click(from.x, from.y, 4);
        Click(to.x, to.y, 8);
        Click(to.x, to.y, 0);
    }
    PlayerDetection& d_ = aPlayerDetection;
    WorldObject units_[20]{};
};

// ---------------------------------------------------------------- the per-frame values

struct DialCase {
    int dial;
    int32_t fullScale;
    int32_t value;  // feet, knots, 16.16 speed, degrees or seconds by dial
    int32_t step;
};

TEST_F(CockpitInputTest, DialStepsFollowTheirValues) {
    CockpitRender.needleSteps = 64;
    const DialCase cases[] = {
        {0, 1000, 500, 32},          // half a turn
        {0, 1000, 1500, 32},         // a turn and a half
        {0, 1000, -20, 0},           // below sea level stays at 0
        {1, 64, 10 << 16, 10},       // climbing
        {1, 64, -(5 << 16), 59},     // sinking points back from the top
        {1, 64, -(40 << 16), 48},    // stops a quarter turn down
        {1, 64, 40 << 16, 16},       // and a quarter turn up
        {2, 640, 125, 13},           // 12.5 steps round up
        {2, 640, -3, 0},             // flying backwards
        {4, 360, 90, 16},            // heading east
        {5, 60, 125, 5},             // 125 s: 5 s past the minute
        {6, 400, 100, 16},           // low: linear
        {6, 400, 200, 32},
        {6, 400, 350, 35},           // 200..500: 50 ft a step
        {6, 400, 500, 38},
        {6, 400, 1000, 43},          // 500..1500: 100 ft a step
        {6, 400, 1500, 48},
        {6, 400, 4000, 48},          // stays from 1500 up
        {6, 400, 0, 0},
        {0, 0, 500, 0},              // a dial without a scale never moves
    };
    for (const DialCase& k : cases) {
        c_.dials[k.dial].fullScale = k.fullScale;
        movement_.baroAltitude = k.value;
        movement_.velocity.z = k.value;
        movement_.indicatedAirspeed = k.value;
        movement_.radarAltitude = k.value;
        ObjectList[0].orientation.heading = static_cast<Angle>(k.value) * kDegree;
        GameTime = k.value << 16;
        UpdateDialGauge(&c_, k.dial, &ObjectList[0], &movement_);
        EXPECT_EQ(c_.dials[k.dial].step, k.step) << "dial " << k.dial << " value " << k.value;
    }
    CockpitRender.needleSteps = 0;
    UpdateDialGauge(&c_, 2, &ObjectList[0], &movement_);
    EXPECT_EQ(c_.dials[2].step, 0);
}

TEST_F(CockpitInputTest, ReadoutsAndBarsShowTheFlightValues) {
    movement_.baroAltitude = 4321;
    movement_.indicatedAirspeed = 117;
    movement_.engineTorque[0] = 103;
    movement_.engineTorque[1] = 99;
    movement_.engineTemp[0] = 250;
    movement_.engineSpeed[1] = 100;
    weapons_.chaffCount = 12;
    weapons_.flareCount = 7;
    const int32_t expected[kCockpitTexts] = {4, 117, 12, 7, 3, 99, 150, 0, 0, 0, 100};
    for (int i = 0; i < kCockpitTexts; ++i) {
        UpdateTextReadout(&c_, i, &movement_);
        EXPECT_EQ(c_.texts[i].value, expected[i]) << "readout " << i;
    }
    const int32_t bars[kCockpitBars] = {103, 99, 250, 0, 0, 100};
    for (int i = 0; i < kCockpitBars; ++i) {
        UpdateBarGauge(&c_, i, &movement_);
        EXPECT_EQ(c_.bars[i].value, bars[i]) << "bar " << i;
    }
}

TEST_F(CockpitInputTest, CautionLightsFollowTheSystemsAndSwitches) {
    auto lit = [&] {
        Cockpit_Update(&c_, &ObjectList[0], &movement_, &d_);
        std::vector<int> on;
        for (int i = 0; i < kCockpitLights; ++i)
            if (c_.lights[i].state) on.push_back(i);
        return on;
    };
    EXPECT_EQ(lit(), std::vector<int>{});
    damage_.systems[4].damage = 10;  // any damage
    EXPECT_EQ(lit(), std::vector<int>{0});
    damage_.systems[4].damage = 0;
    damage_.systems[1].damage = 100;  // engine 1 destroyed: shown from the next frame's SYS states
    lit();
    EXPECT_EQ(lit(), (std::vector<int>{0, 9}));
    damage_.systems[1].damage = 0;
    damage_.systems[2].damage = 99;
    lit();
    EXPECT_EQ(lit(), (std::vector<int>{0, 11}));
    damage_.systems[2].damage = 0;
    lit();
    movement_.autopilotOn = 1;
    movement_.hoverHold = 1;
    Gmst.engineRunning = 1;
    weapons_.radarJammerOn = 1;
    c_.missileWarning[0] = c_.missileWarning[1] = 1;
    EXPECT_EQ(lit(), (std::vector<int>{1, 2, 3, 4, 6, 7}));
    // The missile warnings last one frame unless guidance sets them again.
    EXPECT_EQ(lit(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(CockpitInputTest, WeaponCueFollowsTheSelectedStationWhileArmed) {
    const struct {
        uint8_t type;
        uint8_t cue;
    } cases[] = {{6, 2}, {7, 2}, {8, 1}, {5, 3}, {0, 3}};  // a gun keeps the cue before it
    Gmst.MasterArm = 1;
    weapons_.currentStation = 1;
    for (const auto& k : cases) {
        weapons_.stations[1].weaponType = k.type;
        UpdateWeaponCue(&c_, &ObjectList[0]);
        EXPECT_EQ(c_.WeaponCueMode, k.cue) << "type " << int(k.type);
    }
    Gmst.MasterArm = 0;
    weapons_.stations[1].weaponType = 6;
    UpdateWeaponCue(&c_, &ObjectList[0]);
    EXPECT_EQ(c_.WeaponCueMode, 0);
}

TEST_F(CockpitInputTest, RwrScopeListsDetectingEnemiesInReach) {
    c_.CockpitVariant = 0;
    StationarySlot slots[4]{};
    GroundDetection sensors[4]{};
    for (int i = 0; i < 4; ++i) {
        units_[i].kind = KIND_SGOB;
        units_[i].side = 2;
        units_[i].kindSlot = &slots[i].head;
        slots[i].detection = &sensors[i];
        slots[i].object = &units_[i];
        sensors[i].state = 2;
    }
    units_[1].side = 0;     // friendly
    sensors[2].state = 0;   // not looking
    const Angle right = 90 * kDegree;
    d_.rwr[0] = RwrEmitter{1, 1, 1280000, 0, {}, &units_[0], 0};
    d_.rwr[1] = RwrEmitter{6, 1, 80000, 0, {}, &units_[1], 0};
    d_.rwr[2] = RwrEmitter{6, 1, 80000, 0, {}, &units_[2], 0};
    d_.rwr[3] = RwrEmitter{8, 1, 1280001, 0, {}, &units_[3], 0};  // out of reach
    d_.rwr[4] = RwrEmitter{-1, 1, 80000, 0, {}, &units_[3], 0};   // no number
    d_.rwr[5] = RwrEmitter{9, 1, 640000, right, {}, &units_[3], 0};
    d_.rwr[6] = RwrEmitter{};
    d_.rwr[7] = RwrEmitter{4, 1, 80000, 0, {}, &units_[0], 0};  // after the end
    BuildRWRContacts(&c_, &ObjectList[0]);
    ASSERT_EQ(c_.rwrCount, 2);
    EXPECT_EQ(c_.rwrContacts[0].object, &units_[0]);
    EXPECT_EQ(c_.rwrContacts[0].number, 1);
    EXPECT_EQ(c_.rwrContacts[0].x, 0);     // ahead at full reach: 16 up
    EXPECT_EQ(c_.rwrContacts[0].y, -16);
    EXPECT_EQ(c_.rwrContacts[0].priority, 0);  // no weapon, no priority
    EXPECT_EQ(c_.rwrContacts[1].x, 7);     // to the right at half reach
    EXPECT_EQ(c_.rwrContacts[1].y, 0);
    d_.rwr[0] = RwrEmitter{};
    BuildRWRContacts(&c_, &ObjectList[0]);
    EXPECT_EQ(c_.rwrCount, 0);
}

// ---------------------------------------------------------------- pointer on the pages

struct ButtonCase {
    uint8_t page;
    int32_t x, y, events;
    int32_t PlayerCockpit::*field;
    int32_t before, after;
};

TEST_F(CockpitInputTest, ButtonsStepRangesAndFilters) {
    const ButtonCase cases[] = {
        {kMfdTsd, 65, 5, 1, &PlayerCockpit::tsdRange, 1, 2},
        {kMfdTsd, 65, 5, 1, &PlayerCockpit::tsdRange, 4, 0},
        {kMfdTsd, 65, 5, 4, &PlayerCockpit::tsdRange, 0, 4},
        {kMfdTsd, 65, 5, 2, &PlayerCockpit::tsdRange, 1, 1},  // held: nothing
        {kMfdTsd, 56, 10, 1, &PlayerCockpit::tsdFilter, 2, 0},
        {kMfdTsd, 56, 10, 4, &PlayerCockpit::tsdFilter, 0, 2},
        {kMfdFcr, 61, 3, 1, &PlayerCockpit::tsdRange, 3, 4},
        {kMfdFcr, 71, 7, 4, &PlayerCockpit::tsdRange, 0, 4},
        {kMfdFcr, 40, 40, 1, &PlayerCockpit::tsdRange, 2, 2},  // off the button
        {kMfdAse, 65, 5, 1, &PlayerCockpit::aseRange, 1, 2},
        {kMfdAse, 65, 5, 1, &PlayerCockpit::aseRange, 4, 1},   // never 0
        {kMfdAse, 65, 5, 4, &PlayerCockpit::aseRange, 1, 4},
        {kMfdAse, 65, 5, 4, &PlayerCockpit::aseRange, 0, 4},
        {kMfdTads, c_.tads[9] + 2, c_.tads[10] + 2, 1, &PlayerCockpit::tadsSensor, 2, 0},
        {kMfdTads, c_.tads[9] + 2, c_.tads[10] + 2, 1, &PlayerCockpit::tadsSensor, 0, 1},
        {kMfdTads, c_.tads[9] + 2, c_.tads[10] + 2, 2, &PlayerCockpit::tadsSensor, 0, 0},
    };
    for (const ButtonCase& k : cases) {
        c_.mfds[0].page = k.page;
        c_.*k.field = k.before;
        Click(k.x, k.y, k.events);
        EXPECT_EQ(c_.*k.field, k.after) << "page " << int(k.page) << " at " << k.x << "," << k.y << " events "
                                        << k.events;
    }
    // The sensor button keeps the TADS command's selector in step.
    c_.tadsSensor = 1;
    Click(c_.tads[9] + 2, c_.tads[10] + 2, 1);
    EXPECT_EQ(TadsSelector, 2);
}

TEST_F(CockpitInputTest, TadsZoomButtonStepsBothWaysAndWraps) {
    c_.mfds[0].page = kMfdTads;
    const int32_t x = c_.tads[6] + 3, y = c_.tads[7] + 2;
    const int32_t steps[][3] = {{0, 1, 1}, {4, 1, 0}, {2, 4, 1}, {0, 4, 4}, {3, 2, 3}};
    for (const auto& s : steps) {
        TadsZoomLevel = s[0];
        Click(x, y, s[1]);
        EXPECT_EQ(TadsZoomLevel, s[2]) << "from " << s[0] << " events " << s[1];
    }
}

TEST_F(CockpitInputTest, AseSwitchesToggleTheJammers) {
    c_.mfds[0].page = kMfdAse;
    Click(50, 10, 1);
    EXPECT_EQ(weapons_.radarJammerOn, 1);
    Click(50, 10, 1);
    EXPECT_EQ(weapons_.radarJammerOn, 0);
    Click(10, 67, 1);
    EXPECT_EQ(weapons_.irJammerOn, 1);
    EXPECT_EQ(weapons_.radarJammerOn, 0);
}

TEST_F(CockpitInputTest, ThePointerWorksTheMfdItIsOver) {
    c_.mfds[0].page = kMfdFcr;
    c_.mfds[1].page = kMfdTsd;
    c_.tsdRange = 1;
    Click(65, 5, 1, 1);  // the right MFD's TSD
    EXPECT_EQ(c_.tsdRange, 2);
    c_.tsdFilter = 1;
    Click(56, 10, 1, 1);
    EXPECT_EQ(c_.tsdFilter, 2);
    CockpitPointerInput(&c_, c_.mfds[0].x + 80, c_.mfds[0].y + 5, 1);  // between the MFDs
    EXPECT_EQ(c_.tsdRange, 2);
    // The hit rectangles follow the MFDs.
    EXPECT_EQ(c_.mfdRects[1][0], c_.mfds[1].x);
    EXPECT_EQ(c_.mfdRects[1][3], c_.mfds[1].y + c_.mfds[1].height);
}

TEST_F(CockpitInputTest, HoldingTheLeftButtonSlewsTheSightWithinItsLimits) {
    c_.mfds[0].page = kMfdTads;
    d_.sightSlaved = 1;
    Click(70, 36, 2);  // right of the centre: azimuth by 34 >> 4 degrees
    EXPECT_EQ(d_.sight.heading, 3 * kDegree);
    EXPECT_EQ(d_.sightGoal.heading, d_.sight.heading);
    EXPECT_EQ(d_.sightSlaved, 0);
    Click(36, 70, 1);  // below: elevation
    EXPECT_EQ(d_.sight.pitch, 3 * kDegree);
    EXPECT_EQ(d_.sightGoal.pitch, d_.sight.pitch);
    d_.sight.heading = 109 * kDegree;
    Click(70, 36, 2);
    EXPECT_EQ(d_.sight.heading, 110 * kDegree);
    d_.sight.heading = static_cast<Angle>(-109 * static_cast<int64_t>(kDegree));
    Click(2, 36, 2);  // left: -(34 >> 4) = -2
    EXPECT_EQ(d_.sight.heading, static_cast<Angle>(-110 * static_cast<int64_t>(kDegree)));
    d_.sight.pitch = 59 * kDegree;
    Click(36, 70, 2);
    EXPECT_EQ(d_.sight.pitch, 60 * kDegree);
    // With the radar as the sensor the sight stays where it is.
    d_.sensorMode = 1;
    const FixAngles kept = d_.sight;
    Click(70, 36, 2);
    EXPECT_EQ(d_.sight.heading, kept.heading);
}

// ---------------------------------------------------------------- targets and fire zones

TEST_F(CockpitInputTest, ClickOnAContactMakesItTheTarget) {
    Contact(&units_[0], 20, 30);
    Contact(&units_[1], 40, 30);
    c_.pfzSelection = 3;
    Click(42, 32, 1);
    EXPECT_EQ(d_.currentTarget, &units_[1]);
    EXPECT_EQ(d_.tadsSelected, &units_[1]);  // kept by the next detection update
    EXPECT_EQ(c_.pfzSelection, -1);
    Click(5, 50, 1);  // nothing there
    EXPECT_EQ(d_.currentTarget, &units_[1]);
    d_.sensorMode = 1;  // with the radar, the radar's selection
    Click(22, 32, 1);
    EXPECT_EQ(d_.currentTarget, &units_[0]);
    EXPECT_EQ(d_.radarSelected, &units_[0]);
    EXPECT_EQ(d_.tadsSelected, &units_[1]);
}

TEST_F(CockpitInputTest, ShiftClickAddsTheContactAndPressesNoButton) {
    Contact(&units_[0], 66, 5);  // under the range button
    c_.tsdRange = 1;
    KeyShiftHeld = 1;
    Click(66, 5, 1);
    EXPECT_EQ(c_.tsdRange, 1);
    EXPECT_EQ(TargetList[0], &units_[0]);
    EXPECT_EQ(c_.pfzSelection, kFireZoneAdHoc);
    // The current target is not added again.
    d_.currentTarget = &units_[1];
    Contact(&units_[1], 30, 30);
    Click(30, 30, 1);
    EXPECT_EQ(TargetList[1], nullptr);
}

TEST_F(CockpitInputTest, RightDragMakesAFireZoneOfTheContactsInside) {
    Contact(&units_[0], 20, 20);
    Contact(&units_[1], 40, 40);  // outside
    Contact(&units_[2], 28, 12);
    Drag({10, 10}, {30, 30});
    EXPECT_EQ(c_.tsd.dragging, 0);
    ASSERT_EQ(c_.fireZoneStates[0], 0);
    EXPECT_EQ(c_.pfzSelection, 0);
    EXPECT_EQ(c_.fireZones[0][0], &units_[0]);
    EXPECT_EQ(c_.fireZones[0][1], &units_[2]);
    EXPECT_EQ(c_.fireZones[0][2], nullptr);
    EXPECT_EQ(TargetList[0], &units_[0]);
    EXPECT_EQ(TargetList[1], &units_[2]);
    // The corners lie in the world where the TSD shows them.
    const FixVector corner = TSDToWorld(30, 30);
    EXPECT_EQ(c_.tsd.zones[0].world[2].x, corner.x);
    EXPECT_EQ(c_.tsd.zones[0].world[2].y, corner.y);
    ASSERT_NE(Cockpit_PFZList(0), nullptr);
    EXPECT_EQ(Cockpit_PFZList(0)[1], &units_[2]);
    EXPECT_EQ(Cockpit_PFZList(1), nullptr);
}

TEST_F(CockpitInputTest, FireZoneEdgeCases) {
    // A short drag makes no zone.
    Drag({10, 10}, {14, 14});
    EXPECT_EQ(c_.fireZoneStates[0], 2);
    // Twenty contacts: the first sixteen in contact order.
    for (int i = 0; i < 20; ++i) Contact(&units_[i], 12 + i, 20);
    Drag({10, 10}, {40, 30});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c_.fireZones[0][i], &units_[i]);
    // The drag stays pending while the button is held outside the TSD.
    Click(10, 10, 4);
    Click(20, 20, 8);
    CockpitPointerInput(&c_, 5, 5, 0);
    EXPECT_EQ(c_.tsd.dragging, 1);
    Click(20, 20, 0);
    EXPECT_EQ(c_.fireZoneStates[1], 0);
    // With every zone in use nothing more is made.
    for (int32_t& s : c_.fireZoneStates) s = 0;
    c_.pfzSelection = 4;
    Drag({10, 10}, {40, 30});
    EXPECT_EQ(c_.pfzSelection, 4);
}

TEST_F(CockpitInputTest, ZoneLabelsSelectAndBothButtonsDelete) {
    Contact(&units_[0], 20, 20);
    Drag({10, 10}, {30, 30});
    Contact(&units_[1], 50, 40);
    Drag({45, 35}, {60, 50});
    ASSERT_EQ(c_.pfzSelection, 1);
    c_.tsd.zones[0].label = {10, 10};
    Click(15, 13, 1);
    EXPECT_EQ(c_.pfzSelection, 0);
    EXPECT_EQ(TargetList[0], &units_[0]);
    Click(15, 13, 16);
    EXPECT_EQ(c_.fireZoneStates[0], 2);
    EXPECT_EQ(c_.pfzSelection, -1);
}

TEST_F(CockpitInputTest, FireZoneCommandsStepOverTheZonesInUse) {
    for (int32_t& s : c_.fireZoneStates) s = 2;
    c_.fireZones[9][0] = &units_[9];
    c_.fireZoneStates[9] = 0;
    c_.pfzSelection = -1;
    Cockpit_PFZNext(&c_);  // zones 0..8 only
    EXPECT_EQ(c_.pfzSelection, -1);
    Cockpit_PFZPrev(&c_);  // 9 first
    EXPECT_EQ(c_.pfzSelection, 9);
    EXPECT_EQ(TargetList[0], &units_[9]);
    c_.fireZoneStates[2] = 0;
    Cockpit_PFZNext(&c_);  // 9 -> 0, 1, 2
    EXPECT_EQ(c_.pfzSelection, 2);
    Cockpit_PFZNext(&c_);
    EXPECT_EQ(c_.pfzSelection, 9);
    Cockpit_PFZPrev(&c_);
    EXPECT_EQ(c_.pfzSelection, 2);
}

// ---------------------------------------------------------------- cockpit modes

TEST_F(CockpitInputTest, CockpitModesSetPagesSensorsAndWeapons) {
    struct ModeCase {
        int32_t mode;
        int32_t variant;
        int32_t fcr;   // the fire-control radar fitted
        uint8_t page0, page1;
        int32_t filter;
        uint8_t radarMode, sensor, symbology, launch;
        int16_t station;
    };
    const ModeCase cases[] = {
        {0, 1, 1, kMfdAse, kMfdTsd, 1, 0, 0, kSymbologyCruise, 1, 0},
        {1, 1, 1, kMfdWeapons, kMfdTsd, 2, 0, 1, kSymbologyBobup, 1, 2},
        {2, 1, 1, kMfdTads, kMfdTsd, 2, 0, 0, kSymbologyTrans, 0, 2},
        {3, 1, 1, kMfdFcr, kMfdTsd, 2, 1, 1, kSymbologyCruise, 0, 3},
        {0, 0, 1, kMfdWeapons, kMfdSys, 1, 0, 0, kSymbologyCruise, 1, 0},
        {3, 0, 1, kMfdWeapons, kMfdSys, 1, 1, 0, kSymbologyCruise, 0, 3},
        // Two displays without the radar: the sight stays the sensor.
        {1, 1, 0, kMfdWeapons, kMfdTsd, 2, 0, 0, kSymbologyBobup, 1, 2},
        {3, 1, 0, kMfdFcr, kMfdTsd, 2, 1, 0, kSymbologyCruise, 0, 3},
    };
    // Station 1 holds rockets, station 2 missiles, station 3 air-to-air missiles.
    weapons_.stations[1] = WeaponStation{5, 4, 4, {}};
    weapons_.stations[2] = WeaponStation{6, 2, 2, {}};
    weapons_.stations[3] = WeaponStation{8, 2, 2, {}};
    ObjectList[0].position = FixVector{5000, 6000, 700};
    for (const ModeCase& k : cases) {
        c_.CockpitVariant = k.variant;
        d_.fcrFitted = k.fcr;
        d_.sensorMode = 0;
        c_.mfds[1].page = kMfdSys;
        weapons_.currentStation = 0;
        Cockpit_ModeSet(&c_, k.mode);
        const std::string what =
            "mode " + std::to_string(k.mode) + " variant " + std::to_string(k.variant) + " radar " + std::to_string(k.fcr);
        EXPECT_EQ(c_.cockpitMode, k.mode) << what;
        EXPECT_EQ(c_.mfds[0].page, k.page0) << what;
        EXPECT_EQ(c_.mfds[1].page, k.page1) << what;
        EXPECT_EQ(c_.tsdFilter, k.filter) << what;
        EXPECT_EQ(d_.radarMode, k.radarMode) << what;
        EXPECT_EQ(d_.sensorMode, k.sensor) << what;
        EXPECT_EQ(c_.SymbologyMode, k.symbology) << what;
        EXPECT_EQ(weapons_.launchMode, k.launch) << what;
        EXPECT_EQ(weapons_.currentStation, k.station) << what;
    }
    EXPECT_EQ(c_.bobupPosition.x, 5000);
}

TEST_F(CockpitInputTest, ModeCommandsGoThroughTheModeSetAndSelectorsCycle) {
    c_.CockpitVariant = 1;
    c_.cockpitMode = 3;
    InputRecord r{};
    r.count = 1;
    r.command[0] = 64;  // next mode: 3 wraps to 0
    DispatchCommands(r);
    EXPECT_EQ(c_.cockpitMode, 0);
    EXPECT_EQ(c_.mfds[0].page, kMfdAse);
    const struct {
        int command;
        int32_t PlayerCockpit::*field;
        int32_t before, after;
    } cycles[] = {
        {54, &PlayerCockpit::automaticAse, 1, 0},
        {73, &PlayerCockpit::tsdFilter, 2, 0},
        {73, &PlayerCockpit::tsdFilter, 0, 1},
        {74, &PlayerCockpit::tsdRange, 4, 0},
        {74, &PlayerCockpit::tadsCounter, 3, 0},
        {75, &PlayerCockpit::aseRange, 4, 0},
        {75, &PlayerCockpit::aseRange, 0, 1},
    };
    for (const auto& k : cycles) {
        c_.*k.field = k.before;
        r.command[0] = static_cast<uint8_t>(k.command);
        DispatchCommands(r);
        EXPECT_EQ(c_.*k.field, k.after) << "command " << k.command;
    }
    for (int i = 0; i < 3; ++i) movement_.waypoints[i] = FixVector{1000 * i, 0, 0};
    PlayerNav = PlayerNavigation{2, 2};
    r.command[0] = 79;  // past the last waypoint to the first
    DispatchCommands(r);
    EXPECT_EQ(PlayerNav.current, 0);
    EXPECT_EQ(c_.currentWaypoint, 0);
    r.command[0] = 80;
    DispatchCommands(r);
    EXPECT_EQ(PlayerNav.current, 2);
}

TEST_F(CockpitInputTest, AFailedMfdStaysBlack) {
    damage_.mfdFailed[0] = 1;
    Show(kMfdSys);
    EXPECT_EQ(Ink(0, 0, 71, 71), 0);
    damage_.mfdFailed[0] = 0;
    Show(kMfdSys);
    EXPECT_GT(Ink(0, 0, 71, 71), 0);
}

}  // namespace
