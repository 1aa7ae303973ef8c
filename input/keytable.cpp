// Key table, joystick map, input maps and the frame's command list.
#include "input/keytable.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/input.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/bytes.h"

KeyTableEntry FlightKeyTable[kKeyCommandCount];
int32_t FlightKeyCodes[kKeyCommandCount];
int32_t FlightJoystickMap[kKeyCommandCount];

namespace {

KeyTableEntry* g_keys = FlightKeyTable;
int32_t* g_keyCodes = FlightKeyCodes;
int32_t* g_joyMap = FlightJoystickMap;
JoystickReadFn g_joyReader = nullptr;
InputLogFn g_log = nullptr;
InputOptionsScreenFn g_optionsScreen = nullptr;

void Put32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t Get32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }

// A joystick map entry names one of the 14 logical buttons or none.
int32_t CheckedJoyEntry(int32_t v) { return (v >= 0 && v < 14) ? v : -1; }

// Reads a whole file when it has exactly the expected size.
bool ReadExact(const char* dosPath, uint8_t* buf, size_t size) {
    FILE* f = host::OpenFile(dosPath, "rb");
    if (!f) return false;
    size_t got = std::fread(buf, 1, size, f);
    bool more = std::fgetc(f) != EOF;
    std::fclose(f);
    return got == size && !more;
}

// A map file through the file locator (local file, archive trees, CD
// catalog), taken only when it has exactly the expected size: a larger one
// is never copied over the table, a shorter one would leave it half old.
bool LoadExact(const char* name, uint8_t* buf, size_t size) {
    return LoadWholeFileInto(buf, static_cast<uint32_t>(size), name) == 1 && LastLoadedSize == size;
}

// Replaced whole: a failed write never leaves the player's map half written.
bool WriteAll(const char* dosPath, const uint8_t* buf, size_t size) {
    return host::ReplaceWholeFile(dosPath, buf, size);
}

// Bounded reader over the chunk data of input.iff.
struct Reader {
    const uint8_t* p;
    size_t size;
    size_t pos = 0;
    const char* failure = nullptr;

    bool Need(size_t n, const char* what) {
        if (failure) return false;
        if (size - pos < n) {
            failure = what;
            return false;
        }
        return true;
    }
    int32_t Long(const char* what) {
        if (!Need(4, what)) return 0;
        int32_t v = Get32(p + pos);
        pos += 4;
        return v;
    }
    int8_t Byte(const char* what) {
        if (!Need(1, what)) return 0;
        return static_cast<int8_t>(p[pos++]);
    }
    std::string String(const char* what) {
        if (failure) return {};
        const void* end = std::memchr(p + pos, 0, size - pos);
        if (!end) {
            failure = what;
            return {};
        }
        size_t len = static_cast<const uint8_t*>(end) - (p + pos);
        std::string s(reinterpret_cast<const char*>(p + pos), len);
        pos += len + 1;
        return s;
    }
};

