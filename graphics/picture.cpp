#include "graphics/picture.h"

#include <algorithm>
#include <cstring>

#include "graphics/fill.h"
#include "platform/bytes.h"

namespace {

// ---------------------------------------------------------------- IFF

// The chunk search of the picture files: from byte 12, over pad bytes, each
// chunk stepped by 8 plus the low 16 bits of its size. Returns the offset of
// the chunk's data, or 0 when the search runs off the picture.
size_t FindChunk(const uint8_t* pic, size_t size, const char* id) {
    if (!pic) return 0;
    size_t at = 12;
    while (at < size) {
        while (at < size && pic[at] == 0) ++at;
        if (at + 8 > size) return 0;
        if (std::memcmp(pic + at, id, 4) == 0) return at + 8;
        at += 8 + Be16(pic + at + 6);
    }
    return 0;
}

struct Bmhd {
    int32_t width, height;
    uint8_t masking, compression;
    uint16_t transparent;
};

bool ReadBmhd(const uint8_t* pic, size_t size, Bmhd* out) {
    if (!pic || size < 12) return false;
    const size_t at = FindChunk(pic, size, "BMHD");
    if (!at || at + 14 > size) return false;
    out->width = Be16(pic + at);
    out->height = Be16(pic + at + 2);
    out->masking = pic[at + 9];
    out->compression = pic[at + 10];
    out->transparent = Be16(pic + at + 12);
    return true;
}

int32_t PaneRows(const Pane* pane) { return int32_t(std::clamp<int64_t>(int64_t{pane->y1} - pane->y0 + 1, 0, INT32_MAX)); }
int32_t PaneColumns(const Pane* pane) {
    return int32_t(std::clamp<int64_t>(int64_t{pane->x1} - pane->x0 + 1, 0, INT32_MAX));
}

// Checks the pane as every primitive does: -1, -2, else 0.
int32_t CheckPane(const Pane* pane) {
    ClipRect c;
    return pane ? PaneClip(pane, &c) : kBadWindow;
}

// ---------------------------------------------------------------- GIF

// Offsets of the parts of a GIF that the readers use.
struct GifLayout {
    size_t globalTable;   // 0 when none
    int32_t globalEntries;
    size_t descriptor;    // the image separator byte
    size_t localTable;    // 0 when none
    int32_t localEntries;
    size_t data;          // the LZW minimum code size byte
};

// Steps over data sub-blocks from `at`; the offset after the terminator, or
// 0 when the picture ends first.
size_t SkipSubBlocks(const uint8_t* pic, size_t size, size_t at) {
    while (at < size) {
        const size_t n = pic[at];
        if (n == 0) return at + 1;
        at += 1 + n;
    }
    return 0;
}

bool ReadGifLayout(const uint8_t* pic, size_t size, GifLayout* g) {
    if (!pic || size < 13 || std::memcmp(pic, "GIF", 3) != 0) return false;
    *g = GifLayout{};
    size_t at = 13;
    if (pic[10] & 0x80) {
        g->globalTable = at;
        g->globalEntries = 2 << (pic[10] & 7);
        at += size_t(3) * size_t(g->globalEntries);
    }
    // Extension blocks (graphic control, comments) before the image are
    // stepped over, as the GIF standard allows them there.
    while (at + 2 <= size && pic[at] == 0x21) {
        at = SkipSubBlocks(pic, size, at + 2);
        if (!at) return false;
    }
    if (at + 10 > size || pic[at] != 0x2C) return false;
    g->descriptor = at;
    const uint8_t flags = pic[at + 9];
    at += 10;
    if (flags & 0x80) {
        g->localTable = at;
        g->localEntries = 2 << (flags & 7);
        at += size_t(3) * size_t(g->localEntries);
    }
    if (at + 1 > size) return false;
    g->data = at;
    return true;
}

// Reads LZW codes from the sub-blocks, least significant bit first.
struct CodeReader {
    const uint8_t* pic;
    size_t size;
    size_t at;   // next byte to read
    GIFWorkspace* w;
    bool ended = false;  // a zero-length sub-block was met

