/*
 * Turns world objects into icon records and draws them with their labels. The records pass through
 * three steps in order: shape, side and name first, then world to map-picture position, then map
 * position to view pixels at the current zoom. Drawing subtracts the scroll position, so scrolling
 * needs no conversion and a zoom change needs the last step alone. The scale tables must be set
 * before the conversions, and the font loaded before labels can appear.
 */
#include "navmap/navicons.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "god/cntrl.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "navmap/navcore.h"
#include "navmap/shades.h"
#include "navmap/text.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/utils.h"

// Slot i mirrors ObjectList[i]; the passes below rely on the two sharing an index.
NavMapIcon NavMapIcons[kNavIcons];
int32_t NMIconsTag;
int32_t OBJECTS_Numbers;
int32_t NavMap_IconKeepRecords;

namespace {

void* g_font = nullptr;
// Maps font pixel values to palette entries, with the font's background sent to the transparent
// entry.
uint8_t g_remap[256];
// Names replaced by slot numbers when ObjNum asks for them.
char g_numbers[kNavIcons][8];
char g_playerName[32];

const char* const kRoles[4] = {"Primary", "Secondary", "Friend", "Foe"};

constexpr int8_t kStationary[41] = {7, 7, 6, 6, 7, 6, 6, 7, 6, 6, 6, 2, 2, 13, 2, 2, 13, 13, 16, 16, 16,
                                    16, 4, 4, 4, 4, 4, 4, 15, 15, 15, 15, 13, 10, 16, 16, 16, 10, 7, 6, 6};
constexpr int8_t kMobile[33] = {6, 6, 7, 6, 6, 6, 6, 6, 2, 2, 2, 9, 9, 2, 2, 2, 3,
                                9, 9, 9, 9, 13, 9, 9, 0, 0, 0, 0, 2, 7, 6, 16, 16};
// Fallback class for kinds without a table and for types outside a table's range.
constexpr int32_t kOtherClass = 12;

void IconLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens and closes the log for each entry, appending to what is there; an entry longer than 255
// characters is cut.
void IconLog(const char* format, ...) {
    if (!OBJECTS_Numbers) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (FILE* f = std::fopen("navicons.err", "a+")) {
        std::fprintf(f, "%s", line);
        std::fclose(f);
    }
}

// A bit shared with the draw state hides the icon: state 2 hides side 0, state 1 hides side 2.
// Other sides give 0, which no state hides.
int32_t SideMask(uint8_t side) { return side == 0 ? 2 : side == 2 ? 1 : 0; }

bool Aircraft(uint8_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8; }

void DrawIcon(const Pane* pane, const NavMapIcon& icon) {
    if (navmap.iconShapes)
        ShapeDraw(pane, navmap.iconShapes, icon.shape + icon.shapeOffset, icon.viewX - navmap.scrollX,
                  icon.viewY - navmap.scrollY);
}

}  // namespace

// For kind 3, type 10 gives 15, type 5 gives 4 and type 13 falls back to 12. The bounds checks
// keep the type from indexing past the two tables.
int32_t NavMap_IconShapeLookup(int32_t kind, int32_t type) {
    switch (kind) {
        case 3:
            return type >= 9 && type <= 11 ? 15 : (type >= 0 && type <= 12 ? 4 : kOtherClass);
        case 8:
            return type >= 0 && type <= 4 ? 15 : kOtherClass;
        case 5:
            return type >= 0 && type < 41 ? kStationary[type] : kOtherClass;
        case 6:
            return type >= 0 && type < 33 ? kMobile[type] : kOtherClass;
        default:
            return kOtherClass;
    }
}

