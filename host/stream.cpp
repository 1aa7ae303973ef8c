#include "host/stream.h"

#include <unistd.h>

namespace host {

bool TruncateStream(FILE* stream, uint64_t length) {
    if (!stream || std::fflush(stream) != 0) return false;
    int fd = fileno(stream);
    if (fd < 0) return false;
    return ftruncate(fd, static_cast<off_t>(length)) == 0;
}

}  // namespace host
