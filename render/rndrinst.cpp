/*
 * Draws the panel instruments from the cockpit record and the player's object in ObjectList[0].
 * The attitude indicator is put together in a private scratch pane and then copied to the cockpit
 * pane. NextRwrContact hands out the radar contacts in falling priority by means of a drawn mark
 * kept in the record, so each round has to start with first set. UpdateUpFront and the page
 * commands change the record, which DrawUpFront then turns into text.
 */
#include "render/rndrinst.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/rendpub.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "graphics/blit.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/polygon.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/objects.h"
#include "platform/fixmath.h"
#include "render/rndrcpit.h"

namespace {

Point g_horizon[360];
bool g_horizonBuilt = false;

// The attitude indicator's scratch picture: its own window, large enough for
// the instrument at the current resolution (so nothing is clipped at
// 640x480 and the side-view picture is never overwritten).
Window* g_scratch = nullptr;
Pane* g_scratchPane = nullptr;

bool HiRes() { return CockpitRender.hiRes != 0; }

// Entry i is the end of a line of the given radius, turned i degrees: entry 0 is (radius, 0) and
// entry 90 is (0, -radius). A full turn is 65536 and the products are 16.16, hence the shifts.
void BuildHorizon(int32_t radius) {
    for (int32_t i = 0; i < 360; ++i) {
        const uint32_t a16 = static_cast<uint32_t>((i + 90) * 65536 / 360);
        g_horizon[i] = {FixRound(FixMul(FixSin(a16), radius << 16)), FixRound(FixMul(FixCos(a16), radius << 16))};
    }
    g_horizonBuilt = true;
}

// The pane's far corner is inclusive, so the window must reach width and height themselves. A
// window that is big enough is kept and just its pane resized; a smaller one is freed and
// replaced. The result is null when either allocation fails.
Pane* ScratchPane(int32_t width, int32_t height) {
    if (g_scratch && g_scratch->maxX >= width && g_scratch->maxY >= height) {
        g_scratchPane->x1 = width;
        g_scratchPane->y1 = height;
        return g_scratchPane;
    }
    FreeInstruments();
    // At least the 101 x 101 of the layout's limit.
    g_scratch = WindowConstruct(width + 1 > 101 ? width + 1 : 101, height + 1 > 101 ? height + 1 : 101);
    if (!g_scratch) return nullptr;
    g_scratchPane = PaneConstruct(g_scratch, 0, 0, width, height);
    if (!g_scratchPane) FreeInstruments();
    return g_scratchPane;
}

// The remainder of a negative angle is negative, so a turn is added before the second remainder:
// -90 gives 270.
int32_t WrapDegrees(int32_t d) { return ((d % 360) + 360) % 360; }

PlayerMovement* PlayerFlightModel() {
    const PlayerSlot* s = ObjectList[0].kind == KIND_PLAYER ? PlayerSlotOf(&ObjectList[0]) : nullptr;
    return s ? s->movement : nullptr;
}

}  // namespace

Point HorizonPoint(int32_t degrees) { return g_horizon[WrapDegrees(degrees)]; }

// The pane goes before the window it was made on. Both pointers end up null, so another call does
// nothing and ScratchPane builds anew.
void FreeInstruments() {
    if (g_scratchPane) PaneDestroy(g_scratchPane);
    if (g_scratch) WindowDestroy(g_scratch);
    g_scratchPane = nullptr;
    g_scratch = nullptr;
}

