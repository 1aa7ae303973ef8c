/*
 * Draws the cockpit's display pages. RenderMFDs points the shared pane at each display in turn,
 * wipes it and lets DrawPage choose the page routine, which draws through helpers in page units
 * that are doubled at high resolution. The helpers work on the pane SetMFDPane set last, so that
 * call has to come first. UpdateSystemStates and BuildASEContacts prepare the cockpit record: the
 * system page reads the states, and the ASE page takes the contacts in priority order.
 */
#include "render/rndrmfd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/rendpub.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/fixmath.h"
#include "render/rndrcpit.h"
#include "render/rndrinst.h"
#include "render/rndrtads.h"
#include "render/rndrtsd.h"

namespace {

Pane g_pane{};
int32_t g_cut = 0;  // pane rows, in pixels, that nothing drawn on the page reaches (CutMFDPaneTop)
uint8_t g_plain[256];
bool g_plainBuilt = false;

constexpr int32_t kSystems = 9;
constexpr int32_t kRadarSystem = 7;
constexpr int32_t kAseCentre = 37;
// The status pages' bottom line (fuel, counts), and the rule under a title.
constexpr int32_t kFuelY = 67;
constexpr int32_t kTitleRuleY = 8;
// The highest row an engine bar reaches: the bars' names stand above it, and
// a value past the scale (a hot engine runs its temperatures above 100) pegs
// its bar there while its readout still tells it.
constexpr int32_t kEngineBarTop = 15;
// 2.205 pounds a kilogram, 16.16.
constexpr Fixed kPoundsPerKilogram = 0x2347A;

const PlayerSlot* ThePlayerSlot() {
    return ObjectList[0].kind == KIND_PLAYER ? PlayerSlotOf(&ObjectList[0]) : nullptr;
}

const PlayerMovement* FlightModel() {
    const PlayerSlot* s = ThePlayerSlot();
    return s ? s->movement : nullptr;
}

HeliWeaponControl* Weapons() {
    const PlayerSlot* s = ThePlayerSlot();
    return s ? s->weapons : nullptr;
}

void Title(const PlayerCockpit* c, const char* text) { MFDText(c->mfds[0].titleX, c->mfds[0].titleY, text, MFDPlainTable()); }

// The fuel is 16.16 kilograms: 1000 of them times 2.205 shows as 2205 LBS. Without a flight model
// it shows 0.
void Fuel() {
    const PlayerMovement* m = FlightModel();
    const int32_t pounds = m ? FixRound(FixMul(m->fuel, kPoundsPerKilogram)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "FUEL: %04d LBS", pounds);
    MFDText(9, kFuelY, text, MFDPlainTable());
}


// format must take exactly one int, and the text is cut at 23 characters.
void Countf(int32_t x, int32_t y, const char* format, int32_t v) {
    char text[24];
    std::snprintf(text, sizeof text, format, v);
    MFDText(x, y, text, MFDPlainTable());
}

bool InTargetList(const WorldObject* o) {
    for (const WorldObject* t : TargetList)
        if (t == o) return true;
    return false;
}

// The own-ship point the threat lines run to.
void OwnShip(int32_t onAse, int32_t* x, int32_t* y) {
    if (onAse) {
        *x = *y = kAseCentre;
    } else {
        *x = kTsdOwnX;
        *y = kTsdOwnY;
    }
}

void DrawPage(PlayerCockpit* c, uint8_t page) {
    switch (page) {
    case kMfdSys: DrawSysPage(c); break;
    case kMfdTads: DrawTADSPage(c); break;
    case kMfdWeapons: DrawWeaponsPage(c); break;
    case kMfdAse: DrawAsePage(c); break;
    case kMfdFcr: DrawFCRPage(c); break;
    case kMfdTsd: DrawTSDPage(c); break;
    case kMfdEngine: DrawEnginePage(c); break;
    default: break;
    }
}

// The pane with its cut rows taken off the top; drawing through it takes
// positions less the cut.
Pane Cut() {
    // With a cut of 10, row 30 is drawn at row 20 of a pane that starts 10 rows lower, so it keeps
    // its place on the screen while rows 0 to 9 fall outside the pane.
    Pane p = g_pane;
    p.y0 += g_cut;
    return p;
}

}  // namespace

