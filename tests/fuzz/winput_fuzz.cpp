// winput.iff: the map screen's two key tables (key, key value and stick
// button for each of its 35 commands), read as the map opens, installed over
// the flight's tables, then the map's command list taken for every key alone,
// with Alt and with Shift, and for every stick button pattern, and the
// flight's tables put back.
// seeds: data/iff/winput.iff
#include <cstdint>
#include <cstdio>

#include "god/startup.h"
#include "input/joystick.h"
#include "input/kbdlib.h"
#include "input/keytable.h"
#include "navmap/wnavmap.h"
#include "tests/fuzz/fuzz.h"

namespace {

int32_t stick_buttons = 0;
void Stick(JoystickState* s) {
    JoyPrevState = *s;
    s->buttons = stick_buttons;
}

void Check(const InputRecord& r) {
    if (r.count < 0 || r.count > kKeyCommandCount) __builtin_trap();
    for (int32_t i = 0; i < r.count; ++i)
        if (r.command[i] >= kKeyCommandCount) __builtin_trap();
}

void Start() {
    std::snprintf(PathCampaign, sizeof PathCampaign, ".");
    KeyboardReset();
    KeyboardSettings[kKbTranslate] = 0;
    JoyConfig.kind = 1;
    for (int32_t i = 0; i < 14; ++i) JoyConfig.ButtonCodes[i] = i < 4 ? 1 << i : i;
    InputSetJoystickReader(Stick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (fuzz::WorkDir(), Start(), true);
    (void)started;
    fuzz::WriteFile("winput.iff", data, size);
    fuzz::Run([] {
        NMKeyMapInit();
        NMInputPush();
        NMInputMapButtonsSet();
        InputRecord r{};
        for (uint8_t modifier : {0, 0x38, 0x2A}) {
            for (uint8_t key = 1; key < 0x80; ++key) {
                if (key == modifier) continue;
                if (modifier) KeyboardScanCode(modifier);
                KeyboardScanCode(key);
                KeyboardScanCode(key | 0x80);
                if (modifier) KeyboardScanCode(modifier | 0x80);
                NMInputList(&r);
                Check(r);
            }
        }
        for (stick_buttons = 0; stick_buttons < 16; ++stick_buttons) {
            NMInputMapAreaSet();
            NMInputList(&r);
            Check(r);
            Check(GetInputCommands());
        }
        NMInputPop();
    }, [] {
        NMKeyMapForget();
        KeyboardReset();
        stick_buttons = 0;
        JoyState = JoystickState{};
        JoyPrevState = JoystickState{};
    });
    return 0;
}
