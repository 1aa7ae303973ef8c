// Fatal errors and assertions: the only way the game stops on an error.
#pragma once

#include <cstdint>

[[noreturn]] void FatalError(int32_t number, const char* detail, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void AssertFailed(int kind, const char* file, unsigned line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define KN_ASSERT(expr) \
    ((expr) ? (void)0 : AssertFailed(0, __FILE__, __LINE__, "%s", #expr))
