// Writers of texture, haze and dither chunks for the data builder and the
// tests. Images come in as 256 x 256 RGB (3 bytes a texel, row-major); a
// palette is 256 RGB entries with 8-bit components.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/oa/iff/writers.h"

constexpr int kTextureEdge = 256;

// The palette entries a search may answer with: first..last inclusive, less
// `except` when it lies among them.
struct ColourRange {
    int first = 0;
    int last = 255;
    int except = -1;
    bool Has(int i) const { return i >= first && i <= last && i != except; }
};

// Nearest palette entry by squared RGB distance (the first on ties).
uint8_t NearestColour(const uint8_t* palette, int r, int g, int b, ColourRange range = {});

// The same among the entries first..last that `allowed` takes; `first` when
// it takes none.
template <class Allowed>
uint8_t NearestColourWhere(const uint8_t* palette, int r, int g, int b, int first, int last, Allowed allowed) {
    int best = first;
    long bestD = -1;
    for (int i = first; i <= last; ++i) {
        if (!allowed(i)) continue;
        const long dr = palette[3 * i] - r, dg = palette[3 * i + 1] - g, db = palette[3 * i + 2] - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return static_cast<uint8_t>(best);
}

// The colour space of compressed textures.
void RgbToYuv(int r, int g, int b, uint8_t* y, uint8_t* u, uint8_t* v);
void YuvToRgb(int y, int u, int v, int* r, int* g, int* b);
// The 64 KB table the decoder maps (Y, U, V) through: each cell the palette
// entry nearest its centre colour.
std::vector<uint8_t> BuildYuvToIndexTable(const uint8_t* palette, ColourRange range = {});

// The image box-filtered to (256 >> k) square (k = 0..7), still RGB.
std::vector<uint8_t> DownscaleRgb(const uint8_t* rgb256, int k);
// A raw texture chunk of size class k: (256 >> k)^2 palette indices, row-major.
std::vector<uint8_t> RawTextureChunk(const uint8_t* rgb256, int k, const uint8_t* palette);

// The byte run-length code of compressed textures, with its end item.
std::vector<uint8_t> RLEPack(const uint8_t* data, size_t n);

// A compressed texture chunk and, for each detail skip k = 0..7, the
// (256 >> k)^2 indices (row-major, no stride) the decoder yields with `yuvTable`.
struct CompressedTexture {
    std::vector<uint8_t> chunk;
    std::array<std::vector<uint8_t>, 8> expected;
};
// Encodes three 256 x 256 planes so that the decoder's level-k image is the
// nearest it can come to the plane's 2^k block means.
CompressedTexture CompressTexturePlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                        const uint8_t* yuvTable);
CompressedTexture CompressTexture(const uint8_t* rgb256, const uint8_t* yuvTable);

// Adds the four size-class chunks of one texture named `key` (8 characters,
// the fourth replaced by the class digit): raw ones drawn from the image at
// each size, or with `compressed` the one compressed image in all four (the
// decoder skips levels for the smaller slots). The YUV table is needed only
// when compressed.
void AddTextureChunks(MdfWriter& mdf, const char* key, const uint8_t* rgb256, const uint8_t* palette,
                      bool compressed, const uint8_t* yuvTable);
void AddYuvTableChunk(MdfWriter& mdf, const std::vector<uint8_t>& table);

// A haze table: every palette colour moved `level` / 256 of the way towards
// the haze colour, matched back to the palette; the colours of `range` only
// among the entries of `range`.
std::array<uint8_t, 256> MakeHazeTable(const uint8_t* palette, int hazeR, int hazeG, int hazeB, int level,
                                       ColourRange range = {});
// Table i as the chunk named by `base` (8 characters) with its 7th and 8th
// characters set to i in two decimal digits.
void AddHazeTables(MdfWriter& mdf, const char* base, const std::vector<std::array<uint8_t, 256>>& tables);

// 16 tables, one per texel position (u & 3, v & 3); entry 4 * fv + fu (the
// quarter of the texel a pixel lies in) holds 0, 1, 256 or 257: the texel, or
// its right, lower or diagonal neighbour, chosen by an ordered dither.
std::vector<std::array<int16_t, 16>> MakeDitherTables();
ChunkData DitherChunk(const std::vector<std::array<int16_t, 16>>& tables);
