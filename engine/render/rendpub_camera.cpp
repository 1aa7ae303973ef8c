// The public interface's camera entries: creation, registration of the
// engine's systems, rendering and point projection.
#include <cmath>

#include "engine/math/vecmath.h"
#include "engine/render/camera.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "platform/fixmath.h"

RenderCamera* RendPub_CreateCamera(const CameraBlock* block) {
    auto* camera = new RenderCamera(*block);
    // A new camera at once becomes the one the render view shows, replacing any earlier one.
    render_view.camera = camera;
    camera->position = FixVector{block->position_x, block->position_y, block->position_z};
    render_view.viewer = camera->position;
    camera->SetMatrix(block->matrix);
    return camera;
}

void RendPub_DestroyCamera(RenderCamera* camera) {
    // Clears the view's pointer before the delete so that it is not left on a dead camera. Another
    // camera being shown stays in place.
    if (render_view.camera == camera) render_view.camera = nullptr;
    delete camera;
}

void RendPub_RenderCamera(RenderCamera* camera) {
    if (!camera) return;
    camera->Render();
    // The engine keeps no such counts.
    RendPub_Log("Render ticks: %d", 0);
    RendPub_Log("Polygon count: %d", 0);
    RendPub_Log("Drawn polygon count: %d", 0);
}

void RendPub_CameraAddTerrain(RenderCamera* camera) { camera->AddCallbacks(TerrainPreRender, TerrainPostRender); }
void RendPub_CameraAddObjects(RenderCamera* camera) { camera->AddCallbacks(ObjectsPreRender, ObjectsPostRender); }
void RendPub_CameraAddBitmaps(RenderCamera* camera) { camera->AddCallbacks(BitmapsPreRender, BitmapsPostRender); }
void RendPub_CameraAddSky(RenderCamera* camera) { camera->AddCallbacks(SkyPreRender, SkyPostRender); }

// Projects a world point to the screen: the offset from the camera is turned by the matrix, whose
// row 0 gives the sideways part, row 1 the depth and row 2 the height. With 4096 on the matrix
// diagonal, focal_shift 0 and an offset of (100, 1000, 50), the point lands 25.6 right of the
// centre and 12.8 above it before conversion to integers, at depth 1000.
void RendPub_ProjectPoint(RenderCamera* camera, int32_t x, int32_t y, int32_t z, ProjectedPoint* result) {
    // Subtracting as doubles avoids the overflow that two distant 32-bit coordinates could cause.
    const double dx = static_cast<double>(x) - camera->position.x;
    const double dy = static_cast<double>(y) - camera->position.y;
    const double dz = static_cast<double>(z) - camera->position.z;
    auto row = [&](int r) {
        const FixVector& m = camera->matrix.row[r];
        return (m.x * dx + m.y * dy + m.z * dz) / 4096.0;
    };
    double depth = row(1);
    // A point nearer than the near clip, or behind the camera, is projected as if at that
    // distance, and the clamped depth is what the caller receives. A positive near clip also keeps
    // the divisions below from meeting zero.
    if (depth < camera->near_clip) depth = camera->near_clip;
    // The scale is 256 at shift 0 and doubles with each further step.
    const double s = std::ldexp(1.0, camera->focal_shift + 8);
    result->x = FloatToInt32(row(0) * s / depth + camera->centre_x);
    // The height is negated because screen rows count downward.
    result->y = FloatToInt32(-row(2) * s / depth + camera->centre_y);
    result->depth = FloatToInt32(depth);
}

// ---------------------------------------------------------------- placing and aiming

namespace {

// The render view shows the last camera created or moved.
void ShowInView(RenderCamera* camera) {
    render_view.camera = camera;
    // The view holds its own copy of the position, so each move has to refresh it.
    render_view.viewer = camera->position;
}

constexpr FixMatrix kViewerIdentity{{{kFixOne, 0, 0}, {0, kFixOne, 0}, {0, 0, kFixOne}}};

}  // namespace

void RendPub_SetCameraPosition(RenderCamera* camera, int32_t x, int32_t y, int32_t z) {
    camera->position = FixVector{x, y, z};
    ShowInView(camera);
}

void RendPub_OffsetCamera(RenderCamera* camera, int32_t dx, int32_t dy, int32_t dz) {
    camera->position.x += dx;
    camera->position.y += dy;
    camera->position.z += dz;
    ShowInView(camera);
}

FixVector RendPub_GetCameraPosition(RenderCamera* camera) { return camera->position; }

void RendPub_SetCameraOrientation(RenderCamera* camera, Angle16 rz, Angle16 rx, Angle16 ry) {
    camera->SetOrientation(rz, rx, ry);
    // The angles are absolute, so the view matrix starts again from identity. Rotations do not
    // commute: the Z, X, Y order must stay, or the same angles would give another orientation.
    render_view.matrix = kViewerIdentity;
    FixMatRotateZ(&render_view.matrix, rz);
    FixMatRotateX(&render_view.matrix, rx);
    FixMatRotateY(&render_view.matrix, ry);
}

