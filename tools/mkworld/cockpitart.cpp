// The cockpit's pictures in the Flyart directory: the panel shape files
// cpit320.shp and cpit640.shp (the same drawing at both sizes), the
// side-window pictures of views 6 and 7, and GCLUT.LUT, the sight's
// one-colour table. Drawn in code to the layout of plyrcpit.iff: a dark
// instrument panel with two MFD bezels, the needle dials, the caution strip
// and the readout windows; colour 255 is see-through.
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/fontwrite.h"
#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "render/rndrcpit.h"
#include "render/rndrmfd.h"
#include "tools/mkworld/cockpitlayout.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr uint8_t kKey = 255;
// Panel colours from the cockpit's own range, which night vision leaves as
// they are by day.
constexpr uint8_t kPanelDark = kPalCockpitDark, kPanel = kPalCockpitBody, kPanelEdge = kPalCockpitEdge;
constexpr uint8_t kBezel = kPalCockpitBezel, kScale = kPalCockpitScale, kFace = kPalCockpitBlack;
constexpr uint8_t kMarks = kPalCockpitMarks;
constexpr uint8_t kLampOff = kPalDarkRed, kLampAmber = kPalCockpitAmber, kLampRed = kPalRed;
constexpr int kShapeCount = kMfdShapeCount;
// Helmet shapes: radar sweep caret, the air-to-air cue (tracking, then
// searching), the flight path marker at 640x480, the bob-up markers.
constexpr int kCaretShape = 66, kAtaShape = 68, kFlightPathShape = 70, kBobup2 = 83, kBobup1 = 85;
constexpr int kDotShape = 5;
// Instruments: the attitude indicator's bezel, the radar-warning scope and
// its lock and track symbols (the track symbol shares 79 with the lower
// panel: the first variant's file holds the symbol, the second's the panel).
constexpr int kAdiOverlayShape = 86, kRwrScopeShape = 47, kRwrLockShape = 80, kRwrTrackShape = 79;
constexpr int kRwrScopeRadius = 14;
// The instrument stack's frame, between the MFD bezels.
constexpr int kStackLeft = 101, kStackRight = 218;

// A font file image as the drawing primitives take it.
std::string FontImage(const FontDesc& font) { return FontFileBytes(font) + std::string(kFontTail, '\0'); }

// A picture at one of the two sizes, drawn in 320x240 units.
class Canvas {
public:
    Canvas(int w, int h, int scale)
        : s_(scale), pixels_(static_cast<size_t>(w * scale) * (h * scale), kKey),
          window_{pixels_.data(), w * scale - 1, h * scale - 1, nullptr, 0},
          pane_{&window_, 0, 0, w * scale - 1, h * scale - 1} {}
    void Box(int x0, int y0, int x1, int y1, uint8_t c) {
        const Pane p{&window_, x0 * s_, y0 * s_, (x1 + 1) * s_ - 1, (y1 + 1) * s_ - 1};
        PaneWipe(&p, c);
    }
    void Frame(int x0, int y0, int x1, int y1, uint8_t c) {
        Box(x0, y0, x1, y0, c);
        Box(x0, y1, x1, y1, c);
        Box(x0, y0, x0, y1, c);
        Box(x1, y0, x1, y1, c);
    }
    void Disc(int cx, int cy, int r, uint8_t c) { PaneEllipseFill(&pane_, cx * s_, cy * s_, r * s_, r * s_, c); }
    void Ring(int cx, int cy, int r, uint8_t c) {
        for (int k = 0; k < s_; ++k) PaneEllipse(&pane_, cx * s_, cy * s_, r * s_ - k, r * s_ - k, c);
    }
    void Line(int x0, int y0, int x1, int y1, uint8_t c) {
        PaneLine(&pane_, x0 * s_, y0 * s_, x1 * s_, y1 * s_, kLineColour, c);
    }
    // The record of the rectangle (x0, y0)-(x1, y1), its origin at the top left.
    ShapeFileEntry Shape(int x0, int y0, int x1, int y1) { return ShapeAt(x0, y0, x1, y1, 0, 0); }
    // The same with its origin at (hotX, hotY) of the rectangle.
    ShapeFileEntry ShapeAt(int x0, int y0, int x1, int y1, int hotX, int hotY) {
        const Pane p{&window_, x0 * s_, y0 * s_, (x1 + 1) * s_ - 1, (y1 + 1) * s_ - 1};
        ShapeFileEntry e;
        e.record = ShapeRecordFromPane(&p, kKey, hotX * s_, hotY * s_);
        return e;
    }
    // A text centred on x with its top at y, in the MFD pages' own fonts: the
    // small one at 320x240, the screen font at 640x480.
    void CentredText(int x, int y, const char* text, uint8_t c) {
        static const std::string small = FontImage(DemoTinyFont(1, 2, 0));
        static const std::string large = FontImage(DemoScreenFont(1, 2, 0));
        const void* font = (s_ == 1 ? small : large).data();
        int width = 0;
        for (const char* t = text; *t; ++t) width += FontCharWidth(font, static_cast<unsigned char>(*t));
        uint8_t table[256];
        std::fill(table, table + 256, uint8_t{255});
        table[1] = c;
        FontDrawString(&pane_, x * s_ - width / 2, y * s_, font, text, table);
    }
    // A shape of the 2r + 1 square about (cx, cy), its origin at the centre.
    ShapeFileEntry Centred(int cx, int cy, int r) { return ShapeAt(cx - r, cy - r, cx + r, cy + r, r, r); }
    int scale() const { return s_; }

private:
    int s_;
    std::vector<uint8_t> pixels_;
    Window window_;
    Pane pane_;
};

