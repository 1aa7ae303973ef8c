// The navigation map screen: the 640 x 480 screen with the theatre map, the
// route, the units, the threat rings and the briefing, its nine buttons, the
// pointer's selection and dragging, the map's own key commands, and the run
// loop that the frame loop's map step calls while the flight stands still.
#pragma once

#include <cstdint>

#include "graphics/shape.h"
#include "graphics/window.h"
#include "input/keytable.h"

constexpr int32_t NM_BNUM = 9;
constexpr const char* NM_BACKGROUND_FNAME = "cmptr";
constexpr const char* NM_BUTTONS_FNAME = "cmptrb0";

// Render style bits.
constexpr int32_t kStylePicture = 0x001;
constexpr int32_t kStyleIcons = 0x004;
constexpr int32_t kStyleWaypoints = 0x008;
constexpr int32_t kStyleBriefing = 0x040;
constexpr int32_t kStyleShowWaypoints = 0x100;
constexpr int32_t kStyleShowIcons = 0x200;

// Filter bits of the state word.
constexpr int32_t kStateEnemyHidden = 1;
constexpr int32_t kStateFriendHidden = 2;
constexpr int32_t kStateFarpsHidden = 4;
constexpr int32_t kStateWaypointsOff = 8;
constexpr int32_t kStateRingsHidden = 16;

// Selection identifier: the kind in the high 16 bits, the index in the low.
constexpr int32_t kSelectWaypoint = 1;
constexpr int32_t kSelectIcon = 2;

struct NavMapScreen;
struct NavMapButton;
using NavMapButtonFn = void (*)(NavMapButton* button, NavMapScreen* nm);

struct NavMapButton {
    int32_t mask;
    int32_t neighbours[4];   // for pointer-move events 1, 2, 8, 4
    int32_t state;
    int32_t shapes[2];       // for state 0 and 1
    int32_t shapenum;
    NavMapButtonFn callback;
    int32_t left, top, right, bottom;
    int32_t mx, my;
    ShapeHandle shape;
};

struct NavMapScreen {
    ShapeInfo BGShp;
    ShapeTable* background;
    NavMapButton* pButtons;
    ShapeTable* pSHPAddr;
    int32_t briefing;
    int32_t waypointsShown;
    int32_t lastButton;
    int32_t running;
    int32_t style;
    int32_t cursorFrame;
    int32_t state;
    uint8_t palette[768];
    int32_t selectionKind;    // 0 none, 2 icon, 4 waypoint
    int32_t selectionIndex;
    int32_t selection;        // identifier
    int32_t dragX, dragY;
    int32_t savedStates[NM_BNUM];
    int32_t lastZoomButton;
    int32_t recentre;
};

// Operations the pointer leads to in a frame.
enum NavMapOp : int32_t {
    kOpNone = 0, kOpButtonEvent, kOpButton, kOpPanel, kOpIconSelected, kOpOverItem, kOpWaypointSelected,
    kOpDrag, kOpBriefView, kOpMapView, kOpVerticalBar, kOpHorizontalBar, kOpBriefBar,
};

struct NavMapScene {
    int32_t op;
    int32_t events;
    int32_t button;
    int32_t zone;
    int32_t scroll;
    int32_t viewX, viewY;
};

// What the map tells the frame loop: 1 the player confirmed quitting.
extern int32_t NM_AltXOut;
// Set by a screen that drew over the map; the next scene update redraws.
extern int32_t NavMap_RedrawRequest;
extern int32_t Button_OverThisOne;
extern int32_t Button_LastHighlighted;

// ---------------------------------------------------------------- wnavmap.cpp
int32_t nmrun();
void NavMap_ScreenSave();
int32_t NMInit(NavMapScreen* nm, const char* background, const char* buttons);
int32_t NMBGLoad(NavMapScreen* nm, const char* name);
int32_t NMUpdateScene(NavMapScene* s, NavMapScreen* nm);
void NavMap_RenderUpdate(NavMapScreen* nm);
void NMRender(NavMapScreen* nm, int32_t state, int32_t style);
void NMExit(NavMapScreen* nm);
void NMRedrawAll(NavMapScreen* nm);
void NavStat_Trace(const char* module, int32_t number, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Pointer events: 0 none, 1 left newly pressed, 2 left held, 4 right newly
// pressed, 8 right held, 16 both.
int32_t Pointer_ButtonEvents();
int32_t NMClassifyPointer(NavMapScene* s, NavMapScreen* nm);
int32_t NMInMapArea();
int32_t NMButtonAt(NavMapScreen* nm);

// ---------------------------------------------------------------- navinput.cpp
// The command slots winput.iff gives keys, key codes and joystick buttons
// for, in the file's order.
constexpr int32_t kWinputSlots[35] = {0,  1,  2,  3,  28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45,
                                      46, 47, 48, 53, 54, 49, 50, 51, 52, 41, 42, 43, 44, 55, 56, 57, 58};
// Reads winput.iff once per process; after NMKeyMapForget the next call
// reads it again. False (noted in the log) when winput.iff cannot give the
// map its keys (missing, no plain file, cut short): the map then stays shut.
bool NMKeyMapInit();
void NMKeyMapForget();
void NMInputPush();
void NMInputPop();
void NMInputMapButtonsSet();
void NMInputMapAreaSet();
void NMInputList(InputRecord* list);
int32_t NMInputHas(const InputRecord* list, int32_t command);
int32_t NMButtonsLoad(NavMapScreen* nm, const char* name);
void _NMButtonsDraw(NavMapScreen* nm);
void NMButtonDraw(NavMapButton* button, NavMapScreen* nm);
int32_t NMButtonsHighlight(NavMapScreen* nm, int32_t index);
int32_t NMButtonKeys(NavMapScene* s, NavMapScreen* nm, const InputRecord* list);
void NMButtonEvent(NavMapScreen* nm, int32_t index, int32_t event);
int32_t NMScrollKeys(NavMapScene* s, NavMapScreen* nm, const InputRecord* list);
int32_t NMWaypointKeys(NavMapScreen* nm, const InputRecord* list);
void NMButtonsFree(NavMapScreen* nm);
// The screen pane the map draws into (the screen save of NavMap_ScreenSave).
Pane* NavMap_ScreenPane();