    // The next code, or -1 when the data ends.
    int32_t Next() {
        while (w->bitCount < w->codeSize) {
            if (w->blockLeft == 0) {
                if (at >= size) return -1;
                w->blockLeft = pic[at++];
                if (w->blockLeft == 0) {
                    ended = true;
                    return -1;
                }
            }
            if (at >= size) return -1;
            w->bitBuffer |= uint32_t(pic[at++]) << w->bitCount;
            w->bitCount += 8;
            --w->blockLeft;
        }
        const int32_t code = int32_t(w->bitBuffer & ((1u << w->codeSize) - 1));
        w->bitBuffer >>= w->codeSize;
        w->bitCount -= w->codeSize;
        return code;
    }
};

}  // namespace

// ---------------------------------------------------------------- IFF readers

namespace {

// Decodes the picture's rows in turn, each to the pane when one is given:
// true when all `rows` of them were there.
bool DecodeILBM(const Pane* pane, const uint8_t* picture, size_t size, const Bmhd& h, int32_t rows) {
    const bool planar = std::memcmp(picture + 8, "ILBM", 4) == 0;
    const int32_t written = pane ? std::min(h.width, PaneColumns(pane)) : 0;
    const int32_t rowBytes = (h.width + 15) / 16 * 2;
    const int32_t stored = planar ? 8 * rowBytes : h.width + (h.width & 1);
    if (stored > kPictureRowBytes) return false;
    size_t at = FindChunk(picture, size, "BODY");
    if (!at) return false;

    uint8_t row[kPictureRowBytes];
    uint8_t pixels[kPictureRowBytes];
    for (int32_t y = 0; y < rows; ++y) {
        if (h.compression == 1) {
            int32_t n = 0;
            while (n < stored) {
                if (at >= size) return false;
                const uint8_t control = picture[at++];
                if (control < 128) {
                    const int32_t count = control + 1;
                    if (at + size_t(count) > size) return false;
                    const int32_t kept = std::min(count, stored - n);
                    std::memcpy(row + n, picture + at, size_t(kept));
                    at += size_t(count);
                    n += kept;
                } else if (control > 128) {
                    if (at >= size) return false;
                    const int32_t kept = std::min(257 - control, stored - n);
                    std::memset(row + n, picture[at++], size_t(kept));
                    n += kept;
                }
            }
        } else {
            if (at + size_t(stored) > size) return false;
            std::memcpy(row, picture + at, size_t(stored));
            at += size_t(stored);
        }
        if (!pane) continue;
        const uint8_t* out = row;
        if (planar) {
            for (int32_t x = 0; x < h.width; ++x) {
                uint8_t p = 0;
                for (int32_t k = 0; k < 8; ++k)
                    p |= uint8_t(((row[k * rowBytes + x / 8] >> (7 - x % 8)) & 1) << k);
                pixels[x] = p;
            }
            out = pixels;
        }
        PaneRowWrite(pane, y, out, written);
    }
    return true;
}

}  // namespace

int32_t ILBMDraw(const Pane* pane, const uint8_t* picture, size_t size) {
    if (int32_t r = CheckPane(pane); r < 0) return r;
    Bmhd h;
    if (!ReadBmhd(picture, size, &h)) return kBadPicture;
    if (h.masking == 1) return h.transparent & 0xFF;
    if (!DecodeILBM(pane, picture, size, h, std::min(h.height, PaneRows(pane)))) return kBadPicture;
    return h.transparent & 0xFF;
}

bool ILBMWhole(const uint8_t* picture, size_t size) {
    Bmhd h;
    if (!ReadBmhd(picture, size, &h) || h.width <= 0 || h.height <= 0) return false;
    return h.masking == 1 || DecodeILBM(nullptr, picture, size, h, h.height);
}

