/*
 * Draws text boxes over the current screen and runs modal dialogs that return the index of the
 * chosen button, or -1 for Esc. Texts are looked up by number in an IFF form, laid out in rows by
 * LayOut and drawn by PopupDraw, which also remembers the prompt row. YesNoEsc reads that
 * remembered row as button markup, places the buttons and loops on keys and clicks. Selection
 * follows the pointer: the arrow keys move the pointer, and Hover works out the button from its
 * position. The Dialog_ wrappers go through Wrapped, which redirects the pointer's copy functions
 * and restores them afterwards. Much of the state is kept in file-level variables, so the order
 * draw, parse, lay out, select matters.
 */
#include "navmap/popup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "god/startup.h"
#include "graphics/bevel.h"
#include "graphics/draw.h"
#include "graphics/driver.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/quit.h"
#include "input/kbdlib.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "navmap/shades.h"
#include "navmap/text.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"

// The labels point into the remembered prompt text, so an entry is valid only until the next
// PopupDraw overwrites that text.
DialogButton ButtonTable[kDialogButtons];
int32_t DialogButtonCount = 0;

namespace {

// PopupFindText copies up to this many characters whatever buffer it is given, so a caller's own
// buffer must be at least this large.
constexpr size_t kTextBuffer = 256;
const char* const kPopupFile = "..\\data\\iff\\popup.iff";

IffForm g_popup{};
bool g_popupLoaded = false;
// One buffer for each kind of text, so a title, a message and a prompt can be in use together. A
// second lookup of the same kind overwrites the first.
char g_prompt[kTextBuffer], g_title[kTextBuffer], g_message[kTextBuffer];

// Box art.
uint8_t* g_art = nullptr;
// Size of the first art file loaded. Later files are read into the same block and must fit, which
// is why PopupLoadArt starts with the large pictures.
uint32_t g_artCapacity = 0;
ShapeTable g_artTable{};
bool g_artReady = false;
// The palette and, below, the screen width the art was last prepared for. PopupDraw compares both
// to tell when the art is out of date.
uint8_t g_artPalette[768];
int32_t g_artWidth = -1;

// What PopupDraw leaves for YesNoEsc.
struct PromptMemory {
    int32_t x, y;
    char text[kTextBuffer];
    const void* font;
} g_promptRow{};
// Zero makes the next PopupDraw remember the prompt without drawing it; PopupDraw then sets it
// back to 1.
int32_t g_drawPrompt = 1;
// Built by PopupDraw for its font and text colour, then used again by LayoutButtons for the
// labels, so the buttons must be drawn after the box.
uint8_t g_popupTable[256];

// The open box.
int32_t g_selection = -1;
KeyboardHookFn g_savedHook = nullptr;
// Where the box last put the pointer, and whether the person has moved it
// since the box opened: a click only answers once he has.
int32_t g_placedX = 0, g_placedY = 0;
bool g_pointerMoved = false;
// Stacks the buttons instead of placing them side by side. Dialog_TitleBox sets it around a single
// run.
bool g_vertical = false;
uint32_t g_boxColour = 0x808080, g_textColour = 0xFFFFFF;
// g_cdFlag keeps PopupDraw from reading art again once it is loaded. g_cdFont makes the next
// YesNoEsc use the current font instead of loading one, and is cleared there.
bool g_cdFlag = false, g_cdFont = false;
// Dialog_Prepare / Dialog_Restore.
MouseCopyFn g_savedToScreen = nullptr, g_savedToWindow = nullptr;
// One set of saved values, so Dialog_Prepare and Dialog_Restore must come in pairs and cannot be
// nested.
int32_t g_savedLevel = -1, g_savedX = 0, g_savedY = 0;
void* g_dialogFont = nullptr;

// maxX is the last column, so 639 gives 640. Without a window the size falls back to 320 by 240.
int32_t ScreenWidth() { return Graphics.window ? Graphics.window->maxX + 1 : 320; }
int32_t ScreenHeight() { return Graphics.window ? Graphics.window->maxY + 1 : 240; }
// The colours on the display: the box is drawn over what is shown, and with
// night vision on the shown palette is not the flight's work palette (its
// white would be matched to an entry that night vision shows dark). Before
// anything is shown (a black display) the palette made current is the one
// the box will be seen in.
const uint8_t* PaletteNow() {
    static uint8_t shown[768];
    PaletteGet(0, 256, shown);
    // A single nonzero byte is enough to count as shown. The result may be the static buffer,
    // which the next call refills, so callers that keep the palette must copy it.
    for (uint8_t c : shown)
        if (c) return shown;
    return CurrentPalette ? CurrentPalette : WorkPalette;
}

// The first call allocates the block and later calls reuse it. The result is true when the file
// was read and opened as a shape table.
bool LoadArtFile(const char* path) {
    void* block = nullptr;
    if (!g_art) {
        if (!LoadWholeFileAlloc(&block, path)) return false;
        g_art = static_cast<uint8_t*>(block);
        g_artCapacity = LastLoadedSize;
    } else if (!LoadWholeFileInto(g_art, g_artCapacity, path)) {
        return false;
    }
    g_artReady = ShapeTableOpen(&g_artTable, g_art, g_art == block ? LastLoadedSize : LastLoadedSize) == 0;
    return g_artReady;
}

// Remaps frames 0 and 1 of the art to the current palette by shape 0's colour list.
void PrepareArt() {
    if (!g_artReady) return;
    uint8_t table[256];
    // Starts as identity, so colours that are not in the list keep their index.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    ColourListRef list{};
    // NearestColour searches the palette findpal points to, so the displayed one is lent to it for
    // the loop and the former one put back.
    const uint8_t* saved = findpal;
    findpal = PaletteNow();
    if (ShapeColourList(&list, &g_artTable, 0) && list.entries)
        for (int32_t i = 0; i < list.count; ++i) {
            // Each entry is four bytes: the index used in the art, then red, green and blue on a
            // scale up to 63. Shifting by two widens them, so 63, 32, 0 becomes 0xFC8000.
            const uint8_t* e = list.entries + size_t(i) * 4;
            table[e[0]] = uint8_t(NearestColour(uint32_t(e[1] << 2) << 16 | uint32_t(e[2] << 2) << 8 | uint32_t(e[3] << 2)));
        }
    findpal = saved;
    SetShapeRemap(table);
    // This overwrites the pixels themselves, so the art can be prepared once per load. For another
    // palette the file has to be read again first.
    ShapeRemapInPlace(&g_artTable, 0);
    ShapeRemapInPlace(&g_artTable, 1);
    // The remap table is shared, and the local one goes out of scope here, so the shade ramp is
    // put in its place.
    SetShapeRemap(ShadeRampTable);
    std::memcpy(g_artPalette, PaletteNow(), sizeof g_artPalette);
    g_artWidth = ScreenWidth();
}

}  // namespace

