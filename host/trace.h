// A line-by-line text sink for tests: with KN_TRACE=file the program appends
// the lines it is given to that file (god/trace.cpp says what it writes).
// Without the variable nothing is opened and nothing is written.
#pragma once

namespace host {

bool TraceOn();
// Appends one line and its newline.
void TraceWrite(const char* line);

}  // namespace host
