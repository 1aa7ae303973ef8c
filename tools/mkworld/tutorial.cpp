// The tutor's four lessons on the demo helicopter, TUT01..TUT04: each is the
// lesson mission (the pad and the range north of it) with its TUTR script,
// its pictures (data\tutorial\N\tpicNNNN.lbm) and a speech file for every
// spoken message (data\tutorial\N\tutNSSx.raw); data\tutorial\other holds
// the spoken names of the keys that keytrans.iff names.
//
//   TUT01  start-up and hover: the engines, the rotor, the collective, the
//          hover hold; the first lesson draws no world, so pictures and the
//          instruments (the helmet's height readout) show what it asks for
//   TUT02  forward flight and landing: off the pad, north to the range,
//          slow down, stop in the hover hold, set down
//   TUT03  targets and weapons: the engines running on the pad, a target
//          picked, the gun armed and fired until a truck on the range burns
//   TUT04  the navigation display and the autopilot: the TSD page, the
//          autopilot flies to the route's first waypoint
//
// A lesson ends when its script has run: group 16's counter is then 1 and
// the FLOW ranks the lesson a success; a lesson left before is a failure.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "god/misswrite.h"
#include "god/tutorial.h"
#include "god/tutorkeys.h"
#include "god/tutorialwrite.h"
#include "graphics/fontwrite.h"
#include "graphics/picturewrite.h"
#include "tools/mkworld/keynames.h"
#include "tools/mkworld/mission.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/speaker.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Command indices of the demo's key table (input.iff).
enum Command : int32_t {
    kCyclicForward = 0, kCyclicBack = 1, kCollectiveUp = 4, kCollectiveDown = 6, kFireGun = 21,
    kEngines = 28, kAutopilotOn = 150, kAutopilotOff = 151, kHoverHold = 34, kNextTarget = 39,
    kMasterArm = 55,
};
constexpr int32_t kTsdPage = 5;
// The helmet's route readouts with the panel shown (320x240): the demo
// cockpit's texts 9 to 11 at x 48.., y 14..34 from the view centre (160, 70).
constexpr int32_t kRouteReadoutsLeft = 204, kRouteReadoutsTop = 81, kRouteReadoutsRight = 236,
                  kRouteReadoutsBottom = 106;
// The helmet's height above ground (text 0, feet, at x 48, y -2 from the
// view centre) beside its bar.
constexpr int32_t kHeightReadoutLeft = 200, kHeightReadoutTop = 62, kHeightReadoutRight = 232,
                  kHeightReadoutBottom = 76;
constexpr int32_t kMetre = kUnitsPerMetre;
// The range: within 250 m of the middle of its trucks.
constexpr int32_t kRangeRadius = 250 * kMetre;
// Near enough to the range to start braking.
constexpr int32_t kRangeNear = 600 * kMetre;

// How a key's word is said: the short names letter by letter.
std::string KeySaid(const std::string& word) {
    static const struct {
        const char* word;
        const char* said;
    } kSaid[] = {
        {"MINUS", "minus"},     {"PLUS", "plus"},           {"BSPAC", "backspace"},    {"TAB", "tab"},
        {"LBRK", "left bracket"}, {"RBRK", "right bracket"}, {"ENTER", "enter"},       {"SEMI", "semicolon"},
        {"QUOTE", "quote"},     {"TILDE", "tilde"},         {"BSLAS", "backslash"},    {"COMMA", "comma"},
        {"PERD", "period"},     {"SLASH", "slash"},         {"HOME", "home"},          {"UP", "up arrow"},
        {"PGUP", "page up"},    {"LEFT", "left arrow"},     {"RIGHT", "right arrow"},  {"END", "end"},
        {"DOWN", "down arrow"}, {"PGDN", "page down"},      {"INS", "insert"},         {"DEL", "delete"},
        {"ALT", "alt"},         {"SHIFT", "shift"},         {"CTRL", "control"},       {"ESC", "escape"},
        {"SPACE", "space bar"},
    };
    for (const auto& k : kSaid)
        if (word == k.word) return k.said;
    return word;
}

// The spoken key names: every key whose speech file name is a plain word,
// and the three modifiers.
bool WriteKeySpeech(const Tree& tree, std::string* error) {
    std::vector<std::string> files = {"keyALT", "keySHIFT", "keyCTRL"};
    for (int scan = 1; scan < kDemoKeyNames; ++scan) {
        const std::string file = ("key" + std::string(SpokenKeyWord(scan, kKeyNames[scan]))).substr(0, 8);
        bool plain = true;
        for (char c : file) plain = plain && std::isalnum(static_cast<unsigned char>(c));
        if (plain) files.push_back(file);
    }
    std::vector<SpokenLine> lines;
    for (const std::string& f : files) {
        const std::string word = f.substr(3), said = KeySaid(word);
        lines.push_back({f, said, 0, said == word && word.size() <= 3});
    }
    const std::vector<std::string> speech = Speak(Voice::Tutor, lines);
    for (size_t i = 0; i < files.size(); ++i)
        if (!tree.Write("..\\data\\tutorial\\other\\" + files[i] + ".raw", speech[i], error)) return false;
    return true;
}

// ---------------------------------------------------------------- pictures
constexpr int32_t kPicW = 640, kPicH = 480;
enum Colour : uint8_t { kBlack, kNavy, kSky, kGround, kGrey, kWhite, kYellow, kRed, kGreen, kDark };

struct Canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(kPicW * kPicH, kNavy);
    void Rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = std::max(0, y0); y <= std::min(kPicH - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(kPicW - 1, x1); ++x) px[y * kPicW + x] = c;
    }
    void Line(int x0, int y0, int x1, int y1, int width, uint8_t c) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int i = 0; i <= steps; ++i) {
            const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
            Rect(x - width / 2, y - width / 2, x + width / 2, y + width / 2, c);
        }
    }
    void Disc(int cx, int cy, int r, uint8_t c) {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) Rect(cx + x, cy + y, cx + x, cy + y, c);
    }
    void Arrow(int x0, int y0, int x1, int y1, uint8_t c) {
        Line(x0, y0, x1, y1, 9, c);
        const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
        const double ux = dx / len, uy = dy / len;
        for (int side : {-1, 1})
            Line(x1, y1, static_cast<int>(x1 - 30 * ux + side * 20 * uy), static_cast<int>(y1 - 30 * uy - side * 20 * ux),
                 9, c);
    }
    // The helicopter from the side, nose right, centred on (cx, cy).
    void Helicopter(int cx, int cy, uint8_t c) {
        Rect(cx - 90, cy - 30, cx + 90, cy + 30, c);        // cabin
        Rect(cx + 40, cy - 25, cx + 85, cy, kSky);          // canopy
        Rect(cx - 300, cy - 12, cx - 90, cy + 6, c);        // tail boom
        Rect(cx - 310, cy - 55, cx - 290, cy + 6, c);       // fin
        Rect(cx - 5, cy - 50, cx + 5, cy - 30, c);          // mast
        Rect(cx - 260, cy - 56, cx + 260, cy - 50, kBlack); // rotor
        Rect(cx - 60, cy + 30, cx - 55, cy + 50, c);        // gear
        Rect(cx + 55, cy + 30, cx + 60, cy + 50, c);
        Rect(cx - 80, cy + 50, cx + 80, cy + 54, c);
    }
};

