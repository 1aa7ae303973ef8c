// Drawing one object model for the render view: every primitive transforms
// its vertices into camera space once per draw, is culled against the near
// and far planes and, one-sided, by its screen winding, and queues a render
// item (polygon, line or point) in the frame arena, clipped against the near
// and far planes where it crosses them. The render view then sorts the
// object's items by depth and draws them through the item polygon renderer,
// the shaded line, the pane line and the filled ellipse.
#pragma once

#include <cstdint>

#include "engine/math/vecmath.h"
#include "engine/render/itempoly.h"
#include "engine/render/rendersys.h"

class RenderView;
class RenderCamera;
struct Model;
struct ModelVertex;

// The per-draw state of one model vertex.
struct TransformedVertex {
    int32_t x, y, z;        // camera space: y into the screen, z up
    int32_t sx, sy;         // screen position, 8 fraction bits
    uint8_t flags;
    uint8_t intensity;      // smooth-lighting intensity 0..255
};

enum : uint8_t {
    kTvIntensity = 0x01,    // intensity computed
    kTvSide = 0x02,         // ... for this side
    kTvClipMask = 0x0C,     // clip code << 2: 1 nearer than near, 2 beyond far
    kTvProjected = 0x10,
    kTvTransformed = 0x20,
};
constexpr uint8_t kClipNear = 1;
constexpr uint8_t kClipFar = 2;

struct MeshDrawContext {
    int32_t eye[4];          // viewer to object origin in model axes, and x * y
    int32_t rows[3][4];      // the paired-product transform
    const RenderView* view;
    // What the primitives read of the view and its camera.
    int32_t near_distance, far_distance;
    int32_t centre_x, centre_y;   // 8 fraction bits
    int32_t shift;                // focal shift + 8
    int32_t x_factor, y_factor;   // MulDiv8 factors giving the same projection
};

// Mode bits the item builders set (the item polygon renderer gives them
// their drawing meaning).
enum : int32_t {
    kItemFlat = 0x80,
    kItemShaded = 0x40,
    kItemMappedClear = 1,
    kItemMappedColour = 2,
    kItemMappedShaded = 4,
    kItemTextured = 1024,
};

struct PolygonItem : RenderItem {
    int32_t colour;
    const TextureEntry* texture;
    const uint8_t* table;
    int32_t mode;
    ItemVertex* vertices;
    int32_t capacity;
    uint8_t count;
};

struct PointItem : RenderItem {
    int16_t radius, x, y;
    uint8_t colour;
};

struct LineItem : RenderItem {
    const uint8_t* table;
    uint8_t colour;
    ItemVertex* ends;
    int32_t count;
};

// Each of n model vertices transformed into camera space, classified
// against the depth planes and, between them, projected into its record;
// several vertices at a time where the processor allows, with the same
// records as one by one.
void PrepareModelVertices(const MeshDrawContext& c, const ModelVertex* v, TransformedVertex* t, int32_t n);
void PrepareModelVerticesOneByOne(const MeshDrawContext& c, const ModelVertex* v, TransformedVertex* t, int32_t n);

// The ItemVertex records of one object's items (the primitive scratch of the
// world set-up when there is one); reset for every object.
constexpr int32_t kItemVertexPoolSize = 10000;
void ItemVertexPoolReset();
int32_t ItemVertexPoolUsed();
// The records of the transformed-vertex pool used by the last model draw.
int32_t TransformedVerticesUsed();

// The colour table of the object being drawn (its haze row); mapped polygons
// of light modes 0 and 1 draw through it. Null: texels as they are.
void SetObjectColourTable(const uint8_t* table);

// Queues the model's items in the frame arena for the global render view.
void DrawModel(Model& model, const RenderView& view, const FixMatrix& objectMatrix, const FixVector& position);

// The objects' pass copies its camera into the global render view and the
// draw target: viewer position and matrix (20.12 to 16.16), centre, window
// (bottom edge + 1) and the camera itself.
void RenderViewFromCamera(RenderView& view, RenderCamera& camera, DrawRecord* target);

// The draw routines of the three item kinds.
void DrawPolygonItem(RenderItem* item, const DrawRecord* record);
void DrawPointItem(RenderItem* item, const DrawRecord* record);
void DrawLineItem(RenderItem* item, const DrawRecord* record);
