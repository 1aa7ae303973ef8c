// The tutorial (tutor only): a lesson is a mission whose file also holds a
// TUTR script. Each step speaks and shows an instruction, waits for its
// condition (a key, a place, a speed, a heading, a kill, a radar warning ...)
// and confirms it; a student who takes too long hears reminders. Steps also
// show full-screen pictures, highlight a screen rectangle, switch the
// player's input off and on, press commands and select cockpit pages. After
// the last step the closing message plays and the mission ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixmath.h"
#include "platform/gvector.h"

struct JoystickState;

constexpr int32_t kTutorialMaxSteps = 275;
constexpr int32_t kKeyNameCount = 128;
constexpr int32_t kTutorialNever = 999999;   // a nag time of 0 in the file
constexpr Fixed kTutorialNoPause = 4096 << 16;

enum TutorialStepType : uint8_t {
    TUT_MESSAGE = 0,
    TUT_TIMED = 1,
    TUT_PICTURE = 2,
    TUT_HILITE = 3,
    TUT_INPUT = 4,
    TUT_POSITION = 5,
    TUT_POSITION_BOUNDS = 6,
    TUT_VELOCITY = 7,
    TUT_VELOCITY_BOUNDS = 8,
    TUT_TUNNEL = 9,
    TUT_TUNNEL_BOUNDS = 10,
    TUT_FOR = 11,
    TUT_TARGET = 12,
    TUT_KILL = 13,
    TUT_RWR_DETECT = 14,
    TUT_RWR_LAUNCH = 15,
    TUT_HIT = 16,
    TUT_INPUT_DISABLE = 17,
    TUT_INPUT_ENABLE = 18,
    TUT_INPUT_FORCE = 19,
    TUT_WAIT_ESC = 20,
    TUT_MFD_SELECT = 21,
    TUT_NOE = 22,
    TUT_NOT_PAINTED = 23,
    TUT_WAYPOINT_DIR = 24,
    TUT_AREA = 25,
    TUT_STATE = 26,
    TUT_KEEP = 27,
    TUT_LANDED = 28,
    TUT_OVER = 29,
    TUT_REASON = 30,
    kTutorialStepTypes = 31
};

// TUT_AREA: x, y the centre (world units), z the radius (world units); met
// when the player has stayed within the radius of the centre, on the map,
// for two seconds. A waypoint counts as reached within the radius the
// navigation takes for reached; an area centred on a route waypoint the
// navigation has moved past is met too (it was reached), with its words
// only while the player is still within the radius. Nag 1 text holding
// '|'-separated reminders makes them a place's, as TUT_OVER's (below): said
// by where she is, nothing within the radius. TUT_WAYPOINT_DIR of a
// waypoint the navigation has moved past is met, without words.
constexpr int32_t kTutorialWaypointReached = 25600;

// TUT_TARGET: x the group; z the command whose key a "$" names (0 none). A
// target step whose group is gone when it begins is passed without words.

// TUT_KILL's z: 0 counts any kill of the group since the step began;
// kTutorialKillGun counts only the kills the player's gun made in the group
// since the lesson began, so a burst fired a moment before the step asks for
// it still counts.
constexpr int32_t kTutorialKillGun = 1;

// TUT_INPUT's z: 0 waits for the command's key alone; kTutorialInputState
// waits for the state the command switches on (off the ground, the engines
// running, the hover hold, the autopilot on or off, the master arm) to hold
// for kTutorialStateHold, whatever key brought it: a student who pressed the
// key a moment before the step asked for it is not asked again (a second
// press would switch it off), and a key pressed twice, or a state that lets
// go at once, is not taken for the state.
constexpr int32_t kTutorialInputState = 1;

