// Cockpit input: the pointer works the page shown on the MFD under it (the
// TADS sensor, zoom and sight slewing, the ASE range and jammers, the FCR
// and TSD ranges, the TSD filter, target picking and the drawing of priority
// fire zones); the player's commands set the cockpit mode and step through
// the stored fire zones.
#include <cstdint>

#include "god/command.h"
#include "god/frameloop.h"
#include "god/objmgr.h"
#include "god/recorder.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "input/keyboard.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"
#include "render/rndrmfd.h"
#include "render/rndrtsd.h"

namespace {

// The page handlers compare the event value whole with ==, not bit by bit, so a sum of two of
// these values matches none of their cases.
constexpr int32_t kEventNone = 0, kLeftPressed = 1, kLeftHeld = 2, kRightPressed = 4, kRightHeld = 8,
                  kBothPressed = 16;
// In use is 0, so a zeroed state array reads as every zone in use; a state must be set to
// kZoneFree before CreateFireZone can take that zone.
constexpr int32_t kZoneInUse = 0, kZoneFree = 2;
constexpr int32_t kMinimumDrag = 7;

// Null when there is no cockpit, when its owner is missing or not a player, or when the owner has
// no kind slot, so callers test the result before they use the sight.
PlayerDetection* DetectionOf(const PlayerCockpit* c) {
    const WorldObject* o = c ? c->link.owner : nullptr;
    const PlayerSlot* s = o && o->kind == KIND_PLAYER && o->kindSlot ? PlayerSlotOf(o) : nullptr;
    return s ? s->detection : nullptr;
}

HeliWeaponControl* WeaponsOf(const PlayerCockpit* c) {
    const WorldObject* o = c ? c->link.owner : nullptr;
    const PlayerSlot* s = o && o->kind == KIND_PLAYER && o->kindSlot ? PlayerSlotOf(o) : nullptr;
    return s ? s->weapons : nullptr;
}

bool InRect(const int32_t (&r)[4], int32_t x, int32_t y) { return PointInRect(r[0], r[1], r[2], r[3], x, y) != 0; }

bool OnButton(int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t x, int32_t y) {
    return PointInRect(x0, y0, x0 + w, y0 + h, x, y) != 0;
}

// Both steps wrap at the ends and pull a value from beyond the limit back into range: with 0..4,
// StepUp turns 4 into 0 and StepDown turns 0 into 4.
int32_t StepUp(int32_t v, int32_t low, int32_t high) { return v >= high ? low : v + 1; }
int32_t StepDown(int32_t v, int32_t low, int32_t high) { return v <= low ? high : v - 1; }

// Turns a sight angle by whole degrees and holds it to low..high degrees.
Angle SlewAngle(Angle a, int32_t degrees, int32_t low, int32_t high) {
    // The product is taken in 64 bits and then cut to the width of Angle, so a negative step wraps
    // round the circle as the angle itself does.
    a += static_cast<Angle>(static_cast<int64_t>(degrees) * kAnglePerDegree);
    int32_t whole = AngleToDegrees(a);
    // Degrees above 180 are read as negative so that limits on both sides of zero can be compared:
    // 350 becomes -10, which lies within -30..60.
    if (whole > 180) whole -= 360;
    if (whole > high) return static_cast<Angle>(static_cast<int64_t>(high) * kAnglePerDegree);
    if (whole < low) return static_cast<Angle>(static_cast<int64_t>(low) * kAnglePerDegree);
    return a;
}

// The two button fields are tested before the sight, so a press or hold on them never slews it.
// Their steps answer to the press alone; otherwise a held button would run through the values call
// after call.
void TadsPage(PlayerCockpit* c, int32_t x, int32_t y, int32_t events) {
    const bool onSensor = OnButton(c->tads[9], c->tads[10], 15, 5, x, y);
    const bool onZoom = OnButton(c->tads[6], c->tads[7], 15, 5, x, y);
    if (events == kLeftPressed || events == kLeftHeld) {
        if (onSensor) {
            if (events == kLeftPressed) TadsSelector = c->tadsSensor = StepUp(c->tadsSensor, 0, 2);
        } else if (onZoom) {
            // With sensorMode other than 0 a press away from the buttons does nothing, as the
            // sight can be slewed only in mode 0.
            if (events == kLeftPressed) TadsZoomLevel = StepUp(TadsZoomLevel, 0, 4);
        } else if (PlayerDetection* d = DetectionOf(c); d && d->sensorMode == 0) {
            // Holding the button keeps the sight moving towards the pointer.
            const int32_t dx = 36 - x, dy = 36 - y;
            // Slewing by hand ends the slaving. The goal is set equal to the sight on the axis
            // that moved, so the two agree there.
            d->sightSlaved = 0;
            // One axis moves per call, the one on which the pointer is farther from the centre at
            // 36, 36; a tie goes to pitch.
            if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) {
                // The step grows with the distance, one degree for each 16 pixels: at x = 68, dx
                // is -32, the shift gives -2 and the heading turns by +2 degrees.
                d->sight.heading = SlewAngle(d->sight.heading, -(dx >> 4), -110, 110);
                d->sightGoal.heading = d->sight.heading;
            } else {
                d->sight.pitch = SlewAngle(d->sight.pitch, -(dy >> 4), -30, 60);
                d->sightGoal.pitch = d->sight.pitch;
            }
        }
    } else if (events == kRightPressed && onZoom) {
        TadsZoomLevel = StepDown(TadsZoomLevel, 0, 4);
    }
}

