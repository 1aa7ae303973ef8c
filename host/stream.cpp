/*
 * Both functions reach past the stdio buffer to the stream's descriptor, so output still buffered
 * is flushed first.
 */
#include "host/stream.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>

namespace host {

bool TruncateStream(FILE* stream, uint64_t length) {
    // Bytes flushed after the cut could lengthen the file again.
    if (!stream || std::fflush(stream) != 0) return false;
    int fd = fileno(stream);
    if (fd < 0) return false;
    return ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool ReadStreamAt(FILE* stream, uint64_t offset, void* buffer, size_t n) {
    if (!stream) return false;
    if (__fpending(stream) > 0 && std::fflush(stream) != 0) return false;
    const int fd = fileno(stream);
    if (fd < 0) {
        // This path does move the stream's position.
        if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) return false;
        return std::fread(buffer, 1, n, stream) == n;
    }
    auto* at = static_cast<char*>(buffer);
    while (n > 0) {
        // A read may come up short: 60 of 100 bytes leaves 40 to fetch at offset + 60; 0 means end
        // of file.
        const ssize_t got = pread(fd, at, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace host
