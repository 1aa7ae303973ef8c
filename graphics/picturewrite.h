// Writers of the pictures graphics/picture.h reads: PCX (8 bits, one plane,
// run-length encoded, the palette in the last 768 bytes) and IFF (ILBM with 8
// planes, or PBM one byte per pixel; ByteRun1 or stored rows). Palettes are
// given with 6-bit components and written as 8-bit ones. The demo-data
// builder and the tests call these.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width x height bytes, row by row.
std::vector<uint8_t> PCXEncode(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette6);

enum class IffPictureKind { Ilbm, Pbm };
std::vector<uint8_t> IFFPictureEncode(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette6,
                                      IffPictureKind kind, bool compress);
