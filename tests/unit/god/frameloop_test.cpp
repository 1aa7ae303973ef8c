// The frame loop's clocks on the virtual 240 Hz clock, the palette fade
// levels, the detection quotas and the timing step's results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "god/cntrl.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/recorder.h"
#include "god/sprite.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "god/startup.h"
#include "graphics/fontwrite.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/input.h"
#include "host/quit.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "legos/damage/damg.h"
#include "navmap/wnavmap.h"
#include "objects/objects.h"
#include "platform/catalog.h"
#include "sound/speech.h"
#include "tests/support/tempdir.h"

namespace {

constexpr uint64_t kTickNanos = 1000000000ull / 240;

class FrameLoopTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        host::SelectBackend(host::Backend::Headless);
        host::clock::UseVirtual(true);
        host::ClearQuitRequest();
        FrameLoopReset();
        ResetObjectLists();
        gControlBlock = ControlBlock{};
        // A mission loaded before may have chosen 320 x 240, whose switch presents a frame.
        XResVideoMode = 640;
        YResVideoMode = 480;
        // No engine here: no units, shots, sprites or smoke an earlier
        // mission left.
        ClearObjectKinds();
        InitUpdateList();
        for (TracerRecord& t : Tracers) t = TracerRecord{};
        Settings = MissionSettings{};
        for (SpriteEffect& s : Sprites) s = SpriteEffect{};
        for (SmokeEmitter& e : SmokeEmitters) e = SmokeEmitter{};
        AudioStartup();
        // The mission's switches start as a fresh program has them; a
        // step of the loop may set the panel's (the cockpit view), which is
        // put back after.
        Gmst = MissionGmst{};
    }
    void TearDown() override {
        AudioReleaseTimers();
        host::ClearQuitRequest();
        Gmst = savedGmst_;
    }
    MissionGmst savedGmst_ = Gmst;
};

TEST_F(FrameLoopTest, GameTimeAfterNPassesIsExactlyNTimes3276) {
    for (int n = 1; n <= 200; ++n) {
        MissionStep(0);
        ASSERT_EQ(GameTime, n * 3276) << "pass " << n;
        ASSERT_EQ(FrameTime, 3276);
    }
    EXPECT_EQ(PreviousGameTime, 199 * 3276);
}

TEST_F(FrameLoopTest, PassesAreHeldToTwelveTicksOnTheVirtualClock) {
    const uint64_t start = host::clock::NowNanos();
    for (int n = 0; n < 20; ++n) MissionStep(0);
    const uint64_t spent = host::clock::NowNanos() - start;
    // 20 passes of 12 ticks: one second, give or take the last tick's phase.
    EXPECT_GE(spent, 240 * kTickNanos - kTickNanos);
    EXPECT_LE(spent, 240 * kTickNanos + kTickNanos);
}

TEST_F(FrameLoopTest, TicksAlreadySpentAreNotWaitedForAgain) {
    // A pass whose drawing took 30 ticks counts all 30.
    for (uint64_t until = host::clock::NowNanos() + 30 * kTickNanos; host::clock::NowNanos() < until;) {
        host::clock::Idle();
        host::clock::Pump();
    }
    MissionStep(0);
    EXPECT_EQ(FrameTime, 30 * 65536 / 240);
}

TEST_F(FrameLoopTest, TimeCompressionScalesGameTimeNotTheWait) {
    TimeCompression = 4;
    MissionStep(0);
    EXPECT_EQ(FrameTime, 4 * 3276);
    EXPECT_EQ(MissionTiming(), 0);
    EXPECT_EQ(MovementStep, 3276);
    EXPECT_EQ(FrameRate, 1311040);   // 65536 x 65536 / 3276: 20.005 frames a second
}

TEST(FrameClocks, MovementStepIsClamped) {
    struct Case {
        Fixed frameTime;
        int16_t compression;
        Fixed step;
    } cases[] = {
        {3276, 1, 3276},    {16384, 1, 13107}, {13104, 4, 3276}, {3276, 4, 1310},
        {0, 1, 1310},       {3276, 0, 3276},   {-3276, -1, 1310},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeMovementStep(c.frameTime, c.compression), c.step)
            << c.frameTime << " / " << c.compression;
}

