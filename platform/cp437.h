// The DOS character set of the game's texts (code page 437), and its text as
// a Linux terminal shows it.
#pragma once

#include <string>

// Unicode code points of the set's upper half, from 0x80 on.
extern const char16_t kCp437High[128];

// A NUL-terminated text of the set as UTF-8.
std::string Cp437ToUtf8(const char* text);
