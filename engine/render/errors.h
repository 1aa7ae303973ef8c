// The render engine's error reporting: one engine-wide reporter for run-time
// errors the game may take over, and the fixed assertion and error lines that
// end the program at once.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The game's hook for engine reports: (error kind, format, argument list).
using EngineErrorCallback = void (*)(int32_t kind, const char* format, va_list args);

class ErrorReporter {
public:
    enum : uint8_t { kReport = 0x01, kExit = 0x02, kCallback = 0x04 };

    // Reports of an error kind (-1..8; larger kinds count as -1). Returns 0
    // when the reporter is set up not to end the program.
    int Report(int32_t kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int ReportV(int32_t kind, const char* format, va_list args);
    // The same keyed by a library error number (0..12; larger numbers are -1).
    int ReportErrno(int32_t errnum, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Free text without a kind; ends the program with -1 by default.
    int ReportText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int ReportTextV(const char* format, va_list args);

    FILE* Stream() const { return stream ? stream : stderr; }

    // Null stands for the standard error stream (the state at program start).
    FILE* stream = nullptr;
    EngineErrorCallback callback = nullptr;
    uint8_t flags = kReport | kExit;
};

extern ErrorReporter error_reporter;

// Kind texts and exit codes of the reporter (kinds -1..8; others "unknown", -1).
const char* ErrorKindText(int32_t kind);
int ErrorKindExitCode(int32_t kind);
// Kind for a library error number (0..12; others -1).
int32_t ErrorKindForErrno(int32_t errnum);

// The stream every engine error line goes to.
FILE* EngineErrorStream();

// "\n<prefix>ASSERTION FAILED: <expr>\n   Line: %d\n   File: %s\n" on the engine
// error stream; the stopping form exits with -1.
void EngineAssertLine(const char* prefix, const char* expr, int line, const char* file);
[[noreturn]] void EngineAssertFailed(const char* prefix, const char* expr, int line, const char* file);
// "\n<prefix>ERROR: \"<message>\"\n   Line: %d\n   File: %s\n", then exit -1.
[[noreturn]] void EngineErrorExit(const char* prefix, const char* message, int line, const char* file);
// "\n<prefix>ERROR: \"<message>\"\n", then exit -1: a stop on a data file
// whose message says what is wrong with it (no place in the source).
[[noreturn]] void EngineDataErrorExit(const char* prefix, const char* message);
// A size or count from the engine's .ini: the key's value (the default when
// it has none); one outside lowest..highest stops the engine naming the
// file, the section and the key.
int32_t EngineIniSize(const char* prefix, const char* section, const char* key, int32_t defaultValue, int32_t lowest,
                      int32_t highest, const char* iniFile);

// The allocation report every engine allocation uses: kind 3,
// "Allocating %s (%d bytes)"; a null name reports the kind alone.
void ReportAllocFailure(const char* name, int32_t bytes);
// A heap block that is never null: a failure is reported as above and, should
// the reporter be set not to stop, ends the program all the same.
void* EngineAllocOrDie(size_t bytes, const char* name, int32_t reportBytes);
// Object data, bitmaps, shadows and the frame's work space count against the
// host's free-memory budget (the figure appearance loads and purges go by):
// EngineCharge charges a fresh block (null passes) by the size the allocator
// gave it and returns it; EngineFree gives the charge back and frees it.
void* EngineCharge(void* block);
void EngineFree(void* block);

#define ENGINE_ASSERT(expr) ((expr) ? (void)0 : EngineAssertFailed("", #expr, __LINE__, __FILE__))
#define RENDERER_ASSERT(expr) ((expr) ? (void)0 : EngineAssertFailed("RENDERER ", #expr, __LINE__, __FILE__))
#define TERRAIN_ASSERT(expr) ((expr) ? (void)0 : EngineAssertFailed("TERRAIN ", #expr, __LINE__, __FILE__))

// A set-up fault (a missing or malformed engine file) through the reporter,
// so the game's hook sees it; ends the program even when the reporter would
// carry on, as nothing after it could run on the missing data. Kind -1 is
// free text and ends its own line; other kinds get the kind's text appended.
[[noreturn]] void EngineSetupError(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Error routing that the game installs (its error log and its fatal-error hook).
void RendPub_SetErrorFile(FILE* stream);
void RendPub_SetErrorCallback(EngineErrorCallback callback);
