// The joystick calibration screen: the player centres the devices, moves
// them to their extremes while live markers show the values, and a good
// calibration is written to joycal.dat.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "god/mission.h"
#include "graphics/driver.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/planar.h"
#include "graphics/screenshow.h"
#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/quit.h"
#include "input/joystick.h"
#include "input/kbdlib.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "navmap/popup.h"
#include "navmap/text.h"
#include "options/optpages.h"
#include "platform/langtext.h"
#include "platform/utils.h"
#include "render/frame.h"

namespace {

constexpr uint32_t kCalibrationReads = 4095;
constexpr int32_t kUnset = 4095;
constexpr int32_t kMaxDeadZone = kJoystickMaxDeadZone;
constexpr int kKeyEsc = 1, kKeyMinus = 12, kKeyEquals = 13, kKeySpace = 57;

// ---------------------------------------------------------------- texts
struct Row {
    int32_t k;   // rows from the row point, in small-font lines
    const char* text;
};
constexpr const char* kDeadZoneRow = "(%d)";

struct Texts {
    const char* title;
    Row centre[8], extremes[12], error[12];
    const char *collective, *rudder, *inactive;
};

// English, French, German (code page 437: 0x8E A-umlaut, 0x9A U-umlaut,
// 0x81 u-umlaut, 0xE1 sharp s); each list ends with a null text.
const Texts kTexts[3] = {
    {"INPUT DEVICE CALIBRATION",
     {{-3, "CENTER ALL"}, {-2, "INPUT"}, {-1, "DEVICES"}, {0, "AND PRESS"}, {1, "SPACE"}, {3, "(ESC TO"}, {4, "ABORT)"}},
     {{-6, "MOVE ALL"}, {-5, "INPUT"}, {-4, "DEVICES TO"}, {-3, "EXTREMES"}, {-1, "USE - AND ="}, {0, "TO ADJUST"},
      {1, "DEAD ZONE"}, {2, kDeadZoneRow}, {4, "PRESS SPACE"}, {5, "TO ACCEPT"}, {6, "(ESC TO ABORT)"}},
     {{-5, "ERROR IN"}, {-4, "CALIBRATION"}, {-2, "PLEASE"}, {-1, "CHECK YOUR"}, {0, "INPUT"}, {1, "DEVICES AND"},
      {2, "PRESS"}, {3, "SPACE TO"}, {4, "RECALIBRATE"}, {5, "(ESC TO"}, {6, "ABORT)"}},
     "COLLECTIVE", "RUDDER", "INACTIVE"},
    {"DISPOSITIFS : CALIBRATION",
     {{-3, "CENTREZ"}, {-2, "DISPOSITIFS"}, {-1, "ET APPUYEZ"}, {0, "SUR"}, {1, "ESPACE"}, {3, "(ECHAP POUR"},
      {4, "ANNUL.)"}},
     {{-6, "DEPLACEZ"}, {-5, "DISPOSITIFS"}, {-4, "AUX EXTREMES"}, {-2, "TOUCHES ) ET ="}, {-1, "POUR AJUSTER"},
      {0, "ZONE NEUTRE"}, {1, kDeadZoneRow}, {3, "ESPACE POUR"}, {4, "ACCEPTER"}, {5, "(ECHAP POUR"}, {6, "ANNUL.)"}},
     {{-5, "ERREUR DE"}, {-4, "CALIBRATION"}, {-2, "VERIFIEZ VOS"}, {-1, "DISPOSITIFS"}, {0, "D'ENTREE -"},
      {1, "ESPACE POUR"}, {2, "RECALIBRER"}, {3, "(ECHAP POUR"}, {4, "ANNUL.)"}},
     "PAS COLLECTIF", "PALONNIER", "INACTIF"},
    {"STEUERGER\x8E" "T KALIBRIEREN",
     {{-3, "STEUERGER\x8E" "T"}, {-2, "ZENTRIEREN"}, {-1, "UND"}, {0, "LEERTASTE"}, {1, "DR\x9A" "CKEN"}, {3, "(ESC"},
      {4, "BRICHT AB)"}},
     {{-6, "ALLE"}, {-5, "STEUERGER\x8E" "TE"}, {-4, "ZU"}, {-3, "MAX. POSITIONEN"}, {-1, "MIT \xE1 UND '"},
      {0, "SPIEL DES"}, {1, "GER\x8E" "TS REGELN"}, {2, kDeadZoneRow}, {4, "ANNEHMEN MIT"}, {5, "LEERTASTE"},
      {6, "(ESC BRICHT AB)"}},
     {{-5, "KALIBRIERUNGS-"}, {-4, "FEHLER"}, {-2, "STEUERGER\x8E" "TE"}, {-1, "PR\x9A" "FEN UND"}, {0, "LEERTASTE"},
      {1, "ZUR"}, {2, "REKALIBRIERUNG"}, {3, "DR\x9A" "CKEN"}, {4, "(ESC"}, {5, "BRICHT AB)"}},
     "KOLLEKTIV", "RUDER", "INAKTIV"},
};

// ---------------------------------------------------------------- the screen
struct Screen {
    ShapeTable* art = nullptr;
    void* small = nullptr;
    void* large = nullptr;
    uint8_t table[256]{};
    int32_t rowStep = 0;
    const Texts* texts = nullptr;   // null: a language without texts
    ChangedScreen shown;
};

// How a step ended.
enum class Outcome { Next, Abort };

void Read(uint8_t* buttons, int32_t counts[4], int32_t disableInterrupts) {
    uint32_t raw[4] = {};
    GamePortRead(buttons, raw, kCalibrationReads, disableInterrupts);
    for (int i = 0; i < 4; ++i) counts[i] = static_cast<int32_t>(raw[i]);
}

// One idle step of a wait; false when the window was closed, which ends the
// screen as Esc does.
bool WaitStep() {
    host::clock::Idle();
    return !host::QuitRequested();
}

// Held now, or pressed since the step cleared the key buffer: a tap quicker
// than one look still counts.
bool KeyPressed(int key) { return KeyDownTable[key] != 0 || (LastKeyCode & 0x7F) == key; }

bool EscHeld() { return KeyPressed(kKeyEsc) || host::QuitRequested(); }

void Present(Screen& s) {
    DriverWindowToScreen(Graphics.window, 0, 0, Graphics.window->maxX, Graphics.window->maxY);
    s.shown.Show();
}

void Wipe(Screen& s) {
    PaneWipe(Graphics.pane, PaletteNearest(0));
    Present(s);
}

void Centred(const Screen& s, int32_t x, int32_t y, void* font, const char* text) {
    FontDrawString(Graphics.pane, x - Font_TextWidth(font, text) / 2, y - FontHeight(font) / 2, font, text, s.table);
}

void Background(const Screen& s) {
    if (s.art) ShapeDraw(Graphics.pane, s.art, 0, 0, 0);
    else PaneWipe(Graphics.pane, PaletteNearest(0));
}

void DrawRows(const Screen& s, const Row* rows, int32_t count, int32_t deadZone) {
    if (!s.texts) return;
    Centred(s, 320, 65, s.large, s.texts->title);
    for (int32_t i = 0; i < count && rows[i].text; ++i) {
        char line[32];
        if (rows[i].text == kDeadZoneRow) std::snprintf(line, sizeof line, "(%d)", deadZone);
        else std::snprintf(line, sizeof line, "%s", rows[i].text);
        Centred(s, 407, 202 + rows[i].k * s.rowStep, s.small, line);
    }
}

void DrawScreen(Screen& s, const Row* rows, int32_t count, int32_t deadZone) {
    Background(s);
    DrawRows(s, rows, count, deadZone);
    Present(s);
}

// Waits until no button is held; false on Esc.
bool WaitButtonsReleased(int32_t counts[4]) {
    for (;;) {
        uint8_t buttons = 0;
        Read(&buttons, counts, 0);
        if (!buttons) return true;
        if (EscHeld() || !WaitStep()) return false;
    }
}

// The end of a step: the buttons, then the keys let go.
void WaitAllReleased() {
    for (;;) {
        uint8_t buttons = 0;
        int32_t counts[4];
        Read(&buttons, counts, 0);
        if (!buttons || !WaitStep()) break;
    }
    while ((KeyDownTable[kKeyEsc] || KeyDownTable[kKeySpace] || KeyDownTable[kKeyMinus] || KeyDownTable[kKeyEquals]) &&
           WaitStep()) {
    }
    ClearKeyBuffer();
}

Outcome CentreStep(Screen& s, JoystickConfig& c) {
    ClearKeyBuffer();
    c.axis[0][2] = c.axis[1][2] = c.axis[2][2] = kUnset;
    DrawScreen(s, s.texts ? s.texts->centre : nullptr, 8, c.deadZone);
    int32_t counts[4];
    if (!WaitButtonsReleased(counts)) return Outcome::Abort;
    for (;;) {
        uint8_t buttons = 0;
        Read(&buttons, counts, 0);
        // A count of the whole read is no stick (unplugged for a moment):
        // the centre stays the last one read.
        if (counts[0] < kUnset) c.axis[0][2] = counts[0];
        if (counts[1] < kUnset) c.axis[1][2] = counts[1];
        if (c.rudderAxis == 1 && counts[2] < kUnset) c.axis[2][2] = counts[2];
        if (buttons || KeyPressed(kKeySpace)) break;
        if (EscHeld() || !WaitStep()) return Outcome::Abort;
    }
    WaitAllReleased();
    return host::QuitRequested() ? Outcome::Abort : Outcome::Next;
}

// The lever's range as far as it is known: the ends seen so far once the
// lever has moved beyond the dead zone, before that the last calibration's
// if it is one the flight can fly by; false when neither is (the lever has
// not moved since this calibration began and there was none before), and
// nothing tells where in its travel the lever stands.
bool LeverRangeKnown(const JoystickConfig& c, const JoystickConfig& before, JoystickConfig* shown) {
    *shown = c;
    if (int64_t{c.axis[3][0]} - c.axis[3][1] > c.deadZone) return true;
    if (before.throttleAxis != 1 || !JoystickCalibrationUsable(before) ||
        int64_t{before.axis[3][0]} - before.axis[3][1] <= c.deadZone)
        return false;
    shown->axis[3][0] = before.axis[3][0];
    shown->axis[3][1] = before.axis[3][1];
    return true;
}

void DrawExtremes(Screen& s, const JoystickConfig& c, const JoystickConfig& before, const int32_t counts[4]) {
    JoystickConfig shown;
    const bool lever = LeverRangeKnown(c, before, &shown);
    const JoystickState v = JoystickValues(counts, shown, false);
    Background(s);
    DrawRows(s, s.texts ? s.texts->extremes : nullptr, 12, c.deadZone);
    char text[32];
    Centred(s, 233, 89, s.small, "JOYSTICK");
    Centred(s, static_cast<int32_t>(233 + v.x * 1.5), static_cast<int32_t>(207 + v.y * 1.5), s.small, "{");
    std::snprintf(text, sizeof text, "%d,%d", v.x, v.y);
    Centred(s, 231, 323, s.small, text);
    if (c.throttleAxis == 1) {
        if (s.texts) Centred(s, 497, 89, s.small, s.texts->collective);
        if (lever) {
            Centred(s, 497, static_cast<int32_t>(111 + v.throttle * 1.5), s.small, "{");
            std::snprintf(text, sizeof text, "%d", v.throttle);
            Centred(s, 498, 324, s.small, text);
        }
    } else if (s.texts) {
        Centred(s, 497, 89, s.small, s.texts->inactive);
    }
    if (c.rudderAxis == 1) {
        if (s.texts) Centred(s, 324, 344, s.small, s.texts->rudder);
        Centred(s, static_cast<int32_t>(324 + v.rudder * 2.1), 378, s.small, "{");
        std::snprintf(text, sizeof text, "%d", v.rudder);
        Centred(s, 325, 411, s.small, text);
    } else if (s.texts) {
        Centred(s, 324, 344, s.small, s.texts->inactive);
    }
    Present(s);
}

// A dead-zone key: a press moves the dead zone one step; held, it moves on
// after half a second at a step every twentieth of a second by the clock,
// however fast the screen's loop runs.
class DeadZoneKey {
public:
    explicit DeadZoneKey(int key) : key_(key) {}
    // The steps since the last look.
    int32_t Steps() {
        constexpr uint64_t kDelay = 500000000, kRepeat = 50000000;
        const uint64_t now = host::clock::NowNanos();
        const bool down = KeyDownTable[key_] != 0;
        // A release the last look did not see held: a tap quicker than one
        // look. Taken, so that it counts once.
        const bool released = (LastKeyCode & 0xFF) == (key_ | 0x80);
        if (released) LastKeyCode = 0;
        int32_t steps = 0;
        if (down && !down_) {
            steps = 1;
            next_ = now + kDelay;
        } else if (down) {
            for (; now >= next_ && steps < kMaxDeadZone; next_ += kRepeat) ++steps;
        } else if (released && !down_) {
            steps = 1;
        }
        down_ = down;
        return steps;
    }

private:
    int key_;
    bool down_ = true;   // a key still held from the page before counts from its next press
    uint64_t next_ = UINT64_MAX;
};

Outcome ExtremesStep(Screen& s, JoystickConfig& c, const JoystickConfig& before) {
    DeadZoneKey narrower(kKeyMinus), wider(kKeyEquals);
    for (int a = 0; a < 3; ++a) {
        c.axis[a][1] = c.axis[a][2] - 1;
        c.axis[a][0] = c.axis[a][2] + 1;
    }
    c.axis[3][1] = kUnset;
    c.axis[3][0] = 0;
    for (;;) {
        uint8_t buttons = 0;
        int32_t counts[4];
        Read(&buttons, counts, JoyNoWindows);
        if (EscHeld()) return Outcome::Abort;
        c.deadZone = std::clamp(c.deadZone - narrower.Steps() + wider.Steps(), 0, kMaxDeadZone);
        // A count of the whole read is no stick: it is no extreme, and it
        // shows as the axis at rest.
        for (int a = 0; a < 4; ++a) {
            if (counts[a] >= kUnset) {
                counts[a] = a == 3 ? c.axis[3][1] : c.axis[a][2];
                continue;
            }
            if (counts[a] < c.axis[a][1]) c.axis[a][1] = counts[a];
            if (counts[a] > c.axis[a][0]) c.axis[a][0] = counts[a];
        }
        DrawExtremes(s, c, before, counts);
        if (buttons || KeyPressed(kKeySpace)) break;
    }
    WaitAllReleased();
    Wipe(s);
    return host::QuitRequested() ? Outcome::Abort : Outcome::Next;
}

// The error page; Next to calibrate again.
Outcome ErrorStep(Screen& s, const JoystickConfig& c) {
    DrawScreen(s, s.texts ? s.texts->error : nullptr, 12, c.deadZone);
    int32_t counts[4];
    if (!WaitButtonsReleased(counts)) return Outcome::Abort;
    for (;;) {
        uint8_t buttons = 0;
        Read(&buttons, counts, 0);
        if (buttons == 1 || KeyPressed(kKeySpace)) break;
        if (EscHeld() || !WaitStep()) return Outcome::Abort;
    }
    WaitAllReleased();
    return host::QuitRequested() ? Outcome::Abort : Outcome::Next;
}

bool LoadArt(Screen& s) {
    char path[160];
    std::snprintf(path, sizeof path, "%sjoystick.shp", MissionDirs.flyart);
    s.art = ShapeTableLoad(path);   // the picture is optional
    std::snprintf(path, sizeof path, "%sledfntsm.fnt", MissionDirs.font);
    s.small = FontLoad(path);
    std::snprintf(path, sizeof path, "%sledfntlg.fnt", MissionDirs.font);
    s.large = FontLoad(path);
    if (!s.small || !s.large) return false;
    // A line of the font and a two-pixel gap: a step of the height less six
    // draws the rows of a font whose letters fill their cell over each other.
    s.rowStep = FontHeight(s.small) + 2;
    for (int i = 0; i < 256; ++i) s.table[i] = static_cast<uint8_t>(i);
    const int32_t background = FontBackground(s.large);
    if (background >= 0 && background < 256) s.table[background] = 255;
    const int32_t language = GetLanguage();
    s.texts = language >= 0 && language <= 2 ? &kTexts[language] : nullptr;
    return true;
}

void FreeArt(Screen& s) {
    if (s.art) ShapeTableFree(s.art);
    if (s.small) FontFree(s.small);
    if (s.large) FontFree(s.large);
    s.art = nullptr;
    s.small = s.large = nullptr;
}

void SetScreenPalette(Screen& s) {
    uint8_t palette[768] = {};
    if (s.art) ShapeColoursToPalette(s.art, 0, palette);
    static const uint8_t kLed[4][3] = {{17, 63, 14}, {12, 46, 10}, {7, 26, 5}, {3, 12, 3}};
    std::memcpy(palette + 3, kLed, sizeof kLed);
    PaletteSet(0, 256, palette);
    SetBorderColour(static_cast<uint8_t>(PaletteNearest(0)));
    Wipe(s);
    PaletteGamma(palette, Graphics.gamma);
    PaletteSet(0, 256, palette);
}

}  // namespace

