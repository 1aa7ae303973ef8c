/*
 * Runs the navigation map screen from opening to exit. nmrun reads the settings, opens the screen
 * through NMInit, then repeats NMUpdateScene and a present until the running flag drops, and
 * finally puts back the keyboard hook, palette pointer and input set it replaced. Each update
 * turns the pointer into one operation code, which picks the drawing style and cursor, then
 * applies keys and the operation, and redraws if something asked for it. The selection lives in
 * the screen record and is copied to the shared navmap state, where the renderer reads it. Drawing
 * goes to separate picture, icon and line layers that NMRender stacks onto the screen.
 */
#include "navmap/wnavmap.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "god/startup.h"
#include "graphics/blit.h"
#include "graphics/driver.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/quit.h"
#include "input/kbdlib.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "navmap/basefunc.h"
#include "navmap/briefing.h"
#include "navmap/navcore.h"
#include "navmap/navicons.h"
#include "navmap/popup.h"
#include "navmap/samradii.h"
#include "navmap/scrollbar.h"
#include "navmap/shades.h"
#include "navmap/waypoint.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"

int32_t NM_AltXOut;
int32_t NavMap_RedrawRequest;
// -2 switches hover tracking off: NMButtonAt stores the button under the pointer here only when
// the value is something else.
int32_t Button_OverThisOne = -2;
int32_t Button_LastHighlighted = -1;

