/*
 * Drives the 320x240 planar display on top of the host's page memory and DAC. A present points
 * PlanarSource at the window in Graphics and PlanarDestination at the page PlanarPage names, then
 * copies through WalkBlit, which clips the rectangle and hands over row spans. The other rectangle
 * copies share that walk and differ only in what they do with a span. ModeXSetup has to come
 * first, because it sets the mode and fills the row table that the destination uses.
 */
#include "graphics/planar.h"

#include <algorithm>
#include <cstring>

#include "graphics/video.h"
#include "host/video.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kPageStep = kPlanarPage1 - kPlanarPage0;   // 19200 bytes a plane

uint8_t g_colourTable[256];

}  // namespace

uint32_t PlanarPage = kPlanarPage0;
bool PlanarInitialised = false;
// Both bases start null, and WalkBlit returns on a null base, so a blit through these records
// before set-up draws nothing.
PlanarSurface PlanarSource = {nullptr, Graphics.screenRows, kWidth, kHeight, kWidth};
PlanarSurface PlanarDestination = {nullptr, Graphics.planarRows, kWidth, kHeight, kWidth};
static const PlanarBlit kBlitTemplate = {&PlanarSource, &PlanarDestination, 0, 0, 0, 0, kWidth, kHeight};
PlanarBlit PlanarLiveBlit = kBlitTemplate;

// Turns a VGA address into a host page number: 0xA4B00 is one step of 19200 above page 0, so page
// 1. An address inside a page, or a host not in planar mode, gives null, which callers take as
// nothing to draw.
uint8_t* PlanarPageMemory(uint32_t address) {
    if (address < kPlanarPage0 || (address - kPlanarPage0) % kPageStep != 0) return nullptr;
    if (!host::video::Planar()) return nullptr;
    return host::video::Page(static_cast<int>((address - kPlanarPage0) / kPageStep));
}

namespace {

// Only the first clipped row is looked up in the table; later rows follow by stride. With first 10
// and y 12 the offset is rows[10] + 2 * stride.
uint8_t* RowOf(const PlanarSurface* s, int32_t first, int32_t y) {
    int32_t start = s->rows ? s->rows[first] : first * s->stride;
    return s->base + start + static_cast<ptrdiff_t>(y - first) * s->stride;
}

// Walks the rectangle of a blit clipped to both surfaces and hands each row's
// source and destination span to f.
template <typename Row>
void WalkBlit(const PlanarBlit* b, Row f) {
    if (!b || !b->source || !b->destination || !b->source->base || !b->destination->base) return;
    const PlanarSurface* s = b->source;
    const PlanarSurface* d = b->destination;
    // The bounds are offsets within the blit that are valid on both surfaces, formed in 64 bits so
    // that negating or subtracting a coordinate can't overflow. With sx 0, dx -5 and width 20, on
    // surfaces wide enough, x0 is 5 and x1 is 20: source columns 5 to 19 land on columns 0 to 14.
    int64_t x0 = std::max<int64_t>({0, -static_cast<int64_t>(b->sx), -static_cast<int64_t>(b->dx)});
    int64_t y0 = std::max<int64_t>({0, -static_cast<int64_t>(b->sy), -static_cast<int64_t>(b->dy)});
    int64_t x1 = std::min<int64_t>({b->width, static_cast<int64_t>(s->width) - b->sx,
                                    static_cast<int64_t>(d->width) - b->dx});
    int64_t y1 = std::min<int64_t>({b->height, static_cast<int64_t>(s->height) - b->sy,
                                    static_cast<int64_t>(d->height) - b->dy});
    if (x1 <= x0 || y1 <= y0) return;
    int32_t sFirst = static_cast<int32_t>(b->sy + y0), dFirst = static_cast<int32_t>(b->dy + y0);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* sr = RowOf(s, sFirst, static_cast<int32_t>(b->sy + y)) + b->sx + x0;
        uint8_t* dr = RowOf(d, dFirst, static_cast<int32_t>(b->dy + y)) + b->dx + x0;
        f(sr, dr, static_cast<size_t>(x1 - x0));
    }
}

