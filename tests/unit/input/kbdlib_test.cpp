/*
 * Feeds raw keyboard bytes to the keyboard library and checks what comes out: queued events, the
 * table of held keys, character codes, and the mouse buttons that stand in for keys.
 * KeyboardScanCode queues events, KeyboardFlush turns the queue into a readable batch, and the
 * get, count and find calls look into that batch. KeyboardRead and KeyboardWaitKey fetch key codes
 * without a flush by the caller. All of this state is global, so the fixture resets it before each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "host/dos_host.h"
#include "host/input.h"
#include "host/quit.h"
#include "input/kbdlib.h"

namespace {

struct Ev {
    int32_t key, mods, kind;
    bool operator==(const Ev&) const = default;
};

// googletest finds this by argument-dependent lookup, so it has to stay in Ev's namespace.
void PrintTo(const Ev& e, std::ostream* os) { *os << "{" << e.key << ", 0x" << std::hex << e.mods << ", " << e.kind << "}"; }

class KbdLib : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardReset();
        // With translation off, KeyboardRead answers key numbers: byte 0x1E reads as 30 and not as
        // the character 0x61.
        KeyboardSettings[kKbTranslate] = 0;
        KeyboardSettings[kKbReadPos] = 0;
        KeyboardSetMouseQuery(nullptr, nullptr);
        KeyboardSetHook(nullptr);
    }
    // The flag is global, so whatever runs later in this process finds translation switched on.
    void TearDown() override { KeyboardSettings[kKbTranslate] = 1; }
    static void Feed(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) KeyboardScanCode(b);
    }
    // Only flushed events can be read, so the flush comes first. The loop ends when
    // KeyboardGetEvent answers 0 for the index past the last event.
    static std::vector<Ev> Events() {
        std::vector<Ev> out;
        KeyboardFlush();
        KeyEvent e{};
        for (int i = 0; KeyboardGetEvent(&e, i); ++i) out.push_back({e.key, e.modifiers, e.kind});
        return out;
    }
};

struct SequenceCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<Ev> events;
    std::vector<int> down;   // keys held afterwards, ascending
};

TEST_F(KbdLib, ByteSequencesGiveEventsAndDownState) {
    // A release is the press byte with 0x80 added: 0x1E down, 0x9E up. Kind 1 is a press, 2 a
    // release. The modifier bits are left Shift 0x08, right Shift 0x04, left Ctrl 0x20, right Ctrl
    // 0x10, left Alt 0x80 and right Alt 0x40, so left Alt with left Ctrl gives 0xA0. The Pause
    // sequence swallows its closing 0x9D, which leaves key 29 held until another 0x9D arrives.
    const SequenceCase cases[] = {
        {"letter press and release", {0x1E, 0x9E}, {{30, 0, 1}, {30, 0, 2}}, {}},
        {"typematic makes give one press", {0x1E, 0x1E, 0x1E, 0x1E, 0x9E}, {{30, 0, 1}, {30, 0, 2}}, {}},
        {"held letter", {0x10}, {{16, 0, 1}}, {16}},
        {"left shift is not queued but masks", {0x2A, 0x10, 0x90, 0xAA}, {{16, 0x08, 1}, {16, 0x08, 2}}, {}},
        {"right shift", {0x36, 0x10}, {{16, 0x04, 1}}, {16, 54}},
        {"grey arrow keeps its twin's number", {0xE0, 0x48, 0xE0, 0xC8}, {{72, 0, 1}, {72, 0, 2}}, {}},
        {"fake shifts around grey keys change nothing", {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA},
         {{72, 0, 1}, {72, 0, 2}}, {}},
        {"right alt is key 84 and never queued", {0xE0, 0x38, 0x10}, {{16, 0x40, 1}}, {16, 84}},
        {"right ctrl is key 85", {0xE0, 0x1D, 0x1E}, {{30, 0x10, 1}}, {30, 85}},
        {"left alt and left ctrl", {0x38, 0x1D, 0x1E}, {{30, 0xA0, 1}}, {29, 30, 56}},
        {"pause sequence", {0x1D, 0xE0, 0x45, 0xE0, 0xC5, 0x9D}, {{69, 0x20, 1}, {69, 0x20, 2}}, {29}},
        {"byte after pause is processed", {0x1D, 0xE0, 0x45, 0xE0, 0xC5, 0x9D, 0x9D, 0x1E},
         {{69, 0x20, 1}, {69, 0x20, 2}, {30, 0, 1}}, {30}},
        {"plain ctrl tap is not a pause", {0x1D, 0x9D, 0x1E}, {{30, 0, 1}}, {30}},
        {"keypad enter", {0xE0, 0x1C, 0xE0, 0x9C}, {{28, 0, 1}, {28, 0, 2}}, {}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardReset();
        Feed(c.bytes);
        EXPECT_EQ(Events(), c.events);
        std::vector<int> down;
        // Going through the whole table also catches a held key the case does not list, and yields
        // the ascending order c.down is written in.
        for (int k = 0; k < 256; ++k)
            if (KeyDownTable[k]) down.push_back(k);
        EXPECT_EQ(down, c.down);
    }
}

TEST_F(KbdLib, HostPauseKeyLeavesNoModifierHeld) {
    std::vector<uint8_t> bytes;
    // Pause starts with left Ctrl's byte 0x1D, so both its events carry 0x20. The host's bytes
    // must also let key 29 go again, or the key after it would arrive with a modifier.
    host::input::AppendKeyBytes(host::input::kPauseKey, true, bytes);
    host::input::AppendKeyBytes(host::input::kPauseKey, false, bytes);
    host::input::AppendKeyBytes(0x1E, true, bytes);
    KeyboardReset();
    Feed(bytes);
    EXPECT_EQ(Events(), (std::vector<Ev>{{69, 0x20, 1}, {69, 0x20, 2}, {30, 0, 1}}));
    EXPECT_EQ(KeyDownTable[29], 0);
}

TEST_F(KbdLib, SeventeenthEventIsDropped) {
    // Steps 0 to 9 press 0x10 to 0x19, steps 10 to 16 release 0x10 to 0x16: seventeen events for a
    // queue of sixteen. The one lost is the release of 0x16.
    for (int i = 0; i < 17; ++i) KeyboardScanCode(static_cast<uint8_t>(0x10 + (i % 10)) | ((i / 10) ? 0x80 : 0));
    EXPECT_EQ(KeyboardFlush(), 16);
    KeyEvent e{};
    EXPECT_EQ(KeyboardGetEvent(&e, 15), 1);
    EXPECT_EQ(KeyboardGetEvent(&e, 16), 0);
    // The down table still follows every byte.
    EXPECT_EQ(KeyDownTable[0x10], 0);
    EXPECT_EQ(KeyDownTable[0x17], 1);
    EXPECT_EQ(KeyboardFlush(), 0);
}

TEST_F(KbdLib, TranslateFlagGivesCharacterCodes) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t code;
    } cases[] = {
        {{0x2A, 0xE0, 0x4B}, 0x4700},   // Shift+Left reads as Home
        {{0x2A, 0xE0, 0x48}, 0x4900},   // Shift+Up reads as PgUp
        {{0x38, 0x10}, 0x0271},         // Alt+Q
        {{0x38, 0x47}, 0x4900},         // Alt+Home
        {{0x1D, 0x1E}, 0x61},           // Ctrl+A uses the plain table
        {{0x1D, 0x38, 0x1E}, 0x61},     // Ctrl+Alt too
        {{0x2A, 0x38, 0x02}, '!'},      // Shift wins over Alt
        {{0x1C}, 0x0D},
        {{0x53}, 0x7F},
        {{0x3B}, 0},                    // F1 has no character
    };
    KeyboardSettings[kKbTranslate] = 1;
    for (const Case& c : cases) {
        KeyboardReset();
        // The previous case's read moved this position; left there, the next read could go on in
        // the old batch and miss the new bytes.
        KeyboardSettings[kKbReadPos] = 0;
        Feed(c.bytes);
        // Starting at -1 shows that the 0 expected for F1 was really written. Such a key still
        // counts as read, so the call answers 1.
        int32_t code = -1;
        EXPECT_EQ(KeyboardRead(&code), 1);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(KbdLib, ReadWalksThePressesThenRefills) {
    // Four events come of this: press 30, release 30, press 48, release 48; the second 0x30 is a
    // typematic repeat. KeyboardRead skips the releases and so answers 30, 48, then nothing.
    Feed({0x1E, 0x9E, 0x30, 0x30, 0xB0});
    int32_t code = 0;
    EXPECT_EQ(KeyboardRead(&code), 1);
    EXPECT_EQ(code, 30);
    EXPECT_EQ(KeyboardRead(&code), 1);
    EXPECT_EQ(code, 48);
    EXPECT_EQ(KeyboardRead(&code), 0);
    EXPECT_EQ(code, 0);
    Feed({0x2C});
    EXPECT_EQ(KeyboardRead(&code), 1);
    EXPECT_EQ(code, 44);
}

int32_t Shown() { return 1; }
int32_t Hidden() { return 0; }
int32_t g_buttons = 0;
int32_t Buttons() { return g_buttons; }
int g_hookCalls = 0;
void Hook() { ++g_hookCalls; }

TEST_F(KbdLib, HeldMouseButtonsStandInForKeys) {
    KeyboardSetHook(Hook);
    g_hookCalls = 0;
    int32_t code = 0;
    // With no key queued, button state 1 reads as 0x0D and 3 as 0x20, even though the fixture has
    // translation off. Once the first query answers 0 the buttons no longer count.
    KeyboardSetMouseQuery(Shown, Buttons);
    g_buttons = 1;
    EXPECT_EQ(KeyboardRead(&code), 1);
    EXPECT_EQ(code, 0x0D);
    EXPECT_EQ(KeyboardMouseClick[0], 1);
    g_buttons = 3;
    EXPECT_EQ(KeyboardRead(&code), 1);
    EXPECT_EQ(code, 0x20);
    KeyboardSetMouseQuery(Hidden, Buttons);
    EXPECT_EQ(KeyboardRead(&code), 0);
    EXPECT_EQ(KeyboardMouseClick[0], 0);
    // The hook runs once per KeyboardRead, also for the read that found nothing.
    EXPECT_EQ(g_hookCalls, 3);
}

TEST_F(KbdLib, CountAndFindEvents) {
    Feed({0x2A, 0x1E, 0x9E, 0xAA, 0x1E, 0x9E});
    KeyboardFlush();
    // The last argument selects the fields to compare: 1 key, 2 modifiers, 4 kind. So 7 compares
    // all three, 3 leaves the kind out, and 0 matches every event.
    EXPECT_EQ(KeyboardCountEvents(0, 0, 0, 0), 4);
    EXPECT_EQ(KeyboardCountEvents(30, 0, 1, 7), 1);
    EXPECT_EQ(KeyboardCountEvents(30, 0x08, 0, 3), 2);
    EXPECT_EQ(KeyboardCountEvents(0, 0, 2, 4), 2);
    KeyEvent e{};
    // The answer is the index just past the match, ready to be the next start. From 0 the first
    // release is event 1, giving 2; from 2 the first press is event 2 itself, giving 3.
    EXPECT_EQ(KeyboardFindEvent(&e, 0, 2), 2);
    EXPECT_EQ(KeyboardFindEvent(&e, 2, 1), 3);
    EXPECT_EQ(e.modifiers, 0);
    EXPECT_EQ(KeyboardFindEvent(&e, 4, 1), -1);
}

TEST_F(KbdLib, LayoutsSwapTranslations) {
    KeyboardLayoutAZERTY();
    Feed({0x10, 0x11, 0x27});
    EXPECT_EQ(Events(), (std::vector<Ev>{{30, 0, 1}, {44, 0, 1}, {50, 0, 1}}));
    KeyboardLayoutQWERTZ();
    Feed({0x15, 0x2C});
    EXPECT_EQ(Events(), (std::vector<Ev>{{44, 0, 1}, {21, 0, 1}}));
    KeyboardReset();
    EXPECT_EQ(KeyTranslationTable[0x15], 0x15);
}

TEST_F(KbdLib, MenuKeySearchesFromTheTop) {
    int32_t list[17];
    for (int i = 0; i < 17; ++i) list[i] = 100 + i;
    int32_t value = -1;
    EXPECT_EQ(KeyboardMenuKey(&value, list, 0x0D), 1);
    EXPECT_EQ(value, 107);
    EXPECT_EQ(KeyboardMenuKey(&value, list, 0x20), 1);
    EXPECT_EQ(value, 116);
    EXPECT_EQ(KeyboardMenuKey(&value, list, 0x1234), 0);
}

TEST_F(KbdLib, WaitKeyIdlesUntilAKeyAndSkipsItsRepeats) {
    host::clock::UseVirtual(true);
    host::input::Reset();
    host::dos::SetVector(9, KeyboardLibraryISR, 0);
    // The key arrives only once the program waits.
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::input::ParseScript("wait key tap A\n", "t", events, error)) << error;
    host::input::PlayScript(events);
    int32_t code = 0;
    EXPECT_EQ(KeyboardWaitKey(&code), 0);
    EXPECT_EQ(code, 30);
    // Key 30 was the last one returned, so its two further presses are passed over and 48 is the
    // answer.
    Feed({0x1E, 0x9E, 0x1E, 0x9E, 0x30});
    EXPECT_EQ(KeyboardWaitKey(&code), 1);
    EXPECT_EQ(code, 48);
    host::input::Reset();
}

TEST_F(KbdLib, WaitKeyEndsWithoutAKeyWhenTheRunIsToEnd) {
    host::clock::UseVirtual(true);
    host::input::Reset();
    host::dos::SetVector(9, KeyboardLibraryISR, 0);
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::input::ParseScript("wait quit\n", "t", events, error)) << error;
    host::input::PlayScript(events);
    int32_t code = -1;
    EXPECT_EQ(KeyboardWaitKey(&code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(host::QuitRequested());
    // The request outlives the test; left set, it would end the waits of later tests too.
    host::ClearQuitRequest();
    host::input::Reset();
}

TEST_F(KbdLib, InstallAndRestoreTheLibraryHandler) {
    host::clock::UseVirtual(true);
    host::input::Reset();
    host::dos::SetVector(9, nullptr, 0);
    EXPECT_EQ(KeyboardInstall(), 1);
    EXPECT_EQ(host::dos::GetVector(9, nullptr), &KeyboardLibraryISR);
    host::input::QueueKey(0x1F, true);
    // QueueKey only queues the bytes; the pump delivers them to the handler on vector 9.
    host::clock::Pump();
    EXPECT_EQ(KeyDownTable[0x1F], 1);
    KeyboardRestore();
    EXPECT_EQ(host::dos::GetVector(9, nullptr), nullptr);
}

}  // namespace
