// The navigation map's art, drawn here: the theatre picture (THEATRE.RAW in
// the Flyart directory, 1024 x 1024 pixels sampled from the demo ground's
// heights and land use, so that the map matches the world), the map screen's
// background cmptr.SHP with its colour list, the nine buttons in both states
// (cmptrb0.SHP, each shape placed at its screen position) and the map icons
// (cmptrb1.SHP: waypoint markers, NATO symbols and pictures for both sides,
// the player's symbol and the highlight).
//
// The picture owns palette entries 0..127; the screen's own colours live in
// 128..254, among them the exact colours the map searches for by value.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/fontwrite.h"
#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "navmap/wnavmap.h"
#include "tools/mkworld/ground.h"
#include "tools/mkworld/mission.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace mkworld {

// Base name only: WriteNavArt appends ".RAW" when it writes the picture.
const char* const kTheatrePicture = "THEATRE";

namespace {

// Marks pixels that Canvas::Record leaves out of a shape. The screen colours end at 150, so no
// drawn colour can collide with it.
constexpr uint8_t kKey = 255;
constexpr int kPicture = 1024;

// ---------------------------------------------------------------- the screen's colours (6-bit)
enum : uint8_t {
    // Indexes start at 128 to stay clear of the theatre picture's entries. A new colour goes
    // before cScreenCount, with its values at the same place in kScreenColours.
    cBlack = 128, cWhite, cRed, cDarkRed, cCyan, cGrey, cPurple, cGreen, cDarkGreen,
    cPanelDark, cPanel, cPanelLight, cPanelEdge, cAmber, cBlue, cLightBlue, cLightRed, cYellow,
    cDimText, cLedOff, cButton, cButtonLit, cButtonEdge, cScreenCount
};
struct Rgb6 {
    uint8_t r, g, b;
};
// Read by position: entry i holds the values of palette index 128 + i, so the rows must keep the
// enum's order.
const Rgb6 kScreenColours[] = {
    {0, 0, 0},    {63, 63, 63}, {63, 0, 0},   {39, 0, 0},   {0, 63, 63},  {31, 31, 31}, {31, 0, 15},
    {0, 52, 0},   {0, 31, 0},   {6, 9, 8},    {13, 18, 15}, {22, 28, 24}, {32, 38, 34}, {63, 46, 8},
    {8, 24, 63},  {28, 44, 63}, {63, 24, 20}, {63, 60, 10}, {30, 36, 32}, {10, 16, 12}, {17, 22, 19},
    {20, 34, 22}, {36, 44, 38},
};
// This catches a missing or extra row, but two swapped rows would still compile and only show as
// wrong colours on the screen.
static_assert(sizeof kScreenColours / sizeof kScreenColours[0] == cScreenCount - cBlack);

std::vector<ColourEntry> ScreenColourList() {
    std::vector<ColourEntry> list;
    // Each entry carries its own palette index, so the list covers just 128 to 150 and says
    // nothing about the picture's part of the palette.
    for (int i = cBlack; i < cScreenCount; ++i) {
        const Rgb6& c = kScreenColours[i - cBlack];
        list.push_back(ColourEntry{uint8_t(i), c.r, c.g, c.b});
    }
    return list;
}

// A drawing surface of palette indices.
class Canvas {
public:
    // Window takes the last valid coordinates, not the size, hence w - 1 and h - 1. It also keeps
    // a raw pointer into px_, so px_ must never be resized, and a canvas is handed on by
    // reference: a copy's window_ would still point at the source's pixels.
    Canvas(int w, int h, uint8_t fill) : w_(w), h_(h), px_(size_t(w) * size_t(h), fill) {
        window_ = Window{px_.data(), w - 1, h - 1, nullptr, 0};
    }
    // The one place that writes pixels after construction. It drops anything outside the canvas,
    // so the other drawing methods need no clipping of their own.
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
    // Both corners are inclusive, here and in Frame, Bevel and Line: a Rect from 15 to 17 is three
    // pixels wide. Reversed corners draw nothing.
    void Rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
        for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
    }
    // Raised (or sunken) frame of width d.
    void Bevel(int x0, int y0, int x1, int y1, int d, uint8_t light, uint8_t dark) {
        // Each pass draws one ring, a pixel further in. The vertical sides are drawn second and so
        // own the corners: bottom left comes out light, top right dark. Callers get a sunken look
        // by swapping the two colours.
        for (int i = 0; i < d; ++i) {
            for (int x = x0 + i; x <= x1 - i; ++x) Set(x, y0 + i, light), Set(x, y1 - i, dark);
            for (int y = y0 + i; y <= y1 - i; ++y) Set(x0 + i, y, light), Set(x1 - i, y, dark);
        }
    }
    void Line(int x0, int y0, int x1, int y1, uint8_t c) {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) Set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
    }
    void Circle(int cx, int cy, int r, uint8_t c, bool filled) {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const int d = x * x + y * y;
                // r * r + r stands in for the square of r + 0.5, which rounds the edge without
                // fractions. The outline keeps what lies between that limit and the same limit for
                // r - 1: for r = 6, squared distances from 30 to 42.
                if (filled ? d <= r * r + r : (d <= r * r + r && d >= (r - 1) * (r - 1) + (r - 1))) Set(cx + x, cy + y, c);
            }
    }
    void Text(const FontDesc& f, const std::string& s, int x, int y, uint8_t c) {
        // The unsigned type matters: a plain char above 127 could be negative and turn into a huge
        // index.
        for (unsigned char ch : s) {
            // A character the font lacks is skipped without moving x. TextWidth skips the same
            // ones, so centred labels stay centred.
            if (ch >= f.glyphs.size() || !f.glyphs[ch].present) continue;
            const FontGlyphDesc& g = f.glyphs[ch];
            // Glyph pixels are stored row by row, g.width to a row. Those in the font's background
            // colour are left alone, so text lies over whatever was drawn before.
            for (int gy = 0; gy < f.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.pixels[size_t(gy) * size_t(g.width) + size_t(gx)] != f.background) Set(x + gx, y + gy, c);
            x += g.width;
        }
    }
    static int TextWidth(const FontDesc& f, const std::string& s) {
        int w = 0;
        for (unsigned char ch : s)
            if (ch < f.glyphs.size() && f.glyphs[ch].present) w += f.glyphs[ch].width;
        return w;
    }
    // The pixels that differ from the key as one shape record, origin at (ox, oy).
    std::vector<uint8_t> Record(int ox, int oy) {
        // The pane spans the whole canvas. The point (ox, oy) becomes the shape's origin: the
        // full-screen shapes pass 0, 0 and so keep their screen coordinates, while the icons pass
        // their middle.
        Pane p{&window_, 0, 0, w_ - 1, h_ - 1};
        return ShapeRecordFromPane(&p, kKey, ox, oy);
    }
    const std::vector<uint8_t>& Pixels() const { return px_; }