namespace {

constexpr const char* kWnavmap = "navmap\\wnavmap";
constexpr const char* kWnavcore = "navmap\\wnavcore";
constexpr int32_t kMapAreaRight = 393, kMapAreaBottom = 397;
constexpr int32_t kScreenBytes = 640 * 480;

int32_t g_trace = 0;
// Set once a press has been reported, so that a button still down on the next look counts as held.
bool g_leftLatch = false, g_rightLatch = false;
Window g_screenWindow{};
Pane g_screenPane{};
KeyboardHookFn g_savedKeyHook = nullptr;

// Style set for each op before its action.
constexpr int32_t kOpStyle[13] = {0, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x40};
// Cursor frame for each operation, indexed by the same code as kOpStyle; a new operation needs an
// entry in both.
constexpr int32_t kOpCursor[13] = {0, 3, 3, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1};

// The background music update the sound start-up installs: nothing plays
// music in this program.
void BGMusic_Updatep() {}

// Null when neither window exists, so callers test the result.
Window* Screen() { return g_screenWindow.pixels ? &g_screenWindow : Graphics.window; }

// The pointer is drawn over the finished screen for the presented frame
// only, so the map's own pixels stay as they are.
void PresentWithPointer() {
    Window* w = Screen();
    ShapeTable* shapes = GetMouseShapes();
    if (!w || !shapes) {
        PresentFrame();
        return;
    }
    int32_t b[4];
    // The bounds are inclusive on all four sides. Clipping them to the window keeps the saved rows
    // inside its pixels when the pointer hangs over an edge.
    ShapeBounds(shapes, MouseState.frame, MouseState.x, MouseState.y, 0, b);
    const int32_t x0 = std::max(b[0], 0), y0 = std::max(b[1], 0);
    const int32_t x1 = std::min(b[2], w->maxX), y1 = std::min(b[3], w->maxY);
    std::vector<uint8_t> under;
    // A pointer wholly off the screen leaves an empty box; nothing is saved then, and the same
    // test skips the copy back.
    if (x1 >= x0 && y1 >= y0)
        for (int32_t y = y0; y <= y1; ++y) {
            const uint8_t* row = w->pixels + size_t(y) * size_t(w->maxX + 1);
            under.insert(under.end(), row + x0, row + x1 + 1);
        }
    const Pane whole{w, 0, 0, w->maxX, w->maxY};
    ShapeDraw(&whole, shapes, MouseState.frame, MouseState.x, MouseState.y);
    PresentFrame();
    size_t at = 0;
    if (x1 >= x0 && y1 >= y0)
        for (int32_t y = y0; y <= y1; ++y) {
            uint8_t* row = w->pixels + size_t(y) * size_t(w->maxX + 1);
            std::memcpy(row + x0, under.data() + at, size_t(x1 - x0 + 1));
            at += size_t(x1 - x0 + 1);
        }
}

// Whether this visit's store reached the disk: a BG.RAW that could not be
// written (read-only, a full disk, a folder that takes no file) leaves the
// screen unstored, and an older file is not this screen.
bool g_screenStored = false;

void NMScreenStore() {
    // Cleared before anything can fail, so an early return cannot leave an earlier store looking
    // current.
    g_screenStored = false;
    Window* w = Screen();
    if (!w || size_t(w->maxX + 1) * size_t(w->maxY + 1) != size_t(kScreenBytes)) return;
    g_screenStored = SaveWholeFileQuietly("BG.RAW", w->pixels, kScreenBytes) != 0;
}

// True when the stored screen came back.
bool NMScreenRestore() {
    Window* w = Screen();
    if (!g_screenStored || !w || size_t(w->maxX + 1) * size_t(w->maxY + 1) != size_t(kScreenBytes)) return false;
    // A store serves one restore: the flag drops before the load, so a second call without a new
    // store returns false.
    g_screenStored = false;
    // A file of any other size is not the stored screen.
    return FileExists("BG.RAW") && LoadWholeFileInto(w->pixels, kScreenBytes, "BG.RAW") &&
           LastLoadedSize == uint32_t(kScreenBytes);
}

void SetCursor(NavMapScreen* nm, int32_t frame) {
    nm->cursorFrame = frame;
    SetMouseCursor(frame);
}

// World Y runs up and the centre's Y runs down, hence the subtraction. With a map height of
// 0x600000, y = 0x180000 gives a centre of 0x480000 and a thumb fraction of 0.75. The view itself
// is not scrolled here.
void SelectionCentre(NavMapScreen* nm, int32_t x, int32_t y) {
    navmap.centerx = x;
    navmap.centery = navmap.lMapSizeY - y;
    Control_SB_positionSet(&navmap.MapVThumb, float(navmap.centery) / float(navmap.lMapSizeY));
    Control_SB_positionSet(&navmap.MapHThumb, float(navmap.centerx) / float(navmap.lMapSizeX));
    (void)nm;
}

// ---------------------------------------------------------------- hits

struct Hit {
    int32_t kind;    // 2 icon, 4 waypoint; +1 the selected record
    int32_t index;
};
constexpr int32_t kHitLimit = 416;

bool MarkerHit(int32_t shape, int32_t viewX, int32_t viewY, int32_t x, int32_t y) {
    return navmap.iconShapes && ShapeHitTest(navmap.iconShapes, shape, x, y, viewX, viewY);
}

// Lists what lies under a view point, in an order SelectFromHits depends on: icons with aircraft
// 0, icons with aircraft 1, the first two icons again if of kind 1 or 2, then waypoints. The
// selected record gets an odd kind. The list needs room for kHitLimit entries and the end mark.
int32_t PointerHits(NavMapScreen* nm, int32_t x, int32_t y, Hit* list) {
    int32_t n = 0;
    auto add = [&](int32_t kind, int32_t index) {
        if (n < kHitLimit) list[n++] = Hit{kind, index};
    };
    const bool iconSelected = nm->selectionKind == 2;
    for (int32_t pass = 0; pass < 3; ++pass)
        for (int32_t i = 0; i < (pass == 2 ? 2 : kNavIcons); ++i) {
            const NavMapIcon& icon = NavMapIcons[i];
            // A side bit shared with the screen state hides the icon, so a hidden icon cannot be
            // picked in these two passes.
            if (pass < 2 && (!icon.on || icon.aircraft != pass || !icon.shape || (icon.sideMask & nm->state)))
                continue;
            if (pass == 2 && !((icon.kind == 1 || icon.kind == 2) && icon.shape && icon.on)) continue;
            if (MarkerHit(icon.shape + icon.shapeOffset, icon.viewX, icon.viewY, x, y))
                add(2 + (iconSelected && nm->selectionIndex == i ? 1 : 0), i);
        }
    if (nm->waypointsShown)
        for (int32_t i = 0; i < NUM_WAYPOINTS; ++i) {
            const WayPoint& w = WayPnts[i];
            // Shape 0 stands in for the marker of each waypoint, so the area that can be hit does
            // not vary with the index.
            if (w.used && MarkerHit(0, w.viewX, w.viewY, x, y))
                add(4 + (nm->selectionKind == 4 && nm->selectionIndex == i ? 1 : 0), i);
        }
    list[n] = Hit{0, -1};
    return n;
}

// Repeated clicks on one spot step through a pile of items. With nothing marked the last hit is
// taken; otherwise the one before the marked hit, wrapping from the first to the last. For A, B, C
// the clicks give C, B, A, then C again. The list must not be empty.
void SelectFromHits(NavMapScreen* nm, const Hit* list, int32_t n) {
    int32_t marked = -1;
    for (int32_t i = 0; i < n; ++i)
        if (list[i].kind & 1) marked = i;
    const Hit& candidate = list[marked > 0 ? marked - 1 : n - 1];
    const int32_t kind = candidate.kind & ~1;
    if (candidate.kind & 1) {
        // The only item under the pointer is the selected one.
        if (kind != 4) {
            nm->selectionKind = 0;
            nm->selectionIndex = -1;
        }
        return;
    }
    nm->selectionKind = kind;
    nm->selectionIndex = candidate.index;
}

void SelectWaypoint(NavMapScreen* nm, NavMapScene* s, int32_t index) {
    nm->selectionKind = 4;
    nm->selectionIndex = index;
    // Kind in the upper 16 bits and index in the lower; NMRender unpacks it the same way.
    nm->selection = kSelectWaypoint << 16 | index;
    // Keeps the distance from pointer to marker so that a drag does not make the marker jump. With
    // the pointer at 103 and the marker at 100 the offset is 3, and moving the pointer to 110 puts
    // the marker at 107.
    nm->dragX = s->viewX - WayPnts[index].viewX;
    nm->dragY = s->viewY - WayPnts[index].viewY;
}

// Works out the operation for a pointer in the map area, in order of priority: a running drag, the
// vertical bar, the horizontal bar, an edit of the route, then the items under the pointer.
int32_t NMMapPointer(NavMapScene* s, NavMapScreen* nm, int32_t events) {
    const int32_t px = MouseState.x, py = MouseState.y;
    s->viewX = px - kNavViewLeft + navmap.scrollX;
    s->viewY = py - kNavViewTop + navmap.scrollY;
    // A drag goes on while the right button is held. Testing it ahead of the bars keeps them from
    // taking over when the pointer crosses one.
    if (s->op == kOpDrag && events == 8) return kOpDrag;
    s->scroll = 0;
    const int32_t down = MouseState.left ? 1 : 0;
    int32_t zone = Control_SB_Track(&navmap.MapVThumb, px, py, down);
    Control_SB_Step(&navmap.MapVThumb);
    if (zone != kZoneStrayed && zone != kZoneIdle) {
        s->zone = zone;
        return kOpVerticalBar;
    }
    zone = Control_SB_Track(&navmap.MapHThumb, px, py, down);
    Control_SB_Step(&navmap.MapHThumb);
    if (zone != kZoneStrayed && zone != kZoneIdle) {
        s->zone = zone;
        return kOpHorizontalBar;
    }
    int32_t r = kOpMapView;
    const bool waypointSelected = nm->selectionKind == 4 && nm->selectionIndex >= 0;
    // A left press on a leg splits it: the new waypoint follows the leg's start, so leg 2 yields
    // waypoint 3, selected at once. If the insert is refused, the press goes on to the item
    // search.
    if (events == 1 && nm->waypointsShown) {
        const int32_t leg = WayPoint_LegAtPoint(px, py);
        if (leg >= 0 && WayPoint_Insert(leg, s->viewX, s->viewY)) {
            r = kOpWaypointSelected;
            SelectWaypoint(nm, s, leg + 1);
        }
    } else if (events == 4 && waypointSelected && WayPnts[nm->selectionIndex].type == 0 &&
               !MarkerHit(0, WayPnts[nm->selectionIndex].viewX, WayPnts[nm->selectionIndex].viewY, s->viewX,
                          s->viewY)) {
        // Moved here: the drag offset is nothing, the marker lands under the pointer.
        nm->dragX = nm->dragY = 0;
        r = kOpDrag;
    }
    Hit list[kHitLimit + 1];
    const int32_t hits = PointerHits(nm, s->viewX, s->viewY, list);
    // Leaves early when an edit has already been chosen, so the same press cannot also change the
    // selection.
    if (hits == 0 || r != kOpMapView) return r;
    r = kOpOverItem;
    if (events == 1) {
        SelectFromHits(nm, list, hits);
        if (nm->selectionKind == 2) {
            r = kOpIconSelected;
            nm->selection = kSelectIcon << 16 | nm->selectionIndex;
        } else if (nm->selectionKind == 4) {
            r = kOpWaypointSelected;
            SelectWaypoint(nm, s, nm->selectionIndex);
        } else {
            nm->selection = 0;
        }
    }
    // The right press over the marker was reported as 4 and did nothing; the next look reports 8
    // and the drag starts here, using the offset stored when the waypoint was selected.
    if (events == 8 && waypointSelected && WayPnts[nm->selectionIndex].type == 0 &&
        MarkerHit(0, WayPnts[nm->selectionIndex].viewX, WayPnts[nm->selectionIndex].viewY, s->viewX, s->viewY))
        r = kOpDrag;
    return r;
}

int32_t NMBriefPointer(NavMapScene* s, NavMapScreen*) {
    const int32_t zone = Control_SB_Track(&navmap.BriefThumb, MouseState.x, MouseState.y, MouseState.left ? 1 : 0);
    Control_SB_Step(&navmap.BriefThumb);
    if (zone != kZoneStrayed && zone != kZoneIdle) {
        s->zone = zone;
        // The fraction covers just the part of the text that does not fit: 0 is the top, and 1
        // brings the end of the text to the bottom of the view.
        s->scroll = FloatToInt32(float(BriefData.totalHeight - kBriefHeight) * Control_SB_Fraction(&navmap.BriefThumb));
        return kOpBriefBar;
    }
    return kOpBriefView;
}

}  // namespace

