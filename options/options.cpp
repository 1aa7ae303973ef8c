/*
 * Runs the options screen as a loop of its own while the flight stands still. OptionsScreen saves
 * the flight's clock, palette and mouse set-up, loads art, fonts and page tables, calls Pass until
 * an exit flag is set, and then puts the flight back. Pass draws the current page, finds what the
 * pointer is on and hands a click to ItemAction, which changes values in OptionsPages or picks
 * another page. ChangePage then commits or undoes the page being left. The fonts must be loaded
 * before the pages, whose row positions come from the font height.
 */
#include "options/options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "god/build.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/missload.h"
#include "render/frame.h"
#include "graphics/driver.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/planar.h"
#include "graphics/screen.h"
#include "graphics/screenshow.h"
#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/quit.h"
#include "host/video.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "navmap/popup.h"
#include "navmap/shades.h"
#include "navmap/text.h"
#include "options/optpages.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "sound/sound.h"
#include "sound/speech.h"

int32_t OptionsResult = 0;
char KeyNames[128][25];

namespace {

// Hovered targets besides item indices.
constexpr int32_t kNone = -1, kAccept = 100, kCancel = 101, kMoreUp = 200, kMoreDown = 201;
constexpr int32_t kVisibleItems = 16;
constexpr int32_t kHoverCursor = 3;
// The pop-up that tells a backup for CANCEL could not be made.
constexpr int32_t kBackupLostText = 211;
constexpr int32_t kNoStickText = 160;   // no stick answers on the port

// A screen rectangle whose far edges count as inside, so a box at x 174 with width 95 holds 174 to
// 269.
struct Box {
    int32_t x, y, w, h;
    bool Holds(int32_t px, int32_t py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};
constexpr Box kAcceptBox{174, 397, 95, 25};
constexpr Box kCancelBox{376, 398, 95, 24};

// The state of one showing, reset as a whole when the screen opens. A scroll of -1 means the page
// does not scroll, and a page of -1 means the top page was left by CANCEL or by closing the
// window.
struct Screen {
    int32_t mode = 0;
    ShapeTable* background = nullptr;
    void* small = nullptr;
    void* medium = nullptr;
    void* large = nullptr;
    int32_t smallLine = 0, itemLine = 0;
    uint8_t menuPalette[768]{};
    uint8_t normal[256]{}, highlight[256]{};
    char accept[40]{}, cancel[40]{}, more[40]{};
    int32_t scroll = -1;
    int32_t applyFlag = 0, exitFlag = 0, calibrated = 0, paletteRefresh = 0;
    int32_t page = 0;
    // The key map's backup for CANCEL was made on this showing; a backup
    // that could not be made is told once.
    bool origMade = false, backupLossTold = false;
} g;

// ---------------------------------------------------------------- data files
// A bounded reader over one chunk; any read past its end is a damaged file.
struct ChunkReader {
    const uint8_t* p;
    const uint8_t* end;
    const char* path;
    // Reads four bytes, lowest first, whatever the machine's own order: 2C 01 00 00 gives 300.
    int32_t Long() {
        if (end - p < 4) Bad();
        const int32_t v = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                               uint32_t(p[3]) << 24);
        p += 4;
        return v;
    }
    // The result points into the chunk's data, so callers copy it while the form is still open.
    // The terminating zero must lie inside the chunk.
    const char* String() {
        const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
        if (!nul) Bad();
        const char* s = reinterpret_cast<const char*>(p);
        p = static_cast<const uint8_t*>(nul) + 1;
        return s;
    }
    // Does not return, so callers use a value they have read without checking for failure.
    [[noreturn]] void Bad() const { FatalError(50, path, "%s is damaged", path); }
};

// Takes the size from the array itself, so it works on real arrays and not on pointers. The text
// carries its languages in one string with '~' between them.
template <size_t N>
void LocalCopy(char (&out)[N], const char* text) {
    LangTextCopy(out, text);
}

const char* InactiveSuffix() {
    switch (GetLanguage()) {
        case 1: return " - INACTIF";
        case 2: return " - INAKTIV";
        default: return " - INACTIVE";
    }
}

// Changing the kind is what makes the item dead: DrawItem then shows the bare label and
// FindHoveredItem passes over it. A page or item the file did not supply is ignored, and the
// suffix is cut to the room left in the label.
void Disable(int32_t page, int32_t item) {
    if (page >= OptionsPageCount || item >= OptionsPages[page].itemCount) return;
    OptionsPage& p = OptionsPages[page];
    p.kind[item] = kItemDisabled;
    std::strncat(p.label[item], InactiveSuffix(), sizeof p.label[item] - std::strlen(p.label[item]) - 1);
}

// The highest command whose joystick map entry is the button, else -1: an
// unbound button shows as unbound, and ACCEPT leaves it so.
int32_t CommandOfButton(int32_t button) {
    int32_t* map = nullptr;
    GetKeyTables(nullptr, nullptr, &map);
    int32_t found = -1;
    for (int32_t c = 0; map && c < kKeyCommandCount; ++c)
        if (map[c] == button) found = c;
    return found;
}

const char* CommandName(int32_t command) {
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    if (!keys || command < 0 || command >= kKeyCommandCount) return "";
    return keys[command].name;
}

// ---------------------------------------------------------------- drawing
void SetMenuPalette() {
    uint8_t shown[768];
    // Gamma is applied to a copy. The uncorrected palette stays in g, so repeated calls while the
    // gamma slider is dragged do not add up.
    std::memcpy(shown, g.menuPalette, sizeof shown);
    PaletteGamma(shown, Graphics.gamma);
    PaletteSet(0, 256, shown);
}

void BuildMenuPalette() {
    std::memset(g.menuPalette, 0, sizeof g.menuPalette);
    if (g.background) ShapeColoursToPalette(g.background, 0, g.menuPalette);
    static const uint8_t kFixed[18][3] = {
        {0, 0, 0},    {17, 63, 14}, {12, 46, 10}, {7, 26, 5},   {3, 12, 3},   {63, 63, 14},
        {46, 46, 10}, {26, 26, 5},  {12, 12, 3},  {19, 19, 19}, {25, 25, 25}, {31, 31, 31},
        {37, 37, 37}, {43, 43, 43}, {49, 49, 49}, {55, 55, 55}, {61, 61, 61}, {63, 63, 63},
    };
    // Goes last, so entries 0 to 17 hold these colours whatever the picture uses. BuildRemaps
    // relies on 1 to 4 as the normal text shades and 5 to 8 as the highlighted ones.
    std::memcpy(g.menuPalette, kFixed, sizeof kFixed);
}

ChangedScreen g_shown;

void Present() {
    MOUSE_update_pane(Graphics.pane, 0, 0, 639, 479);
    g_shown.Show();
}

void WipeBlack() {
    const int32_t black = PaletteNearest(0);
    SetBorderColour(static_cast<uint8_t>(black));
    PaneWipe(Graphics.pane, black);
    Present();
}

// Makes the two colour tables that Text chooses between. Font colour 2, for instance, is drawn
// with palette entry 2 normally and with entry 6 when lit. The font's background is mapped after
// the shades, so it wins if it is one of the colours 1 to 4.
void BuildRemaps() {
    Font_RemapBuild(g.normal, g.large, g.menuPalette, 0xFF00);
    for (int32_t i = 1; i <= 4; ++i) g.normal[i] = static_cast<uint8_t>(i);
    std::memcpy(g.highlight, g.normal, sizeof g.highlight);
    for (int32_t i = 1; i <= 4; ++i) g.highlight[i] = static_cast<uint8_t>(i + 4);
    const int32_t bg = FontBackground(g.large);
    if (bg >= 0 && bg < 256) g.normal[bg] = g.highlight[bg] = 255;
}

void Text(int32_t x, int32_t y, void* font, const char* text, bool lit) {
    FontDrawString(Graphics.pane, x, y, font, text, lit ? g.highlight : g.normal);
}

// Only a missing font makes this fail; without the picture, Pass wipes the pane instead. All three
// fonts are tried even after a failure, so the log names each one missing. What did load stays in
// g for FreeArtAndFonts.
bool LoadArtAndFonts() {
    char path[128];
    std::snprintf(path, sizeof path, "%smenu.shp", MissionDirs.flyart);
    g.background = ShapeTableLoad(path);
    if (!g.background)
        ErrorLogFileNote("Options screen: picture", path, "", "the screen is drawn without its background");
    const char* names[3] = {"ledfntsm.fnt", "ledfntmd.fnt", "ledfntlg.fnt"};
    void** fonts[3] = {&g.small, &g.medium, &g.large};
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        std::snprintf(path, sizeof path, "%s%s", MissionDirs.font, names[i]);
        *fonts[i] = FontLoad(path);
        all = all && *fonts[i];
        // The screen stays shut without it: the log says why.
        if (!*fonts[i]) ErrorLogFileNote("Options screen: font", path, "", "the screen does not open");
    }
    if (!all) return false;
    g.smallLine = FontHeight(g.small) - 6;
    // OptionsLoadPages spaces the rows of the pages below the top one by this same amount, so
    // scrolling by one step moves such a page by exactly one row.
    g.itemLine = FontHeight(g.medium) - 6;
    return true;
}

