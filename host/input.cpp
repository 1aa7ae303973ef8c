// Keyboard bytes, the mouse driver subset and the game port, delivered at pump
// time like the PC's interrupts.
#include "host/input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>

#include "host/dos_host.h"
#include "host/host.h"
#include "host/quit.h"

namespace host::input {

void ScriptPumpHook();   // input_script.cpp
void ScriptReset();      // input_script.cpp

namespace {

std::deque<uint8_t> g_keyBytes;
uint8_t g_port60 = 0;
uint32_t g_frames = 0;

struct MouseState {
    bool present = true;
    int32_t minX = 0, maxX = 639 * 8, minY = 0, maxY = 479 * 8;
    int32_t x = 320 * 8, y = 240 * 8;
    uint16_t buttons = 0;
    uint16_t mask = 0;
    MouseEventRoutine routine = nullptr;
    uint16_t pending = 0;   // condition bits not yet reported
    // A button change waits until the library's poll has taken the move
    // before it: the poll reads the buttons before the position, so a click
    // in the same tick as its move (a touchpad's tap) would land where the
    // pointer was.
    uint16_t deliveredButtons = 0;
    bool moveUnpolled = false, buttonWaits = false;
    uint64_t movedAt = 0, lastDelivery = 0;
} g_mouse;

// The longest period of the library's poll (60 Hz), with a little to spare.
constexpr uint64_t kPollPeriodNanos = 17'000'000;

struct PortState {
    int32_t axis[4] = {kAxisAbsent, kAxisAbsent, kAxisAbsent, kAxisAbsent};
    uint16_t buttons = 0;
    int32_t hat = kNoHat;
    std::string name;
    bool programLever = false, leverMoved = false;
} g_port;

void DeliverMouse() {
    const uint64_t now = clock::NowNanos();
    // The previous pump's timers ran at lastDelivery or later: a poll due
    // within a period of the move has run by then.
    if (g_mouse.moveUnpolled && g_mouse.lastDelivery >= g_mouse.movedAt + kPollPeriodNanos) g_mouse.moveUnpolled = false;
    g_mouse.lastDelivery = now;
    if (!g_mouse.pending || !g_mouse.routine) {
        g_mouse.pending = 0;
        return;
    }
    const uint16_t cond = g_mouse.pending & g_mouse.mask;
    if (!cond) {
        g_mouse.pending = 0;
        return;
    }
    const bool moved = (cond & kMouseMoved) != 0, buttons = (cond & ~kMouseMoved) != 0;
    if (buttons && g_mouse.moveUnpolled) {
        g_mouse.buttonWaits = true;   // everything waits, in order
        return;
    }
    if (buttons && moved && !g_mouse.buttonWaits) {
        // The move alone first, with the buttons as the poll last saw them.
        g_mouse.pending &= static_cast<uint16_t>(~kMouseMoved);
        g_mouse.moveUnpolled = true;
        g_mouse.movedAt = now;
        g_mouse.buttonWaits = true;
        g_mouse.routine(kMouseMoved, g_mouse.deliveredButtons, g_mouse.x, g_mouse.y);
        return;
    }
    // Moves that came while a button waited go with it: the poll takes the
    // button where it last saw the pointer, then the rest of the way.
    g_mouse.buttonWaits = false;
    g_mouse.pending = 0;
    if (moved) {
        g_mouse.moveUnpolled = true;
        g_mouse.movedAt = now;
    }
    g_mouse.deliveredButtons = g_mouse.buttons;
    g_mouse.routine(cond, g_mouse.buttons, g_mouse.x, g_mouse.y);
}

void DeliverPending() {
    // Keyboard first: on the PC the keyboard interrupt outranks the mouse's.
    while (!g_keyBytes.empty()) {
        g_port60 = g_keyBytes.front();
        g_keyBytes.pop_front();
        dos::RaiseInterrupt(9);
    }
    DeliverMouse();
}

void PumpHook() {
    ScriptPumpHook();
    DeliverPending();
}

// The clock forgets its hooks when reset, so every entry point that expects
// delivery re-registers (registration is idempotent).
void Hook() { clock::AddPumpHook(PumpHook); }

struct NamedKey {
    const char* name;
    uint16_t key;
};

const NamedKey kKeyNames[] = {
    {"Esc", 0x01}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06}, {"6", 0x07},
    {"7", 0x08}, {"8", 0x09}, {"9", 0x0A}, {"0", 0x0B}, {"Minus", 0x0C}, {"Equals", 0x0D},
    {"Backspace", 0x0E}, {"Tab", 0x0F}, {"Q", 0x10}, {"W", 0x11}, {"E", 0x12}, {"R", 0x13},
    {"T", 0x14}, {"Y", 0x15}, {"U", 0x16}, {"I", 0x17}, {"O", 0x18}, {"P", 0x19},
    {"LBracket", 0x1A}, {"RBracket", 0x1B}, {"Enter", 0x1C}, {"LCtrl", 0x1D}, {"A", 0x1E},
    {"S", 0x1F}, {"D", 0x20}, {"F", 0x21}, {"G", 0x22}, {"H", 0x23}, {"J", 0x24}, {"K", 0x25},
    {"L", 0x26}, {"Semicolon", 0x27}, {"Quote", 0x28}, {"Backquote", 0x29}, {"LShift", 0x2A},
    {"Backslash", 0x2B}, {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"V", 0x2F}, {"B", 0x30},
    {"N", 0x31}, {"M", 0x32}, {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35},
    {"RShift", 0x36}, {"KpStar", 0x37}, {"LAlt", 0x38}, {"Space", 0x39}, {"CapsLock", 0x3A},
    {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40},
    {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"NumLock", 0x45},
    {"ScrollLock", 0x46}, {"Kp7", 0x47}, {"Kp8", 0x48}, {"Kp9", 0x49}, {"KpMinus", 0x4A},
    {"Kp4", 0x4B}, {"Kp5", 0x4C}, {"Kp6", 0x4D}, {"KpPlus", 0x4E}, {"Kp1", 0x4F}, {"Kp2", 0x50},
    {"Kp3", 0x51}, {"Kp0", 0x52}, {"KpDot", 0x53}, {"F11", 0x57}, {"F12", 0x58},
    {"KpEnter", 0xE01C}, {"RCtrl", 0xE01D}, {"KpSlash", 0xE035}, {"PrintScreen", 0xE037},
    {"RAlt", 0xE038}, {"Home", 0xE047}, {"Up", 0xE048}, {"PgUp", 0xE049}, {"Left", 0xE04B},
    {"Right", 0xE04D}, {"End", 0xE04F}, {"Down", 0xE050}, {"PgDn", 0xE051}, {"Insert", 0xE052},
    {"Delete", 0xE053}, {"Pause", kPauseKey},
};

bool SameName(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return a[i] == 0 && i == b.size();
}

}  // namespace