Pane* MFDPane() { return &g_pane; }

int32_t MFDScale() { return CockpitRender.hiRes ? 2 : 1; }

int32_t MFDTextRows() {
    const void* font = CockpitRender.fonts[CockpitRender.hiRes ? 3 : 0];
    if (!font) return 0;
    const int32_t s = MFDScale();
    // Rounded up to whole page rows: a font 9 pixels high takes 5 rows at scale 2.
    return (FontHeight(font) + s - 1) / s;
}

int32_t MFDGreen() { return Graphics.FixedColours[kFixedGreen]; }
int32_t MFDDarkGreen() { return Graphics.FixedColours[kFixedDarkGreen]; }

const uint8_t* MFDPlainTable() {
    if (!g_plainBuilt) {
        for (int i = 0; i < 256; ++i) g_plain[i] = static_cast<uint8_t>(i);
        g_plainBuilt = true;
    }
    return g_plain;
}

const uint8_t* MFDInverseTable() { return Graphics.TextColourTables[kTextInverse]; }

void SetMFDPane(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_pane.window = Graphics.window;
    // A cut belongs to one page; left standing, it would hide rows of the next display.
    g_cut = 0;
    if (CockpitRender.hiRes) {
        // Far edges are inclusive. For x 10 and w 73 the pane runs from 10 to 82, or from 20 to
        // 164 when doubled.
        g_pane = Pane{Graphics.window, 2 * x, 2 * y, 2 * (x + w) - 2, 2 * (y + h) - 2};
    } else {
        g_pane = Pane{Graphics.window, x, y, x + w - 1, y + h - 1};
    }
    if (g_pane.window) PaneWipe(&g_pane, Graphics.FixedColours[kFixedBlack]);
}

// Moves the right and bottom edges in, cumulatively until the next SetMFDPane. The wipe there has
// already blackened the strip given up.
void ShrinkMFDPane(int32_t dx, int32_t dy) {
    g_pane.x1 -= MFDScale() * dx;
    g_pane.y1 -= MFDScale() * dy;
}

// The width is in screen pixels, not page units, and 0 without a font.
int32_t MFDTextWidth(const char* text, const void* font) {
    int32_t w = 0;
    if (!font) return 0;
    for (const char* p = text; *p; ++p) w += FontCharWidth(font, static_cast<unsigned char>(*p));
    return w;
}

void CutMFDPaneTop(int32_t y) { g_cut = MFDScale() * y; }

void MFDText(int32_t x, int32_t y, const char* text, const uint8_t* table) {
    const bool hi = CockpitRender.hiRes != 0;
    const void* font = CockpitRender.fonts[hi ? 3 : 0];
    if (!font || !g_pane.window) return;
    // Page unit 36 is the middle. Text 40 pixels wide starts at unit 16 at low resolution; at high
    // resolution those pixels are 20 units, so it starts at unit 26, which is pixel 52, and lies
    // evenly about pixel 72.
    if (x == kMfdCentre) x = hi ? 36 - MFDTextWidth(text, font) / 4 : 36 - MFDTextWidth(text, font) / 2;
    const int32_t s = MFDScale();
    const Pane p = Cut();
    FontDrawString(&p, s * x, s * y - g_cut, font, text, table);
}

void MFDLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    const int32_t s = MFDScale();
    MFDLineRaw(s * x0, s * y0, s * x1, s * y1, colour);
}

void MFDLineRaw(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    const Pane p = Cut();
    if (p.window) PaneLine(&p, x0, y0 - g_cut, x1, y1 - g_cut, kLineColour, colour);
}

// At high resolution a second line one pixel to the right gives a vertical line its full unit of
// width.
void MFDThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    MFDLine(x0, y0, x1, y1, colour);
    if (CockpitRender.hiRes) MFDLineRaw(2 * x0 + 1, 2 * y0, 2 * x1 + 1, 2 * y1, colour);
}

void MFDShape(int32_t n, int32_t x, int32_t y) { MFDShapeRaw(n, MFDScale() * x, MFDScale() * y); }

