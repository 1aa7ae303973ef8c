/*
 * Implements two display drivers over one set of functions that read and write video page 0.
 * InstallDisplayDriver copies a driver's operation table into DisplayDriver, and the Driver...
 * wrappers call through that copy, skipping null entries. The drivers differ only in mode record,
 * entered flag and name. Rectangle transfers share ForEachSpan, which clips to screen and source
 * and hands over one row at a time. Fills and copies only change video memory; Sync is a separate
 * call.
 */
#include "graphics/driver.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "host/video.h"
#include "platform/bytes.h"

DisplayDriverOps DisplayDriver = {};

namespace {

// The drivers address video memory from its start, as the card's bank window
// does; that is what the displayed page is outside the linear page ring.
struct Screen {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Read afresh for each operation, so nothing here holds a stale page or size. A null page leaves
// the struct empty, and ForEachSpan then does nothing.
Screen CurrentScreen() {
    Screen s;
    s.pixels = host::video::Page(0);
    if (s.pixels) {
        s.width = host::video::Width();
        s.height = host::video::Height();
    }
    return s;
}

// A rectangle copy between a block at (bx, by) of a w x h area and the screen
// rectangle (x0, y0)..(x1, y1), clipped to both; span(Y, X, n, screen) moves
// the n pixels from block (X, Y) to the screen pointer given. Coordinates past
// either edge are left out.
template <typename Span>
void ForEachSpan(const Screen& s, int32_t blockMaxX, int32_t blockMaxY, int32_t bx, int32_t by, int32_t x0,
                 int32_t y0, int32_t x1, int32_t y1, Span span) {
    if (!s.pixels || blockMaxX < 0 || blockMaxY < 0) return;
    // Block coordinates X, Y run from 0; clip them so that both sides stay inside.
    int64_t xa = std::max<int64_t>({0, -static_cast<int64_t>(x0), -static_cast<int64_t>(bx)});
    int64_t ya = std::max<int64_t>({0, -static_cast<int64_t>(y0), -static_cast<int64_t>(by)});
    // Inclusive limits: the rectangle's last column, the screen's and the block's, all as offsets
    // from x0. With x0 -5, x1 10, width 320, bx 0 and blockMaxX 99, xa is 5 and xb is min(15, 324,
    // 99) = 15: 11 pixels, landing on screen columns 0..10.
    int64_t xb = std::min<int64_t>({static_cast<int64_t>(x1) - x0, static_cast<int64_t>(s.width) - 1 - x0,
                                    static_cast<int64_t>(blockMaxX) - bx});
    int64_t yb = std::min<int64_t>({static_cast<int64_t>(y1) - y0, static_cast<int64_t>(s.height) - 1 - y0,
                                    static_cast<int64_t>(blockMaxY) - by});
    if (xb < xa || yb < ya) return;
    for (int64_t Y = ya; Y <= yb; ++Y)
        span(static_cast<int32_t>(Y), static_cast<int32_t>(xa), static_cast<int32_t>(xb - xa + 1),
             s.pixels + (y0 + Y) * s.width + (x0 + xa));
}

void FillScreen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    Screen s = CurrentScreen();
    // A fill has no source, so the block is given a huge size and the screen and rectangle set the
    // limits.
    ForEachSpan(s, INT32_MAX - 1, INT32_MAX - 1, 0, 0, x0, y0, x1, y1,
                [&](int32_t, int32_t, int32_t n, uint8_t* row) {
                    std::memset(row, static_cast<uint8_t>(colour), static_cast<size_t>(n));
                });
}

// The picture leaves video memory only at a retrace or a present; a sync
// makes what is there visible now.
void Sync() { host::video::Refresh(); }

void WaitRetrace() { host::video::WaitRetrace(); }

// Window pixel (0, 0) goes to screen (x0, y0); x1 and y1 only cut the copy, they do not scale it.
void WindowToScreen(Window* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!w) return;
    Screen s = CurrentScreen();
    const size_t stride = static_cast<size_t>(w->maxX) + 1;
    ForEachSpan(s, w->maxX, w->maxY, 0, 0, x0, y0, x1, y1, [&](int32_t Y, int32_t X, int32_t n, uint8_t* row) {
        const uint8_t* src = w->pixels + static_cast<size_t>(Y) * stride;
        if (!w->stencil) {
            std::memcpy(row, src + X, static_cast<size_t>(n));
            return;
        }
        // Only the key-colour runs of the mask are see-through; the screen
        // keeps what lies under the others.
        const uint8_t* run = w->stencil + Le32(w->stencil + 4 * static_cast<size_t>(Y));
        int64_t at = 0;
        const int64_t end = static_cast<int64_t>(X) + n;
        while (at <= w->maxX && at < end) {
            int64_t len = *run & 0x7F;
            bool see = (*run & 0x80) != 0;
            ++run;
            if (len == 0) break;   // a mask of another window; stop rather than loop
            // The part of the run inside the span. With X 10 and n 20, a run of 6 starting at
            // column 8 gives a = 10 and b = 14, four pixels written from row + 0.
            int64_t a = std::max<int64_t>(at, X), b = std::min<int64_t>(at + len, end);
            if (see && a < b) std::memcpy(row + (a - X), src + a, static_cast<size_t>(b - a));
            at += len;
        }
    });
}

