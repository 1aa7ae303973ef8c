// The multi-function displays: one in the first cockpit variant, two in the
// second, each showing one page. Pages draw in the MFD's own 72 x 72 units
// with (0, 0) at the top-left of its screen; at 640x480 the helpers double
// every coordinate.
#pragma once

#include <cstdint>

#include "graphics/window.h"
#include "legos/cockpit/plyrcpitdata.h"

struct PlayerCockpit;
struct WorldObject;

enum MfdPage : uint8_t {
    kMfdSys = 0,
    kMfdTads = 1,
    kMfdWeapons = 2,
    kMfdAse = 3,
    kMfdFcr = 4,
    kMfdTsd = 5,
    kMfdEngine = 6,
};

// Centres the text on x 36.
constexpr int32_t kMfdCentre = -9999;

// Cockpit shape numbers the pages draw.
constexpr int32_t kMfdTapeShape = 1;
constexpr int32_t kMfdDotShape = 5;
constexpr int32_t kMfdOwnShipShape = 48;
constexpr int32_t kMfdWaypointShape = 49;
constexpr int32_t kMfdContactShapes = 50;  // + symbol class 0..10
constexpr int32_t kMfdThreatShape = 58;
constexpr int32_t kMfdJammerShape = 62;
constexpr int32_t kMfdPlanViewShape = 77;
constexpr int32_t kMfdMissileShape = 82;

// The MFD pane: the rectangle of the MFD being drawn, on the screen window.
Pane* MFDPane();
// Sets the pane to the MFD at (x, y) of size w x h (320x240 units) and
// clears it to black.
void SetMFDPane(int32_t x, int32_t y, int32_t w, int32_t h);
// Moves the pane's right and bottom edges in (out for negative values).
void ShrinkMFDPane(int32_t dx, int32_t dy);
// Lines, pixels, circles, shapes and texts leave the pane's top rows above
// row y (MFD units) untouched, drawn where they would be otherwise; 0 lifts
// the cut. Setting
// the pane lifts it too.
void CutMFDPaneTop(int32_t y);
// 2 at 640x480, else 1.
int32_t MFDScale();
// The rows, in MFD units, that a line of MFD text covers.
int32_t MFDTextRows();

void MFDText(int32_t x, int32_t y, const char* text, const uint8_t* table);
void MFDLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
void MFDLineRaw(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
void MFDThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
void MFDShape(int32_t n, int32_t x, int32_t y);
// Shape n at pane pixel (x, y), not doubled.
void MFDShapeRaw(int32_t n, int32_t x, int32_t y);
void MFDCircle(int32_t x, int32_t y, int32_t r, int32_t colour);
// Blacks out the box (x0, y0)-(x1, y1) in MFD units, edges included, within the pane.
void MFDClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void MFDPixel(int32_t x, int32_t y, int32_t colour);
void MFDBar(int32_t x, int32_t y0, int32_t y1, int32_t colour);
int32_t MFDTextWidth(const char* text, const void* font);
void DottedCircle(int32_t x, int32_t y, int32_t r, int32_t colour);
// The text colour tables of the pages: plain green, and green and black
// swapped for highlighted items.
const uint8_t* MFDPlainTable();
const uint8_t* MFDInverseTable();
int32_t MFDGreen();
int32_t MFDDarkGreen();

// The threat symbol of the ASE page (onAse) and the TSD, about (x, y). Its
// number stands under it, or at `numberAt` (MFD units) when given.
void DrawThreatSymbol(int32_t x, int32_t y, WorldObject* object, int32_t number, int32_t onAse,
                      const CockpitXY* numberAt = nullptr);
// Where DrawThreatSymbol puts the number of the symbol at (x, y) by itself.
CockpitXY ThreatNumberAt(int32_t x, int32_t y);

// Draws the MFD(s) of one frame and clears the gun-firing flag.
void RenderMFDs(PlayerCockpit* c);
void DrawSysPage(const PlayerCockpit* c);
void DrawEnginePage(const PlayerCockpit* c);
void DrawAsePage(PlayerCockpit* c);
void DrawWeaponsPage(const PlayerCockpit* c);

// The SYS states 0 OK, 1 marginal, 2 inoperative from the damage systems.
void UpdateSystemStates(PlayerCockpit* c, const WorldObject* player);
// The ASE page's contact list from the radar-warning receiver's entries.
void BuildASEContacts(PlayerCockpit* c, const WorldObject* player);

// The MFD pane and the sight camera (made by the cockpit renderer's
// start-up) and their release.
void InitMFDs();
void FreeMFDs();
