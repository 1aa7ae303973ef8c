/*
 * Loads the map's data, keeps its scales and scroll, and draws the picture, the rectangles and the
 * front line. fXNavMapInit allocates the layers and calls GrabNavMap, which walks the mission file
 * and passes the chunks it knows to their loaders. NavMap_Load fills navmap and has
 * NavMap_ScalesSet build NavMap_Scales; the world to view conversions read those scales, so they
 * work only after it. The loaders keep world coordinates, and the draw functions convert them anew
 * and subtract the scroll. NavMap_Free ends the visit.
 */
#include "navmap/navcore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/shapedraw.h"
#include "navmap/basefunc.h"
#include "navmap/shades.h"
#include "navmap/briefing.h"
#include "navmap/navicons.h"
#include "navmap/waypoint.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"

NavMapState navmap;
NavMapScales NavMap_Scales;
// A zero first factor means the table has not been read yet; NavMap_ScalesSet then reads
// Wrapper.ini.
int32_t NavMap_ZoomFactors[kNavZoomLevels] = {0, 2, 4, 8, 12, 18, 24, 32, 48, 64};
FARPS_S NavMap_FARPS[kNavFarps];
NavMapLinePoint NavMap_FrontLine[kNavLinePoints];

namespace {

constexpr int32_t kSmallScale = 0x500;   // divisors this small give 0, not a quotient
constexpr int32_t kLargestZoom = 4096;
constexpr size_t kLayerBytes = size_t(kNavViewSize) * kNavViewSize;
// The briefing is laid out in this buffer too, so it must hold kBriefWidth by kBriefHeight bytes
// as well.
constexpr size_t kIconLayerBytes = size_t(kNavViewSize) * 314;
constexpr uint32_t kRecordHeader = 24;
constexpr uint32_t kTableHeader = 16;

// The picture as shape 0 of a one-shape table: the header and one empty row
// code per row (the pixels come from the picture buffer itself).
uint8_t g_pictureTable[kTableHeader + kRecordHeader + kNavPictureLarge];
ShapeTable g_pictureShapes;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool BuildPictureTable(int32_t size) {
    std::memset(g_pictureTable, 0, sizeof g_pictureTable);
    std::memcpy(g_pictureTable, "1.10", 4);
    Put32(g_pictureTable + 4, 1);
    Put32(g_pictureTable + 8, kTableHeader);
    uint8_t* r = g_pictureTable + kTableHeader;
    Put32(r, uint32_t(size - 1) << 16 | uint32_t(size - 1));
    Put32(r + 16, uint32_t(size - 1));
    Put32(r + 20, uint32_t(size - 1));
    return ShapeTableOpen(&g_pictureShapes, g_pictureTable, kTableHeader + kRecordHeader + uint32_t(size)) == 0;
}

int32_t Trunc(float v) { return FloatToInt32(v); }

// The zoom factors from Wrapper.ini [SC]. Factors must rise from 1 up to
// 4096: a zero factor divides by nothing in the thumb and scroll sums, so a
// table that breaks the rule is replaced by the defaults.
void ReadZoomFactors() {
    int32_t read[kNavZoomLevels];
    bool sound = true;
    for (int32_t i = 0; i < kNavZoomLevels; ++i) {
        char key[4];
        std::snprintf(key, sizeof key, "%d", i);
        // A missing key takes its power of two, which can itself break the order: with key 3 set
        // to 20 and key 4 missing, 16 does not exceed 20 and the whole table is rejected.
        read[i] = GetPrivateProfileInt("SC", key, 1 << i, "Wrapper.ini");
        if (read[i] < 1 || read[i] > kLargestZoom || (i > 0 && read[i] <= read[i - 1])) sound = false;
    }
    for (int32_t i = 0; i < kNavZoomLevels; ++i) NavMap_ZoomFactors[i] = sound ? read[i] : 1 << i;
    if (!sound) MonoPrintf(0x07, -1, -1, "Wrapper.ini [SC]: zoom factors rejected, defaults used");
}

// Tries the large picture first, then the small one. On success navmap owns the loaded block; a
// file that is too short is freed at once and counts as missing. On failure navmap is left as it
// was.
bool PictureLoad(const char* name) {
    char base[80];
    std::snprintf(base, sizeof base, "%s", name);
    void* block = nullptr;
    MonoPrintf(0x07, -1, -1, "Attempting to Load %s", NavMap_DataFile(PathFlyart, base, ".RAW"));
    const std::string raw = NavMap_DataFile(PathFlyart, base, ".RAW");
    const uint32_t large = uint32_t(kPaletteBytes) + uint32_t(kNavPictureLarge) * kNavPictureLarge;
    const uint32_t small = uint32_t(kPaletteBytes) + uint32_t(kNavPictureSmall) * kNavPictureSmall;
    if (FileExists(raw.c_str()) && LoadWholeFileAlloc(&block, raw.c_str())) {
        // A picture shorter than its pixels would be read beyond its end.
        if (LastLoadedSize >= large) {
            MonoPrintf(0x07, -1, -1, "%s", raw.c_str());
            navmap.pictureFile = static_cast<uint8_t*>(block);
            navmap.pictureSize = kNavPictureLarge;
            navmap.usableLevels = kNavZoomLevels;
            return true;
        }
        FreeNamed(block, raw.c_str());
        block = nullptr;
    }
    // The small form: the name's last character becomes S (".RAS").
    std::string ras = raw;
    ras.back() = 'S';
    MonoPrintf(0x07, -1, -1, "Attempting to Load %s", ras.c_str());
    if (FileExists(ras.c_str()) && LoadWholeFileAlloc(&block, ras.c_str())) {
        if (LastLoadedSize >= small) {
            MonoPrintf(0x07, -1, -1, "%s", ras.c_str());
            navmap.pictureFile = static_cast<uint8_t*>(block);
            navmap.pictureSize = kNavPictureSmall;
            navmap.usableLevels = 6;
            return true;
        }
        FreeNamed(block, ras.c_str());
    }
    return false;
}

}  // namespace

