#include "host/trace.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

FILE* g_file = nullptr;
bool g_checked = false;

FILE* File() {
    if (!g_checked) {
        g_checked = true;
        const char* path = std::getenv("KN_TRACE");
        if (path && *path) g_file = std::fopen(path, "a");
    }
    return g_file;
}

}  // namespace

bool TraceOn() { return File() != nullptr; }

void TraceWrite(const char* line) {
    FILE* f = File();
    if (!f) return;
    std::fputs(line, f);
    std::fputc('\n', f);
    std::fflush(f);
}

}  // namespace host
