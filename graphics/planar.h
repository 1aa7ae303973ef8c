// The unchained 320x240 VGA display: set-up, the present copy, rectangle
// copies both ways for the cursor's save-under, page clears and the border.
//
// The host keeps the VGA pages as plain bytes, so a page row here is 320
// bytes (GraphicsState planarRows) where the card has four planes of 80; the
// blits keep their records and coordinates, and the picture a present leaves
// on the screen is the draw buffer, as on the card.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlanarSurface {
    uint8_t* base;
    const int32_t* rows;   // row offsets from base
    int32_t width;
    int32_t height;
    int32_t stride;
};

struct PlanarBlit {
    PlanarSurface* source;        // the linear surface
    PlanarSurface* destination;   // the planar page
    int32_t sx, sy, dx, dy;
    int32_t width, height;
};

// VGA addresses of the two pages.
constexpr uint32_t kPlanarPage0 = 0xA0000;
constexpr uint32_t kPlanarPage1 = 0xA4B00;

extern uint32_t PlanarPage;           // the page drawn to and shown
extern bool PlanarInitialised;        // cleared by a VESA mode set
extern PlanarSurface PlanarSource;
extern PlanarSurface PlanarDestination;
extern PlanarBlit PlanarLiveBlit;

// The host memory of the page at a VGA address (0xA0000, 0xA4B00), or null.
uint8_t* PlanarPageMemory(uint32_t address);

void ModeXSetup();
void ModeXSetRegisters();
void ModeXClear(uint8_t colour);
void ModeXClearPage(uint32_t pageAddress, uint8_t colour);
void PresentPlanar();
void ModeXBlitAligned(const PlanarBlit* b);
void ModeXBlit(const PlanarBlit* b);
void ModeXReadBack(const PlanarBlit* b);
void SetBorderColour(uint8_t colour);

// Register-level routines that the program keeps but does not call.
void ModeXFlip();
void ModeXFlipSync(uint32_t offset);
void ModeXPutPixel(int32_t x, int32_t y, uint8_t colour);
void ModeXBlitKeyed(const PlanarBlit* b, uint8_t key);
void ModeXColumns(const PlanarBlit* b);
void ModeXColumnsKeyed(const PlanarBlit* b);
// runBytes bounds the list: records past it are not read.
void ModeXRunColumns(const PlanarBlit* b, const uint8_t* runs, size_t runBytes);
void ModeXSetMode13Registers();
void SetColourTable(const uint8_t* table);
void GetColourTable(uint8_t* table);
void PatchColourTable(int32_t offset, int32_t count, const uint8_t* bytes);
// The DAC ports: blocks of n entries from index first, 8-bit components
// (stored shifted right by 2) or 6-bit ones.
void PaletteWriteBlock8(int32_t first, int32_t n, const uint8_t* rgb);
void PaletteWriteBlock6(int32_t first, int32_t n, const uint8_t* rgb);
void PaletteReadBlock(int32_t first, int32_t n, uint8_t* rgb);
void PaletteWriteEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b);
void PaletteReadEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b);
void WaitVerticalRetrace();
