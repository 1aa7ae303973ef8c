// The libraries under SDL print their own lines on stderr while SDL tries
// what it can use (a sound library for every device it tries, the display
// libraries for every kind of display): held back while SDL opens a device,
// and a failure is told in one line of ours. Built only with SDL2.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace host::sdl {

class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace host::sdl
