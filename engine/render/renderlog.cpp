/*
 * Formats printf-style lines into a fixed buffer for one installed sink; text past 511 characters
 * is cut, and a null sink disables it.
 */
#include "engine/render/renderlog.h"

#include <cstdarg>
#include <cstdio>

namespace {
RenderLogSink g_sink = nullptr;
}

void SetRenderLogSink(RenderLogSink sink) { g_sink = sink; }

bool RenderLogging() { return g_sink != nullptr; }

void RenderLogf(const char* format, ...) {
    if (!g_sink) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_sink(line);
}