private:
    int w_, h_;
    std::vector<uint8_t> px_;
    Window window_;
};

const FontDesc& Font() {
    // Built on the first call and shared from then on, as labels ask for the font twice each.
    static const FontDesc font = DemoScreenFont(1, 2, 0);
    return font;
}

// ---------------------------------------------------------------- the theatre picture

enum Land { lWater, lGrass, lField, lRock, lSand, lRoad, lTown, lForest, lSnow, lLands };
// One base colour per Land value, in the enum's order.
const Rgb6 kLand[lLands] = {{8, 18, 38}, {17, 33, 12}, {33, 37, 14}, {30, 27, 23}, {48, 43, 28},
                            {38, 36, 32}, {42, 38, 36}, {8, 24, 9},   {56, 58, 61}};
// Each land gets a run of 14 palette entries, so nine lands use 0 to 125. A tenth land, or a
// fifteenth shade, would run past 127 into the screen's own colours.
constexpr int kShades = 14;

// Grass has no case of its own: it and any ground kind not named here come out as lGrass.
Land LandOf(DemoGround g) {
    switch (g) {
        case DemoGround::Water: return lWater;
        case DemoGround::Field: return lField;
        case DemoGround::Rock: return lRock;
        case DemoGround::Sand: return lSand;
        case DemoGround::Road: return lRoad;
        case DemoGround::Town: return lTown;
        case DemoGround::Forest: return lForest;
        case DemoGround::Snow: return lSnow;
        default: return lGrass;
    }
}

