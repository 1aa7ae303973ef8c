// The monochrome debug screen: the 80 x 25 text page a second, monochrome
// adapter showed at segment B000h. Here it is a text sink: when KN_MONO names
// a file, the page exists and every refresh writes it there as 25 lines of
// text; without KN_MONO there is no monochrome adapter (the default).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::mono {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr size_t kPageSize = kColumns * kRows * 2;   // character, attribute

// Whether the machine has the adapter (KN_MONO is set and not empty).
bool Present();
// The text page: kPageSize bytes, character then attribute for each cell.
uint8_t* Page();
// Writes the page to the sink file afresh: each row's characters (control
// characters show as blanks), trailing blanks dropped, one line per row.
void Refresh();
// Clears the page and reads KN_MONO again.
void Reset();

}  // namespace host::mono