void FillPage(uint8_t* page, uint8_t colour) {
    if (page) std::memset(page, colour, static_cast<size_t>(kWidth) * kHeight);
}

}  // namespace

void ModeXSetup() {
    if (PlanarInitialised) return;
    PlanarInitialised = true;
    // The mode comes before the clear and the base address below, since PlanarPageMemory gives
    // null until the host reports planar mode.
    ModeXSetRegisters();
    ModeXClear(0);
    PlanarLiveBlit = kBlitTemplate;
    // The mode set has put the display start at page 0 already.
    PlanarPage = kPlanarPage0;
    PlanarDestination.base = PlanarPageMemory(kPlanarPage0);
    PlanarDestination.rows = Graphics.planarRows;
    // RowOf reads this table for the destination, so it must be filled before the first blit.
    for (int32_t i = 0; i < kHeight; ++i) Graphics.planarRows[i] = i * kWidth;
}

void ModeXSetRegisters() { host::video::SetPlanarMode(); }

void ModeXSetMode13Registers() { host::video::SetPlanarMode(); }

void ModeXClear(uint8_t colour) { FillPage(PlanarPageMemory(kPlanarPage0), colour); }

void ModeXClearPage(uint32_t pageAddress, uint8_t colour) { FillPage(PlanarPageMemory(pageAddress), colour); }

void PresentPlanar() {
    const Window* w = Graphics.window;
    if (!w) return;
    // maxX and maxY are inclusive, hence the + 1. The records are rebuilt on each present, which
    // picks up a changed window or page; a window smaller than the screen is cut by the clipping.
    PlanarSource = PlanarSurface{w->pixels, Graphics.screenRows, w->maxX + 1, w->maxY + 1, w->maxX + 1};
    PlanarDestination.base = PlanarPageMemory(PlanarPage);
    PlanarLiveBlit = PlanarBlit{&PlanarSource, &PlanarDestination, 0, 0, 0, 0, kWidth, kHeight};
    ModeXBlitAligned(&PlanarLiveBlit);
}

void ModeXBlitAligned(const PlanarBlit* b) {
    WalkBlit(b, [](const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n); });
}

void ModeXBlit(const PlanarBlit* b) {
    WalkBlit(b, [](const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n); });
}

// Copies backwards, from the blit's destination into its source, with the same coordinates and
// clipping as ModeXBlit.
void ModeXReadBack(const PlanarBlit* b) {
    WalkBlit(b, [](uint8_t* s, const uint8_t* d, size_t n) { std::memcpy(s, d, n); });
}

// Source pixels equal to key leave the destination as it was.
void ModeXBlitKeyed(const PlanarBlit* b, uint8_t key) {
    WalkBlit(b, [key](const uint8_t* s, uint8_t* d, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (s[i] != key) d[i] = s[i];
    });
}

void ModeXColumns(const PlanarBlit* b) {
    if (!b) return;
    // Works on a copy, so the caller's rectangle is kept while the whole screen is drawn.
    PlanarBlit whole = *b;
    whole.sx = whole.sy = whole.dx = whole.dy = 0;
    whole.width = kWidth;
    whole.height = kHeight;
    ModeXBlit(&whole);
}

void ModeXColumnsKeyed(const PlanarBlit* b) {
    if (!b) return;
    PlanarBlit whole = *b;
    whole.sx = whole.sy = whole.dx = whole.dy = 0;
    whole.width = kWidth;
    whole.height = kHeight;
    ModeXBlitKeyed(&whole, 0);
}