std::string Picture(const Canvas& canvas) {
    uint8_t palette[768] = {};
    const uint8_t colours[][3] = {{0, 0, 0},    {4, 8, 20},   {30, 44, 60}, {20, 30, 12}, {36, 36, 36},
                                  {63, 63, 63}, {63, 56, 8},  {56, 10, 8},  {10, 50, 14}, {14, 14, 16}};
    for (size_t i = 0; i < std::size(colours); ++i)
        for (int k = 0; k < 3; ++k) palette[3 * i + k] = colours[i][k];
    // The lesson's text over the picture is drawn in the world palette's
    // nearest to white (its grey 15) on a black backing (entry 0): both
    // entries keep those colours here too.
    for (int k = 0; k < 3; ++k) palette[3 * kPalWhite + k] = 63;
    const std::vector<uint8_t> image =
        IFFPictureEncode(canvas.px.data(), kPicW, kPicH, palette, IffPictureKind::Pbm, true);
    return std::string(image.begin(), image.end());
}

Canvas SkyAndGround() {
    Canvas c;
    c.Rect(0, 0, kPicW - 1, 300, kSky);
    c.Rect(0, 301, kPicW - 1, kPicH - 1, kGround);
    return c;
}

// Lesson 1: the helicopter on the pad; the rotor turning; lifting off.
Canvas PictureOnPad() {
    Canvas c = SkyAndGround();
    c.Rect(200, 300, 440, 310, kGrey);
    c.Helicopter(330, 246, kDark);
    return c;
}
Canvas PictureRotor() {
    Canvas c;
    c.Disc(320, 240, 200, kSky);
    c.Disc(320, 240, 20, kDark);
    c.Line(140, 240, 500, 240, 12, kBlack);
    c.Line(320, 60, 320, 420, 12, kBlack);
    c.Arrow(470, 120, 520, 200, kYellow);
    c.Arrow(170, 360, 120, 280, kYellow);
    return c;
}
Canvas PictureLiftOff() {
    Canvas c = SkyAndGround();
    c.Rect(200, 300, 440, 310, kGrey);
    c.Helicopter(330, 150, kDark);
    c.Arrow(560, 300, 560, 120, kYellow);
    c.Line(540, 200, 600, 200, 3, kWhite);   // the height to hold
    return c;
}
// Lesson 2: nose down, flying forward.
Canvas PictureForward() {
    Canvas c = SkyAndGround();
    c.Helicopter(300, 180, kDark);
    c.Arrow(420, 120, 600, 120, kYellow);
    return c;
}
// Lesson 3: a truck in the sight.
Canvas PictureSight() {
    Canvas c = SkyAndGround();
    c.Rect(270, 270, 370, 310, kRed);
    c.Rect(340, 250, 370, 270, kRed);
    c.Line(320, 150, 320, 250, 3, kGreen);
    c.Line(320, 330, 320, 430, 3, kGreen);
    c.Line(170, 290, 250, 290, 3, kGreen);
    c.Line(390, 290, 470, 290, 3, kGreen);
    return c;
}
// Lesson 4: the route on the map.
Canvas PictureRoute() {
    Canvas c;
    c.Rect(0, 0, kPicW - 1, kPicH - 1, kDark);
    c.Line(160, 400, 300, 160, 5, kGreen);
    c.Line(300, 160, 500, 200, 5, kGreen);
    for (auto [x, y] : {std::pair{160, 400}, {300, 160}, {500, 200}}) c.Disc(x, y, 14, kWhite);
    c.Helicopter(160, 430, kYellow);
    return c;
}

// ---------------------------------------------------------------- scripts
std::string ToCp(const std::string& utf8) {
    std::string out, error;
    return ToCp437(utf8, &out, &error) ? out : utf8;
}

TutorialText T(const char* en, const char* fr, const char* de) {
    return TutorialText{en, ToCp(fr), ToCp(de)};
}

// Each step names a state (the engines running, the rotor up, off the
// ground, armed, the hover hold on, the autopilot on, slow, landed beside the
// trucks) and is met once that state has held, whatever key brought it: a
// key pressed twice, or a state that lets go at once, is not praised. A state
// that later steps rely on is kept (TUT_KEEP): when it stops, the student
// hears what is wrong and goes back to the step that teaches it.

// Builds one lesson's steps and names each spoken message after its lesson
// and step: tut<lesson><step><m|c|a|b>.
class Lesson {
public:
    explicit Lesson(int number) : number_(number) {}

    TutorialStepDesc& Add(uint8_t type, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        steps_.emplace_back();
        TutorialStepDesc& s = steps_.back();
        s.type = type;
        s.x = x;
        s.y = y;
        s.z = z;
        return s;
    }
    void Say(TutorialStepDesc& s, TutorialText text) { s.message = std::move(text); }
    // The index of the step added last.
    int32_t Last() const { return static_cast<int32_t>(steps_.size()) - 1; }
    TutorialStepDesc Step(int32_t index) const { return steps_.at(static_cast<size_t>(index)); }
    // From here on `state` must hold; when it stops, `words` are said and the
    // lesson goes back to step `back` (-1: it ends, not completed).
    void Keep(int32_t state, int32_t back, TutorialText words) { Say(Add(TUT_KEEP, state, back), std::move(words)); }
    void Release(int32_t state) { Add(TUT_KEEP, state, -1, kTutorialKeepEnd); }
    void Picture(int32_t n) { Add(TUT_PICTURE, 1, n); }
    void NoPicture() { Add(TUT_PICTURE, 0, 0); }
    void Message(TutorialText text) { Say(Add(TUT_MESSAGE), std::move(text)); }

    TutorialScriptDesc Script(TutorialText end) {
        TutorialScriptDesc d;
        d.endName = Name(99, 'e');
        d.endText = end.en + "~" + end.fr + "~" + end.de;
        for (size_t i = 0; i < steps_.size(); ++i) {
            TutorialStepDesc& s = steps_[i];
            const int n = static_cast<int>(i) + 1;
            if (!s.message.en.empty()) s.messageName = Name(n, 'm');
            if (!s.completion.en.empty()) s.completionName = Name(n, 'c');
            if (!s.nag1.en.empty()) s.nag1Name = Name(n, 'a');
            if (!s.nag2.en.empty()) s.nag2Name = Name(n, 'b');
        }
        d.steps = steps_;
        return d;
    }
    int number() const { return number_; }

private:
    std::string Name(int step, char kind) const {
        char name[16];
        std::snprintf(name, sizeof name, "tut%d%02d%c", number_ % 10, step % 100, kind);
        return name;
    }
    int number_;
    std::vector<TutorialStepDesc> steps_;
};

void Nags(TutorialStepDesc& s, int32_t first, TutorialText nag1, int32_t again, TutorialText nag2) {
    s.nag1Time = first;
    s.nag1 = std::move(nag1);
    s.nag2Time = again;
    s.nag2 = std::move(nag2);
}