void JoystickCalibrate() {
    // Whatever happens on the screen, the flight takes up its controls
    // only where the player put them.
    const JoystickAwayFromFlight away;
    // With no stick on the port there is nothing to calibrate, and the
    // set-up stays the one chosen for it: a stick plugged in later is used.
    const JoystickConfig chosen = JoyConfig;
    JoystickDetect();
    if (JoyConfig.kind == 0) {
        JoyConfig = chosen;
        return;
    }
    JoyConfig.sensitivityShift = 1;
    // The calibration is worked on in a copy: leaving with Esc keeps the one
    // the flight uses.
    JoystickConfig work = JoyConfig;
    if (work.deadZone < 0) work.deadZone = 0;
    if (work.deadZone > kMaxDeadZone) work.deadZone = kMaxDeadZone;

    uint8_t savedPalette[768] = {};
    PaletteRead(0, 256, savedPalette);
    const bool switched = Graphics.mode.width != 640;
    if (switched && !SwitchToBanked640()) return;
    Screen s;
    Wipe(s);
    PurgeTerrainCaches();

    if (LoadArt(s)) {
        SetScreenPalette(s);
        for (;;) {
            if (CentreStep(s, work) == Outcome::Abort) break;
            if (ExtremesStep(s, work, chosen) == Outcome::Abort) break;
            if (JoystickCalibrationGood(work)) {
                for (int a = 0; a < 3; ++a)
                    for (int k = 0; k < 3; ++k) JoyConfig.axis[a][k] = work.axis[a][k];
                JoyConfig.axis[3][0] = work.axis[3][0];
                JoyConfig.axis[3][1] = work.axis[3][1];
                JoyConfig.readCount = JoystickCalibratedReadCount(work);
                JoyConfig.deadZone = work.deadZone;
                if (!SaveJoystickConfigFile()) Dialog_MessageText(-1, 8, PopupMessageText(205), 2);
                break;
            }
            if (ErrorStep(s, work) == Outcome::Abort) break;
        }
    }

    FreeArt(s);
    Wipe(s);
    SetBorderColour(0);
    if (switched) RestoreResolution();
    PaletteSet(0, 256, savedPalette);
    ClearKeyBuffer();
}