int32_t ILBMPalette(const uint8_t* picture, size_t size, uint8_t* palette) {
    if (!picture || !palette || size < 12) return 0;
    const size_t at = FindChunk(picture, size, "CMAP");
    if (!at) return 0;
    // The chunk's entries, by the size the search steps over it with; the
    // bytes behind it belong to the next chunk.
    const size_t end = std::min(size, at + Be16(picture + at - 2));
    for (size_t i = 0; i < size_t(kPictureRowBytes); ++i) palette[i] = at + i < end ? picture[at + i] / 4 : 0;
    return 1;
}

uint32_t ILBMSize(const uint8_t* picture, size_t size) {
    Bmhd h;
    if (!ReadBmhd(picture, size, &h)) return 0;
    return uint32_t(h.width) << 16 | uint32_t(h.height);
}

// ---------------------------------------------------------------- PCX

int32_t PCXDraw(const Pane* pane, const uint8_t* picture, size_t size) {
    if (int32_t r = CheckPane(pane); r < 0) return r;
    if (!picture || size < 128) return kBadPicture;
    const int32_t rows = int32_t(Le16(picture + 10)) - int32_t(Le16(picture + 6)) + 1;
    const int32_t line = Le16(picture + 66);
    if (line > kPictureRowBytes) return kBadPicture;
    const int32_t drawn = std::min(rows, PaneRows(pane));
    uint8_t row[kPictureRowBytes];
    size_t at = 128;
    for (int32_t y = 0; y < drawn; ++y) {
        int32_t n = 0;
        while (n < line) {
            if (at >= size) return kBadPicture;
            const uint8_t c = picture[at++];
            if (c >= 192) {
                if (at >= size) return kBadPicture;
                const int32_t kept = std::min(int32_t(c & 63), line - n);
                std::memset(row + n, picture[at++], size_t(kept));
                n += kept;
            } else {
                row[n++] = c;
            }
        }
        PaneRowWrite(pane, y, row, line);
    }
    return 0;
}

int32_t PCXPalette(const uint8_t* picture, size_t size, uint8_t* palette) {
    if (!picture || !palette || size < size_t(kPictureRowBytes)) return 0;
    const uint8_t* p = picture + size - 768;
    for (int i = 0; i < 768; ++i) palette[i] = p[i] / 4;
    return 1;
}

uint32_t PCXSize(const uint8_t* picture, size_t size) {
    if (!picture || size < 128) return 0;
    const uint32_t w = uint32_t(Le16(picture + 8) - Le16(picture + 4) + 1);
    const uint32_t h = uint32_t(Le16(picture + 10) - Le16(picture + 6) + 1);
    return w << 16 | (h & 0xFFFF);
}

// ---------------------------------------------------------------- GIF

