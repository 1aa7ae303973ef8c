// The tutorial's step engine, its script and key-name readers and its
// overlay. See god/tutorial.h.
#include "god/tutorial.h"
#include "god/tutorkeys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "god/camera.h"
#include "god/cntrl.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/missname.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "navmap/popup.h"
#include "objects/objects.h"
#include "options/options.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/fixmath.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "render/frame.h"
#include "render/rndrcpit.h"
#include "sound/sound.h"
#include "sound/speech.h"

TutorialScript Tutorial;
TutorialState TutorialStatus = [] {
    TutorialState s{};
    s.inputFlag = 1;
    s.killStart = -1;
    s.firstPicture = 1;
    for (auto& k : s.kept) k = {-1, -1, -1};
    return s;
}();

namespace {

constexpr const char* kStepNames[kTutorialStepTypes] = {
    "TUT_MESSAGE",     "TUT_TIMED",       "TUT_PICTURE",       "TUT_HILITE",         "TUT_INPUT",
    "TUT_POSITION",    "TUT_POSITION_BOUNDS", "TUT_VELOCITY",  "TUT_VELOCITY_BOUNDS", "TUT_TUNNEL",
    "TUT_TUNNEL_BOUNDS", "TUT_FOR",       "TUT_TARGET",        "TUT_KILL",           "TUT_RWR_DETECT",
    "TUT_RWR_LAUNCH",  "TUT_HIT",         "TUT_INPUT_DISABLE", "TUT_INPUT_ENABLE",   "TUT_INPUT_FORCE",
    "TUT_WAIT_ESC",    "TUT_MFD_SELECT",  "TUT_NOE",           "TUT_NOT_PAINTED",    "TUT_WAYPOINT_DIR",
    "TUT_AREA",        "TUT_STATE",       "TUT_KEEP",          "TUT_LANDED",         "TUT_OVER",
    "TUT_REASON"};

constexpr int32_t kSpeechLifetime = 30;
constexpr int32_t kRegionHorizontal = 64000, kRegionVertical = 640;
constexpr int32_t kVelocityHorizontal = 330, kVelocityVertical = 660;
// A velocity target of 0 on an axis asks the student to be still along it:
// within half a metre per second, not the 2.6 m/s (5.2 m/s up and down) a
// speed is judged to.
constexpr int32_t kVelocityStill = 64;
constexpr Fixed kHoldXY = 8 << 16, kHoldZ = 2 << 16;
// Landed means at rest: under a metre a second along the ground.
constexpr int32_t kLandedSpeed = 128;
// Moving toward a place faster than this (world units a second, 4 m/s),
// she is told to keep going.
constexpr int32_t kOverClosing = 512;
// A TUT_OVER reminder waits until what it speaks of has held this long.
constexpr Fixed kOverSettle = 1 << 16;
constexpr Fixed kEndShowTime = 5 << 16;
constexpr uint16_t kSkipKey = 0x3846;   // Alt + Scroll Lock
constexpr uint16_t kEscKey = 1;
// The group whose kill counter says the lesson was completed.
constexpr int32_t kLessonDoneGroup = 16;
constexpr int32_t kLastMfdPage = 6;   // 0 SYS .. 6 engine

// A step that waits for the student (the others run by themselves).
bool StepWaits(int32_t type) {
    switch (type) {
    case TUT_MESSAGE: case TUT_TIMED: case TUT_PICTURE: case TUT_HILITE: case TUT_HIT: case TUT_INPUT_DISABLE:
    case TUT_INPUT_ENABLE: case TUT_INPUT_FORCE: case TUT_MFD_SELECT: case TUT_NOT_PAINTED: case TUT_KEEP:
    case TUT_REASON:
        return false;
    default: return true;
    }
}

// The steps skipped with Alt+Scroll Lock since the lesson began.
bool g_skipped[kTutorialMaxSteps] = {};

TutorialStep& Current() { return Tutorial.steps[TutorialStatus.stepIndex]; }
bool InStep() { return TutorialStatus.stepIndex >= 0 && TutorialStatus.stepIndex < Tutorial.stepCount; }

void Cut(char* out, size_t size, const char* text) {
    if (size == 0) return;
    std::snprintf(out, size, "%s", text ? text : "");
}

// A language block: one string, or, when longer than one character, the
// English, French and German texts and any further ones, which are dropped.
void ReadLanguageBlock(IffChunk* chunk, char* out, size_t size) {
    std::string texts[3];
    texts[0] = iffReadString(chunk);
    if (texts[0].size() > 1) {
        texts[1] = iffReadString(chunk);
        texts[2] = iffReadString(chunk);
    }
    const int32_t language = GetLanguage();
    const int32_t pick = language >= 0 && language <= 2 ? language : 0;
    Cut(out, size, texts[pick].c_str());
}

void ReadName(IffChunk* chunk, char (&out)[9]) { Cut(out, sizeof out, iffReadString(chunk)); }

Fixed WholeSeconds(Fixed t) { return t >> 16; }

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// ---------------------------------------------------------------- key names
const char* KeyNameOf(int32_t scan) {
    if (scan < 0 || scan >= kKeyNameCount) return "NONE";
    return KeyNames[scan];
}

uint16_t CommandKey(int32_t command) {
    KeyTableEntry* table = nullptr;
    GetKeyTables(&table, nullptr, nullptr);
    if (!table || command < 0 || command >= kKeyCommandCount) return 0;
    return table[command].code;
}

// The first "$" of the text cut off and the name of command x's key put in
// its place; returns whether the text had one.
bool PlaceKeyName(char* text, size_t size, int32_t command, bool nag2) {
    char* mark = std::strchr(text, '$');
    if (!mark) return false;
    *mark = '\0';
    char name[96];
    KeyPlaceholderText(name, sizeof name, CommandKey(command), GetLanguage(), nag2);
    const size_t used = std::strlen(text);
    if (used < size) std::snprintf(text + used, size - used, "%s", name);
    return true;
}

// ---------------------------------------------------------------- speech and text
bool SpeechAvailable() { return SpeechOn != 0 && NumberChannels >= 1; }

bool SpeechChannelIdle() {
    if (SoundChannels[0].effect || SpeechStream.active) return false;
    const char* name = TutorialStatus.speechName;
    return !(name && name[0] && SpeechQueueHolds(name, 8));
}

// Whether the words up now were heard: their speech played (a speech file
// missing or unreadable, or no slot free for it, leaves them unspoken), and
// from what time of theirs they are shown instead because they were not.
struct Hearing {
    bool heard = false, unspoken = false;
    Fixed unspokenAt = 0;
};
Hearing g_hearing;

// Followed every frame the words are up: the words' speech seen playing, or
// the speech channel idle without it having played, after which the words
// are drawn for their reading time whatever the text setting says.
void FollowSpeech() {
    TutorialState& s = TutorialStatus;
    Hearing& h = g_hearing;
    if (!s.shownText || !s.shownText[0] || h.heard || h.unspoken || !SpeechAvailable()) return;
    const SoundEffect* playing = SoundChannels[0].effect;
    if (SpeechStream.active && playing && s.speechName && std::strncmp(playing->name, s.speechName, 8) == 0) {
        h.heard = true;
    } else if (SpeechChannelIdle()) {
        h.unspoken = true;
        h.unspokenAt = s.textTimer;
    }
}

// The time the words take to read at twelve characters a second.
int64_t ReadTime(const char* text) { return text ? static_cast<int64_t>(std::strlen(text)) * 65536 / 12 : 0; }

void SayNag(const char* name, const char* text) {
    TutorialSpeak(name);
    TutorialShowText(text);
}

// Whether the lesson is to say nothing new yet: its words are still up (a
// step is judged meanwhile, its reminders wait).
bool WordsUp() { return !TutorialStatus.messageDone; }

void SayCompletion(const TutorialStep& step) { SayNag(step.completionName, step.completionText); }

void Complete(bool pause) {
    TutorialStatus.complete = 1;
    TutorialStatus.delayTimer = pause ? 0 : kTutorialNoPause;
}

void CompleteWithMessage(const TutorialStep& step) {
    SayCompletion(step);
    Complete(false);
}

int32_t KeyCommandOf(const TutorialStep& step);

// The reminders of a step that waits: the first after nag 1 time, then one
// every nag 2 time.
void CommonNag(TutorialStep& step) {
    TutorialState& s = TutorialStatus;
    if (WordsUp()) return;
    const int32_t seconds = WholeSeconds(s.stepTimer);
    int32_t bit = 0;
    if (seconds >= step.nag1Time && s.nagCount == 0) {
        SayNag(step.nag1Name, step.nag1Text);
        ++s.nagCount;
        bit = 2;
    } else if (seconds >= step.nag2Time && s.nagCount > 0) {
        SayNag(step.nag2Name, step.nag2Text);
        s.stepTimer -= step.nag2Time << 16;
        ++s.nagCount;
        bit = 4;
    }
    if (bit && (step.keyMask & bit) && KeyCommandOf(step) >= 0) {
        SpeakKeyName(CommandKey(KeyCommandOf(step)));
        s.keyPending = 1;
    }
}

// The hover at about twenty metres: each reminder reads where she is and
// where she goes, so that doing what it says, again and again, brings her
// there. The hold on outside the band: nag 2 (a collective key toward the
// band, then H there). The hold off while she drifts slowly toward twenty
// metres (in the band too: the words asked for twenty, not for its edge):
// the instruction again (H at about twenty metres), every nag 2 time from
// outside the band, nag 1 time in it. Otherwise (near twenty metres, still,
// moving away or fast): nag 1, switch the hold on where she is, which
// stops her.
void HoverBandNag(TutorialStep& step, const TutorialWorldView& w) {
    TutorialState& s = TutorialStatus;
    if (WordsUp()) return;
    const int32_t seconds = WholeSeconds(s.stepTimer);
    const int32_t h = w.position.z - w.groundHeight, vz = w.velocity.z >> 16;
    const bool high = h > kTutorialHoverHigh, low = h < kTutorialHoverLow;
    const bool below = h < kTutorialHoverAim - kTutorialHoverNear, above = h > kTutorialHoverAim + kTutorialHoverNear;
    const bool toward = !w.hoverHold && ((below && vz > kTutorialDrift && vz <= 2 * kTutorialClimbMost) ||
                                         (above && vz < -kTutorialDrift && vz >= -2 * kTutorialSinkMost));
    int32_t kind;   // 0 the instruction, 1 nag 1, 2 nag 2
    if (w.hoverHold && (high || low)) kind = 2;
    else if (toward) kind = 0;
    else kind = 1;
    // Far from the band the instruction comes again every nag 2 time; in it,
    // short of twenty metres, as often as the other reminders.
    const int32_t every = kind == 0 && (high || low) ? step.nag2Time : step.nag1Time;
    if (seconds < every) return;
    const char* name = kind == 0 ? step.messageName : kind == 1 ? step.nag1Name : step.nag2Name;
    const char* text = kind == 0 ? step.messageText : kind == 1 ? step.nag1Text : step.nag2Text;
    SayNag(name, text);
    s.stepTimer -= every << 16;
    ++s.nagCount;
    if ((step.keyMask & (1 << kind)) && KeyCommandOf(step) >= 0) {
        SpeakKeyName(CommandKey(KeyCommandOf(step)));
        s.keyPending = 1;
    }
}

// Too fast for the hover hold: nag 1 (pull back) while she flies forward,
// nag 2 while she flies backwards, where pulling back would speed her up;
// each every nag 1 time.
void SlowNag(TutorialStep& step, const TutorialWorldView& w) {
    TutorialState& s = TutorialStatus;
    if (WordsUp() || WholeSeconds(s.stepTimer) < step.nag1Time) return;
    const double heading = w.headingDegrees * 3.14159265358979 / 180.0;
    const double ahead = std::sin(heading) * (w.velocity.x >> 16) + std::cos(heading) * (w.velocity.y >> 16);
    const bool backwards = ahead < 0;
    SayNag(backwards ? step.nag2Name : step.nag1Name, backwards ? step.nag2Text : step.nag1Text);
    s.stepTimer -= step.nag1Time << 16;
    ++s.nagCount;
    if ((step.keyMask & (backwards ? 4 : 2)) && KeyCommandOf(step) >= 0) {
        SpeakKeyName(CommandKey(KeyCommandOf(step)));
        s.keyPending = 1;
    }
}

// Short of the target: nag 1; past it: nag 2; each restarts its own interval.
void BoundsNag(TutorialStep& step, int32_t dx, int32_t dy, int32_t dz, int32_t horizontal, int32_t vertical) {
    TutorialState& s = TutorialStatus;
    if (WordsUp()) return;
    const int32_t seconds = WholeSeconds(s.stepTimer);
    if (dx > horizontal || dy > horizontal || dz > vertical) {
        if (seconds >= step.nag1Time) {
            SayNag(step.nag1Name, step.nag1Text);
            s.stepTimer -= step.nag1Time << 16;
        }
    } else if (dx < -horizontal || dy < -horizontal || dz < -vertical) {
        if (seconds >= step.nag2Time) {
            SayNag(step.nag2Name, step.nag2Text);
            s.stepTimer -= step.nag2Time << 16;
        }
    }
}

// Inside the region for the hold time, and never less than two seconds: a
// hold time of 0 (no step has set one yet) would take a moment passing
// through for being there.
bool Hold(bool inside, Fixed frameTime) {
    TutorialState& s = TutorialStatus;
    if (!inside) {
        s.holdTimer = 0;
        return false;
    }
    s.holdTimer += frameTime;
    if (s.holdTimer < (s.holdTime > kHoldZ ? s.holdTime : kHoldZ)) return false;
    s.holdTimer = 0;
    return true;
}

bool PositionRegion(const TutorialStep& step, const TutorialWorldView& w, Fixed frameTime, int32_t* d) {
    const int32_t h = w.position.z - w.groundHeight;
    int32_t tx = step.x, ty = step.y, tz = step.z;
    if (tx == -1) { tx = w.position.x; TutorialStatus.holdTime = kHoldXY; }
    if (ty == -1) { ty = w.position.y; TutorialStatus.holdTime = kHoldXY; }
    if (tz == -1) { tz = h; TutorialStatus.holdTime = kHoldZ; }
    d[0] = tx - w.position.x;
    d[1] = ty - w.position.y;
    d[2] = tz - h;
    // A height of 0 above the ground asks for a landing: only the gear on
    // the ground meets it, not a hover a few metres up.
    const bool height = step.z == 0 ? w.onGround : Abs(d[2]) < kRegionVertical;
    if (step.z == 0 && !w.onGround && d[2] >= -kRegionVertical) d[2] = -kRegionVertical - 1;
    const bool inside = Abs(d[0]) < kRegionHorizontal && Abs(d[1]) < kRegionHorizontal && height;
    return Hold(inside, frameTime);
}

bool VelocityRegion(const TutorialStep& step, const TutorialWorldView& w, Fixed frameTime, int32_t* d) {
    const int32_t vx = w.velocity.x >> 16, vy = w.velocity.y >> 16, vz = w.velocity.z >> 16;
    int32_t tx = step.x, ty = step.y, tz = step.z;
    if (tx == -1) { tx = vx; TutorialStatus.holdTime = kHoldXY; }
    if (ty == -1) { ty = vy; TutorialStatus.holdTime = kHoldXY; }
    if (tz == -1) { tz = vz; TutorialStatus.holdTime = kHoldZ; }
    d[0] = tx - vx;
    d[1] = ty - vy;
    d[2] = tz - vz;
    const auto within = [](int32_t target, int32_t difference, int32_t limit) {
        return Abs(difference) < (target == 0 ? kVelocityStill : limit);
    };
    const bool inside = within(step.x, d[0], kVelocityHorizontal) && within(step.y, d[1], kVelocityHorizontal) &&
                        within(step.z, d[2], kVelocityVertical);
    return Hold(inside, frameTime);
}

// The group's units were destroyed, every one (a group that has lost none
// may be one whose units are still to come).
bool GroupGone(const TutorialWorldView& w, int32_t group) { return w.standing[group] == 0 && w.groupKills[group] > 0; }

// A target step whose group is gone, or already lost a unit to the
// player's gun (a burst fired before the step): what the picking was for is
// done, and there may be no truck left for the sight to follow.
bool NothingToPick(const TutorialStep& step, const TutorialWorldView& w) {
    return step.type == TUT_TARGET && step.x >= 0 && step.x < 32 && (GroupGone(w, step.x) || w.gunKills[step.x] > 0);
}

// The navigation has moved past a waypoint of the route at (x, y).
bool WaypointPassedAt(int32_t x, int32_t y, const TutorialWorldView& w) {
    for (int32_t i = 0; i < w.waypointCurrent && i < 16; ++i)
        if (w.waypoints[i].x == x && w.waypoints[i].y == y) return true;
    return false;
}

bool Within(const TutorialStep& step, const TutorialWorldView& w) {
    const int64_t dx = static_cast<int64_t>(step.x) - w.position.x, dy = static_cast<int64_t>(step.y) - w.position.y;
    const int64_t r = step.z < 0 ? 0 : step.z;
    return w.player && dx * dx + dy * dy <= r * r;
}

// Within the radius of the centre, on the map, for two seconds.
bool AreaHeld(const TutorialStep& step, const TutorialWorldView& w, Fixed frameTime) {
    TutorialStatus.holdTime = kHoldZ;
    const int64_t dx = static_cast<int64_t>(step.x) - w.position.x, dy = static_cast<int64_t>(step.y) - w.position.y;
    const int64_t r = step.z < 0 ? 0 : step.z;
    return Hold(w.player && dx * dx + dy * dy <= r * r, frameTime);
}

// Within five degrees for two seconds.
bool AngleHeld(int32_t difference, Fixed frameTime) {
    TutorialStatus.holdTime = kHoldZ;
    return Hold(Abs(difference) <= 5, frameTime);
}

// The state held for kTutorialStateHold.
bool StateHeld(int32_t state, const TutorialWorldView& w, Fixed frameTime) {
    TutorialStatus.holdTime = kTutorialStateHold;
    return Hold(TutorialStateHolds(state, w), frameTime);
}

int64_t Squared(int64_t v) { return v * v; }

// TUT_OVER's reminders: the one that applies now and since when, the one
// said last, and the words and speech file of the one shown.
struct OverWords {
    int32_t part = -1, said = -1;
    Fixed since = 0;
    char text[512] = {};
    char name[9] = {};
    int32_t shown = 0;   // the trace's code of the shown words
};
OverWords g_over;

void ResetOver() {
    g_over.part = g_over.said = -1;
    g_over.since = 0;
}

// Which of TUT_OVER's reminders applies (TutorialOverPart), -1 none: over
// the place in the hold or on the ground she is stopping or stopped.
int32_t OverPart(const TutorialStep& step, const TutorialWorldView& w, bool near) {
    if (!w.player) return -1;
    // A place to fly to is reached on arrival, and stopped within reach of
    // one to stop over (in the hold or on the ground) the step is met:
    // nothing to say there.
    if (near && (step.type == TUT_AREA || w.onGround || w.hoverHold)) return -1;
    if (w.onGround) return kOverGround;
    const double dx = static_cast<double>(step.x) - w.position.x, dy = static_cast<double>(step.y) - w.position.y;
    const double distance = std::max(1.0, std::hypot(dx, dy));
    // "Over them" only where she is over them as a person looking down sees
    // it; within reach but short of that, where they are and the keys.
    if (near && distance <= kTutorialOverSeen) return kOverAbove;
    double side = std::atan2(dx, dy) * 180.0 / 3.14159265358979 - w.headingDegrees;
    while (side > 180.0) side -= 360.0;
    while (side < -180.0) side += 360.0;
    const bool ahead = std::fabs(side) <= 30.0, behind = std::fabs(side) >= 135.0;
    const double closing = ((w.velocity.x >> 16) * dx + (w.velocity.y >> 16) * dy) / distance;
    // Keep going only while that brings her there in good time: creeping
    // toward it (a cyclic key tapped), she is told to hold the key a moment.
    // Far off a place to stop over, where the lesson lets her go faster,
    // good time is the way left in two minutes, or three quarters of the
    // lesson's pace there.
    const double enough = step.type != TUT_OVER ? kOverClosing
                          : std::max<double>(kOverClosing, std::min(distance / 120.0,
                                                                    TutorialOverPace(std::llround(distance)) * 0.75));
    if ((ahead || behind) && !w.hoverHold && closing > enough) return kOverGoing;
    if (ahead) return kOverAhead;
    if (behind) return kOverBehind;
    return side < 0 ? kOverLeft : kOverRight;
}

// Says reminder `part`: the part-th of the '|'-separated texts of nag 1,
// then nag 2 (of nag 2 alone from `firstNag` 1); its speech file is its
// nag's name and its number there.
void SayOverPart(const TutorialStep& step, int32_t part, int32_t firstNag) {
    const char* texts[2] = {step.nag1Text, step.nag2Text};
    const char* names[2] = {step.nag1Name, step.nag2Name};
    int32_t k = part;
    for (int32_t n = firstNag; n < 2; ++n) {
        const char* t = texts[n];
        for (int32_t index = 0; t; ++index, --k) {
            const char* end = std::strchr(t, '|');
            const size_t length = end ? static_cast<size_t>(end - t) : std::strlen(t);
            if (k == 0) {
                std::snprintf(g_over.text, sizeof g_over.text, "%.*s", static_cast<int>(length), t);
                std::snprintf(g_over.name, sizeof g_over.name, "%.7s%c", names[n], static_cast<char>('0' + index % 10));
                g_over.shown = kTutorialSaidOver + part;
                SayNag(names[n][0] ? g_over.name : "", g_over.text);
                return;
            }
            t = end ? end + 1 : nullptr;
        }
    }
}

// The reminder of where the place is and the keys that bring her there:
// once as it starts to apply (held a second; after nag 1 time of the words
// before, over the place at once), then every nag 2 time.
void PlaceNag(TutorialStep& step, const TutorialWorldView& w, Fixed frameTime, bool near, int32_t firstNag = 0) {
    TutorialState& s = TutorialStatus;
    const int32_t part = OverPart(step, w, near);
    if (part != g_over.part) {
        g_over.part = part;
        g_over.since = 0;
    } else {
        g_over.since += frameTime;
    }
    if (WordsUp() || part < 0) return;
    const int32_t seconds = WholeSeconds(s.stepTimer);
    const bool due = part != g_over.said
                         ? g_over.since >= kOverSettle && (part == kOverAbove || seconds >= step.nag1Time)
                         : seconds >= step.nag2Time;
    if (!due) return;
    SayOverPart(step, part, firstNag);
    g_over.said = part;
    s.stepTimer = 0;
    ++s.nagCount;
}

// On the ground within the step's radius of its centre, at rest, for two
// seconds; otherwise the reminder of what is missing: nag 2 away from the
// centre (in the air too: he is told before he lands; where it holds a
// place's reminders, the one for where she is), nag 1 in the air within
// reach, each every its own time.
void LandedStep(TutorialStep& step, const TutorialWorldView& w, Fixed frameTime) {
    TutorialState& s = TutorialStatus;
    s.holdTime = kHoldZ;
    const int64_t r = step.z < 0 ? 0 : step.z;
    const bool near = Squared(static_cast<int64_t>(step.x) - w.position.x) +
                          Squared(static_cast<int64_t>(step.y) - w.position.y) <= r * r;
    const bool still = Squared(w.velocity.x >> 16) + Squared(w.velocity.y >> 16) < Squared(kLandedSpeed);
    const bool down = w.player && w.onGround;
    if (Hold(down && near && still, frameTime)) {
        CompleteWithMessage(step);
        return;
    }
    // Away from the place, nag 2 may hold the place's reminders: said by
    // where she is, as a place step's.
    const bool place = std::strchr(step.nag2Text, '|') != nullptr;
    if (place && !near) {
        PlaceNag(step, w, frameTime, false, 1);
        return;
    }
    if (place) ResetOver();
    if (WordsUp()) return;
    const int32_t seconds = WholeSeconds(s.stepTimer);
    if (!down && near && seconds >= step.nag1Time) {
        SayNag(step.nag1Name, step.nag1Text);
        if (step.keyMask & 2) {
            SpeakKeyName(CommandKey(KeyCommandOf(step)));
            s.keyPending = 1;
        }
        s.stepTimer -= step.nag1Time << 16;
    } else if (!near && seconds >= step.nag2Time) {
        SayNag(step.nag2Name, step.nag2Text);
        s.stepTimer -= step.nag2Time << 16;
    }
}

// Still over the place, in the hold or on the ground, for two seconds;
// otherwise the reminder of where it is.
void OverStep(TutorialStep& step, const TutorialWorldView& w, Fixed frameTime) {
    TutorialStatus.holdTime = kHoldZ;
    const bool near = Within(step, w);
    const bool still = Squared(w.velocity.x >> 16) + Squared(w.velocity.y >> 16) < Squared(kLandedSpeed);
    if (Hold(near && still && w.player && (w.onGround || w.hoverHold), frameTime)) {
        CompleteWithMessage(step);
        return;
    }
    PlaceNag(step, w, frameTime, near);
}

// ---------------------------------------------------------------- reasons
// The shared table of why a step's wanted state is refused or cannot come
// (TutorialReason): each reason's test of the state here, its words in the
// lesson (TUT_REASON), its key in kTutorialReasonKey.
int32_t g_reasonStep[kTutorialReasons] = {-1, -1, -1, -1, -1, -1};   // the TUT_REASON step with its words, -1 none

bool Kept(int32_t state) {
    for (const auto& k : TutorialStatus.kept)
        if (k.state == state) return true;
    return false;
}

int32_t StateAsked(const TutorialStep& step);

// A step that wants her flying as the student flies her (a place, a
// height, a speed, the hold, the collective or the cyclic): the autopilot
// flying her in its stead is no answer.
bool FlownByStudent(const TutorialStep& step) {
    switch (step.type) {
    case TUT_STATE: return step.y < kTutorialStateGunTarget && step.y != 150 && step.y != 151 && step.y != 28;
    case TUT_INPUT:
        return step.x == 0 || step.x == 1 || step.x == 4 || step.x == 6 || step.x == 34 || step.x == 19 ||
               step.x == 20;
    case TUT_POSITION: case TUT_POSITION_BOUNDS: case TUT_VELOCITY: case TUT_VELOCITY_BOUNDS: case TUT_TUNNEL:
    case TUT_TUNNEL_BOUNDS: case TUT_FOR: case TUT_NOE: case TUT_AREA: case TUT_LANDED: case TUT_OVER:
        return true;
    default: return false;
    }
}

// A step that wants the hover hold to take: too fast, it lets go at once.
bool WantsHold(const TutorialStep& step) {
    const int32_t asked = step.type == TUT_INPUT && step.z == kTutorialInputState ? step.x
                          : step.type == TUT_STATE                                   ? step.y
                                                                                     : -1;
    return asked == 34 || asked == kTutorialStateHoverBand || step.type == TUT_OVER;
}

// Along her heading, world units a second (negative: backwards).
double Ahead(const TutorialWorldView& w) {
    const double heading = w.headingDegrees * 3.14159265358979 / 180.0;
    return std::sin(heading) * (w.velocity.x >> 16) + std::cos(heading) * (w.velocity.y >> 16);
}

bool ReasonHolds(int32_t reason, const TutorialStep& step, const TutorialWorldView& w) {
    if (!w.player) return false;
    switch (reason) {
    case kReasonAutopilot:
        // Where the lesson keeps the autopilot on, or asks for it or for
        // taking over, it is the lesson's own.
        return w.autopilotOn && !Kept(150) && FlownByStudent(step);
    case kReasonFast:
    case kReasonBackwards: {
        // A landing too: at the hold's speed or more the lesson's pace keeps
        // her up (a touchdown at speed is a crash), slower than the hold lets
        // go, so a landing is refused from that speed.
        if (!(WantsHold(step) || step.type == TUT_LANDED) || w.onGround || w.autopilotOn) return false;
        // Toward a place, far from it, the lesson paces her faster than the
        // hold takes: only faster than that pace is too fast there.
        int32_t most = step.type == TUT_LANDED ? kTutorialSlowSpeed : kTutorialHoldTooFast;
        if (step.type == TUT_OVER)
            most = std::max<int32_t>(most, TutorialOverPace(std::llround(std::hypot(
                                               static_cast<double>(step.x) - w.position.x,
                                               static_cast<double>(step.y) - w.position.y))) + 3 * 128);
        const bool fast = Squared(w.velocity.x >> 16) + Squared(w.velocity.y >> 16) >= Squared(most);
        return fast && (reason == kReasonBackwards) == (Ahead(w) < 0);
    }
    case kReasonHoldUp: return step.type == TUT_LANDED && w.hoverHold && !w.onGround;
    case kReasonLeverDown:
    case kReasonLeverUp: {
        // The hold and the autopilot fly her without the lever, until it
        // is moved.
        if (w.lever < 0 || w.hoverHold || w.autopilotOn) return false;
        const bool landing = step.type == TUT_LANDED || (step.type == TUT_INPUT && step.x == 6);
        if (reason == kReasonLeverUp) return landing && !w.onGround && w.lever >= w.hoverCollective - kTutorialLeverHovers;
        // Off the ground is what the step asks for or keeps, or the hold she
        // must climb to; a place is met on the ground beside it.
        const bool up = !landing && (StateAsked(step) == 4 || Kept(4) || WantsHold(step)) &&
                        !(step.type == TUT_OVER && Within(step, w));
        const int32_t height = w.position.z - w.groundHeight;
        return up && (w.onGround || height < kTutorialHoverLow) && w.lever < w.hoverCollective;
    }
    default: return false;
    }
}

// The first reason of the table that holds for the step and whose words
// the lesson has; -1 none.
int32_t ReasonNow(const TutorialStep& step, const TutorialWorldView& w) {
    if (!StepWaits(step.type)) return -1;
    for (int32_t r = 0; r < kTutorialReasons; ++r)
        if (g_reasonStep[r] >= 0 && ReasonHolds(r, step, w)) return r;
    return -1;
}

// The reason's words: once it has held a second, then every nag 1 time of
// the step while it still holds.
struct ReasonWords {
    int32_t reason = -1, said = -1;
    Fixed since = 0;
};
ReasonWords g_reason;

void ReasonNag(const TutorialStep& step, int32_t reason, Fixed frameTime) {
    TutorialState& s = TutorialStatus;
    if (reason != g_reason.reason) {
        g_reason.reason = reason;
        g_reason.since = 0;
        if (reason < 0) g_reason.said = -1;
    } else {
        g_reason.since += frameTime;
    }
    if (reason < 0 || WordsUp()) return;
    const bool due = reason != g_reason.said ? g_reason.since >= kOverSettle
                                             : WholeSeconds(s.stepTimer) >= std::min(step.nag1Time, 30);
    if (!due) return;
    const TutorialStep& words = Tutorial.steps[g_reasonStep[reason]];
    SayNag(words.messageName, words.messageText);
    if ((words.keyMask & 1) && kTutorialReasonKey[reason] >= 0) {
        SpeakKeyName(CommandKey(kTutorialReasonKey[reason]));
        s.keyPending = 1;
    }
    g_reason.said = reason;
    s.stepTimer = 0;
    ++s.nagCount;
}

bool ReasonWordsText(const char* text) {
    for (int32_t r = 0; r < kTutorialReasons; ++r)
        if (g_reasonStep[r] >= 0 && text == Tutorial.steps[g_reasonStep[r]].messageText) return true;
    return false;
}

// The reason whose words are up, -1 none.
int32_t ReasonShown() {
    for (int32_t r = 0; r < kTutorialReasons; ++r)
        if (g_reasonStep[r] >= 0 && TutorialStatus.shownText == Tutorial.steps[g_reasonStep[r]].messageText) return r;
    return -1;
}

// A step's own state back to its start.
void RestartStep() {
    TutorialState& s = TutorialStatus;
    s.stepTimer = 0;
    s.started = 0;
    s.nagCount = 0;
    s.messageDone = 0;
    s.complete = 0;
    s.delayTimer = 0;
    s.keyPending = 0;
    s.holdTimer = 0;
    s.killStart = -1;
}

// The command whose key a "$" in the step's words names.
int32_t KeyCommandOf(const TutorialStep& step) {
    switch (step.type) {
    case TUT_MESSAGE:
    case TUT_INPUT:
    case TUT_STATE: return step.x;
    case TUT_TARGET: return step.z > 0 ? step.z : -1;
    case TUT_LANDED: return 6;   // the collective down, in the air within reach
    case TUT_REASON: return step.x >= 0 && step.x < kTutorialReasons ? kTutorialReasonKey[step.x] : -1;
    case TUT_KEEP:
        // The key of the step it goes back to.
        if (step.y >= 0 && step.y < Tutorial.stepCount) {
            const TutorialStep& back = Tutorial.steps[step.y];
            if (back.type == TUT_INPUT || back.type == TUT_STATE) return back.x;
        }
        return -1;
    default: return -1;
    }
}

void KeepStep(const TutorialStep& step, const TutorialWorldView& w) {
    TutorialState& s = TutorialStatus;
    for (auto& k : s.kept)
        if (k.state == step.x) k.state = -1;
    // A state that stopped between its step and this one (a key pressed
    // twice across the confirmation) is kept all the same, so that the
    // lesson says so and goes back; one whose step was skipped is not.
    const bool skipped = step.y >= 0 && step.y < kTutorialMaxSteps && g_skipped[step.y];
    if (step.z != kTutorialKeepEnd && (TutorialStateHolds(step.x, w) || !skipped)) {
        for (auto& k : s.kept)
            if (k.state == -1) {
                k = {step.x, step.y, s.stepIndex};
                break;
            }
    }
    Complete(false);
}

void PrintStep(int32_t index, const TutorialStep& st);

// The step done without words.
void PassQuietly() {
    TutorialState& s = TutorialStatus;
    s.started = 1;
    s.messageDone = 1;
    Complete(false);
    PrintStep(s.stepIndex, Current());
}

// The state a step asks for, -1 for none.
int32_t StateAsked(const TutorialStep& step) {
    if (step.type == TUT_INPUT && step.z == kTutorialInputState) return step.x;
    if (step.type == TUT_STATE) return step.y;
    return -1;
}

// Whether the steps from `from` up to the next one that waits (or up to
// `until`) let go of keeping the state.
bool ReleasedBefore(int32_t state, int32_t from, int32_t until = -1) {
    for (int32_t i = from; i >= 0 && i < Tutorial.stepCount && (until < 0 || i < until); ++i) {
        const TutorialStep& st = Tutorial.steps[i];
        if (st.type == TUT_KEEP && st.z == kTutorialKeepEnd && st.x == state) return true;
        if (until < 0 && StepWaits(st.type)) return false;
    }
    return false;
}

// A kept state stopped that the lesson lets go of before the step that
// waits next: while no step waits (under a completion, as a step begins, a
// message), a student a moment ahead of the words is not sent back.
bool Excused(int32_t state) {
    const TutorialState& s = TutorialStatus;
    if (!InStep()) return false;
    if (s.started && !s.complete && StepWaits(Current().type)) return false;
    return ReleasedBefore(state, s.stepIndex + (s.complete ? 1 : 0));
}

// Down early: on the ground where a landing step ahead wants her, every
// kept state that stopped let go of before it. Returns that step, -1 none.
int32_t LandedAhead(const TutorialWorldView& w) {
    const TutorialState& s = TutorialStatus;
    if (!w.player || !w.onGround) return -1;
    for (int32_t j = s.stepIndex + 1; j < Tutorial.stepCount; ++j) {
        if (Tutorial.steps[j].type != TUT_LANDED) continue;
        if (!Within(Tutorial.steps[j], w)) return -1;
        for (const auto& k : s.kept)
            if (k.state != -1 && !TutorialStateHolds(k.state, w) && !ReleasedBefore(k.state, s.stepIndex + 1, j))
                return -1;
        return j;
    }
    return -1;
}

// A kept state that stopped: its words, and back to the step that teaches
// it (the earliest such step when several stopped), or the lesson's end.
// Landed early where the lesson is about to ask for the landing, it goes on
// to the landing instead. Returns whether it went back (or on).
bool KeptStateStopped(const TutorialWorldView& w) {
    TutorialState& s = TutorialStatus;
    const TutorialState::Kept* dropped = nullptr;
    for (const auto& k : s.kept)
        if (k.state != -1 && !TutorialStateHolds(k.state, w) && !Excused(k.state) &&
            (!dropped || k.back < dropped->back))
            dropped = &k;
    if (!dropped) return false;
    if (const int32_t landing = LandedAhead(w); landing >= 0) {
        for (auto& k : s.kept)
            if (k.state != -1 && ReleasedBefore(k.state, s.stepIndex + 1, landing)) k.state = -1;
        s.stepIndex = landing;
        RestartStep();
        s.shownText = nullptr;
        PrintStep(landing, Current());
        return true;
    }
    const TutorialStep& words = Tutorial.steps[dropped->step];
    const int32_t back = dropped->back;
    if (back < 0 || back >= Tutorial.stepCount) {
        s.ending = 1;
    } else {
        // What was done from that step on is to be done again: the keys'
        // marks go, and the states kept since are kept again as they are
        // taught again.
        for (int32_t i = back; i <= s.stepIndex && i < Tutorial.stepCount; ++i)
            if (Tutorial.steps[i].type == TUT_INPUT) Tutorial.steps[i].y = 0;
        for (auto& k : s.kept)
            if (k.state != -1 && k.step >= back) k.state = -1;
        s.stepIndex = back;
        PrintStep(back, Tutorial.steps[back]);
    }
    RestartStep();
    s.started = 1;
    TutorialSpeak(words.messageName);
    s.dropText = words.messageText;
    TutorialShowText(words.messageText);
    if ((words.keyMask & 1) && !s.ending) {
        SpeakKeyName(CommandKey(KeyCommandOf(words)));
        s.keyPending = 1;
    }
    return true;
}

// The command's key was pressed at most kTutorialEarlyKey before the step
// began (or since).
bool JustBefore(const Fixed (&at)[kTutorialCommandSlots], int32_t command) {
    const TutorialState& s = TutorialStatus;
    if (command < 0 || command >= kTutorialCommandSlots || at[command] == 0) return false;
    return s.clock - (at[command] - 1) <= s.stepTimer + kTutorialEarlyKey;
}
bool PressedJustBefore(int32_t command) { return JustBefore(TutorialStatus.pressedAt, command); }

// ---------------------------------------------------------------- pictures
void FreePicture() {
    if (TutorialStatus.picture) FreeNamed(TutorialStatus.picture, "tutorial picture");
    TutorialStatus.picture = nullptr;
    TutorialStatus.pictureSize = 0;
}

void PicturePath(char (&path)[160], const TutorialStep& step) {
    std::snprintf(path, sizeof path, "%stpic%04d.lbm", MissionDirs.tutorial, step.y);
}

// The step's picture whole in memory, or null: one that is there but cut
// short, damaged, empty or no plain file would show black rows or nothing,
// so it is named in the log and the world is shown, as for the other
// pictures the run goes on without.
uint8_t* LoadPicture(const TutorialStep& step, uint32_t* size) {
    char path[160];
    PicturePath(path, step);
    void* block = nullptr;
    const bool loaded = LoadWholeFile(&block, path, 1, 0) && block;
    *size = LastLoadedSize;
    if (!loaded && LastLoadShortOfMemory)
        FatalError(1, path, "%s: no memory left for its %u bytes", path, static_cast<unsigned>(*size));
    if (!loaded && !FileTroubleOf(path).present) FatalError(50, path, "%s", path);
    if (loaded && ILBMWhole(static_cast<uint8_t*>(block), *size)) return static_cast<uint8_t*>(block);
    if (loaded) FreeNamed(block, "tutorial picture");
    ErrorLogFileNote("Lesson: picture", path, "", "the lesson shows the world instead");
    return nullptr;
}

void PictureStep(const TutorialStep& step) {
    TutorialState& s = TutorialStatus;
    MemoryAvailable();
    const bool hadPicture = s.picture != nullptr;
    if (!hadPicture) std::memcpy(s.worldPalette, WorldPalette, sizeof s.worldPalette);
    FreeRenderMemory(-1);
    FreePicture();
    uint32_t size = 0;
    uint8_t* picture = step.x == 0 ? nullptr : LoadPicture(step, &size);
    if (!picture) {
        if (s.resolutionSwitched) SwitchResolution();
        s.resolutionSwitched = 0;
        // The world comes back: its memory, its palette and the cockpit.
        RestoreRenderMemory();
        if (hadPicture) {
            std::memcpy(WorldPalette, s.worldPalette, sizeof s.worldPalette);
            RestorePalette();
        }
        InvalidateCockpit();
        return;
    }
    // A picture after a picture keeps the mark of the first one's switch:
    // the world comes back at the player's own size.
    if (!hadPicture) s.resolutionSwitched = 0;
    if (Graphics.mode.width != 640) {
        s.resolutionSwitched = 1;
        SwitchResolution();
    }
    s.picture = picture;
    s.pictureSize = size;
    if (!ILBMPalette(s.picture, s.pictureSize, s.pictureStoredPalette))
        std::memcpy(s.pictureStoredPalette, s.worldPalette, sizeof s.pictureStoredPalette);
    PaletteSet(0, 256, s.pictureStoredPalette);
    if (Graphics.pane) {
        PaneWipe(Graphics.pane, PaletteNearest(0));
        PresentFrame();
    }
}

// ---------------------------------------------------------------- the steps
void WaitEscStep(TutorialStep& step) {
    if (step.x == -1) {
        ClearKeyBuffer();
        step.x = 0;
    }
    if (LastKeyState(kEscKey) != 1) return;
    ClearKeyBuffer();
    PressKeyCommand(37);
    PressKeyCommand(107);
    if (const PlayerSlot* p = PlayerSlotOf(&ObjectList[0]); p && p->weapons) p->weapons->gunTrigger = 0;
    SoundGunFire = 0;
    TutorialStatus.inputFlag = 0;
    ClearJoystickInput();
    ApplyJoystickControls();
    Complete(false);
}

// A page the cockpit does not have (0..6) is not selected.
void MfdSelectStep(const TutorialStep& step) {
    const PlayerSlot* p = PlayerSlotOf(&ObjectList[0]);
    if (p && p->cockpit && step.x >= 0 && step.x <= kLastMfdPage)
        p->cockpit->mfds[step.y == 0 ? 0 : 1].page = static_cast<uint8_t>(step.x);
    Complete(false);
}

void Evaluate(TutorialStep& step, const TutorialWorldView& w, Fixed frameTime) {
    TutorialState& s = TutorialStatus;
    int32_t d[3] = {};
    if (StepWaits(step.type)) {
        // A reason the wanted state is refused or cannot come: its words,
        // not the step's own, and nothing taken for the state meanwhile.
        const int32_t reason = ReasonNow(step, w);
        ReasonNag(step, reason, frameTime);
        if (reason >= 0) {
            s.holdTimer = 0;
            return;
        }
    }
    switch (step.type) {
    case TUT_MESSAGE: Complete(true); break;
    case TUT_TIMED:
        if (s.stepTimer >= step.x << 16) Complete(true);
        break;
    case TUT_PICTURE:
        PictureStep(step);
        Complete(false);
        break;
    case TUT_HILITE:
        if (s.stepTimer >= (step.x & 0xFFFF) << 16) Complete(true);
        break;
    case TUT_INPUT: {
        const bool state = step.z == kTutorialInputState;
        // A key pressed a moment before the step while the keys were held
        // did nothing then: with the keys back it acts now.
        if (s.inputFlag && step.y != 1 && !(state && TutorialStateHolds(step.x, w)) && JustBefore(s.heldAt, step.x)) {
            PressKeyCommand(step.x & 0xFF);
            step.y = 1;
        }
        if (state ? StateHeld(step.x, w, frameTime) : step.y == 1 || PressedJustBefore(step.x)) {
            CompleteWithMessage(step);
            // One press does one step.
            if (step.x >= 0 && step.x < kTutorialCommandSlots) s.pressedAt[step.x] = s.heldAt[step.x] = 0;
        }
        // No reminder while the state holds and is about to be taken: a
        // student who does what it says would switch it off again.
        else if (!(state && TutorialStateHolds(step.x, w))) CommonNag(step);
        break;
    }
    case TUT_POSITION:
    case TUT_TUNNEL:
        if (PositionRegion(step, w, frameTime, d)) CompleteWithMessage(step);
        else CommonNag(step);
        break;
    case TUT_POSITION_BOUNDS:
    case TUT_TUNNEL_BOUNDS:
        if (PositionRegion(step, w, frameTime, d)) CompleteWithMessage(step);
        else BoundsNag(step, d[0], d[1], d[2], kRegionHorizontal, kRegionVertical);
        break;
    case TUT_VELOCITY:
        if (VelocityRegion(step, w, frameTime, d)) CompleteWithMessage(step);
        else CommonNag(step);
        break;
    case TUT_VELOCITY_BOUNDS:
        if (VelocityRegion(step, w, frameTime, d)) CompleteWithMessage(step);
        else BoundsNag(step, d[0], d[1], d[2], kVelocityHorizontal, kVelocityVertical);
        break;
    case TUT_FOR:
        if (AngleHeld(step.x - w.headingDegrees, frameTime)) CompleteWithMessage(step);
        else CommonNag(step);
        break;
    case TUT_TARGET:
        // Nothing of the group is left to pick, or the gun already took a
        // unit of it: the step has nothing to wait for and the lesson goes
        // on without words.
        if (NothingToPick(step, w)) Complete(false);
        // Picked means the key pressed (up to a second before the step) with
        // a unit of the group in the sight: a target the sight took by
        // itself is not the student's pick.
        else if (w.targetGroup != -1 && w.targetGroup == step.x && (step.z <= 0 || PressedJustBefore(step.z)))
            CompleteWithMessage(step);
        else CommonNag(step);
        break;
    case TUT_KILL: {
        const int32_t group = step.x >= 0 && step.x < 32 ? step.x : 0;
        bool met;
        if (step.z == kTutorialKillGun) {
            met = w.gunKills[group] >= step.y;
        } else {
            const int32_t kills = w.groupKills[group] & 0xFF;
            if (s.killStart == -1) s.killStart = kills;
            met = ((kills - s.killStart) & 0xFF) >= step.y;
        }
        if (met) {
            CompleteWithMessage(step);
            s.killStart = -1;
        } else if (GroupGone(w, group)) {
            // Nothing is left to destroy: the step can never be met, and the
            // lesson ends there, not completed.
            s.killStart = -1;
            MissionEndFlag = 1;
        } else {
            CommonNag(step);
        }
        break;
    }
    case TUT_RWR_DETECT:
        if (w.rwrTracks > 0) CompleteWithMessage(step);
        else CommonNag(step);
        break;
    case TUT_RWR_LAUNCH:
        if (w.rwrTracks > 0 && w.missileWarning) CompleteWithMessage(step);
        else CommonNag(step);
        break;
    case TUT_HIT:
        if (s.stepTimer >= step.x << 16 || w.hitBy) CompleteWithMessage(step);
        break;
    case TUT_INPUT_DISABLE:
        s.inputFlag = 0;
        Complete(false);
        break;
    case TUT_INPUT_ENABLE:
        s.inputFlag = 1;
        Complete(false);
        break;
    case TUT_INPUT_FORCE:
        for (int32_t c : {step.x, step.y, step.z})
            if (c != -1) PressKeyCommand(c & 0xFF);
        Complete(false);
        break;
    case TUT_WAIT_ESC: WaitEscStep(step); break;
    case TUT_MFD_SELECT: MfdSelectStep(step); break;
    case TUT_NOE: {
        s.holdTime = step.z == -1 ? kHoldZ : kHoldXY;
        const bool nearX = step.x == -1 || Abs(step.x - w.position.x) < kRegionHorizontal;
        const bool nearY = step.y == -1 || Abs(step.y - w.position.y) < kRegionHorizontal;
        if (Hold(nearX && nearY, frameTime)) {
            CompleteWithMessage(step);
        } else if (!WordsUp() && step.z != -1 && w.position.z - w.groundHeight > step.z &&
                   WholeSeconds(s.stepTimer) >= step.nag1Time) {
            SayNag(step.nag1Name, step.nag1Text);
            s.stepTimer = 0;
        }
        break;
    }
    case TUT_NOT_PAINTED:
        if (!w.objectFound) {
            Complete(false);
        } else if (w.objectDetectState >= 2) {
            SayNag(step.nag1Name, step.nag1Text);
            Complete(false);
        } else if (s.stepTimer >= step.y << 16) {
            CompleteWithMessage(step);
        }
        break;
    case TUT_WAYPOINT_DIR: {
        const int32_t wp = step.x >= 0 && step.x < 16 ? step.x : 0;
        if (AngleHeld(w.waypointBearingDegrees[wp], frameTime)) CompleteWithMessage(step);
        // The navigation took it as reached and flies on: there is no
        // turning toward it any more.
        else if (w.waypointCurrent > wp) Complete(false);
        else CommonNag(step);
        break;
    }
    case TUT_AREA:
        if (AreaHeld(step, w, frameTime)) CompleteWithMessage(step);
        // A waypoint reached while the lesson waited for something else:
        // said so only while she is still there.
        else if (WaypointPassedAt(step.x, step.y, w)) Within(step, w) ? CompleteWithMessage(step) : Complete(false);
        // Reminders that say where the place is from where she is, as a
        // place step's.
        else if (std::strchr(step.nag1Text, '|')) PlaceNag(step, w, frameTime, Within(step, w));
        else CommonNag(step);
        break;
    case TUT_STATE:
        if (StateHeld(step.y, w, frameTime)) CompleteWithMessage(step);
        // As for a key step's state: no reminder while it holds.
        else if (TutorialStateHolds(step.y, w)) break;
        else if (step.y == kTutorialStateHoverBand) HoverBandNag(step, w);
        else if (step.y == kTutorialStateSlow) SlowNag(step, w);
        else CommonNag(step);
        break;
    case TUT_KEEP: KeepStep(step, w); break;
    case TUT_REASON: Complete(false); break;
    case TUT_LANDED: LandedStep(step, w, frameTime); break;
    case TUT_OVER: OverStep(step, w, frameTime); break;
    default:
        // An unknown step waits for nothing.
        Complete(false);
        break;
    }
}

void PrintStep(int32_t index, const TutorialStep& st) {
    MonoPrintf(7, -1, -1, "#%03d %s - x %d (0x%x), y %d (0x%x), z %d (0x%x)", index, TutorialStepName(st.type), st.x,
               static_cast<unsigned>(st.x), st.y, static_cast<unsigned>(st.y), st.z, static_cast<unsigned>(st.z));
    MonoPrintf(7, -1, -1, "MSG - %s - %.49s", st.messageName, st.messageText);
    MonoPrintf(7, -1, -1, "CMP - %s - %.49s", st.completionName, st.completionText);
    MonoPrintf(7, -1, -1, "NAG1 - %d - %s - %.49s", st.nag1Time, st.nag1Name, st.nag1Text);
    MonoPrintf(7, -1, -1, "NAG2 - %d - %s - %.49s", st.nag2Time, st.nag2Name, st.nag2Text);
    MonoPrintf(7, -1, -1, "%s", "------------------------------------------------");
}

// Nothing to pick; a waypoint the navigation has moved past (the words
// would speak of a place behind her), unless she is still there.
bool NothingToWaitFor(const TutorialStep& step, const TutorialWorldView& w) {
    if (step.type == TUT_WAYPOINT_DIR) return w.waypointCurrent > (step.x >= 0 && step.x < 16 ? step.x : 0);
    if (step.type == TUT_AREA) return WaypointPassedAt(step.x, step.y, w) && !Within(step, w);
    return NothingToPick(step, w);
}

void StartStep(TutorialStep& step) {
    TutorialState& s = TutorialStatus;
    if (step.type == TUT_MESSAGE || step.type == TUT_INPUT || step.type == TUT_STATE || step.type == TUT_KEEP ||
        step.type == TUT_TARGET || step.type == TUT_LANDED) {
        const int32_t key = KeyCommandOf(step);
        if (PlaceKeyName(step.messageText, sizeof step.messageText, key, false)) step.keyMask |= 1;
        if (PlaceKeyName(step.nag1Text, sizeof step.nag1Text, key, false)) step.keyMask |= 2;
        if (PlaceKeyName(step.nag2Text, sizeof step.nag2Text, key, true)) step.keyMask |= 4;
    }
    // A kept state's words are said only when it stops, a reason's while it
    // holds.
    if (step.type != TUT_KEEP && step.type != TUT_REASON) {
        TutorialSpeak(step.messageName);
        TutorialShowText(step.messageText);
        if (step.keyMask & 1) {
            SpeakKeyName(CommandKey(KeyCommandOf(step)));
            s.keyPending = 1;
        }
    }
    s.stepTimer = 0;
    s.started = 1;
    s.messageDone = 0;
    ResetOver();
    g_reason = ReasonWords{};
    PrintStep(s.stepIndex, step);
}

void MessageDoneRule() {
    TutorialState& s = TutorialStatus;
    auto done = [&] {
        s.messageDone = 1;
        s.shownText = nullptr;
        s.speechName = nullptr;
    };
    if (SpeechAvailable() && !g_hearing.unspoken) {
        if (SpeechChannelIdle()) {
            if (s.keyPending) s.keyPending = 0;
            else done();
        } else {
            s.messageDone = 0;
        }
        return;
    }
    // Without speech (or words whose speech could not be played) the words
    // stay up for as long as they take to read from when they were shown: a
    // reminder or a completion that comes long after its step began is read
    // like the rest.
    const Fixed since = g_hearing.unspoken ? s.textTimer - g_hearing.unspokenAt : s.textTimer;
    if (!s.shownText || ReadTime(s.shownText) <= since) done();
    else s.messageDone = 0;
}

void EndPhase(Fixed frameTime) {
    TutorialState& s = TutorialStatus;
    s.textTimer += frameTime;
    if (!s.started) {
        TutorialSpeak(Tutorial.endName);
        TutorialShowText(Tutorial.endText);
        s.started = 1;
        // Every step is done: the lesson is completed, whatever ends the
        // mission while the closing words are up (a landing's "end
        // mission" among them).
        gControlBlock.counters.K[kLessonDoneGroup] = 1;
        s.completed = 1;
    }
    if (s.shownText && s.textTimer >= kEndShowTime) {
        s.shownText = nullptr;
        MissionEndFlag = 1;
    }
}

}  // namespace

