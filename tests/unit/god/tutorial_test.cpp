// The tutorial's step engine: each step's condition, the message and pause
// timing, the reminders, the skip key, the end of the lesson, the key-name
// texts, and the TUTR reader over the data builder's writer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "god/camera.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/tutorial.h"
#include "god/tutorialwrite.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "options/options.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "sound/sound.h"
#include "sound/speech.h"

namespace {

constexpr Fixed kSecond = 1 << 16;
constexpr int kFps = 16;                 // frames of exactly 1/16 s
constexpr Fixed kFrame = kSecond / kFps;
// A place's reminders, one for each case of where she is and goes.
constexpr const char* kPlaceNag1 = "ground|ahead|behind";
constexpr const char* kPlaceNag2 = "left|right|going|above";

class TutorialEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Tutorial = TutorialScript{};
        TutorialStatus = TutorialState{};
        TutorialStatus.killStart = -1;
        TutorialReset();
        NumberChannels = -1;   // no sound: texts are read at 12 characters a second
        SpeechOn = 0;
        TextSpeechOn = 0;
        View = ViewState{};
        View.view = 1;
        Settings.TutorialDelay = 0;
        MissionEndFlag = 0;
        gControlBlock = ControlBlock{};
        SetLanguage(0);
        world_ = TutorialWorldView{};
        world_.targetGroup = -1;
        world_.player = true;
        for (int32_t& n : world_.standing) n = 2;   // every group has units left
        for (int i = 0; i < kKeyNameCount; ++i) std::snprintf(KeyNames[i], sizeof KeyNames[i], "NONE");
    }

    TutorialStep& Add(uint8_t type, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        TutorialStep& s = Tutorial.steps[Tutorial.stepCount++];
        s = TutorialStep{};
        s.type = type;
        s.x = x;
        s.y = y;
        s.z = z;
        s.nag1Time = s.nag2Time = kTutorialNever;
        std::snprintf(s.completionText, sizeof s.completionText, "%s", "Done.");
        return s;
    }

    // The step's reminders: nag 1 `nag1` seconds in, nag 2 every `nag2`
    // seconds after.
    static void Remind(TutorialStep& s, int32_t nag1, int32_t nag2, const char* nag1Text, const char* nag2Text) {
        s.nag1Time = nag1;
        s.nag2Time = nag2;
        std::snprintf(s.nag1Text, sizeof s.nag1Text, "%s", nag1Text);
        std::snprintf(s.nag2Text, sizeof s.nag2Text, "%s", nag2Text);
    }
    // She is at (x, y), `airMetres` over the ground (0: standing on it),
    // moving north at `northMetres` a second.
    void Put(int32_t x, int32_t y, int32_t airMetres, int32_t northMetres = 0) {
        constexpr int32_t kMetre = 128;
        world_.position = {x, y, 4800};
        world_.groundHeight = 4800 - airMetres * kMetre;
        world_.onGround = airMetres == 0;
        world_.velocity = {0, northMetres * kMetre * 65536, 0};
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) UpdateTutorialWith(world_, kFrame);
    }
    // Frames until the step index moves on (at most `limit`); the count run.
    int UntilAdvance(int limit) {
        const int32_t at = TutorialStatus.stepIndex;
        for (int i = 1; i <= limit; ++i) {
            UpdateTutorialWith(world_, kFrame);
            if (TutorialStatus.stepIndex != at) return i;
        }
        return -1;
    }

    TutorialWorldView world_;
};

TEST_F(TutorialEngine, ATextOnlyMessageOf24CharactersIsReadInTwoSeconds) {
    TutorialStep& s = Add(TUT_MESSAGE);
    std::snprintf(s.messageText, sizeof s.messageText, "%s", "Twenty-four characters!!");
    ASSERT_EQ(std::strlen(s.messageText), 24u);
    Frames(1);
    EXPECT_EQ(TextSpeechOn, 1) << "without speech the texts are shown";
    EXPECT_STREQ(TutorialStatus.shownText, s.messageText);
    // The step timer starts with the frame after the one that starts the step.
    Frames(2 * kFps - 1);   // 1.9375 s into the step
    EXPECT_EQ(TutorialStatus.messageDone, 0);
    Frames(1);              // 2.0 s
    EXPECT_EQ(TutorialStatus.messageDone, 1);
    EXPECT_EQ(TutorialStatus.shownText, nullptr);
}