// Draws from a list of five-byte records: an op, then a little-endian 32-bit count. Op 0 copies
// count rows, op 2 ends the column and other ops skip count rows, so 0 10 0 0 0 copies ten pixels
// downwards. Columns come plane by plane: 0, 4, 8 and so on, then 1, 5, 9. A list that ends early
// leaves the remaining columns untouched.
void ModeXRunColumns(const PlanarBlit* b, const uint8_t* runs, size_t runBytes) {
    if (!b || !runs || !b->source || !b->destination || !b->source->base || !b->destination->base) return;
    const PlanarSurface* s = b->source;
    const PlanarSurface* d = b->destination;
    size_t at = 0;
    for (int32_t plane = 0; plane < 4; ++plane) {
        for (int32_t x = plane; x < kWidth; x += 4) {
            int64_t y = 0;
            for (;;) {
                if (at + 5 > runBytes) return;
                uint8_t op = runs[at];
                int64_t count = static_cast<int64_t>(runs[at + 1]) | static_cast<int64_t>(runs[at + 2]) << 8 |
                                static_cast<int64_t>(runs[at + 3]) << 16 | static_cast<int64_t>(runs[at + 4]) << 24;
                at += 5;
                if (op == 2) break;
                if (op == 0) {
                    // Stops at the screen's bottom however large the count is. y still advances
                    // over pixels outside either surface, which keeps later records in place.
                    for (int64_t k = 0; k < count && y < kHeight; ++k, ++y)
                        if (x < s->width && x < d->width && y < s->height && y < d->height)
                            d->base[y * d->stride + x] = s->base[y * s->stride + x];
                } else {
                    y += count;
                }
            }
        }
    }
}

void SetBorderColour(uint8_t colour) { host::video::SetBorder(colour); }

// Shows the page just drawn and moves drawing to the other one. The destination base must move
// too, or blits through PlanarDestination would write to the visible page.
void ModeXFlip() {
    uint32_t shown = PlanarPage;
    host::video::SetDisplayPage(static_cast<int>((shown - kPlanarPage0) / kPageStep));
    PlanarPage = shown == kPlanarPage0 ? kPlanarPage1 : kPlanarPage0;
    PlanarDestination.base = PlanarPageMemory(PlanarPage);
}

// offset counts from page 0 in bytes of one plane, so 19200 shows page 1. PlanarPage is left
// alone.
void ModeXFlipSync(uint32_t offset) {
    host::video::SetDisplayPage(static_cast<int>(offset / kPageStep));
    host::video::WaitRetrace();
}

// Writes to page 0 whichever page PlanarPage names.
void ModeXPutPixel(int32_t x, int32_t y, uint8_t colour) {
    uint8_t* page = PlanarPageMemory(kPlanarPage0);
    if (page && x >= 0 && x < kWidth && y >= 0 && y < kHeight) page[y * kWidth + x] = colour;
}

void SetColourTable(const uint8_t* table) { std::memcpy(g_colourTable, table, sizeof g_colourTable); }
void GetColourTable(uint8_t* table) { std::memcpy(table, g_colourTable, sizeof g_colourTable); }

// Entries outside the table are dropped, but bytes still advances: offset -2 with count 4 puts
// bytes[2] and bytes[3] in entries 0 and 1.
void PatchColourTable(int32_t offset, int32_t count, const uint8_t* bytes) {
    for (int32_t i = 0; i < count; ++i)
        if (offset + i >= 0 && offset + i < 256) g_colourTable[offset + i] = bytes[i];
}

void PaletteWriteBlock8(int32_t first, int32_t n, const uint8_t* rgb) {
    for (int32_t i = 0; i < n; ++i)
        host::video::SetDac(first + i, {static_cast<uint8_t>(rgb[3 * i] >> 2), static_cast<uint8_t>(rgb[3 * i + 1] >> 2),
                                        static_cast<uint8_t>(rgb[3 * i + 2] >> 2)});
}

// Components go through unshifted, so they must already be 0 to 63.
void PaletteWriteBlock6(int32_t first, int32_t n, const uint8_t* rgb) {
    for (int32_t i = 0; i < n; ++i) host::video::SetDac(first + i, {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
}

// Gives back 6-bit components, so a saved block is restored with PaletteWriteBlock6;
// PaletteWriteBlock8 would darken it by shifting again.
void PaletteReadBlock(int32_t first, int32_t n, uint8_t* rgb) {
    for (int32_t i = 0; i < n; ++i) {
        host::video::Rgb6 c = host::video::GetDac(first + i);
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
}

void PaletteWriteEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) { host::video::SetDac(index, {r, g, b}); }

void PaletteReadEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    host::video::Rgb6 c = host::video::GetDac(index);
    *r = c.r;
    *g = c.g;
    *b = c.b;
}

void WaitVerticalRetrace() { host::video::WaitRetrace(); }
