// SDL2 keys become scan-code set 1 bytes, the window's pointer becomes the
// mouse driver's position, and the first game controller or joystick becomes
// the game port.
#include "host/sdl/input_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/input.h"
#include "host/sdl/events.h"
#include "host/sdl/video_sdl.h"

namespace host::sdl {

namespace {

struct Mapping {
    SDL_Scancode sdl;
    uint16_t set1;
};

const Mapping kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    // The grey keys of the 101-key keyboard carry the E0 prefix.
    {SDL_SCANCODE_KP_ENTER, 0xE01C}, {SDL_SCANCODE_RCTRL, 0xE01D}, {SDL_SCANCODE_KP_DIVIDE, 0xE035},
    {SDL_SCANCODE_PRINTSCREEN, 0xE037}, {SDL_SCANCODE_RALT, 0xE038}, {SDL_SCANCODE_HOME, 0xE047},
    {SDL_SCANCODE_UP, 0xE048}, {SDL_SCANCODE_PAGEUP, 0xE049}, {SDL_SCANCODE_LEFT, 0xE04B},
    {SDL_SCANCODE_RIGHT, 0xE04D}, {SDL_SCANCODE_END, 0xE04F}, {SDL_SCANCODE_DOWN, 0xE050},
    {SDL_SCANCODE_PAGEDOWN, 0xE051}, {SDL_SCANCODE_INSERT, 0xE052}, {SDL_SCANCODE_DELETE, 0xE053},
    {SDL_SCANCODE_PAUSE, input::kPauseKey},
};

SDL_GameController* g_controller = nullptr;
SDL_Joystick* g_joystick = nullptr;
SDL_JoystickID g_deviceId = -1;
// Until the window shows a mode, the pointer space is a 640x480 window's.
video::PictureArea g_picture{0, 0, 640, 480};
int g_modeWidth = 640, g_modeHeight = 480;

void MouseTo(int wx, int wy) {
    int32_t x = 0, y = 0;
    video::WindowToPointer(wx, wy, g_picture, g_modeWidth, g_modeHeight, &x, &y);
    input::MouseMoveTo(x, y);
}

uint16_t ButtonBit(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return input::kMouseLeft;
        case SDL_BUTTON_RIGHT: return input::kMouseRight;
        case SDL_BUTTON_MIDDLE: return input::kMouseMiddle;
        default: return 0;
    }
}

// ---------------------------------------------------------------- the game port
// A joystick gives its first four axes (stick x, y, rudder, throttle), its
// buttons and its first hat as they are. A game controller's sticks spring
// back, so it is laid out for flying: the left stick is the cyclic, the
// triggers the pedals (right less left), and the right stick's vertical moves
// a throttle lever that stays where it is left (pushed up raises it, a full
// push takes it end to end in two seconds); the face buttons A, B, X, Y are
// buttons 1 to 4, the shoulders and the rest follow, and the pad is the hat.
// The lever exists only here: while the player leaves it alone the program
// puts it where the collective is, and a push moves it on from there.
constexpr double kLeverSweepSeconds = 2.0;
int32_t g_triggers[2] = {0, 0};   // left, right
int32_t g_leverPush = 0;           // the right stick's vertical, up negative
double g_lever = 32767;            // until the program places it: at the back
uint64_t g_leverAt = 0;

void ClearPort() {
    for (int i = 0; i < 4; ++i) input::JoystickSetAxis(i, input::kAxisAbsent);
    for (int i = 0; i < 16; ++i) input::JoystickSetButton(i, false);
    input::JoystickSetHat(input::kNoHat);
    input::JoystickSetName("");
    input::JoystickSetProgramLever(false);
}

int32_t HatMask(uint8_t sdlHat) {
    int32_t m = 0;
    if (sdlHat & SDL_HAT_UP) m |= input::kHatUp;
    if (sdlHat & SDL_HAT_RIGHT) m |= input::kHatRight;
    if (sdlHat & SDL_HAT_DOWN) m |= input::kHatDown;
    if (sdlHat & SDL_HAT_LEFT) m |= input::kHatLeft;
    return m;
}

