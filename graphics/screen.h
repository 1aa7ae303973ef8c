// The screen's colours and small screen routines: the world palette with the
// sky colours and its gamma-corrected upload, the twelve fixed colours, the
// six text colour tables of the screen font, the screen font itself, text at
// 320x240 coordinates, world-to-screen projection and the stencil release.
//
// The fixed colours and the tables live in GraphicsState (graphics/video.h).
#pragma once

#include <cstdint>

#include "graphics/window.h"
#include "platform/gvector.h"

// The palette of the flight; gamma-corrected copies of it go to the display.
// Entries 224..239 hold the sky colours when the mission has a sky palette.
extern uint8_t WorldPalette[768];

constexpr int32_t kSkyFirstEntry = 224;
constexpr int32_t kSkyEntries = 16;

// Indices into Graphics.FixedColours.
enum FixedColourIndex : int32_t {
    kFixedGreen = 0,
    kFixedRed = 1,
    kFixedGreen2 = 2,
    kFixedSymbology = 3,   // slot 240
    kFixedDarkGreen = 4,
    kFixedBlack = 5,
    kFixedDarkRed = 6,
    kFixedSlot243 = 7,
    kFixedDarkGreen2 = 8,
    kFixedSlot242 = 9,
    kFixedWhite = 10,
    kFixedGrey = 11,
};

// Indices into Graphics.TextColourTables.
enum TextTable : int32_t {
    kTextScreenFont = 0,
    kTextInverse = 1,
    kTextSlots = 2,      // green to slot 242, dark green to slot 243
    kTextRed = 3,
    kTextWhite = 4,
    kTextSymbology = 5,  // green and dark green to slot 240
};

// Camera values the projection reads (the engine's camera accessors).
struct CameraView {
    int32_t position[3];     // world units
    int32_t matrix[3][3];    // rows, 20.12
    int32_t nearClip;
    int32_t centreX, centreY;  // 1/256 pixel
    int32_t focalShift;
};

// What this module asks of layers built elsewhere (the engine, the mission,
// night vision, the symbology, the tutorial). Each is skipped, or answers as
// noted, while it is not installed.
struct ScreenHooks {
    void (*setHardwarePalette)();            // engine palette to the DAC
    void (*setSkyFile)(const char* name);    // the sky image "sky%d.raw"
    int32_t (*skyNumber)();                  // mission sky, 0 = none (absent: 0)
    void (*skyPaletteLoaded)(int32_t sky);   // the "sky%d.pal" in the sky's entries, 0 = none
    const char* (*fontDirectory)();          // [Path] Font, with its backslash (absent: "..\data\fonts\")
    void (*setSymbologyColour)(int32_t colour);
    int32_t (*symbologyColour)();            // the current symbology colour (absent: 15)
    void (*updatePaletteFade)(int32_t mode);
    bool (*nightVisionOn)();
    void (*pnvsSet)(int32_t mode);
    void (*pnvsClearOn)();                   // night vision to be applied afresh
    void (*mfdBuildColourLUT)();
    // tutor: fills the shown tutorial picture's palette, false when none is shown
    bool (*tutorialPalette)(uint8_t* palette);
    void (*reloadEnginePalette)();           // the world palette file into the engine
    // the engine camera's values; false when the camera cannot be read
    bool (*cameraView)(const void* camera, CameraView* view);
    Pane* (*mfdPane)();               // tutor's MFD rectangle
};
extern ScreenHooks ScreenLayerHooks;

// Installs the start-up and resolution-switch steps below into VideoLayerHooks.
void ScreenInstallVideoHooks();

// Start-up: palette read back from the engine's upload, sky colours, gamma
// upload, the fixed colours and the symbology colour.
void ScreenColourSetup();
// Start-up: the text colour tables and the screen font "std8".
void ScreenTablesSetup();
// Resolution switch: the world palette file into the engine, then a
// gamma-corrected copy of WorldPalette to the display.
void ScreenPaletteReload();
// Resolution switch: the screen font by name ("std8", "tinyfont") and table 0.
void ScreenFontReload(const char* name);

// A gamma-corrected copy of WorldPalette to the display.
void ScreenUploadWorldPalette();

int32_t RestorePalette();
int32_t GreyPalette();
// Text at 320x240 coordinates with the screen font and table 0.
int32_t ScreenText(int32_t x, int32_t y, const char* text);

Point* WorldToScreen(Point* out, int32_t x, int32_t y, int32_t z, const void* camera);
Point* WorldToScreenFar(Point* out, int32_t x, int32_t y, int32_t z, const void* camera);
// The projection itself, on camera values already read.
Point* WorldToScreenView(Point* out, int32_t x, int32_t y, int32_t z, const CameraView& view);

void StencilFree(uint8_t* stencil);
void StencilFree2(uint8_t* stencil);
void FrameHookNone();
void CalibrationHookNone();

// tutor's routines without a caller.
uint8_t ScreenPixelRead(const uint8_t* buffer, int32_t y, int32_t x);
void MFDRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
void TestPattern();

// Frees the screen font and forgets the module's state (tests).
void ScreenModuleReset();
