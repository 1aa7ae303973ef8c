// Projected polygons drawn into a camera's buffer: the terrain's polygons and
// the sky's haze band. A polygon is a render object whose screen vertices lie
// in the frame's vertex pool; its draw walks the edges scan line by scan line
// and hands every span to the span renderers, hazing by scan line.
#pragma once

#include <cstdint>

#include "engine/render/camera.h"
#include "engine/render/haze.h"
#include "engine/render/polydisp.h"

struct DitherSet;
struct TextureSlot;

// The frame's screen vertices: a polygon takes its n at next_vertex.
constexpr int32_t MAX_VERTICES = 900;
extern ScreenVertex screen_vertices[MAX_VERTICES];
extern int32_t next_vertex;
// n vertices from the pool, or null when the frame has used them up.
ScreenVertex* TakeScreenVertices(int32_t n);

// The wireframe setting: 0 filled, 1 filled with a dot at each span's left
// end, 2 dots only.
extern int32_t RPrimWireframe;
constexpr uint8_t kWireframeColour = 239;

// Whether an affine polygon covering one row, its top corner on the row
// above, takes its own short walk (the general walk gives the same pixels;
// tests compare the two).
extern bool RPrimOneRowWalk;

class RPrimPolygon : public RenderObject {
public:
    RPrimPolygon() { keeps_toward_zero = true; }
    void DrawFrontToBack(RenderCamera* camera) override { Draw(camera); }
    void Draw(RenderCamera* camera);

    uint8_t render_mode = kRenderFlat;
    TextureSlot* texture = nullptr;
    uint8_t flags = 0;
    int32_t count = 0;
    ScreenVertex* vertices = nullptr;

private:
    // `dither`: the dither tables of a dithered polygon, else null; x0 and
    // x1 the columns drawn (x1 inclusive).
    void WalkEdges(int32_t first, int32_t last, int32_t top, int32_t x0, int32_t x1, RenderCamera* camera,
                   const DitherSet* dither);
    // The only row of an affine, y-monotone polygon, `row`, whose top
    // corner lies on the row above.
    void WalkOneRow(int32_t row, int32_t top, int32_t x0, int32_t x1, RenderCamera* camera, const DitherSet* dither);
    void WalkEdgeTable(int32_t first, int32_t last, RenderCamera* camera, const DitherSet* dither);
};

// The camera's draw loop around one list: rounding toward zero, once set by
// a polygon's draw, stays set while the next object drawn keeps it too, and
// the caller's rounding comes back before any other object is drawn and when
// the loop ends. Setting the rounding stalls the floating-point pipeline, and
// a frame draws its terrain polygons one after another.
class TowardZeroRun {
public:
    TowardZeroRun() = default;
    TowardZeroRun(const TowardZeroRun&) = delete;
    TowardZeroRun& operator=(const TowardZeroRun&) = delete;
    ~TowardZeroRun() { End(); }
    // Before drawing `object`.
    void Next(const RenderObject* object);
    void End();
};

class VPolyPool {
public:
    VPolyPool() = default;
    ~VPolyPool() { Clear(); }
    VPolyPool(const VPolyPool&) = delete;
    VPolyPool& operator=(const VPolyPool&) = delete;

    // n consecutive records, or null: at most capacity - 1 a frame.
    RPrimPolygon* Alloc(int32_t n);
    // Every record back, their texture fields cleared, and the vertex pool.
    void Reset();
    void SetCapacity(int32_t n);
    void Resize(int32_t n) { SetCapacity(n); }
    void Reallocate() { SetCapacity(capacity); }
    void Clear();

    RPrimPolygon* vpolys = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
    int32_t high_water = 0;
};

// A terrain mesh vertex: world position, then the camera-space position the
// transform writes.
struct MeshVertex {
    int32_t x, y, z;
    int32_t cx, cy, cz;
};
void TransformVertices(MeshVertex* vertices, int32_t count, const FixVector& offset, const RenderCamera* camera);

// The haze level of a depth with 8 fraction bits: depth x count x 256 / the
// maximum distance, within 0 .. count x 256 - 1.
int32_t HazeValue(const HazeTables* haze, int32_t depth);
const uint8_t* HazeTableRow(const HazeTables* haze, int32_t n);
