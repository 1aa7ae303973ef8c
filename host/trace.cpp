#include "host/trace.h"

#include <cstdlib>
#include <string>

#include "host/outfile.h"

namespace host {
namespace {

OutputFile g_file;
bool g_checked = false;

bool Open() {
    if (!g_checked) {
        g_checked = true;
        const char* path = std::getenv("KN_TRACE");
        if (path && *path) g_file.Open("KN_TRACE", path, true);
    }
    return g_file.IsOpen();
}

}  // namespace

bool TraceOn() { return Open(); }

void TraceWrite(const char* line) {
    if (!Open()) return;
    // One write a line: a refused one leaves no part of it.
    std::string whole = line;
    whole += '\n';
    g_file.Write(whole.data(), whole.size());
}

}  // namespace host
