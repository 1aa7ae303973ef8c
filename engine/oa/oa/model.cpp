/*
 * Reads the vertices, textures and primitives of one object model from its form and owns their
 * memory. Model::Load runs the parts in a fixed order: primitives store pointers into the vertex
 * array and check their coordinates against the textures, so both must be there first. Polygons
 * add their plane normals to the vertices they touch as they are read, and FinishNormals turns the
 * sums into final normals at the end. Primitives are counted in one pass and built in a second,
 * inside one shared pool. After a failed load some parts may still hold data until Unload.
 */
#include "engine/oa/oa/model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/oa/iff/iff.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "platform/bytes.h"
#include "platform/fixmath.h"

TextureList* CurrentTextureList = nullptr;

namespace {

// Record sizes in bytes as stored in the file, not the sizes of the objects built from them. Chunk
// sizes are divided by them to get counts, so a trailing partial record is ignored.
constexpr uint32_t kVertRecord = 12;
constexpr uint32_t kShadRecord = 13;
constexpr uint32_t kMapdRecord = 30;
constexpr uint32_t kLineRecord = 11;
constexpr uint32_t kDiscRecord = 11;
// Bytes ahead of the pixels in a TXMP chunk; width and height are read from offsets 16 and 20.
constexpr uint32_t kTxmpHeader = 25;

int64_t EvenUp(int64_t v) { return (v + 1) & ~int64_t{1}; }

// Behind the current chunk, whatever was read of it.
void SkipChunk(IFFFile& file) { file.Seek(file.ChunkStart() + 8 + EvenUp(file.ChunkSize())); }

// Returns null for an index outside the list, negative ones included, so callers can reject the
// record.
ModelVertex* VertexAt(VertexList& list, int32_t index) {
    return index >= 0 && static_cast<uint32_t>(index) < list.count ? &list.vertices[index] : nullptr;
}

FixVector Position(const ModelVertex* v) { return FixVector{v->x, v->y, v->z}; }

}  // namespace

// ---------------------------------------------------------------- VertexList

int VertexList::init(IFFFile& file) {
    // A missing chunk returns before Release, so it leaves the list as it was; from here on the
    // old contents are gone even if reading fails.
    if (!file.FindChunk("VERT", 0)) return 1;
    Release();
    const uint32_t n = file.ChunkSize() / kVertRecord;
    int result = 0;
    if (n > kMaxModelVertices) {
        render_system.Log("VertexList::init() -- %u vertices, at most %u", n, kMaxModelVertices);
        result = 1;
    } else if (n > 0) {
        auto* raw = static_cast<uint8_t*>(EngineCharge(std::malloc(n * kVertRecord)));
        vertices = static_cast<ModelVertex*>(EngineCharge(std::calloc(n, sizeof(ModelVertex))));
        if (!raw || !vertices) {
            render_system.Log("VertexList::init() -- failed, memory allocation failure");
            // Either allocation may be the one that failed. The raw buffer is freed further down
            // on every path, so just the vertices are dropped here.
            EngineFree(vertices);
            vertices = nullptr;
            result = 1;
        } else if (file.Read(raw, n * kVertRecord) != static_cast<int64_t>(n * kVertRecord)) {
            EngineFree(vertices);
            vertices = nullptr;
            result = 1;
        } else {
            count = n;
            // The largest squared distance of a vertex from the model's origin.
            double farthest = 0;   // squared; the sums are exact up to the bound below
            for (uint32_t i = 0; i < n; ++i) {
                ModelVertex& v = vertices[i];
                v.x = static_cast<int32_t>(Le32(raw + i * kVertRecord));
                v.y = static_cast<int32_t>(Le32(raw + i * kVertRecord + 4));
                v.z = static_cast<int32_t>(Le32(raw + i * kVertRecord + 8));
                v.xy = FixMul(v.x, v.y);
                const double x = v.x, y = v.y, z = v.z;
                farthest = std::max(farthest, x * x + y * y + z * z);
            }
            // Up to 2^40 the squares and their sums are whole numbers a double holds exactly;
            // beyond it reach becomes -1, the same value Release sets. Vertices (3,4,0) and
            // (0,1,0) in raw units give 25 and a reach of 5.
            reach = farthest <= 0x1p40 ? std::sqrt(farthest) : -1;
        }
        EngineFree(raw);
    }
    // Done on failure too, so the reader ends up behind the chunk whatever was read.
    SkipChunk(file);
    return result;
}

