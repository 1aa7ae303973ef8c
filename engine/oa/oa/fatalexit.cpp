#include "engine/oa/oa/fatalexit.h"

#include <cstdio>
#include <cstdlib>

#include "engine/render/errors.h"
#include "host/dos_host.h"

namespace {

constexpr size_t kMessageSize = 160;
constexpr uint8_t kTextMode = 3;   // 80 x 25 colour text

uint8_t g_pending = 0;
char g_message[kMessageSize];

// Registered before the game's own code runs, so it runs after the handlers
// the game registers later.
const int g_registered = std::atexit(FatalExitPrinter);

}  // namespace

int32_t FatalExit(int32_t number, const char* text) {
    if (g_pending) return number;
    g_pending = 1;
    int n = std::snprintf(g_message, kMessageSize, "error: %ld", static_cast<long>(number));
    if (text && n >= 0 && static_cast<size_t>(n) < kMessageSize)
        std::snprintf(g_message + n, kMessageSize - static_cast<size_t>(n), "\n%s", text);
    std::exit(1);
}

bool FatalExitPending() { return g_pending != 0; }

void FatalExitForget() { g_pending = 0; }

void FatalExitPrinter() {
    (void)g_registered;
    if (!g_pending) return;
    g_pending = 0;
    host::dos::VideoSetMode(kTextMode);
    // The text screen of this host is the terminal's error stream; the game's
    // error log gets the message too when it has taken the engine's reports.
    std::fprintf(stderr, "%s\n", g_message);
    std::fflush(stderr);
    FILE* log = EngineErrorStream();
    if (log && log != stderr) {
        std::fprintf(log, "%s\n", g_message);
        std::fflush(log);
    }
    std::_Exit(1);
}
