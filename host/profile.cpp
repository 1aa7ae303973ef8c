/*
 * Appends each frame's two figures to the file KN_PROFILE names, opened at the first call that
 * asks for it, and tells the real time since loading.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/host.h"

namespace host::profile {

namespace {

// Taken while the program loads, before main runs: the start of the run.
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

FILE* g_file = nullptr;
bool g_checked = false;
bool g_first = true;

FILE* File() {
    if (!g_checked) {
        // Set before the open is tried: an unset variable or a failed open leaves profiling off
        // for the whole run.
        g_checked = true;
        if (const char* path = std::getenv("KN_PROFILE"); path && *path) g_file = std::fopen(path, "w");
    }
    return g_file;
}

}  // namespace

bool On() { return File() != nullptr; }

uint64_t RealNanos() {
    // A steady clock never steps back, so the difference cannot wrap when made unsigned.
    const auto d = std::chrono::steady_clock::now() - g_start;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

void Frame(uint64_t simulation, uint64_t render) {
    FILE* f = File();
    if (!f) return;
    if (g_first) {
        g_first = false;
        std::fprintf(f, "first-frame %llu\n", static_cast<unsigned long long>(RealNanos()));
    }
    std::fprintf(f, "frame %llu %llu\n", static_cast<unsigned long long>(simulation),
                 static_cast<unsigned long long>(render));
    // Flushed every frame, so a run that is killed keeps the lines so far.
    std::fflush(f);
}

}  // namespace host::profile
