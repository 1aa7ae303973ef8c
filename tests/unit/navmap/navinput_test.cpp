// The map's command list: the keys of winput.iff's set A, and the stick's
// buttons through the set's own joystick map while the map's tables are
// installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "god/startup.h"
#include "host/input.h"
#include "input/kbdlib.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "navmap/wnavmap.h"
#include "tests/support/demotree.h"

namespace {

int32_t g_buttons = 0;
void FakeStick(JoystickState* s) {
    JoyPrevState = *s;
    s->buttons = g_buttons;
}

std::vector<int> Commands(const InputRecord& r) { return std::vector<int>(r.command, r.command + r.count); }

class MapInputTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        // Keys an earlier test typed and nobody read would reach the map.
        host::input::Reset();
        KeyboardReset();
        std::snprintf(PathCampaign, sizeof PathCampaign, "..\\data\\iff");
        NMKeyMapInit();
        NMInputPush();
        saved_ = JoyConfig;
        JoyConfig.kind = 1;
        // The button codes the stick set-up gives: single buttons 1, 2, 4, 8.
        const InputFileContents defaults = DefaultInputContents();
        for (int i = 0; i < 14; ++i) JoyConfig.ButtonCodes[i] = defaults.buttonCode[i];
        JoyState = JoystickState{};
        JoyPrevState = JoystickState{};
        InputSetJoystickReader(FakeStick);
    }
    void TearDown() override {
        InputSetJoystickReader(nullptr);
        JoyConfig = saved_;
        g_buttons = 0;
        JoyState = JoystickState{};
        JoyPrevState = JoystickState{};
        NMInputPop();
        DemoTreeTest::TearDown();
    }
    InputRecord List() {
        InputRecord r{};
        NMInputList(&r);
        return r;
    }
    decltype(JoyConfig) saved_{};
};

// Button 2 presses the button under the pointer, buttons 3 and 4 step to the
// next and the previous button; a held button acts once.
TEST_F(MapInputTest, StickButtonsGiveTheMapsCommandsOnce) {
    NMInputMapButtonsSet();
    struct Case {
        int32_t buttons;
        std::vector<int> commands;
    } cases[] = {{2, {38}}, {2, {}}, {0, {}}, {4, {31}}, {8, {28}}, {0, {}}};
    for (const Case& k : cases) {
        g_buttons = k.buttons;
        EXPECT_EQ(Commands(List()), k.commands) << k.buttons;
    }
}

// Over the map area the same set is installed; the trigger, the flight's
// gun, gives the map nothing.
TEST_F(MapInputTest, TheTriggerGivesTheMapNothing) {
    NMInputMapAreaSet();
    g_buttons = 1;
    EXPECT_EQ(Commands(List()), (std::vector<int>{}));
    g_buttons = 4;
    EXPECT_EQ(Commands(List()), (std::vector<int>{31}));
}

}  // namespace
