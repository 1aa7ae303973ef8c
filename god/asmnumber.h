// Numbers in the sources of the mission assemblers (FLOW and PROG): decimal
// or 0x hexadecimal with an optional sign.
#pragma once

#include <cstdint>
#include <string>

// False for an empty or malformed text, or one whose magnitude exceeds limit.
bool ParseAsmNumber(const std::string& text, int64_t limit, int64_t* value);
