// The key map (.kmp), joystick map (.jmp) and joystick calibration
// (joycal.dat) files. Each has one size; the input is cut or padded to it,
// and also given as it is.
#include <cstdint>
#include <vector>

#include "input/joystick.h"
#include "input/keytable.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<KeyTableEntry> keys(kKeyCommandCount);
    static std::vector<int32_t> joy(kKeyCommandCount);
    static JoystickConfig config;
    for (size_t wanted : {kKeyMapFileSize, kJoyMapFileSize, kJoystickConfigFileSize, size}) {
        std::vector<uint8_t> bytes(data, data + size);
        bytes.resize(wanted);
        fuzz::Run([&] {
            KeyTableFromBytes(bytes.data(), bytes.size(), keys.data());
            JoystickMapFromBytes(bytes.data(), bytes.size(), joy.data());
            JoystickConfigFromBytes(bytes.data(), bytes.size(), &config);
        });
    }
    fuzz::WriteFile("keymap.kmp", data, size);
    fuzz::WriteFile("joymap.jmp", data, size);
    fuzz::Run([&] {
        LoadKeyMap("keymap.kmp", keys.data());
        LoadJoyMap("joymap.jmp", joy.data());
    });
    return 0;
}
