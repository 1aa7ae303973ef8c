// The flight keyboard handler and the developer commands' line entry.
#include "input/keyboard.h"

#include <cstring>

#include "host/host.h"
#include "host/quit.h"
#include "input/kbdlib.h"
#include "input/keytable.h"
#include "platform/dos.h"

volatile KeyCode LastKeyCode = 0;
uint8_t KeyAltHeld, KeyShiftHeld, KeyCtrlHeld;
int32_t KeyTableIgnore = 0;

// Scan code -> character for line entry; only the first byte of each entry.
#define E(c) c, 0, 0, 0
const uint8_t TextEntryChars[60 * 4] = {
    E(' '), E(' '), E('1'), E('2'), E('3'), E('4'), E('5'), E('6'), E('7'), E('8'),
    E('9'), E('0'), E(' '), E(' '), E(' '), E(' '), E('Q'), E('W'), E('E'), E('R'),
    E('T'), E('Y'), E('U'), E('I'), E('O'), E('P'), E(' '), E(' '), E(' '), E(' '),
    E('A'), E('S'), E('D'), E('F'), E('G'), E('H'), E('J'), E('K'), E('L'), E(' '),
    E(' '), E(' '), E(' '), E(' '), E('Z'), E('X'), E('C'), E('V'), E('B'), E('N'),
    E('M'), E(' '), E(' '), E(' '), E(' '), E(' '), E(' '), E(' '), E(' '), E(' '),
};
#undef E

namespace {

bool g_extended = false;
// A press whose release came before anything read it: screens that look at
// the last code once a pass would lose a tap shorter than their pass.
// g_beforePrefix keeps the code that stood before an E0 prefix, which the
// prefix byte clears.
KeyCode g_pressNotTaken = 0;
KeyCode g_tap = 0;
KeyCode g_beforePrefix = 0;
PMIntVector g_oldVector;
bool g_installed = false;
const int32_t* g_tutorRunning = nullptr;
void (*g_tutorHeldKey)(int32_t command) = nullptr;
ModalKeyWaitFn g_modalWait = nullptr;

// The command entries that stay live while the tutorial freezes the simulation.
constexpr int kTutorLiveEntries[] = {83, 84, 87, 88, 95, 138, 139};

KeyCode PlainKeyWait(int32_t, const char*, int32_t) {
    LastKeyCode = 0;
    // A closed window ends the wait with no key; the quit stays raised for
    // the frame loop.
    while (LastKeyCode == 0 && !host::QuitRequested()) host::clock::Idle();
    return LastKeyCode;
}

KeyCode ModalWait(const char* text) {
    LastKeyCode = 0;
    return (g_modalWait ? g_modalWait : PlainKeyWait)(0, text, 2);
}

// Waits for a key release; the line entry reads keys on their release.
uint8_t NextReleasedScanCode(const char* text) {
    KeyCode code;
    do {
        code = ModalWait(text);
        // A closed window ends the entry as Enter does; its wait no longer waits.
        if (host::QuitRequested()) return 28;
    } while (!(code & 0x80));
    return code & 0x7F;
}

// One physical key, whatever the modifiers: the E0 prefix (the top three
// bits of the high byte, which no plain modifier byte has) and the make code.
bool SameKey(uint16_t a, uint16_t b) {
    const bool extendedA = ((a >> 8) & 0xE0) == 0xE0, extendedB = ((b >> 8) & 0xE0) == 0xE0;
    return extendedA == extendedB && (a & 0x7F) == (b & 0x7F);
}

void MarkKeyTable(KeyCode code) {
    KeyTableEntry* table = nullptr;
    GetKeyTables(&table, nullptr, nullptr);
    if (!table) return;
    if (g_tutorRunning) {
        if (code == table[36].code) return;
        if (*g_tutorRunning == 0) {
            for (int i : kTutorLiveEntries) {
                if (table[i].code == code) {
                    table[i].pressed = 1;
                    table[i].ready = 0;
                }
            }
            if (g_tutorHeldKey && !(code & 0x80))
                for (int i = 0; i < kKeyCommandCount; ++i)
                    if (table[i].code != kNoKey && table[i].code == code) g_tutorHeldKey(i);
            return;
        }
    }
    // A release ends every combination of its key, whatever modifier is
    // held now: a Shift let go before its key must not leave the shifted
    // command held.
    const bool release = (code & 0x80) != 0;
    for (int i = 0; i < kKeyCommandCount; ++i) {
        KeyTableEntry& e = table[i];
        uint16_t c = e.code;
        if (c == kNoKey) continue;
        if (c == code) {
            e.pressed = 1;
            e.ready = 0;
        } else if (release && SameKey(c, code)) {
            e.pressed = 0;
        }
    }
}

// A modifier let go ends the commands held with it.
void ReleaseModifier(uint16_t modifierHigh) {
    KeyTableEntry* table = nullptr;
    GetKeyTables(&table, nullptr, nullptr);
    if (!table) return;
    for (int i = 0; i < kKeyCommandCount; ++i) {
        uint16_t c = table[i].code;
        if (c != kNoKey && ((c >> 8) | 0xE0) == ((modifierHigh >> 8) | 0xE0) && (c >> 8) != 0 && (c >> 8) != 0xE0)
            table[i].pressed = 0;
    }
}

// Copies the work text like strncpy into a destination of n bytes.
void CopyOut(char* dest, const char* work, int32_t n) {
    if (!dest || n <= 0) return;
    size_t len = strnlen(work, static_cast<size_t>(n));
    std::memcpy(dest, work, len);
    std::memset(dest + len, 0, static_cast<size_t>(n) - len);
}

}  // namespace

