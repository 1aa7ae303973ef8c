// The host's request to end the run: the window's close button in the
// windowed backend, a scripted "quit" in the headless one. The game treats it
// as the player's confirmed quit.
#pragma once

#include <cstdint>
#include <string>

#include "host/video.h"

namespace host {

bool QuitRequested();
void RequestQuit();
// Forgets a request (tests).
void ClearQuitRequest();
// SIGINT, SIGTERM, SIGHUP and SIGQUIT raise the quit request, so Ctrl-C or
// Ctrl-\ in the terminal, a kill or a closed terminal ends the run through
// the program's own quit path; any of them the launcher held blocked until
// now is taken. A write past the file-size limit or to a closed pipe
// fails instead of ending the run.
void CatchQuitSignals();
// The handler behind it, for other owners of a signal that mean the same.
void QuitSignalHandler(int signal);

// Ends a run that nothing can steer any more (a script's watchdog) with
// exit code 10 and the message. A quit signal or a closed window is the
// player's quit, and the run's quit path writes the result: when one is
// under way this returns instead, and the caller's loop takes that path (for
// ten seconds of clock time; a quit still unheard by then ends the run with
// the message). A headless run's clock can pass the watchdog's minutes in
// moments of real time (a box waiting shows no frames), so such a run, once
// its quit signals are caught, is held for one until the real time
// SetStuckHoldNanos gives has passed since `stuckSince` (profile::RealNanos)
// (a program's headless run: five seconds, KN_SCRIPT_LIMIT's when fewer; none
// after the clock is reset).
void EndStuckRun(const char* message, uint64_t stuckSince);
void SetStuckHoldNanos(uint64_t nanos);
constexpr uint64_t kStuckHoldNanos = 5'000'000'000;

// The window backend's part, handed over by the backend itself when it is
// linked in, so that a program without a window (the launcher) links and
// loads none of the window and sound libraries and starts at once.
struct WindowHooks {
    bool (*quitRequested)() = nullptr;   // the window was closed or its display lost
    void (*clearQuitRequest)() = nullptr;
    void (*leaveStuckDisplayCall)(int signal) = nullptr;
    void (*startInput)() = nullptr;
    void (*warpPointer)(int32_t x, int32_t y) = nullptr;
    bool (*displayOpen)(std::string* why) = nullptr;
    bool (*videoOpen)(std::string* why) = nullptr;
    void (*videoShow)(const uint8_t* pixels, int width, int height, const video::Rgb6* dac, bool blank,
                      uint8_t border) = nullptr;
    void (*videoClose)() = nullptr;
};
// Returns true, for a static initialiser.
bool SetWindowHooks(const WindowHooks& hooks);
const WindowHooks& Window();

}  // namespace host
