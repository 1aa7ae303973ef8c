/*
 * Holds the route table and moves each position along a chain: world units to map pixels to view
 * pixels for drawing, and back again after an edit. Used entries form a run from index 0, and the
 * first unused one ends the route for counting, inserting, deleting and leg drawing. A mission's
 * list is read into the table and a clamped copy goes to the exchange buffer, which is what the
 * control block receives. Drawing gives each leg its own pixel value in the line layer, and the
 * leg lookup reads those pixels back.
 */
#include "navmap/waypoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "god/cntrl.h"
#include "graphics/blit.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/polygon.h"
#include "graphics/shapedraw.h"
#include "navmap/navicons.h"
#include "platform/langtext.h"
#include "platform/utils.h"

WayPoint WayPnts[NUM_WAYPOINTS];
int32_t Waypoint_PlayerLineSet;

namespace {

// The route as the control block carries it.
MissionWaypoint g_exchange[NUM_WAYPOINTS];
// Stands until WayPoint_ReadList or WayPoint_SaveToMission replaces it with the far clip margin.
int32_t g_margin = 20000;

int32_t Trunc(float v) { return FloatToInt32(v); }

// Clamps positions in the exchange copy and leaves WayPnts as it is. The X size bounds both axes.
// With a margin of 20000 and the fallback size of 0x600000 (6291456), an x of 5 goes out as 20000
// and one past the far edge as 6271456.
void ToExchange() {
    const int32_t size = navmap.lMapSizeX > 0 ? navmap.lMapSizeX : 0x600000;
    for (int32_t i = 0; i < NUM_WAYPOINTS; ++i) {
        const WayPoint& w = WayPnts[i];
        MissionWaypoint& e = g_exchange[i];
        // An unused entry travels as -1, which FromExchange narrows to 255, its end mark.
        e.kind = w.used ? w.type : -1;
        e.x = std::min(std::max(w.worldX, g_margin), size - g_margin);
        e.y = std::min(std::max(w.worldY, g_margin), size - g_margin);
        e.z = w.z;
        std::memcpy(e.name, w.name, sizeof e.name);
        e.name[sizeof e.name - 1] = 0;
        e.value = w.value;
    }
}

// The first entry of kind 255 ends the route: later entries are still copied but stay unused,
// whatever their kind. Each entry is reset first, so its map and view pixels are 0 until the two
// forward conversions run.
void FromExchange() {
    bool ended = false;
    for (int32_t i = 0; i < NUM_WAYPOINTS; ++i) {
        const MissionWaypoint& e = g_exchange[i];
        WayPoint& w = WayPnts[i];
        w = WayPoint{};
        w.type = uint8_t(e.kind);
        if (w.type == 255) ended = true;
        w.used = ended ? 0 : 1;
        w.worldX = e.x;
        w.worldY = e.y;
        w.z = e.z;
        std::memcpy(w.name, e.name, sizeof w.name);
        w.name[sizeof w.name - 1] = 0;
        w.value = e.value;
    }
}

}  // namespace

void WayPoint_ReadList(IffChunk* c, uint32_t* counter) {
    g_margin = NavMap_FarClipMargin();
    for (WayPoint& w : WayPnts) w = WayPoint{};
    int32_t i = 0;
    for (; i < NUM_WAYPOINTS; ++i) {
        const uint8_t type = iffCountByte(c, counter);
        if (type == 255) {
            DebugPrintf(0x07, -1, -1, "WPI %02d:", i);
            break;
        }
        WayPoint& w = WayPnts[i];
        w.type = type;
        w.worldX = iffCountLong(c, counter);
        w.worldY = iffCountLong(c, counter);
        w.z = iffCountLong(c, counter);
        LangTextCopy(w.name, LangTextVariant(iffCountString(c, counter), GetLanguage()));
        // The mission file carries the value as a 32-bit word.
        w.value = iffCountLong(c, counter);
        w.used = 1;
        DebugPrintf(0x07, -1, -1, "WPI %02d:%s (%d,%d)", i, w.name, w.worldX, w.worldY);
    }
    // A full list of 16 leaves nothing to mark here, and no end byte is read for it.
    for (; i < NUM_WAYPOINTS; ++i) WayPnts[i].type = 255;
    ToExchange();
}

