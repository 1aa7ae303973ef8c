// The lessons' pacing, flown: the demo's helicopter on CAMP001's pad in the
// flight model, a lesson step waiting, the student's flying key held for
// seconds as the keys deliver it (a command each frame), and the lesson's
// frame step after the flight model's, as the frame loop runs them. A key
// held for seconds must take her toward what the step asks at the lesson's
// pace, never past it: the climb to the hover band and a place sought at
// most about a metre a second up, a landing set down softly, a place to fly
// to approached no faster than the hover hold can stop her.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "god/camera.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/tutorial.h"
#include "god/typetabs.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/player.h"
#include "platform/langtext.h"
#include "platform/random.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "tests/support/demotree.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int32_t kMetre = 128;
// The demo's key table: cyclic forward, collective up and down, the gun.
constexpr int kCyclicForward = 0, kCollectiveUp = 4, kCollectiveDown = 6, kFireGun = 21, kEnginesCommand = 28;

// The four collective and dynamics modes, and the most the lesson lets her
// climb while it waits for the hover band or a place, and sink while it
// waits for a landing, in metres a second. The lessons' figures (under a
// metre a second up, 2.5 down) hold in the default model; with
// RealisticCollective the pace band, reckoned from the default model's hover
// collective, lets her climb at up to 2.9 m/s, and with either switch she
// sinks at up to 4.4 m/s just before a landing's touchdown: there she is
// held to being paced at all (a key held unpaced climbs her at 8 to 10 m/s
// and lands her as a crash).
struct Mode {
    const char* name;
    int realistic, full;
    double climbMost, sinkMost;
};
constexpr double kLessonClimb = kTutorialClimbMost * 1.3 / kMetre;
const Mode kModes[] = {{"default model", 0, 0, kLessonClimb, 3.0},
                       {"realistic collective", 1, 0, 4.0, 5.0},
                       {"full dynamics", 0, 1, kLessonClimb, 5.0},
                       {"both", 1, 1, 4.0, 5.0}};

