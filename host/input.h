// Keyboard, mouse and game port of the host PC. The keyboard is a stream of
// scan-code set 1 bytes, each raising the keyboard interrupt, the mouse is the subset of the DOS mouse driver the program calls,
// the joystick is the game port's timing counts and buttons. Everything that
// happened at interrupt time on the PC is delivered from host::clock::Pump()
// on the main thread, in arrival order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::input {

// Call once the backend is chosen (after the clock was reset): hooks delivery
// into the clock's pump, opens the SDL devices in the windowed backend and, in
// the headless backend, plays the script named by KN_INPUT (a script that
// cannot be read or parsed ends the run with its message).
void Start();
// Forgets all queued input, device state, script and frame count (tests).
void Reset();

// ---------------------------------------------------------------- frames
// The video layer calls this for every presented frame; scripted events are
// keyed to this count.
void OnFramePresented();
uint32_t FramesPresented();

// ---------------------------------------------------------------- keyboard
// Each queued byte is latched into the data port and interrupt 9 is raised
// (host::dos vector slot 9, which the game sets through its DOS services).
// Port 0x60: the byte being delivered (the last one after delivery).
uint8_t KeyboardPort();

// Backends queue bytes; Pump() raises the interrupt for each.
void QueueKeyByte(uint8_t byte);
size_t PendingKeyBytes();

// A key by its set-1 make code: 0x00nn plain, 0xE0nn with the E0 prefix, and
// kPauseKey for Pause, which sends its whole sequence on press and nothing on
// release.
constexpr uint16_t kPauseKey = 0xE145;
// Appends the bytes of a press (make) or release (break) of a key.
void AppendKeyBytes(uint16_t key, bool down, std::vector<uint8_t>& out);
// A typematic repeat is another make of a held key.
void QueueKey(uint16_t key, bool down);

// Key names for scripts and messages ("A", "F1", "Up", "KpEnter", "LShift").
// Lookup ignores case; returns 0 for an unknown name.
uint16_t KeyFromName(const std::string& name);
const char* KeyName(uint16_t key);   // nullptr when the key has no name

// ---------------------------------------------------------------- mouse
// Positions are in driver units: screen pixels x 8.
enum MouseButton : uint8_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };
// Condition bits of the event routine.
enum MouseCondition : uint16_t {
    kMouseMoved = 0x01, kLeftDown = 0x02, kLeftUp = 0x04, kRightDown = 0x08,
    kRightUp = 0x10, kMiddleDown = 0x20, kMiddleUp = 0x40,
};
using MouseEventRoutine = void (*)(uint16_t condition, uint16_t buttons, int32_t x, int32_t y);

// Function 0: true when a mouse driver answers; position to the centre of the
// ranges, buttons up, event routine removed.
bool MouseReset();
void MouseSetPresent(bool present);          // backends and tests
void MouseSetRangeX(int32_t min, int32_t max);   // function 7
void MouseSetRangeY(int32_t min, int32_t max);   // function 8
void MouseSetPosition(int32_t x, int32_t y);      // function 4
void MouseRead(int32_t* x, int32_t* y, uint16_t* buttons);   // function 3
// Function 0Ch: the routine is called from Pump() for every change whose
// condition bits meet the mask.
void MouseSetEventRoutine(uint16_t mask, MouseEventRoutine fn);

// Backends: a move (clamped to the ranges) and the buttons now held.
void MouseMoveTo(int32_t x, int32_t y);
void MouseSetButtons(uint16_t buttons);

