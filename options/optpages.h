// The options pages as item values, and the bridge between them, the
// program's live settings and the settings files: reading a page's keys into
// the program, showing the program's settings as item values, applying item
// values and writing them, the per-page backups of both settings files, the
// graphics defaults of defaults.ini and the key, joystick-map and
// calibration files the pages write.
#pragma once

#include <cstdint>

#include "platform/utils.h"   // FileCopy

constexpr int32_t kOptionsPages = 16;
constexpr int32_t kOptionsItems = 55;

enum OptionsItemKind : uint8_t {
    kItemDisabled = 0,
    kItemAction = 1,
    kItemLink = 2,
    kItemChoice = 3,
    kItemChoiceLink = 4,
    kItemSlider = 5,
    kItemCheck = 6,
    kItemKey = 7,
    kItemJoystick = 8,
};

struct OptionsPage {
    int32_t parent;                      // -1 for the top page
    char title[40];
    int32_t itemCount;
    char label[kOptionsItems][40];
    int32_t x[kOptionsItems], y[kOptionsItems];
    uint8_t kind[kOptionsItems];
    int32_t parameter[kOptionsItems];    // link target, command or button index; -1 none
    int32_t value[kOptionsItems];
    char leftText[kOptionsItems][10], rightText[kOptionsItems][10];
};

extern OptionsPage OptionsPages[kOptionsPages];
extern int32_t OptionsPageCount;
// 1 when the settings ask for 320x240, 0 for 640x480.
extern int32_t WantLowRes;

// The build's own settings file and the other build's.
const char* OwnSettingsFile();
const char* OtherSettingsFile();

// Writes the value ("%d") to the other file first when `both`, then to the
// own file; the result is that of the last write.
int32_t WriteOptionInt(const char* section, const char* key, int32_t value, int32_t both);
// zq.ini and tut.ini to (or back from) "zq.$NN" and "tut.$NN" of page n.
// A backup that cannot be made is removed and noted in the error log (0); a
// restore takes only the backups made since the screen's backups were last
// deleted, so it cannot empty a settings file or bring back an older one.
int32_t BackupSettings(int32_t n);
int32_t RestoreSettings(int32_t n);
// Deletes both backups of every page index.
void DeleteSettingsBackups();

void ReadOptionsPage(int32_t n);
// Applies the page's item values to the program and writes them; each
// settings file is rewritten once.
void ApplyOptionsPage(int32_t n);
// ACCEPT on page n: the page and the pages it holds (the gameplay page's flight
// model and realism pages, the video page's graphics page) applied, each
// settings file rewritten once for all of them.
void AcceptOptionsPage(int32_t n);
void FillOptionsPage(int32_t n);
void RestoreGraphicsDefaults();

// The presets the pages compare against and copy: graphics (page 6 items
// 0..7), flight model (page 8 items 0..8), realism (landings and page 9
// items 4..6).
extern const int32_t kGraphicsPresets[3][8];
extern const int32_t kFlightModelPresets[3][9];
extern const int32_t kRealismPresets[3][4];
// Page 14 items 1..14 by joystick kind: 1 when the button is used.
bool JoystickKindHasButton(int32_t kind, int32_t button);

// Message boxes of the pages (title, text, prompt of popup.iff): the options
// screen installs its own box; unset, nothing is shown.
using OptionsMessageFn = void (*)(int32_t title, const char* text, int32_t prompt);
void OptionsSetMessageHook(OptionsMessageFn fn);
void OptionsMessage(int32_t title, const char* text, int32_t prompt);

// The key and joystick files of the pages: the key table image (6688 bytes)
// and the joystick map (608 bytes) and configuration (409 bytes). Loads
// accept only a file of exactly the size; saves replace a file whole or not
// at all. 1 done, 0 not.
int32_t SaveKeyTableFile(const char* name);
int32_t LoadKeyTableFile(const char* name);
int32_t SaveJoystickMapFile(const char* name);
int32_t LoadJoystickMapFile(const char* name);
int32_t SaveJoystickConfigFile();
