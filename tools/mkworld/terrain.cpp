// The engine's resource file and its settings: <GMST engine name>.mdf in the
// Terrain directory with the ground textures of every class (compressed, one
// image serving all four size classes), the colour table the decoder maps
// them through, the haze tables and the dither tables; and the engine .ini in
// bin, naming the file and the chunks ([RendPub], [CTS], [Haze]).
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/demotex.h"
#include "tools/mkworld/palette.h"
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
// Cache pages per size class (256, 128, 64, 32 texels).
constexpr int kBuffers[4] = {2, 2, 2, 2};

std::string Ini() {
    std::string s;
    auto line = [&](const std::string& l) { s += l + "\r\n"; };
    line("[RendPub]");
    line(std::string("MDFFile=") + ResourceFileDosPath());
    line("Wireframe=0");
    line("Dither=1");
    line("");
    line("[CTS]");
    const char* keys[4] = {"Num256Buffers", "Num128Buffers", "Num64Buffers", "Num32Buffers"};
    for (int k = 0; k < 4; ++k) line(std::string(keys[k]) + "=" + std::to_string(kBuffers[k]));
    line("Compressed=1");
    line("DetailLevelling=0");
    line("");
    line("[Haze]");
    line("NumHazeTables=" + std::to_string(kHazeTables));
    line("MaxHazeDistance=" + std::to_string(kMaxHazeDistance));
    line(std::string("HazeChunkBase=") + kHazeChunkBase);
    return s;
}

bool WriteTerrain(const Tree& tree, std::string* error) {
    const std::vector<uint8_t> palette = WorldPalette8();
    const std::vector<uint8_t> yuv = BuildYuvToIndexTable(palette.data());
    MdfWriter mdf;
    AddYuvTableChunk(mdf, yuv);
    for (DemoGround g : kDemoGrounds) {
        const std::vector<uint8_t> rgb = DrawDemoTexture(g, 0);
        AddTextureChunks(mdf, GroundTextureKey(g).c_str(), rgb.data(), palette.data(), true, yuv.data());
    }
    std::vector<std::array<uint8_t, 256>> haze;
    for (int i = 0; i < kHazeTables; ++i)
        haze.push_back(MakeHazeTable(palette.data(), kHazeR, kHazeG, kHazeB, i * kFullestHaze / (kHazeTables - 1)));
    AddHazeTables(mdf, kHazeChunkBase, haze);
    mdf.Add(kDitherChunk, DitherChunk(MakeDitherTables()));
    const std::vector<uint8_t> bytes = mdf.Bytes();
    return tree.Write(ResourceFileDosPath(), std::string(bytes.begin(), bytes.end()), error) &&
           tree.Write(std::string(kEngineName) + ".ini", Ini(), error);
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