std::string TheatreBytes() {
    // 768 bytes of palette, three for each of 256 colours, come first, then one byte per pixel,
    // row by row. Palette entries from 126 up keep their zeros.
    std::string out(768 + size_t(kPicture) * kPicture, '\0');
    for (int l = 0; l < lLands; ++l)
        for (int s = 0; s < kShades; ++s) {
            // Brightness runs from 0.55 at shade 0 to 1.525 at shade 13, with the base colour near
            // shade 6. Light lands hit the cap of 63: snow is plain white from shade 8 on.
            const double f = 0.55 + 0.075 * s;
            const size_t at = size_t(l * kShades + s) * 3;
            out[at] = char(std::min(63, int(kLand[l].r * f)));
            out[at + 1] = char(std::min(63, int(kLand[l].g * f)));
            out[at + 2] = char(std::min(63, int(kLand[l].b * f)));
        }
    const double metresPerPixel = double(kWorldSize) / kPicture / kUnitsPerMetre;
    const double blockMetres = double(1 << kGroundBlockShift) / kUnitsPerMetre;
    for (int row = 0; row < kPicture; ++row) {
        // Row 0 is the top of the picture but the largest y, so rows count down while y counts up.
        // The half pixel samples at pixel centres: row 0 lies at 1023.5 pixels, row 1023 at 0.5.
        const double y = (kPicture - row - 0.5) * metresPerPixel;
        for (int col = 0; col < kPicture; ++col) {
            const double x = (col + 0.5) * metresPerPixel;
            // Water is tested at the pixel's own position and wins over the ground kind, which is
            // looked up per block. Shorelines can therefore be finer than the block grid, while
            // the other lands change at block edges.
            const Land land = IsWater(x, y) ? lWater
                                            : LandOf(BlockGround(int(x / blockMetres), int(y / blockMetres)));
            // Light from the north-west over the slopes, a little brighter higher up.
            const double h = GroundMetres(x, y);
            // Height differences across two pixels, one either side. At the picture's border this
            // asks GroundMetres for points half a pixel outside the world.
            const double ex = GroundMetres(x + metresPerPixel, y) - GroundMetres(x - metresPerPixel, y);
            const double ny = GroundMetres(x, y + metresPerPixel) - GroundMetres(x, y - metresPerPixel);
            // Flat land at height 0 gets 0.5, which is shade 7; flat land at 1000 m gets 0.75, or
            // 10.5, cut to shade 10.
            double light = 0.5 + (ny - ex) / (4.0 * metresPerPixel) * 1.5 + h / 4000.0;
            // Water ignores the slopes, so that the relief does not show through it. At height 0
            // it gets shade 6.
            if (land == lWater) light = 0.45 + h / 8000.0;
            // The clamp is essential: on steep slopes the light can leave 0 to 1, and an index
            // outside the run of 14 would show another land's colour.
            const int shade = std::clamp(int(light * kShades), 0, kShades - 1);
            // Must match the index used when the palette was filled above. The largest value, snow
            // at shade 13, is 8 * 14 + 13 = 125.
            out[768 + size_t(row) * kPicture + size_t(col)] = char(land * kShades + shade);
        }
    }
    return out;
}

// ---------------------------------------------------------------- the buttons

struct ButtonArt {
    const char* label;
    int x0, y0, x1, y1;
};

