/*
 * Turns 256 x 256 images and a 256-entry palette into the payloads of texture, YUV table, haze and
 * dither chunks. A raw texture is box-filtered to its size and each texel matched to the palette.
 * A compressed one becomes Y, U and V planes, EncodePlane turns each plane into coefficients, and
 * RLEPack packs the three coefficient planes as one stream. The table from BuildYuvToIndexTable
 * must exist before compressing, because CompressTexturePlanes reads it to work out the decoded
 * indices. Nothing is remembered between calls; results are returned or added to the caller's
 * MdfWriter.
 */
#include "engine/oa/iff/texwriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Block means of one plane at every level: level L is (256 >> L) square.
std::array<std::vector<double>, 9> MeanPyramid(const uint8_t* plane) {
    // The means stay unrounded. Eight divisions by 4 need at most 16 fraction bits, which a double
    // holds exactly, so m[8][0] is the true mean of all 65536 bytes.
    std::array<std::vector<double>, 9> m;
    m[0].assign(plane, plane + 65536);
    for (int l = 1; l <= 8; ++l) {
        const int n = 256 >> l;
        const int f = n * 2;
        m[l].resize(static_cast<size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                m[l][r * n + c] = (m[l - 1][(2 * r) * f + 2 * c] + m[l - 1][(2 * r) * f + 2 * c + 1] +
                                   m[l - 1][(2 * r + 1) * f + 2 * c] + m[l - 1][(2 * r + 1) * f + 2 * c + 1]) /
                                  4.0;
    }
    return m;
}

int RoundHalf(double v) { return static_cast<int>(std::lround(v)); }

// Coefficients of one plane, chosen coarse to fine against the decoder's own
// reconstruction so each level's error is not compounded by the next. Every
// reconstructed value stays within 0..255, so the decoder's byte arithmetic
// never wraps. levels[k] receives the level-k image.
void EncodePlane(const uint8_t* plane, uint8_t* coeff, std::array<std::vector<uint8_t>, 8>& levels) {
    const auto means = MeanPyramid(plane);
    std::memset(coeff, 0, 65536);
    // The coarsest level is a single pixel, the plane's rounded mean, kept in coefficient 0. Each
    // pass below doubles the edge, from 2 at s = 7 to 256 at s = 0.
    std::vector<int> rec(1, Clamp255(RoundHalf(means[8][0])));
    coeff[0] = static_cast<uint8_t>(rec[0]);
    for (int s = 7; s >= 0; --s) {
        const int n = 256 >> s;
        const int h = n / 2;
        const std::vector<double>& t = means[s];
        std::vector<int> out(static_cast<size_t>(n) * n);
        for (int a = 0; a < h; ++a)
            for (int j = 0; j < h; ++j) {
                // One pixel r splits into a 2 x 2 block. For the means 10 20 / 30 40 and r = 25,
                // dv = 10 gives the row values 15 and 35, and h0 = h1 = 5 then gives 10, 20, 30
                // and 40.
                const int r = rec[a * h + j];
                const double t00 = t[(2 * a) * n + 2 * j], t01 = t[(2 * a) * n + 2 * j + 1];
                const double t10 = t[(2 * a + 1) * n + 2 * j], t11 = t[(2 * a + 1) * n + 2 * j + 1];
                int dv = RoundHalf(((t10 + t11) / 2 - (t00 + t01) / 2) / 2);
                // Keeps both r - dv and r + dv in 0..255: r = 250 holds dv to -5..5. The bound
                // never exceeds 127, so dv also fits a signed byte.
                dv = std::clamp(dv, std::max(r - 255, -r), std::min(r, 255 - r));
                const int m0 = r - dv, m1 = r + dv;
                int h0 = RoundHalf((t01 - t00) / 2);
                int h1 = RoundHalf((t11 - t10) / 2);
                // The horizontal details are bounded by the row values after dv was clamped, not
                // by r: m0 = 3 allows only -3..3.
                h0 = std::clamp(h0, -std::min(m0, 255 - m0), std::min(m0, 255 - m0));
                h1 = std::clamp(h1, -std::min(m1, 255 - m1), std::min(m1, 255 - m1));
                // The details of level s fill the n x n corner except the h x h part that coarser
                // levels own: dv goes below that part, h0 and h1 to its right. Rows are 256 bytes
                // apart at every level.
                coeff[(h + a) * 256 + j] = static_cast<uint8_t>(dv);
                coeff[(2 * a) * 256 + h + j] = static_cast<uint8_t>(h0);
                coeff[(2 * a + 1) * 256 + h + j] = static_cast<uint8_t>(h1);
                out[(2 * a) * n + 2 * j] = m0 - h0;
                out[(2 * a) * n + 2 * j + 1] = m0 + h0;
                out[(2 * a + 1) * n + 2 * j] = m1 - h1;
                out[(2 * a + 1) * n + 2 * j + 1] = m1 + h1;
            }
        rec.swap(out);
        levels[s].assign(rec.begin(), rec.end());
    }
}

// The kind takes the top two bits. Lengths 1..63 are stored as length - 1 in the low six; 63 there
// announces a second byte holding length - 64, so 64 becomes 63, 0 and the longest item is 319.
// Length 0 has no code.
void EmitItem(std::vector<uint8_t>& out, int kind, size_t length) {
    if (length <= 63) {
        out.push_back(static_cast<uint8_t>((kind << 6) | (length - 1)));
    } else {
        out.push_back(static_cast<uint8_t>((kind << 6) | 63));
        out.push_back(static_cast<uint8_t>(length - 64));
    }
}

// Expects i in 0..99, since a larger number would leave the decimal digits. A short base is filled
// with blanks first, so the digits still land in characters 7 and 8.
std::string NumberedName(const char* base, int i) {
    std::string name(base);
    name.resize(8, ' ');
    name[6] = static_cast<char>('0' + i / 10);
    name[7] = static_cast<char>('0' + i % 10);
    return name;
}

}  // namespace