void DrawAttitudeIndicator(const PlayerCockpit* c) {
    const int32_t* a = c->artHorizon;
    // The table is built once, with the radius of the record first drawn; until then HorizonPoint
    // returns zero points.
    if (!g_horizonBuilt) BuildHorizon(a[7]);
    const bool hi = HiRes();
    const int32_t s = hi ? 2 : 1;
    Pane* pane = ScratchPane(s * a[2], s * a[3]);
    if (!pane || !CockpitRender.cockpitPane) return;

    const WorldObject& player = ObjectList[0];
    int32_t pitch = AngleToDegrees(player.orientation.pitch);
    // Past half a turn the pitch counts as negative, so 350 degrees becomes -10 and moves the
    // centre one row down, two at the doubled size.
    if (pitch > 180) pitch -= 360;
    const int32_t roll = WrapDegrees(AngleToDegrees(player.orientation.roll));
    const Point centre = hi ? Point{2 * a[4], 2 * a[5] - pitch / 5} : Point{a[4], a[5] - pitch / 10};
    const int32_t k = hi ? 4 : 2;
    const Point h = g_horizon[roll], up = g_horizon[WrapDegrees(roll - 90)], down = g_horizon[WrapDegrees(roll + 90)];
    const int32_t hx = h.x * k, hy = h.y * k;
    const bool night = CockpitRender.pnvsOn != 0;
    // Fills a quad between the horizon line and the same line moved against side. up is the entry
    // a quarter turn back, (0, radius) at zero roll, so subtracting it puts the sky above the
    // line. The first vertex carries the fill colour.
    auto half = [&](Point side, int32_t colour) {
        const int32_t sx = side.x * k, sy = side.y * k;
        PolyVertex v[4] = {};
        v[0] = {centre.x + hx, centre.y + hy, colour, 0, 0, 0};
        v[1] = {centre.x - hx, centre.y - hy, 0, 0, 0, 0};
        v[2] = {centre.x - hx - sx, centre.y - hy - sy, 0, 0, 0, 0};
        v[3] = {centre.x + hx - sx, centre.y + hy - sy, 0, 0, 0, 0};
        PolygonFill(pane, 4, v);
    };
    half(up, night ? kHorizonSkyNight : kHorizonSky);
    half(down, night ? kHorizonGroundNight : kHorizonGround);
    // The shape has to follow the two fills, which would otherwise cover it.
    DrawCockpitShape(pane, a[6], 0, 0);
    PaneCopy(pane, 0, 0, CockpitRender.cockpitPane, s * a[0], s * a[1], kCopyPlain);
}

RwrContact* NextRwrContact(PlayerCockpit* c, bool first) {
    const int32_t n = c->rwrCount < 0 ? 0 : c->rwrCount > kRwrContactsMax ? kRwrContactsMax : c->rwrCount;
    if (first)
        for (int32_t i = 0; i < n; ++i) c->rwrContacts[i].drawn = 0;
    RwrContact* best = nullptr;
    int32_t priority = -1;
    for (int32_t i = 0; i < n; ++i) {
        RwrContact& k = c->rwrContacts[i];
        // The strict comparison keeps the earlier of two equal contacts, and the start at -1 lets
        // priority 0 through.
        if (!k.drawn && k.priority > priority) {
            best = &k;
            priority = k.priority;
        }
    }
    if (best) best->drawn = 1;
    return best;
}

void DrawRWRScope(PlayerCockpit* c) {
    DrawPanelShape(kRwrScopeShape, c->rwrScope.x, c->rwrScope.y);
    for (int32_t shown = 0; shown < kRwrShownMax; ++shown) {
        const RwrContact* best = NextRwrContact(c, shown == 0);
        if (!best) break;
        DrawRWRSymbol(c->rwrScope.x + best->x, c->rwrScope.y + best->y, *best);
    }
}

void DrawRWRSymbol(int32_t x, int32_t y, const RwrContact& contact) {
    // State 2 shows steadily, as a lock only if the emitter's target is the player; state 3
    // flashes the lock shape on odd frames; other states draw nothing.
    const uint8_t state = Object_GetDetectState(contact.object);
    if (state == 2) {
        const bool locked = Object_GetTarget(contact.object, 1, -1) == &ObjectList[0];
        DrawPanelShape(locked ? kRwrLockShape : kRwrTrackShape, x, y);
    } else if (state == 3 && (RendPub_GetFrameNumber() & 1)) {
        DrawPanelShape(kRwrLockShape, x, y);
    }
}

