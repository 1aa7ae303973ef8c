// Death-test helpers for fatal stops. A fatal stop shows its message on
// standard output and logs its text and number to kestrin.err; the child sends
// both to stderr so one pattern sees them. Run inside a TempDir that holds an
// error.iff (WriteErrorIff), since the fatal path reads it.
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
    std::remove("kestrin.err");  // a stop that logs nothing must not show an older log
    std::fflush(stdout);
    dup2(2, 1);
    std::atexit(DumpLog);
}

struct Entry {
    int32_t number;
    const char* text;
};
// One distinct text per number below 100 that the platform raises, entry 99
// for the rest.
inline constexpr Entry kEntries[] = {
    {0, "Not enough memory"}, {1, "Out of memory"}, {50, "File not found"},
    {52, "Cannot create file"}, {53, "No error file"}, {99, "Internal error"}, {1000, "End"},
};

inline void WriteErrorIff(const std::string& path = "error.iff") {
    IffData d;
    for (const Entry& e : kEntries) d.i32(e.number).str(e.text);
    IffWriter().chunk("ERRS", d).chunk("END ", std::string()).save(path);
}

// What shows which stop it was: the logged number where the stop logs one
// (every stop of 100 and over here), else the screen text of its entry.
inline std::string NumberPattern(int number) {
    if (number >= 100) return "Error Number: +" + std::to_string(number) + "([^0-9]|$)";
    for (const Entry& e : kEntries) {
        if (e.number == number) return e.text;
    }
    return "no entry for this number";
}

template <class F>
void ExpectFatal(F run, int number, const std::string& text) {
    EXPECT_EXIT({ Capture(); run(); }, ::testing::ExitedWithCode(1), NumberPattern(number));
    EXPECT_EXIT({ Capture(); run(); }, ::testing::ExitedWithCode(1), text);
}

}  // namespace fatal_capture

// The stop must exit with code 1 and show (or log) both the number and the text.
#define EXPECT_FATAL(stmt, number, text)                                  \
    do {                                                                  \
        SCOPED_TRACE(#stmt);                                              \
        fatal_capture::ExpectFatal([&] { stmt; }, number, text);          \
    } while (0)