// Pointers are cleared after freeing because the exit calls this again after Calibrate, which may
// have reloaded only some of the fonts.
void FreeArtAndFonts() {
    if (g.background) ShapeTableFree(g.background);
    g.background = nullptr;
    for (void** f : {&g.small, &g.medium, &g.large}) {
        if (*f) FontFree(*f);
        *f = nullptr;
    }
}

// Builds the bar from ten marks with a plus at the value: 3 gives "___+______" between the left
// and right texts.
void SliderText(const OptionsPage& p, int32_t i, char* out, size_t size) {
    char marks[11];
    for (int32_t m = 0; m < 10; ++m) marks[m] = m == p.value[i] ? '+' : '_';
    marks[10] = '\0';
    std::snprintf(out, size, "%s %s %s", p.leftText[i], marks, p.rightText[i]);
}

// With a line of 10 pixels and a scroll of 2, an item stored at y 160 is drawn at 140.
// FindHoveredItem uses the same sum, so drawing and pointing agree.
int32_t ItemY(const OptionsPage& p, int32_t i) {
    return g.scroll >= 0 ? p.y[i] - g.scroll * g.itemLine : p.y[i];
}

// A scroll of 2 shows items 2 to 17; a page that does not scroll shows them all.
bool Visible(int32_t i) { return g.scroll < 0 || (i >= g.scroll && i < g.scroll + kVisibleItems); }

void DrawItem(int32_t pageIndex, int32_t i, bool lit) {
    const OptionsPage& p = OptionsPages[pageIndex];
    const int32_t x = p.x[i], y = ItemY(p, i);
    char text[96];
    // The top page is centred on x 320 and ignores both the stored column and the kind.
    if (pageIndex == 0) {
        Font_TextWidth(g.medium, p.label[i]);
        Text(320 - Font_TextWidth(g.medium, p.label[i]) / 2, y, g.medium, p.label[i], lit);
        return;
    }
    switch (p.kind[i]) {
        case kItemChoice:
        case kItemChoiceLink:
            // The leading character alone shows the state: one for a value of 1, the other for
            // anything else.
            std::snprintf(text, sizeof text, "%s%s", p.value[i] == 1 ? "} " : "{ ", p.label[i]);
            Text(x, y, g.small, text, lit);
            break;
        case kItemCheck:
            std::snprintf(text, sizeof text, "%s%s", p.value[i] == 1 ? "] " : "[ ", p.label[i]);
            Text(x, y, g.small, text, lit);
            break;
        case kItemSlider:
            Text(x, y, g.small, p.label[i], lit);
            SliderText(p, i, text, sizeof text);
            // The offset of 180 is repeated in ItemAction, which works out from it where the marks
            // lie. Both must change together.
            Text(x + 180, y, g.small, text, lit);
            break;
        case kItemKey:
            Text(x, y, g.small, CommandName(p.parameter[i]), lit);
            OptionsKeyText(static_cast<uint16_t>(p.value[i]), text, sizeof text);
            Text(x + 230, y, g.small, text, lit);
            break;
        case kItemJoystick:
            if (p.parameter[i] >= 0 && p.parameter[i] < 14) Text(x, y, g.small, JoyConfig.buttonNames[p.parameter[i]], lit);
            // A negative value means that no command is bound to the button.
            if (p.value[i] >= 0) {
                Text(x + 120, y, g.small, CommandName(p.value[i]), lit);
            } else {
                char none[16];
                LocalCopy(none, "NONE~AUCUNE~KEINE");
                Text(x + 120, y, g.small, none, lit);
            }
            break;
        default:
            Text(x, y, g.small, p.label[i], lit);
            break;
    }
}

