#include "engine/terrain/tmesh.h"
#include "engine/render/profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/render/texcache.h"
#include "engine/render/utils.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmap.h"
#include "host/host.h"
#include "platform/bytes.h"

namespace {

TMesh* tmesh_pool = nullptr;
// Bit i set while pool record i is in use.
static_assert(kTMeshPoolSize <= 64, "the pool's use is one 64-bit word");
static_assert(kTMeshKeptShapes <= 32767, "a kept shape's index is 16 bits");
uint64_t in_use = 0;
constexpr uint64_t kAllInUse = kTMeshPoolSize == 64 ? ~uint64_t{0} : (uint64_t{1} << kTMeshPoolSize) - 1;
bool SlotInUse(int32_t slot) { return (in_use >> slot) & 1; }
int32_t used_count = 0;
int32_t highest_used = 0;

MDF* mesh_mdf = nullptr;
LodMorphTable* lod_table = nullptr;
int32_t max_polys = 400;
int32_t perspective_depth = 50000;

int32_t TransitionsLog2() { return lod_table ? lod_table->NumTransitionsLog2 : 4; }
uint64_t shapes_built = 0;

// Column and row steps across each edge: 0 row + 1, 1 column + 1, 2 row - 1,
// 3 column - 1.
constexpr int32_t kEdgeColumn[4] = {0, 1, 0, -1};
constexpr int32_t kEdgeRow[4] = {1, 0, -1, 0};

// The heights along edge e of a mesh with n quads per side: vertex k (0..n)
// is (n, k), (k, n), (0, k) or (k, 0), a fixed step apart in the grid.
struct EdgeHeights {
    TMeshVertex* first;
    int32_t stride;
    EdgeHeights(TMesh* m, int32_t e) {
        const int32_t n = m->quads_per_side, side = m->vertices_per_side;
        first = m->vertices + (e == 0 ? n * side : e == 1 ? n : 0);
        stride = e == 0 || e == 2 ? 1 : side;
    }
    int32_t& operator[](int32_t k) const { return first[k * stride].z; }
};

// Vertex indices of each quad's corners (r, c), (r + 1, c), (r + 1, c + 1),
// (r, c + 1) on a mesh of each level, quads row by row.
using QuadCorners = std::array<std::array<uint8_t, 4>, kTMeshMaxQuads>;
constexpr std::array<QuadCorners, 4> kQuadCorners = [] {
    std::array<QuadCorners, 4> all{};
    for (int32_t dl = 0; dl < 4; ++dl) {
        const int32_t n = 8 >> dl, side = n + 1;
        for (int32_t r = 0, q = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c, ++q)
                all[dl][q] = {static_cast<uint8_t>(r * side + c), static_cast<uint8_t>((r + 1) * side + c),
                              static_cast<uint8_t>((r + 1) * side + c + 1), static_cast<uint8_t>(r * side + c + 1)};
    }
    return all;
}();

// The texture a mesh chunk names, as found in the resource files: the name
// blank-filled, then the next level's name (character 3 counted up) while the
// files have none of that name, at most three times. Few names recur across
// a map's meshes, so each answer is kept (for the resource files of the
// current set-up).
struct TextureName {
    char raw[8];
    char found[9];
};
constexpr size_t kKeptTextureNames = 32;
std::vector<TextureName> texture_names;

const char* TextureNameOf(const uint8_t* raw) {
    for (const TextureName& t : texture_names)
        if (std::memcmp(t.raw, raw, 8) == 0) return t.found;
    static char name[9];
    std::memcpy(name, raw, 8);
    for (int32_t tries = 0; tries < 4; ++tries) {
        ObjectID::Normalise(name);
        if (mesh_mdf && mesh_mdf->FindChunkFile(name, 0)) break;
        if (tries < 3) ++name[3];
    }
    if (texture_names.size() < kKeptTextureNames) {
        TextureName t;
        std::memcpy(t.raw, raw, 8);
        std::memcpy(t.found, name, 9);
        texture_names.push_back(t);
    }
    return name;
}

// What a mesh chunk decodes to, kept for the blocks the camera comes back to:
// a block's mesh goes after 20 frames unseen or at a change of level, and a
// flight staying over one area (a hover turning about) wants it again. Found
// by block and level and checked against the chunk's bytes, so a mesh built
// from a kept shape is the one the chunk would give. The vertices' heights,
// morphs, positions and texture coordinates are laid out from those bytes
// and the grid (a shift each), so only the bounds and the texture's names
// are kept beside them: a new shape is written into the slot unused longest,
// never in the cache, and the heights and morphs were most of its writes.
struct MeshShape {
    uint8_t chunk[TMeshChunkBytes(0)];
    int32_t lowest, highest;
    char texture[9], texture_key[9];
};
// What a kept shape is found by, apart from the shapes themselves, in the
// order of their last use (a list through the keys, the most recent first):
// the store gives up the shape unused longest.
struct ShapeKey {
    const TBlock* block;
    int32_t level, transitions_log2;
    int16_t newer, older;   // -1 at the ends
};
std::vector<ShapeKey> shape_keys;
std::unique_ptr<MeshShape[]> mesh_shapes;
int16_t newest_shape = -1, oldest_shape = -1;

void UnlinkShape(int16_t i) {
    ShapeKey& k = shape_keys[static_cast<size_t>(i)];
    (k.newer >= 0 ? shape_keys[static_cast<size_t>(k.newer)].older : newest_shape) = k.older;
    (k.older >= 0 ? shape_keys[static_cast<size_t>(k.older)].newer : oldest_shape) = k.newer;
}

void MakeNewest(int16_t i) {
    ShapeKey& k = shape_keys[static_cast<size_t>(i)];
    k.newer = -1;
    k.older = newest_shape;
    if (newest_shape >= 0) shape_keys[static_cast<size_t>(newest_shape)].newer = i;
    newest_shape = i;
    if (oldest_shape < 0) oldest_shape = i;
}

// The block's shape of that level last kept, if it still is, for the same
// morph steps and the same chunk bytes.
MeshShape* FindShape(const TBlock* block, int32_t level, const uint8_t* chunk) {
    if (level < 0 || level >= 4) return nullptr;
    const int16_t i = block->kept_shape[level];
    if (i < 0 || static_cast<size_t>(i) >= shape_keys.size()) return nullptr;
    const ShapeKey& k = shape_keys[static_cast<size_t>(i)];
    if (k.block != block || k.level != level || k.transitions_log2 != TransitionsLog2() ||
        std::memcmp(mesh_shapes[i].chunk, chunk, TMeshChunkBytes(chunk[0] & 3)) != 0)
        return nullptr;
    UnlinkShape(i);
    MakeNewest(i);
    return &mesh_shapes[i];
}

// The slot for a new shape: a free one while the store is below its limit,
// else the one unused longest.
MeshShape& NewShape(TBlock* block, int32_t level) {
    if (!mesh_shapes) {
        mesh_shapes.reset(new MeshShape[kTMeshKeptShapes]);
        shape_keys.reserve(kTMeshKeptShapes);
    }
    int16_t i;
    if (shape_keys.size() < kTMeshKeptShapes) {
        i = static_cast<int16_t>(shape_keys.size());
        shape_keys.push_back({});
    } else {
        i = oldest_shape;
        UnlinkShape(i);
    }
    shape_keys[static_cast<size_t>(i)] = ShapeKey{block, level, TransitionsLog2(), -1, -1};
    MakeNewest(i);
    if (level >= 0 && level < 4) block->kept_shape[level] = i;
    return mesh_shapes[i];
}

}  // namespace

