// The map screen's buttons and key commands: winput.iff's key tables, the
// frame's command list, the nine buttons with their callbacks, pointer moves
// between buttons, scrolling, zooming and the waypoint keys.
#include <cstdio>
#include <cstring>
#include <string>

#include "god/startup.h"
#include "graphics/shapedraw.h"
#include "input/kbdlib.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "navmap/basefunc.h"
#include "navmap/briefing.h"
#include "navmap/navcore.h"
#include "navmap/samradii.h"
#include "navmap/scrollbar.h"
#include "navmap/waypoint.h"
#include "navmap/wnavmap.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/stream.h"

namespace {

// Position j in each column of the file belongs to command kSlots[j], so the file order and the
// command numbers are independent of each other.
constexpr const int32_t* kSlots = kWinputSlots;
// Values in one column. A table set is three columns (key code, second code, joystick), and the
// file holds two sets, which makes 6 * 35 = 210 values.
constexpr int32_t kTableValues = 35;

// These arrays are indexed by command number, not by position in the file.
KeyTableEntry g_keysA[kKeyCommandCount], g_keysB[kKeyCommandCount];
int32_t g_codesA[kKeyCommandCount], g_codesB[kKeyCommandCount];
int32_t g_joyA[kKeyCommandCount], g_joyB[kKeyCommandCount];
// Set once both table sets are filled. While it is true NMKeyMapInit does not touch the disk.
bool g_loaded = false;
// The tables in force before the map took over. There is one level of saving, so a second
// NMInputPush replaces what the first one kept.
KeyTableEntry* g_savedKeys = nullptr;
int32_t* g_savedCodes = nullptr;
int32_t* g_savedJoy = nullptr;

void NMFilterButton(NavMapButton* b, NavMapScreen* nm);
void NMFilterMapButton(NavMapButton* b, NavMapScreen* nm);
void NMBriefingButton(NavMapButton* b, NavMapScreen* nm);
void NMWaypointsButton(NavMapButton* b, NavMapScreen* nm);
void NMZoomButton(NavMapButton* b, NavMapScreen* nm);
void NMExitButton(NavMapButton* b, NavMapScreen* nm);

// The starting state, copied by NMButtonsLoad and read again when the briefing closes. Each row
// gives the filter mask, the four neighbours, the state, the pictures for off and on, and the
// picture in use, which must equal shapes[state]. The neighbours are button indices in the slot
// order NMButtonEvent uses, so button 0 with {8, 1, 8, 1} leads to 8 or 1. Several functions use
// indices 3, 6, 7 and 8 directly, so the rows cannot be reordered alone.
const NavMapButton kButtons[NM_BNUM] = {
    {1, {8, 1, 8, 1}, 1, {0, 1}, 1, NMFilterButton, 0, 0, 0, 0, 0, 0, {}},
    {2, {0, 2, 0, 2}, 1, {2, 3}, 3, NMFilterButton, 0, 0, 0, 0, 0, 0, {}},
    {4, {1, 3, 1, 3}, 1, {4, 5}, 5, NMFilterMapButton, 0, 0, 0, 0, 0, 0, {}},
    {0, {2, 4, 2, 4}, 0, {6, 7}, 6, NMBriefingButton, 0, 0, 0, 0, 0, 0, {}},
    {8, {3, 5, 3, 5}, 1, {8, 9}, 9, NMWaypointsButton, 0, 0, 0, 0, 0, 0, {}},
    {16, {4, 6, 4, 6}, 1, {10, 11}, 11, NMFilterMapButton, 0, 0, 0, 0, 0, 0, {}},
    {0, {5, 7, 8, 8}, 1, {15, 12}, 12, NMZoomButton, 0, 0, 0, 0, 0, 0, {}},
    {0, {6, 8, 8, 8}, 0, {16, 13}, 16, NMZoomButton, 0, 0, 0, 0, 0, 0, {}},
    {0, {7, 0, 7, 0}, 0, {14, 14}, 14, NMExitButton, 0, 0, 0, 0, 0, 0, {}},
};

// v must hold three consecutive columns: entry j of the codes is v[j], of the second codes v[35 +
// j], of the joystick map v[70 + j].
void ReadTables(const int32_t* v, KeyTableEntry* keys, int32_t* codes, int32_t* joy) {
    // Commands that have no slot in the file keep a code of all ones. NMInputList builds keys no
    // higher than 0x38FF, so such a command cannot be matched by accident.
    std::memset(keys, 0xFF, sizeof(KeyTableEntry) * kKeyCommandCount);
    for (int32_t i = 0; i < kKeyCommandCount; ++i) {
        keys[i].pressed = 0;
        keys[i].ready = 1;
        keys[i].name[0] = 0;
        codes[i] = 0;
        joy[i] = -1;
    }
    for (int32_t j = 0; j < kTableValues; ++j) keys[kSlots[j]].code = uint16_t(v[j]);
    for (int32_t j = 0; j < kTableValues; ++j) codes[kSlots[j]] = v[kTableValues + j];
    for (int32_t j = 0; j < kTableValues; ++j) joy[kSlots[j]] = v[2 * kTableValues + j];
}

// Turns a command into the event number NMButtonEvent understands: 1, 2, 4 and 8 move the pointer,
// 16 presses the button, and 0 means the command is not for the buttons.
int32_t EventOfCommand(int32_t command) {
    switch (command) {
        case 28: case 41: return 1;
        case 29: case 42: return 8;
        case 30: case 43: return 4;
        case 31: case 44: case 57: return 2;
        case 38: return 16;
        default: return 0;
    }
}

void SetShape(NavMapButton* b) { b->shapenum = b->shapes[b->state ? 1 : 0]; }

// The filter bits are inverted: a button that is on clears its mask in nm->state and one that is
// off sets it. Button 4 has mask 8, so switching it off sets bit 8.
void NMFilterButton(NavMapButton* b, NavMapScreen* nm) {
    // During the briefing the buttons show a temporary off state that is overwritten from
    // savedStates afterwards, so a toggle made now would be lost.
    if (nm->briefing) return;
    b->state ^= 1;
    SetShape(b);
    if (b->state) nm->state &= ~b->mask;
    else nm->state |= b->mask;
    NMButtonDraw(b, nm);
}

void NMFilterMapButton(NavMapButton* b, NavMapScreen* nm) {
    // NMFilterButton makes the same test but returns nothing, so without this one the style would
    // change during the briefing too.
    if (nm->briefing) return;
    NMFilterButton(b, nm);
    nm->style |= kStylePicture;
}

void NMWaypointsButton(NavMapButton* b, NavMapScreen* nm) {
    if (nm->briefing) return;
    NMFilterButton(b, nm);
    // Kept apart from the button's state because NMBriefingButton rebuilds the style from it on
    // closing, whatever the style was by then.
    nm->waypointsShown = b->state;
    if (b->state) nm->style |= kStyleShowWaypoints | kStyleWaypoints;
    else nm->style &= ~(kStyleShowWaypoints | kStyleWaypoints);
}

// Opening saves the other eight states and shows those buttons off; closing puts them back. The
// filter bits in nm->state stay as they are, since the callbacks are not run.
void NMBriefingButton(NavMapButton* b, NavMapScreen* nm) {
    NavMapButton* all = nm->pButtons;
    b->state ^= 1;
    if (b->state) {
        for (int32_t i = 0; i < NM_BNUM; ++i) {
            if (i == 3) continue;
            nm->savedStates[i] = all[i].state;
            all[i].state = 0;
            SetShape(&all[i]);
            NMButtonDraw(&all[i], nm);
        }
        // With the briefing open, each of buttons 3 and 8 has the other as its neighbour in all
        // four directions, so the pointer keys cannot land on a button that would not respond.
        for (int32_t k = 0; k < 4; ++k) {
            all[3].neighbours[k] = 8;
            all[8].neighbours[k] = 3;
        }
    } else {
        for (int32_t i = 0; i < NM_BNUM; ++i) {
            if (i == 3) continue;
            all[i].state = nm->savedStates[i];
            SetShape(&all[i]);
            NMButtonDraw(&all[i], nm);
        }
        for (int32_t k = 0; k < 4; ++k) {
            all[3].neighbours[k] = kButtons[3].neighbours[k];
            all[8].neighbours[k] = kButtons[8].neighbours[k];
        }
    }
    SetShape(b);
    // Set after the loops. From here on the filter and zoom callbacks return at once while it is
    // nonzero.
    nm->briefing = b->state;
    // Closing sets the whole style anew instead of restoring it: 0x205, or 0x30D when the
    // waypoints were shown.
    if (!b->state) nm->style = 0x205 | (nm->waypointsShown ? 0x108 : 0);
    NMButtonDraw(b, nm);
}

// b must point into nm->pButtons, because its index decides the direction: button 7 steps down and
// any other steps up.
void NMZoomButton(NavMapButton* b, NavMapScreen* nm) {
    if (nm->briefing) return;
    const int32_t index = int32_t(b - nm->pButtons);
    nm->lastZoomButton = index;
    const int32_t step = index == 7 ? -1 : 1;
    const int32_t highest = navmap.usableLevels - 1;
    if (step > 0 && NavMap_Scales.level >= highest) return;
    // When the step is refused nothing has changed yet, so the handler leaves before the costly
    // redraw.
    if (!NavMap_ZoomStep(&NavMap_Scales, step)) return;
    // Level 8 is passed over in both directions.
    if (NavMap_Scales.level == 8) NavMap_ZoomStep(&NavMap_Scales, step);
    // The extra step over level 8 is taken without comparing it with the highest level, so the
    // level is limited here before anyone else sees it.
    if (NavMap_Scales.level > highest) NavMap_ScalesSet(&NavMap_Scales, highest);
    // The shared level must be set before the thumbnail and the screen are rebuilt, and the button
    // states below are worked out from it.
    navmap.zoomLevel = NavMap_Scales.level;
    Thumb_MapCreate();
    nm->recentre = 1;
    NMRedrawAll(nm);
    NavMapButton& in = nm->pButtons[6];
    NavMapButton& out = nm->pButtons[7];
    // Each zoom button shows its off picture when its direction is exhausted: 6 at the highest
    // level, 7 at level 0.
    in.state = navmap.zoomLevel != highest;
    out.state = navmap.zoomLevel != 0;
    SetShape(&in);
    SetShape(&out);
    NMButtonDraw(&in, nm);
    NMButtonDraw(&out, nm);
}

void NMExitButton(NavMapButton*, NavMapScreen* nm) { nm->running = 0; }

}  // namespace

