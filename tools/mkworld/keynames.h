// The demo's key names by scan code, as keytrans.iff holds them; the options
// screen shows them and the tutorial speaks and writes them.
#pragma once

#include <string>

namespace mkworld {

constexpr int kDemoKeyNames = 89;   // scan codes 0..88 have a name; the rest "KEY n"
extern const char* const kKeyNames[kDemoKeyNames];
// keytrans.iff's KEYS chunk: 128 entries of scan code and name.
std::string KeyTransChunk();

}  // namespace mkworld
