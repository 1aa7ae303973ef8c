// Compressed textures: three byte planes (Y, U, V) of Haar wavelet
// coefficients packed with a byte run-length code, decoded at a detail skip k
// into a (256 >> k)-texel square of palette indices with a 256-byte row stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t kTexturePlaneBytes = 65536;
constexpr size_t kTextureUnpackedBytes = 3 * kTexturePlaneBytes;

// Palette index of (Y, U, V): entry (Y >> 2) * 1024 + (U >> 2) * 16 + (V >> 4).
extern uint8_t YuvToIndexTable[65536];

inline uint8_t YuvToIndex(uint8_t y, uint8_t u, uint8_t v) {
    return YuvToIndexTable[(y >> 2) * 1024 + (u >> 2) * 16 + (v >> 4)];
}

// Reads the 65536 table bytes from a positioned stream; a short read ends the
// program with the file-error report.
void LoadYuvTable(FILE* stream);

// Unpacks a run-length stream of `size` bytes into at most `capacity` bytes.
// Returns the bytes unpacked, or -1 when the stream is bad: it overruns the
// output, runs past its own end, or ends without its end item. Bytes of the
// output between the count returned and `capacity` may have been written over.
int64_t RLEUnpack(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);

// The inverse wavelet of one 256 x 256 plane, levels 7 down to k, using a
// 64 KB scratch plane. The image of level k is left in the top-left corner.
void HaarColumns(const uint8_t* plane, uint8_t* temp, int n);
void HaarRows(const uint8_t* temp, uint8_t* plane, int n);
void HarrDecode(uint8_t* plane, int k, uint8_t* temp);
void HarrDecode(uint8_t* plane, int k);

// Decodes one texture. `output` receives (256 >> k) rows of (256 >> k)
// indices at a row stride of 256 and must hold (n - 1) * 256 + n bytes.
// A bad stream or a skip outside 0..7 ends the program through the engine's
// error path, naming `what` (the chunk) when given.
void TextureDecompress(const uint8_t* bytes, size_t size, uint8_t* output, int k, const char* what = nullptr);
