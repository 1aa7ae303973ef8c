// Fatal errors and assertions: the only way the game stops on an error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

[[noreturn]] void FatalError(int32_t number, const char* detail, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// A source file's name as a stop shows it: its place in the source tree,
// never the build machine's path (the compiler's __FILE__ may hold it).
const char* SourcePlace(const char* file);
[[noreturn]] void AssertFailed(int kind, const char* file, unsigned line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The same report about a data file that the screen's line names (detail).
[[noreturn]] void AssertFailedOn(const char* detail, int kind, const char* file, unsigned line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#define KN_ASSERT(expr) \
    ((expr) ? (void)0 : AssertFailed(0, __FILE__, __LINE__, "%s", #expr))

// A numberless stop that shows the formatted text and "Program Halted by Code.".
[[noreturn]] void FATAL(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The assertion report of AssertFailed, ended through FATAL.
[[noreturn]] void FatalAssert(int kind, const char* file, unsigned line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A line in the error log (kestrin.err) about something the run goes on
// without (a key map, a screen kept shut by a damaged file), so that a player
// who misses it finds why. Each text is written once a run; control bytes are
// shown as \xNN. Written through the stream the log is open on once
// ErrorLogSetStream gave it, else appended to the file. A later stop writes
// the log anew with its own reason.
void ErrorLogNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorLogSetStream(FILE* stream);
// Opens the run's kestrin.err afresh, with disk room set aside behind it for
// a stop's reason (a kilobyte or two), so that a flight that fills the disk
// still leaves it; null when the file cannot be made.
FILE* ErrorLogOpen();
// The note of a file the run goes on without: "<what> <path><detail> is
// missing: <consequence>", or "is damaged or cannot be read" when it is there.
void ErrorLogFileNote(const char* what, const char* path, const char* detail, const char* consequence);

// What is wrong with a file a stop could not use, told in words: missing, a
// folder, a symbolic link in a loop, two names that differ only in case,
// unreadable with the system's reason, not a plain file, empty, or its size
// when it is there and opens (then its contents are damaged or cut short).
// log is the sentence's end after "<file>: ", shown the screen's short form
// in brackets after the file's name; present is false for a missing file,
// opens true for a plain file that opens for reading (of size bytes).
struct FileTroubleWords {
    bool present = false, opens = false;
    uint64_t size = 0;
    std::string log, shown;
};
FileTroubleWords FileTroubleOf(const char* path);
// True once FatalInit has run and while no stop is being reported: a
// program that stops on its own errors (not kn, which only reads settings).
bool FatalReady();
std::string FileTrouble(const char* path);

// A file or folder a setting names ("[Path] Font=<folder> of zq.ini"), noted
// by the readers of such settings. A stop on a missing or unreadable file
// (number 50) that lies in a noted folder which is not there, or whose
// setting is empty, names the setting instead (number 101): a wrong setting
// is not taken for a lost file. A noted file is told with its setting. A
// stop of number 50 whose text is only the file's name gets the reason
// (missing, a folder, the system's reason, or damaged) after it.
void FatalNoteSetting(const char* value, bool folder, const char* file, const char* section, const char* key);
// Forgets the noted settings (another working folder's).
void FatalForgetSettings();

// Sets the module up on the first call (registers _FatalPrinter with the exit
// list) and checks on every call that .\error.iff exists (fatal 53 if not).
int FatalInit();
// The exit handler: hooks, screen restore, the message, watches, the trailer.
void _FatalPrinter();

// Makes the module ready for another stop after one whose exit() a host
// caught and survived (the fuzz targets): the message, the assertion flag and
// the re-entry guard are cleared; hooks and watches stay.
void FatalReset();

// Shown in assertion reports; nothing assigns it.
extern int32_t fErr;

// Shutdown hooks (8 slots, run from slot 7 down to 0 at exit) and watched
// values (16 slots, printed at exit). Both need FatalInit first. The game adds
// no hook: its own clean-up runs as exit handlers (ShutdownHandler).
using FatalHookFn = void (*)();
void FatalRunHooks();
int FatalAddHook(FatalHookFn hook);
int FatalWatchVar(const char* name, int32_t* variable);
int FatalUnwatchVar(int slot);
void FatalUnwatchFrom(int first);
void FatalUnwatchAll();

// The screen layer installs these so the exit handler can put the display
// back before printing: the loaded display driver's leave-mode operation (null
// while no driver is loaded) and the text-mode restore. Null means nothing to do.
void FatalSetLeaveModeHook(FatalHookFn leaveMode);
void FatalSetTextModeHook(FatalHookFn restoreTextMode);