// The states a lesson teaches and keeps (TUT_INPUT's kTutorialInputState,
// TUT_STATE, TUT_KEEP): below kTutorialCommandSlots, the state command n
// switches on (4 the collective up: off the ground; 28 the engines running;
// 34 the hover hold; 55 the master arm; 150 the autopilot on, 151 off); and
// these.
constexpr int32_t kTutorialStateRotor = 256;   // the rotor at flying speed
constexpr int32_t kTutorialStateSlow = 257;    // slow enough for the hover hold to take
// The hover hold on, in the air, at about twenty metres: between
// kTutorialHoverLow and kTutorialHoverHigh above the ground (world units), a
// band that takes a student's H a second early or fifteen seconds late while
// she climbs at the lesson's pace. A TUT_STATE step of it reminds by where
// she is and where she goes: the hold on outside the band nag 2 (a
// collective key toward it); the hold off while she drifts slowly toward it
// the instruction again, every nag 2 time; else nag 1 (the hold on where she
// is), every nag 1 time.
constexpr int32_t kTutorialStateHoverBand = 258;
constexpr int32_t kTutorialHoverLow = 10 * 128, kTutorialHoverHigh = 35 * 128;
// From the moment a lesson asks for the engines until the hover hold at
// about twenty metres (and while it waits for a lift-off again or for a
// place), with the hold off, it paces her by keeping the collective in a
// band round the hover's, so that the words come before she passes the
// height they ask for and a collective key held for a moment or for seconds
// leads nowhere dangerous; while she is to land, the band reaches lower.
// kTutorialClimbMost and kTutorialSinkMost (world units a second) are the
// paced climb and sink the reminders reckon with; slower than
// kTutorialDrift she is still.
constexpr int32_t kTutorialClimbMost = 115, kTutorialSinkMost = 96, kTutorialDrift = 13;
// The collective's pace band round the hover's, as a share of its range:
// about 0.9 m/s up and 0.7 m/s down out of the ground's effect; down to
// about 2 m/s for a landing, which sets her down softly.
constexpr float kTutorialPaceAbove = 0.035f, kTutorialPaceBelow = 0.02f, kTutorialPaceLanding = 0.05f;
// Group g (0..31) still has a unit for the gun: one standing, or one the
// gun destroyed.
constexpr int32_t kTutorialStateGunTarget = 512;
// A state step is met once its state has held this long: a key pressed
// twice, or a state that lets go at once, is no state.
constexpr Fixed kTutorialStateHold = 2 << 16;
// Slow enough for the hover hold, in world units a second (10 m/s, about 20
// knots: the hold lets go above about 25).
constexpr int32_t kTutorialSlowSpeed = 1280;
// Too fast for the hover hold to take, as the reasons' table judges it (13
// m/s, about 25 knots): above where the lesson paces her along the ground.
constexpr int32_t kTutorialHoldTooFast = 1664;

// TUT_STATE: x the command whose key a "$" names (-1 none), y the state;
// met when the state has held kTutorialStateHold; the common nag rule.
//
// TUT_KEEP: from here on the state x must hold: when it stops, the lesson
// says the step's message (what is wrong, a "$" naming the key of the step
// it goes back to) and goes back to step y, which teaches it, or, with y -1,
// ends not completed. A state that does not hold when the step runs (its
// teaching step was skipped) is not kept. z kTutorialKeepEnd stops keeping
// x. Completes at once, saying nothing.
constexpr int32_t kTutorialKeepEnd = 1;
constexpr int32_t kTutorialKeeps = 8;
//
// TUT_LANDED: x, y the centre, z the radius (world units): met when the gear
// has stood on the ground within the radius of the centre, on the map, at
// under a metre a second, for two seconds. Reminders: nag 2 every nag 2 time
// while away from the centre, in the air or on the ground (a landing far off
// is corrected before the touchdown), nag 1 every nag 1 time while in the
// air within the radius. A nag 2 text holding '|'-separated reminders
// holds a place's (as TUT_OVER's, below, all in nag 2): away from the
// centre the one for where she is is said, as TUT_OVER says them.