// The range runs 1..4 here, not from 0 as on the FCR and TSD pages. The jammer fields are fixed
// places on the page and need the player's weapon control; the range button works without it.
void AsePage(PlayerCockpit* c, int32_t x, int32_t y, int32_t events) {
    const bool onRange = InRect(c->tsdRangeButton, x, y);
    if (events == kLeftPressed) {
        HeliWeaponControl* w = WeaponsOf(c);
        if (onRange)
            c->aseRange = StepUp(c->aseRange, 1, 4);
        else if (w && PointInRect(41, 8, 71, 12, x, y))
            w->radarJammerOn = !w->radarJammerOn;
        else if (w && PointInRect(5, 65, 29, 69, x, y))
            w->irJammerOn = !w->irJammerOn;
    } else if (events == kRightPressed && onRange) {
        c->aseRange = StepDown(c->aseRange, 1, 4);
    }
}

void FcrPage(PlayerCockpit* c, int32_t x, int32_t y, int32_t events) {
    if (!InRect(c->tsdRangeButton, x, y)) return;
    // This is the same range value the TSD page steps, so a change on either page shows on both.
    if (events == kLeftPressed) c->tsdRange = StepUp(c->tsdRange, 0, 4);
    if (events == kRightPressed) c->tsdRange = StepDown(c->tsdRange, 0, 4);
}

// The first fire zone in use whose label lies under the pointer, or -1.
int32_t ZoneUnder(const PlayerCockpit* c, int32_t x, int32_t y) {
    for (int32_t z = 0; z < kFireZones; ++z) {
        if (c->fireZoneStates[z] != kZoneInUse) continue;
        const CockpitXY l = c->tsd.zones[z].label;
        // The label's place is the corner where the drag began, and the box reaches 10 right and 6
        // down from it. Where labels overlap, the lowest zone number wins.
        if (PointInRect(l.x, l.y, l.x + 10, l.y + 6, x, y)) return z;
    }
    return -1;
}

// The first TSD contact whose box lies under the pointer and that is not
// `except`, or null.
WorldObject* ContactUnder(const PlayerCockpit* c, int32_t x, int32_t y, const WorldObject* except) {
    // The count is held to the array's size because contactCount may be larger than the number of
    // entries stored.
    const int32_t n = c->tsd.contactCount < kTsdContacts ? c->tsd.contactCount : kTsdContacts;
    for (int32_t i = 0; i < n; ++i) {
        const TsdContact& k = c->tsd.contacts[i];
        if (k.object && k.object != except && PointInRect(k.x - 3, k.y - 3, k.x + 3, k.y + 3, x, y)) return k.object;
    }
    return nullptr;
}