size_t TMesh::KeptShapes() { return shape_keys.size(); }
uint64_t TMesh::ShapesBuilt() { return shapes_built; }

void TMesh::ForgetShapes() {
    newest_shape = oldest_shape = -1;
    shape_keys.clear();
    shape_keys.shrink_to_fit();
    mesh_shapes.reset();
}

void TMesh::InitSystem(int32_t maxPolys, MDF* mdf, LodMorphTable* table, int32_t perspectiveDepth) {
    max_polys = maxPolys;
    mesh_mdf = mdf;
    texture_names.clear();
    ForgetShapes();
    lod_table = table;
    perspective_depth = perspectiveDepth;
    if (!tmesh_pool) AllocPool();
}

void TMesh::AllocPool() {
    if (tmesh_pool) return;
    tmesh_pool = new (std::nothrow) TMesh[kTMeshPoolSize];
    if (!tmesh_pool) EngineAssertFailed("TERRAIN ", "tmesh_pool != NULL", __LINE__, __FILE__);
    host::MemoryCharge(static_cast<int64_t>(sizeof(TMesh)) * kTMeshPoolSize);
    in_use = 0;
    used_count = 0;
}

void TMesh::FreePool() {
    if (!tmesh_pool) return;
    for (int32_t i = 0; i < kTMeshPoolSize; ++i)
        if (SlotInUse(i)) tmesh_pool[i].Release();
    delete[] tmesh_pool;
    tmesh_pool = nullptr;
    host::MemoryCharge(-static_cast<int64_t>(sizeof(TMesh)) * kTMeshPoolSize);
}

