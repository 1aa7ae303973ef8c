// Reading the game port: detection of the axes that answer, the counts
// turned into stick, throttle and rudder values with the calibration, the
// buttons and the hat.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/host.h"
#include "host/input.h"
#include "input/joystick.h"
#include "sound/sound.h"

namespace {

// The axis value the host turns into the given count.
int32_t ValueForCount(uint32_t count) {
    for (int32_t v = -32768; v <= 32767; ++v)
        if (host::input::AxisCount(v) == count) return v;
    ADD_FAILURE() << "no axis value gives count " << count;
    return 0;
}

class JoystickRead : public ::testing::Test {
protected:
    void SetUp() override {
        host::input::Reset();
        savedSfx_ = SFXOn;
        SFXOn = 0;
        JoyNoWindows = 1;
        JoyConfig = JoystickConfig{};
        JoyConfig.kind = 1;
        JoyConfig.readCount = 2000;
        JoyConfig.throttleAxis = 1;
        JoyConfig.rudderAxis = 1;
        // This port's counts: 20..320 around 170.
        for (auto& a : JoyConfig.axis) {
            a[0] = 320;
            a[1] = 20;
            a[2] = 170;
        }
        for (int i = 0; i < 14; ++i) JoyConfig.ButtonCodes[i] = 100 + i;
        for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, ValueForCount(170));
    }
    void TearDown() override {
        JoyAxesAnswering = 15;
        SFXOn = savedSfx_;
        JoyConfig = JoystickConfig{};
        JoyNoWindows = 1;
        host::input::Reset();
        // A lever that came in during the test waits for the collective:
        // the wait ends with it, or the next test's lever would wait too.
        JoystickPlayedLever none(0);
    }
    int32_t savedSfx_ = 0;
};

TEST_F(JoystickRead, CountsBecomeStickValues) {
    struct Case {
        const char* what;
        uint32_t x, y, rudder, throttle;
        int32_t deadZone, shift;
        int32_t wantX, wantY, wantRudder, wantThrottle;
    } cases[] = {
        {"centred, the lever at its calibrated end", 170, 170, 170, 20, 0, 0, 0, 0, 0, 0},
        {"245 is half right, y is negated", 245, 245, 170, 95, 0, 0, 64, -64, 0, 64},
        {"95 is half left", 95, 95, 95, 170, 0, 0, -64, 64, -64, 128},
        {"full travel clamps", 320, 30, 320, 320, 0, 0, 127, 119, 127, 255},
        {"the dead zone swallows small moves", 174, 166, 175, 25, 5, 0, 0, 0, 0, 0},
        {"outside the dead zone it moves by its width", 245, 170, 170, 125, 5, 0, 61, 0, 0, 86},
        {"the shift halves", 245, 95, 245, 170, 0, 1, 32, 32, 32, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JoyConfig.deadZone = c.deadZone;
        JoyConfig.sensitivityShift = c.shift;
        host::input::JoystickSetAxis(0, ValueForCount(c.x));
        host::input::JoystickSetAxis(1, ValueForCount(c.y));
        host::input::JoystickSetAxis(2, ValueForCount(c.rudder));
        host::input::JoystickSetAxis(3, ValueForCount(c.throttle));
        JoystickState s{};
        ReadJoystick(&s);
        EXPECT_EQ(s.x, c.wantX);
        EXPECT_EQ(s.y, c.wantY);
        EXPECT_EQ(s.rudder, c.wantRudder);
        EXPECT_EQ(s.throttle, c.wantThrottle);
    }
}

TEST_F(JoystickRead, AReadCountOutsideTheLoopLeavesTheState) {
    for (int32_t n : {0, 3841, -1}) {
        JoyConfig.readCount = n;
        JoystickState s{1, 2, 3, 4, 5};
        ReadJoystick(&s);
        EXPECT_EQ(s.x, 1);
        EXPECT_EQ(s.buttons, 5);
    }
}

TEST_F(JoystickRead, ButtonsAndTheHat) {
    host::input::JoystickSetButton(0, true);
    host::input::JoystickSetButton(2, true);
    JoystickState s{};
    JoyConfig.kind = 1;
    ReadJoystick(&s);
    EXPECT_EQ(s.buttons, 1) << "one button at a time: the lowest";
    JoyConfig.kind = 2;
    ReadJoystick(&s);
    EXPECT_EQ(s.buttons, 5) << "other kinds report the raw bits";
    host::input::JoystickSetButton(0, false);
    host::input::JoystickSetButton(2, false);
    // Kind 4: the fourth axis is a hat; h = count x 65536 / the axis maximum.
    JoyConfig.kind = 4;
    JoyConfig.axis[3][0] = 300;
    struct { uint32_t count; int32_t code; } hats[] = {
        {30, 106}, {100, 109}, {137, 107}, {200, 108}, {290, 0},
    };
    for (const auto& h : hats) {
        host::input::JoystickSetAxis(3, ValueForCount(h.count));
        ReadJoystick(&s);
        EXPECT_EQ(s.buttons, h.code) << "count " << h.count;
    }
    host::input::JoystickSetButton(1, true);
    host::input::JoystickSetAxis(3, ValueForCount(30));
    ReadJoystick(&s);
    EXPECT_EQ(s.buttons, 2) << "a pressed button wins over the hat";
}

// The calibration reads the port without the sound's stretch: the flight
// reads the same counts whether the effects are on or off, so a centred
// stick stays centred.
TEST_F(JoystickRead, TheSoundLeavesTheCountsAsTheyAre) {
    for (int32_t sfx : {0, 1}) {
        SCOPED_TRACE(sfx);
        SFXOn = sfx;
        for (auto [count, want] : {std::pair<uint32_t, int32_t>{170, 0}, {245, 64}}) {
            for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, ValueForCount(count));
            JoystickState s{};
            ReadJoystick(&s);
            EXPECT_EQ(s.x, want) << count;
            EXPECT_EQ(s.rudder, want) << count;
        }
    }
}

