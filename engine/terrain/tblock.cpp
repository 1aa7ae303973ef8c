#include "engine/terrain/tblock.h"
#include "engine/render/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/camera.h"
#include "graphics/draw.h"
#include "graphics/window.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/terrain/hfield.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "host/stream.h"
#include "platform/bytes.h"
#include "platform/profile.h"

namespace {

LodMorphTable lod_table;
int32_t current_section = -1;
std::string ini_copy;
MDF* block_mdf = nullptr;
std::vector<TBlock*> cached_blocks;   // newest last
int32_t fields_held = 0;
int32_t meshes_held = 0;
int32_t post_render_calls = 0;

// Only four levels have mesh data.
constexpr int32_t kMeshLevels = 4;
// A taller shift would carry a height byte out of 32 bits.
constexpr int32_t kMaxHeightShift = 23;
constexpr int32_t kMaxTransitionsLog2 = 15;
constexpr int32_t kPurgeAge = 20;

// The mesh bytes of blocks cached in before, by block index: a block cached
// in again (the mesh pool purges blocks the camera will come back to) copies
// them instead of finding and reading its chunks again. A copy of file data
// that does not change while the map is loaded, so kept outside the engine's
// memory budget and dropped with the map; emptied whole when it would pass
// its limit.
constexpr size_t kKeptMeshLimit = size_t{4} << 20;
std::vector<std::vector<uint8_t>> kept_mesh_bytes;
size_t kept_mesh_total = 0;
// Whether every block's mesh bytes have been read in for the kept bytes.
bool kept_meshes_read = false;

// The block's index in the kept bytes, or -1 for a block outside the map.
int64_t KeptMeshIndex(const TBlock* b) {
    const size_t count = static_cast<size_t>(TMap::width) * static_cast<size_t>(TMap::height);
    if (!TMap::blocks || b < TMap::blocks || b >= TMap::blocks + count) return -1;
    if (kept_mesh_bytes.size() != count) {
        TBlock::ForgetKeptMeshes();
        kept_mesh_bytes.resize(count);
    }
    return b - TMap::blocks;
}

// Whether a block's mesh chunk of level l (as read from the file) is one the
// meshes can be built from: its level byte and height shift.
bool UsableMeshChunk(const uint8_t* chunk, int32_t l) { return chunk[0] == l && chunk[1] <= kMaxHeightShift; }

// Every block's mesh chunks read into the kept bytes at once, the first time
// a block of the map is cached in: a few long reads over the file instead of
// one for each block as the camera comes to it. A block whose chunks are
// missing, short, unreadable or wrong is left out, to be read (and reported)
// when it is cached in; so is every block past the kept bytes' limit.
void ReadEveryBlocksMeshes() {
    kept_meshes_read = true;
    const size_t count = static_cast<size_t>(TMap::width) * static_cast<size_t>(TMap::height);
    if (!TMap::blocks || !block_mdf || kept_mesh_bytes.size() != count) return;
    struct Piece {
        MDF* mdf;
        int64_t position;
        uint32_t size;
        uint32_t block;
        uint32_t at;   // where the chunk goes in the block's bytes
        int32_t level;
    };
    std::vector<Piece> pieces;
    pieces.reserve(count * kMeshLevels);
    for (size_t b = 0; b < count; ++b) {
        if (!kept_mesh_bytes[b].empty()) continue;
        char name[9];
        std::memcpy(name, TMap::blocks[b].id, 9);
        MDFChunkPlace places[kMeshLevels];
        size_t total = 0;
        bool usable = true;
        for (int32_t l = 0; l < kMeshLevels && usable; ++l) {
            name[3] = static_cast<char>('0' + l);
            usable = block_mdf->Locate(name, &places[l], 0) && places[l].size >= TMeshChunkBytes(l) && places[l].mdf &&
                     places[l].mdf->file;
            total += places[l].size + 4;
        }
        if (!usable || kept_mesh_total + total > kKeptMeshLimit) continue;
        kept_mesh_bytes[b].resize(total);
        kept_mesh_total += total;
        uint32_t at = 0;
        for (int32_t l = 0; l < kMeshLevels; ++l) {
            pieces.push_back({places[l].mdf, places[l].position, places[l].size, static_cast<uint32_t>(b), at + 4, l});
            const uint32_t next = at + 4 + places[l].size;
            const uint8_t link[4] = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                                     static_cast<uint8_t>(next >> 16), static_cast<uint8_t>(next >> 24)};
            std::memcpy(kept_mesh_bytes[b].data() + at, link, 4);
            at = next;
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.mdf != b.mdf ? a.mdf < b.mdf : a.position < b.position;
    });
    auto leaveOut = [](uint32_t block) {
        kept_mesh_total -= kept_mesh_bytes[block].size();
        std::vector<uint8_t>().swap(kept_mesh_bytes[block]);
    };
    // Runs of chunks lying close together in one file, each read at once.
    constexpr int64_t kGap = 256, kRun = 64 << 10;
    std::vector<uint8_t> run;
    for (size_t first = 0; first < pieces.size();) {
        size_t last = first;
        int64_t end = pieces[first].position + pieces[first].size;
        while (last + 1 < pieces.size() && pieces[last + 1].mdf == pieces[first].mdf &&
               pieces[last + 1].position - end <= kGap &&
               pieces[last + 1].position + pieces[last + 1].size - pieces[first].position <= kRun) {
            ++last;
            end = std::max(end, pieces[last].position + pieces[last].size);
        }
        const int64_t from = pieces[first].position;
        run.resize(static_cast<size_t>(end - from));
        const bool read = from >= 0 && host::ReadStreamAt(pieces[first].mdf->file, static_cast<uint64_t>(from), run.data(),
                                                         run.size());
        for (size_t i = first; i <= last; ++i) {
            const Piece& c = pieces[i];
            std::vector<uint8_t>& kept = kept_mesh_bytes[c.block];
            if (kept.empty()) continue;   // left out already
            if (!read) {
                leaveOut(c.block);
                continue;
            }
            std::memcpy(kept.data() + c.at, run.data() + (c.position - from), c.size);
            if (!UsableMeshChunk(kept.data() + c.at, c.level)) leaveOut(c.block);
        }
        first = last + 1;
    }
}