void DrawBoxLabel(const Box& b, const char* label, bool lit) {
    const int32_t x = b.x + b.w / 2 - Font_TextWidth(g.small, label) / 2;
    const int32_t y = b.y + b.h / 2 - g.smallLine / 2 - 4;
    Text(x, y, g.small, label, lit);
}

// ---------------------------------------------------------------- boxes
void AfterBox() {
    // Drops the click or key that closed the box, so that the page beneath does not act on it too.
    // The palette is set again at the end of Pass, through paletteRefresh. Code that opens a
    // dialog without going through Box must call this itself.
    SoundResumeAll();
    MouseState.buttons = 0;
    ClearKeyBuffer();
    g.paletteRefresh = 1;
}

// From here on the plain name means this function, which hides the struct of the same name. Code
// that needs the rectangle must stand above or write "struct Box". Where a caller asks a question,
// an answer of 0 means go on.
int32_t Box(int32_t title, const char* text, int32_t prompt) {
    const int32_t answer = Dialog_MessageText(-1, title, text, prompt);
    AfterBox();
    return answer;
}

// Fits Box to the message hook, which takes no answer, so messages raised by the page code get the
// same tidying afterwards.
void PageMessage(int32_t title, const char* text, int32_t prompt) { Box(title, text, prompt); }

// Pop-up text n with each "%s" (up to three) replaced by the given strings,
// in order; the text is never a printf format.
std::string FormatText(int32_t n, const char* a, const char* b = nullptr, const char* c = nullptr) {
    const char* args[3] = {a, b, c};
    int used = 0;
    std::string out;
    // "%s is 5%%" with "X" gives "X is 5%". A null argument puts in nothing, and a fourth "%s" is
    // copied as it stands.
    for (const char* s = PopupMessageText(n); *s; ++s) {
        if (s[0] == '%' && s[1] == '%') {
            out += '%';
            ++s;
        } else if (s[0] == '%' && s[1] == 's' && used < 3) {
            out += args[used] ? args[used] : "";
            ++used;
            ++s;
        } else {
            out += *s;
        }
    }
    return out;
}

void CapturePopup(int32_t text, const char* name) {
    const std::string message = FormatText(text, name);
    ShowPopup(0, message.c_str(), 0, 1, -1, 0xAFAFAF, 0xFFFFFF, Graphics.font);
    Present();
    // Cleared after the pop-up is on screen, so that a key struck before it is not taken as the
    // answer.
    ClearKeyBuffer();
}

// Busy-waits a step; false when the window was closed meanwhile.
bool WaitStep() {
    host::clock::Idle();
    return !host::QuitRequested();
}

// ---------------------------------------------------------------- item actions
// Tells the player that no stick answers on the port, when none does; true
// then. A kind chosen without one is stored but flies nothing until a
// stick is calibrated.
bool NoStickNotice() {
    if (JoystickOnPort()) return false;
    Box(5, PopupMessageText(kNoStickText), 2);
    return true;
}

// A group of choices is a run of neighbouring items with the same x. The run upwards ends where x
// changes; downwards, unless anyKind is set, it also ends at the first item that is not a choice,
// so checks or links below in the same column keep their values.
void ChooseInColumn(OptionsPage& p, int32_t i, bool anyKind) {
    for (int32_t j = i - 1; j >= 0 && p.x[j] == p.x[i]; --j) p.value[j] = 0;
    for (int32_t j = i + 1; j < p.itemCount && p.x[j] == p.x[i]; ++j) {
        if (!anyKind && p.kind[j] != kItemChoice && p.kind[j] != kItemChoiceLink) break;
        p.value[j] = 0;
    }
    p.value[i] = 1;
}

// Fills the first eight values of page 6 only. Nothing takes effect until the caller applies that
// page.
void CopyGraphicsPreset(int32_t preset) {
    for (int32_t k = 0; k < 8; ++k) OptionsPages[6].value[k] = kGraphicsPresets[preset][k];
}

// Carries out a choice at once instead of waiting for ACCEPT; CANCEL undoes it later through the
// backup that ChangePage restores. Presets write into the pages that hold the single settings, and
// those pages are then applied.
void ChoiceAction(int32_t pi, int32_t i) {
    OptionsPage& p = OptionsPages[pi];
    ChooseInColumn(p, i, false);
    if (pi == 4) {
        ApplyOptionsPage(4);
        FillOptionsPage(4);
        // Set after the refill, which could otherwise overwrite it. Only items 2 and 3 turn this
        // box on.
        p.value[8] = (i == 2 || i == 3) ? 1 : 0;
        if (i >= 1 && i <= 4) NoStickNotice();
    } else if (pi == 5) {
        // Items 2 to 4 take preset rows 0 to 2, nine values each: item 3 copies row 1.
        if (i >= 2 && i <= 4)
            for (int32_t k = 0; k < 9; ++k) OptionsPages[8].value[k] = kFlightModelPresets[i - 2][k];
        if (i >= 7 && i <= 9) {
            const int32_t* r = kRealismPresets[i - 7];
            // The row's first number picks one of the three choices at items 1 to 3, and the next
            // three numbers go straight into items 4 to 6. A first number of 2 sets item 3 and
            // clears items 1 and 2.
            for (int32_t k = 0; k < 3; ++k) OptionsPages[9].value[1 + k] = r[0] == k ? 1 : 0;
            for (int32_t k = 0; k < 3; ++k) OptionsPages[9].value[4 + k] = r[1 + k];
        }
        ApplyOptionsPage(8);
        ApplyOptionsPage(9);
    } else if (pi == 2) {
        // Only the wish is noted here. OptionsScreen compares it with the real width on its way
        // out and switches then, as the screen itself stays at 640.
        if (i == 2 && !(kTutorBuild && TutorialLesson == 1)) WantLowRes = 1;
        if (i == 3) WantLowRes = 0;
        if (i >= 5 && i <= 7) CopyGraphicsPreset(i - 5);
        ApplyOptionsPage(6);
    }
}

