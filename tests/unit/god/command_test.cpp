// The command dispatcher: each command index reaches its effect on the
// player's controls, the crew's requests, the wingman and the program; the
// joystick axes reach the controls.
#include <functional>
#include <vector>

#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/recorder.h"
#include "god/startup.h"
#include "host/input.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "platform/utils.h"
#include "tests/support/tempdir.h"
#include "tests/unit/god/world_fixture.h"

namespace {

// The product is formed in 64 bits and only then narrowed, so it does not overflow an int32_t on
// the way. The rounding sits in the per-degree constant: 20 degrees come to 20 * 11930464 =
// 238609280, the figure the joystick test spells out.
constexpr Angle Deg(int32_t d) { return static_cast<Angle>(d * static_cast<int64_t>(kAnglePerDegree)); }

// Gives each test a player in the world with known limits and steps, and a dispatcher, frame loop,
// joystick and keyboard in their starting state. Much of that state is global and outlives a test,
// so SetUp puts it back instead of relying on the order the tests run in.
class Commands : public World {
protected:
    void SetUp() override {
        // The base fixture goes first, because the player is created and placed in its world
        // further down.
        World::SetUp();
        CommandReset();
        FrameLoopReset();
        Gmst = MissionGmst{};
        JoyConfig = JoystickConfig{};
        JoyState = JoystickState{};
        // One bit for each axis that answers: 1 for x, 2 for y, 4 for the rudder and 8 for the
        // throttle, as the cases of AxesThatDoNotAnswerLeaveTheirControls show. 15 means all four.
        JoyAxesAnswering = 15;
        { JoystickPlayedLever none(0); }   // no lever left waiting for the collective
        KeyAltHeld = KeyShiftHeld = KeyCtrlHeld = 0;
        type_.maxPitch = Deg(20);
        type_.maxRoll = Deg(30);
        type_.maxYaw = Deg(60);
        // The lower limits are negative angles held unsigned: 0u - Deg(20) wraps around, and read
        // back as a signed Fixed it is -238609280. That is why the checks cast before they
        // compare.
        type_.minPitch = 0u - Deg(20);
        type_.minRoll = 0u - Deg(30);
        type_.minYaw = 0u - Deg(60);
        type_.pitchStep = Deg(2);
        type_.rollStep = Deg(3);
        type_.yawStep = Deg(6);
        type_.maxPower = 3 * kOne;
        type_.powerStep = 0x3000;
        // 0x3000 is 12288, or 0.1875 in 16.16 fixed point, so sixteen steps lead from 0 to the
        // maximum of 3.0 (196608). Tests that count steps, such as the held "=" key, stay below
        // sixteen to keep clear of the stop.
        type_.collectiveStep = 0x3000;
        slot_ = NewPlayer();
        player_ = Place(KIND_PLAYER, slot_, At(100000, 100000, 5000));
        m_ = slot_->movement;
        *m_ = PlayerMovement{};
        // Clearing the movement record also cleared its type pointer, so it is set afterwards. It
        // points into the fixture, which lives as long as the test does; the stops and step sizes
        // expected below are the ones of this type.
        m_->typeRecord = &type_;
        // 100 is the lower stop of the autopilot altitude, so a single 31 already shows the clamp.
        // The speed of 110 lies between its stops of 60 and 140, and the damper starts on so that
        // its toggle is seen as a change to 0.
        m_->autopilotAltitude = 100;
        m_->autopilotSpeed = 110;
        m_->yawDamper = 1;
    }
    // The frame's read of the port, as the input step does it.
    static void ReadInputFrameStick() { ReadJoystick(&JoyState); }
    // Packs the commands into one record and dispatches it once, so they count as pressed in the
    // same frame. That matters for the rules that look at a whole frame, such as a refused
    // autopilot; commands meant for separate frames need separate calls.
    static void Send(std::initializer_list<int> commands) {
        InputRecord r{};
        for (int c : commands) r.command[r.count++] = static_cast<uint8_t>(c);
        DispatchCommands(r);
    }
    HelicopterType type_{};
    PlayerSlot* slot_ = nullptr;
    WorldObject* player_ = nullptr;
    PlayerMovement* m_ = nullptr;
};

// One row of the flight control table: a starting state, the commands of a single frame and the
// checks on the result. The name goes into the failure trace, as the rows share the same loop.
struct Case {
    const char* what;
    // May be null, which leaves the standard state set up by the loop.
    std::function<void(PlayerMovement*)> before;
    std::vector<int> commands;
    std::function<void(PlayerMovement*)> check;
};

// Every row starts from the same fresh movement record and is dispatched as one frame. Expected
// values follow from the type in SetUp: command 9 takes 0x1999 (6553) of 3.0 and gives 19659,
// slightly under an exact tenth of 196608, because the fraction itself is cut off.
TEST_F(Commands, FlightControlsAndAids) {
    const Fixed max = 3 * kOne;
    const Case cases[] = {
        {"13 is exactly half the maximum collective", nullptr, {13}, [&](PlayerMovement* m) { EXPECT_EQ(m->collectiveInput, max / 2); }},
        {"9 is a tenth (0x1999 of 3.0)", nullptr, {9}, [&](PlayerMovement* m) { EXPECT_EQ(m->collectiveInput, 19659); }},
        {"18 is the maximum and drops the hover hold", [](PlayerMovement* m) { m->hoverHold = 1; }, {18},
         [&](PlayerMovement* m) {
             // The hold is set beforehand, so its end can only come from the command. A hold left
             // on would go on competing with the collective the player just asked for.
             EXPECT_EQ(m->collectiveInput, max);
             EXPECT_EQ(m->hoverHold, 0);
         }},
        {"4 steps up and stops at the maximum", [&](PlayerMovement* m) { m->collectiveInput = max - 0x1000; }, {4},
         [&](PlayerMovement* m) { EXPECT_EQ(m->collectiveInput, max); }},
        {"5 steps a fifth", nullptr, {5}, [](PlayerMovement* m) { EXPECT_EQ(m->collectiveInput, 0x3000 / 5); }},
        {"6 steps down and stops at 0", [](PlayerMovement* m) { m->collectiveInput = 0x1000; }, {6},
         [](PlayerMovement* m) { EXPECT_EQ(m->collectiveInput, 0); }},
        {"8 cuts the collective", [](PlayerMovement* m) { m->collectiveInput = 0x20000; }, {8},
         [](PlayerMovement* m) { EXPECT_EQ(m->collectiveInput, 0); }},
        {"0 pushes the cyclic forward to the type's maximum", nullptr, std::vector<int>(20, 0),
         [](PlayerMovement* m) { EXPECT_EQ(m->lonCyclicInput, static_cast<Fixed>(Deg(20))); }},
        {"1 pulls it back to the minimum", nullptr, std::vector<int>(20, 1),
         [](PlayerMovement* m) { EXPECT_EQ(m->lonCyclicInput, -static_cast<Fixed>(Deg(20))); }},
        {"3 rolls right one step", nullptr, {3}, [](PlayerMovement* m) { EXPECT_EQ(m->latCyclicInput, static_cast<Fixed>(Deg(3))); }},
        {"19 yaws left one step", nullptr, {19}, [](PlayerMovement* m) { EXPECT_EQ(m->pedalInput, -static_cast<Fixed>(Deg(6))); }},
        {"20 yaws right one step", nullptr, {20}, [](PlayerMovement* m) { EXPECT_EQ(m->pedalInput, static_cast<Fixed>(Deg(6))); }},
        {"a manual command drops the autopilot and time compression",
         [](PlayerMovement* m) {
             // Both are switched on first, since a drop to 0 and to 1 would prove nothing from the
             // standard state.
             m->autopilotOn = 1;
             TimeCompression = 4;
         },
         {0},
         [](PlayerMovement* m) {
             EXPECT_EQ(m->autopilotOn, 0);
             EXPECT_EQ(TimeCompression, 1);
         }},
        {"30 nine times from 100 stops at 500", nullptr, std::vector<int>(9, 30),
         [](PlayerMovement* m) { EXPECT_EQ(m->autopilotAltitude, 500); }},
        {"31 stops at 100", nullptr, {31}, [](PlayerMovement* m) { EXPECT_EQ(m->autopilotAltitude, 100); }},
        {"32 and 33 keep the speed within 60..140", nullptr, {32, 32, 32, 32, 33},
         [](PlayerMovement* m) { EXPECT_EQ(m->autopilotSpeed, 130); }},
        {"33 stops at 60", nullptr, std::vector<int>(9, 33), [](PlayerMovement* m) { EXPECT_EQ(m->autopilotSpeed, 60); }},
        {"36 doubles time up to 8 and wraps to 1", nullptr, {36, 36, 36, 36},
         [](PlayerMovement*) { EXPECT_EQ(TimeCompression, 1); }},
        {"36 three times is 8", nullptr, {36, 36, 36}, [](PlayerMovement*) { EXPECT_EQ(TimeCompression, 8); }},
        {"37 is normal time", [](PlayerMovement*) { TimeCompression = 8; }, {37},
         [](PlayerMovement*) { EXPECT_EQ(TimeCompression, 1); }},
        {"28 starts the engines with the ground timer at 7 s", nullptr, {28},
         [](PlayerMovement* m) {
             EXPECT_EQ(Gmst.engineRunning, 1);
             // The timer carries the engine state too: 7.0 in fixed point (458752) after a start,
             // and -1.0 after the second press in the row below.
             EXPECT_EQ(m->groundTimer, 7 * kOne);
         }},
        {"28 twice stops them again", nullptr, {28, 28},
         [](PlayerMovement* m) {
             EXPECT_EQ(Gmst.engineRunning, 0);
             EXPECT_EQ(m->groundTimer, -kOne);
         }},
        {"29 on, 29 off returns time to normal",
         [](PlayerMovement*) {
             Gmst.engineRunning = 1;
             // Compression starts at 2 and the 36 between the two presses doubles it again, so it
             // is above 1 when the second 29 arrives. The final 1 is therefore the work of
             // switching the autopilot off.
             TimeCompression = 2;
         },
         {29, 36, 29},
         [](PlayerMovement* m) {
             EXPECT_EQ(m->autopilotOn, 0);
             EXPECT_EQ(TimeCompression, 1);
         }},
        {"150 and 151 set and clear the autopilot", [](PlayerMovement*) { Gmst.engineRunning = 1; }, {150},
         [](PlayerMovement* m) { EXPECT_EQ(m->autopilotOn, 1); }},
        {"34 holds the hover at the height above the ground in feet", [](PlayerMovement*) { Gmst.engineRunning = 1; },
         {34},
         [](PlayerMovement* m) {
             EXPECT_EQ(m->hoverHold, 1);
             // Whole-number division: 5000 / 39 is 128. The 5000 is the height at which SetUp
             // places the player, so a change there must be carried over to this line.
             EXPECT_EQ(m->holdAltitude, 5000 / 39);
         }},
        // Refused, the autopilot and the hover hold change nothing: with the
        // engines stopped, and in a frame whose controls let go of them (an
        // arrow, a collective key; a pedal lets go of the autopilot only).
        {"150, 29 and 34 with the engines stopped change nothing",
         [](PlayerMovement* m) { m->lonCyclicInput = static_cast<Fixed>(Deg(15)); }, {150, 29, 34},
         [](PlayerMovement* m) {
             EXPECT_EQ(m->autopilotOn, 0);
             EXPECT_EQ(m->hoverHold, 0);
             EXPECT_EQ(m->holdAltitude, 0);
             // The stick starts at 15 degrees because a refusal that still centred it would
             // otherwise go unnoticed at 0.
             EXPECT_EQ(m->lonCyclicInput, static_cast<Fixed>(Deg(15))) << "the stick was not centred";
         }},
        {"150 and 34 with an arrow held change nothing",
         [](PlayerMovement* m) {
             Gmst.engineRunning = 1;
             m->lonCyclicInput = static_cast<Fixed>(Deg(15));
         },
         {0, 150, 34},
         [](PlayerMovement* m) {
             EXPECT_EQ(m->autopilotOn, 0);
             EXPECT_EQ(m->hoverHold, 0);
             EXPECT_EQ(m->holdAltitude, 0);
             // The arrow itself still acts: 15 degrees plus one pitch step of 2 gives 17, short of
             // the stop at 20. Only the two refused commands leave no trace.
             EXPECT_EQ(m->lonCyclicInput, static_cast<Fixed>(Deg(15)) + static_cast<Fixed>(Deg(2)));
         }},
        {"29 and 34 pressed before a collective key of the same frame change nothing",
         [](PlayerMovement*) { Gmst.engineRunning = 1; }, {29, 34, 5},
         [](PlayerMovement* m) {
             // Here 29 and 34 stand before the collective key in the record, and are refused all
             // the same. The decision thus depends on the whole frame's commands, not on what has
             // been handled so far.
             EXPECT_EQ(m->autopilotOn, 0);
             EXPECT_EQ(m->hoverHold, 0);
             EXPECT_EQ(m->holdAltitude, 0);
         }},
        {"a pedal refuses the autopilot, not the hover hold", [](PlayerMovement*) { Gmst.engineRunning = 1; },
         {20, 150, 34},
         [](PlayerMovement* m) {
             // The pedal is the exception among the manual controls: in one and the same frame it
             // blocks the autopilot and lets the hover hold through.
             EXPECT_EQ(m->autopilotOn, 0);
             EXPECT_EQ(m->hoverHold, 1);
         }},
        {"Ctrl+A (151) is never refused",
         [](PlayerMovement* m) {
             Gmst.engineRunning = 1;
             // Starts with the autopilot on, and the row sends an arrow along with 151. Switching
             // off has to work even in a frame in which switching on would be refused.
             m->autopilotOn = 1;
         },
         {0, 151},
         [](PlayerMovement* m) { EXPECT_EQ(m->autopilotOn, 0); }},
        {"35, 142 and 143 toggle brake, trim and yaw damper", nullptr, {35, 142, 143},
         [](PlayerMovement* m) {
             // Brake and trim start at 0 and the damper at 1, so each toggle is seen to move away
             // from its starting value.
             EXPECT_EQ(m->wheelBrake, 1);
             EXPECT_EQ(m->trimSwitch, 1);
             EXPECT_EQ(m->yawDamper, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share one movement record, so it is rebuilt for each of them, with the type pointer
        // and the same three starting values as in SetUp. A new default needed by the table has to
        // be added in both places.
        PlayerMovement fresh{};
        fresh.typeRecord = &type_;
        fresh.autopilotAltitude = 100;
        fresh.autopilotSpeed = 110;
        fresh.yawDamper = 1;
        *m_ = fresh;
        // These two are globals outside the movement record and would otherwise carry over from
        // the row before, for example a compression of 8 or running engines.
        TimeCompression = 1;
        Gmst.engineRunning = 0;
        // Runs after the reset, so a row states only where it differs from the standard state.
        if (c.before) c.before(m_);
        InputRecord r{};
        for (int k : c.commands) r.command[r.count++] = static_cast<uint8_t>(k);
        // One dispatch for the whole row, as in Send; the commands come from a vector here, which
        // Send's initializer list cannot take.
        DispatchCommands(r);
        c.check(m_);
    }
}

// Seventeen commands go out in one frame, and each must leave its mark without disturbing
// another's. The requests are only flagged here: the test looks at the fields the commands write,
// not at the weapons or sensors acting on them.
TEST_F(Commands, RequestsReachTheWeaponsAndSensors) {
    HeliWeaponControl* w = slot_->weapons;
    PlayerDetection* d = slot_->detection;
    Send({21, 46, 44, 45, 49, 50, 51, 52, 146, 55, 38, 39, 40, 41, 42, 43, 147});
    EXPECT_EQ(w->gunTrigger, 1);
    EXPECT_EQ(w->releaseAuthorised, 1);
    EXPECT_EQ(w->salvoSizeRequest, 1);
    EXPECT_EQ(w->nextStationRequest, 1);
    EXPECT_EQ(w->chaffRequest, 1);
    EXPECT_EQ(w->flareRequest, 1);
    EXPECT_EQ(w->radarJammerOn, 1);
    EXPECT_EQ(w->irJammerOn, 1);
    EXPECT_EQ(w->launchMode, 1);
    EXPECT_EQ(Gmst.MasterArm, 1);
    // Four requests that should each be 1 are added up; a command that reached none of them leaves
    // the sum short of 4. The next line does the same for the two orderings.
    EXPECT_EQ(d->prevEnemyRequest + d->nextEnemyRequest + d->prevOtherRequest + d->nextOtherRequest, 4);
    EXPECT_EQ(d->rangeOrderRequest + d->threatOrderRequest, 2);
    EXPECT_EQ(d->listsChanged, 1);
}

// The source can change only with the radar fitted: the first 145 leaves the mode at 0, and the
// same command after fcrFitted is set moves it to 1 and then back.
TEST_F(Commands, AcquisitionSourceNeedsTheRadar) {
    PlayerDetection* d = slot_->detection;
    Send({145});
    EXPECT_EQ(d->sensorMode, 0);
    d->fcrFitted = 1;
    WorldObject other{};
    // The radar has a target and the TADS has none, so the check at the end can tell where the
    // TADS target came from.
    d->radarSelected = &other;
    Send({145});
    EXPECT_EQ(d->sensorMode, 1);
    Send({145});
    EXPECT_EQ(d->sensorMode, 0);
    // Going to the radar and back hands the radar's target over to the TADS, so the crew keeps the
    // same target when the source changes.
    EXPECT_EQ(d->tadsSelected, &other);
}

TEST_F(Commands, RadarModeTogglesOnlyWithTheRadar) {
    aPlayerDetection = PlayerDetection{};
    // The slot is pointed at the global detection record, so the dispatcher and the checks work on
    // the same one. It is cleared first, because it may hold values from elsewhere.
    slot_->detection = &aPlayerDetection;
    WorldObject painted{};
    apTargetsKestrin[0].object = &painted;
    // One painted contact makes the radar list non-empty. Without it, the emptying expected after
    // a mode change could not be told from a list that had been empty throughout.
    KSNCount = 1;
    Send({144});
    EXPECT_EQ(aPlayerDetection.radarMode, 0) << "the basic model has no radar";
    // A refused change must leave the list alone too; emptying it belongs to the change of mode,
    // not to the key.
    EXPECT_EQ(KSNCount, 1);
    aPlayerDetection.fcrFitted = 1;
    Send({144});
    EXPECT_EQ(aPlayerDetection.radarMode, 1) << "ground to air";
    EXPECT_EQ(KSNCount, 0) << "the change empties the radar list";
    Send({144});
    EXPECT_EQ(aPlayerDetection.radarMode, 0) << "air to ground";
    // The list is global and its entry points at an object on this test's stack, so the pointer is
    // taken out before that object goes away.
    apTargetsKestrin[0].object = nullptr;
}

TEST_F(Commands, TargetUnderTheSightIsTheContactNearestItsLine) {
    PlayerDetection* d = slot_->detection;
    PlayerCockpit* c = slot_->cockpit;
    WorldObject a{}, b{}, far{};
    // One row: the view and the MFD page decide whether a sight is in use and how wide it catches,
    // the sensor decides who picks targets. The last field is null where the command must choose
    // nothing.
    struct Sight {
        const char* what;
        int view;
        int mfdPage;
        uint8_t sensor;
        // Leaves only the contact 7 degrees off, which lies between the two catching widths of 5
        // and 8 degrees and so tells them apart.
        bool onlyFar;
        WorldObject* chosen;
    };
    // Contacts at 3 and -2 degrees off the sight line, one at 7.
    const Sight cases[] = {
        {"TADS view: the nearest", 5, 0, 0, false, &b},
        {"TADS view: 7 degrees is outside its 5", 5, 0, 0, true, nullptr},
        {"cockpit view without the TADS page", 1, 0, 0, false, nullptr},
        {"cockpit view with the TADS page: the nearest", 1, 1, 0, false, &b},
        {"cockpit view with the TADS page: 7 degrees is inside its 8", 1, 1, 0, true, &far},
        {"another view", 8, 1, 0, false, nullptr},
        {"the radar picks the targets", 5, 0, 1, false, nullptr},
    };
    for (const Sight& t : cases) {
        SCOPED_TRACE(t.what);
        *d = PlayerDetection{};
        d->sensorMode = t.sensor;
        d->sight.heading = Deg(20);
        // Whole-degree bearings against a sight heading of 20: a is 3 degrees off, b is 2 and far
        // is 7. The nearest one stands in the middle, so taking the first or the last contact
        // would fail.
        const std::pair<WorldObject*, int> contacts[] = {{&a, 23}, {&b, 18}, {&far, 27}};
        CPGCount = 0;
        for (const auto& [object, degrees] : contacts) {
            // Skipped contacts take no place in the list, because the count grows only where an
            // object is stored.
            if (t.onlyFar && object != &far) continue;
            d->cpg[CPGCount].object = object;
            d->cpg[CPGCount++].bearing = Deg(degrees);
        }
        c->mfds[0].page = static_cast<uint8_t>(t.mfdPage);
        View.view = static_cast<decltype(View.view)>(t.view);
        Send({148});
        EXPECT_EQ(d->tadsSelected, t.chosen);
        EXPECT_EQ(d->currentTarget, t.chosen);
        // The lists are marked as changed only when a target was chosen; a press that finds
        // nothing must not report a change.
        EXPECT_EQ(d->listsChanged, t.chosen ? 1 : 0);
    }
    // The entries point at objects local to this test. With the count at 0 they no longer belong
    // to the list.
    CPGCount = 0;
}

TEST_F(Commands, MfdPagesWrapByVariant) {
    PlayerCockpit* c = slot_->cockpit;
    std::vector<int> pages;
    // The page is noted before each press, so the vector holds the starting page and the results
    // of the first three presses: 0, 1, 2 and round to 0. Without the radar there are three pages.
    for (int i = 0; i < 4; ++i) {
        pages.push_back(c->mfds[0].page);
        Send({69});
    }
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 0}));
    slot_->detection->fcrFitted = 1;
    c->mfds[1].page = 0;
    Send({72});
    // With the radar fitted, stepping back from 0 lands on 6 and stepping on returns to 0, so the
    // pages run from 0 to 6. The second display is used here, which shows that 70 and 72 belong to
    // it.
    EXPECT_EQ(c->mfds[1].page, 6);
    Send({70});
    EXPECT_EQ(c->mfds[1].page, 0);
}

TEST_F(Commands, SymbologyAndCockpitModes) {
    PlayerCockpit* c = slot_->cockpit;
    c->SymbologyMode = kSymbologyHover;
    Send({57});
    EXPECT_EQ(c->SymbologyMode, kSymbologyBobup);
    // Entering bob-up also stores where the helicopter stands; x is compared as a sample of that
    // position.
    EXPECT_EQ(c->bobupPosition.x, player_->position.x);
    // Three further presses, four in all, bring the symbology back to hover.
    Send({57, 57, 57});
    EXPECT_EQ(c->SymbologyMode, kSymbologyHover);
    Send({61});
    EXPECT_EQ(c->SymbologyMode, kSymbologyCruise);
    // The mode counts up to 3, and the next press wraps it to 0. The 67 after it starts from that
    // 0 and gives 1.
    Send({64, 64, 64});
    EXPECT_EQ(c->cockpitMode, 3);
    Send({64});
    EXPECT_EQ(c->cockpitMode, 0);
    Send({67});
    EXPECT_EQ(c->cockpitMode, 1);
    Send({77, 77, 77, 77, 77, 78});
    // From a level of 0 or above, five steps in and one out would end at 4 or more if nothing
    // stopped them. The 3 shows that presses beyond the top are not stored up.
    EXPECT_EQ(TadsZoomLevel, 3);
}

TEST_F(Commands, WhilePausedOnlyThePauseKeyActs) {
    // 83 comes first, so the pause already holds for the commands behind it in the same record.
    // Each of those would otherwise change one of the values checked below.
    Send({83, 87, 88, 13, 85});
    EXPECT_EQ(PauseFlag, 1);
    EXPECT_EQ(MissionEndFlag, 0);
    EXPECT_EQ(QuitFlag, 0);
    EXPECT_EQ(m_->collectiveInput, 0);
    EXPECT_EQ(MapRequestFlag, 0);
    // The second 83 lifts the pause, and the 85 behind it in the same frame acts again. Commands
    // are therefore measured against the pause as it stands when their turn comes.
    Send({83, 85});
    EXPECT_EQ(PauseFlag, 0);
    EXPECT_EQ(MapRequestFlag, 1);
}

TEST_F(Commands, TheMapIsNotAskedForDuringPlayback) {
    PlaybackFlag = 1;
    Send({85});
    EXPECT_EQ(MapRequestFlag, 0);
    // A global that would make later tests run as a playback.
    PlaybackFlag = 0;
}

TEST_F(Commands, DeveloperCommandsNeedTheSwitch) {
    // With the switch off the three commands must be ignored. The same ones are sent again with it
    // on, so the zeros here are not simply commands that do nothing.
    SetDebugSwitch(0);
    Send({95, 96, 139});
    EXPECT_EQ(Gmst.developerDisplay, 0);
    EXPECT_EQ(DeveloperFlags[0], 0);
    EXPECT_EQ(m_->developerFlag, 0);
    SetDebugSwitch(1);
    Send({95, 95, 95, 95, 95, 96, 139});
    // Switched off before the checks, since the switch is global and the results are already
    // stored.
    SetDebugSwitch(0);
    EXPECT_EQ(Gmst.developerDisplay, 0);   // 0..4 and round again
    EXPECT_EQ(DeveloperFlags[0], 1);
    EXPECT_EQ(m_->developerFlag, 1);
}

TEST_F(Commands, JoystickFliesTheControls) {
    JoyConfig.kind = 1;
    JoyConfig.throttleAxis = 1;
    JoyConfig.rudderAxis = 1;
    JoyConfig.sensitivityShift = 1;   // a = 64
    // In order x, y, throttle and rudder. With a full stick deflection of 64, x is half right and
    // y fully forward, while the throttle runs from 0 to 127.
    JoyState = JoystickState{32, -64, 127, 16, 0};
    // A small trim that differs from zero, so the check on the pitch shows that it is subtracted
    // from what the stick asks for.
    m_->lonTrimInput = 0x100;
    ApplyJoystickControls();
    // Worked out by hand: y -64 of 64 is full forward, -20 degrees
    // (238609280) less the trim; x 32 is half right, 15 degrees; the
    // throttle 127 of 127 is the whole 3.0; the rudder 16 of 64 is 0.25,
    // shifted left by 12.
    EXPECT_EQ(m_->lonCyclicInput, -238609280 - 0x100);
    EXPECT_EQ(m_->latCyclicInput, 178956960);
    EXPECT_EQ(m_->collectiveInput, 3 * 65536);
    EXPECT_EQ(m_->pedalInput, 0x4000 << 12);

    // Inside the dead zone the autopilot stays; beyond it, it lets go.
    m_->autopilotOn = 1;
    TimeCompression = 4;
    // 30 in both directions is still inside the dead zone, and 31 on x alone a few lines on is
    // outside. The pair pins the border down to one count.
    JoyState = JoystickState{30, -30, 0, 0, 0};
    // With the throttle axis off, the lever at 0 has no say, so only the stick can be what ends
    // the autopilot.
    JoyConfig.throttleAxis = 0;
    ApplyJoystickControls();
    EXPECT_EQ(m_->autopilotOn, 1);
    JoyState.x = 31;
    ApplyJoystickControls();
    EXPECT_EQ(m_->autopilotOn, 0);
    EXPECT_EQ(TimeCompression, 1);

    // Under the hover hold the throttle takes over only when moved by more
    // than a collective step.
    JoyConfig.throttleAxis = 1;
    JoyState = JoystickState{0, 0, 0, 0, 0};
    m_->hoverHold = 1;
    // The lever at 0 is 0x1000 (4096) away from this collective, less than the collective step of
    // 12288, so the hold keeps it. At 100 the lever stands for 154809, far more than a step away,
    // and takes over.
    m_->collectiveInput = 0x1000;
    ApplyJoystickControls();
    EXPECT_EQ(m_->hoverHold, 1);
    EXPECT_EQ(m_->collectiveInput, 0x1000);
    JoyState.throttle = 100;
    ApplyJoystickControls();
    EXPECT_EQ(m_->hoverHold, 0);
    EXPECT_GT(m_->collectiveInput, 0x1000);
}

// A stick's lever that arrives away from the collective (plugged in during
// a hover at idle) leaves the collective where the keys hold it until the
// lever meets it; from then on it flies the collective.
TEST_F(Commands, AnArrivingLeverWaitsForTheCollective) {
    JoyConfig.kind = 1;
    JoyConfig.throttleAxis = 1;
    JoyConfig.sensitivityShift = 1;   // the throttle 0..127
    // 1.5, or 98304. Lever positions up to 60 lie below it (60 gives 92883) and 100 lies above it
    // (154809), so the last move passes through the collective.
    const Fixed hover = 3 * kOne / 2;
    m_->collectiveInput = hover;
    // Puts the lever into the waiting state, as when a stick arrives. Without this call the first
    // frame would pull the collective down to the lever at 0.
    JoystickLeverLetGo();
    for (int32_t lever : {0, 0, 40, 60}) {
        JoyState = JoystickState{0, 0, lever, 0, 0};
        ApplyJoystickControls();
        EXPECT_EQ(m_->collectiveInput, hover) << "the lever at " << lever;
    }
    JoyState.throttle = 100;   // pushed through the collective
    ApplyJoystickControls();
    // Once met, the lever flies the collective directly: 100 * 65536 / 127 is 51603, and three
    // times that is 154809. From here even a move to 0 is followed at once.
    EXPECT_EQ(m_->collectiveInput, FixMul(3 * kOne, 100 * kOne / 127));
    JoyState.throttle = 0;
    ApplyJoystickControls();
    EXPECT_EQ(m_->collectiveInput, 0);
}

// A collective key flies the collective beside a stick's throttle lever
// that has it: the key's collective stays while the lever is left where it
// was, a key held builds up frame after frame, and the lever takes the
// collective again once it is moved to it or through it.
TEST_F(Commands, ACollectiveKeyActsBesideTheLever) {
    JoyConfig.kind = 1;
    JoyConfig.throttleAxis = 1;
    JoyConfig.sensitivityShift = 1;   // the throttle 0..127
    // The collective a lever position stands for, worked out with the same truncating division as
    // expected of the program, so that exact comparison is possible.
    const auto onLever = [](int32_t lever) { return FixMul(3 * kOne, lever * kOne / 127); };
    struct Case {
        const char* what;
        int command;
        // Chosen so that the key has something to change: the middle for most rows, the top for
        // the key that cuts the collective, and the bottom for the one that sets it full.
        int32_t lever;   // where the lever stands, with the collective
    } const cases[] = {
        {"-", 6, 64},      {"=", 4, 64},      {"Shift -", 7, 64},  {"Shift =", 5, 64},
        {"Ctrl+4", 12, 64}, {"Ctrl+9", 17, 64}, {"collective none", 8, 127}, {"full", 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends any wait left by the row before. Otherwise the lever would not take the collective
        // in the next frame, and the ASSERT behind it would stop the test.
        JoystickLeverPickup(0, 0);
        JoyState = JoystickState{0, 0, c.lever, 0, 0};
        ApplyJoystickControls();
        ASSERT_EQ(m_->collectiveInput, onLever(c.lever));
        Send({c.command});
        const Fixed keyed = m_->collectiveInput;
        EXPECT_NE(keyed, onLever(c.lever)) << "the key moved nothing";
        // The lever stays put for three frames. If position rather than movement decided, the
        // first of them would already undo the key.
        for (int i = 0; i < 3; ++i) {
            ApplyJoystickControls();
            EXPECT_EQ(m_->collectiveInput, keyed) << "the lever left alone took the collective back";
        }
        EXPECT_TRUE(JoystickLeverWaits());
        // The lever moved through the key's collective takes it.
        const int32_t through = keyed < onLever(c.lever) ? 0 : 127;
        // The end of the travel on the far side of the key's collective. With the lever at 64
        // (99078) and "-" lowering the collective by 12288 to 86790, the lever goes to 0 and
        // passes 86790 on its way.
        JoyState.throttle = through;
        ApplyJoystickControls();
        EXPECT_EQ(m_->collectiveInput, onLever(through));
        EXPECT_FALSE(JoystickLeverWaits());
    }
    // "=" held from the lever at idle builds the collective up.
    JoystickLeverPickup(0, 0);
    JoyState = JoystickState{};
    ApplyJoystickControls();
    // The joystick is applied before the key in each frame, so a lever at idle that still had the
    // collective would set it back to 0 each time. Ten steps make 122880, below the maximum, so
    // the stop plays no part.
    for (int frame = 0; frame < 10; ++frame) {
        ApplyJoystickControls();
        Send({4});
    }
    EXPECT_EQ(m_->collectiveInput, 10 * type_.collectiveStep);
    // The waiting state is not part of the fixture's records, so it is cleared before the next
    // test.
    JoystickLeverPickup(0, 0);
}

// A recording made while an arriving lever waits for the collective plays
// back the same collective: the keys keep it until the recorded lever met it,
// whether the wait began before the recording did or during it, and whatever
// the playing machine's own lever did before.
TEST_F(Commands, ALeverWaitingForTheCollectiveIsPlayedBackWaiting) {
    JoyConfig.kind = 1;
    JoyConfig.throttleAxis = 1;
    JoyConfig.sensitivityShift = 1;   // the throttle 0..127
    const Fixed hover = 3 * kOne / 2;
    struct Case {
        const char* what;
        // A number past the last frame, such as 7 for seven frames, means that no lever arrives
        // and the key alone causes the wait.
        int letGoAt;                       // the frame the lever arrives (-1 before the recording)
        std::vector<int32_t> lever;
        int keyAt = -1;                    // the frame "-" is pressed (a fine step with Shift)
        bool fine = false;
    } const cases[] = {
        {"waiting from the start", -1, {0, 10, 40, 60, 100, 90, 20}},
        {"arriving in the recording", 2, {100, 100, 0, 20, 50, 110, 30}},
        {"arriving above the collective", 1, {20, 120, 110, 90, 40, 10, 0}},
        {"let go by a key", 7, {64, 64, 64, 64, 64, 40, 10}, 1},
        {"let go by a fine step", 7, {64, 64, 64, 64, 65, 63, 10}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RecorderReset();
        std::snprintf(MissionDirs.recorder, sizeof MissionDirs.recorder, "%s", "");
        std::snprintf(RecordingName, sizeof RecordingName, "lever");
        PlaybackFlag = QuitFlag = MissionEndFlag = 0;
        RecordingFlag = 1;
        GameTime = FrameTime = 0;
        // The collective and the lever's state are set before the recording is opened, so that a
        // wait begun earlier is already there when it starts.
        m_->collectiveInput = hover;
        if (c.letGoAt < 0) JoystickLeverLetGo();
        else JoystickLeverPickup(0, 0);
        InitRecorder();
        RecorderOpenFile("game\\c01_06.zip");
        std::vector<Fixed> flown;
        for (size_t i = 0; i < c.lever.size(); ++i) {
            if (static_cast<int>(i) == c.letGoAt) JoystickLeverLetGo();
            JoyState = JoystickState{0, 0, c.lever[i], 0, 0};
            // The clock advances by the same amount as the frame time, as in a running game, so
            // the recorded frames have rising times.
            GameTime += 3276;
            FrameTime = 3276;
            InputRecord keys{};
            if (static_cast<int>(i) == c.keyAt) keys.command[keys.count++] = c.fine ? 7 : 6;
            // The frame is written with its raw input, before the stick and the keys act on it.
            // Playback has to arrive at the same collective by applying that input again.
            RecorderWriteFrame(keys);
            // Stick first, then keys: a key pressed in this frame acts on the collective the lever
            // has just set.
            ApplyJoystickControls();
            DispatchCommands(keys);
            flown.push_back(m_->collectiveInput);
        }
        RecorderStopRecording();
        // Guards against an empty proof. Had the collective stayed the same throughout, a playback
        // that ignored the lever would match as well.
        ASSERT_NE(flown.front(), flown.back()) << "the lever took the collective in the end";

        // A playback in a run whose own lever has the collective.
        JoystickLeverPickup(0, 0);
        m_->collectiveInput = hover;
        RecordingFlag = 0;
        PlaybackFlag = 1;
        // The playing side starts with a centred stick and a lever that is not waiting, unlike
        // most recordings. Matching values must therefore come from the file.
        JoyState = JoystickState{};
        RecorderOpenFile(nullptr);
        // An ASSERT, because without a running playback the comparisons below would say nothing
        // about the recording.
        ASSERT_EQ(PlaybackFlag, 1);
        for (size_t i = 0; i < flown.size(); ++i) {
            // Fetching brings in the recorded frame and the input step applies it. The check comes
            // after both, at the point where the recording loop noted its value.
            RecorderFetchFrame();
            RecorderPlayedInputStep(false);
            EXPECT_EQ(m_->collectiveInput, flown[i]) << "frame " << i << ", the lever at " << c.lever[i];
        }
        RecorderReset();
        RecordingFlag = PlaybackFlag = QuitFlag = MissionEndFlag = 0;
        JoystickLeverPickup(0, 0);
    }
}

TEST_F(Commands, AltMovesTheViewInsteadOfTheControls) {
    JoyConfig.kind = 1;
    KeyAltHeld = 1;
    View.view = 3;
    JoyState = JoystickState{0, 127, 0, 0, 0};
    // The view turns a little with each call, so it takes a run of frames to reach the limit. The
    // exact 90 degrees shows that it stops there, while the cyclic stays at 0.
    for (int i = 0; i < 20; ++i) ApplyJoystickControls();
    EXPECT_EQ(m_->lonCyclicInput, 0);
    EXPECT_EQ(static_cast<int32_t>(View.angleOffset.pitch), static_cast<int32_t>(Deg(90)));
}

TEST_F(Commands, NoJoystickLeavesTheControls) {
    // All axes are well off centre, but the joystick kind is still 0 from SetUp, so none of them
    // may get through.
    JoyState = JoystickState{100, 100, 100, 100, 0};
    ApplyJoystickControls();
    EXPECT_EQ(m_->lonCyclicInput, 0);
    EXPECT_EQ(m_->collectiveInput, 0);
}

// An axis that does not answer (unplugged, or a stick without it) leaves its
// control where the keyboard put it; a stick without both its axes leaves
// every control.
TEST_F(Commands, AxesThatDoNotAnswerLeaveTheirControls) {
    struct {
        const char* what;
        // The bits described in SetUp: 7 lacks the throttle, 11 the rudder and 13 the stick's y.
        // In the last case the pedal and the throttle do answer, yet are left alone because the
        // stick is incomplete.
        int32_t answering;
        bool cyclic, pedal, collective;
    } cases[] = {
        {"all four answer", 15, true, true, true},
        {"unplugged", 0, false, false, false},
        {"no throttle", 7, true, true, false},
        {"no rudder", 11, true, false, true},
        {"the stick's y missing", 13, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JoyConfig.kind = 1;
        JoyConfig.throttleAxis = 1;
        JoyConfig.rudderAxis = 1;
        JoyConfig.sensitivityShift = 1;
        JoyAxesAnswering = c.answering;
        JoyState = JoystickState{0, 0, 0, 0, 0};
        // Marks that no centred axis would produce: an axis that is read writes its own value over
        // them, and one that does not answer leaves them standing.
        m_->lonCyclicInput = m_->latCyclicInput = 0x5000;
        m_->pedalInput = 0x6000;
        m_->collectiveInput = 0x7000;
        ApplyJoystickControls();
        // Compares two truth values: the mark must survive exactly when the control is not
        // expected to be driven.
        EXPECT_EQ(m_->latCyclicInput == 0x5000, !c.cyclic);
        EXPECT_EQ(m_->pedalInput == 0x6000, !c.pedal);
        EXPECT_EQ(m_->collectiveInput == 0x7000, !c.collective);
    }
    JoyAxesAnswering = 15;
}

// A game controller's lever exists only in the program. Arriving at the
// back (a pad that pairs in flight) or left where it was (plugged in again
// after the keys moved the collective), it takes nothing: the collective
// stays where the keys put it, the lever goes there, and the first push
// moves the collective on from there by no more than one of its steps. So
// at every collective the keys can set.
TEST_F(Commands, AProgramLeverTakesUpTheCollectiveWhereItIs) {
    JoyConfig.kind = 3;
    JoyConfig.throttleAxis = 1;
    JoyConfig.rudderAxis = 1;
    JoyConfig.sensitivityShift = 1;
    JoyConfig.throttleInvert = 1;
    JoyConfig.deadZone = 5;
    JoyConfig.readCount = 336;
    for (auto& a : JoyConfig.axis) {
        // The same figures for every axis, with 170 midway between 20 and 320, so the centred host
        // axes below come out as a centred stick.
        a[0] = 320;
        a[1] = 20;
        a[2] = 170;
    }
    host::input::Reset();
    for (int axis = 0; axis < 3; ++axis) host::input::JoystickSetAxis(axis, 0);
    // The lever knows 127 steps over the full collective, so one of them is 196608 / 127 = 1548.
    const Fixed step = type_.maxPower / 127;
    // Advances by a quarter of a key step (3072), which gives 65 starting points from 0 up to and
    // including the maximum.
    for (Fixed collective = 0; collective <= type_.maxPower; collective += type_.collectiveStep / 4) {
        SCOPED_TRACE(collective);
        for (int32_t lever : {32767, -32768, 0}) {
            host::input::JoystickSetAxis(3, lever);
            // Announced after its position is set, so the lever arrives already standing somewhere
            // other than the collective.
            host::input::JoystickSetProgramLever(true);   // arrives
            m_->collectiveInput = collective;
            // Host values reach the controls in two stages: the read fills JoyState and the next
            // call applies it. Both are needed for each simulated frame.
            ReadInputFrameStick();
            ApplyJoystickControls();
            EXPECT_EQ(m_->collectiveInput, collective) << "the lever at " << lever << " took the collective";
            host::input::JoystickLeverMoved();   // the player's first push
            ReadInputFrameStick();
            ApplyJoystickControls();
            const Fixed gap = m_->collectiveInput > collective ? m_->collectiveInput - collective
                                                               : collective - m_->collectiveInput;
            // The lever can only stand on whole steps, and the nearest one is at most half a step
            // away: 1548 / 2 = 774, with 1 more for rounding. The gap is taken without sign
            // because that step may lie on either side.
            EXPECT_LE(gap, step / 2 + 1) << "the push did not start where the collective was";
        }
    }
    host::input::Reset();
}

// Adds a friendly wingman to the player set up by the base fixture, 10000 units away on x, and
// keeps hold of its movement record, where the orders leave their marks.
class WingmanOrders : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        HeliSlot* s = NewHeli();
        Tail t;
        t.side = SIDE_FRIENDLY;
        Queue(KIND_WINGMAN, &s->head, At(90000, 100000, 0), t);
        // Queue only enters the request; the update turns it into an object. The slot's object
        // pointer is therefore read after this call.
        UpdateObjectManager();
        wingman_ = s->object;
        w_ = s->movement;
        *w_ = HeliMovement{};
        // Clearing the movement record also wiped its link to the object, so it is restored here.
        w_->link = LegoLink{wingman_, 0, nullptr};
    }
    WorldObject* wingman_ = nullptr;
    HeliMovement* w_ = nullptr;
};

TEST_F(WingmanOrders, OrdersSetTheWingmansFlags) {
    // The rest of the test relies on the wingman being the second object, behind the player.
    ASSERT_EQ(ObjectList[1].kind, KIND_WINGMAN);
    Send({135});
    // Being ordered home uses the same flag as heavy damage, which is why the orders that follow
    // are not heard.
    EXPECT_EQ(w_->badlyDamaged, 1);
    // Ordered home it hears only the rejoin order.
    Send({133, 134});
    EXPECT_EQ(w_->helpCalled, 0);
    EXPECT_EQ(w_->attackOrdered, 0);
    EXPECT_EQ(w_->attackRequest, 0);
    // The rejoin order clears the flag, and the same 133 and 134 that were ignored above now take
    // effect.
    Send({131});
    EXPECT_EQ(w_->badlyDamaged, 0);
    Send({133, 134, 136});
    // Weapons free: the wingman may both pursue and fire.
    EXPECT_EQ(w_->helpCalled, 1);
    EXPECT_EQ(w_->attackOrdered, 1);
    EXPECT_EQ(w_->attackRequest, 1);
    EXPECT_EQ(WingmanHandOffRequest, 1);
    Send({132});
    EXPECT_EQ(w_->helpCalled, 0);
    EXPECT_EQ(w_->attackOrdered, 0);
    // A global request that nothing here consumes, so it is put back by hand.
    WingmanHandOffRequest = 0;
}

TEST_F(WingmanOrders, ABadlyDamagedWingmanFarAwayHearsNothing) {
    w_->badlyDamaged = 1;
    // Only x is moved, so the offset sets the range between the two: at 640001 the rejoin order is
    // not heard, at 600000 it is. The limit lies between these figures.
    wingman_->position.x = player_->position.x + 640001;
    Send({131});
    EXPECT_EQ(w_->badlyDamaged, 1);
    wingman_->position.x = player_->position.x + 600000;
    Send({131});
    EXPECT_EQ(w_->badlyDamaged, 0);
}

}  // namespace