void WayPoint_SaveToMission() {
    g_margin = NavMap_FarClipMargin();
    ToExchange();
    for (int32_t i = 0; i < NUM_WAYPOINTS; ++i) gControlBlock.waypoints.point[i] = g_exchange[i];
}

void WayPoint_LoadFromMission() {
    for (int32_t i = 0; i < NUM_WAYPOINTS; ++i) g_exchange[i] = gControlBlock.waypoints.point[i];
    FromExchange();
}

// Map pixel rows run downwards while world Y runs upwards, so world Y 0 lands at pictureMax. The
// view conversion reads the float pair. The integer pair is multiplied in 64 bits because the
// product can pass 32.
void WayPoint_WorldPosition2MapPixel(WayPoint* t, int32_t n, const NavMapScales* s) {
    for (int32_t i = 0; i < n; ++i) {
        WayPoint& w = t[i];
        if (!w.used) continue;
        w.mapPixelX = float(w.worldX) * s->invR;
        w.mapPixelY = float(s->pictureMax) - float(w.worldY) * s->invR;
        w.mapX = static_cast<int32_t>(int64_t{w.worldX} * s->inverses[0]);
        w.mapY = static_cast<int32_t>(int64_t{w.worldY} * s->inverses[0]);
    }
}

void WayPoint_MapPixel2IconPosition(WayPoint* t, int32_t n, const NavMapScales* s) {
    for (int32_t i = 0; i < n; ++i) {
        WayPoint& w = t[i];
        if (!w.used) continue;
        w.viewX = Trunc(w.mapPixelX * s->k);
        w.viewY = Trunc(w.mapPixelY * s->k);
    }
}

// A zero scale skips the entry, as there is nothing to divide by; a k16 within 0x500 of zero sets
// the integer pair to 0 without calling FixDiv.
void WayPoint_IconPosition2MapPixel(WayPoint* t, int32_t n, const NavMapScales* s) {
    const bool tiny = s->k16 <= 0x500 && s->k16 >= -0x500;
    for (int32_t i = 0; i < n; ++i) {
        WayPoint& w = t[i];
        if (!w.used || s->k == 0.0f) continue;
        w.mapPixelX = float(w.viewX) / s->k;
        w.mapPixelY = float(w.viewY) / s->k;
        w.mapX = tiny ? 0 : FixDiv(w.viewX << 16, s->k16);
        w.mapY = tiny ? 0 : FixDiv(w.viewY << 16, s->k16);
    }
}

void WayPoint_MapPixel2World(WayPoint* t, int32_t n, const NavMapScales* s) {
    for (int32_t i = 0; i < n; ++i) {
        WayPoint& w = t[i];
        if (!w.used) continue;
        w.worldX = Trunc(w.mapPixelX * s->R);
        w.worldY = Trunc((float(s->pictureMax) - w.mapPixelY) * s->R);
    }
}

int32_t WayPoint_Count() {
    int32_t n = 0;
    while (n < NUM_WAYPOINTS && WayPnts[n].used) ++n;
    return n;
}