class LessonPace : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        if (HasFatalFailure()) return;
        LoadDemoMission();
        ASSERT_EQ(ObjectList[0].kind, KIND_PLAYER);
        o_ = &ObjectList[0];
        m_ = PlayerSlots[0].movement;
        ASSERT_NE(m_, nullptr);
        start_ = o_->position;
        startHeading_ = o_->orientation.heading;
        TimeCompression = 1;
        FrameTime = MovementStep = kOne / 20;
        JoyConfig = JoystickConfig{};
        GameSeed(1);
        savedView_ = View;
        savedChannels_ = NumberChannels;
        savedSpeech_ = SpeechOn;
        savedTextSpeech_ = TextSpeechOn;
        NumberChannels = -1;   // no sound: the words are read
        SpeechOn = 0;
        View.view = 1;
    }
    void TearDown() override {
        Tutorial = TutorialScript{};
        TutorialStatus = TutorialState{};
        TutorialReset();
        View = savedView_;
        NumberChannels = savedChannels_;
        SpeechOn = savedSpeech_;
        TextSpeechOn = savedTextSpeech_;
        Gmst.engineRunning = 0;
        JoyConfig = JoystickConfig{};
        JoyState = JoystickState{};
        JoystickLeverPickup(0, 0);   // no lever left waiting
        DemoTreeTest::TearDown();
    }

    // A lesson of one waiting step (and a message after it, so that the
    // lesson is not over when the step is met), started. A lesson paces her
    // once it has asked for the engines, or, one that never asks for them
    // (its engines run from its start), wherever the student has the keys:
    // the step asking for them comes first and is already done (kAsked),
    // comes after the message (kLater) or is not there (kNever).
    enum Engines { kAsked, kLater, kNever };
    TutorialStep& Lesson(uint8_t type, int32_t x, int32_t y, int32_t z, Engines engines = kAsked) {
        const bool enginesAsked = engines == kAsked;
        Tutorial = TutorialScript{};
        TutorialStatus = TutorialState{};
        TutorialStatus.killStart = -1;
        TutorialReset();
        lesson_ = true;
        if (enginesAsked) {
            TutorialStep& engines = Tutorial.steps[Tutorial.stepCount++];
            engines = TutorialStep{};
            engines.type = TUT_INPUT;
            engines.x = kEnginesCommand;
            engines.nag1Time = engines.nag2Time = kTutorialNever;
            std::snprintf(engines.messageText, sizeof engines.messageText, "%s", "Engines.");
            TutorialStatus.stepIndex = 1;
        }
        TutorialStep& s = Tutorial.steps[Tutorial.stepCount++];
        s = TutorialStep{};
        s.type = type;
        s.x = x;
        s.y = y;
        s.z = z;
        s.nag1Time = s.nag2Time = kTutorialNever;
        std::snprintf(s.messageText, sizeof s.messageText, "%s", "Go.");
        std::snprintf(s.completionText, sizeof s.completionText, "%s", "Done.");
        TutorialStep& next = Tutorial.steps[Tutorial.stepCount++];
        next = TutorialStep{};
        next.type = TUT_MESSAGE;
        std::snprintf(next.messageText, sizeof next.messageText, "%s", "Next.");
        if (engines == kLater) {
            TutorialStep& later = Tutorial.steps[Tutorial.stepCount++];
            later = TutorialStep{};
            later.type = TUT_INPUT;
            later.x = kEnginesCommand;
            later.nag1Time = later.nag2Time = kTutorialNever;
            std::snprintf(later.messageText, sizeof later.messageText, "%s", "Engines.");
        }
        return s;
    }

    // On the pad, the engines running and the rotor at flying speed, the
    // collective down, in the flight model's mode.
    void OnThePad(const Mode& mode) {
        Settings.RealisticCollective = mode.realistic;
        Settings.FullDynamics = mode.full;
        o_->position = start_;
        o_->orientation = FixAngles{startHeading_, 0, 0};
        m_->groundState = 1;
        plyrmcon_Reset(m_);
        m_->collective = m_->prevCollective = 0.0f;
        Gmst.engineRunning = 1;
        m_->collectiveInput = 0;
        lesson_ = false;
        for (int i = 0; i < 600 && !m_->rotorEngaged; ++i) Frame(-1);
        ASSERT_EQ(m_->rotorEngaged, 1);
    }
    // Still in the air `metres` over the pad, the collective at the hover.
    void Hovering(const Mode& mode, double metres) {
        OnThePad(mode);
        m_->groundState = 0;
        m_->wasAirborne = 1;
        o_->position.z = Ground() + static_cast<int32_t>(metres * kMetre);
        m_->heightAboveGround = o_->position.z - Ground();
        plyrmcon_Reset(m_);
        m_->rotorRpm = 100 * kOne;
        m_->rotorEngaged = 1;
        m_->collective = m_->prevCollective = 0.5f;
        m_->collectiveInput = FixMul(kOne / 2, m_->typeRecord->maxPower);
    }

    // The lesson's words of the stick's lever (god/tutorial.h's reasons),
    // after its steps, taken as the lesson loads.
    void LeverWords() {
        for (int32_t r : {kReasonLeverDown, kReasonLeverUp}) {
            TutorialStep& rs = Tutorial.steps[Tutorial.stepCount++];
            rs = TutorialStep{};
            rs.type = TUT_REASON;
            rs.x = r;
            std::snprintf(rs.messageText, sizeof rs.messageText, "Lever %d: $", static_cast<int>(r));
        }
        const int32_t at = TutorialStatus.stepIndex;
        TutorialReset();
        TutorialStatus.stepIndex = at;
    }
    // A stick with a throttle lever (0..127) plugged in, the lever at
    // `lever` with the collective.
    void Stick(int32_t lever) {
        JoyConfig = JoystickConfig{};
        JoyConfig.kind = 1;
        JoyConfig.throttleAxis = 1;
        JoyConfig.sensitivityShift = 1;
        JoystickLeverPickup(0, 0);
        JoyState = JoystickState{0, 0, lever, 0, 0};
    }

    // One frame: the flight model, the lesson, then the stick (when one is
    // plugged in) and the key held (-1 none), as the frame loop reads them.
    void Frame(int held) {
        plyrmcon_Update(m_);
        GameTime += FrameTime;
        if (lesson_) UpdateTutorial();
        if (JoyConfig.kind) ApplyJoystickControls();
        if (lesson_) TutorialPaceInput();
        InputRecord r{};
        if (held >= 0) r.command[r.count++] = static_cast<uint8_t>(held);
        DispatchCommands(r);
        for (float v : {m_->bodyVelocity[0], m_->bodyVelocity[1], m_->bodyVelocity[2]}) ASSERT_TRUE(std::isfinite(v));
    }
    int32_t Ground() const { return GetGroundHeight(o_->position.x, o_->position.y); }
    double GroundSpeed() const { return std::hypot(m_->velocity.x / 65536.0, m_->velocity.y / 65536.0) / kMetre; }
    double Climb() const { return m_->velocity.z / 65536.0 / kMetre; }

    WorldObject* o_ = nullptr;
    PlayerMovement* m_ = nullptr;
    FixVector start_{};
    Angle startHeading_ = 0;
    bool lesson_ = false;
    ViewState savedView_{};
    int32_t savedChannels_ = 0, savedSpeech_ = 0, savedTextSpeech_ = 0;
};

