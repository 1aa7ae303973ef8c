#include "host/quit.h"

#ifdef KN_HAVE_SDL
#include "host/sdl/events.h"
#endif

namespace host {
namespace {
bool g_requested = false;
}

bool QuitRequested() {
#ifdef KN_HAVE_SDL
    if (sdl::QuitRequested()) return true;
#endif
    return g_requested;
}

void RequestQuit() { g_requested = true; }
void ClearQuitRequest() { g_requested = false; }

}  // namespace host
