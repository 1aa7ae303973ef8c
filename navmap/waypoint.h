// The player's route on the navigation map: up to 16 waypoints read from the
// mission, exchanged with the control block, converted between world, map
// and view pixels, edited (insert, delete, drag) and drawn into the waypoint
// layer, whose pixel values double as a hit map of the legs.
#pragma once

#include <cstdint>

#include "graphics/window.h"
#include "navmap/navcore.h"
#include "platform/iffpc.h"

constexpr int32_t NUM_WAYPOINTS = 16;
constexpr int32_t kWaypointLegValue = 112;   // leg i is drawn with 112 + i
constexpr int32_t kWaypointSelectedShape = 34;
constexpr int32_t kWaypointFixedShapes = 17;

struct WayPoint {
    int32_t used;
    int32_t mapX, mapY;       // 16.16 map pixels
    int32_t viewX, viewY;
    int32_t screenX, screenY;
    uint8_t type;             // 0 the player's (movable), 1 fixed and kept, 255 end of list
    int32_t worldX, worldY;
    int32_t z;
    char name[64];
    int32_t value;
    float mapPixelX, mapPixelY;
};

extern WayPoint WayPnts[NUM_WAYPOINTS];
// 1 draws a line from waypoint 0 to the player's helicopter.
extern int32_t Waypoint_PlayerLineSet;

// The mission's list (the IMSN chunk positioned at it) into the table and
// the exchange buffer; the byte counter follows the bytes read.
void WayPoint_ReadList(IffChunk* cursor, uint32_t* counter);
void WayPoint_SaveToMission();
void WayPoint_LoadFromMission();

void WayPoint_WorldPosition2MapPixel(WayPoint* table, int32_t n, const NavMapScales* scales);
void WayPoint_MapPixel2IconPosition(WayPoint* table, int32_t n, const NavMapScales* scales);
void WayPoint_IconPosition2MapPixel(WayPoint* table, int32_t n, const NavMapScales* scales);
void WayPoint_MapPixel2World(WayPoint* table, int32_t n, const NavMapScales* scales);

int32_t WayPoint_Count();
// After waypoint i, at view (x, y), or on waypoint i itself for x = -1.
int32_t WayPoint_Insert(int32_t i, int32_t x, int32_t y);
int32_t WayPoint_Delete(int32_t i);
// Moves waypoint i (a movable one) to view point (x, y) within the drag
// limits and the view, and converts it back to the world.
void WayPoint_DragTo(int32_t i, int32_t x, int32_t y);
void WayPoint_Draw(const Pane* pane, WayPoint* table, int32_t n, int32_t selected);
// The leg under screen point (x, y) of the map screen, or -1.
int32_t WayPoint_LegAtPoint(int32_t x, int32_t y);
void NavMap_WaypointLookAsideSet();
int32_t ThickLineDraw(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, intptr_t c,
                      int32_t width);