void DrawMfdBezel(Canvas& c, int x, int y) {
    c.Box(x - 4, y - 1, x + kMfdWidth + 3, y + kMfdHeight, kBezel);
    c.Box(x, y, x + kMfdWidth - 1, y + kMfdHeight - 1, kFace);
    // Five push buttons down each side of the bezel.
    for (int i = 0; i < 5; ++i) {
        const int by = y + 8 + 13 * i;
        c.Box(x - 3, by, x - 2, by + 4, kPanelEdge);
        c.Box(x + kMfdWidth + 1, by, x + kMfdWidth + 2, by + 4, kPanelEdge);
    }
}

// The MFD pages' symbols in the display greens (bright 246, dim 249).
void MfdShapes(std::vector<ShapeFileEntry>& shapes, int scale) {
    constexpr uint8_t g = 246, dim = 249;
    // The heading tape: 0.4 pixels a degree, a tick every 10 degrees, longer
    // ones every 30 and the longest at the cardinal points; its origin is
    // heading 0, and it runs 270 degrees either way.
    // Each tick and the line stand on a black edge a pixel wide, so the tape
    // reads over the TADS page's daylight picture, whose sky is as light as
    // the display green.
    Canvas tape(240, 10, scale);
    const int zero = 120;
    tape.Box(0, 6, 239, 8, kFace);
    for (int d = -270; d <= 270; d += 10) {
        const int x = zero + d * 4 / 10;
        const int h = d % 90 == 0 ? 6 : d % 30 == 0 ? 4 : 2;
        tape.Box(std::max(x - 1, 0), 0, std::min(x + 1, 239), h, kFace);
    }
    for (int d = -270; d <= 270; d += 10) {
        const int x = zero + d * 4 / 10;
        const int h = d % 90 == 0 ? 6 : d % 30 == 0 ? 4 : 2;
        tape.Line(x, 0, x, h - 1, g);
    }
    tape.Line(0, 7, 239, 7, dim);
    shapes[kMfdTapeShape] = tape.ShapeAt(0, 0, 239, 8, zero, 0);

    Canvas sym(200, 24, scale);
    auto cell = [](int i) { return 7 + 15 * i; };  // centres of 15-pixel cells
    // Weapon units, each beside or below the letters the page writes at its
    // position: a missile (10, 11: laser and radar guided) right of its
    // letters with a blank column either side of it (a selected station's
    // letters are a solid block of green, which would run into it), and a
    // row shorter than its unit's letters, so the missile below stays apart.
    // At 640x480, where the letters' cells take six pixels from 2x - 2, the
    // missile is three units wide from x + 3, hollow, with a dim core when
    // radar guided, filled bright when selected; at 320x240, where they take
    // the four columns from x - 1 and the next unit's begin at x + 7, only
    // two columns are left for it (x + 4, x + 5): dim, bright when selected.
    // A rocket pod (12) under its name and count, a rack unit (13) a
    // two-pixel bar; +5 the selected ones, filled and bright.
    auto unit = [&](int i, int kind, bool selected) {
        const int x = cell(i), y = 7;
        const uint8_t c = selected ? g : dim;
        if (kind == 2) {
            sym.Frame(x - 2, y + 7, x + 2, y + 12, g);
            if (selected) sym.Box(x - 1, y + 8, x + 1, y + 11, g);
            return sym.ShapeAt(x - 2, y, x + 2, y + 12, 2, 0);
        }
        if (kind == 3) {
            sym.Line(x - 2, y, x + 2, y, c);
            return sym.ShapeAt(x - 2, y, x + 2, y, 2, 0);
        }
        if (scale == 1) {
            sym.Box(x + 4, y - 2, x + 5, y + 6, c);
            sym.Line(x + 4, y - 3, x + 5, y - 3, g);
            return sym.ShapeAt(x, y - 3, x + 5, y + 6, 0, 3);
        }
        sym.Frame(x + 3, y - 2, x + 5, y + 6, g);
        sym.Line(x + 4, y - 3, x + 4, y - 3, g);
        if (selected || kind == 1) sym.Line(x + 4, y - 1, x + 4, y + 5, selected ? g : dim);
        return sym.ShapeAt(x, y - 3, x + 5, y + 6, 0, 3);
    };
    for (int k = 0; k < 4; ++k) {
        shapes[10 + k] = unit(k, k, false);
        shapes[15 + k] = unit(k + 4, k, true);
    }
    // Own ship: a small helicopter planform; the waypoint: a square.
    sym.Line(cell(8), 4, cell(8), 10, g);
    sym.Line(cell(8) - 3, 6, cell(8) + 3, 6, g);
    sym.Line(cell(8) - 1, 10, cell(8) + 1, 10, g);
    shapes[kMfdOwnShipShape] = sym.Centred(cell(8), 7, 4);
    sym.Frame(cell(9) - 1, 6, cell(9) + 1, 8, g);
    shapes[kMfdWaypointShape] = sym.Centred(cell(9), 7, 2);
    // The threat (a diamond), the jammer's flash (a ring), a missile.
    sym.Line(cell(10), 4, cell(10) + 3, 7, g);
    sym.Line(cell(10) + 3, 7, cell(10), 10, g);
    sym.Line(cell(10), 10, cell(10) - 3, 7, g);
    sym.Line(cell(10) - 3, 7, cell(10), 4, g);
    sym.Ring(cell(11), 7, 6, g);
    sym.Line(cell(12), 4, cell(12), 10, g);
    sym.Line(cell(12) - 2, 9, cell(12) + 2, 9, g);
    shapes[kMfdMissileShape] = sym.Centred(cell(12), 7, 3);
    shapes[kMfdJammerShape] = sym.Centred(cell(11), 7, 6);
    // Contact classes 0..10: a box for ground units, triangles for armour,
    // a cross for air defence, helicopter and jet marks; class 8 (threats)
    // is the diamond.
    Canvas cls(11 * 8, 8, scale);
    for (int k = 0; k <= 10; ++k) {
        const int x = 4 + 8 * k, y = 4;
        switch (k % 4) {
        case 0:
            cls.Frame(x - 1, y - 1, x + 1, y + 1, g);
            break;
        case 1:
            cls.Line(x - 2, y + 1, x, y - 2, g);
            cls.Line(x, y - 2, x + 2, y + 1, g);
            cls.Line(x - 2, y + 1, x + 2, y + 1, g);
            break;
        case 2:
            cls.Line(x - 2, y - 2, x + 2, y + 2, g);
            cls.Line(x - 2, y + 2, x + 2, y - 2, g);
            break;
        default:
            cls.Line(x - 2, y, x + 2, y, g);
            cls.Line(x, y - 2, x, y + 2, g);
            break;
        }
        shapes[kMfdContactShapes + k] = cls.Centred(x, y, 3);
    }
    shapes[kMfdThreatShape] = sym.Centred(cell(10), 7, 3);

    // The radar's plan view: range arcs about the sweep origin (36, 33).
    Canvas plan(72, 72, scale);
    plan.Ring(36, 32, 27, dim);
    plan.Ring(36, 32, 14, dim);
    plan.Line(9, 32, 63, 32, dim);
    plan.Line(36, 5, 36, 59, dim);
    shapes[kMfdPlanViewShape] = plan.Shape(0, 0, 71, 71);
    // The FCR's forward scale: the 90-degree wedge from the sweep origin.
    Canvas fcr(72, 72, scale);
    fcr.Line(36, 62, 17, 43, dim);
    fcr.Line(36, 62, 55, 43, dim);
    fcr.Ring(36, 62, 14, dim);
    shapes[kFcrScaleShape] = fcr.Shape(0, 0, 71, 71);

    Canvas misc(120, 40, scale);
    // The TADS cross, the field of regard, the target marker. The cross and
    // the marker both stand on the target (the sight follows it), so both
    // leave the middle open: a 5 x 5 hole in the cross and a 7 x 7 one
    // inside the marker's four corners, where the sight's picture shows the
    // target itself (a SAM site 2.8 km off, at the closest zoom, is some
    // 5 x 3 pixels).
    misc.Line(0, 5, 2, 5, g);
    misc.Line(8, 5, 10, 5, g);
    misc.Line(5, 0, 5, 2, g);
    misc.Line(5, 8, 5, 10, g);
    shapes[kTadsCrossShape] = misc.Centred(5, 5, 5);
    // The field of regard lies over the sight's picture, which takes every
    // display green: the brightest green edged in black inside stands out
    // on any of them.
    misc.Frame(12, 2, 12 + 31, 2 + 18, g);
    misc.Frame(13, 3, 12 + 30, 2 + 17, kPalBlack);
    shapes[kTadsFieldShape] = misc.ShapeAt(12, 2, 43, 20, 12, 4);
    misc.Frame(48, 2, 52, 6, g);
    shapes[kFcrMarkerShape] = misc.Centred(50, 4, 2);
    for (int dx : {-1, 1})
        for (int dy : {-1, 1}) {
            misc.Line(50 + 4 * dx, 14 + 4 * dy, 50 + 3 * dx, 14 + 4 * dy, g);
            misc.Line(50 + 4 * dx, 14 + 4 * dy, 50 + 4 * dx, 14 + 3 * dy, g);
        }
    shapes[kTadsMarkerShape] = misc.Centred(50, 14, 4);
    // Master arm: "ARM" lit, or a hollow box when safe; the gun flash.
    misc.Box(56, 2, 66, 6, g);
    shapes[kMasterArmShape] = misc.Shape(56, 2, 66, 6);
    misc.Frame(70, 2, 80, 6, dim);
    shapes[kMasterArmShape + 1] = misc.Shape(70, 2, 80, 6);
    misc.Line(86, 2, 90, 6, g);
    misc.Line(90, 2, 86, 6, g);
    misc.Line(88, 1, 88, 7, g);
    shapes[kGunFiringShape] = misc.Centred(88, 4, 3);
    misc.Line(96, 2, 100, 6, kPalRed);
    misc.Line(100, 2, 96, 6, kPalRed);
    shapes[kDamageMarkShape] = misc.Centred(98, 4, 2);

    // The weapons page's planform: fuselage, stub wings, tail boom.
    Canvas wpn(72, 72, scale);
    wpn.Frame(33, 24, 38, 44, dim);
    wpn.Line(8, 30, 63, 30, dim);
    wpn.Line(35, 44, 35, 58, dim);
    wpn.Line(31, 58, 40, 58, dim);
    shapes[kWeaponsShape] = wpn.Shape(0, 0, 71, 71);
    // The engine page's scale: a line at 100 (33 pixels above the bars), and
    // over each bar its value's name: the torques, the gas generators' and
    // the rotor's speeds, the turbine temperatures, left and right. The names
    // stand high enough for the bars to show values to 114 under them (the
    // renderer stops a bar at row 15).
    Canvas eng(72, 72, scale);
    eng.Line(1, kEngineBarY - 33, 70, kEngineBarY - 33, dim);
    eng.Line(1, kEngineBarY, 70, kEngineBarY, dim);
    static const char* const kEngineLabels[7] = {"Q1", "Q2", "N1", "NR", "N2", "T1", "T2"};
    for (int i = 0; i < 7; ++i) eng.CentredText(kEngineBarX + kEngineBarStep * i, 9, kEngineLabels[i], g);
    shapes[kEngineShape] = eng.Shape(0, 0, 71, 71);
}