// Adds a backslash unless the directory is empty or ends in one or in a colon: "art" and "map"
// give "art\map", "c:" and "map" give "c:map".
const char* NavMap_DataFile(const char* directory, const char* name, const char* extension) {
    const size_t n = std::strlen(directory);
    const bool closed = n == 0 || directory[n - 1] == '\\' || directory[n - 1] == ':';
    const std::string joined = std::string(directory) + (closed ? "" : "\\") + name;
    return MakePath(nullptr, joined.c_str(), extension);
}

int32_t NavMap_FarClipMargin() { return GetPrivateProfileInt("GRAPHICS", "FarClip", 0, "zq.ini") + 20000; }

// Makes the next NavMap_ScalesSet read the factors again. The per-level tables follow only when
// that call has a negative level, as in NavMap_Load.
void NavMap_ZoomFactorsReset() { NavMap_ZoomFactors[0] = 0; }

// A negative level rebuilds the tables for all levels from the picture, world and view sizes and
// then picks level 0; other levels only pick from the tables, so the first call must be a negative
// one. worldMax must be above 0, because 1 is divided by R. navmap.farClipMargin has to be set
// before, since the drag limits come from it.
void NavMap_ScalesSet(NavMapScales* s, int32_t level) {
    if (NavMap_ZoomFactors[0] == 0) ReadZoomFactors();
    if (level < 0) {
        s->pictureMax = std::max(s->pictureW, s->pictureH);
        s->worldMax = std::max(s->worldW, s->worldH);
        const int32_t p = std::max(s->pictureMax, 1);
        const Fixed base = FixDiv(std::max(s->viewW, s->viewH), p);
        // World units per picture pixel: a world of 0x600000 over a picture of 1024 gives 6144.
        s->R = float(s->worldMax) / float(p);
        s->invR = 1.0f / s->R;
        const Fixed r16 = Trunc(s->R * 65536.0f);
        for (int32_t i = 0; i < kNavZoomLevels; ++i) {
            const int32_t z = NavMap_ZoomFactors[i];
            s->k16s[i] = base * z;
            const Fixed z16 = z << 16;
            // With R 6144 and zoom 8 this is 768 in 16.16, and the inverse below is 85, that is
            // 1/768.
            s->wpps[i] = (z != 0 && (z16 > kSmallScale || z16 < -kSmallScale)) ? FixDiv(r16, z16) : 0;
            s->inverses[i] = (s->wpps[i] > kSmallScale || s->wpps[i] < -kSmallScale) ? FixDiv(kFixOne, s->wpps[i]) : 0;
        }
        level = 0;
    }
    if (level >= kNavZoomLevels) level = kNavZoomLevels - 1;
    s->level = level;
    s->wpp = s->wpps[level];
    s->inverse = s->inverses[level];
    s->k16 = s->k16s[level];
    const bool tiny = s->k16 <= kSmallScale && s->k16 >= -kSmallScale;
    // Picture pixels that fit the view, in 16.16. Where a picture of 1024 fills the view at zoom
    // 1, zoom 4 shows 256 of them, and half is 128.
    s->visibleX = tiny ? 0 : FixDiv(kNavViewSize << 16, s->k16);
    s->visibleY = s->visibleX;
    s->halfX = s->visibleX / 2;
    s->halfY = s->visibleY / 2;
    s->zoom = NavMap_ZoomFactors[level];
    s->zoomedSize = s->pictureMax * s->zoom;
    s->k = (float(kNavViewSize) / float(std::max(s->pictureMax, 1))) * float(s->zoom);
    // The margin in picture pixels: 20000 at 6144 per pixel is about 3.3. The drag limits lie that
    // far from either edge, in view pixels at this zoom.
    const float m = float(navmap.farClipMargin) * s->invR;
    navmap.dragLower = Trunc(m * s->k);
    navmap.dragUpper = Trunc((float(s->pictureMax) - m) * s->k);
}