void EnsurePumpHook() { Hook(); }

void Start() {
    // Window events are pulled before delivery so a key reaches the handler
    // in the same pump that saw it.
    clock::RemovePumpHook(PumpHook);
    if (CurrentBackend() == Backend::Sdl && Window().startInput) Window().startInput();
    Hook();
    const uint64_t limit = ScriptLimitSeconds(std::getenv("KN_SCRIPT_LIMIT")) * 1'000'000'000;
    if (limit) SetScriptLimitNanos(limit);
    if (CurrentBackend() == Backend::Headless) {
        // A quit signal to a run whose watchdog found it stuck in a box
        // still ends it as a quit, as in a window, for a while of real time.
        SetStuckHoldNanos(limit ? std::min(limit, kStuckHoldNanos) : kStuckHoldNanos);
        // Set at all, it must name a script: an empty value is a mistake in
        // the command, not a run without input.
        const char* path = std::getenv("KN_INPUT");
        if (path) {
            std::vector<ScriptEvent> events;
            std::string error;
            if (!LoadScriptFile(path, events, error)) Abort(("scripted input: " + error).c_str(), kExitScriptUnusable);
            PlayScript(std::move(events));
        }
    }
}

void Reset() {
    g_keyBytes.clear();
    g_port60 = 0;
    g_frames = 0;
    g_mouse = MouseState{};
    g_port = PortState{};
    ScriptReset();
}

void OnFramePresented() { ++g_frames; }
uint32_t FramesPresented() { return g_frames; }

uint8_t KeyboardPort() { return g_port60; }

void QueueKeyByte(uint8_t byte) {
    g_keyBytes.push_back(byte);
    Hook();
}

size_t PendingKeyBytes() { return g_keyBytes.size(); }

void AppendKeyBytes(uint16_t key, bool down, std::vector<uint8_t>& out) {
    if (key == kPauseKey) {
        // Pause has no break code; its make is the sequence the keyboard
        // library's matcher recognises. The matcher swallows the sequence's
        // closing Ctrl break, so a second one lets Ctrl go again; without it
        // the next key would arrive with Ctrl held.
        if (down) out.insert(out.end(), {0x1D, 0xE0, 0x45, 0xE0, 0xC5, 0x9D, 0x9D});
        return;
    }
    if ((key >> 8) == 0xE0) out.push_back(0xE0);
    uint8_t code = key & 0x7F;
    out.push_back(down ? code : static_cast<uint8_t>(code | 0x80));
}

void QueueKey(uint16_t key, bool down) {
    std::vector<uint8_t> bytes;
    AppendKeyBytes(key, down, bytes);
    for (uint8_t b : bytes) QueueKeyByte(b);
}

uint16_t KeyFromName(const std::string& name) {
    for (const NamedKey& k : kKeyNames)
        if (SameName(k.name, name)) return k.key;
    return 0;
}

const char* KeyName(uint16_t key) {
    for (const NamedKey& k : kKeyNames)
        if (k.key == key) return k.name;
    return nullptr;
}

// ---------------------------------------------------------------- mouse

bool MouseReset() {
    if (!g_mouse.present) return false;
    g_mouse.routine = nullptr;
    g_mouse.mask = 0;
    g_mouse.pending = 0;
    g_mouse.buttons = 0;
    g_mouse.x = g_mouse.minX + (g_mouse.maxX - g_mouse.minX) / 2;
    g_mouse.y = g_mouse.minY + (g_mouse.maxY - g_mouse.minY) / 2;
    Hook();
    return true;
}

