// The characters of one row of the debug console's page, a blank for an
// empty cell.
#pragma once

#include <cstdint>
#include <string>

#include "host/mono.h"

inline std::string MonoPageRow(int row) {
    std::string s;
    const uint8_t* page = host::mono::Page();
    for (int col = 0; col < host::mono::kColumns; ++col) {
        const uint8_t ch = page[(row * host::mono::kColumns + col) * 2];
        s.push_back(ch ? static_cast<char>(ch) : ' ');
    }
    return s;
}
