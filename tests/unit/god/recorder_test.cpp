// The recorder's own choices, on a recording it writes into a temporary
// folder: which frames are short and which full, the map record, the stop at
// the hour, and reading back what it wrote (stick, modifiers, commands).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/recorder.h"
#include "graphics/video.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

InputRecord Commands(std::initializer_list<uint8_t> c) {
    InputRecord r{};
    for (uint8_t v : c) r.command[r.count++] = v;
    return r;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecorderReset();
        std::snprintf(MissionDirs.recorder, sizeof MissionDirs.recorder, "%s", "");
        std::snprintf(RecordingName, sizeof RecordingName, "test");
        PlaybackFlag = 0;
        RecordingFlag = 1;
        QuitFlag = MissionEndFlag = 0;
        GameTime = FrameTime = 0;
        Settings.WriteTime = 0;
        JoyState = JoystickState{};
        KeyAltHeld = KeyCtrlHeld = KeyShiftHeld = 0;
        gControlBlock = ControlBlock{};
        InitRecorder();
        RecorderOpenFile("game\\c01_06.zip");
    }
    void TearDown() override {
        RecorderReset();
        RecordingFlag = PlaybackFlag = 0;
    }
    void Frame(const InputRecord& r) {
        GameTime += 3276;
        FrameTime = 3276;
        RecorderWriteFrame(r);
    }
    TempDir dir_;
};

TEST_F(RecorderTest, ShortFramesUnlessCommandsOrControlsChanged) {
    ASSERT_EQ(RecordingFlag, 1);
    Frame(InputRecord{});                 // nothing changed: short
    JoyState.x = 40;
    Frame(InputRecord{});                 // the stick moved: full
    Frame(InputRecord{});                 // held where it was: short
    RecorderSetFrameMouse(10, 20, 1);
    Frame(InputRecord{});                 // the mouse moved: full
    Frame(Commands({21, 46}));            // commands: full
    InputRecord marker{};
    marker.count = kRecMapMarker;
    gControlBlock.waypoints.point[0].x = 12345;
    RecorderWriteFrame(marker);
    RecorderStopRecording();
    EXPECT_EQ(RecordingFlag, 0);

    const std::vector<uint8_t> b = ReadAll("test.rcd");
    const size_t full = kRecFullFrameFixedBytes;
    ASSERT_EQ(b.size(), kRecHeaderFixedBytes + 11 + full + 11 + full + (full + 2) + 4 + kRecWaypointBlockBytes);
    RecReader r{b.data(), b.size(), 0};
    RecHeader h;
    ASSERT_TRUE(RecDecodeHeader(&r, &h, nullptr));
    EXPECT_STREQ(h.cacheName, "game\\c01_06.zip");
    const bool expectFull[] = {false, true, false, true, true};
    for (bool f : expectFull) {
        const RecRecord rec = RecDecodeRecord(&r);
        ASSERT_EQ(rec.kind, kRecFrame);
        EXPECT_EQ(rec.frame.full, f);
    }
    const RecRecord map = RecDecodeRecord(&r);
    ASSERT_EQ(map.kind, kRecMap);
    MissionWaypoints w;
    MissionWaypointsDecode(map.waypoints, &w);
    EXPECT_EQ(w.point[0].x, 12345);
    EXPECT_EQ(RecDecodeRecord(&r).kind, kRecEnd);
}

TEST_F(RecorderTest, RecordingStopsAfterTheFirstHour) {
    GameTime = 3600 * kFixOne - 3276;
    Frame(InputRecord{});
    EXPECT_EQ(RecordingFlag, 1);
    Frame(InputRecord{});
    EXPECT_EQ(RecordingFlag, 0);
    const size_t size = ReadAll("test.rcd").size();
    Frame(Commands({1}));
    EXPECT_EQ(ReadAll("test.rcd").size(), size);
}

TEST_F(RecorderTest, PlaybackTakesTheRecordedStickModifiersAndCommands) {
    JoyState.y = -25;
    KeyShiftHeld = 1;
    Frame(Commands({21}));
    KeyShiftHeld = 0;
    Frame(InputRecord{});
    RecorderStopRecording();

    PlaybackFlag = 1;
    JoyState = JoystickState{};
    RecorderOpenFile(nullptr);
    ASSERT_EQ(PlaybackFlag, 1);
    EXPECT_EQ(RecorderFrameGameTime(), 0);
    RecorderFetchFrame();
    EXPECT_EQ(RecorderFrameGameTime(), 3276);
    InputRecord r = RecorderReadFrame();
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.command[0], 21);
    EXPECT_EQ(JoyState.y, -25);
    EXPECT_EQ(KeyShiftHeld, 1);
    // A short frame: no commands, the stick of the last full frame stays.
    JoyState.y = 99;
    RecorderFetchFrame();
    r = RecorderReadFrame();
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(RecorderFrameGameTime(), 2 * 3276);
    EXPECT_EQ(JoyState.y, 99);
    EXPECT_EQ(KeyShiftHeld, 0);
}

