// The cockpit renderer: the instrument panel picture with its readouts, bar
// gauges, caution lights and needles, the side-window pictures of views 6
// and 7, and the cockpit shake. Everything is laid out at 320x240 and doubled
// at 640x480. The player cockpit component fills the layout part of the
// state when it loads plyrcpit.iff, then starts the renderer.
#pragma once

#include <cstdint>

#include "graphics/shape.h"
#include "graphics/window.h"
#include "legos/cockpit/plyrcpitdata.h"
#include "platform/fixmath.h"

struct PlayerCockpit;

constexpr int kCockpitNameMax = 61;

// Panel shape numbers the renderer draws.
constexpr int32_t kPanelShape = 0;
constexpr int32_t kLightShapeLow = 63;   // lights 0..8
constexpr int32_t kLightShapeHigh = 64;  // lights 9..11
constexpr int32_t kEncodedPanelShape = 67;
constexpr int32_t kLowerPanelShape = 79;
constexpr int32_t kNeedleColour = 192;
constexpr int32_t kNeedleColourNight = 208;

// A localised text table: entry i, or "" beyond its count.
struct CockpitTextTable {
    char** entries;
    int32_t count;
    const char* operator[](int32_t i) const { return entries && i >= 0 && i < count ? entries[i] : ""; }
};

struct CockpitRenderState {
    ShapeTable* vgaShapes;
    ShapeTable* svgaShapes;
    char vgaName[kCockpitNameMax];
    char svgaName[kCockpitNameMax];
    ShapeTable* shapes;  // the set of the current resolution
    char sideViewNames[4][kCockpitNameMax];  // views 6, 7 at 320x240, then at 640x480
    uint8_t* sideViewBuffer;
    uint32_t sideViewBytes;
    ShapeTable sideView;  // over the buffer once a side view is loaded
    void* fonts[kCockpitFonts];
    int32_t hiRes;
    Pane* cockpitPane;
    Pane* tapePane;
    Pane* ihadssPane;
    uint8_t* encodedPanel[2];  // 640x480, 320x240
    uint8_t nightRemap[256];
    int32_t panelInvalid;
    uint8_t lastView[3];
    Fixed shakeEnd;
    int32_t shakeAmplitude;
    int32_t shakeX, shakeY;
    int32_t mouseSecond, mouseX, mouseY;
    int32_t forcedMoves;
    CockpitXY fullViewCentre, panelViewCentre;
    int32_t flightPathLimit;
    int32_t regionCount;
    CockpitRegion regions[kCockpitRegionsMax];
    uint8_t ihadssColours[kCockpitColours][3];
    int32_t needleSteps;
    uint8_t* gclut[3];
    CockpitTextTable weaponNames, inhibitTexts, systemNames, rangeNames, zoomNames;
    int32_t pnvsOn;
    int32_t started;
};

extern CockpitRenderState CockpitRender;

void RenderCockpit();
void InvalidateCockpit();
void CockpitRedrawHook();
void StartCockpitShake(int32_t amplitude, int32_t duration);
void CockpitShake();
void InitCockpitRender();
// The pointer of the cockpit views: kept in the MFD area, shown for three
// seconds after it last moved; the first frames move it into the area.
void UpdateCockpitMouse(const PlayerCockpit* c);
// After a resolution change: the pointer confined to the MFD area again and
// put at its top-left corner (nothing in the first frames).
void SetCockpitMouseArea();
void FreeCockpitShapes();
// The shape set of the current resolution, loaded when needed (fatal 50 when
// its file is missing); null before the cockpit has loaded.
ShapeTable* CockpitCurrentShapes();
// The cockpit's 320x240 shape file, null while no cockpit exists.
const char* CockpitShapeFileName();
// Shape n of the current set on the cockpit pane, doubled at 640x480,
// remapped while night vision is on.
void DrawPanelShape(int32_t n, int32_t x, int32_t y);
// Shape n of the current set on any pane at pane coordinates, remapped while
// night vision is on.
void DrawCockpitShape(const Pane* pane, int32_t n, int32_t x, int32_t y);
// The view centre the frame uses: the panel view's while the panel is shown
// in view 1, else the full view's.
CockpitXY CockpitViewCentre();
// directory\name.ext (MakePath's static buffer), the separator added when
// the directory is not empty and does not end in one.
const char* CockpitPath(const char* directory, const char* name, const char* extension);
// Forgets everything the renderer holds (between missions and in tests).
void ResetCockpitRender();
