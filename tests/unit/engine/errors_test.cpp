/*
 * Checks how error reports are worded, where they go and how they end the program. A report
 * carries an error kind, a small number with a text and an exit code, and is written to the error
 * stream or handed to an installed callback. The reporter is one global object and the callback's
 * record another, so the fixture sets both back before each test. Tests that read the output back
 * call Capture first, which lets a report return; the death tests keep the default flags and check
 * the exit code and stderr of a child process.
 */
#include "engine/render/errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string StreamText(FILE* f) {
    // C streams need a flush or a reposition between writing and reading, and the rewind also puts
    // the read at the first byte written.
    std::fflush(f);
    std::rewind(f);
    std::string s;
    // An int, since a char could not tell EOF from a byte of 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

struct Seen {
    int calls = 0;
    // No test reports kind 99, so a record still holding it was never filled in.
    int32_t kind = 99;
    std::string text;
} seen;

// Formats while the call lasts, as the argument list is gone once the reporter returns. A null
// format is recorded as empty text, and anything past 255 characters is cut.
void Recorder(int32_t kind, const char* format, va_list args) {
    ++seen.calls;
    seen.kind = kind;
    char buf[256] = "";
    if (format) std::vsnprintf(buf, sizeof buf, format, args);
    seen.text = buf;
}

class ErrorReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        error_reporter = ErrorReporter();
        seen = Seen();
    }
    void TearDown() override {
        error_reporter = ErrorReporter();
        if (log_) std::fclose(log_);
    }
    // Reports go to a file and do not end the program.
    FILE* Capture() {
        log_ = std::tmpfile();
        RendPub_SetErrorFile(log_);
        // Replaces the whole set of flags, so whatever would end the program is dropped and Report
        // returns to the test.
        error_reporter.flags = ErrorReporter::kReport;
        return log_;
    }
    FILE* log_ = nullptr;
};

TEST_F(ErrorReporterTest, KindTablesAndErrnoMapping) {
    struct Row {
        int32_t kind;
        const char* text;
        int exitCode;
    } rows[] = {{-1, "unknown", -1}, {0, "no error", 0}, {1, "no such file or directory", 1},
                {2, "bad file number", 4}, {3, "out of memory", 5}, {4, "permission denied", 6},
                {5, "file exists", 7}, {6, "too many open files", 11}, {7, "no space left on device", 12},
                {8, "unknown", -1}, {12, "unknown", -1}, {-5, "unknown", -1}};
    for (const Row& r : rows) {
        EXPECT_STREQ(ErrorKindText(r.kind), r.text) << r.kind;
        EXPECT_EQ(ErrorKindExitCode(r.kind), r.exitCode) << r.kind;
    }
    // The index is the errno value, and the table undoes the exit codes above: kind 2 exits with
    // 4, and errno 4 gives kind 2.
    const int32_t kinds[] = {0, 1, -1, -1, 2, 3, 4, 5, -1, -1, -1, 6, 7, -1, -1};
    for (int e = 0; e < 15; ++e) EXPECT_EQ(ErrorKindForErrno(e), kinds[e]) << e;
}

TEST_F(ErrorReporterTest, PrintedFormsWhenNotStopping) {
    FILE* f = Capture();
    // Report adds a colon, the kind's text and a newline, and a null format leaves the kind's text
    // alone. ReportText adds nothing, not even a newline, so the report after it carries on in the
    // same line.
    EXPECT_EQ(error_reporter.Report(3, "Allocating %s (%d bytes)", "pixel mapping", 256), 0);
    error_reporter.Report(12, "odd");
    error_reporter.Report(1, nullptr);
    error_reporter.ReportText("Object ID must be %d chars", 8);
    error_reporter.ReportErrno(11, "open %s", "x");
    error_reporter.ReportErrno(40, nullptr);
    EXPECT_EQ(StreamText(f),
              "Allocating pixel mapping (256 bytes): out of memory\n"
              "odd: unknown\n"
              "no such file or directory\n"
              "Object ID must be 8 chars"
              "open x: too many open files\n"
              "unknown\n");
}

TEST_F(ErrorReporterTest, CallbackTakesReportsInsteadOfTheStream) {
    FILE* f = Capture();
    RendPub_SetErrorCallback(Recorder);
    ReportAllocFailure("BitmapFrame", 64);
    EXPECT_EQ(seen.kind, 3);
    EXPECT_EQ(seen.text, "Allocating BitmapFrame (64 bytes)");
    // Kind 12 has no text of its own and reaches the callback as -1, the kind ReportText passes
    // too.
    error_reporter.Report(12, "x");
    EXPECT_EQ(seen.kind, -1);
    error_reporter.ReportText("Object ID must be 8 chars");
    EXPECT_EQ(seen.kind, -1);
    EXPECT_EQ(seen.text, "Object ID must be 8 chars");
    error_reporter.ReportErrno(5, "e");
    EXPECT_EQ(seen.kind, 3);
    EXPECT_EQ(seen.calls, 4);
    EXPECT_EQ(StreamText(f), "");
}