// Inclusive rectangles in screen pixels on the 640 x 480 screen. BackgroundShape cuts its holes
// from them and ButtonShape draws into them, so a change here moves both together. The order of
// the rows fixes the shape numbers in ButtonShapes.
const ButtonArt kSwitches[6] = {
    {"ENEMY UNITS", 432, 96, 608, 124},   {"FRIENDLY UNITS", 432, 132, 608, 160},
    {"FARPS", 432, 168, 608, 196},        {"BRIEFING", 432, 204, 608, 232},
    {"WAYPOINTS", 432, 240, 608, 268},    {"THREAT RINGS", 432, 276, 608, 304},
};
const ButtonArt kZoomIn{"IN", 432, 342, 516, 370}, kZoomOut{"OUT", 524, 342, 608, 370};
const ButtonArt kExitButton{"EXIT MAP", 432, 378, 608, 400};

// ---------------------------------------------------------------- the background

void Label(Canvas& c, const std::string& s, int cx, int y, uint8_t colour) {
    // cx is the middle of the text, while y is its top row.
    c.Text(Font(), s, cx - Canvas::TextWidth(Font(), s) / 2, y, colour);
}

std::vector<uint8_t> BackgroundShape() {
    Canvas c(640, 480, cPanel);
    c.Bevel(0, 0, 639, 479, 3, cPanelEdge, cPanelDark);
    c.Rect(12, 12, 627, 44, cPanelDark);
    c.Bevel(12, 12, 627, 44, 1, cPanelDark, cPanelEdge);
    Label(c, "NAVIGATION MAP", 320, 24, cAmber);
    // The well the map view, its bars and the briefing sit in.
    c.Rect(70, 74, 402, 406, cPanelDark);
    c.Bevel(70, 74, 402, 406, 3, cPanelDark, cPanelLight);
    // Leaves a black square of 315 x 315 pixels, 79 to 393 across and 83 to 397 down.
    c.Rect(79, 83, 393, 397, cBlack);
    // The button column's plate.
    c.Rect(420, 74, 620, 406, cPanelDark);
    c.Bevel(420, 74, 620, 406, 2, cPanelDark, cPanelLight);
    Label(c, "MAP LAYERS", 520, 80, cDimText);
    Label(c, "ZOOM", 520, 326, cDimText);
    c.Rect(12, 420, 627, 466, cPanelDark);
    Label(c, "LEFT: SELECT, ON A LEG ADD A WAYPOINT   RIGHT: MOVE THE WAYPOINT", 320, 428, cDimText);
    Label(c, "DRAG A WAYPOINT OR A BAR   INS/DEL: ADD/REMOVE   +/-: ZOOM   ESC: BACK", 320, 446, cDimText);
    // The buttons show through: the pointer finds a button only where the
    // background has no pixel.
    for (const ButtonArt& b : kSwitches) c.Rect(b.x0, b.y0, b.x1, b.y1, kKey);
    for (const ButtonArt* b : {&kZoomIn, &kZoomOut, &kExitButton}) c.Rect(b->x0, b->y0, b->x1, b->y1, kKey);
    return c.Record(0, 0);
}

// A switch shows its lamp; a button without one (exit) or an unusable one
// (zoom at its end) shows none, the unusable one with a dimmed label.
std::vector<uint8_t> ButtonShape(const ButtonArt& b, bool lit, bool usable) {
    // The canvas is as large as the screen and the record's origin is its corner, so the shape
    // carries its own screen position. Everything outside the button stays key.
    Canvas c(640, 480, kKey);
    c.Rect(b.x0, b.y0, b.x1, b.y1, lit ? cButtonLit : cButton);
    c.Bevel(b.x0, b.y0, b.x1, b.y1, 2, cButtonEdge, cPanelDark);
    const int cy = (b.y0 + b.y1) / 2;
    // Here usable really decides whether there is a lamp. The exit button passes false together
    // with lit, and so gets a bright white label and no lamp.
    if (usable) {
        c.Circle(b.x0 + 12, cy, 4, lit ? cGreen : cLedOff, true);
        c.Circle(b.x0 + 12, cy, 4, cPanelDark, false);
    }
    // With a lamp the label is centred in the space to its right: for a switch from 432 to 608
    // that is 531, without a lamp 520.
    const int labelX = usable ? (b.x0 + 22 + b.x1) / 2 : (b.x0 + b.x1) / 2;
    Label(c, b.label, labelX, cy - 3, lit ? cWhite : usable ? cDimText : cLedOff);
    return c.Record(0, 0);
}

