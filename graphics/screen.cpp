/*
 * Keeps the uncorrected palette in WorldPalette and derives from it what the display and the
 * screen font need. ScreenInstallVideoHooks hands the start-up and resolution-switch steps to the
 * video layer. Colour setup has to run before table setup, because the text tables are filled from
 * the fixed colours it finds. Both font steps load through LoadScreenFont and leave g_font,
 * Graphics.font and table 0 in step. Calls into other layers pass through ScreenLayerHooks, each
 * pointer tested for null first.
 */
#include "graphics/screen.h"
#include "platform/utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "graphics/draw.h"
#include "graphics/driver.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/video.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/fixmath.h"
#include "platform/stream.h"

uint8_t WorldPalette[768];
ScreenHooks ScreenLayerHooks = {};

namespace {

constexpr int32_t kPathKept = 61;
constexpr uint32_t kScreenFontReplacement = 0xFFFFFF;
constexpr int32_t kSkyPaletteBytes = kSkyEntries * 3;

// The screen font as this module loaded it.
void* g_font = nullptr;

// Identity, then each colour-list entry of the font (6-bit components) to its
// nearest entry of the palette; an entry of three 255s stands for the
// replacement colour.
void FontRemapBuild(uint8_t* remap, const void* font, const uint8_t* palette, uint32_t replacement) {
    // Starting from identity leaves pixel values that the font's list does not name unchanged,
    // also when there is no list.
    for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(i);
    uint32_t count = 0;
    const uint8_t* list = FontColourList(font, &count);
    if (!list) return;
    // findpal is shared with other users of the colour search, so it is switched only around the
    // loop and put back afterwards.
    const uint8_t* saved = findpal;
    findpal = palette;
    for (uint32_t k = 0; k < count; ++k) {
        // Four bytes to an entry: pixel value, red, green, blue. Components 10, 20, 30 pack to
        // 0x0A141E.
        const uint8_t* e = list + 4 * k;
        uint32_t packed = static_cast<uint32_t>(e[1]) << 16 | static_cast<uint32_t>(e[2]) << 8 | e[3];
        if (e[1] == 255 && e[2] == 255 && e[3] == 255) packed = replacement;
        remap[e[0]] = static_cast<uint8_t>(NearestColour6(packed));
    }
    findpal = saved;
}

const char* FontDirectory() {
    // The result is joined to the font name without a separator, so a directory from the hook must
    // end in its backslash.
    const char* dir = ScreenLayerHooks.fontDirectory ? ScreenLayerHooks.fontDirectory() : nullptr;
    return dir ? dir : "..\\data\\fonts\\";
}

void* LoadScreenFont(const char* name) {
    char path[kPathKept + 1];
    std::snprintf(path, sizeof path, "%s%s%s", FontDirectory(), name, ".fnt");
    void* font = FontLoad(path);
    if (!font) FatalError(50, path, "%s", path);
    return font;
}

void SetBackgroundTransparent(uint8_t* table, const void* font) {
    const int32_t background = FontBackground(font);
    // Pixels are bytes: a background value beyond them never shows.
    if (background >= 0 && background < 256) table[background] = 255;
}

void BuildFontTable(const void* font) {
    // FontRemapBuild rewrites all 256 entries, which drops what the previous font left in table 0;
    // the background entry can only be set after it.
    uint8_t* table0 = Graphics.TextColourTables[kTextScreenFont];
    FontRemapBuild(table0, font, WorldPalette, kScreenFontReplacement);
    SetBackgroundTransparent(table0, font);
}

bool Small() { return Graphics.mode.width == 320 && Graphics.mode.height == 240; }

}  // namespace

void ScreenInstallVideoHooks() {
    // The utilities' colour search and screenshot read the displayed palette.
    SetColourReader([](int32_t index, uint8_t* rgb) { DriverGetColour(index, &rgb[0], &rgb[1], &rgb[2]); });
    // The screenshot is the screen's draw window.
    SetScreenSource([](ScreenImage* image) {
        // Returning 0 leaves image untouched when there is no usable window. maxX and maxY are
        // inclusive, so a 640x480 window has 639 and 479, and its rows follow each other without a
        // gap: pitch equals width.
        const Window* w = Graphics.window;
        if (!w || !w->pixels || w->maxX < 0 || w->maxY < 0) return 0;
        image->pixels = w->pixels;
        image->width = w->maxX + 1;
        image->height = w->maxY + 1;
        image->pitch = w->maxX + 1;
        return 1;
    });
    VideoLayerHooks.setupPalette = ScreenColourSetup;
    VideoLayerHooks.setupScreenTables = ScreenTablesSetup;
    VideoLayerHooks.reloadPalette = ScreenPaletteReload;
    VideoLayerHooks.reloadFont = ScreenFontReload;
    // The drivers' start-up lines go to the monochrome debug screen.
    VideoLayerHooks.monoLine = [](const char* line) { MonoPrintf(0x70, -1, -1, "%s", line); };
    // A fatal stop puts the display back before its message.
    FatalSetLeaveModeHook([] {
        if (DriversLoaded) DriverLeave();
    });
    FatalSetTextModeHook(RestoreTextMode);
}