// TUT_OVER: x, y the centre, z the radius (world units): met when she has
// stood still within the radius of the centre, on the map, in the hover hold
// or on the ground, for two seconds. While it waits the lesson paces her as
// for the climb, and along the ground no faster than kTutorialSlowSpeed, so
// that an H up to fifteen seconds late still stops her over the place. Its
// reminders name the keys that bring her there by where she is: the nag 1
// and nag 2 texts each hold reminders separated by '|', in this order: on
// the ground away from it (lift off), the place ahead (cyclic forward),
// behind (turn round), to the left, to the right (the pedal toward it),
// moving toward it (keep going, H over it), over it (H). Each is said once
// where it starts to apply, then every nag 2 time while it still does; the
// first after nag 1 time. Its speech file is the nag's name and the
// reminder's number in the text.
// Far from the place she may go faster: no faster than she covers the way
// left in kTutorialOverApproach seconds, between kTutorialSlowSpeed and
// kTutorialOverFar (20 m/s, about 39 knots: a cyclic key held for seconds
// takes her nowhere dangerous), so that from kilometres off she comes back
// at the speed a push on the cyclic gives, slowed smoothly to the hold's
// speed within about 200 m of the place. Creeping toward it far off (slower
// than covers the way in two minutes, or than three quarters of that pace) she is told
// to push the cyclic again, not to keep going.
constexpr int32_t kTutorialOverApproach = 20, kTutorialOverFar = 20 * 128;
int32_t TutorialOverPace(int64_t distance);   // world units a second at `distance` (world units) from the place
enum TutorialOverPart : int32_t {
    kOverGround, kOverAhead, kOverBehind, kOverLeft, kOverRight, kOverGoing, kOverAbove, kOverParts
};

// Why a step's wanted state is refused or cannot come, whatever the step
// asks for: one table shared by every step that waits (god/tutorial.cpp
// holds each reason's test of the state). While a reason holds, the step's
// own state is not taken and its own reminders give way to the reason's
// words, said once it has held a second and again every nag 1 time; the
// step that completes checks the states kept (TUT_KEEP) still hold.
// TUT_REASON: x the reason; its message the reason's words, a "$" naming
// kTutorialReasonKey's key. Taken as the lesson loads, wherever it stands
// (the demo's lessons end with them); reached, it says nothing and
// completes at once. A reason without its step's words is not looked at.
enum TutorialReason : int32_t {
    kReasonAutopilot,    // the autopilot on, where the step neither asks for it nor keeps it
    kReasonFast,         // flying forward too fast for the hover hold (kTutorialHoldTooFast) where a step wants it, or
                         // to land (kTutorialSlowSpeed, where the pace keeps her up) where a step wants her landed
    kReasonBackwards,    // the same flying backwards
    kReasonHoldUp,       // the hover hold on in the air where a step wants her landed
    // A stick's throttle lever that flies the collective (it answers and
    // does not wait for the collective) and stands where the step cannot
    // come: below the hover's collective where a step wants her off the
    // ground (on the ground, or low, under the hover hold's band), or at or
    // above it where a step wants her landed (in the air). Its words name
    // the lever and the key that makes it wait (input/joystick.h).
    kReasonLeverDown,
    kReasonLeverUp,
    kTutorialReasons
};
// The command whose key answers each reason (-1: none, the words say what).
constexpr int32_t kTutorialReasonKey[kTutorialReasons] = {151, 1, -1, 6, 4, 6};
// The lever at or above the hover's collective less this (thousandths of
// the collective's range) keeps her up: near the ground, a touch under the
// hover's still hovers her.
constexpr int32_t kTutorialLeverHovers = 20;
// The trace's code of reason r's words: kTutorialSaidReason + r.
constexpr int32_t kTutorialSaidReason = 20;
// The paced climb stops here (world units above the ground): left alone in
// a paced step she hovers there, inside the hover hold's band (in a landing
// at kTutorialHoverLow, so that one press down sets her down).
constexpr int32_t kTutorialPaceCeiling = 25 * 128;
// The hover's height the words name (twenty metres): climbing or sinking
// toward it she is told the instruction again, not to stop where she is.
constexpr int32_t kTutorialHoverAim = 20 * 128, kTutorialHoverNear = 3 * 128;
// Over a place, as a person looking down sees it (world units from its
// centre): the words say "over" only within it.
constexpr int32_t kTutorialOverSeen = 60 * 128;