void LoadSection(int32_t index) {
    current_section = index;
    char section[8];
    std::snprintf(section, sizeof section, "LOD%c", static_cast<char>('0' + index));
    lod_table.Load(ini_copy.c_str(), section);
}

uint8_t wire_colour = 0;

// Each cached block near the camera: its height field's samples joined to
// their right and lower neighbours where both lie beyond the near clip.
void DrawWireframe(RenderCamera* camera) {
    Window window{camera->pixels, camera->buffer_width - 1, camera->buffer_height - 1, nullptr, 0};
    const Pane pane{&window, camera->window_x0, camera->window_y0, camera->window_x1, camera->window_y1};
    for (TBlock* b : cached_blocks) {
        const int64_t ox = static_cast<int64_t>(TMap::ColumnOf(b)) << TMap::block_shift;
        const int64_t oy = static_cast<int64_t>(TMap::RowOf(b)) << TMap::block_shift;
        if (std::llabs(ox - camera->position.x) >= 131072 || std::llabs(oy - camera->position.y) >= 131072) continue;
        HField* f = b->GetHField();
        if (!f->loaded) f->Load();
        const int32_t n = f->samples_per_side;
        std::vector<ProjectedPoint> screen(static_cast<size_t>(n) * n);
        std::vector<uint8_t> ahead(screen.size());
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                const FixVector p{static_cast<int32_t>(ox + c * f->spacing), static_cast<int32_t>(oy + r * f->spacing),
                                  f->Sample(r, c)};
                screen[r * n + c] = camera->Project(p);
                ahead[r * n + c] = camera->ToCameraSpace(p).depth > camera->near_clip;
            }
        auto join = [&](int32_t i, int32_t j) {
            if (ahead[i] && ahead[j])
                PaneLine(&pane, screen[i].x >> 8, screen[i].y >> 8, screen[j].x >> 8, screen[j].y >> 8, kLineColour,
                         wire_colour);
        };
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                if (c + 1 < n) join(r * n + c, r * n + c + 1);
                if (r + 1 < n) join(r * n + c, (r + 1) * n + c);
            }
    }
}

// A block is listed at most once (it is added when it caches in).
void Unlink(TBlock* b) {
    const auto at = std::find(cached_blocks.begin(), cached_blocks.end(), b);
    if (at != cached_blocks.end()) cached_blocks.erase(at);
}

}  // namespace

// ---------------------------------------------------------------- LOD table

