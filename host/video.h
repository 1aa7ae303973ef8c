// The host's video: "video memory and a DAC", as a VESA card with a VGA core
// would offer them. It holds no policy: the game's video layer asks what the
// card offers, picks a mode, draws into the pages and moves the display start.
//
// Video memory is one block addressed from offset 0, like the card's; a page
// of a mode starts at a multiple of the mode's page size. The pixels persist
// between presents and are cleared only by a mode set. The unchained 320x240
// VGA mode keeps its pages as plain bytes (nothing above the host can see the
// planes).
//
// Backends: headless keeps everything in memory; the SDL2 backend also shows
// the displayed page through the DAC in a window. With KN_FRAMES=dir either
// writes every KN_FRAME_EVERY-th displayed frame (default every one) there as
// an 8-bit BMP named frameNNNNNN.bmp after the frame's number, counted from 1.
//
// Card settings from the environment (read by Reset):
//   KN_VIDEO_LINEAR=0     the card offers no linear frame buffer
//   KN_VIDEO_PAGES=n      NumberOfImagePages the VESA modes report
//   KN_VIDEO_VESA320=0    no 320x240 VESA mode (320x240 then runs planar)
//   KN_VIDEO_VBE=0xVVVV   the VBE version (0 = no VBE)
//   KN_CPU=n              the processor family the program is told
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::video {

struct Rgb6 {
    uint8_t r, g, b;   // 0..63 each
};

// Mode attributes, as the VBE mode information reports them.
constexpr uint16_t kAttrSupported = 0x01;
constexpr uint16_t kAttrGraphics = 0x10;
constexpr uint16_t kAttrLinear = 0x80;
// Mode-set flag asking for the linear frame buffer.
constexpr uint16_t kLinearBit = 0x4000;
// Physical address where the card's memory appears.
constexpr uint32_t kPhysBase = 0xE0000000u;

struct ModeInfo {
    uint16_t attributes = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t imagePages = 0;    // image pages beyond the first
    uint32_t physBase = 0;     // 0 when the mode has no linear buffer
    uint32_t bytesPerLine = 0;
};

struct Card {
    uint16_t vbeVersion = 0x0200;
    bool linear = true;
    int imagePages = -1;             // -1: as many as the memory holds
    uint32_t memoryUnits = 32;       // video memory in 64 KB units (8..256)
    bool vesa320 = true;
    int cpuFamily = 5;
};

// The card the environment describes.
Card CardFromEnvironment();
// Back to text mode with cleared memory and a card from the environment (or
// the one given); closes a window the backend had open.
void Reset();
void Configure(const Card& card);
const Card& CurrentCard();

// The processor family the program is told (family 6 makes the game avoid the
// linear frame buffer).
int ProcessorFamily();

// ---- VBE
uint16_t VbeVersion();                          // 0 = no VBE
// The mode numbers, ended by 0xFFFF; valid until the next Configure.
const uint16_t* ModeList();
bool GetModeInfo(uint16_t mode, ModeInfo* out);
uint32_t TotalMemoryUnits();
// Sets a mode of the list; with kLinearBit only when the mode has a linear
// buffer. Clears video memory. False when refused.
bool SetVbeMode(uint16_t modeAndFlags);
// The VGA's unchained 320x240 mode, pages of 76800 pixels.
void SetPlanarMode();
void SetTextMode();
// What video BIOS function 0Fh reports: 3 in text mode, 0x13 under the
// unchained mode, the mode number's low byte under a VESA mode.
int BiosMode();
bool InGraphics();
int Width();
int Height();
bool Planar();
bool LinearEnabled();         // the current mode was set with kLinearBit
// Bytes from one page to the next in the current mode.
uint32_t PageSize();
int PageCapacity();           // how many whole pages fit in memory

// The linear frame buffer through the extender's physical mapping: the
// memory block when [phys, phys + size) lies within the card, else null.
uint8_t* MapPhysical(uint32_t phys, uint32_t size);
uint8_t* Memory();
size_t MemorySize();
// Page i of the current mode, null outside memory or in text mode.
uint8_t* Page(int i);

// ---- the display
// Moves the display start to page i; each call shows one frame.
void SetDisplayPage(int page);
int DisplayPage();
uint64_t FramesShown();
// Makes what video memory holds visible now (the window backend redraws). A
// picture that differs from the last one shown (a modal box drawn straight
// into the displayed page) is also written with KN_FRAMES, whatever
// KN_FRAME_EVERY says, as frameNNNNNN_K.bmp: the K-th such picture after
// frame NNNNNN. It is not a presented frame: scripts do not count it.
void Refresh();

// ---- DAC and VGA odds
void SetDac(int index, Rgb6 colour);
Rgb6 GetDac(int index);
// One vertical retrace per call, at 70 Hz on the host clock.
void WaitRetrace();
uint64_t Retraces();
void SetBorder(uint8_t colour);
uint8_t Border();
void SetBlank(bool on);
bool Blanked();

// ---- 32-bit colour (the window, and benchmarks that present as it does)
// The 0xFFRRGGBB colour of each of the 256 DAC entries, each 6-bit channel
// widened to 8 bits; all black (0xFF000000) while blanked.
void ColourTable(const Rgb6* dac, bool blank, uint32_t table[256]);
// out[i] = table[pixels[i]] for count pixels.
void ExpandPixels(const uint8_t* pixels, size_t count, const uint32_t table[256], uint32_t* out);

// ---- the window's picture
// Where the picture lies in a window: the largest 4:3 rectangle centred in
// it, with bars of the border colour beside or above and below it.
struct PictureArea {
    int x = 0, y = 0, w = 0, h = 0;
};
PictureArea FitPicture(int windowWidth, int windowHeight);
// The mouse driver's position (pixels of the width x height mode, times 8)
// for a point of the window whose picture lies at `picture`; points in the
// bars lie outside the mode and are clamped by the driver's ranges.
void WindowToPointer(int wx, int wy, const PictureArea& picture, int modeWidth, int modeHeight, int32_t* x,
                     int32_t* y);

// Writes page `page` of the current mode through the DAC as an 8-bit BMP
// (a black palette while the screen is blanked).
bool WriteBmp(const std::string& path, int page);

// A windowed run connects to its display at the start, before anything else
// (the sound device) speaks: a display that is not there stops the run at
// once, exit code 8, with a message naming KN_HOST and the display. Nothing
// for a headless run.
void OpenDisplay();

// Called when the user closes the window; by default the run ends cleanly.
using CloseFn = void (*)();
void SetCloseHandler(CloseFn fn);
void RequestClose();

}  // namespace host::video