uint8_t NearestColour(const uint8_t* palette, int r, int g, int b, ColourRange range) {
    const int first = std::clamp(range.first, 0, 255), last = std::clamp(range.last, first, 255);
    // The exception is dropped when the range has just one entry, so that entry is still the
    // answer.
    return NearestColourWhere(palette, r, g, b, first, last, [&](int i) { return i != range.except || first == last; });
}

void RgbToYuv(int r, int g, int b, uint8_t* y, uint8_t* u, uint8_t* v) {
    // The weights add up to 256, so greys keep their value: white gives (255 * 256 + 128) >> 8 =
    // 255.
    const int yy = (77 * r + 150 * g + 29 * b + 128) >> 8;
    *y = static_cast<uint8_t>(Clamp255(yy));
    *u = static_cast<uint8_t>(Clamp255(128 + (((b - yy) * 144) >> 8)));
    *v = static_cast<uint8_t>(Clamp255(128 + (((r - yy) * 183) >> 8)));
}

void YuvToRgb(int y, int u, int v, int* r, int* g, int* b) {
    const int rr = y + ((v - 128) * 256) / 183;
    const int bb = y + ((u - 128) * 256) / 144;
    // Solves the luma sum for green, using red and blue before they are clamped. Pure red encodes
    // as (77, 84, 255) and comes back as (254, 1, 0).
    const int gg = (y * 256 - 77 * rr - 29 * bb) / 150;
    *r = Clamp255(rr);
    *g = Clamp255(gg);
    *b = Clamp255(bb);
}