LodMorphTable::~LodMorphTable() { delete[] entries; }

void LodMorphTable::Load(const char* iniFile, const char* section) {
    delete[] entries;
    entries = nullptr;
    NumLODs = 0;
    // Each entry is a mesh level, and only levels 0 to 3 have mesh data.
    const int32_t count = EngineIniSize("TERRAIN ", section, "NumLODs", 1, 1, kMeshLevels, iniFile);
    const int32_t log2 = EngineIniSize("TERRAIN ", section, "NumTransitionsLog2", 4, 0, kMaxTransitionsLog2, iniFile);
    entries = new uint32_t[count][2];
    NumLODs = count;
    NumTransitionsLog2 = log2;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t k = 0; k < 2; ++k) {
            char key[24];
            std::snprintf(key, sizeof key, "%s%02d", k == 0 ? "MorphDepth" : "EndDepth", i);
            // Missing (the default -1) is reported as such; a depth the file
            // gives must be a number.
            const int32_t value = EngineIniSize("TERRAIN ", section, key, -1, 0, INT32_MAX, iniFile);
            if (value == -1) {
                std::fprintf(EngineErrorStream(), "ERROR: Couldn't read entry %s in [%s] section of %s\n", key, section,
                             iniFile);
                std::exit(-1);
            }
            entries[i][k] = static_cast<uint32_t>(value);
        }
    }
}

void LodMorphTable::Lookup(uint32_t distance, int32_t* level, int32_t* step) const {
    int32_t i = 0;
    while (i < NumLODs && distance >= entries[i][1]) ++i;
    if (i == NumLODs) {
        *level = NumLODs - 1;
        *step = (1 << NumTransitionsLog2) - 1;
        return;
    }
    *level = i;
    int32_t s = 0;
    const uint32_t morphDepth = entries[i][0];
    const uint32_t endDepth = entries[i][1];
    if (distance >= morphDepth) {
        uint32_t mid = (morphDepth + endDepth) >> 1;
        uint32_t half = (endDepth - morphDepth) >> 1;
        // A halving search without a branch on each halving (which goes
        // either way from one block to the next): mid - half, or mid + half
        // as mid - half + 2 x half, the same sums modulo 2^32.
        for (int32_t k = 0; k < NumTransitionsLog2; ++k) {
            half >>= 1;
            const uint32_t up = distance >= mid ? 1u : 0u;
            s = s * 2 + static_cast<int32_t>(up);
            mid = mid - half + ((half << 1) & (0u - up));
        }
    }
    *step = s;
}

// ---------------------------------------------------------------- system

void TBlock::ForgetKeptMeshes() {
    TMesh::ForgetShapes();
    kept_mesh_bytes.clear();
    kept_mesh_bytes.shrink_to_fit();
    kept_mesh_total = 0;
    kept_meshes_read = false;
}

void TBlock::InitSystem(const char* iniFile, int32_t maxPolys, MDF* mdf, int32_t blockSize, int32_t perspectiveDepth) {
    ForgetKeptMeshes();
    ini_copy = iniFile ? iniFile : "";
    current_section = -1;
    lod_table.block_size = blockSize;
    block_mdf = mdf;
    TMesh::InitSystem(maxPolys, mdf, &lod_table, perspectiveDepth);
    HField::Setup(mdf, blockSize);
    HField::ReadSettings(iniFile);
    TField::Setup(mdf, blockSize);
    int32_t count = 0;
    char section[8] = "LOD0";
    while (count < 10 && GetPrivateProfileInt(section, "NumLODs", -1, iniFile) != -1) {
        ++count;
        ++section[3];
    }
    lod_table.section_count = count;
    // Without a table no distance has a level.
    if (count == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "[LOD0] NumLODs of %s is missing or empty: the terrain has no levels of detail",
                      iniFile);
        EngineErrorExit("TERRAIN ", text, __LINE__, __FILE__);
    }
    LoadSection(0);
    lod_table.CacheUpdate = GetPrivateProfileInt("TerrainSystem", "CacheUpdate_ms", 500, iniFile) * 0.001;
}

void TBlock::SelectLODSection(int32_t detail) {
    const int32_t count = lod_table.section_count;
    if (count <= 0) return;
    int32_t index = detail * count / 15;
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    if (index != current_section) LoadSection(index);
}