// A one-shot that runs to the end of the read has no axis behind it: it
// reads centred (the throttle keeps its last value), never as a full
// deflection, and JoyAxesAnswering tells the flight which axes answered.
TEST_F(JoystickRead, AnAxisThatDoesNotAnswerReadsCentred) {
    struct {
        const char* what;
        std::vector<int> absent;
        int32_t answering, x, y, rudder, throttle;
    } cases[] = {
        {"all present, pushed", {}, 15, 64, -64, 64, 192},
        {"unplugged", {0, 1, 2, 3}, 0, 0, 0, 0, 7},
        {"no rudder", {2}, 11, 64, -64, 0, 192},
        {"no throttle", {3}, 7, 64, -64, 64, 7},
        {"no rudder nor throttle (a 2-axis stick)", {2, 3}, 3, 64, -64, 0, 7},
        {"stick x gone", {0}, 14, 0, 0, 64, 192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, ValueForCount(245));
        for (int axis : c.absent) host::input::JoystickSetAxis(axis, host::input::kAxisAbsent);
        JoystickState s{0, 0, 7, 0, 0};
        ReadJoystick(&s);
        EXPECT_EQ(JoyAxesAnswering, c.answering);
        EXPECT_EQ(JoystickAnswers(), (c.answering & 3) == 3);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.rudder, c.rudder);
        EXPECT_EQ(s.throttle, c.throttle);
    }
}