std::vector<uint8_t> BuildYuvToIndexTable(const uint8_t* palette, ColourRange range) {
    std::vector<uint8_t> table(65536);
    for (int yi = 0; yi < 64; ++yi)
        for (int ui = 0; ui < 64; ++ui)
            for (int vi = 0; vi < 16; ++vi) {
                int r, g, b;
                // Takes the middle of the cell. Y and U cells are 4 wide and V cells 16, giving 64
                // * 64 * 16 = 65536 entries.
                YuvToRgb(yi * 4 + 2, ui * 4 + 2, vi * 16 + 8, &r, &g, &b);
                table[yi * 1024 + ui * 16 + vi] = NearestColour(palette, r, g, b, range);
            }
    return table;
}

std::vector<uint8_t> DownscaleRgb(const uint8_t* rgb256, int k) {
    const int n = 256 >> k;
    const int f = 1 << k;
    std::vector<uint8_t> out(static_cast<size_t>(n) * n * 3);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int y = 0; y < f; ++y)
                    for (int x = 0; x < f; ++x) sum += rgb256[((r * f + y) * 256 + c * f + x) * 3 + ch];
                // Adding half the texel count before dividing rounds to nearest. The largest sum,
                // 128 * 128 * 255 at k = 7, fits an int easily.
                out[(r * n + c) * 3 + ch] = static_cast<uint8_t>((sum + f * f / 2) / (f * f));
            }
    return out;
}

std::vector<uint8_t> RawTextureChunk(const uint8_t* rgb256, int k, const uint8_t* palette) {
    const std::vector<uint8_t> small = DownscaleRgb(rgb256, k);
    std::vector<uint8_t> out(small.size() / 3);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = NearestColour(palette, small[3 * i], small[3 * i + 1], small[3 * i + 2]);
    return out;
}

std::vector<uint8_t> RLEPack(const uint8_t* data, size_t n) {
    constexpr size_t kMax = 319;
    std::vector<uint8_t> out;
    size_t i = 0;
    size_t litStart = 0;
    auto flushLiterals = [&](size_t end) {
        // Literals pile up from litStart until a worthwhile run or the end of the data, then go
        // out in pieces of at most 319 bytes.
        while (litStart < end) {
            const size_t len = std::min(kMax, end - litStart);
            EmitItem(out, 2, len);
            out.insert(out.end(), data + litStart, data + litStart + len);
            litStart += len;
        }
    };
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < kMax && data[i + run] == data[i]) ++run;
        // A zero run pays for itself at two bytes, a value run at three.
        if ((data[i] == 0 && run >= 2) || run >= 3) {
            flushLiterals(i);
            if (data[i] == 0) {
                EmitItem(out, 3, run);
            } else {
                EmitItem(out, 1, run);
                out.push_back(data[i]);
            }
            i += run;
            litStart = i;
        } else {
            // A run too short to pay stays among the pending literals, because litStart is not
            // moved.
            i += run;
        }
    }
    flushLiterals(n);
    // The end item is a zero byte. It cannot be mistaken for another item, whose kind of 1 to 3
    // makes the first byte at least 64. Empty input yields this byte alone.
    out.push_back(0);
    return out;
}

CompressedTexture CompressTexturePlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                        const uint8_t* yuvTable) {
    std::vector<uint8_t> coeff(3 * 65536);
    std::array<std::array<std::vector<uint8_t>, 8>, 3> levels;
    EncodePlane(y, coeff.data(), levels[0]);
    EncodePlane(u, coeff.data() + 65536, levels[1]);
    EncodePlane(v, coeff.data() + 2 * 65536, levels[2]);
    CompressedTexture t;
    t.chunk = RLEPack(coeff.data(), coeff.size());
    for (int k = 0; k < 8; ++k) {
        const size_t n = levels[0][k].size();
        t.expected[k].resize(n);
        // Uses the same cell numbering as BuildYuvToIndexTable: Y and U lose two low bits, V loses
        // four.
        for (size_t i = 0; i < n; ++i)
            t.expected[k][i] = yuvTable[(levels[0][k][i] >> 2) * 1024 + (levels[1][k][i] >> 2) * 16 +
                                        (levels[2][k][i] >> 4)];
    }
    return t;
}