void ScreenUploadWorldPalette() {
    // Gamma goes onto a local copy. Correcting WorldPalette itself would compound the correction
    // with each upload.
    uint8_t copy[kPaletteBytes];
    std::memcpy(copy, WorldPalette, sizeof copy);
    PaletteGamma(copy, Graphics.gamma);
    PaletteSet(0, 256, copy);
}

void ScreenColourSetup() {
    if (ScreenLayerHooks.setHardwarePalette) ScreenLayerHooks.setHardwarePalette();
    // Read back after the hook, so that WorldPalette picks up the colours the hook has just set.
    PaletteGet(0, 256, WorldPalette);

    const int32_t sky = ScreenLayerHooks.skyNumber ? ScreenLayerHooks.skyNumber() : 0;
    int32_t painted = 0;   // the sky palette in the sky's entries
    if (sky > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "sky%d.raw", sky);
        if (ScreenLayerHooks.setSkyFile) ScreenLayerHooks.setSkyFile(name);
        std::snprintf(name, sizeof name, "sky%d.pal", sky);
        // A sky palette that is there but no plain file (a pipe, a device, a
        // folder, a loop) is loaded and so named in the stop, not taken as
        // missing: the mission would fly in the wrong sky without a word.
        if (host::LookAtFile(name).kind != host::FileLook::Missing) {
            void* block = nullptr;
            if (!LoadWholeFileAlloc(&block, name)) FatalError(50, name, "%s", name);
            // A sky palette too short for the sixteen sky colours cannot be used.
            if (LastLoadedSize < static_cast<uint32_t>(kSkyPaletteBytes)) {
                FreeNamed(block, name);
                FatalError(50, name, "%s", name);
            }
            const uint8_t* bytes = static_cast<const uint8_t*>(block);
            // Sixteen colours of three bytes go to bytes 672..719, entries 224..239. The shift
            // takes 8-bit components to 6-bit ones, so 255 becomes 63. Bytes past the first 48 are
            // ignored.
            for (int32_t i = 0; i < kSkyPaletteBytes; ++i) WorldPalette[3 * kSkyFirstEntry + i] = bytes[i] >> 2;
            FreeNamed(block, name);
            painted = sky;
        }
    }
    if (ScreenLayerHooks.skyPaletteLoaded) ScreenLayerHooks.skyPaletteLoaded(painted);

    ScreenUploadWorldPalette();

    // Indexed by FixedColourIndex. The zeros at 3, 7 and 9 are never searched: the switch gives
    // those slots the fixed indices 240, 243 and 242.
    static constexpr uint32_t kSearched[12] = {0x00FF00, 0xFF0000, 0x00FF00, 0, 0x00A400, 0x000000,
                                               0x800000, 0,        0x00A400, 0, 0xFFFFFF, 0x808080};
    for (int32_t i = 0; i < 12; ++i) {
        switch (i) {
            case kFixedSymbology: Graphics.FixedColours[i] = 240; break;
            case kFixedSlot243: Graphics.FixedColours[i] = 243; break;
            case kFixedSlot242: Graphics.FixedColours[i] = 242; break;
            default: Graphics.FixedColours[i] = PaletteNearest(kSearched[i]); break;
        }
    }
    if (ScreenLayerHooks.setSymbologyColour) ScreenLayerHooks.setSymbologyColour(15);
}