// The device's own hat and the buttons past the port's four give the codes
// of the kind's logical buttons: the hat forward, back, left and right are
// 6, 7, 8 and 9, the stick with a hat's buttons 5 to 10 are the entries 4,
// 5, 10, 11, 12 and 13. A button on the port's wires wins.
TEST_F(JoystickRead, TheHatAndTheButtonsPastFour) {
    using namespace host::input;
    struct {
        const char* what;
        uint8_t kind;
        int32_t hat;
        int button;   // -1 none
        int32_t want;
    } cases[] = {
        {"hat forward, four-button stick", 2, kHatUp, -1, 106},
        {"hat back, stick with hat", 3, kHatDown, -1, 107},
        {"hat left, second port", 4, kHatLeft, -1, 108},
        {"hat right", 3, kHatRight, -1, 109},
        {"a diagonal is its forward", 3, kHatUp | kHatRight, -1, 106},
        {"hat centred, second port: the centred fourth axis is no hat", 4, 0, -1, 0},
        {"the two-button stick has no hat", 1, kHatUp, -1, 0},
        {"button 5 of the stick with a hat", 3, 0, 4, 104},
        {"button 6", 3, 0, 5, 105},
        {"button 7", 3, 0, 6, 110},
        {"button 10", 3, 0, 9, 113},
        {"button 11 is none of its buttons", 3, 0, 10, 0},
        {"the four-button stick has no button 5", 2, 0, 4, 0},
        {"a port button wins over the hat", 3, kHatUp, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JoyConfig.kind = c.kind;
        JoyConfig.axis[3][0] = 300;
        JoystickSetAxis(3, ValueForCount(170));   // a throttle lever in the middle
        JoystickSetHat(c.hat);
        for (int b = 0; b < 16; ++b) JoystickSetButton(b, b == c.button);
        JoystickState s{};
        ReadJoystick(&s);
        EXPECT_EQ(s.buttons, c.want);
    }
}

// A calibration made on this port: 20..320 around 170, read count 336.
JoystickConfig PortCalibration() {
    JoystickConfig c{};
    c.kind = 2;
    c.rudderAxis = -1;
    c.throttleAxis = 1;
    c.readCount = 336;
    c.deadZone = 5;
    for (auto& a : c.axis) {
        a[0] = 320;
        a[1] = 20;
        a[2] = 170;
    }
    return c;
}

TEST(JoystickStart, OneLineSaysTheDeviceAndItsCalibration) {
    const std::string notCalibrated =
        " but not calibrated: it does nothing until CALIBRATE is done on the options screen's JOYSTICK page";
    JoystickConfig factory = PortCalibration();   // the input file's axes: 255/0/127
    for (auto& a : factory.axis) {
        a[0] = 255;
        a[1] = 0;
        a[2] = 127;
    }
    JoystickConfig unplugged = PortCalibration();   // the extremes step read a stick that was not there
    unplugged.axis[0][0] = 4095;
    unplugged.readCount = 4299;
    JoystickConfig tooLong = PortCalibration();
    tooLong.readCount = 3841;
    JoystickConfig tooShort = PortCalibration();   // a full deflection would not end inside the read
    tooShort.readCount = 320;
    JoystickConfig offRest = PortCalibration();   // centred 27 % of the half travel off the middle
    offRest.axis[0][2] = 210;
    // A sensitivity shift the reads cannot use: eight or more leaves every
    // value at 0 (the lever would pin the collective at nothing).
    JoystickConfig shiftedOut = PortCalibration(), shiftedBack = PortCalibration(), shiftedMost = PortCalibration();
    shiftedOut.sensitivityShift = 8;
    shiftedBack.sensitivityShift = -1;
    shiftedMost.sensitivityShift = 7;
    struct Case {
        const char* what;
        std::string device;
        JoystickConfig c;
        std::string want;
    } cases[] = {
        {"no device", "", PortCalibration(), ""},
        {"no kind", "Flight Stick", JoystickConfig{},
         "joystick: Flight Stick is on the game port, not calibrated: it does nothing until its kind is chosen "
         "and CALIBRATE done on the options screen's JOYSTICK page"},
        {"calibrated here", "Flight Stick", PortCalibration(),
         "joystick: Flight Stick is on the game port, calibrated as FOUR-BUTTON STICK (rudder off, throttle on)"},
        {"the factory axes", "Flight Stick", factory,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"an unplugged extreme", "Flight Stick", unplugged,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"a read count the port cannot read", "Flight Stick", tooLong,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"a read count short of the travel", "Flight Stick", tooShort,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"centred off its rest", "Flight Stick", offRest,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"a sensitivity shift of 8", "Flight Stick", shiftedOut,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"a sensitivity shift of -1", "Flight Stick", shiftedBack,
         "joystick: Flight Stick is on the game port, set up as FOUR-BUTTON STICK" + notCalibrated},
        {"a sensitivity shift of 7", "Flight Stick", shiftedMost,
         "joystick: Flight Stick is on the game port, calibrated as FOUR-BUTTON STICK (rudder off, throttle on)"},
    };
    for (const Case& k : cases) EXPECT_EQ(JoystickStartNote(k.device, k.c), k.want) << k.what;
}

// A calibration the port's counts cannot fly by holds nothing: the axes
// answer nothing (the keys keep every control) and the buttons still work.
TEST_F(JoystickRead, ACalibrationThePortCannotUseLeavesTheAxesToTheKeys) {
    struct Case {
        const char* what;
        int32_t readCount, xMax, xMin, xCentre;
        int32_t answering;
    } cases[] = {
        {"this port's", 336, 320, 20, 170, 15},
        {"the input file's factory axes", 336, 255, 0, 127, 0},
        {"an extreme read with the stick unplugged", 4299, 4095, 20, 170, 0},
        {"the largest maximum over 3657", 3885, 3700, 20, 170, 0},
        {"a read count short of the travel", 300, 320, 20, 170, 0},
        {"centred off its rest", 336, 320, 20, 210, 0},
    };
    host::input::JoystickSetButton(1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JoyConfig.readCount = c.readCount;
        JoyConfig.axis[0][0] = c.xMax;
        JoyConfig.axis[0][1] = c.xMin;
        JoyConfig.axis[0][2] = c.xCentre;
        host::input::JoystickSetAxis(0, ValueForCount(245));
        JoyAxesAnswering = 15;
        JoystickState s{};
        ReadJoystick(&s);
        EXPECT_EQ(JoyAxesAnswering, c.answering);
        EXPECT_EQ(JoystickAnswers(), c.answering != 0);
        // A read count the port cannot read with reads nothing at all.
        EXPECT_EQ(s.buttons, c.readCount <= 3840 ? 2 : 0) << "the buttons need no calibration";
        if (!c.answering) {
            EXPECT_EQ(s.x, 0);
        }
    }
}

// Full lever is full collective: the lever's travel starts at its
// calibrated end, every count of it moves the throttle, and neither end has
// a band that does nothing beyond the dead zone.
TEST_F(JoystickRead, TheLeverSpansTheWholeThrottle) {
    for (int32_t d : {0, 5, 50}) {
        SCOPED_TRACE(d);
        JoyConfig.deadZone = d;
        JoyConfig.throttleInvert = 1;
        int32_t previous = 256, atFull = 0, atNone = 0;
        for (uint32_t count = 20; count <= 320; ++count) {
            const int32_t counts[4] = {170, 170, 170, static_cast<int32_t>(count)};
            const int32_t t = JoystickValues(counts, JoyConfig, true).throttle;
            EXPECT_LE(t, previous) << "count " << count;
            previous = t;
            atFull += t == 255;
            atNone += t == 0;
        }
        // Each end: its count, the dead zone at the calibrated end, and one
        // count of the division's rounding at most.
        EXPECT_LE(atFull, d + 2) << "the lever's calibrated end gives 255, and only the dead zone with it";
        EXPECT_GE(atFull, 1);
        EXPECT_LE(atNone, 2) << "only the other end gives 0";
        EXPECT_GE(atNone, 1);
    }
}

// A game controller's lever exists only in the program: left alone it
// answers nothing (the keys keep the collective) and the flight puts it
// where the collective is; the player's push moves it on from there. Every
// throttle value of every sensitivity is reached so.
TEST_F(JoystickRead, TheProgramsLeverFollowsTheCollectiveUntilItIsPushed) {
    using namespace host::input;
    JoyConfig.throttleInvert = 1;
    JoyConfig.deadZone = 5;
    JoyConfig.readCount = 336;
    JoystickSetProgramLever(true);
    JoystickSetAxis(3, 32767);   // at the back
    for (int32_t shift : {0, 1, 2}) {
        JoyConfig.sensitivityShift = shift;
        for (int32_t want = 0; want <= (255 >> shift); ++want) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << ", throttle " << want);
            JoystickState s{0, 0, 7, 0, 0};
            ReadJoystick(&s);
            EXPECT_EQ(JoyAxesAnswering & 8, 0) << "a lever left alone is not the player's";
            EXPECT_EQ(s.throttle, 7) << "and leaves the throttle as it was";
            JoystickLeverTo(want);
            EXPECT_FALSE(JoystickTakeLeverMoved()) << "placing it is no move of the player's";
            JoystickLeverMoved();
            ReadJoystick(&s);
            EXPECT_NE(JoyAxesAnswering & 8, 0) << "moved, it answers";
            EXPECT_EQ(s.throttle, want);
        }
    }
    // A stick's own lever is the player's wherever it is.
    JoystickSetProgramLever(false);
    JoystickState s{};
    ReadJoystick(&s);
    EXPECT_NE(JoyAxesAnswering & 8, 0);
}

