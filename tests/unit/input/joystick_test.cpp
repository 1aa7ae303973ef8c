// Reading the game port: detection of the axes that answer, the counts
// turned into stick, throttle and rudder values with the calibration, the
// buttons and the hat.
#include <gtest/gtest.h>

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

TEST_F(JoystickRead, SoundCountsAreStretched) {
    SFXOn = 1;
    host::input::JoystickSetAxis(0, ValueForCount(200));   // 216 after stretching
    JoystickState s{};
    ReadJoystick(&s);
    EXPECT_EQ(s.x, (216 - 127) * 128 / 128);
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
