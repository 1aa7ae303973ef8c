// Picture readers: IFF (ILBM with 8 planes, or PBM one byte per pixel), PCX
// (8 bits, one plane, run-length encoded) and GIF, each held whole in memory.
// Rows go to the pane from its row 0 and column 0 through PaneRowWrite, so
// the pane's clip rectangle cuts what does not fit. Palettes come out as 768
// bytes of 6-bit components.
//
// Every reader takes the picture's size and checks each length, run and code
// against it: a damaged picture gives kBadPicture (rows decoded before the
// fault stay drawn), never a read outside the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/window.h"

constexpr int32_t kBadPicture = -5;
// The row buffer: no picture may be wider than this many bytes per row.
constexpr int32_t kPictureRowBytes = 768;

// The low byte of BMHD's transparent colour (also for a masked picture,
// which is not drawn); -1, -2 for the pane; kBadPicture.
int32_t ILBMDraw(const Pane* pane, const uint8_t* picture, size_t size);
// 1 with the palette filled from CMAP (each byte / 4; entries the chunk
// lacks become 0); 0 when there is no CMAP, the palette then unchanged.
int32_t ILBMPalette(const uint8_t* picture, size_t size, uint8_t* palette);
// True when every row the header gives is in the file (a masked picture,
// which is not drawn, counts as whole); false for one cut short or damaged.
bool ILBMWhole(const uint8_t* picture, size_t size);
// BMHD width << 16 | height; 0 for a damaged picture.
uint32_t ILBMSize(const uint8_t* picture, size_t size);

// 0; -1, -2 for the pane; kBadPicture.
int32_t PCXDraw(const Pane* pane, const uint8_t* picture, size_t size);
// 1 with the palette from the file's last 768 bytes, each / 4; 0 when the
// file is shorter than that.
int32_t PCXPalette(const uint8_t* picture, size_t size, uint8_t* palette);
// (xmax - xmin + 1) << 16 | ((ymax - ymin + 1) & 0xFFFF); 0 without a header.
uint32_t PCXSize(const uint8_t* picture, size_t size);

// The decoder's state, the caller's record.
struct GIFWorkspace {
    int32_t nextCode;
    int32_t codeLimit;
    int32_t rowPosition;
    int32_t row;
    int32_t blockLeft;
    uint32_t bitBuffer;
    int32_t bitCount;
    int32_t codeSize;
    int32_t rowLeft;
    int32_t width;
    int32_t height;
    uint8_t interlaced;
    uint8_t pass;
    uint8_t stack[4096];
    uint8_t first[4096];
    uint8_t last[4096];
    uint16_t prefix[4096];   // 0xFFFF a root code, 0xFFFE not yet defined
};

// The background colour index; -1, -2 for the pane; kBadPicture.
int32_t GIFDraw(const Pane* pane, const uint8_t* picture, size_t size, GIFWorkspace* workspace);
// 1 with the global table, then the first image's local table over it, each
// byte / 4; 0 for a damaged picture.
int32_t GIFPalette(const uint8_t* picture, size_t size, uint8_t* palette);
// The first image's width << 16 | height; 0 for a damaged picture.
uint32_t GIFSize(const uint8_t* picture, size_t size);