// A key step also counts its command's key pressed this long before the step
// began: a student a moment ahead of the words is not asked again.
constexpr Fixed kTutorialEarlyKey = 1 << 16;
constexpr int32_t kTutorialCommandSlots = 256;

// The step's name on the debug screen; "?" for an unknown type.
const char* TutorialStepName(int32_t type);

struct TutorialStep {
    uint8_t type;
    int32_t x, y, z;
    char messageName[9];
    char messageText[512];
    char completionName[9];
    char completionText[160];
    int32_t nag1Time;
    char nag1Name[9];
    char nag1Text[512];
    int32_t nag2Time;
    char nag2Name[9];
    char nag2Text[512];
    int32_t keyMask;   // bit 0 message, bit 1 nag 1, bit 2 nag 2 held a key placeholder
};

struct TutorialScript {
    char endName[9];
    char endText[160];
    int32_t stepCount;
    TutorialStep steps[kTutorialMaxSteps];
};

struct TutorialState {
    int32_t stepIndex;
    Fixed stepTimer;
    Fixed textTimer;
    int32_t started;
    int32_t messageDone;
    int32_t complete;
    Fixed delayTimer;
    int32_t nagCount;
    const char* shownText;
    const char* speechName;
    int32_t keyPending;
    int32_t inputFlag;     // 0: the tutorial holds the player's stick and keys
    Fixed holdTimer;
    Fixed holdTime;
    int32_t killStart;
    uint8_t* picture;
    size_t pictureSize;
    int32_t resolutionSwitched;
    int32_t firstPicture;
    uint8_t pictureStoredPalette[768];
    uint8_t worldPalette[768];   // the palette before the first picture
    // The lesson's own clock and, per command, when it was last dispatched
    // on that clock plus one unit (0: never): a key step counts a press made
    // a moment before it began.
    Fixed clock;
    Fixed pressedAt[kTutorialCommandSlots];
    // The same for keys pressed while the tutorial held the keys: the
    // command did not act, and the key step that counts it presses it.
    Fixed heldAt[kTutorialCommandSlots];
    // The states kept (TUT_KEEP): the state, the step it goes back to and
    // the step that keeps it (its words); state -1 a free slot.
    struct Kept {
        int32_t state, back, step;
    } kept[kTutorialKeeps];
    // The words said as the lesson went back (or ends) for a state that
    // stopped; the lesson ends once they have been up five seconds.
    const char* dropText;
    int32_t ending;
    // Every step is done and the closing words have begun: the lesson is
    // completed, whatever ends the mission from here.
    int32_t completed;
};

extern TutorialScript Tutorial;
extern TutorialState TutorialStatus;

// What a step's condition looks at in the world, taken once per frame.
struct TutorialWorldView {
    bool player;                 // a player helicopter exists
    FixVector position;
    int32_t groundHeight;        // under the player
    FixVector velocity;          // Fixed world units per second
    int32_t headingDegrees;      // 0..359
    int32_t targetGroup;         // -1 without a target
    int32_t groupKills[32];      // K of the group counters
    int32_t rwrTracks;           // entries in the radar warning list
    int32_t missileWarning;      // either cockpit launch warning
    bool hitBy;                  // something has hit the player
    bool objectFound;            // TUT_NOT_PAINTED: the step's object exists
    int32_t objectDetectState;
    int32_t waypointBearingDegrees[16];   // -180..180
    bool engineRunning;
    bool hoverHold;
    bool autopilotOn;
    bool masterArm;
    bool onGround;               // the player's gear on the ground
    int32_t gunKills[32];        // kills of the player's gun per group
    int32_t standing[32];        // units of each group not destroyed
    bool rotorUp;                // the rotor at flying speed
    int32_t waypointCurrent;     // the navigation's waypoint
    FixVector waypoints[16];     // the route
    // Where a stick's throttle lever that flies the collective stands, and
    // the collective at which she hovers, in thousandths of the
    // collective's range; lever -1: no lever flies it (none, it does not
    // answer, or it waits for the collective since a key moved it).
    int32_t lever = -1;
    int32_t hoverCollective = 0;
};

