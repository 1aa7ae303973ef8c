// Interim set-up entry points of engine systems that are not built yet. Each
// goes when its system lands and defines the entry point in its own module;
// until then the system holds nothing, as before its set-up.
#include <algorithm>
#include <cstring>

#include "engine/render/camera.h"
#include "engine/render/systems.h"
#include "engine/rendpub.h"

// Replaced by the sky (engine/sky).
void SkySystemInit(const char*) {}
// Until then the sky is one flat colour behind everything else: the camera's
// window is filled before any render object draws.
void SkyPreRender(RenderCamera* camera) {
    constexpr uint8_t kFlatSky = 230;   // the middle of the world palette's sky band
    if (!camera->pixels || camera->window_x1 < camera->window_x0) return;
    const int32_t x0 = std::max(camera->window_x0, 0), x1 = std::min(camera->window_x1, camera->buffer_width - 1);
    const int32_t y0 = std::max(camera->window_y0, 0), y1 = std::min(camera->window_y1, camera->buffer_height - 1);
    for (int32_t y = y0; x1 >= x0 && y <= y1; ++y)
        std::memset(camera->pixels + static_cast<size_t>(y) * camera->row_pitch + x0, kFlatSky,
                    static_cast<size_t>(x1 - x0 + 1));
}
void SkyPostRender(RenderCamera*) {}
// The sky's settings are kept for it; nothing draws them yet.
namespace {
struct SkySettings {
    int32_t image = 0;
    uint8_t colour = 0;
    int32_t haze = 0;
} g_sky;
}  // namespace
void RendPub_SetSkyImage(int32_t flag) { g_sky.image = flag ? 1 : 0; }
int32_t RendPub_GetSkyImage() { return g_sky.image; }
uint8_t RendPub_GetSkyColor() { return g_sky.colour; }
void RendPub_SetSkyColor(int32_t colour) { g_sky.colour = static_cast<uint8_t>(colour); }
int32_t RendPub_GetSkyHaze() { return g_sky.haze; }
void RendPub_SetSkyHaze(int32_t flag) { g_sky.haze = flag; }
// Replaced by the shadows' drawing (engine/shadow): until then a shadow keeps
// its texture and countdown but is never listed.
#include "engine/shadow/shadow.h"
void Shadow::Update() {}
void Shadow::Recalculate() {}
void Shadow::AddToCamera(RenderCamera*) {}
void Shadow::DrawFrontToBack(RenderCamera*) {}
// Replaced by the bitmap objects (engine/bitmap).
void BitmapSystemInit(MDF*) {}
void BitmapsPreRender(RenderCamera*) {}
void BitmapsPostRender(RenderCamera*) {}
