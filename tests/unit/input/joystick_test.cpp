// Reading the game port: detection of the axes that answer, the counts
// turned into stick, throttle and rudder values with the calibration, the
// buttons and the hat.
#include <gtest/gtest.h>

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
        for (auto& a : JoyConfig.axis) {
            a[0] = 255;
            a[1] = 0;
            a[2] = 127;
        }
        for (int i = 0; i < 14; ++i) JoyConfig.ButtonCodes[i] = 100 + i;
        for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, ValueForCount(127));
    }
    void TearDown() override {
        JoyAxesAnswering = 15;
        SFXOn = savedSfx_;
        JoyConfig = JoystickConfig{};
        JoyNoWindows = 1;
        host::input::Reset();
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
        {"centred", 127, 127, 127, 20, 0, 0, 0, 0, 0, 20},
        {"191 is half right, y is negated", 191, 191, 127, 20, 0, 0, 64, -64, 0, 20},
        {"63 is half left", 63, 63, 63, 20, 0, 0, -64, 64, -64, 20},
        {"full travel clamps", 300, 20, 255, 255, 0, 0, 127, 107, 127, 255},
        {"the dead zone swallows small moves", 131, 123, 132, 25, 5, 0, 0, 0, 0, 20},
        {"outside the dead zone it moves by its width", 191, 127, 127, 105, 5, 0, 61, 0, 0, 102},
        {"the shift halves", 191, 63, 191, 128, 0, 1, 32, 32, 32, 64},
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
        for (uint32_t count : {127u, 200u}) {
            for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, ValueForCount(count));
            JoystickState s{};
            ReadJoystick(&s);
            EXPECT_EQ(s.x, static_cast<int32_t>(count) - 127) << count;
            EXPECT_EQ(s.rudder, static_cast<int32_t>(count) - 127) << count;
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
        {"all present, pushed", {}, 15, 64, -64, 64, 191},
        {"unplugged", {0, 1, 2, 3}, 0, 0, 0, 0, 7},
        {"no rudder", {2}, 11, 64, -64, 0, 191},
        {"no throttle", {3}, 7, 64, -64, 64, 7},
        {"no rudder nor throttle (a 2-axis stick)", {2, 3}, 3, 64, -64, 0, 7},
        {"stick x gone", {0}, 14, 0, 0, 64, 191},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int axis = 0; axis < 4; ++axis) host::input::JoystickSetAxis(axis, ValueForCount(191));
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

TEST(JoystickStart, OneLineSaysTheDeviceAndItsCalibration) {
    JoystickConfig c{};
    EXPECT_EQ(JoystickStartNote("", c), "");
    EXPECT_EQ(JoystickStartNote("Flight Stick", c),
              "joystick: Flight Stick is on the game port, not calibrated: it does nothing until its kind is chosen "
              "and CALIBRATE done on the options screen's JOYSTICK page");
    c.kind = 2;
    c.rudderAxis = -1;
    c.throttleAxis = 1;
    EXPECT_EQ(JoystickStartNote("Flight Stick", c),
              "joystick: Flight Stick is on the game port, calibrated as FOUR-BUTTON STICK (rudder off, throttle on)");
}

TEST_F(JoystickRead, WindowsSmoothsLargeSteps) {
    JoyNoWindows = 0;
    host::input::JoystickSetAxis(0, ValueForCount(191));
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
    c.axis[2][0] = 170 + rudderSpan, c.axis[2][1] = 170, c.axis[2][2] = 170;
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
        {"exactly the dead zone is not beyond it", Calibration(10, 150, 150, 150, 300, 300, 10), 1, 1, false},
        {"one side of y short", Calibration(150, 150, 150, 4, 300, 300, 5), 1, 1, false},
        {"throttle span not over twice the dead zone", Calibration(150, 150, 150, 150, 300, 10, 5), 1, 1, false},
        {"an unused throttle is not checked", Calibration(150, 150, 150, 150, 300, 0, 5), -1, 1, true},
        {"rudder span not over twice the dead zone", Calibration(150, 150, 150, 150, 10, 300, 5), 1, 1, false},
        {"an unused rudder is not checked", Calibration(150, 150, 150, 150, 0, 300, 5), 1, -1, true},
    };
    for (Case& k : cases) {
        k.c.throttleAxis = k.throttleFlag;
        k.c.rudderAxis = k.rudderFlag;
        EXPECT_EQ(JoystickCalibrationGood(k.c), k.good) << k.what;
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