CompressedTexture CompressTexture(const uint8_t* rgb256, const uint8_t* yuvTable) {
    std::vector<uint8_t> y(65536), u(65536), v(65536);
    for (size_t i = 0; i < 65536; ++i) RgbToYuv(rgb256[3 * i], rgb256[3 * i + 1], rgb256[3 * i + 2], &y[i], &u[i], &v[i]);
    return CompressTexturePlanes(y.data(), u.data(), v.data(), yuvTable);
}

void AddTextureChunks(MdfWriter& mdf, const char* key, const uint8_t* rgb256, const uint8_t* palette,
                      bool compressed, const uint8_t* yuvTable) {
    std::string name(key);
    // MDFDirectory::Find takes blank-filled names, so a short key is padded here; this also makes
    // sure that character 4 exists for the digit.
    name.resize(8, ' ');
    std::vector<uint8_t> packed;
    if (compressed) packed = CompressTexture(rgb256, yuvTable).chunk;
    for (int k = 0; k < 4; ++k) {
        name[3] = static_cast<char>('0' + k);
        mdf.Add(name, compressed ? packed : RawTextureChunk(rgb256, k, palette));
    }
}

void AddYuvTableChunk(MdfWriter& mdf, const std::vector<uint8_t>& table) { mdf.Add("YUV2IDX_", table); }

std::array<uint8_t, 256> MakeHazeTable(const uint8_t* palette, int hazeR, int hazeG, int hazeB, int level,
                                       ColourRange range) {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const int r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        const bool inside = range.Has(i);
        // An entry outside the range, the excepted one included, is matched against the whole
        // palette and may land inside the range. The shift truncates toward zero: 200 moved
        // towards 100 at level 64 becomes 200 - 25 = 175.
        t[i] = NearestColour(palette, r + ((hazeR - r) * level) / 256, g + ((hazeG - g) * level) / 256,
                             b + ((hazeB - b) * level) / 256, inside ? range : ColourRange{});
    }
    return t;
}

void AddHazeTables(MdfWriter& mdf, const char* base, const std::vector<std::array<uint8_t, 256>>& tables) {
    for (size_t i = 0; i < tables.size(); ++i)
        mdf.Add(NumberedName(base, static_cast<int>(i)),
                std::vector<uint8_t>(tables[i].begin(), tables[i].end()));
}

std::vector<std::array<int16_t, 16>> MakeDitherTables() {
    // A 4 x 4 ordered-dither threshold per texel position, scaled to quarters.
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<std::array<int16_t, 16>> tables(16);
    for (int tv = 0; tv < 4; ++tv)
        for (int tu = 0; tu < 4; ++tu) {
            const int threshold = kBayer[tv][tu];
            for (int fv = 0; fv < 4; ++fv)
                for (int fu = 0; fu < 4; ++fu) {
                    // Quarters 0 and 1 never reach the right neighbour. Quarter 2 does for
                    // thresholds 0 and 1, quarter 3 for 0 to 5.
                    const int du = fu * 4 + 2 > threshold + 8 ? 1 : 0;
                    // The shifted threshold keeps the vertical choice from following the
                    // horizontal one. At threshold 0, fu = 2 and fv = 3 give 257, but fu = fv = 2
                    // gives 1.
                    const int dv = fv * 4 + 2 > ((threshold + 5) & 15) + 8 ? 1 : 0;
                    tables[tv * 4 + tu][fv * 4 + fu] = static_cast<int16_t>(dv * 256 + du);
                }
        }
    return tables;
}

ChunkData DitherChunk(const std::vector<std::array<int16_t, 16>>& tables) {
    ChunkData d;
    // The count is one byte, so at most 255 tables fit. The 16 tables of MakeDitherTables make 1 +
    // 16 * 32 = 513 bytes.
    d.U8(static_cast<uint8_t>(tables.size()));
    for (const auto& t : tables)
        for (int16_t e : t) d.U16(static_cast<uint16_t>(e));
    return d;
}
