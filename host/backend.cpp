/*
 * Chooses between running headless and in an SDL window, and sets the clock to match: virtual when
 * headless, real otherwise. The first CurrentBackend() call decides from the environment unless
 * SelectBackend() came before it; either way UseVirtual() resets the clock, dropping timers and
 * hooks. A shared flag lets Abort() finish a partly printed line first.
 */
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {
bool g_chosen = false;
Backend g_backend = Backend::Headless;

Backend ChooseFromEnvironment() {
    const char* want = std::getenv("KN_HOST");
    if (want && std::strcmp(want, "headless") == 0) return Backend::Headless;
    if (want && std::strcmp(want, "sdl") == 0) return SdlAvailable() ? Backend::Sdl : Backend::Headless;
    // An unset or unknown KN_HOST lands here.
    return (SdlAvailable() && DisplayNamed()) ? Backend::Sdl : Backend::Headless;
}
}  // namespace

namespace {
bool g_textLineOpen = false;
}  // namespace

void TextLineOpen() { g_textLineOpen = true; }

void TextLineBreak() {
    if (!g_textLineOpen) return;
    g_textLineOpen = false;
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool DisplayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wl && *wl);
}

bool SdlAvailable() {
#ifdef KN_HAVE_SDL
    return true;
#else
    return false;
#endif
}

Backend CurrentBackend() {
    if (!g_chosen) {
        g_backend = ChooseFromEnvironment();
        g_chosen = true;
        clock::UseVirtual(g_backend == Backend::Headless);
    }
    return g_backend;
}

// Asking does not trigger the choice, so this is false until one is made.
bool InWindow() { return g_chosen && g_backend == Backend::Sdl; }

void SelectBackend(Backend b) {
    g_backend = b;
    g_chosen = true;
    clock::UseVirtual(b == Backend::Headless);
}

[[noreturn]] void Abort(const char* message, int exitStatus) {
    TextLineBreak();
    std::fprintf(stderr, "host: %s\n", message);
    std::fflush(stderr);
    // Skips exit handlers and static destructors.
    std::_Exit(exitStatus);
}

}  // namespace host
