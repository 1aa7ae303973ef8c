#include "host/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/quit.h"

namespace host {

bool OutputFile::Open(const char* switchName, const char* path, bool append) {
    Close();
    switch_ = switchName;
    path_ = path;
    refused_ = false;
    written_ = 0;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    fd_ = open(path, flags, 0666);
    // A pipe whose reader has not come yet (a tool reading the trace as it
    // grows) is waited for, but never past a quit signal: the run then goes
    // on without the output and ends as the quit it is.
    while (fd_ < 0 && errno == ENXIO) {
        if (QuitRequested()) {
            std::fprintf(stderr, "host: %s: %s: nobody reads the pipe; the run goes on without it\n", switchName, path);
            refused_ = true;
            return false;
        }
        usleep(10000);
        fd_ = open(path, flags, 0666);
    }
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (fd_ < 0) {
        std::fprintf(stderr, "host: %s: cannot write %s: %s\n", switchName, path, std::strerror(errno));
        return false;
    }
    struct stat st;
    end_ = fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
}

void OutputFile::Refused(int error) {
    refused_ = true;
    TextLineBreak();
    std::fprintf(stderr, "host: %s: %s: %s; the file keeps what was written before\n", switch_.c_str(),
                 path_.c_str(), std::strerror(error));
}

bool OutputFile::Write(const void* data, size_t n) {
    if (fd_ < 0 || refused_) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd_, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            const int error = w < 0 ? errno : ENOSPC;
            // A part of the write would be a cut line or a cut sample.
            const bool whole = done == 0 || ftruncate(fd_, static_cast<off_t>(end_)) == 0;
            (void)whole;
            Refused(error);
            return false;
        }
        done += static_cast<size_t>(w);
    }
    end_ += n;
    written_ += n;
    return true;
}

bool OutputFile::Overwrite(uint64_t offset, const void* data, size_t n) {
    if (fd_ < 0 || offset + n > end_) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

void OutputFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace host