// Returns true with both table sets filled. On failure g_loaded stays false, so the next call
// tries the file again.
bool NMKeyMapInit() {
    if (g_loaded) return true;
    const std::string path = NavMap_DataFile(PathCampaign, "winput", ".iff");
    void* block = nullptr;
    // The map's keys come from nowhere else: without them the map stays
    // shut, as without its fonts and pictures, and the flight flies on.
    const auto shut = [&path]() {
        ErrorLogFileNote("Map: keys", path.c_str(), "", "the map does not open");
        return false;
    };
    if (!FileExists(path.c_str()) || !LoadWholeFileAlloc(&block, path.c_str())) return shut();
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    const uint32_t size = LastLoadedSize;
    // Eight leading bytes that are skipped, then 210 values of four bytes: 8 + 840 = 848 bytes at
    // least. A longer file is accepted and its tail ignored.
    constexpr uint32_t kNeed = 8 + 6 * kTableValues * 4;
    if (size < kNeed) {
        FreeNamed(block, path.c_str());
        return shut();
    }
    int32_t v[6 * kTableValues];
    for (int32_t i = 0; i < 6 * kTableValues; ++i) {
        const uint8_t* p = bytes + 8 + 4 * i;
        // The value is put together byte by byte, low byte first, so neither the alignment of the
        // block nor the byte order of the machine matters.
        v[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    FreeNamed(block, path.c_str());
    ReadTables(v, g_keysA, g_codesA, g_joyA);
    // The second set starts after the three columns of the first, at value 105.
    ReadTables(v + 3 * kTableValues, g_keysB, g_codesB, g_joyB);
    g_loaded = true;
    return true;
}

// The arrays keep their contents; the next NMKeyMapInit reads the file again and overwrites them.
void NMKeyMapForget() { g_loaded = false; }

// Must run before the map installs its own tables, otherwise NMInputPop would put the map's tables
// back instead of the former ones.
void NMInputPush() { GetKeyTables(&g_savedKeys, &g_savedCodes, &g_savedJoy); }
void NMInputPop() {
    if (g_savedKeys) SetKeyTables(g_savedKeys, g_savedCodes, g_savedJoy);
}
void NMInputMapButtonsSet() { SetKeyTables(g_keysA, g_codesA, g_joyA); }
void NMInputMapAreaSet() { SetKeyTables(g_keysA, g_codesA, g_joyA); }

// Rebuilds the list from the waiting key events, going from the highest index down to 0. The order
// matters to NMButtonKeys, where the last matching command wins.
void NMInputList(InputRecord* list) {
    list->count = 0;
    const int32_t n = KeyboardFlush();
    for (int32_t e = n - 1; e >= 0; --e) {
        KeyEvent ev{};
        if (!KeyboardGetEvent(&ev, e) || ev.kind != kKeyPressed) continue;
        uint16_t key = uint16_t(ev.key & 0xFF);
        // The key code is the low byte plus a prefix for the modifier: key 0x48 with Shift becomes
        // 0x3648. Alt is tested first, so it wins when both are held.
        if (ev.modifiers & (kModLeftAlt | kModRightAlt)) key |= 0x3800;
        else if (ev.modifiers & (kModLeftShift | kModRightShift)) key |= 0x3600;
        // The search does not stop at the first match, so one key can give several commands. The
        // second condition keeps a burst of keys from running past the list.
        for (int32_t c = 0; c < kKeyCommandCount && list->count < kKeyCommandCount; ++c)
            if (g_keysA[c].code == key) list->command[list->count++] = uint8_t(c);
    }
    // The stick's buttons through the map's own joystick map (installed over
    // the buttons and the map area alike).
    AddJoystickCommands(list);
}

int32_t NMInputHas(const InputRecord* list, int32_t command) {
    for (int32_t i = 0; i < list->count; ++i)
        if (list->command[i] == command) return 1;
    return 0;
}

// Returns 1 with the buttons and their pictures in place, or 0 with both pointers null. The
// buttons are a writable copy, since states, neighbours and pictures change while the template has
// to stay intact.
int32_t NMButtonsLoad(NavMapScreen* nm, const char* name) {
    nm->pButtons = static_cast<NavMapButton*>(MallocNamed(sizeof kButtons, "navmap buttons"));
    if (!nm->pButtons) return 0;
    std::memcpy(nm->pButtons, kButtons, sizeof kButtons);
    nm->pSHPAddr = ShapeTableLoad(NavMap_DataFile(PathWart, name, ".SHP"));
    if (!nm->pSHPAddr) {
        ErrorLogFileNote("Map: buttons", NavMap_DataFile(PathWart, name, ".SHP"), "", "the map does not open");
        FreeNamed(nm->pButtons, "navmap buttons");
        nm->pButtons = nullptr;
        return 0;
    }
    for (int32_t i = NM_BNUM - 1; i >= 0; --i) {
        NavMapButton& b = nm->pButtons[i];
        if (!fShapeFindX(&b.shape, nm->pSHPAddr, b.shapenum))
            AssertFailed(0, __FILE__, __LINE__, "%s", "fShapeFindX(&pb->shape,pnm->pSHPAddr,pb->shapenum)");
        int32_t r[4];
        ShapeBounds(nm->pSHPAddr, b.shapenum, 0, 0, 0, r);
        b.left = r[0];
        b.top = r[1];
        // ShapeBounds gives the last pixel inside the shape, and the button stores the first one
        // outside. Bounds of 10 to 29 become left 10 and right 30, with the middle at 20.
        b.right = r[2] + 1;
        b.bottom = r[3] + 1;
        b.mx = b.left + (b.right - b.left) / 2;
        b.my = b.top + (b.bottom - b.top) / 2;
    }
    return 1;
}

void NMButtonDraw(NavMapButton* b, NavMapScreen* nm) {
    // Looked up on each draw, because the callbacks change shapenum without touching the shape
    // itself.
    if (!fShapeFindX(&b->shape, nm->pSHPAddr, b->shapenum))
        AssertFailed(0, __FILE__, __LINE__, "%s", "fShapeFindX(&this->shape,pnm->pSHPAddr,this->shapenum)");
    Sprite sprite{};
    Sprite_Init(&sprite, &b->shape, 2);
    // SpritePane is shared drawing state, so it is lent to the map's pane for this one sprite and
    // then put back.
    const Pane* saved = SpritePane;
    SpritePane = NavMap_ScreenPane();
    const int32_t index = int32_t(b - nm->pButtons);
    // The button under the pointer is drawn with ramp 7, the others with 2. The position is 0, 0,
    // the same origin NMButtonsLoad used to measure the bounds.
    Sprite_DrawRamp(&sprite, 0, 0, Button_OverThisOne == index ? 7 : 2);
    SpritePane = saved;
}

void _NMButtonsDraw(NavMapScreen* nm) {
    for (int32_t i = NM_BNUM - 1; i >= 0; --i) NMButtonDraw(&nm->pButtons[i], nm);
}

// The index passed in decides whether a redraw is due; which button is lit comes from
// Button_OverThisOne, read in NMButtonDraw. Returns 1 after a redraw and 0 otherwise.
int32_t NMButtonsHighlight(NavMapScreen* nm, int32_t index) {
    if (Button_OverThisOne == -2 || index == Button_LastHighlighted) return 0;
    _NMButtonsDraw(nm);
    Button_LastHighlighted = index;
    return 1;
}

// An index outside the table, such as -1, is ignored. Directions move the pointer, while 16 and
// 128 run the button's callback.
void NMButtonEvent(NavMapScreen* nm, int32_t index, int32_t event) {
    if (index < 0 || index >= NM_BNUM) return;
    nm->lastButton = index;
    NavMapButton& b = nm->pButtons[index];
    int32_t slot = -1;
    switch (event) {
        case 1: slot = 0; break;
        case 2: slot = 1; break;
        // Slots do not follow the numeric order of the events: 8 uses slot 2 and 4 uses slot 3.
        case 8: slot = 2; break;
        case 4: slot = 3; break;
        case 16:
        case 128:
            b.callback(&b, nm);
            return;
        default:
            return;
    }
    const NavMapButton& to = nm->pButtons[b.neighbours[slot]];
    // Moving the pointer is the whole effect here; the highlight follows when NMButtonsHighlight
    // is next called with the new index.
    MOUSE_force_move(to.mx, to.my);
}

// If several commands carry an event the last one in the list is used. The result is zero only
// when there was no event and nothing was redrawn.
int32_t NMButtonKeys(NavMapScene* s, NavMapScreen* nm, const InputRecord* list) {
    const int32_t r = NMButtonsHighlight(nm, s->button);
    int32_t event = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->command[i] == 35) nm->running = 0;
        else if (const int32_t e = EventOfCommand(list->command[i])) event = e;
    }
    // The pointer's own event counts only if no key produced one, so a single call never runs two
    // button events.
    if (!event && s->events == 1) event = 128;
    if (event) NMButtonEvent(nm, s->button, event);
    return event + r;
}

