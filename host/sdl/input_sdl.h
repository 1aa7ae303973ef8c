// The windowed backend's keyboard, mouse and joystick. Built only with SDL2.
#pragma once

#include <cstdint>

namespace host::sdl {

// Opens the event, joystick and game-controller subsystems and registers for
// their events (host::input::Start calls it in the windowed backend).
void StartInput();
// The set-1 make code of an SDL scancode (0xE0nn for keys with the E0
// prefix, host::input::kPauseKey for Pause), 0 for keys the PC keyboard of
// the program does not have.
uint16_t ScancodeToSet1(int sdlScancode);
// Screen pixels of the current mode for a window position (the video backend
// tells the input layer how the mode is placed in the window).
void SetMouseMapping(int originX, int originY, double scaleX, double scaleY);

}  // namespace host::sdl