void Calibrate() {
    // The page is applied first so that the test below and the calibration see the kind of stick
    // just chosen, not the one stored before.
    ApplyOptionsPage(4);
    if (JoyConfig.kind == 0) return;
    // Without a stick the calibration would end before it showed anything.
    if (NoStickNotice()) return;
    MOUSE_hide();
    // The art is freed for the calibration and loaded again afterwards, and then the video mode,
    // palette, pointer and mouse area are all set up afresh for this screen.
    FreeArtAndFonts();
    JoystickCalibrate();
    // Keeps OptionsScreen from asking for a second calibration on the way out.
    g.calibrated = 1;
    // The calibration found which axes answer: the page's boxes follow it,
    // or ACCEPT would write back a rudder or throttle the stick does not have.
    OptionsPages[4].value[7] = JoyConfig.rudderAxis == 1;
    OptionsPages[4].value[8] = JoyConfig.throttleAxis == 1;
    if (!LoadArtAndFonts()) {
        g.exitFlag = 2;   // leave through the exit's third step
        return;
    }
    SwitchToBanked640();
    LastKeyCode = 0;
    // Holds the uncorrected colours; SetMenuPalette applies gamma only to what is sent to the
    // display.
    std::memcpy(WorkPalette, g.menuPalette, sizeof WorkPalette);
    SetMenuPalette();
    WipeBlack();
    MOUSE_show();
    SetMouseArea(0, 0, 639, 479, 0, 0);
}

// The mode, put in the page's values by the link that opened it, is 0 to load keys, 1 to save
// keys, 2 to load a joystick map and 3 to save one. The item's index is the file number: item 5 in
// mode 0 loads keymap05.kmp.
void MapFileAction(int32_t n) {
    const int32_t fileMode = OptionsPages[15].value[n];
    char name[24];
    const bool keys = fileMode == 0 || fileMode == 1;
    std::snprintf(name, sizeof name, keys ? "keymap%02d.kmp" : "joymap%02d.jmp", n);
    const char* key = keys ? "LoadKeyMap" : "LoadJoyMap";
    // The settings name a map only once its file loaded or saved: a missing
    // or unwritable file keeps the map the next start loads.
    if (fileMode == 0 || fileMode == 2) {
        const bool loaded = keys ? LoadKeyTableFile(name) : LoadJoystickMapFile(name);
        if (loaded) {
            WriteOptionInt("Init", key, n, 1);
            const int32_t id = keys ? 101 : 103;
            Box(id, PopupMessageText(id), 2);
            if (keys) SaveKeyTableFile("temp.kmp");
        } else {
            Box(5, PopupMessageText(104), 2);
        }
    } else {
        // Maps 0 to 2 can be loaded but are never written over.
        if (n <= 2) {
            Box(5, PopupMessageText(108), 2);
            return;
        }
        const bool saved = keys ? SaveKeyTableFile(name) : SaveJoystickMapFile(name);
        const int32_t id = keys ? 100 : 102;
        if (saved) WriteOptionInt("Init", key, n, 1);
        if (saved) Box(id, PopupMessageText(id), 2);
        else Box(8, PopupMessageText(205), 2);
    }
}

// Waits for a press and then its release, asks about clashes, and stores the code in the page
// only; the key table is not touched here. If the player goes on despite a clash, the other
// command keeps its key as well.
void KeyCapture(int32_t pi, int32_t i) {
    OptionsPage& p = OptionsPages[pi];
    CapturePopup(105, CommandName(p.parameter[i]));
    uint16_t code = 0;
    bool closed = false;
    for (;;) {
        const uint16_t c = LastKeyCode;
        // Bit 7 marks a release, so 0x9E and 0x1E both give scan code 30.
        const int32_t scan = c & 0x7F;
        // Ctrl (29), right Shift (54) and Alt (56) do not end the wait, so a combination can be
        // completed. 96 and 97 are what the keyboard's prefix bytes 0xE0 and 0xE1 leave once bit 7
        // is masked off.
        if (c != 0 && scan != 0 && scan != 29 && scan != 54 && scan != 56 && scan != 96 && scan != 97) {
            // A tap may already be over: the binding is the key's press.
            code = c & 0xFF7F;
            break;
        }
        if (!WaitStep()) {
            closed = true;
            break;
        }
    }
    // Waits for the key to come up, so that its release does not reach the page afterwards.
    while (!closed && !(LastKeyCode & 0x80))
        if (!WaitStep()) closed = true;
    // Scan code 1 with 0x36 in the high byte, Shift with Esc, gives up the capture in both its
    // press and release forms. Esc alone can therefore be bound.
    bool take = !closed && LastKeyCode != 0x3601 && LastKeyCode != 0x3681 && code != 0x3601 && code != 0x3681;
    const int32_t own = p.parameter[i];
    // Clashes are looked for twice: first among this page's values, which may not be in the key
    // table yet, then in the table for the commands the page does not show. The command remembered
    // here is not asked about again.
    int32_t reported = -1;
    for (int32_t j = 0; take && j < p.itemCount; ++j) {
        if (j == i || p.kind[j] != kItemKey || p.value[j] != code) continue;
        reported = p.parameter[j];
        take = Box(6, FormatText(106, CommandName(p.parameter[j])).c_str(), 5) == 0;
    }
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    for (int32_t c = 0; take && keys && c < kKeyCommandCount; ++c) {
        if (c == own || c == reported || keys[c].code != code) continue;
        bool onPage = false;
        for (int32_t j = 0; j < p.itemCount; ++j)
            if (p.kind[j] == kItemKey && p.parameter[j] == c) onPage = true;
        // For a command on this page the page's value counts, not the table's, and the loop above
        // has already compared it.
        if (onPage) continue;
        take = Box(6, FormatText(106, CommandName(c)).c_str(), 5) == 0;
    }
    if (take && JoyConfig.kind >= 5) take = Box(6, PopupMessageText(150), 2) == 0;
    if (take) p.value[i] = code;
    ClearKeyBuffer();
    MouseState.buttons = 0;
}

// Binds the first command the input system reports to this button. Until then the old value
// stands, and it is kept if the capture is given up.
void JoystickCapture(int32_t pi, int32_t i) {
    OptionsPage& p = OptionsPages[pi];
    const char* name = p.parameter[i] >= 0 && p.parameter[i] < 14 ? JoyConfig.buttonNames[p.parameter[i]] : "";
    CapturePopup(107, name);
    MouseState.buttons = 0;
    for (;;) {
        // The release of Shift with Esc, or a closed window, ends the wait without a change.
        if (LastKeyCode == 0x3681 || !WaitStep()) break;
        const InputRecord r = GetInputCommands();
        if (r.count > 0) {
            p.value[i] = r.command[0];
            break;
        }
    }
    ClearKeyBuffer();
    MouseState.buttons = 0;
}

void VersionBox() {
    const std::string text = FormatText(3, "1.07F", "Apr 20 1996", MissionFileBase);
    Box(3, text.c_str(), 2);
}