void MFDShapeRaw(int32_t n, int32_t x, int32_t y) {
    const Pane p = Cut();
    if (p.window) DrawCockpitShape(&p, n, x, y - g_cut);
}

void MFDCircle(int32_t x, int32_t y, int32_t r, int32_t colour) {
    const int32_t s = MFDScale();
    const Pane p = Cut();
    if (p.window && r >= 0) PaneEllipse(&p, s * x, s * y - g_cut, s * r, s * r, colour);
}

// x and y are pixels here, not page units, so DottedCircle scales its values first.
void MFDPixel(int32_t x, int32_t y, int32_t colour) {
    const Pane p = Cut();
    if (p.window) PanePixelWrite(&p, x, y - g_cut, colour);
}

// Both corners are inclusive, so the far one gets s - 1 extra pixels: units 10 to 12 clear pixels
// 20 to 25 when doubled. The rectangle is clamped to the uncut pane, and one that ends up inverted
// clears nothing.
void MFDClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!g_pane.window) return;
    const int32_t s = MFDScale();
    const Pane p{g_pane.window, std::max(g_pane.x0, g_pane.x0 + s * x0), std::max(g_pane.y0, g_pane.y0 + s * y0),
                 std::min(g_pane.x1, g_pane.x0 + s * x1 + s - 1), std::min(g_pane.y1, g_pane.y0 + s * y1 + s - 1)};
    if (p.x0 <= p.x1 && p.y0 <= p.y1) PaneWipe(&p, Graphics.FixedColours[kFixedBlack]);
}

void MFDBar(int32_t x, int32_t y0, int32_t y1, int32_t colour) {
    for (int32_t dx = -1; dx <= 1; ++dx) MFDThickLine(x + dx, y0, x + dx, y1, colour);
}

void DottedCircle(int32_t x, int32_t y, int32_t r, int32_t colour) {
    const int32_t s = MFDScale();
    x *= s;
    y *= s;
    r *= s;
    MFDPixel(x, y + r, colour);
    MFDPixel(x, y - r, colour);
    // Walks a quarter circle from (0, r) and mirrors each dot into the other three. d is the
    // squared distance of the next diagonal point from the centre, less r squared. With r 4 it
    // starts at 1 + 9 - 16 = -6; the first step is horizontal to (1, 4), the second diagonal to
    // (2, 3).
    int32_t dx = 0, dy = r, d = 2 * (1 - r), step = 0;
    while (dy >= 0) {
        // Two steps are drawn and the third is left out, which makes the gaps.
        if (step % 3 != 2) {
            MFDPixel(x + dx, y + dy, colour);
            MFDPixel(x - dx, y + dy, colour);
            MFDPixel(x + dx, y - dy, colour);
            MFDPixel(x - dx, y - dy, colour);
        }
        ++step;
        if (d < 0) {
            // Inside the circle: a horizontal step unless the diagonal is nearer.
            if (2 * d + 2 * dy - 1 <= 0) {
                ++dx;
                d += 2 * dx + 1;
                continue;
            }
        } else if (d > 0) {
            if (2 * d - 2 * dx - 1 > 0) {
                --dy;
                d += 1 - 2 * dy;
                continue;
            }
        }
        ++dx;
        --dy;
        d += 2 * dx - 2 * dy + 2;
    }
}

CockpitXY ThreatNumberAt(int32_t x, int32_t y) { return CockpitXY{x - 3, y + 3}; }