TEST(FrameClocks, ShortPassesHaveNoFrameRate) {
    FrameLoopReset();
    AdvanceGameTime(5);  // 1365 units: a rate
    EXPECT_EQ(FrameRate, 3146496);   // 65536 x 65536 / 1365: 48.01 frames a second
    AdvanceGameTime(4);  // 1092 units: too short
    EXPECT_EQ(FrameRate, 0);
}

TEST_F(FrameLoopTest, NegativeGameTimeEndsTheMission) {
    GameTime = 0x7FFFFFFF - 1000;
    MissionStep(0);  // wraps past 32767 seconds
    EXPECT_EQ(GameTime, 0);
    EXPECT_EQ(MissionEndFlag, 1);
}

TEST_F(FrameLoopTest, DetectionQuotasFollowTheActiveCountsAndTheAverageRate) {
    // 21 passes of 3276 units make the first whole second: an average of
    // about 20 frames a second.
    for (int n = 0; n < 21; ++n) {
        MissionStep(0);
        MissionTiming();
    }
    ASSERT_GT(AverageFrameRate, 19 * kFixOne);
    ActiveGroundUnits = 45;
    ActiveHelicopters = 0;
    GroundDetectIndex = 7;
    LineOfSightCount = 3;
    MissionTiming();
    // 45 units shared over the about 20 frames of a second: 2 a frame.
    EXPECT_EQ(GroundDetectQuota, 2);
    EXPECT_EQ(GroundDetectIndex, 0);  // few line-of-sight tests: the cycle restarts
    EXPECT_EQ(HeliDetectQuota, 10);   // nothing to share out
    GroundDetectIndex = 7;
    LineOfSightCount = 10;
    MissionTiming();
    EXPECT_EQ(GroundDetectIndex, 7);
}

// Object activation over the ring, with and without a wingman in slot 1:
// every object but the player and the wingman is visited once.
TEST_F(FrameLoopTest, ActivationWalksEveryObjectButThePlayerAndTheWingman) {
    struct Obj {
        uint8_t kind;
        uint8_t state;
        int32_t radius;
        Fixed activationTime;
        int32_t x;         // distance from the player along x
        uint8_t wanted;
    };
    const Obj objects[] = {
        {KIND_SGOB, STATE_DORMANT, 1000, kNoTime, 500, STATE_ACTIVE},      // inside its radius
        {KIND_MGOB, STATE_ACTIVE, 1000, kNoTime, 2000, STATE_DORMANT},     // left its radius
        {KIND_HELI, STATE_DORMANT, -1, 0, 90000, STATE_ACTIVE},            // its time has come
        {KIND_HELI, STATE_DORMANT, -1, kNoTime, 90000, STATE_DORMANT},     // no time, no radius
        {KIND_IGOB, STATE_DORMANT, 0, kNoTime, 5000, STATE_DORMANT},       // beyond the far clip
        {KIND_JET, STATE_DORMANT, 1000, kNoTime, 10, STATE_DORMANT},       // jets are never activated here
        {KIND_MGOB, STATE_DORMANT, 1000, kNoTime, 10, STATE_ACTIVE},       // last in the ring
    };
    for (bool withWingman : {true, false}) {
        ResetObjectLists();
        TerritoryTimer = 10 * kFixOne;
        ObjectList[0].kind = KIND_PLAYER;
        ObjectList[0].state = STATE_ACTIVE;
        ObjectList[0].position = {100000, 100000, 0};
        int32_t previous = 0;
        ObjectCount = 1;
        if (withWingman) {
            ObjectList[1].kind = KIND_WINGMAN;
            ObjectList[1].state = STATE_DORMANT;
            ObjectList[1].activationRadius = 1000;
            ObjectList[1].position = ObjectList[0].position;
            ObjectList[0].next = 1;
            previous = 1;
            ++ObjectCount;
        }
        for (size_t i = 0; i < std::size(objects); ++i) {
            const Obj& d = objects[i];
            WorldObject& o = ObjectList[2 + i];
            o.kind = d.kind;
            o.state = d.state;
            o.activationRadius = d.radius;
            o.activationTime = d.activationTime;
            o.position = {100000 + d.x, 100000, 0};
            ObjectList[previous].next = static_cast<int32_t>(2 + i);
            previous = static_cast<int32_t>(2 + i);
            ++ObjectCount;
        }
        ObjectList[previous].next = 0;
        MissionStep(0);
        for (size_t i = 0; i < std::size(objects); ++i)
            EXPECT_EQ(ObjectList[2 + i].state, objects[i].wanted) << "object " << i << (withWingman ? "" : ", no wingman");
        if (withWingman) {
            EXPECT_EQ(ObjectList[1].state, STATE_DORMANT);  // the wingman is not the walk's business
        }
        EXPECT_EQ(ActiveGroundUnits, 2);  // kinds 5 and 6 in state 3
        EXPECT_EQ(ActiveHelicopters, 1);  // kinds 2 and 3 in state 3
    }
}