// Selection and target list change together here: the zone's own array of objects becomes the
// argument for the player's target list.
void SelectZone(PlayerCockpit* c, int32_t z) {
    c->pfzSelection = z;
    plyrdtct_TargetListSet(c->fireZones[z]);
}

// A fire zone is drawn over several calls: the right press stores the anchor, the first hold
// starts the drag from it, later holds move the end, and the first call without a button creates
// the zone.
void TsdPage(PlayerCockpit* c, int32_t x, int32_t y, int32_t events) {
    TsdModel& t = c->tsd;
    const bool onRange = InRect(c->tsdRangeButton, x, y);
    const bool onFilter = InRect(c->tsdFilterButton, x, y);
    PlayerDetection* d = DetectionOf(c);
    switch (events) {
    case kEventNone:
        if (t.dragging) {
            // Cleared before the zone is made, so further idle calls do not create it again.
            t.dragging = 0;
            CreateFireZone(c);
        }
        break;
    case kRightPressed:
        if (onRange)
            c->tsdRange = StepDown(c->tsdRange, 0, 4);
        else if (onFilter)
            c->tsdFilter = StepDown(c->tsdFilter, 0, 2);
        else
            t.dragAnchor = CockpitXY{x, y};
        break;
    case kBothPressed:
        if (const int32_t z = ZoneUnder(c, x, y); z >= 0) {
            // Only the state changes; outline and targets stay in place until CreateFireZone
            // reuses the entry. A selection of this zone is dropped to -1, as it would otherwise
            // name a free one.
            c->fireZoneStates[z] = kZoneFree;
            if (c->pfzSelection == z) c->pfzSelection = -1;
        }
        break;
    case kLeftPressed:
        // With shift held, the press only adds a contact to the list, and the current target is
        // passed over. Without it the order decides: buttons first, then zone labels, then
        // contacts, so a label covering a contact takes the press.
        if (KeyShiftHeld) {
            if (WorldObject* o = ContactUnder(c, x, y, d ? d->currentTarget : nullptr)) plyrdtct_TargetListAdd(o);
        } else if (onRange) {
            c->tsdRange = StepUp(c->tsdRange, 0, 4);
        } else if (onFilter) {
            c->tsdFilter = StepUp(c->tsdFilter, 0, 2);
        } else if (const int32_t z = ZoneUnder(c, x, y); z >= 0) {
            SelectZone(c, z);
        } else if (WorldObject* o = ContactUnder(c, x, y, nullptr)) {
            plyrdtct_TakeTarget(d, o);
            // A single target taken by hand replaces the zone's list, so no zone stays selected.
            c->pfzSelection = -1;
        }
        break;
    case kRightHeld:
        if (onRange || onFilter) break;
        if (!t.dragging) {
            t.dragging = 1;
            t.dragStart = t.dragAnchor;
        }
        t.dragEnd = CockpitXY{x, y};
        break;
    default: break;
    }
}

void PageInput(PlayerCockpit* c, int mfd, int32_t x, int32_t y, int32_t events) {
    // Pages work in coordinates from the display's own corner: with the display at x = 100, a
    // pointer at 141 is 41 to the page.
    const int32_t px = x - c->mfds[mfd].x, py = y - c->mfds[mfd].y;
    switch (c->mfds[mfd].page) {
    case kMfdTads: TadsPage(c, px, py, events); break;
    case kMfdAse: AsePage(c, px, py, events); break;
    case kMfdFcr: FcrPage(c, px, py, events); break;
    case kMfdTsd: TsdPage(c, px, py, events); break;
    default: break;
    }
}