// The variant of a '~'-separated text for a language; the whole text when it
// has fewer variants.
std::string Variant(const std::string& text, int32_t language) {
    size_t start = 0;
    for (int32_t i = 0; i < language; ++i) {
        size_t tilde = text.find('~', start);
        if (tilde == std::string::npos) return text;
        start = tilde + 1;
    }
    size_t end = text.find('~', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CopyName(char* dest, size_t slot, const std::string& s, size_t maxChars) {
    std::memset(dest, 0, slot);
    std::memcpy(dest, s.data(), s.size() < maxChars ? s.size() : maxChars);
}

}  // namespace

void GetKeyTables(KeyTableEntry** keys, int32_t** keyCodes, int32_t** joystickMap) {
    if (keys) *keys = g_keys;
    if (keyCodes) *keyCodes = g_keyCodes;
    if (joystickMap) *joystickMap = g_joyMap;
}

void SetKeyTables(KeyTableEntry* keys, int32_t* keyCodes, int32_t* joystickMap) {
    if (keys) g_keys = keys;
    if (keyCodes) g_keyCodes = keyCodes;
    if (joystickMap) g_joyMap = joystickMap;
}

void ClearKeyBuffer() {
    for (int i = 0; i < kKeyCommandCount; ++i) {
        g_keys[i].pressed = 0;
        g_keys[i].ready = 1;
    }
    LastKeyCode = 0;
}

void PressKeyCommand(int32_t command) {
    if (command < 0 || command >= kKeyCommandCount) return;
    g_keys[command].pressed = 1;
    g_keys[command].ready = 0;
}

void InputSetJoystickReader(JoystickReadFn fn) { g_joyReader = fn; }

InputRecord GetInputCommands() {
    InputRecord r{};
    auto add = [&r](int i) {
        if (r.count < kKeyCommandCount) r.command[r.count++] = static_cast<uint8_t>(i);
    };
    for (int i = 0; i < kContinuousCommands; ++i) {
        KeyTableEntry& e = g_keys[i];
        if (e.code != kNoKey && (e.pressed == 1 || e.ready == 0)) {
            add(i);
            e.ready = 1;
        }
    }
    for (int i = kContinuousCommands; i < kKeyCommandCount; ++i) {
        if (g_keys[i].ready == 0) {
            add(i);
            g_keys[i].ready = 1;
        }
    }
    AddJoystickCommands(&r);
    return r;
}

void AddJoystickCommands(InputRecord* r) {
    if (JoyConfig.kind < 1) return;
    if (g_joyReader) g_joyReader(&JoyState);
    const int32_t buttons = JoyState.buttons;
    const bool changed = buttons != JoyPrevState.buttons;
    for (int j = 0; j < kKeyCommandCount && r->count < kKeyCommandCount; ++j) {
        const int32_t entry = g_joyMap[j];
        // Entries outside the 14 buttons are no binding.
        if (entry < 0 || entry >= 14) continue;
        if (buttons == JoyConfig.ButtonCodes[entry] && (j < kContinuousCommands || buttons == 1 || changed))
            r->command[r->count++] = static_cast<uint8_t>(j);
    }
}

void KeyTableToBytes(const KeyTableEntry* table, uint8_t* out) {
    for (int i = 0; i < kKeyCommandCount; ++i) {
        uint8_t* p = out + i * kKeyRecordSize;
        p[0] = static_cast<uint8_t>(table[i].code);
        p[1] = static_cast<uint8_t>(table[i].code >> 8);
        p[2] = table[i].pressed;
        p[3] = table[i].ready;
        std::memcpy(p + 4, table[i].name, 40);
    }
}

bool KeyTableFromBytes(const uint8_t* data, size_t size, KeyTableEntry* table) {
    if (!data || size != kKeyMapFileSize) return false;
    // Every command's name is text: a file of the right size that is not a
    // key map (damaged, another file copied over it) would otherwise
    // scramble the keys without a word.
    for (int i = 0; i < kKeyCommandCount; ++i) {
        const uint8_t* name = data + i * kKeyRecordSize + 4;
        for (int c = 0; c < 39 && name[c] != 0; ++c)
            if (name[c] < 0x20 || name[c] == 0x7F) return false;
    }
    for (int i = 0; i < kKeyCommandCount; ++i) {
        const uint8_t* p = data + i * kKeyRecordSize;
        table[i].code = static_cast<uint16_t>(p[0] | p[1] << 8);
        table[i].pressed = 0;
        table[i].ready = 1;
        std::memcpy(table[i].name, p + 4, 40);
        table[i].name[39] = 0;
    }
    return true;
}

void JoystickMapToBytes(const int32_t* map, uint8_t* out) {
    for (int i = 0; i < kKeyCommandCount; ++i) Put32(out + 4 * i, map[i]);
}

bool JoystickMapFromBytes(const uint8_t* data, size_t size, int32_t* map) {
    if (!data || size != kJoyMapFileSize) return false;
    for (int i = 0; i < kKeyCommandCount; ++i) map[i] = CheckedJoyEntry(Get32(data + 4 * i));
    return true;
}

bool LoadKeyMap(const char* dosPath, KeyTableEntry* table) {
    uint8_t buf[kKeyMapFileSize];
    return LoadExact(dosPath, buf, sizeof buf) && KeyTableFromBytes(buf, sizeof buf, table);
}

bool SaveKeyMap(const char* dosPath, const KeyTableEntry* table) {
    uint8_t buf[kKeyMapFileSize];
    KeyTableToBytes(table, buf);
    return WriteAll(dosPath, buf, sizeof buf);
}

bool LoadJoyMap(const char* dosPath, int32_t* map) {
    uint8_t buf[kJoyMapFileSize];
    return LoadExact(dosPath, buf, sizeof buf) && JoystickMapFromBytes(buf, sizeof buf, map);
}

bool SaveJoyMap(const char* dosPath, const int32_t* map) {
    uint8_t buf[kJoyMapFileSize];
    JoystickMapToBytes(map, buf);
    return WriteAll(dosPath, buf, sizeof buf);
}

namespace {

// Zeroes and installs the flight tables, reads input.iff's chunk data, sets
// the default calibration and asks whether Windows runs underneath.
bool ReadInputData(const uint8_t* data, size_t size, int32_t language, std::string* error) {
    std::memset(FlightKeyTable, 0, sizeof FlightKeyTable);
    std::memset(FlightKeyCodes, 0, sizeof FlightKeyCodes);
    std::memset(FlightJoystickMap, 0, sizeof FlightJoystickMap);
    JoyState = JoystickState{};
    JoyPrevState = JoystickState{};
    JoyConfig = JoystickConfig{};
    SetKeyTables(FlightKeyTable, FlightKeyCodes, FlightJoystickMap);

    Reader in{data, data ? size : 0};
    for (int i = 0; i < kKeyCommandCount; ++i) {
        FlightKeyTable[i].code = static_cast<uint16_t>(in.Long("a key code is missing"));
        FlightKeyTable[i].pressed = 0;
        FlightKeyTable[i].ready = 1;
        CopyName(FlightKeyTable[i].name, 40, Variant(in.String("a command name is not terminated"), language), 38);
    }
    for (int i = 0; i < kKeyCommandCount; ++i)
        FlightJoystickMap[i] = CheckedJoyEntry(in.Long("the joystick map is cut short"));
    for (int i = 0; i < 14; ++i) {
        JoyConfig.ButtonCodes[i] = in.Long("a button code is missing");
        CopyName(JoyConfig.buttonNames[i], 20, Variant(in.String("a button name is not terminated"), language), 19);
    }
    JoyConfig.throttleAxis = in.Byte("the throttle axis flag is missing");
    JoyConfig.rudderAxis = in.Byte("the rudder axis flag is missing");
    JoyConfig.readCount = in.Long("the port read count is missing");
    JoyConfig.sensitivityShift = in.Long("the sensitivity shift is missing");
    JoyConfig.deadZone = in.Long("the dead zone is missing");
    if (in.failure) {
        if (error) *error = std::string("input file: ") + in.failure + " at byte " + std::to_string(in.pos);
        return false;
    }

    for (int a = 0; a < 4; ++a) {
        JoyConfig.axis[a][0] = 255;
        JoyConfig.axis[a][1] = 0;
        JoyConfig.axis[a][2] = 127;
    }
    // The multiplex interrupt's Windows version query: AX comes back 0 only
    // under enhanced-mode Windows, with the version in BH.BL.
    void* pm = nullptr;
    uint32_t rm = 0, rmSize = 0;
    RealBufferInfo(&pm, &rm, &rmSize);
    RealModeRegs regs;
    regs.eax = 0x160A;
    RealModeInterrupt(0x2F, &regs);
    JoyNoWindows = (regs.eax & 0xFFFF) == 0 ? 0 : 1;
    if (JoyNoWindows == 0 && g_log) {
        char line[40];
        std::snprintf(line, sizeof line, "Windows %d.%d detected!", static_cast<int>((regs.ebx >> 8) & 0xFF),
                      static_cast<int>(regs.ebx & 0xFF));
        g_log(line);
    }
    JoyConfig.throttleInvert = 1;
    JoyConfig.kind = 1;
    return true;
}

// joycal.dat replaces the whole configuration; without it there is no joystick.
// A value no calibration writes is named in the log; the stick's axes then do
// nothing (the calibration is not usable) instead of flying a stick at rest.
void LoadJoystickCalibration() {
    uint8_t cal[kJoystickConfigFileSize];
    if (!ReadExact("joycal.dat", cal, sizeof cal) || !JoystickConfigFromBytes(cal, sizeof cal, &JoyConfig)) {
        JoyConfig.kind = 0;
        return;
    }
    const std::string wrong = JoystickConfigDamage(JoyConfig);
    if (wrong.empty()) return;
    ErrorLogNote("joycal.dat: %s (the file is damaged): the joystick's axes do nothing until CALIBRATE is done on "
                 "the options screen's JOYSTICK page",
                 wrong.c_str());
    if (JoyConfig.kind > 6) JoyConfig.kind = 0;
}

// A missing or damaged map file leaves the table as input.iff filled it.
void LoadNumberedMaps(int32_t keyMap, int32_t joyMap) {
    char name[32];
    std::snprintf(name, sizeof name, "keymap%02d.kmp", static_cast<int>(keyMap));
    LoadKeyMap(name, FlightKeyTable);
    std::snprintf(name, sizeof name, "joymap%02d.jmp", static_cast<int>(joyMap));
    LoadJoyMap(name, FlightJoystickMap);
}

// The start-up's maps, as the settings file chooses them. One that is
// missing or damaged leaves the standard keys (or buttons) and says so in
// the error log: a player whose keys do nothing learns why.
void LoadChosenMaps(const char* settingsFile) {
    struct Chosen {
        const char* key;
        const char* pattern;
        const char* what;
        const char* fallback;
        bool (*load)(const char*);
    } const chosen[] = {
        {"LoadKeyMap", "keymap%02d.kmp", "Key map", "the standard keys are used",
         [](const char* n) { return LoadKeyMap(n, FlightKeyTable); }},
        {"LoadJoyMap", "joymap%02d.jmp", "Joystick map", "the standard joystick buttons are used",
         [](const char* n) { return LoadJoyMap(n, FlightJoystickMap); }},
    };
    for (const Chosen& c : chosen) {
        char named[16];
        GetPrivateProfileString("Init", c.key, "", named, sizeof named, settingsFile);
        const int32_t n = GetPrivateProfileInt("Init", c.key, 0, settingsFile);
        char name[32];
        std::snprintf(name, sizeof name, c.pattern, static_cast<int>(n));
        if (c.load(name)) continue;
        const std::string why = named[0] ? std::string(", chosen by ") + c.key + "=" + named + " in " + settingsFile + ","
                                         : std::string(", the default (") + settingsFile + " has no " + c.key + "),";
        ErrorLogFileNote(c.what, name, why.c_str(), c.fallback);
    }
}

}  // namespace

bool InputInitFromData(const uint8_t* data, size_t size, int32_t language, int32_t keyMap, int32_t joyMap,
                       std::string* error) {
    if (!ReadInputData(data, size, language, error)) return false;
    LoadJoystickCalibration();
    LoadNumberedMaps(keyMap, joyMap);
    if (error) error->clear();
    return true;
}

void InputSetLogHook(InputLogFn fn) { g_log = fn; }

void InputSetOptionsScreen(InputOptionsScreenFn fn) { g_optionsScreen = fn; }

namespace {

// [Path] Campaign of the settings file, at most 60 characters, with its '\'.
std::string CampaignDirectory(const char* settingsFile) {
    char dir[61];
    GetPrivateProfileString("Path", "Campaign", "..\\data\\iff", dir, sizeof dir, settingsFile);
    return std::string(dir) + "\\";
}

}  // namespace

void InputInit(const char* name, const char* settingsFile, bool skipFirstRun) {
    const std::string path = CampaignDirectory(settingsFile) + name + ".iff";
    IffForm form = iffLoadForm(path.c_str());
    IffChunk chunk = iffOpenForm(form);
    std::string error;
    const bool read = ReadInputData(chunk.data, static_cast<size_t>(chunk.end - chunk.data), GetLanguage(), &error);
    iffCloseForm(&form);
    if (!read) FatalError(101, path.c_str(), "%s", error.c_str());

    // The first-run screen may save a calibration and choose the maps, so it
    // comes before they are read.
    if (!skipFirstRun && !host::FileExists("onetime.dat") && g_optionsScreen) g_optionsScreen(1);
    LoadJoystickCalibration();
    const std::string note = JoystickStartNote(host::input::JoystickName(), JoyConfig);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    LoadChosenMaps(settingsFile);
    // The frame's commands read the port first.
    InputSetJoystickReader(ReadJoystick);
}

std::vector<uint8_t> BuildInputChunkData(const InputFileContents& c) {
    std::vector<uint8_t> out;
    auto put32 = [&out](int32_t v) {
        uint8_t b[4];
        Put32(b, v);
        out.insert(out.end(), b, b + 4);
    };
    auto putString = [&out](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (int i = 0; i < kKeyCommandCount; ++i) {
        put32(c.keyCode[i]);
        putString(c.commandName[i]);
    }
    for (int i = 0; i < kKeyCommandCount; ++i) put32(c.joystickMap[i]);
    for (int i = 0; i < 14; ++i) {
        put32(c.buttonCode[i]);
        putString(c.buttonName[i]);
    }
    out.push_back(static_cast<uint8_t>(c.throttleAxis));
    out.push_back(static_cast<uint8_t>(c.rudderAxis));
    put32(c.readCount);
    put32(c.sensitivityShift);
    put32(c.deadZone);
    return out;
}