void DrawThreatSymbol(int32_t x, int32_t y, WorldObject* object, int32_t number, int32_t onAse,
                      const CockpitXY* numberAt) {
    if (number == -1 || !object) return;
    const PlayerCockpit* c = PlayerCockpitOf(&ObjectList[0]);
    if (!c) return;
    int32_t range = Object_GetWeaponMaxRange(object);
    if (range < 200) range = Object_GetTrackRange(object);
    const int32_t index = onAse ? c->aseRange : c->tsdRange;
    const int32_t* scales = onAse ? c->aseRanges : c->tsdRanges;
    const int32_t scale = index >= 0 && index < 5 && scales[index] > 0 ? scales[index] : 1;
    // Range in units of 128, then divided by the scale, both rounded: range 5120 gives 40, and
    // scale 4 makes that a circle of 10 page units. The fallback scale of 1 keeps the division
    // defined.
    const int32_t radius = ((range + 64) / 128 + scale / 2) / scale;
    if (object->kind == KIND_MISSILE) {
        MFDShape(kMfdMissileShape, x, y);
        return;
    }
    const bool locked = Object_GetTarget(object, 1, -1) == &ObjectList[0];
    const uint8_t state = Object_GetDetectState(object);
    int32_t ownX = 0, ownY = 0;
    OwnShip(onAse, &ownX, &ownY);
    // A 1 is not printed: the bare symbol stands for it.
    auto symbol = [&] {
        MFDShape(kMfdThreatShape, x, y);
        const CockpitXY at = numberAt ? *numberAt : ThreatNumberAt(x, y);
        if (number != 1) Countf(at.x, at.y, "%2d", number);
    };
    const int32_t green = MFDGreen();
    if (state == 2 && locked) {
        symbol();
        MFDLine(x, y, ownX, ownY, green);
        MFDCircle(x, y, radius, green);
    } else if (state == 3) {
        // State 3 flashes as a whole, symbol, line and circle, by drawing on odd frames only.
        if ((RendPub_GetFrameNumber() & 1) == 0) return;
        symbol();
        if (locked) MFDLine(x, y, ownX, ownY, green);
        MFDCircle(x, y, radius, green);
    } else {
        symbol();
        if (object->side == 2 && InTargetList(object)) DottedCircle(x, y, radius, green + 3);
    }
}

void RenderMFDs(PlayerCockpit* c) {
    if (!c || !Graphics.window) return;
    const PlayerSlot* slot = c->link.owner && c->link.owner->kind == KIND_PLAYER ? PlayerSlotOf(c->link.owner) : nullptr;
    const PlayerDamage* damage = slot ? slot->damage : nullptr;
    for (int i = 0; i < (c->CockpitVariant != 0 ? 2 : 1); ++i) {
        const CockpitMfd& m = c->mfds[i];
        SetMFDPane(m.x, m.y, m.width, m.height);
        // A failed display has been wiped already and stays black. Without a damage record the
        // display counts as working.
        if (!damage || !damage->mfdFailed[i]) DrawPage(c, m.page);
    }
    // Cleared after the last display, since two displays may both show the weapons page and have
    // to see the same shot.
    GunFiredIndicator = 0;
}

void DrawSysPage(const PlayerCockpit* c) {
    MFDLine(2, kTitleRuleY, 70, kTitleRuleY, MFDDarkGreen());
    const int32_t listX = c->sys[7], spacing = c->sys[10];  // the layout's 8th and 11th values
    // The list starts at row 9, unless its spacing is too wide for the lines
    // to end a blank row above the fuel line from there: then it starts
    // higher, its first line still clear of the rule under the title.
    const int32_t shown = c->CockpitVariant == 0 ? kSystems - 1 : kSystems;
    // For 9 lines spaced 6 apart in a font of 6 rows, fits is 67 - 2 - 5 - 54 = 6: the lines stand
    // at 12 to 60, the last one ends at row 65 and row 66 stays blank.
    const int32_t fits = kFuelY - 2 - (MFDTextRows() - 1) - shown * spacing;
    int32_t y = std::max(std::min(9, fits), kTitleRuleY + 2 - spacing);
    static const char* const kStates[3] = {"OK", "MARG", "INOP"};
    for (int32_t i = 0; i < kSystems; ++i) {
        if (i == kRadarSystem && c->CockpitVariant == 0) continue;
        y += spacing;
        const uint8_t state = c->sysStates[i];
        char text[40];
        std::snprintf(text, sizeof text, "%-8s %6s", CockpitRender.systemNames[i], state <= 2 ? kStates[state] : "");
        MFDText(listX, y, text, MFDPlainTable());
    }
    Title(c, "SYS");
    Fuel();
}

