// Terrain blocks: one per map grid entry, caching in the mesh chunks of all
// four detail levels on first sight and keeping one mesh at the level and
// morph step its distance from the camera calls for ([LODn] tables of the
// engine .ini); meshes unseen for 20 frames are cached out every 20th frame.
#pragma once

#include <cstdint>

#include "engine/rendpub.h"

class MDF;
class HField;
class TField;
class TMesh;
class RenderCamera;

class LodMorphTable {
public:
    LodMorphTable() = default;
    ~LodMorphTable();
    LodMorphTable(const LodMorphTable&) = delete;
    LodMorphTable& operator=(const LodMorphTable&) = delete;

    void Load(const char* iniFile, const char* section);
    // Level and morph step of a distance (unsigned).
    void Lookup(uint32_t distance, int32_t* level, int32_t* step) const;

    int32_t NumLODs = 0;
    int32_t NumTransitionsLog2 = 0;
    uint32_t (*entries)[2] = nullptr;   // {MorphDepth, EndDepth}
    int32_t block_size = 0;
    int32_t section_count = 0;
    TerrainBlockSource load_hook = nullptr;
    TerrainBlockRelease release_hook = nullptr;
    int32_t wire_flag = 0;
    double CacheUpdate = 0;
};

class TBlock {
public:
    TBlock() = default;
    ~TBlock();
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;

    static void InitSystem(const char* iniFile, int32_t maxPolys, MDF* mdf, int32_t blockSize,
                           int32_t perspectiveDepth);
    static void SelectLODSection(int32_t detail);
    static LodMorphTable& Table();
    static int32_t CurrentSection();
    static void PostRender(RenderCamera* camera);
    // Caches out every cached block whose mesh went unused for `age` frames.
    static void PurgeOldTMeshes(int32_t age);
    static int32_t CachedCount();
    // Blocks holding a height field, and blocks holding a mesh: the purges
    // that empty every block skip their walk when there is none.
    static int32_t FieldsHeld();
    static int32_t MeshesHeld();
    // Blocks cached in again copy the mesh bytes kept from their first
    // cache-in (a copy of the map's file data, up to 4 MB); a new or
    // released map forgets them.
    static void ForgetKeptMeshes();

    void SetID(const char* name8);
    void Update(RenderCamera* camera, uint32_t distance);
    void CacheOut();
    void Draw(RenderCamera* camera);
    // The debug wireframe of the cached blocks' height fields; turning it on
    // steps its colour.
    static void SetWireframe(int32_t flag);
    void LoadMesh(const char* id, int32_t level, int32_t step);

    int32_t Height(int32_t wx, int32_t wy);
    uint8_t Attribute(int32_t wx, int32_t wy);
    HField* GetHField();
    void DeleteHField();
    void DeleteTField();
    // Mesh chunk of level L inside the cached mesh data.
    const uint8_t* MeshChunk(int32_t level) const;

    char id[9] = {};
    HField* hfield = nullptr;
    uint8_t* mesh_data = nullptr;
    TMesh* tmesh = nullptr;
    TField* tfield = nullptr;
    int32_t cached_in = 0;
    // The kept mesh shape of each level last built for the block (an index
    // the mesh store checks against its own keys), or -1.
    int16_t kept_shape[4] = {-1, -1, -1, -1};

private:
    void CacheIn();
};
