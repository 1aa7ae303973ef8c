#include "engine/render/texdecomp.h"
#include "engine/render/profile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/chkfile/chkfile.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"

uint8_t YuvToIndexTable[65536];

namespace {

[[noreturn]] void BadTexture(const char* what, const char* why, int line) {
    std::string text = "Bad compressed texture";
    if (what) text += std::string(" ") + what;
    text += ": ";
    text += why;
    EngineErrorExit("RENDERER ", text.c_str(), line, __FILE__);
}

}  // namespace

void LoadYuvTable(FILE* stream) {
    if (std::fread(YuvToIndexTable, 1, sizeof YuvToIndexTable, stream) != sizeof YuvToIndexTable) ChkFileError(3);
}

int64_t RLEUnpack(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    size_t in = 0;
    size_t out = 0;
    while (in < size) {
        const uint8_t c = stream[in++];
        const int kind = c >> 6;
        if (kind == 0) return static_cast<int64_t>(out);
        size_t length = static_cast<size_t>(c & 63) + 1;
        if (length == 64) {
            if (in >= size) return -1;
            length = 64 + stream[in++];
        }
        if (length > capacity - out) return -1;
        switch (kind) {
        case 1:
            if (in >= size) return -1;
            std::memset(output + out, stream[in++], length);
            break;
        case 2:
            if (length > size - in) return -1;
            std::memcpy(output + out, stream + in, length);
            in += length;
            break;
        default:
            std::memset(output + out, 0, length);
            break;
        }
        out += length;
    }
    return -1;
}

void HaarColumns(const uint8_t* plane, uint8_t* temp, int n) {
    const int h = n / 2;
    for (int j = 0; j < h; ++j) {
        const uint8_t* a = plane + j * 256;
        const uint8_t* d = plane + (h + j) * 256;
        uint8_t* even = temp + (2 * j) * 256;
        uint8_t* odd = temp + (2 * j + 1) * 256;
        for (int i = 0; i < h; ++i) {
            even[i] = static_cast<uint8_t>(a[i] - d[i]);
            odd[i] = static_cast<uint8_t>(a[i] + d[i]);
        }
        std::memcpy(even + h, plane + (2 * j) * 256 + h, static_cast<size_t>(h));
        std::memcpy(odd + h, plane + (2 * j + 1) * 256 + h, static_cast<size_t>(h));
    }
}

void HaarRows(const uint8_t* temp, uint8_t* plane, int n) {
    const int h = n / 2;
    for (int r = 0; r < n; ++r) {
        const uint8_t* t = temp + r * 256;
        uint8_t* p = plane + r * 256;
        for (int j = 0; j < h; ++j) {
            const uint8_t a = t[j];
            const uint8_t d = t[h + j];
            p[2 * j] = static_cast<uint8_t>(a - d);
            p[2 * j + 1] = static_cast<uint8_t>(a + d);
        }
    }
}

void HarrDecode(uint8_t* plane, int k, uint8_t* temp) {
    for (int s = 7; s >= k; --s) {
        const int n = 256 >> s;
        HaarColumns(plane, temp, n);
        HaarRows(temp, plane, n);
    }
}

void HarrDecode(uint8_t* plane, int k) {
    uint8_t* temp = static_cast<uint8_t*>(EngineAllocOrDie(kTexturePlaneBytes, "temp harr channel", static_cast<int32_t>(kTexturePlaneBytes)));
    HarrDecode(plane, k, temp);
    std::free(temp);
}

void TextureDecompress(const uint8_t* bytes, size_t size, uint8_t* output, int k, const char* what) {
    ++render_counts.texture_decompressions;
    if (k < 0 || k > 7) BadTexture(what, "detail skip outside 0..7", __LINE__);
    // The work buffers are taken once and kept: a texture fill in the frame
    // would otherwise map and fault in fresh pages every time.
    static uint8_t* planes = nullptr;
    static uint8_t* temp = nullptr;
    if (!planes) planes = static_cast<uint8_t*>(EngineAllocOrDie(kTextureUnpackedBytes, "temp decompression buffer", static_cast<int32_t>(kTextureUnpackedBytes)));
    if (!temp) temp = static_cast<uint8_t*>(EngineAllocOrDie(kTexturePlaneBytes, "temp harr channel", static_cast<int32_t>(kTexturePlaneBytes)));
    // A stream may stop short of the three planes; what it leaves out is zero.
    std::memset(planes, 0, kTextureUnpackedBytes);
    if (RLEUnpack(bytes, size, planes, kTextureUnpackedBytes) < 0)
        BadTexture(what, "run-length stream overruns its chunk or its planes", __LINE__);
    RenderLogf("RLE ticks: %d", 0);
    for (int p = 0; p < 3; ++p) {
        HarrDecode(planes + p * kTexturePlaneBytes, k, temp);
        RenderLogf("HarrDecode ticks: %d", 0);
    }

    const int n = 256 >> k;
    const uint8_t* y = planes;
    const uint8_t* u = planes + kTexturePlaneBytes;
    const uint8_t* v = planes + 2 * kTexturePlaneBytes;
    for (int r = 0; r < n; ++r) {
        const int row = r * 256;
        for (int c = 0; c < n; ++c) output[row + c] = YuvToIndex(y[row + c], u[row + c], v[row + c]);
    }
    RenderLogf("YUV->indexed ticks: %d", 0);
    RenderLogf("Decompress ticks: %d", 0);
}
