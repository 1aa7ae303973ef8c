// Keyboard event library. KeyboardScanCode runs at interrupt time (from the
// host's pump) and touches only fixed tables; the foreground takes the queue
// in one step with KeyboardFlush.
#include "input/kbdlib.h"

#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/input.h"
#include "host/quit.h"
#include "platform/dos.h"

// Turns raw scan-code bytes into a key-down table and a queue of press and release events, then
// into the character codes menus compare. A byte enters through KeyboardLibraryISR or
// KeyboardPassByte, and KeyboardScanCode updates KeyDownTable and g_queue. KeyboardFlush moves the
// queue into g_snapshot, which KeyboardRead and the other event calls search, so newer events stay
// unseen until the next flush. KeyboardReset empties both and restores the identity translation,
// so a layout must be chosen after KeyboardInstall, which resets.
uint8_t KeyDownTable[256];
uint8_t KeyNoQueueTable[256];
uint8_t KeyTranslationTable[256];

// The menu codes are in ScanCodeToChar's terms (0x4800 is what key 72 gives unshifted), so the
// codes above 0x7F match only while the translate flag is set.
int32_t KeyboardSettings[21] = {
    1,
    0x4800, 0x5000, 0x4B00, 0x4D00, 0x61, 0x62, 0x09, 0x0D, 0x1B,
    0x4900, 0x5100, 0x4700, 0x4F00, 0x41, 0x42, 0x43, 0x20,
    0x0D, 0x20,
    0,
};

int32_t KeyboardMouseClick[2];