std::vector<ShapeFileEntry> ButtonShapes() {
    // Shape pairs (off, on) of the six switches, then zoom in, zoom out and
    // exit usable (12, 13, 14) and zoom in and out unusable (15, 16).
    std::vector<ShapeFileEntry> shapes;
    // Leaves the entry's colour list alone, since the buttons use the colours that the
    // background's file carries.
    auto add = [&](std::vector<uint8_t> record) {
        ShapeFileEntry e;
        e.record = std::move(record);
        shapes.push_back(std::move(e));
    };
    // Switch n ends up as shapes 2n (off) and 2n + 1 (on), so the calls must stay in this order.
    for (const ButtonArt& b : kSwitches) {
        add(ButtonShape(b, false, true));
        add(ButtonShape(b, true, true));
    }
    add(ButtonShape(kZoomIn, true, true));
    add(ButtonShape(kZoomOut, true, true));
    add(ButtonShape(kExitButton, true, false));
    add(ButtonShape(kZoomIn, false, false));
    add(ButtonShape(kZoomOut, false, false));
    return shapes;
}

// ---------------------------------------------------------------- the icons

// 3 x 5 digits for the waypoint numbers.
const char* const kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

void Number(Canvas& c, int n, int cx, int cy, uint8_t colour) {
    const std::string s = std::to_string(n);
    // Digits are 3 wide with a gap of 1, so the last one needs no gap: "16" is 7 wide and starts
    // at cx - 3, a single digit is 3 wide and starts at cx - 1.
    int x = cx - (int(s.size()) * 4 - 1) / 2;
    for (char d : s) {
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 3; ++i)
                if (kDigits[d - '0'][y][i] == '#') c.Set(x + i, cy - 2 + y, colour);
        x += 4;
    }
}

// An odd size gives a true middle pixel with 16 on each side. Icons are recorded with that pixel
// as origin, so they are drawn centred on their map position.
constexpr int kIconCanvas = 33, kMid = 16;

std::vector<uint8_t> WaypointMarker(int number, bool fixed) {
    Canvas c(kIconCanvas, kIconCanvas, kKey);
    // The shape tells the two kinds apart: fixed ones are squares, the others discs, with the same
    // colours and number.
    if (fixed) {
        c.Rect(kMid - 6, kMid - 6, kMid + 6, kMid + 6, cPurple);
        c.Frame(kMid - 6, kMid - 6, kMid + 6, kMid + 6, cWhite);
    } else {
        c.Circle(kMid, kMid, 6, cPurple, true);
        c.Circle(kMid, kMid, 6, cWhite, false);
    }
    Number(c, number, kMid, kMid, cWhite);
    return c.Record(kMid, kMid);
}

std::vector<uint8_t> SelectedMarker() {
    Canvas c(kIconCanvas, kIconCanvas, kKey);
    // Two touching rings make one thick one. It stays clear of the marker, which reaches only 6
    // pixels from the middle, so both can be seen together.
    c.Circle(kMid, kMid, 9, cYellow, false);
    c.Circle(kMid, kMid, 10, cYellow, false);
    return c.Record(kMid, kMid);
}

std::vector<uint8_t> Dot() {
    Canvas c(kIconCanvas, kIconCanvas, kKey);
    c.Rect(kMid - 1, kMid - 1, kMid + 1, kMid + 1, cGrey);
    return c.Record(kMid, kMid);
}

