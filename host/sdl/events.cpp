/*
 * Drains SDL's queue, handing each event to the handlers in the order they registered, and
 * remembers a quit until it is cleared.
 */
#include "host/sdl/events.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "host/sdl/video_sdl.h"

namespace host::sdl {

namespace {
std::vector<EventFn> g_handlers;
bool g_quit = false;
}  // namespace

void AddEventHandler(EventFn fn) {
    if (std::find(g_handlers.begin(), g_handlers.end(), fn) == g_handlers.end()) g_handlers.push_back(fn);
}

void RemoveEventHandler(EventFn fn) {
    g_handlers.erase(std::remove(g_handlers.begin(), g_handlers.end(), fn), g_handlers.end());
}

void PumpEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || DisplayLost()) return;
    // If the display connection dies during the polling, OnDisplay abandons the loop midway.
    OnDisplay([] {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) g_quit = true;
            // A handler must not add or remove handlers: that can invalidate this loop's
            // iterators.
            for (EventFn fn : g_handlers) fn(&ev);
        }
    });
}

bool QuitRequested() { return g_quit; }
void ClearQuitRequest() { g_quit = false; }

}  // namespace host::sdl