void NavMap_ScalesApply() { NavMap_ScalesSet(&NavMap_Scales, NavMap_Scales.level); }

// Returns 0 and changes nothing beyond the first or last level. The scroll keeps its old pixels,
// so it has to be set anew after a step.
int32_t NavMap_ZoomStep(NavMapScales* s, int32_t step) {
    const int32_t level = s->level + step;
    if (level < 0 || level >= kNavZoomLevels) return 0;
    NavMap_ScalesSet(s, level);
    return 1;
}

// Takes the corner in picture pixels, 16.16, and holds the view inside the picture: at size 1024
// with 256 visible, 900 becomes 768 and -10 becomes 0. The result is added to the scroll, so the
// caller zeroes it first for an absolute position.
void NavMap_ScrollSet(Fixed cornerX, Fixed cornerY) {
    const NavMapScales& s = NavMap_Scales;
    const Fixed size = s.pictureMax << 16;
    auto clamp = [&](Fixed corner, Fixed span) {
        if (int64_t{corner} + span > size) corner = size - span;
        return corner < 0 ? 0 : corner;
    };
    cornerX = clamp(cornerX, s.visibleX);
    cornerY = clamp(cornerY, s.visibleY);
    navmap.scrollX += FixMul(s.k16, cornerX) >> 16;
    navmap.scrollY += FixMul(s.k16, cornerY) >> 16;
}

// Centres the view on a world point. With R 6144 and zoom 4, wpp is 1536; cx 3145728 gives 2048,
// then 512 picture pixels, and less half the visible 256 the corner is at 384. cy is not flipped
// as in NavMap_WorldToViewY, so it counts down from the top edge.
void NavMap_ScrollToCentre(int32_t cx, int32_t cy) {
    const NavMapScales& s = NavMap_Scales;
    // A scale too fine for whole world units per pixel has no centre to
    // compute; the view then starts at the picture's corner.
    const int32_t d = s.wpp >> 16;
    float a = 0.0f, b = 0.0f;
    if (d > 0 && s.zoom > 0) {
        a = float(cx) / float(d) / float(s.zoom) - float(s.halfX >> 16);
        b = float(cy) / float(d) / float(s.zoom) - float(s.halfY >> 16);
    }
    navmap.scrollX = navmap.scrollY = 0;
    NavMap_ScrollSet(Trunc(a) * 65536, Trunc(b) * 65536);
    NavMap_IconPositionConversion();
    WayPoint_MapPixel2IconPosition(WayPnts, NUM_WAYPOINTS, &NavMap_Scales);
}