int32_t TMesh::InUse() { return used_count; }
int32_t TMesh::HighestInUse() { return highest_used; }
TMesh* TMesh::PoolRecord(int32_t i) { return tmesh_pool ? &tmesh_pool[i] : nullptr; }
int32_t TMesh::MaxPolys() { return max_polys; }
int32_t TMesh::PerspectiveDepth() { return perspective_depth; }
void TMesh::SetPerspectiveDepth(int32_t distance) { perspective_depth = distance; }
MDF* TMesh::Mdf() { return mesh_mdf; }

TMesh* TMesh::Create(const uint8_t* chunk, const char* id, TBlock* block, int32_t level, int32_t transition) {
    const int32_t full = 1 << TransitionsLog2();
    TMesh* m = Load(chunk, id, block, level, full);
    if (m && transition != full) m->Morph(transition - full);
    return m;
}

TMesh* TMesh::Load(const uint8_t* chunk, const char* id, TBlock* block, int32_t level, int32_t transition) {
    ++render_counts.mesh_loads;
    if (RenderLogging())
        RenderLogf("%.8s (%2d,%2d) TMesh Load (dl: %d)", id, TerrainPairNumber(id, 4), TerrainPairNumber(id, 6),
                   id[3] - '0');
    if (!tmesh_pool) AllocPool();
    // The lowest free record.
    if (in_use == kAllInUse) {
        RenderLogf("TMesh::Load -- TMesh allocation failed");
        return nullptr;
    }
    const int32_t slot = std::countr_zero(~in_use);
    in_use |= uint64_t{1} << slot;
    highest_used = std::max(highest_used, ++used_count);
    TMesh* m = &tmesh_pool[slot];

    std::memcpy(m->id, id, 8);
    m->id[8] = 0;
    m->block = block;
    m->column = TMap::ColumnOf(block);
    m->row = TMap::RowOf(block);
    m->origin[0] = m->column << TMap::block_shift;
    m->origin[1] = m->row << TMap::block_shift;
    m->origin[2] = 0;
    m->detail_level = level;
    m->transition = transition;

    // The block checked the chunk's level byte and length when it cached it in.
    const int32_t dl = chunk[0];
    const int32_t shift = chunk[1];
    const int32_t n = 1 << (3 - dl);
    const int32_t side = n + 1;
    const int32_t V = side * side;
    m->vertices_per_side = side;
    m->vertex_count = V;
    m->quads_per_side = static_cast<uint16_t>(n);
    m->quad_count = static_cast<uint16_t>(n * n);
    // The grid's positions and texture coordinates, which the chunk's size
    // and tail give whether or not its shape is kept.
    const int32_t step = TMap::block_size / n;
    const uint8_t* tail = chunk + 2 + 3 * V;
    const int32_t u0 = static_cast<int16_t>(Le16(tail));
    const int32_t v0 = static_cast<int16_t>(Le16(tail + 2));
    const int32_t uvStep = static_cast<int16_t>(Le16(tail + 4));
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) {
            m->uv[r * side + c][0] = (u0 + c * uvStep) << 8;
            m->uv[r * side + c][1] = (v0 - r * uvStep) << 8;
        }
    const uint8_t* heights = chunk + 2;
    const uint8_t* deltas = chunk + 2 + V;
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            m->Vertex(r, c) = TMeshVertex{c * step, r * step, static_cast<int32_t>(heights[r * side + c]) << shift, 0, 0, 0};
    const int32_t morphShift = TransitionsLog2();
    for (int32_t i = 0; i < V; ++i)
        m->morph[i] = static_cast<int16_t>(static_cast<int16_t>(Le16(deltas + 2 * i)) >> morphShift);
    if (const MeshShape* kept = FindShape(block, level, chunk)) {
        m->lowest = kept->lowest;
        m->highest = kept->highest;
        std::memcpy(m->texture, kept->texture, 9);
        std::memcpy(m->texture_key, kept->texture_key, 9);
    } else {
        ++shapes_built;
        m->lowest = m->highest = m->vertices[0].z;
        for (int32_t i = 0; i < V; ++i) {
            m->lowest = std::min(m->lowest, m->vertices[i].z);
            m->highest = std::max(m->highest, m->vertices[i].z);
        }
        std::memcpy(m->texture, TextureNameOf(tail + 6), 9);
        TextureKey(m->texture, m->texture_key);
        MeshShape& keep = NewShape(block, level);
        std::memcpy(keep.chunk, chunk, TMeshChunkBytes(dl));
        keep.lowest = m->lowest;
        keep.highest = m->highest;
        std::memcpy(keep.texture, m->texture, 9);
        std::memcpy(keep.texture_key, m->texture_key, 9);
    }
    const QuadCorners& corners = kQuadCorners[dl];
    TMeshVertex* const vertices = m->vertices;
    int32_t(*const uv)[2] = m->uv;
    for (int32_t q = 0; q < n * n; ++q) {
        const std::array<uint8_t, 4> k = corners[q];
        TMeshQuad& quad = m->quads[q];
        quad.v[0] = vertices + k[0];
        quad.v[1] = vertices + k[1];
        quad.v[2] = vertices + k[2];
        quad.v[3] = vertices + k[3];
        quad.uv[0] = uv[k[0]];
        quad.uv[1] = uv[k[1]];
        quad.uv[2] = uv[k[2]];
        quad.uv[3] = uv[k[3]];
        for (int32_t j = 0; j < 4; ++j) quad.sides[j] = m->off_sides + k[j];
    }
    m->transform_pass = 0;

    for (int32_t e = 0; e < 4; ++e) {
        m->edge_state[e] = FREE;
        TMesh* other = m->Neighbour(e);
        if (!other) continue;
        if (other->DetailLevel() == level)
            other->Stitch((e + 2) & 3, m);
        else if (other->DetailLevel() < level)
            other->MatchEdge((e + 2) & 3, m);
        else
            m->MatchEdge(e, other);
    }
    m->last_transformed = m->last_visible = TerrainFrameNumber();
    return m;
}