int32_t NMScrollKeys(NavMapScene* s, NavMapScreen* nm, const InputRecord* list) {
    int32_t r = NMButtonsHighlight(nm, s->button);
    auto brief = [&](int32_t zone) {
        s->op = kOpBriefBar;
        s->zone = zone;
        navmap.BriefThumb.zone = zone;
        Control_SB_Step(&navmap.BriefThumb);
        // The scroll offset is the part of the text that does not fit, scaled by the bar's
        // position: 200 hidden rows at fraction 0.5 give 100.
        s->scroll = FloatToInt32(float(BriefData.totalHeight - kBriefHeight) * Control_SB_Fraction(&navmap.BriefThumb));
    };
    auto bar = [&](Control_SB* b, int32_t op, int32_t zone) {
        s->op = op;
        s->zone = zone;
        b->zone = zone;
        Control_SB_Step(b);
    };
    for (int32_t i = 0; i < list->count; ++i) {
        switch (list->command[i]) {
            case 45: case 49:
                // The same keys scroll the briefing text while it is open and the map otherwise.
                nm->briefing ? brief(kZoneBefore) : bar(&navmap.MapVThumb, kOpVerticalBar, kZoneBefore);
                break;
            case 46: case 50:
                nm->briefing ? brief(kZoneAfter) : bar(&navmap.MapVThumb, kOpVerticalBar, kZoneAfter);
                break;
            case 47: case 51:
                bar(&navmap.MapHThumb, kOpHorizontalBar, kZoneBefore);
                break;
            case 48: case 52:
                bar(&navmap.MapHThumb, kOpHorizontalBar, kZoneAfter);
                break;
            case 53: case 55:
                if (nm->briefing) brief(kZoneBefore);
                else NMButtonEvent(nm, 6, 128);
                break;
            case 54: case 56:
                if (nm->briefing) brief(kZoneAfter);
                else NMButtonEvent(nm, 7, 128);
                break;
            default:
                // Skips the count below, so commands that belong elsewhere do not make the result
                // nonzero.
                continue;
        }
        ++r;
    }
    return r;
}

