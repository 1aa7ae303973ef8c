// Object models: one level of detail of an object's appearance (a FORM SPLY),
// read into a list of shared vertices, a list of textures and a list of
// primitives (one- and two-sided flat or smooth polygons, texture-mapped
// polygons, lines and discs) with each polygon's plane and the vertices'
// normals for smooth lighting. Drawing them is modeldraw.h's.
//
// Model axes: +x right, +y forward, +z up; front faces run clockwise on the
// screen.
#pragma once

#include <cstdint>

#include "engine/math/vecmath.h"
#include "engine/render/itempoly.h"

class IFFFile;
class RenderView;
struct RenderItem;
struct TransformedVertex;
struct MeshDrawContext;
struct PolygonItem;

// The transformed-vertex pool of one model draw: no model may have more.
constexpr uint32_t kMaxModelVertices = 500;
// Texture sides accepted from a file.
constexpr uint32_t kMaxTextureSide = 1024;

struct ModelVertex {
    int32_t x, y, z;
    int32_t xy;                    // FixMul(x, y), for the two-multiplication transform
    TransformedVertex* link;       // this draw's transformed record, or null
    int32_t nx, ny, nz;            // normal sums while loading, then the unit normal
    int32_t nxy;                   // FixMul(nx, ny)
};

class VertexList {
public:
    VertexList() = default;
    ~VertexList() { Release(); }
    VertexList(const VertexList&) = delete;
    VertexList& operator=(const VertexList&) = delete;

    // Reads VERT of the current form: 0 on success, 1 when there is none, it
    // holds more than kMaxModelVertices vertices or memory runs out.
    int init(IFFFile& file);
    // Sums become unit normals; 1 when there were any, 0 otherwise.
    int FinishNormals();
    void AddNormal(const FixVector& normal, int32_t index);
    void ResetLinks();
    void Release();

    uint32_t count = 0;
    ModelVertex* vertices = nullptr;
    uint8_t* normal_counts = nullptr;
    // The farthest vertex's distance from the model's origin, or -1 where it
    // is unknown or past 2^20 (the draw then tests no bound on it).
    double reach = -1;
};

class TextureList {
public:
    TextureList() = default;
    ~TextureList() { Release(); }
    TextureList(const TextureList&) = delete;
    TextureList& operator=(const TextureList&) = delete;

    // Reads FORM TXMS of the current form if there is one; pixel blocks go to
    // the render system's texture heap. 0 on success, 1 when a texture could
    // not be had (a bad TXMP counts: it gets no block).
    int init(IFFFile& file);
    void Release();
    // Row tables from the blocks' present addresses (the heap moves them).
    void BuildRowTables();
    const TextureEntry* Entry(uint32_t index) const { return index < count ? &entries[index] : nullptr; }

    uint32_t count = 0;
    TextureEntry* entries = nullptr;
};

// The texture list of the model being drawn.
extern TextureList* CurrentTextureList;

enum : uint8_t { kPrimitivePolygon = 1, kPrimitiveLine = 2, kPrimitiveDisc = 3 };

class Primitive {
public:
    explicit Primitive(uint8_t k) : kind(k) {}
    virtual ~Primitive() = default;
    // 1 when an item was queued, 0 when culled.
    virtual int Draw(MeshDrawContext& context) = 0;
    virtual RenderItem* MakeItem(const MeshDrawContext& context);
    // Reads one record at the reader's position; 0 when it is usable, 1 when
    // it is rejected (bad corner count or index, texture coordinates outside
    // their texture). The record is consumed either way.
    virtual int Read(IFFFile& file, VertexList& vertices, const TextureList& textures) = 0;

    uint8_t kind;
};

class PolygonPrimitive : public Primitive {
public:
    PolygonPrimitive() : Primitive(kPrimitivePolygon) {}
    int Draw(MeshDrawContext& context) final;
    void ComputePlane();
    virtual int Facing(const MeshDrawContext& context);
    virtual uint8_t LightMode() const { return light_mode; }
    virtual PolygonItem* BuildItem(int side, const MeshDrawContext& context) = 0;

