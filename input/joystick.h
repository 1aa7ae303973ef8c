// The joystick records the input maps fill: the configuration (joycal.dat)
// and the per-frame state. The port reading and calibration build on them.
#pragma once

#include <cstddef>
#include <cstdint>

struct JoystickConfig {
    int32_t ButtonCodes[14];
    char buttonNames[14][20];
    int32_t throttleAxis;     // 1: the fourth axis is the throttle
    int32_t rudderAxis;       // 1: the third axis is the rudder
    uint8_t kind;             // 0 none
    int32_t readCount;
    int32_t axis[4][3];       // maximum, minimum, centre
    int32_t sensitivityShift;
    int32_t deadZone;
    int32_t throttleInvert;
};

struct JoystickState {
    int32_t x, y, throttle, rudder, buttons;
};

constexpr size_t kJoystickConfigFileSize = 409;

extern JoystickConfig JoyConfig;
extern JoystickState JoyState;       // the flight's state
extern JoystickState JoyPrevState;   // the read before
extern int32_t JoyNoWindows;

// joycal.dat, field by field; false unless exactly the file's size.
void JoystickConfigToBytes(const JoystickConfig& config, uint8_t* out);
bool JoystickConfigFromBytes(const uint8_t* data, size_t size, JoystickConfig* config);