int32_t GIFDraw(const Pane* pane, const uint8_t* picture, size_t size, GIFWorkspace* w) {
    if (int32_t r = CheckPane(pane); r < 0) return r;
    GifLayout g;
    if (!w || !ReadGifLayout(picture, size, &g)) return kBadPicture;
    const int32_t background = picture[11];
    const uint8_t* d = picture + g.descriptor;
    w->nextCode = w->codeLimit = w->rowPosition = w->row = w->blockLeft = 0;
    w->bitBuffer = 0;
    w->bitCount = w->codeSize = w->rowLeft = 0;
    w->width = Le16(d + 5);
    w->height = Le16(d + 7);
    w->interlaced = (d[9] & 0x40) ? 1 : 0;
    w->pass = 0;
    if (w->width > kPictureRowBytes) return kBadPicture;
    const int32_t m = picture[g.data];
    if (m < 1 || m > 11) return kBadPicture;
    const int32_t clear = 1 << m, end = clear + 1;

    auto reset = [&] {
        w->nextCode = clear + 2;
        w->codeSize = m + 1;
        w->codeLimit = 1 << w->codeSize;
        for (int32_t i = 0; i < 4096; ++i) w->prefix[i] = i < clear ? 0xFFFF : 0xFFFE;
        for (int32_t i = 0; i < clear; ++i) w->first[i] = w->last[i] = uint8_t(i);
    };
    reset();
    w->rowLeft = w->width;
    uint8_t rowBuffer[kPictureRowBytes];
    static const uint8_t kPassStart[4] = {0, 4, 2, 1}, kPassStep[4] = {8, 8, 4, 2};

    auto emit = [&](uint8_t pixel) {
        if (w->width == 0) return;
        rowBuffer[w->rowPosition++] = pixel;
        if (--w->rowLeft > 0) return;
        PaneRowWrite(pane, w->row, rowBuffer, w->width);
        w->rowPosition = 0;
        w->rowLeft = w->width;
        if (!w->interlaced) {
            w->row = w->row + 1 >= w->height ? 0 : w->row + 1;
            return;
        }
        w->row += kPassStep[w->pass];
        while (w->row >= w->height) {
            w->pass = uint8_t((w->pass + 1) & 3);
            w->row = kPassStart[w->pass];
            if (w->pass == 0) break;
        }
    };
    // Outputs the string of a defined code through the stack.
    auto output = [&](int32_t code) {
        int32_t n = 0;
        while (code >= clear && n < 4096) {
            w->stack[n++] = w->last[code];
            code = w->prefix[code];
        }
        emit(uint8_t(code));
        while (n > 0) emit(w->stack[--n]);
    };

    CodeReader in{picture, size, g.data + 1, w};
    int32_t previous = -1;
    for (;;) {
        const int32_t code = in.Next();
        if (code < 0) {
            // A data stream that stops at its terminator without an end code
            // is taken as complete; one cut off by the end of the file is not.
            return in.ended ? background : kBadPicture;
        }
        if (code == clear) {
            reset();
            previous = -1;
            continue;
        }
        if (code == end) break;
        const bool defined = code < clear || (code < 4096 && w->prefix[code] != 0xFFFE);
        if (!defined && !(code == w->nextCode && previous >= 0)) return kBadPicture;
        if (previous >= 0 && w->nextCode < 4096) {
            // The new entry is the previous string followed by the first byte
            // of the current one (of itself, for the code not yet defined).
            const int32_t e = w->nextCode;
            w->prefix[e] = uint16_t(previous);
            w->first[e] = w->first[previous];
            w->last[e] = defined ? w->first[code] : w->first[previous];
            ++w->nextCode;
            if (w->nextCode >= w->codeLimit && w->codeSize < 12) {
                ++w->codeSize;
                w->codeLimit <<= 1;
            }
        }
        output(code);
        previous = code;
    }
    // Step over the rest of the data up to the terminating sub-block.
    if (!in.ended) {
        size_t at = in.at;
        if (w->blockLeft > 0) at += size_t(w->blockLeft);
        if (!SkipSubBlocks(picture, size, at)) return kBadPicture;
    }
    return background;
}

int32_t GIFPalette(const uint8_t* picture, size_t size, uint8_t* palette) {
    GifLayout g;
    if (!palette || !ReadGifLayout(picture, size, &g)) return 0;
    auto copy = [&](size_t at, int32_t entries) {
        for (size_t i = 0; i < size_t(entries) * 3 && at + i < size; ++i) palette[i] = picture[at + i] / 4;
    };
    if (g.globalTable) copy(g.globalTable, g.globalEntries);
    if (g.localTable) copy(g.localTable, g.localEntries);
    return 1;
}

uint32_t GIFSize(const uint8_t* picture, size_t size) {
    GifLayout g;
    if (!ReadGifLayout(picture, size, &g)) return 0;
    return uint32_t(Le16(picture + g.descriptor + 5)) << 16 | Le16(picture + g.descriptor + 7);
}