// Adds one polygon's normal to the running sum of a vertex and counts it; FinishNormals later
// divides by that count. The counters are allocated at the first call, and if that fails the
// normal is dropped.
void VertexList::AddNormal(const FixVector& n, int32_t index) {
    if (!normal_counts) {
        if (count == 0) return;
        normal_counts = static_cast<uint8_t*>(EngineCharge(std::calloc(count, 1)));
        if (!normal_counts) return;
    }
    if (index < 0 || static_cast<uint32_t>(index) >= count) return;
    ModelVertex& v = vertices[index];
    v.nx += n.x;
    v.ny += n.y;
    v.nz += n.z;
    v.nxy = FixMul(v.nx, v.ny);
    ++normal_counts[index];
}

// Averages the summed normals, normalizes them and frees the counters. Without counters it returns
// 0 and changes nothing, so a second call does not disturb finished normals.
int VertexList::FinishNormals() {
    if (!normal_counts) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        ModelVertex& v = vertices[i];
        if (normal_counts[i]) {
            // The count as a 16.16 number, as FixDiv takes it: 3 normals become 0x30000.
            const Fixed d = static_cast<Fixed>(normal_counts[i]) << 16;
            v.nx = FixDiv(v.nx, d);
            v.ny = FixDiv(v.ny, d);
            v.nz = FixDiv(v.nz, d);
        }
        FixVector n{v.nx, v.ny, v.nz};
        FixVecNormalizeExact(&n);
        v.nx = n.x;
        v.ny = n.y;
        v.nz = n.z;
        v.nxy = FixMul(n.x, n.y);
    }
    EngineFree(normal_counts);
    normal_counts = nullptr;
    return 1;
}

void VertexList::ResetLinks() {
    for (uint32_t i = 0; i < count; ++i) vertices[i].link = nullptr;
}

void VertexList::Release() {
    EngineFree(vertices);
    EngineFree(normal_counts);
    vertices = nullptr;
    normal_counts = nullptr;
    count = 0;
    reach = -1;
}

// ---------------------------------------------------------------- TextureList

int TextureList::init(IFFFile& file) {
    // A model without a TXMS form is valid, so this counts as success. Once the form is found,
    // each way out must leave it again.
    if (!file.FindForm("TXMS", 0)) return 0;
    Release();
    int failed = 0;
    if (!file.FindChunk("INFO", 0) || file.ChunkSize() < 2) {
        file.LeaveForm();
        render_system.Log("    TextureList::init() fail");
        return 1;
    }
    const uint32_t n = file.ReadU16();
    TRSHeap* heap = render_system.heap;
    if (n > 0) {
        // Zeroed entries have a null block, which marks a slot whose texture was not read.
        entries = static_cast<TextureEntry*>(EngineCharge(std::calloc(n, sizeof(TextureEntry))));
        if (!entries || !heap) {
            EngineFree(entries);
            entries = nullptr;
            file.LeaveForm();
            render_system.Log("    TextureList::init() fail");
            return 1;
        }
        // Set before the textures are read, so Release visits each slot and frees the blocks
        // filled so far even when a later texture fails.
        count = n;
    }
    uint32_t next = 0;
    for (uint32_t k = 0; k < n; ++k) {
        if (!file.FindChunk("TXMP", 1)) continue;
        // The slot is used up even when the chunk turns out bad, so later textures keep the
        // indices that the mapped polygons refer to.
        TextureEntry& e = entries[next++];
        uint8_t head[kTxmpHeader];
        const uint32_t size = file.ChunkSize();
        // This check also keeps the subtraction of the header size below from wrapping.
        if (size < kTxmpHeader || file.Read(head, kTxmpHeader) != kTxmpHeader) {
            failed = 1;
            continue;
        }
        const uint32_t w = Le32(head + 16), h = Le32(head + 20);
        // The pixels must be exactly what the sizes say, and the sizes sane.
        if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide || size - kTxmpHeader != w * h) {
            render_system.Log("    TextureList::init() -- bad TXMP %ux%u in %u bytes", w, h, size);
            failed = 1;
            continue;
        }
        // Space for h + 2 row offsets of 4 bytes ahead of the pixels. A 64 x 32 texture needs 4 *
        // 32 + 8 = 136 bytes for the table and 2184 in all.
        const uint32_t head32 = 4 * h + 8;
        TRSHeap::Handle block = heap->Alloc(static_cast<int32_t>(w * h + head32));
        if (!block) {
            failed = 1;
            continue;
        }
        uint8_t* data = heap->Data(block);
        for (uint32_t r = 0; r < h + 2; ++r) {
            // Offsets count from the start of the block, so the table holds wherever the block
            // lies. With 64 x 32, row 0 is at 136 and row 31 at 2120; the extra rows 32 and 33
            // repeat 2120.
            const uint32_t offset = head32 + w * (r < h ? r : h - 1);
            std::memcpy(data + 4 * r, &offset, 4);
        }
        if (file.Read(data + head32, w * h) != static_cast<int64_t>(w * h)) {
            // The entry does not know the block yet, so Release could not free it later.
            heap->Free(block);
            failed = 1;
            continue;
        }
        // Filled in after all steps have succeeded, so an entry with a block has its full table
        // and pixels.
        e.width = w;
        e.height = h;
        e.block = block;
        e.rows = data;
    }
    file.LeaveForm();
    if (failed) render_system.Log("    TextureList::init() fail");
    return failed;
}

