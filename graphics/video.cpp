/*
 * Picks a video mode, sets it with the matching display driver and shows finished frames.
 * ChooseVideoMode fills a VideoMode, SetVideoMode applies it and rebuilds the pane, and
 * PresentFrame puts the picture up. With a linear frame buffer the window's pixels point into
 * video memory and a ring of pages is flipped; in banked and planar modes they point at
 * LinearBuffer, which has to be sent to the screen. The functions share the Graphics state, so
 * InitGraphicsSystem must run before any switch or frame.
 */
#include "graphics/video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/planar.h"
#include "host/video.h"
#include "platform/alloc.h"
#include "platform/ferror.h"

GraphicsState Graphics = {};
bool GraphicsActive = false;
bool DriversLoaded = false;
bool NoLinearRequest = false;
bool NoLinearCPU = false;
int32_t SavedWidth = 0;
uint8_t* LinearBuffer = nullptr;
int32_t XResVideoMode = 640;
int32_t YResVideoMode = 480;
bool RecorderPlaybackActive = false;
bool RecorderPaneShown = false;
VideoHooks VideoLayerHooks = {};

namespace {

const DriverImage* g_mcga = nullptr;
const DriverImage* g_vesa480 = nullptr;
uint8_t* g_mappedLinear = nullptr;

// ---- the VBE kit, written against the host's card

uint16_t KitVersion() { return host::video::VbeVersion(); }

bool KitModeInfo(uint16_t mode, host::video::ModeInfo* info) { return host::video::GetModeInfo(mode, info); }

void KitSetMode(uint16_t modeAndFlags) {
    if (!host::video::SetVbeMode(modeAndFlags)) {
        char text[64];
        std::snprintf(text, sizeof text, "VBE mode set 0x%04X failed", modeAndFlags);
        VideoFatal(text);
    }
}

// The display start at the first pixel of a page of the current mode.
void KitSetDisplayStartPage(int32_t page) { host::video::SetDisplayPage(page); }

uint32_t KitPageSize() { return host::video::PageSize(); }

// A mode may report no pages or many; 0 gives 1 and 7 gives 3.
int32_t RingSize(int32_t pages) { return std::clamp(pages, 1, 3); }

void InstallFor(int32_t width) {
    InstallDisplayDriver(width == 320 ? g_mcga : g_vesa480);
    DriverEnter();
}

// The format takes one argument: s when it is not null, otherwise n, so a %d format needs a null
// s.
void Mono(const char* format, const char* s, int32_t n) {
    if (!VideoLayerHooks.monoLine) return;
    char line[160];
    if (s)
        std::snprintf(line, sizeof line, format, s);
    else
        std::snprintf(line, sizeof line, format, n);
    VideoLayerHooks.monoLine(line);
}

const DriverImage* LoadDriver(const char* name) {
    // The drivers live in the program's directory, the current one.
    const DriverImage* image = FindDriverImage(name);
    if (!image) FatalError(50, name, nullptr);
    return image;
}

// Compares squared distances from black; the strict test lets the lowest index win a tie. A colour
// of (2,2,2) scores 12 and beats (0,0,4), which scores 16.
int32_t NearestBlack() {
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t r = 0, g = 0, b = 0;
        DriverGetColour(i, &r, &g, &b);
        int32_t d = r * r + g * g + b * b;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void WipeScreenPane(uint8_t colour) {
    ClipRect c;
    if (PaneClip(Graphics.pane, &c) != 0) return;
    const Window* w = Graphics.pane->window;
    for (int32_t y = c.top; y <= c.bottom; ++y)
        std::memset(w->pixels + static_cast<size_t>(y) * (w->maxX + 1) + c.left, colour,
                    static_cast<size_t>(c.right - c.left + 1));
}

void TakeVesaMode(VideoMode* mode, const host::video::ModeInfo& info, uint8_t* linear) {
    mode->width = info.width;
    mode->height = info.height;
    mode->pages = info.imagePages;
    mode->linear = linear;
    mode->kind = kModeVesa;
}

}  // namespace

const DriverImage* McgaDriverImage() { return g_mcga; }
const DriverImage* Vesa480DriverImage() { return g_vesa480; }

void LoadVideoDrivers() {
    DriversLoaded = true;
    g_mcga = LoadDriver("MCGA.DLL");
    g_vesa480 = LoadDriver("VESA480.DLL");
    InstallDisplayDriver(g_vesa480);
    const DriverModeRecord* info = DriverModeInfo();
    Mono("Driver name: %s", "VESA480.DLL", 0);
    Mono("Screen width:  %d", nullptr, info ? info->width : 0);
    Mono("Screen height:  %d", nullptr, info ? info->height : 0);
    DriverEnter();
}

// Returns the first graphics mode of exactly this size and depth. 0xFFFF ends the card's list and
// also means "not found"; cards below VBE 1.2 get it without a search.
uint16_t FindVESAMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool linearRequired) {
    if (KitVersion() < 0x0102) return 0xFFFF;
    for (const uint16_t* m = host::video::ModeList(); *m != 0xFFFF; ++m) {
        host::video::ModeInfo info;
        if (!KitModeInfo(*m, &info)) continue;
        if (!(info.attributes & host::video::kAttrGraphics)) continue;
        if (linearRequired && !(info.attributes & host::video::kAttrLinear)) continue;
        if (info.width == width && info.height == height && info.bitsPerPixel == bitsPerPixel) return *m;
    }
    return 0xFFFF;
}

