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
