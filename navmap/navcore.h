// The navigation map's core: the theatre picture and its palette, the zoom
// scales, the three 304 x 304 layer windows, the conversions between world
// units, map-picture pixels and view pixels, scrolling and centring, and the
// two overlays of the picture layer (the front line and the FARP rectangles).
//
// World units run 0 .. world size east and north. Map pixels are pixels of
// the S x S theatre picture (S = 1024, or 256 for the small form), row 0 at
// the northern edge, R world units each. View pixels are the zoomed picture:
// k = (304 / S) x Z of them per map pixel at zoom factor Z; the view shows
// 304 x 304 of them from the scroll position on.
#pragma once

#include <cstdint>

#include "graphics/shape.h"
#include "graphics/window.h"
#include "platform/fixmath.h"
#include "platform/iffpc.h"

constexpr int32_t kNavViewSize = 304;
constexpr int32_t kNavZoomLevels = 10;
constexpr int32_t kNavPictureLarge = 1024;
constexpr int32_t kNavPictureSmall = 256;
constexpr int32_t kNavPicturePalette = 128;   // the picture uses entries 0..127
constexpr int32_t kNavFarps = 17;
constexpr int32_t kNavFarpsLoaded = 15;
constexpr int32_t kNavLinePoints = 64;
constexpr uint8_t C_TRANSPARENT = 255;

// Screen placement of the map view on the 640 x 480 map screen.
constexpr int32_t kNavViewLeft = 79;
constexpr int32_t kNavViewTop = 83;

// One scroll bar of the map screen (navmap/scrollbar.h operates on it).
struct Control_SB {
    int32_t x, y;
    int32_t orientation;   // 4 vertical, anything else horizontal
    int32_t length, breadth;
    int32_t left, top, right, bottom;
    int32_t thumbH, thumbV;   // thumb offset along a horizontal / vertical bar
    int32_t thumbLength, thumbBreadth;
    int32_t step;
    int32_t previousPosition, position;
    int32_t previousZone, zone;
    int32_t dragOffset;
    int32_t grabMargin;
};

struct NavMapScales {
    // The current level.
    Fixed wpp;        // world units per zoomed map pixel
    Fixed inverse;    // 1 / wpp
    Fixed k16;        // view pixels per map pixel
    Fixed visibleX, visibleY;   // map pixels across and down the view
    Fixed halfX, halfY;
    int32_t zoom;       // Z
    int32_t zoomedSize; // S x Z
    int32_t level;
    // Per level.
    Fixed k16s[kNavZoomLevels];
    Fixed wpps[kNavZoomLevels];
    Fixed inverses[kNavZoomLevels];
    // Set by the caller before level -1.
    int32_t pictureW, pictureH, worldW, worldH;
    int32_t pictureMax, worldMax;
    int32_t viewW, viewH;
    float invR, R, k;
};

// A layer window with the pane covering it.
struct NavMapLayer {
    Window window;
    Pane pane;
};

struct NavMapState {
    int32_t scrollX, scrollY;
    // The picture as a one-shape table over its own pixels.
    const ShapeTable* MapPicture;
    uint8_t* pictureFile;       // the whole file: 768 palette bytes, then the pixels
    const uint8_t* pixels;      // null when no picture loaded
    const uint8_t* palette;
    int32_t paletteCount;
    int32_t pictureSize;        // S
    int32_t usableLevels;       // 10, or 6 for the small picture
    int32_t drawFlags;
    NavMapLayer NMbackwin, NMobjwin, NMlinewin;
    ShapeTable* iconShapes;     // cmptrb1
    int32_t iconHalfW, iconHalfH;
    int32_t farClipMargin;
    int32_t dragLower, dragUpper;   // view pixels
    int32_t lMapSizeX, lMapSizeY;
    int32_t selection;
    int32_t zoomLevel;
    int32_t centerx, centery;       // centery flipped: world size - world y
    Control_SB MapVThumb, MapHThumb, BriefThumb;
};

struct FARPS_S {
    int32_t x0, y0, x1, y1;
    int32_t vx0, vy0, vx1, vy1;
};

struct NavMapLinePoint {
    int32_t x, y, vx, vy;
};

extern NavMapState navmap;
extern NavMapScales NavMap_Scales;
extern int32_t NavMap_ZoomFactors[kNavZoomLevels];
extern FARPS_S NavMap_FARPS[kNavFarps];
extern NavMapLinePoint NavMap_FrontLine[kNavLinePoints];

// The mission scan's callbacks.
int32_t NavMap_MissionInit(IffChunk* chunk);
void NavMap_FARPSLoad(IffChunk* chunk);
void NavMap_LinesLoad(IffChunk* chunk);

// 1, or 0 when the icon shapes cannot be loaded (a missing picture leaves
// the map black and is no failure).
int32_t NavMap_Load(IffChunk* chunk);
void NavMap_Free();
// Level -1 computes the per-level tables and selects level 0.
void NavMap_ScalesSet(NavMapScales* scales, int32_t level);
void NavMap_ScalesApply();
int32_t NavMap_ZoomStep(NavMapScales* scales, int32_t step);
// Forgets the zoom factors: the next NavMap_ScalesSet reads them again.
void NavMap_ZoomFactorsReset();
// Centres the view on world x and flipped world y, as far as the picture allows.
void NavMap_ScrollToCentre(int32_t cx, int32_t cy);
void NavMap_ScrollSet(Fixed cornerX, Fixed cornerY);
int32_t NavMap_FarClipMargin();
void NavMap_FARPSConvert();
void NavMap_FARPSDraw(const Pane* pane);
void NavMap_LinesConvert();
void NavMap_LinesDraw(const Pane* pane);
void NavMap_WindowInit(NavMapLayer* layer, uint8_t* buffer, int32_t maxX, int32_t maxY);
void NavMap_WindowsFree();
// Draws the picture into the pane at the current zoom and scroll (black
// without a picture).
void NavMap_PictureDraw(const Pane* pane);

// World point to view pixels at the current scale.
int32_t NavMap_WorldToViewX(int32_t x);
int32_t NavMap_WorldToViewY(int32_t y);

// A file of a settings directory ([Path] Wart and the like), with the
// separator the directory may lack; MakePath's static buffer.
const char* NavMap_DataFile(const char* directory, const char* name, const char* extension);

// The mission scan for the map: the picture, FARPs, front line and briefing
// of the current mission file. 1 when it completed, 0 when a loader stopped
// it or the file cannot be loaded.
int32_t GrabNavMap();

// Layers allocated, the mission scanned, icons and waypoints placed. 1, or 0.
int32_t fXNavMapInit();
