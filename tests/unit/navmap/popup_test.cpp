#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "god/frameloop.h"
#include "god/mission.h"
#include "graphics/video.h"
#include "host/dos_host.h"
#include "host/host.h"
#include "host/input.h"
#include "host/quit.h"
#include "input/joystick.h"
#include "input/kbdlib.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "input/mouse.h"
#include "navmap/popup.h"
#include "platform/iffwrite.h"
#include "tests/support/canvas.h"
#include "tests/support/tempdir.h"
#include "tests/support/testfont.h"

namespace {

// popup.iff with English-only texts.
std::string PopupFile() {
    IffData prompts, titles, messages;
    prompts.i32(2).str("@<0x18  &OK  ").i32(4).str("@<0x15  &Yes  /@<0x31  &No  ").i32(-1);
    titles.i32(1).str("QUIT~QUITTER~BEENDEN").i32(-1);
    messages.i32(1).str("Are you sure?").i32(7).str("a^b").i32(-1);
    IffWriter w;
    w.chunk("PRMT", prompts).chunk("TITL", titles).chunk("MESG", messages).chunk("END ", std::string());
    return w.image();
}

int32_t HeldButtons() { return MouseState.buttons; }

class PopupTest : public ::testing::Test {
protected:
    TempDir dir;
    Canvas screen{320, 240};
    std::vector<uint8_t> font = TestFontImage(6, 4);
    GraphicsState saved = Graphics;
    JoystickConfig savedJoy_ = JoyConfig;
    void SetUp() override {
        JoyConfig = JoystickConfig{};  // the box and the flight read the keys only
        dir.write("data/iff/popup.iff", PopupFile());
        dir.mkdir("bin");
        ASSERT_EQ(chdir((dir / "bin").c_str()), 0);
        Graphics.window = &screen.window;
        Graphics.pane = &screen.pane;
        Graphics.font = font.data();
        Graphics.mode.width = 320;
        Graphics.mode.height = 240;
        host::SelectBackend(host::Backend::Headless);
        host::clock::UseVirtual(true);
        host::input::Reset();
        host::ClearQuitRequest();
        host::input::MouseSetPresent(true);
        host::dos::SetVector(9, KeyboardLibraryISR, 0);
        KeyboardReset();
        ASSERT_EQ(MOUSE_init(320, 240), 1);
        MOUSE_set_move_callback(MouseMoveCallback);
        MOUSE_set_button_callback(MouseButtonCallback);
        KeyboardSetMouseQuery(MOUSE_is_shown, HeldButtons);
        PopupInit();
    }
    void TearDown() override {
        MOUSE_shutdown();
        KeyboardSetMouseQuery(nullptr, nullptr);
        host::dos::SetVector(9, nullptr, 0);
        host::input::Reset();
        host::ClearQuitRequest();
        Graphics = saved;
        JoyConfig = savedJoy_;
    }
    static void Script(const std::string& text) {
        std::vector<host::input::ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(host::input::ParseScript(text, "test", events, error)) << error;
        host::input::PlayScript(events);
    }
    static int32_t YesNo() { return YesNoEsc("QUIT", "Are you sure?", 1, -1, 0x808080, 0xFFFFFF, 0, "@<0x15  &Yes  /@<0x31  &No  "); }
};

TEST_F(PopupTest, KeysAnswerTheBox) {
    struct Case {
        const char* script;
        int32_t answer;
    };
    const Case cases[] = {
        {"wait key tap Enter\n", 0},
        {"wait key tap Right\nwait key tap Enter\n", 1},
        {"wait key tap Left\nwait key tap Enter\n", 1},
        {"wait key tap Right\nwait key tap Right\nwait key tap Enter\n", 0},
        {"wait key tap N\n", 1},
        {"wait key tap Y\n", 0},
        {"wait key tap Esc\n", -1},
    };
    for (const Case& k : cases) {
        Script(k.script);
        EXPECT_EQ(YesNo(), k.answer) << k.script;
    }
    // Two buttons of equal width in a row, centred on the screen.
    ASSERT_EQ(DialogButtonCount, 2);
    EXPECT_EQ(ButtonTable[0].x1 - ButtonTable[0].x0, ButtonTable[1].x1 - ButtonTable[1].x0);
    EXPECT_EQ(ButtonTable[0].y0, ButtonTable[1].y0);
    EXPECT_EQ(ButtonTable[0].x0 + ButtonTable[1].x1, 319);
    EXPECT_EQ(ButtonTable[0].hotKey, 0x15);
    EXPECT_EQ(std::string(ButtonTable[1].label, size_t(ButtonTable[1].labelLength)), "  &No  ");
}

// The flight's key handler stays in while a box is up: a flight key let go,
// pressed or held under the box, or the key that answers it, gives the flight
// no command once the box is closed.
TEST_F(PopupTest, KeysUnderABoxDoNotActAfterIt) {
    KeyTableEntry table[kKeyCommandCount];
    for (KeyTableEntry& e : table) e = KeyTableEntry{kNoKey, 0, 1, {}};
    table[4].code = 0x0D;    // = collective up, acts every frame while held
    table[56].code = 0x31;   // N night vision, once per press
    KeyTableEntry* savedKeys = nullptr;
    GetKeyTables(&savedKeys, nullptr, nullptr);
    SetKeyTables(table, nullptr, nullptr);
    host::dos::SetVector(9, KeyboardISR, 0);
    auto deliver = [] {
        while (host::input::ScriptEventsLeft()) host::clock::Idle();
        host::clock::Pump();
    };
    auto commands = [] {
        const InputRecord r = GetInputCommands();
        std::string s;
        for (int32_t i = 0; i < r.count; ++i) s += std::to_string(r.command[i]) + " ";
        return s;
    };
    struct Case {
        const char* before;   // keys before the box opens
        const char* inBox;    // under the box, ending with its answer
        const char* after;    // keys after it closed
        int32_t answer;
    };
    const Case cases[] = {
        {"idle key down Equals\n", "wait key up Equals\nwait key down N\n", "idle key up N\n", 1},
        {"", "wait key down Equals\nwait key up Equals\nwait key tap Esc\n", "", -1},
        {"idle key down Equals\n", "wait key tap Y\n", "", 0},
        {"", "wait key down N\n", "idle key up N\n", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.before) + k.inBox + k.after);
        ClearKeyBuffer();
        if (*k.before) {
            Script(k.before);
            deliver();
            EXPECT_EQ(commands(), "4 ") << "held before the box, = acts";
        }
        Script(k.inBox);
        EXPECT_EQ(YesNo(), k.answer);
        EXPECT_EQ(commands(), "");
        if (*k.after) {
            Script(k.after);
            deliver();
        }
        EXPECT_EQ(commands(), "");
        EXPECT_EQ(table[4].pressed, 0);
        // The flight's next frames see nothing either.
        EXPECT_EQ(commands(), "");
    }
    // A key still held after the box acts again with its next typematic make.
    Script("idle key down Equals\n");
    deliver();
    EXPECT_EQ(commands(), "4 ");
    Script("idle key up Equals\n");
    deliver();
    ClearKeyBuffer();
    SetKeyTables(savedKeys, nullptr, nullptr);
}