// The controller's buttons in the port's order: face buttons first, the pad
// (-1) is the hat.
int ControllerButton(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        default: return -1;
    }
}

void ControllerPad() {
    const struct { SDL_GameControllerButton b; int32_t dir; } kPad[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, input::kHatUp}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, input::kHatRight},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, input::kHatDown}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, input::kHatLeft}};
    int32_t hat = 0;
    for (const auto& p : kPad)
        if (SDL_GameControllerGetButton(g_controller, p.b)) hat |= p.dir;
    input::JoystickSetHat(hat);
}

// A pad's sticks and triggers spring back only near their rest: a worn one
// stops a tenth of the travel off it. Nothing inside that moves, and the
// travel beyond it is spread over the whole range, so a full push is still
// full. (The calibration's dead zone, - and =, adds to it.)
constexpr int32_t kPadDeadZone = 4096;   // an eighth of the travel on each side

int32_t PadAxis(int32_t value) {
    if (value > -kPadDeadZone && value < kPadDeadZone) return 0;
    const int32_t edge = value > 0 ? kPadDeadZone : -kPadDeadZone;
    const int32_t end = value > 0 ? 32767 : 32768;
    return static_cast<int32_t>(int64_t{value - edge} * end / (end - kPadDeadZone));
}

void ControllerAxis(int axis, int32_t value) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: input::JoystickSetAxis(0, PadAxis(value)); break;
        case SDL_CONTROLLER_AXIS_LEFTY: input::JoystickSetAxis(1, PadAxis(value)); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: g_leverPush = value; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            g_triggers[axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = value < 0 ? 0 : PadAxis(value);
            input::JoystickSetAxis(2, g_triggers[1] - g_triggers[0]);
            break;
        default: break;
    }
}

// The lever moves with the time the right stick was held off its centre (a
// small push near the centre, where a thumb rests, moves nothing).
void MoveLever() {
    const uint64_t now = SDL_GetTicks64();
    const double seconds = g_leverAt ? static_cast<double>(now - g_leverAt) / 1000.0 : 0.0;
    g_leverAt = now;
    if (!g_controller) return;
    // Placed by the program since the last move: go on from there.
    const int32_t at = input::JoystickAxisValue(3);
    if (at != input::kAxisAbsent && at != static_cast<int32_t>(g_lever)) g_lever = at;
    const int32_t push = g_leverPush;
    if (push > -4000 && push < 4000) return;
    g_lever += push / 32768.0 * 65535.0 / kLeverSweepSeconds * seconds;
    if (g_lever < -32768) g_lever = -32768;
    if (g_lever > 32767) g_lever = 32767;
    if (static_cast<int32_t>(g_lever) == at) return;
    input::JoystickSetAxis(3, static_cast<int32_t>(g_lever));
    input::JoystickLeverMoved();
}

void CloseDevice() {
    if (g_controller) SDL_GameControllerClose(g_controller);
    else if (g_joystick) SDL_JoystickClose(g_joystick);
    g_controller = nullptr;
    g_joystick = nullptr;
    g_deviceId = -1;
    ClearPort();
}