int32_t TutorialOverPace(int64_t distance) {
    const int64_t pace = std::max<int64_t>(0, distance) / kTutorialOverApproach;
    return static_cast<int32_t>(std::clamp<int64_t>(pace, kTutorialSlowSpeed, kTutorialOverFar));
}

const char* TutorialStepName(int32_t type) {
    return type >= 0 && type < kTutorialStepTypes ? kStepNames[type] : "?";
}

void KeyPlaceholderText(char* out, size_t size, uint16_t key, int32_t language, bool nag2) {
    if (size == 0) return;
    std::string name;
    if (key < 128) {
        name = KeyNameOf(key);
    } else {
        const int32_t high = key >> 8;
        if (high == 0x38 || high == 0xF8) name = "ALT-";
        else if (high == 0x36 || high == 0xF6) name = nag2 ? "SHIFT-" : language == 2 ? "UMSCH.-" : language == 1 ? "MAJ-" : "SHIFT-";
        else if (high == 0x1D || high == 0xFD) name = !nag2 && language == 2 ? "STRG-" : "CTRL-";
        const char* base = KeyNameOf(key & 0xFF);
        if (high >= 0xE0) {
            const char* blank = std::strchr(base, ' ');
            if (blank) base = blank + 1;
        }
        name += base;
    }
    std::string quoted = "'" + name + "'";
    for (char& c : quoted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string text = language == 1 ? "touche " + quoted : quoted;
    if (language == 2) text += " Taste.";
    else if (language == 0) text += " key.";
    std::snprintf(out, size, "%s", text.c_str());
}

void ReadTutorialChunk(IffChunk* chunk, TutorialScript* script) {
    *script = TutorialScript{};
    iffReadPosition(chunk);
    iffReadPosition(chunk);
    iffReadString(chunk);   // intro name, not used
    iffReadString(chunk);   // intro text, not used
    ReadName(chunk, script->endName);
    LangTextCopyN(script->endText, iffReadString(chunk), sizeof script->endText);
    int32_t count = iffReadLong(chunk);
    if (count < 0) count = 0;
    if (count > kTutorialMaxSteps) count = kTutorialMaxSteps;
    script->stepCount = count;
    for (int32_t i = 0; i < count; ++i) {
        TutorialStep& st = script->steps[i];
        st.type = iffReadByte(chunk);
        st.x = iffReadLong(chunk);
        st.y = iffReadLong(chunk);
        st.z = iffReadLong(chunk);
        ReadName(chunk, st.messageName);
        ReadLanguageBlock(chunk, st.messageText, sizeof st.messageText);
        ReadName(chunk, st.completionName);
        ReadLanguageBlock(chunk, st.completionText, sizeof st.completionText);
        st.nag1Time = iffReadLong(chunk);
        if (st.nag1Time == 0) st.nag1Time = kTutorialNever;
        ReadName(chunk, st.nag1Name);
        ReadLanguageBlock(chunk, st.nag1Text, sizeof st.nag1Text);
        st.nag2Time = iffReadLong(chunk);
        if (st.nag2Time == 0) st.nag2Time = kTutorialNever;
        ReadName(chunk, st.nag2Name);
        ReadLanguageBlock(chunk, st.nag2Text, sizeof st.nag2Text);
        st.keyMask = 0;
    }
}

void TutorialReset() {
    TutorialState& s = TutorialStatus;
    s.stepIndex = 0;
    RestartStep();
    s.shownText = nullptr;
    s.textTimer = 0;
    s.speechName = nullptr;
    s.inputFlag = 1;
    s.clock = 0;
    for (Fixed& t : s.pressedAt) t = 0;
    for (Fixed& t : s.heldAt) t = 0;
    for (auto& k : s.kept) k = {-1, -1, -1};
    s.dropText = nullptr;
    s.ending = 0;
    s.completed = 0;
    for (bool& k : g_skipped) k = false;
    for (int32_t& r : g_reasonStep) r = -1;
    g_reason = ReasonWords{};
    // The reasons' words, wherever in the script they stand, from the start.
    for (int32_t i = 0; i < Tutorial.stepCount; ++i) {
        TutorialStep& st = Tutorial.steps[i];
        if (st.type != TUT_REASON || st.x < 0 || st.x >= kTutorialReasons) continue;
        g_reasonStep[st.x] = i;
        if (PlaceKeyName(st.messageText, sizeof st.messageText, KeyCommandOf(st), false)) st.keyMask |= 1;
    }
    for (int g = 0; g < 4; ++g)
        gControlBlock.counters.K[g] = gControlBlock.counters.S[g] = gControlBlock.counters.M[g] = 0;
}

void LoadTutorial(const char* argument) {
    const std::string keys = std::string(MissionDirs.campaign) + "keytrans.iff";
    OptionsLoadKeyNames(keys.c_str());
    char name[160];
    if (argument) Cut(name, sizeof name, MissionFilePath());
    else MissionFileName(name, gControlBlock.missionId);
    IffForm form = iffLoadForm(name);
    IffChunk chunk = iffFindChunk("TUTR", iffOpenForm(form), form);
    if (!chunk.data) FatalError(101, name, "%s: no chunk TUTR", name);
    ReadTutorialChunk(&chunk, &Tutorial);
    iffCloseForm(&form);
    // Each picture the lesson shows is there before it starts: a number
    // naming none (a damaged lesson, or a picture lost) stops it naming the
    // lesson, not some minutes into it.
    for (int32_t i = 0; i < Tutorial.stepCount; ++i) {
        const TutorialStep& st = Tutorial.steps[i];
        if (st.type != TUT_PICTURE || st.x == 0) continue;
        char path[160];
        PicturePath(path, st);
        if (!FileTroubleOf(path).present)
            FatalError(101, name, "%s: step %d shows picture %d, and there is no %s (the lesson file is damaged, or the picture was removed)", name,
                       static_cast<int>(i + 1), static_cast<int>(st.y), path);
    }
    // The lesson's speech lives in its tutorial directory.
    Cut(SoundTutorialPath, sizeof SoundTutorialPath, MissionDirs.tutorial);
    SoundTutorBuild = 1;
    TutorialReset();
    // A lesson that begins holding the keys holds them from its first
    // frame: a key pressed while it loads is not taken either.
    if (Tutorial.stepCount > 0 && Tutorial.steps[0].type == TUT_INPUT_DISABLE) TutorialStatus.inputFlag = 0;
    // While the tutorial holds the input, the keyboard passes only a few
    // keys and the stick is not read.
    KeyboardSetTutorRules(&TutorialStatus.inputFlag);
    KeyboardSetTutorHeldKeyHook(TutorialCommandHeld);
    InputSetJoystickReader([](JoystickState* state) {
        if (TutorialStatus.inputFlag) ReadJoystick(state);
    });
    ScreenLayerHooks.tutorialPalette = TutorialPicturePalette;
}

void TutorialSpeak(const char* name) {
    TutorialState& s = TutorialStatus;
    if (!name || !name[0]) {
        s.speechName = nullptr;
        return;
    }
    SpeechPlay(name, kSpeechLifetime);
    s.speechName = name;
    s.started = 1;
}

namespace {
uint32_t g_cues = 0;
}  // namespace

uint32_t TutorialCues() { return g_cues; }

void TutorialShowText(const char* text) {
    if (text && text[0] && InStep()) {
        const TutorialStep& st = Current();
        const bool instruction = text == st.messageText && StepWaits(st.type);
        const bool reminder = text == st.nag1Text || text == st.nag2Text || text == TutorialStatus.dropText ||
                              text == g_over.text || ReasonWordsText(text);
        if (instruction || reminder) ++g_cues;
    }
    TutorialStatus.shownText = text;
    TutorialStatus.textTimer = 0;
    g_hearing = Hearing{};
}

void SpokenKeyFiles(uint16_t key, char (&modifierFile)[9], char (&nameFile)[9]) {
    const char* modifier = "NONE";
    if (key >= 128) {
        const int32_t high = key >> 8;
        if (high == 0x38 || high == 0xF8) modifier = "ALT";
        else if (high == 0x36 || high == 0xF6) modifier = "SHIFT";
        else if (high == 0x1D || high == 0xFD) modifier = "CTRL";
    }
    const int32_t scan = key < 128 ? key : key & 0xFF;
    const char* word = SpokenKeyWord(scan, KeyNameOf(scan));
    modifierFile[0] = '\0';
    if (std::strcmp(modifier, "NONE") != 0) std::snprintf(modifierFile, sizeof modifierFile, "key%s", modifier);
    std::snprintf(nameFile, sizeof nameFile, "key%s", word);
}

void SpeakKeyName(uint16_t key) {
    char modifier[9], name[9];
    SpokenKeyFiles(key, modifier, name);
    if (modifier[0]) SpeechPlay(modifier, kSpeechLifetime);
    SpeechPlay(name, kSpeechLifetime);
    TutorialStatus.messageDone = 0;
}

TutorialWorldView TutorialLook() {
    TutorialWorldView w{};
    w.targetGroup = -1;
    for (int g = 0; g < 32; ++g) {
        w.groupKills[g] = gControlBlock.counters.K[g];
        w.gunKills[g] = PlayerGunKills[g];
    }
    for (const WorldObject& u : ObjectList) {
        const int32_t g = u.group & 0xFF;
        const bool going = u.deletionTime != kNoTime && u.deletionTime <= GameTime;
        if (u.kind != 0 && !going && g < 32) ++w.standing[g];
    }
    const WorldObject* o = &ObjectList[0];
    const PlayerSlot* p = PlayerSlotOf(o);
    if (InStep() && Current().type == TUT_NOT_PAINTED) {
        const WorldObject* object = FindObjectById(Current().x);
        w.objectFound = object != nullptr;
        w.objectDetectState = object ? Object_GetDetectState(object) : 0;
    }
    if (!p) return w;
    w.player = true;
    w.position = o->position;
    w.groundHeight = GetGroundHeight(o->position.x, o->position.y);
    w.headingDegrees = AngleToDegrees(o->orientation.heading);
    if (p->movement) w.velocity = p->movement->velocity;
    if (p->detection) {
        if (const WorldObject* t = p->detection->currentTarget) w.targetGroup = t->group & 0xFF;
        for (const RwrEmitter& e : p->detection->rwr)
            if (e.threatCode != -1) ++w.rwrTracks;
    }
    if (p->cockpit) {
        w.missileWarning = p->cockpit->missileWarning[0] || p->cockpit->missileWarning[1];
        for (int i = 0; i < 16; ++i) {
            int32_t deg = AngleToDegrees(p->cockpit->tsd.waypoints[i].bearing);
            if (deg > 180) deg -= 360;
            w.waypointBearingDegrees[i] = deg;
        }
    }
    w.hitBy = Object_GetHitBy(o) != nullptr;
    w.engineRunning = Gmst.engineRunning != 0;
    w.masterArm = Gmst.MasterArm != 0;
    if (p->movement) {
        w.hoverHold = p->movement->hoverHold != 0;
        w.autopilotOn = p->movement->autopilotOn != 0;
        w.onGround = p->movement->groundState == 1;
        w.rotorUp = p->movement->rotorEngaged != 0;
        for (int i = 0; i < 16; ++i) w.waypoints[i] = p->movement->waypoints[i];
    }
    w.waypointCurrent = PlayerNav.current;
    // A stick's lever that flies the collective (not one that waits for it
    // since a key moved it), and the hover's collective it is judged by.
    const bool lever = TutorialStatus.inputFlag && JoyConfig.kind >= 1 && JoyConfig.throttleAxis == 1 &&
                       JoystickAnswers() && JoystickAxisAnswers(3) && !JoystickLeverWaits();
    if (p->movement && p->movement->typeRecord) {
        const float thrust = gAeroTable.Float(AERO_THRUST) * p->movement->weightFactor;
        if (thrust > 0.0f) w.hoverCollective = static_cast<int32_t>(std::lround(1000.0f / thrust));
        const int32_t top = 2 * (128 >> std::clamp(JoyConfig.sensitivityShift, 0, kJoystickMaxShift)) - 1;
        if (lever && thrust > 0.0f && top > 0)
            w.lever = std::clamp(static_cast<int32_t>(int64_t{JoyState.throttle} * 1000 / top), 0, 1000);
    }
    return w;
}

void UpdateTutorialWith(const TutorialWorldView& world, Fixed frameTime) {
    TutorialState& s = TutorialStatus;
    if (View.view > 5) return;
    if (!SpeechOn || NumberChannels == -1) TextSpeechOn = 1;
    FollowSpeech();
    if (s.stepIndex >= Tutorial.stepCount) {
        EndPhase(frameTime);
        return;
    }
    if (s.ending) {
        // A state the lesson cannot teach again stopped: its words stay up,
        // then the lesson ends, not completed.
        s.textTimer += frameTime;
        if (s.shownText && s.textTimer >= kEndShowTime) {
            s.shownText = nullptr;
            MissionEndFlag = 1;
        }
        return;
    }
    s.textTimer += frameTime;
    s.stepTimer += frameTime;
    s.clock += frameTime;
    int32_t state = -1;
    if (!s.started && NothingToWaitFor(Current(), world)) {
        // Passed without words: the student has nothing to do here.
        PassQuietly();
    } else if (!s.started && (state = StateAsked(Current())) >= 0 && TutorialStateHolds(state, world) &&
               ReasonNow(Current(), world) < 0) {
        // What the step asks for holds already (a key pressed a moment
        // early): no words, which he would obey and so switch it off; it
        // passes once it has held, and starts with its words if it stops.
        if (StateHeld(state, world, frameTime)) PassQuietly();
    } else if (s.started) {
        MessageDoneRule();
    } else {
        StartStep(Current());
    }

    if (LastKeyState(kSkipKey) == 1) {
        ClearKeyBuffer();
        if (s.speechName) SpeechCancel(s.speechName);
        if (InStep()) g_skipped[s.stepIndex] = true;
        s.messageDone = 1;
        s.complete = 1;
        s.delayTimer = kTutorialNoPause;
        s.keyPending = 0;
    }
    // The states kept are looked at all the time, also while words are up
    // and as a step completes (so that no step is praised with one lost),
    // except one that the lesson lets go of before the next step that waits.
    if (s.started && InStep() && KeptStateStopped(world)) return;
    if (!s.messageDone) {
        // A step is judged while its words (or a reminder) are up, so that a
        // student quick to obey is confirmed at once; its reminders wait.
        if (s.started && !s.complete && InStep() && StepWaits(Current().type)) Evaluate(Current(), world, frameTime);
        return;
    }
    if (s.complete) {
        if (WholeSeconds(s.delayTimer) >= Settings.TutorialDelay) {
            s.complete = 0;
            s.delayTimer = 0;
            s.nagCount = 0;
            s.stepTimer = 0;
            s.started = 0;
            ++s.stepIndex;
        }
        s.delayTimer += frameTime;
    }
    if (s.complete || !InStep()) return;
    Evaluate(Current(), world, frameTime);
}

namespace {
// How the lesson paces her climb and sink while a step waits: kStartUp from
// the moment the engines are asked for until the hover hold at about twenty
// metres (the rotor coming up, the words before the lift-off, the lift-off,
// the hold), at a lift-off again and while a place is sought, slowly both
// ways, so that a collective key held for a moment or for seconds takes her
// toward the band and not through it; kLanding while she is to set down,
// sinking faster but softly enough to land whatever the length of the
// press. A collective key held as the engines stop would climb her high on
// the turning rotor, to fall when it slows: the engines' step is paced too.
enum class Pace { kNone, kStartUp, kLanding };

// Every step that waits paces her, once the lesson has asked for the
// engines (before, the keys are off or she flies as the lesson began her),
// or, in a lesson that never asks for them (its engines run from its start),
// wherever the student has the keys: wherever the student holds the
// collective, a key held for a moment or for seconds takes her nowhere
// dangerous.
Pace PaceOf(const TutorialStep& step) {
    if (step.type == TUT_LANDED || (step.type == TUT_INPUT && step.x == 6)) return Pace::kLanding;
    return Pace::kStartUp;
}

// The pace of the step now, or of the first step that waits from here (the
// words, pictures and kept states between two steps belong to the next).
Pace PaceNow() {
    bool engines = false, asksEngines = false;
    for (int32_t i = 0; i < Tutorial.stepCount; ++i) {
        const bool step = Tutorial.steps[i].type == TUT_INPUT && Tutorial.steps[i].x == 28;
        asksEngines = asksEngines || step;
        engines = engines || (step && i <= TutorialStatus.stepIndex);
    }
    if (asksEngines ? !engines : !TutorialStatus.inputFlag) return Pace::kNone;
    for (int32_t i = TutorialStatus.stepIndex; i >= 0 && i < Tutorial.stepCount; ++i)
        if (StepWaits(Tutorial.steps[i].type)) return PaceOf(Tutorial.steps[i]);
    return Pace::kNone;
}

// The collective kept near the hover's, with the hold and the autopilot
// off: a little above it she climbs slowly, a little below she sinks slowly,
// however long a collective key is held. On the ground only the top is
// kept, so that a key held there lifts her at the pace and the lesson never
// lifts her by itself.
void PaceClimb(const TutorialWorldView& w) {
    const Pace pace = PaceNow();
    if (pace == Pace::kNone || !w.player || w.hoverHold || w.autopilotOn) return;
    PlayerSlot* p = PlayerSlotOf(&ObjectList[0]);
    if (!p || !p->movement || !p->movement->typeRecord) return;
    PlayerMovement* m = p->movement;
    const float thrust = gAeroTable.Float(AERO_THRUST) * m->weightFactor;
    if (!(thrust > 0.0f)) return;
    const float hover = 1.0f / thrust, most = static_cast<float>(m->typeRecord->maxPower);
    const float below = pace == Pace::kLanding ? kTutorialPaceLanding : kTutorialPaceBelow;
    // Too fast to set down (the hold's speed or more) she sinks no lower
    // than the hold's band: a touchdown at speed is a crash.
    const int32_t height = w.position.z - w.groundHeight;
    const bool fast = Squared(w.velocity.x >> 16) + Squared(w.velocity.y >> 16) >= Squared(kTutorialSlowSpeed);
    const bool low = fast && height < kTutorialHoverLow;
    // Above the ceiling she climbs no more: left alone she stops there. Nor
    // while she is to land, in the air (but for the band's floor at speed):
    // one press of '-' from wherever the collective was (a key, the floor
    // at speed, or a stick's lever left up) sets her sinking.
    const bool ceiling = height >= kTutorialPaceCeiling || (pace == Pace::kLanding && !w.onGround && !low);
    const Fixed top = FloatToInt32(most * std::min(1.0f, hover + (ceiling ? 0.0f : kTutorialPaceAbove)));
    const Fixed bottom = low ? top : FloatToInt32(most * std::max(0.0f, hover - below));
    if (m->collectiveInput > top) m->collectiveInput = top;
    else if (m->collectiveInput < bottom && !w.onGround) m->collectiveInput = bottom;
}

// While a place step waits, with the hold and the autopilot off, she goes
// along the ground near it no faster than the hover hold takes: a cyclic
// key held for a moment or for seconds brings her there alike, and an H
// fifteen seconds late still stops her over it. Far from it she may go
// faster (TutorialOverPace), so that a student kilometres off is not ten
// minutes coming back.
void PaceSpeed(const TutorialWorldView& w) {
    if (!InStep() || !TutorialStatus.started || Current().type != TUT_OVER) return;
    if (!w.player || w.onGround || w.hoverHold || w.autopilotOn) return;
    PlayerSlot* p = PlayerSlotOf(&ObjectList[0]);
    if (!p || !p->movement) return;
    const double speed = std::hypot(w.velocity.x / 65536.0, w.velocity.y / 65536.0);
    const double most = TutorialOverPace(std::llround(std::hypot(static_cast<double>(Current().x) - w.position.x,
                                                                 static_cast<double>(Current().y) - w.position.y)));
    if (speed <= most) return;
    const float k = static_cast<float>(most / speed);
    p->movement->bodyVelocity[0] *= k;
    p->movement->bodyVelocity[1] *= k;
}
}  // namespace

void TutorialPaceInput() { PaceClimb(TutorialLook()); }

void UpdateTutorial() {
    const TutorialWorldView w = TutorialLook();
    UpdateTutorialWith(w, FrameTime);
    PaceClimb(w);
    PaceSpeed(w);
}

void DrawTutorialOverlay() {
    TutorialState& s = TutorialStatus;
    if (!Graphics.pane) return;
    const int32_t shift = Graphics.mode.width != 320 ? 1 : 0;
    if (s.firstPicture && s.picture) {
        InvalidateCockpit();
        ScreenGrab();
        s.firstPicture = 0;
    }
    if (s.picture) ILBMDraw(Graphics.pane, s.picture, s.pictureSize);
    const TutorialStep* step = InStep() ? &Current() : nullptr;
    const bool hilite = step && step->type == TUT_HILITE;
    if (TutorialWordsDrawn()) {
        const int32_t height = Graphics.mode.height;
        int32_t p = height / 2;
        if (hilite) p = (step->z & 0xFFFF) < 120 ? height - 40 : 40;
        // Drawn without box art over whatever lies there (the panel, the
        // helmet, a picture): a black backing keeps the white text readable.
        PopupBackdrop(s.shownText, 1, -p, 0x000000, Graphics.font);
        ShowPopup(-1, s.shownText, -1, 1, -p, 0xAFAFAF, 0xFFFFFF, Graphics.font);
    }
    const WorldObject* followed = View.followed;
    if (hilite && s.started && View.view == 1 && followed == &ObjectList[0] && followed->kind == KIND_PLAYER) {
        TutorialStep& st = Current();
        const int32_t counter = ((st.x >> 16) & 0xFFFF) + 1;
        st.x = (st.x & 0xFFFF) | (counter << 16);
        const int32_t d = 4 - counter % 5;
        const int32_t left = ((st.y >> 16) - d) << shift, top = ((st.y & 0xFFFF) - d) << shift;
        const int32_t right = ((st.z >> 16) + d) << shift, bottom = ((st.z & 0xFFFF) + d) << shift;
        PaneLine(Graphics.pane, left, top, right, top, 0, 242);
        PaneLine(Graphics.pane, right, top, right, bottom, 0, 242);
        PaneLine(Graphics.pane, right, bottom, left, bottom, 0, 242);
        PaneLine(Graphics.pane, left, bottom, left, top, 0, 242);
    }
}

void TutorialCommandHeld(int32_t command) {
    if (command >= 0 && command < kTutorialCommandSlots) TutorialStatus.heldAt[command] = TutorialStatus.clock + 1;
}

void TutorialCommandDispatched(int32_t command) {
    if (command >= 0 && command < kTutorialCommandSlots) TutorialStatus.pressedAt[command] = TutorialStatus.clock + 1;
    if (InStep() && Current().type == TUT_INPUT && Current().x == command) Current().y = 1;
}

void TutorialStickTest(const JoystickState& js) {
    if (!InStep() || Current().type != TUT_INPUT) return;
    // Only a stick that is there, and an axis it has, is the student's
    // action: the state of one that is not reads as rest or as nothing.
    // A kind set with nothing plugged in answers no read: its axes are
    // judged only while they answer, as the flight takes them.
    const bool kind = JoyConfig.kind >= 1;
    const bool stick = kind && JoystickAnswers();
    const bool throttle = kind && JoyConfig.throttleAxis == 1 && JoystickAxisAnswers(3);
    const bool rudder = kind && JoyConfig.rudderAxis == 1 && JoystickAxisAnswers(2);
    bool passed = false;
    switch (Current().x) {
    case 0: passed = stick && js.y > 20; break;
    case 1: passed = stick && js.y < -20; break;
    case 2: passed = stick && js.x < -20; break;
    case 3: passed = stick && js.x > 20; break;
    case 4: passed = throttle && js.throttle > 100; break;
    case 6: passed = throttle && js.throttle < 20; break;
    case 19: passed = rudder && js.rudder < -20; break;
    case 20: passed = rudder && js.rudder > 20; break;
    default: break;
    }
    if (passed) Current().y = 1;
}

int32_t TutorialInputOn() { return TutorialStatus.inputFlag; }

bool TutorialPictureShown() { return TutorialStatus.picture != nullptr; }

bool TutorialWordsDrawn() {
    const TutorialState& s = TutorialStatus;
    return s.shownText && s.shownText[0] && (TextSpeechOn || g_hearing.unspoken) && View.view <= 5;
}

int32_t TutorialSaid() {
    const TutorialState& s = TutorialStatus;
    if (!s.shownText || !s.shownText[0]) return 0;
    if (!InStep()) return s.shownText == Tutorial.endText ? 5 : 0;
    const TutorialStep& st = Current();
    if (s.shownText == st.messageText) return 1;
    if (s.shownText == st.completionText) return 2;
    if (s.shownText == st.nag1Text) return 3;
    if (s.shownText == st.nag2Text) return 4;
    if (s.dropText && s.shownText == s.dropText) return 6;
    if (s.shownText == g_over.text) return g_over.shown;
    if (const int32_t r = ReasonShown(); r >= 0) return kTutorialSaidReason + r;
    return 0;
}

bool TutorialStateHolds(int32_t state, const TutorialWorldView& w) {
    if (state >= kTutorialStateGunTarget && state < kTutorialStateGunTarget + 32) {
        const int32_t g = state - kTutorialStateGunTarget;
        return w.standing[g] > 0 || w.gunKills[g] > 0;
    }
    switch (state) {
    case 4: return w.player && !w.onGround;
    case 28: return w.engineRunning;
    case 34: return w.hoverHold;
    case 55: return w.masterArm;
    case 150: return w.autopilotOn;
    case 151: return w.player && !w.autopilotOn;
    case kTutorialStateRotor: return w.rotorUp;
    case kTutorialStateHoverBand: {
        const int32_t h = w.position.z - w.groundHeight;
        return w.player && w.hoverHold && !w.onGround && h >= kTutorialHoverLow && h <= kTutorialHoverHigh;
    }
    case kTutorialStateSlow:
        return w.player && Squared(w.velocity.x >> 16) + Squared(w.velocity.y >> 16) < Squared(kTutorialSlowSpeed);
    default: return false;
    }
}

bool TutorialAsksLanding() {
    if (!InStep()) return false;
    const TutorialStep& st = Current();
    return st.type == TUT_LANDED ||
           ((st.type == TUT_POSITION || st.type == TUT_POSITION_BOUNDS || st.type == TUT_TUNNEL ||
             st.type == TUT_TUNNEL_BOUNDS) && st.z == 0);
}

bool TutorialCompleted() { return TutorialStatus.completed != 0; }

bool TutorialPicturePalette(uint8_t* palette) {
    if (!TutorialStatus.picture) return false;
    std::memcpy(palette, TutorialStatus.pictureStoredPalette, sizeof TutorialStatus.pictureStoredPalette);
    return true;
}