// The start-up the first two lessons and the fourth share: engines, rotor,
// collective, hover hold at about twenty metres. E toggles the engines, so
// the lessons keep the keys off from their start (KeysOffUntilStartUp) and
// give them back as the engines are asked for; an E pressed a moment before
// that acts then. The engines and being off the ground are kept from there
// on; the hover hold is the caller's to keep (the cyclic and the autopilot
// let go of it).
struct StartUpSteps {
    int32_t hold;   // the hover hold's step
};
StartUpSteps StartUp(Lesson& l, const std::function<void()>& beforeLiftOff = {}) {
    l.Add(TUT_INPUT_ENABLE);
    TutorialStepDesc& engines = l.Add(TUT_INPUT, kEngines, 0, kTutorialInputState);
    const int32_t enginesStep = l.Last();
    l.Say(engines, T("First start the engines: press $", "D'abord, démarrez les moteurs : $",
                     "Zuerst die Triebwerke anlassen: $"));
    engines.completion = T("Engines running.", "Les moteurs tournent.", "Die Triebwerke laufen.");
    Nags(engines, 12, T("The engines are still off. Press $", "Les moteurs sont toujours arrêtés. $",
                        "Die Triebwerke sind noch aus. $"),
         24, T("To start the engines, press $", "Pour démarrer les moteurs, $", "Zum Anlassen $"));
    l.Keep(kEngines, enginesStep, T("The engines are off: to start them, press $",
                                    "Les moteurs sont arrêtés : pour les démarrer, $",
                                    "Die Triebwerke sind aus: zum Anlassen $"));
    TutorialStepDesc& rotor = l.Add(TUT_STATE, -1, kTutorialStateRotor);
    l.Say(rotor, T("Wait while the rotor comes up to speed.", "Attendez que le rotor atteigne sa vitesse.",
                   "Warten Sie, bis der Rotor auf Drehzahl ist."));
    rotor.completion = T("The rotor is up to speed.", "Le rotor est à sa vitesse.", "Der Rotor hat Drehzahl.");
    Nags(rotor, 15, T("The rotor is still coming up to speed: wait.", "Le rotor prend encore de la vitesse.",
                      "Der Rotor dreht noch hoch: warten."),
         30, T("Wait: the running engines bring the rotor up to speed.", "Attendez : les moteurs lancent le rotor.",
               "Warten: die Triebwerke bringen den Rotor auf Drehzahl."));
    if (beforeLiftOff) beforeLiftOff();
    // Lifted off means off the ground, not the key pressed: one tap of the
    // key leaves her on the pad.
    TutorialStepDesc& collective = l.Add(TUT_INPUT, kCollectiveUp, 0, kTutorialInputState);
    const int32_t collectiveStep = l.Last();
    l.Say(collective, T("Raise the collective until she lifts off: hold $",
                        "Levez le pas collectif jusqu'au décollage : $",
                        "Kollektiv erhoehen, bis er abhebt: $"));
    // No words once she is off: the hover hold's come at once, while she
    // is still low (the lesson paces her climb).
    Nags(collective, 15, T("You are still on the ground: hold until she lifts off: $",
                           "Toujours au sol : jusqu'au décollage, $", "Noch am Boden: bis er abhebt, $"),
         30, T("Raise the collective until she lifts off: hold $", "Levez le pas collectif jusqu'au décollage : $",
               "Kollektiv erhoehen, bis er abhebt: $"));
    l.Keep(kCollectiveUp, collectiveStep, T("You are on the ground: hold until she lifts off: $",
                                            "Vous êtes au sol : jusqu'au décollage, $",
                                            "Sie sind am Boden: bis er abhebt, $"));
    // The hover hold at about twenty metres: the words come as she lifts
    // off, and the lesson paces her climb (under a metre a second) so that
    // the band takes an H from a second early to fifteen seconds late. The
    // reminders read where she is: the hold off, it stops her where she is
    // (a collective key held lets go of it); the hold on away from the band,
    // a collective key toward it (one tap down sinks her at half a metre a
    // second), then H there; drifting slowly toward the band, the
    // instruction again.
    TutorialStepDesc& hold = l.Add(TUT_STATE, kHoverHold, kTutorialStateHoverBand);
    const int32_t holdStep = l.Last();
    l.Say(hold, T("At about twenty metres (sixty feet), switch on^the hover hold: press $",
                  "Vers vingt mètres, tenue de vol stationnaire : $",
                  "Bei etwa zwanzig Metern Schwebeflug halten: $"));
    hold.completion = T("Hover hold on.", "Tenue de stationnaire en marche.", "Schwebeflug wird gehalten.");
    Nags(hold, 10, T("Switch on the hover hold where she is, with no^collective key held: it stops her. Press $",
                     "Tenue de stationnaire là où vous êtes,^sans toucher au pas collectif : $",
                     "Schwebeflug hier halten,^ohne Kollektivtaste: $"),
         20, T("The hold keeps her away from sixty feet: below it^hold the collective up key a moment, above it tap^the down key once; at about sixty feet press $",
               "La tenue vous garde loin de vingt mètres : montez^ou descendez un peu au pas collectif ;^vers vingt mètres, $",
               "Der Schwebeflug haelt Sie fern von zwanzig Metern:^Kollektiv etwas hoch oder einmal tief;^bei etwa zwanzig Metern $"));
    return {holdStep};
}

// Slow enough for the hover hold to take (kept from there on), then the
// hold, which is what stops her; returns the hold's step.
int32_t SlowThenHold(Lesson& l, TutorialText slowWords, TutorialText holdWords) {
    TutorialStepDesc& slow = l.Add(TUT_STATE, kCyclicBack, kTutorialStateSlow);
    const int32_t slowStep = l.Last();
    l.Say(slow, std::move(slowWords));
    slow.completion = T("Slow enough for the hover hold.", "Assez lent pour la tenue.", "Langsam genug zum Schweben.");
    // The cyclic key slows her while it is held, and a centred stick keeps
    // the speed she has: a tap takes off a few knots of the autopilot's
    // hundred, so the words say how long to hold it, by the readout she
    // sees (the airspeed, KT, on the panel and at the helmet's left).
    Nags(slow, 10, T("Still too fast for the hover hold: hold the cyclic^back until the airspeed (KT) reads under fifteen: $",
                     "Encore trop vite : cyclique en arrière jusqu'à^moins de quinze noeuds (KT) : $",
                     "Noch zu schnell: Knueppel zurueck, bis die^Fahrt (KT) unter fuenfzehn Knoten ist: $"),
         // Speed backwards dies away by itself once the stick is let go.
         10, T("She flies backwards: let go of the cyclic keys;^she stops by herself.",
               "Vous reculez : lâchez le cyclique ;^l'appareil s'arrête seul.",
               "Sie fliegen rueckwaerts: Knueppel loslassen;^er haelt von selbst an."));
    l.Keep(kTutorialStateSlow, slowStep, T("Too fast for the hover hold: hold the cyclic back^until the airspeed (KT) reads under fifteen: $",
                                           "Trop vite : cyclique en arrière jusqu'à^moins de quinze noeuds (KT) : $",
                                           "Zu schnell: Knueppel zurueck, bis die^Fahrt (KT) unter fuenfzehn Knoten ist: $"));
    TutorialStepDesc& hold = l.Add(TUT_INPUT, kHoverHold, 0, kTutorialInputState);
    l.Say(hold, std::move(holdWords));
    hold.completion = T("Hover hold on.", "Tenue de stationnaire en marche.", "Schwebeflug wird gehalten.");
    Nags(hold, 15, T("The hover hold is off: press $", "La tenue est coupée : $", "Der Schwebeflug ist aus: $"),
         30, T("The hover hold stops you: press $", "La tenue vous arrête : $", "Der Schwebeflug haelt Sie an: $"));
    return l.Last();
}

// The hover hold kept from its step on.
void KeepHold(Lesson& l, int32_t holdStep) {
    l.Keep(kHoverHold, holdStep, T("The hover hold is off: to switch it on again, press $",
                                   "La tenue de stationnaire est coupée : pour la remettre, $",
                                   "Der Schwebeflug ist aus: zum Einschalten $"));
}