void DrawEnginePage(const PlayerCockpit* c) {
    MFDShape(c->engineBackground[0], c->engineBackground[1], c->engineBackground[2]);
    const PlayerMovement* m = FlightModel();
    int32_t values[7] = {};
    if (m) {
        // This order has to match engineBars and engineTexts in the record.
        const int32_t v[7] = {m->engineTorque[0], m->engineTorque[1], m->engineSpeed[0], m->rotorRpm >> 16,
                              m->engineSpeed[1], m->engineTemp[0], m->engineTemp[1]};
        std::memcpy(values, v, sizeof values);
    }
    const int32_t divisor = c->engineBarDivisor != 0 ? c->engineBarDivisor : 1;
    for (int i = 0; i < 7; ++i) {
        const CockpitXY b = c->engineBars[i];
        // With a foot at 60 and divisor 2, a value of 80 tops out at row 20 and 120 is held at 15.
        // The inner min keeps a foot already above row 15 from growing downwards.
        MFDBar(b.x, b.y, std::max(b.y - values[i] / divisor, std::min(b.y, kEngineBarTop)), MFDGreen());
        Countf(c->engineTexts[i].x, c->engineTexts[i].y, "%03d", values[i]);
    }
    Fuel();
}

void DrawAsePage(PlayerCockpit* c) {
    MFDShape(kMfdOwnShipShape, kAseCentre, kAseCentre);
    Title(c, "ASE");
    for (int32_t shown = 0; shown < kRwrShownMax; ++shown) {
        const RwrContact* best = NextRwrContact(c, shown == 0);
        if (!best) break;
        DrawThreatSymbol(best->x, best->y, best->object, best->number, 1);
    }
    // Drawn again because threat lines run to this centre and would cross the symbol.
    MFDShape(kMfdOwnShipShape, kAseCentre, kAseCentre);
    if (Object_GetJammer(&ObjectList[0], 4) && (RendPub_GetFrameNumber() % 4) < 2)
        MFDShape(kMfdJammerShape, kAseCentre, kAseCentre);
    const int32_t titleY = c->mfds[0].titleY;
    MFDText(64, titleY, CockpitRender.rangeNames[c->aseRange], MFDPlainTable());
    const HeliWeaponControl* w = Weapons();
    MFDText(44, titleY + 5, w && w->radarJammerOn ? "RAD JAM" : "RAD OFF", MFDPlainTable());
    MFDText(5, 65, w && w->irJammerOn ? "IR JAM" : "IR OFF", MFDPlainTable());
    Countf(52, 67, "C: %02d", w ? w->chaffCount : 0);
}