LodMorphTable& TBlock::Table() { return lod_table; }
int32_t TBlock::CurrentSection() { return current_section; }
int32_t TBlock::CachedCount() { return static_cast<int32_t>(cached_blocks.size()); }
int32_t TBlock::FieldsHeld() { return fields_held; }
int32_t TBlock::MeshesHeld() { return meshes_held; }

void TBlock::PurgeOldTMeshes(int32_t age) {
    const int32_t now = TerrainFrameNumber();
    const std::vector<TBlock*> all = cached_blocks;
    for (TBlock* b : all) {
        const TMesh* m = b->tmesh;
        if (m && now - m->last_visible >= age && now - m->last_transformed >= age) {
            ++render_counts.purges;
            b->CacheOut();
        }
    }
}

void TBlock::SetWireframe(int32_t flag) {
    lod_table.wire_flag = flag;
    if (flag) ++wire_colour;
}

void TBlock::PostRender(RenderCamera* camera) {
    TMesh::EndFrame();
    if (++post_render_calls >= kPurgeAge) {
        RenderLogf("PurgeOldTMeshes(%d)", kPurgeAge);
        PurgeOldTMeshes(kPurgeAge);
        post_render_calls = 0;
    }
    if (lod_table.wire_flag == 1 && camera && camera->pixels) DrawWireframe(camera);
}

void TBlock::Draw(RenderCamera* camera) {
    if (!tmesh) EngineAssertFailed("TERRAIN ", "tmesh != NULL", __LINE__, __FILE__);
    tmesh->Draw(camera);
}

// ---------------------------------------------------------------- block

TBlock::~TBlock() {
    CacheOut();
    DeleteHField();
    DeleteTField();
}

void TBlock::SetID(const char* name8) {
    std::memcpy(id, name8, 8);
    id[8] = 0;
}

const uint8_t* TBlock::MeshChunk(int32_t level) const {
    const uint8_t* p = mesh_data;
    for (int32_t l = 0; l < level; ++l) p = mesh_data + Le32(p);
    return p + 4;
}

void TBlock::CacheIn() {
    const int64_t keptAt = KeptMeshIndex(this);
    if (keptAt >= 0 && !kept_meshes_read) ReadEveryBlocksMeshes();
    if (keptAt >= 0 && !kept_mesh_bytes[keptAt].empty()) {
        const std::vector<uint8_t>& kept = kept_mesh_bytes[keptAt];
        mesh_data = static_cast<uint8_t*>(
            EngineCharge(EngineAllocOrDie(kept.size(), "TBlock mesh data", static_cast<int32_t>(kept.size()))));
        std::memcpy(mesh_data, kept.data(), kept.size());
        return;
    }
    char name[9];
    std::memcpy(name, id, 9);
    MDFChunkPlace places[kMeshLevels];
    size_t total = 0;
    for (int32_t l = 0; l < kMeshLevels; ++l) {
        name[3] = static_cast<char>('0' + l);
        block_mdf->Locate(name, &places[l], 1);
        if (places[l].size < TMeshChunkBytes(l)) TERRAIN_DATA_ERROR(name, "mesh chunk shorter than its contents");
        total += places[l].size + 4;
    }
    mesh_data = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(total, "TBlock mesh data", static_cast<int32_t>(total))));
    // Levels whose chunks follow one another in the file are read together:
    // a block is cached in again each time the mesh pool purges it.
    static std::vector<uint8_t> run;
    size_t at = 0;
    for (int32_t first = 0; first < kMeshLevels;) {
        int32_t last = first;
        size_t bytes = places[first].size;
        while (last + 1 < kMeshLevels && places[last + 1].mdf == places[first].mdf &&
               places[last + 1].position == places[last].position + places[last].size) {
            ++last;
            bytes += places[last].size;
        }
        run.resize(bytes);
        places[first].mdf->ReadAt(places[first].position, run.data(), bytes);
        const uint8_t* from = run.data();
        for (int32_t l = first; l <= last; ++l) {
            name[3] = static_cast<char>('0' + l);
            const size_t next = at + 4 + places[l].size;
            const uint8_t link[4] = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                                     static_cast<uint8_t>(next >> 16), static_cast<uint8_t>(next >> 24)};
            std::memcpy(mesh_data + at, link, 4);
            uint8_t* chunk = mesh_data + at + 4;
            std::memcpy(chunk, from, places[l].size);
            from += places[l].size;
            if (chunk[0] != l) {
                EngineFree(mesh_data);
                mesh_data = nullptr;
                TERRAIN_DATA_ERROR(name, "mesh level byte disagrees with the chunk name");
            }
            if (chunk[1] > kMaxHeightShift) {
                EngineFree(mesh_data);
                mesh_data = nullptr;
                TERRAIN_DATA_ERROR(name, "mesh height shift above 23");
            }
            at = next;
        }
        first = last + 1;
    }
    if (keptAt >= 0) {
        if (kept_mesh_total + total > kKeptMeshLimit) {
            for (std::vector<uint8_t>& bytes : kept_mesh_bytes) std::vector<uint8_t>().swap(bytes);
            kept_mesh_total = 0;
        }
        kept_mesh_bytes[keptAt].assign(mesh_data, mesh_data + total);
        kept_mesh_total += total;
    }
}