// ---------------------------------------------------------------- trace and screen

void NavStat_Trace(const char* module, int32_t number, const char* format, ...) {
    if (!g_trace) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Opened and closed for each entry, so what was logged before a crash is already handed to the
    // system. Text beyond 511 characters has been cut off.
    if (FILE* f = std::fopen("navstat.err", "a+")) {
        std::fprintf(f, "FILE: %s (%d) -- %s\n", module, number, text);
        std::fclose(f);
    }
}

// Copies the window's description but not its pixels, so drawing through the copy still reaches
// the real screen.
void NavMap_ScreenSave() {
    if (Graphics.window) g_screenWindow = *Graphics.window;
    g_screenPane = Pane{&g_screenWindow, 0, 0, g_screenWindow.maxX, g_screenWindow.maxY};
}

Pane* NavMap_ScreenPane() {
    if (!g_screenWindow.pixels) NavMap_ScreenSave();
    // One Pane is shared by all callers, so its rectangle is set back to the full screen on each
    // call.
    NMRectSet(&g_screenPane, 0, 0, g_screenWindow.maxX, g_screenWindow.maxY);
    return &g_screenPane;
}

// ---------------------------------------------------------------- pointer

int32_t Pointer_ButtonEvents() {
    // A press since the last look is a press, even when the button went up
    // again in between (a tap) or went up and down again (a double click).
    const int32_t presses = MouseTakePresses();
    // Dropping the latch makes a fresh press count as new even if the release before it was never
    // seen.
    if (presses & 1) g_leftLatch = false;
    if (presses & 2) g_rightLatch = false;
    const bool left = MouseState.left != 0 || (presses & 1), right = MouseState.right != 0 || (presses & 2);
    // Results: 0 nothing, 1 left pressed, 2 left held, 4 right pressed, 8 right held, 16 both
    // down. A held right button overrides what the left one produced.
    int32_t result = 0;
    if (left) {
        if (g_leftLatch) result = 2;
        else if (right) result = 16;
        else {
            g_leftLatch = true;
            result = 1;
        }
    } else {
        g_leftLatch = false;
    }
    if (right) {
        if (g_rightLatch) return 8;
        // The right latch stays clear here, so 16 repeats while left is down; if right is still
        // down once left is up, it is reported as a new press, 4.
        if (left) return 16;
        g_rightLatch = true;
        return 4;
    }
    g_rightLatch = false;
    return result;
}