// ---------------------------------------------------------------- texts

void PopupInit() {
    if (!g_popupLoaded) {
        g_popup = iffLoadForm(kPopupFile);
        g_popupLoaded = true;
    }
    PopupLoadArt();
}

// Closes the texts but keeps the art. A later PopupInit reads the form again.
void PopupUnload() {
    if (g_popupLoaded) iffCloseForm(&g_popup);
    g_popup = IffForm{};
    g_popupLoaded = false;
}

void PopupLoadArt() {
    // Art that is already loaded is left alone here; changes of palette or width are dealt with in
    // PopupDraw.
    if (g_art) return;
    // The dialogs are drawn without their art when it cannot be had: the
    // log names the file.
    const char* const files[2] = {"..\\data\\art\\popup640.shp", "..\\data\\art\\popup320.shp"};
    if (!LoadArtFile(files[0])) {
        ErrorLogFileNote("Dialogs: pictures", files[0], "", "the dialogs are drawn without them");
        return;
    }
    // On a 320 wide screen the small pictures replace the large ones in the same block.
    if (ScreenWidth() == 320 && !LoadArtFile(files[1]))
        ErrorLogFileNote("Dialogs: pictures", files[1], "", "the dialogs are drawn with the large ones");
    PrepareArt();
}

// Id -1 gives an empty string. If the form is not loaded or the id is not in the chunk, the buffer
// keeps what it held before.
char* PopupFindText(int32_t id, const char* chunk, char* buffer) {
    if (id == -1) {
        buffer[0] = 0;
        return buffer;
    }
    if (!g_popupLoaded) return buffer;
    IffChunk c = iffFindChunk(chunk, iffOpenForm(g_popup), g_popup);
    // A list without its closing -1 ends with its chunk.
    while (c.data && c.data + 4 <= c.end) {
        const int32_t entry = iffReadLong(&c);
        if (entry == -1) break;
        // The string is read even when the id does not match, because reading it is what moves the
        // cursor on to the next entry.
        const char* text = iffReadString(&c);
        if (entry == id) {
            LangTextCopyN(buffer, text, kTextBuffer);
            break;
        }
    }
    return buffer;
}

const char* PopupPromptText(int32_t id) { return PopupFindText(id, "PRMT", g_prompt); }
const char* PopupTitleText(int32_t id) { return PopupFindText(id, "TITL", g_title); }
const char* PopupMessageText(int32_t id) { return PopupFindText(id, "MESG", g_message); }

// ---------------------------------------------------------------- drawing

