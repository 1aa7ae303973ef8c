// Rectangle fills: wiping a pane, the checker pattern and storing a row of
// pixels (the picture readers' sink). All clip to the pane's clip rectangle.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// Every pixel of the clip rectangle becomes colour's low byte. 0; -1, -2.
int32_t PaneWipe(const Pane* pane, int32_t colour);
// Every other pixel of the pane rectangle (x0, y0)-(x1, y1), the phase taken
// from the clipped rectangle's bottom row and left column. 0; -1, -2; -4 when
// the clipped rectangle is empty.
int32_t PaneCheckerFill(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
// n bytes to pane row `row` from the pane's left corner, cut at the clip
// rectangle. 0; -1, -2.
int32_t PaneRowWrite(const Pane* pane, int32_t row, const uint8_t* bytes, int32_t n);