void NavMap_IconImageDefine() {
    IconLog("****** ******* *******\n");
    // With classes 0 to 16, symbols take shapes 35 to 51 and pictures 69 to 85; the enemy offset
    // moves these to 86 to 102 and 120 to 136, so the ranges never overlap.
    const int32_t pictureOffset = NMIconsTag ? 0 : kIconPictureOffset;
    // The player's name opens the control block; it keeps its first 31 characters.
    std::memcpy(g_playerName, gControlBlock.launcherData, sizeof g_playerName - 1);
    g_playerName[sizeof g_playerName - 1] = 0;
    for (int32_t i = 0; i < kNavIcons; ++i) {
        NavMapIcon& icon = NavMapIcons[i];
        WorldObject& o = ObjectList[i];
        if (!NavMap_IconKeepRecords) icon = NavMapIcon{};
        icon.kind = o.kind;
        // Slots skipped below keep shape 0, which the drawing treats as no icon, even when the
        // rest of the record is kept.
        icon.shape = 0;
        if (o.kind == 0 || o.kind == 7) continue;
        // From kind 3 up, a group with nothing above its low byte gets no icon: 0x03 is skipped,
        // 0x103 goes on.
        if (o.kind >= 3 && (o.group & ~0xFF) == 0) continue;
        const int32_t type = Object_GetTypeIndex(&o);
        int32_t shape;
        if (o.kind == 1 || o.kind == 2) {
            shape = kIconPlayerShape + (pictureOffset ? 1 : 0);
        } else {
            shape = NavMap_IconShapeLookup(o.kind, type) + pictureOffset + kIconNatoBase;
        }
        if (o.side == 2) shape += kIconEnemyOffset;
        icon.shape = shape;
        icon.sideMask = SideMask(o.side);
        IconLog("%03d: kind:%02d, unitType:%02d, type:%02d, %s\n", i, o.kind, type, icon.sideMask, o.name);
        icon.shapeOffset = 0;
        icon.name = o.kind == 1 ? g_playerName : o.name;
        // The record holds a pointer, so each number needs its own lasting buffer.
        if (OBJECTS_Numbers) {
            std::snprintf(g_numbers[i], sizeof g_numbers[i], "%d", i);
            icon.name = g_numbers[i];
        }
        icon.role = kRoles[o.group & 3];
    }
    // The keep request serves one call; the next one clears the records again unless it is set
    // anew.
    NavMap_IconKeepRecords = 0;
}

void NavMap_ObjectPositionConversion() {
    const NavMapScales& s = NavMap_Scales;
    for (int32_t i = 0; i < kNavIcons; ++i) {
        NavMapIcon& icon = NavMapIcons[i];
        const WorldObject& o = ObjectList[i];
        icon.on = 0;
        if (o.kind == 0 || o.kind == 7) continue;
        icon.worldX = o.position.x;
        icon.worldY = o.position.y;
        // A whole world coordinate times a 16.16 inverse is already 16.16, so no shift follows;
        // the product is formed in 64 bits so that it cannot overflow before the cast.
        icon.mapX = static_cast<int32_t>(int64_t{icon.worldX} * s.inverses[0]);
        icon.mapY = static_cast<int32_t>(int64_t{icon.worldY} * s.inverses[0]);
        icon.mapPixelX = float(icon.worldX) * s.invR;
        // World y grows northward and picture rows southward, hence the subtraction.
        icon.mapPixelY = float(s.pictureMax) - float(icon.worldY) * s.invR;
        icon.aircraft = Aircraft(o.kind) ? 1 : 0;
        icon.on = 1;
    }
}

// Works from the unrounded map position each time, so repeated zooming adds up no rounding error.
// With a 1024 picture, map pixel 512 lands on view pixel 152 at zoom factor 1 and on 304 at factor
// 2.
void NavMap_IconPositionConversion() {
    const float k = NavMap_Scales.k;
    for (NavMapIcon& icon : NavMapIcons) {
        if (!icon.on) continue;
        icon.viewX = FloatToInt32(icon.mapPixelX * k);
        icon.viewY = FloatToInt32(icon.mapPixelY * k);
    }
}

void NavMap_IconsDraw(const Pane* pane, NavMapIcon* table, int32_t selected, int32_t state) {
    PaneWipe(pane, C_TRANSPARENT);
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < kNavIcons; ++i) {
            const NavMapIcon& icon = table[i];
            // Pass 0 takes ground icons and pass 1 aircraft, so aircraft cover them. The selected
            // icon waits until the end to lie on top.
            if (i == selected || !icon.on || icon.aircraft != pass || !icon.shape || (icon.sideMask & state)) continue;
            DrawIcon(pane, icon);
        }
    // The first two slots ignore the side filter when they hold kind 1 or 2. Clearing the state
    // for a selected one keeps the filter from suppressing its highlight and label below.
    for (int32_t i = 0; i < 2; ++i) {
        const NavMapIcon& icon = table[i];
        if ((icon.kind == 1 || icon.kind == 2) && icon.shape && icon.on) {
            DrawIcon(pane, icon);
            if (i == selected) state = 0;
        }
    }
    if (selected < 0 || selected >= kNavIcons) return;
    const NavMapIcon& icon = table[selected];
    if ((icon.sideMask & state) || !icon.shape || !icon.on) return;
    MonoPrintf(0x07, -1, -1, "Selected Icon Number: %d   ", selected);
    DrawIcon(pane, icon);
    if (navmap.iconShapes)
        ShapeDraw(pane, navmap.iconShapes, kIconHighlightShape, icon.viewX - navmap.scrollX,
                  icon.viewY - navmap.scrollY);
    const int32_t reach = NavMap_MarkReach(kIconHighlightShape);
    // Both calls pass two lines, so name and role work from the same top row even when the label
    // flips above the marker; each is centred by its own width.
    NavMap_LabelDraw(pane, icon.name, icon.viewX - navmap.scrollX, icon.viewY - navmap.scrollY, 0, reach, 2);
    NavMap_LabelDraw(pane, icon.role, icon.viewX - navmap.scrollX, icon.viewY - navmap.scrollY, 1, reach, 2);
}