    uint8_t colour = 0;
    uint8_t corner_count = 0;
    ModelVertex* corners[4] = {};
    int32_t two_sided = 0;
    int32_t draw_flag = 0;
    WinogradPair plane{};          // x', y', z', x'y' (x', y' divided by |z|)
    int32_t plane_distance = 0;
    uint8_t light_mode = 0;
    int32_t colour_word = 0;
    uint8_t side = 0;              // two-sided classes: the lighting side

protected:
    // Corner count, colour, light mode and indices of a 13-byte record; 1 when
    // the record is rejected.
    int ReadCorners(const uint8_t* record, VertexList& vertices);
    // The plane into the corners' normal sums (an accepted record only).
    void AddNormals(VertexList& vertices) const;
};

class ShadedPolygon : public PolygonPrimitive {
public:
    int Read(IFFFile& file, VertexList& vertices, const TextureList& textures) override;
    RenderItem* MakeItem(const MeshDrawContext& context) override;
    PolygonItem* BuildItem(int side, const MeshDrawContext& context) override;
};

class ShadedPolygon2 : public ShadedPolygon {
public:
    ShadedPolygon2() { two_sided = 1; }
    int Facing(const MeshDrawContext& context) override;
    RenderItem* MakeItem(const MeshDrawContext& context) override;
};

class MappedPolygon : public PolygonPrimitive {
public:
    int Read(IFFFile& file, VertexList& vertices, const TextureList& textures) override;
    RenderItem* MakeItem(const MeshDrawContext& context) override;
    PolygonItem* BuildItem(int side, const MeshDrawContext& context) override;

    int32_t uv[4][2] = {};         // 16.16 texels
    uint32_t texture_index = 0;
};

class MappedPolygon2 : public MappedPolygon {
public:
    MappedPolygon2() { two_sided = 1; }
    int Facing(const MeshDrawContext& context) override;
};

class LinePrimitive : public Primitive {
public:
    LinePrimitive() : Primitive(kPrimitiveLine) {}
    int Draw(MeshDrawContext& context) override;
    RenderItem* MakeItem(const MeshDrawContext& context) override;
    int Read(IFFFile& file, VertexList& vertices, const TextureList& textures) override;

    ModelVertex* a = nullptr;
    ModelVertex* b = nullptr;
    uint8_t light_mode = 0;
    uint8_t colour = 0;
    uint8_t level_a = 0, level_b = 0;   // nothing sets them
};

class DiscPrimitive : public Primitive {
public:
    DiscPrimitive() : Primitive(kPrimitiveDisc) {}
    int Draw(MeshDrawContext& context) override;
    int Read(IFFFile& file, VertexList& vertices, const TextureList& textures) override;

    ModelVertex* centre = nullptr;
    uint32_t radius = 0;
    uint8_t colour = 0;
};

// The spelling is the engine's own.
class PrimtiveList {
public:
    PrimtiveList() = default;
    ~PrimtiveList() { Release(); }
    PrimtiveList(const PrimtiveList&) = delete;
    PrimtiveList& operator=(const PrimtiveList&) = delete;

    // Counts the records of the six chunks and allocates the pool; 1 when
    // there is nothing to hold or memory runs out.
    int allocate_buffers(IFFFile& file);
    // Reads every record in the fixed order ONES/SHAD, ONES/MAPD, TWOS/SHAD,
    // TWOS/MAPD, LINE, DISC; rejected records are left out.
    int read_data(IFFFile& file, VertexList& vertices, const TextureList& textures);
    void Draw(MeshDrawContext& context);
    void Release();

    uint8_t* pool = nullptr;
    uint32_t count = 0;
    Primitive** primitives = nullptr;
    uint8_t lit = 0;
    uint32_t rejected = 0;         // records left out by the last read
};

// One object model: the mesh appearance's three lists.
struct Model {
    TextureList textures;
    PrimtiveList primitives;
    VertexList vertices;

    // The load order of the mesh appearance; 0 on success.
    int Load(IFFFile& file);
    void Unload();

    // Which load the model's data come from: no two loads of any models
    // share a number, so data worked out from a model can tell it again.
    uint64_t load = 0;
};
