/*
 * Draws a raised box as five filled quads, four bevels around a face, using the palette entries
 * nearest to the given colour and its lighter and darker shades. The colours are all looked up
 * before drawing starts, while findpal is sure to point at a palette.
 */
#include "graphics/bevel.h"

#include <algorithm>

#include "graphics/palette.h"
#include "graphics/polygon.h"
#include "platform/utils.h"

namespace {

uint32_t ScaleComponents(uint32_t colour, uint32_t tenths) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Held to 255 so that a bright component cannot carry into the next.
        const uint32_t c = std::min<uint32_t>(((colour >> shift) & 0xFF) * tenths / 10, 255);
        out |= c << shift;
    }
    return out;
}

void Quad(const Pane* pane, int32_t colour, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
          int32_t dx, int32_t dy) {
    const PolyVertex q[4] = {{ax, ay, colour, 0, 0, 0}, {bx, by, colour, 0, 0, 0}, {cx, cy, colour, 0, 0, 0},
                             {dx, dy, colour, 0, 0, 0}};
    PolygonFill(pane, 4, q);
}

}  // namespace

uint32_t BevelLight(uint32_t colour) { return ScaleComponents(colour, 12); }
uint32_t BevelDark(uint32_t colour) { return ScaleComponents(colour, 8); }

void BevelBox(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t d, uint32_t colour) {
    if (!pane || !pane->window) return;
    // Without a palette in findpal, the display's own is read into a local buffer. The old pointer
    // has to be put back before returning, since the buffer ends with this call.
    const uint8_t* saved = findpal;
    uint8_t display[kPaletteBytes] = {};
    if (!findpal) {
        PaletteRead(0, 256, display);
        findpal = display;
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, pane->window->maxX);
    y1 = std::min(y1, pane->window->maxY);
    const int32_t light = NearestColour(BevelLight(colour));
    const int32_t dark = NearestColour(BevelDark(colour));
    const int32_t face = NearestColour(colour);
    findpal = saved;

    // Each bevel's inner edge is d shorter at both ends, so neighbours meet along the corner
    // diagonals. A box from 0,0 to 99,49 with d 3 leaves a face from 3,3 to 96,46.
    Quad(pane, light, x0, y0, x1, y0, x1 - d, y0 + d, x0 + d, y0 + d);
    Quad(pane, light, x0, y0, x0, y1, x0 + d, y1 - d, x0 + d, y0 + d);
    Quad(pane, dark, x1, y0, x1, y1, x1 - d, y1 - d, x1 - d, y0 + d);
    Quad(pane, dark, x1, y1, x0, y1, x0 + d, y1 - d, x1 - d, y1 - d);
    Quad(pane, face, x0 + d, y0 + d, x1 - d, y0 + d, x1 - d, y1 - d, x0 + d, y1 - d);
}
