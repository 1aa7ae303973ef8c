/*
 * Draws the player's cockpit over the world view and owns the resources this takes. The shared
 * CockpitRender state carries everything from one call to the next: InitCockpitRender prepares it
 * and sets started last, and ResetCockpitRender frees it and clears that flag, after which
 * RenderCockpit returns at once. Within a frame CockpitCurrentShapes must come first, because it
 * settles the resolution flag and the shape table that the background, gauges and lights then
 * read. Panel, readout, bar and needle positions are kept in 320x240 units and doubled at 640x480.
 * While night vision is on, shapes are drawn through a remap that matches the palette PNVS_Set
 * builds.
 */
#include "render/rndrcpit.h"

#include <cstdio>
#include <cstring>

#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "input/mouse.h"
#include "god/recorder.h"
#include "legos/cockpit/plyrcpit.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/gvector.h"
#include "platform/langtext.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "render/rndrihad.h"
#include "render/rndrinst.h"
#include "render/rndrmfd.h"
#include "render/pnvs.h"
#include "engine/rendpub.h"

CockpitRenderState CockpitRender;

namespace {

// These values index lastView, so each drawing path remembers the view it drew last and notices a
// change on its own.
constexpr int kPathDirect = 0, kPathPlanar = 1, kPathOther = 2;
// Marks a path that has drawn nothing yet. Views are stored in one byte, so 255 must not become a
// real view number.
constexpr uint8_t kNoView = 0xFF;
// A bar gauge rises a pixel (at 320x240) for every 6 % of its reading, red
// above 100 %; its face ends at 132 %, 22 pixels over its foot.
constexpr int32_t kBarFullScale = 132;

PlayerCockpit* Cockpit() { return PlayerCockpitOf(&ObjectList[0]); }

// RenderCockpit relies on this test before it dereferences the cockpit: a true result means that
// object 0 is followed, is a player and has cockpit data.
bool PlayerViewed() {
    const WorldObject* viewed = View.followed;
    return viewed == &ObjectList[0] && viewed->kind == KIND_PLAYER && Cockpit() != nullptr;
}

// maxX is the last column, so a 640-pixel window gives 639 and passes. Without a window the answer
// is low resolution.
bool HiRes() { return Graphics.window && Graphics.window->maxX >= 639; }

ShapeTable* LoadShapes(const char* name) {
    ShapeTable* t = ShapeTableLoad(name);
    if (!t) FatalError(50, name, "%s", name);
    return t;
}

// Draws a shape through the night-vision remap while night vision is on.
void DrawShapeOn(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y) {
    if (!table) return;
    if (CockpitRender.pnvsOn) {
        SetShapeRemap(CockpitRender.nightRemap);
        ShapeDrawRemapped(pane, table, n, x, y);
    } else {
        ShapeDraw(pane, table, n, x, y);
    }
}

// Loads the side-view picture of view 6 or 7 at the current resolution into
// the side-view buffer; any other view, or a file that does not fit the
// buffer, leaves no picture.
void LoadSideView(int view) {
    CockpitRenderState& r = CockpitRender;
    // Cleared before any early return, so that the picture of the previous view cannot be drawn
    // again; DrawSideViewPicture takes size 0 as no picture.
    r.sideView = ShapeTable{};
    if ((view != 6 && view != 7) || !r.sideViewBuffer) return;
    // The names are ordered by view, then by resolution: view 7 at 640x480 gives (7 - 6) + 2 = 3.
    // r.hiRes must already be current, which CockpitCurrentShapes sees to earlier in the frame.
    const char* name = r.sideViewNames[(view - 6) + (r.hiRes ? 2 : 0)];
    if (!LoadWholeFileInto(r.sideViewBuffer, r.sideViewBytes, name)) FatalError(50, name, "%s", name);
    ShapeTableOpen(&r.sideView, r.sideViewBuffer, LastLoadedSize);
}

// Takes the pointer by reference and nulls it, so a second call on the same slot does nothing.
void FreeEncodedPanel(uint8_t*& p) {
    if (p) FreeNamed(p, "Encoded Panel");
    p = nullptr;
}

// Shape n drawn alone on a cleared window and run-encoded against colour 0:
// the rows the world view may show through.
uint8_t* EncodePanel(const ShapeTable* shapes, int32_t n, int32_t width, int32_t height) {
    // The caller owns the returned block and gives it back through FreeEncodedPanel. Null comes
    // back when there are no shapes, when the window, pane or memory cannot be had, or when the
    // encoding fails.
    if (!shapes) return nullptr;
    Window* w = WindowConstruct(width, height);
    if (!w) return nullptr;
    Pane* pane = PaneConstruct(w, 0, 0, width - 1, height - 1);
    if (!pane) {
        WindowDestroy(w);
        return nullptr;
    }
    // Pixels the shape leaves untouched must hold 0, since that is the key colour of the encoding
    // below; leftover memory would count as panel.
    std::memset(w->pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    ShapeDraw(pane, shapes, n, 0, 0);
    uint8_t* runs = nullptr;
    // Two passes with the same key colour: the first measures the runs, the second writes them
    // into a block of exactly that size.
    const size_t size = WindowRunsSize(w, 0);
    if (size > 0) {
        runs = static_cast<uint8_t*>(MallocNamed(size, "Encoded Panel"));
        if (runs && !WindowEncodeRuns(w, runs, 0)) {
            FreeNamed(runs, "Encoded Panel");
            runs = nullptr;
        }
    }
    PaneDestroy(pane);
    WindowDestroy(w);
    return runs;
}

void DrawRegions(const int32_t* only, int count) {
    const CockpitRenderState& r = CockpitRender;
    for (int i = 0; i < count; ++i) {
        // Each entry of the list is an index into r.regions; a region whose shape is -1 is unused
        // and skipped.
        const CockpitRegion& g = r.regions[only[i]];
        if (g.shape != -1) DrawPanelShape(g.shape, g.x, g.y);
    }
}

void DrawSideViewPicture() {
    if (CockpitRender.sideView.size) DrawShapeOn(Graphics.pane, &CockpitRender.sideView, 0, 0, 0);
}

void DrawCockpitBackground(const PlayerCockpit* c) {
    CockpitRenderState& r = CockpitRender;
    const int view = View.view;
    const int path = Graphics.direct ? kPathDirect : Graphics.mode.kind == kModePlanar ? kPathPlanar : kPathOther;
    // The comparison is made per path, and InitCockpitRender fills lastView with kNoView, so the
    // first frame on a path always counts as changed.
    const bool changed = r.lastView[path] != view;
    r.lastView[path] = static_cast<uint8_t>(view);
    if (path == kPathOther) {
        // The encoded panels are kept until the view changes or slot 0 is empty. The window's
        // stencil is dropped along with them, before new ones are made.
        if (changed || !r.encodedPanel[0]) {
            FreeEncodedPanel(r.encodedPanel[0]);
            FreeEncodedPanel(r.encodedPanel[1]);
            if (Graphics.window) Graphics.window->stencil = nullptr;
            r.panelInvalid = 0;
            if (view == 1) {
                // CockpitCurrentShapes keeps one shape set resident, so the call for the other
                // resolution gets a null table and leaves its slot null.
                r.encodedPanel[0] = EncodePanel(r.svgaShapes, kEncodedPanelShape, 640, 480);
                r.encodedPanel[1] = EncodePanel(r.vgaShapes, kEncodedPanelShape, 320, 240);
            } else if (view == 6 || view == 7) {
                LoadSideView(view);
            }
        }
    } else if (changed || r.panelInvalid) {
        // The direct and planar paths redo this work only after a view change or
        // InvalidateCockpit, and the flag is cleared here so that one invalidation costs one
        // redraw.
        r.panelInvalid = 0;
        if (view == 1 && c->CockpitVariant != 0) DrawPanelShape(kLowerPanelShape, 0, 165);
        if (view == 6 || view == 7) LoadSideView(view);
    }
    if (view == 1) {
        // At low resolution the direct path draws the lower panel on every frame, at high
        // resolution only in the block above. It goes before the main panel, which therefore lies
        // on top where the two overlap.
        if (path == kPathDirect && !r.hiRes && c->CockpitVariant != 0) DrawPanelShape(kLowerPanelShape, 0, 165);
        DrawPanelShape(kPanelShape, 0, 0);
        if (path == kPathPlanar) {
            DrawPanelShape(kLowerPanelShape, 0, 165);
            const int32_t regions[] = {3, 7};
            DrawRegions(regions, 2);
        } else if (path == kPathOther) {
            const int32_t all[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
            DrawRegions(all, kCockpitRegionsMax);
        }
    } else if (view == 6 || view == 7) {
        DrawSideViewPicture();
    }
}

void DrawReadouts(const PlayerCockpit* c) {
    const CockpitRenderState& r = CockpitRender;
    const uint8_t* table = Graphics.TextColourTables[kTextWhite];
    for (int i = 0; i < kCockpitTexts; ++i) {
        const TextReadout& t = c->texts[i];
        // An x of 0 or -1 marks a readout this cockpit does not have.
        if (t.x == 0 || t.x == -1) continue;
        char text[16];
        // Readout 1 is padded to three digits and the others to two, so a value of 7 shows as 007
        // or 07.
        std::snprintf(text, sizeof text, i == 1 ? "%03d" : "%02d", t.value);
        for (int k = 0; text[k]; ++k) {
            if (r.hiRes) {
                // Characters are 6 pixels apart here and 4 at low resolution. With t.x = 100 the
                // second character lands at 200 + 6 + 1 = 207, or at 209 for readouts 5, 7 and 9.
                const int32_t e = (i == 5 || i == 7 || i == 9) ? 2 : 0;
                FontDrawChar(r.cockpitPane, 2 * t.x + 6 * k + 1 + e, 2 * t.y, r.fonts[3], text[k], table);
            } else {
                FontDrawChar(r.cockpitPane, t.x + 4 * k, t.y, r.fonts[1], text[k], table);
            }
        }
    }
}

void DrawBars(const PlayerCockpit* c) {
    const CockpitRenderState& r = CockpitRender;
    const int32_t green = Graphics.FixedColours[kFixedGreen], red = Graphics.FixedColours[kFixedRed];
    for (const BarGauge& b : c->bars) {
        if (b.x == 0) continue;
        // A reading off the gauge's face (a wrecked engine's, a negative
        // one) stays on it: the bar never runs out of its housing.
        const int32_t h = (b.value < 0 ? 0 : b.value > kBarFullScale ? kBarFullScale : b.value) / 6;
        // The bar is built from vertical lines side by side. A reading of 120 gives h = 20: green
        // runs from the foot to 20 above it, then red covers the part from 17 to 20. Red has to be
        // drawn second to show.
        const int columns = r.hiRes ? 5 : 2, scale = r.hiRes ? 2 : 1;
        for (int k = 0; k < columns; ++k) {
            const int32_t x = scale * b.x + k;
            PaneLine(r.cockpitPane, x, scale * b.y, x, scale * (b.y - h), kLineColour, green);
            if (b.value > 100) PaneLine(r.cockpitPane, x, scale * (b.y - 17), x, scale * (b.y - h), kLineColour, red);
        }
    }
}

void DrawLights(const PlayerCockpit* c) {
    const CockpitRenderState& r = CockpitRender;
    for (int i = 0; i < kCockpitLights; ++i) {
        const CautionLight& l = c->lights[i];
        // x640 of -1 marks an absent light at both resolutions, since it is tested before the
        // resolution is looked at. Lights carry separate 640x480 coordinates instead of doubled
        // ones.
        if (l.x640 == -1 || l.state == 0) continue;
        const int32_t shape = i <= 8 ? kLightShapeLow : kLightShapeHigh;
        if (r.hiRes)
            DrawShapeOn(r.cockpitPane, r.shapes, shape, l.x640, l.y640);
        else
            DrawShapeOn(r.cockpitPane, r.shapes, shape, l.x, l.y);
    }
}

void DrawNeedles(const PlayerCockpit* c) {
    const CockpitRenderState& r = CockpitRender;
    const int32_t colour = r.pnvsOn ? kNeedleColourNight : kNeedleColour;
    for (const DialGauge& d : c->dials) {
        if (d.x == 0) continue;
        // A step outside the table falls back to the first needle position, which keeps the read
        // of d.points within bounds.
        const int32_t step = d.step >= 0 && d.step < kCockpitNeedleStepsMax ? d.step : 0;
        const Point end = d.points[step];
        if (!r.hiRes) {
            PaneLine(r.cockpitPane, d.x, d.y, end.x, end.y, kLineColour, colour);
            continue;
        }
        // At 640x480 five lines start from a small cross around the pivot and meet at one tip,
        // which gives a needle that is thick at the base and pointed at the end.
        const int32_t from[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& f : from)
            PaneLine(r.cockpitPane, 2 * d.x + f[0], 2 * d.y + f[1], 2 * end.x, 2 * end.y, kLineColour, colour);
    }
}

void LoadTextTable(CockpitTextTable& t, const char* chunk) {
    // A table already loaded is kept, so a repeated InitCockpitRender neither leaks nor reloads
    // it.
    if (t.entries) return;
    t.entries = LoadTextChunk(chunk, &t.count);
}

void FreeTextTable(CockpitTextTable& t) {
    if (!t.entries) return;
    // The strings are separate blocks, so they go before the array that holds their pointers.
    // Resetting the table afterwards lets LoadTextTable fill it again.
    for (int32_t i = 0; i < t.count; ++i)
        if (t.entries[i]) FreeNamed(t.entries[i], "Misc. Text Strings");
    FreeNamed(t.entries, "Misc. Text Strings");
    t = CockpitTextTable{};
}

// The pointer's area: the MFD (first variant) or the span from the first
// MFD's top-left to the second's bottom-right, inset by 3 and doubled at
// 640x480.
void CockpitMouseArea(const PlayerCockpit* c, int32_t (&area)[4]) {
    const CockpitMfd& a = c->mfds[0];
    const CockpitMfd& b = c->CockpitVariant != 0 ? c->mfds[1] : c->mfds[0];
    // For example, a first MFD at x = 10 gives a left edge of 2 * 13 = 26 at 640x480, and a last
    // one at x = 200 with width 80 gives a right edge of 2 * 277 = 554.
    const int32_t k = HiRes() ? 2 : 1;
    area[0] = k * (a.x + 3);
    area[1] = k * (a.y + 3);
    area[2] = k * (b.x + b.width - 3);
    area[3] = k * (b.y + b.height - 3);
}

// A resolution change: the cached panel is invalid, the pointer goes back
// to the MFD area and the helmet's colour is set again.
void CockpitAfterResolutionChange() {
    InvalidateCockpit();
    SetCockpitMouseArea();
    SetSymbologyColour(SymbologyColour);
}

void BuildNightRemap() {
    // Identity except for the panel's colours 192..207, which move up by 32, so 200 becomes 232.
    // KeepPanelColours stores the daylight colours at those same places, so the two offsets must
    // change together.
    for (int i = 0; i < 256; ++i) CockpitRender.nightRemap[i] = static_cast<uint8_t>(i);
    for (int i = 192; i <= 207; ++i) CockpitRender.nightRemap[i] = static_cast<uint8_t>(i + 32);
}

}  // namespace

ShapeTable* CockpitCurrentShapes() {
    CockpitRenderState& r = CockpitRender;
    // The shape sets are loaded on demand, and a null result before the start keeps callers from
    // triggering a load too early.
    if (!r.started) return nullptr;
    r.hiRes = HiRes() ? 1 : 0;
    // Only one set is resident: the other is given up before loading.
    if (r.hiRes) {
        if (!r.svgaShapes) {
            if (r.vgaShapes) ShapeTableFree(r.vgaShapes);
            r.vgaShapes = nullptr;
            r.svgaShapes = LoadShapes(r.svgaName);
        }
        r.shapes = r.svgaShapes;
    } else {
        if (!r.vgaShapes) {
            if (r.svgaShapes) ShapeTableFree(r.svgaShapes);
            r.svgaShapes = nullptr;
            r.vgaShapes = LoadShapes(r.vgaName);
        }
        r.shapes = r.vgaShapes;
    }
    return r.shapes;
}

void DrawPanelShape(int32_t n, int32_t x, int32_t y) {
    const CockpitRenderState& r = CockpitRender;
    const int32_t s = r.hiRes ? 2 : 1;
    DrawShapeOn(r.cockpitPane, r.shapes, n, s * x, s * y);
}

void DrawCockpitShape(const Pane* pane, int32_t n, int32_t x, int32_t y) {
    DrawShapeOn(pane, CockpitRender.shapes, n, x, y);
}

CockpitXY CockpitViewCentre() {
    const CockpitRenderState& r = CockpitRender;
    return (Gmst.displayFlag && View.view == 1) ? r.panelViewCentre : r.fullViewCentre;
}

void RenderCockpit() {
    if (!PlayerViewed() || !CockpitRender.started) return;
    // The shake advances even when the panel is switched off, because it runs before the
    // displayFlag test. A recorder redraw skips it and so keeps the offsets of the frame it
    // repeats.
    if (!RecorderRedrawFlag) CockpitShake();
    if (!Gmst.displayFlag) return;
    PlayerCockpit* c = Cockpit();
    CockpitCurrentShapes();
    DrawCockpitBackground(c);
    // Views 6 and 7 end with the side picture. Views 1 to 5 go on to the instruments, although the
    // background draws a panel only for view 1.
    if (View.view < 1 || View.view > 5) return;
    DrawReadouts(c);
    if (c->CockpitVariant == 0) DrawBars(c);
    DrawLights(c);
    DrawNeedles(c);
    if (c->CockpitVariant == 0)
        DrawRWRScope(c);
    else
        DrawUpFront(c);
    DrawAttitudeIndicator(c);
    RenderMFDs(c);
    // Comes last so that the pointer lies over the MFD pictures.
    UpdateCockpitMouse(c);
}

void UpdateCockpitMouse(const PlayerCockpit* c) {
    CockpitRenderState& r = CockpitRender;
    const int32_t second = GameTime >> 16;
    bool shown = true;
    if (MouseState.x != r.mouseX || MouseState.y != r.mouseY) {
        r.mouseX = MouseState.x;
        r.mouseY = MouseState.y;
        r.mouseSecond = second;
    } else {
        // Whole seconds are compared: a pointer last moved in second 10 is shown through second 13
        // and hidden from 14 on.
        shown = second - r.mouseSecond <= 3;
    }
    int32_t area[4];
    CockpitMouseArea(c, area);
    ConfineMouse(area[0], area[1], area[2], area[3]);
    // The first frames bring the pointer into the MFDs.
    if (r.forcedMoves < 5) {
        ++r.forcedMoves;
        MOUSE_force_move(area[0], area[1]);
        MouseState.x = MouseState.drawX = area[0];
        MouseState.y = MouseState.drawY = area[1];
    }
    SetMouseCursor(HiRes() ? 4 : 5);
    if (shown) {
        MouseState.moved = 1;
        DrawMousePointer();
    }
}

void SetCockpitMouseArea() {
    const PlayerCockpit* c = Cockpit();
    // Does nothing in the first frames, without a cockpit or before the start, so the resolution
    // hook may call it at any of those times.
    if (RendPub_GetFrameNumber() < 3 || !c || !CockpitRender.started) return;
    int32_t area[4];
    CockpitMouseArea(c, area);
    SetMouseArea(area[0], area[1], area[2], area[3], area[0], area[1]);
}

void InvalidateCockpit() {
    // Drops the stencil at once, while the flag makes the direct and planar paths redo their
    // background work on the next frame.
    if (Graphics.window) Graphics.window->stencil = nullptr;
    CockpitRender.panelInvalid = 1;
}

// The panel is drawn whole every frame, so a modal box needs nothing more
// than the invalidation before it.
void CockpitRedrawHook() {}

void StartCockpitShake(int32_t amplitude, int32_t duration) {
    // Duration counts 1/240 seconds and GameTime is 16.16 fixed point, so 120 becomes 0.5, or
    // 32768. The shift needs a duration below 32768 to fit 32 bits.
    CockpitRender.shakeEnd = GameTime + FixDiv(duration << 16, 240 << 16);
    CockpitRender.shakeAmplitude = amplitude;
}

void CockpitShake() {
    CockpitRenderState& r = CockpitRender;
    if (GameTime < r.shakeEnd) {
        const int32_t a = r.shakeAmplitude;
        // Guards the modulo below against division by zero. With amplitude 4 and a non-negative
        // random number, each offset falls in -3..4.
        if (a != 0) {
            r.shakeX = a - DebugRandom(0, __FILE__, __LINE__) % (2 * a);
            r.shakeY = a - DebugRandom(0, __FILE__, __LINE__) % (2 * a);
        }
    } else {
        r.shakeEnd = 0;
        r.shakeX = r.shakeY = 0;
    }
}

void InitCockpitRender() {
    CockpitRenderState& r = CockpitRender;
    LogInitStep("START CockpitRender");
    if (Graphics.window) {
        if (!r.cockpitPane) r.cockpitPane = PaneConstruct(Graphics.window, 0, 0, 639, 479);
        if (!r.tapePane) r.tapePane = PaneConstruct(Graphics.window, 20, 0, 60, 20);
        if (!r.ihadssPane) r.ihadssPane = PaneConstruct(Graphics.window, 0, 0, 319, 120);
    }
    for (int i = 0; i < 3; ++i) {
        // Existing tables, like the panes above, are kept when this runs again; a table file must
        // be exactly 256 bytes, one entry per colour.
        if (r.gclut[i]) continue;
        // Copied at once: the path buffer is shared by every path built.
        char name[kPathBufferSize];
        std::snprintf(name, sizeof name, "%s", CockpitPath(PathFlyart, "GCLUT", ".LUT"));
        r.gclut[i] = static_cast<uint8_t*>(MallocNamed(256, "GCLUT"));
        if (!r.gclut[i] || !LoadWholeFileInto(r.gclut[i], 256, name) || LastLoadedSize != 256)
            FatalError(50, name, "%s", name);
    }
    InitMFDs();
    LoadTextTable(r.weaponNames, "WPNM");
    LoadTextTable(r.inhibitTexts, "WINH");
    LoadTextTable(r.systemNames, "DAMN");
    LoadTextTable(r.rangeNames, "RRNG");
    LoadTextTable(r.zoomNames, "ZOOM");
    r.shakeX = r.shakeY = 0;
    r.shakeEnd = 0;
    r.pnvsOn = 0;
    NightVisionOn = 0;
    PNVS_Reset();
    BuildNightRemap();
    r.panelInvalid = 0;
    std::memset(r.lastView, kNoView, sizeof r.lastView);
    IHADSS_Start();
    LoadNightVisionPalette();
    // The readout font's background shows the panel through.
    if (r.fonts[1]) {
        const int32_t bg = FontBackground(r.fonts[1]);
        // The index is checked because it addresses a 256-entry table. The table is shared through
        // Graphics, so this entry changes for other text drawn with it too.
        if (bg >= 0 && bg < 256) Graphics.TextColourTables[kTextWhite][bg] = 255;
    }
    RendPub_SetSkyHaze(1);
    VideoLayerHooks.resetCockpit = CockpitAfterResolutionChange;
    // Set last: until then RenderCockpit, CockpitCurrentShapes and SetCockpitMouseArea refuse to
    // work on half-prepared state.
    r.started = 1;
}

void FreeCockpitShapes() {
    CockpitRenderState& r = CockpitRender;
    if (r.svgaShapes) {
        ShapeTableFree(r.svgaShapes);
        r.svgaShapes = nullptr;
        FreeEncodedPanel(r.encodedPanel[0]);
        InvalidateCockpit();
    }
    if (r.vgaShapes) {
        ShapeTableFree(r.vgaShapes);
        r.vgaShapes = nullptr;
    }
    // r.shapes only borrows one of the two sets, so it must not outlive them; DrawShapeOn skips a
    // null table.
    r.shapes = nullptr;
}

const char* CockpitPath(const char* directory, const char* name, const char* extension) {
    const size_t n = std::strlen(directory);
    // An empty directory, or one ending in a backslash or colon, gets no separator. Otherwise one
    // is put before the name, so GCLUT becomes \GCLUT.
    const bool closed = n == 0 || directory[n - 1] == '\\' || directory[n - 1] == ':';
    char joined[kPathBufferSize];
    std::snprintf(joined, sizeof joined, "%s%s", closed ? "" : "\\", name);
    return MakePath(directory, joined, extension);
}

const char* CockpitShapeFileName() { return CockpitRender.started ? CockpitRender.vgaName : nullptr; }

void ResetCockpitRender() {
    CockpitRenderState& r = CockpitRender;
    // Everything owned is released before the state is overwritten at the end, since that
    // assignment discards the pointers. A new owned field needs its release added here.
    FreeCockpitShapes();
    FreeInstruments();
    FreeMFDs();
    FreeEncodedPanel(r.encodedPanel[1]);
    if (r.sideViewBuffer) FreeNamed(r.sideViewBuffer, "SideView Buffer");
    for (void*& f : r.fonts)
        if (f) FontFree(f);
    for (uint8_t*& g : r.gclut)
        if (g) FreeNamed(g, "GCLUT");
    for (CockpitTextTable* t : {&r.weaponNames, &r.inhibitTexts, &r.systemNames, &r.rangeNames, &r.zoomNames})
        FreeTextTable(*t);
    for (Pane* p : {r.cockpitPane, r.tapePane, r.ihadssPane})
        if (p) PaneDestroy(p);
    r = CockpitRenderState{};
}