void ScreenTablesSetup() {
    auto& t = Graphics.TextColourTables;
    for (int32_t i = 0; i < 256; ++i) {
        t[kTextScreenFont][i] = t[kTextInverse][i] = t[kTextSlots][i] = t[kTextRed][i] = t[kTextSymbology][i] =
            static_cast<uint8_t>(i);
        t[kTextWhite][i] = 0;
    }
    const int32_t* f = Graphics.FixedColours;
    // Fixed colours are palette indices, so each fits a table entry.
    auto at = [](int32_t colour) { return static_cast<uint8_t>(colour & 0xFF); };
    // If the search gave green and dark green the same index, the dark green assignment, made
    // second, decides the entry.
    const uint8_t green = at(f[kFixedGreen]), darkGreen = at(f[kFixedDarkGreen]);
    t[kTextInverse][green] = at(f[kFixedBlack]);
    t[kTextInverse][at(f[kFixedBlack])] = green;
    t[kTextSlots][green] = 242;
    t[kTextSlots][darkGreen] = 243;
    t[kTextRed][green] = at(f[kFixedRed]);
    t[kTextRed][darkGreen] = at(f[kFixedDarkRed]);
    t[kTextWhite][green] = at(f[kFixedWhite]);
    t[kTextWhite][darkGreen] = at(f[kFixedGrey]);
    t[kTextSymbology][green] = 240;
    t[kTextSymbology][darkGreen] = 240;

    // Loaded before the old font is freed, so Graphics.font does not point at a released block
    // while the load runs.
    void* font = LoadScreenFont("std8");
    FontFree(g_font);
    g_font = font;
    Graphics.font = font;
    BuildFontTable(font);
    // Comes after the colour assignments above so that it wins if the background value equals
    // green or dark green.
    SetBackgroundTransparent(t[kTextSymbology], font);
    SetBackgroundTransparent(t[kTextWhite], font);
}

void ScreenPaletteReload() {
    if (ScreenLayerHooks.reloadEnginePalette) ScreenLayerHooks.reloadEnginePalette();
    ScreenUploadWorldPalette();
}

void ScreenFontReload(const char* name) {
    // A new block each time: the other font need not fit the old one.
    void* font = LoadScreenFont(name);
    FontFree(g_font);
    g_font = font;
    Graphics.font = font;
    BuildFontTable(font);
}

int32_t RestorePalette() {
    uint8_t picture[kPaletteBytes];
    // A shown tutorial picture brings its own palette, which becomes WorldPalette and goes out
    // without gamma; the early return then skips the fade, night vision and symbology steps.
    if (ScreenLayerHooks.tutorialPalette && ScreenLayerHooks.tutorialPalette(picture)) {
        PaletteSet(0, 256, picture);
        std::memcpy(WorldPalette, picture, sizeof picture);
        return 0;
    }
    // Without the fade layer the palette has no fade applied: the world palette as uploaded.
    if (ScreenLayerHooks.updatePaletteFade)
        ScreenLayerHooks.updatePaletteFade(1);
    else
        ScreenUploadWorldPalette();
    if (ScreenLayerHooks.nightVisionOn && ScreenLayerHooks.nightVisionOn() && ScreenLayerHooks.pnvsSet)
        ScreenLayerHooks.pnvsSet(3);
    if (ScreenLayerHooks.mfdBuildColourLUT) ScreenLayerHooks.mfdBuildColourLUT();
    if (ScreenLayerHooks.setSymbologyColour)
        ScreenLayerHooks.setSymbologyColour(ScreenLayerHooks.symbologyColour ? ScreenLayerHooks.symbologyColour() : 15);
    return 0;
}

int32_t GreyPalette() {
    uint8_t pal[kPaletteBytes];
    PaletteGet(0, 256, pal);
    // Each component becomes the integer mean of the three: 10, 20, 33 gives 21. WorldPalette
    // stays as it was, so RestorePalette can bring the colours back.
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t grey = static_cast<uint8_t>((pal[3 * i] + pal[3 * i + 1] + pal[3 * i + 2]) / 3);
        pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = grey;
    }
    PaletteSet(0, 256, pal);
    if (ScreenLayerHooks.pnvsClearOn) ScreenLayerHooks.pnvsClearOn();
    return 0;
}

int32_t ScreenText(int32_t x, int32_t y, const char* text) {
    // Modes other than 320x240 get doubled coordinates: (100, 50) is drawn at (200, 100).
    if (!Small()) {
        x *= 2;
        y *= 2;
    }
    return FontDrawString(Graphics.pane, x, y, Graphics.font, text, Graphics.TextColourTables[kTextScreenFont]);
}

