// The world file and shade file in bin, where the engine's .ini names them.
#include "tools/mkworld/engineworld.h"

#include <array>

#include "engine/oa/iff/texwriters.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/terrain.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Every colour moved towards (r, g, b) by `share` / 256, matched back; the
// world's colours stay among the world's and the sky's among the sky's (a
// two-sided face's tints lie over the sky, as the rotor's blades do).
std::array<uint8_t, 256> Blend(const uint8_t* pal, int r, int g, int b, int share) {
    std::array<uint8_t, 256> row{};
    const uint8_t front[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    for (int c = 0; c < 256; ++c) {
        if (IsSkyEntry(c)) {
            row[c] = SkyBlend(c, front, share);
            continue;
        }
        const uint8_t* p = pal + 3 * c;
        const bool world = kWorldColours.Has(c);
        row[c] = NearestColour(pal, p[0] + (r - p[0]) * share / 256, p[1] + (g - p[1]) * share / 256,
                               p[2] + (b - p[2]) * share / 256, world ? kWorldColours : ColourRange{});
    }
    return row;
}

constexpr int kShadowShare = 120;   // how far a shadow darkens, in 256ths

bool WriteEngineWorld(const Tree& tree, std::string* error) {
    const std::vector<uint8_t> pal = WorldPalette8();
    const std::vector<uint8_t> world = WorldFileBytes();
    const std::vector<uint8_t> shade = ShadeFileBytes(pal.data());
    return tree.Write("world.iff", std::string(world.begin(), world.end()), error) &&
           tree.Write("vfxshade.shd", std::string(shade.begin(), shade.end()), error);
}

const RegisterFamily kEngineWorld("engine world", WriteEngineWorld);

}  // namespace

ChunkData FilterTablesChunk(const uint8_t* palette8) {
    ChunkData d;
    d.U32(256);
    const std::array<std::array<uint8_t, 256>, 4> tints = {
        Blend(palette8, 0, 0, 0, 64),         // 0: a little darker
        Blend(palette8, 255, 255, 255, 64),   // 1: a little lighter
        Blend(palette8, 128, 128, 128, 96),   // 2: greyed
        Blend(palette8, 0, 0, 0, kShadowShare),   // 3: the shadow
    };
    for (int row = 0; row < 256; ++row) {
        if (row < 4) {
            d.Raw(tints[row].data(), 256);
        } else {
            const std::vector<uint8_t> solid(256, static_cast<uint8_t>(row));
            d.Raw(solid.data(), solid.size());
        }
    }
    return d;
}

std::vector<uint8_t> ShadeFileBytes(const uint8_t* palette8) {
    ChunkData d;
    d.U32(kShadeLevels);
    for (int k = 0; k < kShadeLevels; ++k) {
        // Level 0 still shows a quarter of the colour, so unlit faces read.
        const int keep = 64 + 192 * k / (kShadeLevels - 1);
        const std::array<uint8_t, 256> row = Blend(palette8, 0, 0, 0, 256 - keep);
        d.Raw(row.data(), row.size());
    }
    return d.Bytes();
}

std::vector<uint8_t> WorldFileBytes() {
    EngineIffWriter w;
    w.BeginForm("WRLD");
    w.Chunk("PALT", ChunkData().U32(0));
    w.Chunk("LITE", ChunkData().S32(kSunX).S32(kSunY).S32(kSunZ).U8(kSunIntensity));
    w.Chunk("VBUF", ChunkData().U32(0));
    w.EndForm();
    return w.Bytes();
}

}  // namespace mkworld
