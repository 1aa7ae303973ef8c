// The public interface's camera entries: creation, registration of the
// engine's systems, rendering and point projection.
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "platform/fixmath.h"

RenderCamera* RendPub_CreateCamera(const CameraBlock* block) {
    auto* camera = new RenderCamera(*block);
    render_view.camera = camera;
    camera->position = FixVector{block->position_x, block->position_y, block->position_z};
    render_view.viewer = camera->position;
    camera->SetMatrix(block->matrix);
    return camera;
}

void RendPub_DestroyCamera(RenderCamera* camera) {
    if (render_view.camera == camera) render_view.camera = nullptr;
    delete camera;
}

void RendPub_RenderCamera(RenderCamera* camera) {
    if (!camera) return;
    camera->Render();
    RendPub_Log("Render times: sky %u, terrain %u, objects %u", 0u, 0u, 0u);
}

void RendPub_CameraAddTerrain(RenderCamera* camera) { camera->AddCallbacks(TerrainPreRender, TerrainPostRender); }
void RendPub_CameraAddObjects(RenderCamera* camera) { camera->AddCallbacks(ObjectsPreRender, ObjectsPostRender); }
void RendPub_CameraAddBitmaps(RenderCamera* camera) { camera->AddCallbacks(BitmapsPreRender, BitmapsPostRender); }
void RendPub_CameraAddSky(RenderCamera* camera) { camera->AddCallbacks(SkyPreRender, SkyPostRender); }

void RendPub_ProjectPoint(RenderCamera* camera, int32_t x, int32_t y, int32_t z, ProjectedPoint* result) {
    const double dx = static_cast<double>(x) - camera->position.x;
    const double dy = static_cast<double>(y) - camera->position.y;
    const double dz = static_cast<double>(z) - camera->position.z;
    auto row = [&](int r) {
        const FixVector& m = camera->matrix.row[r];
        return (m.x * dx + m.y * dy + m.z * dz) / 4096.0;
    };
    double depth = row(1);
    if (depth < camera->near_clip) depth = camera->near_clip;
    const double s = std::ldexp(1.0, camera->focal_shift + 8);
    result->x = FloatToInt32(row(0) * s / depth + camera->centre_x);
    result->y = FloatToInt32(-row(2) * s / depth + camera->centre_y);
    result->depth = FloatToInt32(depth);
}