// The hover hold at about twenty metres kept from its step on: let go, the
// student is sent back to switch it on again at that height.
void KeepHoverBand(Lesson& l, int32_t holdStep) {
    l.Keep(kTutorialStateHoverBand, holdStep,
           T("The hover hold is off: at about twenty metres,^switch it on again: press $",
             "La tenue de stationnaire est coupée :^vers vingt mètres, remettez-la : $",
             "Der Schwebeflug ist aus:^bei etwa zwanzig Metern wieder ein: $"));
}

// The words of the reasons a step's wanted state is refused or cannot come
// (god/tutorial.h, TutorialReason): said while one holds, in every step
// that waits, in place of the step's own reminders. The lesson takes them
// as it loads: they end its script, after its last step.
void Reasons(Lesson& l) {
    l.Say(l.Add(TUT_REASON, kReasonAutopilot),
          T("The autopilot flies her, not you: to take^the controls, press $",
            "Le pilote automatique vole, pas vous :^pour reprendre les commandes, $",
            "Der Autopilot fliegt, nicht Sie:^zum Uebernehmen $"));
    l.Say(l.Add(TUT_REASON, kReasonFast),
          T("Too fast to hover or to land: hold the cyclic^back until the airspeed (KT) reads under fifteen: $",
            "Trop vite pour la tenue ou pour se poser : cyclique^en arrière jusqu'à moins de quinze noeuds (KT) : $",
            "Zu schnell zum Schweben oder Landen: Knueppel^zurueck, bis die Fahrt (KT) unter fuenfzehn ist: $"));
    l.Say(l.Add(TUT_REASON, kReasonBackwards),
          T("She flies backwards, too fast to hover or to land:^let go of the cyclic keys; she stops by herself.",
            "Vous reculez trop vite pour la tenue ou pour^vous poser : lâchez le cyclique ; l'appareil s'arrête seul.",
            "Sie fliegen zu schnell rueckwaerts zum Schweben^oder Landen: Knueppel loslassen; er haelt von selbst an."));
    l.Say(l.Add(TUT_REASON, kReasonHoldUp),
          T("The hover hold keeps her up: lower the collective^a little, one press: $",
            "La tenue vous garde en l'air : baissez un peu^le pas collectif, une fois : $",
            "Der Schwebeflug haelt Sie oben: Kollektiv^etwas senken, einmal: $"));
    // A stick's throttle lever that flies the collective where it blocks
    // the step: the lever moved, or the key, which leaves the lever waiting
    // until it is moved to the collective (docs/flying.md).
    l.Say(l.Add(TUT_REASON, kReasonLeverDown),
          T("The throttle lever holds the collective down:^push the lever up, or hold the key (the lever^then waits until you move it): $",
            "La manette des gaz tient le pas collectif bas :^poussez-la, ou maintenez la touche (la manette^attend que vous la bougiez) : $",
            "Der Gashebel haelt das Kollektiv unten:^Hebel nach vorn, oder die Taste halten (der^Hebel wartet, bis Sie ihn bewegen): $"));
    l.Say(l.Add(TUT_REASON, kReasonLeverUp),
          T("The throttle lever holds her up: pull the lever^down a little, or press the key once (the lever^then waits until you move it): $",
            "La manette des gaz vous garde en l'air : baissez-la^un peu, ou une fois la touche (la manette^attend que vous la bougiez) : $",
            "Der Gashebel haelt Sie oben: Hebel etwas^zuruecknehmen, oder einmal die Taste (der^Hebel wartet, bis Sie ihn bewegen): $"));
}

// A lesson that starts the engines itself takes no key until it asks for them.
void KeysOffUntilStartUp(Lesson& l) { l.Add(TUT_INPUT_DISABLE); }

// The hover at about twenty metres, in the hold.
void HoverHeight(Lesson& l, const TutorialStepDesc& holdStep) {
    TutorialStepDesc& h = l.Add(TUT_STATE, kHoverHold, kTutorialStateHoverBand);
    l.Say(h, T("Hold the hover at about twenty metres.", "Tenez le stationnaire vers vingt mètres.",
               "Halten Sie den Schwebeflug bei etwa zwanzig Metern."));
    // The band takes the hold from 10 to 35 m: the praise names no height.
    h.completion = T("You are hovering in the hold.", "Vous êtes en stationnaire.", "Sie schweben.");
    Nags(h, holdStep.nag1Time, holdStep.nag1, holdStep.nag2Time, holdStep.nag2);
}

TutorialScriptDesc Lesson1(Lesson& l) {
    KeysOffUntilStartUp(l);
    l.Picture(1);
    l.Message(T("Lesson one: start the engines, lift off and hover.", "Leçon un : démarrage, décollage, stationnaire.",
                "Lektion eins: Anlassen, Abheben und Schweben."));
    l.Picture(2);
    // The lesson draws no world: the climb and the hover are flown on the
    // helmet's height readout, which it shows before the lift-off.
    const StartUpSteps steps = StartUp(l, [&l] {
        l.Picture(3);
        l.Message(T("Next you lift off and climb to about twenty metres.",
                    "Ensuite, décollez et montez à environ vingt mètres.",
                    "Dann heben Sie ab und steigen auf etwa zwanzig Meter."));
        l.NoPicture();
        TutorialStepDesc& height = l.Add(TUT_HILITE, 8, (kHeightReadoutLeft << 16) | kHeightReadoutTop,
                                         (kHeightReadoutRight << 16) | kHeightReadoutBottom);
        l.Say(height, T("Your height above the ground shows here, in feet:^twenty metres reads about sixty.",
                        "Votre hauteur sol s'affiche ici, en pieds :^vingt mètres, environ soixante.",
                        "Hier steht Ihre Hoehe ueber Grund in Fuss:^zwanzig Meter zeigen etwa sechzig."));
    });
    KeepHoverBand(l, steps.hold);
    // Still first, then the height. Off the ground and the hold at about
    // twenty metres are kept: a student who lets her sink onto the pad goes
    // back to the lift-off.
    TutorialStepDesc& still = l.Add(TUT_VELOCITY, 0, 0, 0);
    l.Say(still, T("Keep still over the pad.", "Restez immobile au-dessus de la plate-forme.",
                   "Bleiben Sie ruhig ueber dem Platz."));
    still.completion = T("Steady.", "Stable.", "Stabil.");
    Nags(still, 15, T("Keep still: leave the collective alone and let the hover hold settle.",
                      "Restez immobile : laissez le pas collectif, la tenue agit.",
                      "Ruhig bleiben: Kollektiv in Ruhe lassen, der Schwebeflug haelt Sie."),
         30, T("Still means no climbing, no sinking and no drifting: the hold does it.",
               "Immobile : ni montée, ni descente, ni dérive.",
               "Ruhig heisst: kein Steigen, kein Sinken, kein Driften."));
    HoverHeight(l, l.Step(steps.hold));
    Reasons(l);
    return l.Script(T("Lesson one complete. Well flown.", "Leçon un terminée. Bien volé.",
                      "Lektion eins beendet. Gut geflogen."));
}