void KeyboardISR() {
    KeyCode previous = LastKeyCode;
    uint8_t byte = PortReadByte(0x60);
    LastKeyCode = byte;
    KeyboardPassByte(byte);
    if (previous == byte) return;
    if (byte == 0xE0) {
        g_extended = true;
        g_beforePrefix = previous;
        LastKeyCode = 0;
        return;
    }
    const KeyCode before = g_extended ? g_beforePrefix : previous;
    KeyCode code = byte;
    if (byte == 0xD4) code = 0;
    if ((byte & 0x7F) == 0x38 || byte == 0x2A || (byte == 0x36 && !g_extended) || byte == 0xAA ||
        (byte == 0xB6 && !g_extended) || (byte & 0x7F) == 0x1D)
        code = 0;
    bool shift = KeyDownTable[42] || KeyDownTable[54];
    bool alt = KeyDownTable[56] || KeyDownTable[84];
    bool ctrl = KeyDownTable[29] || KeyDownTable[85];
    if (!KeyTableIgnore && !g_tutorRunning) {
        if (KeyAltHeld && !alt) ReleaseModifier(0x3800);
        if (KeyShiftHeld && !shift) ReleaseModifier(0x3600);
        if (KeyCtrlHeld && !ctrl) ReleaseModifier(0x1D00);
    }
    KeyAltHeld = alt;
    KeyShiftHeld = shift;
    KeyCtrlHeld = ctrl;
    if (alt) code |= 0x3800;
    else if (shift) code |= 0x3600;
    else if (ctrl) code |= 0x1D00;
    if (g_extended) {
        code |= 0xE000;
        g_extended = false;
    }
    LastKeyCode = code;
    // A tap: the release follows its own press directly, which nobody took
    // while it was the last code (and nobody cleared in between).
    const bool press = (code & 0x7F) != 0 && !(code & 0x80);
    g_tap = !press && (code & 0x7F) != 0 && before == (code & 0xFF7F) && g_pressNotTaken == before ? before : 0;
    g_pressNotTaken = press ? code : 0;
    if (!KeyTableIgnore) MarkKeyTable(code);
    // End of interrupt: nothing to acknowledge on the host.
}

void InstallKeyboardISR() {
    if (g_installed) return;
    GetPMIntVector(9, &g_oldVector);
    SetPMIntVector(9, KeyboardISR, ProgramCodeSelector());
    g_installed = true;
}

void RemoveKeyboardISR() {
    if (!g_installed) return;
    SetPMIntVector(9, g_oldVector.offset, g_oldVector.selector);
    g_installed = false;
}

int32_t LastKeyState(KeyCode code) {
    KeyCode last = LastKeyCode;
    if (last == static_cast<KeyCode>(code | 0x80)) return 1;
    if (last == code) return 2;
    return 0;
}

bool LastKeyPressed(KeyCode code) {
    const KeyCode last = LastKeyCode;
    if (last == code) {
        if (g_pressNotTaken == code) g_pressNotTaken = 0;
        return true;
    }
    if (g_tap == code && last == static_cast<KeyCode>(code | 0x80)) {
        g_tap = 0;
        return true;
    }
    return false;
}

void KeyboardGetText(char* dest, int32_t n) {
    constexpr int32_t kWork = 80;
    if (n > kWork) n = kWork;
    char work[kWork + 1] = {};
    KeyTableIgnore = 1;
    int32_t i = 0;
    while (i < n - 1) {
        uint8_t sc = NextReleasedScanCode(work);
        if (sc == 28) break;
        if (i < n - 2 && sc < 60) {
            work[i] = static_cast<char>(TextEntryChars[sc * 4]);
            ++i;
            work[i] = 0;
        }
    }
    if (n >= 1) work[n - 1] = 0;
    CopyOut(dest, work, n);
    KeyTableIgnore = 0;
}

void KeyboardGetNumber(char* dest, int32_t n) {
    constexpr int32_t kWork = 30;
    char work[kWork] = {};
    KeyTableIgnore = 1;
    int32_t i = 0;
    while (i < n - 1) {
        uint8_t sc = NextReleasedScanCode(work);
        if (sc == 28) break;
        if (sc < 2 || sc > 11) continue;
        if (i < kWork - 1) {
            work[i] = static_cast<char>(sc == 11 ? '0' : '0' + (sc - 1));
            work[i + 1] = 0;
        }
        ++i;
    }
    CopyOut(dest, work, n);
    KeyTableIgnore = 0;
}

void KeyboardSetTutorRules(const int32_t* simulationRunning) { g_tutorRunning = simulationRunning; }
void KeyboardSetTutorHeldKeyHook(void (*hook)(int32_t command)) { g_tutorHeldKey = hook; }
void KeyboardSetModalKeyWait(ModalKeyWaitFn fn) { g_modalWait = fn; }