// Refuses at 15 used waypoints, so the last slot stays free as the end of the route: 14 may grow
// to 15, no further.
int32_t WayPoint_Insert(int32_t i, int32_t x, int32_t y) {
    const int32_t n = WayPoint_Count();
    if (n >= NUM_WAYPOINTS - 1 || i < 0 || i >= n) return 0;
    // Runs from the end down so that no entry is overwritten before it is copied. With n = 4 and i
    // = 1, 3 moves to 4 and 2 to 3, which frees slot 2.
    for (int32_t k = n; k > i + 1; --k) WayPnts[k] = WayPnts[k - 1];
    WayPoint& w = WayPnts[i + 1];
    // Copying waypoint i carries over its used flag, height and value; type 0 then makes the new
    // one movable.
    w = WayPnts[i];
    w.type = 0;
    std::snprintf(w.name, sizeof w.name, "User WP");
    if (x != -1) {
        w.viewX = x;
        w.viewY = y;
        WayPoint_IconPosition2MapPixel(&w, 1, &NavMap_Scales);
        WayPoint_MapPixel2World(&w, 1, &NavMap_Scales);
    }
    return 1;
}

// The last remaining waypoint and those of type 1 cannot be removed.
int32_t WayPoint_Delete(int32_t i) {
    const int32_t n = WayPoint_Count();
    if (n <= 1 || i < 0 || i >= n || WayPnts[i].type == 1) return 0;
    for (int32_t k = i; k < n - 1; ++k) WayPnts[k] = WayPnts[k + 1];
    WayPnts[n - 1] = WayPoint{};
    WayPnts[n - 1].type = 255;
    return 1;
}

void WayPoint_DragTo(int32_t i, int32_t x, int32_t y) {
    if (i < 0 || i >= NUM_WAYPOINTS || !WayPnts[i].used) return;
    WayPoint& w = WayPnts[i];
    if (w.type == 0) {
        // std::clamp needs its lower limit not to exceed the upper one, hence the inner max. The
        // view clamp comes second, so the visible area wins where the two ranges disagree.
        x = std::clamp(x, navmap.dragLower, std::max(navmap.dragLower, navmap.dragUpper));
        y = std::clamp(y, navmap.dragLower, std::max(navmap.dragLower, navmap.dragUpper));
        x = std::clamp(x, navmap.scrollX, navmap.scrollX + kNavViewSize);
        y = std::clamp(y, navmap.scrollY, navmap.scrollY + kNavViewSize);
        w.viewX = x;
        w.viewY = y;
    }
    WayPoint_IconPosition2MapPixel(&w, 1, &NavMap_Scales);
    WayPoint_MapPixel2World(&w, 1, &NavMap_Scales);
}

namespace {

int32_t HalfUp(double v) {
    if (v < 0) return FloatToInt32(v);
    const double whole = std::floor(v);
    return FloatToInt32(whole) + (v - whole >= 0.5 ? 1 : 0);
}

}  // namespace

// Fills a four-cornered band around the segment, pushing each end out by half the width at right
// angles. From (10,20) to (50,20) with width 4 the corners round to (10,18), (50,18), (50,22) and
// (10,22). In mode 0 c is a pixel value, in mode 1 a pointer to a shading table; another mode
// draws nothing and returns 0.
int32_t ThickLineDraw(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, intptr_t c,
                      int32_t width) {
    const double w = width * 0.5;
    const double a = std::atan2(double(y1 - y0 + 1), double(x1 - x0 + 1));
    const double t = w * std::sin(a), u = w * std::cos(a);
    PolyVertex v[4] = {};
    const double corners[4][2] = {{x0 + t, y0 - u}, {x1 + t, y1 - u}, {x1 - t, y1 + u}, {x0 - t, y0 + u}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = HalfUp(corners[i][0]);
        v[i].y = HalfUp(corners[i][1]);
    }
    if (mode == 0) {
        v[0].c = static_cast<int32_t>(c);
        PolygonFill(pane, 4, v);
        return 1;
    }
    if (mode == 1) {
        PolygonFillShaded(pane, 4, v, reinterpret_cast<const uint8_t*>(c));
        return 1;
    }
    return 0;
}

