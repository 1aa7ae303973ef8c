// The demo's numbered key and joystick maps (keymapNN.kmp, joymapNN.jmp).
#pragma once

#include <cstdint>

#include "input/keytable.h"

namespace mkworld {

constexpr int32_t kDemoMapCount = 3;   // 0 standard, 1 left-handed, 2 compact

struct DemoInputMap {
    uint16_t keyCode[kKeyCommandCount];
    int32_t joystickMap[kKeyCommandCount];
};

DemoInputMap DemoMap(int32_t n);

}  // namespace mkworld