std::vector<uint8_t> ReadFile(const char* name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A quit ends the loop with 4, a mission's end with 3; either writes the
// control file, its light flag from the palette fade's level (10 is the
// light one).
TEST_F(FrameLoopTest, QuitAndEndWriteTheControlFileAndReturnTheirCodes) {
    struct Case {
        const char* what;
        int32_t quit, end;
        int32_t fadeLevel;
        int32_t code;
        uint8_t lightFlag;
    } const cases[] = {
        {"quit", 1, 0, 10, 4, 1},
        {"end", 0, 1, 11, 3, 0},
    };
    for (const Case& c : cases) {
        std::remove("CNTRL.DAT");
        PaletteFade.level1 = c.fadeLevel;
        QuitFlag = c.quit;
        MissionEndFlag = c.end;
        EXPECT_EQ(MissionTiming(), c.code) << c.what;
        const std::vector<uint8_t> bytes = ReadFile("CNTRL.DAT");
        ASSERT_EQ(bytes.size(), kCntrlSize) << c.what;
        EXPECT_EQ(bytes[kCntrlLightFlag], c.lightFlag) << c.what;
        EXPECT_EQ(bytes[kCntrlDamageFlag], 0) << c.what;
    }
}

// The damage flag: at least three of the nine systems at half their maximum
// (halved with truncation) and a hit from the enemy.
TEST_F(FrameLoopTest, DamageFlagNeedsThreeHalfDamagedSystemsAndAnEnemyHit) {
    struct Case {
        int32_t halfGone;   // systems 0.. with damage = maximum / 2
        int32_t maximum;
        int32_t hitByEnemy;
        uint8_t flag;
    } cases[] = {
        {3, 100, 1, 1}, {9, 100, 1, 1}, {2, 100, 1, 0}, {3, 100, 0, 0}, {3, 7, 1, 1},  // 7 / 2 is 3
    };
    for (const Case& c : cases) {
        PlayerDamage damage{};
        for (PlayerSystem& s : damage.systems) s = PlayerSystem{0, c.maximum, c.maximum / 2 - 1, 0, 0, 0};
        for (int32_t i = 0; i < c.halfGone; ++i) damage.systems[i].damage = c.maximum / 2;
        damage.hitByEnemy = c.hitByEnemy;
        PlayerSlot slot{};
        slot.damage = &damage;
        ObjectList[0].kind = KIND_PLAYER;
        ObjectList[0].kindSlot = &slot.head;
        QuitFlag = 1;
        EXPECT_EQ(MissionTiming(), 4);
        const std::vector<uint8_t> bytes = ReadFile("CNTRL.DAT");
        ASSERT_EQ(bytes.size(), kCntrlSize);
        EXPECT_EQ(bytes[kCntrlDamageFlag], c.flag) << c.halfGone << " of max " << c.maximum << ", enemy hit "
                                                   << c.hitByEnemy;
        ObjectList[0] = WorldObject{};
    }
}

TEST_F(FrameLoopTest, ContinuingWritesNothing) {
    EXPECT_EQ(MissionTiming(), 0);
    EXPECT_FALSE(std::ifstream("CNTRL.DAT").good());
}

TEST_F(FrameLoopTest, HostQuitRequestIsTheConfirmedQuit) {
    PollHostQuit();
    EXPECT_EQ(QuitFlag, 0);
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::input::ParseScript("frame 0 quit\n", "t", events, error)) << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, host::input::ScriptEvent::Kind::Quit);
    EXPECT_FALSE(host::input::ParseScript("frame 0 quit now\n", "t", events, error));
    host::RequestQuit();
    PollHostQuit();
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_EQ(MissionTiming(), 4);
}