// A stick's own lever that arrives (plugged in, in again) is where the
// hand left it: it waits for the collective. A program lever does not.
TEST_F(JoystickRead, AStickLeverThatArrivesWaitsForTheCollective) {
    using namespace host::input;
    for (bool program : {false, true}) {
        SCOPED_TRACE(program ? "a program lever" : "a stick's lever");
        JoystickSetProgramLever(program);
        JoystickState s{};
        ReadJoystick(&s);
        JoystickLeverPickup(0, 0);   // it has the collective
        ReadJoystick(&s);
        EXPECT_FALSE(JoystickLeverWaits()) << "answering all along";
        JoystickSetAxis(3, kAxisAbsent);
        ReadJoystick(&s);
        EXPECT_FALSE(JoystickLeverWaits()) << "unplugged, there is no lever to wait";
        JoystickSetAxis(3, ValueForCount(20));
        if (program) JoystickLeverMoved();
        ReadJoystick(&s);
        EXPECT_EQ(JoystickLeverWaits(), !program);
        EXPECT_EQ(JoystickLeverPickup(0, 60 << 16), program ? LeverPickup::Has : LeverPickup::Arrived);
        JoystickLeverPickup(0, 0);
    }
}

// Frame by frame: the lever's throttle value and the collective (in the
// lever's steps, here whole ones and tenths), and what the lever does. It
// takes the collective once it meets it: reaching it or crossing it (the
// lever moved, or the keys moved the collective over it); arriving within a
// step of it, it has it at once with nothing to tell.
TEST(JoystickLever, ItTakesTheCollectiveOnlyOnceItMeetsIt) {
    using P = LeverPickup;
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, double>> frames;
        std::vector<P> want;
    } cases[] = {
        {"idle under a hover, pushed up through it", {{0, 64}, {0, 64}, {30, 64}, {70, 64}, {0, 64}},
         {P::Arrived, P::Waits, P::Waits, P::Met, P::Has}},
        {"full over a hover, pulled back to it", {{127, 64}, {100, 64}, {65, 64}, {64, 64}, {127, 64}},
         {P::Arrived, P::Waits, P::Waits, P::Met, P::Has}},
        {"at the collective", {{63, 64}, {0, 64}}, {P::Has, P::Has}},
        {"the keys bring the collective over it", {{40, 64}, {40, 50}, {40, 30}}, {P::Arrived, P::Waits, P::Met}},
        {"the keys bring the collective to a fraction of a step over it", {{40, 64}, {40, 40.3}, {40, 39.9}},
         {P::Arrived, P::Waits, P::Met}},
        {"idle on the ground", {{0, 0}}, {P::Has}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        JoystickLeverLetGo();
        for (size_t i = 0; i < k.frames.size(); ++i) {
            const int32_t collective = static_cast<int32_t>(k.frames[i].second * 65536);
            EXPECT_EQ(JoystickLeverPickup(k.frames[i].first, collective), k.want[i]) << "frame " << i;
        }
    }
    JoystickLeverPickup(0, 0);
}

