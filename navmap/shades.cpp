/*
 * Holds the current palette and builds a brightness remap from it when the selected ramp changes.
 * Setting a palette doesn't touch that remap, so Shade_RampReset belongs between a palette change
 * and the next selection.
 */
#include "navmap/shades.h"

#include <cstring>

#include "graphics/palette.h"
#include "graphics/shape.h"
#include "platform/ferror.h"

uint8_t WorkPalette[768];
const uint8_t* CurrentPalette = nullptr;
uint8_t ShadeRampTable[256];

_PIXCType _gRampPIXC[kShadeRamps] = {
    0,         SHADE_START, 0x10000, 0x1E000, 0x1C000, 0x18000, 0x14000, 0x12000, 0x10000, 0x22000, 0x24000,
};

void Palette_CurrentSet(const uint8_t* palette) {
    CurrentPalette = palette;
    // Copying WorkPalette onto itself would be an overlapping memcpy, which is undefined.
    if (palette && palette != WorkPalette) std::memcpy(WorkPalette, palette, sizeof WorkPalette);
}

void Shade_RampReset() { _gRampPIXC[1] = SHADE_START; }

Fixed Shade_RampFactor(int32_t r) {
    if (r < 0 || r >= kShadeRamps || r < SHADE_START)
        AssertFailed(1, __FILE__, __LINE__, "%s", "rampval<(sizeof(_gRampPIXC)/sizeof(_PIXCType))");
    return _gRampPIXC[r];
}

Fixed Shade_RampSelect(int32_t r) {
    if (r < SHADE_START) AssertFailed(1, __FILE__, __LINE__, "%s", "rampval>=SHADE_START");
    if (r != _gRampPIXC[1]) {
        const Fixed f = Shade_RampFactor(r);
        // One factor for red, green and blue keeps the hue; ramp 5, 0x18000, is 1.5 times the
        // brightness.
        ShadeTableBuild(f, f, f, CurrentPalette ? CurrentPalette : WorkPalette, ShadeRampTable);
        SetShapeRemap(ShadeRampTable);
        _gRampPIXC[1] = r;
    }
    return Shade_RampFactor(_gRampPIXC[1]);
}