namespace {

struct Placed {
    std::string s;
    int32_t x, y;
};

// The rows of a box laid out: the title, at most eight text rows, the prompt
// (last), each at its screen position; the prompt row is kept even when empty.
struct PopupLayout {
    // Title and text need at most nine entries; the prompt is kept in its own field.
    Placed rows[10];
    int32_t count = 0;
    // half is half the width of the widest row, mid the row of the screen the box is centred on,
    // halfH half its height.
    int32_t half = 0, mid = 0, halfH = 0;
    Placed prompt;
};

// Rows are first stacked from y = 0 and then shifted so the block is centred on mid. With a line
// of 9, a title, two text rows and a prompt start at 0, 18, 27 and 45 and end at 54; on a 480 high
// screen everything moves down by 240 - 27 = 213.
PopupLayout LayOut(const char* title, const char* text, const char* prompt, int32_t centre, int32_t placementY,
                   const void* font) {
    PopupLayout out;
    std::string rows[9];
    int32_t textRows = 0;
    if (text) {
        std::string t = text;
        size_t at = 0;
        while (textRows < 8) {
            const size_t cut = t.find('^', at);
            // '^' separates rows, and two in a row give an empty one that still takes up height.
            // Text after the eighth row is dropped.
            rows[1 + textRows++] = t.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
            if (cut == std::string::npos) break;
            at = cut + 1;
        }
    }
    rows[0] = title ? title : "";
    const std::string promptText = prompt ? prompt : "";
    const int32_t W = ScreenWidth(), H = ScreenHeight();
    const int32_t titleW = Font_TextWidth(font, rows[0].c_str());
    int32_t widest = 0;
    for (int32_t i = 1; i <= textRows; ++i) widest = std::max(widest, Font_TextWidth(font, rows[i].c_str()));
    const int32_t promptW = Font_TextWidth(font, promptText.c_str());
    out.half = std::max({titleW, widest, promptW}) / 2;
    const int32_t line = FontHeight(font) + 1;

    int32_t y = 0;
    if (titleW) out.rows[out.count++] = {rows[0], W / 2 - titleW / 2, y}, y += line;
    // A blank line goes above and below the text when there is a title or any text pointer, even
    // one to an empty string.
    const bool blank = !rows[0].empty() || text;
    if (blank) y += line;
    if (widest)
        for (int32_t i = 1; i <= textRows; ++i) {
            const int32_t w = Font_TextWidth(font, rows[i].c_str());
            // Without centring, the rows share a left edge set by the widest of title, text and
            // prompt, so the block as a whole stays in the middle.
            out.rows[out.count++] = {rows[i], centre ? W / 2 - w / 2 : W / 2 - out.half, y};
            y += line;
        }
    if (blank) y += line;
    out.prompt = {promptText, W / 2 - promptW / 2, y};
    if (promptW) y += line;
    out.halfH = y / 2;
    // 0 to H is taken as the centre row itself, values below -1 are negated (-100 means row 100),
    // and -1 or anything beyond H means the middle of the screen.
    out.mid = (placementY >= 0 && placementY <= H) ? placementY : placementY < -1 ? -placementY : H / 2;
    for (int32_t i = 0; i < out.count; ++i) out.rows[i].y += out.mid - out.halfH;
    out.prompt.y += out.mid - out.halfH;
    return out;
}

}  // namespace

// Draws the box and its rows without waiting for input. The prompt row is stored on each complete
// call, whether drawn or not, because YesNoEsc takes its button texts and their position from it.
void PopupDraw(const char* title, const char* text, const char* prompt, int32_t centre, int32_t placementY,
               uint32_t boxColour, uint32_t textColour, const void* font) {
    if (!font || !Graphics.pane) return;
    if (!g_art) {
        PopupLoadArt();
    } else if (!g_cdFlag && (std::memcmp(g_artPalette, PaletteNow(), sizeof g_artPalette) != 0 || g_artWidth != ScreenWidth())) {
        // The loaded pixels were already remapped for the former palette, so they are read afresh
        // before PrepareArt. If no file exists for this width, the present art stays in use.
        char path[64];
        std::snprintf(path, sizeof path, "..\\data\\art\\popup%d.shp", ScreenWidth());
        if (LoadArtFile(path)) PrepareArt();
    }
    Font_RemapBuild(g_popupTable, font, PaletteNow(), textColour);
    // The font's background gets 255 rather than a shade of the text colour.
    g_popupTable[FontBackground(font) & 0xFF] = 255;

    const PopupLayout l = LayOut(title, text, prompt, centre, placementY, font);
    const int32_t W = ScreenWidth(), H = ScreenHeight();
    if (g_artReady) {
        // With art, a placement below -1 draws no picture at all, just the text at the negated
        // row. The bevelled box used without art is drawn for every placement.
        if (placementY == -1) ShapeDraw(Graphics.pane, &g_artTable, 0, W / 2, H / 2);
        else if (placementY >= 0) ShapeDraw(Graphics.pane, &g_artTable, 0, W / 2, placementY);
    } else {
        // The box reaches 10 pixels beyond the widest row and beyond the first and last line.
        BevelBox(Graphics.pane, W / 2 - l.half - 10, l.mid - l.halfH - 10, W / 2 + l.half + 10, l.mid + l.halfH + 10, 5,
                 boxColour);
    }
    // A row wider than the screen gets a negative x from the centring, so it starts at column 0
    // and loses its end rather than its beginning.
    for (int32_t i = 0; i < l.count; ++i)
        if (!l.rows[i].s.empty())
            FontDrawString(Graphics.pane, std::max(l.rows[i].x, 0), l.rows[i].y, font, l.rows[i].s.c_str(), g_popupTable);
    g_promptRow.x = l.prompt.x;
    g_promptRow.y = l.prompt.y;
    std::snprintf(g_promptRow.text, sizeof g_promptRow.text, "%s", l.prompt.s.c_str());
    g_promptRow.font = font;
    if (g_drawPrompt && !l.prompt.s.empty() && Font_TextWidth(font, l.prompt.s.c_str()))
        FontDrawString(Graphics.pane, std::max(l.prompt.x, 0), g_promptRow.y, font, g_promptRow.text, g_popupTable);
    // Withholding the prompt holds for one box, so the next one shows its prompt again.
    g_drawPrompt = 1;
}