TutorialScriptDesc Lesson2(Lesson& l, const FixVector& range) {
    KeysOffUntilStartUp(l);
    l.Message(T("Lesson two: fly north to the range and land there.", "Leçon deux : volez au nord et posez-vous.",
                "Lektion zwei: nach Norden fliegen und dort landen."));
    StartUp(l);
    // The picture goes with the words that explain it, not with the wait
    // for the key.
    l.Picture(1);
    l.Message(T("To fly forward you push the cyclic: the nose goes down and she moves ahead.",
                "Pour avancer, poussez le cyclique : le nez s'abaisse et l'appareil avance.",
                "Zum Vorwaertsfliegen den Steuerknueppel nach vorn: die Nase senkt sich."));
    l.NoPicture();
    TutorialStepDesc& forward = l.Add(TUT_INPUT, kCyclicForward);
    l.Say(forward, T("Push the cyclic forward: hold $", "Poussez le cyclique : $", "Steuerknueppel nach vorn: $"));
    Nags(forward, 10, T("Push the cyclic forward: hold $", "Poussez le cyclique : $", "Steuerknueppel nach vorn: $"),
         25, T("To fly forward, hold $", "Pour avancer, $", "Zum Vorwaertsfliegen $"));
    // Nearing the range: within 600 m of the middle of its two trucks, on
    // the map, not merely as far north. The braking is asked for there, so
    // that a student a few seconds late still stops within reach of them.
    TutorialStepDesc& go = l.Add(TUT_AREA, range.x, range.y, kRangeNear);
    // Its reminders say where the trucks are from where she is, as the place
    // step's: a student sent back to the lift-off from past the range is not
    // told to fly north.
    l.Say(go, T("Fly to the range, over the two trucks.", "Volez jusqu'au champ de tir, sur les camions.",
                "Fliegen Sie zum Schiessplatz, ueber die Lastwagen."));
    go.completion = T("You are nearing the range.", "Vous approchez du champ de tir.",
                      "Sie naehern sich dem Schiessplatz.");
    Nags(go, 8,
         T("You are on the ground: hold the collective up key^('=') until she lifts off.|"
           "The trucks are ahead: hold the cyclic forward key^('UP') a moment.|"
           "The trucks are behind you: turn round: hold the^left pedal key ('Z') until they are ahead.",
           "Vous êtes au sol : pas collectif ('=')^jusqu'au décollage.|"
           "Les camions sont devant : cyclique en avant^('UP') un instant.|"
           "Les camions sont derrière : demi-tour, palonnier^gauche ('Z') jusqu'à les avoir devant.",
           "Sie sind am Boden: Kollektiv hoch ('='),^bis er abhebt.|"
           "Die Lastwagen sind vorn: Knueppel nach vorn^('UP') einen Moment.|"
           "Die Lastwagen sind hinter Ihnen: wenden, linkes^Pedal ('Z') halten, bis sie vorn sind."),
         20,
         T("The trucks are to your left: hold the left pedal^key ('Z') until they are ahead.|"
           "The trucks are to your right: hold the right pedal^key ('X') until they are ahead.|"
           "Keep going: the trucks are ahead.|"
           "You are at the range.",
           "Les camions sont à gauche : palonnier gauche^('Z') jusqu'à les avoir devant.|"
           "Les camions sont à droite : palonnier droit^('X') jusqu'à les avoir devant.|"
           "Continuez : les camions sont devant.|"
           "Vous êtes au champ de tir.",
           "Die Lastwagen sind links: linkes Pedal ('Z')^halten, bis sie vorn sind.|"
           "Die Lastwagen sind rechts: rechtes Pedal ('X')^halten, bis sie vorn sind.|"
           "Weiter so: die Lastwagen sind vorn.|"
           "Sie sind am Schiessplatz."));
    const int32_t holdStep =
        SlowThenHold(l, T("Slow down: hold the cyclic back until the^airspeed (KT) reads under fifteen knots: $",
                          "Ralentissez : cyclique en arrière jusqu'à^moins de quinze noeuds (KT) : $",
                          "Abbremsen: Steuerknüppel zurück, bis die^Fahrt (KT) unter fünfzehn Knoten ist: $"),
                     T("To hold the hover and stop, press $", "Tenue de stationnaire pour vous arrêter : $",
                       "Schwebeflug halten und anhalten: $"));
    KeepHold(l, holdStep);
    TutorialStepDesc& stop = l.Add(TUT_VELOCITY, 0, 0, -1);
    l.Say(stop, T("Wait until you stop.", "Attendez l'arrêt.", "Warten Sie, bis Sie stehen."));
    stop.completion = T("Stopped.", "Arrêté.", "Angehalten.");
    Nags(stop, 15, T("The hover hold is stopping you: leave the controls alone.",
                     "La tenue vous arrête : ne touchez à rien.", "Der Schwebeflug haelt Sie an: nichts anfassen."),
         30, T("Wait until the helicopter stands still over the ground.", "Attendez l'immobilité.",
               "Warten Sie, bis er still steht."));
    // Lowering the collective lets go of the hold, and the landing ends the
    // flight: neither is kept any more.
    l.Release(kHoverHold);
    l.Release(kTutorialStateSlow);
    l.Release(kCollectiveUp);
    // Stopped away from the trucks (braked late, or early): told where they
    // are and the keys that bring her over them, by where she is (the lesson
    // paces her there no faster than the hover hold takes; past them she
    // turns round, as flying backwards takes her only while a key is held), and stopped
    // there in the hold before he sets her down; beside them this passes in
    // two seconds without words. The reminders, '|'-separated, in the
    // order of TutorialOverPart.
    const TutorialText overFirst = T("On the ground, away from the trucks: hold the^collective up key ('=') until she lifts off.|"
           "The trucks are ahead: cyclic forward key ('UP')^a moment; over them, press 'H' key.|"
           "The trucks are behind: turn with the left^pedal key ('Z') until they are ahead.",
           "Au sol loin des camions : décollez d'abord,^pas collectif ('=') jusqu'au décollage.|"
           "Les camions sont devant : cyclique en avant^('UP') un instant ; au-dessus, touche 'H'.|"
           "Camions derrière : demi-tour, palonnier^gauche ('Z') jusqu'à les avoir devant.",
           "Sie stehen fern der Lastwagen: erst abheben,^Kollektiv hoch ('='), bis er abhebt.|"
           "Die Lastwagen sind vorn: Knueppel nach vorn^('UP') einen Moment; darueber 'H' Taste.|"
           "Lastwagen hinter Ihnen: wenden, linkes^Pedal ('Z') halten, bis sie vorn sind.");
    const TutorialText overThen = T("The trucks are to your left: left pedal key ('Z')^until they are ahead.|"
           "The trucks are to your right: right pedal key^('X') until they are ahead.|"
           "Keep going: over the trucks, press 'H' key.|"
           "Over the trucks: press 'H' key:^the hover hold stops her.",
           "Camions à gauche : palonnier gauche ('Z')^jusqu'à les avoir devant.|"
           "Camions à droite : palonnier droit ('X')^jusqu'à les avoir devant.|"
           "Continuez : au-dessus des camions, touche 'H'.|"
           "Au-dessus des camions : touche 'H' :^la tenue vous arrête.",
           "Lastwagen links: linkes Pedal ('Z')^halten, bis sie vorn sind.|"
           "Lastwagen rechts: rechtes Pedal ('X')^halten, bis sie vorn sind.|"
           "Weiter so: ueber den Lastwagen 'H' Taste.|"
           "Ueber den Lastwagen: 'H' Taste:^der Schwebeflug haelt Sie an.");
    TutorialStepDesc& there = l.Add(TUT_OVER, range.x, range.y, kRangeRadius);
    Nags(there, 4, overFirst, 20, overThen);
    TutorialStepDesc& land = l.Add(TUT_INPUT, kCollectiveDown);
    l.Say(land, T("Lower the collective a little, one press: $", "Baissez un peu le pas collectif, une fois : $",
                  "Kollektiv etwas senken, einmal: $"));
    Nags(land, 15, T("Press once: $", "Une fois : $", "Einmal: $"), 30, T("Lower the collective to land: $", "$", "$"));
    // Landed means the gear on the ground within 250 m of the trucks, at
    // rest: a hover a few metres up, or a landing far from them, is not.
    TutorialStepDesc& down = l.Add(TUT_LANDED, range.x, range.y, kRangeRadius);
    l.Say(down, T("Let her settle onto the ground beside the trucks.", "Laissez-le se poser près des camions.",
                  "Lassen Sie ihn bei den Lastwagen aufsetzen."));
    down.completion = T("Landed.", "Posé.", "Gelandet.");
    Nags(down, 20, T("Set her down beside the two trucks: lower^the collective a little, one press: $",
                     "Posez-vous près des camions : baissez un peu^le pas collectif, une fois : $",
                     "Bei den Lastwagen aufsetzen: Kollektiv^etwas senken, einmal: $"),
         // Away from them, where they are from where she is, as the place
         // step says.
         15, TutorialText{overFirst.en + "|" + overThen.en, overFirst.fr + "|" + overThen.fr,
                          overFirst.de + "|" + overThen.de});
    Reasons(l);
    return l.Script(T("Lesson two complete.", "Leçon deux terminée.", "Lektion zwei beendet."));
}