uint8_t* MapLinearFrameBuffer(uint32_t physical, uint32_t size) {
    // The first mapping is kept, and later calls get it whatever address and size they pass.
    // ChooseVideoMode asks for the whole video memory, not one page, so the mapping also covers
    // the other pages of the ring.
    if (g_mappedLinear) return g_mappedLinear;
    g_mappedLinear = host::video::MapPhysical(physical, size);
    if (!g_mappedLinear) FatalError(105, nullptr, nullptr);
    return g_mappedLinear;
}

// Fills mode and returns 0, or returns 1 when the size cannot be had. 640x480 tries linear, then
// banked; 320x240 tries linear, then planar, which needs no VBE mode and so cannot fail here. On 1
// only mode->memory has been written, so the caller's current mode stays usable.
int32_t ChooseVideoMode(VideoMode* mode, int32_t width, int32_t height) {
    // The card counts memory in 64 KB units: 16 units give 1048576 bytes.
    mode->memory = static_cast<int32_t>(host::video::TotalMemoryUnits() << 16);
    host::video::ModeInfo info;
    if (width == 640 && height == 480) {
        if (!NoLinearRequest && !NoLinearCPU) {
            uint16_t m = FindVESAMode(640, 480, 8, true);
            if (m != 0xFFFF && KitModeInfo(m, &info)) {
                TakeVesaMode(mode, info, MapLinearFrameBuffer(info.physBase, static_cast<uint32_t>(mode->memory)));
                return 0;
            }
        }
        uint16_t m = FindVESAMode(640, 480, 8, false);
        if (m != 0xFFFF && KitModeInfo(m, &info)) {
            TakeVesaMode(mode, info, nullptr);
            // The request holds for one choice: once the banked mode is taken, a later switch may
            // go linear again. NoLinearCPU is left as it is.
            NoLinearRequest = false;
            return 0;
        }
        return 1;
    }
    if (width == 320 && height == 240) {
        uint16_t m = FindVESAMode(320, 240, 8, true);
        if (m != 0xFFFF && !NoLinearRequest && !NoLinearCPU && KitModeInfo(m, &info)) {
            TakeVesaMode(mode, info, MapLinearFrameBuffer(info.physBase, static_cast<uint32_t>(mode->memory)));
            return 0;
        }
        mode->width = 320;
        mode->height = 240;
        mode->pages = 1;
        mode->linear = nullptr;
        mode->kind = kModePlanar;
        NoLinearRequest = false;
        return 0;
    }
    return 1;
}

int32_t SetDisplayMode(const VideoMode* mode) {
    if (mode->kind == kModePlanar) {
        ModeXSetup();
        return 0;
    }
    if (KitVersion() < 0x0102) return 1;
    bool linear = mode->linear != nullptr;
    // VideoMode does not store the mode number, so it is looked up again with the same linear
    // requirement as at the choice.
    uint16_t m = FindVESAMode(mode->width, mode->height, 8, linear);
    if (m == 0xFFFF) return 1;
    KitSetMode(static_cast<uint16_t>(m + (linear ? host::video::kLinearBit : 0)));
    PlanarInitialised = false;
    return 0;
}

// The old driver is left before another is installed, and the pane is built last, from the new
// size. The Window object is altered in place, so pointers to it survive a switch, while pointers
// to the old Graphics.pane do not.
int32_t SetVideoMode(const VideoMode* mode) {
    DriverLeave();
    InstallFor(mode->width);
    PaneDestroy(Graphics.pane);
    Graphics.pane = nullptr;
    if (!mode->linear || mode->kind == kModePlanar) {
        Graphics.direct = 0;
        Graphics.drawBuffer = LinearBuffer;
        Graphics.screen = nullptr;
        Graphics.pageIndex = 0;
        Graphics.pageCount = 1;
    } else {
        Graphics.direct = 1;
        Graphics.drawBuffer = Graphics.screen = mode->linear;
        Graphics.pageIndex = 0;
        Graphics.pageCount = RingSize(mode->pages);
    }
    Graphics.window->pixels = Graphics.drawBuffer;
    Graphics.window->maxX = mode->width - 1;
    Graphics.window->maxY = mode->height - 1;
    DriverWaitRetrace();
    SetDisplayMode(mode);
    Graphics.pane = PaneConstruct(Graphics.window, 0, 0, mode->width - 1, mode->height - 1);
    return 1;
}

