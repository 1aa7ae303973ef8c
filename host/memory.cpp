#include "host/host.h"

#include <cstdlib>

namespace host {

namespace {
constexpr uint32_t kDefaultBudget = 16000000;

bool g_ready = false;
uint32_t g_budget = kDefaultBudget;
int64_t g_charged = 0;

void Ready() {
    if (g_ready) return;
    g_ready = true;
    g_budget = kDefaultBudget;
    // A malformed figure is refused at start-up (SwitchError); here it keeps
    // the default.
    if (const char* s = std::getenv("KN_FREEMEM")) ParseMemoryBudget(s, &g_budget);
}
}  // namespace

uint32_t MemoryBudget() {
    Ready();
    return g_budget;
}

uint32_t MemoryFree() {
    Ready();
    int64_t left = static_cast<int64_t>(g_budget) - g_charged;
    if (left < 0) return 0;
    return static_cast<uint32_t>(left);
}

void MemoryCharge(int64_t bytes) {
    Ready();
    g_charged += bytes;
    // Releases of blocks charged before a reset must not lift the figure
    // above the machine's size.
    if (g_charged < 0) g_charged = 0;
}

void MemoryReset() {
    g_ready = false;
    g_charged = 0;
    Ready();
}

}  // namespace host