// Reads a TUTR chunk from the cursor into the script.
struct IffChunk;
void ReadTutorialChunk(IffChunk* chunk, TutorialScript* script);

// Key names are the options screen's KeyNames (keytrans.iff).
// The text appended for a key placeholder: " 'F' key." in English,
// " touche 'F'" in French, " 'F' Taste." in German (language 0, 1, 2);
// nag2 uses the English modifier words in every language.
void KeyPlaceholderText(char* out, size_t size, uint16_t key, int32_t language, bool nag2);

// State back to the first step; input on; the kill, spotted and route
// counters of groups 0..3 cleared.
void TutorialReset();

void LoadTutorial(const char* argument);
void UpdateTutorial();
// One frame of the tutorial with a given view of the world (UpdateTutorial
// takes it from the world).
void UpdateTutorialWith(const TutorialWorldView& world, Fixed frameTime);
TutorialWorldView TutorialLook();
// The lesson's pace on the collective a stick's lever has just set (it sets
// it every frame, after the lesson's own step): the input step calls it
// after the stick and before the keys, live and played back, so that a key
// moves the collective from where the lesson keeps it.
void TutorialPaceInput();
void DrawTutorialOverlay();
void SpeakKeyName(uint16_t key);
// The speech files SpeakKeyName plays for a key: the modifier's ("" for
// none) and the key's, from KeyNames.
void SpokenKeyFiles(uint16_t key, char (&modifierFile)[9], char (&nameFile)[9]);
void TutorialSpeak(const char* name);
void TutorialShowText(const char* text);

// The input step's hooks (tutor only). A dispatched command completes a
// waiting TUT_INPUT step of that command; the stick tests complete one that
// waits for stick motion.
void TutorialCommandDispatched(int32_t command);
// A key of the command was pressed while the tutorial held the keys.
void TutorialCommandHeld(int32_t command);
void TutorialStickTest(const JoystickState& stick);
// 0 while the tutorial holds the simulation; always 1 outside tutor.
int32_t TutorialInputOn();
// A full-screen picture is shown (no world is drawn).
bool TutorialPictureShown();
// Which text the lesson shows: 0 none, 1 the step's instruction, 2 its
// completion, 3 its first reminder, 4 a further reminder, 5 the closing words,
// 6 what is wrong as a kept state stopped, 7 + n a place's reminder n (TUT_OVER,
// TUT_AREA), kTutorialSaidReason + r the words of reason r.
constexpr int32_t kTutorialSaidOver = 7;
int32_t TutorialSaid();
// Whether those words are drawn on the screen: with the text setting on, or
// without speech, or where their speech could not be played.
bool TutorialWordsDrawn();
// How many times the lesson has shown words the student is to act on: the
// instruction of a step that waits for him, a reminder, or what is wrong as a
// kept state stopped (not a confirmation, a plain message or the closing
// words).
uint32_t TutorialCues();
// Whether the state (the kTutorialState* numbers) holds in the view.
bool TutorialStateHolds(int32_t state, const TutorialWorldView& w);
// The step now waiting asks for a landing (tutor: a landing zone's service
// is offered only then).
bool TutorialAsksLanding();
// The lesson reached its closing words (tutor; false in flight): the end
// check takes no capture for a lesson that was completed.
bool TutorialCompleted();
// RestorePalette's hook: the shown picture's palette; false without one.
bool TutorialPicturePalette(uint8_t* palette);