void DrawDial(Canvas& c, int cx, int cy) {
    c.Disc(cx, cy, kDialRadius + 2, kBezel);
    c.Disc(cx, cy, kDialRadius, kFace);
    c.Ring(cx, cy, kDialRadius + 1, kPanelEdge);
    // Ticks every 45 degrees: the four long ones at the quarters.
    static const int kTicks[8][4] = {{0, -1, 0, -3}, {1, -1, 2, -2}, {1, 0, 3, 0},  {1, 1, 2, 2},
                                     {0, 1, 0, 3},   {-1, 1, -2, 2}, {-1, 0, -3, 0}, {-1, -1, -2, -2}};
    for (const auto& t : kTicks) {
        const int r = kDialRadius;
        const int ox = t[0] == 0 ? 0 : (t[0] > 0 ? r : -r), oy = t[1] == 0 ? 0 : (t[1] > 0 ? r : -r);
        const bool diagonal = t[0] != 0 && t[1] != 0;
        const int ex = diagonal ? ox * 7 / 10 : ox, ey = diagonal ? oy * 7 / 10 : oy;
        c.Line(cx + ex, cy + ey, cx + ex - t[2], cy + ey - t[3], kMarks);
    }
    c.Disc(cx, cy, 1, kScale);
}

void DrawPanel(Canvas& c, const CockpitFile& f) {
    // The panel body with its glare-shield lip, darker towards the bottom.
    c.Box(0, kPanelTop, 319, 239, kPanel);
    c.Box(0, kPanelTop, 319, kPanelTop, kPanelEdge);
    c.Box(0, 236, 319, 239, kPanelDark);
    // The instrument stack.
    c.Box(kStackLeft, kPanelTop + 1, kStackRight, 238, kPanelDark);
    c.Frame(kStackLeft, kPanelTop + 1, kStackRight, 238, kPanelEdge);
    DrawMfdBezel(c, kLeftMfdX, kMfdY);
    if (f.variant != 0) {
        DrawMfdBezel(c, kRightMfdX, kMfdY);
        c.Box(kUpfrontX - 1, kUpfrontY - 1, kUpfrontX + kUpfrontWidth, kPanelTop, kBezel);
        c.Box(kUpfrontX, kUpfrontY, kUpfrontX + kUpfrontWidth - 1, kPanelTop - 1, kFace);
    }
    // The first variant's bar gauges stand in dark slots, 100 % at the
    // line 17 pixels up, each named above its slot as on the engine page:
    // the torques, the turbine temperatures and the gas generators' speeds,
    // left and right (the basic model has no engine page to read them on).
    static const char* const kBarLabels[6] = {"Q1", "Q2", "T1", "T2", "N1", "N2"};
    for (const CockpitBar& b : f.bars) {
        c.Box(b.x - 1, kBarTop, b.x + 2, b.y, kFace);
        c.Box(b.x - 2, b.y - 17, b.x + 3, b.y - 17, kMarks);
        if (b.index < 6) c.CentredText(b.x + 1, kBarTop - 7, kBarLabels[b.index], kMarks);
    }
    for (const CockpitLight& l : f.lights) c.Box(l.x, l.y, l.x + kLightWidth - 1, l.y + kLightHeight - 1, kLampOff);
    // Each dial named on its face below the hub, clear of the ticks: the
    // airspeed in knots, the radar altitude, the altimeter in feet, the
    // vertical speed, the heading and the clock.
    static const char* const kDialLabels[7] = {"FT", "VS", "KT", "", "HD", "CL", "RA"};
    for (const CockpitDial& d : f.dials) {
        DrawDial(c, d.x, d.y);
        if (d.index < 7) c.CentredText(d.x, d.y + 2, kDialLabels[d.index], kMarks);
    }
    // The radar-warning scope (first variant) named at its top left.
    if (f.variant == 0) c.CentredText(kRwrScopeX - kRwrScopeRadius - 8, kRwrScopeY - kRwrScopeRadius, "RWR", kMarks);
    // Readout windows: two digits, three for the airspeed and the rotor's
    // speed (100 per cent), within the stack. Each is named
    // beside it, outside the stack for the side columns: the altitude in
    // thousands of feet left of its window, the airspeed in knots right of
    // its window; the chaff and flare counts, the torques, turbine
    // temperatures and gas generators' speeds as on the engine page and the
    // bars, the rotor's speed in per cent.
    static const char* const kReadoutLabels[11] = {"KFT", "KT", "CH", "FL", "Q1", "Q2",
                                                   "T1",  "T2", "N1", "N2", "NR"};
    for (const CockpitText& t : f.texts) {
        const int width = t.index == 1 || t.index == 10 ? 12 : 8;
        c.Box(t.x - 1, t.y - 1, std::min(t.x + width, kStackRight - 1), t.y + 5, kFace);
        if (t.index > 10) continue;
        const char* label = kReadoutLabels[t.index];
        if (t.x == kLeftReadoutX)
            c.CentredText(kStackLeft - 4, t.y, label, kMarks);
        else if (t.x == kRightReadoutX)
            c.CentredText(kStackRight + 6, t.y, label, kMarks);
        else if (t.index == 0)
            c.CentredText(t.x - 8, t.y, label, kMarks);
        else
            c.CentredText(t.x + width + 6, t.y, label, kMarks);
    }
    // The attitude indicator's case; the instrument itself is drawn live.
    c.Box(kAdiX - 2, kAdiY - 2, kAdiX + kAdiSize + 1, kAdiY + kAdiSize + 1, kBezel);
    c.Box(kAdiX, kAdiY, kAdiX + kAdiSize - 1, kAdiY + kAdiSize - 1, kFace);
}