// Steps the selected zone by `by` up to nine times, stopping at a zone in use.
void StepZone(PlayerCockpit* c, int32_t by) {
    if (!c) return;
    int32_t z = c->pfzSelection;
    // Numbers wrap between 0 and 9, so nine steps from a selected zone try the nine others and
    // never itself. No selection (-1) needs no special case: up gives 0, down gives -2, which
    // wraps to 9. If none is in use, the selection stays.
    for (int n = 0; n < 9; ++n) {
        z += by;
        if (z < 0) z = 9;
        if (z > 9) z = 0;
        if (c->fireZoneStates[z] == kZoneInUse) {
            SelectZone(c, z);
            return;
        }
    }
}

// Modes 1 and 2 pick the first of stations 1 and 2 that holds a weapon
// other than rockets with rounds left.
void SelectAttackStation(HeliWeaponControl* w) {
    // Station 1 is preferred; when neither qualifies, the current station is left as it was.
    for (int16_t s = 1; s <= 2; ++s)
        if (w->stations[s].weaponType != 5 && w->stations[s].primaryAmmo > 0) {
            w->currentStation = s;
            return;
        }
}

}  // namespace

int32_t PointInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t px, int32_t py) {
    // Corners may come in either order and the edges count as inside: for x0 = 40 and x1 = 10,
    // both 10 and 40 are hits. CreateFireZone relies on this, since a zone may be dragged in any
    // direction.
    const bool inX = x0 <= x1 ? (px >= x0 && px <= x1) : (px >= x1 && px <= x0);
    const bool inY = y0 <= y1 ? (py >= y0 && py <= y1) : (py >= y1 && py <= y0);
    return inX && inY ? 1 : 0;
}

void CockpitPointerInput(PlayerCockpit* c, int32_t x, int32_t y, int32_t events) {
    if (!c) return;
    // The rectangles are rebuilt from the displays on each call, so a moved or resized display is
    // hit where it now stands. The first display wins an overlap, and a pointer outside both has
    // no effect.
    for (int i = 0; i < 2; ++i) {
        const CockpitMfd& m = c->mfds[i];
        c->mfdRects[i][0] = m.x;
        c->mfdRects[i][1] = m.y;
        c->mfdRects[i][2] = m.x + m.width;
        c->mfdRects[i][3] = m.y + m.height;
    }
    if (InRect(c->mfdRects[0], x, y))
        PageInput(c, 0, x, y, events);
    else if (InRect(c->mfdRects[1], x, y))
        PageInput(c, 1, x, y, events);
}

void Cockpit_MFDInput(PlayerCockpit* c) {
    // During playback the recorded mouse drives the pages in place of the live one.
    const RecorderMouse& m = PlaybackFlag ? Recorder.playbackMouse : Recorder.frameMouse;
    // Page layouts are in low-resolution pixels, so in a window 640 or more wide the pointer is
    // halved: 639 becomes 319.
    const bool hiRes = Graphics.window && Graphics.window->maxX >= 639;
    CockpitPointerInput(c, hiRes ? m.x / 2 : m.x, hiRes ? m.y / 2 : m.y, m.buttons);
}

