// The 152 command slots: the key table the keyboard handler marks, the
// joystick map, their loading from input.iff and the map files, and the
// frame's list of active commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/joystick.h"

constexpr int kKeyCommandCount = 152;
constexpr int kContinuousCommands = 28;   // 0..27 act every frame while held
constexpr uint16_t kNoKey = 0xFFFF;

struct KeyTableEntry {
    uint16_t code;     // KeyCode, kNoKey for none
    uint8_t pressed;   // held (written by the keyboard handler)
    uint8_t ready;     // 0: a press not yet taken
    char name[40];     // localised command name
};

struct InputRecord {
    int32_t count;
    uint8_t command[kKeyCommandCount];
};

// On disk: keymapNN.kmp is the key table image, joymapNN.jmp the joystick map.
constexpr size_t kKeyRecordSize = 44;
constexpr size_t kKeyMapFileSize = kKeyCommandCount * kKeyRecordSize;   // 6688
constexpr size_t kJoyMapFileSize = kKeyCommandCount * 4;                // 608

extern KeyTableEntry FlightKeyTable[kKeyCommandCount];
extern int32_t FlightKeyCodes[kKeyCommandCount];
extern int32_t FlightJoystickMap[kKeyCommandCount];

InputRecord GetInputCommands();
// Reads the joystick (when one is configured) and adds the commands the
// installed joystick map gives its buttons: the continuous ones while held,
// the others when the buttons change (button 1 alone repeats).
void AddJoystickCommands(InputRecord* r);
void GetKeyTables(KeyTableEntry** keys, int32_t** keyCodes, int32_t** joystickMap);
void SetKeyTables(KeyTableEntry* keys, int32_t* keyCodes, int32_t* joystickMap);
void ClearKeyBuffer();
void PressKeyCommand(int32_t command);

// The joystick read of the frame step (ReadJoystick when neither the recorder
// plays back nor the tutorial holds the simulation). Unset, the state is not
// read and only the buttons already in JoystickState count.
using JoystickReadFn = void (*)(JoystickState* state);
void InputSetJoystickReader(JoystickReadFn fn);

// Start-up from the data of input.iff's first chunk: zeroes and installs the
// flight tables, fills keys, joystick map, button codes and names and the
// joystick settings, sets the default calibration and the no-Windows answer,
// then loads joycal.dat and the numbered map files when present. A bad chunk
// returns false with a message; InputInit ends the run with it (fatal 101).
bool InputInitFromData(const uint8_t* data, size_t size, int32_t language, int32_t keyMap, int32_t joyMap,
                       std::string* error);

// What start-up installs before InputInit: its progress log, which gets the
// "Windows %d.%d detected!" line, and the options screen that a first run
// opens with mode 1. Unset, nothing is logged and a first run goes on
// without the screen.
using InputLogFn = void (*)(const char* text);
using InputOptionsScreenFn = int (*)(int32_t mode);
void InputSetLogHook(InputLogFn fn);
void InputSetOptionsScreen(InputOptionsScreenFn fn);

// Start-up with the base name of the input file ("input"): loads
// <[Path] Campaign of the settings file>\<name>.iff (missing: fatal 50; a
// damaged file: fatal 101) in the current language as InputInitFromData
// does; when onetime.dat is missing from the current directory runs the
// first-run options screen, unless skipFirstRun (the tutorial's first
// lesson); then loads joycal.dat and the map files numbered by [Init]
// LoadKeyMap and LoadJoyMap of the settings file (the build's own: zq.ini or
// tut.ini).
void InputInit(const char* name, const char* settingsFile, bool skipFirstRun = false);

// Map files, loaded through the file locator and checked for their exact
// size. Loading a key map keeps the table's pressed/ready state live: codes
// and names come from the file, pressed := 0, ready := 1.
void KeyTableToBytes(const KeyTableEntry* table, uint8_t* out);   // kKeyMapFileSize bytes
bool KeyTableFromBytes(const uint8_t* data, size_t size, KeyTableEntry* table);
void JoystickMapToBytes(const int32_t* map, uint8_t* out);         // kJoyMapFileSize bytes
bool JoystickMapFromBytes(const uint8_t* data, size_t size, int32_t* map);
bool LoadKeyMap(const char* dosPath, KeyTableEntry* table);
bool SaveKeyMap(const char* dosPath, const KeyTableEntry* table);
bool LoadJoyMap(const char* dosPath, int32_t* map);
bool SaveJoyMap(const char* dosPath, const int32_t* map);

// input.iff's chunk data, for the data builder and tests.
struct InputFileContents {
    uint16_t keyCode[kKeyCommandCount];
    std::string commandName[kKeyCommandCount];
    int32_t joystickMap[kKeyCommandCount];
    int32_t buttonCode[14];
    std::string buttonName[14];
    int8_t throttleAxis;
    int8_t rudderAxis;
    int32_t readCount;
    int32_t sensitivityShift;
    int32_t deadZone;
};
std::vector<uint8_t> BuildInputChunkData(const InputFileContents& contents);
// The demo's command names, default keys and joystick buttons.
InputFileContents DefaultInputContents();
