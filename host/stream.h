// Stream operations the C library lacks.
#pragma once

#include <cstdint>
#include <cstdio>

namespace host {

// Cuts (or extends with zeros) the file behind an open stream to length bytes,
// after flushing what the stream holds. False when the system refuses.
bool TruncateStream(FILE* stream, uint64_t length);

}  // namespace host