TEST_F(ErrorReporterTest, NothingHappensWithReportingOff) {
    Capture();
    RendPub_SetErrorCallback(Recorder);
    // The assignment leaves out kReport, and without it even an installed callback is not called.
    error_reporter.flags = ErrorReporter::kCallback;
    error_reporter.Report(3, "x");
    EXPECT_EQ(seen.calls, 0);
}

using ErrorReporterDeathTest = ErrorReporterTest;

TEST_F(ErrorReporterDeathTest, ReportsEndWithTheKindsExitCode) {
    // An exit status keeps the low 8 bits, so the code -1 of an unknown kind shows up as 255
    // below.
    EXPECT_EXIT(ReportAllocFailure("VertexList", 1200), ::testing::ExitedWithCode(5),
                "^Allocating VertexList \\(1200 bytes\\): out of memory\n$");
    EXPECT_EXIT(ReportAllocFailure(nullptr, 10), ::testing::ExitedWithCode(5), "^out of memory\n$");
    EXPECT_EXIT(error_reporter.Report(12, "bad"), ::testing::ExitedWithCode(255), "^bad: unknown\n$");
    EXPECT_EXIT(error_reporter.Report(6, "many"), ::testing::ExitedWithCode(11), "many: too many open files");
    EXPECT_EXIT(error_reporter.ReportText("Object ID must be 8 chars"), ::testing::ExitedWithCode(255),
                "^Object ID must be 8 chars$");
    EXPECT_EXIT(error_reporter.ReportErrno(12, "disk"), ::testing::ExitedWithCode(12),
                "disk: no space left on device");
}

// The game's hook turns a report into its own fatal error and never returns.
void GameLikeCallback(int32_t kind, const char* format, va_list args) {
    char message[256];
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    // Kind 3 prints 304, and kind -1 prints 300.
    std::fprintf(stderr, "fatal %d: %s  %s\n", 301 + kind, "Render System", message);
    std::exit(1);
}

TEST_F(ErrorReporterDeathTest, InstalledCallbackEndsTheRunItsOwnWay) {
    // The callback exits with 1 before the reporter comes to its own exit, which would give 5 for
    // kind 3.
    EXPECT_EXIT(
        {
            RendPub_SetErrorCallback(GameLikeCallback);
            ReportAllocFailure("pixel mapping", 256);
        },
        ::testing::ExitedWithCode(1), "^fatal 304: Render System  Allocating pixel mapping \\(256 bytes\\)\n$");
    EXPECT_EXIT(
        {
            RendPub_SetErrorCallback(GameLikeCallback);
            error_reporter.ReportText("Object ID must be 8 chars");
        },
        ::testing::ExitedWithCode(1), "fatal 300: Render System  Object ID must be 8 chars");
}

TEST_F(ErrorReporterDeathTest, AssertionAndErrorLines) {
    EXPECT_EXIT(ENGINE_ASSERT(1 + 1 == 3), ::testing::ExitedWithCode(255),
                "^\nASSERTION FAILED: 1 \\+ 1 == 3\n   Line: [0-9]+\n   File: .*errors_test.cpp\n$");
    // The record is fresh from SetUp with 0 calls, so the condition fails.
    EXPECT_EXIT(RENDERER_ASSERT(seen.calls == 7), ::testing::ExitedWithCode(255),
                "^\nRENDERER ASSERTION FAILED: seen.calls == 7\n   Line: [0-9]+\n");
    EXPECT_EXIT(EngineErrorExit("TERRAIN ", "no mesh", 12, "tblock"), ::testing::ExitedWithCode(255),
                "^\nTERRAIN ERROR: \"no mesh\"\n   Line: 12\n   File: tblock\n$");
}

TEST_F(ErrorReporterDeathTest, LinesFollowTheErrorFile) {
    FILE* f = std::tmpfile();
    RendPub_SetErrorFile(f);
    // The line goes to the file and stderr stays empty, but the exit code is still the kind's.
    EXPECT_EXIT(ReportAllocFailure("x", 1), ::testing::ExitedWithCode(5), "^$");
    RendPub_SetErrorFile(nullptr);
    std::fclose(f);
}

}  // namespace