TutorialScriptDesc Lesson3(Lesson& l) {
    l.Message(T("Lesson three: two trucks stand on the range to the north.", "Leçon trois : deux camions sont au nord.",
                "Lektion drei: zwei Lastwagen stehen im Norden."));
    l.Message(T("Destroy one of them with the gun.", "Détruisez-en un au canon.",
                "Zerstören Sie einen mit der Kanone."));
    l.Picture(1);
    l.Message(T("The sight holds the target you pick.", "Le viseur garde la cible choisie.",
                "Das Visier haelt das gewaehlte Ziel."));
    l.NoPicture();
    // With both trucks destroyed, and not by the gun, the lesson can no
    // longer be done: it says so and ends.
    l.Keep(kTutorialStateGunTarget + kRangeGroup, -1,
           T("Both trucks are destroyed, and not by the gun: the lesson ends.",
             "Les deux camions sont détruits, pas au canon : la leçon s'arrête.",
             "Beide Lastwagen zerstoert, nicht mit der Kanone: Ende der Lektion."));
    // Picked means a truck in the sight, not the key: a group a burst fired
    // before already destroyed leaves nothing to pick, and the step passes.
    TutorialStepDesc& target = l.Add(TUT_TARGET, kRangeGroup, 0, kNextTarget);
    l.Say(target, T("Pick a truck as your target: press $", "Choisissez un camion comme cible : $",
                    "Einen Lastwagen als Ziel waehlen: $"));
    target.completion = T("Target locked: the sight follows the truck.", "Cible acquise.", "Ziel erfasst.");
    Nags(target, 15, T("Pick a truck on the range: press $", "Choisissez un camion : $", "Waehlen Sie einen Lastwagen: $"),
         30, T("Until the sight holds a truck, press $", "Pour choisir une cible, $", "Zum Zielwaehlen $"));
    TutorialStepDesc& arm = l.Add(TUT_INPUT, kMasterArm, 0, kTutorialInputState);
    const int32_t armStep = l.Last();
    l.Say(arm, T("Arm the weapons: press $", "Armez : $", "Waffen scharf: $"));
    arm.completion = T("Weapons armed.", "Armes prêtes.", "Waffen scharf.");
    Nags(arm, 15, T("The weapons are safe. Press $", "Armes en sécurité. $", "Die Waffen sind gesichert. $"),
         30, T("To arm the weapons, press $", "Pour armer, $", "Zum Scharfmachen $"));
    l.Keep(kMasterArm, armStep, T("The weapons are safe: to arm them, press $", "Armes en sécurité : pour armer, $",
                                  "Die Waffen sind gesichert: scharf mit $"));
    // A truck the gun destroyed since the lesson began: a burst fired before
    // this step counts, a missile's kill does not.
    TutorialStepDesc& fire = l.Add(TUT_KILL, kRangeGroup, 1, kTutorialKillGun);
    l.Say(fire, T("Fire the gun at the truck until it burns.", "Tirez au canon jusqu'à sa destruction.",
                  "Feuern Sie mit der Kanone, bis er brennt."));
    fire.completion = T("Target destroyed.", "Cible détruite.", "Ziel zerstoert.");
    Nags(fire, 20, T("Fire the gun at the truck: it burns after a few bursts.", "Tirez au canon sur le camion.",
                     "Feuern Sie mit der Kanone auf den Lastwagen."), 30,
         T("Hold the gun trigger on the truck.", "Gardez le canon sur le camion.", "Halten Sie drauf."));
    return l.Script(T("Lesson three complete.", "Leçon trois terminée.", "Lektion drei beendet."));
}

