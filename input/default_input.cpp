// The demo's input.iff contents: command names, the default keys a player of
// flight simulations expects, and the joystick buttons.
#include "input/keytable.h"

namespace {

// One row of the default key table. The command number is the index DefaultInputContents writes to
// in keyCode and commandName, so a row's place in the table does not matter but its number does.
struct Binding {
    int command;
    // Low byte the key, high byte a modifier or prefix, 0 for a plain key. The whole word
    // identifies the binding: 0x48 looks up, while 0xE048 is cyclic forward.
    uint16_t key;
    const char* name;
};

// Modifier high bytes of a key code.
constexpr uint16_t S(uint16_t k) { return static_cast<uint16_t>(0x3600 | k); }   // Shift
// The modifier is ORed in, so k must have a zero high byte: C(0x06) gives 0x1D06, but a grey key
// such as 0xE048 would have its prefix garbled. For the same reason these helpers cannot be nested
// to ask for two modifiers at once.
constexpr uint16_t C(uint16_t k) { return static_cast<uint16_t>(0x1D00 | k); }   // Ctrl
constexpr uint16_t A(uint16_t k) { return static_cast<uint16_t>(0x3800 | k); }   // Alt
// Grey keys after the E0 prefix.
constexpr uint16_t kUp = 0xE048, kDown = 0xE050, kLeft = 0xE04B, kRight = 0xE04D;

// No key code occurs twice here; a new row should keep to that, or two commands would share one
// key. The numbers run from 0 to 151 with 140 left out, so kKeyCommandCount must be at least 152
// for the writes to stay inside the arrays. The digit row's codes are one above the digit, which
// is why Ctrl+1 to Ctrl+9, codes 0x02 to 0x0A, set the collective to 10% to 90%.
const Binding kBindings[] = {
    {0, kUp, "Cyclic forward"},
    {1, kDown, "Cyclic back"},
    {2, kLeft, "Cyclic left"},
    {3, kRight, "Cyclic right"},
    {4, 0x0D, "Collective up"},
    {5, S(0x0D), "Collective up (fine)"},
    {6, 0x0C, "Collective down"},
    {7, S(0x0C), "Collective down (fine)"},
    {8, C(0x0B), "Collective off"},
    {9, C(0x02), "Collective 10%"},
    {10, C(0x03), "Collective 20%"},
    {11, C(0x04), "Collective 30%"},
    {12, C(0x05), "Collective 40%"},
    {13, C(0x06), "Collective 50%"},
    {14, C(0x07), "Collective 60%"},
    {15, C(0x08), "Collective 70%"},
    {16, C(0x09), "Collective 80%"},
    {17, C(0x0A), "Collective 90%"},
    {18, C(0x0D), "Collective full"},
    {19, 0x2C, "Left pedal"},
    {20, 0x2D, "Right pedal"},
    {21, 0x39, "Fire gun"},
    {22, 0x48, "Look up"},
    {23, 0x50, "Look down"},
    {24, 0x4E, "Zoom in"},
    {25, 0x4A, "Zoom out"},
    // 26 turns the views, the sight and the free camera right, 27 left.
    {26, 0x4D, "Look right"},
    {27, 0x4B, "Look left"},
    {28, 0x12, "Engines start/stop"},
    {29, 0x1E, "Autopilot on/off"},
    {30, 0xFD48, "Autopilot altitude up"},
    {31, 0xFD50, "Autopilot altitude down"},
    {32, 0xFD4D, "Autopilot speed up"},
    {33, 0xFD4B, "Autopilot speed down"},
    {34, 0x23, "Hover hold"},
    {35, 0x30, "Wheel brake"},
    {36, 0x14, "Time compression"},
    {37, S(0x14), "Normal time"},
    {38, S(0x0F), "Previous target"},
    {39, 0x0F, "Next target"},
    {40, 0x15, "Next enemy target"},
    {41, S(0x15), "Previous enemy target"},
    {42, 0x0E, "Clear target"},
    {43, S(0x0E), "Clear all targets"},
    {44, 0x13, "Rocket salvo size"},
    {45, 0x11, "Select weapon"},
    {46, 0x1C, "Fire weapon"},
    {47, C(0x1F), "Call air strike"},
    {48, C(0x20), "Call artillery"},
    {49, 0x2E, "Drop chaff"},
    {50, 0x21, "Drop flare"},
    {51, 0x24, "Radar jammer on/off"},
    {52, 0x17, "Infrared jammer on/off"},
    {53, S(0x11), "Weapon tones on/off"},
    {54, S(0x20), "Cockpit display option"},
    {55, 0x32, "Master arm"},
    {56, 0x31, "Night vision"},
    {57, 0x1F, "Symbology mode"},
    {58, S(0x02), "Symbology: hover"},
    {59, S(0x03), "Symbology: bob-up"},
    {60, S(0x04), "Symbology: transition"},
    {61, S(0x05), "Symbology: cruise"},
    {62, 0x1B, "Symbology brighter colour"},
    {63, 0x1A, "Symbology darker colour"},
    {64, S(0x2E), "Cockpit mode"},
    {65, S(0x06), "Cockpit mode 3"},
    {66, S(0x07), "Cockpit mode 0"},
    {67, S(0x08), "Cockpit mode 1"},
    {68, S(0x09), "Cockpit mode 2"},
    {69, 0x33, "Left MFD next page"},
    {70, 0x34, "Right MFD next page"},
    {71, S(0x33), "Left MFD previous page"},
    {72, S(0x34), "Right MFD previous page"},
    {73, 0x27, "Cockpit selector"},
    {74, 0x35, "TSD range"},
    {75, 0x28, "Display selector"},
    {76, 0x2F, "TADS mode"},
    {77, 0xE049, "TADS zoom in"},
    {78, 0xE051, "TADS zoom out"},
    {79, 0xE052, "Next waypoint"},
    {80, 0xE053, "Previous waypoint"},
    {81, 0x22, "Next fire zone"},
    {82, S(0x22), "Previous fire zone"},
    {83, 0x19, "Pause"},
    {84, 0x01, "Options"},
    {85, S(0x32), "Navigation map"},
    {86, A(0x1F), "Sound on/off"},
    {87, A(0x12), "End mission"},
    {88, A(0x10), "Quit"},
    // While a recording plays: take control, pause, forward, pane, end.
    {89, C(0x2E), "Recorder: take control"},
    {90, C(0x19), "Recorder: pause"},
    {91, C(0x21), "Recorder: forward"},
    {92, C(0x23), "Recorder: pane on/off"},
    {93, C(0x12), "Recorder: end mission"},
    {94, A(0x24), "Calibrate joystick"},
    {95, C(0x3B), "Developer display"},
    {96, C(0x3C), "Developer flag 1"},
    {97, C(0x3D), "Developer flag 2"},
    {98, C(0x3E), "Position dump"},
    {99, C(0x3F), "Teleport"},
    {100, A(0x13), "Screen resolution"},
    {101, C(0x40), "Developer flag 3"},
    {102, A(0x25), "Sky on/off"},
    {103, A(0x20), "Terrain detail"},
    {104, 0x58, "Brighter"},
    {105, 0x57, "Darker"},
    {106, 0x4C, "Centre view"},
    {107, 0x3B, "Cockpit view"},
    {108, 0x3C, "Front view"},
    {109, 0x3D, "TADS view"},
    {110, 0x3E, "Cockpit view 6"},
    {111, 0x3F, "Left side view"},
    {112, 0x40, "Cockpit view 7"},
    {113, 0x41, "Right side view"},
    {114, 0x42, "Chase view"},
    {115, 0x43, "Ground view"},
    {116, 0x44, "Missile view"},
    {117, S(0x44), "Missile camera on/off"},
    {118, C(0x44), "Incoming missile view"},
    {119, A(0x44), "Incoming missile camera"},
    {120, S(0x43), "Crash view"},
    {121, A(0x43), "Crash camera on/off"},
    {122, S(0x3B), "Next unit view"},
    {123, S(0x3C), "Previous unit view"},
    {124, S(0x3D), "Next target view"},
    {125, S(0x3E), "Previous target view"},
    {126, S(0x3F), "Next target view 2"},
    {127, S(0x40), "Previous target view 2"},
    {128, S(0x41), "Next target view 3"},
    {129, S(0x42), "Previous target view 3"},
    {130, S(0x57), "Free camera"},
    {131, A(0x02), "Wingman: form up"},
    {132, A(0x03), "Wingman: hold fire"},
    {133, A(0x04), "Wingman: weapons free"},
    {134, A(0x05), "Wingman: engage my target"},
    {135, A(0x06), "Wingman: return to base"},
    {136, A(0x07), "Wingman: hand off target"},
    {137, A(0x2F), "Version"},
    {138, C(0x41), "Developer Ctrl reset"},
    {139, C(0x42), "Developer flight model"},
    {141, 0xE037, "Screenshot"},
    {142, C(0x14), "Trim"},
    {143, C(0x15), "Yaw damper"},
    {144, S(0x13), "Radar air/ground"},
    {145, C(0x13), "Acquisition source"},
    {146, 0x26, "Missile launch mode"},
    {147, S(0x26), "Update acquisition"},
    {148, 0x25, "Target under sight"},
    {149, S(0x2F), "TADS off"},
    {150, S(0x1E), "Autopilot on"},
    {151, C(0x1E), "Autopilot off"},
};

}  // namespace