int32_t NMInMapArea() {
    const int32_t x = MouseState.x, y = MouseState.y;
    // The area runs to x 392 and y 396, past the map pane's 383 and 387, so a pointer in that
    // margin still reaches the bar tracking.
    return x >= kNavViewLeft && x < kMapAreaRight && y >= kNavViewTop && y < kMapAreaBottom;
}

int32_t NMButtonAt(NavMapScreen* nm) {
    int32_t found = -1;
    // Searches from the highest index down, so where buttons overlap the later one is found.
    for (int32_t i = NM_BNUM - 1; i >= 0 && found < 0; --i) {
        const NavMapButton& b = nm->pButtons[i];
        if (MouseState.x >= b.left && MouseState.x < b.right && MouseState.y >= b.top && MouseState.y < b.bottom)
            found = i;
    }
    if (Button_OverThisOne != -2) Button_OverThisOne = found;
    return found;
}

int32_t NMClassifyPointer(NavMapScene* s, NavMapScreen* nm) {
    const int32_t events = Pointer_ButtonEvents();
    s->events = events;
    bool in = NMInMapArea() != 0;
    // A thumb that is being held, or a waypoint drag, stays in charge when the pointer slips out
    // of the map area; otherwise the movement would break off at the edge.
    if (nm->briefing && navmap.BriefThumb.zone == kZoneThumb) in = true;
    if (!nm->briefing && (navmap.MapVThumb.zone == kZoneThumb || navmap.MapHThumb.zone == kZoneThumb)) in = true;
    if (s->op == kOpDrag && events == 8) in = true;
    int32_t op;
    if (in) {
        NMInputMapAreaSet();
        op = nm->briefing ? NMBriefPointer(s, nm) : NMMapPointer(s, nm, events);
    } else {
        navmap.BriefThumb.zone = kZoneIdle;
        NMInputMapButtonsSet();
        op = kOpPanel;
        const bool onPanel =
            nm->background && ShapeHitTest(nm->background, 0, MouseState.x, MouseState.y, 0, 0);
        // Buttons are looked up only where the background shape has no hit. Elsewhere on the panel
        // s->button keeps its earlier value.
        if (!onPanel) {
            s->button = NMButtonAt(nm);
            // During the briefing just buttons 3 and 8 react; the rest count as plain panel.
            const bool responds = s->button >= 0 && (!nm->briefing || s->button == 3 || s->button == 8);
            if (responds) op = events != 0 ? kOpButtonEvent : kOpButton;
        }
    }
    s->op = op;
    return op;
}