// The window and LinearBuffer must exist before SetVideoMode, which writes to the first and may
// draw into the second. The buffer holds 640 x 480 bytes, so it also fits the smaller mode.
void InitGraphicsSystem() {
    // The processor identification of this host is a setting.
    if (host::video::ProcessorFamily() == 6) NoLinearCPU = true;
    LoadVideoDrivers();
    if (ChooseVideoMode(&Graphics.mode, 640, 480) != 0 && ChooseVideoMode(&Graphics.mode, 320, 240) != 0)
        FatalError(104, nullptr, nullptr);
    GraphicsActive = true;
    LinearBuffer = static_cast<uint8_t*>(MallocNamed(kLinearBufferSize, "Linear Buffer"));
    if (!LinearBuffer) FatalError(1, nullptr, "%s", "SCREEN DRAW BUFFER");
    std::memset(LinearBuffer, 0, kLinearBufferSize);
    Graphics.window = static_cast<Window*>(MallocNamed(sizeof(Window), "Screen Window"));
    if (!Graphics.window) FatalError(1, nullptr, "%s", "SCREEN WINDOW");
    *Graphics.window = Window{LinearBuffer, -1, -1, nullptr, 0};

    const VideoMode& m = Graphics.mode;
    if (m.linear) {
        Graphics.direct = 1;
        Graphics.drawBuffer = Graphics.screen = m.linear;
        std::memset(m.linear, 0, kLinearBufferSize);
        Graphics.pageIndex = 0;
        Graphics.pageCount = RingSize(m.pages);
    } else {
        Graphics.direct = 0;
        Graphics.drawBuffer = LinearBuffer;
        std::memset(LinearBuffer, 0, static_cast<size_t>(m.width) * m.height);
        Graphics.screen = nullptr;
        Graphics.pageIndex = 0;
        Graphics.pageCount = 1;
    }
    SetVideoMode(&Graphics.mode);
    if (VideoLayerHooks.setupPalette) VideoLayerHooks.setupPalette();

    *Graphics.window = Window{Graphics.drawBuffer, m.width - 1, m.height - 1, nullptr, 0};
    PaneDestroy(Graphics.pane);
    Graphics.pane = PaneConstruct(Graphics.window, 0, 0, m.width - 1, m.height - 1);

    // Filled once, at start-up: with a width of 640, row 2 starts at 1280 on the screen and at 640
    // in the planar page.
    for (int32_t i = 0; i < 480; ++i) {
        Graphics.planarRows[i] = i * 320;
        Graphics.screenRows[i] = i * m.width;
    }
    if (VideoLayerHooks.setupScreenTables) VideoLayerHooks.setupScreenTables();
    if (VideoLayerHooks.logInitStep) VideoLayerHooks.logInitStep("Graphics System");
    if (XResVideoMode == 320 && YResVideoMode == 240) SwitchResolution();
}

// Toggles: 640 wide goes to 320x240, any other width to 640x480. Returns 0 without touching the
// display when no mode is found.
int32_t SwitchResolution() {
    bool toSmall = Graphics.mode.width == 640;
    if (ChooseVideoMode(&Graphics.mode, toSmall ? 320 : 640, toSmall ? 240 : 480) != 0) return 0;
    SetVideoMode(&Graphics.mode);
    const int32_t w = Graphics.mode.width, h = Graphics.mode.height;
    if (VideoLayerHooks.setupCamera) VideoLayerHooks.setupCamera(w, h);
    if (VideoLayerHooks.reloadPalette) VideoLayerHooks.reloadPalette();
    // NearestBlack reads the driver's colours, so the palette is reloaded first; the wipe needs
    // the pane that SetVideoMode built.
    WipeScreenPane(static_cast<uint8_t>(NearestBlack()));
    PresentFrame();
    if (VideoLayerHooks.reloadFont) VideoLayerHooks.reloadFont(w == 640 ? "std8" : "tinyfont");
    if (VideoLayerHooks.resetCockpit) VideoLayerHooks.resetCockpit();
    return 1;
}