// Without speech, words that come long after their step began (a reminder
// twelve seconds in, a confirmation after a long wait) stay up as long as
// they take to read, like the step's first words.
TEST_F(TutorialEngine, TextOnlyWordsShownLateInAStepAreUpTheirReadingTime) {
    struct Case {
        const char* name;
        bool reminder;   // else the completion of a key pressed at 20 s
    };
    for (const Case c : {Case{"a reminder at 12 s", true}, Case{"a completion at 20 s", false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        TutorialStep& s = Add(TUT_INPUT, 45);
        s.nag1Time = 12;
        std::snprintf(s.nag1Text, sizeof s.nag1Text, "%s", "The engines are still off. Press E.");     // 35: 2.92 s
        std::snprintf(s.completionText, sizeof s.completionText, "%s", "Engines running, rotor turning.");  // 31: 2.58 s
        Add(TUT_INPUT, 46);
        const char* words = c.reminder ? s.nag1Text : s.completionText;
        int frames = 0;
        while (TutorialStatus.shownText != words && frames++ < 30 * kFps) {
            if (!c.reminder && TutorialStatus.stepTimer >= 20 * kSecond) TutorialCommandDispatched(45);
            UpdateTutorialWith(world_, kFrame);
        }
        ASSERT_EQ(TutorialStatus.shownText, words);
        const int read = static_cast<int>(std::strlen(words)) * kFps / 12;
        int up = 0;
        while (TutorialStatus.shownText == words && up < 10 * kFps) {
            EXPECT_TRUE(TutorialWordsDrawn());
            UpdateTutorialWith(world_, kFrame);
            ++up;
        }
        EXPECT_GE(up, read);
        EXPECT_LE(up, read + 2);
    }
}

// The speech request of that name dropped, as one whose file cannot be
// opened is: its slot freed and its queue entry gone.
void DropSpeech(const char* name) {
    for (SoundEffect& e : SpeechSlots) {
        if (e.index == kSpeechSlotFree || std::strncmp(e.name, name, 8) != 0) continue;
        for (int i = 0; i < kSoundRequests; ++i)
            if (RequestQueue[i].effect == &e) SoundClearRequest(i);
        SpeechFreeSlot(static_cast<int>(&e - SpeechSlots));
    }
}

// With speech on and the text setting off, words whose speech plays are
// heard, not drawn; words whose speech cannot be played (none named, or none
// that starts: its file missing) are drawn instead, for their reading time
// from then on.
TEST_F(TutorialEngine, WordsWithoutTheirSpeechAreDrawnInstead) {
    SpeechOn = 1;
    NumberChannels = 8;
    TextSpeechOn = 0;
    const char kRotor[] = "Wait while the rotor comes up to speed.";   // 39: 3.25 s
    struct Case {
        const char* name;
        const char* speech;   // the words' speech file name
        int plays;            // frames its speech plays (0: dropped after 3)
    };
    for (const Case c : {Case{"no speech named", "", 0}, Case{"speech that never starts", "tut108m", 0},
                         Case{"speech that plays 6 s", "tut108m", 6 * kFps}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        SpeechOn = 1;
        NumberChannels = 8;
        TextSpeechOn = 0;
        TutorialStep& a = Add(TUT_MESSAGE);
        std::snprintf(a.messageName, sizeof a.messageName, "%s", c.speech);
        std::snprintf(a.messageText, sizeof a.messageText, "%s", kRotor);
        a.completionText[0] = '\0';
        Add(TUT_INPUT, 45);
        Frames(1);
        ASSERT_STREQ(TutorialStatus.shownText, kRotor);
        int drawn = 0, up = 0;
        if (c.speech[0]) {
            Frames(2);
            up = 2;
            EXPECT_FALSE(TutorialWordsDrawn()) << "its speech waits in the queue";
            if (c.plays) {
                SoundEffect* slot = nullptr;
                for (SoundEffect& e : SpeechSlots)
                    if (e.index != kSpeechSlotFree && std::strncmp(e.name, c.speech, 8) == 0) slot = &e;
                ASSERT_NE(slot, nullptr);
                SoundChannels[0].effect = slot;
                SpeechStream.active = 1;
                for (int i = 0; i < c.plays; ++i, ++up) {
                    UpdateTutorialWith(world_, kFrame);
                    drawn += TutorialWordsDrawn() ? 1 : 0;
                }
                EXPECT_STREQ(TutorialStatus.shownText, kRotor) << "up while it is spoken";
                SoundChannels[0].effect = nullptr;
                SpeechStream.active = 0;
            }
            DropSpeech(c.speech);
        }
        while (TutorialStatus.shownText == a.messageText && up < 20 * kFps) {
            UpdateTutorialWith(world_, kFrame);
            drawn += TutorialWordsDrawn() ? 1 : 0;
            ++up;
        }
        if (c.plays) {
            EXPECT_EQ(drawn, 0) << "heard, not drawn";
            EXPECT_LE(up, c.plays + 4);
        } else {
            EXPECT_GE(drawn, 39 * kFps / 12 - 1);
            EXPECT_LE(drawn, 39 * kFps / 12 + 1);
        }
        SpeechResetSlots();
        for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
    }
}

TEST_F(TutorialEngine, TheDelaySettingPausesAfterAMessageButNotAfterAnInput) {
    Settings.TutorialDelay = 3;
    Add(TUT_MESSAGE);
    Add(TUT_INPUT, 45);
    Add(TUT_MESSAGE);
    // An empty message is done in the frame after it starts; then 3 s of pause.
    const int first = UntilAdvance(200);
    EXPECT_GE(first, 3 * kFps);
    EXPECT_LE(first, 3 * kFps + 3);
    Frames(5);
    EXPECT_EQ(TutorialStatus.stepIndex, 1) << "the input step waits for its command";
    TutorialCommandDispatched(44);
    Frames(3);
    EXPECT_EQ(TutorialStatus.stepIndex, 1) << "another command does not count";
    TutorialCommandDispatched(45);
    // The completion text "Done." is read in under half a second, then no pause.
    const int second = UntilAdvance(40);
    EXPECT_GT(second, 0);
    EXPECT_LE(second, kFps / 2 + 2);
}

struct ConditionCase {
    const char* name;
    uint8_t type;
    int32_t x, y, z;
    void (*setWorld)(TutorialWorldView&);
    int frames;      // frames run after the message is done
    bool met;
};

// The case's name, not its bytes (which hold addresses), in the test's listing.
void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

const ConditionCase kConditions[] = {
    {"timed not yet", TUT_TIMED, 3, 0, 0, nullptr, 3 * kFps - 3, false},
    {"timed", TUT_TIMED, 3, 0, 0, nullptr, 3 * kFps, true},
    {"hilite for its low 16 bits", TUT_HILITE, (7 << 16) | 2, 0, 0, nullptr, 2 * kFps, true},
    {"position held 8 s at 200 above ground", TUT_POSITION, -1, -1, 200,
     [](TutorialWorldView& w) { w.position = {1000, 2000, 5300}; w.groundHeight = 4800; }, 8 * kFps + 2, true},
    {"position held under 8 s", TUT_POSITION, -1, -1, 200,
     [](TutorialWorldView& w) { w.position = {1000, 2000, 5300}; w.groundHeight = 4800; }, 7 * kFps, false},
    {"position too high", TUT_POSITION, -1, -1, 200,
     [](TutorialWorldView& w) { w.position = {1000, 2000, 6000}; w.groundHeight = 4800; }, 10 * kFps, false},
    {"position at a place, height any", TUT_POSITION_BOUNDS, 500000, 700000, -1,
     [](TutorialWorldView& w) { w.position = {530000, 650000, 9000}; }, 2 * kFps + 2, true},
    {"position too far east", TUT_TUNNEL, 500000, 700000, -1,
     [](TutorialWorldView& w) { w.position = {570000, 700000, 9000}; }, 10 * kFps, false},
    {"velocity north, climb any", TUT_VELOCITY, -1, 2000, -1,
     [](TutorialWorldView& w) { w.velocity = {100 << 16, 1800 << 16, 50 << 16}; }, 8 * kFps + 2, true},
    {"velocity too slow", TUT_VELOCITY_BOUNDS, -1, 2000, -1,
     [](TutorialWorldView& w) { w.velocity = {0, 1600 << 16, 0}; }, 10 * kFps, false},
    // A height of 0 asks for a landing: the gear on the ground, not a hover
    // a few metres up (4.6 m here).
    {"landed", TUT_POSITION, -1, -1, 0,
     [](TutorialWorldView& w) { w.position = {1000, 2000, 4800}; w.groundHeight = 4800; w.onGround = true; },
     8 * kFps + 2, true},
    {"hovering 4.6 m up is not landed", TUT_POSITION, -1, -1, 0,
     [](TutorialWorldView& w) { w.position = {1000, 2000, 5389}; w.groundHeight = 4800; }, 12 * kFps, false},
    // Still means still: a velocity target of 0 is judged to half a metre
    // per second.
    {"still", TUT_VELOCITY, 0, 0, 0, [](TutorialWorldView& w) { w.velocity = {20 << 16, -30 << 16, 40 << 16}; },
     8 * kFps + 2, true},
    {"sinking 4 m/s is not still", TUT_VELOCITY, 0, 0, 0,
     [](TutorialWorldView& w) { w.velocity = {0, 0, -512 << 16}; }, 12 * kFps, false},
    {"climbing 0.7 m/s is not still", TUT_VELOCITY, 0, 0, 0,
     [](TutorialWorldView& w) { w.velocity = {0, 0, 90 << 16}; }, 12 * kFps, false},
    {"drifting 1 m/s is not stopped", TUT_VELOCITY, 0, 0, -1,
     [](TutorialWorldView& w) { w.velocity = {128 << 16, 0, -300 << 16}; }, 12 * kFps, false},
    {"stopped, climb any", TUT_VELOCITY, 0, 0, -1,
     [](TutorialWorldView& w) { w.velocity = {10 << 16, 10 << 16, -300 << 16}; }, 2 * kFps + 2, true},
    // An area: within its radius (200 m) on the map for 2 s.
    {"inside the area", TUT_AREA, 500000, 700000, kTutorialWaypointReached,
     [](TutorialWorldView& w) { w.position = {515000, 720000, 90000}; }, 2 * kFps + 2, true},
    {"in the corner of its square, not in the area", TUT_AREA, 500000, 700000, kTutorialWaypointReached,
     [](TutorialWorldView& w) { w.position = {520000, 720000, 0}; }, 10 * kFps, false},
    {"364 m short of the waypoint", TUT_AREA, 500000, 700000, kTutorialWaypointReached,
     [](TutorialWorldView& w) { w.position = {500000, 700000 - 364 * 128, 0}; }, 10 * kFps, false},
    {"heading 359 is not met by 1", TUT_FOR, 359, 0, 0, [](TutorialWorldView& w) { w.headingDegrees = 1; },
     5 * kFps, false},
    {"heading within 5 for 2 s", TUT_FOR, 90, 0, 0, [](TutorialWorldView& w) { w.headingDegrees = 95; }, 2 * kFps + 2,
     true},
    {"target of the group", TUT_TARGET, 8, 0, 0, [](TutorialWorldView& w) { w.targetGroup = 8; }, 2, true},
    {"target of another group", TUT_TARGET, 8, 0, 0, [](TutorialWorldView& w) { w.targetGroup = 4; }, 20, false},
    {"no target", TUT_TARGET, 0, 0, 0, nullptr, 20, false},
    {"nothing of the group left to pick", TUT_TARGET, 8, 0, 0,
     [](TutorialWorldView& w) { w.standing[8] = 0; w.groupKills[8] = 2; }, 2, true},
    {"a group with none yet", TUT_TARGET, 8, 0, 0, [](TutorialWorldView& w) { w.standing[8] = 0; }, 5 * kFps, false},
    {"the gun already took one of the group", TUT_TARGET, 8, 0, 0,
     [](TutorialWorldView& w) { w.gunKills[8] = 1; w.groupKills[8] = 1; w.standing[8] = 1; }, 2, true},
    // A kill with the gun: any kill of the group since the lesson began
    // counts only when the gun made it.
    {"a gun kill before the step", TUT_KILL, 8, 1, kTutorialKillGun,
     [](TutorialWorldView& w) { w.gunKills[8] = 1; w.groupKills[8] = 1; }, 2, true},
    {"a missile's kill is not the gun's", TUT_KILL, 8, 1, kTutorialKillGun,
     [](TutorialWorldView& w) { w.groupKills[8] = 1; }, 5 * kFps, false},
    {"a gun kill in another group", TUT_KILL, 8, 1, kTutorialKillGun, [](TutorialWorldView& w) { w.gunKills[7] = 1; },
     5 * kFps, false},
    {"no radar warning", TUT_RWR_DETECT, 0, 0, 0, nullptr, 20, false},
    {"a radar warning", TUT_RWR_DETECT, 0, 0, 0, [](TutorialWorldView& w) { w.rwrTracks = 1; }, 2, true},
    {"a track without a launch", TUT_RWR_LAUNCH, 0, 0, 0, [](TutorialWorldView& w) { w.rwrTracks = 2; }, 20, false},
    {"a launch", TUT_RWR_LAUNCH, 0, 0, 0,
     [](TutorialWorldView& w) { w.rwrTracks = 1; w.missileWarning = 1; }, 2, true},
    {"hit", TUT_HIT, 60, 0, 0, [](TutorialWorldView& w) { w.hitBy = true; }, 2, true},
    {"not hit, timed out", TUT_HIT, 2, 0, 0, nullptr, 2 * kFps, true},
    {"waypoint bearing -2", TUT_WAYPOINT_DIR, 3, 0, 0,
     [](TutorialWorldView& w) { w.waypointBearingDegrees[3] = -2; }, 2 * kFps + 2, true},
    {"waypoint bearing 3", TUT_WAYPOINT_DIR, 3, 0, 0,
     [](TutorialWorldView& w) { w.waypointBearingDegrees[3] = 3; }, 2 * kFps + 2, true},
    {"waypoint bearing 9", TUT_WAYPOINT_DIR, 3, 0, 0,
     [](TutorialWorldView& w) { w.waypointBearingDegrees[3] = 9; }, 5 * kFps, false},
    {"low flight near the place", TUT_NOE, 500000, -1, 3000,
     [](TutorialWorldView& w) { w.position = {520000, 0, 9000}; }, 8 * kFps + 2, true},
    {"object gone: no wait", TUT_NOT_PAINTED, 30, 20, 0, nullptr, 2, true},
    {"object unpainted until the time", TUT_NOT_PAINTED, 30, 2, 0,
     [](TutorialWorldView& w) { w.objectFound = true; }, 2 * kFps, true},
    {"object unpainted, too soon", TUT_NOT_PAINTED, 30, 5, 0,
     [](TutorialWorldView& w) { w.objectFound = true; }, 4 * kFps, false},
    {"object painted", TUT_NOT_PAINTED, 30, 60, 0,
     [](TutorialWorldView& w) { w.objectFound = true; w.objectDetectState = 2; }, 2, true},
    // A key step of its command's state: met once the state has held two
    // seconds, whatever key brought it (a student who pressed the key before
    // the step asked is not asked again).
    {"hover hold already on", TUT_INPUT, 34, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.hoverHold = true; }, 2 * kFps + 2, true},
    {"hover hold on under two seconds", TUT_INPUT, 34, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.hoverHold = true; }, 2 * kFps - 2, false},
    {"hover hold on, key alone", TUT_INPUT, 34, 0, 0, [](TutorialWorldView& w) { w.hoverHold = true; }, 5 * kFps,
     false},
    {"hover hold off", TUT_INPUT, 34, 0, kTutorialInputState, nullptr, 5 * kFps, false},
    {"engines already running", TUT_INPUT, 28, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.engineRunning = true; }, 2 * kFps + 2, true},
    {"autopilot already on", TUT_INPUT, 150, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.autopilotOn = true; }, 2 * kFps + 2, true},
    {"autopilot already off", TUT_INPUT, 151, 0, kTutorialInputState, nullptr, 2 * kFps + 2, true},
    {"autopilot still on", TUT_INPUT, 151, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.autopilotOn = true; }, 5 * kFps, false},
    {"weapons already armed", TUT_INPUT, 55, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.masterArm = true; }, 2 * kFps + 2, true},
    {"off the ground after the collective", TUT_INPUT, 4, 0, kTutorialInputState, nullptr, 2 * kFps + 2, true},
    {"the collective raised a little, still on the pad", TUT_INPUT, 4, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.onGround = true; }, 5 * kFps, false},
    {"next target is no state", TUT_INPUT, 39, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.targetGroup = 8; }, 5 * kFps, false},
    {"a command without a state", TUT_INPUT, 0, 0, kTutorialInputState,
     [](TutorialWorldView& w) { w.engineRunning = w.hoverHold = w.autopilotOn = w.masterArm = true; }, 5 * kFps,
     false},
    // A state step: the rotor at speed, slow enough for the hover hold.
    {"the rotor up to speed", TUT_STATE, -1, kTutorialStateRotor, 0,
     [](TutorialWorldView& w) { w.rotorUp = true; }, 2 * kFps + 2, true},
    {"the rotor still coming up", TUT_STATE, -1, kTutorialStateRotor, 0, nullptr, 5 * kFps, false},
    {"9 m/s is slow enough for the hold", TUT_STATE, 1, kTutorialStateSlow, 0,
     [](TutorialWorldView& w) { w.velocity = {800 << 16, 800 << 16, 0}; }, 2 * kFps + 2, true},
    {"41 knots is too fast for the hold", TUT_STATE, 1, kTutorialStateSlow, 0,
     [](TutorialWorldView& w) { w.velocity = {0, 2700 << 16, 0}; }, 5 * kFps, false},
    // The hover hold at about twenty metres: 10 to 35 m, the hold on, in
    // the air.
    {"the hold at 12 m", TUT_STATE, 34, kTutorialStateHoverBand, 0,
     [](TutorialWorldView& w) { w.hoverHold = true; w.position.z = 1000 + 12 * 128; w.groundHeight = 1000; },
     2 * kFps + 2, true},
    {"the hold at 33 m", TUT_STATE, 34, kTutorialStateHoverBand, 0,
     [](TutorialWorldView& w) { w.hoverHold = true; w.position.z = 1000 + 33 * 128; w.groundHeight = 1000; },
     2 * kFps + 2, true},
    {"the hold at 8 m is too low", TUT_STATE, 34, kTutorialStateHoverBand, 0,
     [](TutorialWorldView& w) { w.hoverHold = true; w.position.z = 1000 + 8 * 128; w.groundHeight = 1000; },
     5 * kFps, false},
    {"the hold at 46 m is too high", TUT_STATE, 34, kTutorialStateHoverBand, 0,
     [](TutorialWorldView& w) { w.hoverHold = true; w.position.z = 1000 + 46 * 128; w.groundHeight = 1000; },
     5 * kFps, false},
    {"20 m without the hold", TUT_STATE, 34, kTutorialStateHoverBand, 0,
     [](TutorialWorldView& w) { w.position.z = 1000 + 20 * 128; w.groundHeight = 1000; }, 5 * kFps, false},
    // A waypoint the navigation moved past: the turn toward it and the
    // flight to it are done.
    {"waypoint 3 passed, bearing 90", TUT_WAYPOINT_DIR, 3, 0, 0,
     [](TutorialWorldView& w) { w.waypointBearingDegrees[3] = 90; w.waypointCurrent = 4; }, 2, true},
    {"waypoint 3 still ahead, bearing 90", TUT_WAYPOINT_DIR, 3, 0, 0,
     [](TutorialWorldView& w) { w.waypointBearingDegrees[3] = 90; w.waypointCurrent = 3; }, 5 * kFps, false},
    {"the waypoint passed, 900 m on", TUT_AREA, 500000, 700000, kTutorialWaypointReached,
     [](TutorialWorldView& w) {
         w.waypoints[0] = {500000, 700000, 0};
         w.waypointCurrent = 1;
         w.position = {500000, 700000 - 900 * 128, 0};
     }, 2, true},
    {"another waypoint passed", TUT_AREA, 500000, 700000, kTutorialWaypointReached,
     [](TutorialWorldView& w) {
         w.waypoints[0] = {100000, 700000, 0};
         w.waypoints[1] = {500000, 700000, 0};
         w.waypointCurrent = 1;
         w.position = {500000, 700000 - 900 * 128, 0};
     }, 5 * kFps, false},
};