int32_t NavMap_MarkReach(int32_t shape) {
    const ShapeTable* shapes = navmap.iconShapes;
    if (!shapes) return 0;
    const uint32_t size = ShapeSize(shapes, shape);
    if (size == 0) return 0;
    // The low half of the origin is a signed row offset, so the cast restores its sign. A top of
    // -10 and a height of 25 cover rows -10 to 14, giving a reach of 14.
    const int32_t top = static_cast<int16_t>(ShapeOrigin(shapes, shape) & 0xFFFF);
    const int32_t height = static_cast<int32_t>(size & 0xFFFF);
    return std::max(-top, top + height - 1);
}

void NavMap_LabelPlace(const char* text, int32_t* x, int32_t* y, int32_t reach, int32_t lines) {
    const int32_t w = g_font && text ? Font_TextWidth(g_font, text) : 0;
    const int32_t h = g_font ? FontHeight(g_font) : 0;
    *x -= w / 2;
    // A label partly over an edge is pushed inside, while one wholly outside stays out with its
    // marker. At width 60, a marker at 10 gives -20, moved to 3; one at -40 gives -70 and stays.
    // On the right, a marker at 290 gives 260, moved to 241.
    if (*x < 3 && *x > 3 - w) *x = 3;
    if (*x + w > kNavViewSize - 3 && *x < kNavViewSize) *x = kNavViewSize - w - 3;
    // A blank row between the label and the marker's ring, under it or,
    // near the view's bottom, over it.
    const int32_t below = std::max(5, reach + 2), above = std::max(15, reach + 1 + lines * h);
    *y = *y + below + 20 < kNavViewSize ? *y + below : *y - above;
}

void NavMap_LabelBox(const char* text, int32_t x, int32_t y, int32_t reach, int32_t lines, int32_t* x0,
                     int32_t* y0, int32_t* x1, int32_t* y1) {
    // Moves the local copies of x and y, leaving the caller's marker position alone. The margin
    // matches the dark edge that the label drawing adds.
    NavMap_LabelPlace(text, &x, &y, reach, lines);
    const int32_t w = g_font && text ? Font_TextWidth(g_font, text) : 0;
    *x0 = x - 1;
    *y0 = y - 1;
    *x1 = x + w;
    *y1 = y + lines * (g_font ? FontHeight(g_font) : 0);
}

void NavMap_LabelDraw(const Pane* pane, const char* text, int32_t x, int32_t y, int32_t line, int32_t reach,
                      int32_t lines) {
    if (!g_font || !text) return;
    NavMap_LabelPlace(text, &x, &y, reach, lines);
    // Added after placement, so a lower line cannot alter the choice between under and over the
    // marker.
    y += line * FontHeight(g_font);
    // A dark edge a pixel wide: the map's lines, rings and waypoint circles
    // under the label stop short of its letters instead of running through
    // them.
    const int32_t dark = NearestColour(0x000000);
    if (dark != C_TRANSPARENT) {
        uint8_t edge[256];
        std::memset(edge, static_cast<uint8_t>(dark), sizeof edge);
        // Without this entry the whole letter cells would be painted dark, not just the strokes.
        edge[FontBackground(g_font) & 0xFF] = C_TRANSPARENT;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy) FontDrawString(pane, x + dx, y + dy, g_font, text, edge);
    }
    FontDrawString(pane, x, y, g_font, text, g_remap);
}

int32_t FontText_Initialize() {
    // Releases a font left from an earlier call, so initializing again does not leak it.
    NavMap_FontFree();
    const std::string path = std::string(PathFont) + "\\sys08.fnt";
    g_font = FontLoad(path.c_str());
    if (!g_font) {
        ErrorLogFileNote("Map: font", path.c_str(), "", "the map does not open");
        return 0;
    }
    Font_RemapBuildPlain(g_remap, g_font, CurrentPalette ? CurrentPalette : WorkPalette);
    // Must follow the table build, which would otherwise overwrite the transparent background
    // entry.
    g_remap[FontBackground(g_font) & 0xFF] = 255;
    return 1;
}

void NavMap_FontFree() {
    if (g_font) FontFree(g_font);
    // The null pointer makes a second call harmless and turns label drawing off.
    g_font = nullptr;
}

const void* NavMap_IconFont() { return g_font; }
