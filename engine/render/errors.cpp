/*
 * Turns run-time faults into text on one stream or a call to the game's hook, then usually ends
 * the program. The reporting methods share one global reporter, whose flag bits decide in turn
 * whether to report, whether the hook replaces the stream, and whether to exit. Assertion and
 * fixed error lines take only the stream from it: they bypass the hook and the flags. The
 * allocation helpers report through the same object and keep the host's memory budget in step with
 * the heap.
 */
#include "engine/render/errors.h"

#include <malloc.h>

#include <cstdlib>

#include "host/host.h"
#include "platform/ferror.h"
#include "platform/profile.h"

// Its members all start from constants, so it is ready before any dynamic initialiser runs; a null
// stream is looked up as stderr at each use.
ErrorReporter error_reporter;

namespace {

// Kinds -1..8, stored from index 0.
const char* const kKindText[] = {
    "unknown",       "no error",          "no such file or directory", "bad file number",         "out of memory",
    "permission denied", "file exists", "too many open files",       "no space left on device", "unknown",
};
// The exit codes are the library error numbers of the same conditions; kind
// -1 has none, so it ends like the engine's other unclassified stops.
const int kKindExit[] = {-1, 0, 1, 4, 5, 6, 7, 11, 12, -1};

// The library's messages for error numbers 0..12 in the numbering the kinds use.
const char* const kErrnoText[] = {
    "no error",          "no such file or directory", "argument list too big", "exec format error",
    "bad file number",   "out of memory",             "permission denied",     "file exists",
    "cross-device link", "invalid argument",          "file table overflow",   "too many open files",
    "no space left on device",
};

// Callers add 1 to the result to index the tables: kind 3 reads entry 4, "out of memory" with exit
// code 5, while kind 20 becomes -1 and reads entry 0.
int32_t ClampKind(int32_t kind) { return (kind < -1 || kind > 8) ? -1 : kind; }

}  // namespace

const char* ErrorKindText(int32_t kind) { return kKindText[ClampKind(kind) + 1]; }
int ErrorKindExitCode(int32_t kind) { return kKindExit[ClampKind(kind) + 1]; }

// Inverse of the exit code table for kinds 0 to 7. Numbers with a message but no kind, such as 2
// or 9, give -1, so a hook sees them as unknown.
int32_t ErrorKindForErrno(int32_t errnum) {
    switch (errnum) {
    case 0: return 0;
    case 1: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    case 11: return 6;
    case 12: return 7;
    default: return -1;
    }
}

// The hook needs both its flag and a non-null pointer; otherwise the text goes to the stream. A
// hook that returns does not prevent the exit below, which depends on kExit alone.
int ErrorReporter::ReportV(int32_t kind, const char* format, va_list args) {
    if (flags & kReport) {
        if (kind > 8) kind = -1;
        if ((flags & kCallback) && callback) {
            va_list copy;
            va_copy(copy, args);
            callback(kind, format, copy);
            va_end(copy);
        } else {
            FILE* out = Stream();
            if (format) {
                va_list copy;
                va_copy(copy, args);
                std::vfprintf(out, format, copy);
                va_end(copy);
                std::fprintf(out, ": %s\n", ErrorKindText(kind));
            } else {
                std::fprintf(out, "%s\n", ErrorKindText(kind));
            }
            // With kExit clear the program runs on, so the line is pushed out now and not left in
            // the buffer.
            std::fflush(out);
        }
    }
    if (flags & kExit) std::exit(ErrorKindExitCode(kind));
    return 0;
}

int ErrorReporter::Report(int32_t kind, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = ReportV(kind, format, ap);
    va_end(ap);
    return r;
}

// Keeps the number's own message on the stream, where going through the kind would lose it: 2
// prints "argument list too big", yet the hook receives kind -1.
int ErrorReporter::ReportErrno(int32_t errnum, const char* format, ...) {
    if (errnum > 12 || errnum < -1) errnum = -1;
    va_list ap;
    va_start(ap, format);
    if (flags & kReport) {
        if ((flags & kCallback) && callback) {
            va_list copy;
            va_copy(copy, ap);
            callback(ErrorKindForErrno(errnum), format, copy);
            va_end(copy);
        } else {
            FILE* out = Stream();
            const char* text = errnum >= 0 ? kErrnoText[errnum] : "unknown";
            if (format) {
                va_list copy;
                va_copy(copy, ap);
                std::vfprintf(out, format, copy);
                va_end(copy);
                std::fprintf(out, ": %s\n", text);
            } else {
                std::fprintf(out, "%s\n", text);
            }
            std::fflush(out);
        }
    }
    va_end(ap);
    // The number itself is the exit code: 5 exits with 5, as kind 3 does, but 2 exits with 2
    // although its kind would give -1.
    if (flags & kExit) std::exit(errnum);
    return 0;
}

