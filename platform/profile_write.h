// Writes whole settings files in the form the program's own reader
// (platform/profile.h) takes them: per section its exact header line, then
// its entries as "key=value" lines with no blanks, then an empty line, which
// ends the section for the reader. For the data builder and the tests.
#pragma once

#include <string>
#include <vector>

struct ProfileEntry {
    std::string key;
    std::string value;
};

struct ProfileSection {
    std::string name;
    std::vector<ProfileEntry> entries;
};

// Longest line the reader keeps whole (its 512-byte buffer less the line end).
constexpr size_t kProfileLineMax = 510;

// The file's text with DOS line ends. Refuses (false, with the reason) what
// the reader could not give back as written: an empty or repeated section or
// key, a key with a blank or '=', a value with '=' (the reader takes the text
// after the last one), control characters, or a line longer than the reader
// keeps.
bool ProfileFileText(const std::vector<ProfileSection>& sections, std::string* text, std::string* error);
