/*
 * Turns a packed texture into a square of palette indices. TextureDecompress drives the work:
 * RLEUnpack expands the byte stream into three consecutive planes, HarrDecode rebuilds each plane
 * in place from coarse to fine, and the three bytes at each position are then merged into one
 * index into YuvToIndexTable. LoadYuvTable has to fill that table before the first decode, or
 * every texel comes out as index 0. Planes, scratch and output share a row stride of 256 bytes
 * whatever the image size.
 */
#include "engine/render/texdecomp.h"
#include "engine/render/profile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/chkfile/chkfile.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"

// One entry for each combination of 6 bits of Y, 6 of U and 4 of V: 64 * 64 * 16 = 65536, so no
// index can fall outside it.
uint8_t YuvToIndexTable[65536];

namespace {

// Does not return, so callers go on as if their check had passed. `line` is the caller's line,
// since __LINE__ in here would be the same for every error.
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

// Each item starts with a control byte: the top two bits give the kind (0 end, 1 repeated byte, 2
// literal bytes, 3 zeros) and the low six the length less one. 0x45 is kind 1 with length 6, so
// the next byte is written six times.
int64_t RLEUnpack(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    size_t in = 0;
    size_t out = 0;
    while (in < size) {
        const uint8_t c = stream[in++];
        const int kind = c >> 6;
        if (kind == 0) return static_cast<int64_t>(out);
        size_t length = static_cast<size_t>(c & 63) + 1;
#if defined(__SSE2__)
        // Most runs of a texture stream are a few bytes long and their kinds
        // follow no pattern. A run of up to 16 bytes, with 16 bytes of stream
        // and of output left, is written as one 16-byte block chosen without
        // a branch; the bytes it writes past the run belong to the output's
        // unwritten rest, which later runs overwrite.
        if (length <= 16 && size - in >= 16 && capacity - out >= 16) {
            const __m128i literal = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stream + in));
            // The masks replace the switch: kind 1 keeps the repeated byte, kind 2 zeroes it and
            // picks the literal block, and kind 3 zeroes it and picks nothing, giving zeros.
            // stream[in] is read for every kind, which the 16 bytes of stream left allow.
            const __m128i fill = _mm_set1_epi8(static_cast<char>(stream[in] & -static_cast<int>(kind == 1)));
            const __m128i pick = _mm_set1_epi8(static_cast<char>(-static_cast<int>(kind == 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + out),
                             _mm_or_si128(_mm_and_si128(pick, literal), _mm_andnot_si128(pick, fill)));
            in += (kind == 2 ? length : 0) + (kind == 1 ? 1 : 0);
            out += length;
            continue;
        }
#endif
        // Six bits of all ones mean a further length byte, which comes before the run's data: 0xFF
        // 0x0A is 64 + 10 = 74 zeros. The longest run is 64 + 255 = 319.
        if (length == 64) {
            if (in >= size) return -1;
            length = 64 + stream[in++];
        }
        // `out` never exceeds `capacity`, so the subtraction cannot wrap, whereas a test on out +
        // length would depend on the sum.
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
    // Reached when the input is used up without an end item, which includes an empty stream.
    return -1;
}

// Undoes the vertical step for the left half of the n x n corner: row j and detail row h + j
// become rows 2j and 2j + 1. With a = 10 and d = 3 the pair is 7 and 13. Sums wrap modulo 256. The
// result goes to `temp` because writing in place would overwrite rows still to be read.
void HaarColumns(const uint8_t* plane, uint8_t* temp, int n) {
    const int h = n / 2;
    for (int j = 0; j < h; ++j) {
        const uint8_t* a = plane + j * 256;
        const uint8_t* d = plane + (h + j) * 256;
        uint8_t* even = temp + (2 * j) * 256;
        uint8_t* odd = temp + (2 * j + 1) * 256;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= h; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(even + i), _mm_sub_epi8(va, vd));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(odd + i), _mm_add_epi8(va, vd));
        }
#endif
        for (; i < h; ++i) {
            even[i] = static_cast<uint8_t>(a[i] - d[i]);
            odd[i] = static_cast<uint8_t>(a[i] + d[i]);
        }
        // The right half holds the horizontal details, which have no vertical step; they are
        // copied across because HaarRows reads both halves from `temp`.
        std::memcpy(even + h, plane + (2 * j) * 256 + h, static_cast<size_t>(h));
        std::memcpy(odd + h, plane + (2 * j + 1) * 256 + h, static_cast<size_t>(h));
    }
}

