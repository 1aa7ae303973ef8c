/*
 * Turns world positions into map positions around the player and draws them on the TSD and FCR
 * pages. UpdateTSD refreshes c->tsd from the waypoints, the radar list, the front line and the
 * fire zones, passing each point through WorldToTSD; the two page functions then read that record,
 * so an update has to come before drawing. The FCR page has no positions of its own: it shifts or
 * halves the contacts' TSD positions. The filter setting decides both what is refreshed and what
 * is drawn, and the radar mode decides which contacts show.
 */
#include "render/rndrtsd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "god/camera.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "graphics/shape.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/fixmath.h"
#include "render/rndrcpit.h"
#include "render/rndrmfd.h"
#include "render/rndrtads.h"

namespace {

constexpr double kDegreesPerRadian = 57.2957795;
// Indexed by tsdRange. Index 0 reaches 2500 * 128 = 320000 world units.
constexpr int32_t kRangeLimits[5] = {2500, 5000, 10000, 25000, 50000};  // x 128 world units
constexpr int32_t kFireZoneInUse = 0, kFireZoneFree = 2;
constexpr int32_t kRadarSystem = 7;
constexpr int32_t kFilterNav = 0, kFilterAll = 1, kFilterTgt = 2;
// 44 degrees: the forward sweep's limit outside plan view.
constexpr uint32_t kSweepLimit = 0x1F49F480, kSweepHalfTurn = 0x7FFFFF80;

// Set only while UpdateTSD runs, so that WorldToTSD scales for the cockpit being updated; at other
// times it is null and the player's own cockpit is used.
const PlayerCockpit* g_scaleCockpit = nullptr;

PlayerDetection* Sensors() {
    const PlayerSlot* s = ObjectList[0].kind == KIND_PLAYER ? PlayerSlotOf(&ObjectList[0]) : nullptr;
    return s ? s->detection : nullptr;
}

PlayerCockpit* Cockpit() { return PlayerCockpitOf(&ObjectList[0]); }

// Returns at least 1, since WorldToTSD divides by it. A range outside 0..4 falls back to the first
// entry.
int32_t Scale(const PlayerCockpit* c) {
    if (!c) return 1;
    const int32_t r = c->tsdRange >= 0 && c->tsdRange < 5 ? c->tsdRange : 0;
    return c->tsdRanges[r] > 0 ? c->tsdRanges[r] : 1;
}

double Radians(Angle a) { return AngleToFixDegrees(a) / 65536.0 / kDegreesPerRadian; }

int32_t Nearest(double v) { return static_cast<int32_t>(std::lround(v)); }

// Callers pair kFilterAll with NAV or TGT, so the ALL setting passes both kinds of test.
bool Filter(const PlayerCockpit* c, int32_t a, int32_t b) { return c->tsdFilter == a || c->tsdFilter == b; }

// The visibility test shared by the TSD contacts and the FCR page: in the
// air scan only air contacts ahead, otherwise all but air contacts outside
// the forward cone.
bool Visible(const TsdContact& k) {
    const PlayerDetection* d = Sensors();
    // The codes come from UpdateTSDContacts: 0 is a ground contact, 1 an air contact outside the
    // forward cone, 2 an air contact inside it.
    return d && d->radarMode == 1 ? k.visibility == 2 : k.visibility != 1;
}

// Formats with a single number ignore b. Text beyond 23 characters is cut.
void Label(int32_t x, int32_t y, const char* format, int32_t a, int32_t b = 0) {
    char text[24];
    std::snprintf(text, sizeof text, format, a, b);
    MFDText(x, y, text, MFDPlainTable());
}

// The fifth point repeats the first, which closes the outline with four lines.
void Box(const int32_t (&p)[5][2], int32_t colour) {
    for (int i = 1; i < 5; ++i) MFDLine(p[i - 1][0], p[i - 1][1], p[i][0], p[i][1], colour);
}

void DrawRoute(const PlayerCockpit* c) {
    const TsdModel& t = c->tsd;
    // lastWaypoint is an index, not a count: it is -1 with no waypoints, and then neither loop
    // runs.
    const int32_t last = t.lastWaypoint < kTsdWaypoints ? t.lastWaypoint : kTsdWaypoints - 1;
    for (int32_t i = 1; i <= last; ++i)
        MFDLine(t.waypoints[i - 1].x, t.waypoints[i - 1].y, t.waypoints[i].x, t.waypoints[i].y, MFDDarkGreen());
    // The current waypoint shows during the upper half of each 65536 counts of GameTime; its route
    // lines do not blink.
    const bool blinkOn = (GameTime & 0xFFFF) >= 0x8000;
    for (int32_t i = 0; i <= last; ++i) {
        if (i == c->currentWaypoint && !blinkOn) continue;
        const TsdWaypoint& w = t.waypoints[i];
        MFDShape(kMfdWaypointShape, w.x, w.y);
        Label(w.x + 4, w.y - 1, "%1d", i + 1);
    }
}

// A box in MFD units, its edges included.
struct Rect {
    int32_t x0, y0, x1, y1;
    // Sharing one edge unit counts as meeting, as both edges belong to the box: 0..4 meets 4..6
    // but not 5..6.
    bool Meets(const Rect& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    Rect Grown(int32_t d) const { return Rect{x0 - d, y0 - d, x1 + d, y1 + d}; }
    Rect Joined(const Rect& o) const {
        return Rect{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

// Rounds down for negative a too, with b above 0: -3 / 2 gives -2, where plain division gives -1.
// Shapes reaching past the left or top edge need this.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The box that cockpit shape n covers drawn about (x, y), in MFD units.
Rect ShapeRect(int32_t n, int32_t x, int32_t y) {
    // Size and origin each pack a horizontal value in the high 16 bits and a vertical one in the
    // low 16; the origin's halves are signed. The box is worked out in pixels, then widened to
    // whole units. At scale 2 with x 10, offset -3 and width 7, pixels 17..23 give units 8..11.
    const uint32_t size = ShapeSize(CockpitRender.shapes, n);
    // A shape without a size still takes up the one unit at its point.
    if (size == 0) return Rect{x, y, x, y};
    const uint32_t origin = ShapeOrigin(CockpitRender.shapes, n);
    const int32_t s = MFDScale();
    const int32_t px = s * x + static_cast<int16_t>(origin >> 16), py = s * y + static_cast<int16_t>(origin & 0xFFFF);
    const int32_t w = static_cast<int32_t>(size >> 16), h = static_cast<int32_t>(size & 0xFFFF);
    return Rect{FloorDiv(px, s), FloorDiv(py, s), FloorDiv(px + w - 1, s), FloorDiv(py + h - 1, s)};
}

// The data boxes stand on the MFD's last row (71), their texts from two rows
// under the top. Their top is row 60 where the waypoint box's two lines fit
// below it with a blank row between them and above the bottom; a taller
// font raises both boxes' tops to make that room.
int32_t DataBoxTop() {
    // With 5-row text the top is 70 - 13 = 57: the lines cover rows 59..63 and 65..69, and row 70
    // stays blank above the border. With 3-row text 61 is cut to 60.
    const int32_t rows = MFDTextRows();
    return std::min<int32_t>(60, 71 - 1 - (2 * rows + 3));
}

// The waypoint and target data boxes, as far as the filter shows them.
std::vector<Rect> DataBoxes(const PlayerCockpit* c) {
    // These must match the boxes that WaypointBox and TargetBox draw, or threat numbers would be
    // placed under them.
    std::vector<Rect> out;
    if (Filter(c, kFilterNav, kFilterAll)) out.push_back(Rect{0, DataBoxTop(), 31, 71});
    if (Filter(c, kFilterAll, kFilterTgt)) out.push_back(Rect{41, DataBoxTop(), 71, 71});
    return out;
}

// Where a threat's number goes: under its symbol, a unit clear of it, where
// that is a unit clear of every other contact's symbol, of the numbers
// placed before it and of the data boxes, and below the map's top row `top`
// (the titles stand above it); else beside it, right or left, or over it;
// where nothing is clear, under it. `symbols` holds every shown contact's
// box, `own` its own.
CockpitXY PlaceThreatNumber(int32_t x, int32_t y, int32_t number, const Rect& own, const std::vector<Rect>& symbols,
                            const std::vector<Rect>& boxes, int32_t top, std::vector<Rect>* numbers) {
    char text[24];
    std::snprintf(text, sizeof text, "%2d", number);
    const void* font = CockpitRender.fonts[CockpitRender.hiRes ? 3 : 0];
    const int32_t s = MFDScale();
    // The width comes in pixels and is rounded up to whole units, so 9 pixels at scale 2 take 5.
    const int32_t w = (MFDTextWidth(text, font) + s - 1) / s, h = MFDTextRows();
    const CockpitXY usual = ThreatNumberAt(x, y);
    // Starting two rows past the symbol's last row leaves one row blank between them.
    const CockpitXY under{usual.x, std::max(usual.y, own.y1 + 2)};
    const CockpitXY tries[] = {under, {own.x1 + 2, y - h / 2}, {own.x0 - 1 - w, y - h / 2}, {usual.x, own.y0 - h}};
    for (const CockpitXY& at : tries) {
        const Rect box{at.x, at.y, at.x + w - 1, at.y + h - 1};
        // A place that leaves the map or reaches into the title rows is passed over, even if
        // nothing stands there.
        if (box.x0 < 0 || box.y0 < top || box.x1 > kTsdWidth + 2 * kTsdBorder || box.y1 > kTsdHeight + kTsdBorder)
            continue;
        // Growing the box by one unit turns the overlap test into a test for a blank unit all
        // round.
        const Rect near = box.Grown(1);
        bool clear = true;
        // The symbol's own box is recognised by its address, so `own` must refer to the element
        // inside `symbols`; a copy would make it collide with itself.
        for (const Rect& r : symbols) clear = clear && (&r == &own || !near.Meets(r));
        for (const Rect& r : boxes) clear = clear && !near.Meets(r);
        for (const Rect& r : *numbers) clear = clear && !near.Meets(r);
        if (clear) {
            // Recorded so that numbers placed later keep away from it.
            numbers->push_back(box);
            return at;
        }
    }
    return under;
}

// The contacts, below the map's top row `top`.
void DrawContacts(PlayerCockpit* c, int32_t top) {
    const TsdModel& t = c->tsd;
    // From range index 3 up, contacts shrink to dots. Below that the class picks the shape: class
    // 8 is 50 + 8 = 58.
    const int32_t shapeBase = c->tsdRange >= 3 ? -1 : kMfdContactShapes;
    auto shapeOf = [&](const TsdContact& k) { return shapeBase < 0 ? kMfdDotShape : shapeBase + k.symbolClass; };
    const PlayerDetection* d = Sensors();
    const TsdContact* selected = nullptr;
    const int32_t n = t.contactCount < kTsdContacts ? t.contactCount : kTsdContacts;
    auto shown = [&](const TsdContact& k) { return k.symbolClass != kSymbolClassHidden && Visible(k); };
    // With sensorMode 1 the mark follows the detection's current target; otherwise it follows the
    // flag that UpdateTSDContacts stored.
    auto chosen = [&](const TsdContact& k) {
        return d && d->sensorMode == 1 ? k.object == d->currentTarget : k.isTarget != 0;
    };
    // Every shown symbol's box first, for the threats' numbers to keep clear of.
    std::vector<Rect> symbols;
    // Maps a contact's index to its box in `symbols`, since hidden contacts have no box and the
    // two counts drift apart. -1 means none.
    std::vector<int32_t> boxOf(static_cast<size_t>(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        const TsdContact& k = t.contacts[i];
        if (!shown(k)) continue;
        Rect r = ShapeRect(shapeOf(k), k.x, k.y);
        // The box takes in whatever is drawn over the symbol as well, so a number also clears the
        // threat shape and the selection mark.
        if (k.symbolClass == 8) r = r.Joined(ShapeRect(kMfdThreatShape, k.x, k.y));
        if (chosen(k)) r = r.Joined(ShapeRect(c->fcr[3], k.x, k.y));
        boxOf[static_cast<size_t>(i)] = static_cast<int32_t>(symbols.size());
        symbols.push_back(r);
    }
    std::vector<Rect> numbers;
    const std::vector<Rect> boxes = DataBoxes(c);
    for (int32_t i = 0; i < n; ++i) {
        const TsdContact& k = t.contacts[i];
        if (!shown(k)) continue;
        MFDShape(shapeOf(k), k.x, k.y);
        if (k.symbolClass == 8) {
            const int32_t number = RWRSymbolNumber(k.object);
            // A reference into the vector, valid because `symbols` no longer grows in this loop.
            const Rect& own = symbols[static_cast<size_t>(boxOf[static_cast<size_t>(i)])];
            const CockpitXY at = PlaceThreatNumber(k.x, k.y, number, own, symbols, boxes, top, &numbers);
            DrawThreatSymbol(k.x, k.y, k.object, number, 0, &at);
        }
        if (chosen(k)) selected = &k;
    }
    // Drawn a second time after the rest, so that neighbouring contacts do not cover the selected
    // one.
    if (selected) {
        MFDShape(shapeOf(*selected), selected->x, selected->y);
        MFDShape(c->fcr[3], selected->x, selected->y);
    }
}

void DrawFireZones(const PlayerCockpit* c) {
    for (int32_t z = 0; z < 10; ++z) {
        const int32_t state = c->fireZoneStates[z];
        if (state == kFireZoneFree) continue;
        // A state other than in use or free stops the program here.
        if (state != kFireZoneInUse) FatalError(601, SourcePlace(__FILE__), "No fire zone %d", z);
        const FireZoneOutline& o = c->tsd.zones[z];
        const int32_t colour = z == c->pfzSelection ? MFDGreen() : MFDDarkGreen();
        for (int i = 0; i < 4; ++i) {
            // The wrap by % 4 joins the last corner to the first.
            const CockpitXY a = o.tsd[i], b = o.tsd[(i + 1) % 4];
            MFDLine(a.x, a.y, b.x, b.y, colour);
        }
        Label(o.label.x + 2, o.label.y + 2, "PF%d", z);
    }
}

void WaypointBox(const PlayerCockpit* c) {
    const int32_t top = DataBoxTop(), second = top + 3 + MFDTextRows();
    const int32_t box[5][2] = {{0, top}, {31, top}, {31, 71}, {0, 71}, {0, top}};
    // The box stands over the map: nothing of it shows inside.
    MFDClear(0, top, 31, 71);
    Box(box, MFDDarkGreen());
    Label(2, top + 2, "W%02d", c->symbolTexts[9].value);
    // The value is in tenths: 123 prints as 12.3.
    const int32_t tenths = c->symbolTexts[10].value;
    Label(16, top + 2, "%02d.%1d", tenths / 10, tenths % 10);
    const int32_t seconds = c->symbolTexts[11].value < 0 ? 0 : c->symbolTexts[11].value;
    // Two digits of minutes hold at most 99, so 6000 seconds or more show as 99:59. 754 seconds
    // show as 12:34, and negative times were raised to 0 above.
    if (seconds / 60 > 99)
        Label(12, second, "%02d:%02d", 99, 59);
    else
        Label(12, second, "%02d:%02d", seconds / 60, seconds % 60);
}

void TargetBox(const PlayerCockpit* c) {
    const int32_t top = DataBoxTop();
    const int32_t box[5][2] = {{71, top}, {41, top}, {41, 71}, {71, 71}, {71, top}};
    // Cleared first for the same reason as the waypoint box: the map was drawn underneath.
    MFDClear(41, top, 71, 71);
    Box(box, MFDDarkGreen());
    const int32_t tenths = c->symbolTexts[5].value;
    Label(50, top + 2, "%02d.%01d", tenths / 10, tenths % 10);
}

void Sweep(int32_t x, int32_t y, int32_t length, bool planView) {
    const PlayerDetection* d = Sensors();
    uint32_t a = d ? d->sweepAngle : 0;
    // Angles from the limit to the half turn are held at the limit, so 60 degrees is drawn at 44.
    // Angles past the half turn, on the left, are drawn as they come.
    if (!planView && a > kSweepLimit && a < kSweepHalfTurn) a = kSweepLimit;
    const Angle16 a16 = static_cast<Angle16>(a >> 16);
    const Fixed len = length << 16;
    // Angle 0 points up and 90 degrees points right; the cosine is negated because rows count
    // downwards.
    const int32_t ex = x + FixRound(FixMul(len, FixSin(a16))), ey = y + FixRound(-FixMul(len, FixCos(a16)));
    MFDLine(x, y, ex, ey, MFDGreen());
}

}  // namespace

// Both pointers are read and written. A distance of -1 asks for it to be computed; otherwise the
// caller's value in world units is used, and it comes back in steps of 128 units. The bearing is
// computed only when computeBearing is set, otherwise it must be filled in. The map turns with the
// player: bearing 0 lies straight up from the own ship.
Point WorldToTSD(FixVector p, int32_t* distance, Angle* bearing, int32_t computeBearing) {
    const WorldObject& player = ObjectList[0];
    if (computeBearing) *bearing = AngleBearingTo(player.orientation, player.position, p);
    *bearing += 0x3FFFFFC0u;
    if (*distance == -1) *distance = Distance2D(player.position.x, player.position.y, p.x, p.y);
    *distance = (*distance + 64) / 128;
    // The quarter turn added above makes the sine the part ahead and the cosine the part to the
    // left, which is why both are subtracted from the own ship's place.
    const double a = Radians(*bearing);
    const int32_t t = Nearest(std::cos(a) * *distance), u = Nearest(std::sin(a) * *distance);
    const int32_t s = Scale(g_scaleCockpit ? g_scaleCockpit : Cockpit());
    *bearing -= 0x400000C0u;
    // Adding half the scale rounds the division. A point 128000 world units ahead is 1000 steps;
    // at scale 50 it lands (1000 + 25) / 50 = 20 rows above the own ship.
    return Point{kTsdOwnX - (t + s / 2) / s, kTsdOwnY - (u + s / 2) / s};
}

// The way back from WorldToTSD: scales the offset up, then turns it by the player's heading. At
// scale 50 and heading 0, 10 rows above the own ship is 10 * 50 * 128 = 64000 units along +y.
// Height is not recovered and comes back as 0.
FixVector TSDToWorld(int32_t x, int32_t y) {
    const WorldObject& player = ObjectList[0];
    const int32_t s = Scale(Cockpit());
    const double X = static_cast<double>(x - kTsdOwnX) * s * 128, Y = static_cast<double>(kTsdOwnY - y) * s * 128;
    const double h = Radians(player.orientation.heading);
    const int32_t wx = static_cast<int32_t>(std::cos(h) * X + std::sin(h) * Y);
    const int32_t wy = static_cast<int32_t>(std::cos(h) * Y - std::sin(h) * X);
    return FixVector{player.position.x + wx, player.position.y + wy, 0};
}

// The class is added to kMfdContactShapes to pick the symbol, and class 8 also gets a threat
// number. Types beyond the end of their table are hidden, as are kinds without a case; a table
// needs a new entry, and its bound a new limit, when types are added.
int32_t ContactSymbolClass(const WorldObject* o) {
    if (!o) return kSymbolClassHidden;
    static const uint8_t kStationary[41] = {8, 8, 8, 8, 8, 8, 2, 8, 2, 8, 8, 3, 2, 7, 3, 2, 7, 7, 0, 1, 1,
                                            1, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 7, 2, 1, 0, 0, 0, 8, 5, 5};
    static const uint8_t kMobile[33] = {8, 8, 8, 8, 8, 8, 8, 8, 3, 2, 2, 4, 4, 3, 3, 2, 2,
                                        4, 4, 4, 4, 5, 5, 5, 11, 11, 11, 11, 4, 4, 7, 1, 1};
    const int32_t subtype = Object_GetTypeIndex(o);
    switch (o->kind) {
    case KIND_WINGMAN: return 9;
    case KIND_HELI: return helimcon_InForwardFlight(o) ? 10 : 9;
    case KIND_JET: return 10;
    case KIND_IGOB: return 0;
    case KIND_SGOB: return subtype <= 40 ? kStationary[subtype] : kSymbolClassHidden;
    case KIND_MGOB: return subtype <= 32 ? kMobile[subtype] : kSymbolClassHidden;
    default: return kSymbolClassHidden;
    }
}

// The number drawn with a class 8 contact. -1 means the object has none; for KIND_MGOB the type
// indexes the table, so type 2 gives 16.
int32_t RWRSymbolNumber(const WorldObject* o) {
    if (!o) return -1;
    const int32_t t = Object_GetTypeIndex(o);
    if (o->kind == KIND_SGOB) {
        if (t <= 3 || t == 38) return 1;
        if (t == 4 || t == 5) return 6;
        if (t == 7) return 11;
        if (t == 9) return 26;
        if (t == 10) return 23;
        return -1;
    }
    if (o->kind == KIND_MGOB) {
        static const int32_t kMobile[8] = {1, 8, 16, 9, 13, 15, 26, 23};
        return t < 8 ? kMobile[t] : -1;
    }
    return -1;
}

void UpdateTSDWaypoints(PlayerCockpit* c) {
    const PlayerSlot* slot = ObjectList[0].kind == KIND_PLAYER ? PlayerSlotOf(&ObjectList[0]) : nullptr;
    PlayerMovement* m = slot ? slot->movement : nullptr;
    TsdModel& t = c->tsd;
    c->currentWaypoint = PlayerNav.current;
    int32_t n = 0;
    if (m)
        for (const FixVector& p : m->waypoints) {
            // An x of -1 marks an unused entry. Skipping it packs the rest, so the map's indices
            // can differ from those in the movement's list.
            if (p.x == -1) continue;
            TsdWaypoint& w = t.waypoints[n++];
            w.distance = -1;
            const Point at = WorldToTSD(p, &w.distance, &w.bearing, 1);
            w.x = at.x;
            w.y = at.y;
        }
    t.lastWaypoint = n - 1;
    // A current waypoint past the end of the list goes back to the first, in the cockpit, in
    // PlayerNav and in the movement's destination alike, so that the three agree.
    if (t.lastWaypoint < c->currentWaypoint) {
        c->currentWaypoint = PlayerNav.current = 0;
        if (m) m->destination = m->waypoints[0];
    }
}

void UpdateTSDContacts(PlayerCockpit* c) {
    TsdModel& t = c->tsd;
    const int32_t range = c->tsdRange >= 0 && c->tsdRange < 5 ? c->tsdRange : 0;
    // Held in 64 bits for the comparison with the entry's distance; range index 2 gives 1280000.
    const int64_t limit = static_cast<int64_t>(kRangeLimits[range]) * 128;
    const WorldObject* target = Object_GetTarget(&ObjectList[0], 1, -1);
    int32_t n = 0;
    for (int i = 0; i < kKSNEntries && n < kTsdContacts; ++i) {
        const RadarTarget& e = apTargetsKestrin[i];
        if (!e.object || e.object->kind == KIND_FREE || e.dist > limit) continue;
        // The record counts only once n moves on, so a skipped contact is overwritten by the next.
        TsdContact& k = t.contacts[n];
        k.isTarget = e.object == target;
        // Copies, because WorldToTSD writes through both pointers and the radar entry must keep
        // its values. The entry's own distance and bearing are used, not computed again.
        int32_t distance = e.dist;
        Angle bearing = e.bearing;
        const Point at = WorldToTSD(e.position, &distance, &bearing, 0);
        k.x = at.x;
        k.y = at.y;
        k.side = e.object->side;
        k.symbolClass = static_cast<uint8_t>(ContactSymbolClass(e.object));
        // Starts at 1, since the FCR page takes 0 as an empty record.
        k.number = i + 1;
        k.object = e.object;
        const int32_t degrees = AngleToDegrees(e.bearing);
        // A cone of 45 degrees to either side, its edges left out: 316 and 44 are ahead, 315 and
        // 45 are not.
        const bool ahead = degrees > 315 || degrees < 45;
        const uint8_t kind = e.object->kind;
        // Air contacts are kept in any direction and only marked, as the air scan's plan view
        // shows them all round.
        if (kind == KIND_WINGMAN || kind == KIND_HELI || kind == KIND_JET) {
            k.visibility = ahead ? 2 : 1;
            ++n;
        } else {
            k.visibility = 0;
            if (ahead) ++n;  // outside the cone the next contact takes the record
        }
    }
    t.contactCount = n;
}

void UpdateFrontLine(PlayerCockpit* c) {
    TsdModel& t = c->tsd;
    int32_t n = 0;
    auto add = [&](int32_t x, int32_t y) {
        // Points beyond the array's size are dropped.
        if (n >= kTsdFrontLinePoints) return;
        int32_t distance = -1;
        Angle bearing = 0;
        const Point p = WorldToTSD(FixVector{x, y, 0}, &distance, &bearing, 1);
        t.frontLine[n++] = CockpitXY{p.x, p.y};
    };
    for (int i = 0; i < kFrontLineSegments; ++i) {
        const FrontLineSegment& s = gFrontLine.segments[i];
        if (s.x0 == -1) break;
        // Only the first segment adds its start; each later one is taken to begin where the last
        // ended. Three segments give four points.
        if (i == 0) add(s.x0, s.y0);
        add(s.x1, s.y1);
    }
    // The -1 ends the line for DrawTSDPage. A full array has no room for it, and there the reader
    // stops at the array's size.
    if (n < kTsdFrontLinePoints) t.frontLine[n] = CockpitXY{-1, -1};
}

void UpdateFireZoneCorners(PlayerCockpit* c) {
    for (int z = 0; z < 10; ++z) {
        if (c->fireZoneStates[z] != kFireZoneInUse) continue;
        FireZoneOutline& o = c->tsd.zones[z];
        int64_t best = 999999;
        for (int i = 0; i < 4; ++i) {
            int32_t distance = -1;
            Angle bearing = 0;
            const Point p = WorldToTSD(FixVector{o.world[i].x, o.world[i].y, 0}, &distance, &bearing, 1);
            o.tsd[i] = CockpitXY{p.x, p.y};
            // The label goes to the corner nearest the map's (0, 0) among those not beyond its
            // left or top edge: (3, 4) with 25 beats (10, 0) with 100. If no corner qualifies, the
            // label keeps its earlier place.
            const int64_t d2 = static_cast<int64_t>(p.x) * p.x + static_cast<int64_t>(p.y) * p.y;
            if (p.x >= -1 && p.y >= -1 && d2 < best) {
                best = d2;
                o.label = o.tsd[i];
            }
        }
    }
}

void UpdateTSD(PlayerCockpit* c, const WorldObject*) {
    if (!c) return;
    // Has to be set before the first conversion and cleared at the end, so that later calls to
    // WorldToTSD do not scale by this cockpit.
    g_scaleCockpit = c;
    TsdModel& t = c->tsd;
    t.width = kTsdWidth;
    t.height = kTsdHeight;
    t.border = kTsdBorder;
    UpdateTSDWaypoints(c);
    UpdateTSDContacts(c);
    // Outside the second variant's view 1 these two keep their last positions.
    if (c->CockpitVariant != 0 && View.view == 1) {
        if (Filter(c, kFilterNav, kFilterAll)) UpdateFrontLine(c);
        if (Filter(c, kFilterAll, kFilterTgt)) UpdateFireZoneCorners(c);
    }
    g_scaleCockpit = nullptr;
}

void DottedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = 2 * ady < 2 * adx;
    const int32_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    // Steps one unit at a time along the longer axis and adds the shorter one's length to the
    // error; when the error reaches 0 the line moves sideways once.
    int32_t error = minor - major / 2;
    int32_t x = x0, y = y0;
    for (int32_t step = 0;; ++step) {
        // Marks the start and each fourth step. (0, 0)-(8, 2) is marked at (0, 0), (4, 1) and (8,
        // 2); a line of no length gets one mark.
        if (step % 4 == 0) DotMark(x, y);
        if ((xMajor ? x : y) == (xMajor ? x1 : y1)) break;
        if (error >= 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            error -= major;
        }
        error += minor;
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
}

void DotMark(int32_t x, int32_t y) {
    x += CockpitRender.shakeX;
    y += CockpitRender.shakeY;
    const int32_t s = MFDScale();
    const int32_t colour = MFDDarkGreen() + 3;
    // A ring around the point that leaves the centre and the place straight below it open. The
    // shake is added before scaling, so it grows with the picture.
    static const int32_t kDots[7][2] = {{-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    for (const auto& d : kDots) MFDPixel(s * x + s * d[0], s * y + s * d[1], colour);
}

void DrawTSDPage(PlayerCockpit* c) {
    const TsdModel& t = c->tsd;
    const int32_t border = kTsdBorder;
    const int32_t tx = c->mfds[0].titleX, ty = c->mfds[0].titleY;
    // Keeps the map off the bottom border. The matching negative call below has to follow before
    // the data boxes, which reach down to row 71.
    ShrinkMFDPane(0, border);
    // The map keeps off the titles: it starts a blank row under the titles'
    // second line (the filter's).
    const int32_t mapTop = ty + 5 + MFDTextRows() + 1;
    CutMFDPaneTop(mapTop);
    if (Filter(c, kFilterNav, kFilterAll)) {
        DrawRoute(c);
        for (int i = 1; i < kTsdFrontLinePoints && t.frontLine[i].x != -1; ++i)
            DottedLine(t.frontLine[i - 1].x, t.frontLine[i - 1].y, t.frontLine[i].x, t.frontLine[i].y);
    }
    if (Filter(c, kFilterAll, kFilterTgt)) {
        DrawContacts(c, mapTop);
        DrawFireZones(c);
        // The two lines rise at 45 degrees, matching the cone that UpdateTSDContacts uses for
        // contacts ahead.
        MFDLine(kTsdOwnX, kTsdOwnY, kTsdOwnX - 35, kTsdOwnY - 35, MFDDarkGreen());
        MFDLine(kTsdOwnX, kTsdOwnY, kTsdOwnX + 35, kTsdOwnY - 35, MFDDarkGreen());
    }
    CutMFDPaneTop(0);
    ShrinkMFDPane(0, -border);
    // The boxes come after the map because they black out their area, and the own ship after them
    // so that it stays on top.
    if (Filter(c, kFilterNav, kFilterAll)) WaypointBox(c);
    if (Filter(c, kFilterAll, kFilterTgt)) TargetBox(c);
    MFDShape(kMfdOwnShipShape, kTsdOwnX, kTsdOwnY);
    MFDText(tx, ty, "TSD", MFDPlainTable());
    const PlayerDetection* d = Sensors();
    MFDText(tx + 20, ty, d && d->sensorMode == 1 ? "FCR" : "TADS", MFDPlainTable());
    MFDText(64, ty, CockpitRender.rangeNames[c->tsdRange], MFDPlainTable());
    static const char* const kFilters[3] = {"NAV", "ALL", "TGT"};
    MFDText(60, ty + 5, c->tsdFilter >= 0 && c->tsdFilter <= 2 ? kFilters[c->tsdFilter] : "", MFDPlainTable());
    if (t.dragging) {
        const int32_t box[5][2] = {{t.dragStart.x, t.dragStart.y},
                                   {t.dragEnd.x, t.dragStart.y},
                                   {t.dragEnd.x, t.dragEnd.y},
                                   {t.dragStart.x, t.dragEnd.y},
                                   {t.dragStart.x, t.dragStart.y}};
        Box(box, MFDDarkGreen());
    }
}

void DrawFCRPage(PlayerCockpit* c) {
    const int32_t tx = c->mfds[0].titleX, ty = c->mfds[0].titleY;
    // State 2 is inoperative: the page then shows just the message and its title.
    if (c->sysStates[kRadarSystem] == 2) {
        MFDText(16, 34, "RADAR INOP", MFDPlainTable());
        MFDText(tx, ty, "RAD", MFDPlainTable());
        return;
    }
    const PlayerDetection* d = Sensors();
    const bool plan = d && d->radarMode == 1;
    if (plan) {
        MFDShape(kMfdPlanViewShape, 0, 1);
        Sweep(36, 33, 27, true);
    } else {
        MFDShape(c->fcr[0], c->fcr[1], c->fcr[2]);
        Sweep(c->fcr[4], c->fcr[5], c->fcr[6] + 3, false);
        DrawHeadingTape(c->fcr[7], c, 0, "RAD");
    }
    const TsdModel& t = c->tsd;
    const int32_t n = t.contactCount < kTsdContacts ? t.contactCount : kTsdContacts;
    for (int32_t i = 0; i < n; ++i) {
        const TsdContact& k = t.contacts[i];
        if (k.number == 0) continue;
        int32_t x = 0, y = 0;
        if (plan) {
            // Plan view shows air contacts on all sides and leaves out the ground ones.
            if (k.visibility == 0) continue;
            // Halves the offsets from the map's middle column and bottom row and sets them about
            // (36, 33), where the sweep starts. A contact 20 units right and 20 up lands on (46,
            // 23).
            x = 36 - (kTsdWidth / 2 + kTsdBorder - k.x) / 2;
            y = 33 - (kTsdHeight + kTsdBorder - k.y) / 2;
        } else {
            if (!Visible(k)) continue;
            x = k.x;
            // Moved down 5 rows and held at row 62: 50 becomes 55, while 60 stops at 62.
            y = k.y + 5 < 62 ? k.y + 5 : 62;
        }
        MFDShape(kMfdDotShape, x, y);
        if (k.isTarget) MFDShape(c->fcr[3], x, y);
    }
    MFDText(tx, ty, "RAD", MFDPlainTable());
    MFDText(64, ty, CockpitRender.rangeNames[c->tsdRange], MFDPlainTable());
    DrawSightBox(c);
}