// The entry of the palette on screen nearest to `colour` (r, g, b bytes).
static int32_t NearestInPaletteNow(uint32_t colour) {
    const uint8_t* saved = findpal;
    findpal = PaletteNow();
    const int32_t fill = NearestColour(colour);
    findpal = saved;
    return fill;
}

// Fills a bar behind each text row. The bars match PopupDraw's rows when it gets the same text,
// centring, placement and font but no title or prompt, since either of those would shift the rows.
void PopupBackdrop(const char* text, int32_t centre, int32_t placementY, uint32_t colour, const void* font) {
    if (!font || !Graphics.pane || !text) return;
    const PopupLayout l = LayOut(nullptr, text, nullptr, centre, placementY, font);
    const int32_t fill = NearestInPaletteNow(colour);
    const int32_t height = FontHeight(font);
    for (int32_t i = 0; i < l.count; ++i) {
        // The bar begins two pixels left of the text and, since x0 already includes that, ends
        // just past it: text at 100 that is 50 wide gives 98 to 150.
        const int32_t x0 = std::max(l.rows[i].x, 0) - 2, x1 = x0 + Font_TextWidth(font, l.rows[i].s.c_str()) + 2;
        for (int32_t y = l.rows[i].y - 1; y <= l.rows[i].y + height; ++y) PaneLine(Graphics.pane, x0, y, x1, y, 0, fill);
    }
}

// Outlines the letters by drawing each row at every offset around its place except the place
// itself. The copies overlap the letters, so the text proper has to be drawn afterwards.
void PopupEdge(const char* text, int32_t centre, int32_t placementY, uint32_t colour, const void* font) {
    if (!font || !Graphics.pane || !text) return;
    const PopupLayout l = LayOut(nullptr, text, nullptr, centre, placementY, font);
    const int32_t fill = NearestInPaletteNow(colour);
    // Every pixel of a letter, whatever its shade, in the one colour.
    uint8_t table[256];
    std::memset(table, static_cast<uint8_t>(fill), sizeof table);
    table[FontBackground(font) & 0xFF] = 255;
    // The outline grows with the screen: one pixel at 320 wide, which takes 8 copies, and two at
    // 640, which takes 24.
    const int32_t unit = std::max(1, ScreenWidth() / 320);
    for (int32_t i = 0; i < l.count; ++i) {
        if (l.rows[i].s.empty()) continue;
        const int32_t x = std::max(l.rows[i].x, 0), y = l.rows[i].y;
        for (int32_t dy = -unit; dy <= unit; ++dy)
            for (int32_t dx = -unit; dx <= unit; ++dx)
                if (dx || dy) FontDrawString(Graphics.pane, x + dx, y + dy, font, l.rows[i].s.c_str(), table);
    }
}

// Draws once and returns, without buttons or waiting. The title and prompt come from separate
// buffers, so text may be the result of PopupMessageText.
void ShowPopup(int32_t title, const char* text, int32_t prompt, int32_t centre, int32_t placementY,
               uint32_t boxColour, uint32_t textColour, const void* font) {
    PopupLoadArt();
    PopupDraw(PopupTitleText(title), text, PopupPromptText(prompt), centre, placementY, boxColour, textColour, font);
}

// ---------------------------------------------------------------- the modal box

