// Terrain meshes: the drawable surface of one block at one detail level, a
// grid of 1 x 1 to 8 x 8 quads built from a mesh chunk, kept crack-free
// against its four neighbours (shared vertices at equal levels, heights forced
// from a coarser neighbour, whose drawing takes in the finer edge's vertices)
// and morphed between its fine and its
// coarse shape. Records come from a fixed pool of 64.
//
// Mesh chunk of level dl (little-endian), V = (n + 1)^2, n = 8 >> dl:
//   u8 dl, u8 height shift, V u8 heights, V s16 morph deltas,
//   s16 u origin, s16 v origin, s16 uv step, 8-character texture name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/rprim.h"

class MDF;
class TBlock;
class LodMorphTable;
class RenderCamera;

// Block-local world position, then the camera-space position the per-frame
// transform writes.
using TMeshVertex = MeshVertex;

struct TMeshQuad {
    // Corners (r, c), (r + 1, c), (r + 1, c + 1), (r, c + 1).
    TMeshVertex* v[4];
    int32_t* uv[4];
    // The off-screen sides of each corner, in the mesh that holds the
    // corner's vertex (see TMesh::off_sides).
    const uint8_t* sides[4];
};

enum TMeshEdgeState : uint8_t { FREE = 0, STITCHED = 1, MATCHED = 2 };

constexpr int32_t kTMeshPoolSize = 64;
// Decoded mesh shapes kept for blocks built again (about 300 bytes each).
constexpr size_t kTMeshKeptShapes = 256;
constexpr int32_t kTMeshMaxVertices = 81;
constexpr int32_t kTMeshMaxQuads = 64;

// Bytes a mesh chunk of level dl (0..3) holds.
constexpr uint32_t TMeshChunkBytes(int32_t dl) {
    const uint32_t v = ((8u >> dl) + 1) * ((8u >> dl) + 1);
    return 16 + 3 * v;
}

class TMesh {
public:
    // Set-up: keeps the values, allocates the pool.
    static void InitSystem(int32_t maxPolys, MDF* mdf, LodMorphTable* table, int32_t perspectiveDepth);
    static void AllocPool();
    // Releases every record still in use and frees the pool.
    static void FreePool();
    static int32_t InUse();
    static int32_t HighestInUse();
    static TMesh* PoolRecord(int32_t i);
    static int32_t MaxPolys();
    static int32_t PerspectiveDepth();
    static void SetPerspectiveDepth(int32_t distance);
    static MDF* Mdf();
    // The decoded shapes kept for meshes built again, how many shapes were
    // decoded from their chunks, and dropping the kept ones (a new map).
    static size_t KeptShapes();
    static uint64_t ShapesBuilt();
    static void ForgetShapes();

    // Built at the coarse shape, then morphed to `transition`. Null when the
    // pool is full.
    static TMesh* Create(const uint8_t* chunk, const char* id, TBlock* block, int32_t level, int32_t transition);
    static TMesh* Load(const uint8_t* chunk, const char* id, TBlock* block, int32_t level, int32_t transition);
    void Release();
    // d morph steps; negative moves towards the fine shape.
    void Morph(int32_t d);
    void Stitch(int32_t edge, TMesh* other);
    void Unstitch(int32_t edge);
    // This (the finer mesh) takes its edge heights from `coarse`.
    void MatchEdge(int32_t edge, TMesh* coarse);
    int32_t DetailLevel() const { return detail_level; }

    // Drawing, in this order each frame: BeginFrame, Transform of every mesh
    // in view, Draw of every mesh in view (polygons into the camera's
    // front-to-back list), and EndFrame once the camera has drawn its lists.
    static void BeginFrame(RenderCamera* camera);
    void Transform(RenderCamera* camera);
    void Draw(RenderCamera* camera);
    static void EndFrame();
    // Polygon records the frame has taken so far.
    static int32_t FramePolygons();
    TMesh* Neighbour(int32_t edge) const;

    TMeshVertex& Vertex(int32_t r, int32_t c) { return vertices[r * vertices_per_side + c]; }
    const uint8_t* SidesOf(const TMeshVertex* v) const { return off_sides + (v - vertices); }

    char id[9] = {};
    int32_t vertex_count = 0;
    int32_t vertices_per_side = 0;
    TMeshVertex vertices[kTMeshMaxVertices] = {};
    // For each vertex, as of its last transform: the sides of the screen box
    // (bit 0 left, 1 above, 2 right, 3 below) it lies beyond by the drawing's
    // rejection margin, and in bits 4 to 7 the sides it lies beyond at all.
    uint8_t off_sides[kTMeshMaxVertices] = {};
    int16_t morph[kTMeshMaxVertices] = {};
    TBlock* block = nullptr;
    int32_t origin[3] = {};
    int32_t column = 0, row = 0;
    int32_t lowest = 0, highest = 0;
    int32_t detail_level = 0;
    int32_t transition = 0;
    uint16_t quad_count = 0;
    uint16_t quads_per_side = 0;
    TMeshQuad quads[kTMeshMaxQuads] = {};
    int32_t uv[kTMeshMaxVertices][2] = {};
    char texture[9] = {};
    // The texture cache's key of that name.
    char texture_key[9] = {};
    int32_t last_transformed = 0;
    // The drawing pass (one per BeginFrame) of the last transform, 0 when the
    // vertices changed since.
    uint32_t transform_pass = 0;
    int32_t last_visible = 0;
    uint8_t edge_state[4] = {};

private:
    void PointEdge(int32_t edge, TMesh* source);
};
