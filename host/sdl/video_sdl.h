// The SDL2 window that shows the displayed page through the DAC. Built only
// with SDL2; host/video.cpp drives it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "host/video.h"

namespace host::sdl {

// Runs a call into SDL's display code so that the loss of the display's
// connection under it (the server gone) ends the call instead of the
// process, a crash or a wait for ever; false when the connection is lost,
// and from then on without calling. Calls may nest.
bool OnDisplay(void (*call)(void*), void* data);
template <class Call>
bool OnDisplay(Call&& call) {
    return OnDisplay([](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); }, static_cast<void*>(&call));
}
// True once the connection to the display was lost.
bool DisplayLost();
// From a quit signal's handler: a display call that the server's loss left
// waiting for ever is ended (a signal another thread took is sent on to the
// main thread).
void LeaveStuckDisplayCall(int signal);

// The backend handed to the host (done once at start-up by itself; a
// program calls it so that the backend is linked in).
bool Installed();
// Connects SDL's video to the display (once); false with the reason when no
// display that shows anything answers.
bool DisplayOpen(std::string* why);
// Lets SDL's video go again (after the window's close).
void CloseDisplay();
// Opens the window (and SDL's video) on first use; false with the reason
// when it cannot.
bool VideoOpen(std::string* why);
// Shows a width x height page through the DAC, scaled to keep 4:3 with the
// border colour around it; null pixels or blank show black.
void VideoShow(const uint8_t* pixels, int width, int height, const video::Rgb6* dac, bool blank,
               uint8_t border);
void VideoClose();
// Reads what the window shows, as 0xRRGGBB, at the picture's own resolution
// (tests); false when no window is open.
bool VideoReadBack(int width, int height, uint32_t* out);
// The window's whole output, letterbox included, as 0xRRGGBB (tests).
bool VideoReadOutput(std::vector<uint32_t>* out, int* width, int* height);
void VideoSetWindowSize(int width, int height);
// True once the window was destroyed or its display's connection lost (the
// X error handlers note it during any call, the event pump's among them);
// the first time it says so on stderr and raises the quit request. Every
// wait that looks at the quit request sees it, a box that shows nothing new
// while it waits as much as the frame loop.
bool VideoLost();

}  // namespace host::sdl