namespace {

// Buttons from the prompt memory's copy: '/' separated, "@<n" hot keys,
// "@>n" read and unused, '&' the hot letter.
void ParseButtons() {
    // Parsing cuts the remembered text at each '/', so it works once per PopupDraw. "@<0x18  &OK
    // " gives hot key 24 and the seven character label "  &OK  ".
    DialogButtonCount = 0;
    char* p = g_promptRow.text;
    while (*p && DialogButtonCount < kDialogButtons) {
        DialogButton& b = ButtonTable[DialogButtonCount];
        b = DialogButton{};
        while (p[0] == '@' && (p[1] == '<' || p[1] == '>')) {
            const bool hot = p[1] == '<';
            char* end = nullptr;
            // Base 0 accepts decimal as well as 0x numbers, and the label begins right where the
            // number stops.
            const long v = std::strtol(p + 2, &end, 0);
            // Without a number after the marker nothing is consumed, so leaving the loop here
            // keeps it from running forever; the marker stays in the label.
            if (end == p + 2) break;
            if (hot) b.hotKey = int32_t(v);
            p = end;
        }
        if (!*p) break;
        b.label = p;
        char* slash = std::strchr(p, '/');
        b.labelLength = int32_t(slash ? slash - p : std::strlen(p));
        ++DialogButtonCount;
        if (!slash) break;
        *slash = 0;
        p = slash + 1;
    }
}

// Gives all buttons the size of the widest label, stores their rectangles for Hover and Select,
// and draws them.
void LayoutButtons(const void* font) {
    const int32_t fh = FontHeight(font);
    // A font 8 high gives buttons 14 high with a margin of 3.
    const int32_t h = fh * 9 / 5, margin = (h - fh) / 2;
    const int32_t W = ScreenWidth(), spacing = W == 320 ? 2 : 6;
    int32_t widest = 0;
    for (int32_t i = 0; i < DialogButtonCount; ++i) {
        DialogButton& b = ButtonTable[i];
        b.labelWidth = Font_TextWidthHot(font, b.label, b.labelLength, 0, "&");
        widest = std::max(widest, b.labelWidth);
    }
    // An odd label width gets one pixel more, so the button width is always even and halves
    // exactly: 41 with a margin of 3 gives 41 + 12 + 1 = 54.
    const int32_t w = widest + 4 * margin + (widest & 1);
    const int32_t n = DialogButtonCount, p = g_promptRow.y;
    if (!g_vertical) {
        // Half the width of the whole row. With buttons of 54 and gaps of 6, two give 60 - 3 = 57
        // and three give 60 + 27 = 87.
        int32_t offset = (n / 2) * (w + spacing) + ((n & 1) ? w / 2 : -spacing / 2);
        int32_t x = W / 2 - offset;
        for (int32_t i = 0; i < n; ++i, x += w + spacing) {
            DialogButton& b = ButtonTable[i];
            b.x0 = x, b.y0 = p, b.x1 = x + w - 1, b.y1 = p + h - 1;
        }
    } else {
        // The stack grows upwards from the prompt row into the space of the text. With h 14 and
        // spacing 6, two buttons start at p - 33 and p - 13, and the last ends at p.
        int32_t y = p + h / 2 - (h + spacing) * n;
        for (int32_t i = 0; i < n; ++i, y += h + spacing) {
            DialogButton& b = ButtonTable[i];
            b.x0 = W / 2 - w / 2, b.y0 = y, b.x1 = W / 2 - w / 2 + w - 1, b.y1 = y + h - 1;
        }
    }
    // A small font leaves less margin than the bevel is wide: the bevel then
    // narrows so that it never runs through the label's top row.
    const int32_t bevel = std::min<int32_t>(3, margin);
    for (int32_t i = 0; i < n; ++i) {
        const DialogButton& b = ButtonTable[i];
        BevelBox(Graphics.pane, b.x0, b.y0, b.x1, b.y1, bevel, g_boxColour);
        Font_DrawTextHotN(Graphics.pane, b.x0 + (b.x1 - b.x0 - b.labelWidth + 1) / 2, b.y0 + margin, font, b.label,
                          g_popupTable, b.labelLength, 0, "&", 0, 0);
    }
}

// Works out the selection from the pointer alone, with -1 when it is beside the buttons.
// g_pointerMoved is only ever set here; YesNoEsc clears it.
void Hover() {
    if (MouseState.x != g_placedX || MouseState.y != g_placedY) g_pointerMoved = true;
    g_selection = -1;
    for (int32_t i = 0; i < DialogButtonCount; ++i) {
        const DialogButton& b = ButtonTable[i];
        if (MouseState.x >= b.x0 && MouseState.x <= b.x1 && MouseState.y >= b.y0 && MouseState.y <= b.y1) {
            g_selection = i;
            break;
        }
    }
    SetMouseCursor(g_selection >= 0 ? 3 : 0);
}

// Installed while the box is open. The hook that was there before still runs after Hover.
void KeyHook() {
    Hover();
    if (g_savedHook) g_savedHook();
}

// Selects a button by putting the pointer in its middle. An index outside the table is ignored,
// which also covers a box without buttons.
void Select(int32_t n) {
    if (n < 0 || n >= DialogButtonCount) return;
    const DialogButton& b = ButtonTable[n];
    MOUSE_force_move(b.x0 + (b.x1 - b.x0 + 1) / 2, b.y0 + (b.y1 - b.y0 + 1) / 2);
    // Read back after the move and before Hover, so that the box's own placement is not taken for
    // a movement by the person.
    g_placedX = MouseState.x;
    g_placedY = MouseState.y;
    Hover();
}

void WaitForButtonsUp() {
    while (MouseState.buttons != 0 && !host::QuitRequested()) {
        host::clock::Idle();
        host::clock::Pump();
    }
}

// Waits for the next key; a closed window reads as Esc. A click answers
// only once the pointer has been moved since the box opened: the box puts
// the pointer on a button, and a person who comes back and clicks to bring
// the window forward has not chosen it.
int32_t NextKey() {
    for (;;) {
        int32_t key = 0;
        while (!KeyboardRead(&key)) {
            // Tested only when no key is waiting, so keys already pressed are still delivered
            // before the closing is reported.
            if (host::QuitRequested()) return 1;
            host::clock::Idle();
            host::clock::Pump();
        }
        // A click arrives through the same reading call as the keys. An accepted one is returned
        // as 28, the scan code of Enter, so the caller handles both in one place.
        if (!KeyboardMouseClick[0]) return key;
        if (g_pointerMoved) return 28;
        WaitForButtonsUp();
        if (host::QuitRequested()) return 1;
    }
}

}  // namespace

