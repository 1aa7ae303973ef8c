// The SDL2 backend's event pump: one place pulls the window system's events
// and hands each to the backends that registered for them (video for the
// window, input for keys, mouse and controllers). Built only with SDL2.
#pragma once

namespace host::sdl {

// The handler receives a pointer to an SDL_Event.
using EventFn = void (*)(const void* event);

void AddEventHandler(EventFn fn);
void RemoveEventHandler(EventFn fn);
// Pulls all pending events; installed as a clock pump hook by the first
// backend that opens SDL.
void PumpEvents();
// Set when the window was closed; the game treats it as a quit request.
bool QuitRequested();
// Forgets it (host::ClearQuitRequest).
void ClearQuitRequest();

}  // namespace host::sdl
