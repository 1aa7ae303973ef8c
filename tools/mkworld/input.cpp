// The input family: input.iff in the Campaign directory (command names,
// default keys, joystick buttons and settings, from the input layer's own
// builder), onetime.dat in bin, the mark that the first-run options screen
// has been shown, so that a fresh tree starts straight into the mission, and
// the numbered key and joystick maps the options screen's map page offers:
// 0 the standard layout, 1 left-handed, 2 compact.
#include <cstdio>
#include <string>
#include <vector>

#include "input/keytable.h"
#include "platform/iffwrite.h"
#include "tools/mkworld/input.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Swaps two plain keys (scan codes) wherever a binding uses them, with any
// modifier, so every command keeps one key and no two share one.
void SwapKeys(uint16_t* codes, uint8_t a, uint8_t b) {
    for (int c = 0; c < kKeyCommandCount; ++c) {
        const uint16_t code = codes[c];
        if (code == kNoKey || (code & 0xE000) == 0xE000) continue;
        const uint8_t low = static_cast<uint8_t>(code & 0xFF);
        if (low == a) codes[c] = static_cast<uint16_t>((code & 0xFF00) | b);
        else if (low == b) codes[c] = static_cast<uint16_t>((code & 0xFF00) | a);
    }
}

// Joystick button indices (input.iff's button list).
enum : int32_t { kButton1, kButton2, kButton3, kButton4, kButtons12, kButtons34, kHatForward, kHatBack, kHatLeft, kHatRight };

std::string KeyMapImage(const InputFileContents& c, const uint16_t* codes) {
    KeyTableEntry table[kKeyCommandCount]{};
    for (int i = 0; i < kKeyCommandCount; ++i) {
        table[i].code = codes[i];
        table[i].ready = 1;
        c.commandName[i].copy(table[i].name, sizeof table[i].name - 1);
    }
    std::string image(kKeyMapFileSize, '\0');
    KeyTableToBytes(table, reinterpret_cast<uint8_t*>(image.data()));
    return image;
}

std::string JoyMapImage(const int32_t* map) {
    std::string image(kJoyMapFileSize, '\0');
    JoystickMapToBytes(map, reinterpret_cast<uint8_t*>(image.data()));
    return image;
}

bool WriteInput(const Tree& tree, std::string* error) {
    const InputFileContents contents = DefaultInputContents();
    const std::vector<uint8_t> data = BuildInputChunkData(contents);
    const std::string image =
        IffWriter().chunk("INPT", std::string(data.begin(), data.end())).chunk("END ", std::string()).image();
    if (!tree.Write(DataFile(DataDir::Campaign, "input.iff"), image, error) ||
        !tree.Write("onetime.dat", std::string(), error))
        return false;
    for (int32_t n = 0; n < kDemoMapCount; ++n) {
        const DemoInputMap map = DemoMap(n);
        char name[16];
        std::snprintf(name, sizeof name, "keymap%02d.kmp", static_cast<int>(n));
        if (!tree.Write(name, KeyMapImage(contents, map.keyCode), error)) return false;
        std::snprintf(name, sizeof name, "joymap%02d.jmp", static_cast<int>(n));
        if (!tree.Write(name, JoyMapImage(map.joystickMap), error)) return false;
    }
    return true;
}

const RegisterFamily kInput("input", WriteInput);

}  // namespace

DemoInputMap DemoMap(int32_t n) {
    const InputFileContents c = DefaultInputContents();
    DemoInputMap m{};
    for (int i = 0; i < kKeyCommandCount; ++i) {
        m.keyCode[i] = c.keyCode[i];
        m.joystickMap[i] = c.joystickMap[i];
    }
    if (n == 1) {
        // Left-handed: the stick in the left hand, the right hand on the
        // keyboard's right half. The pedals go to , and . (the MFD pages to
        // Z and X), the countermeasures to ; and ' (chaff, flare), weapon
        // and target selection to [ and ], the autopilot to L; each key they
        // replace moves to where they were.
        static const uint8_t kSwaps[][2] = {{0x2C, 0x33}, {0x2D, 0x34}, {0x2E, 0x27}, {0x21, 0x28},
                                            {0x11, 0x1A}, {0x0F, 0x1B}, {0x1E, 0x26}};
        for (const auto& s : kSwaps) SwapKeys(m.keyCode, s[0], s[1]);
        // The stick's spare buttons take the countermeasures.
        m.joystickMap[49] = kButton3;
        m.joystickMap[50] = kButton4;
        m.joystickMap[45] = kButtons12;
        m.joystickMap[39] = kButtons34;
    } else if (n == 2) {
        // Compact: no numeric keypad needed. The looks go to Shift + the grey
        // arrows, the zoom to Home and End, centre view to the ` key.
        m.keyCode[22] = 0xF648;
        m.keyCode[23] = 0xF650;
        m.keyCode[26] = 0xF64D;
        m.keyCode[27] = 0xF64B;
        m.keyCode[24] = 0xE047;
        m.keyCode[25] = 0xE04F;
        m.keyCode[106] = 0x29;
        // The stick flies alone: the hat works the collective and the pedals,
        // for sticks without a throttle or rudder axis.
        for (int32_t command : {22, 23, 26, 27}) m.joystickMap[command] = -1;
        m.joystickMap[4] = kHatForward;
        m.joystickMap[6] = kHatBack;
        m.joystickMap[19] = kHatLeft;
        m.joystickMap[20] = kHatRight;
    }
    return m;
}

}  // namespace mkworld
