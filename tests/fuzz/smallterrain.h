// Shared by the terrain targets: a small terrain (two blocks, a hill on
// each) written with the project's terrain writers, and its resource file
// with one chunk (the map grid, a block's height or class field, or one of
// its four mesh levels) replaced by a fuzz input. The input's first byte
// picks the chunk, the rest is its bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/errors.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "engine/terrain/twriters.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz {

constexpr int32_t kTerrainColumns = 2, kTerrainRows = 1, kTerrainShift = 16;

// The terrain's settings: four mesh levels morphing from 1000 to 8000.
constexpr char kTerrainSystemIni[] =
    "[TerrainSystem]\nMaxPolys=400\nPerspectiveDepth=50000\n\n"
    "[HField]\nScale=0\nLOSFudge=0\n\n";
constexpr char kTerrainLodIni[] =
    "[LOD0]\nNumLODs=4\nNumTransitionsLog2=4\n"
    "MorphDepth00=1000\nEndDepth00=2000\nMorphDepth01=3000\nEndDepth01=4000\n"
    "MorphDepth02=5000\nEndDepth02=6000\nMorphDepth03=7000\nEndDepth03=8000\n";
inline const std::string kTerrainIni = std::string(kTerrainSystemIni) + kTerrainLodIni;

inline const std::vector<NamedChunk>& TerrainChunks() {
    static const std::vector<NamedChunk> chunks = [] {
        TerrainSpec s;
        s.width = kTerrainColumns;
        s.height = kTerrainRows;
        s.shift = kTerrainShift;
        s.field_size = 9;
        s.height_shift = 5;
        s.ground = [](int64_t x, int64_t y) {
            const int64_t dx = (x & 65535) - 32768, dy = (y & 65535) - 32768;
            return static_cast<int32_t>(64 + 3000 - (dx * dx + dy * dy) / 800000);
        };
        s.attribute = [](int64_t x, int64_t y) { return static_cast<uint8_t>(((x >> 12) & 15) + ((y >> 8) & 0xF0)); };
        s.texture = [](int32_t, int32_t) { return std::string("T__0TEST"); };
        return TerrainChunks(s);
    }();
    return chunks;
}

// One seed per chunk: its number and its bytes as the writers made them.
inline Seeds TerrainSeeds() {
    Seeds seeds;
    for (size_t i = 0; i < TerrainChunks().size(); ++i) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(i)};
        bytes.insert(bytes.end(), TerrainChunks()[i].data.begin(), TerrainChunks()[i].data.end());
        seeds.emplace_back("chunk-" + TerrainChunks()[i].name, bytes);
    }
    return seeds;
}

// The terrain's 64 x 64 texture, named as its meshes name it.
inline const std::vector<uint8_t>& TerrainTexture() {
    static const std::vector<uint8_t> texels = [] {
        std::vector<uint8_t> t(64 * 64);
        for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(16 + (i % 64) / 8 + (i / 512) * 8);
        return t;
    }();
    return texels;
}
constexpr char kTerrainTextureChunk[] = "T__2TEST";

// Writes engine.ini (`ini`) and res.mdf, the terrain with `replacement` in
// place of chunk `which` (none when past the last).
inline void WriteTerrainFiles(size_t which, const std::vector<uint8_t>& replacement, const std::string& ini) {
    MdfWriter w;
    for (size_t i = 0; i < TerrainChunks().size(); ++i) {
        const NamedChunk& c = TerrainChunks()[i];
        w.Add(c.name, i == which ? replacement : c.data);
    }
    static const std::vector<uint8_t> dither = DitherChunk(MakeDitherTables()).Bytes();
    w.Add("DITHER01", dither);
    w.Add(kTerrainTextureChunk, TerrainTexture());
    w.Add("END     ", std::vector<uint8_t>{0});
    WriteFile("engine.ini", ini);
    WriteFile("res.mdf", w.Bytes());
}

// Writes engine.ini (the settings above plus `extraIni`) and res.mdf, the
// terrain with the input in place of the chunk its first byte picks.
inline void WriteTerrain(const uint8_t* data, size_t size, const std::string& extraIni = {}) {
    WriteTerrainFiles(data[0] % TerrainChunks().size(), std::vector<uint8_t>(data + 1, data + size),
                      extraIni + kTerrainIni);
}

// Every block of the loaded map brought in at each distance (the grid an
// input gives may be smaller than the small terrain's), then the meshes let go.
inline void MeshesAtEveryBlock(std::initializer_list<uint32_t> distances) {
    for (int32_t c = 0; c < TMap::width; ++c)
        for (int32_t r = 0; r < TMap::height; ++r)
            for (uint32_t distance : distances) TMap::BlockAt(c, r)->Update(nullptr, distance);
    TMap::ReleaseMeshes();
}

// The map loaded from res.mdf and engine.ini as the engine's start-up loads it.
inline void LoadTerrain(std::unique_ptr<MDF>& mdf) {
    error_reporter = ErrorReporter();
    mdf = std::make_unique<MDF>("res.mdf");
    mdf->ReadDirectory();
    TMap::Init("engine.ini", mdf.get());
}

// After a run: the mesh pool (6 MB, made zero when it is made) is kept for
// the next map, as a program keeps it for its one map; after a stop too when
// none of its records is still in use, else everything goes.
inline void ReleaseTerrain(bool completed, std::unique_ptr<MDF>& mdf) {
    if (completed || TMesh::InUse() == 0) TMap::ReleaseMap();
    else TMap::Shutdown();
    mdf.reset();
}

}  // namespace fuzz