void TBlock::Update(RenderCamera*, uint32_t distance) {
    int32_t level = 0, step = 0;
    lod_table.Lookup(distance, &level, &step);
    if (cached_in) {
        if (tmesh && level == tmesh->DetailLevel()) {
            if (step != tmesh->transition) tmesh->Morph(step - tmesh->transition);
        } else {
            LoadMesh(id, level, step);
        }
    } else {
        CacheIn();
        cached_in = 1;
        LoadMesh(id, level, step);
        cached_blocks.push_back(this);
    }
    tmesh->last_visible = TerrainFrameNumber();
}

void TBlock::LoadMesh(const char* blockId, int32_t level, int32_t step) {
    if (tmesh) {
        tmesh->Release();
        tmesh = nullptr;
        --meshes_held;
    }
    if (cached_in != 1) EngineAssertFailed("TERRAIN ", "cached_in == TRUE", __LINE__, __FILE__);
    char name[9];
    std::memcpy(name, blockId, 8);
    name[8] = 0;
    name[3] = static_cast<char>('0' + level);
    const uint8_t* chunk = MeshChunk(level);
    TMesh* m = TMesh::Create(chunk, name, this, level, step);
    static constexpr int32_t kAges[3] = {kPurgeAge, 5, 1};
    for (int32_t attempt = 0; !m && attempt < 3; ++attempt) {
        RenderLogf("Failure caching in TMesh");
        RenderLogf("PurgeOldTMeshes(%d)", kAges[attempt]);
        PurgeOldTMeshes(kAges[attempt]);
        m = TMesh::Create(chunk, name, this, level, step);
    }
    if (!m) {
        RenderLogf("Freeing RTexture buffers didn't work -- aborting");
        EngineErrorExit("TERRAIN ", "Failure caching in TMesh", __LINE__, __FILE__);
    }
    tmesh = m;
    ++meshes_held;
    if (lod_table.load_hook)
        lod_table.load_hook(TMap::ColumnOf(this) * lod_table.block_size, TMap::RowOf(this) * lod_table.block_size,
                            this, TMap::width);
}

void TBlock::CacheOut() {
    EngineFree(mesh_data);
    mesh_data = nullptr;
    if (cached_in && lod_table.release_hook) lod_table.release_hook(this);
    if (tmesh) {
        tmesh->Release();
        tmesh = nullptr;
        --meshes_held;
    }
    Unlink(this);
    cached_in = 0;
}

// ---------------------------------------------------------------- fields

HField* TBlock::GetHField() {
    if (!hfield) {
        char name[9];
        std::memcpy(name, id, 9);
        name[0] = 'H';
        name[3] = '0';
        hfield = HField::Create(name);
        if (hfield) ++fields_held;
    }
    return hfield;
}

void TBlock::DeleteHField() {
    if (!hfield) return;
    HField::Destroy(hfield);
    hfield = nullptr;
    --fields_held;
}

void TBlock::DeleteTField() {
    TField::Destroy(tfield);
    tfield = nullptr;
}

int32_t TBlock::Height(int32_t wx, int32_t wy) { return GetHField()->Height(wx, wy); }

uint8_t TBlock::Attribute(int32_t wx, int32_t wy) {
    if (!tfield) {
        char name[9];
        std::memcpy(name, id, 9);
        name[0] = 'Y';
        name[3] = '0';
        tfield = TField::Create(name);
    }
    return tfield->Attribute(wx, wy);
}