void ScreenTextCase(int32_t x, int32_t y, const char* text, const uint8_t* table) {
    char upper[64];
    size_t n = 0;
    // At most 63 characters are kept. The cast to unsigned char matters because toupper is
    // undefined for other negative values.
    for (; text[n] && n + 1 < sizeof upper; ++n) upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
    upper[n] = '\0';
    const bool hi = HiRes();
    const void* font = CockpitRender.fonts[hi ? 3 : 0];
    if (!font || !Graphics.pane) return;
    const int32_t s = hi ? 2 : 1;
    FontDrawString(Graphics.pane, s * x, s * y, font, upper, table);
}

void DrawUpFront(const PlayerCockpit* c) {
    const uint8_t* table = Graphics.TextColourTables[kTextSlots];
    const int32_t n = c->upfrontCount < 0 ? 0 : c->upfrontCount > kCockpitUpfrontMax ? kCockpitUpfrontMax : c->upfrontCount;
    // Lines without a position in the record are dropped.
    auto at = [&](int32_t i, int32_t dx, const char* text) {
        if (i < n) ScreenTextCase(c->upfront[i].x + dx, c->upfront[i].y, text, table);
    };
    char line[48];
    switch (c->upfrontState) {
    case kUpFrontEngine: {
        const PlayerMovement* m = PlayerFlightModel();
        if (!m) return;
        std::snprintf(line, sizeof line, "L E TRQ:%03ld", static_cast<long>(m->engineTorque[0]));
        at(0, 0, line);
        std::snprintf(line, sizeof line, "R E TRQ:%03ld", static_cast<long>(m->engineTorque[1]));
        at(1, 0, line);
        std::snprintf(line, sizeof line, "ROTOR RPM:%03ld", static_cast<long>(m->rotorRpm >> 16));
        at(0, 51, line);
        std::snprintf(line, sizeof line, "OP TEMP:%03ld", static_cast<long>(m->engineTemp[0]));
        at(1, 51, line);
        break;
    }
    case kUpFrontTarget: {
        const WorldObject* t = Object_GetTarget(&ObjectList[0], 1, -1);
        if (!t) {
            at(0, 0, "No Target");
            break;
        }
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(kUpFrontTargetNameMax), t->name);
        at(0, 0, line);
        if (const char* what = TargetCategory(t)) at(1, 0, what);
        break;
    }
    case kUpFrontStartUp:
        for (int32_t i = 0; i < n; ++i)
            if (c->upfrontTexts[i]) at(i, c->upfrontScroll, c->upfrontTexts[i]);
        break;
    default:
        break;
    }
}

// The subtype modulo 4 decides first: 5 gives 1, a secondary target. Only remainders other than 0
// and 1 fall through to the side.
const char* TargetCategory(const WorldObject* t) {
    const int32_t priority = Object_GetDamageSubtype(t) % 4;
    return priority == 0   ? "PRIMARY TARGET"
           : priority == 1 ? "SECONDARY TARGET"
           : t->side == 0  ? "FRIENDLY TARGET"
           : t->side == 2  ? "ENEMY TARGET"
           : t->side == 1  ? "NEUTRAL "
                           : nullptr;
}

void UpdateUpFront(PlayerCockpit* c) {
    const int32_t frame = static_cast<int32_t>(RendPub_GetFrameNumber());
    if (c->upfrontState == kUpFrontStartUp) {
        if (frame <= c->upfrontEndFrame) {
            for (const char*& text : c->upfrontTexts) text = "****";
            if (frame >= 2) c->upfrontScroll += 16;
        } else {
            c->upfrontState = kUpFrontEngine;
        }
    }
    // Going from the target page to the start-up state meets an end frame of 10, so once the frame
    // number is past that, the next update moves on to the engine page.
    if (c->upfrontState == kUpFrontTarget) {
        c->upfrontEndFrame = 10;
        c->upfrontScroll = 10;
    }
}

void UpFrontNextPage(PlayerCockpit* c) {
    c->upfrontState = c->upfrontState == kUpFrontEngine ? kUpFrontTarget
                      : c->upfrontState == kUpFrontTarget ? kUpFrontStartUp
                                                          : kUpFrontTarget;
}

void UpFrontEnginePage(PlayerCockpit* c) { c->upfrontState = kUpFrontEngine; }