TMesh* TMesh::Neighbour(int32_t edge) const {
    TBlock* b = TMap::BlockAt(column + kEdgeColumn[edge], row + kEdgeRow[edge]);
    return b ? b->tmesh : nullptr;
}

// The quads along `edge` reference the vertices of `source` that coincide
// with their own edge vertices (source is this mesh itself to undo a stitch).
void TMesh::PointEdge(int32_t edge, TMesh* source) {
    const int32_t n = quads_per_side;
    const bool own = source == this;
    for (int32_t i = 0; i < n; ++i) {
        switch (edge) {
            case 0: {
                TMeshQuad& q = quads[(n - 1) * n + i];
                q.v[1] = &source->Vertex(own ? n : 0, i);
                q.v[2] = &source->Vertex(own ? n : 0, i + 1);
                q.sides[1] = source->SidesOf(q.v[1]);
                q.sides[2] = source->SidesOf(q.v[2]);
                break;
            }
            case 1: {
                TMeshQuad& q = quads[i * n + n - 1];
                q.v[3] = &source->Vertex(i, own ? n : 0);
                q.v[2] = &source->Vertex(i + 1, own ? n : 0);
                q.sides[3] = source->SidesOf(q.v[3]);
                q.sides[2] = source->SidesOf(q.v[2]);
                break;
            }
            case 2: {
                TMeshQuad& q = quads[i];
                q.v[0] = &source->Vertex(own ? 0 : n, i);
                q.v[3] = &source->Vertex(own ? 0 : n, i + 1);
                q.sides[0] = source->SidesOf(q.v[0]);
                q.sides[3] = source->SidesOf(q.v[3]);
                break;
            }
            default: {
                TMeshQuad& q = quads[i * n];
                q.v[0] = &source->Vertex(i, own ? 0 : n);
                q.v[1] = &source->Vertex(i + 1, own ? 0 : n);
                q.sides[0] = source->SidesOf(q.v[0]);
                q.sides[1] = source->SidesOf(q.v[1]);
                break;
            }
        }
    }
}