// ---------------------------------------------------------------- start-up, render, exit

int32_t NMBGLoad(NavMapScreen* nm, const char* name) {
    nm->background = ShapeTableLoad(NavMap_DataFile(PathWart, name, ".SHP"));
    if (!nm->background) {
        ErrorLogFileNote("Map: picture", NavMap_DataFile(PathWart, name, ".SHP"), "", "the map does not open");
        return 0;
    }
    ShapeInfoGet(&nm->BGShp, nm->background, 0);
    if (!nm->BGShp.colours) AssertFailed(0, __FILE__, __LINE__, "%s", "pnm->BGShp.pPal!=NULL");
    for (int32_t i = 0; i < nm->BGShp.colourCount; ++i) {
        const uint8_t* e = nm->BGShp.colours + size_t(i) * kColourEntrySize;
        uint8_t rgb[768] = {};
        // Each colour entry is a palette index followed by three components. They go to that
        // index's place in a full-size table, 30 to 32 for index 10.
        std::memcpy(rgb + size_t(e[0]) * 3, e + 1, 3);
        PaletteSet(e[0], 1, rgb);
    }
    ShapeColoursToPalette(nm->background, 0, nm->palette);
    // Entries 0..127 will hold the theatre picture's colours: a value no
    // search can match keeps them out of every nearest-colour choice.
    for (int32_t i = 0; i < kNavPicturePalette; ++i) {
        nm->palette[i * 3] = 255;
        nm->palette[i * 3 + 1] = 0;
        nm->palette[i * 3 + 2] = 226;
    }
    Palette_CurrentSet(nm->palette);
    ShapeDraw(NavMap_ScreenPane(), nm->background, 0, 0, 0);
    // Other code searches colours through findpal; nmrun saved the old pointer and restores it at
    // the end.
    findpal = CurrentPalette;
    return 1;
}

