// The helmet display (IHADSS): line symbology and text over the world view
// in the cockpit views, all in the symbology palette slot whose colour the
// pilot steps through sixteen brightnesses. Laid out at 320x240 relative to
// the view centre, doubled at 640x480.
#pragma once

#include <cstdint>

#include "legos/cockpit/plyrcpit.h"

struct PlayerMovement;

// The selected entry of the sixteen symbology colours.
extern int32_t SymbologyColour;
// The palette slot that shows the symbology colour.
extern int32_t SymbologySlot;

// Wraps the index into 0..15 and shows that colour in the symbology slot.
void SetSymbologyColour(int32_t index);
void SymbologyColourDown();
void SymbologyColourUp();

// The renderer's start: the symbology slot.
void IHADSS_Start();
void RenderIHADSS();
void SetIHADSSOffset();

// Drawing in the symbology colour on the helmet pane, 320x240 units
// relative to the view centre (doubled at 640x480).
void SymLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void SymDashedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void SymBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Live values of element i, every frame (the cockpit update).
void UpdateIHADSSLadder(PlayerCockpit* c, int i, WorldObject* object, PlayerMovement* flightModel);
void UpdateIHADSSText(PlayerCockpit* c, int i, WorldObject* object, PlayerMovement* flightModel);
void UpdateIHADSSSymbol(PlayerCockpit* c, int i, WorldObject* object, PlayerMovement* flightModel);