// Acts by kind and, for actions and links, by fixed page and item numbers. These must match the
// order in menu.iff: moving an item there gives it another item's action.
void ItemAction(int32_t pi, int32_t i) {
    OptionsPage& p = OptionsPages[pi];
    switch (p.kind[i]) {
        case kItemAction:
            if (pi == 1 && (i == 0 || i == 1)) {
                const int32_t answer = i == 0 ? Dialog_ConfirmEndMission(-1) : Dialog_ConfirmQuit(-1);
                AfterBox();
                if (answer == 0) {
                    SFXOn = SpeechOn = 0;
                    if (i == 0) MissionEndFlag = 1;
                    else QuitFlag = 1;
                    // Ending the mission gives 2 and quitting gives 1; a showing left in any other
                    // way keeps the 0 set at the start.
                    OptionsResult = i == 0 ? 2 : 1;
                    g.exitFlag = 1;
                }
            } else if (pi == 1 && i == 2) {
                VersionBox();
            } else if (pi == 2 && i == 9) {
                RestoreGraphicsDefaults();
            } else if (pi == 4 && i == 9) {
                Calibrate();
            } else if (pi == 15) {
                MapFileAction(i);
            }
            ClearKeyBuffer();
            break;
        case kItemLink:
            // Makes the stick settings chosen so far current before the linked page opens.
            if (pi == 4 && i == 10) ApplyOptionsPage(4);
            if (pi == 7 && (i == 4 || i == 5 || i == 7 || i == 8)) {
                static const char* const kTitles[4] = {
                    "LOAD KEYBOARD MAPPING~CHARGER MAPPAGE CLAVIER~TASTATURBELEGUNG LADEN",
                    "SAVE KEYBOARD MAPPING~SAUV. MAPPAGE CLAVIER~TASTATURBELEGUNG SPEICHERN",
                    "LOAD JOYSTICK MAPPING~CHARGER MAPPAGE JOYSTICK~JOYSTICKBELEGUNG LADEN",
                    "SAVE JOYSTICK MAPPING~SAUV. MAPPAGE JOYSTICK~JOYSTICKBELEGUNG SPEICHERN"};
                const int32_t fileMode = i == 4 ? 0 : i == 5 ? 1 : i == 7 ? 2 : 3;
                if (OptionsPageCount > 15) {
                    LocalCopy(OptionsPages[15].title, kTitles[fileMode]);
                    // Page 15 serves four links, so the one used leaves its title and its mode
                    // there. Every item gets the mode because MapFileAction reads it from the item
                    // clicked.
                    for (int32_t j = 0; j < kOptionsItems; ++j) OptionsPages[15].value[j] = fileMode;
                }
            }
            // Only the number changes here. Pass notices the difference when the action is over
            // and calls ChangePage.
            if (p.parameter[i] >= 0 && p.parameter[i] < OptionsPageCount) g.page = p.parameter[i];
            break;
        case kItemChoice:
            ChoiceAction(pi, i);
            break;
        case kItemChoiceLink:
            ChooseInColumn(p, i, true);
            if (p.parameter[i] >= 0 && p.parameter[i] < OptionsPageCount) g.page = p.parameter[i];
            break;
        case kItemSlider: {
            const int32_t marksWidth = Font_TextWidth(g.small, "__________");
            // Finds the left end of the marks as DrawItem lays them out: the 180 offset, the left
            // text, then one space.
            const int32_t xs = p.x[i] + 180 + Font_TextWidth(g.small, p.leftText[i]) + Font_TextWidth(g.small, " ");
            const int32_t w = marksWidth / 10;
            if (w > 0 && MouseState.x > xs && MouseState.x < xs + marksWidth) {
                // With marks 105 pixels wide a mark counts as 10, so an offset of 37 gives 3. The
                // last few pixels would give 10, which is why the result is held to 9.
                int32_t v = (MouseState.x - xs) / w;
                p.value[i] = v < 0 ? 0 : v > 9 ? 9 : v;
                if (pi == 2 && i == 0) {
                    // The gamma slider shows its effect while it is being dragged.
                    Graphics.gamma = static_cast<int16_t>(p.value[i]);
                    SetMenuPalette();
                }
            }
            MouseState.buttons = 1;   // follow the pointer while the button is held
            return;
        }
        case kItemCheck:
            p.value[i] = 1 - p.value[i];
            break;
        case kItemKey:
            KeyCapture(pi, i);
            break;
        case kItemJoystick:
            JoystickCapture(pi, i);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- page change
void ScrollFor(int32_t page) {
    // Seventeen items or more start scrolled to the top; a shorter page has scrolling turned off.
    g.scroll = (page >= 0 && OptionsPages[page].itemCount > kVisibleItems) ? 0 : -1;
}

// The page's settings backed up for CANCEL; a backup (or the key map's) that
// cannot be made is told before the player changes anything it would undo.
void BackUpPage(int32_t page) {
    const bool made = BackupSettings(page) != 0;
    if ((made && g.origMade) || g.backupLossTold) return;
    g.backupLossTold = true;
    Box(8, PopupMessageText(kBackupLostText), 2);
}

// Page numbers tell the direction, because the loader accepts only parents numbered lower than
// their children. A move to a higher number backs up the page being entered. Leaving with ACCEPT
// commits the old page; moving to a lower number without it restores the settings and reads them
// back into the page.
void ChangePage(int32_t from, int32_t to) {
    if (to >= 0) ScrollFor(to);
    if (to > from) BackUpPage(to);
    if (g.applyFlag) {
        AcceptOptionsPage(from);
        // Shown when MeshDetail is 5 or less and Perspective is off: 15 - 5 is 10, just enough.
        if (from == 6 && 15 - Settings.MeshDetail >= 10 && Settings.Perspective == 0)
            Box(6, PopupMessageText(151), 2);
    } else if (to < from) {
        RestoreSettings(from);
        ReadOptionsPage(from);
        FillOptionsPage(from);
        if (to == -1)
            for (int32_t n = 0; n < OptionsPageCount; ++n) {
                ReadOptionsPage(n);
                FillOptionsPage(n);
            }
        // Without a backup from this showing the key map stays as it is, since a file of that name
        // could hold a different one.
        if ((to == -1 || from == 4 || from == 7) && g.origMade) LoadKeyTableFile("orig.kmp");
    }
    if (!g.exitFlag && to >= 0) {
        FillOptionsPage(to);
        if (to > from && to == 5) {
            // The presets on page 5 write to pages 8 and 9 and then apply both, even if the player
            // has not opened them. They must hold the current settings first. Page 6 is filled for
            // page 2 for the same reason.
            FillOptionsPage(8);
            FillOptionsPage(9);
        }
        if (to > from && to == 2) FillOptionsPage(6);
    }
    SetMenuPalette();
}

// ---------------------------------------------------------------- the loop
int32_t FindHoveredItem(int32_t pi) {
    // The pointer's x is checked only against the edges of the list; the height decides the item.
    // Rows share their border pixel, which goes to the earlier one. A disabled item ends the
    // search with nothing found.
    const OptionsPage& p = OptionsPages[pi];
    const int32_t px = MouseState.x, py = MouseState.y;
    if (px < 130 || px > 520 || py < 85 || py > 385) return kNone;
    const int32_t d = pi == 0 ? 3 : 0;
    for (int32_t i = 0; i < p.itemCount; ++i) {
        if (!Visible(i)) continue;
        const int32_t y = ItemY(p, i);
        if (y <= py + d && py + d <= y + g.itemLine) return p.kind[i] != kItemDisabled ? i : kNone;
    }
    return kNone;
}

// One turn of the loop: draw, find the target, act on a click, change page, present. A click on an
// item or on MORE counts only if the same target was hovered in the pass before, while ACCEPT and
// CANCEL act at once.
void Pass(int32_t* previousHover) {
    const int32_t p = g.page;
    const OptionsPage& page = OptionsPages[p];
    if (g.background) ShapeDraw(Graphics.pane, g.background, 0, 0, 0);
    else PaneWipe(Graphics.pane, PaletteNearest(0));
    // A title 260 pixels wide or more falls back to the medium font.
    void* titleFont = Font_TextWidth(g.large, page.title) >= 260 ? g.medium : g.large;
    Text(320 - Font_TextWidth(titleFont, page.title) / 2, 60 - FontHeight(titleFont) / 2, titleFont, page.title, false);

    int32_t hover = kNone;
    const int32_t mx = MouseState.x, my = MouseState.y;
    if (kAcceptBox.Holds(mx, my)) hover = kAccept;
    if (kCancelBox.Holds(mx, my)) hover = kCancel;
    if (g.scroll != -1) {
        const int32_t h = FontHeight(g.small), w = Font_TextWidth(g.small, g.more);
        if (mx >= 310 && mx <= 310 + w && my >= 85 && my <= 85 + h) hover = kMoreUp;
        if (mx >= 310 && mx <= 310 + w && my >= 368 && my <= 368 + h) hover = kMoreDown;
    }
    // A click over before this pass looked (a tap, or a click during a slow
    // pass) is a click.
    if (MouseTakePresses() & 1) MouseState.buttons = 1;
    // Enter (28) and Esc (1) stand in for a click on ACCEPT and CANCEL and override the pointer.
    // The buffer is cleared so that one press does not act again in the next pass.
    if (LastKeyPressed(28)) {
        hover = kAccept;
        MouseState.buttons = 1;
        ClearKeyBuffer();
    } else if (LastKeyPressed(1)) {
        hover = kCancel;
        MouseState.buttons = 1;
        ClearKeyBuffer();
    }
    // Items come last, so a button or MORE under the pointer wins over them.
    if (hover == kNone) hover = FindHoveredItem(p);

    if (page.itemCount > kVisibleItems && g.scroll >= 0) {
        if (g.scroll >= 1) Text(310, 85, g.small, g.more, hover == kMoreUp);
        if (g.scroll + kVisibleItems < page.itemCount) Text(310, 368, g.small, g.more, hover == kMoreDown);
    }
    for (int32_t i = 0; i < page.itemCount; ++i)
        if (Visible(i)) DrawItem(p, i, hover == i);
    DrawBoxLabel(kAcceptBox, g.accept, hover == kAccept);
    DrawBoxLabel(kCancelBox, g.cancel, hover == kCancel);

    if (MouseState.buttons != 1) {
        SetMouseCursor(hover != kNone ? kHoverCursor : 0);
    } else {
        // The click is used up here. A slider or MORE sets it to 1 again to keep going in the next
        // pass.
        MouseState.buttons = 0;
        SetMouseCursor(kHoverCursor);
        const OptionsPage& cur = OptionsPages[p];
        if (hover == kAccept) {
            g.applyFlag = 1;
            // Leaving this way keeps g.page unchanged, so ChangePage is not called. In mode 1
            // OptionsScreen applies the page itself after the loop.
            if (g.mode == 1 && p == 4) g.exitFlag = 1;
            else if (cur.parent == -1) g.exitFlag = 1;
            else g.page = cur.parent;
            hover = kNone;
        } else if (hover == kCancel) {
            // In mode 1 the joystick page cannot be cancelled. Elsewhere CANCEL on the top page
            // sets g.page to -1, which makes ChangePage below undo everything.
            if (!(g.mode == 1 && p == 4)) {
                g.applyFlag = 0;
                g.page = cur.parent;
                if (cur.parent == -1) g.exitFlag = 1;
            }
            hover = kNone;
        } else if ((hover == kMoreUp || hover == kMoreDown) && hover == *previousHover) {
            if (hover == kMoreUp && g.scroll >= 1) --g.scroll;
            if (hover == kMoreDown && g.scroll + kVisibleItems < cur.itemCount) ++g.scroll;
            MouseState.buttons = 1;
        } else if (hover >= 0 && hover < kOptionsItems && hover == *previousHover) {
            ItemAction(p, hover);
            // Forgetting the target means the item must be hovered for a further pass before it
            // can be clicked again. A slider keeps it so that dragging is not broken.
            if (cur.kind[hover] != kItemSlider) {
                hover = kNone;
                ClearKeyBuffer();
            }
        }
    }
    *previousHover = hover;

    if (g.page != p) ChangePage(p, g.page);
    Present();
    if (g.paletteRefresh) {
        SetMenuPalette();
        g.paletteRefresh = 0;
    }
}

void SaveOrig() {
    // Both files start with the same map. MapFileAction rewrites temp.kmp when it loads another,
    // while orig.kmp keeps the one the screen opened with.
    SaveKeyTableFile("temp.kmp");
    g.origMade = SaveKeyTableFile("orig.kmp") != 0;
    if (g.origMade) return;
    // One left by an earlier showing would give CANCEL another map.
    if (host::FileExists("orig.kmp")) host::RemoveFile("orig.kmp");
    ErrorLogNote("The options screen could not back up the key map to orig.kmp: CANCEL cannot undo key changes");
}

void DeleteScratch() {
    for (const char* f : {"temp.kmp", "orig.kmp"})
        if (host::FileExists(f)) host::RemoveFile(f);
}

}  // namespace

void OptionsRemoveScratchFiles() {
    DeleteScratch();
    DeleteSettingsBackups();
}

// ---------------------------------------------------------------- data files
void OptionsKeyText(uint16_t code, char* out, int32_t size) {
    if (size <= 0) return;
    out[0] = '\0';
    if (code == 0xFFFF) return;
    if (code < 128) {
        std::snprintf(out, static_cast<size_t>(size), "%s", KeyNames[code]);
        return;
    }
    const int32_t lang = GetLanguage();
    const char* prefix = "";
    switch (code >> 8) {
        case 0x38: case 0xF8: prefix = "ALT-"; break;
        case 0x36: case 0xF6: prefix = lang == 1 ? "MAJ-" : lang == 2 ? "UMSCH.-" : "SHIFT-"; break;
        case 0x1D: case 0xFD: prefix = lang == 2 ? "STRG-" : "CTRL-"; break;
        default: break;
    }
    // The name table has 128 entries: a release code has no name of its own.
    const char* name = KeyNames[code & 0x7F];
    if ((code & 0xFF) >= 128) name = "NONE";
    // Here the name loses its first word: one stored as "NUM HOME" would show as "HOME".
    if ((code & 0xFF00) >= 0xE000) {
        const char* blank = std::strchr(name, ' ');
        if (blank) name = blank + 1;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s%s", prefix, name);
}

void OptionsLoadKeyNames(const char* path) {
    // Keys the file does not mention keep this name.
    for (auto& n : KeyNames) std::snprintf(n, sizeof n, "NONE");
    IffForm form = iffLoadForm(path);
    IffChunk chunk = iffOpenForm(form);
    ChunkReader r{chunk.data, chunk.end, path};
    if (!r.p) r.Bad();
    const int32_t count = r.Long();
    for (int32_t e = 0; e < count && e < 128; ++e) {
        const int32_t index = r.Long();
        if (index < 0) r.Bad();
        if (index < 128) {
            char local[256];
            LangTextCopy(local, r.String());
            // At most 24 characters, which with the closing zero fill the 25 bytes of an entry.
            std::snprintf(KeyNames[index], sizeof KeyNames[index], "%.24s", local);
        }
    }
    iffCloseForm(&form);
}

void OptionsLoadPages(const char* path) {
    // Reads every page in one run: parent, title and item count, then for each item a label,
    // column, row, kind and whatever extra fields the kind calls for. The file has no field
    // lengths, so a change in what a kind reads shifts everything after it. A number out of range
    // stops the program through Bad.
    std::memset(OptionsPages, 0, sizeof OptionsPages);
    IffForm form = iffLoadForm(path);
    IffChunk chunk = iffOpenForm(form);
    ChunkReader r{chunk.data, chunk.end, path};
    if (!r.p) r.Bad();
    const int32_t pages = r.Long();
    if (pages < 1 || pages > kOptionsPages) r.Bad();
    // Needs the medium font loaded already; 10 is used without it.
    const int32_t lineHeight = g.medium ? FontHeight(g.medium) - 6 : 10;
    for (int32_t n = 0; n < pages; ++n) {
        OptionsPage& p = OptionsPages[n];
        p.parent = r.Long();
        // A parent must come earlier in the file, so following parents always ends at -1. Page 0
        // can have no other parent.
        if (p.parent < -1 || p.parent >= n) r.Bad();
        LocalCopy(p.title, r.String());
        p.itemCount = r.Long();
        if (p.itemCount < 0 || p.itemCount > kOptionsItems) r.Bad();
        for (int32_t i = 0; i < p.itemCount; ++i) {
            LocalCopy(p.label[i], r.String());
            const int32_t column = r.Long(), row = r.Long(), kind = r.Long();
            if (kind < 0 || kind > 8 || column < 0 || column > 30 || row < 0 || row > 60) r.Bad();
            // Column 1 lands at x 160. With a line of 10 pixels row 3 lands at y 130, or at 139 on
            // the top page with its wider spacing.
            p.x[i] = column * 20 + 140;
            p.y[i] = n == 0 ? row * (lineHeight + 3) + 100 : row * lineHeight + 100;
            p.kind[i] = static_cast<uint8_t>(kind);
            p.value[i] = 0;
            p.parameter[i] = -1;
            if (kind == kItemLink || kind == kItemChoiceLink) {
                p.parameter[i] = r.Long();
                if (p.parameter[i] < 0 || p.parameter[i] >= pages) r.Bad();
            } else if (kind == kItemKey) {
                p.parameter[i] = r.Long();
                if (p.parameter[i] < 0 || p.parameter[i] >= kKeyCommandCount) r.Bad();
                KeyTableEntry* keys = nullptr;
                GetKeyTables(&keys, nullptr, nullptr);
                p.value[i] = keys ? keys[p.parameter[i]].code : kNoKey;
            } else if (kind == kItemJoystick) {
                p.parameter[i] = r.Long();
                if (p.parameter[i] < 0 || p.parameter[i] > 13) r.Bad();
                p.value[i] = CommandOfButton(p.parameter[i]);
            } else if (kind == kItemSlider) {
                LocalCopy(p.leftText[i], r.String());
                LocalCopy(p.rightText[i], r.String());
            }
        }
    }
    // Set before the Disable calls, which ignore any page at or above this count.
    OptionsPageCount = pages;
    iffCloseForm(&form);
    if (NumberChannels == -1) Disable(0, 2);
    if (SmallMachine || MemoryAvailable() < 2000000) Disable(6, 7);
    if (SmallMachine) Disable(6, 4);
    Disable(3, 7);
    if (kTutorBuild && (gControlBlock.missionId & 0xFF) == 1) Disable(4, 9);
}

// Mode 0 opens the top page; mode 1 opens the joystick page and always goes on to calibrate a
// chosen stick unless that was already done here. Returns 0 only when the 640 mode cannot be set;
// missing fonts still give 1, though no page was shown.
int32_t OptionsScreen(int32_t mode) {
    // A stick moved on this screen (a capture, a calibration left with
    // CANCEL) moves nothing in the flight.
    const JoystickAwayFromFlight away;
    // 1.
    OptionsResult = 0;
    // Put back at the end, so the time spent here does not pass in the flight.
    const Fixed savedGame = GameTime, savedPrevious = PreviousGameTime, savedFrame = FrameTime;
    g = Screen{};
    g.mode = mode;
    // 2.
    SaveOrig();
    // 3.
    LocalCopy(g.accept, "ACCEPT~ACCEPTER~OK");
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the \x escape.
    LocalCopy(g.cancel, "CANCEL~ANNULER~ZUR\x9A" "CK");
    LocalCopy(g.more, "MORE~SUITE~MEHR");
    char path[128];
    std::snprintf(path, sizeof path, "%skeytrans.iff", MissionDirs.campaign);
    OptionsLoadKeyNames(path);
    // 4. The settings file keeps its attributes: a read-only file stays so.
    // 5, 6.
    WantLowRes = Graphics.mode.width != 640 ? 1 : 0;
    // The flight's width had to be read before this switch, which replaces it.
    if (!SwitchToBanked640()) {
        DeleteScratch();
        return 0;
    }
    // 7.
    MouseCopyFn savedToScreen = nullptr, savedToWindow = nullptr;
    MOUSE_get_copy_functions(&savedToScreen, &savedToWindow);
    MOUSE_set_copy_functions(DriverWindowToScreen, DriverScreenToWindow);
    PaneWipe(Graphics.pane, PaletteNearest(0));
    MOUSE_update_pane(Graphics.pane, 0, 0, 639, 479);
    UntranslateMouse();
    SetMouseArea(0, 0, 639, 479, 0, 0);
    MouseTakePresses();   // the flight's clicks stay with it
    // 8.
    const JoystickConfig savedJoystick = JoyConfig;
    // 9.
    FreeRenderMemory(-1);
    uint8_t savedWork[768];
    // The menu borrows WorkPalette, so the flight's colours are kept here until the exit.
    std::memcpy(savedWork, WorkPalette, sizeof savedWork);
    bool shown = false;
    // If the fonts are missing the whole loop is skipped, but the exit steps below still run and
    // give the flight its display back.
    if (LoadArtAndFonts()) {
        // 10.
        BuildMenuPalette();
        PaletteSet(0, 256, g.menuPalette);
        WipeBlack();
        std::memcpy(WorkPalette, g.menuPalette, sizeof WorkPalette);
        SetMenuPalette();
        WipeBlack();
        // 11.
        BuildRemaps();
        // 12.
        std::snprintf(path, sizeof path, "%smenu.iff", MissionDirs.campaign);
        OptionsLoadPages(path);
        OptionsSetMessageHook(PageMessage);
        // 13.
        RefreshPaletteMappings();
        SetMouseCursor(0);
        MOUSE_show();
        shown = true;
        LastKeyCode = 0;
        // 14.
        g.page = mode == 1 ? 4 : 0;
        ScrollFor(g.page);
        FillOptionsPage(g.page);
        // ChangePage backs up only the pages entered later, so the first page is done here.
        BackUpPage(g.page);
        if (g.page == 4) FillOptionsPage(14);
        int32_t previousHover = kNone;
        while (!g.exitFlag) {
            Pass(&previousHover);
            // A closed window leaves the screen as CANCEL on the top page would.
            if (host::QuitRequested() && !g.exitFlag) {
                g.applyFlag = 0;
                const int32_t from = g.page;
                g.page = -1;
                g.exitFlag = 1;
                ChangePage(from, -1);
            }
        }
    }
    // The hook is in place only while the screen can show a box.
    OptionsSetMessageHook(nullptr);
    // Exit 1, 2.
    DeleteSettingsBackups();
    if (shown) MOUSE_hide();
    // 3.
    DeleteScratch();
    ClearKeyBuffer();
    FreeArtAndFonts();
    // 4.
    PurgeTerrainCaches();
    RestoreRenderMemory();
    // 5.
    if (mode == 0 && Settings.InfiniteAmmo) ReloadPlayerWeapons();
    // 6.
    if (JoyConfig.kind != 0 && !g.calibrated) {
        // ACCEPT in mode 1 left the loop without ChangePage, so the page is applied here. After a
        // closed window g.page is -1 and nothing is applied.
        if (mode == 1) {
            if (g.page >= 0) ApplyOptionsPage(g.page);
            JoystickCalibrate();
        } else {
            uint8_t a[kJoystickConfigFileSize], b[kJoystickConfigFileSize];
            // The two set-ups are compared in the form the file stores, so only a difference that
            // would be saved asks for a new calibration.
            JoystickConfigToBytes(JoyConfig, a);
            JoystickConfigToBytes(savedJoystick, b);
            if (std::memcmp(a, b, sizeof a) != 0) JoystickCalibrate();
        }
    }
    // 7.
    if (mode == 1) SaveWholeFile("onetime.dat", "", 0);
    // 8.
    UntranslateMouse();
    PaneWipe(Graphics.pane, PaletteNearest(0));
    MOUSE_update_pane(Graphics.pane, 0, 0, 639, 479);
    // 9.
    std::memcpy(WorkPalette, savedWork, sizeof WorkPalette);
    {
        uint8_t shownPalette[768];
        // As in SetMenuPalette, gamma goes on a copy and WorkPalette keeps the plain colours.
        std::memcpy(shownPalette, WorkPalette, sizeof shownPalette);
        PaletteGamma(shownPalette, Graphics.gamma);
        PaletteSet(0, 256, shownPalette);
    }
    WipeBlack();
    // 10.
    if (Settings.Invulnerability || Settings.InfiniteAmmo) gControlBlock.cheatsUsed = 1;
    // 11.
    RefreshPaletteMappings();
    MOUSE_set_copy_functions(savedToScreen, savedToWindow);
    RestoreResolution();
    // Switches only when the width disagrees with the player's wish. A flight at 640 leaves
    // WantLowRes at 0, so nothing happens unless low resolution was chosen.
    if ((Graphics.mode.width == 640 && WantLowRes == 1) || (Graphics.mode.width != 640 && WantLowRes == 0))
        SwitchResolution();
    SetMouseArea(0, 0, Graphics.mode.width - 1, Graphics.mode.height - 1, 0, 0);
    MouseTakePresses();   // the screen's clicks stay with it
    // Unlike g this object lasts between showings, so what it remembers must be dropped now that
    // the display has changed.
    g_shown.Forget();
    // 12.
    GameTime = savedGame;
    PreviousGameTime = savedPrevious;
    FrameTime = savedFrame;
    // Starts frame timing afresh, so that the next frame does not measure the whole stay on this
    // screen.
    ResetFrameTicks();
    return 1;
}

void OptionsCommand() {
    SoundPauseAll();
    OptionsScreen(0);
    // When the mission or the program is to end, no frame is drawn and this function does not
    // resume the sound.
    if (MissionEndFlag || QuitFlag) return;
    RenderFrame();
    SoundResumeAll();
    RestorePalette();
}