// Runs a box to its end and returns the chosen button's index, or -1 for Esc or a closed window.
// It changes the keyboard's translate setting and hook and puts both back. It does not redirect
// the pointer's copy functions; Wrapped does that around it.
int32_t YesNoEsc(const char* title, const char* text, int32_t centre, int32_t placementY, uint32_t boxColour,
                 uint32_t textColour, int32_t initial, const char* buttonLine) {
    // Before the screen is up there is nothing to show a box on: it reads as Esc.
    if (!Graphics.window || !Graphics.pane) return -1;
    const int32_t savedTranslate = KeyboardSettings[kKbTranslate];
    const void* font = nullptr;
    bool loadedHere = false;
    if (g_cdFont) {
        font = Graphics.font;
        g_cdFont = false;
    } else if (Graphics.font && ScreenWidth() == 320) {
        font = Graphics.font;
    } else {
        // A font that was loaded before this call belongs to someone else, so it is freed at the
        // end only if this call brought it in.
        loadedHere = g_dialogFont == nullptr;
        font = Dialog_GetFont();
    }
    if (!font) AssertFailed(0, __FILE__, __LINE__, "%s", "pfont!=0");
    KeyboardFlush();
    ClearKeyBuffer();
    // The button line holds markup such as "@<" and '/', so it must be remembered but not drawn as
    // text.
    g_drawPrompt = 0;
    g_boxColour = boxColour;
    g_textColour = textColour;
    PopupDraw(title, text, buttonLine, centre, placementY, boxColour, textColour, font);
    // Each step needs the one before: parsing needs the prompt text stored by PopupDraw, the
    // layout needs the labels, and Select needs the rectangles.
    ParseButtons();
    LayoutButtons(font);
    Select(initial);
    if (Graphics.window) MOUSE_update_window(Graphics.window, 0, 0, Graphics.window->maxX, Graphics.window->maxY);
    DriverSync();
    while (MOUSE_get_show_level() < 0) MOUSE_show();
    SetShapeRemap(ShadeRampTable);
    KeyboardFlush();
    // The click that opened the box does not choose.
    WaitForButtonsUp();
    // Taken again because the pointer may have moved while the button was held; from here on any
    // movement counts as the person's.
    g_placedX = MouseState.x;
    g_placedY = MouseState.y;
    g_pointerMoved = false;
    // The loop below compares scan codes, so translation is off while the box reads keys.
    KeyboardSettings[kKbTranslate] = 0;
    g_savedHook = KeyboardGetHook();
    KeyboardSetHook(KeyHook);

    // -1 means no answer yet and -2 means Esc; the two are merged only on return.
    int32_t result = -1;
    while (result == -1) {
        const int32_t key = NextKey();
        switch (key) {
            case 15:
            case 72:
            case 75:
                // Wraps round at the ends. With nothing selected, stepping back gives the last
                // button and stepping forward the first.
                Select(g_selection - 1 < 0 ? DialogButtonCount - 1 : g_selection - 1);
                break;
            case 77:
            case 80:
                Select(g_selection + 1 >= DialogButtonCount ? 0 : g_selection + 1);
                break;
            case 28:
                // With the pointer beside the buttons the selection is -1, so neither Enter nor a
                // click ends the loop.
                result = g_selection;
                // A click beside the buttons: let the button go before reading on.
                if (result == -1) {
                    host::clock::Idle();
                    host::clock::Pump();
                }
                break;
            case 1: result = -2; break;
            default:
                // Reached only by codes not handled above, so a hot key equal to one of those,
                // such as 28, has no effect here.
                for (int32_t i = 0; i < DialogButtonCount; ++i)
                    if (ButtonTable[i].hotKey == key) {
                        result = i;
                        break;
                    }
                break;
        }
    }
    KeyboardFlush();
    KeyboardSettings[kKbTranslate] = savedTranslate;
    KeyboardSetHook(g_savedHook);
    if (loadedHere && g_dialogFont) {
        FontFree(g_dialogFont);
        g_dialogFont = nullptr;
    }
    ClearKeyBuffer();
    return result == -2 ? -1 : result;
}

int32_t Dialog_Run(int32_t title, const char* text, int32_t centre, int32_t placementY, uint32_t boxColour,
                   uint32_t textColour, int32_t initial, int32_t prompt) {
    PopupLoadArt();
    return YesNoEsc(PopupTitleText(title), text, centre, placementY, boxColour, textColour, initial,
                    PopupPromptText(prompt));
}

// Loaded on first use and kept. The pointer is good until a YesNoEsc that loaded the font itself
// ends.
const void* Dialog_GetFont() {
    if (!g_dialogFont) {
        const std::string path = std::string(PathFont) + "\\std8.fnt";
        g_dialogFont = FontLoad(path.c_str());
    }
    return g_dialogFont;
}