// Fetches the data pointers again from the heap handles. The offset tables inside the blocks need
// no change, and entries without a block get a null pointer.
void TextureList::BuildRowTables() {
    TRSHeap* heap = render_system.heap;
    for (uint32_t i = 0; i < count; ++i)
        entries[i].rows = entries[i].block && heap ? heap->Data(entries[i].block) : nullptr;
}

void TextureList::Release() {
    TRSHeap* heap = render_system.heap;
    // The handles must go back to the heap before the entries that hold them are freed.
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].block && heap) heap->Free(entries[i].block);
    EngineFree(entries);
    entries = nullptr;
    count = 0;
}

// ---------------------------------------------------------------- primitives

RenderItem* Primitive::MakeItem(const MeshDrawContext&) { return nullptr; }

// Derives the plane from the first three corners; a fourth affects just the centroid. The normal
// is e2 x e1, so the corner order decides its side: corners (0,0,0), (1,0,0), (0,1,0) give
// (0,0,-1) before the step by z.
void PolygonPrimitive::ComputePlane() {
    const FixVector p0 = Position(corners[0]), p1 = Position(corners[1]), p2 = Position(corners[2]);
    const FixVector e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const FixVector e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    FixVector n{FixMul(e2.y, e1.z) - FixMul(e2.z, e1.y), FixMul(e2.z, e1.x) - FixMul(e2.x, e1.z),
                FixMul(e2.x, e1.y) - FixMul(e2.y, e1.x)};
    FixVecNormalizeExact(&n);
    FixVector sum{};
    for (int k = 0; k < corner_count; ++k) {
        sum.x += corners[k]->x;
        sum.y += corners[k]->y;
        sum.z += corners[k]->z;
    }
    const Fixed d = static_cast<Fixed>(corner_count) << 16;
    const FixVector centroid{FixDiv(sum.x, d), FixDiv(sum.y, d), FixDiv(sum.z, d)};
    // Must come before the dot product, so that plane_distance belongs to the same scaled normal
    // that is stored in plane.
    FixVecDivideByZ(&n);
    plane_distance = FixDot(&n, &centroid);
    plane = WinogradPair{n.x, n.y, n.z, FixMul(n.x, n.y)};
}

// Reads the 13 bytes that both polygon records begin with: corner count, colour, light mode at
// byte 3 and up to four 16-bit vertex indices from byte 5. On failure the plane is not computed
// and the record must be dropped.
int PolygonPrimitive::ReadCorners(const uint8_t* r, VertexList& vertices) {
    corner_count = r[0];
    colour = r[1];
    light_mode = r[3];
    colour_word = static_cast<int32_t>(colour) << 16;
    // Tested before the loop, since the count comes from the file and bounds both the corner array
    // and the bytes read.
    if (corner_count < 3 || corner_count > 4) return 1;
    for (int k = 0; k < corner_count; ++k) {
        // Indices are signed here: 0xFFFF becomes -1, which VertexAt turns into null.
        corners[k] = VertexAt(vertices, static_cast<int16_t>(Le16(r + 5 + 2 * k)));
        if (!corners[k]) return 1;
    }
    ComputePlane();
    return 0;
}

void PolygonPrimitive::AddNormals(VertexList& vertices) const {
    const FixVector n{plane.p0, plane.p1, plane.p2};
    // The distance of the corner pointer from the start of the array is the vertex index, so
    // corners must point into this same list.
    for (int k = 0; k < corner_count; ++k)
        vertices.AddNormal(n, static_cast<int32_t>(corners[k] - vertices.vertices));
}

int ShadedPolygon::Read(IFFFile& file, VertexList& vertices, const TextureList&) {
    uint8_t r[kShadRecord];
    if (file.Read(r, kShadRecord) != kShadRecord) return 1;
    draw_flag = 1;
    if (ReadCorners(r, vertices)) return 1;
    // Comes after the record is accepted, so a rejected polygon leaves no trace in the vertex
    // normals.
    AddNormals(vertices);
    return 0;
}