// SwitchResolution only toggles, so a width of 640 is first changed to 320 to make it choose 640
// again, this time banked because of NoLinearRequest. From 320 the toggle reaches 640 unaided.
// SavedWidth tells RestoreResolution where to return.
int32_t SwitchToBanked640() {
    SavedWidth = Graphics.mode.width;
    NoLinearRequest = true;
    if (Graphics.mode.width == 640) Graphics.mode.width = 320;
    VideoMode copy = Graphics.mode;
    int32_t result = SwitchResolution();
    if (result == 0) Graphics.mode = copy;
    return result;
}

int32_t RestoreResolution() {
    // With 640 saved, a pretended width of 320 sends the toggle to 640; with 320 saved, the
    // current 640 toggles down by itself.
    if (SavedWidth == 640) Graphics.mode.width = 320;
    return SwitchResolution();
}

void AdvancePageRing() {
    // A count of 0 would make the modulo below divide by zero. With three pages the index runs 0,
    // 1, 2, 0.
    if (Graphics.pageCount < 1) Graphics.pageCount = 1;
    Graphics.pageIndex = (Graphics.pageIndex + 1) % Graphics.pageCount;
    if (Graphics.direct == 1) {
        Graphics.drawBuffer = Graphics.screen + static_cast<size_t>(Graphics.pageIndex) * KitPageSize();
        // The pane refers to the window, so moving the window's pixels moves the pane too, without
        // a rebuild.
        Graphics.window->pixels = Graphics.drawBuffer;
        Graphics.window->maxX = Graphics.mode.width - 1;
        Graphics.window->maxY = Graphics.mode.height - 1;
    }
}

// In the linear configuration the frame is already in video memory, so just the display start
// moves. Otherwise the draw buffer goes out first, and pageIndex stays 0 because pageCount is 1.
void PresentFrame() {
    if (Graphics.direct != 1) {
        if (Graphics.mode.kind == kModePlanar) {
            PresentPlanar();
        } else {
            Window* w = Graphics.window;
            uint8_t* stencil = w->stencil;
            // The recorder's pane lies over the panel, so playback shows it whole.
            if (RecorderPlaybackActive && RecorderPaneShown) w->stencil = nullptr;
            DriverWindowToScreen(w, 0, 0, Graphics.mode.width - 1, Graphics.mode.height - 1);
            w->stencil = stencil;
        }
    }
    KitSetDisplayStartPage(Graphics.pageIndex);
}

namespace {

// The ring's current page; -1 outside the linear configuration.
int32_t LinearRingPage() {
    if (Graphics.direct != 1 || !Graphics.screen || Graphics.mode.kind == kModePlanar) return -1;
    // A count below 1 is taken as 1, so the upper bound never falls below the lower one.
    return std::clamp(Graphics.pageIndex, 0, std::max(Graphics.pageCount, 1) - 1);
}

}  // namespace

uint8_t* ShownRingPage() {
    const int32_t page = LinearRingPage();
    return page < 0 ? nullptr : Graphics.screen + static_cast<size_t>(page) * KitPageSize();
}

void ShowDrawnRingPage() {
    const int32_t page = LinearRingPage();
    if (page >= 0 && host::video::DisplayPage() != page) KitSetDisplayStartPage(page);
}

void ScreenGrab() {
    // With a linear buffer the window already is video memory, so there is nothing to read back;
    // planar mode is left out as well.
    if (Graphics.mode.kind == kModeVesa && Graphics.direct == 0)
        DriverScreenToWindow(Graphics.window, 0, 0, Graphics.mode.width - 1, Graphics.mode.height - 1);
}

void VideoFatal(const char* text) { FatalError(104, nullptr, "%s", text); }

int32_t GetVideoMode() { return host::video::BiosMode() & 0xFF; }

void LeaveGraphics() {
    ModeXClearPage(kPlanarPage0, 0);
    ModeXClearPage(kPlanarPage1, 0);
    ModeXClear(0);
    DriverLeave();
    host::video::SetTextMode();
}

// The pane and window are reached through Graphics, so they are freed before it is cleared.
// Dropping g_mappedLinear makes the next linear choice map again. VideoLayerHooks, XResVideoMode
// and YResVideoMode keep their values.
void ResetGraphicsSystem() {
    DriverLeave();
    if (Graphics.pane) PaneDestroy(Graphics.pane);
    if (Graphics.window) FreeNamed(Graphics.window, "Screen Window");
    if (LinearBuffer) FreeNamed(LinearBuffer, "Linear Buffer");
    Graphics = GraphicsState{};
    LinearBuffer = nullptr;
    GraphicsActive = DriversLoaded = NoLinearRequest = NoLinearCPU = false;
    SavedWidth = 0;
    RecorderPlaybackActive = RecorderPaneShown = false;
    g_mcga = g_vesa480 = nullptr;
    g_mappedLinear = nullptr;
    PlanarInitialised = false;
    PlanarPage = kPlanarPage0;
    DisplayDriver = DisplayDriverOps{};
}