// A collective key that moves the collective from under a stick's lever
// that has it lets the lever go on the side it stands, however small the
// key's step: it waits as an arriving lever does, until it reaches or
// passes the collective. A lever that already waits, a program lever, or a
// key that leaves the collective at the lever lets nothing go.
TEST(JoystickLever, ACollectiveKeyMakesTheLeverWait) {
    using P = LeverPickup;
    struct Case {
        const char* what;
        int32_t lever;
        double keyed;                                  // the collective the key left, in lever steps
        bool program, letGo;
        std::vector<std::pair<int32_t, double>> then;  // frames after the key
        std::vector<P> want;
    } cases[] = {
        {"a step down from the lever, the lever left alone", 64, 60.8, false, true, {{64, 60.8}, {64, 60.8}},
         {P::Waits, P::Waits}},
        {"a fine step down, a fifth of a lever step", 64, 63.8, false, true, {{64, 63.8}, {64, 63.8}}, {P::Waits, P::Waits}},
        {"a fine step up", 64, 64.2, false, true, {{64, 64.2}, {65, 64.2}}, {P::Waits, P::Met}},
        {"down, then the lever pulled back through it", 100, 50, false, true, {{80, 50}, {49, 50}, {40, 50}},
         {P::Waits, P::Met, P::Has}},
        {"the keys carry the collective back over the lever", 64, 60, false, true, {{64, 62}, {64, 65}},
         {P::Waits, P::Met}},
        {"Ctrl+5 where the lever stands", 64, 64, false, false, {{64, 64}}, {P::Has}},
        {"a program lever", 64, 30, true, false, {{64, 30}}, {P::Has}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host::input::JoystickSetProgramLever(k.program);
        JoystickLeverPickup(0, 0);
        EXPECT_EQ(JoystickLeverKeyed(k.lever, static_cast<int32_t>(k.keyed * 65536)), k.letGo);
        EXPECT_EQ(JoystickLeverWaits(), k.letGo);
        for (size_t i = 0; i < k.then.size(); ++i) {
            const int32_t collective = static_cast<int32_t>(k.then[i].second * 65536);
            EXPECT_EQ(JoystickLeverPickup(k.then[i].first, collective), k.want[i]) << "frame " << i;
        }
    }
    host::input::JoystickSetProgramLever(false);
    JoystickLeverLetGo();
    EXPECT_FALSE(JoystickLeverKeyed(64, 30 << 16)) << "a lever that already waits";
    JoystickLeverPickup(0, 0);
}

// A screen that reads the stick for itself gives the flight nothing: a
// program lever pushed there is back where it was with no move of the
// player's, and a stick's lever waits for the collective.
TEST_F(JoystickRead, WhatAScreenReadsStaysOnTheScreen) {
    using namespace host::input;
    for (bool program : {false, true}) {
        SCOPED_TRACE(program ? "a program lever" : "a stick's lever");
        JoystickSetProgramLever(program);
        JoystickSetAxis(3, 1234);
        JoystickLeverPickup(0, 0);
        {
            const JoystickAwayFromFlight away;
            JoystickSetAxis(3, -32768);
            JoystickLeverMoved();
        }
        EXPECT_EQ(JoystickAxisValue(3), program ? 1234 : -32768);
        EXPECT_FALSE(JoystickTakeLeverMoved());
        EXPECT_EQ(JoystickLeverWaits(), !program);
        JoystickLeverPickup(0, 0);
    }
}

// The calibration asked for with no stick on the port (the options screen
// left with a changed set-up, Alt+J) keeps the set-up: a stick plugged in
// afterwards is used.
TEST_F(JoystickRead, CalibratingWithNoStickKeepsTheSetUp) {
    JoyConfig.kind = 3;
    for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, host::input::kAxisAbsent);
    JoystickCalibrate();
    EXPECT_EQ(JoyConfig.kind, 3);
    EXPECT_EQ(JoyConfig.rudderAxis, 1);
    EXPECT_EQ(JoyConfig.throttleAxis, 1);
    JoystickLeverPickup(0, 0);
}