void HaarRows(const uint8_t* temp, uint8_t* plane, int n) {
    const int h = n / 2;
    for (int r = 0; r < n; ++r) {
        const uint8_t* t = temp + r * 256;
        uint8_t* p = plane + r * 256;
        int j = 0;
#if defined(__SSE2__)
        for (; j + 16 <= h; j += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + h + j));
            const __m128i difference = _mm_sub_epi8(a, d);
            const __m128i sum = _mm_add_epi8(a, d);
            // Interleaving puts each difference directly before its sum, the same order as p[2 *
            // j] and p[2 * j + 1] below; the low halves give the first eight pairs and the high
            // halves the next eight.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * j), _mm_unpacklo_epi8(difference, sum));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * j + 16), _mm_unpackhi_epi8(difference, sum));
        }
#endif
        for (; j < h; ++j) {
            const uint8_t a = t[j];
            const uint8_t d = t[h + j];
            p[2 * j] = static_cast<uint8_t>(a - d);
            p[2 * j + 1] = static_cast<uint8_t>(a + d);
        }
    }
}

void HarrDecode(uint8_t* plane, int k, uint8_t* temp) {
    // Each pass doubles the finished corner, from 2 x 2 at s = 7 to 256 >> k, and its output is
    // the next pass's coarse quarter, so the order cannot be changed. With k = 6 two passes run
    // and leave a 4 x 4 image.
    for (int s = 7; s >= k; --s) {
        const int n = 256 >> s;
        HaarColumns(plane, temp, n);
        HaarRows(temp, plane, n);
    }
}

// For callers without a scratch plane of their own; it allocates and frees one on each call.
void HarrDecode(uint8_t* plane, int k) {
    uint8_t* temp = static_cast<uint8_t*>(EngineAllocOrDie(kTexturePlaneBytes, "temp harr channel", static_cast<int32_t>(kTexturePlaneBytes)));
    HarrDecode(plane, k, temp);
    std::free(temp);
}

void TextureDecompress(const uint8_t* bytes, size_t size, uint8_t* output, int k, const char* what) {
    ++render_counts.texture_decompressions;
    // Checked before anything is shifted by k or written to the output.
    if (k < 0 || k > 7) BadTexture(what, "detail skip outside 0..7", __LINE__);
    // The work buffers are taken once and kept: a texture fill in the frame
    // would otherwise map and fault in fresh pages every time.
    static uint8_t* planes = nullptr;
    // Both buffers are shared by all calls, so two decodes must not run at the same time.
    static uint8_t* temp = nullptr;
    if (!planes) planes = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(kTextureUnpackedBytes, "temp decompression buffer", static_cast<int32_t>(kTextureUnpackedBytes))));
    if (!temp) temp = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(kTexturePlaneBytes, "temp harr channel", static_cast<int32_t>(kTexturePlaneBytes))));
    // The planes still hold the previous texture's values, and block writes may spill past the
    // returned count, so everything after that count has to be cleared before the wavelet reads
    // it.
    const int64_t unpacked = RLEUnpack(bytes, size, planes, kTextureUnpackedBytes);
    if (unpacked < 0) BadTexture(what, "run-length stream overruns its chunk or its planes", __LINE__);
    // A stream may stop short of the three planes; what it leaves out is zero.
    std::memset(planes + unpacked, 0, kTextureUnpackedBytes - static_cast<size_t>(unpacked));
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
        int c = 0;
#if defined(__SSE2__)
        // The table indices of 16 texels at once; only the look-ups stay one by one.
        const __m128i zero = _mm_setzero_si128();
        const __m128i top6 = _mm_set1_epi16(0xFC);
        for (; c + 16 <= n; c += 16) {
            const __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + row + c));
            const __m128i vu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + row + c));
            const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + row + c));
            alignas(16) uint16_t index[16];
            for (int half = 0; half < 2; ++half) {
                const __m128i y16 = half ? _mm_unpackhi_epi8(vy, zero) : _mm_unpacklo_epi8(vy, zero);
                const __m128i u16 = half ? _mm_unpackhi_epi8(vu, zero) : _mm_unpacklo_epi8(vu, zero);
                const __m128i v16 = half ? _mm_unpackhi_epi8(vv, zero) : _mm_unpacklo_epi8(vv, zero);
                // Masking and shifting once equals the scalar formula, and the three fields share
                // no bits, so OR adds them. Y = 200, U = 100, V = 50 gives 51200 + 400 + 3 =
                // 51603.
                const __m128i i16 = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(y16, top6), 8),
                                                              _mm_slli_epi16(_mm_and_si128(u16, top6), 2)),
                                                 _mm_srli_epi16(v16, 4));
                _mm_store_si128(reinterpret_cast<__m128i*>(index + 8 * half), i16);
            }
            for (int i = 0; i < 16; ++i) output[row + c + i] = YuvToIndexTable[index[i]];
        }
#endif
        // Does whole rows when n is below 16. Only n bytes of each 256-byte row are written,
        // leaving neighbouring texels in the row untouched.
        for (; c < n; ++c) output[row + c] = YuvToIndex(y[row + c], u[row + c], v[row + c]);
    }
    RenderLogf("YUV->indexed ticks: %d", 0);
    RenderLogf("Decompress ticks: %d", 0);
}