void NMRender(NavMapScreen* nm, int32_t state, int32_t style) {
    Window* screen = Screen();
    if (!screen) return;
    Pane view{screen, 79, 83, 393, 397};
    PaneWipe(&view, NearestColour(0));
    if (style & kStyleBriefing) {
        NavMap_BriefDraw(screen);
        return;
    }
    // Unpacks the selection into an index for its own kind and -1 for the other, so at most one of
    // the two layers draws a selected item.
    const int32_t selectedWaypoint = (navmap.selection >> 16) == kSelectWaypoint ? (navmap.selection & 0xFFFF) : -1;
    const int32_t selectedIcon = (navmap.selection >> 16) == kSelectIcon ? (navmap.selection & 0xFFFF) : -1;
    // The style bits say which layers to redraw. A layer left out keeps its earlier pixels and can
    // still be copied below.
    if (style & 0x108) WayPoint_Draw(&navmap.NMlinewin.pane, WayPnts, NUM_WAYPOINTS, selectedWaypoint);
    if (style & 0x204) NavMap_IconsDraw(&navmap.NMobjwin.pane, NavMapIcons, selectedIcon, state);
    // The route's legs, over the icons, stop a pixel short of the selected icon's labels.
    if ((style & 0x108) && (style & 0x204) && selectedIcon >= 0 && selectedIcon < kNavIcons) {
        const NavMapIcon& icon = NavMapIcons[selectedIcon];
        const Pane& lines = navmap.NMlinewin.pane;
        const int32_t reach = NavMap_MarkReach(kIconHighlightShape);
        for (const char* text : {icon.name, icon.role}) {
            int32_t x0, y0, x1, y1;
            NavMap_LabelBox(text, icon.viewX - navmap.scrollX, icon.viewY - navmap.scrollY, reach, 2, &x0, &y0, &x1, &y1);
            const Pane box{lines.window, lines.x0 + std::max(x0, 0), lines.y0 + std::max(y0, 0),
                           std::min(lines.x0 + x1, lines.x1), std::min(lines.y0 + y1, lines.y1)};
            if (box.x0 <= box.x1 && box.y0 <= box.y1) PaneWipe(&box, C_TRANSPARENT);
        }
    }
    if (style & kStylePicture) {
        NavMap_PictureDraw(&navmap.NMbackwin.pane);
        NavMap_LinesDraw(&navmap.NMbackwin.pane);
        if (!(state & kStateFarpsHidden)) NavMap_FARPSDraw(&navmap.NMbackwin.pane);
        if (!(state & kStateRingsHidden)) SAM_ThreatsDraw(&navmap.NMbackwin.pane);
    }
    // Stacks the layers from the bottom up: picture, icons, route. The upper two skip transparent
    // pixels, and the route copy also applies the remap that turns leg values into the visible
    // colour.
    view = Pane{screen, 79, 83, 383, 387};
    PaneCopy(&navmap.NMbackwin.pane, 0, 0, &view, 0, 0, kCopyPlain);
    if (style & kStyleShowIcons) PaneCopy(&navmap.NMobjwin.pane, 0, 0, &view, 0, 0, kCopyKeyed + C_TRANSPARENT);
    if (style & kStyleShowWaypoints)
        PaneCopy(&navmap.NMlinewin.pane, 0, 0, &view, 0, 0, kCopyRemapKeyed + C_TRANSPARENT);
    (void)nm;
    // The wipe above covers more than the map pane, so the bars have to be drawn again at the end.
    NavMap_ScrollBarsDraw(NavMap_ScreenPane());
}

void NavMap_RenderUpdate(NavMapScreen* nm) {
    // The briefing replaces whatever style was set; a style of 0 draws nothing.
    if (nm->briefing) nm->style = kStyleBriefing;
    if (nm->style) NMRender(nm, nm->state, nm->style);
}

void NMRedrawAll(NavMapScreen* nm) {
    // With waypoints shown this makes 0x30D, the full style that NMInit starts with.
    nm->style = 0x205 | (nm->waypointsShown ? 0x108 : 0);
    // Scrolls before drawing and then clears the request, so the view jumps to the centre once and
    // is free to move afterwards.
    if (nm->recentre) {
        NavMap_ScrollToCentre(navmap.centerx, navmap.centery);
        Control_SB_positionSet(&navmap.MapVThumb, float(navmap.centery) / float(navmap.lMapSizeY));
        Control_SB_positionSet(&navmap.MapHThumb, float(navmap.centerx) / float(navmap.lMapSizeX));
        nm->recentre = 0;
    }
    SAM_WorldUnits2IconUnits();
    NMRender(nm, nm->state, nm->style);
}

int32_t NMInit(NavMapScreen* nm, const char* background, const char* buttons) {
    *nm = NavMapScreen{};
    nm->selectionIndex = -1;
    nm->running = 1;
    nm->style = 0x30D;
    nm->waypointsShown = 1;
    NavStat_Trace(kWnavmap, 1, "ans = NMBGLoad(pnm,BGFile)");
    // Comes first because it sets the palette that the colour searches further down rely on. A
    // failed step returns 0 and frees nothing; nmrun calls NMExit in either case.
    if (!NMBGLoad(nm, background)) return 0;
    NavStat_Trace(kWnavmap, 2, "ans = FontText_Initialize()");
    if (!FontText_Initialize()) return 0;
    NavStat_Trace(kWnavmap, 3, "ans = NMButtonsLoad(pnm,ButtonFile)");
    if (!NMButtonsLoad(nm, buttons)) return 0;
    NavStat_Trace(kWnavmap, 4, "ans = fXNavMapInit()");
    if (!fXNavMapInit()) {
        NavStat_Trace(kWnavmap, 5, "return 0");
        return 0;
    }
    NavStat_Trace(kWnavmap, 6, "RGBTranslateMouse()");
    RGBTranslateMouse();
    NavStat_Trace(kWnavmap, 7, "_NMButtonsDraw(pnm)");
    _NMButtonsDraw(nm);
    NavStat_Trace(kWnavmap, 8, "SAM_ThreatBuild()");
    SAM_ThreatBuild();
    NavStat_Trace(kWnavmap, 9, "NavMap_WaypointLookAsideSet()");
    NavMap_WaypointLookAsideSet();
    NavStat_Trace(kWnavmap, 10, "SAM_WorldUnits2IconUnits()");
    // Needs the threats that SAM_ThreatBuild has just made, and must precede the render that draws
    // them.
    SAM_WorldUnits2IconUnits();
    Control_SB_positionSet(&navmap.MapVThumb, float(navmap.centery) / float(navmap.lMapSizeY));
    Control_SB_positionSet(&navmap.MapHThumb, float(navmap.centerx) / float(navmap.lMapSizeX));
    NavStat_Trace(kWnavmap, 11, "NMRender(pnm->state,pnm->style,0,0)");
    NMRender(nm, nm->state, nm->style);
    NavStat_Trace(kWnavmap, 12, "MOUSE_force_move(pnm->pButtons[NM_BNUM-1].mx,pnm->pButtons[NM_BNUM-1].my)");
    MOUSE_force_move(nm->pButtons[NM_BNUM - 1].mx, nm->pButtons[NM_BNUM - 1].my);
    return 1;
}