void MouseSetPresent(bool present) { g_mouse.present = present; }

void MouseSetRangeX(int32_t min, int32_t max) {
    if (min > max) std::swap(min, max);
    g_mouse.minX = min;
    g_mouse.maxX = max;
    g_mouse.x = std::clamp(g_mouse.x, min, max);
}

void MouseSetRangeY(int32_t min, int32_t max) {
    if (min > max) std::swap(min, max);
    g_mouse.minY = min;
    g_mouse.maxY = max;
    g_mouse.y = std::clamp(g_mouse.y, min, max);
}

void MouseSetPosition(int32_t x, int32_t y) {
    // A position set by the program is not a move of the mouse: no event.
    g_mouse.x = std::clamp(x, g_mouse.minX, g_mouse.maxX);
    g_mouse.y = std::clamp(y, g_mouse.minY, g_mouse.maxY);
    // The window's pointer goes along: a click without a move answers what
    // the drawn pointer stands on (a box that puts it on its first button).
    if (CurrentBackend() == Backend::Sdl && Window().warpPointer) Window().warpPointer(g_mouse.x, g_mouse.y);
}

void MouseRead(int32_t* x, int32_t* y, uint16_t* buttons) {
    if (x) *x = g_mouse.x;
    if (y) *y = g_mouse.y;
    if (buttons) *buttons = g_mouse.buttons;
}

void MouseSetEventRoutine(uint16_t mask, MouseEventRoutine fn) {
    g_mouse.mask = mask;
    g_mouse.routine = fn;
    g_mouse.pending = 0;
    Hook();
}

void MouseMoveTo(int32_t x, int32_t y) {
    x = std::clamp(x, g_mouse.minX, g_mouse.maxX);
    y = std::clamp(y, g_mouse.minY, g_mouse.maxY);
    if (x == g_mouse.x && y == g_mouse.y) return;
    g_mouse.x = x;
    g_mouse.y = y;
    g_mouse.pending |= kMouseMoved;
}

void MouseSetButtons(uint16_t buttons) {
    buttons &= 7;
    uint16_t changed = buttons ^ g_mouse.buttons;
    if (changed & kMouseLeft) g_mouse.pending |= (buttons & kMouseLeft) ? kLeftDown : kLeftUp;
    if (changed & kMouseRight) g_mouse.pending |= (buttons & kMouseRight) ? kRightDown : kRightUp;
    if (changed & kMouseMiddle) g_mouse.pending |= (buttons & kMouseMiddle) ? kMiddleDown : kMiddleUp;
    g_mouse.buttons = buttons;
}

// ---------------------------------------------------------------- game port

void JoystickSetAxis(int axis, int32_t value) {
    if (axis < 0 || axis > 3) return;
    g_port.axis[axis] = value == kAxisAbsent ? kAxisAbsent : std::clamp<int32_t>(value, -32768, 32767);
}

void JoystickSetButton(int button, bool down) {
    if (button < 0 || button > 15) return;
    if (down)
        g_port.buttons |= static_cast<uint16_t>(1u << button);
    else
        g_port.buttons &= static_cast<uint16_t>(~(1u << button));
}

void JoystickSetHat(int32_t directions) { g_port.hat = directions < 0 ? kNoHat : (directions & 15); }

void JoystickReadExtras(uint16_t* buttons, int32_t* hat) {
    if (buttons) *buttons = static_cast<uint16_t>(g_port.buttons >> 4);
    if (hat) *hat = g_port.hat;
}

void JoystickSetName(const std::string& name) { g_port.name = name; }
std::string JoystickName() { return g_port.name; }

int32_t JoystickAxisValue(int axis) { return axis >= 0 && axis < 4 ? g_port.axis[axis] : kAxisAbsent; }

void JoystickSetProgramLever(bool on) {
    g_port.programLever = on;
    g_port.leverMoved = false;
}

bool JoystickHasProgramLever() { return g_port.programLever; }

void JoystickLeverMoved() { g_port.leverMoved = g_port.programLever; }

bool JoystickTakeLeverMoved() {
    const bool moved = g_port.leverMoved;
    g_port.leverMoved = false;
    return moved;
}

void JoystickPlaceLever(int32_t value) {
    if (g_port.programLever) g_port.axis[3] = std::clamp<int32_t>(value, -32768, 32767);
}

uint32_t AxisCount(int32_t value) {
    value = std::clamp<int32_t>(value, -32768, 32767);
    return 20u + static_cast<uint32_t>((static_cast<int64_t>(value) + 32768) * 300 / 65535);
}

void GamePortRead(uint32_t n, uint32_t counts[4], uint8_t* buttons) {
    for (int i = 0; i < 4; ++i)
        counts[i] = g_port.axis[i] == kAxisAbsent ? n : std::min(n, AxisCount(g_port.axis[i]));
    if (buttons) *buttons = static_cast<uint8_t>(g_port.buttons & 15);
}

}  // namespace host::input