void DrawWeaponsPage(const PlayerCockpit* c) {
    const int32_t* l = c->weapons;
    MFDShape(l[0], l[1], l[2]);
    MFDShape(Gmst.MasterArm ? l[3] : l[3] + 1, l[4], l[5]);
    HeliWeaponControl* w = Weapons();
    const PlayerSlot* slot = ThePlayerSlot();
    bool rockets = false;
    int32_t rocketCount = 0;
    // A count above 0 implies w, and w comes from the same slot, so the loop may use slot->object
    // without a test.
    const int32_t count = w ? (w->stationCount < 8 ? w->stationCount : 8) : 0;
    const bool hi = CockpitRender.hiRes != 0;
    for (int32_t i = 0; i < count; ++i) {
        const WeaponStation& st = w->stations[i];
        // Added to a shape number, 5 picks the selected version of that shape.
        const int32_t sel = i == w->currentStation ? 5 : 0;
        // The first count is the primary side's, on the primary pylons.
        const bool usable[2] = {heliwcon_StationUsable(i, plyrdamg_SystemPercent(slot->object, 6)) != 0,
                                heliwcon_StationUsable(i, plyrdamg_SystemPercent(slot->object, 5)) != 0};
        const int32_t units[2] = {st.primaryAmmo, st.mirrorAmmo};
        // A side that cannot be used never shows as selected, even on the current station.
        auto selOf = [&](int side) { return usable[side] ? sel : 0; };
        auto table = [&](int side) { return selOf(side) ? MFDInverseTable() : MFDPlainTable(); };
        const bool gun = st.weaponType == 2 || (i == 0 && st.weaponType <= 2 && units[0] + units[1] > 0);
        if (gun) {
            if (GunFiredIndicator) MFDShape(l[6], l[7], hi ? l[8] : l[8] + 10);
            char text[16];
            std::snprintf(text, sizeof text, "%04d", units[0] + units[1]);
            const uint8_t* t = GunFiredIndicator ? MFDInverseTable() : MFDPlainTable();
            // Single characters on a fixed pitch, 4 pixels or 3, instead of the font's own widths.
            // They go to g_pane directly and so ignore any cut.
            for (int k = 0; text[k]; ++k) {
                if (hi)
                    FontDrawChar(&g_pane, 2 * l[9] + 4 * k - 3, 2 * l[10] + 1, CockpitRender.fonts[2], text[k], t);
                else
                    FontDrawChar(&g_pane, l[9] + 3 * k - 3, l[10] + 7, CockpitRender.fonts[1], text[k], t);
            }
        } else if (st.weaponType == 5) {
            rockets = true;
            rocketCount += units[0] + units[1];
            for (int side = 0; side < 2; ++side) {
                if (units[side] == 0) continue;
                const CockpitXY p = c->pods[side * 4 + (i & 3)];
                MFDShape(12 + selOf(side), p.x, p.y);
                MFDText(p.x - 3, p.y - 5, "RC", table(side));
                Countf(p.x - 3, p.y, "%d", units[side]);
            }
        } else if (st.weaponType == 6 || st.weaponType == 7) {
            for (int side = 0; side < 2; ++side)
                for (int32_t j = 0; j < units[side] && j < 4; ++j) {
                    // Each of two station groups has 8 places, 4 for each side. Station 2, side 1,
                    // unit 3 gives 8 + 4 + 3 = 15; stations 1 and 3 share places.
                    const CockpitXY p = c->missileUnits[((i - 1) & 1) * 8 + side * 4 + j];
                    MFDShape((st.weaponType == 6 ? 10 : 11) + selOf(side), p.x, p.y);
                    if (st.weaponType == 6) MFDText(p.x - 1, p.y - 2, "L", table(side));
                    MFDText(p.x - 1, p.y + 3, "R", table(side));
                }
        } else if (st.weaponType == 8) {
            const int32_t next = sel ? heliwcon_PickSide(w) : -1;  // 1 primary (A), 0 mirror (B)
            // On for the last half of odd whole units of the 16.16 game time, for example from 1.5
            // to 2.0 and from 3.5 to 4.0.
            const bool blink = (GameTime & 0xFFFF) >= 0x8000 && ((GameTime >> 16) & 1);
            for (int side = 0; side < 2; ++side) {
                const CockpitXY base = c->pods[side * 4 + (i & 3)];
                for (int32_t j = 0; j < units[side] && j < 4; ++j) {
                    const int32_t x = base.x, y = base.y + 2 * j;
                    MFDShape(13 + selOf(side), x, y);
                    const bool nextSide = (side == 0 && next == 1) || (side == 1 && next == 0);
                    if (nextSide && j == units[side] - 1 && blink) MFDText(x - 1, y, "T", table(side));
                }
            }
        }
        // Only stations 1 to 3 have marks, three for each side: side 1, station 2 is entry 4. They
        // come after the station's weapon shapes and so lie on top.
        if (i >= 1 && i <= 3)
            for (int side = 0; side < 2; ++side)
                if (!usable[side]) {
                    const CockpitXY m = c->damageMarks[side * 3 + i - 1];
                    MFDShape(c->damageMarkShape, m.x, m.y);
                }
    }
    Title(c, "WPN");
    const PlayerDetection* d = slot ? slot->detection : nullptr;
    if (d && d->sensorMode == 1) {
        MFDText(9, 10, "FCR", MFDPlainTable());
        MFDText(53, 10, "FCR", MFDPlainTable());
        MFDText(53, 22, "FCR", MFDPlainTable());
    } else {
        MFDText(7, 10, "TADS", MFDPlainTable());
        MFDText(51, 10, "TADS", MFDPlainTable());
        MFDText(53, 22, "LRF", MFDPlainTable());
    }
    MFDText(9, 22, w && w->launchMode == 1 ? "LOAL" : "LOBL", MFDPlainTable());
    Countf(2, 67, "C: %02d", w ? w->chaffCount : 0);
    if (rockets) Countf(23, 67, "RKT: %02d", rocketCount);
}