void NMExit(NavMapScreen* nm) {
    NavMap_WindowsFree();
    // Also runs after a failed start, when there may be no background to free; clearing the
    // pointer prevents a second free.
    if (nm->background) ShapeTableFree(nm->background);
    nm->background = nullptr;
    NMButtonsFree(nm);
    SetCursor(nm, 0);
}

// ---------------------------------------------------------------- the scene

int32_t NMUpdateScene(NavMapScene* s, NavMapScreen* nm) {
    int32_t refresh = 1;
    int32_t cancelled = 0;
    // Held back because the cancelled quit below draws once with an altered style.
    const int32_t keptStyle = nm->style;
    NMClassifyPointer(s, nm);
    navmap.selection = nm->selection;
    InputRecord list{};
    NMInputList(&list);
    if (NMInputHas(&list, 35)) nm->running = 0;
    if (NMInputHas(&list, 58)) {
        // The options screen is not offered from the map: the key is read away.
        ClearKeyBuffer();
        int32_t code;
        while (KeyboardRead(&code)) {
        }
    }
    if (NMInputHas(&list, 40)) {
        MOUSE_force_move(320, 240);
        SetCursor(nm, 6);
        // The screen is stored before the box covers it, so that a cancelled quit can bring it
        // back.
        NMScreenStore();
        if (Dialog_ConfirmQuit(1) == 0) {
            nm->running = 0;
            NM_AltXOut = 1;
        } else {
            cancelled = 1;
            SetCursor(nm, 6);
            // Without the stored screen the map draws its own parts again:
            // the background and the buttons the box covered.
            if (!NMScreenRestore()) {
                ShapeDraw(NavMap_ScreenPane(), nm->background, 0, 0, 0);
                _NMButtonsDraw(nm);
            }
            nm->style |= kStylePicture;
            NavMap_RenderUpdate(nm);
            PresentWithPointer();
            nm->style = keptStyle;
            NM_AltXOut = 0;
        }
        // Discards keys left over from the dialog, so the map does not act on them.
        ClearKeyBuffer();
    }
    // Leaves before the operation is applied or anything is drawn, since the map is about to
    // close.
    if (!nm->running) return refresh;
    const int32_t op = s->op;
    nm->style = kOpStyle[op] | (nm->waypointsShown ? 0x108 : 0);
    SetCursor(nm, kOpCursor[op]);
    // A cancelled quit adds 1, which forces a redraw even if no scroll key was used.
    refresh = NMScrollKeys(s, nm, &list) + cancelled;
    switch (s->op) {
        case kOpButtonEvent:
        case kOpButton:
            refresh |= NMButtonKeys(s, nm, &list);
            break;
        case kOpIconSelected: {
            const NavMapIcon& icon = NavMapIcons[nm->selectionIndex];
            SelectionCentre(nm, icon.worldX, icon.worldY);
            refresh = 1;
            break;
        }
        case kOpDrag:
            // The index refers to WayPnts only when the selection is a waypoint, hence the test
            // here and again in the next case, where a drag goes on to centre the map on the moved
            // point.
            if (nm->selectionKind == 4)
                WayPoint_DragTo(nm->selectionIndex, s->viewX - nm->dragX, s->viewY - nm->dragY);
            [[fallthrough]];
        case kOpWaypointSelected:
            if (nm->selectionKind == 4)
                SelectionCentre(nm, WayPnts[nm->selectionIndex].worldX, WayPnts[nm->selectionIndex].worldY);
            refresh = 1;
            break;
        case kOpVerticalBar:
        case kOpHorizontalBar:
            refresh |= NavMap_ScrollFromThumbs();
            // Scrolling shifts the map picture, which the operation's own style does not redraw.
            nm->style |= kStylePicture;
            break;
        case kOpBriefBar:
            refresh |= NavMap_BriefScroll(s->scroll);
            break;
        default:
            break;
    }
    // Copied a second time because the keys and the operation may have changed it since the first
    // copy.
    navmap.selection = nm->selection;
    refresh |= NMWaypointKeys(nm, &list);
    // Takes up a redraw requested from elsewhere and clears it, so each request counts for one
    // pass.
    refresh |= NavMap_RedrawRequest;
    NavMap_RedrawRequest = 0;
    if (refresh) NavMap_RenderUpdate(nm);
    return refresh;
}

