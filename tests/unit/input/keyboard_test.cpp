/*
 * Sends bytes through the host's keyboard interrupt to KeyboardISR and checks LastKeyCode and the
 * marks it leaves in a key table. The fixture points the handler at its own table, installs it on
 * vector 9, and undoes both afterwards. Send queues bytes and pumps the clock, which is when the
 * handler sees them. Later tests cover the one-time look at a press, the tutor's restrictions, and
 * the text and number entries, which take their keys from a script that types while they wait.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/dos_host.h"
#include "host/input.h"
#include "host/quit.h"
#include "input/kbdlib.h"
#include "input/keyboard.h"
#include "input/keytable.h"

namespace {

// Key-table entries the cases use.
constexpr int kQ = 0, kShiftQ = 1, kUp = 2, kShiftUp = 3, kCtrlA = 4, kZero = 5, kOneShot = 40;

class KeyboardHandler : public ::testing::Test {
protected:
    // The handler works on this array directly, so TearDown must point the tables back at the
    // flight's own before the fixture is destroyed.
    KeyTableEntry table[kKeyCommandCount];
    void SetUp() override {
        host::clock::UseVirtual(true);
        host::input::Reset();
        host::dos::SetVector(9, nullptr, 0);
        KeyboardReset();
        // Ready 1 means nothing is waiting to be taken; a press sets pressed to 1 and ready to 0.
        for (KeyTableEntry& e : table) e = KeyTableEntry{kNoKey, 0, 1, {}};
        // The low byte is the key and the high byte what came with it: 0x36 for Shift, 0x1D for
        // Ctrl, 0x38 for Alt, 0xE0 for a grey key. Shift with a grey key combines both, 0xE0 |
        // 0x36 = 0xF6, hence 0xF648 for Shift+Up.
        table[kQ].code = 0x0010;
        table[kShiftQ].code = 0x3610;
        table[kUp].code = 0xE048;
        table[kShiftUp].code = 0xF648;
        table[kCtrlA].code = 0x1D1E;
        // Code 0 is what letting go of a lone modifier produces, so this entry shows when that
        // happens.
        table[kZero].code = 0x0000;
        table[kOneShot].code = 0x0039;
        SetKeyTables(table, nullptr, nullptr);
        LastKeyCode = 0;
        KeyTableIgnore = 0;
        InstallKeyboardISR();
    }
    void TearDown() override {
        RemoveKeyboardISR();
        KeyTableIgnore = 0;
        // The tutor test hands over the address of a local variable, which must not stay in use
        // after that test.
        KeyboardSetTutorRules(nullptr);
        KeyboardSetModalKeyWait(nullptr);
        SetKeyTables(FlightKeyTable, FlightKeyCodes, FlightJoystickMap);
        host::input::Reset();
    }
    static void Send(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) host::input::QueueKeyByte(b);
        host::clock::Pump();
    }
    std::string Pressed() const {
        std::string s;
        // An expected "0 " without the r therefore says that entry 0 is pressed and not yet taken.
        for (int i = 0; i < kKeyCommandCount; ++i)
            if (table[i].pressed) s += std::to_string(i) + (table[i].ready ? "r " : " ");
        return s;
    }
};

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t last;
    const char* pressed;   // "index" per pressed entry, "r" when also ready
};

TEST_F(KeyboardHandler, ByteSequencesMarkTheKeyTable) {
    // Traced for {0x2A, 0x10, 0x90, 0xAA}: the codes are 0x3600, 0x3610, 0x3690 and 0x0000. The
    // third ends entry 1 and the last marks entry 5. If Shift goes first, its release alone has to
    // end entry 1, because Q's own release then reads 0x0090 and no longer carries the Shift.
    const Case cases[] = {
        {"Q press", {0x10}, 0x0010, "0 "},
        {"Q press and release", {0x10, 0x90}, 0x0090, ""},
        {"Shift+Q in order", {0x2A, 0x10}, 0x3610, "1 "},
        {"Shift+Q released in order", {0x2A, 0x10, 0x90, 0xAA}, 0x0000, "5 "},
        {"Shift released first still ends Shift+Q", {0x2A, 0x10, 0xAA, 0x90}, 0x0090, "5 "},
        {"letting Shift go ends Shift+Q while Q stays down", {0x2A, 0x10, 0xAA}, 0x0000, "5 "},
        {"Q released under Shift ends plain Q", {0x10, 0x2A, 0x90}, 0x3690, ""},
        {"Ctrl released first still ends Ctrl+A", {0x1D, 0x1E, 0x9D, 0x9E}, 0x009E, "5 "},
        {"grey Up", {0xE0, 0x48}, 0xE048, "2 "},
        {"Shift + grey Up", {0x2A, 0xE0, 0x48}, 0xF648, "3 "},
        {"E0 36 is kept as a key (with the Shift it sets)", {0xE0, 0x36}, 0xF636, ""},
        {"Ctrl+A", {0x1D, 0x1E}, 0x1D1E, "4 "},
        {"right Ctrl+A", {0xE0, 0x1D, 0x1E}, 0x1D1E, "4 "},
        {"Alt gives 0x38", {0x38, 0x10}, 0x3810, ""},
        {"Shift press alone", {0x2A}, 0x3600, ""},
        {"Shift release gives code 0", {0x2A, 0xAA}, 0x0000, "5 "},
        {"0xD4 gives code 0", {0xD4}, 0x0000, "5 "},
        {"a repeated byte stops early", {0x10, 0x10}, 0x0010, "0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardReset();
        // Marks from the previous case would otherwise show up in Pressed(), since KeyboardReset
        // is not given this table.
        for (KeyTableEntry& e : table) e.pressed = 0, e.ready = 1;
        LastKeyCode = 0;
        Send(c.bytes);
        EXPECT_EQ(LastKeyCode, c.last);
        EXPECT_EQ(Pressed(), c.pressed);
    }
}

TEST_F(KeyboardHandler, TypematicRepeatsTouchTheTableOnlyWithAModifier) {
    Send({0x10});
    table[kQ].ready = 1;   // taken by a frame
    Send({0x10, 0x10});
    EXPECT_EQ(table[kQ].ready, 1);
    // With Shift held, a repeat clears ready again, so the command counts as freshly pressed; the
    // plain repeats above left ready at 1.
    Send({0x2A, 0x10});
    table[kShiftQ].ready = 1;
    Send({0x10});
    EXPECT_EQ(table[kShiftQ].pressed, 1);
    EXPECT_EQ(table[kShiftQ].ready, 0);
}

TEST_F(KeyboardHandler, IgnoreFlagLeavesTheTable) {
    KeyTableIgnore = 1;
    Send({0x10});
    // Only the marking is held back: the code is still recorded for screens that read LastKeyCode.
    EXPECT_EQ(LastKeyCode, 0x10);
    EXPECT_EQ(Pressed(), "");
}

TEST_F(KeyboardHandler, LastKeyStateTestsReleaseFirst) {
    Send({0x1C});
    // 2 means the last code is this key's press, 1 its release, 0 that it belongs to another key.
    EXPECT_EQ(LastKeyState(0x1C), 2);
    Send({0x9C});
    EXPECT_EQ(LastKeyState(0x1C), 1);
    EXPECT_EQ(LastKeyState(0x01), 0);
}

// A screen that looks at the last code once a pass sees a tap shorter than
// its pass as a press, once; a press it already took or that was cleared
// away does not come back with the release.
TEST_F(KeyboardHandler, APressIsSeenHoweverShortItWas) {
    struct Look {
        uint16_t code;
        bool pressed;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> first, second;   // delivered in two pumps
        bool clearBetween;
        std::vector<Look> looks;             // after both, in order
    } cases[] = {
        {"tap in one pump", {0x01, 0x81}, {}, false, {{0x1C, false}, {0x01, true}, {0x01, false}}},
        {"grey key tap", {0xE0, 0x48, 0xE0, 0xC8}, {}, false, {{0x48, false}, {0xE048, true}, {0xE048, false}}},
        {"tap with Shift held", {0x2A, 0x01, 0x81}, {}, false, {{0x0001, false}, {0x3601, true}}},
        {"Shift let go after the tap", {0x2A, 0x01, 0x81, 0xAA}, {}, false, {{0x3601, false}}},
        {"two taps, one look", {0x1C, 0x9C, 0x1C, 0x9C}, {}, false, {{0x1C, true}, {0x1C, false}}},
        {"cleared before the release", {0x01}, {0x81}, true, {{0x01, false}}},
        {"another key between", {0x01, 0x1C, 0x81}, {}, false, {{0x01, false}, {0x1C, false}}},
        {"held: seen while held", {0x1C}, {}, false, {{0x1C, true}, {0x1C, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardReset();
        ClearKeyBuffer();
        Send(c.first);
        if (c.clearBetween) ClearKeyBuffer();
        if (!c.second.empty()) Send(c.second);
        // The order of looks matters, because seeing a finished tap uses it up: the same question
        // asked again answers false. A key still held answers true each time.
        for (const Look& l : c.looks) EXPECT_EQ(LastKeyPressed(l.code), l.pressed) << std::hex << l.code;
    }
    // Taken while held, the press does not come back with its release.
    KeyboardReset();
    Send({0x1C});
    EXPECT_TRUE(LastKeyPressed(0x1C));
    Send({0x9C});
    EXPECT_FALSE(LastKeyPressed(0x1C));
    EXPECT_EQ(LastKeyState(0x1C), 1);
}

TEST_F(KeyboardHandler, TutorRules) {
    int32_t running = 0;
    // The handler keeps the address and reads the value as keys arrive, so the assignment to
    // running below takes effect without another call.
    KeyboardSetTutorRules(&running);
    table[83].code = 0x0019;
    table[36].code = 0x0020;
    // While the value is 0 only key 0x19 of these two gets through; 0x10 would have marked entry
    // 0.
    Send({0x19, 0x10});
    EXPECT_EQ(Pressed(), "83 ");
    Send({0x99});
    EXPECT_EQ(table[83].pressed, 1);   // no releases while frozen
    running = 1;
    Send({0x20});
    EXPECT_EQ(Pressed(), "83 ");       // entry 36's own key marks nothing
    Send({0x10});
    EXPECT_EQ(Pressed(), "0 83 ");
}

TEST_F(KeyboardHandler, RemoveRestoresThePreviousVector) {
    RemoveKeyboardISR();
    EXPECT_EQ(host::dos::GetVector(9, nullptr), nullptr);
    Send({0x10});
    EXPECT_EQ(LastKeyCode, 0);
    // Installed again so that TearDown has a handler to remove, as after the other tests.
    InstallKeyboardISR();
    EXPECT_EQ(host::dos::GetVector(9, nullptr), &KeyboardISR);
}

// Types the given keys (press and release each) at the next waits.
void Script(const std::string& keys) {
    std::string text;
    for (size_t i = 0; i < keys.size();) {
        size_t sp = keys.find(' ', i);
        // The last name has no blank behind it and runs to the end; i then becomes size + 1 and
        // the loop stops. "A Enter" gives two lines, one tap for each wait.
        if (sp == std::string::npos) sp = keys.size();
        text += "wait key tap " + keys.substr(i, sp - i) + "\n";
        i = sp + 1;
    }
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::input::ParseScript(text, "t", events, error)) << error;
    host::input::PlayScript(events);
}

TEST_F(KeyboardHandler, GetTextKeepsNMinusTwoCharacters) {
    std::string keys;
    for (int i = 0; i < 40; ++i) keys += std::string(1, "QWERTYUIOPASDFGHJKLZXCVBNM1234567890ABCD"[i]) + " ";
    Script(keys + "Enter");
    char dest[32];
    // The 0x55 filling makes sure that the 0 found in the last byte was written by the call. With
    // 32 bytes and 40 keys typed, 30 characters remain.
    std::memset(dest, 0x55, sizeof dest);
    KeyboardGetText(dest, 32);
    EXPECT_EQ(std::string(dest), "QWERTYUIOPASDFGHJKLZXCVBNM1234");
    EXPECT_EQ(dest[31], 0);
    // Q is among the typed letters and is also entry 0's key, yet no command is left marked by the
    // typing.
    EXPECT_EQ(KeyTableIgnore, 0);
    EXPECT_EQ(Pressed(), "");
}

// Closing the window ends the entry as Enter does: neither entry waits on.
TEST_F(KeyboardHandler, AClosedWindowEndsTheLineEntry) {
    // The request is made before either entry starts, so each must return at once with an empty
    // string in place of the 0x55 bytes.
    host::RequestQuit();
    char text[8], number[8];
    std::memset(text, 0x55, sizeof text);
    std::memset(number, 0x55, sizeof number);
    KeyboardGetText(text, 8);
    KeyboardGetNumber(number, 8);
    host::ClearQuitRequest();
    EXPECT_EQ(std::string(text), "");
    EXPECT_EQ(std::string(number), "");
    EXPECT_EQ(KeyTableIgnore, 0);
}

TEST_F(KeyboardHandler, GetTextMapsOtherKeysToSpaces) {
    Script("A Minus B F1 Enter");
    char dest[80];
    KeyboardGetText(dest, 80);
    EXPECT_EQ(std::string(dest), "A B ");   // Minus and F1 (59) give spaces
}

TEST_F(KeyboardHandler, GetNumberTakesDigitsOnlyAndEndsWhenFull) {
    Script("1 A 0 9 Enter");
    char dest[80];
    KeyboardGetNumber(dest, 80);
    EXPECT_EQ(std::string(dest), "109");
    // No Enter is scripted here: a size of 4 leaves room for three digits and the terminator, and
    // the third digit ends the entry.
    Script("1 2 3 4 5");
    char small[4];
    KeyboardGetNumber(small, 4);   // three digits fill it and end the entry
    EXPECT_EQ(std::string(small), "123");
}

TEST_F(KeyboardHandler, AWaitThatNothingEndsStopsTheRun) {
    // The statement runs in a child process, so the one-second limit on the virtual clock does not
    // reach other tests. The text must appear in what the child writes to stderr.
    EXPECT_EXIT(
        {
            host::clock::SetWaitLimitNanos(1000000000ull);
            char dest[8];
            KeyboardGetText(dest, 8);
        },
        ::testing::ExitedWithCode(host::kExitScriptStuck), "can never come");
}

}  // namespace