void CreateFireZone(PlayerCockpit* c) {
    const TsdModel& t = c->tsd;
    const CockpitXY a = t.dragStart, b = t.dragEnd;
    // A drag shorter than this makes no zone, so a slight slip of the pointer during a right click
    // leaves nothing behind.
    if (Distance2D(a.x, a.y, b.x, b.y) < kMinimumDrag) return;
    int32_t z = 0;
    while (z < kFireZones && c->fireZoneStates[z] != kZoneFree) ++z;
    if (z == kFireZones) return;  // every zone is in use
    FireZoneOutline& o = c->tsd.zones[z];
    // The corners run round the outline, not in rows: a drag from 10, 10 to 30, 20 gives 10,10,
    // then 30,10, then 30,20, then 10,20.
    const CockpitXY corners[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    for (int i = 0; i < 4; ++i) {
        const FixVector w = TSDToWorld(corners[i].x, corners[i].y);
        o.world[i] = CockpitXY{w.x, w.y};
        o.tsd[i] = corners[i];
    }
    o.label = a;
    c->fireZoneStates[z] = kZoneInUse;
    WorldObject** targets = c->fireZones[z];
    // The entry may hold the targets of an earlier zone, so all are cleared first; entries after
    // the last contact found stay null.
    for (int i = 0; i < kTargetListEntries; ++i) targets[i] = nullptr;
    int32_t n = 0;
    const int32_t count = t.contactCount < kTsdContacts ? t.contactCount : kTsdContacts;
    // Contacts are taken in their stored order until the list is full. A zone with none inside is
    // still created and selected.
    for (int32_t i = 0; i < count && n < kTargetListEntries; ++i) {
        const TsdContact& k = t.contacts[i];
        if (k.object && PointInRect(a.x, a.y, b.x, b.y, k.x, k.y)) targets[n++] = k.object;
    }
    SelectZone(c, z);
}

void Cockpit_PFZPrev(PlayerCockpit* c) { StepZone(c, -1); }
void Cockpit_PFZNext(PlayerCockpit* c) { StepZone(c, 1); }

const WorldObject* const* Cockpit_PFZList(int32_t zone) {
    const PlayerCockpit* c = PlayerCockpitOf(&ObjectList[0]);
    // Any number outside the zones, or a zone not in use, gives null. Otherwise the result points
    // into the cockpit's own array, whose contents change when the zone is drawn anew.
    if (!c || zone < 0 || zone >= kFireZones || c->fireZoneStates[zone] != kZoneInUse) return nullptr;
    return c->fireZones[zone];
}

void Cockpit_ModeSet(PlayerCockpit* c, int32_t mode) {
    if (!c || mode < 0 || mode > 3) return;
    const bool radar = c->CockpitVariant != 0;
    PlayerDetection* d = DetectionOf(c);
    HeliWeaponControl* w = WeaponsOf(c);
    const WorldObject* self = c->link.owner;
    c->cockpitMode = static_cast<uint8_t>(mode);
    // Pages, filter, radar scan, symbology, sensor and launch mode by mode.
    struct Row {
        uint8_t page0, page0Radar, page1, filter, scan, symbology, sensorRadar, launch;
    };
    static constexpr Row kRows[4] = {
        {kMfdWeapons, kMfdAse, kMfdTsd, 1, 0, kSymbologyCruise, 0, 1},
        {kMfdWeapons, kMfdWeapons, kMfdTsd, 2, 0, kSymbologyBobup, 1, 1},
        {kMfdTads, kMfdTads, kMfdTsd, 2, 0, kSymbologyTrans, 0, 0},
        {kMfdWeapons, kMfdFcr, kMfdTsd, 0xFF, 1, kSymbologyCruise, 1, 0},
    };
    const Row& r = kRows[mode];
    c->mfds[0].page = radar ? r.page0Radar : r.page0;
    // Without the radar, modes 0 and 3 leave the second display on the page the player had there.
    if (radar || mode == 1 || mode == 2) c->mfds[1].page = r.page1;
    // 0xFF, in the row of mode 3, means the filter keeps its present setting.
    if (r.filter != 0xFF) c->tsdFilter = r.filter;
    plyrdtct_SetSensorMode(r.scan);
    c->SymbologyMode = r.symbology;
    // A helicopter without the fire-control radar keeps the sight: its
    // sensor key, which would bring the sight back, is the radar's alone.
    if (d) d->sensorMode = radar && d->fcrFitted ? r.sensorRadar : 0;
    if (w) w->launchMode = r.launch;
    // Mode 1 stores where the helicopter stands and heads at the moment of the call; setting the
    // mode again stores a new reference.
    if (mode == 1 && self) {
        c->bobupPosition = self->position;
        c->bobupHeading = self->orientation.heading;
    }
    if (w && (mode == 1 || mode == 2)) SelectAttackStation(w);
    // Mode 3 moves to station 3 only when it carries weapon type 8; its rounds are not looked at,
    // unlike in SelectAttackStation.
    if (w && mode == 3 && w->stations[3].weaponType == 8) w->currentStation = 3;
}