TutorialScriptDesc Lesson4(Lesson& l, const FixVector& waypoint) {
    KeysOffUntilStartUp(l);
    l.Picture(1);
    l.Message(T("Lesson four: the autopilot flies your route.", "Leçon quatre : le pilote automatique.",
                "Lektion vier: der Autopilot fliegt Ihre Route."));
    l.NoPicture();
    l.Add(TUT_MFD_SELECT, kTsdPage, 1);
    l.Message(T("The right display shows the map with the route.", "L'écran droit montre la carte.",
                "Die rechte Anzeige zeigt die Karte mit der Route."));
    // The helmet's route readouts (waypoint, time and distance to go) at
    // the right of the view: the frame is above the screen's middle, so the
    // text goes below, clear of the helmet symbology.
    TutorialStepDesc& route = l.Add(TUT_HILITE, 6, (kRouteReadoutsLeft << 16) | kRouteReadoutsTop,
                                    (kRouteReadoutsRight << 16) | kRouteReadoutsBottom);
    l.Say(route, T("Your helmet shows the waypoint, the time and the distance to it.",
                   "Le casque indique le point, le temps et la distance.",
                   "Der Helm zeigt Wegpunkt, Zeit und Entfernung."));
    StartUp(l);
    // The autopilot lets go of the hover hold; it is what is kept until the
    // student takes the controls.
    TutorialStepDesc& on = l.Add(TUT_INPUT, kAutopilotOn, 0, kTutorialInputState);
    const int32_t onStep = l.Last();
    l.Say(on, T("Engage the autopilot: press $", "Pilote automatique : $", "Autopilot ein: $"));
    on.completion = T("Autopilot on.", "Pilote automatique en marche.", "Autopilot ein.");
    Nags(on, 15, T("The autopilot is off. Press $", "Pilote automatique coupé. $", "Der Autopilot ist aus. $"),
         30, T("For the autopilot, press $", "$", "$"));
    l.Keep(kAutopilotOn, onStep, T("The autopilot is off: to engage it again, press $",
                                   "Le pilote automatique est coupé : pour le remettre, $",
                                   "Der Autopilot ist aus: wieder ein mit $"));
    TutorialStepDesc& turn = l.Add(TUT_WAYPOINT_DIR, 0);
    l.Say(turn, T("It turns toward the first waypoint.", "Il vire vers le premier point.",
                   "Er dreht zum ersten Wegpunkt."));
    turn.completion = T("On course.", "En route.", "Auf Kurs.");
    Nags(turn, 20, T("Leave the controls alone: the autopilot turns you.", "Ne touchez à rien : il vire.",
                     "Nichts anfassen: der Autopilot dreht Sie."),
         30, T("The autopilot turns you toward the first waypoint.", "Il vire vers le premier point.",
               "Er dreht Sie zum ersten Wegpunkt."));
    // Reached where the navigation takes it as reached, as the helmet shows.
    TutorialStepDesc& reach = l.Add(TUT_AREA, waypoint.x, waypoint.y, kTutorialWaypointReached);
    l.Say(reach, T("Let it fly you to the waypoint.", "Laissez-le voler jusqu'au point.",
                   "Lassen Sie sich zum Wegpunkt fliegen."));
    reach.completion = T("Waypoint reached.", "Point atteint.", "Wegpunkt erreicht.");
    Nags(reach, 20, T("The autopilot flies you to the waypoint: leave the controls alone.",
                      "Le pilote automatique vous mène au point.",
                      "Der Autopilot fliegt Sie zum Wegpunkt."),
         30, T("Your helmet shows the distance to the waypoint.", "Le casque indique la distance au point.",
               "Der Helm zeigt die Entfernung zum Wegpunkt."));
    l.Release(kAutopilotOn);
    TutorialStepDesc& off = l.Add(TUT_INPUT, kAutopilotOff, 0, kTutorialInputState);
    l.Say(off, T("Take the controls: press $", "Reprenez les commandes : $", "Uebernehmen Sie: $"));
    off.completion = T("You have the controls.", "Vous avez les commandes.", "Sie haben die Steuerung.");
    Nags(off, 15, T("The autopilot is still on. Press $", "Il est encore en marche. $", "Er ist noch an. $"),
         30, T("To switch the autopilot off, press $", "$", "$"));
    // The autopilot part is done: from here on a landing sends him back to
    // the lift-off alone, not through the autopilot again.
    TutorialStepDesc& air = l.Add(TUT_STATE, kCollectiveUp, kCollectiveUp);
    const int32_t airStep = l.Last();
    l.Say(air, T("Keep her in the air: the collective up key is $", "Restez en l'air : le pas collectif monte avec $",
                 "Bleiben Sie in der Luft: Kollektiv hoch mit $"));
    Nags(air, 10, T("You are on the ground: hold until she lifts off: $", "Vous êtes au sol : jusqu'au décollage, $",
                    "Sie sind am Boden: bis er abhebt, $"),
         20, T("Lift off: hold until she leaves the ground: $", "Décollez : $", "Abheben: $"));
    l.Keep(kCollectiveUp, airStep, T("You are on the ground: hold until she lifts off: $",
                                     "Vous êtes au sol : jusqu'au décollage, $", "Sie sind am Boden: bis er abhebt, $"));
    // The student flies her himself: he slows her and stops her in the
    // hover hold before the lesson ends.
    SlowThenHold(l, T("Now slow her down yourself: hold the cyclic back^until the airspeed (KT) reads under fifteen knots: $",
                      "Ralentissez vous-même : cyclique en arrière^jusqu'à moins de quinze noeuds (KT) : $",
                      "Jetzt selbst abbremsen: Knueppel zurueck, bis^die Fahrt (KT) unter fuenfzehn Knoten ist: $"),
                 T("Stop in the hover hold: press $", "Arrêtez-vous en stationnaire : $", "Im Schwebeflug anhalten: $"));
    Reasons(l);
    return l.Script(T("Lesson four complete.", "Leçon quatre terminée.", "Lektion vier beendet."));
}

// ---------------------------------------------------------------- writing

// The longest quiet a waiting step may leave a student in, in seconds.
constexpr int32_t kMostQuiet = 30;
// What the tutor keeps of the words and reminders, and of a confirmation.
constexpr size_t kMostWords = 511, kMostConfirmation = 159;
// The widest a row of a lesson's words may be on the 320-wide screen (its
// small font), pixels: a wider row runs off both edges.
constexpr int32_t kWidestRow = 312;

// A step whose reminders say where a place is from where she is: its nag
// texts hold them '|'-separated (a landing's nag 2 alone).
bool PlaceReminders(const TutorialStepDesc& s) {
    return s.type == TUT_OVER || (s.type == TUT_AREA && s.nag1.en.find('|') != std::string::npos) ||
           (s.type == TUT_LANDED && s.nag2.en.find('|') != std::string::npos);
}

// Whether nag `n` (1 or 2) of the step holds a place's reminders, each
// spoken from a file of its own.
bool PlaceNag(const TutorialStepDesc& s, int n) { return PlaceReminders(s) && (n == 2 || s.type != TUT_LANDED); }

// A place step's reminders: its nag text cut at each '|'.
std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t cut = text.find('|', from);
        parts.push_back(text.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos) return parts;
        from = cut + 1;
    }
}

int32_t RowWidth(const std::string& row) {
    static const FontDesc font = DemoTinyFont(kPalSymbology, kPalShadeGreen, kPalBlack);
    int32_t w = 0;
    for (unsigned char c : row)
        if (c < font.glyphs.size() && font.glyphs[c].present) w += font.glyphs[c].width;
    return w;
}

// Whether step `back` teaches the state: a key step of its command's state,
// or a state step.
bool Teaches(const TutorialStepDesc& back, int32_t state) {
    return (back.type == TUT_INPUT && back.z == kTutorialInputState && back.x == state) ||
           (back.type == TUT_STATE && back.y == state);
}

bool WriteLesson(const Tree& tree, int number, MissionDesc m, const TutorialScriptDesc& script,
                 const std::vector<Canvas>& pictures, std::string* error) {
    char file[16];
    std::snprintf(file, sizeof file, "TUT%02d.IFF", number);
    if (const std::string fault = LessonFault(script); !fault.empty()) {
        *error = std::string(file) + ": " + fault;
        return false;
    }
    m.tutr = BuildTutorialChunk(script);
    const std::vector<uint8_t> image = BuildMissionImage(m);
    if (!tree.Write(DataFile(DataDir::Campaign, file), std::string(image.begin(), image.end()), error)) return false;
    const std::string dir = DataFile(DataDir::Tutorial, std::to_string(number)) + "\\";
    for (size_t i = 0; i < pictures.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tpic%04d.lbm", static_cast<int>(i) + 1);
        if (!tree.Write(dir + name, Picture(pictures[i]), error)) return false;
    }
    std::vector<std::pair<std::string, std::string>> spoken = {
        {script.endName, script.endText.substr(0, script.endText.find('~'))}};
    for (const TutorialStepDesc& s : script.steps) {
        spoken.emplace_back(s.messageName, s.message.en);
        spoken.emplace_back(s.completionName, s.completion.en);
        // A place step's reminders are spoken one by one: the nag's name and
        // the reminder's number.
        for (const auto& [n, name, text] : {std::tuple{1, s.nag1Name, s.nag1.en}, std::tuple{2, s.nag2Name, s.nag2.en}}) {
            if (!PlaceNag(s, n) || name.empty()) {
                spoken.emplace_back(name, text);
                continue;
            }
            const std::vector<std::string> parts = Parts(text);
            for (size_t k = 0; k < parts.size(); ++k) spoken.emplace_back(name + std::to_string(k % 10), parts[k]);
        }
    }
    // Each message lasts as long as its text takes to read, so the text stays
    // up while it is said.
    std::vector<SpokenLine> lines;
    for (const auto& [name, text] : spoken)
        if (!name.empty()) lines.push_back({name, text, text.size()});
    const std::vector<std::string> speech = Speak(Voice::Tutor, lines);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!tree.Write(dir + lines[i].file + ".raw", speech[i], error)) return false;
    return true;
}

