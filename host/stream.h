// Stream operations the C library lacks.
#pragma once

#include <cstdint>
#include <cstdio>

namespace host {

// Cuts (or extends with zeros) the file behind an open stream to length bytes,
// after flushing what the stream holds. False when the system refuses.
bool TruncateStream(FILE* stream, uint64_t length);

// Reads n bytes at an offset from the start of the file behind an open stream
// with one system call, without moving the stream (output the stream still
// holds is written out first). A stream with no file behind it is read
// through a seek instead. False on a short read or an error.
bool ReadStreamAt(FILE* stream, uint64_t offset, void* buffer, size_t n);

}  // namespace host
