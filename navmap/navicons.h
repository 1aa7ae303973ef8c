// The icon layer of the navigation map: one icon per world-object slot,
// chosen by kind, type and side (NATO symbols or small pictures), placed at
// the object's view position and drawn in three passes (ground, air, the
// player's pair on top), the selected one highlighted and labelled with its
// name and role; the icon font and the label placement the waypoint labels
// share; the optional icon log navicons.err.
#pragma once

#include <cstdint>

#include "graphics/window.h"

constexpr int32_t kNavIcons = 400;
constexpr int32_t kIconNatoBase = 35;
constexpr int32_t kIconPictureOffset = 34;
constexpr int32_t kIconEnemyOffset = 51;
constexpr int32_t kIconPlayerShape = 137;
constexpr int32_t kIconHighlightShape = 139;

struct NavMapIcon {
    uint8_t kind;
    uint8_t on;
    int32_t worldX, worldY;
    int32_t mapX, mapY;      // 16.16, world times the level-0 inverse scale
    int32_t aircraft;
    int32_t viewX, viewY;
    const char* name;
    const char* role;
    int32_t shape;           // 0: no icon
    int32_t shapeOffset;
    int32_t sideMask;        // 2 friendly, 1 enemy, 0 neutral
    float mapPixelX, mapPixelY;
};

extern NavMapIcon NavMapIcons[kNavIcons];
// zq.ini [NAVMAP] NATOIcons: NATO symbols instead of pictures.
extern int32_t NMIconsTag;
// Wrapper.ini [Init] ObjNum: the icon log and numbered names.
extern int32_t OBJECTS_Numbers;
// Set before a second NavMap_IconImageDefine that keeps the records.
extern int32_t NavMap_IconKeepRecords;

// The icon class (0..16) of a kind and type.
int32_t NavMap_IconShapeLookup(int32_t kind, int32_t type);
void NavMap_IconImageDefine();
void NavMap_ObjectPositionConversion();
void NavMap_IconPositionConversion();
void NavMap_IconsDraw(const Pane* pane, NavMapIcon* table, int32_t selected, int32_t state);
// How far shape n of the icon shapes reaches above or below its hot spot
// (0 without the shapes): the ring drawn round a selected marker.
int32_t NavMap_MarkReach(int32_t shape);
// A label's top-left corner for a marker at (x, y) of the view whose ring
// reaches `reach` rows from it; the label has `lines` lines.
void NavMap_LabelPlace(const char* text, int32_t* x, int32_t* y, int32_t reach = 0, int32_t lines = 1);
// The box of such a label of `lines` lines as wide as the text, with a
// pixel round it.
void NavMap_LabelBox(const char* text, int32_t x, int32_t y, int32_t reach, int32_t lines, int32_t* x0,
                     int32_t* y0, int32_t* x1, int32_t* y1);
// The text at NavMap_LabelPlace of (x, y), `line` font lines lower.
void NavMap_LabelDraw(const Pane* pane, const char* text, int32_t x, int32_t y, int32_t line, int32_t reach = 0,
                      int32_t lines = 1);
int32_t FontText_Initialize();
void NavMap_FontFree();
const void* NavMap_IconFont();