// Builds the contents in layers: every command is first marked unbound, then the key table and the
// joystick assignments overwrite the commands they know. The blanking loop has to come first, or
// it would wipe the real bindings.
InputFileContents DefaultInputContents() {
    InputFileContents c{};
    for (int i = 0; i < kKeyCommandCount; ++i) {
        c.keyCode[i] = kNoKey;
        c.commandName[i] = "(unused)";
        // -1 means no button, because 0 is a real slot, the first entry of the button list below.
        c.joystickMap[i] = -1;
    }
    // A command without a row, such as 140, keeps kNoKey and "(unused)" from the loop above.
    for (const Binding& b : kBindings) {
        c.keyCode[b.command] = b.key;
        c.commandName[b.command] = b.name;
    }
    // Single buttons report 1, 2, 4, 8; two held together their sum; the hat
    // of a kind-4 stick reports its own codes.
    static const struct {
        // The four buttons are single bits, so a pair's sum is unambiguous: 12 can only be 4 + 8.
        // All six pairs are listed, but no group of three. The hat codes start at 0x10, above 15,
        // the largest sum the buttons can reach.
        int32_t code;
        const char* name;
    } buttons[14] = {
        {1, "Button 1"}, {2, "Button 2"}, {4, "Button 3"}, {8, "Button 4"},
        {3, "Buttons 1+2"}, {12, "Buttons 3+4"},
        {0x10, "Hat forward"}, {0x20, "Hat back"}, {0x40, "Hat left"}, {0x80, "Hat right"},
        {5, "Buttons 1+3"}, {6, "Buttons 2+3"}, {9, "Buttons 1+4"}, {10, "Buttons 2+4"},
    };
    // The position in the list becomes the slot number that joystickMap refers to, so reordering
    // the entries would silently move the assignments below to other buttons.
    for (int i = 0; i < 14; ++i) {
        c.buttonCode[i] = buttons[i].code;
        c.buttonName[i] = buttons[i].name;
    }
    // Indexed by command, with the button's slot as the value, not its code: command 46 gets slot
    // 1, "Button 2", whose code is 2.
    c.joystickMap[21] = 0;   // trigger: gun
    c.joystickMap[46] = 1;   // fire weapon
    c.joystickMap[45] = 2;   // select weapon
    c.joystickMap[39] = 3;   // next target
    c.joystickMap[22] = 6;   // the hat looks around
    c.joystickMap[23] = 7;
    // Slots 8 and 9 are hat left and hat right, while command 26 looks right and 27 left, so the
    // two pairs run in opposite order.
    c.joystickMap[26] = 9;   // look right: hat right
    c.joystickMap[27] = 8;
    c.throttleAxis = 1;
    c.rudderAxis = 1;
    c.readCount = 2000;
    c.sensitivityShift = 0;
    c.deadZone = 4;
    return c;
}