// US layout; keys without a character are 0.
const uint16_t NormalKeyChars[128] = {
    0, 0x1B, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0x08, 0x09,
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0x0D, 0, 'a', 's',
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0, '\\', 'z', 'x', 'c', 'v',
    'b', 'n', 'm', ',', '.', '/', 0, '*', 0, ' ', 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0x4700, 0x4800, 0x4900, 0, 0x4B00, 0, 0x4D00, 0, 0x4F00,
    0x5000, 0x5100, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Shifted arrows answer as paging keys: key 72 gives 0x4900, the same code as key 73, and key 75
// gives 0x4700, as key 71 does.
const uint16_t ShiftKeyChars[128] = {
    0, 0x1B, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 0x08, 0x09,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0x0D, 0, 'A', 'S',
    'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0, '|', 'Z', 'X', 'C', 'V',
    'B', 'N', 'M', '<', '>', '?', 0, '*', 0, ' ', 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0x4700, 0x4900, 0x4900, 0, 0x4700, 0, 0x4F00, 0, 0x4F00,
    0x5100, 0x5100, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Alt adds 0x0200; below key 42 even to empty entries.
const uint16_t AltKeyChars[128] = {
    0x0200, 0x021B, 0x0231, 0x0232, 0x0233, 0x0234, 0x0235, 0x0236,
    0x0237, 0x0238, 0x0239, 0x0230, 0x022D, 0x023D, 0x0208, 0x0209,
    0x0271, 0x0277, 0x0265, 0x0272, 0x0274, 0x0279, 0x0275, 0x0269,
    0x026F, 0x0270, 0x025B, 0x025D, 0x020D, 0x0200, 0x0261, 0x0273,
    0x0264, 0x0266, 0x0267, 0x0268, 0x026A, 0x026B, 0x026C, 0x023B,
    0x0227, 0x0260, 0x0000, 0x025C, 0x027A, 0x0278, 0x0263, 0x0276,
    0x0262, 0x026E, 0x026D, 0x022C, 0x022E, 0x022F, 0x0000, 0x022A,
    0x0000, 0x0220, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x4900,
    0x4A00, 0x4B00, 0x0000, 0x4D00, 0x0000, 0x4F00, 0x0000, 0x5100,
    0x5200, 0x5300, 0x0000, 0x027F, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

namespace {

constexpr uint8_t kPauseSequence[6] = {0x1D, 0xE0, 0x45, 0xE0, 0xC5, 0x9D};

KeyEvent g_queue[kKeyQueueSize];
int32_t g_queueCount = 0;
KeyEvent g_snapshot[kKeyQueueSize];
int32_t g_snapshotCount = 0;
bool g_queueLocked = false;
bool g_prefix = false;
// How many bytes of kPauseSequence have matched so far; 0 means no match is under way.
int g_pausePos = 0;
KeyboardHookFn g_hook = nullptr;
MouseQueryFn g_mouseShown = nullptr;
MouseQueryFn g_mouseButtons = nullptr;
bool g_installed = false;
bool g_exitRegistered = false;
PMIntVector g_savedVector;

// Reads the fixed key numbers after translation, so a translation table that moves a modifier key
// also moves its bit.
int32_t ModifierMask() {
    int32_t m = 0;
    if (KeyDownTable[56]) m |= kModLeftAlt;
    if (KeyDownTable[84]) m |= kModRightAlt;
    if (KeyDownTable[29]) m |= kModLeftCtrl;
    if (KeyDownTable[85]) m |= kModRightCtrl;
    if (KeyDownTable[42]) m |= kModLeftShift;
    if (KeyDownTable[54]) m |= kModRightShift;
    return m;
}

// The prefixed Alt and Ctrl get numbers of their own, 84 and 85, before translation. Other
// prefixed codes share the number of the plain key: 0xE0 0x48 and 0x48 both give 72.
uint8_t KeyNumber(uint8_t code, bool prefix) {
    if (prefix && code == 0x38) code = 84;
    else if (prefix && code == 0x1D) code = 85;
    return KeyTranslationTable[code];
}

void ExitRestore() { KeyboardRestore(); }

}  // namespace

void KeyboardScanCode(uint8_t byte) {
    if (g_pausePos != 0) {
        if (g_pausePos == 6) {
            g_pausePos = 0;
        } else {
            g_pausePos = kPauseSequence[g_pausePos] == byte ? g_pausePos + 1 : 0;
            if (g_pausePos == 6) return;
        }
    }
    // A 0x1D starts the match afresh wherever the previous one stood.
    if (byte == 0x1D) g_pausePos = 1;

    if (byte == 0xE0) {
        g_prefix = true;
        return;
    }
    uint8_t code = byte & 0x7F;
    bool make = (byte & 0x80) == 0;
    // Some keyboards wrap prefixed keys in a Shift the player did not press. The top bit is
    // already masked off, so both 0xE0 0x2A and 0xE0 0xAA are ignored and KeyDownTable[42] keeps
    // the real Shift's state.
    bool fakeShift = code == 0x2A && g_prefix;
    uint8_t key = KeyNumber(code, g_prefix);
    // A press of a key already down is the keyboard's auto-repeat; a held key therefore queues one
    // event, not a stream.
    bool typematic = make && KeyDownTable[key];
    if (!fakeShift && !typematic) {
        KeyDownTable[key] = make ? 1 : 0;
        // Taken after the table changes, so the event carries the modifiers as they stand with
        // this byte applied.
        int32_t mask = ModifierMask();
        // When the queue is full or locked the event is dropped, but KeyDownTable has already been
        // updated. The oldest 16 events are the ones kept.
        if (!KeyNoQueueTable[key] && !g_queueLocked && g_queueCount >= 0 && g_queueCount < kKeyQueueSize) {
            g_queue[g_queueCount] = KeyEvent{key, mask, make ? kKeyPressed : kKeyReleased};
            ++g_queueCount;
        }
    }
    g_prefix = false;
}

void KeyboardPassByte(uint8_t byte) { KeyboardScanCode(byte); }

void KeyboardReset() {
    g_queueCount = 0;
    g_snapshotCount = 0;
    std::memset(g_queue, 0, sizeof g_queue);
    std::memset(g_snapshot, 0, sizeof g_snapshot);
    g_queueLocked = false;
    g_prefix = false;
    g_pausePos = 0;
    for (int i = 0; i < 256; ++i) KeyTranslationTable[i] = static_cast<uint8_t>(i);
    std::memset(KeyDownTable, 0, sizeof KeyDownTable);
    std::memset(KeyNoQueueTable, 0, sizeof KeyNoQueueTable);
    // Modifiers are tracked in KeyDownTable and reach readers through each event's mask, so they
    // need no queue places of their own.
    for (int k : {84, 85, 29, 56, 42, 54}) KeyNoQueueTable[k] = 1;
    KeyboardFlush();
    KeyboardFlush();
}

// Replaces the snapshot, so events in it that were not yet read are gone. The lock keeps an
// interrupt from adding an event between the copy and the count's reset, where it would be lost
// uncounted.
int32_t KeyboardFlush() {
    // The DOS and BIOS keyboard buffers do not exist here: while a keyboard
    // handler is installed nothing else sees the keys.
    g_queueLocked = true;
    std::memset(g_snapshot, 0, sizeof g_snapshot);
    std::memcpy(g_snapshot, g_queue, sizeof g_queue);
    g_snapshotCount = g_queueCount;
    g_queueCount = 0;
    g_queueLocked = false;
    return g_snapshotCount;
}

int32_t KeyboardGetEvent(KeyEvent* out, int32_t index) {
    if (index < 0 || index >= g_snapshotCount) return 0;
    if (out) *out = g_snapshot[index];
    return 1;
}

// Mask bits choose what is compared: 1 the key, 2 the modifiers (an exact match), 4 the kind. A
// mask of 0 counts the whole snapshot.
int32_t KeyboardCountEvents(int32_t key, int32_t modifiers, int32_t kind, int32_t mask) {
    int32_t n = 0;
    for (int32_t i = 0; i < g_snapshotCount; ++i) {
        const KeyEvent& e = g_snapshot[i];
        if ((mask & 1) && e.key != key) continue;
        if ((mask & 2) && e.modifiers != modifiers) continue;
        if ((mask & 4) && e.kind != kind) continue;
        ++n;
    }
    return n;
}

// Returns the index after the match, ready to pass back as start: a hit at index 0 returns 1. No
// match gives -1.
int32_t KeyboardFindEvent(KeyEvent* out, int32_t start, uint8_t kind) {
    for (int32_t i = start < 0 ? 0 : start; i < g_snapshotCount; ++i) {
        if (g_snapshot[i].kind == kind) {
            if (out) *out = g_snapshot[i];
            return i + 1;
        }
    }
    return -1;
}

uint16_t ScanCodeToChar(const KeyEvent& event) {
    const uint16_t* table = NormalKeyChars;
    // Shift wins over Alt, and Alt counts only without Ctrl: Alt and Ctrl together read the normal
    // table.
    if (event.modifiers & 0x0C)
        table = ShiftKeyChars;
    else if ((event.modifiers & 0xC0) && !(event.modifiers & 0x30))
        table = AltKeyChars;
    return table[event.key & 0x7F];
}

// Returns the next press in the snapshot, flushing only once the snapshot is used up. With a press
// and its release captured, the first call returns the key, the second finds no press and returns
// 0, and the third flushes. A single 0 therefore does not mean the queue is empty.
int32_t KeyboardRead(int32_t* code) {
    int32_t result = 0;
    int32_t value = 0;
    KeyboardMouseClick[0] = KeyboardMouseClick[1] = 0;
    // A reference, so the position persists in the settings between calls.
    int32_t& pos = KeyboardSettings[kKbReadPos];
    if (pos >= g_snapshotCount) {
        KeyboardFlush();
        pos = 0;
    }
    if (g_snapshotCount > 0) {
        KeyEvent e{};
        int32_t found = KeyboardFindEvent(&e, pos, kKeyPressed);
        pos = found;
        if (found > 0) {
            value = KeyboardSettings[kKbTranslate] ? ScanCodeToChar(e) : (e.key & 0x7F);
            result = 1;
        } else {
            pos = g_snapshotCount;
        }
    }
    // The mouse stands in only when no key was found. It reports a held button, not a click, so
    // each such call answers again until release; right wins when both are down.
    if (!result && g_mouseShown && g_mouseShown()) {
        int32_t buttons = g_mouseButtons ? g_mouseButtons() : 0;
        if (buttons & 2) {
            value = KeyboardSettings[kKbMouseRightCode];
            result = 1;
        } else if (buttons & 1) {
            value = KeyboardSettings[kKbMouseLeftCode];
            result = 1;
        }
        if (result) KeyboardMouseClick[0] = KeyboardMouseClick[1] = 1;
    }
    if (code) *code = value;
    // Runs on each call, with or without a key, which keeps the hook's work going while a caller
    // polls.
    if (g_hook) g_hook();
    return result;
}

int32_t KeyboardWaitKey(int32_t* code) {
    int32_t key = 0;
    while (!KeyboardRead(&key)) {
        // A closed window (or a signal) ends the wait with no key; the quit
        // request stays raised for the frame loop.
        if (host::QuitRequested()) {
            if (code) *code = 0;
            return 0;
        }
        host::clock::Idle();
    }
    int32_t result = 1;
    int32_t next = 0;
    // Swallow the rest of a run of the same key; the first different key wins.
    while ((result = KeyboardRead(&next)) != 0) {
        if (next != key) {
            key = next;
            break;
        }
    }
    if (code) *code = key;
    return result;
}

int32_t KeyboardMenuKey(int32_t* value, const int32_t* list, int32_t code) {
    // Searches from the last entry down, so a code listed twice takes the later one. The list
    // needs 17 values; by default Enter (0x0D) is entry 8 and gives list[7]. Without a match value
    // is untouched.
    for (int i = 17; i >= 1; --i) {
        if (KeyboardSettings[kKbMenuKeys + i - 1] == code) {
            if (value && list) *value = list[i - 1];
            return 1;
        }
    }
    return 0;
}

// Copies 256 bytes, so the caller's table need not outlive the call; null keeps the current one.
void KeyboardSetTranslation(const uint8_t* table) {
    if (table) std::memcpy(KeyTranslationTable, table, sizeof KeyTranslationTable);
}

static void SwapTranslation(int a, int b) {
    uint8_t t = KeyTranslationTable[a];
    KeyTranslationTable[a] = KeyTranslationTable[b];
    KeyTranslationTable[b] = t;
}

// The reset comes first so the swaps start from the identity table; it also drops pending events
// and held keys. Scan code 16 then becomes key 30, which reads as 'a'.
void KeyboardLayoutAZERTY() {
    KeyboardReset();
    SwapTranslation(16, 30);
    SwapTranslation(17, 44);
    SwapTranslation(39, 50);
}

void KeyboardLayoutQWERTZ() {
    KeyboardReset();
    SwapTranslation(21, 44);
}

int32_t KeyboardInstall() {
    KeyboardReset();
    if (!g_installed) {
        GetPMIntVector(9, &g_savedVector);
        // The vector is taken only once the exit handler is registered, so a normal exit puts the
        // old one back. The flag outlives KeyboardRestore, so a later install does not register it
        // twice.
        if (g_exitRegistered || std::atexit(ExitRestore) == 0) {
            g_exitRegistered = true;
            SetPMIntVector(9, KeyboardLibraryISR, ProgramCodeSelector());
            g_installed = true;
        }
    }
    return g_installed ? 1 : 0;
}

// Does nothing unless installed, so the exit handler may follow an explicit call without writing
// the saved vector again.
void KeyboardRestore() {
    if (!g_installed) return;
    SetPMIntVector(9, g_savedVector.offset, g_savedVector.selector);
    g_installed = false;
}

void KeyboardLibraryISR() { KeyboardScanCode(PortReadByte(0x60)); }

void KeyboardIdle() {}

uint8_t PortReadByte(uint16_t port) {
    if (port == 0x60) return host::input::KeyboardPort();
    return 0xFF;   // nothing else of the PC's I/O space is read through here
}

void KeyboardSetHook(KeyboardHookFn fn) { g_hook = fn; }
KeyboardHookFn KeyboardGetHook() { return g_hook; }

// A null isShown turns the mouse off for KeyboardRead; a null buttons reads as no button held.
void KeyboardSetMouseQuery(MouseQueryFn isShown, MouseQueryFn buttons) {
    g_mouseShown = isShown;
    g_mouseButtons = buttons;
}
