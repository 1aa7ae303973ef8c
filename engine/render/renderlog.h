// The render log as the texture code sees it: a line sink that the render
// system installs when [RenderSystem] Logging is on. Without a sink nothing
// is formatted.
#pragma once

using RenderLogSink = void (*)(const char* line);

void SetRenderLogSink(RenderLogSink sink);
bool RenderLogging();
void RenderLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