std::vector<ShapeFileEntry> PanelShapes(const CockpitFile& f, int scale) {
    Canvas c(320, 240, scale);
    DrawPanel(c, f);
    std::vector<ShapeFileEntry> shapes(kShapeCount);
    shapes[kPanelShape] = c.Shape(0, 0, 319, 239);
    shapes[kLowerPanelShape] = c.Shape(0, kPanelTop, 319, 239);
    shapes[kEncodedPanelShape].sameAs = kPanelShape;

    // The attitude indicator's bezel: a round window on the horizon, the
    // fixed aircraft symbol and the bank marks at 30 and 60 degrees.
    Canvas adi(kAdiSize, kAdiSize, scale);
    const int r = kAdiSize / 2, inner = r - 3;
    adi.Box(0, 0, kAdiSize - 1, kAdiSize - 1, kBezel);
    adi.Disc(r, r, inner, kKey);
    adi.Ring(r, r, inner + 1, kPanelEdge);
    adi.Line(r - 9, r, r - 4, r, kPalCockpitAmber);
    adi.Line(r - 4, r, r - 2, r + 2, kPalCockpitAmber);
    adi.Line(r - 2, r + 2, r, r, kPalCockpitAmber);
    adi.Line(r, r, r + 2, r + 2, kPalCockpitAmber);
    adi.Line(r + 2, r + 2, r + 4, r, kPalCockpitAmber);
    adi.Line(r + 4, r, r + 9, r, kPalCockpitAmber);
    adi.Line(r, 1, r, 3, kMarks);
    for (int side : {-1, 1}) {
        adi.Line(r + side * 8, 3, r + side * 9, 5, kMarks);
        adi.Line(r + side * 13, 7, r + side * 14, 8, kMarks);
    }
    shapes[kAdiOverlayShape] = adi.Shape(0, 0, kAdiSize - 1, kAdiSize - 1);

    // The radar-warning scope: rings and a cross, the lock diamond.
    const int d = 2 * kRwrScopeRadius + 1;
    Canvas rwr(d + 8, d, scale);
    rwr.Disc(kRwrScopeRadius, kRwrScopeRadius, kRwrScopeRadius, kFace);
    rwr.Ring(kRwrScopeRadius, kRwrScopeRadius, kRwrScopeRadius, kPanelEdge);
    rwr.Ring(kRwrScopeRadius, kRwrScopeRadius, kRwrScopeRadius / 2, kPalShadeGreen);
    rwr.Line(kRwrScopeRadius, 2, kRwrScopeRadius, d - 3, kPalShadeGreen);
    rwr.Line(2, kRwrScopeRadius, d - 3, kRwrScopeRadius, kPalShadeGreen);
    // Centred: the contacts are placed about the scope's centre.
    shapes[kRwrScopeShape] = rwr.Centred(kRwrScopeRadius, kRwrScopeRadius, kRwrScopeRadius);
    rwr.Line(d + 3, 0, d + 6, 3, kPalRed);
    rwr.Line(d + 6, 3, d + 3, 6, kPalRed);
    rwr.Line(d + 3, 6, d, 3, kPalRed);
    rwr.Line(d, 3, d + 3, 0, kPalRed);
    shapes[kRwrLockShape] = rwr.Centred(d + 3, 3, 3);
    if (f.variant == 0) {
        rwr.Frame(d + 1, d - 6, d + 5, d - 2, kPalCockpitAmber);
        shapes[kRwrTrackShape] = rwr.Centred(d + 3, d - 4, 2);
    }

    Canvas lamps(32, 16, scale);
    lamps.Box(0, 0, kLightWidth - 1, kLightHeight - 1, kLampAmber);
    lamps.Box(10, 0, 10 + kLightWidth - 1, kLightHeight - 1, kLampRed);
    shapes[kLightShapeLow] = lamps.Shape(0, 0, kLightWidth - 1, kLightHeight - 1);
    shapes[kLightShapeHigh] = lamps.Shape(10, 0, 10 + kLightWidth - 1, kLightHeight - 1);

    // Helmet symbols, in the symbology slot and centred on their origin.
    Canvas sym(64, 16, scale);
    const uint8_t g = kPalSymbology;
    sym.Line(2, 0, 0, 3, g);
    sym.Line(2, 0, 4, 3, g);
    shapes[kCaretShape] = sym.Shape(0, 0, 4, 3);
    sym.Ring(12, 6, 5, g);
    shapes[kAtaShape] = sym.Shape(7, 1, 17, 11);
    for (int k = 0; k < 8; ++k) sym.Box(22 + (k % 4) * 3, 1 + (k / 4) * 9, 22 + (k % 4) * 3, 1 + (k / 4) * 9, g);
    shapes[kAtaShape + 1] = sym.Shape(20, 0, 32, 11);
    sym.Ring(40, 6, 2, g);
    sym.Line(35, 6, 37, 6, g);
    sym.Line(43, 6, 45, 6, g);
    sym.Line(40, 2, 40, 3, g);
    shapes[kFlightPathShape] = sym.Shape(35, 2, 45, 9);
    sym.Frame(48, 2, 54, 8, g);
    shapes[kBobup2] = sym.Shape(48, 2, 54, 8);
    sym.Ring(59, 5, 3, g);
    shapes[kBobup1] = sym.Shape(56, 2, 62, 8);
    sym.Box(0, 13, 1, 14, g);
    shapes[kDotShape] = sym.Shape(0, 13, 1, 14);
    MfdShapes(shapes, scale);
    // Every shape the layout does not draw yet is the dot.
    for (int i = 0; i < kShapeCount; ++i)
        if (shapes[i].record.empty() && shapes[i].sameAs < 0) shapes[i].sameAs = kDotShape;
    // sameAs must name an earlier entry: point the early ones at the panel's
    // lower part instead.
    for (int i = 0; i <= kDotShape; ++i)
        if (shapes[i].sameAs == kDotShape && i < kDotShape) shapes[i] = sym.Shape(0, 13, 1, 14);
    return shapes;
}