// A collective key held for fifteen seconds from the pad: while the lesson
// waits for the hover band (or for a place) she climbs at its pace, about a
// metre a second, and stays where the words can catch her; in a step that
// paces nothing the same key climbs her several times as fast.
TEST_F(LessonPace, ACollectiveKeyHeldClimbsAtTheLessonsPace) {
    struct Case {
        const char* what;
        uint8_t type;
        int32_t x, y, z;
        Engines engines;
        bool paced;
        double leastClimb;   // metres a second, once off the ground
    } cases[] = {
        {"the hover band", TUT_STATE, -1, kTutorialStateHoverBand, 0, kAsked, true, 0.3},
        {"a place", TUT_OVER, 0, 0, 100 * kMetre, kAsked, true, 0.3},
        // Lesson 3: its engines run from its start and it asks for the gun.
        {"the gun, in a lesson that never asks for the engines", TUT_KILL, 2, 1, kTutorialKillGun, kNever, true, 0.3},
        {"a step before the engines are asked for", TUT_INPUT, kFireGun, 0, 0, kLater, false, 6.0},
    };
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.what);
            OnThePad(mode);
            if (HasFatalFailure()) return;
            Lesson(c.type, c.type == TUT_OVER ? start_.x : c.x, c.type == TUT_OVER ? start_.y + 3000 * kMetre : c.y, c.z,
                   c.engines);
            const int32_t ground = o_->position.z;
            double most = -1e9;
            for (int i = 0; i < 15 * 20 && !HasFatalFailure(); ++i) {
                Frame(kCollectiveUp);
                if (m_->groundState == 0 && o_->position.z > ground + kMetre) most = std::max(most, Climb());
            }
            const double risen = (o_->position.z - ground) / static_cast<double>(kMetre);
            EXPECT_GT(most, c.leastClimb) << "she climbs (" << risen << " m in 15 s)";
            if (c.paced) {
                EXPECT_LE(most, mode.climbMost) << "too fast for the words to come first (" << risen << " m in 15 s)";
            }
        }
    }
}

// The collective down key held from a hover twenty metres up: while the
// lesson waits for a landing she sinks at most about two and a half metres
// a second and sets down softly, however long the key is held.
TEST_F(LessonPace, ACollectiveDownKeyHeldSetsHerDownSoftlyInALanding) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        Hovering(mode, 20);
        if (HasFatalFailure()) return;
        Lesson(TUT_LANDED, start_.x, start_.y, 250 * kMetre);
        double sink = 0.0;
        int frames = 0;
        for (; frames < 60 * 20 && m_->groundState == 0 && !HasFatalFailure(); ++frames) {
            Frame(kCollectiveDown);
            sink = std::max(sink, -Climb());
        }
        EXPECT_EQ(m_->groundState, 1) << "not down after " << frames / 20.0 << " s";
        EXPECT_LE(sink, mode.sinkMost) << "metres a second of sink";
        EXPECT_GT(sink, 0.5) << "metres a second of sink";
    }
}

// The collective left above the hover's (as the floor at speed leaves it)
// twenty metres up while the lesson waits for a landing: she climbs no
// higher (the landing's pace stops at the hold's band's floor), so that
// "one press" down sinks her at once.
TEST_F(LessonPace, TheCollectiveLeftHighInALandingClimbsHerNoHigher) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        Hovering(mode, 20);
        if (HasFatalFailure()) return;
        m_->collectiveInput = FixMul(kOne * 55 / 100, m_->typeRecord->maxPower);
        Lesson(TUT_LANDED, start_.x, start_.y, 250 * kMetre);
        const int32_t from = o_->position.z;
        int32_t highest = from;
        for (int i = 0; i < 10 * 20 && !HasFatalFailure(); ++i) {
            Frame(-1);
            highest = std::max(highest, o_->position.z);
        }
        EXPECT_LE(highest - from, kMetre) << "world units climbed";
        for (int i = 0; i < 3 * 20 && !HasFatalFailure(); ++i) Frame(i == 0 ? kCollectiveDown : -1);
        EXPECT_LT(Climb(), -0.2) << "metres a second after one press down";
    }
}