// The whole loop on the headless screen: a scripted quit after 30 presented
// frames ends it through the timing step of that pass.
TEST_F(FrameLoopTest, ScriptedQuitEndsTheLoopWithCode4) {
    host::input::Reset();
    InitGraphicsSystem();
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::input::ParseScript("frame 30 quit\n", "t", events, error)) << error;
    host::input::PlayScript(events);
    // The start-up leaves the key table with every command released; a
    // table never set up would hand the input step all 152 commands.
    ClearKeyBuffer();
    MissionFrameLoop();
    ResetGraphicsSystem();
    EXPECT_EQ(LoopExitCode, 4);
    EXPECT_EQ(host::input::FramesPresented(), 30u);
    EXPECT_EQ(GameTime, 30 * 3276);
    EXPECT_EQ(ReadFile("CNTRL.DAT").size(), kCntrlSize);
}

// A recording of thirty seconds played back through the loop's own steps:
// the fast-forward key moves the game time on by the forward time, as does
// the pane's forward button; while paused that button steps one frame.
TEST_F(FrameLoopTest, PlaybackForwardSkipsTheForwardTimeAndAPausedStepOneFrame) {
    const MouseStateRecord mouse = MouseState;
    const MissionDirectories dirs = MissionDirs;
    char name[sizeof RecordingName];
    std::memcpy(name, RecordingName, sizeof name);
    InitGraphicsSystem();
    ClearKeyBuffer();
    RecorderReset();
    std::snprintf(MissionDirs.recorder, sizeof MissionDirs.recorder, "%s", "");
    std::snprintf(RecordingName, sizeof RecordingName, "test");
    QuitFlag = MissionEndFlag = 0;
    GameTime = FrameTime = 0;
    RecordingFlag = 1;
    PlaybackFlag = 0;
    InitRecorder();
    RecorderOpenFile("game\\c01_06.zip");
    for (int i = 0; i < 30 * 20; ++i) {
        GameTime += 3276;
        FrameTime = 3276;
        RecorderWriteFrame(InputRecord{});
    }
    RecorderStopRecording();

    Settings.ForwardTime = 5 * kFixOne;
    Settings.PieceTime = kFixOne;
    GameTime = 0;
    PlaybackFlag = 1;
    RecorderOpenFile(nullptr);
    ASSERT_EQ(PlaybackFlag, 1);
    auto pass = [] {
        ASSERT_TRUE(RunPassBody(false));
        MissionStep(0);
        ProcessInput();
    };
    for (int i = 0; i < 10; ++i) pass();
    ASSERT_EQ(GameTime, 10 * 3276);

    struct Step {
        const char* what;
        int32_t paused;
        bool key;  // the key, else the pane's button
        Fixed least, below;
    } const steps[] = {
        {"the forward key", 0, true, 3276 + 5 * kFixOne, 2 * 3276 + 5 * kFixOne},  // with the pass's own frame
        {"the forward button while paused", 1, false, 3276, 3277},
        {"the forward button", 0, false, 5 * kFixOne, 3276 + 5 * kFixOne},
    };
    // The pane shown with its forward button where the pointer is held down.
    Recorder.paneShown = 1;
    const int32_t k = Graphics.mode.width != 320 ? 2 : 1;
    Recorder.layout[6] = RecorderRect{150, 100, 170, 110};
    MouseState.x = k * 160;
    MouseState.y = k * 105;
    for (const Step& s : steps) {
        const Fixed before = GameTime;
        Recorder.paused = s.paused;
        if (s.key) {
            PressKeyCommand(91);
            pass();
        } else {
            MouseState.left = 1;
            Pointer_ButtonEvents();  // the press; held from here
            RecorderPaneInput();
            MouseState.left = 0;
            Pointer_ButtonEvents();
        }
        EXPECT_GE(GameTime - before, s.least) << s.what;
        EXPECT_LT(GameTime - before, s.below) << s.what;
        EXPECT_EQ(PlaybackFlag, 1) << s.what;
    }
    Recorder.paused = 0;
    RecorderReset();
    PlaybackFlag = RecordingFlag = 0;
    ResetGraphicsSystem();
    MouseState = mouse;
    MissionDirs = dirs;
    std::memcpy(RecordingName, name, sizeof name);
}