// The canopy frame seen out of a side window: posts and sill, open between.
std::vector<ShapeFileEntry> SideView(bool left, int scale) {
    Canvas c(320, 240, scale);
    c.Box(0, 200, 319, 239, kPanel);
    c.Box(0, 200, 319, 201, kPanelEdge);
    const int post = left ? 20 : 290;
    c.Box(post, 0, post + 10, 239, kBezel);
    c.Box(0, 0, 319, 8, kBezel);
    c.Line(left ? 31 : 289, 9, left ? 319 : 0, 60, kPanelEdge);
    return {c.Shape(0, 0, 319, 239)};
}

// GCLUT.LUT: every palette entry to the display green of its brightness
// (the shades run from bright at 246 to dark at 255).
std::string Gclut() {
    const std::vector<uint8_t> pal = WorldPalette6();
    std::string lut(256, '\0');
    for (int i = 0; i < 256; ++i) {
        const int lum = (30 * pal[3 * i] + 59 * pal[3 * i + 1] + 11 * pal[3 * i + 2]) / 100;
        lut[i] = static_cast<char>(246 + (63 - lum) * 9 / 63);
    }
    return lut;
}

// The night-vision palettes, 8-bit colours: the world palette's brightness
// as image-intensifier green, a little warmer over the desert. The tube's
// gain is steepest over the middle shades where the landscape lies (6-bit
// brightness 22..38), as a sight that amplifies the night does: the ground
// keeps its contrast instead of turning one even green; darker shades keep
// a dim glow, brighter ones meet at the top. The top is a middle green, well
// below the helmet symbology's full green, so the symbols read over sky and
// ground alike. Two entries are the cockpit's: 208 holds the
// needles (drawn there while night vision is on) in their daylight colour,
// and white stays white for the boxes' texts and buttons. Only entries
// 0..223 are shown; the rest keep the world palette.
std::string NightPalette(bool desert) {
    const std::vector<uint8_t> pal = WorldPalette6();
    std::string out(3 * 256, '\0');
    // 6-bit brightness to 8-bit green: from the dark end (dark stays dark
    // but never black, the tube's glow) to the knee, then steeply to the top.
    constexpr int kDark = 4, kKnee = 22, kBright = 38;
    constexpr int kGlow = 16, kKneeGreen = 36, kTop = 140;
    constexpr int kNeedles = 208;
    for (int i = 0; i < 256; ++i) {
        const int lum = (30 * pal[3 * i] + 59 * pal[3 * i + 1] + 11 * pal[3 * i + 2]) / 100;
        const int g = lum <= kKnee
                          ? kGlow + std::max(lum - kDark, 0) * (kKneeGreen - kGlow) / (kKnee - kDark)
                          : kKneeGreen + (std::min(lum, kBright) - kKnee) * (kTop - kKneeGreen) / (kBright - kKnee);
        int rgb[3] = {g * (desert ? 40 : 28) / 100, g, g * (desert ? 18 : 30) / 100};
        if (i >= 224) {
            for (int k = 0; k < 3; ++k) rgb[k] = pal[3 * i + k] << 2;
        } else if (i == kNeedles) {
            for (int k = 0; k < 3; ++k) rgb[k] = pal[3 * kPalCockpitSky + k] << 2;
        } else if (i == kPalWhite) {
            rgb[0] = rgb[2] = 232;
            rgb[1] = 252;
        }
        for (int k = 0; k < 3; ++k) out[3 * i + k] = static_cast<char>(rgb[k]);
    }
    return out;
}