int MappedPolygon::Read(IFFFile& file, VertexList& vertices, const TextureList& textures) {
    uint8_t r[kMapdRecord];
    if (file.Read(r, kMapdRecord) != kMapdRecord) return 1;
    draw_flag = r[2];
    // Byte 13 follows the shared part; the four u, v pairs of 16 bits fill bytes 14 to 29.
    texture_index = r[13];
    const int bad = ReadCorners(r, vertices);
    if (bad) return bad;
    // With no such texture, or one that failed to load, there are no sizes to check against and
    // the polygon is still accepted.
    const TextureEntry* t = textures.Entry(texture_index);
    // On a 64 x 32 texture u = 64 and v = 33 pass, 33 being the last entry of the row table; v =
    // 34 rejects the polygon.
    for (int k = 0; k < corner_count; ++k) {
        const uint32_t u = Le16(r + 14 + 4 * k), v = Le16(r + 16 + 4 * k);
        // A coordinate lies on its texture or on its far edges: u up to the
        // width (the samplers hold a sample to the last column), v up to two
        // rows past the end, which repeat the last row.
        if (t && t->block && (u > t->width || v > t->height + 1)) return 1;
        uv[k][0] = static_cast<int32_t>(u << 16);
        uv[k][1] = static_cast<int32_t>(v << 16);
    }
    AddNormals(vertices);
    return 0;
}

int LinePrimitive::Read(IFFFile& file, VertexList& vertices, const TextureList&) {
    uint8_t r[kLineRecord];
    if (file.Read(r, kLineRecord) != kLineRecord) return 1;
    // Line records hold 32-bit indices, compared unsigned, so a negative value is too large and
    // fails as well.
    const uint32_t ia = Le32(r), ib = Le32(r + 4);
    a = ia < vertices.count ? &vertices.vertices[ia] : nullptr;
    b = ib < vertices.count ? &vertices.vertices[ib] : nullptr;
    colour = r[8];
    light_mode = r[9];
    return a && b ? 0 : 1;
}

int DiscPrimitive::Read(IFFFile& file, VertexList& vertices, const TextureList&) {
    uint8_t r[kDiscRecord];
    if (file.Read(r, kDiscRecord) != kDiscRecord) return 1;
    const uint32_t ic = Le32(r);
    // The centre is the one vertex a disc refers to; an index past the list leaves it null and
    // rejects the record.
    centre = ic < vertices.count ? &vertices.vertices[ic] : nullptr;
    radius = Le32(r + 4);
    colour = r[8];
    return centre ? 0 : 1;
}

// ---------------------------------------------------------------- PrimtiveList

