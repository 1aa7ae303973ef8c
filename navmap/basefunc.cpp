/*
 * Gives the map screens and the start-up their basic drawing and lookup helpers: sprites with
 * optional shading, pane rectangles, the splash picture and the character class table. The splash
 * goes from a settings key to a file name, then to a loaded PCX whose palette is set before the
 * pixels are drawn and presented. The lower half of the class table fills itself during static
 * initialisation, while the upper half stays zero until InitHighCharClasses runs.
 */
#include "navmap/basefunc.h"

#include <cstdio>
#include <string>

#include "god/cntrl.h"
#include "god/startup.h"
#include "graphics/draw.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "navmap/shades.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"

const Pane* SpritePane = nullptr;

// Keeps the shape pointer without copying the shape, so the shape must outlive the sprite.
int32_t Sprite_Init(Sprite* sprite, const ShapeHandle* shape, int32_t kind) {
    if (!sprite) AssertFailed(1, __FILE__, __LINE__, "%s", "pSprite!=NULL");
    if (!shape) AssertFailed(1, __FILE__, __LINE__, "%s", "pShape!=NULL");
    sprite->shape = shape;
    sprite->kind = kind;
    return 1;
}

void Sprite_DrawRamp(const Sprite* sprite, int32_t x, int32_t y, int32_t ramp) {
    if (!sprite || !sprite->shape || sprite->kind == kSpriteHidden) return;
    // SpritePane, when set, redirects sprites away from the main pane.
    const Pane* pane = SpritePane ? SpritePane : Graphics.pane;
    if (ramp <= SHADE_START) {
        ShapeDraw(pane, sprite->shape->table, sprite->shape->index, x, y);
        return;
    }
    // The ramp must be selected before the remapped draw, which takes no ramp argument of its own.
    Shade_RampSelect(ramp);
    ShapeDrawRemapped(pane, sprite->shape->table, sprite->shape->index, x, y);
}

// Stores the corners as given, neither ordered nor clipped to the screen.
void NMRectSet(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!pane) return;
    pane->x0 = x0;
    pane->y0 = y0;
    pane->x1 = x1;
    pane->y1 = y1;
}

void RectOutline(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, intptr_t colour) {
    PaneLine(pane, x0, y0, x1, y0, mode, colour);
    PaneLine(pane, x1, y0, x1, y1, mode, colour);
    PaneLine(pane, x1, y1, x0, y1, mode, colour);
    PaneLine(pane, x0, y1, x0, y0, mode, colour);
}

// ---------------------------------------------------------------- splash picture

namespace {
// Both programs read [Splash] from the flight's settings file.
const char* const kSplashSettingsFile = "zq.ini";
// The splash picture's palette stays current until the start-up's palette refresh.
uint8_t g_splashPalette[768];
}  // namespace

void SplashPictureName(int32_t phase, int32_t width, int32_t missionId, char* name, size_t capacity) {
    char key[32];
    std::snprintf(key, sizeof key, "Count%d", phase);
    int32_t count = GetPrivateProfileInt("Splash", key, 1, kSplashSettingsFile);
    // A count below 1 would leave no variant to choose: one picture then.
    if (count < 1) count = 1;
    // The low byte is never negative, so the variant stays within 0..count-1 for any mission id.
    // Mission 0x0105 with a count of 3 gives 5 % 3 = 2; at width 640 and phase 1 the key is
    // PIC640N02P1.
    const int32_t variant = (missionId & 0xFF) % count;
    std::snprintf(key, sizeof key, "PIC%3dN%02dP%1d", width, variant, phase);
    // A missing key leaves the name empty, which SplashShow takes as no picture.
    GetPrivateProfileString("Splash", key, "", name, int32_t(capacity), kSplashSettingsFile);
}

void SplashShow(int32_t phase) {
    char name[63] = "";
    SplashPictureName(phase, Graphics.mode.width, gControlBlock.missionId, name, sizeof name);
    MonoPrintf(7, -1, -1, "Splash = %s", name);
    if (!name[0] || !Graphics.pane) return;

    // The pictures lie in the Wart directory.
    const std::string path = std::string(PathWart) + "\\" + name;
    void* block = nullptr;
    if (!LoadWholeFileAlloc(&block, path.c_str())) {
        // One that is there but cannot be loaded (a huge or sparse file, a
        // pipe) is named; the start goes on without it.
        if (FileTroubleOf(path.c_str()).present)
            ErrorLogFileNote("Loading picture", path.c_str(), "", "the start shows none");
        return;
    }
    const auto* picture = static_cast<const uint8_t*>(block);
    // Read straight after the load, since the size is a global that belongs to the last file
    // loaded.
    const size_t size = LastLoadedSize;
    const uint32_t dims = PCXSize(picture, size);
    // Size and palette are checked before the current palette is touched, so a file rejected here
    // leaves the screen's colours alone.
    if (dims == 0 || !PCXPalette(picture, size, g_splashPalette)) {
        MonoPrintf(7, -1, -1, "Splash picture %s is damaged", name);
        FreeNamed(block, path.c_str());
        return;
    }
    Palette_CurrentSet(g_splashPalette);
    // Entry 255 keeps its colour.
    PaletteSet(0, 255, g_splashPalette);
    // Damage found this late is only logged; what was drawn is still presented and the block is
    // freed as usual.
    if (PCXDraw(Graphics.pane, picture, size) == kBadPicture) MonoPrintf(7, -1, -1, "Splash picture %s is damaged", name);
    PresentFrame();
    FreeNamed(block, path.c_str());
}

// ---------------------------------------------------------------- character classes

uint8_t CharClasses[256];

namespace {
// Codes 0..127 as ASCII has them, from the start.
struct AsciiClasses {
    // Runs before main, but static initialisers in other source files may run sooner and would
    // still see zeros.
    AsciiClasses() {
        for (int i = 0; i < 128; ++i) {
            uint8_t k = 0;
            if (i >= 'A' && i <= 'Z') k = kCharUpper | kCharPrint;
            else if (i >= 'a' && i <= 'z') k = kCharLower | kCharPrint;
            else if (i >= '0' && i <= '9') k = kCharDigit | kCharPrint;
            else if (i == ' ') k = kCharSpace | kCharPrint;
            else if (i >= 9 && i <= 13) k = kCharSpace | kCharControl;
            else if (i < 32 || i == 127) k = kCharControl;
            else k = kCharPunct | kCharPrint;
            CharClasses[i] = k;
        }
    }
} g_asciiClasses;
}  // namespace

// Rewrites the whole upper half. Letters here get the upper class only, never lower, and a code in
// neither list, such as 158, gets 0 and so does not even count as printable.
void InitHighCharClasses() {
    for (int i = 128; i < 256; ++i) {
        uint8_t k = 0;
        if ((i >= 128 && i <= 154) || (i >= 160 && i <= 166) || i == 172 || i == 225 || i == 229)
            k = kCharUpper | kCharPrint;
        else if ((i >= 155 && i <= 157) || i == 159 || i == 167)
            k = kCharPunct | kCharPrint;
        CharClasses[i] = k;
    }
}