bool Save(const Tree& tree, const std::string& name, const std::vector<ShapeFileEntry>& shapes, std::string* error) {
    const std::vector<uint8_t> file = ShapeFileBuild(shapes);
    if (file.empty()) {
        *error = name + ": a shape could not be encoded";
        return false;
    }
    return tree.Write(DataFile(DataDir::Flyart, name), std::string(file.begin(), file.end()), error);
}

bool WriteCockpitArt(const Tree& tree, std::string* error) {
    for (const CockpitFile& v : {DemoCockpit(), DemoCockpitOne()})
        if (!Save(tree, v.vgaShapes + ".shp", PanelShapes(v, 1), error) ||
            !Save(tree, v.svgaShapes + ".shp", PanelShapes(v, 2), error))
            return false;
    const CockpitFile f = DemoCockpit();
    return Save(tree, f.sideViews[0] + ".shp", SideView(true, 1), error) &&
           Save(tree, f.sideViews[1] + ".shp", SideView(false, 1), error) &&
           Save(tree, f.sideViews[2] + ".shp", SideView(true, 2), error) &&
           Save(tree, f.sideViews[3] + ".shp", SideView(false, 2), error) &&
           tree.Write(DataFile(DataDir::Flyart, "GCLUT.LUT"), Gclut(), error) &&
           tree.Write("palette\\for_pnvs.pal", NightPalette(false), error) &&
           tree.Write("palette\\des_pnvs.pal", NightPalette(true), error);
}

const RegisterFamily kCockpitArt("cockpit art", WriteCockpitArt);

}  // namespace
}  // namespace mkworld