// ---------------------------------------------------------------- game port
constexpr int32_t kAxisAbsent = INT32_MIN;
// Backends: axis i (0 stick x, 1 stick y, 2 rudder, 3 throttle/hat) at
// -32768..32767, or kAxisAbsent; buttons 0..15 (the port has wires for 0..3:
// the others, and the hat, are read through JoystickReadExtras).
void JoystickSetAxis(int axis, int32_t value);
void JoystickSetButton(int button, bool down);
// The device's first hat: a mask of kHat* directions, or kNoHat when the
// device has none (a device without one and no device at all).
enum HatDirection : int32_t { kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8 };
constexpr int32_t kNoHat = -1;
void JoystickSetHat(int32_t directions);
// Buttons 4..15 held (bit 0 = button 4) and the hat (kNoHat without one).
void JoystickReadExtras(uint16_t* buttons, int32_t* hat);
// The name of the device on the port, empty while none is.
void JoystickSetName(const std::string& name);
std::string JoystickName();
// Axis i's value now (kAxisAbsent when it has none).
int32_t JoystickAxisValue(int axis);
// A throttle lever that exists only in the program (a game controller's,
// moved by a stick that springs back): the backend marks axis 3 as one and
// says when the player moved it; while it is left alone the program puts it
// where the collective is, so that a device arriving, or a push after the
// keys moved the collective, takes up from there.
void JoystickSetProgramLever(bool on);   // backend; clears the moved mark
bool JoystickHasProgramLever();
void JoystickLeverMoved();               // backend: the player moved it
bool JoystickTakeLeverMoved();           // moved since the last take
// The program: the program lever to this value (-32768..32767); no move of
// the player's, and nothing without a program lever.
void JoystickPlaceLever(int32_t value);
// A read of n loops: counts[i] is how many reads axis i's one-shot stayed on,
// never above n; an absent axis counts all n. Buttons: bit i set while button
// i is held (already inverted from the port's active-low bits).
void GamePortRead(uint32_t n, uint32_t counts[4], uint8_t* buttons);
// The count an axis value gives (monotone, 20..320, well below any read
// length the program uses).
uint32_t AxisCount(int32_t value);

// ---------------------------------------------------------------- scripts
// One scripted event; see input_script.cpp for the text format.
struct ScriptEvent {
    enum class When : uint8_t { Frame, Wait, Idle, Said };
    enum class Kind : uint8_t { KeyDown, KeyUp, Bytes, MouseMove, MouseDown, MouseUp, JoyAxis, JoyButtonDown, JoyButtonUp, Quit };
    When when = When::Frame;
    uint32_t frame = 0;
    Kind kind = Kind::KeyDown;
    uint16_t key = 0;             // KeyDown / KeyUp
    std::vector<uint8_t> bytes;   // Bytes
    int32_t a = 0, b = 0;         // mouse x, y (pixels) / button mask; axis and value; button
    int line = 0;
    // A "+N" line after a "said" line: N frames after the line above it was
    // delivered (its frame is only known then).
    bool afterDelivery = false;
};

// Parses a script. On error returns false and sets error to
// "<source>:<line>: <what is wrong>"; never throws.
bool ParseScript(const std::string& text, const std::string& source, std::vector<ScriptEvent>& out,
                 std::string& error);
// The most a script file may hold: a larger one is refused, not read.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;
bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);
// Plays events in order: frame-keyed ones from the first pump after that many
// frames were presented, "wait" ones when the program waits for input, "idle"
// ones at the next step of a busy-wait.
void PlayScript(std::vector<ScriptEvent> events);
size_t ScriptEventsLeft();
// What a "said" line waits for: a count the program raises each time it
// shows words the player is to act on (a lesson's instruction or reminder);
// without one, a "said" line never comes true.
void SetScriptCueCounter(uint32_t (*counter)());
// What the script is at, for the message of a wait that nothing can end:
// "no scripted input left", or the next line and what it waits for.
std::string ScriptStallNote();
// The clock time after which a script that ran out (or a headless run without
// one) is ended: ten minutes, or KN_SCRIPT_LIMIT's seconds; Reset restores it.
void SetScriptLimitNanos(uint64_t limit);
// The script's next line comes due as frames are shown (keyed to a frame, or a
// "said" line whose words are up): frames shown in a wait are progress then.
bool ScriptAwaitsFrames();

}  // namespace host::input