// The result does not include the scroll; the draw functions subtract it. At R 6144 and k 2, x
// 614400 is picture pixel 100 and gives 200.
int32_t NavMap_WorldToViewX(int32_t x) {
    const NavMapScales& s = NavMap_Scales;
    return Trunc(float(x) * s.invR * s.k);
}

// World y grows upwards and picture rows downwards, hence the subtraction: with size 1024, y
// 614400 lies at row 924, and k 2 gives 1848.
int32_t NavMap_WorldToViewY(int32_t y) {
    const NavMapScales& s = NavMap_Scales;
    return Trunc(s.k * (float(s.pictureMax) - float(y) * s.invR));
}

// ---------------------------------------------------------------- FARPs and the front line

void NavMap_FARPSLoad(IffChunk* c) {
    // Bytes of 0xFF make every x0 -1, the end mark, so each call replaces the earlier table.
    std::memset(NavMap_FARPS, 0xFF, sizeof NavMap_FARPS);
    int32_t n = iffReadLong(c);
    // The table keeps its end mark after fifteen rectangles; further ones are
    // passed over, and so are records the chunk does not hold whole.
    constexpr int32_t kRecordBytes = 18 + 16;
    // With 80 bytes left only two records of 34 fit. A negative count stays negative and the loop
    // does not run.
    n = static_cast<int32_t>(std::min<int64_t>({n, kNavFarpsLoaded, (c->end - c->data) / kRecordBytes}));
    for (int32_t i = 0; i < n; ++i) {
        iffSkip(c, 18);
        FARPS_S& f = NavMap_FARPS[i];
        f.x0 = iffReadLong(c);
        f.y0 = iffReadLong(c);
        f.x1 = iffReadLong(c);
        f.y1 = iffReadLong(c);
    }
}

void NavMap_FARPSConvert() {
    for (FARPS_S& f : NavMap_FARPS) {
        if (f.x0 == -1) break;
        f.vx0 = NavMap_WorldToViewX(f.x0);
        f.vy0 = NavMap_WorldToViewY(f.y0);
        f.vx1 = NavMap_WorldToViewX(f.x1);
        f.vy1 = NavMap_WorldToViewY(f.y1);
    }
}

void NavMap_FARPSDraw(const Pane* pane) {
    NavMap_FARPSConvert();
    const int32_t colour = NearestColour(0x00FFFF);
    for (const FARPS_S& f : NavMap_FARPS) {
        if (f.x0 == -1) break;
        RectOutline(pane, f.vx0 - navmap.scrollX, f.vy0 - navmap.scrollY, f.vx1 - navmap.scrollX,
                    f.vy1 - navmap.scrollY, 0, colour);
    }
}

void NavMap_LinesLoad(IffChunk* c) {
    iffSkip(c, 12);
    std::memset(NavMap_FrontLine, 0xFF, sizeof NavMap_FrontLine);
    // A full table has no end mark; NavMap_LinesDraw then stops at the last pair.
    for (NavMapLinePoint& p : NavMap_FrontLine) {
        // A list shorter than the table ends with the chunk.
        if (c->end - c->data < 4) break;
        p.x = iffReadLong(c);
        if (p.x == -1) {
            p.vx = -1;
            break;
        }
        // An x whose y is cut off is turned into the end mark.
        if (c->end - c->data < 4) {
            p.x = p.vx = -1;
            break;
        }
        p.y = iffReadLong(c);
    }
}

void NavMap_LinesConvert() {
    for (NavMapLinePoint& p : NavMap_FrontLine) {
        if (p.x == -1) {
            p.vx = -1;
            break;
        }
        p.vx = NavMap_WorldToViewX(p.x);
        p.vy = NavMap_WorldToViewY(p.y);
    }
}

void NavMap_LinesDraw(const Pane* pane) {
    const int32_t colour = NearestColour(0x7F7F7F);
    NavMap_LinesConvert();
    for (int32_t i = 0; i + 1 < kNavLinePoints; ++i) {
        const NavMapLinePoint& a = NavMap_FrontLine[i];
        const NavMapLinePoint& b = NavMap_FrontLine[i + 1];
        if (a.vx == -1 || b.vx == -1) break;
        PaneLine(pane, a.vx - navmap.scrollX, a.vy - navmap.scrollY, b.vx - navmap.scrollX, b.vy - navmap.scrollY, 0,
                 colour);
    }
}