namespace {

// Rows between the window, whose top-left pixel lies at (x0, y0), and the
// shown page of the linear configuration (the page the box is drawn on);
// the driver's copies elsewhere. The window may be that page itself.
void PagedCopy(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool toScreen) {
    uint8_t* page = ShownRingPage();
    if (!page) {
        if (toScreen) DriverWindowToScreen(window, x0, y0, x1, y1);
        else DriverScreenToWindow(window, x0, y0, x1, y1);
        return;
    }
    if (!window || !window->pixels || window->maxX < 0 || window->maxY < 0) return;
    const int32_t W = Graphics.mode.width, H = Graphics.mode.height;
    const int32_t left = std::max(x0, 0), top = std::max(y0, 0);
    // Cut to the requested area, the screen and the window together, all with inclusive ends. A
    // window of 100 columns at x0 = 600 on a 640 wide screen ends at 639, not 699.
    const int32_t right = std::min({x1, W - 1, x0 + window->maxX}), bottom = std::min({y1, H - 1, y0 + window->maxY});
    if (right < left || bottom < top) return;
    const size_t n = size_t(right - left + 1), stride = size_t(window->maxX) + 1;
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t* screen = page + size_t(y) * size_t(W) + size_t(left);
        uint8_t* own = window->pixels + size_t(y - y0) * stride + size_t(left - x0);
        // memmove, because source and target are the same memory when the window is the page
        // itself.
        if (toScreen) std::memmove(screen, own, n);
        else std::memmove(own, screen, n);
    }
}

}  // namespace

void ScreenToWindowPaged(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!Graphics.window || x0 >= ScreenWidth() || y0 >= ScreenHeight()) return;
    PagedCopy(window, x0, y0, x1, y1, false);
}

void WindowToScreenPaged(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!Graphics.window || x0 >= ScreenWidth() || y0 >= ScreenHeight()) return;
    PagedCopy(window, x0, y0, x1, y1, true);
}

// Call before a box is drawn and pair it with Dialog_Restore. The pointer is hidden before the
// copy functions change, so it is taken off with the same functions that drew it.
void Dialog_Prepare() {
    // The box and the pointer are drawn on the ring's current page: it is the one shown.
    ShowDrawnRingPage();
    MOUSE_get_copy_functions(&g_savedToScreen, &g_savedToWindow);
    g_savedLevel = MOUSE_get_show_level();
    if (g_savedLevel >= 0) MOUSE_set_show_level(0);
    MOUSE_get_state(&g_savedX, &g_savedY, nullptr, nullptr, nullptr);
    MOUSE_hide();
    // Leaves a known level of -1, from which YesNoEsc shows the pointer again once the box is on
    // screen.
    MOUSE_set_show_level(-1);
    MOUSE_set_copy_functions(WindowToScreenPaged, ScreenToWindowPaged);
}

void Dialog_Restore() {
    // The click that answered the box is not the next screen's.
    MouseTakePresses();
    // Hidden while the paged functions are still installed, for the same reason as in
    // Dialog_Prepare; the former level is set last, with everything else back in place.
    MOUSE_hide();
    MOUSE_set_copy_functions(g_savedToScreen, g_savedToWindow);
    MOUSE_force_move(g_savedX, g_savedY);
    MOUSE_set_show_level(g_savedLevel);
}

// Opens the pointer's range to the whole screen, so that Select can reach a button wherever the
// box stands. The former limits go to the caller, who hands them to PopupRestoreMouse.
void PopupConfineMouse(PopupMouseLimits* kept) {
    kept->saved = MOUSE_get_limits(kept->rect);
    const int32_t screen[4] = {0, 0, ScreenWidth() - 1, ScreenHeight() - 1};
    MOUSE_set_limits(screen);
}

void PopupRestoreMouse(const PopupMouseLimits& kept) {
    if (kept.saved) MOUSE_set_limits(kept.rect);
}

// ---------------------------------------------------------------- wrappers

namespace {

// Saves the keyboard setting and pointer, runs the box between Dialog_Prepare and Dialog_Restore,
// and returns its result. A translate of -1 leaves the setting as it is.
int32_t Wrapped(int32_t translate, bool keepPointer, bool clearKeys, int32_t (*run)(const void*), const void* arg) {
    const int32_t savedTranslate = KeyboardSettings[kKbTranslate];
    const int32_t x = MouseState.x, y = MouseState.y;
    if (clearKeys) ClearKeyBuffer();
    if (translate != -1) KeyboardSettings[kKbTranslate] = translate;
    Dialog_Prepare();
    // run is a plain function pointer, so the lambdas below cannot capture anything and get their
    // values through arg. The struct behind it lives on the caller's stack, which outlasts this
    // call.
    const int32_t result = run(arg);
    Dialog_Restore();
    KeyboardSettings[kKbTranslate] = savedTranslate;
    if (keepPointer) MOUSE_force_move(x, y);
    return result;
}

// Title and buttons come either as numbers (title, prompt) or as ready text (titleText, buttons);
// each wrapper fills the pair its lambda reads.
struct RunArgs {
    int32_t title;
    const char* titleText;
    const char* text;
    int32_t prompt;
    const char* buttons;
};

}  // namespace