// The mark inside a symbol of icon class 0..16.
void ClassMark(Canvas& c, int cls, uint8_t ink) {
    // Marks are drawn over a body already on the canvas, so they keep close to the middle: the
    // smallest body, the disc in Picture, has a radius of 5.
    const int x = kMid, y = kMid;
    switch (cls) {
        case 4:   // helicopter: rotor over a body
            c.Line(x - 5, y - 2, x + 5, y - 2, ink);
            c.Rect(x - 1, y - 1, x + 1, y + 2, ink);
            break;
        case 15:  // fixed wing
            c.Line(x - 5, y, x + 5, y, ink);
            c.Line(x, y - 3, x, y + 3, ink);
            c.Line(x - 2, y + 3, x + 2, y + 3, ink);
            break;
        case 6:   // armour: the track ellipse
            c.Frame(x - 4, y - 2, x + 4, y + 2, ink);
            break;
        case 2:   // air defence: the dome
            // Integer division gives the arch: y + 2 at both ends, y + 1 next to them and y for
            // the five pixels in the middle.
            for (int i = -4; i <= 4; ++i) c.Set(x + i, y + 2 - (16 - i * i) / 6, ink);
            break;
        case 7:   // infantry and the like: the cross
            c.Line(x - 4, y - 2, x + 4, y + 2, ink);
            c.Line(x - 4, y + 2, x + 4, y - 2, ink);
            break;
        case 9:   // wheeled
            c.Line(x - 4, y - 1, x + 4, y - 1, ink);
            c.Set(x - 3, y + 2, ink), c.Set(x, y + 2, ink), c.Set(x + 3, y + 2, ink);
            break;
        case 13:  // installation
            c.Rect(x - 2, y - 2, x + 2, y + 2, ink);
            break;
        case 16:  // emplacement
            c.Line(x - 4, y + 2, x, y - 2, ink);
            c.Line(x, y - 2, x + 4, y + 2, ink);
            c.Line(x - 4, y + 2, x + 4, y + 2, ink);
            break;
        case 10:  // radar
            c.Circle(x, y, 2, ink, false);
            c.Line(x, y, x + 4, y - 3, ink);
            break;
        case 0:   // boat
            c.Line(x - 4, y + 1, x + 4, y + 1, ink);
            c.Line(x - 3, y + 2, x + 3, y + 2, ink);
            c.Line(x, y - 3, x, y + 1, ink);
            break;
        default:  // anything else: a centre dot
            c.Rect(x - 1, y - 1, x + 1, y + 1, ink);
            break;
    }
}

std::vector<uint8_t> NatoSymbol(int cls, bool enemy, bool player) {
    Canvas c(kIconCanvas, kIconCanvas, kKey);
    // player takes precedence over enemy for the colour, but the outline below depends on enemy
    // alone.
    const uint8_t body = player ? cYellow : enemy ? cLightRed : cLightBlue;
    if (enemy) {
        // Builds a diamond from rows going out from the middle both ways: 15 pixels wide at i = 0,
        // two fewer each step, a single pixel at i = 7.
        for (int i = 0; i <= 7; ++i) {
            c.Line(kMid - 7 + i, kMid - i, kMid + 7 - i, kMid - i, body);
            c.Line(kMid - 7 + i, kMid + i, kMid + 7 - i, kMid + i, body);
        }
    } else {
        c.Rect(kMid - 7, kMid - 5, kMid + 7, kMid + 5, body);
        c.Frame(kMid - 7, kMid - 5, kMid + 7, kMid + 5, cBlack);
    }
    ClassMark(c, cls, cBlack);
    return c.Record(kMid, kMid);
}

std::vector<uint8_t> Picture(int cls, bool enemy, bool player) {
    Canvas c(kIconCanvas, kIconCanvas, kKey);
    const uint8_t ink = player ? cYellow : enemy ? cRed : cBlue;
    const int x = kMid, y = kMid;
    switch (cls) {
        case 4:
            c.Line(x - 7, y - 3, x + 7, y - 3, cBlack);
            c.Rect(x - 3, y - 2, x + 3, y + 2, ink);
            c.Line(x + 3, y, x + 8, y, ink);
            c.Rect(x + 7, y - 2, x + 8, y, ink);
            break;
        case 15:
            c.Rect(x - 7, y - 1, x + 7, y + 1, ink);
            c.Rect(x - 1, y - 5, x + 1, y + 5, ink);
            c.Rect(x - 3, y + 5, x + 3, y + 6, ink);
            break;
        case 6:
            c.Rect(x - 6, y - 1, x + 6, y + 3, ink);
            c.Rect(x - 3, y - 3, x + 2, y - 1, ink);
            c.Line(x + 2, y - 2, x + 8, y - 2, ink);
            break;
        case 13:
            c.Rect(x - 5, y - 3, x + 5, y + 4, ink);
            c.Line(x - 6, y - 3, x, y - 7, ink);
            c.Line(x, y - 7, x + 6, y - 3, ink);
            break;
        default:
            // Classes without a picture of their own get a plain disc in the side's colour, with
            // the NATO mark to tell them apart.
            c.Circle(x, y, 5, ink, true);
            ClassMark(c, cls, cBlack);
            break;
    }
    c.Frame(x - 9, y - 8, x + 9, y + 8, kKey);
    return c.Record(kMid, kMid);
}