// The key box and the CD prompt wait for a key; a closed window ends the
// wait and stays raised for the frame loop.
TEST_F(FrameLoopTest, ClosedWindowEndsTheKeyBoxAndTheCDPrompt) {
    InitGraphicsSystem();
    GameTime = 7 * kFixOne;
    host::RequestQuit();
    EXPECT_EQ(ModalKeyMessage(1, "Press a key", 3), 0);
    EXPECT_EQ(GameTime, 7 * kFixOne);
    GraphicsUp = 1;
    // The prompt draws its box with the screen font; a loaded font keeps its zero tail.
    static std::string font = FontFileBytes(DemoScreenFont(10, 12, 0)) + std::string(16, '\0');
    Graphics.font = font.data();
    CatalogRecord record{2, 0, "KESTRIN2", ""};
    EXPECT_EQ(CDRequestorPrompt(&record), 0);
    GraphicsUp = 0;
    ResetGraphicsSystem();
    PollHostQuit();
    EXPECT_EQ(QuitFlag, 1);
}

// Fade: one palette step whenever more whole seconds than |rate| gathered.
TEST_F(FrameLoopTest, FadeLevelStepsTowardsItsTargetAndStops) {
    PaletteFade.rate1 = 3;
    PaletteFade.target1 = 5;
    FrameTime = kFixOne;
    std::vector<int> levels;
    for (int second = 0; second < 30; ++second) {
        UpdatePaletteFade(0);
        levels.push_back(PaletteFade.level1);
    }
    // 4 whole seconds exceed 3: the first step comes at the 4th second.
    EXPECT_EQ(levels[2], 0);
    EXPECT_EQ(levels[3], 1);
    EXPECT_EQ(levels[7], 2);
    EXPECT_EQ(levels[19], 5);
    EXPECT_EQ(levels[29], 5);
}

TEST_F(FrameLoopTest, FadeStepBelowZeroReturnsToTheOldLevel) {
    PaletteFade.rate2 = -1;
    PaletteFade.target2 = 5;
    FrameTime = 2 * kFixOne;
    for (int n = 0; n < 5; ++n) UpdatePaletteFade(0);
    EXPECT_EQ(PaletteFade.level2, 0);
}

TEST_F(FrameLoopTest, FadeRebuildsFromTheBasePalette) {
    // A base colour below full, so that each range's exponent shows in what
    // it darkens (63 stays 63 under any power).
    uint8_t saved[768];
    std::memcpy(saved, FadeBasePalette, sizeof saved);
    for (int i = 0; i < 768; ++i) FadeBasePalette[i] = 40;
    PaletteFade.level1 = 15;  // exponent 2 for 1..191, 1.5 for 192..207, 4.5 for 224..239
    PaletteFade.level2 = 31;  // full grey for 1..191 and 208..239
    FrameTime = 0;
    UpdatePaletteFade(1);
    // Greying: (40 - 32) * 0 + 32 = 32; darkening: 63 * (32/63)^2 = 16.25.
    EXPECT_EQ(WorldPalette[3 * 1], 16);
    EXPECT_EQ(WorldPalette[3 * 0], 40);     // entry 0 keeps its colour
    EXPECT_EQ(WorldPalette[3 * 200], 31);   // the fires: 63 * (40/63)^1.5 = 31.9, not greyed
    EXPECT_EQ(WorldPalette[3 * 210], 32);   // greyed, never darkened
    EXPECT_EQ(WorldPalette[3 * 230], 2);    // 63 * (32/63)^4.5 = 2.9
    EXPECT_EQ(WorldPalette[3 * 250], 40);
    std::memcpy(FadeBasePalette, saved, sizeof saved);
}

}  // namespace
