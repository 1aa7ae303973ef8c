// Block transfers between panes: copies with fill, transparent-key and
// colour-table modes, scrolling a pane's contents and the scattered dissolve.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// PaneCopy modes: below 0 or from 768 up, copy; 0..255, fill with the mode
// as colour (the source is not read); 256..511, copy except source pixels
// equal to mode & 255; 512..767, write CopyRemapTable[source] except where
// that equals mode & 255.
constexpr int32_t kCopyPlain = -1;
constexpr int32_t kCopyKeyed = 256;
constexpr int32_t kCopyRemapKeyed = 512;

// Read by PaneCopy in modes 512..767; all zero at start.
extern uint8_t CopyRemapTable[256];
void SetCopyRemap(const uint8_t table[256]);

// Moves source pane point (sx, sy) onto destination pane point (dx, dy); the
// area is what the source clip rectangle covers of the destination's. 0; -1 or
// -2 for either pane; -3 when the areas do not meet. An overlapping copy
// within one window behaves as a move.
int32_t PaneCopy(const Pane* src, int32_t sx, int32_t sy, const Pane* dst, int32_t dx, int32_t dy, int32_t mode);

// Shifts the pane's contents by (dx, dy). Without wrap (wrap != 1) `value` is
// the colour for the uncovered strips. With wrap it is a scratch buffer of
// w x h bytes (the pane's own size); a null buffer asks for that size, which
// is returned. 0; -2 (also when w x h does not fit in 32 bits); PaneWipe's
// result when the shift covers the pane.
int32_t PaneScroll(const Pane* pane, int32_t dx, int32_t dy, int32_t wrap, intptr_t value);

// Feedback masks of maximal-length shift registers, by width in bits (2..32).
extern const uint32_t DissolveTaps[33];

// Copies count + 1 positions of src onto dst in the shift register's order
// and returns the state to pass to the next call (0 starts a new dissolve; a
// return of 1 means the cycle is complete). -1, -2 for either pane.
int32_t PaneDissolve(const Pane* src, const Pane* dst, int32_t count, int32_t state);