std::vector<uint8_t> Highlight() {
    Canvas c(kIconCanvas, kIconCanvas, kKey);
    const int r = 10;
    // Draws the four corners of a square reaching 10 pixels from the middle, each with two arms 5
    // pixels long. The sides stay open so that the icon inside remains visible.
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            c.Line(kMid + sx * r, kMid + sy * r, kMid + sx * (r - 4), kMid + sy * r, cYellow);
            c.Line(kMid + sx * r, kMid + sy * r, kMid + sx * r, kMid + sy * (r - 4), cYellow);
        }
    return c.Record(kMid, kMid);
}

std::vector<ShapeFileEntry> IconShapes() {
    // The position in this list is the shape's number in the file. The loops and single
    // assignments below fill all 140 slots; one left out would hold an empty record.
    std::vector<std::vector<uint8_t>> records(140);
    for (int i = 0; i < 16; ++i) {
        // Numbers 1 to 16 go to slots 0 to 15 as discs and to 17 to 32 as squares. Slots 16 and
        // 33, after each run, hold dots.
        records[size_t(i)] = WaypointMarker(i + 1, false);
        records[size_t(i) + 17] = WaypointMarker(i + 1, true);
    }
    records[16] = records[33] = Dot();
    records[34] = SelectedMarker();
    for (int cls = 0; cls <= 16; ++cls) {
        // Each side takes 51 slots, three groups of 17 classes: symbols, dots, pictures. The
        // player's side has 35 to 51, 52 to 68 and 69 to 85; the enemy's follow at 86, 103 and
        // 120. A class above 16 would need every later offset moved.
        records[size_t(35 + cls)] = NatoSymbol(cls, false, false);
        records[size_t(69 + cls)] = Picture(cls, false, false);
        records[size_t(35 + 51 + cls)] = NatoSymbol(cls, true, false);
        records[size_t(69 + 51 + cls)] = Picture(cls, true, false);
        records[size_t(52 + cls)] = Dot();
        records[size_t(52 + 51 + cls)] = Dot();
    }
    records[137] = NatoSymbol(4, false, true);
    records[138] = Picture(4, false, true);
    records[139] = Highlight();
    std::vector<ShapeFileEntry> shapes;
    for (auto& r : records) {
        ShapeFileEntry e;
        e.record = std::move(r);
        shapes.push_back(std::move(e));
    }
    return shapes;
}

// ---------------------------------------------------------------- the map's keys (winput.iff)

// The keys of the map's commands in the file's slot order: Shift+Tab and Tab
// step between the buttons ('[' and ']' too), Enter presses, Esc leaves,
// Alt+X asks to quit, the arrows and W/A/S/D scroll, + and - (the main
// keyboard's: + is Shift and =; and the keypad's) zoom, Ins/I and Del/Backspace insert and delete waypoints, O the
// options key. 0xFFFF: no key.
constexpr uint16_t kShift = 0x3600, kAlt = 0x3800, kNone = 0xFFFF;
// Values are keyboard scan codes, with a modifier added in the high byte: Shift+Tab is 0x3600 | 15
// = 0x360F. The numbers beside the rows are command numbers, which do not run in order, so rows
// must not be sorted. With too few values the rest would silently become 0, which is not kNone.
const uint16_t kMapKeys[35] = {
    kNone, kNone, kNone, kNone,            // 0..3
    uint16_t(kShift | 15), 26, 27, 15,     // 28..31
    82, 83, kNone, 1, 23, 14, 28, kNone,   // 32..39
    uint16_t(kAlt | 45),                   // 40
    72, 80, 75, 77,                        // 45..48
    uint16_t(kShift | 13), 12,             // 53, 54
    17, 31, 30, 32,                        // 49..52
    kNone, kNone, kNone, kNone,            // 41..44
    78, 74, kNone, 24,                     // 55..58
};