TEST_F(PopupTest, AClickOnAButtonChoosesItAndAClosedWindowIsEsc) {
    Script("wait key tap Esc\n");
    ASSERT_EQ(YesNo(), -1);
    const DialogButton b = ButtonTable[1];
    const int32_t x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
    Script("wait mouse move " + std::to_string(x) + " " + std::to_string(y) + "\nidle mouse down left\nidle mouse up left\n");
    EXPECT_EQ(YesNo(), 1);
    // Pointing at no button and clicking does nothing; Esc still closes.
    Script("wait mouse move 2 2\nidle mouse down left\nidle mouse up left\nwait key tap Esc\n");
    EXPECT_EQ(YesNo(), -1);
    host::RequestQuit();
    EXPECT_EQ(YesNo(), -1);
}

// The box puts the pointer on a button; a click answers only once the person
// has moved the pointer since the box opened (one who comes back and clicks to
// bring the window forward has chosen nothing). The keys answer as ever.
TEST_F(PopupTest, AClickAnswersOnlyAfterThePointerWasMoved) {
    Script("wait key tap Esc\n");
    ASSERT_EQ(YesNo(), -1);
    const auto at = [](int32_t i) {
        const DialogButton& b = ButtonTable[i];
        return std::to_string(b.x0 + (b.x1 - b.x0 + 1) / 2) + " " + std::to_string(b.y0 + (b.y1 - b.y0 + 1) / 2);
    };
    const std::string click = "idle mouse down left\nidle mouse up left\n";
    struct Case {
        std::string script;
        int32_t answer;
    };
    const Case cases[] = {
        {click + "wait key tap N\n", 1},                                    // on YES, not moved
        {click + click + "wait key tap Esc\n", -1},                         // twice, not moved
        {"wait mouse move " + at(0) + "\n" + click + "wait key tap N\n", 1},  // "moved" onto where it is
        {"wait key tap Right\n" + click + "wait key tap Y\n", 0},           // the keys moved it to NO
        {"wait mouse move 2 2\nwait mouse move " + at(0) + "\n" + click, 0},  // away and back onto YES
        {"wait mouse move " + at(1) + "\n" + click, 1},                     // on to NO
        {"wait key tap Right\nwait mouse move 2 2\nwait mouse move " + at(1) + "\n" + click, 1},
    };
    for (const Case& k : cases) {
        Script(k.script);
        EXPECT_EQ(YesNo(), k.answer) << k.script;
        // The button goes up again before the next case.
        while (host::input::ScriptEventsLeft()) host::clock::Idle();
        host::clock::Pump();
        MOUSE_poll();
        ASSERT_EQ(MouseState.buttons, 0);
    }
}

