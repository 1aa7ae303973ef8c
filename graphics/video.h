// Video modes, the display drivers and presentation: the screen window every
// picture is drawn into, the mode choice with its fall-backs (linear frame
// buffer, banked, planar 320x240), the page ring and PresentFrame.
#pragma once

#include <cstdint>

#include "graphics/driver.h"
#include "graphics/window.h"

struct VideoMode {
    int32_t width;
    int32_t height;
    int32_t pages;     // image pages beyond the first (VESA); 1 for planar
    int32_t memory;    // video memory in bytes
    uint8_t* linear;   // the mapped frame buffer, null without one
    int16_t kind;      // 0 VESA, 1 planar 320x240
};

constexpr int16_t kModeVesa = 0;
constexpr int16_t kModePlanar = 1;

struct GraphicsState {
    Window* window;       // the screen window; pixels = drawBuffer
    Pane* pane;           // the screen pane over the whole window
    void* font;           // the screen font
    VideoMode mode;
    uint8_t direct;       // 1 when drawBuffer is video memory
    uint8_t* drawBuffer;
    uint8_t* screen;      // the linear frame buffer when mapped, else null
    int32_t pageCount;    // 1..3
    int32_t pageIndex;    // the page the next PresentFrame shows
    int16_t gamma;        // GRAPHICS GammaCorrection, 0..15
    // Row starts in the planar page (plain bytes on this host: 320 a row) and
    // in the draw buffer (the start-up width).
    int32_t planarRows[480];
    int32_t screenRows[480];
    uint8_t TextColourTables[6][256];
    int32_t FixedColours[12];
};

extern GraphicsState Graphics;

// Module state that the break handlers, the fatal-error printer and the
// frame renderer read.
extern bool GraphicsActive;
extern bool DriversLoaded;
extern bool NoLinearRequest;
extern bool NoLinearCPU;      // set before the first mode choice on family-6 processors
extern int32_t SavedWidth;
extern uint8_t* LinearBuffer;  // the 307200-byte system-memory draw buffer

// Settings and flags of the mission layer that this module reads: the
// GRAPHICS resolution keys, and the recorder's playback with its pane shown.
extern int32_t XResVideoMode;
extern int32_t YResVideoMode;
extern bool RecorderPlaybackActive;
extern bool RecorderPaneShown;

// What the start-up and a resolution switch ask of the palette, font, camera
// and cockpit layers; each is skipped while that layer has not installed it.
struct VideoHooks {
    void (*setupPalette)();               // start-up: palette, sky colours, gamma, fixed colours
    void (*setupScreenTables)();          // start-up: remap tables and the screen font "std8"
    void (*logInitStep)(const char* step);
    void (*monoLine)(const char* text);   // the monochrome debug screen
    void (*setupCamera)(int32_t width, int32_t height);
    void (*reloadPalette)();              // world palette, gamma-corrected, to the DAC
    void (*reloadFont)(const char* name); // "std8" at 640 wide, "tinyfont" at 320
    void (*resetCockpit)();
};
extern VideoHooks VideoLayerHooks;

constexpr int32_t kLinearBufferSize = 307200;

void InitGraphicsSystem();
void LoadVideoDrivers();
int32_t ChooseVideoMode(VideoMode* mode, int32_t width, int32_t height);
uint16_t FindVESAMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool linearRequired);
uint8_t* MapLinearFrameBuffer(uint32_t physical, uint32_t size);
int32_t SetDisplayMode(const VideoMode* mode);
int32_t SetVideoMode(const VideoMode* mode);
int32_t SwitchResolution();
int32_t SwitchToBanked640();
int32_t RestoreResolution();
// The frame renderer's step at the start of a frame.
void AdvancePageRing();
void PresentFrame();
// In the linear configuration the screen window is the ring's current page:
// a box drawn there, and the pointer over it, must go to that page, not to
// the first. Returns it; null in the banked and planar configurations.
uint8_t* ShownRingPage();
// A box's set-up: the display shows the ring's current page (a frame drawn
// but not yet presented would otherwise hide the box).
void ShowDrawnRingPage();
void ScreenGrab();
[[noreturn]] void VideoFatal(const char* text);
int32_t GetVideoMode();
// The end of the run: both planar pages and page 0 cleared, the driver left,
// text mode back.
void LeaveGraphics();

// The two driver images, once loaded.
const DriverImage* McgaDriverImage();
const DriverImage* Vesa480DriverImage();

// Back to the state before InitGraphicsSystem (tests).
void ResetGraphicsSystem();
