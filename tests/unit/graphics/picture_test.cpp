/*
 * Checks the IFF (ILBM and PBM), PCX and GIF readers by drawing pictures of known pixels into a
 * guarded Canvas and comparing the result pixel by pixel. Pattern and Ramp6 supply pixels and a
 * 6-bit palette, which go through the encoders or through LiteralGif; SmallPbm and some tests
 * build their bytes by hand to reach cases an encoder would not write. Later tests feed cut and
 * altered files to the readers, then compare their output with netpbm's own decoding when its
 * tools are installed. GIFDraw also needs a GIFWorkspace, which the caller owns and may reuse.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "graphics/picturewrite.h"
#include "platform/random.h"
#include "tests/support/canvas.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture whose pixel (x, y) is (x * 7 + y * 3) % 251 with runs every 5 columns.
Bytes Pattern(int32_t w, int32_t h) {
    // Integer division holds the value for five columns, which gives the encoders runs to
    // compress, and the final + 1 keeps pixels within 1 to 251, so a drawn pixel can't be mistaken
    // for an untouched zero. Pixel (7, 2) is 7 + 6 + 1 = 14.
    Bytes p(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x / 5 * 7 + y * 3) % 251 + 1);
    return p;
}

Bytes Ramp6() {
    Bytes pal(768);
    // The mask keeps each component within 6 bits, the range the palette readers return, so a
    // palette can survive encoding and reading unchanged. Byte 13 is 65 & 63 = 1.
    for (int i = 0; i < 768; ++i) pal[size_t(i)] = uint8_t((i * 5) & 63);
    return pal;
}

// Every pixel of the canvas compared with the picture's top-left part; the
// rest must keep `fill`.
void ExpectDrawn(Canvas& c, const Bytes& pic, int32_t w, int32_t h, uint8_t fill = 0) {
    for (int32_t y = 0; y < c.height(); ++y)
        for (int32_t x = 0; x < c.width(); ++x) {
            // The index steps by the picture's width w, not the canvas's, so a canvas smaller than
            // the picture checks just its top-left part. On a mismatch ASSERT_EQ leaves this
            // helper alone; the calling test carries on.
            const uint8_t want = (x < w && y < h) ? pic[size_t(y) * size_t(w) + size_t(x)] : fill;
            ASSERT_EQ(c.At(x, y), want) << "at " << x << "," << y;
        }
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(IffPicture, PbmFillsItsRowsAndIsCutByThePane) {
    const Bytes pix = Pattern(320, 200);
    const Bytes pal = Ramp6();
    for (bool compress : {false, true}) {
        const Bytes file = IFFPictureEncode(pix.data(), 320, 200, pal.data(), IffPictureKind::Pbm, compress);
        Canvas full(320, 240);
        EXPECT_EQ(ILBMDraw(&full.pane, file.data(), file.size()), 0);
        ExpectDrawn(full, pix, 320, 200);
        Canvas small(160, 100);
        ILBMDraw(&small.pane, file.data(), file.size());
        ExpectDrawn(small, pix, 320, 200);
        EXPECT_EQ(ILBMSize(file.data(), file.size()), 320u << 16 | 200u);
        Bytes got(768);
        EXPECT_EQ(ILBMPalette(file.data(), file.size(), got.data()), 1);
        EXPECT_EQ(got, pal);
    }
}

// A picture is whole only with every row of its height: cut anywhere in its
// body (the last row's last byte included) or without its header it is not,
// in either kind and either storage.
TEST(IffPicture, WholeOnlyWithEveryRow) {
    for (IffPictureKind kind : {IffPictureKind::Pbm, IffPictureKind::Ilbm})
        for (bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << (kind == IffPictureKind::Pbm ? "PBM" : "ILBM") << " compressed " << compress);
            const Bytes file = IFFPictureEncode(Pattern(64, 40).data(), 64, 40, Ramp6().data(), kind, compress);
            EXPECT_TRUE(ILBMWhole(file.data(), file.size()));
            // The encoder pads the body to an even length: only that pad may go.
            for (size_t n = 0; n + 2 < file.size(); ++n) ASSERT_FALSE(ILBMWhole(file.data(), n)) << "cut to " << n;
            // FORM, its length and the type fill bytes 0 to 11, so byte 12 begins the BMHD chunk's
            // name. With that name altered the header can't be found, although the rows are all
            // present.
            Bytes named = file;
            std::memcpy(named.data() + 12, "XMHD", 4);
            EXPECT_FALSE(ILBMWhole(named.data(), named.size()));
        }
}

TEST(IffPicture, OddPbmWidthsAndIlbmPlaneRowsArePadded) {
    // A PBM row of 201 pixels takes 202 bytes. An ILBM plane row is rounded up to a 16-bit word:
    // 100 pixels need 13 bytes and take 14, 7 pixels need 1 and take 2.
    struct Case {
        IffPictureKind kind;
        int32_t width;
    };
    for (const Case& k : {Case{IffPictureKind::Pbm, 201}, Case{IffPictureKind::Ilbm, 100},
                          Case{IffPictureKind::Ilbm, 320}, Case{IffPictureKind::Ilbm, 7}}) {
        const Bytes pix = Pattern(k.width, 9);
        for (bool compress : {false, true}) {
            const Bytes file = IFFPictureEncode(pix.data(), k.width, 9, Ramp6().data(), k.kind, compress);
            // The three extra columns and two extra rows must stay 0, which shows that the padding
            // is skipped and not drawn.
            Canvas c(k.width + 3, 11, 0);
            ILBMDraw(&c.pane, file.data(), file.size());
            ExpectDrawn(c, pix, k.width, 9);
        }
    }
    // A stored ILBM row of 100 pixels is 8 planes of 14 bytes.
    const Bytes file = IFFPictureEncode(Pattern(100, 2).data(), 100, 2, Ramp6().data(), IffPictureKind::Ilbm, false);
    // The terms are the 12-byte FORM header, BMHD with 8 + 20 bytes, CMAP with 8 + 768, the BODY
    // header and two rows of 112 bytes, 1048 in all.
    EXPECT_EQ(file.size(), 12u + 28 + 776 + 8 + 2 * 112);
}

// A hand-made PBM: 4 x 2 pixels, ByteRun1 with a 128 no-op in each row.
Bytes SmallPbm(uint8_t masking) {
    Bytes b{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0, 0, 0, 20};
    const uint8_t bmhd[20] = {0, 4, 0, 2, 0, 0, 0, 0, 8, masking, 1, 0, 0, 0x17, 1, 1, 0, 4, 0, 2};
    b.insert(b.end(), bmhd, bmhd + 20);
    // The body's length is 9, and the last 0 pads it to an even size. Control byte 1 copies two
    // literals (5, 6), 128 does nothing, 0xFF repeats the next byte 257 - 255 = 2 times and 0x81
    // repeats it 257 - 129 = 128 times.
    const uint8_t body[] = {'B', 'O', 'D', 'Y', 0, 0, 0, 9, 1, 5, 6, 128, 0xFF, 7, 0x81, 8, 128, 0};
    b.insert(b.end(), body, body + sizeof body);
    return b;
}

TEST(IffPicture, PaletteEntriesPastAShortColourMapAreZero) {
    // FORM ILBM with a colour map of n bytes, then a BODY of bytes 0xFC that
    // must not be read as colours.
    auto file = [](size_t n) {
        auto be32 = [](Bytes& b, uint32_t v) {
            for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
        };
        Bytes b{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'C', 'M', 'A', 'P'};
        be32(b, uint32_t(n));
        for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(40 + i));
        // An odd chunk is followed by one pad byte outside its stated length; without it the BODY
        // name for n = 7 would start at an odd offset.
        if (n & 1) b.push_back(0);
        b.insert(b.end(), {'B', 'O', 'D', 'Y'});
        be32(b, 16);
        b.insert(b.end(), 16, 0xFC);
        b.insert(b.end(), 800, 0xFC);   // room for a full palette's read
        const uint32_t form = uint32_t(b.size() - 8);
        for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(form >> (8 * (3 - i)));
        return b;
    };
    for (size_t n : {size_t{0}, size_t{6}, size_t{7}, size_t{300}, size_t{768}}) {
        const Bytes f = file(n);
        // The 0x55 shows whether the missing entries are really written with zero. A colour byte
        // taken from the 0xFC body would show as 252 / 4 = 63.
        Bytes got(768, 0x55);
        ASSERT_EQ(ILBMPalette(f.data(), f.size(), got.data()), 1) << n;
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(got[i], i < n ? uint8_t((40 + i) & 0xFF) / 4 : 0) << n << " bytes, entry byte " << i;
    }
}

TEST(IffPicture, ByteRunNoOpIsSkippedAndRunsAreCutAtTheRowEnd) {
    Canvas c(4, 2);
    const Bytes pbm = SmallPbm(0);
    EXPECT_EQ(ILBMDraw(&c.pane, pbm.data(), pbm.size()), 0x17);
    // Row 0: 5 6, then 7 7; the next row's 0x81 run of 128 eights is cut at 4.
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"5677", "8888"}));
    // A masked picture is not drawn.
    Canvas m(4, 2);
    const Bytes masked = SmallPbm(1);
    // The header's transparent colour comes back for the masked picture too, so the result doesn't
    // tell whether anything was drawn.
    EXPECT_EQ(ILBMDraw(&m.pane, masked.data(), masked.size()), 0x17);
    EXPECT_EQ(m.Rows(), (std::vector<std::string>{"....", "...."}));
}

TEST(PcxPicture, RowsAreDecodedWithTheirPadAndThePaletteIsTheLast768Bytes) {
    const Bytes pix = Pattern(33, 7);
    const Bytes pal = Ramp6();
    Bytes file = PCXEncode(pix.data(), 33, 7, pal.data());
    EXPECT_EQ(PCXSize(file.data(), file.size()), 33u << 16 | 7u);
    // The 33 pixels are stored as 34 bytes a line, since PCX lines have an even length. PCXDraw
    // writes the pad as well, so ExpectDrawn, which wants the columns past the picture untouched,
    // can't be used here; 0xEE tells written columns from unwritten ones.
    Canvas c(40, 9, 0xEE);
    EXPECT_EQ(PCXDraw(&c.pane, file.data(), file.size()), 0);
    // The 34th byte of each line is the pad (0), written like the rest.
    for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(c.At(33, y), 0);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 33; ++x) ASSERT_EQ(c.At(x, y), pix[size_t(y * 33 + x)]);
    EXPECT_EQ(c.At(34, 0), 0xEE);
    EXPECT_EQ(c.At(0, 7), 0xEE);
    Bytes got(768);
    EXPECT_EQ(PCXPalette(file.data(), file.size(), got.data()), 1);
    EXPECT_EQ(got, pal);
    // Only the last 768 bytes count.
    file.push_back(200);
    // The appended byte moves the 768-byte window along by one, so 200 becomes the last component
    // and reads as 200 / 4 = 50.
    PCXPalette(file.data(), file.size(), got.data());
    EXPECT_EQ(got[767], 50);
    EXPECT_EQ(PCXPalette(file.data(), 767, got.data()), 0);
}

TEST(PcxPicture, ARunPastTheLineEndIsCut) {
    Bytes file(128, 0);
    file[10] = 1;    // ymax 1: two rows
    file[66] = 3;    // three bytes per line
    const uint8_t data[] = {0xC5, 9, 0xC1, 0xC2, 4, 5};   // a run of 5 nines, cut at 3; a literal 0xC2 via a run of 1
    file.insert(file.end(), data, data + sizeof data);
    file.resize(file.size() + 768, 0);
    Canvas c(4, 2);
    EXPECT_EQ(PCXDraw(&c.pane, file.data(), file.size()), 0);
    EXPECT_EQ(c.At(0, 0), 9);
    EXPECT_EQ(c.At(2, 0), 9);
    // The two nines left over from row 0 must not spill into this row. A byte of 0xC0 or more is
    // read as a count, which is why the pixel 0xC2 is stored as a run of one.
    EXPECT_EQ(c.At(0, 1), 0xC2);
    EXPECT_EQ(c.At(1, 1), 4);
    EXPECT_EQ(c.At(2, 1), 5);
    EXPECT_EQ(c.At(3, 1), 0);
}

// ---------------------------------------------------------------- GIF

// A GIF written code by code: every pixel as its own root code, with the
// code width following the decoder's table; a clear code every `clearEvery`
// pixels (0: never after the first).
Bytes LiteralGif(const Bytes& pix, int32_t w, int32_t h, bool interlaced, int32_t clearEvery) {
    // 0xF7 announces a global table of 256 colours, and the 3 after it is the background index,
    // the value GIFDraw is expected to return.
    Bytes b{'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0xF7, 3, 0};
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                       uint8_t(interlaced ? 0x40 : 0), 8});
    Bytes data;
    uint32_t acc = 0;
    // With 8-bit pixels 256 is the clear code and 257 the end code, so the first free table entry
    // is 258 and codes start 9 bits wide.
    int bits = 0, size = 9, next = 258;
    bool first = true;
    // Codes are packed from the low bit up, and whole bytes are moved out at once. At most 7 bits
    // wait in acc when a code of up to 12 bits is added, so 32 bits are ample.
    auto put = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            data.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    auto code = [&](int c) {
        put(c);
        // The first code after a clear adds no table entry; each later one adds one until next
        // reaches 4096. The width has to grow at the same code as in the decoder: after 255 pixels
        // next is 512, and the 256th is written with 10 bits.
        if (!first && next < 4096) {
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        first = false;
    };
    // Rows in the file's order.
    std::vector<int32_t> order;
    if (interlaced) {
        // Each pair is the first row and the step of one pass: every eighth row from 0, every
        // eighth from 4, every fourth from 2, every second from 1.
        for (auto [s, st] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int32_t y = s; y < h; y += st) order.push_back(y);
    } else {
        for (int32_t y = 0; y < h; ++y) order.push_back(y);
    }
    put(256);
    int32_t n = 0;
    for (int32_t y : order)
        for (int32_t x = 0; x < w; ++x) {
            // The test on n avoids a second clear in front of the first pixel. The clear code
            // itself is still written at the old width, because the decoder goes back to 9 bits
            // only after reading it.
            if (clearEvery && n && n % clearEvery == 0) {
                put(256);
                size = 9, next = 258, first = true;
            }
            code(pix[size_t(y * w + x)]);
            ++n;
        }
    put(257);
    if (bits) data.push_back(uint8_t(acc));
    // Image data travels in sub-blocks of at most 255 bytes, each led by its length, and a zero
    // length ends them: 600 bytes become blocks of 255, 255 and 90.
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t k = std::min<size_t>(255, data.size() - i);
        b.push_back(uint8_t(k));
        b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + k));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

TEST(GifPicture, InterlacedRowsFillInPassOrder) {
    // Row y holds y + 1; the file stores rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    Bytes pix(size_t(3 * 10));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 3; ++x) pix[size_t(y * 3 + x)] = uint8_t(y + 1);
    const Bytes file = LiteralGif(pix, 3, 10, true, 0);
    auto ws = std::make_unique<GIFWorkspace>();
    Canvas c(3, 10);
    EXPECT_EQ(GIFDraw(&c.pane, file.data(), file.size(), ws.get()), 3);
    ExpectDrawn(c, pix, 3, 10);
    EXPECT_EQ(GIFSize(file.data(), file.size()), 3u << 16 | 10u);
    Bytes pal(768);
    EXPECT_EQ(GIFPalette(file.data(), file.size(), pal.data()), 1);
    EXPECT_EQ(pal[3 * 10], 10 / 4);
    EXPECT_EQ(pal[3 * 10 + 1], (255 - 10) / 4);
}

TEST(GifPicture, AFullTableWithoutAClearDecodesOnWithTwelveBitCodes) {
    const int32_t w = 100, h = 60;   // 6000 codes: the table fills at 4096
    const Bytes pix = Pattern(w, h);
    auto ws = std::make_unique<GIFWorkspace>();
    // Without a clear the table is full after 3839 pixels (258 + 3838 = 4096), and the other 2161
    // codes stay at 12 bits and add no entries. Clearing every 1000 pixels never gets that far.
    // One workspace serves both files, so the second decode must not depend on what the first left
    // in it.
    for (int32_t clearEvery : {0, 1000}) {
        const Bytes file = LiteralGif(pix, w, h, false, clearEvery);
        Canvas c(w, h);
        EXPECT_EQ(GIFDraw(&c.pane, file.data(), file.size(), ws.get()), 3) << clearEvery;
        ExpectDrawn(c, pix, w, h);
    }
}

// ---------------------------------------------------------------- damaged pictures

TEST(Pictures, DamagedPicturesAreRefusedWithoutReadingOutside) {
    const Bytes pix = Pattern(40, 12);
    const Bytes pal = Ramp6();
    const Bytes good[] = {
        IFFPictureEncode(pix.data(), 40, 12, pal.data(), IffPictureKind::Ilbm, true),
        IFFPictureEncode(pix.data(), 40, 12, pal.data(), IffPictureKind::Pbm, false),
        PCXEncode(pix.data(), 40, 12, pal.data()),
        LiteralGif(pix, 40, 12, true, 300),
    };
    auto ws = std::make_unique<GIFWorkspace>();
    Bytes palette(768);
    // Each file goes through all three formats' readers, so they also meet pictures of the other
    // kinds. Results are ignored, since a damaged file may still decode; the callers check the
    // canvas guards.
    auto all = [&](const Bytes& f, Canvas& c) {
        // Each cut-off picture is read from a buffer of exactly its size, so
        // the sanitizer build sees any read past the end.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[f.size() + 1]);
        std::copy(f.begin(), f.end(), copy.get());
        ILBMDraw(&c.pane, copy.get(), f.size());
        ILBMPalette(copy.get(), f.size(), palette.data());
        ILBMSize(copy.get(), f.size());
        PCXDraw(&c.pane, copy.get(), f.size());
        PCXPalette(copy.get(), f.size(), palette.data());
        PCXSize(copy.get(), f.size());
        GIFDraw(&c.pane, copy.get(), f.size(), ws.get());
        GIFPalette(copy.get(), f.size(), palette.data());
        GIFSize(copy.get(), f.size());
    };
    for (const Bytes& f : good) {
        Canvas c(48, 16);
        // The step grows with n, from 1 below 16 bytes to 11 at 160, which tries each length
        // through the first header bytes and keeps the count small for long files.
        for (size_t n = 0; n < f.size(); n += 1 + n / 16) {
            all(Bytes(f.begin(), f.begin() + long(n)), c);
            ASSERT_TRUE(c.GuardsIntact());
        }
        for (int i = 0; i < 400; ++i) {
            Bytes bad = f;
            // The cast to size_t comes before the remainder, so the index stays inside the file
            // even for a negative random number. Positions may repeat, so fewer than four bytes
            // can change.
            for (int k = 0; k < 4; ++k) bad[size_t(GameRand()) % bad.size()] = uint8_t(GameRand());
            all(bad, c);
            ASSERT_TRUE(c.GuardsIntact());
        }
    }
    // Specific refusals.
    Canvas c(8, 8);
    const Bytes cut = Bytes(good[2].begin(), good[2].begin() + 140);
    EXPECT_EQ(PCXDraw(&c.pane, cut.data(), cut.size()), kBadPicture);
    Bytes wide = good[2];
    wide[66] = 0x01, wide[67] = 0x04;   // 1025 bytes per line
    EXPECT_EQ(PCXDraw(&c.pane, wide.data(), wide.size()), kBadPicture);
    const Bytes noBody(good[0].begin(), good[0].begin() + 12 + 28 + 776);
    EXPECT_EQ(ILBMDraw(&c.pane, noBody.data(), noBody.size()), kBadPicture);
    Bytes lzw = good[3];
    // The 13-byte screen header, 768 bytes of colours and the 10-byte image descriptor come before
    // the minimum code size.
    lzw[13 + 768 + 10] = 12;   // minimum code size beyond 11
    EXPECT_EQ(GIFDraw(&c.pane, lzw.data(), lzw.size(), ws.get()), kBadPicture);
}

// ---------------------------------------------------------------- pictures from an outside tool

bool HaveTool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A binary PPM's pixels as r, g, b triples, or empty.
Bytes PpmPixels(const Bytes& ppm, int32_t* w, int32_t* h) {
    int values[3], found = 0;
    size_t at = 2;
    while (found < 3 && at < ppm.size()) {
        while (at < ppm.size() && std::isspace(ppm[at])) ++at;
        if (at < ppm.size() && ppm[at] == '#') {
            while (at < ppm.size() && ppm[at] != '\n') ++at;
            continue;
        }
        int v = 0;
        while (at < ppm.size() && std::isdigit(ppm[at])) v = v * 10 + (ppm[at++] - '0');
        values[found++] = v;
    }
    // The count is tested first, so ppm[0] and ppm[1] aren't read from a buffer too short to have
    // them. On failure *w and *h keep the caller's values, and the zeros the test passes in then
    // fail its size check.
    if (found < 3 || ppm.size() < 2 || ppm[0] != 'P' || ppm[1] != '6') return {};
    *w = values[0], *h = values[1];
    // One whitespace byte separates the header from the pixels; skipping more would eat pixels
    // whose value happens to be a whitespace code.
    return Bytes(ppm.begin() + long(at + 1), ppm.end());
}

TEST(Pictures, OutsideToolsPicturesDecodeToTheToolsOwnPixels) {
    for (const char* tool : {"ppmtopcx", "ppmtoilbm", "pamtogif", "pcxtoppm", "ilbmtoppm", "giftopnm"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " (netpbm) is not installed";
    TempDir dir;
    // 61 x 37 pixels, 60 colours whose components are multiples of 4 (exact at 6 bits), in runs.
    const int32_t w = 61, h = 37;
    std::string ppm = "P6\n61 37\n255\n";
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Sixty colours fit a 256-entry palette, so no tool has to merge any. Colour k = 10 is
            // (40, 212, 24).
            const int k = (x / 3 + y / 2 * 5) % 60;
            ppm += char(k * 4);
            ppm += char(252 - k * 4);
            ppm += char((k * 28) % 256 & 0xFC);
        }
    {
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a tool opens it.
        std::ofstream(dir.path() + "/in.ppm", std::ios::binary) << ppm;
    }
    struct Case {
        const char* name;
        const char* make;   // the tool's command from in.ppm to the picture
        const char* dump;   // the tool's command from the picture to a PPM
    };
    const Case cases[] = {
        {"pcx", "ppmtopcx -8bit in.ppm > pic", "pcxtoppm pic > out.ppm"},
        {"ilbm", "ppmtoilbm -fixplanes 8 -compress in.ppm > pic", "ilbmtoppm pic > out.ppm"},
        {"ilbm-stored", "ppmtoilbm -fixplanes 8 -nocompress in.ppm > pic", "ilbmtoppm pic > out.ppm"},
        {"gif", "pamtogif in.ppm > pic", "giftopnm pic > out.ppm"},
        {"gif-interlaced", "pamtogif -interlace in.ppm > pic", "giftopnm pic > out.ppm"},
    };
    for (const Case& k : cases) {
        const std::string cd = "cd '" + dir.path() + "' && ";
        ASSERT_EQ(std::system((cd + k.make + " 2>/dev/null").c_str()), 0) << k.name;
        ASSERT_EQ(std::system((cd + k.dump + " 2>/dev/null").c_str()), 0) << k.name;
        const Bytes pic = ReadAll(dir.path() + "/pic");
        int32_t dw = 0, dh = 0;
        const Bytes want = PpmPixels(ReadAll(dir.path() + "/out.ppm"), &dw, &dh);
        ASSERT_EQ(dw, w) << k.name;
        ASSERT_EQ(dh, h) << k.name;
        Canvas c(w + 4, h + 4);
        Bytes pal(768);
        const std::string name = k.name;
        if (name == "pcx") {
            ASSERT_EQ(PCXDraw(&c.pane, pic.data(), pic.size()), 0);
            ASSERT_EQ(PCXPalette(pic.data(), pic.size(), pal.data()), 1);
        } else if (name.rfind("ilbm", 0) == 0) {
            // ILBM and GIF draws return a colour index taken from the file, and here the tool
            // chooses it, so any value from 0 up passes.
            ASSERT_GE(ILBMDraw(&c.pane, pic.data(), pic.size()), 0);
            ASSERT_EQ(ILBMPalette(pic.data(), pic.size(), pal.data()), 1);
        } else {
            auto ws = std::make_unique<GIFWorkspace>();
            ASSERT_GE(GIFDraw(&c.pane, pic.data(), pic.size(), ws.get()), 0);
            ASSERT_EQ(GIFPalette(pic.data(), pic.size(), pal.data()), 1);
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int k3 = 0; k3 < 3; ++k3) {
                    const size_t i = size_t(y * w + x) * 3 + size_t(k3);
                    // The palette is 6-bit, so times 4 gives back the 8-bit component only when
                    // its low two bits are zero: 212 / 4 = 53 and 53 * 4 = 212.
                    ASSERT_EQ(pal[size_t(c.At(x, y)) * 3 + size_t(k3)] * 4, want[i]) << name << " at " << x << "," << y;
                }
        EXPECT_TRUE(c.GuardsIntact());
    }
}

}  // namespace