void WayPoint_Draw(const Pane* pane, WayPoint* t, int32_t n, int32_t selected) {
    PaneWipe(pane, C_TRANSPARENT);
    const int32_t sx = navmap.scrollX, sy = navmap.scrollY;
    for (int32_t k = 0; k + 1 < n && t[k + 1].used; ++k)
        ThickLineDraw(pane, t[k].viewX - sx, t[k].viewY - sy, t[k + 1].viewX - sx, t[k + 1].viewY - sy, 0,
                      kWaypointLegValue + k, 4);
    // This line takes the value after the route's own: with 5 waypoints the legs are 112 to 115
    // and this is 117. WayPoint_LegAtPoint then gives 5, which WayPoint_Insert refuses.
    if (Waypoint_PlayerLineSet && t[0].used) {
        const NavMapIcon& player = NavMapIcons[0];
        ThickLineDraw(pane, t[0].viewX - sx, t[0].viewY - sy, player.viewX - sx, player.viewY - sy, 0,
                      kWaypointLegValue + WayPoint_Count(), 4);
    }
    // The legs stop a pixel short of the selected waypoint's label.
    const int32_t reach = NavMap_MarkReach(kWaypointSelectedShape);
    if (selected >= 0 && selected < n && t[selected].used) {
        int32_t x0, y0, x1, y1;
        NavMap_LabelBox(t[selected].name, t[selected].viewX - sx, t[selected].viewY - sy, reach, 1, &x0, &y0, &x1, &y1);
        const Pane box{pane->window, pane->x0 + std::max(x0, 0), pane->y0 + std::max(y0, 0),
                       std::min(pane->x0 + x1, pane->x1), std::min(pane->y0 + y1, pane->y1)};
        if (box.x0 <= box.x1 && box.y0 <= box.y1) PaneWipe(&box, C_TRANSPARENT);
    }
    const ShapeTable* shapes = navmap.iconShapes;
    auto marker = [&](int32_t i) { return t[i].type == 0 ? i : i + kWaypointFixedShapes; };
    // Drawn backwards so that lower-numbered markers end up on top; the selected one follows after
    // the loop and covers them all.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (!t[i].used || i == selected) continue;
        t[i].screenX = t[i].viewX - sx;
        t[i].screenY = t[i].viewY - sy;
        if (shapes) ShapeDraw(pane, shapes, marker(i), t[i].screenX, t[i].screenY);
    }
    if (selected >= 0 && selected < n && t[selected].used) {
        WayPoint& w = t[selected];
        w.screenX = w.viewX - sx;
        w.screenY = w.viewY - sy;
        if (shapes) {
            ShapeDraw(pane, shapes, marker(selected), w.screenX, w.screenY);
            ShapeDraw(pane, shapes, kWaypointSelectedShape, w.screenX, w.screenY);
        }
        NavMap_LabelDraw(pane, w.name, w.screenX, w.screenY, 0, reach);
    }
}

int32_t WayPoint_LegAtPoint(int32_t x, int32_t y) {
    if (x < kNavViewLeft || x >= kNavViewLeft + kNavViewSize || y < kNavViewTop || y >= kNavViewTop + kNavViewSize)
        return -1;
    const int32_t v = PanePixelRead(&navmap.NMlinewin.pane, x - kNavViewLeft, y - kNavViewTop);
    return v >= kWaypointLegValue && v < kWaypointLegValue + NUM_WAYPOINTS ? v - kWaypointLegValue : -1;
}

// Maps 112 to 127 to one colour and leaves other values alone, so the legs look alike on screen
// while the layer keeps them apart. The palette must be in place first, because the colour is
// searched for here.
void NavMap_WaypointLookAsideSet() {
    uint8_t table[256];
    const uint8_t colour = uint8_t(NearestColour(0x7F003F));
    for (int32_t i = 0; i < 256; ++i) table[i] = uint8_t(i);
    for (int32_t i = kWaypointLegValue; i < kWaypointLegValue + NUM_WAYPOINTS; ++i) table[i] = colour;
    SetCopyRemap(table);
}
