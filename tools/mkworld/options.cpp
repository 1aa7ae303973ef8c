// The options screen's data: menu.iff (its sixteen pages, the items of each at
// the places the program's page roles expect), keytrans.iff (the key names
// by scan code) in the Campaign directory, and menu.shp (the screen's LED
// panel background with its colour list) and joystick.shp (the calibration
// screen's) in the art directory.
#include <string>
#include <vector>

#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "input/keytable.h"
#include "platform/iffwrite.h"
#include "tools/mkworld/world.h"
#include "tools/mkworld/keynames.h"

namespace mkworld {
namespace {

// Builds the options screen's data files in memory and hands them to a Tree for writing. Pages()
// fills a fixed table of sixteen pages, MenuChunk() flattens it into a byte stream, and
// KeyTransChunk() does the same for the key names. The two picture writers paint a 640x480 buffer
// with FillRect and Recess, then pass it to WritePanelShape, which encodes it and attaches the
// colour list. WriteOptionsData runs all four steps and is reached through the registration object
// at the end. Pages refer to each other by their index in the table, so that order is part of the
// data.
struct Item {
    // Holds up to three texts in one string, English, French and German in that order, split by
    // '~'. A text without '~', such as "320 X 240", stands alone. Accented letters are spelled in
    // plain capitals, as in LUMINOSITE or AUFLOESUNG.
    const char* label;
    // The kind decides which further fields MenuChunk writes: 0 label, 1 action, 2 link, 3 choice,
    // 4 choice that also links to a page, 5 slider, 6 check box, 7 key command, 8 joystick button.
    int32_t column, row, kind;
    int32_t parameter = 0;                     // link page, command or button
    const char* left = "", *right = "";        // slider end texts
};

struct PageDesc {
    // Index of the page that links here, or -1 for the top page. It has to agree with the Link or
    // ChoiceLink item that leads to the page: page 6 has parent 2 because the video page's CUSTOM
    // item points to 6.
    int32_t parent;
    const char* title;
    // Written to the file in this order, so an item inserted in the middle shifts the position of
    // those after it, even when their rows stay the same.
    std::vector<Item> items;
};

// These helpers tie each item type to its kind number, so the page table below need not spell the
// numbers out. Fields a helper leaves out keep the defaults of Item.
Item Link(const char* l, int32_t col, int32_t row, int32_t page) { return {l, col, row, 2, page}; }
Item Action(const char* l, int32_t col, int32_t row) { return {l, col, row, 1}; }
Item Choice(const char* l, int32_t col, int32_t row) { return {l, col, row, 3}; }
Item ChoiceLink(const char* l, int32_t col, int32_t row, int32_t page) { return {l, col, row, 4, page}; }
Item Check(const char* l, int32_t col, int32_t row) { return {l, col, row, 6}; }
Item Label(const char* l, int32_t col, int32_t row) { return {l, col, row, 0}; }
// Sliders sit in column 0. The second 0 is the unused parameter, given here just to reach the two
// end texts behind it.
Item Slider(const char* l, int32_t row, const char* left, const char* right) { return {l, 0, row, 5, 0, left, right}; }

// Key binding pages: the commands of input.iff by range, one page each.
constexpr int32_t kKeyPageStart[5] = {0, 38, 83, 131, kKeyCommandCount};

std::vector<PageDesc> Pages() {
    // All sixteen slots are created first because pages are filled by index. Each must be assigned
    // below, or it would keep a null title and parent 0.
    std::vector<PageDesc> p(16);
    p[0] = {-1, "OPTIONS~OPTIONS~OPTIONEN",
            {Link("MISSION~MISSION~EINSATZ", 0, 0, 1), Link("VIDEO~VIDEO~GRAFIK", 0, 2, 2),
             Link("SOUND~SON~TON", 0, 4, 3), Link("JOYSTICK~JOYSTICK~JOYSTICK", 0, 6, 4),
             Link("GAME PLAY~JEU~SPIEL", 0, 8, 5), Link("KEYS~TOUCHES~TASTEN", 0, 10, 7)}};
    p[1] = {0, "MISSION~MISSION~EINSATZ",
            {Action("END MISSION~FIN DE MISSION~EINSATZ BEENDEN", 4, 2), Action("QUIT~QUITTER~BEENDEN", 4, 4),
             Action("VERSION~VERSION~VERSION", 4, 6)}};
    p[2] = {0, "VIDEO~VIDEO~GRAFIK",
            {Slider("BRIGHTNESS~LUMINOSITE~HELLIGKEIT", 0, "DARK~SOMBRE~DUNKEL", "BRIGHT~CLAIR~HELL"),
             Label("RESOLUTION~RESOLUTION~AUFLOESUNG", 0, 2), Choice("320 X 240", 2, 3), Choice("640 X 480", 2, 4),
             Label("DETAIL~DETAILS~DETAILS", 0, 6), Choice("LOW~BAS~NIEDRIG", 2, 7),
             Choice("MEDIUM~MOYEN~MITTEL", 2, 8), Choice("HIGH~ELEVE~HOCH", 2, 9),
             ChoiceLink("CUSTOM~PERSONNALISE~EIGENE", 2, 10, 6), Action("DEFAULTS~PAR DEFAUT~STANDARD", 0, 12)}};
    p[3] = {0, "SOUND~SON~TON",
            {Slider("CHANNELS~CANAUX~KANAELE", 0, "6", "16"), Slider("ENGINE~MOTEUR~TRIEBWERK", 2, "OFF", "LOUD"),
             Slider("EFFECTS~EFFETS~EFFEKTE", 4, "OFF", "LOUD"), Slider("SPEECH~VOIX~SPRACHE", 6, "OFF", "LOUD"),
             Check("WEAPON SOUNDS~SONS DES ARMES~WAFFENGERAEUSCHE", 0, 8),
             Check("RADIO SPEECH~MESSAGES RADIO~FUNKSPRUECHE", 0, 9),
             Check("CO-PILOT SPEECH~VOIX DU COPILOTE~KOPILOT", 0, 10),
             Check("WARNING VOICE~VOIX D'ALERTE~WARNSTIMME", 0, 11)}};
    p[4] = {0, "JOYSTICK~JOYSTICK~JOYSTICK",
            {Choice("NO JOYSTICK~PAS DE JOYSTICK~KEIN JOYSTICK", 0, 0),
             Choice("TWO-BUTTON STICK~MANCHE A 2 BOUTONS~2-KNOPF-STICK", 0, 1),
             Choice("FOUR-BUTTON STICK~MANCHE A 4 BOUTONS~4-KNOPF-STICK", 0, 2),
             Choice("STICK WITH HAT~MANCHE AVEC CHAPEAU~STICK MIT HUT", 0, 3),
             Choice("FOUR BUTTONS, SECOND PORT~4 BOUTONS, 2E PORT~4 KNOEPFE, 2. PORT", 0, 4),
             Choice("KEYBOARD STICK~MANCHE CLAVIER~TASTATUR-STICK", 0, 5),
             Choice("KEYBOARD STICK AND PEDALS~MANCHE CLAVIER ET PALONNIER~TASTATUR-STICK MIT PEDALEN", 0, 6),
             Check("RUDDER PEDALS~PALONNIER~PEDALE", 0, 8), Check("THROTTLE~MANETTE DES GAZ~SCHUBHEBEL", 0, 9),
             Action("CALIBRATE~CALIBRER~KALIBRIEREN", 0, 11), Link("BUTTONS~BOUTONS~KNOEPFE", 0, 12, 14)}};
    p[5] = {0, "GAME PLAY~JEU~SPIEL",
            {Slider("ENEMY SKILL~ENNEMIS~GEGNER", 0, "NOVICE", "ACE~AS~ASS"),
             Label("FLIGHT MODEL~MODELE DE VOL~FLUGMODELL", 0, 2), Choice("EASY~FACILE~EINFACH", 2, 3),
             Choice("MEDIUM~MOYEN~MITTEL", 2, 4), Choice("REALISTIC~REALISTE~REALISTISCH", 2, 5),
             ChoiceLink("CUSTOM~PERSONNALISE~EIGENE", 2, 6, 8), Label("REALISM~REALISME~REALISMUS", 0, 8),
             Choice("EASY~FACILE~EINFACH", 2, 9), Choice("MEDIUM~MOYEN~MITTEL", 2, 10),
             Choice("REALISTIC~REALISTE~REALISTISCH", 2, 11), ChoiceLink("CUSTOM~PERSONNALISE~EIGENE", 2, 12, 9),
             Label("WEAPONS~ARMES~WAFFEN", 0, 14), Choice("CO-PILOT FIRES~LE COPILOTE TIRE~KOPILOT SCHIESST", 2, 15),
             Choice("I FIRE~JE TIRE~ICH SCHIESSE", 2, 16),
             Slider("TUTOR DELAY~DELAI TUTEUR~LEHRER-PAUSE", 18, "SHORT~COURT~KURZ", "LONG~LONG~LANG"),
             Check("TEXT WITH SPEECH~TEXTE ET VOIX~TEXT ZUR SPRACHE", 0, 20)}};
    p[6] = {2, "GRAPHICS DETAIL~DETAILS GRAPHIQUES~GRAFIKDETAILS",
            {Slider("VIEW DISTANCE~DISTANCE~SICHTWEITE", 0, "NEAR~PRES~NAH", "FAR~LOIN~WEIT"),
             Slider("TERRAIN~TERRAIN~GELAENDE", 2, "LOW~BAS~NIEDRIG", "HIGH~HAUT~HOCH"),
             Slider("OBJECTS~OBJETS~OBJEKTE", 4, "FEW~PEU~WENIG", "MANY~BEAUCOUP~VIELE"),
             Slider("PERSPECTIVE~PERSPECTIVE~PERSPEKTIVE", 6, "FLAT~PLAT~FLACH", "DEEP~PROFOND~TIEF"),
             Check("DETAILED HELICOPTERS~HELICOPTERES DETAILLES~DETAILLIERTE HUBSCHRAUBER", 0, 8),
             Check("DITHER~TRAMAGE~RASTER", 0, 9), Check("SHADOWS~OMBRES~SCHATTEN", 0, 10),
             Check("SKY~CIEL~HIMMEL", 0, 11)}};
    // Pages 10 to 13 are the binding pages filled by the loop further down. The four load and save
    // links share page 15, so the stored target does not tell them apart; their place on this page
    // does.
    p[7] = {0, "KEYS~TOUCHES~TASTEN",
            {Link("FLIGHT KEYS~TOUCHES DE VOL~FLUGTASTEN", 0, 0, 10),
             Link("COCKPIT KEYS~TOUCHES COCKPIT~COCKPITTASTEN", 0, 1, 11),
             Link("GAME KEYS~TOUCHES DU JEU~SPIELTASTEN", 0, 2, 12),
             Link("VIEW AND WINGMAN KEYS~VUES ET AILIER~SICHT UND ROTTE", 0, 3, 13),
             Link("LOAD KEY MAP~CHARGER CLAVIER~TASTEN LADEN", 0, 5, 15),
             Link("SAVE KEY MAP~SAUVER CLAVIER~TASTEN SPEICHERN", 0, 6, 15), Label("", 0, 7),
             Link("LOAD JOYSTICK MAP~CHARGER JOYSTICK~JOYSTICK LADEN", 0, 8, 15),
             Link("SAVE JOYSTICK MAP~SAUVER JOYSTICK~JOYSTICK SPEICHERN", 0, 9, 15)}};
    p[8] = {5, "FLIGHT MODEL~MODELE DE VOL~FLUGMODELL",
            {Check("REALISTIC COLLECTIVE~COLLECTIF REALISTE~REALER KOLLEKTIV", 0, 0),
             Check("GROUND EFFECT~EFFET DE SOL~BODENEFFEKT", 0, 1),
             Check("WEIGHT EFFECTS~EFFETS DU POIDS~GEWICHT", 0, 2),
             Check("TRANSLATIONAL LIFT~PORTANCE DE TRANSLATION~TRANSLATIONSAUFTRIEB", 0, 3),
             Check("FULLY AEROBATIC~VOLTIGE COMPLETE~KUNSTFLUG", 0, 4),
             Check("FULL DYNAMICS~DYNAMIQUE COMPLETE~VOLLE DYNAMIK", 0, 5),
             Check("ALTITUDE EFFECTS~EFFETS D'ALTITUDE~HOEHENEFFEKTE", 0, 6), Check("WIND~VENT~WIND", 0, 7),
             Check("TURBULENCE~TURBULENCES~TURBULENZ", 0, 8)}};
    p[9] = {5, "REALISM~REALISME~REALISMUS",
            {Label("LANDINGS~ATTERRISSAGES~LANDUNGEN", 0, 0), Choice("REALISTIC~REALISTES~REALISTISCH", 2, 1),
             Choice("FORGIVING~TOLERANTS~TOLERANT", 2, 2), Choice("EASY~FACILES~EINFACH", 2, 3),
             Check("REALISTIC DAMAGE~DEGATS REALISTES~REALER SCHADEN", 0, 5),
             Check("REALISTIC WARNING RECEIVER~ALERTE RADAR REALISTE~REALER RADARWARNER", 0, 6),
             Check("REALISTIC SIGHT FIELD~CHAMP DE VISEE REALISTE~REALES SICHTFELD", 0, 7),
             Label("CHEATS~TRICHES~TRICKS", 0, 9), Check("UNLIMITED AMMUNITION~MUNITIONS ILLIMITEES~ENDLOS MUNITION", 0, 10),
             Check("INVULNERABLE~INVULNERABLE~UNVERWUNDBAR", 0, 11)}};
    const char* keyTitles[4] = {"FLIGHT KEYS~TOUCHES DE VOL~FLUGTASTEN", "COCKPIT KEYS~TOUCHES COCKPIT~COCKPITTASTEN",
                                "GAME KEYS~TOUCHES DU JEU~SPIELTASTEN", "VIEW AND WINGMAN KEYS~VUES ET AILIER~SICHT UND ROTTE"};
    // The command names serve here to find the unused commands; they are not copied into the
    // items, whose labels stay empty.
    const InputFileContents input = DefaultInputContents();
    for (int page = 0; page < 4; ++page) {
        PageDesc& d = p[10 + page];
        d.parent = 7;
        d.title = keyTitles[page];
        // An unused command is skipped without leaving a gap, since the row is the number of items
        // so far, while the parameter keeps the real command number. If command 39 were unused,
        // command 40 would take row 1 of page 11, still with parameter 40.
        for (int32_t c = kKeyPageStart[page]; c < kKeyPageStart[page + 1]; ++c)
            if (input.commandName[c] != "(unused)")
                d.items.push_back({"", 0, static_cast<int32_t>(d.items.size()), 7, c});
    }
    p[14] = {4, "JOYSTICK BUTTONS~BOUTONS DU JOYSTICK~JOYSTICKKNOEPFE",
             {Check("THROTTLE NOT INVERTED~GAZ NON INVERSES~SCHUB NICHT UMGEKEHRT", 0, 0)}};
    // Buttons 0 to 13 go to rows 2 to 15, which leaves row 1 blank below the check box.
    for (int32_t b = 0; b < 14; ++b) p[14].items.push_back({"", 0, 2 + b, 8, b});
    p[15] = {7, "MAP FILES~FICHIERS~DATEIEN", {}};
    static const char* kMapLabels[10] = {
        "MAP 0 (STANDARD)~CARTE 0 (STANDARD)~BELEGUNG 0 (STANDARD)",
        "MAP 1 (LEFT-HANDED)~CARTE 1 (GAUCHER)~BELEGUNG 1 (LINKSHAENDER)",
        "MAP 2 (COMPACT)~CARTE 2 (COMPACTE)~BELEGUNG 2 (KOMPAKT)",
        "MAP 3~CARTE 3~BELEGUNG 3", "MAP 4~CARTE 4~BELEGUNG 4", "MAP 5~CARTE 5~BELEGUNG 5",
        "MAP 6~CARTE 6~BELEGUNG 6", "MAP 7~CARTE 7~BELEGUNG 7", "MAP 8~CARTE 8~BELEGUNG 8",
        "MAP 9~CARTE 9~BELEGUNG 9"};
    for (int32_t n = 0; n < 10; ++n) p[15].items.push_back(Action(kMapLabels[n], 4, n));
    return p;
}

// Stream layout: the page count, then for each page its parent, title and item count, followed by
// its items. Items carry no length of their own, so a reader must know which kinds have extra
// fields to find the next item.
std::string MenuChunk() {
    const std::vector<PageDesc> pages = Pages();
    IffData d;
    d.i32(static_cast<int32_t>(pages.size()));
    for (const PageDesc& page : pages) {
        d.i32(page.parent).str(page.title).i32(static_cast<int32_t>(page.items.size()));
        for (const Item& it : page.items) {
            d.str(it.label).i32(it.column).i32(it.row).i32(it.kind);
            // The kinds that point at something add one number: a page for 2 and 4, a command for
            // 7, a button for 8. The VIDEO link is thus its label, column 0, row 2, kind 2 and
            // page 2, while a check box ends after its kind.
            if (it.kind == 2 || it.kind == 4 || it.kind == 7 || it.kind == 8) d.i32(it.parameter);
            if (it.kind == 5) d.str(it.left).str(it.right);
        }
    }
    return d.bytes();
}

}  // namespace

// Names by scan code; an extended key (E0) shows the part after the blank.
const char* const kKeyNames[kDemoKeyNames] = {
    "NONE", "ESC", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "BACKSPACE", "TAB",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "ENTER", "CTRL", "A", "S",
    "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "LEFT SHIFT", "\\", "Z", "X", "C", "V",
    "B", "N", "M", ",", ".", "/", "RIGHT SHIFT", "PAD *", "ALT", "SPACE", "CAPS LOCK", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NUM LOCK", "SCROLL LOCK", "PAD HOME", "PAD UP", "PAD PGUP",
    "PAD -", "PAD LEFT", "PAD 5", "PAD RIGHT", "PAD +", "PAD END", "PAD DOWN", "PAD PGDN", "PAD INS", "PAD DEL",
    "SYSRQ", "KEY 85", "KEY 86", "F11", "F12",
};

// Writes the entry count, then a code and name for each of the 128 scan codes, so no code lacks a
// name.
std::string KeyTransChunk() {
    IffData d;
    d.i32(128);
    for (int32_t i = 0; i < 128; ++i) {
        d.i32(i);
        // The table's last name is at index 88, F12. The 89 here must grow along with the table,
        // or added names are ignored. Codes beyond it, and null slots, get a made-up name: code
        // 100 becomes "KEY 100".
        const char* name = i < 89 ? kKeyNames[i] : nullptr;
        d.str(name ? name : "KEY " + std::to_string(i));
    }
    return d.bytes();
}

namespace {

// The background: a dark bezel with a recessed LED field for the items, a
// title plate and the two button wells. Colours 18.. are its own; the screen
// fixes 0..17 (black, the LED greens and yellows, the greys).
constexpr uint8_t kBody = 18, kBodyLight = 19, kBodyDark = 20, kField = 21, kWell = 22;

// Both corners are included, so equal corners paint one pixel. Nothing is clipped: x must stay in
// 0..639 and y in 0..479, since a larger x would run into the next row and a larger y past the
// buffer.
void FillRect(std::vector<uint8_t>& px, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) px[size_t(y) * 640 + size_t(x)] = c;
}

// A recess: dark on the top and left edges, light on the bottom and right.
void Recess(std::vector<uint8_t>& px, int x0, int y0, int x1, int y1, uint8_t inside) {
    // Three fills, each covering part of the last, so their order matters. The dark one stops a
    // pixel short at the right and bottom, which leaves a light line there. The frame reaches 3
    // pixels beyond the given rectangle, so callers must keep that distance from the picture's
    // edge.
    FillRect(px, x0 - 3, y0 - 3, x1 + 3, y1 + 3, kBodyLight);
    FillRect(px, x0 - 3, y0 - 3, x1 + 2, y1 + 2, kBodyDark);
    FillRect(px, x0, y0, x1, y1, inside);
}

// A 640x480 panel picture as shape 0 with the panel colours.
bool WritePanelShape(const Tree& tree, std::vector<uint8_t>& px, const char* name, std::string* error) {
    // The window takes the largest coordinates, not the sizes, hence 639 and 479. It points into
    // px and the pane points to the window, so both must outlive the encoding call.
    Window window{px.data(), 639, 479, nullptr, 0};
    Pane pane{&window, 0, 0, 639, 479};
    ShapeFileEntry e;
    e.record = ShapeRecordFromPane(&pane, 255, 0, 0);
    // An empty record means the encoding failed; returning here leaves the file unwritten and
    // gives the caller a message that names the picture.
    if (e.record.empty()) {
        *error = std::string("the background ") + name + " could not be encoded";
        return false;
    }
    e.hasColours = true;
    // Each row is a colour number and its red, green and blue. The painted pixels hold these same
    // numbers, so a new panel colour needs both a constant and a row here.
    e.colours = {{kBody, 10, 12, 11}, {kBodyLight, 13, 15, 14}, {kBodyDark, 3, 4, 4},
                 {kField, 0, 3, 1},   {kWell, 1, 5, 2}};
    const std::vector<uint8_t> file = ShapeFileBuild({e});
    // The string is built from the byte range, not from a C string, so zero bytes in the picture
    // data do not cut it short.
    return tree.Write(DataFile(DataDir::Flyart, name), std::string(file.begin(), file.end()), error);
}

bool WriteMenuShape(const Tree& tree, std::string* error) {
    std::vector<uint8_t> px(640 * 480, kBody);
    // Brushed bands across the body.
    for (int y = 0; y < 480; y += 4) FillRect(px, 0, y, 639, y, kBodyLight);
    Recess(px, 120, 40, 529, 82, kField);    // title, as wide as the items
    // Must follow the title: this frame starts at row 82, covering the title's last row and lower
    // edge, so the two fields share one dark border of rows 82 to 84.
    Recess(px, 120, 85, 529, 388, kField);   // items
    Recess(px, 174, 397, 269, 422, kWell);   // ACCEPT
    Recess(px, 376, 398, 471, 422, kWell);   // CANCEL
    return WritePanelShape(tree, px, "menu.shp", error);
}

// The joystick calibration screen's background: the title plate, the stick's
// field with its cross-hair, the instruction panel, the collective's column
// and the rudder's track, laid out for the screen's fixed text points.
bool WriteJoystickShape(const Tree& tree, std::string* error) {
    std::vector<uint8_t> px(640 * 480, kBody);
    for (int y = 0; y < 480; y += 4) FillRect(px, 0, y, 639, y, kBodyLight);
    Recess(px, 110, 44, 529, 86, kField);    // title
    Recess(px, 125, 100, 341, 336, kField);  // stick field and its values
    // The cross-hair goes on after its field, which would otherwise paint over it. The lines meet
    // at x 233, y 207 with arms of 96 pixels: 137 to 329 across and 111 to 303 down. That is above
    // the field's middle, leaving the lower rows for the values.
    FillRect(px, 137, 207, 329, 207, kWell);
    FillRect(px, 233, 111, 233, 303, kWell);
    Recess(px, 352, 100, 462, 336, kField);  // instructions
    Recess(px, 472, 80, 522, 336, kField);   // collective
    Recess(px, 178, 350, 470, 420, kField);  // rudder
    // The track is centred on x 324 like its field, with 12 pixels free at each end.
    FillRect(px, 190, 378, 458, 378, kWell);
    return WritePanelShape(tree, px, "joystick.shp", error);
}

// Stops at the first failure, whose writer is handed error for the message; files written before
// that are not removed here.
bool WriteOptionsData(const Tree& tree, std::string* error) {
    IffWriter menu, keys;
    // Both images are complete in memory before the first write. An empty END chunk closes each;
    // its name has a trailing blank because IFF chunk names are four characters long.
    menu.chunk("MENU", MenuChunk()).chunk("END ", std::string());
    keys.chunk("KEYS", KeyTransChunk()).chunk("END ", std::string());
    return tree.Write(DataFile(DataDir::Campaign, "menu.iff"), menu.image(), error) &&
           tree.Write(DataFile(DataDir::Campaign, "keytrans.iff"), keys.image(), error) &&
           WriteMenuShape(tree, error) && WriteJoystickShape(tree, error);
}

// WriteOptionsData is local to this unit, so this object, constructed at program start, is what
// makes it reachable under the name "options".
const RegisterFamily kOptionsData("options", WriteOptionsData);

}  // namespace
}  // namespace mkworld