// Appends neither kind text nor newline, so the format must carry its own. A null format prints
// nothing on the stream, but the exit still applies.
int ErrorReporter::ReportTextV(const char* format, va_list args) {
    if (flags & kReport) {
        if ((flags & kCallback) && callback) {
            va_list copy;
            va_copy(copy, args);
            callback(-1, format, copy);
            va_end(copy);
        } else if (format) {
            FILE* out = Stream();
            va_list copy;
            va_copy(copy, args);
            std::vfprintf(out, format, copy);
            va_end(copy);
            std::fflush(out);
        }
    }
    if (flags & kExit) std::exit(-1);
    return 0;
}

int ErrorReporter::ReportText(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = ReportTextV(format, ap);
    va_end(ap);
    return r;
}

FILE* EngineErrorStream() { return error_reporter.Stream(); }

// Returns to the caller, which may carry on after the line is printed.
void EngineAssertLine(const char* prefix, const char* expr, int line, const char* file) {
    FILE* out = EngineErrorStream();
    std::fprintf(out, "\n%sASSERTION FAILED: %s\n   Line: %d\n   File: %s\n", prefix ? prefix : "", expr ? expr : "",
                 line, SourcePlace(file));
    std::fflush(out);
}

void EngineAssertFailed(const char* prefix, const char* expr, int line, const char* file) {
    EngineAssertLine(prefix, expr, line, file);
    std::exit(-1);
}

void EngineErrorExit(const char* prefix, const char* message, int line, const char* file) {
    FILE* out = EngineErrorStream();
    std::fprintf(out, "\n%sERROR: \"%s\"\n   Line: %d\n   File: %s\n", prefix ? prefix : "", message ? message : "",
                 line, SourcePlace(file));
    std::fflush(out);
    std::exit(-1);
}

void EngineDataErrorExit(const char* prefix, const char* message) {
    FILE* out = EngineErrorStream();
    std::fprintf(out, "\n%sERROR: \"%s\"\n", prefix ? prefix : "", message ? message : "");
    std::fflush(out);
    std::exit(-1);
}

int32_t EngineIniSize(const char* prefix, const char* section, const char* key, int32_t defaultValue, int32_t lowest,
                      int32_t highest, const char* iniFile) {
    int32_t value = defaultValue;
    char why[200];
    // On failure the text left in `why` becomes the message of the stop.
    if (!GetPrivateProfileIntInRange(section, key, defaultValue, lowest, highest, iniFile, &value, why, sizeof why))
        EngineDataErrorExit(prefix, why);
    return value;
}

void ReportAllocFailure(const char* name, int32_t bytes) {
    if (name)
        error_reporter.Report(3, "Allocating %s (%d bytes)", name, bytes);
    else
        error_reporter.Report(3, nullptr);
}

void* EngineAllocOrDie(size_t bytes, const char* name, int32_t reportBytes) {
    void* p = std::malloc(bytes);
    if (!p) {
        ReportAllocFailure(name, reportBytes);
        // Reached only when kExit is clear; with the default flags the report above has already
        // exited with code 5.
        EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
    }
    return p;
}

void* EngineCharge(void* block) {
    // The usable size can exceed the size requested. EngineFree measures the same way, so charge
    // and refund cancel out.
    if (block) host::MemoryCharge(static_cast<int64_t>(malloc_usable_size(block)));
    return block;
}

void EngineFree(void* block) {
    if (!block) return;
    // The size must be read before the block is freed. A block that never passed through
    // EngineCharge would be refunded without having been charged.
    host::MemoryCharge(-static_cast<int64_t>(malloc_usable_size(block)));
    std::free(block);
}

void EngineSetupError(int32_t kind, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // Without a kind the text stands alone (it ends its own line).
    if (kind < 0)
        error_reporter.ReportTextV(format, ap);
    else
        error_reporter.ReportV(kind, format, ap);
    va_end(ap);
    // Runs only if the reporter returned. With kExit set, kind 1 has already ended the program
    // with code 1, not -1.
    std::exit(-1);
}

void RendPub_SetErrorFile(FILE* stream) { error_reporter.stream = stream; }

void RendPub_SetErrorCallback(EngineErrorCallback callback) {
    error_reporter.callback = callback;
    // Leaves kExit as it was, so installing a hook does not by itself keep the program running. A
    // null callback sends reports back to the stream.
    error_reporter.flags |= ErrorReporter::kCallback;
}