// ---------------------------------------------------------------- the run

int32_t nmrun() {
    // Without its keys the map stays shut and the flight flies on.
    if (!NMKeyMapInit()) return 0;
    NavMap_RedrawRequest = 0;
    g_trace = GetPrivateProfileInt("Backdoors", "NAVSTAT_DEBUG", 0, "zq.ini");
    std::remove("navstat.err");
    NavStat_Trace(kWnavcore, 1, "oldpal = findpal");
    // Saved before NMInit, whose background load points findpal at the current palette.
    const uint8_t* oldpal = findpal;
    NavStat_Trace(kWnavcore, 2, "Button_LastHighlighted=-1");
    Button_LastHighlighted = -1;
    OBJECTS_Numbers = GetPrivateProfileInt("Init", "ObjNum", 0, "Wrapper.ini");
    const int32_t z = GetPrivateProfileInt("Init", "MLoad", 4, "Wrapper.ini");
    for (int32_t i = 0; i < z; ++i) BGMusic_Updatep();
    g_savedKeyHook = KeyboardGetHook();
    KeyboardSetHook(BGMusic_Updatep);
    Button_OverThisOne = GetPrivateProfileInt("Init", "NavHi", -2, "Wrapper.ini");
    HTML_LeadingAdd = GetPrivateProfileInt("Init", "HLead", 0, "Wrapper.ini");
    HTML_DivisionDataFill();
    Waypoint_PlayerLineSet = GetPrivateProfileInt("NAVMAP", "PlayerLine", 0, "zq.ini");
    Scroll_ShiftDiff = GetPrivateProfileInt("NAVMAP", "ShiftDiff", 1, "zq.ini");
    NavMapScene s{};
    s.button = -1;
    NM_AltXOut = 0;
    // Clears the threats of an earlier visit before NMInit builds the list anew.
    SAM_ThreatDeleteAll();
    NMIconsTag = GetPrivateProfileInt("NAVMAP", "NATOIcons", 0, "ZQ.INI");
    // Paired with the NMInputPop at the end, which is reached whether or not the screen opened.
    NMInputPush();
    NMInputMapButtonsSet();
    NavMapScreen nm;
    NavStat_Trace(kWnavcore, 3, "_OK = NMInit( &NM, NM_BACKGROUND_FNAME, NM_BUTTONS_FNAME )");
    const int32_t ok = NMInit(&nm, NM_BACKGROUND_FNAME, NM_BUTTONS_FNAME);
    if (ok) {
        Thumb_MapCreate();
        Thumb_BriefCreate(BriefData.totalHeight);
        NavMap_RenderUpdate(&nm);
        DriverWaitRetrace();
        PresentWithPointer();
        // Drops keys pressed before the map appeared, so they do not act on it in the first pass.
        KeyboardReset();
        for (int i = 0; i < 3; ++i) KeyboardFlush();
        ClearKeyBuffer();
        while (nm.running == 1) {
            NavStat_Trace(kWnavcore, 4, "refresh = NMUpdateScene(&s,&NM)");
            NMUpdateScene(&s, &nm);
            BGMusic_Updatep();
            // Every pass shows the screen with the pointer: the host takes
            // its events at the retrace, and a closed window ends the map.
            DriverWaitRetrace();
            PresentWithPointer();
            host::clock::Pump();
            // A quit request ends the loop by the same flag as the exit key, so the clean-up below
            // still runs.
            if (host::QuitRequested()) nm.running = 0;
        }
    } else {
        NavStat_Trace(kWnavcore, 5, "goto NMOut");
    }
    // Shared by both outcomes: the hook and palette pointer were replaced before success was
    // known, so a failed start must undo them too.
    KeyboardSetHook(g_savedKeyHook);
    findpal = oldpal;
    NavMap_FontFree();
    NMExit(&nm);
    UntranslateMouse();
    NMInputPop();
    HTML_LeadingAdd = 0;
    return ok;
}