void UpdateSystemStates(PlayerCockpit* c, const WorldObject* player) {
    const PlayerSlot* slot = PlayerSlotOf(player);
    const PlayerDamage* dmg = slot ? slot->damage : nullptr;
    // Without a damage record the states of the last update stand.
    if (!dmg) return;
    static const int32_t kThreshold[kSystems] = {25, 50, 50, 25, 50, 50, 50, 50, 10};
    for (int32_t i = 0; i < kSystems; ++i) {
        const PlayerSystem& s = dmg->systems[i];
        uint8_t state = 0;
        // A system without a maximum cannot be graded; it stays OK.
        if (s.damage != 0 && s.maximum > 0) {
            // 64 bits keep damage times 100 from overflowing. 30 of 120 is 25 percent: MARG for a
            // system with threshold 25, still OK for one with 50.
            const int32_t p = static_cast<int32_t>(static_cast<int64_t>(s.damage) * 100 / s.maximum);
            // System 0 never becomes INOP; from 99 percent on it stays MARG.
            if (p >= 99 && i != 0)
                state = 2;
            else if (p >= kThreshold[i])
                state = 1;
        }
        c->sysStates[i] = state;
    }
}

void BuildASEContacts(PlayerCockpit* c, const WorldObject* player) {
    const PlayerSlot* slot = PlayerSlotOf(player);
    const PlayerDetection* d = slot ? slot->detection : nullptr;
    // Reset before the early return, so a missing detection record leaves an empty list instead of
    // the old contacts.
    c->rwrCount = 0;
    if (!d) return;
    const int32_t scaleIndex = c->aseRange >= 0 && c->aseRange < 5 ? c->aseRange : 0;
    const int32_t s = c->aseRanges[scaleIndex] > 0 ? c->aseRanges[scaleIndex] : 1;
    for (int i = 0; i < kRwrEntries && c->rwrCount < kRwrContactsMax; ++i) {
        const RwrEmitter& e = d->rwr[i];
        if (!e.object) break;
        const bool missile = e.object->kind == KIND_MISSILE;
        if ((!missile && e.object->side != 2) || e.threatCode == -1) continue;
        // A full turn is 2 to the 32nd, one degree about 11930464, and unsigned addition wraps.
        // The quarter turn puts bearing 0 straight up: the cosine is about 0 and the sine about 1.
        const uint32_t a = static_cast<uint32_t>(e.bearing + 90u * 11930464u) >> 16;
        const Fixed r = ((e.distance + 64) / 256) << 16;
        const int32_t dx = FixRound(FixMul(r, FixCos(a))), dy = FixRound(FixMul(r, FixSin(a)));
        RwrContact& k = c->rwrContacts[c->rwrCount++];
        k.x = 72 - (2 * dx + s / 2) / s - kTsdWidth / 2 - kTsdBorder;
        // At distance 5120, r is 20; with bearing 0 and s 4 the contact lands (40 + 2) / 4 = 10
        // units above row 36, at 26. That agrees with the range circles of DrawThreatSymbol.
        k.y = 36 - (2 * dy + s / 2) / s;
        k.number = e.threatCode;
        k.object = e.object;
        k.drawn = 0;
        const int32_t w = Object_GetWeaponMaxRange(e.object);
        // A contact at range 0 counts as at range 1.
        const int32_t range = e.distance > 0 ? e.distance : 1;
        // w 5120 at range 800 gives 40 * 100 / 800 = 5, shifted up by 16 bits. A missile's fixed
        // value lies just under a quotient of 16, so an emitter needs at least that to outrank it.
        // Without a weapon range the priority is 0, which NextRwrContact still picks, after the
        // higher ones.
        k.priority = missile ? 0xFFFFF : w != 0 ? static_cast<int32_t>((static_cast<int64_t>(w / 128) * 100 / range) << 16) : 0;
    }
}