// The cyclic forward key held for fifteen seconds in a place step, from a
// hover twenty metres up: with the place a little over 200 m ahead she goes
// no faster than the hover hold can stop her over it; three kilometres
// ahead, no faster than the lesson's pace far from it (20 m/s), and the
// key held for seconds takes her nowhere dangerous.
TEST_F(LessonPace, ACyclicKeyHeldInAPlaceStepGoesNoFasterThanTheHoldStops) {
    const struct {
        double metres, most;   // the place ahead; the most metres a second over the ground
    } cases[] = {{220, kTutorialSlowSpeed * 1.3 / kMetre}, {3000, kTutorialOverFar * 1.3 / kMetre}};
    for (const Mode& mode : kModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", the place " + std::to_string(static_cast<int>(c.metres)) + " m ahead");
            Hovering(mode, 20);
            if (HasFatalFailure()) return;
            const double heading = o_->orientation.heading / 4294967296.0 * 2.0 * 3.14159265358979;
            Lesson(TUT_OVER, o_->position.x + static_cast<int32_t>(c.metres * kMetre * std::sin(heading)),
                   o_->position.y + static_cast<int32_t>(c.metres * kMetre * std::cos(heading)), 100 * kMetre);
            const FixVector start = o_->position;
            double fastest = 0.0;
            for (int i = 0; i < 15 * 20 && !HasFatalFailure(); ++i) {
                Frame(kCyclicForward);
                fastest = std::max(fastest, GroundSpeed());
            }
            const double gone = std::hypot(o_->position.x - start.x, o_->position.y - start.y) / kMetre;
            // Paced after the flight model's frame: a frame's gain over it.
            EXPECT_LE(fastest, c.most) << "metres a second over the ground";
            EXPECT_GT(gone, 40.0) << "metres flown toward the place";
            EXPECT_EQ(m_->groundState, 0);
        }
    }
}

// A stick's throttle lever that flies the collective and stands where the
// step cannot come is named, with what to do: at idle where she is to lift
// off, or up where she is to land. Moved as the words say, or the key
// pressed (the lever then waits), the step is met; with no stick, or a key
// pressed from the start, no word of a lever.
TEST_F(LessonPace, AStickLeverThatBlocksTheStepIsNamed) {
    const int32_t saidDown = kTutorialSaidReason + kReasonLeverDown, saidUp = kTutorialSaidReason + kReasonLeverUp;
    const auto run = [&](int frames, int held, int32_t* said) {
        for (int i = 0; i < frames && !HasFatalFailure(); ++i) {
            Frame(held);
            if (TutorialSaid() == saidDown || TutorialSaid() == saidUp) *said = TutorialSaid();
        }
    };
    const Mode& mode = kModes[0];
    struct Case {
        const char* what;
        bool stick;
        int key;   // held from the start, -1 none
        int32_t said;
    } const liftOff[] = {
        {"the lever at idle", true, -1, saidDown},
        {"no stick", false, -1, 0},
        {"the lever at idle, '=' held", true, kCollectiveUp, 0},
    };
    for (const Case& c : liftOff) {
        SCOPED_TRACE(std::string("lift-off, ") + c.what);
        OnThePad(mode);
        if (HasFatalFailure()) return;
        if (c.stick) {
            Stick(0);
        } else {
            JoyConfig = JoystickConfig{};
            JoyState = JoystickState{};
        }
        Lesson(TUT_INPUT, kCollectiveUp, 0, kTutorialInputState);
        LeverWords();
        int32_t said = 0;
        run(5 * 20, c.key, &said);
        EXPECT_EQ(said, c.said);
        if (c.key >= 0) {
            run(10 * 20, c.key, &said);
            EXPECT_EQ(m_->groundState, 0) << "the key lifts her";
            EXPECT_EQ(said, 0);
            continue;
        }
        EXPECT_EQ(m_->groundState, 1);
        if (!c.stick) continue;
        // The lever pushed up, as the words say: she lifts off at the pace.
        JoyState.throttle = 100;
        run(10 * 20, -1, &said);
        EXPECT_EQ(m_->groundState, 0) << "the lever pushed up lifts her";
        EXPECT_GE(TutorialStatus.stepIndex, 2) << "the lift-off taken";
    }
    // Landing, the lever full: she climbs no higher and hovers; told so, one
    // press of '-' lands her.
    SCOPED_TRACE("landing, the lever full");
    Hovering(mode, 20);
    if (HasFatalFailure()) return;
    Stick(127);
    Lesson(TUT_LANDED, start_.x, start_.y, 250 * kMetre);
    LeverWords();
    int32_t said = 0;
    run(5 * 20, -1, &said);
    EXPECT_EQ(said, saidUp);
    EXPECT_EQ(m_->groundState, 0);
    // One press of '-', as the words say: the lever waits, she sinks and
    // lands.
    run(1, kCollectiveDown, &said);
    int frames = 0;
    for (; frames < 90 * 20 && TutorialStatus.stepIndex == 1 && !HasFatalFailure(); ++frames) Frame(-1);
    std::printf("[ figures  ] landing, the lever full, then one press of '-': down and met in %.1f s\n", frames / 20.0);
    EXPECT_EQ(m_->groundState, 1) << "one press of '-' lands her";
    EXPECT_GT(TutorialStatus.stepIndex, 1) << "landed, the step met";
}

