// The joystick records and joycal.dat's layout.
#include "input/joystick.h"
#include "platform/bytes.h"

#include <cstring>

JoystickConfig JoyConfig;
JoystickState JoyState;
JoystickState JoyPrevState;
int32_t JoyNoWindows = 1;

namespace {

void Put32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t Get32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }

}  // namespace

void JoystickConfigToBytes(const JoystickConfig& c, uint8_t* out) {
    for (int i = 0; i < 14; ++i) Put32(out + 4 * i, c.ButtonCodes[i]);
    for (int i = 0; i < 14; ++i) std::memcpy(out + 56 + 20 * i, c.buttonNames[i], 20);
    Put32(out + 336, c.throttleAxis);
    Put32(out + 340, c.rudderAxis);
    out[344] = c.kind;
    Put32(out + 345, c.readCount);
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k) Put32(out + 349 + 12 * a + 4 * k, c.axis[a][k]);
    Put32(out + 397, c.sensitivityShift);
    Put32(out + 401, c.deadZone);
    Put32(out + 405, c.throttleInvert);
}

bool JoystickConfigFromBytes(const uint8_t* in, size_t size, JoystickConfig* c) {
    if (!in || !c || size != kJoystickConfigFileSize) return false;
    for (int i = 0; i < 14; ++i) c->ButtonCodes[i] = Get32(in + 4 * i);
    for (int i = 0; i < 14; ++i) {
        std::memcpy(c->buttonNames[i], in + 56 + 20 * i, 20);
        c->buttonNames[i][19] = 0;   // a name always ends inside its slot
    }
    c->throttleAxis = Get32(in + 336);
    c->rudderAxis = Get32(in + 340);
    c->kind = in[344];
    c->readCount = Get32(in + 345);
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k) c->axis[a][k] = Get32(in + 349 + 12 * a + 4 * k);
    c->sensitivityShift = Get32(in + 397);
    c->deadZone = Get32(in + 401);
    c->throttleInvert = Get32(in + 405);
    return true;
}