// Works only on a selected waypoint (selectionKind 4). Deletion is tried first, and when it
// succeeds an insert command in the same list is not carried out.
int32_t NMWaypointKeys(NavMapScreen* nm, const InputRecord* list) {
    if (nm->selectionKind != 4) return 0;
    const int32_t index = nm->selectionIndex;
    if (NMInputHas(list, 33) || NMInputHas(list, 37)) {
        if (WayPoint_Delete(index)) {
            // The waypoint before the deleted one becomes selected: after deleting 3 it is 2, and
            // after deleting 0 it stays 0.
            nm->selectionIndex = index > 0 ? index - 1 : 0;
            // The selection packs its kind into the upper 16 bits and the index into the lower
            // ones, so it has to be rewritten whenever selectionIndex changes.
            nm->selection = kSelectWaypoint << 16 | nm->selectionIndex;
            nm->style |= 0x108;
            NMRedrawAll(nm);
            return 1;
        }
    }
    if ((NMInputHas(list, 32) || NMInputHas(list, 36)) && (nm->selection >> 16) == kSelectWaypoint) {
        if (WayPoint_Insert(index, -1, 0)) {
            // The new waypoint follows the selected one and becomes the selection, so repeated
            // inserts build a chain forwards.
            nm->selectionIndex = index + 1;
            nm->selection = kSelectWaypoint << 16 | nm->selectionIndex;
            nm->style |= 0x108;
            NMRedrawAll(nm);
            return 1;
        }
    }
    return 0;
}

// Both pointers are cleared, so a second call, or one after a failed NMButtonsLoad, does nothing.
void NMButtonsFree(NavMapScreen* nm) {
    if (nm->pButtons) FreeNamed(nm->pButtons, "navmap buttons");
    if (nm->pSHPAddr) ShapeTableFree(nm->pSHPAddr);
    nm->pButtons = nullptr;
    nm->pSHPAddr = nullptr;
}
