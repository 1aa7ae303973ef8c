// SDL2 keys become scan-code set 1 bytes, the window's pointer becomes the
// mouse driver's position, and the first game controller or joystick becomes
// the game port.
#include "host/sdl/input_sdl.h"

#include <SDL.h>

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

void CloseDevice() {
    if (g_controller) SDL_GameControllerClose(g_controller);
    else if (g_joystick) SDL_JoystickClose(g_joystick);
    g_controller = nullptr;
    g_joystick = nullptr;
    g_deviceId = -1;
    for (int i = 0; i < 4; ++i) {
        input::JoystickSetAxis(i, input::kAxisAbsent);
        input::JoystickSetButton(i, false);
    }
}

void OpenDevice(int index) {
    if (g_joystick) return;   // the game port has one stick
    if (SDL_IsGameController(index)) {
        g_controller = SDL_GameControllerOpen(index);
        if (!g_controller) return;
        g_joystick = SDL_GameControllerGetJoystick(g_controller);
        // Stick, twist as the rudder, and the right stick's vertical as throttle.
        for (int i = 0; i < 4; ++i) input::JoystickSetAxis(i, 0);
    } else {
        g_joystick = SDL_JoystickOpen(index);
        if (!g_joystick) return;
        int axes = SDL_JoystickNumAxes(g_joystick);
        for (int i = 0; i < 4; ++i) input::JoystickSetAxis(i, i < axes ? 0 : input::kAxisAbsent);
    }
    g_deviceId = SDL_JoystickInstanceID(g_joystick);
}

int ControllerAxis(uint8_t axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return 0;
        case SDL_CONTROLLER_AXIS_LEFTY: return 1;
        case SDL_CONTROLLER_AXIS_RIGHTX: return 2;
        case SDL_CONTROLLER_AXIS_RIGHTY: return 3;
        default: return -1;
    }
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
            if (ev.cdevice.which == g_deviceId) CloseDevice();
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (g_controller && ev.caxis.which == g_deviceId) {
                int a = ControllerAxis(ev.caxis.axis);
                if (a >= 0) input::JoystickSetAxis(a, ev.caxis.value);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (g_controller && ev.cbutton.which == g_deviceId && ev.cbutton.button < 4)
                input::JoystickSetButton(ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_JOYAXISMOTION:
            if (!g_controller && ev.jaxis.which == g_deviceId && ev.jaxis.axis < 4)
                input::JoystickSetAxis(ev.jaxis.axis, ev.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!g_controller && ev.jbutton.which == g_deviceId && ev.jbutton.button < 4)
                input::JoystickSetButton(ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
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
    input::MouseSetPresent(true);
}

}  // namespace host::sdl