void OpenDevice(int index) {
    if (g_joystick) return;   // the game port has one stick
    if (SDL_IsGameController(index)) {
        g_controller = SDL_GameControllerOpen(index);
        if (!g_controller) return;
        g_joystick = SDL_GameControllerGetJoystick(g_controller);
        g_leverPush = g_triggers[0] = g_triggers[1] = 0;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            ControllerAxis(a, SDL_GameControllerGetAxis(g_controller, static_cast<SDL_GameControllerAxis>(a)));
        input::JoystickSetAxis(2, g_triggers[1] - g_triggers[0]);
        input::JoystickSetAxis(3, static_cast<int32_t>(g_lever));
        input::JoystickSetProgramLever(true);
        g_leverAt = SDL_GetTicks64();
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            const int to = ControllerButton(static_cast<uint8_t>(b));
            if (to >= 0) input::JoystickSetButton(to, SDL_GameControllerGetButton(g_controller, static_cast<SDL_GameControllerButton>(b)));
        }
        ControllerPad();
    } else {
        g_joystick = SDL_JoystickOpen(index);
        if (!g_joystick) return;
        const int axes = SDL_JoystickNumAxes(g_joystick);
        for (int i = 0; i < 4; ++i)
            input::JoystickSetAxis(i, i < axes ? SDL_JoystickGetAxis(g_joystick, i) : input::kAxisAbsent);
        const int buttons = SDL_JoystickNumButtons(g_joystick);
        for (int i = 0; i < 16; ++i) input::JoystickSetButton(i, i < buttons && SDL_JoystickGetButton(g_joystick, i));
        input::JoystickSetHat(SDL_JoystickNumHats(g_joystick) > 0 ? HatMask(SDL_JoystickGetHat(g_joystick, 0))
                                                                   : input::kNoHat);
    }
    g_deviceId = SDL_JoystickInstanceID(g_joystick);
    const char* name = SDL_JoystickName(g_joystick);
    input::JoystickSetName(name && *name ? name : "a joystick");
}

// Another device still plugged in takes the port when the one in use goes.
void OpenFirstDevice() {
    for (int i = 0; i < SDL_NumJoysticks() && !g_joystick; ++i) OpenDevice(i);
}

// ---------------------------------------------------------------- test devices
// KN_TEST_STICK=file (tests only): SDL's virtual joystick, driven by the
// lines a test appends to the file (read at the pumps, at most twenty times
// a second): "attach AXES BUTTONS HATS", "controller" (a virtual game
// controller), "detach", "axis I VALUE", "button I 0|1", "hat MASK" (SDL's
// hat bits).
std::string g_testFile;
long g_testRead = 0;
uint64_t g_testLooked = 0;
SDL_Joystick* g_testStick = nullptr;
int g_testIndex = -1;

void TestDetach() {
    if (g_testStick) SDL_JoystickClose(g_testStick);
    if (g_testIndex >= 0) SDL_JoystickDetachVirtual(g_testIndex);
    g_testStick = nullptr;
    g_testIndex = -1;
}

void TestAttach(SDL_JoystickType type, int axes, int buttons, int hats) {
    TestDetach();
    g_testIndex = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    if (g_testIndex < 0) {
        std::fprintf(stderr, "host: KN_TEST_STICK: no virtual joystick (%s)\n", SDL_GetError());
        return;
    }
    g_testStick = SDL_JoystickOpen(g_testIndex);
}

void TestRun(const std::string& command) {
    char word[16] = {};
    int a = 0, b = 0, c = 0;
    const int got = std::sscanf(command.c_str(), "%15s %d %d %d", word, &a, &b, &c);
    const std::string w = got >= 1 ? word : "";
    if (w == "attach" && got == 4) TestAttach(SDL_JOYSTICK_TYPE_UNKNOWN, a, b, c);
    else if (w == "controller") TestAttach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    else if (w == "detach") TestDetach();
    else if (w == "axis" && got >= 3 && g_testStick) SDL_JoystickSetVirtualAxis(g_testStick, a, static_cast<Sint16>(std::clamp(b, -32768, 32767)));
    else if (w == "button" && got >= 3 && g_testStick) SDL_JoystickSetVirtualButton(g_testStick, a, static_cast<Uint8>(b != 0));
    else if (w == "hat" && got >= 2 && g_testStick) SDL_JoystickSetVirtualHat(g_testStick, 0, static_cast<Uint8>(a));
    else std::fprintf(stderr, "host: KN_TEST_STICK: cannot do \"%s\"\n", command.c_str());
}

void TestRead() {
    FILE* f = std::fopen(g_testFile.c_str(), "r");
    if (!f) return;
    if (std::fseek(f, g_testRead, SEEK_SET) == 0) {
        char line[128];
        // Only whole lines: one the test is still writing waits for the next look.
        while (std::fgets(line, sizeof line, f) && std::strchr(line, '\n')) {
            g_testRead = std::ftell(f);
            line[std::strcspn(line, "\r\n")] = 0;
            if (line[0]) TestRun(line);
        }
    }
    std::fclose(f);
}