// The stick in the map: button 2 presses the button under the pointer,
// buttons 3 and 4 step to the next and the previous button, the hat scrolls.
// The values are indexes into the 14 button codes; -1: no button.
int32_t MapJoystickEntry(int slot) {
    // slot is a position from 0 to 34; the table turns it into the command number, the same
    // numbering as beside the rows of kMapKeys.
    switch (kWinputSlots[slot]) {
        case 38: return 1;
        case 31: return 2;
        case 28: return 3;
        case 45: return 6;
        case 46: return 7;
        case 47: return 8;
        case 48: return 9;
        default: return -1;
    }
}

std::string WinputBytes() {
    std::string data;
    auto put = [&](uint32_t v) {
        // The values are written low byte first, whatever the machine's own byte order.
        for (int i = 0; i < 4; ++i) data += char(v >> (8 * i));
    };
    // The same set is written twice. Each has three blocks of 35 values: keys, zeros and stick
    // buttons, together 420 bytes.
    for (int set = 0; set < 2; ++set) {
        // Keys are widened without sign, so an unused one is stored as 0x0000FFFF, while an unused
        // stick button is stored as 0xFFFFFFFF.
        for (uint16_t k : kMapKeys) put(k);
        for (int i = 0; i < 35; ++i) put(0);
        for (int i = 0; i < 35; ++i) put(uint32_t(MapJoystickEntry(i)));
    }
    std::string file = "WINP";
    // The size counts the 8 bytes of name and size as well: 840 + 8 = 848. Unlike the values, it
    // is written high byte first.
    const uint32_t size = uint32_t(data.size() + 8);
    for (int s = 3; s >= 0; --s) file += char(size >> (8 * s));
    file += data;
    // The explicit length is needed: without it the string would end at the first zero byte and
    // lose the chunk's size.
    file += std::string("END \0\0\0\x08", 8);
    return file;
}

bool WriteShapes(const Tree& tree, const char* name, const std::vector<ShapeFileEntry>& shapes, std::string* error) {
    const std::vector<uint8_t> bytes = ShapeFileBuild(shapes);
    // An empty result is taken as failure, so nothing is written and the caller gets the file's
    // name in the message.
    if (bytes.empty()) {
        *error = std::string(name) + ": shapes could not be built";
        return false;
    }
    return tree.Write(DataFile(DataDir::Wart, name), std::string(bytes.begin(), bytes.end()), error);
}

bool WriteNavArt(const Tree& tree, std::string* error) {
    ShapeFileEntry background;
    background.record = BackgroundShape();
    // The one shape with a colour list. The buttons and icons use the same palette indexes and
    // rely on these colours.
    background.hasColours = true;
    background.colours = ScreenColourList();
    // Stops at the first failure, with error set for that file; files written before it stay in
    // place.
    return WriteShapes(tree, "cmptr.SHP", {background}, error) &&
           WriteShapes(tree, "cmptrb0.SHP", ButtonShapes(), error) &&
           WriteShapes(tree, "cmptrb1.SHP", IconShapes(), error) &&
           tree.Write(DataFile(DataDir::Flyart, std::string(kTheatrePicture) + ".RAW"), TheatreBytes(), error) &&
           tree.Write(DataFile(DataDir::Campaign, "winput.iff"), WinputBytes(), error);
}

// Passes WriteNavArt on while static objects are constructed, so it takes effect just by being
// linked in.
const RegisterFamily kNavArt("navmap", WriteNavArt);

}  // namespace
}  // namespace mkworld
