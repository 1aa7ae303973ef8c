/*
 * Marks hostile air-defence units on the navigation map by taking a snapshot of the object list
 * and drawing each ring from it. Building only adds rings, so SAM_ThreatDeleteAll has to run
 * before a second SAM_ThreatBuild or the units appear twice. SAM_WorldUnits2IconUnits must then
 * run before SAM_ThreatsDraw, and again after each change of scale, because it fills the radii and
 * view positions that drawing reads. The scroll offset is subtracted while drawing, so scrolling
 * alone needs no conversion.
 */
#include "navmap/samradii.h"

#include "god/objacc.h"
#include "god/objmgr.h"
#include "graphics/draw.h"
#include "graphics/palette.h"
#include "navmap/navcore.h"
#include "objects/objects.h"
#include "platform/fixmath.h"

SAM_ThreatType SAM_ThreatTypes[kSamThreatTypes] = {
    {5, 5, 128000, 1, 0},  {5, 7, 3200000, 0, 0}, {6, 1, 2560000, 0, 0}, {5, 1, 256000, 1, 0},  {5, 10, 768000, 0, 0},
    {6, 7, 768000, 0, 0},  {6, 4, 768000, 0, 0},  {6, 6, 1152000, 0, 0}, {6, 3, 1920000, 0, 0},
};
SAM_Threat SAM_Threats[kSamThreats];

namespace {

const SAM_ThreatType* SAM_ThreatTypeFind(int32_t kind, int32_t subtype) {
    for (const SAM_ThreatType& t : SAM_ThreatTypes)
        if (t.kind == kind && t.subtype == subtype) return &t;
    return nullptr;
}

// Units beyond the table's size get no ring.
bool SAM_ThreatAdd(const SAM_ThreatType* type, int32_t x, int32_t y) {
    for (SAM_Threat& t : SAM_Threats)
        if (!t.used) {
            // The view position stays 0,0 until SAM_WorldUnits2IconUnits converts the world
            // position.
            t = SAM_Threat{1, type, x, y, 0, 0};
            return true;
        }
    return false;
}

}  // namespace

void SAM_ThreatDeleteAll() {
    for (SAM_Threat& t : SAM_Threats) t.used = 0;
}

int32_t SAM_ThreatBuild() {
    for (int32_t i = 0; i < kObjectSlots; ++i) {
        const WorldObject& o = ObjectList[i];
        if (o.kind == 0 || o.side != 2) continue;
        const SAM_ThreatType* type = SAM_ThreatTypeFind(o.kind, Object_GetTypeIndex(&o));
        // The position is copied, so a unit that moves later leaves its ring behind until the next
        // build.
        if (type && (o.group & kSamMapGroupBit)) SAM_ThreatAdd(type, o.position.x, o.position.y);
    }
    return 1;
}

void SAM_WorldUnits2IconUnits() {
    const NavMapScales& s = NavMap_Scales;
    for (SAM_ThreatType& t : SAM_ThreatTypes) t.radius = FloatToInt32(float(t.range) * s.invR * s.k);
    for (SAM_Threat& t : SAM_Threats) {
        if (!t.used) continue;
        t.viewX = NavMap_WorldToViewX(t.worldX);
        t.viewY = NavMap_WorldToViewY(t.worldY);
    }
}

void SAM_ThreatsDraw(const Pane* pane) {
    const int32_t red = NearestColour(0xFF0000), dark = NearestColour(0x9F0000);
    for (const SAM_Threat& t : SAM_Threats) {
        if (!t.used) continue;
        EllipseDraw(pane, t.viewX - navmap.scrollX, t.viewY - navmap.scrollY, t.type->radius, t.type->radius,
                    t.type->dark ? dark : red);
    }
}

// Computes one quarter and mirrors it, starting from the four tips. With rx = ry = 2 region 1
// plots (1,2) and (2,1), and region 2 ends at (2,0). Doubles are needed because a2 * b2 for a
// radius of 300 is 8.1e9, beyond 32 bits.
void EllipseDraw(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour) {
    auto plot4 = [&](int32_t x, int32_t y) {
        PanePixelWrite(pane, cx + x, cy + y, colour);
        PanePixelWrite(pane, cx - x, cy + y, colour);
        PanePixelWrite(pane, cx + x, cy - y, colour);
        PanePixelWrite(pane, cx - x, cy - y, colour);
    };
    PanePixelWrite(pane, cx, cy + ry, colour);
    PanePixelWrite(pane, cx, cy - ry, colour);
    PanePixelWrite(pane, cx + rx, cy, colour);
    PanePixelWrite(pane, cx - rx, cy, colour);
    const double a2 = double(rx) * rx, b2 = double(ry) * ry;
    int32_t x = 0, y = ry;
    // Region 1: the slope stays below 1.
    double d1 = b2 - a2 * ry + 0.25 * a2;
    double dx = 2 * b2 * x, dy = 2 * a2 * y;
    while (dx < dy) {
        ++x;
        dx += 2 * b2;
        if (d1 < 0) {
            d1 += dx + b2;
        } else {
            --y;
            dy -= 2 * a2;
            d1 += dx - dy + b2;
        }
        plot4(x, y);
    }
    // Region 2: y down to 0.
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
    while (y > 0) {
        --y;
        dy -= 2 * a2;
        if (d2 > 0) {
            d2 += a2 - dy;
        } else {
            ++x;
            dx += 2 * b2;
            d2 += dx - dy + a2;
        }
        plot4(x, y);
    }
}