bool WriteLessons(const Tree& tree, std::string* error) {
    if (!WriteKeySpeech(tree, error)) return false;
    const MissionDesc base = LessonMission();
    FixVector pad, range;
    if (!PlayerStart(base, &pad, error) || !GroupCentre(base, kRangeGroup, &range, error)) {
        *error = "the lessons: " + *error;
        return false;
    }

    Lesson one(1), two(2), three(3), four(4);
    if (!WriteLesson(tree, 1, base, Lesson1(one), {PictureOnPad(), PictureRotor(), PictureLiftOff()}, error))
        return false;
    if (!WriteLesson(tree, 2, base, Lesson2(two, range), {PictureForward()}, error)) return false;
    MissionDesc armed = base;
    armed.engineRunning = 1;
    if (!WriteLesson(tree, 3, armed, Lesson3(three), {PictureSight()}, error)) return false;
    // The route: a kilometre north-east, and back to the pad.
    MissionDesc route = base;
    const FixVector waypoint{pad.x + 600 * kMetre, pad.y + 800 * kMetre, 0};
    route.imsnName = "LESSON4";
    route.imsn = {MissionWaypointDesc{0, waypoint.x, waypoint.y, 0, "WP1", 0},
                  MissionWaypointDesc{0, pad.x, pad.y, 0, "HOME", 0}};
    return WriteLesson(tree, 4, route, Lesson4(four, waypoint), {PictureRoute()}, error);
}

const RegisterFamily kTutorial("tutorial", WriteLessons);

}  // namespace

bool PlayerStart(const MissionDesc& m, FixVector* at, std::string* error) {
    for (const ObjectDesc& o : m.objects)
        if (o.chunk == "PLYA") {
            *at = o.position;
            return true;
        }
    *error = "the mission has no player (PLYA) record";
    return false;
}

bool GroupCentre(const MissionDesc& m, int32_t group, FixVector* at, std::string* error) {
    int64_t x = 0, y = 0;
    int64_t count = 0;
    for (const ObjectDesc& o : m.objects)
        if (GroupOfWord(o.tail.group) == group) {
            x += o.position.x;
            y += o.position.y;
            ++count;
        }
    if (count == 0) {
        *error = "the mission has no unit of group " + std::to_string(group);
        return false;
    }
    *at = FixVector{static_cast<int32_t>(x / count), static_cast<int32_t>(y / count), -1};
    return true;
}

// What a lesson must not do to a student: wait for him without telling him
// again, at least every kMostQuiet seconds, what it waits for; keep a state
// without words for its stopping or a step to go back to that teaches it;
// lose the words after a key's name (the key name takes the place of the
// "$" and of all that follows it), name a key where the step has none, or
// show a row wider than the screen. Empty when the script is sound.
std::string LessonFault(const TutorialScriptDesc& script) {
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const TutorialStepDesc& s = script.steps[i];
        const std::string at = "step " + std::to_string(i) + " (type " + std::to_string(s.type) + ")";
        int32_t keyCommand = s.type == TUT_INPUT || s.type == TUT_STATE || s.type == TUT_MESSAGE ? s.x : -1;
        if (s.type == TUT_TARGET) keyCommand = s.z > 0 ? s.z : -1;
        if (s.type == TUT_LANDED) keyCommand = kCollectiveDown;
        if (s.type == TUT_REASON) keyCommand = s.x >= 0 && s.x < kTutorialReasons ? kTutorialReasonKey[s.x] : -1;
        if (s.type == TUT_KEEP && s.y >= 0 && s.y < static_cast<int32_t>(i)) {
            const TutorialStepDesc& back = script.steps[s.y];
            keyCommand = back.type == TUT_INPUT || back.type == TUT_STATE ? back.x : -1;
        }
        for (const TutorialText* t : {&s.message, &s.completion, &s.nag1, &s.nag2})
            for (const std::string* text : {&t->en, &t->fr, &t->de}) {
                // The tutor keeps 511 characters of the words and the
                // reminders, 159 of a confirmation: the rest would be lost.
                const size_t most = t == &s.completion ? kMostConfirmation : kMostWords;
                if (text->size() > most)
                    return at + ": words longer than the tutor keeps (" + std::to_string(text->size()) +
                           " characters, " + std::to_string(most) + " kept): \"" + *text + "\"";
                const size_t mark = text->find('$');
                if (mark != std::string::npos && mark + 1 != text->size())
                    return at + ": words after the key's name are lost: \"" + *text + "\"";
                if (mark != std::string::npos && keyCommand < 0)
                    return at + ": names a key where the step has none: \"" + *text + "\"";
                // The longest key words the lessons use take the "$".
                const std::string shown = mark == std::string::npos ? *text : text->substr(0, mark) + "'UMSCH.-A' Taste.";
                for (size_t from = 0; from <= shown.size();) {
                    const size_t cut = std::min(shown.find_first_of(PlaceReminders(s) ? "^|" : "^", from), shown.size());
                    if (RowWidth(shown.substr(from, cut - from)) > kWidestRow)
                        return at + ": a row wider than the screen: \"" + shown.substr(from, cut - from) + "\"";
                    from = cut + 1;
                }
            }
        bool waits = false, repeats = true, bounds = false;
        switch (s.type) {
        case TUT_INPUT: case TUT_POSITION: case TUT_VELOCITY: case TUT_TUNNEL: case TUT_FOR: case TUT_TARGET:
        case TUT_KILL: case TUT_RWR_DETECT: case TUT_RWR_LAUNCH: case TUT_WAYPOINT_DIR: case TUT_AREA:
            waits = true;
            break;
        // The hover band's reminders go by where she is, each every its own time.
        // So do the slow step's: forward or backwards, each every nag 1 time.
        case TUT_STATE: waits = true; bounds = s.y == kTutorialStateHoverBand || s.y == kTutorialStateSlow; break;
        case TUT_POSITION_BOUNDS: case TUT_VELOCITY_BOUNDS: case TUT_TUNNEL_BOUNDS: case TUT_LANDED:
        case TUT_OVER:
            waits = bounds = true;
            break;
        case TUT_NOE: waits = true; repeats = false; break;
        default: break;
        }
        if (waits && (s.nag1Time <= 0 || s.nag1.en.empty() || (repeats && (s.nag2Time <= 0 || s.nag2.en.empty()))))
            return at + ": waits for the student without reminding him";
        if (PlaceReminders(s))
            for (const std::string* text : {&s.nag1.fr, &s.nag1.de, &s.nag2.fr, &s.nag2.de})
                if (Parts(*text).size() != Parts(text == &s.nag1.fr || text == &s.nag1.de ? s.nag1.en : s.nag2.en).size())
                    return at + ": a language has not every reminder of the place";
        // The common rule says nag 2 at nag 2 time from the step's start,
        // then every nag 2 time: one no later than nag 1 follows it at once.
        if (waits && (s.nag1Time > kMostQuiet || (repeats && s.nag2Time > kMostQuiet) ||
                      (repeats && !bounds && s.nag2Time <= s.nag1Time)))
            return at + ": leaves the student without words for more than " + std::to_string(kMostQuiet) + " s";
        if (s.type == TUT_KEEP && s.z != kTutorialKeepEnd) {
            if (s.message.en.empty()) return at + ": keeps a state without words for its stopping";
            if (s.y != -1 && (s.y < 0 || s.y >= static_cast<int32_t>(i) || !Teaches(script.steps[s.y], s.x)))
                return at + ": keeps a state and goes back to a step that does not teach it";
        }
    }
    return {};
}
}  // namespace mkworld
