// The options screen: a full-screen 640x480 LED-style menu of pages loaded
// from menu.iff, run in a loop of its own (the mission clock frozen) until the
// player leaves it. The pages, their settings and files are options/optpages.
#pragma once

#include <cstdint>

// 0 at entry, 1 after a confirmed quit, 2 after a confirmed end of mission.
extern int32_t OptionsResult;
// Key names by scan code, as keytrans.iff gives them.
extern char KeyNames[128][25];

// mode 0: the normal screen (from the flight or the map); mode 1: the
// first-run screen, which opens on the joystick page and leaves onetime.dat.
// Returns 0 at once when the 640x480 screen cannot be set, else 1.
int32_t OptionsScreen(int32_t mode);
// The screen's scratch files (the key tables it can go back to and the
// settings backups of its pages) live only while it is up: any found at
// start-up are a killed run's, and are removed.
void OptionsRemoveScratchFiles();

// The options command of the flight: pauses the sound, runs the screen, and
// unless the mission ends or the player quits, redraws the flight view and
// resumes the sound.
void OptionsCommand();
constexpr int32_t kOptionsCommand = 84;

// The key text of a key code: modifier prefix and key name; empty for no key.
void OptionsKeyText(uint16_t code, char* out, int32_t size);
// Loads the pages from menu.iff in the Campaign directory (fatal 50 when it is
// missing or damaged), with the items the machine cannot use disabled.
void OptionsLoadPages(const char* path);
// Loads KeyNames from keytrans.iff (fatal 50 when missing or damaged).
void OptionsLoadKeyNames(const char* path);
