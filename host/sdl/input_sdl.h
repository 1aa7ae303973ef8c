// The windowed backend's keyboard, mouse and joystick. Built only with SDL2.
#pragma once

#include <cstdint>

#include "host/video.h"

namespace host::sdl {

// Opens the event, joystick and game-controller subsystems and registers for
// their events (host::input::Start calls it in the windowed backend).
void StartInput();
// The set-1 make code of an SDL scancode (0xE0nn for keys with the E0
// prefix, host::input::kPauseKey for Pause), 0 for keys the PC keyboard of
// the program does not have.
uint16_t ScancodeToSet1(int sdlScancode);
// Where the picture of a width x height mode lies in the window, in the
// window's coordinates (the video backend tells the input layer whenever the
// window's size or the mode changes): window positions of the pointer become
// the mode's pixels through it.
void SetMouseMapping(const video::PictureArea& picture, int modeWidth, int modeHeight);
// Brings the window's pointer to a position the program set (driver units,
// the mode's pixels x 8), so that a click lands where the drawn pointer
// stands. Only while the pointer is over the window: elsewhere it is the
// desktop's.
void WarpPointer(int32_t x, int32_t y);

}  // namespace host::sdl
