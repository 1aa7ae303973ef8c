// Raised bevelled boxes: a face framed by a lighter bevel on the top and
// left and a darker one on the right and bottom.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// The box's corners are inclusive, d is the bevel width and colour is
// 0xRRGGBB with 8-bit components, matched to the palette by nearest colour.
void BevelBox(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t d, uint32_t colour);

// The bevels' colours before the nearest-colour search: each 8-bit
// component times 1.2 (held to 255) and times 0.8, truncated.
uint32_t BevelLight(uint32_t colour);
uint32_t BevelDark(uint32_t colour);
