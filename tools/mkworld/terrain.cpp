// The engine's resource file and its settings: <GMST engine name>.mdf in the
// Terrain directory with the terrain's grid, fields and meshes (ground.cpp),
// the ground textures of every class (compressed, one
// image serving all four size classes), the colour table the decoder maps
// them through, the haze tables and the dither tables; and the engine .ini in
// bin with every section the engine's systems read: the file and its
// chunks ([RendPub], [CTS], [Haze]), the render, object, sky and terrain
// systems, and the terrain's detail table.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/demotex.h"
#include "platform/profile_write.h"
#include "tools/mkworld/engineworld.h"
#include "tools/mkworld/ground.h"
#include "tools/mkworld/sprites.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/sky.h"
#include "tools/mkworld/terrain.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Haze: tables from clear (0) to this share of the haze colour at the far
// clip, in 256ths, in even steps.
constexpr int kHazeTables = 16;
constexpr int kFullestHaze = 192;
constexpr int32_t kMaxHazeDistance = 400000;   // 3.1 km, the far clip
// The haze colour: the horizon of the clear-day sky, 8-bit.
constexpr int kHazeR = 192, kHazeG = 224, kHazeB = 252;
// Cache pages per size class (256, 128, 64, 32 texels); the engine assumes
// one each.
constexpr int kBuffers[4] = {2, 2, 2, 2};

// The terrain's detail tables [LOD0] to [LOD3], one for each band of the
// MeshDetail setting (the engine picks LOD(detail x 4 / 15), so MeshDetail 0,
// the finest, reads [LOD3]). In the finest the four mesh levels end at the
// depths where the texture level steps down too, the last at the far clip;
// each coarser table halves the depths of the first three levels, so the
// coarse meshes come nearer the camera. Each level starts to morph towards the
// next at three quarters of its end. The keys have no default, so the values
// are the demo's own.
constexpr int kMeshLevels = 4;
constexpr int kDetailTables = 4;
constexpr int32_t kLevelEnd[kMeshLevels] = {50000, 100000, 200000, 400000};

int32_t LevelEnd(int table, int level) {
    if (level == kMeshLevels - 1) return kLevelEnd[level];
    return kLevelEnd[level] >> (kDetailTables - 1 - table);
}

std::string Number(int32_t n) { return std::to_string(n); }

std::string TwoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Every key the engine's systems read from their .ini, with the engine's
// own default unless the comment says otherwise.
std::vector<ProfileSection> IniSections() {
    std::vector<ProfileSection> file;
    file.push_back({"RendPub",
                    {{"MDFFile", ResourceFileDosPath()},
                     {"CacheMDFFile", ""},
                     {"CacheMDFFile2", ""},
                     {"CacheMDFFile3", ""},
                     {"Wireframe", "0"},
                     {"Dither", "1"},
                     {"AppearanceMDFFile", ""},
                     {"PathsFile", "paths.txt"},
                     {"WorldFile", "world.iff"},
                     // The tree's appearance folder, where the engine's own
                     // default names a folder the tree does not have.
                     {"AppearancePath", DataDirPath(DataDir::Appearance)},
                     {"VFXShade", "vfxshade.shd"}}});
    // The render log stays off in the demo.
    file.push_back({"RenderSystem",
                    {{"Logging", "0"}, {"Logfile", "test.log"}, {"InitHandles", "1536"}, {"HeapSize", "1048576"}}});
    // One object detail band, so no EndDepth keys.
    file.push_back({"VFXOASystem",
                    {{"NumLODs", "1"}, {"UseShadows", "1"}, {"DefaultShadowWidth", "32"},
                     {"DefaultShadowRecalcRate", "3"}}});
    // The flat sky in the sky palette's colours, where the engine has black.
    // The grid's cells are whole pixels wide and cover only as many columns
    // as they fill: eight columns divide every camera window (the views 320
    // and 640 wide, the sight's picture 72 and 144), so the sky reaches each
    // window's right edge.
    file.push_back({"SkySystem",
                    {{"NumCols", "8"},
                     {"NumRows", "6"},
                     {"SkyColor", Number(kFlatSkyColour)},
                     {"HazeColor", Number(kFlatHazeColour)},
                     {"HazeWidthAboveHor", "60000"},
                     {"HazeWidthBelowHor", "60000"},
                     {"MaxDeclination", "1.8"},
                     {"Coarse", "0"},
                     {"SkyFile", ""}}});
    file.push_back({"TerrainSystem",
                    {{"Dither", "0"}, {"MaxPolys", "400"}, {"PerspectiveDepth", "50000"}, {"CacheUpdate_ms", "500"}}});
    file.push_back({"HField", {{"Scale", "0"}, {"LOSFudge", "0"}}});
    for (int t = 0; t < kDetailTables; ++t) {
        ProfileSection lod{"LOD" + Number(t), {{"NumLODs", Number(kMeshLevels)}, {"NumTransitionsLog2", "4"}}};
        for (int i = 0; i < kMeshLevels; ++i) {
            const int32_t end = LevelEnd(t, i);
            lod.entries.push_back({"MorphDepth" + TwoDigits(i), Number(end - end / 4)});
            lod.entries.push_back({"EndDepth" + TwoDigits(i), Number(end)});
        }
        file.push_back(lod);
    }
    ProfileSection cts{"CTS", {}};
    const char* const buffers[4] = {"Num256Buffers", "Num128Buffers", "Num64Buffers", "Num32Buffers"};
    for (int k = 0; k < 4; ++k) cts.entries.push_back({buffers[k], Number(kBuffers[k])});
    // The demo's textures are stored compressed (the engine assumes raw ones).
    cts.entries.push_back({"Compressed", "1"});
    cts.entries.push_back({"DetailLevelling", "0"});
    int32_t depth = 50000;
    for (int i = 0; i < 4; ++i, depth *= 2) cts.entries.push_back({"TextureDLDepth" + Number(i), Number(depth)});
    file.push_back(cts);
    // Sixteen bands of haze where the engine assumes one.
    file.push_back({"Haze",
                    {{"NumHazeTables", Number(kHazeTables)},
                     {"MaxHazeDistance", Number(kMaxHazeDistance)},
                     {"HazeChunkBase", kHazeChunkBase}}});
    return file;
}

