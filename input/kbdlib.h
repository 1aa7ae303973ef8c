// Keyboard event library: raw keyboard bytes become key-down state and a short
// queue of key events; menus, the map and the modal boxes read keys from it.
#pragma once

#include <cstdint>

struct KeyEvent {
    int32_t key;         // key number 0..255
    int32_t modifiers;   // mask of the modifier keys held
    int32_t kind;        // 1 pressed, 2 released
};

enum : int32_t {
    kModLeftAlt = 0x80, kModRightAlt = 0x40, kModLeftCtrl = 0x20,
    kModRightCtrl = 0x10, kModLeftShift = 0x08, kModRightShift = 0x04,
};
enum : int32_t { kKeyPressed = 1, kKeyReleased = 2 };

constexpr int kKeyQueueSize = 16;

extern uint8_t KeyDownTable[256];
extern uint8_t KeyNoQueueTable[256];
extern uint8_t KeyTranslationTable[256];

// Words 0..20 of the system settings block: translate flag, 17 menu keys,
// the codes that held left and right mouse buttons stand for, read position.
extern int32_t KeyboardSettings[21];
enum { kKbTranslate = 0, kKbMenuKeys = 1, kKbMouseLeftCode = 18, kKbMouseRightCode = 19, kKbReadPos = 20 };

// Set by KeyboardRead when a mouse button stood in for a key.
extern int32_t KeyboardMouseClick[2];

extern const uint16_t NormalKeyChars[128];
extern const uint16_t AltKeyChars[128];
extern const uint16_t ShiftKeyChars[128];

void KeyboardScanCode(uint8_t byte);
void KeyboardPassByte(uint8_t byte);
void KeyboardReset();
int32_t KeyboardFlush();
int32_t KeyboardRead(int32_t* code);
int32_t KeyboardGetEvent(KeyEvent* out, int32_t index);
int32_t KeyboardCountEvents(int32_t key, int32_t modifiers, int32_t kind, int32_t mask);
int32_t KeyboardFindEvent(KeyEvent* out, int32_t start, uint8_t kind);
int32_t KeyboardWaitKey(int32_t* code);
int32_t KeyboardMenuKey(int32_t* value, const int32_t* list, int32_t code);
void KeyboardSetTranslation(const uint8_t* table);
void KeyboardLayoutAZERTY();
void KeyboardLayoutQWERTZ();
int32_t KeyboardInstall();
void KeyboardRestore();
void KeyboardLibraryISR();
void KeyboardIdle();
uint16_t ScanCodeToChar(const KeyEvent& event);
uint8_t PortReadByte(uint16_t port);

// Called at the end of every KeyboardRead (background music, dialogs).
using KeyboardHookFn = void (*)();
void KeyboardSetHook(KeyboardHookFn fn);
KeyboardHookFn KeyboardGetHook();

// The pointer layer's answers KeyboardRead needs: is the pointer shown, and
// its button mask (left 1, right 2). Unset, no mouse stands in for keys.
using MouseQueryFn = int32_t (*)();
void KeyboardSetMouseQuery(MouseQueryFn isShown, MouseQueryFn buttons);

