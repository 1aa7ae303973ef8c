// Death-test helpers for fatal stops. A fatal stop may show its text on either
// standard stream and log it to kestrin.err; the child sends all of it to
// stderr so one pattern sees it. Run inside a TempDir that holds an error.iff
// (WriteErrorIff), since the fatal path reads it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/iffwrite.h"

namespace fatal_capture {

inline void DumpLog() {
    if (FILE* f = std::fopen("kestrin.err", "rb")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, stderr);
        std::fclose(f);
    }
}

inline void Capture() {
    std::fflush(stdout);
    dup2(2, 1);
    std::atexit(DumpLog);
}

// error.iff with an entry for every number below 100 that the platform raises,
// and entry 99 for the rest.
inline void WriteErrorIff(const std::string& path = "error.iff") {
    IffData d;
    const struct { int32_t n; const char* text; } entries[] = {
        {0, "Not enough memory"}, {1, "Out of memory"}, {50, "File not found"},
        {52, "Cannot create file"}, {53, "No error file"}, {99, "Internal error"}, {1000, "End"},
    };
    for (const auto& e : entries) d.i32(e.n).str(e.text);
    IffWriter().chunk("ERRS", d).chunk("END ", std::string()).save(path);
}

template <class F>
void ExpectFatal(F run, int number, const std::string& text) {
    const std::string numbered = "(Fatal error |Error Number: +)" + std::to_string(number) + "([^0-9]|$)";
    EXPECT_EXIT({ Capture(); run(); }, ::testing::ExitedWithCode(1), numbered);
    EXPECT_EXIT({ Capture(); run(); }, ::testing::ExitedWithCode(1), text);
}

}  // namespace fatal_capture

// The stop must exit with code 1 and show (or log) both the number and the text.
#define EXPECT_FATAL(stmt, number, text)                                  \
    do {                                                                  \
        SCOPED_TRACE(#stmt);                                              \
        fatal_capture::ExpectFatal([&] { stmt; }, number, text);          \
    } while (0)