// ---------------------------------------------------------------- load and free

int32_t NavMap_MissionInit(IffChunk* chunk) { return NavMap_Load(chunk); }

int32_t NavMap_Load(IffChunk* c) {
    // The layers and the font belong to the visit; only the map's own
    // files are replaced.
    if (navmap.iconShapes) ShapeTableFree(navmap.iconShapes);
    if (navmap.pictureFile) FreeNamed(navmap.pictureFile, "navmap picture");
    navmap = NavMapState{};
    // Four strings are passed over; the fifth names the picture.
    for (int i = 0; i < 4; ++i) iffReadString(c);
    char name[80];
    std::snprintf(name, sizeof name, "%s", iffReadString(c));

    navmap.iconShapes = ShapeTableLoad(NavMap_DataFile(PathWart, "cmptrb1", ".SHP"));
    if (!navmap.iconShapes) {
        ErrorLogFileNote("Map: symbols", NavMap_DataFile(PathWart, "cmptrb1", ".SHP"), "", "the map does not open");
        return 0;
    }
    int32_t b[4];
    ShapeBounds(navmap.iconShapes, 0, 100, 100, 0, b);
    navmap.iconHalfW = (b[2] - b[0] + 1) / 2;
    navmap.iconHalfH = (b[3] - b[1] + 1) / 2;

    navmap.farClipMargin = NavMap_FarClipMargin();
    if (PictureLoad(name) && BuildPictureTable(navmap.pictureSize)) {
        navmap.palette = navmap.pictureFile;
        navmap.pixels = navmap.pictureFile + kPaletteBytes;
        navmap.paletteCount = kNavPicturePalette;
        navmap.MapPicture = &g_pictureShapes;
        PaletteSet(0, kNavPicturePalette, navmap.palette);
        if (CurrentPalette) {
            static uint8_t current[kPaletteBytes];
            PaletteGet(0, 256, current);
            Palette_CurrentSet(current);
            MonoPrintf(0x07, -1, -1, "gRampSet");
        }
    } else {
        // The map opens without a picture too; the scales below still need a size to divide by.
        navmap.pictureSize = kNavPictureLarge;
        navmap.usableLevels = kNavZoomLevels;
    }
    navmap.drawFlags = kShapeBuffered;

    const int32_t world = WorldSize > 0 ? WorldSize : 0x600000;
    navmap.lMapSizeX = navmap.lMapSizeY = world;
    NavMapScales& s = NavMap_Scales;
    s.pictureW = s.pictureH = navmap.pictureSize;
    s.worldW = s.worldH = world;
    s.viewW = s.viewH = kNavViewSize;
    NavMap_ScalesSet(&s, -1);
    navmap.zoomLevel = 0;
    navmap.scrollX = navmap.scrollY = 0;
    navmap.centerx = navmap.lMapSizeX / 2;
    navmap.centery = navmap.lMapSizeY / 2;
    NavMap_ScalesApply();
    return 1;
}

void NavMap_WindowInit(NavMapLayer* layer, uint8_t* buffer, int32_t maxX, int32_t maxY) {
    layer->window = Window{buffer, maxX, maxY, nullptr, 0};
    // The pane points at the window of this very layer, so a copied layer would go on drawing
    // through the old window.
    layer->pane = Pane{&layer->window, 0, 0, maxX, maxY};
}

void NavMap_WindowsFree() {
    for (NavMapLayer* l : {&navmap.NMlinewin, &navmap.NMobjwin, &navmap.NMbackwin}) {
        if (l->window.pixels) FreeNamed(l->window.pixels, "navmap layer");
        NavMap_WindowInit(l, nullptr, kNavViewSize - 1, kNavViewSize - 1);
    }
}

void NavMap_Free() {
    BriefData_Free();
    NavMap_FontFree();
    NavMap_WindowsFree();
    if (navmap.iconShapes) ShapeTableFree(navmap.iconShapes);
    if (navmap.pictureFile) FreeNamed(navmap.pictureFile, "navmap picture");
    navmap = NavMapState{};
}