bool WriteTerrain(const Tree& tree, std::string* error) {
    const std::vector<uint8_t> palette = WorldPalette8();
    const std::vector<uint8_t> yuv = BuildYuvToIndexTable(palette.data(), kWorldColours);
    MdfWriter mdf;
    AddYuvTableChunk(mdf, yuv);
    for (DemoGround g : kDemoGrounds) {
        const std::vector<uint8_t> rgb = DrawDemoTexture(g, 0);
        AddTextureChunks(mdf, GroundTextureKey(g).c_str(), rgb.data(), palette.data(), true, yuv.data());
    }
    std::vector<std::array<uint8_t, 256>> haze;
    for (int i = 0; i < kHazeTables; ++i)
        haze.push_back(MakeHazeTable(palette.data(), kHazeR, kHazeG, kHazeB, i * kFullestHaze / (kHazeTables - 1),
                                     kWorldColours));
    AddHazeTables(mdf, kHazeChunkBase, haze);
    mdf.Add(kDitherChunk, DitherChunk(MakeDitherTables()));
    mdf.Add("VFXFILTR", FilterTablesChunk(palette.data()));
    AddPixelMappings(mdf, palette.data());
    AddBitmapTypes(mdf, palette.data());
    AddSkyChunks(mdf);
    AddTerrain(mdf, DemoTerrainSpec());
    const std::vector<uint8_t> bytes = mdf.Bytes();
    const std::string iniName = std::string(kEngineName) + ".ini";
    std::string ini;
    if (!ProfileFileText(IniSections(), &ini, error)) {
        *error = iniName + ": " + *error;
        return false;
    }
    return tree.Write(ResourceFileDosPath(), std::string(bytes.begin(), bytes.end()), error) &&
           tree.Write(iniName, ini, error);
}

const RegisterFamily kTerrain("terrain", WriteTerrain);

}  // namespace

std::string ResourceFileDosPath() { return DataFile(DataDir::Terrain, std::string(kEngineName) + ".mdf"); }

std::string GroundTextureKey(DemoGround g) { return std::string("T__0") + DemoGroundTag(g); }

std::vector<uint8_t> WorldPalette8() {
    std::vector<uint8_t> p = WorldPalette6();
    for (uint8_t& v : p) v = static_cast<uint8_t>(v << 2 | v >> 4);
    return p;
}

}  // namespace mkworld