// Far past a place (4.9 km, as a student who braked late and flew on
// was), the place step's words ("ahead: the cyclic forward key a moment",
// then "over them: H") bring her back in a few minutes, not the eight her
// flight at the hold's 10 m/s took, and the H said over it still stops her
// there: near it she is paced to the hold's speed as before.
TEST_F(LessonPace, FarFromAPlaceSheComesBackInAFewMinutes) {
    constexpr int kHoverHoldCommand = 34;
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        Hovering(mode, 20);
        if (HasFatalFailure()) return;
        const double heading = o_->orientation.heading / 4294967296.0 * 2.0 * 3.14159265358979;
        const FixVector place{o_->position.x + static_cast<int32_t>(4900 * kMetre * std::sin(heading)),
                              o_->position.y + static_cast<int32_t>(4900 * kMetre * std::cos(heading)), 0};
        TutorialStep& over = Lesson(TUT_OVER, place.x, place.y, 250 * kMetre);
        // Its reminders, by where she is (TutorialOverPart), as lesson 2's.
        over.nag1Time = 4;
        over.nag2Time = 20;
        std::snprintf(over.nag1Text, sizeof over.nag1Text, "%s", "On the ground.|Ahead.|Behind.");
        std::snprintf(over.nag2Text, sizeof over.nag2Text, "%s", "Left.|Right.|Keep going.|Over it: H.");
        const auto distance = [&] { return std::hypot(place.x - o_->position.x, place.y - o_->position.y) / kMetre; };
        bool pressed = false;
        int pushFrom = 0;
        double fastest = 0.0, fastNear = 0.0;
        int frames = 0;
        for (; frames < 10 * 60 * 20 && TutorialStatus.stepIndex == 1 && !HasFatalFailure(); ++frames) {
            // A moment (a second and a half) on the words "the trucks are
            // ahead: the cyclic forward key a moment", again each time they
            // come; over the place, H.
            if (TutorialSaid() == kTutorialSaidOver + kOverAhead && pushFrom < frames - 40) pushFrom = frames;
            int key = frames - pushFrom < 30 ? kCyclicForward : -1;
            if (!pressed && distance() * kMetre <= kTutorialOverSeen) key = kHoverHoldCommand, pressed = true;
            Frame(key);
            fastest = std::max(fastest, GroundSpeed());
            if (distance() < 200) fastNear = std::max(fastNear, GroundSpeed());
            ASSERT_EQ(m_->groundState, 0) << "down " << distance() << " m from the place";
        }
        const double minutes = frames / 20.0 / 60.0;
        std::printf("[ figures  ] %s: back from 4.9 km in %.1f min, at most %.1f m/s, %.1f m/s within 200 m\n",
                    mode.name, minutes, fastest, fastNear);
        EXPECT_GT(TutorialStatus.stepIndex, 1) << "not stopped over the place in ten minutes";
        EXPECT_LT(minutes, 5.0) << "minutes coming back";
        EXPECT_LE(fastNear, kTutorialSlowSpeed * 1.3 / kMetre) << "metres a second near it";
    }
}

}  // namespace