void NavMap_PictureDraw(const Pane* pane) {
    PaneWipe(pane, NearestColour(0));
    if (!navmap.pixels || !navmap.MapPicture) return;
    const Fixed k = NavMap_Scales.k16;
    ShapeDrawTransformed(pane, navmap.MapPicture, 0, -navmap.scrollX, -navmap.scrollY,
                         const_cast<uint8_t*>(navmap.pixels), 0, k, k, navmap.drawFlags);
}

int32_t fXNavMapInit() {
    uint8_t* line = static_cast<uint8_t*>(MallocNamed(kLayerBytes, "navmap layer"));
    uint8_t* obj = static_cast<uint8_t*>(MallocNamed(kIconLayerBytes, "navmap layer"));
    uint8_t* back = static_cast<uint8_t*>(MallocNamed(kLayerBytes, "navmap layer"));
    if (!line || !obj || !back) {
        if (line) FreeNamed(line, "navmap layer");
        if (obj) FreeNamed(obj, "navmap layer");
        if (back) FreeNamed(back, "navmap layer");
        return 0;
    }
    std::memset(line, C_TRANSPARENT, kLayerBytes);
    std::memset(obj, C_TRANSPARENT, kIconLayerBytes);
    std::memset(back, 0, kLayerBytes);
    // BriefData_Init refuses to run without this buffer, so it is set before the scan.
    NavMap_BriefPixels = obj;
    NavMap_BriefOffset = 0;
    // On failure the layers are still held only here and must be freed here; shapes and picture
    // already loaded stay in navmap for NavMap_Load or NavMap_Free to release.
    if (!GrabNavMap()) {
        BriefData_Free();
        FreeNamed(line, "navmap layer");
        FreeNamed(obj, "navmap layer");
        FreeNamed(back, "navmap layer");
        return 0;
    }
    // Only now: NavMap_Load resets navmap during the scan and would wipe the layers' buffers,
    // which nothing could then free.
    NavMap_WindowInit(&navmap.NMlinewin, line, kNavViewSize - 1, kNavViewSize - 1);
    NavMap_WindowInit(&navmap.NMobjwin, obj, kNavViewSize - 1, kNavViewSize - 1);
    NavMap_WindowInit(&navmap.NMbackwin, back, kNavViewSize - 1, kNavViewSize - 1);
    UpdateObjectManager();
    NavMap_IconImageDefine();
    NavMap_ObjectPositionConversion();
    NavMap_IconPositionConversion();
    WayPoint_WorldPosition2MapPixel(WayPnts, NUM_WAYPOINTS, &NavMap_Scales);
    WayPoint_MapPixel2IconPosition(WayPnts, NUM_WAYPOINTS, &NavMap_Scales);
    return 1;
}

// ---------------------------------------------------------------- the mission scan

int32_t GrabNavMap() {
    IffForm form = iffLoadForm(MissionFilePath());
    if (!form.buffer) return 0;
    int32_t result = 1;
    const int32_t language = GetLanguage();
    // The index is the language number; for a number outside 0 to 2 no briefing is set up and the
    // map still opens.
    static const char* const kBriefings[] = {"BRF ", "BRFF", "BRFG"};
    for (IffChunk walk = iffOpenForm(form); walk.data && result; walk = iffFindChunk("NULL", walk, form)) {
        // Loaders move the data pointer of the chunk they get, so they work on a copy and walk
        // keeps its place for iffFindChunk.
        IffChunk c = walk;
        bool brief = false;
        for (int32_t i = 0; i < 3; ++i)
            if (std::memcmp(c.id, kBriefings[i], 4) == 0) {
                brief = true;
                if (i == language) result = BriefData_Init(&c);
            }
        if (brief) continue;
        if (std::memcmp(c.id, "LINE", 4) == 0) {
            NavMap_LinesLoad(&c);
        } else if (std::memcmp(c.id, "FARP", 4) == 0 || std::memcmp(c.id, "AIRS", 4) == 0 ||
                   std::memcmp(c.id, "ARTS", 4) == 0) {
            NavMap_FARPSLoad(&c);
        } else if (std::memcmp(c.id, "GMST", 4) == 0) {
            result = NavMap_MissionInit(&c);
        }
    }
    iffCloseForm(&form);
    return result;
}