int32_t Dialog_MessageText(int32_t translate, int32_t title, const char* text, int32_t prompt) {
    const RunArgs a{title, nullptr, text, prompt, nullptr};
    return Wrapped(translate, true, true, [](const void* p) {
        const auto* r = static_cast<const RunArgs*>(p);
        return Dialog_Run(r->title, r->text, 1, -1, 0x808080, 0xFFFFFF, 0, r->prompt);
    }, &a);
}

int32_t Dialog_MessageById(int32_t translate, int32_t title, int32_t message, int32_t prompt) {
    return Dialog_MessageText(translate, title, PopupMessageText(message), prompt);
}

int32_t Dialog_Custom(int32_t translate, const char* title, const char* text, const char* buttonLine) {
    const RunArgs a{0, title, text, 0, buttonLine};
    return Wrapped(translate, false, true, [](const void* p) {
        const auto* r = static_cast<const RunArgs*>(p);
        return YesNoEsc(r->titleText, r->text, 1, -1, 0x808080, 0xFFFFFF, 0, r->buttons);
    }, &a);
}

int32_t Dialog_TitleBox(int32_t translate, int32_t title, int32_t prompt) {
    // The rows of single spaces make room for the stacked buttons: three rows on a 240 high
    // screen, five otherwise. The spaces matter, because LayOut places no text rows when they all
    // have zero width.
    const RunArgs a{title, nullptr, ScreenHeight() == 240 ? " ^ ^ " : " ^ ^ ^ ^ ", prompt, nullptr};
    return Wrapped(translate, false, false, [](const void* p) {
        const auto* r = static_cast<const RunArgs*>(p);
        g_vertical = true;
        const int32_t result = Dialog_Run(r->title, r->text, 1, -1, 0x808080, 0xFFFFFF, 0, r->prompt);
        // Must be cleared again, or later boxes would stack their buttons too.
        g_vertical = false;
        return result;
    }, &a);
}

int32_t Dialog_Message(int32_t message) { return Dialog_MessageById(-1, 6, message, 10); }
int32_t Dialog_ConfirmEndMission(int32_t translate) { return Dialog_MessageById(translate, 2, 1, 4); }
// Differs from Dialog_ConfirmEndMission in the title number alone; the message and the buttons are
// the same.
int32_t Dialog_ConfirmQuit(int32_t translate) { return Dialog_MessageById(translate, 1, 1, 4); }
int32_t Dialog_TextPrompt10(int32_t translate, int32_t title, const char* text) {
    return Dialog_MessageText(translate, title, text, 10);
}
int32_t Dialog_TextPrompt5(int32_t translate, int32_t title, const char* text) {
    return Dialog_MessageText(translate, title, text, 5);
}
// Esc gives -1, which is raised to 0, so the caller cannot tell it from the first button.
int32_t Dialog_Title(int32_t translate, int32_t title) { return std::max(Dialog_TitleBox(translate, title, 8), 0); }
int32_t Dialog_TitlePrompt7(int32_t translate, int32_t title) {
    return std::max(Dialog_TitleBox(translate, title, 7), 0);
}

// Fills in the first %d and the first %c and copies any further ones as they stand. The text can
// come from a settings file, so it is never used as a real format string. "Drive %c:" with 'D'
// gives "Drive D:", and a null format gives an empty string.
void FormatCdText(const char* format, int32_t cd, char letter, char* out, size_t size) {
    std::string text;
    bool numberUsed = false, letterUsed = false;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 'd' && !numberUsed) {
            text += std::to_string(cd);
            numberUsed = true;
            ++p;
        } else if (p[0] == '%' && p[1] == 'c' && !letterUsed) {
            text += letter;
            letterUsed = true;
            ++p;
        } else {
            text += *p;
        }
    }
    std::snprintf(out, size, "%s", text.c_str());
}

int32_t Dialog_InsertCD(int32_t cd, int32_t drive) {
    const bool savedCd = g_cdFlag;
    g_cdFlag = true;
    const KeyboardHookFn hook = KeyboardGetHook();
    // No other hook runs while the box is open: YesNoEsc finds none to save, so KeyHook calls just
    // Hover.
    KeyboardSetHook(nullptr);
    g_cdFont = true;
    char prompt[511];
    GetPrivateProfileString("CD", "Prompt",
                            "Insert CD %d^back into^Drive %c:~Ins\x82rez le CD %d^dans^le lecteur %c:~Legen Sie CD "
                            "%d^wieder ins^Laufwerk %c:",
                            prompt, sizeof prompt, "ZQ.INI");
    char variant[511], text[600], title[20];
    // The language is picked before the numbers are filled in. The other way round, the first
    // variant would use up the one %d and %c that FormatCdText replaces.
    LangTextCopy(variant, prompt);
    // Drives count from 0, so 0 becomes A and 3 becomes D.
    FormatCdText(variant, cd, char('A' + drive), text, sizeof text);
    LangTextCopy(title, "WARNING~ATTENTION !~VORSICHT");
    // There is one button, so the result is 0 when it is chosen and -1 for Esc.
    const int32_t result = Dialog_Custom(-1, title, text, "@<0x18  &OK  ");
    KeyboardSetHook(hook);
    g_cdFlag = savedCd;
    return result;
}
