#include "render/pnvs.h"

#include <cstdio>
#include <cstring>

#include "engine/rendpub.h"
#include "god/camera.h"
#include "god/cntrl.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "graphics/driver.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "platform/ferror.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"

int32_t NightVisionOn = 0;

namespace {

constexpr int32_t kNightSkyColour = 191;
constexpr int32_t kPanelFirst = 192, kPanelKept = 224, kPanelColours = 16;
constexpr int32_t kShadeFirst = 246, kShades = 10;

struct PnvsState {
    int32_t state;
    int32_t remembered;  // -1: nothing remembered
    int32_t savedDrawSky, savedHaze, savedSkyColour;
    uint8_t palette[kPaletteBytes];
};
PnvsState g_pnvs = {0, -1, 0, 0, 0, {}};

bool CockpitView(int view) { return (view >= 1 && view <= 7) || view == 17; }

// The world palette with the panel's colours 192..207 copied to 224..239,
// blue raised by 2, where the remapped panel draws while night vision shows.
// The raise stops at the DAC's 63: beyond it the 6-bit mask would wrap a
// bright blue (the attitude indicator's sky) to almost none.
void KeepPanelColours(uint8_t* palette) {
    std::memcpy(palette, WorldPalette, kPaletteBytes);
    for (int32_t i = 0; i < kPanelColours; ++i) {
        uint8_t* to = palette + 3 * (kPanelKept + i);
        const uint8_t* from = WorldPalette + 3 * (kPanelFirst + i);
        to[0] = from[0];
        to[1] = from[1];
        to[2] = static_cast<uint8_t>(from[2] + 2 > 63 ? 63 : from[2] + 2);
    }
}

void RestoreSky() {
    RendPub_SetSkyImage(g_pnvs.savedDrawSky ? 1 : 0);
    RendPub_SetSkyHaze(g_pnvs.savedHaze ? 1 : 0);
    RendPub_SetSkyColor(g_pnvs.savedSkyColour);
}

// A black frame, then the new colours once the display has caught up.
void ShowPalette(const uint8_t* palette) {
    if (Graphics.pane && Graphics.window) {
        PaneWipe(Graphics.pane, Graphics.FixedColours[kFixedBlack]);
        PresentFrame();
    }
    DriverSync();
    PaletteSet(0, 256, palette);
}

}  // namespace

const uint8_t* NightVisionPalette() { return g_pnvs.palette; }

void PNVS_ClearOn() { g_pnvs.state = 0; }

void PNVS_Reset() {
    g_pnvs.state = 0;
    g_pnvs.remembered = -1;
}

void PNVS_Set(int32_t mode) {
    bool forced = false;
    int32_t on = mode;
    if (mode == 2) {
        on = 1;
        forced = true;
    } else if (mode == 3) {
        on = 1;
        uint8_t kept[kPaletteBytes];
        KeepPanelColours(kept);
        PaletteSet(kPanelKept, 256 - kPanelKept, kept);
        RestoreSky();
        g_pnvs.state = 0;
    }
    if (!forced && !CockpitView(View.view)) return;
    if (on == g_pnvs.state && g_pnvs.state != 0) PNVS_Set(0);
    g_pnvs.state = on;
    InvalidateCockpit();
    uint8_t palette[kPaletteBytes];
    if (on) {
        g_pnvs.savedDrawSky = Settings.DrawSky;
        RendPub_SetSkyImage(0);
        g_pnvs.savedHaze = RendPub_GetSkyHaze();
        RendPub_SetSkyHaze(0);
        g_pnvs.savedSkyColour = RendPub_GetSkyColor();
        RendPub_SetSkyColor(kNightSkyColour);
        KeepPanelColours(palette);
        std::memcpy(palette, g_pnvs.palette, 3 * kPanelKept);
        NightVisionOn = 1;
        CockpitRender.pnvsOn = 1;
        SetShapeRemap(CockpitRender.nightRemap);
    } else {
        RestoreSky();
        std::memcpy(palette, WorldPalette, kPaletteBytes);
        PaletteGamma(palette, Graphics.gamma);
        NightVisionOn = 0;
        CockpitRender.pnvsOn = 0;
        SetSymbologyColour(SymbologyColour);
    }
    ShowPalette(palette);
    InvalidateCockpit();
}

void PNVS_FollowView(int view) {
    const bool inCockpit = View.followed == &ObjectList[0] && CockpitView(View.view);
    if (inCockpit) {
        if (view >= 1 && view <= 7) return;
        g_pnvs.remembered = g_pnvs.state;
        // Off already: the saved sky settings are not valid, and the screen
        // need not go black for nothing.
        if (g_pnvs.state == 0) return;
        PNVS_Set(0);
    } else if (CockpitView(view) && g_pnvs.remembered != -1) {
        if (g_pnvs.remembered) PNVS_Set(2);
        g_pnvs.remembered = -1;
    }
}

void LoadNightVisionPalette() {
    // On a case-blind file system the desert rule's two spellings name one
    // file; the lower-case one is what the data carries.
    const char* name = "palette\\for_pnvs.pal";
    const int32_t id = gControlBlock.missionId;
    if (id < 0x3000 && (id & 0xFFF) < 100) name = "palette\\des_pnvs.pal";
    if (gControlBlock.cockpitWord == 2 || std::strncmp(MissionFileBase, "QM", 2) == 0 ||
        std::strncmp(MissionFileBase, "QI", 2) == 0)
        name = "palette\\DES_pnvs.pal";
    uint8_t bytes[kPaletteBytes];
    if (!LoadWholeFileInto(bytes, sizeof bytes, name) || LastLoadedSize != sizeof bytes)
        FatalError(50, name, "%s", name);
    for (int32_t i = 0; i < kPaletteBytes; ++i) g_pnvs.palette[i] = static_cast<uint8_t>(bytes[i] >> 2);
}

void MFD_BuildColourLUT() {
    uint8_t* b = CockpitRender.gclut[1];
    uint8_t* c = CockpitRender.gclut[2];
    if (!b || !c) return;
    uint8_t palette[kPaletteBytes];
    PaletteGet(0, 256, palette);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t average = (palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2]) / 3;
        int32_t k = 0;
        while (k < kShades - 1 && palette[3 * (kShadeFirst + k) + 1] > average) ++k;
        b[i] = c[i] = static_cast<uint8_t>(kShadeFirst + k);
    }
}