TEST_F(PopupTest, TimeStandsStillInAModalBox) {
    GameTime = 5 << 16;
    PreviousGameTime = 4 << 16;
    FrameTime = 1 << 12;
    Script("wait key tap Right\nwait key tap Enter\n");
    EXPECT_EQ(ModalMessageBox(-1, 0, "Really?", 4), 1);
    EXPECT_EQ(GameTime, 5 << 16);
    EXPECT_EQ(PreviousGameTime, 4 << 16);
    EXPECT_EQ(FrameTime, 1 << 12);
    Script("wait key tap Enter\n");
    EXPECT_EQ(Dialog_ConfirmQuit(-1), 0);
    Script("wait key tap Esc\n");
    EXPECT_EQ(Dialog_Title(-1, 1), 0);   // Esc reads as the first button
}

// A screen that holds the pointer in a corner of its own (the cockpit's MFDs,
// the recorder's pane): while a box is up the pointer reaches its buttons,
// so Enter takes the default and a click takes the button under it; the
// corner is the pointer's again afterwards.
TEST_F(PopupTest, APointerHeldInACornerStillAnswersABox) {
    const int32_t corner[4] = {240, 170, 300, 230};
    SetMouseArea(corner[0], corner[1], corner[2], corner[3], 250, 180);
    Script("wait key tap Enter\n");
    EXPECT_EQ(ModalMessageBox(-1, 0, "Really?", 4), 0);
    int32_t limits[4] = {};
    ASSERT_EQ(MOUSE_get_limits(limits), 1);
    EXPECT_EQ(std::vector<int32_t>(limits, limits + 4), std::vector<int32_t>(corner, corner + 4));
    const DialogButton b = ButtonTable[1];
    ASSERT_LT(b.x1, corner[0]);   // the second button lies outside the corner
    Script("wait mouse move " + std::to_string((b.x0 + b.x1) / 2) + " " + std::to_string((b.y0 + b.y1) / 2) +
           "\nidle mouse down left\nidle mouse up left\n");
    EXPECT_EQ(ModalMessageBox(-1, 0, "Really?", 4), 1);
    while (host::input::ScriptEventsLeft()) host::clock::Idle();   // the button goes up again
    ASSERT_EQ(MOUSE_get_limits(limits), 1);
    EXPECT_EQ(std::vector<int32_t>(limits, limits + 4), std::vector<int32_t>(corner, corner + 4));
    int32_t x = 0, y = 0;
    MOUSE_get_state(&x, &y, nullptr, nullptr, nullptr);
    EXPECT_TRUE(x >= corner[0] && x <= corner[2] && y >= corner[1] && y <= corner[3]) << x << "," << y;
}

TEST_F(PopupTest, TextsComeByIdInTheLanguage) {
    EXPECT_STREQ(PopupTitleText(1), "QUIT");
    EXPECT_STREQ(PopupMessageText(7), "a^b");
    EXPECT_STREQ(PopupMessageText(99), "a^b");   // not there: the buffer keeps the last text
    EXPECT_STREQ(PopupMessageText(-1), "");
    char text[64];
    FormatCdText("Insert CD %d^back into^Drive %c: %s %%", 2, 'D', text, sizeof text);
    EXPECT_STREQ(text, "Insert CD 2^back into^Drive D: %s %");
    Script("wait key tap O\n");
    EXPECT_EQ(Dialog_InsertCD(2, 3), 0);
    Script("wait key tap Esc\n");
    EXPECT_EQ(Dialog_InsertCD(2, 3), -1);
}

TEST_F(PopupTest, AtMostEightTextRowsAndNoTitleRowForAnEmptyTitle) {
    PopupDraw("T", "1^2^3^4^5^6^7^8", "", 1, -1, 0x808080, 0xFFFFFF, font.data());
    const std::vector<std::string> eight = screen.Rows();
    screen.Fill(0);
    PopupDraw("T", "1^2^3^4^5^6^7^8^9", "", 1, -1, 0x808080, 0xFFFFFF, font.data());
    EXPECT_EQ(screen.Rows(), eight);
    screen.Fill(0);
    PopupDraw("", "x", "", 1, 100, 0x808080, 0xFFFFFF, font.data());
    // No title row: the text's row is drawn a blank line below the block's top, centred on row 100.
    int32_t top = -1;
    for (int32_t y = 0; y < 240 && top < 0; ++y)
        if (screen.At(160, y) == 1) top = y;
    EXPECT_EQ(top, 100 - 3 * 7 / 2 + 7);
}

}  // namespace
