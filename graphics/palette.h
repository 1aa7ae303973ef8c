// The colour side of the 2D library: palettes to and from the display
// through the display driver, fades over vertical retraces, the colours a
// pane uses, nearest-colour search and shade tables.
//
// A palette is 768 bytes: 256 entries of 6-bit red, green, blue.
#pragma once

#include <cstdint>

#include "graphics/window.h"
#include "platform/fixmath.h"
#include "platform/utils.h"

// kPaletteBytes (768: 256 entries of 6-bit r, g, b) comes from the utilities.

// The palette NearestColour searches; null = the display's current palette.
// Callers point it at their own while they build tables and put it back.
extern const uint8_t* findpal;
// Entries the distance searches may return (non-zero = allowed); an exact
// match in NearestColour ignores it.
extern uint8_t AllowedColours[256];
// Colours ShadeTableBuild fills (non-zero = selected).
extern uint8_t SelectedColours[256];

// Entries first .. first + count - 1 at their own positions in the palette;
// entries outside 0..255 are skipped.
void PaletteSet(int32_t first, int32_t count, const uint8_t* palette);
void PaletteGet(int32_t first, int32_t count, uint8_t* palette);

// Fades the colours the window's pixels use towards the target palette over
// `retraces` vertical retraces, spread evenly; other entries are untouched.
void WindowFadeColours(const Window* window, const uint8_t* target, int32_t retraces);
// The distinct pixel values in the pane's rectangle on its window, scanned
// rows top to bottom, each row right to left, appended to out when given.
// The count, or kBadWindow / kEmptyPane.
int32_t PaneColoursUsed(const Pane* pane, uint32_t* out);

// 0xRRGGBB with 8-bit components. An exact match (at 6 bits) wins, whatever
// AllowedColours says; otherwise the allowed, non-black entry at the least
// squared distance below 9999, ties to the lower index; 0 when none is.
int32_t NearestColour(uint32_t rgb);
// The same layout with 6-bit components.
int32_t NearestColour6(uint32_t rgb);
int32_t NearestColourR(uint32_t rgb);

void ColourMasksSet(const uint8_t* selected, const uint8_t* allowed);

// For each selected colour i, table[i] := the allowed entry (black included)
// nearest to i's colour scaled by the factors, weighted 2:3:1; 0 when none
// lies below 9999. Other entries keep their values.
void ShadeTableBuild(Fixed redFactor, Fixed greenFactor, Fixed blueFactor, const uint8_t* palette, uint8_t* table);
void ShadeTableBuildUniform(Fixed factor, const uint8_t* palette, uint8_t* table);

// Palette files (.pal): 256 entries of 8-bit red, green, blue. Reads one into
// 6-bit components (each shifted right by 2). 1 loaded; 0 when the file is
// missing or shorter than 768 bytes (the palette is then unchanged).
int32_t PaletteFileRead(const char* path, uint8_t* palette);

// Back to the start state: no findpal, every colour allowed and selected.
void PaletteModuleReset();
