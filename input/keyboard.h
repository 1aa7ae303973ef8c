// The flight keyboard handler: every keyboard byte becomes a 16-bit key code
// with the modifier state, marks the active key table and is kept as the last
// code for the code that waits for single keys.
#pragma once

#include <cstdint>

// Key code: low byte the keyboard byte (bit 7 on release); high byte 0x38 Alt,
// else 0x36 Shift, else 0x1D Ctrl, or-ed with 0xE0 after an E0 prefix.
using KeyCode = uint16_t;

extern volatile KeyCode LastKeyCode;
// The modifiers held, as the handler saw them with the last key byte.
extern uint8_t KeyAltHeld, KeyShiftHeld, KeyCtrlHeld;
extern int32_t KeyTableIgnore;
extern const uint8_t TextEntryChars[60 * 4];

void InstallKeyboardISR();
void RemoveKeyboardISR();
void KeyboardISR();
int32_t LastKeyState(KeyCode code);
// True when the last code is that key's press, or its release directly after
// a press that nothing took: a tap quicker than the caller's look still
// counts, once. For screens that act on a press.
bool LastKeyPressed(KeyCode code);
void KeyboardGetText(char* dest, int32_t n);
void KeyboardGetNumber(char* dest, int32_t n);

// The tutorial's rules: with a flag given, the handler honours the tutorial's
// simulation-running flag and key-table entry 36 (tutor); nullptr: flight.
void KeyboardSetTutorRules(const int32_t* simulationRunning);
// Told the command of each key pressed while the tutorial holds the keys
// (they do nothing then), so that a lesson can act on one pressed a moment
// before it gives the keys back. nullptr: nobody is told.
void KeyboardSetTutorHeldKeyHook(void (*hook)(int32_t command));

// The modal key wait the line-entry routines show their text with (title id,
// text, prompt id) -> the key code that ended the wait. Until the start-up
// installs the pop-up version, a plain wait on LastKeyCode is used.
using ModalKeyWaitFn = KeyCode (*)(int32_t title, const char* text, int32_t prompt);
void KeyboardSetModalKeyWait(ModalKeyWaitFn fn);
