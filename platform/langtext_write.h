// Writes the two text files that platform/langtext.h reads: misctext.iff (the
// language names in DESC, then named text tables) and radiotxt.iff (DESC, then
// the radio texts in RDIO). Every entry holds one string per language, in the
// order of the language names. Both files end with an "END " chunk, since the
// reader finds their chunks by name and a search by name never returns a
// file's last chunk. For the data builder and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A named table of misctext.iff: entries[i] holds entry i in every language.
struct TextTable {
    std::string chunk;   // 4 characters
    std::vector<std::vector<std::string>> entries;
};

struct RadioTextEntry {
    std::vector<std::string> texts;   // one per language
    int32_t value;
};

// The images, or false with the reason for what the reader could not read
// back: no language, a language name over 40 characters, an entry without
// exactly one string per language, a string with a NUL or too long for the
// chunk reader, a chunk name that is not 4 characters, repeated, or one the
// file needs for itself (DESC, END).
bool MiscTextImage(const std::vector<std::string>& languages, const std::vector<TextTable>& tables,
                   std::string* image, std::string* error);
bool RadioTextImage(const std::vector<std::string>& languages, const std::vector<RadioTextEntry>& entries,
                    std::string* image, std::string* error);