void TestPump() {
    const uint64_t now = SDL_GetTicks64();
    if (now - g_testLooked < 50) return;
    g_testLooked = now;
    TestRead();
}

void StartTestDevices() {
    const char* file = std::getenv("KN_TEST_STICK");
    if (!file || !*file) return;
    g_testFile = file;
    TestRead();   // a device attached before the start is there from the start
    clock::AddPumpHook(TestPump);
}

void OnEvent(const void* raw) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(raw);
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint16_t key = ScancodeToSet1(ev.key.keysym.scancode);
            if (!key) break;
            // Auto-repeat arrives as further key-downs: the keyboard's typematic makes.
            input::QueueKey(key, ev.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION: MouseTo(ev.motion.x, ev.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint16_t held = 0;
            input::MouseRead(nullptr, nullptr, &held);
            uint16_t bit = ButtonBit(ev.button.button);
            MouseTo(ev.button.x, ev.button.y);
            input::MouseSetButtons(ev.type == SDL_MOUSEBUTTONDOWN ? (held | bit) : (held & ~bit));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_JOYDEVICEADDED: OpenDevice(ev.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEREMOVED:
            if (ev.cdevice.which == g_deviceId) {
                CloseDevice();
                OpenFirstDevice();
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (g_controller && ev.caxis.which == g_deviceId) {
                MoveLever();   // the push so far moved the lever at its old rate
                ControllerAxis(ev.caxis.axis, ev.caxis.value);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (g_controller && ev.cbutton.which == g_deviceId) {
                const int to = ControllerButton(ev.cbutton.button);
                if (to >= 0) input::JoystickSetButton(to, ev.type == SDL_CONTROLLERBUTTONDOWN);
                else ControllerPad();
            }
            break;
        case SDL_JOYAXISMOTION:
            if (!g_controller && ev.jaxis.which == g_deviceId && ev.jaxis.axis < 4)
                input::JoystickSetAxis(ev.jaxis.axis, ev.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!g_controller && ev.jbutton.which == g_deviceId)
                input::JoystickSetButton(ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
            break;
        case SDL_JOYHATMOTION:
            if (!g_controller && ev.jhat.which == g_deviceId && ev.jhat.hat == 0)
                input::JoystickSetHat(HatMask(ev.jhat.value));
            break;
        default: break;
    }
}

}  // namespace

uint16_t ScancodeToSet1(int sdlScancode) {
    for (const Mapping& m : kKeys)
        if (m.sdl == sdlScancode) return m.set1;
    return 0;
}

void SetMouseMapping(const video::PictureArea& picture, int modeWidth, int modeHeight) {
    g_picture = picture;
    g_modeWidth = modeWidth;
    g_modeHeight = modeHeight;
}

void WarpPointer(int32_t x, int32_t y) {
    SDL_Window* window = SDL_GetMouseFocus();
    if (!window || g_modeWidth <= 0 || g_modeHeight <= 0) return;
    // The middle of the mode's pixel, in the window's coordinates.
    auto place = [](int32_t at, int origin, int extent, int mode) {
        return origin + static_cast<int>((static_cast<int64_t>(at) + 4) * extent / (static_cast<int64_t>(mode) * 8));
    };
    OnDisplay([&] {
        SDL_WarpMouseInWindow(window, place(x, g_picture.x, g_picture.w, g_modeWidth),
                              place(y, g_picture.y, g_picture.h, g_modeHeight));
    });
}

void StartInput() {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return;
    // Without a joystick subsystem the game port simply stays empty.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    AddEventHandler(OnEvent);
    clock::AddPumpHook(PumpEvents);
    clock::AddPumpHook(MoveLever);
    StartTestDevices();
    // A device plugged in before the start is on the port from the first
    // read (its added event, later, finds the port taken).
    OpenFirstDevice();
    input::MouseSetPresent(true);
}

}  // namespace host::sdl