// The reverse of WindowToScreen, except that the stencil plays no part: every pixel of the clipped
// span is stored.
void ScreenToWindow(Window* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!w) return;
    Screen s = CurrentScreen();
    const size_t stride = static_cast<size_t>(w->maxX) + 1;
    ForEachSpan(s, w->maxX, w->maxY, 0, 0, x0, y0, x1, y1, [&](int32_t Y, int32_t X, int32_t n, uint8_t* row) {
        std::memcpy(w->pixels + static_cast<size_t>(Y) * stride + X, row, static_cast<size_t>(n));
    });
}

// The pane's origin is the block corner, so pane (0, 0) lands on (x0, y0). The source is bounded
// by the window's edges, not by the pane's clip rectangle, and the stencil is not consulted.
void PaneToScreen(Pane* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!p || !p->window) return;
    Window* w = p->window;
    Screen s = CurrentScreen();
    const size_t stride = static_cast<size_t>(w->maxX) + 1;
    ForEachSpan(s, w->maxX, w->maxY, p->x0, p->y0, x0, y0, x1, y1,
                [&](int32_t Y, int32_t X, int32_t n, uint8_t* row) {
                    const uint8_t* src = w->pixels + static_cast<size_t>(p->y0 + Y) * stride +
                                         static_cast<size_t>(p->x0 + X);
                    std::memcpy(row, src, static_cast<size_t>(n));
                });
}

void GetColour(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    host::video::Rgb6 c = host::video::GetDac(index);
    if (r) *r = c.r;
    if (g) *g = c.g;
    if (b) *b = c.b;
}

void SetColour(int32_t index, uint8_t r, uint8_t g, uint8_t b) { host::video::SetDac(index, {r, g, b}); }

// These sizes only inform callers of ModeInfo; the transfers take their bounds from host::video.
const DriverModeRecord kMcgaMode = {320, 240, 8, "MCGA"};
const DriverModeRecord kVesaMode = {640, 480, 8, "VESA480"};
bool g_mcgaEntered = false;
bool g_vesaEntered = false;

// The initialisers are positional and must follow the member order of DisplayDriverOps; the two
// nulls fill its reserved slots. Enter and Leave only set the flag that DriverEntered reports.
const DriverImage kMcga = {
    {[] { return &kMcgaMode; }, [] { g_mcgaEntered = true; }, [] { g_mcgaEntered = false; }, FillScreen, Sync,
     WaitRetrace, WindowToScreen, ScreenToWindow, GetColour, SetColour, nullptr, PaneToScreen, nullptr},
    "MCGA.DLL"};
const DriverImage kVesa480 = {
    {[] { return &kVesaMode; }, [] { g_vesaEntered = true; }, [] { g_vesaEntered = false; }, FillScreen, Sync,
     WaitRetrace, WindowToScreen, ScreenToWindow, GetColour, SetColour, nullptr, PaneToScreen, nullptr},
    "VESA480.DLL"};

}  // namespace

// The name starts after the last slash, backslash or colon, so "C:\DRV\mcga.dll" matches kMcga. A
// path ending in a separator leaves an empty name and gives null. The result points at a static
// object and must not be freed.
const DriverImage* FindDriverImage(const char* path) {
    if (!path) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    if (strcasecmp(name, kMcga.name) == 0) return &kMcga;
    if (strcasecmp(name, kVesa480.name) == 0) return &kVesa480;
    return nullptr;
}

// A null image keeps the installed driver. Neither Leave nor Enter is called, so a switch needs
// DriverLeave before this and DriverEnter after it.
void InstallDisplayDriver(const DriverImage* image) {
    if (image) DisplayDriver = image->ops;
}

// Compares addresses, so it needs the pointer FindDriverImage returned; a copy of the image counts
// as not entered.
bool DriverEntered(const DriverImage* image) {
    if (image == &kMcga) return g_mcgaEntered;
    if (image == &kVesa480) return g_vesaEntered;
    return false;
}

const DriverModeRecord* DriverModeInfo() { return DisplayDriver.ModeInfo ? DisplayDriver.ModeInfo() : nullptr; }
void DriverEnter() {
    if (DisplayDriver.Enter) DisplayDriver.Enter();
}
void DriverLeave() {
    if (DisplayDriver.Leave) DisplayDriver.Leave();
}
void DriverFillScreen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    if (DisplayDriver.FillScreen) DisplayDriver.FillScreen(x0, y0, x1, y1, colour);
}
void DriverSync() {
    if (DisplayDriver.Sync) DisplayDriver.Sync();
}
void DriverWaitRetrace() {
    if (DisplayDriver.WaitRetrace) DisplayDriver.WaitRetrace();
}
void DriverWindowToScreen(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (DisplayDriver.WindowToScreen) DisplayDriver.WindowToScreen(window, x0, y0, x1, y1);
}
void DriverScreenToWindow(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (DisplayDriver.ScreenToWindow) DisplayDriver.ScreenToWindow(window, x0, y0, x1, y1);
}
// With no driver installed the outputs are left untouched, so a caller that reads them must set
// them first.
void DriverGetColour(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (DisplayDriver.GetColour) DisplayDriver.GetColour(index, r, g, b);
}
void DriverSetColour(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    if (DisplayDriver.SetColour) DisplayDriver.SetColour(index, r, g, b);
}
void DriverPaneToScreen(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (DisplayDriver.PaneToScreen) DisplayDriver.PaneToScreen(pane, x0, y0, x1, y1);
}