void RendPub_RotateCameraZ(RenderCamera* camera, Angle16 angle) {
    // This turn and the X and Y ones below are relative and add to the current orientation. The
    // camera and the view hold separate matrices, so both are turned by the same angle.
    camera->RotateZ(angle);
    FixMatRotateZ(&render_view.matrix, angle);
}

void RendPub_RotateCameraX(RenderCamera* camera, Angle16 angle) {
    camera->RotateX(angle);
    FixMatRotateX(&render_view.matrix, angle);
}

void RendPub_RotateCameraY(RenderCamera* camera, Angle16 angle) {
    camera->RotateY(angle);
    FixMatRotateY(&render_view.matrix, angle);
}

// Replaces the camera's matrix alone; render_view.matrix keeps its value.
void RendPub_SetCameraMatrix(RenderCamera* camera, FixMatrix matrix) { camera->matrix = matrix; }
FixMatrix RendPub_GetCameraMatrix(RenderCamera* camera) { return camera->matrix; }
// Repeated fixed-point turns build up rounding error; this brings the rows back to unit length and
// right angles.
void RendPub_OrthonormalizeCamera(RenderCamera* camera) { FixMat12Orthonormalize(&camera->matrix); }

// ---------------------------------------------------------------- clips, lens, window and buffer

void RendPub_SetCameraNearClip(RenderCamera* camera, int32_t distance) { camera->near_clip = distance; }
int32_t RendPub_GetCameraNearClip(RenderCamera* camera) { return camera->near_clip; }
void RendPub_SetCameraFarClip(RenderCamera* camera, int32_t distance) { camera->far_clip = distance; }
int32_t RendPub_GetCameraFarClip(RenderCamera* camera) { return camera->far_clip; }

void RendPub_SetCameraClip(RenderCamera* camera, int32_t nearClip, int32_t farClip) {
    camera->near_clip = nearClip;
    camera->far_clip = farClip;
    // The far distance also sets the view's depth range, which the separate near and far setters
    // leave alone.
    render_view.SetDepthRange(farClip);
}

void RendPub_SetCameraFocalShift(RenderCamera* camera, int32_t shift) {
    camera->focal_shift = shift;
    // The cone is recomputed after a change of focal shift, and likewise after a change of centre
    // below.
    camera->ComputeCone();
}

int32_t RendPub_GetCameraFocalShift(RenderCamera* camera) { return camera->focal_shift; }

void RendPub_SetCameraCentre(RenderCamera* camera, int32_t x, int32_t y) {
    camera->centre_x = x;
    camera->centre_y = y;
    camera->centre_z = 0;
    camera->ComputeCone();
}

FixVector RendPub_GetCameraCentre(RenderCamera* camera) {
    return FixVector{camera->centre_x, camera->centre_y, camera->centre_z};
}

void RendPub_SetCameraWindow(RenderCamera* camera, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    camera->SetWindow(x0, y0, x1, y1);
}

void RendPub_SetCameraBuffer(RenderCamera* camera, int32_t width, int32_t height, uint8_t* pixels) {
    camera->buffer_width = width;
    camera->buffer_height = height;
    // Rows are taken as packed, with no padding between them. The camera stores the pointer, not a
    // copy, so the buffer must outlive its use here.
    camera->row_pitch = width;
    camera->pixels = pixels;
}

// ---------------------------------------------------------------- clock, texturing

void RendPub_SetCameraClock(RenderCamera* camera, int32_t time) {
    camera->clock = time;
    // Setting the clock makes the step the whole new time, as if it had advanced from zero.
    // Advancing instead adds: from clock 100, a step of 5 gives clock 105 and step 5.
    camera->step = time;
}

int32_t RendPub_GetCameraClock(RenderCamera* camera) { return camera->clock; }
int32_t RendPub_GetCameraStep(RenderCamera* camera) { return camera->step; }

void RendPub_AdvanceCameraClock(RenderCamera* camera, int32_t step) {
    camera->step = step;
    camera->clock += step;
}

// Only the low byte of the flag is kept, so 256 would store 0.
void RendPub_SetCameraTextures(RenderCamera* camera, int32_t flag) { camera->textures = static_cast<uint8_t>(flag); }
uint8_t RendPub_GetCameraTextures(RenderCamera* camera) { return camera->textures; }
void RendPub_SetCameraFlatColor(RenderCamera* camera, int32_t index) {
    camera->flat_colour = static_cast<uint8_t>(index);
}

// ---------------------------------------------------------------- haze and textures

void RendPub_HazeOn() {
    // The haze tables do not exist until the render system is set up; before that, the haze calls
    // do nothing.
    if (render_system.haze) render_system.haze->on = 1;
}

void RendPub_HazeOff() {
    if (render_system.haze) render_system.haze->on = 0;
}

void RendPub_ToggleHaze() {
    if (render_system.haze) render_system.haze->on = !render_system.haze->on;
}

void RendPub_SetHazeDistance(int32_t distance) {
    if (render_system.haze) render_system.haze->SetMaxDistance(distance);
}

void RendPub_ReleaseAllTextures() { render_system.ReleaseAllTextures(); }
