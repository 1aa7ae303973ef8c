// The word a key is spoken by: its speech file is "key" and this word (cut
// to 8 characters). Keys whose names are signs or several words have a fixed
// word; the others are spoken by their name.
#pragma once

#include <cstdint>

const char* SpokenKeyWord(int32_t scan, const char* name);