Point* WorldToScreenView(Point* out, int32_t x, int32_t y, int32_t z, const CameraView& v) {
    const float d[3] = {static_cast<float>(static_cast<int64_t>(x) - v.position[0]),
                        static_cast<float>(static_cast<int64_t>(y) - v.position[1]),
                        static_cast<float>(static_cast<int64_t>(z) - v.position[2])};
    auto dot = [&](int row) {
        return static_cast<float>(v.matrix[row][0]) * d[0] + static_cast<float>(v.matrix[row][1]) * d[1] +
               static_cast<float>(v.matrix[row][2]) * d[2];
    };
    const float unit = 1.0f / 4096.0f;
    // Row 1 of the matrix gives depth, row 0 the way right and row 2 the way up, which is negated
    // below because screen y grows downwards. The 20.12 elements are scaled back by 1/4096.
    float depth = dot(1) * unit;
    const float nearDistance = static_cast<float>(v.nearClip);
    // Points nearer than the clip distance, or behind the camera, are projected as if they lay on
    // it. A positive nearClip thereby also keeps the divisions off zero.
    if (depth < nearDistance) depth = nearDistance;
    // The extra 8 gives 1/256 pixels, the unit of centreX and centreY. With focalShift 9, a point
    // 100 to the right at depth 400 lands 100 * 512 / 400 = 128 pixels right of the centre.
    const float scale = std::ldexp(1.0f, v.focalShift + 8);
    const float sx = dot(0) * unit * scale / depth + static_cast<float>(v.centreX);
    const float sy = -dot(2) * unit * scale / depth + static_cast<float>(v.centreY);
    // The shift rounds down, so a point just left of column 0 gives -1 and not 0.
    out->x = FloatToInt32(sx) >> 8;
    out->y = FloatToInt32(sy) >> 8;
    return out;
}

Point* WorldToScreen(Point* out, int32_t x, int32_t y, int32_t z, const void* camera) {
    // Without the hook, or when the camera cannot be read, the result is (0, 0), which a caller
    // cannot tell from a real point there.
    CameraView view{};
    if (ScreenLayerHooks.cameraView && ScreenLayerHooks.cameraView(camera, &view))
        return WorldToScreenView(out, x, y, z, view);
    *out = Point{0, 0};
    return out;
}

Point* WorldToScreenFar(Point* out, int32_t x, int32_t y, int32_t z, const void* camera) {
    return WorldToScreen(out, x, y, z, camera);
}

void StencilFree(uint8_t* stencil) {
    if (stencil) FreeNamed(stencil, "Stencil");
}

void StencilFree2(uint8_t* stencil) { StencilFree(stencil); }

void FrameHookNone() {}

void CalibrationHookNone() {}

// Takes y before x. The limits and the row length come from the current mode, so buffer must hold
// a full 320x240 or 640x480 picture; outside it the answer is 0.
uint8_t ScreenPixelRead(const uint8_t* buffer, int32_t y, int32_t x) {
    const int32_t width = Small() ? 320 : 640;
    const int32_t height = Small() ? 240 : 480;
    if (!buffer || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return buffer[static_cast<size_t>(y) * width + x];
}

void MFDRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    Pane* pane = ScreenLayerHooks.mfdPane ? ScreenLayerHooks.mfdPane() : nullptr;
    ClipRect c;  // an empty or bad pane draws nothing
    if (PaneClip(pane, &c) != 0) return;
    if (!Small()) {
        x0 *= 2;
        y0 *= 2;
        x1 *= 2;
        y1 *= 2;
    }
    const intptr_t ink = colour & 0xFF;
    PaneLine(pane, x0, y0, x1, y0, kLineColour, ink);
    PaneLine(pane, x1, y0, x1, y1, kLineColour, ink);
    PaneLine(pane, x1, y1, x0, y1, kLineColour, ink);
    PaneLine(pane, x0, y1, x0, y0, kLineColour, ink);
}

void TestPattern() {
    if (!Graphics.drawBuffer) return;
    const int32_t width = Graphics.mode.width;
    // The pattern stays on the screen when the screen is less than 256 high.
    const int32_t rows = std::min(256, Graphics.mode.height), columns = std::min(256, width);
    // Sixteen by sixteen blocks of 16 pixels, one for each palette index: y 35, x 50 falls in
    // block row 2, column 3 and gets 2 * 16 + 3 = 35.
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            Graphics.drawBuffer[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((y >> 4) * 16 + (x >> 4));
}

void ScreenModuleReset() {
    // Graphics.font is cleared only while it is this module's font; one set by other code stays.
    if (Graphics.font == g_font) Graphics.font = nullptr;
    FontFree(g_font);
    g_font = nullptr;
    std::memset(WorldPalette, 0, sizeof WorldPalette);
    ScreenLayerHooks = ScreenHooks{};
}
