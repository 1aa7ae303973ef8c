#include "host/host.h"

#include <cstdlib>

namespace host {

namespace {
constexpr uint32_t kDefaultBudget = 16000000;
constexpr uint32_t kMaxBudget = 0x7FFFFFFF;

bool g_ready = false;
uint32_t g_budget = kDefaultBudget;
int64_t g_charged = 0;

void Ready() {
    if (g_ready) return;
    g_ready = true;
    g_budget = kDefaultBudget;
    if (const char* s = std::getenv("KN_FREEMEM")) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(s, &end, 10);
        if (end != s && *end == '\0') g_budget = v > kMaxBudget ? kMaxBudget : static_cast<uint32_t>(v);
    }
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
