/*
 * Encodes 8-bit pixels and a 6-bit palette into complete PCX or IFF files held in memory.
 * PCXEncode fills a fixed little-endian header, packs each row and puts the palette last.
 * IFFPictureEncode gathers header, palette and rows in separate buffers and only then joins them
 * as big-endian chunks, since each length precedes its data. Both pass the palette through Widen.
 */
#include "graphics/picturewrite.h"

#include <algorithm>

namespace {

// Overwrites bytes already in the vector, so at + 1 must lie inside it; PCXEncode makes its 128
// header bytes first.
void PutLe16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void AppendBe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void AppendBe32(std::vector<uint8_t>& out, uint32_t v) {
    AppendBe16(out, v >> 16);
    AppendBe16(out, v & 0xFFFF);
}
// 6-bit to 8-bit, so that dividing by 4 gives the 6-bit value back.
uint8_t Widen(uint8_t v) { return uint8_t((v & 63) << 2 | (v & 63) >> 4); }

// The stored length leaves out the pad byte, which only keeps the next chunk on an even offset. id
// must have four characters.
void AppendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
    out.insert(out.end(), id, id + 4);
    AppendBe32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// ByteRun1: runs of 3 or more equal bytes repeat, the rest are copied.
void ByteRun1(std::vector<uint8_t>& out, const uint8_t* row, size_t n) {
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            // The control byte is 1 - run as a signed byte: a run of 3 gives 254 (-2), a run of
            // 128 gives 129.
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // The copy stops where three equal bytes begin, so 5 5 7 7 7 becomes 1 5 5 254 7. lit
        // reaches at least 1, because the failed run test above rules out a triple at i.
        size_t lit = 0;
        while (i + lit < n && lit < 128) {
            if (i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]) break;
            ++lit;
        }
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), row + i, row + i + lit);
        i += lit;
    }
}

}  // namespace

std::vector<uint8_t> PCXEncode(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette6) {
    std::vector<uint8_t> out(128, 0);
    // Rows are stored with an even length: width 5 gives 6 bytes, the last one zero.
    const int32_t line = width + (width & 1);
    out[0] = 10;   // manufacturer
    out[1] = 5;    // version
    out[2] = 1;    // run-length encoding
    out[3] = 8;    // bits per pixel
    // The header takes inclusive last coordinates, 319 for width 320; the minimums stay 0 from the
    // initial fill.
    PutLe16(out, 8, uint32_t(width - 1));
    PutLe16(out, 10, uint32_t(height - 1));
    PutLe16(out, 12, 72);
    PutLe16(out, 14, 72);
    out[65] = 1;   // planes
    PutLe16(out, 66, uint32_t(line));
    PutLe16(out, 68, 1);
    std::vector<uint8_t> row(size_t(std::max(line, 0)));
    for (int32_t y = 0; y < height; ++y) {
        std::copy(pixels + size_t(y) * size_t(width), pixels + size_t(y + 1) * size_t(width), row.begin());
        if (width & 1) row[size_t(width)] = 0;
        for (size_t x = 0; x < row.size();) {
            size_t run = 1;
            while (x + run < row.size() && run < 63 && row[x + run] == row[x]) ++run;
            // The two top bits mark a count, which leaves six bits and a limit of 63. A lone pixel
            // of 192 or more would itself read as a count, so 200 is written as 193 200.
            if (run > 1 || row[x] >= 192) out.push_back(uint8_t(192 | run));
            out.push_back(row[x]);
            x += run;
        }
    }
    out.push_back(12);   // palette marker
    for (int i = 0; i < 768; ++i) out.push_back(Widen(palette6[i]));
    return out;
}

std::vector<uint8_t> IFFPictureEncode(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* palette6,
                                      IffPictureKind kind, bool compress) {
    std::vector<uint8_t> bmhd;
    AppendBe16(bmhd, uint32_t(width));
    AppendBe16(bmhd, uint32_t(height));
    AppendBe32(bmhd, 0);                    // x, y
    bmhd.push_back(8);                      // planes
    bmhd.push_back(0);                      // masking
    bmhd.push_back(compress ? 1 : 0);
    bmhd.push_back(0);                      // pad
    AppendBe16(bmhd, 0);                    // transparent colour
    bmhd.push_back(10);                     // aspect x, y
    bmhd.push_back(11);
    AppendBe16(bmhd, uint32_t(width));      // page size
    AppendBe16(bmhd, uint32_t(height));
    std::vector<uint8_t> cmap;
    for (int i = 0; i < 768; ++i) cmap.push_back(Widen(palette6[i]));

    // Each plane row is rounded up to 16 pixels: width 17 takes 4 bytes.
    const int32_t rowBytes = (width + 15) / 16 * 2;
    const size_t stored = kind == IffPictureKind::Ilbm ? size_t(8 * rowBytes) : size_t(width + (width & 1));
    std::vector<uint8_t> body, row(stored);
    for (int32_t y = 0; y < height; ++y) {
        // The row is reused and the ILBM branch only sets bits, so old ones must be cleared; this
        // also zeroes PBM's pad byte.
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = pixels + size_t(y) * size_t(width);
        if (kind == IffPictureKind::Ilbm) {
            for (int32_t x = 0; x < width; ++x)
                for (int32_t k = 0; k < 8; ++k)
                    if (src[x] >> k & 1) row[size_t(k * rowBytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
        } else {
            std::copy(src, src + width, row.begin());
        }
        if (compress) ByteRun1(body, row.data(), row.size());
        else body.insert(body.end(), row.begin(), row.end());
    }

    // The FORM length covers the type and the chunks, but not its own eight-byte header.
    std::vector<uint8_t> form;
    const char* type = kind == IffPictureKind::Ilbm ? "ILBM" : "PBM ";
    form.insert(form.end(), type, type + 4);
    AppendChunk(form, "BMHD", bmhd);
    AppendChunk(form, "CMAP", cmap);
    AppendChunk(form, "BODY", body);
    std::vector<uint8_t> out{'F', 'O', 'R', 'M'};
    AppendBe32(out, uint32_t(form.size()));
    out.insert(out.end(), form.begin(), form.end());
    return out;
}
