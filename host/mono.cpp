/*
 * Holds a text page that callers fill through a pointer, and rewrites a file from it on each
 * refresh, under a name cached until reset.
 */
#include "host/mono.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host::mono {

namespace {

uint8_t g_page[kPageSize];
bool g_read = false;
std::string g_sink;

const std::string& Sink() {
    if (!g_read) {
        const char* name = std::getenv("KN_MONO");
        g_sink = name ? name : "";
        g_read = true;
    }
    return g_sink;
}

}  // namespace

bool Present() { return !Sink().empty(); }

uint8_t* Page() { return g_page; }

void Refresh() {
    if (!Present()) return;
    FILE* f = std::fopen(Sink().c_str(), "w");
    if (!f) return;
    for (int row = 0; row < kRows; ++row) {
        char line[kColumns + 1];
        int used = 0;
        for (int col = 0; col < kColumns; ++col) {
            // Row 1, column 2 is at (80 + 2) * 2 = 164; its attribute at 165 is skipped.
            const uint8_t ch = g_page[(row * kColumns + col) * 2];
            line[col] = ch >= 0x20 ? static_cast<char>(ch) : ' ';
            if (line[col] != ' ') used = col + 1;
        }
        // A full row puts the newline in the extra byte, line[80]; a blank one writes only the
        // newline.
        line[used] = '\n';
        std::fwrite(line, 1, static_cast<size_t>(used) + 1, f);
    }
    std::fclose(f);
}

void Reset() {
    std::memset(g_page, 0, sizeof g_page);
    // The next Sink() call does the lookup.
    g_read = false;
}

}  // namespace host::mono
