#include "render/rndrihad.h"

#include "graphics/driver.h"
#include "graphics/screen.h"
#include "render/rndrcpit.h"

int32_t SymbologyColour = 0;
int32_t SymbologySlot = 240;

void SetSymbologyColour(int32_t index) {
    if (index < 0) index = 15;
    if (index > 15) index = 0;
    SymbologyColour = index;
    const uint8_t* rgb = CockpitRender.ihadssColours[index];
    DriverSetColour(SymbologySlot, rgb[0], rgb[1], rgb[2]);
    WorldPalette[3 * SymbologySlot] = rgb[0];
    WorldPalette[3 * SymbologySlot + 1] = rgb[1];
    WorldPalette[3 * SymbologySlot + 2] = rgb[2];
}

void SymbologyColourDown() { SetSymbologyColour(SymbologyColour - 1); }
void SymbologyColourUp() { SetSymbologyColour(SymbologyColour + 1); }

void IHADSS_Start() { SymbologySlot = 240; }

void RenderIHADSS() {}
void SetIHADSSOffset() {}
void UpdateIHADSSLadder(PlayerCockpit*, int, WorldObject*, PlayerMovement*) {}
void UpdateIHADSSText(PlayerCockpit*, int, WorldObject*, PlayerMovement*) {}
void UpdateIHADSSSymbol(PlayerCockpit*, int, WorldObject*, PlayerMovement*) {}
