// Interim fatal-error path: prints the number, detail and text and exits with
// code 1. The localised messages, kestrin.err and the exit printer replace it.
#include "platform/ferror.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void FatalError(int32_t number, const char* detail, const char* format, ...) {
    std::fprintf(stderr, "Fatal error %d", number);
    if (detail && *detail) std::fprintf(stderr, " - %s", detail);
    std::fprintf(stderr, "\n");
    if (format && *format) {
        va_list ap;
        va_start(ap, format);
        std::vfprintf(stderr, format, ap);
        va_end(ap);
        std::fprintf(stderr, "\n");
    }
    std::exit(1);
}

void AssertFailed(int kind, const char* file, unsigned line, const char* format, ...) {
    static const char* const kinds[] = {"ASSERT", "SYSERR", "LASSERT"};
    char expr[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(expr, sizeof expr, format ? format : "", ap);
    va_end(ap);
    FatalError(108, nullptr, "\n-- ASSERTION FAILED -- %s : %u\n-- %s( %s );\n", file, line,
               kinds[(kind >= 0 && kind < 3) ? kind : 0], expr);
}
