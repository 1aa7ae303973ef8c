// A small headless run: frames paced by the 240 Hz tick, commands gathered
// each frame, then a line-entry dialog, all driven by a KN_INPUT script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/dos_host.h"
#include "host/input.h"
#include "input/joystick.h"
#include "input/kbdlib.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "tests/support/tempdir.h"

namespace {

int g_ticks = 0;
void Tick(void*) { ++g_ticks; }

// What the run installs and leaves, put back afterwards: the flight's key
// tables and joystick settings, the keys still queued in the keyboard
// library and the timer.
class ScriptedRun : public ::testing::Test {
protected:
    void SetUp() override {
        GetKeyTables(&keys_, &codes_, &map_);
        std::copy(std::begin(FlightKeyTable), std::end(FlightKeyTable), savedTable_);
        std::copy(std::begin(FlightKeyCodes), std::end(FlightKeyCodes), savedCodes_);
        std::copy(std::begin(FlightJoystickMap), std::end(FlightJoystickMap), savedMap_);
        // A handler an earlier test left installed would keep the one
        // installed below from being hooked to the cleared vector.
        RemoveKeyboardISR();
        // The keyboard's rules as the flight starts them: an earlier test
        // that loaded a lesson leaves the tutorial's hold on the keys (only a
        // few keys pass while its flag is down), and a line entry cut short
        // leaves the key table ignored.
        KeyboardSetTutorRules(nullptr);
        KeyboardSetModalKeyWait(nullptr);
        KeyTableIgnore = 0;
    }
    void TearDown() override {
        if (timer_ >= 0) host::clock::RemoveTimer(timer_);
        RemoveKeyboardISR();
        KeyboardSetTutorRules(nullptr);
        host::input::Reset();
        KeyboardReset();
        std::copy(std::begin(savedTable_), std::end(savedTable_), FlightKeyTable);
        std::copy(std::begin(savedCodes_), std::end(savedCodes_), FlightKeyCodes);
        std::copy(std::begin(savedMap_), std::end(savedMap_), FlightJoystickMap);
        SetKeyTables(keys_, codes_, map_);
        JoyConfig = joyConfig_;
        JoyState = joyState_;
        JoyPrevState = joyPrevState_;
        JoyNoWindows = joyNoWindows_;
    }
    int timer_ = -1;

private:
    KeyTableEntry* keys_ = nullptr;
    int32_t* codes_ = nullptr;
    int32_t* map_ = nullptr;
    KeyTableEntry savedTable_[kKeyCommandCount]{};
    int32_t savedCodes_[kKeyCommandCount]{};
    int32_t savedMap_[kKeyCommandCount]{};
    JoystickConfig joyConfig_ = JoyConfig;
    JoystickState joyState_ = JoyState;
    JoystickState joyPrevState_ = JoyPrevState;
    int32_t joyNoWindows_ = JoyNoWindows;
};

TEST_F(ScriptedRun, FramesCommandsAndADialog) {
    TempDir dir;
    dir.write("run.kin",
              "frame 2  key down Up        # continuous command 0 for three frames\n"
              "+3       key up Up\n"
              "+1       key tap Space      # one-shot command 40\n"
              "frame 8  key down LShift\n"
              "+0       key tap Q          # Shift+Q: command 41\n"
              "+0       key up LShift\n"
              "wait     key tap H\n"
              "wait     key tap I\n"
              "wait     key tap Enter\n");
    setenv("KN_INPUT", (dir / "run.kin").c_str(), 1);
    host::SelectBackend(host::Backend::Headless);
    host::input::Reset();
    host::input::Start();
    unsetenv("KN_INPUT");
    KeyboardReset();

    InputFileContents c{};
    for (int i = 0; i < kKeyCommandCount; ++i) c.keyCode[i] = kNoKey, c.joystickMap[i] = -1;
    c.keyCode[0] = 0xE048;
    c.keyCode[40] = 0x0039;
    c.keyCode[41] = 0x3610;
    std::vector<uint8_t> data = BuildInputChunkData(c);
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 0, 0, nullptr));
    host::dos::SetVector(9, nullptr, 0);
    InstallKeyboardISR();

    timer_ = host::clock::AddTimer(240, Tick, nullptr);
    host::clock::StartTimer(timer_);
    std::map<int, std::vector<int>> seen;   // frame -> commands
    for (int frame = 0; frame < 12; ++frame) {
        int start = g_ticks;
        while (g_ticks - start < 12) host::clock::Idle();
        host::input::OnFramePresented();
        host::clock::NoteActivity();
        InputRecord r = GetInputCommands();
        if (r.count) seen[frame] = std::vector<int>(r.command, r.command + r.count);
    }
    // Frame f gathers what arrived in its wait, after f frames were presented.
    std::map<int, std::vector<int>> expected = {{2, {0}}, {3, {0}}, {4, {0}}, {6, {40}}, {8, {41}}};
    EXPECT_EQ(seen, expected);

    char text[16];
    KeyboardGetText(text, 16);
    EXPECT_STREQ(text, "HI");
    EXPECT_EQ(host::input::ScriptEventsLeft(), 0u);
}

}  // namespace