TEST_F(JoystickRead, WindowsSmoothsLargeSteps) {
    JoyNoWindows = 0;
    host::input::JoystickSetAxis(0, ValueForCount(245));
    JoystickState s{};
    ReadJoystick(&s);
    EXPECT_EQ(s.x, 16) << "a quarter of the way from 0 to 64";
    ReadJoystick(&s);
    EXPECT_EQ(s.x, 16 + (64 - 16) / 4);
}

TEST_F(JoystickRead, DetectionFindsTheAxesThatAnswer) {
    host::input::JoystickSetAxis(2, host::input::kAxisAbsent);
    host::input::JoystickSetAxis(3, host::input::kAxisAbsent);
    JoystickDetect();
    EXPECT_EQ(JoyConfig.kind, 1);
    EXPECT_EQ(JoyConfig.rudderAxis, -1);
    EXPECT_EQ(JoyConfig.throttleAxis, -1);
    host::input::JoystickSetAxis(1, host::input::kAxisAbsent);
    JoystickDetect();
    EXPECT_EQ(JoyConfig.kind, 0) << "no stick";
}

}  // namespace

namespace {

// A calibration of stick x and y (and rudder, throttle) with the given
// travel on each side of centre 170, dead zone d.
JoystickConfig Calibration(int32_t xPlus, int32_t xMinus, int32_t yPlus, int32_t yMinus, int32_t rudderSpan,
                           int32_t throttleSpan, int32_t d) {
    JoystickConfig c{};
    c.deadZone = d;
    c.axis[0][0] = 170 + xPlus, c.axis[0][1] = 170 - xMinus, c.axis[0][2] = 170;
    c.axis[1][0] = 170 + yPlus, c.axis[1][1] = 170 - yMinus, c.axis[1][2] = 170;
    c.axis[2][0] = 170 + rudderSpan / 2, c.axis[2][1] = 170 - rudderSpan / 2, c.axis[2][2] = 170;
    c.axis[3][0] = 20 + throttleSpan, c.axis[3][1] = 20;
    return c;
}

TEST(JoystickCalibration, AGoodCalibrationReachesBeyondTheDeadZone) {
    struct Case {
        const char* what;
        JoystickConfig c;
        int32_t throttleFlag, rudderFlag;
        bool good;
    } cases[] = {
        {"full travel", Calibration(150, 150, 150, 150, 300, 300, 5), 1, 1, true},
        {"dead zone 50, stick moved 36", Calibration(36, 36, 36, 36, 300, 300, 50), 1, 1, false},
        // CALIBRATE sets 0 to 50: one outside flies a stick at rest or deadens it.
        {"dead zone 0", Calibration(150, 150, 150, 150, 300, 300, 0), 1, 1, true},
        {"dead zone 50", Calibration(150, 150, 150, 150, 300, 300, 50), 1, 1, true},
        {"dead zone 51", Calibration(150, 150, 150, 150, 300, 300, 51), 1, 1, false},
        {"dead zone -1", Calibration(150, 150, 150, 150, 300, 300, -1), 1, 1, false},
        {"dead zone -251", Calibration(150, 150, 150, 150, 300, 300, -251), 1, 1, false},
        {"exactly the dead zone is not beyond it", Calibration(10, 150, 150, 150, 300, 300, 10), 1, 1, false},
        {"one side of y short", Calibration(150, 150, 150, 4, 300, 300, 5), 1, 1, false},
        {"throttle span not over twice the dead zone", Calibration(150, 150, 150, 150, 300, 10, 5), 1, 1, false},
        {"an unused throttle is not checked", Calibration(150, 150, 150, 150, 300, 0, 5), -1, 1, true},
        {"rudder span not over twice the dead zone", Calibration(150, 150, 150, 150, 10, 300, 5), 1, 1, false},
        {"an unused rudder is not checked", Calibration(150, 150, 150, 150, 0, 300, 5), 1, -1, true},
        // Readings that mean no stick: a one-shot that ran the whole read.
        {"x maximum read unplugged", Calibration(3925, 150, 150, 150, 300, 300, 5), 1, 1, false},
        {"throttle maximum read unplugged", Calibration(150, 150, 150, 150, 300, 4075, 5), 1, 1, false},
        {"a throttle never read", Calibration(150, 150, 150, 150, 300, -4075, 5), 1, 1, false},
        // The read count it gives: the largest maximum and a twentieth.
        {"largest maximum 3658 can be read (3840)", Calibration(150, 150, 150, 150, 300, 3638, 5), 1, 1, true},
        {"largest maximum 3659 cannot (3841)", Calibration(150, 150, 150, 150, 300, 3639, 5), 1, 1, false},
        // The centre near the middle of the travel: within a fifth of the half travel.
        {"centre 20 % off the middle", Calibration(100, 150, 150, 150, 300, 300, 5), 1, 1, true},
        {"centre 27 % off the middle", Calibration(86, 150, 150, 150, 300, 300, 5), 1, 1, false},
        {"y centre 27 % off the other way", Calibration(150, 150, 150, 86, 300, 300, 5), 1, 1, false},
    };
    for (Case& k : cases) {
        k.c.throttleAxis = k.throttleFlag;
        k.c.rudderAxis = k.rudderFlag;
        EXPECT_EQ(JoystickCalibrationGood(k.c), k.good) << k.what;
    }
}

// A stick let go springs back to the middle of its travel. Every centre
// the check accepts, however far a resting hand held the stick off while
// the centre was taken, reads nothing there, on the stick and the pedals,
// and full travel still reads full.
TEST(JoystickCalibration, EveryAcceptedCentreReadsNothingWithTheStickLetGo) {
    for (int32_t d : {0, 4, 20}) {
        int32_t accepted = 0;
        for (int32_t centre = 21; centre < 320; ++centre) {
            JoystickConfig c = Calibration(150, 150, 150, 150, 300, 300, d);
            c.throttleAxis = c.rudderAxis = 1;
            c.axis[0][2] = c.axis[1][2] = c.axis[2][2] = centre;
            if (!JoystickCalibrationGood(c)) continue;
            ++accepted;
            SCOPED_TRACE(testing::Message() << "dead zone " << d << ", centre " << centre);
            const int32_t rest[4] = {170, 170, 170, 20};
            const JoystickState v = JoystickValues(rest, c, false);
            EXPECT_EQ(v.x, 0);
            EXPECT_EQ(v.y, 0);
            EXPECT_EQ(v.rudder, 0);
            const int32_t ends[4] = {320, 20, 20, 20};
            const JoystickState e = JoystickValues(ends, c, false);
            EXPECT_EQ(e.x, 127);
            EXPECT_EQ(e.y, -128);
            EXPECT_EQ(e.rudder, -128);
        }
        EXPECT_GE(accepted, 61) << "centres up to a fifth of the half travel off the middle are accepted";
    }
}

TEST(JoystickCalibration, TheReadCountIsTheLargestMaximumInUseAndATwentiethMore) {
    struct Case {
        const char* what;
        int32_t x, y, rudder, throttle, rudderFlag, throttleFlag;
        int32_t want;
    } cases[] = {
        {"stick x", 320, 300, 400, 500, -1, -1, 336},
        {"stick y", 200, 300, 100, 100, 1, 1, 315},
        {"rudder in use", 200, 300, 400, 100, 1, 1, 420},
        {"throttle in use", 200, 300, 100, 1000, 1, 1, 1050},
    };
    for (const Case& k : cases) {
        JoystickConfig c{};
        c.axis[0][0] = k.x;
        c.axis[1][0] = k.y;
        c.axis[2][0] = k.rudder;
        c.axis[3][0] = k.throttle;
        c.rudderAxis = k.rudderFlag;
        c.throttleAxis = k.throttleFlag;
        EXPECT_EQ(JoystickCalibratedReadCount(c), k.want) << k.what;
    }
}

}  // namespace
