// Writes error.iff, the localised fatal-error messages that FatalError
// (platform/ferror.h) shows: the first chunk holds the entries, each a
// little-endian 32-bit number and a NUL-terminated text with its language
// variants separated by '~'; the list ends with entry 1000. Entries 0..99 are
// looked up, every higher fatal number shows entry 99. For the data builder
// and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kErrorFileCatchAll = 99;
constexpr int32_t kErrorFileLastEntry = 1000;
// Room for one variant in the 512-character message, which also takes
// " - ", the detail and ".\n\n".
constexpr size_t kErrorTextVariantMax = 255;

struct ErrorFileEntry {
    int32_t number;
    std::string text;
};

// The file image: the entry chunk, then an "END " chunk. Refuses (false, with
// the reason) entries the reader would never show: numbers outside 0..99 other
// than the closing 1000, repeated numbers, anything after entry 1000 or a
// missing entry 1000, texts with a NUL or an over-long variant.
bool ErrorFileImage(const std::vector<ErrorFileEntry>& entries, std::string* image, std::string* error);
