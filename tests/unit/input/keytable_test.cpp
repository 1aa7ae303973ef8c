/*
 * Checks how the flight's key table, joystick map and joystick settings are filled, and how they
 * become a list of commands for each frame. InputFileContents is packed by BuildInputChunkData and
 * read back by InputInitFromData, which then lets a numbered key map, a numbered joystick map and
 * joycal.dat in the working directory replace what the input file gave. Key presses mark
 * FlightKeyTable through the keyboard handler, and GetInputCommands collects those marks together
 * with the joystick's buttons. The tables are global, so the fixture loads the sample contents
 * afresh for each test. The last tests check the default bindings and feed damaged data to the
 * loader.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/dos_host.h"
#include "host/input.h"
#include "input/kbdlib.h"
#include "input/keyboard.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "tests/support/tempdir.h"

namespace {

// Only the first count entries belong to the frame, so the rest of the array is left out of the
// comparison.
std::vector<int> Commands(const InputRecord& r) { return std::vector<int>(r.command, r.command + r.count); }

// Nearly everything is unbound on purpose, so a command that appears in a test can be traced to
// one binding: key 0x11 for command 5, key 0x39 for command 40, and button 2 for commands 3 and
// 40.
InputFileContents SampleContents() {
    InputFileContents c{};
    for (int i = 0; i < kKeyCommandCount; ++i) {
        c.keyCode[i] = kNoKey;
        // The variants of a name are separated by ~, in the order of the language number: 0 takes
        // the first, 1 the second.
        c.commandName[i] = "Command " + std::to_string(i) + "~Commande " + std::to_string(i);
        c.joystickMap[i] = -1;
    }
    c.keyCode[5] = 0x0011;
    c.keyCode[40] = 0x0039;
    c.joystickMap[3] = 2;
    c.joystickMap[40] = 2;
    for (int i = 0; i < 14; ++i) {
        // The codes run 1, 2, 4, 8 and start over, so button 1 has code 2, while buttons 2, 6 and
        // 10 share code 4.
        c.buttonCode[i] = 1 << (i % 4);
        c.buttonName[i] = "Button " + std::to_string(i);
    }
    c.throttleAxis = -1;
    c.rudderAxis = 1;
    c.readCount = 3000;
    c.sensitivityShift = 1;
    c.deadZone = 5;
    return c;
}

// A calibration this port's counts (20 to 320, 170 at rest) make usable.
JoystickConfig GoodCalibration() {
    JoystickConfig c{};
    for (int a = 0; a < 4; ++a) {
        // Each axis holds its highest count, its lowest and the one at rest, in that order.
        c.axis[a][0] = 320;
        c.axis[a][1] = 20;
        c.axis[a][2] = 170;
    }
    c.throttleAxis = c.rudderAxis = 1;
    // The read count is worked out from the configuration itself, so the axes must be filled in
    // before this call.
    c.readCount = JoystickCalibratedReadCount(c);
    c.kind = 1;
    return c;
}

class KeyTableTest : public ::testing::Test {
protected:
    // The tests name their files without a path and read them back through dir, so this directory
    // has to be the working one for as long as the test runs.
    TempDir dir;
    // Tests here plug a joystick in; later tests in the same process find none.
    JoystickConfig savedJoy_ = JoyConfig;
    void SetUp() override {
        host::clock::UseVirtual(true);
        host::input::Reset();
        KeyboardReset();
        InputSetJoystickReader(nullptr);
        // The key handler marks the tables as the flight starts it, whatever
        // an earlier test left: no line entry's hold, no lesson's rules.
        KeyTableIgnore = 0;
        KeyboardSetTutorRules(nullptr);
        std::vector<uint8_t> data = BuildInputChunkData(SampleContents());
        std::string error;
        // After the size come the language, the key map number, the joystick map number and the
        // place for a message.
        ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 0, 0, &error)) << error;
        host::dos::SetVector(9, nullptr, 0);
        InstallKeyboardISR();
    }
    void TearDown() override {
        // Put back last thing for the joystick, because loading the input file overwrites
        // JoyConfig in every test here.
        JoyConfig = savedJoy_;
        RemoveKeyboardISR();
        InputSetJoystickReader(nullptr);
        host::input::Reset();
    }
    // The pump after each key matters: until then the handler has not seen it and the table is
    // unmarked.
    static void Send(uint16_t key, bool down) {
        host::input::QueueKey(key, down);
        host::clock::Pump();
    }
};

TEST_F(KeyTableTest, InputFileFillsTablesAndJoystickSettings) {
    EXPECT_EQ(FlightKeyTable[5].code, 0x0011);
    EXPECT_EQ(FlightKeyTable[6].code, kNoKey);
    EXPECT_STREQ(FlightKeyTable[5].name, "Command 5");
    EXPECT_EQ(FlightKeyTable[5].ready, 1);
    EXPECT_EQ(FlightJoystickMap[3], 2);
    EXPECT_EQ(FlightJoystickMap[4], -1);
    EXPECT_EQ(JoyConfig.ButtonCodes[1], 2);
    EXPECT_STREQ(JoyConfig.buttonNames[13], "Button 13");
    EXPECT_EQ(JoyConfig.throttleAxis, -1);   // sign-extended
    EXPECT_EQ(JoyConfig.rudderAxis, 1);
    EXPECT_EQ(JoyConfig.readCount, 3000);
    EXPECT_EQ(JoyConfig.deadZone, 5);
    // These numbers are not in the sample contents. They are the defaults an axis has when no
    // joycal.dat is found: 255 at the top, 127 at rest.
    EXPECT_EQ(JoyConfig.axis[2][0], 255);
    EXPECT_EQ(JoyConfig.axis[2][2], 127);
    EXPECT_EQ(JoyConfig.throttleInvert, 1);
    EXPECT_EQ(JoyConfig.kind, 0);   // no joycal.dat: no joystick
    EXPECT_EQ(JoyNoWindows, 1);
    KeyTableEntry* keys = nullptr;
    // Null may be passed for the tables the caller does not want.
    GetKeyTables(&keys, nullptr, nullptr);
    EXPECT_EQ(keys, FlightKeyTable);
}

TEST_F(KeyTableTest, NamesTakeTheLanguageVariantAndAreCut) {
    InputFileContents c = SampleContents();
    // Sixty characters do not fit the 40-byte slot; language 0 keeps 38 of them. Language 1 picks
    // the part after the ~, so the length of the first part plays no role there.
    c.commandName[7] = std::string(60, 'x') + "~short";
    c.buttonName[0] = std::string(30, 'b');
    std::vector<uint8_t> data = BuildInputChunkData(c);
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 1, 0, 0, nullptr));
    EXPECT_STREQ(FlightKeyTable[5].name, "Commande 5");
    EXPECT_STREQ(FlightKeyTable[7].name, "short");
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 0, 0, nullptr));
    EXPECT_EQ(std::strlen(FlightKeyTable[7].name), 38u);
    EXPECT_EQ(std::strlen(JoyConfig.buttonNames[0]), 19u);
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 5, 0, 0, nullptr));
    EXPECT_STREQ(FlightKeyTable[9].name, "Command 9~Commande 9");   // fewer variants: whole text
}

TEST_F(KeyTableTest, TruncatedInputFilesAreRefusedWithAMessage) {
    std::vector<uint8_t> data = BuildInputChunkData(SampleContents());
    // The lengths cover an empty file, one that stops inside the first 4-byte key code, one that
    // ends among the entries, one cut in half, and two that lose only part of the tail. The last
    // lacks a single byte and must still be refused.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{100}, data.size() / 2, data.size() - 13, data.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> shorter(data.begin(), data.begin() + static_cast<long>(cut));
        std::string error;
        EXPECT_FALSE(InputInitFromData(shorter.data(), shorter.size(), 0, 0, 0, &error));
        EXPECT_NE(error.find("input file:"), std::string::npos) << error;
    }
    // A name that runs to the end without its terminator.
    std::vector<uint8_t> unterminated = {0x11, 0, 0, 0, 'a', 'b'};
    std::string error;
    // The data is one complete key code, 0x0011, followed by two letters and no zero, so the name
    // would have to be read past the end.
    EXPECT_FALSE(InputInitFromData(unterminated.data(), unterminated.size(), 0, 0, 0, &error));
    EXPECT_NE(error.find("not terminated"), std::string::npos) << error;
}

TEST_F(KeyTableTest, ContinuousAndOneShotCommands) {
    Send(0x11, true);   // command 5, continuous
    Send(0x39, true);   // command 40, one-shot
    // Both keys stay down for two frames. The first call reports both and takes the one-shot 40,
    // so the second has only the continuous 5 left.
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{5, 40}));
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{5}));
    Send(0x11, false);
    Send(0x39, false);
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{}));
    // Tapped between two frames: seen once.
    Send(0x11, true);
    // The release comes before any frame has looked, so the mark must outlast it until the next
    // call, and then be gone.
    Send(0x11, false);
    Send(0x39, true);
    Send(0x39, false);
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{5, 40}));
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{}));
}

TEST_F(KeyTableTest, ClearAndPress) {
    Send(0x39, true);
    EXPECT_EQ(LastKeyCode, 0x39);
    // The key is still physically down here; clearing drops its waiting command as well as the
    // last code, so the next frame reports nothing.
    ClearKeyBuffer();
    EXPECT_EQ(LastKeyCode, 0);
    EXPECT_EQ(FlightKeyTable[40].pressed, 0);
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{}));
    // 151 is the last valid command of the 152; the two calls below test the first number on
    // either side of the range.
    PressKeyCommand(151);
    PressKeyCommand(152);   // beyond the table: ignored
    PressKeyCommand(-1);
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{151}));
}

int32_t g_buttons = 0;
// The old state is saved before the buttons change, so a new press differs between the two states,
// while a held button looks the same in both.
void FakeRead(JoystickState* s) {
    JoyPrevState = *s;
    s->buttons = g_buttons;
}

TEST_F(KeyTableTest, JoystickButtons) {
    JoyConfig.kind = 1;
    InputSetJoystickReader(FakeRead);
    g_buttons = 4;   // ButtonCodes[2] is 4: mapped to commands 3 and 40
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{3, 40}));
    // The button is still held: command 3 is continuous and comes again, the one-shot 40 does not.
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{3}));
    g_buttons = 0;
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{}));
    // Button state 1 repeats its one-shot commands while held.
    FlightJoystickMap[41] = 0;
    g_buttons = 1;
    // This call takes the frame in which the button goes down, so the next one tests a frame where
    // it is merely held.
    GetInputCommands();
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{41}));
    // An entry outside the 14 buttons binds nothing.
    FlightJoystickMap[42] = 99;
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{41}));
    // Kind 0 stands for no joystick, so the buttons are disregarded although g_buttons is still 1.
    JoyConfig.kind = 0;
    EXPECT_EQ(Commands(GetInputCommands()), (std::vector<int>{}));
}

TEST_F(KeyTableTest, RecordHoldsAtMost152Commands) {
    for (int i = 0; i < kKeyCommandCount; ++i) {
        FlightKeyTable[i].code = 0x0070;
        PressKeyCommand(i);
    }
    JoyConfig.kind = 1;
    InputSetJoystickReader(FakeRead);
    g_buttons = 4;
    // The keys alone already give 152 commands, the capacity of the record. Button code 4 would
    // add commands 3 and 40, and count must not grow past the array.
    InputRecord r = GetInputCommands();
    EXPECT_EQ(r.count, kKeyCommandCount);
    EXPECT_EQ(r.command[151], 151);   // the joystick's two commands are dropped
}

TEST_F(KeyTableTest, KeyMapRoundTripAndBadFiles) {
    FlightKeyTable[5].code = 0xF648;
    // A key that happens to be down while saving must not come back as pressed; the loaded entry
    // starts at pressed 0 and ready 1.
    FlightKeyTable[5].pressed = 1;
    ASSERT_TRUE(SaveKeyMap("keymap03.kmp", FlightKeyTable));
    std::string bytes = dir.read("keymap03.kmp");
    ASSERT_EQ(bytes.size(), kKeyMapFileSize);
    // An entry takes 44 bytes: the code at offset 0, low byte first, and the name in 40 bytes from
    // offset 4. Entry 5 therefore starts at byte 220 and its name at 224.
    EXPECT_EQ(static_cast<uint8_t>(bytes[5 * 44]), 0x48);
    EXPECT_EQ(static_cast<uint8_t>(bytes[5 * 44 + 1]), 0xF6);
    EXPECT_EQ(bytes.substr(5 * 44 + 4, 10), "Command 5" + std::string(1, '\0'));
    KeyTableEntry loaded[kKeyCommandCount];
    // Saved in lower case and opened in upper case: the lookup has to ignore case.
    ASSERT_TRUE(LoadKeyMap("KEYMAP03.KMP", loaded));
    EXPECT_EQ(loaded[5].code, 0xF648);
    EXPECT_EQ(loaded[5].pressed, 0);
    EXPECT_EQ(loaded[5].ready, 1);
    EXPECT_STREQ(loaded[5].name, "Command 5");

    // Wrong sizes are not loaded and leave the table alone.
    loaded[5].code = 0x1234;
    // One byte too many is refused just like a file that is far too short. The value 0x1234 set
    // above would be overwritten by a load that fails only after it has begun to fill the table.
    dir.write("long.kmp", bytes + "x");
    dir.write("short.kmp", bytes.substr(0, 100));
    EXPECT_FALSE(LoadKeyMap("long.kmp", loaded));
    EXPECT_FALSE(LoadKeyMap("short.kmp", loaded));
    EXPECT_FALSE(LoadKeyMap("missing.kmp", loaded));
    EXPECT_EQ(loaded[5].code, 0x1234);
    // A name without its terminator is ended inside its slot.
    std::string unterminated = bytes;
    // All 40 bytes of the first name are filled, so the loader has to give up the last one for the
    // terminator and 39 characters remain.
    std::memset(&unterminated[4], 'n', 40);
    dir.write("names.kmp", unterminated);
    ASSERT_TRUE(LoadKeyMap("names.kmp", loaded));
    EXPECT_EQ(std::strlen(loaded[0].name), 39u);
    // A file of the right size that holds no key map (a control byte in a
    // command's name) is refused and leaves the table alone.
    loaded[5].code = 0x1234;
    // The positions are the first character of the first name and the eighth of the last one, so a
    // check that stops before the last entry would miss the second.
    for (const size_t at : {size_t{4}, size_t{151 * 44 + 4 + 7}}) {
        std::string damaged = bytes;
        damaged[at] = '\x07';
        dir.write("damaged.kmp", damaged);
        EXPECT_FALSE(LoadKeyMap("damaged.kmp", loaded)) << at;
    }
    std::string noise(kKeyMapFileSize, '\0');
    uint32_t seed = 12345;
    // The fixed seed gives the same noise on every run. The upper bits are taken because the low
    // bits of such a generator repeat after a short cycle.
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    dir.write("noise.kmp", noise);
    EXPECT_FALSE(LoadKeyMap("noise.kmp", loaded));
    EXPECT_EQ(loaded[5].code, 0x1234);
}

TEST_F(KeyTableTest, JoyMapRoundTripAndBadEntries) {
    int32_t map[kKeyCommandCount];
    // This yields -1 to 14 over and over. Entry 14 gets 13, the last real button; entry 15 gets
    // 14, which is one too many and has to load as -1, like the 1000 below.
    for (int i = 0; i < kKeyCommandCount; ++i) map[i] = (i % 16) - 1;
    map[7] = 1000;
    ASSERT_TRUE(SaveJoyMap("joymap01.jmp", map));
    ASSERT_EQ(dir.read("joymap01.jmp").size(), kJoyMapFileSize);
    int32_t loaded[kKeyCommandCount];
    ASSERT_TRUE(LoadJoyMap("joymap01.jmp", loaded));
    EXPECT_EQ(loaded[0], -1);
    EXPECT_EQ(loaded[14], 13);
    EXPECT_EQ(loaded[15], -1);   // 14 is not a button
    EXPECT_EQ(loaded[7], -1);
    // 152 entries of four bytes make 608, so this file is one byte short.
    dir.write("bad.jmp", std::string(607, '\0'));
    EXPECT_FALSE(LoadJoyMap("bad.jmp", loaded));
}

TEST_F(KeyTableTest, StartUpLoadsJoycalAndTheNumberedMaps) {
    KeyTableEntry keys[kKeyCommandCount];
    // Copying the loaded table keeps its names, which the key map file stores next to the codes.
    std::memcpy(keys, FlightKeyTable, sizeof keys);
    keys[5].code = 0x0012;
    ASSERT_TRUE(SaveKeyMap("keymap02.kmp", keys));
    int32_t joy[kKeyCommandCount];
    for (int32_t& j : joy) j = -1;
    joy[9] = 4;
    ASSERT_TRUE(SaveJoyMap("joymap07.jmp", joy));
    JoystickConfig cal{};
    cal.kind = 6;
    cal.readCount = 1234;
    std::strcpy(cal.buttonNames[2], "Trigger");
    uint8_t calBytes[kJoystickConfigFileSize];
    JoystickConfigToBytes(cal, calBytes);
    dir.write("joycal.dat", std::string(reinterpret_cast<char*>(calBytes), sizeof calBytes));

    std::vector<uint8_t> data = BuildInputChunkData(SampleContents());
    // Numbers 2 and 7 select keymap02.kmp and joymap07.jmp. The joystick map replaces the input
    // file's map completely: command 3 was on button 2 there and ends up unbound.
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 2, 7, nullptr));
    EXPECT_EQ(FlightKeyTable[5].code, 0x0012);
    EXPECT_EQ(FlightJoystickMap[9], 4);
    EXPECT_EQ(FlightJoystickMap[3], -1);
    EXPECT_EQ(JoyConfig.kind, 6);
    EXPECT_EQ(JoyConfig.readCount, 1234);
    EXPECT_STREQ(JoyConfig.buttonNames[2], "Trigger");

    // A joycal.dat of the wrong size means no joystick.
    dir.write("joycal.dat", std::string(408, '\1'));
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 2, 7, nullptr));
    EXPECT_EQ(JoyConfig.kind, 0);
}

// A value in joycal.dat that no calibration writes (a dead zone that flies a
// stick at rest or deadens it) is named in the log, and the stick's axes do
// nothing; every value CALIBRATE and the JOYSTICK page write is taken quietly.
TEST_F(KeyTableTest, JoycalValuesNoCalibrationWritesAreNamed) {
    // The values sit on both sides of each limit: a dead zone of -1 and 51 is named, 0 and 50 pass
    // quietly, and so does a shift of 7 where 8 does not.
    struct Case {
        int32_t deadZone, shift, invert;
        uint8_t kind;
        const char* logged;   // null: nothing logged
    } const cases[] = {
        {-251, 1, 1, 1, "joycal.dat: its dead zone is -251, not 0 to 50 (the file is damaged)"},
        {-1, 1, 1, 2, "joycal.dat: its dead zone is -1, not 0 to 50 (the file is damaged)"},
        {51, 1, 1, 3, "joycal.dat: its dead zone is 51, not 0 to 50 (the file is damaged)"},
        {100000, 1, 1, 1, "joycal.dat: its dead zone is 100000, not 0 to 50 (the file is damaged)"},
        {-100000, 1, 1, 1, "joycal.dat: its dead zone is -100000, not 0 to 50 (the file is damaged)"},
        {4, 1, 1, 7, "joycal.dat: its kind is 7, not 0 to 6 (the file is damaged)"},
        {4, 8, 1, 1, "joycal.dat: its sensitivity shift is 8, not 0 to 7 (the file is damaged)"},
        {4, -1, 1, 1, "joycal.dat: its sensitivity shift is -1, not 0 to 7 (the file is damaged)"},
        {4, 1, 2, 1, "joycal.dat: its throttle inversion is 2, not 0 to 1 (the file is damaged)"},
        {0, 0, 0, 0, nullptr},
        {50, 7, 1, 6, nullptr},
    };
    std::vector<uint8_t> data = BuildInputChunkData(SampleContents());
    for (const Case& c : cases) {
        // Starting from a usable calibration, only the four fields below can be the reason for a
        // message.
        JoystickConfig cal = GoodCalibration();
        cal.deadZone = c.deadZone;
        cal.sensitivityShift = c.shift;
        cal.throttleInvert = c.invert;
        cal.kind = c.kind;
        uint8_t bytes[kJoystickConfigFileSize];
        JoystickConfigToBytes(cal, bytes);
        dir.write("joycal.dat", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        // The log of the previous case must go first, or its message would be found again in a
        // case that should log nothing.
        std::remove("kestrin.err");
        ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 0, 0, nullptr));
        // A quiet case may leave no log file at all, which counts as an empty log.
        const std::string log = dir.exists("kestrin.err") ? dir.read("kestrin.err") : "";
        SCOPED_TRACE(testing::Message() << "dead zone " << c.deadZone << ", shift " << c.shift << ", inversion "
                                        << c.invert << ", kind " << int{c.kind});
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_NE(log.find("the joystick's axes do nothing until CALIBRATE is done"), std::string::npos) << log;
            // No joystick at all, or one whose axes the flight does not read.
            EXPECT_TRUE(JoyConfig.kind == 0 || !JoystickCalibrationUsable(JoyConfig));
        } else {
            EXPECT_EQ(log, "");
            EXPECT_EQ(JoyConfig.deadZone, c.deadZone);
            EXPECT_TRUE(JoystickCalibrationUsable(JoyConfig));
        }
        // Holds for the damaged cases too: the kind 7 from the file must not reach JoyConfig.
        EXPECT_LE(JoyConfig.kind, 6);
    }
}

TEST(JoystickConfigFile, FieldOffsets) {
    JoystickConfig c{};
    c.ButtonCodes[13] = 0x01020304;
    c.throttleAxis = -1;
    c.kind = 4;
    c.readCount = 0x0A0B0C0D;
    c.axis[3][2] = 77;
    c.throttleInvert = 1;
    uint8_t b[kJoystickConfigFileSize];
    JoystickConfigToBytes(c, b);
    // The fields are packed without padding. Fourteen 4-byte codes fill 0 to 55, with code 13 at
    // 52, and fourteen 20-byte names follow up to 335. The throttle axis is at 336, the rudder
    // axis at 340, the kind in the single byte 344. The read count therefore starts at the odd
    // offset 345 and the axes at 349, which puts axis[3][2] at 349 + 11 * 4 = 393.
    EXPECT_EQ(b[52], 0x04);
    EXPECT_EQ(b[336], 0xFF);
    EXPECT_EQ(b[344], 4);
    EXPECT_EQ(b[345], 0x0D);
    EXPECT_EQ(b[393], 77);
    EXPECT_EQ(b[405], 1);
    JoystickConfig back{};
    ASSERT_TRUE(JoystickConfigFromBytes(b, sizeof b, &back));
    EXPECT_EQ(back.readCount, 0x0A0B0C0D);
    EXPECT_EQ(back.axis[3][2], 77);
    // One missing byte is enough for the whole configuration to be refused.
    EXPECT_FALSE(JoystickConfigFromBytes(b, sizeof b - 1, &back));
}

}  // namespace

namespace {

TEST(DefaultInput, KeysAreDistinctAndNamesFit) {
    InputFileContents c = DefaultInputContents();
    std::map<uint16_t, int> owner;
    for (int i = 0; i < kKeyCommandCount; ++i) {
        // 38 is the length at which the loader cuts a command name, so a longer default would lose
        // its end.
        EXPECT_LE(c.commandName[i].size(), 38u) << i;
        EXPECT_FALSE(c.commandName[i].empty()) << i;
        if (c.keyCode[i] == kNoKey) continue;
        // emplace leaves an existing entry alone and returns it, which lets the message name both
        // commands that share a key. Unbound commands are skipped above, since they all have the
        // same kNoKey.
        auto [it, fresh] = owner.emplace(c.keyCode[i], i);
        EXPECT_TRUE(fresh) << "commands " << it->second << " and " << i << " share 0x" << std::hex << c.keyCode[i];
        // Modifier keys are never command keys: the handler filters their bytes.
        int low = c.keyCode[i] & 0x7F;
        EXPECT_TRUE(low != 0x1D && low != 0x2A && low != 0x36 && low != 0x38) << i;
        // Bit 0x80 marks a release, so a binding that has it would not answer to a press.
        EXPECT_EQ(c.keyCode[i] & 0x80, 0) << i;
    }
    for (int cmd : {0, 1, 2, 3, 4, 6, 21, 28, 46, 83, 84, 88}) EXPECT_NE(c.keyCode[cmd], kNoKey) << cmd;
    for (int i = 0; i < 14; ++i) EXPECT_LE(c.buttonName[i].size(), 19u);
    for (int i = 0; i < kKeyCommandCount; ++i) EXPECT_TRUE(c.joystickMap[i] >= -1 && c.joystickMap[i] < 14);
    // The whole file loads back as written.
    std::vector<uint8_t> data = BuildInputChunkData(c);
    // The checks below rely on there being no keymap99.kmp or joymap99.jmp in the working
    // directory, as a map found there would replace the one just loaded.
    ASSERT_TRUE(InputInitFromData(data.data(), data.size(), 0, 99, 99, nullptr));
    EXPECT_EQ(FlightKeyTable[88].code, 0x3810);
    EXPECT_STREQ(FlightKeyTable[88].name, "Quit");
    EXPECT_EQ(FlightJoystickMap[21], 0);
}

// The keys the README gives a new player: the arrows move the cyclic the way
// they point, Z is the left pedal and X the right one.
TEST(DefaultInput, TheFlyingKeysAreWhereThePlayerLooksForThem) {
    const InputFileContents c = DefaultInputContents();
    // A high byte of 0xE0 means the grey arrow keys, so 0xE048 is a different code from the
    // keypad's 0x48.
    const struct {
        int command;
        uint16_t key;
        const char* name;
    } cases[] = {
        {0, 0xE048, "Cyclic forward"}, {1, 0xE050, "Cyclic back"}, {2, 0xE04B, "Cyclic left"},
        {3, 0xE04D, "Cyclic right"},   {19, 0x2C, "Left pedal"},   {20, 0x2D, "Right pedal"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.keyCode[k.command], k.key) << k.name;
        EXPECT_EQ(c.commandName[k.command], k.name);
    }
}

// The hat looks the way it is pushed: each look is bound to the button
// named for that direction of the hat.
TEST(DefaultInput, TheHatLooksTheWayItIsPushed) {
    const InputFileContents c = DefaultInputContents();
    const struct {
        int command;
        const char* look;
        const char* button;
    } cases[] = {
        {22, "Look up", "Hat forward"}, {23, "Look down", "Hat back"},
        {26, "Look right", "Hat right"}, {27, "Look left", "Hat left"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.commandName[k.command], k.look);
        const int32_t b = c.joystickMap[k.command];
        // This has to end the test when it fails, because b is used as an index into the 14 button
        // names right after.
        ASSERT_TRUE(b >= 0 && b < 14) << k.look;
        EXPECT_EQ(c.buttonName[b], k.button) << k.look;
    }
}

}  // namespace

namespace {

TEST(InputFileFuzz, DamagedFilesNeverReadPastTheirEnd) {
    std::vector<uint8_t> good = BuildInputChunkData(DefaultInputContents());
    uint32_t seed = 12345;
    // A fixed seed makes a failing round repeatable; the shift drops the generator's weak low
    // bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 300; ++round) {
        // The length is anything from 0 to the full size, both included, so some rounds may damage
        // only bytes and others only cut the file.
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<long>(next() % (good.size() + 1)));
        // Up to seven bytes are overwritten. The test for empty is needed because the position is
        // taken modulo the size, which would divide by zero.
        for (int flips = next() % 8; flips > 0 && !bad.empty(); --flips) bad[next() % bad.size()] = next() & 0xFF;
        // Heap copies of exactly the damaged size, so a read past the end is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
        std::copy(bad.begin(), bad.end(), exact.get());
        std::string error;
        // Damaged data may still load, for instance when only a letter in a name changed. A
        // refusal, though, must come with a message.
        if (!InputInitFromData(exact.get(), bad.size(), round % 3, 0, 0, &error)) {
            EXPECT_FALSE(error.empty());
        }
        // Checked after refusals as well: whatever the data held, each name must end inside its 40
        // bytes and each joystick entry must be -1 or one of the 14 buttons.
        for (const KeyTableEntry& e : FlightKeyTable) EXPECT_LT(std::strlen(e.name), 40u);
        for (int32_t j : FlightJoystickMap) EXPECT_TRUE(j >= -1 && j < 14);
    }
}

}  // namespace