class TutorialConditions : public TutorialEngine, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(TutorialConditions, MetOrNot) {
    const ConditionCase& c = GetParam();
    Add(c.type, c.x, c.y, c.z);
    Add(TUT_MESSAGE);
    if (c.setWorld) c.setWorld(world_);
    Frames(1);   // the empty message starts; the next frame it is done
    // A met condition may take a few frames more (the completion message).
    const int limit = c.met ? c.frames + kFps : c.frames;
    int advanced = 0;
    for (int i = 0; i < limit && !advanced; ++i) {
        UpdateTutorialWith(world_, kFrame);
        if (TutorialStatus.stepIndex > 0) advanced = i + 1;
    }
    if (c.met) {
        EXPECT_GT(advanced, 0) << c.name;
        EXPECT_LE(advanced, limit) << c.name;
    } else {
        EXPECT_EQ(advanced, 0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, TutorialConditions, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(TutorialEngine, AKillStepCountsFromTheKillsAtItsStart) {
    world_.groupKills[8] = 3;
    Add(TUT_KILL, 8, 2);
    Add(TUT_TARGET, 9);
    Frames(10);
    EXPECT_EQ(TutorialStatus.killStart, 3);
    world_.groupKills[8] = 4;
    Frames(10);
    EXPECT_EQ(TutorialStatus.stepIndex, 0) << "one kill of two";
    world_.groupKills[8] = 5;
    Frames(10);
    EXPECT_EQ(TutorialStatus.stepIndex, 1);
    EXPECT_EQ(TutorialStatus.killStart, -1);
}

// A kill step with nothing of its group left standing can never be met: the
// lesson ends there, not completed, instead of waiting for ever.
TEST_F(TutorialEngine, AKillStepWithNothingLeftEndsTheLessonNotCompleted) {
    struct {
        const char* name;
        int32_t z, gunKills, groupKills;
        bool completed;
    } const cases[] = {
        {"both destroyed by missiles", kTutorialKillGun, 0, 2, false},
        {"both destroyed, one by the gun", kTutorialKillGun, 1, 2, true},
        {"any kill, both before the step", 0, 0, 2, false},
    };
    for (const auto& c : cases) {
        SetUp();
        Add(TUT_KILL, 8, 1, c.z);
        world_.groupKills[8] = c.groupKills;
        world_.gunKills[8] = c.gunKills;
        world_.standing[8] = 0;
        std::snprintf(Tutorial.endText, sizeof Tutorial.endText, "%s", "Well done.");
        Frames(8 * kFps);
        EXPECT_EQ(MissionEndFlag, 1) << c.name << ": the lesson waits with nothing left to destroy";
        EXPECT_EQ(gControlBlock.counters.K[16], c.completed ? 1 : 0) << c.name;
    }
}

TEST_F(TutorialEngine, RemindersComeAtNag1ThenEveryNag2AndNag1Zero) {
    Remind(Add(TUT_TARGET, 8), 4, 6, "first", "again");
    Frames(2);   // started; the empty message is done
    auto at = [this](int seconds) {
        Frames(seconds * kFps - static_cast<int>(TutorialStatus.stepTimer / kFrame));
        return TutorialStatus.nagCount;
    };
    // The step timer counts on after the first reminder: the second comes at
    // nag 2 time into the step, the next ones nag 2 time apart.
    EXPECT_EQ(at(3), 0);
    EXPECT_EQ(at(4), 1);
    EXPECT_STREQ(TutorialStatus.shownText, "first");
    EXPECT_EQ(at(5), 1);
    EXPECT_EQ(at(6), 2);
    EXPECT_STREQ(TutorialStatus.shownText, "again");
    Frames(6 * kFps - 1);
    EXPECT_EQ(TutorialStatus.nagCount, 2);
    Frames(1);
    EXPECT_EQ(TutorialStatus.nagCount, 3);
    EXPECT_EQ(TutorialStatus.stepIndex, 0);

    // A nag time of 0 in the file reads as never.
    TutorialScriptDesc d;
    TutorialStepDesc never;
    never.type = TUT_TARGET;
    d.steps.push_back(never);
    std::vector<uint8_t> data = BuildTutorialChunk(d);
    IffChunk chunk{{'T', 'U', 'T', 'R'}, static_cast<uint32_t>(data.size() + 8), data.data(), data.data() + data.size(),
                   data.data() + data.size(), "test"};
    TutorialScript read;
    ReadTutorialChunk(&chunk, &read);
    EXPECT_EQ(read.steps[0].nag1Time, kTutorialNever);
    EXPECT_EQ(read.steps[0].nag2Time, kTutorialNever);
}

TEST_F(TutorialEngine, BoundsRemindersTellShortFromPast) {
    Remind(Add(TUT_POSITION_BOUNDS, 500000, 700000, -1), 2, 2, "keep going", "too far");
    world_.position = {300000, 700000, 0};   // short of it to the west
    Frames(2 * kFps + 2);
    EXPECT_STREQ(TutorialStatus.shownText, "keep going");
    world_.position = {700000, 700000, 0};
    Frames(2 * kFps + 2);
    EXPECT_STREQ(TutorialStatus.shownText, "too far");
}

TEST_F(TutorialEngine, AltScrollLockSkipsTheStepWithoutItsPause) {
    Settings.TutorialDelay = 9;
    TutorialStep& s = Add(TUT_TARGET, 8);
    std::snprintf(s.messageText, sizeof s.messageText, "%s", "A long message that takes a while to read.");
    Add(TUT_MESSAGE);
    Frames(5);
    LastKeyCode = 0x3846 | 0x80;
    Frames(2);
    EXPECT_EQ(TutorialStatus.stepIndex, 1);
}

TEST_F(TutorialEngine, TheEndMessageShowsFiveSecondsThenTheMissionEnds) {
    Add(TUT_MESSAGE);
    std::snprintf(Tutorial.endText, sizeof Tutorial.endText, "%s", "Well done.");
    UntilAdvance(10);
    Frames(1);
    EXPECT_STREQ(TutorialStatus.shownText, "Well done.");
    // Done from the moment the closing words start: a mission ended under
    // them (a landing's "end mission") still counts the lesson completed.
    EXPECT_EQ(gControlBlock.counters.K[16], 1);
    Frames(4 * kFps);
    EXPECT_EQ(MissionEndFlag, 0);
    Frames(25);
    EXPECT_EQ(MissionEndFlag, 1);
    EXPECT_EQ(gControlBlock.counters.K[16], 1);
}

TEST_F(TutorialEngine, NothingHappensInTheOutsideViews) {
    Add(TUT_MESSAGE);
    View.view = 8;
    Frames(40);
    EXPECT_EQ(TutorialStatus.started, 0);
    EXPECT_EQ(TutorialStatus.stepIndex, 0);
}

TEST_F(TutorialEngine, SwitchingInputOffAndPressingCommands) {
    Add(TUT_INPUT_DISABLE);
    Add(TUT_INPUT_FORCE, 45, -1, 0x100 | 37);
    Add(TUT_TARGET, 8);
    Frames(6);
    EXPECT_EQ(TutorialInputOn(), 0);
    EXPECT_EQ(TutorialStatus.stepIndex, 2);
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys[45].ready, 0);
    EXPECT_EQ(keys[37].ready, 0) << "the low byte of the command";
    ClearKeyBuffer();
}

// A key pressed a moment (up to a second) before its step begins counts;
// one pressed longer before does not, and one press does one step.
TEST_F(TutorialEngine, AKeyPressedAMomentBeforeItsStepCounts) {
    struct {
        const char* name;
        int framesBefore;   // the press, in frames before the key step begins
        bool counted;
    } const cases[] = {
        {"0.25 s before", kFps / 4, true},
        {"0.75 s before", kFps * 3 / 4, true},
        {"1.5 s before", kFps * 3 / 2, false},
    };
    for (const auto& c : cases) {
        SetUp();
        Add(TUT_TIMED, 3);
        Add(TUT_INPUT, 44);
        Add(TUT_INPUT, 44);
        Frames(3 * kFps - c.framesBefore);
        TutorialCommandDispatched(44);
        EXPECT_EQ(UntilAdvance(3 * kFps) > 0, true) << c.name << ": the timed step";
        EXPECT_EQ(TutorialStatus.stepIndex, 1) << c.name;
        Frames(kFps);
        EXPECT_EQ(TutorialStatus.stepIndex, c.counted ? 2 : 1) << c.name;
        Frames(3 * kFps);
        EXPECT_EQ(TutorialStatus.stepIndex, c.counted ? 2 : 1) << c.name << ": one press did two steps";
    }
}

// A key pressed while the lesson held the keys did nothing: pressed a moment
// before the step that asks for it, the step presses its command once the
// keys are back; pressed long before, it is not taken.
TEST_F(TutorialEngine, AKeyHeldBackAMomentBeforeItsStepActsThen) {
    for (const bool moment : {true, false}) {
        SetUp();
        ClearKeyBuffer();
        Add(TUT_INPUT_DISABLE);
        Add(TUT_TIMED, 3);
        Add(TUT_INPUT_ENABLE);
        Add(TUT_INPUT, 28);
        Frames(moment ? 3 * kFps - kFps / 2 : kFps);
        TutorialCommandHeld(28);
        Frames(3 * kFps);
        KeyTableEntry* keys = nullptr;
        GetKeyTables(&keys, nullptr, nullptr);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(TutorialStatus.stepIndex, moment ? 4 : 3) << (moment ? "half a second before" : "two seconds before");
        EXPECT_EQ(keys[28].ready == 0, moment) << "the command pressed for the student";
        ClearKeyBuffer();
    }
}

TEST_F(TutorialEngine, StickTestsMarkAWaitingInputStep) {
    struct {
        int32_t test;
        JoystickState stick;
        bool met;
    } const cases[] = {
        {0, {0, 30, 0, 0, 0}, true},    {0, {0, 10, 0, 0, 0}, false},  {1, {0, -30, 0, 0, 0}, true},
        {2, {-30, 0, 0, 0, 0}, true},   {3, {30, 0, 0, 0, 0}, true},   {3, {-30, 0, 0, 0, 0}, false},
        {4, {0, 0, 120, 0, 0}, true},   {6, {0, 0, 10, 0, 0}, true},   {6, {0, 0, 50, 0, 0}, false},
        {19, {0, 0, 0, -30, 0}, true},  {20, {0, 0, 0, 30, 0}, true},  {5, {99, 99, 99, 99, 0}, false},
    };
    // The step's mark after the stick test `test` looked at `stick`.
    auto mark = [this](int32_t test, const JoystickState& stick) {
        Tutorial = TutorialScript{};
        TutorialReset();
        Add(TUT_INPUT, test);
        TutorialStickTest(stick);
        return Tutorial.steps[0].y;
    };
    const JoystickConfig saved = JoyConfig;
    const int32_t answering = JoyAxesAnswering;
    JoyConfig.kind = 1;
    JoyConfig.throttleAxis = JoyConfig.rudderAxis = 1;
    JoyAxesAnswering = 15;  // every axis answers, whatever an earlier test's port left
    for (const auto& c : cases) EXPECT_EQ(mark(c.test, c.stick) == 1, c.met) << "test " << c.test;
    // A stick or an axis that is not there reads as rest (0): that is no
    // action of the student's, "throttle below 20" among them.
    struct {
        uint8_t kind;
        int32_t throttleAxis, rudderAxis, test;
    } const absent[] = {
        {0, 0, 0, 6}, {0, 1, 1, 6}, {1, 0, 1, 6}, {1, 1, 0, 19}, {0, 1, 1, 1},
    };
    for (const auto& a : absent) {
        JoyConfig.kind = a.kind;
        JoyConfig.throttleAxis = a.throttleAxis;
        JoyConfig.rudderAxis = a.rudderAxis;
        EXPECT_EQ(mark(a.test, JoystickState{0, -30, 0, -30, 0}), 0)
            << "test " << a.test << " with stick kind " << int{a.kind};
    }
    // A kind and its axes set, calibrated, but nothing plugged in (or the
    // axis not answering): its rest is no action, while the axes that
    // answer still count.
    JoyConfig.kind = 1;
    JoyConfig.throttleAxis = JoyConfig.rudderAxis = 1;
    struct {
        int32_t answers, test;
        JoystickState stick;
        bool met;
    } const unplugged[] = {
        {0, 6, {0, 0, 0, 0, 0}, false},   {0, 1, {0, -30, 0, 0, 0}, false}, {0, 19, {0, 0, 0, -30, 0}, false},
        {3, 6, {0, 0, 0, 0, 0}, false},   {3, 1, {0, -30, 0, 0, 0}, true},  {11, 6, {0, 0, 0, 0, 0}, true},
        {7, 19, {0, 0, 0, -30, 0}, true}, {1, 1, {0, -30, 0, 0, 0}, false},
    };
    for (const auto& u : unplugged) {
        JoyAxesAnswering = u.answers;
        EXPECT_EQ(mark(u.test, u.stick) == 1, u.met) << "test " << u.test << " with axes answering " << u.answers;
    }
    JoyAxesAnswering = answering;
    JoyConfig = saved;
}

TEST_F(TutorialEngine, KeyPlaceholdersNameTheKeyInEachLanguage) {
    std::snprintf(KeyNames[0x21], sizeof KeyNames[0x21], "%s", "f");
    std::snprintf(KeyNames[0x48], sizeof KeyNames[0x48], "%s", "Keypad Up");
    const struct {
        uint16_t code;
        int32_t language;
        bool nag2;
        const char* text;
    } cases[] = {
        {0x21, 0, false, "'F' key."},
        {0x21, 1, false, "touche 'F'"},
        {0x21, 2, false, "'F' Taste."},
        {0x3621, 2, false, "'UMSCH.-F' Taste."},
        {0x3621, 2, true, "'SHIFT-F' Taste."},
        {0x1D21, 1, false, "touche 'CTRL-F'"},
        {0xE048, 0, false, "'UP' key."},   // an extended key drops its first word
    };
    for (const auto& c : cases) {
        char out[64];
        KeyPlaceholderText(out, sizeof out, c.code, c.language, c.nag2);
        EXPECT_STREQ(out, c.text) << std::hex << c.code << " in language " << c.language;
    }
}

TEST_F(TutorialEngine, TheMessageTextTakesTheKeyNameAndDropsTheRest) {
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    ASSERT_NE(keys, nullptr);
    const uint16_t saved = keys[45].code;
    keys[45].code = 0x21;
    std::snprintf(KeyNames[0x21], sizeof KeyNames[0x21], "%s", "F");
    TutorialStep& s = Add(TUT_INPUT, 45);
    std::snprintf(s.messageText, sizeof s.messageText, "%s", "Press $ dropped words");
    Frames(1);
    EXPECT_STREQ(Tutorial.steps[0].messageText, "Press 'F' key.");
    EXPECT_EQ(Tutorial.steps[0].keyMask & 1, 1);
    keys[45].code = saved;
}

TEST_F(TutorialEngine, TheReaderTakesTheLanguageAndCutsTheStepCount) {
    TutorialScriptDesc d;
    d.endName = "tut0199";
    d.endText = "Good~Bien~Gut";
    TutorialStepDesc s;
    s.type = TUT_TIMED;
    s.x = 5;
    s.messageName = "tut0101long";
    s.message = {"Hello", "Bonjour", "Hallo"};
    s.completion = {"x", "", ""};
    s.nag1Time = 7;
    for (int i = 0; i < 280; ++i) d.steps.push_back(s);
    std::vector<uint8_t> data = BuildTutorialChunk(d);
    auto read = [&data](int32_t language) {
        SetLanguage(language);
        IffChunk chunk{{'T', 'U', 'T', 'R'}, static_cast<uint32_t>(data.size() + 8), data.data(),
                       data.data() + data.size(), data.data() + data.size(), "test"};
        static TutorialScript script;
        ReadTutorialChunk(&chunk, &script);
        return &script;
    };
    const TutorialScript* en = read(0);
    EXPECT_EQ(en->stepCount, kTutorialMaxSteps);
    EXPECT_STREQ(en->endName, "tut0199");
    EXPECT_STREQ(en->endText, "Good");
    EXPECT_STREQ(en->steps[0].messageName, "tut0101l") << "names keep 8 characters";
    EXPECT_STREQ(en->steps[0].messageText, "Hello");
    EXPECT_STREQ(en->steps[0].completionText, "x") << "a one-character block stands alone";
    EXPECT_EQ(en->steps[0].nag1Time, 7);
    EXPECT_EQ(en->steps[274].x, 5);
    const TutorialScript* de = read(2);
    EXPECT_STREQ(de->steps[0].messageText, "Hallo");
    EXPECT_STREQ(de->endText, "Gut");
    SetLanguage(0);
}

// Lesson 2's landing judge: the gear on the ground within the radius (250 m)
// of the trucks' middle, at rest, for two seconds; a reminder of what is
// missing otherwise: in the air nag 1, on the ground elsewhere nag 2 (where
// the range is).
TEST_F(TutorialEngine, LandedBesideTheTrucksIsJudgedOnTheGroundWithinTheRadius) {
    constexpr int32_t kMetre = 128, kRadius = 250 * kMetre;
    const int32_t cx = 500000, cy = 700000;
    struct {
        const char* name;
        int32_t metresEast, metresNorth;
        bool onGround;
        int32_t speed;   // m/s, northwards
        bool met;
        const char* reminder;   // after 12 s, when not met
    } const cases[] = {
        {"landed at the trucks", 0, 0, true, 0, true, nullptr},
        {"landed 200 m from them", 120, 160, true, 0, true, nullptr},
        {"landed 300 m from them", 300, 0, true, 0, false, "elsewhere"},
        {"landed 450 m from them", 0, -450, true, 0, false, "elsewhere"},
        {"landed 700 m past them", 0, 700, true, 0, false, "elsewhere"},
        {"hovering low at the trucks", 0, 0, false, 0, false, "in the air"},
        // Told before he lands: in the air far from them, where they are.
        {"hovering 400 m past them", 0, 400, false, 0, false, "elsewhere"},
        {"rolling at 2 m/s beside them", 50, 0, true, 2, false, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        Remind(Add(TUT_LANDED, cx, cy, kRadius), 5, 5, "in the air", "elsewhere");
        Add(TUT_MESSAGE);
        Put(cx + c.metresEast * kMetre, cy + c.metresNorth * kMetre, c.onGround ? 0 : 3, c.speed);
        const char* shown = nullptr;
        for (int i = 0; i < 12 * kFps && TutorialStatus.stepIndex == 0; ++i) {
            UpdateTutorialWith(world_, kFrame);
            if (TutorialStatus.shownText && TutorialSaid() >= 3) shown = TutorialStatus.shownText;
        }
        EXPECT_EQ(TutorialStatus.stepIndex > 0, c.met) << c.name;
        if (c.reminder) {
            EXPECT_STREQ(shown, c.reminder) << c.name;
        } else if (!c.met) {
            EXPECT_EQ(shown, nullptr) << c.name << ": nothing to remind of but rest";
        }
    }
}

// A state step is met only by a state that holds: the engines on and off
// again within a moment (E pressed twice) are not running.
TEST_F(TutorialEngine, AStateThatHoldsOnlyAMomentIsNotTaken) {
    struct {
        const char* name;
        int framesOn;
        bool met;
    } const cases[] = {
        {"on for 0.3 s", kFps * 3 / 10, false},
        {"on for 1 s", kFps, false},
        {"on for 2.5 s", kFps * 5 / 2, true},
    };
    for (const auto& c : cases) {
        SetUp();
        Add(TUT_INPUT, 28, 0, kTutorialInputState);
        Add(TUT_TARGET, 9);
        Frames(2);
        TutorialCommandDispatched(28);
        world_.engineRunning = true;
        Frames(c.framesOn);
        world_.engineRunning = false;
        Frames(5 * kFps);
        EXPECT_EQ(TutorialStatus.stepIndex, c.met ? 1 : 0) << c.name;
    }
}

// A kept state that stops: its words (a "$" naming the key of the step it
// goes back to), and back to that step; the keys done since count again,
// the states kept since are dropped; several stopped at once go back to the
// earliest; a state that did not hold when its keep ran is not kept; a
// released one no longer sends back.
class TutorialKeeps : public TutorialEngine {
protected:
    void SetUp() override {
        TutorialEngine::SetUp();
        std::snprintf(KeyNames[18], sizeof KeyNames[18], "%s", "E");
        KeyTableEntry* keys = nullptr;
        GetKeyTables(&keys, nullptr, nullptr);
        saved_ = keys[28].code;
        keys[28].code = 18;
    }
    void TearDown() override {
        KeyTableEntry* keys = nullptr;
        GetKeyTables(&keys, nullptr, nullptr);
        keys[28].code = saved_;
    }
    // engines (0), keep engines (1), hold (2), keep hold (3), key 45 (4),
    // target (5).
    void Script() {
        Add(TUT_INPUT, 28, 0, kTutorialInputState);
        TutorialStep& e = Add(TUT_KEEP, 28, 0);
        std::snprintf(e.messageText, sizeof e.messageText, "%s", "The engines are off: press $");
        Add(TUT_INPUT, 34, 0, kTutorialInputState);
        TutorialStep& h = Add(TUT_KEEP, 34, 2);
        std::snprintf(h.messageText, sizeof h.messageText, "%s", "The hold is off.");
        Add(TUT_INPUT, 45);
        Add(TUT_TARGET, 9);
    }
    int32_t Kept() const {
        int32_t n = 0;
        for (const auto& k : TutorialStatus.kept) n += k.state != -1;
        return n;
    }
    uint16_t saved_ = 0;
};

TEST_F(TutorialKeeps, AStateThatStopsSendsTheStudentBackWithWordsNamingIt) {
    Script();
    world_.engineRunning = world_.hoverHold = true;
    Frames(6 * kFps);
    ASSERT_EQ(TutorialStatus.stepIndex, 4);
    EXPECT_EQ(Kept(), 2);
    TutorialCommandDispatched(45);
    Frames(kFps);
    ASSERT_EQ(TutorialStatus.stepIndex, 5);
    // The hold lets go: back to its step, with the words that say so.
    world_.hoverHold = false;
    Frames(1);
    EXPECT_EQ(TutorialStatus.stepIndex, 2);
    EXPECT_STREQ(TutorialStatus.shownText, "The hold is off.");
    EXPECT_EQ(TutorialSaid(), 6);
    EXPECT_EQ(Kept(), 1) << "the hold is no longer kept while it is taught again";
    EXPECT_EQ(Tutorial.steps[4].y, 0) << "the key done since is to be done again";
    world_.hoverHold = true;
    Frames(4 * kFps);
    EXPECT_EQ(TutorialStatus.stepIndex, 4) << "the key step waits for its key again";
    EXPECT_EQ(Kept(), 2);
    // The engines stop (and with them the hold): back to the engines, the
    // earliest step, with their words and E's name.
    world_.engineRunning = world_.hoverHold = false;
    Frames(2);
    EXPECT_EQ(TutorialStatus.stepIndex, 0);
    EXPECT_STREQ(TutorialStatus.shownText, "The engines are off: press 'E' key.");
    EXPECT_EQ(Kept(), 0);
    EXPECT_EQ(MissionEndFlag, 0);
}

TEST_F(TutorialKeeps, OnlyAStateThatHoldsIsKeptUntilReleased) {
    Add(TUT_STATE, 28, 28);   // skipped: the engines stay off
    Add(TUT_KEEP, 28, 0);     // so they are not kept
    Add(TUT_KEEP, 34, 0);
    Add(TUT_KEEP, 34, 0, kTutorialKeepEnd);
    Add(TUT_TARGET, 9);
    Frames(2);
    LastKeyCode = 0x3846 | 0x80;
    Frames(2);
    LastKeyCode = 0;
    world_.hoverHold = true;
    Frames(2 * kFps);
    ASSERT_EQ(TutorialStatus.stepIndex, 4);
    EXPECT_EQ(Kept(), 0);
    world_.hoverHold = false;
    Frames(kFps);
    EXPECT_EQ(TutorialStatus.stepIndex, 4) << "a released state sends no one back";
}

// The engines switched off again just after their step was confirmed (E
// pressed twice across the confirmation): the keep that follows sees them
// off and sends the student back to start them, not on to a rotor that will
// never come up.
TEST_F(TutorialKeeps, AStateThatStoppedBeforeItsKeepSendsHimBack) {
    TutorialStep& e = Add(TUT_STATE, 28, 28);
    std::snprintf(e.messageText, sizeof e.messageText, "%s", "Start the engines.");
    TutorialStep& k = Add(TUT_KEEP, 28, 0);
    std::snprintf(k.messageText, sizeof k.messageText, "%s", "The engines are off.");
    std::snprintf(e.completionText, sizeof e.completionText, "%s", "Engines running.");
    Add(TUT_STATE, -1, kTutorialStateRotor);
    Frames(kFps);
    world_.engineRunning = true;
    for (int i = 0; i < 10 * kFps && !TutorialStatus.complete; ++i) UpdateTutorialWith(world_, kFrame);
    ASSERT_EQ(TutorialStatus.stepIndex, 0);
    ASSERT_EQ(TutorialStatus.complete, 1);
    world_.engineRunning = false;
    // "Engines running." is read first (1.33 s), then the keep sends him back.
    Frames(2 * kFps);
    EXPECT_EQ(TutorialStatus.stepIndex, 0);
    EXPECT_STREQ(TutorialStatus.shownText, "The engines are off.");
}

// A kept state no step can teach again (the trucks destroyed, not by the
// gun): its words stay up five seconds, then the lesson ends, not completed.
TEST_F(TutorialKeeps, AStateNoStepTeachesEndsTheLessonWithItsWords) {
    TutorialStep& k = Add(TUT_KEEP, kTutorialStateGunTarget + 8, -1);
    std::snprintf(k.messageText, sizeof k.messageText, "%s", "Both trucks are destroyed.");
    Add(TUT_KILL, 8, 1, kTutorialKillGun);
    std::snprintf(Tutorial.endText, sizeof Tutorial.endText, "%s", "Well done.");
    Frames(kFps);
    world_.standing[8] = 0;
    world_.groupKills[8] = 2;
    Frames(1);
    EXPECT_STREQ(TutorialStatus.shownText, "Both trucks are destroyed.");
    EXPECT_EQ(TutorialSaid(), 6);
    Frames(4 * kFps);
    EXPECT_EQ(MissionEndFlag, 0) << "the words are up five seconds";
    Frames(kFps + 2);
    EXPECT_EQ(MissionEndFlag, 1);
    EXPECT_EQ(gControlBlock.counters.K[16], 0);
}

// A kept state lost as a step completes, or while the next step's words are
// up, sends him back at once: no step is praised, and no instruction given,
// with the engines off.
TEST_F(TutorialKeeps, AKeptStateLostAsAStepCompletesSendsHimBackAtOnce) {
    for (const bool underCompletion : {true, false}) {
        SetUp();
        Add(TUT_STATE, 28, 28);
        TutorialStep& k = Add(TUT_KEEP, 28, 0);
        std::snprintf(k.messageText, sizeof k.messageText, "%s", "The engines are off.");
        TutorialStep& still = Add(TUT_VELOCITY, 0, 0, 0);
        std::snprintf(still.completionText, sizeof still.completionText, "%s", "Steady, with a long confirmation.");
        TutorialStep& next = Add(TUT_STATE, 34, kTutorialStateHoverBand);
        std::snprintf(next.messageText, sizeof next.messageText, "%s", "Hold the hover at about twenty metres, please.");
        world_.engineRunning = true;
        for (int i = 0; i < 10 * kFps && TutorialStatus.stepIndex < (underCompletion ? 2 : 3); ++i) Frames(1);
        for (int i = 0; i < 10 * kFps && underCompletion && !TutorialStatus.complete; ++i) Frames(1);
        if (!underCompletion) Frames(1);   // the next step's words come
        ASSERT_EQ(TutorialStatus.stepIndex, underCompletion ? 2 : 3);
        ASSERT_NE(TutorialStatus.shownText, nullptr) << "words are up";
        world_.engineRunning = false;
        Frames(2);
        EXPECT_EQ(TutorialStatus.stepIndex, 0) << (underCompletion ? "under the completion" : "under the next words");
        EXPECT_STREQ(TutorialStatus.shownText, "The engines are off.");
    }
}

// Landed early, within reach of where the landing step ahead wants her,
// with every kept state that stopped let go of before that step: on to the
// landing, not back to the lift-off. Away from it, back as before.
TEST_F(TutorialKeeps, DownEarlyWhereTheLandingIsToComeGoesOnToIt) {
    constexpr int32_t kMetre = 128, cx = 2816000, cy = 2880000;
    for (const int32_t north : {200, 400}) {
        SetUp();
        Add(TUT_STATE, 4, 4);
        TutorialStep& air = Add(TUT_KEEP, 4, 0);
        std::snprintf(air.messageText, sizeof air.messageText, "%s", "You are on the ground.");
        Add(TUT_STATE, 34, 34);
        TutorialStep& hold = Add(TUT_KEEP, 34, 2);
        std::snprintf(hold.messageText, sizeof hold.messageText, "%s", "The hold is off.");
        Add(TUT_VELOCITY, 0, 0, -1);   // 4: wait until you stop
        Add(TUT_KEEP, 34, -1, kTutorialKeepEnd);
        Add(TUT_KEEP, 4, -1, kTutorialKeepEnd);
        Add(TUT_OVER, cx, cy, 250 * kMetre);
        Add(TUT_INPUT, 6);
        Add(TUT_LANDED, cx, cy, 250 * kMetre);   // 9
        Put(cx, cy + north * kMetre, 20, 3);
        world_.hoverHold = true;
        for (int i = 0; i < 10 * kFps && TutorialStatus.stepIndex < 4; ++i) Frames(1);
        Frames(kFps);
        ASSERT_EQ(TutorialStatus.stepIndex, 4);
        // '-' a step early: the hold lets go and she sets down.
        Put(cx, cy + north * kMetre, 0, 0);
        world_.hoverHold = false;
        Frames(2);
        if (north < 250) {
            EXPECT_EQ(TutorialStatus.stepIndex, 9) << "down beside the place: on to the landing";
            Frames(3 * kFps);
            EXPECT_EQ(TutorialStatus.stepIndex, 10) << "landed";
        } else {
            EXPECT_EQ(TutorialStatus.stepIndex, 0) << "down far from it: back to the lift-off";
        }
    }
}

// The reasons table: where a step's wanted state is refused or cannot come
// (the autopilot flying her, too fast for the hold forward or backwards),
// the reason's words (its key named) come a second in, in place of the
// step's own, and the state is not taken meanwhile; where the lesson keeps
// the autopilot, or the step wants nothing flown, no reason.
TEST_F(TutorialEngine, AReasonTheWantedStateIsRefusedIsSaidAndTheStateNotTaken) {
    const struct {
        const char* name;
        uint8_t type;
        int32_t x, y, z;
        bool autopilot, keepAutopilot, hold;
        int32_t metresAhead;   // m/s along her heading
        int32_t reason;        // -1 none: the step goes on; -2 none: it waits
        int32_t air = 20;      // metres up
        int32_t lever = -1;    // where a stick's lever that flies the collective stands (thousandths), -1 none
    } cases[] = {
        {"slow enough, the autopilot slowing her", TUT_STATE, 1, kTutorialStateSlow, 0, true, false, false, 0, kReasonAutopilot},
        {"slow enough, flown by him", TUT_STATE, 1, kTutorialStateSlow, 0, false, false, false, 0, -1},
        {"the hold at twenty metres, 36 m/s forward", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, false, 36, kReasonFast},
        {"the hold at twenty metres, 14 m/s backwards", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, false, -14, kReasonBackwards},
        {"the hold at twenty metres, 11 m/s forward (the hold takes it)", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, false, 11, -2},
        {"the hold key step, 20 m/s forward", TUT_INPUT, 34, 0, kTutorialInputState, false, false, false, 20, kReasonFast},
        {"the hold at twenty metres, in the hold", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, true, 0, -1},
        {"a place, the autopilot on", TUT_AREA, 0, 0, 600 * 128, true, false, false, 0, kReasonAutopilot},
        {"a place, the autopilot kept", TUT_AREA, 0, 0, 600 * 128, true, true, false, 0, -1},
        {"picking a target, the autopilot on", TUT_TARGET, 9, 0, 0, true, false, false, 0, -1},
        {"landing, the hold on in the air", TUT_LANDED, 0, 0, 250 * 128, false, false, true, 0, kReasonHoldUp},
        {"landing, the hold off in the air", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 0, -2},
        {"landing, 18 m/s forward", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 18, kReasonFast},
        // Slower than the hold lets go, still too fast to land: the pace keeps
        // her up, so "one press" would never set her down.
        {"landing, 11 m/s forward", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 11, kReasonFast},
        {"landing, 11 m/s backwards", TUT_LANDED, 0, 0, 250 * 128, false, false, false, -11, kReasonBackwards},
        {"landing, 9 m/s forward (slow enough)", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 9, -2},
        // A stick's lever, the hover's collective at 500: where it blocks
        // the step it is named; where there is none, or it waits, or it
        // stands where the step can come, it is not.
        {"the lift-off, the lever at idle", TUT_INPUT, 4, 0, kTutorialInputState, false, false, false, 0, kReasonLeverDown, 0, 0},
        {"the lift-off, the lever under the hover's", TUT_INPUT, 4, 0, kTutorialInputState, false, false, false, 0, kReasonLeverDown, 0, 495},
        {"the lift-off, the lever up", TUT_INPUT, 4, 0, kTutorialInputState, false, false, false, 0, -2, 0, 600},
        {"the lift-off, no lever (or one that waits)", TUT_INPUT, 4, 0, kTutorialInputState, false, false, false, 0, -2, 0, -1},
        {"the hold at twenty metres, 5 m up, the lever at idle", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, false, 0, kReasonLeverDown, 5, 0},
        {"the hold at twenty metres, 20 m up, the lever at idle", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, false, 0, -2, 20, 0},
        {"the hold at twenty metres, in the hold 5 m up, the lever at idle", TUT_STATE, 34, kTutorialStateHoverBand, 0, false, false, true, 0, -2, 5, 0},
        {"a place, on the ground away from it, the lever at idle", TUT_OVER, 0, 2000 * 128, 250 * 128, false, false, false, 0, kReasonLeverDown, 0, 0},
        {"a place, on the ground beside it, the lever at idle", TUT_OVER, 0, 0, 250 * 128, false, false, false, 0, -1, 0, 0},
        {"the engines, on the pad, the lever at idle", TUT_INPUT, 28, 0, kTutorialInputState, false, false, false, 0, -2, 0, 0},
        {"landing, the lever at the hover's", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 0, kReasonLeverUp, 20, 500},
        {"landing, the lever full", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 0, kReasonLeverUp, 20, 1000},
        {"landing, the lever down a little", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 0, -2, 20, 450},
        {"landing, no lever", TUT_LANDED, 0, 0, 250 * 128, false, false, false, 0, -2, 20, -1},
        {"one press down, the lever full", TUT_INPUT, 6, 0, 0, false, false, false, 0, kReasonLeverUp, 20, 1000},
        {"one press down, the lever at idle", TUT_INPUT, 6, 0, 0, false, false, false, 0, -2, 20, 0},
    };
    std::snprintf(KeyNames[30], sizeof KeyNames[30], "%s", "A");
    std::snprintf(KeyNames[80], sizeof KeyNames[80], "%s", "DOWN");
    KeyTableEntry* keys = nullptr;
    GetKeyTables(&keys, nullptr, nullptr);
    const uint16_t saved[4] = {keys[151].code, keys[1].code, keys[6].code, keys[4].code};
    keys[151].code = 0x1D1E;
    keys[1].code = 80;
    keys[6].code = 12;
    keys[4].code = 13;
    for (const auto& c : cases) {
        SetUp();
        std::snprintf(KeyNames[30], sizeof KeyNames[30], "%s", "A");
        std::snprintf(KeyNames[80], sizeof KeyNames[80], "%s", "DOWN");
        std::snprintf(KeyNames[12], sizeof KeyNames[12], "%s", "MINUS");
        std::snprintf(KeyNames[13], sizeof KeyNames[13], "%s", "EQUALS");
        if (c.keepAutopilot) {
            world_.autopilotOn = true;
            Add(TUT_KEEP, 150, -1);
        }
        TutorialStep& st = Add(c.type, c.x, c.y, c.z);
        Remind(st, 3, 4, "own 1", "own 2");
        Add(TUT_MESSAGE);
        const char* words[] = {"The autopilot flies her: $", "Too fast: hold $", "Backwards: let go.", "Held up: $",
                               "The lever holds it down: $", "The lever holds her up: $"};
        static_assert(std::size(words) == kTutorialReasons);
        for (int32_t r = 0; r < kTutorialReasons; ++r) {
            TutorialStep& rs = Add(TUT_REASON, r);
            std::snprintf(rs.messageText, sizeof rs.messageText, "%s", words[r]);
        }
        TutorialReset();
        const int32_t metre = 128;
        Put(0, 0, c.air);
        world_.velocity.y = c.metresAhead * metre * 65536;
        world_.lever = c.lever;
        world_.hoverCollective = 500;
        world_.autopilotOn = c.autopilot;
        world_.hoverHold = c.hold;
        world_.targetGroup = 9;
        int32_t said = 0, at = -1;
        for (int i = 0; i < 3 * kFps && said < kTutorialSaidReason; ++i) {
            Frames(1);
            if (TutorialSaid() >= kTutorialSaidReason) said = TutorialSaid(), at = i;
        }
        const int32_t first = c.keepAutopilot ? 1 : 0;
        if (c.reason < 0) {
            EXPECT_LT(said, kTutorialSaidReason) << c.name;
            if (c.reason == -1) EXPECT_GT(TutorialStatus.stepIndex, first) << c.name << ": the step goes on";
            else EXPECT_EQ(TutorialStatus.stepIndex, first) << c.name << ": the step waits, its own words";
            continue;
        }
        EXPECT_EQ(said, kTutorialSaidReason + c.reason) << c.name;
        EXPECT_NEAR(at, kFps, 2) << c.name << ": a second in";
        EXPECT_EQ(TutorialStatus.stepIndex, first) << c.name << ": the state is not taken";
        const char* expected = c.reason == kReasonAutopilot ? "The autopilot flies her: 'CTRL-A' key."
                               : c.reason == kReasonFast    ? "Too fast: hold 'DOWN' key."
                               : c.reason == kReasonHoldUp  ? "Held up: 'MINUS' key."
                               : c.reason == kReasonLeverDown ? "The lever holds it down: 'EQUALS' key."
                               : c.reason == kReasonLeverUp   ? "The lever holds her up: 'MINUS' key."
                                                            : "Backwards: let go.";
        EXPECT_STREQ(TutorialStatus.shownText, expected) << c.name;
        // Still so after the step's own reminder time: the reason again, not
        // the step's words.
        Frames(5 * kFps);
        EXPECT_EQ(TutorialSaid() == 0 || TutorialSaid() >= kTutorialSaidReason, true) << c.name;
        EXPECT_EQ(TutorialStatus.stepIndex, first) << c.name;
    }
    keys[151].code = saved[0];
    keys[1].code = saved[1];
    keys[6].code = saved[2];
    keys[4].code = saved[3];
}

TEST_F(TutorialEngine, ALandingZoneIsOfferedOnlyWhereTheLessonAsksForALanding) {
    Add(TUT_VELOCITY, 0, 0, 0);
    Add(TUT_LANDED, 0, 0, 100);
    Add(TUT_POSITION, -1, -1, 0);
    EXPECT_FALSE(TutorialAsksLanding());
    TutorialStatus.stepIndex = 1;
    EXPECT_TRUE(TutorialAsksLanding());
    TutorialStatus.stepIndex = 2;
    EXPECT_TRUE(TutorialAsksLanding());
    TutorialStatus.stepIndex = 3;
    EXPECT_FALSE(TutorialAsksLanding()) << "the lesson's end";
}

}  // namespace

// A target step whose group a burst fired before already destroyed says
// nothing: there is no truck to pick and no sight to follow it.
TEST_F(TutorialEngine, ATargetStepWithItsGroupGoneIsPassedWithoutWords) {
    TutorialStep& s = Add(TUT_TARGET, 8, 0, 39);
    std::snprintf(s.messageText, sizeof s.messageText, "%s", "Pick a truck: $");
    Add(TUT_MESSAGE);
    world_.standing[8] = 0;
    world_.groupKills[8] = 2;
    for (int i = 0; i < 2 * kFps && TutorialStatus.stepIndex == 0; ++i) {
        UpdateTutorialWith(world_, kFrame);
        EXPECT_EQ(TutorialSaid(), 0) << "frame " << i;
    }
    EXPECT_EQ(TutorialStatus.stepIndex, 1);
}

// The hover band's reminders read where she is and where she goes: the hold
// on away from the band, a collective key toward it (nag 2); the hold off
// while she drifts slowly toward it, the instruction again (every nag 2
// time); otherwise, the hold on where she is (nag 1). Followed literally,
// each leads into the band, never away from it or into the ground.
TEST_F(TutorialEngine, TheHoverBandRemindsByWhereSheGoes) {
    const struct {
        int32_t metres;
        bool hold;
        float climb;   // m/s
        const char* reminder;
        int32_t seconds;
    } cases[] = {{46, true, 0, "toward", 3},    {6, true, 0, "toward", 3},      {51, false, 0, "hold here", 3},
                 {20, false, 0, "hold here", 3}, {5, false, 0, "hold here", 3},  {5, false, 0.8f, "go", 4},
                 {9, false, 1.5f, "go", 4},      {5, false, 3.0f, "hold here", 3}, {40, false, -0.5f, "go", 4},
                 {40, false, -1.0f, "go", 4},    {40, false, -2.0f, "hold here", 3},
                 {40, false, 0.8f, "hold here", 3}, {5, false, -0.5f, "hold here", 3},
                 {36, true, -0.5f, "toward", 3}, {20, false, 0.8f, "hold here", 3},
                 // In the band but short of twenty metres, climbing at the
                 // lesson's pace (or above it, sinking): the words asked for
                 // twenty, so they come again, not "where she is", as often
                 // as the other reminders.
                 {11, false, 0.7f, "go", 3},     {15, false, 0.7f, "go", 3},      {30, false, -0.6f, "go", 3},
                 {19, false, 0.7f, "hold here", 3}, {25, false, 0, "hold here", 3}};
    for (const auto& c : cases) {
        SetUp();
        TutorialStep& s = Add(TUT_STATE, 34, kTutorialStateHoverBand);
        Remind(s, 3, 4, "hold here", "toward");
        std::snprintf(s.messageText, sizeof s.messageText, "%s", "go");
        Add(TUT_MESSAGE);
        world_.groundHeight = 1000;
        world_.position.z = 1000 + c.metres * 128;
        world_.velocity.z = static_cast<int32_t>(c.climb * 128) * 65536;
        world_.hoverHold = c.hold;
        const char* first = nullptr;
        const char* before = "go";
        int at = 0;
        for (int i = 0; i < 6 * kFps && !first; ++i) {
            UpdateTutorialWith(world_, kFrame);
            if (TutorialStatus.shownText && !before) first = TutorialStatus.shownText, at = i;
            before = TutorialStatus.shownText;
        }
        const std::string where = std::to_string(c.metres) + " m, climbing " + std::to_string(c.climb);
        EXPECT_STREQ(first, c.reminder) << where;
        EXPECT_NEAR(at, c.seconds * kFps, 2) << where;
        EXPECT_EQ(TutorialStatus.stepIndex, 0) << where;
    }
}

// A place to fly to whose reminders are a place's says where it is from
// where she is, as the place step, and nothing once she is there: past it,
// facing away, she is told to turn round, not to fly on.
TEST_F(TutorialEngine, APlaceToFlyToRemindsByWhereSheIs) {
    constexpr int32_t kMetre = 128, cx = 2816000, cy = 2880000;
    const struct {
        const char* name;
        int32_t north, heading, speedNorth;
        const char* reminder;   // nullptr: met, without words
    } cases[] = {
        {"700 m past, flying away", 700, 0, 40, "behind"},
        {"700 m short, flying toward it", -700, 0, 40, "going"},
        {"700 m past, facing it", 700, 180, 0, "ahead"},
        {"there", 300, 0, 40, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        Remind(Add(TUT_AREA, cx, cy, 600 * kMetre), 3, 4, kPlaceNag1, kPlaceNag2);
        Add(TUT_MESSAGE);
        Put(cx, cy + c.north * kMetre, 20, c.speedNorth);
        world_.headingDegrees = c.heading;
        std::string first;
        for (int i = 0; i < 5 * kFps && TutorialStatus.stepIndex == 0 && first.empty(); ++i) {
            UpdateTutorialWith(world_, kFrame);
            if (TutorialStatus.shownText && TutorialSaid() >= kTutorialSaidOver) first = TutorialStatus.shownText;
        }
        EXPECT_EQ(first, c.reminder ? c.reminder : "") << c.name;
        EXPECT_EQ(TutorialStatus.stepIndex, c.reminder ? 0 : 1) << c.name;
    }
    // A landing whose nag 2 holds a place's reminders: away from the place,
    // the one for where she is; in the air over it, nag 1.
    for (const int32_t north : {700, 100}) {
        SetUp();
        Remind(Add(TUT_LANDED, cx, cy, 250 * kMetre), 3, 4, "lower", "ground|ahead|behind|left|right|going|above");
        Add(TUT_MESSAGE);
        Put(cx, cy + north * kMetre, 20, 8);
        std::string first;
        for (int i = 0; i < 5 * kFps && first.empty(); ++i) {
            UpdateTutorialWith(world_, kFrame);
            if (TutorialStatus.shownText) first = TutorialStatus.shownText;
        }
        EXPECT_EQ(first, north > 250 ? "behind" : "lower") << north << " m north";
    }
}

// A state step says no reminder while its state already holds (it is about
// to be taken): a student who did what it asks would undo it.
TEST_F(TutorialEngine, NoReminderWhileTheStateHolds) {
    for (const uint8_t type : {TUT_INPUT, TUT_STATE}) {
        SetUp();
        Remind(type == TUT_INPUT ? Add(TUT_INPUT, 34, 0, kTutorialInputState) : Add(TUT_STATE, 34, 34), 1, 2,
               "The hold is off", "The hold is off");
        Add(TUT_MESSAGE);
        Frames(kFps / 2);
        world_.hoverHold = true;   // pressed half a second in
        bool reminded = false;
        for (int i = 0; i < 3 * kFps && TutorialStatus.stepIndex == 0; ++i) {
            UpdateTutorialWith(world_, kFrame);
            reminded = reminded || TutorialSaid() >= 3;
        }
        EXPECT_FALSE(reminded) << TutorialStepName(type);
        EXPECT_EQ(TutorialStatus.stepIndex, 1) << TutorialStepName(type);
    }
}

// A place step (stop over the trucks) is met still over them in the hold or
// on the ground; otherwise its reminder says where they are and the keys
// that bring her there, by where she is and where she goes: on the ground
// away from them, lift off; ahead, the cyclic forward; behind, turn round;
// to a side, the pedal toward them; moving toward them, keep going; over
// them moving, H at once (a second after she gets there), the others after
// nag 1 time.
TEST_F(TutorialEngine, ThePlaceStepRemindsByWhereSheIs) {
    constexpr int32_t kMetre = 128, cx = 2816000, cy = 2880000;
    const struct {
        const char* name;
        int32_t east, north;   // metres from the place
        int32_t heading;       // degrees
        int32_t speedNorth;    // m/s
        bool onGround, hold;
        const char* reminder;  // nullptr: met
        int32_t code, seconds;
    } cases[] = {
        {"in the hold over them", 30, -100, 0, 0, false, true, nullptr, 0, 0},
        {"on the ground beside them", 200, 0, 90, 0, true, false, nullptr, 0, 0},
        {"moving over them", 0, -40, 0, 8, false, false, "above", 6, 1},
        // Within reach but not over them as she sees it: where they are.
        {"moving toward them 200 m short", 0, -200, 0, 8, false, false, "going", 5, 3},
        {"hovering 240 m beside them, facing north", 240, 0, 0, 0, false, false, "left", 3, 3},
        {"on the ground 400 m short", 0, -400, 0, 0, true, false, "ground", 0, 3},
        {"hovering 300 m short, facing them", 0, -300, 0, 0, false, false, "ahead", 1, 3},
        {"in the hold 300 m short", 0, -300, 10, 0, false, true, "ahead", 1, 3},
        {"flying away backwards 400 m short", 0, -400, 0, -2, false, false, "ahead", 1, 3},
        {"hovering 700 m past, facing away", 0, 700, 0, 0, false, true, "behind", 2, 3},
        {"hovering 400 m east, facing north", 400, 0, 0, 0, false, false, "left", 3, 3},
        {"hovering 400 m west, facing north", -400, 0, 0, 0, false, false, "right", 4, 3},
        {"flying toward them 600 m short", 0, -600, 0, 8, false, false, "going", 5, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        Remind(Add(TUT_OVER, cx, cy, 250 * kMetre), 3, 4, kPlaceNag1, kPlaceNag2);
        Add(TUT_MESSAGE);
        Put(cx + c.east * kMetre, cy + c.north * kMetre, c.onGround ? 0 : 20, c.speedNorth);
        world_.hoverHold = c.hold;
        world_.headingDegrees = c.heading;
        std::string first;
        int32_t code = -1, at = -1;
        for (int i = 0; i < 5 * kFps && TutorialStatus.stepIndex == 0 && first.empty(); ++i) {
            UpdateTutorialWith(world_, kFrame);
            if (TutorialStatus.shownText && TutorialSaid() >= kTutorialSaidOver) {
                first = TutorialStatus.shownText;
                code = TutorialSaid() - kTutorialSaidOver;
                at = i;
            }
        }
        if (!c.reminder) {
            EXPECT_EQ(TutorialStatus.stepIndex, 1) << c.name;
            EXPECT_EQ(first, "") << c.name;
            continue;
        }
        EXPECT_EQ(TutorialStatus.stepIndex, 0) << c.name;
        EXPECT_EQ(first, c.reminder) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_NEAR(at, c.seconds * kFps, 2) << c.name;
    }
}