void TMesh::Stitch(int32_t edge, TMesh* other) {
    if (DetailLevel() != other->DetailLevel())
        EngineAssertFailed("TERRAIN ", "DetailLevel() == mesh->DetailLevel()", __LINE__, __FILE__);
    edge_state[edge] = STITCHED;
    PointEdge(edge, other);
}

void TMesh::Unstitch(int32_t edge) {
    edge_state[edge] = FREE;
    PointEdge(edge, this);
}

void TMesh::MatchEdge(int32_t edge, TMesh* coarse) {
    if (!(DetailLevel() < coarse->DetailLevel() && edge_state[edge] != STITCHED &&
          coarse->edge_state[(edge + 2) & 3] == FREE))
        EngineAssertFailed("TERRAIN ",
                           "DetailLevel() < mesh->DetailLevel() && edge_state[edge] != STITCHED && "
                           "mesh->edge_state[(edge+2)&3] == FREE",
                           __LINE__, __FILE__);
    edge_state[edge] = MATCHED;
    transform_pass = 0;
    const int32_t facing = (edge + 2) & 3;
    const int32_t nc = coarse->quads_per_side;
    // Fine edge vertices per coarse quad side: 2, or 4 and 8 for a mesh two
    // or three levels finer, whose edge would otherwise stay its own and
    // leave the ground open between the two.
    const int32_t ratio = nc > 0 ? quads_per_side / nc : 0;
    if (ratio < 2) return;
    const EdgeHeights fine(this, edge), from(coarse, facing);
    for (int32_t j = 0; j <= nc; ++j) fine[ratio * j] = from[j];
    // The vertices between, halving each span: each takes (a + b + 7) >> 1
    // of the two it lies halfway between.
    for (int32_t j = 0; j < nc; ++j)
        for (int32_t span = ratio; span > 1; span >>= 1)
            for (int32_t k = span >> 1; k < ratio; k += span) {
                const int32_t at = ratio * j + k;
                fine[at] = (fine[at - (span >> 1)] + fine[at + (span >> 1)] + 7) >> 1;
            }
}

void TMesh::Morph(int32_t d) {
    if (d) ++render_counts.morphs;
    transition += d;
    transform_pass = 0;
    // d steps of one delta each, as one product (wrapping as the steps would).
    if (d != 0)
        for (int32_t i = 0; i < vertex_count; ++i)
            vertices[i].z = static_cast<int32_t>(static_cast<uint32_t>(vertices[i].z) -
                                                 static_cast<uint32_t>(d) * static_cast<uint32_t>(morph[i]));
    for (int32_t e = 0; e < 4; ++e) {
        TMesh* other = Neighbour(e);
        if (!other) continue;
        if (edge_state[e] == MATCHED) MatchEdge(e, other);
        if (other->edge_state[(e + 2) & 3] == MATCHED) other->MatchEdge((e + 2) & 3, this);
    }
}

void TMesh::Release() {
    if (RenderLogging())
        RenderLogf("%.8s (%2d,%2d) TMesh Release", id, TerrainPairNumber(id, 4), TerrainPairNumber(id, 6));
    for (int32_t e = 0; e < 4; ++e) {
        TMesh* other = Neighbour(e);
        if (other && other != this && other->edge_state[(e + 2) & 3] != FREE) other->Unstitch((e + 2) & 3);
    }
    const int32_t slot = static_cast<int32_t>(this - tmesh_pool);
    if (slot >= 0 && slot < kTMeshPoolSize && SlotInUse(slot)) {
        in_use &= ~(uint64_t{1} << slot);
        --used_count;
    }
}