// An axis that did not answer when the frame was recorded (unplugged, no
// calibration for it, a game controller's lever left alone) plays back as
// not answering, whatever the port has now: the collective the keys set is
// not taken by the recorded throttle. The buttons read back as they were.
TEST_F(RecorderTest, PlaybackLeavesTheAxesThatDidNotAnswer) {
    const int32_t answering[] = {15, 7, 0, 11, 15};
    for (int32_t a : answering) {
        JoyAxesAnswering = a;
        JoyState = JoystickState{a, 0, 40, 0, 3};
        Frame(InputRecord{});
    }
    RecorderStopRecording();
    JoyAxesAnswering = 15;

    PlaybackFlag = 1;
    RecorderOpenFile(nullptr);
    ASSERT_EQ(PlaybackFlag, 1);
    for (int32_t a : answering) {
        SCOPED_TRACE(a);
        RecorderFetchFrame();
        RecorderReadFrame();
        EXPECT_EQ(RecorderPlayedAxes(), a);
        EXPECT_EQ(JoyState.x, a);
        EXPECT_EQ(JoyState.buttons, 3);
    }
    JoyAxesAnswering = 15;
}

// Whatever control alone moves in a frame (the stick either way, the
// throttle, the pedals, a button), the frame keeps it, and the playback flies
// with each control where it was in that frame: none drifts back to where an
// earlier frame left it.
TEST_F(RecorderTest, EachControlMovedAloneIsPlayedBack) {
    struct Step {
        const char* what;
        JoystickState state;
    } const steps[] = {
        {"nothing moved", {0, 0, 0, 0, 0}},      {"the stick's x", {30, 0, 0, 0, 0}},
        {"the stick's y", {30, -20, 0, 0, 0}},   {"the throttle", {30, -20, 70, 0, 0}},
        {"the pedals", {30, -20, 70, -45, 0}},   {"held", {30, -20, 70, -45, 0}},
        {"a button", {30, -20, 70, -45, 2}},     {"the pedals back", {30, -20, 70, 0, 2}},
        {"the throttle back", {30, -20, 10, 0, 2}},
    };
    for (const Step& s : steps) {
        JoyState = s.state;
        Frame(InputRecord{});
    }
    RecorderStopRecording();

    PlaybackFlag = 1;
    JoyState = JoystickState{};
    RecorderOpenFile(nullptr);
    ASSERT_EQ(PlaybackFlag, 1);
    for (const Step& s : steps) {
        RecorderFetchFrame();
        RecorderReadFrame();
        const JoystickState& j = JoyState;
        EXPECT_TRUE(j.x == s.state.x && j.y == s.state.y && j.throttle == s.state.throttle &&
                    j.rudder == s.state.rudder && j.buttons == s.state.buttons)
            << s.what << ": played back " << j.x << " " << j.y << " " << j.throttle << " " << j.rudder << " "
            << j.buttons;
    }
}

// A recorded frame's time may stay or move on by up to five seconds (times
// the time compression); one that runs back or leaps further is damage: the
// playback ends at the frame before it, through the end-of-recording
// question (which reads as "end the mission" while no screen is up), and
// nothing waits for the damaged time.
TEST_F(RecorderTest, PlaybackEndsAtAFrameTimeThatRunsBackOrLeapsAhead) {
    struct Case {
        const char* what;
        Fixed step;            // the second frame's time after the first's
        int16_t compression;
        bool plays;
    };
    const Case cases[] = {
        {"a frame on", 3276, 1, true},
        {"the same time", 0, 1, true},
        {"five seconds on", 5 * kFixOne, 1, true},
        {"a step past five seconds", 5 * kFixOne + 1, 1, false},
        {"ten seconds at double speed", 10 * kFixOne, 2, true},
        {"past ten seconds at double speed", 10 * kFixOne + 1, 2, false},
        {"a step back", -1, 1, false},
        {"an hour on", 3600 * kFixOne, 1, false},
    };
    const GraphicsState savedGraphics = Graphics;
    Graphics.window = nullptr;
    Graphics.pane = nullptr;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        GameTime = 0;
        Frame(InputRecord{});
        GameTime += k.step;
        RecorderWriteFrame(InputRecord{});
        Frame(InputRecord{});
        RecorderStopRecording();

        PlaybackFlag = 1;
        TimeCompression = 1;
        RecorderOpenFile(nullptr);
        ASSERT_EQ(PlaybackFlag, 1);
        RecorderFetchFrame();
        ASSERT_EQ(RecorderFrameGameTime(), 3276);
        TimeCompression = k.compression;
        RecorderFetchFrame();
        EXPECT_EQ(PlaybackFlag, k.plays ? 1 : 0);
        EXPECT_EQ(MissionEndFlag, k.plays ? 0 : 1);
        EXPECT_EQ(RecorderFrameGameTime(), k.plays ? 3276 + k.step : 3276);
        TimeCompression = 1;
        TearDown();
    }
    Graphics = savedGraphics;
}

}  // namespace