namespace {

enum class Kind { Shaded, Mapped, Shaded2, Mapped2, Line, Disc };

struct Source {
    const char* form;   // null: the SPLY form itself
    const char* chunk;
    uint32_t record;
    Kind kind;
};

// Both passes over the file walk this one table, so their slot sizes agree. Its order is also the
// order of the finished list.
constexpr Source kSources[6] = {
    {"ONES", "SHAD", kShadRecord, Kind::Shaded},  {"ONES", "MAPD", kMapdRecord, Kind::Mapped},
    {"TWOS", "SHAD", kShadRecord, Kind::Shaded2}, {"TWOS", "MAPD", kMapdRecord, Kind::Mapped2},
    {nullptr, "LINE", kLineRecord, Kind::Line},   {nullptr, "DISC", kDiscRecord, Kind::Disc},
};

size_t SizeOf(Kind k) {
    switch (k) {
    case Kind::Shaded: return sizeof(ShadedPolygon);
    case Kind::Mapped: return sizeof(MappedPolygon);
    case Kind::Shaded2: return sizeof(ShadedPolygon2);
    case Kind::Mapped2: return sizeof(MappedPolygon2);
    case Kind::Line: return sizeof(LinePrimitive);
    case Kind::Disc: return sizeof(DiscPrimitive);
    }
    return 0;
}

// Rounds an object size up so the next one in the pool is aligned too: with an alignment of 16, 40
// bytes take 48. The pool size, a sum of slots, is then also a multiple of the alignment, as
// aligned_alloc requires.
size_t Slot(Kind k) { return (SizeOf(k) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

// Builds the object in memory owned by the pool, so it must be ended by an explicit destructor
// call and not by delete.
Primitive* Construct(Kind k, void* at) {
    switch (k) {
    case Kind::Shaded: return new (at) ShadedPolygon;
    case Kind::Mapped: return new (at) MappedPolygon;
    case Kind::Shaded2: return new (at) ShadedPolygon2;
    case Kind::Mapped2: return new (at) MappedPolygon2;
    case Kind::Line: return new (at) LinePrimitive;
    case Kind::Disc: return new (at) DiscPrimitive;
    }
    return nullptr;
}

// Positions the reader at the source's chunk; false when there is none. A
// found sub-form is entered and must be left by the caller.
bool FindSource(IFFFile& file, const Source& s, bool* entered) {
    *entered = false;
    // The flag is set apart from the result because a form may be found without the chunk in it;
    // the caller must then still leave the form.
    if (s.form) {
        if (!file.FindForm(s.form, 0)) return false;
        *entered = true;
    }
    return file.FindChunk(s.chunk, 0) != 0;
}

}  // namespace

// The first pass: adds up records and pool bytes without reading them. The totals are upper
// limits, since read_data may reject records.
int PrimtiveList::allocate_buffers(IFFFile& file) {
    Release();
    uint64_t n = 0, bytes = 0;
    for (const Source& s : kSources) {
        bool entered;
        if (FindSource(file, s, &entered)) {
            const uint32_t records = file.ChunkSize() / s.record;
            n += records;
            bytes += uint64_t{records} * Slot(s.kind);
        }
        if (entered) file.LeaveForm();
    }
    // The sums are 64-bit so large chunk sizes cannot wrap before this limit is tested. A model
    // without any records fails here too, as both pointers stay null.
    if (n > 0 && bytes < 0x7FFFFFFF) {
        primitives = static_cast<Primitive**>(EngineCharge(std::calloc(n, sizeof(Primitive*))));
        pool = static_cast<uint8_t*>(EngineCharge(std::aligned_alloc(alignof(std::max_align_t), bytes)));
    }
    if (!primitives || !pool) {
        render_system.Log("PrimtiveList::allocate_buffers() -- failed");
        Release();
        return 1;
    }
    return 0;
}

// The second pass: builds the primitives in the pool. It needs the buffers from allocate_buffers,
// whose Release has also set count to 0. Bad records are left out and logged but do not fail the
// model.
int PrimtiveList::read_data(IFFFile& file, VertexList& vertices, const TextureList& textures) {
    uint8_t* at = pool;
    rejected = 0;
    for (const Source& s : kSources) {
        bool entered;
        if (FindSource(file, s, &entered)) {
            const uint32_t records = file.ChunkSize() / s.record;
            for (uint32_t i = 0; i < records; ++i) {
                Primitive* p = Construct(s.kind, at);
                // Each Read takes its whole record from the file before it judges it, so after a
                // bad one the reader still stands at the next record.
                if (p->Read(file, vertices, textures) == 0) {
                    primitives[count++] = p;
                    at += Slot(s.kind);
                } else {
                    // The slot is not advanced, so the next record is built in the same place and
                    // the pool has no gaps.
                    p->~Primitive();
                    ++rejected;
                }
            }
        }
        if (entered) file.LeaveForm();
    }
    if (rejected) render_system.Log("PrimtiveList::read_data() -- %u bad records left out", rejected);
    // One polygon with a light mode is enough to mark the whole list as lit.
    for (uint32_t i = 0; i < count; ++i)
        if (primitives[i]->kind == kPrimitivePolygon && static_cast<PolygonPrimitive*>(primitives[i])->LightMode())
            lit = 1;
    return 0;
}

void PrimtiveList::Release() {
    // The destructors must run before the pool that holds the objects is freed.
    for (uint32_t i = 0; i < count; ++i) primitives[i]->~Primitive();
    EngineFree(pool);
    EngineFree(primitives);
    pool = nullptr;
    primitives = nullptr;
    count = 0;
    lit = 0;
}

// ---------------------------------------------------------------- Model

int Model::Load(IFFFile& file) {
    static uint64_t loads = 0;
    // Gives this load a number that differs from those of earlier loads, starting at 1.
    load = ++loads;
    int r = vertices.init(file);
    r |= textures.init(file);
    int a = primitives.allocate_buffers(file);
    // Skipped when allocation failed, because there is then no pool to build in. Failures of
    // vertices or textures do not stop the reading; they are gathered in r.
    if (a == 0) a |= primitives.read_data(file, vertices, textures);
    r |= a;
    // The polygons have added their normals during read_data, so the averages can be taken now; a
    // failed load is left unfinished for Unload to clear.
    if (r == 0) vertices.FinishNormals();
    return r;
}

// The three go together: primitives point into the vertex array and must not be used once it is
// freed.
void Model::Unload() {
    vertices.Release();
    textures.Release();
    primitives.Release();
}
