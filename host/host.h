// The host layer: the one place that talks to Linux. It stands in for the PC
// underneath the game (DOS files and drives, the timer chip and BIOS tick, the
// memory the extender reports, video, keyboard, mouse, joystick and audio).
// Nothing here knows about helicopters; nothing above it includes a system header.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// ---------------------------------------------------------------- backend
enum class Backend { Headless, Sdl };

// The backend chosen for this run: KN_HOST=headless|sdl, otherwise sdl when
// the program was built with SDL2 and a display is available, else headless.
Backend CurrentBackend();
// Forces a backend (tests); resets the clock to match.
void SelectBackend(Backend b);
// The run has chosen the window (without choosing a backend, as choosing
// resets the clock: a pump may ask).
bool InWindow();
bool SdlAvailable();
// DISPLAY or WAYLAND_DISPLAY names a display for the window.
bool DisplayNamed();

// ---------------------------------------------------------------- DOS paths
// DirNotFound: a folder on the way is missing (DOS's "path not found");
// NotFound: only the last component is.
enum class PathError { None, NotFound, DirNotFound, Ambiguous, NoDrive, Empty };

struct ResolvedPath {
    std::string native;   // the Linux path to hand to the C library
    PathError error = PathError::None;
    std::string detail;   // what went wrong, for messages
    bool ok() const { return error == PathError::None; }
};

// Resolves a DOS-style name ("..\data\MISSION.IFF", "C:\x", "d:file", forward
// slashes too) against the file system, one component at a time: an exact
// name first, then a case-insensitive match; two entries that differ only in
// case are an error. With forCreate the last component may be missing and is
// then kept as given (a new file gets the name the program wrote).
ResolvedPath ResolveDosPath(std::string_view dosPath, bool forCreate);

// Maps a drive letter to a directory (CD drives from CDEMU.INI). The current
// drive, C:, maps to the file-system root unless mapped otherwise.
void MapDrive(char letter, const std::string& directory);
void UnmapDrive(char letter);
bool DriveMapped(char letter);
std::string DriveDirectory(char letter);

// fopen over a DOS name. Modes that write create the file when missing and
// reuse the on-disk name when present. A folder is no file: null, with
// errno EISDIR (ENOENT when the name leads nowhere).
FILE* OpenFile(const char* dosPath, const char* mode);
// fopen over a name resolved already (one look-up for the check and the
// open); null for a directory (*isDirectory set) or when fopen fails (errno).
// A pipe, a device or a socket is refused with errno kNotPlainFile, without
// waiting for a writer.
FILE* OpenResolvedFile(const ResolvedPath& path, const char* mode, bool* isDirectory);
constexpr int kNotPlainFile = ENXIO;
// The size of an open plain file as the file system gives it (no seek, no
// read); false for anything else (a device, a pipe) or when it cannot be had.
bool PlainFileSize(FILE* f, uint64_t* size);
// The whole of a small file over a DOS name, read once per run: later calls
// give the kept bytes while the file is the same one, unchanged in size and
// times, and read it again otherwise. The bytes stay valid until the next
// call; null when the file cannot be read. *version, when asked for, is the
// same number for as long as the same read's bytes are given.
// Only a plain file of at most kLargestKeptFile bytes is read.
const std::string* ReadFileCached(const char* dosPath, uint64_t* version = nullptr);
constexpr uint64_t kLargestKeptFile = uint64_t{128} << 20;
// Drops every kept file (a writer that changed one calls it).
void ForgetCachedFiles();
// How often the disk was gone to since the start: files read by
// ReadFileCached and directories listed for case-blind look-ups (what the
// kept copies save).
struct FileCacheCounts {
    uint64_t filesRead = 0, directoriesListed = 0;
};
FileCacheCounts FileCacheCountsSoFar();
bool FileExists(const char* dosPath);
bool IsDirectory(const char* dosPath);
// A symbolic link stands at the name itself (whatever it leads to).
bool IsSymbolicLink(const char* dosPath);
// What stands at a DOS name, for a stop that could not use the file there:
// nothing (a link to nothing included), a folder, a symbolic link that leads
// round in a loop, two names that differ only in case, a file this process
// may not open (error is the system's reason), a plain file that opens (its
// size), or something else (a device, a pipe, a socket).
struct FileLook {
    enum Kind { Missing, Folder, Loop, Ambiguous, Unreadable, Plain, Other } kind = Missing;
    int error = 0;
    uint64_t size = 0;
};
FileLook LookAtFile(const char* dosPath);
int RemoveFile(const char* dosPath);
int RenameFile(const char* from, const char* to);
bool SetReadOnly(const char* dosPath, bool readOnly);
bool IsReadOnly(const char* dosPath);

// A whole file replaced so that no failure part-way can damage it: the new
// contents go to a new temporary file in the target's directory (so the final
// rename stays on one file system), and FinishReplace flushes that to the
// disk, gives it the target's permission bits (write permission added with
// makeWritable) and renames it over the target in one step. On any failure
// the temporary file is removed and the target is left exactly as it was.
struct Replacement {
    FILE* file = nullptr;     // where the caller writes the new contents
    std::string tempPath;     // DOS form, beside the target
    std::string targetPath;
};
// false when no temporary file can be created beside the target.
bool BeginReplace(const char* dosPath, Replacement* r);
// wroteAll: the caller's writes all succeeded. true when the target now holds
// the new contents.
bool FinishReplace(Replacement* r, bool wroteAll, bool makeWritable = false);
// Removes the temporary files that replacements of killed runs left in a
// folder (their process gone, nobody writing them); the number removed.
int RemoveStaleTempFiles(const char* dosDirectory);
// One run at a time in a working folder: kn takes an exclusive lock on the
// tree's bin folder itself and hands it to the program it starts. True when
// this process holds that lock on the current folder, inherited from kn or
// taken now (and then kept until the process ends, so that kn refuses to
// start a run beside it); false while another live run holds it, whose
// scratch files are then not this run's to clean up. A file system without
// locks gives true, as kn flies there without its guard.
bool HoldRunLock();
// Drops the new contents; the target stays as it was.
void AbandonReplace(Replacement* r);
// The whole file at once: BeginReplace, one write, FinishReplace.
bool ReplaceWholeFile(const char* dosPath, const void* data, size_t n);
// Flushes an open file's buffered writes and commits them to the disk
// (fsync); false when either fails.
bool CommitFile(FILE* f);
// Sets disk room aside behind an open file's end (its size unchanged), so
// that writing that much later does not need a full disk's room; false when
// the file system gives none.
bool ReserveFileRoom(FILE* f, uint64_t bytes);
// Puts the text in place of an open file's contents, in the room it already
// has (see ReserveFileRoom), and leaves the file at its end; false when the
// text was not written whole.
bool RewriteOpenFile(FILE* f, const char* text, size_t n);
// Free bytes on the file system that holds the path (64-bit).
uint64_t DiskFreeBytes(const char* dosPath);
// How many files this process may hold open.
int FileHandleLimit();

// ---------------------------------------------------------------- memory
// The free-memory figure the game sees is an emulated budget below 2^31:
// 16000000 bytes by default, KN_FREEMEM pretends another machine. What the
// game allocates through its hooks is charged against it.
uint32_t MemoryBudget();
uint32_t MemoryFree();
void MemoryCharge(int64_t bytes);   // + allocate, - release
void MemoryReset();                 // forget all charges, re-read KN_FREEMEM
// KN_FREEMEM's text: decimal digits only; a figure above 2^31 - 1 is held to
// that. False for anything else (empty, a sign, letters, an overflow).
bool ParseMemoryBudget(const char* text, uint32_t* budget);
// KN_SCRIPT_LIMIT (for tests): the seconds after which a script that ran out
// ends the run, 1 to 1000000000; 0 when the text is not such a number.
uint64_t ScriptLimitSeconds(const char* text);

// ---------------------------------------------------------------- clock
// Time is virtual in the headless backend (it moves only while the program
// waits, so a run is deterministic and as fast as the CPU allows) and real in
// the windowed one.
namespace clock {

using TimerFn = void (*)(void* user);

void Reset();                  // back to time 0, no timers (follows the backend)
void UseVirtual(bool on);      // tests choose the clock explicitly
bool IsVirtual();

uint64_t NowNanos();           // time since the clock was reset
uint32_t BiosTicks();          // the 18.2 Hz BIOS tick counter

// A periodic timer whose callback runs from Pump() on the main thread, once
// for every period that has passed, in order of due time. Rates in Hz.
int  AddTimer(uint32_t hz, TimerFn fn, void* user);
void SetTimerRate(int timer, uint32_t hz);
void StartTimer(int timer);
void StopTimer(int timer);
void RemoveTimer(int timer);

// Delivers what the PC did at interrupt time: due timer ticks and the pump
// hooks (input and audio backends register there).
void Pump();
// One step of a busy wait. The virtual clock jumps to the next due event; the
// real clock sleeps briefly. Every wait loop in the program calls it.
void Idle();

// Pump hooks run inside Pump(), before the timers.
using HookFn = void (*)();
void AddPumpHook(HookFn fn);
void RemovePumpHook(HookFn fn);

// A wait that nothing can end (no timer, no scripted input left) would hang a
// headless run; after this much virtual time spent in consecutive Idle() calls
// the run stops with a message. Activity (a presented frame, consumed input)
// restarts the watch.
void SetWaitLimitNanos(uint64_t limit);
void NoteActivity();

}  // namespace clock

// ---------------------------------------------------------------- run profile
// With KN_PROFILE=file the frame loop writes one line per frame: the real
// time the simulation and the frame's rendering took (nanoseconds), and the
// first line gives the real time from the program's start to the first
// finished frame. Real time is read here whatever the clock backend.
namespace profile {

bool On();
uint64_t RealNanos();   // a monotonic clock, real in every backend
void Frame(uint64_t simulation, uint64_t render);

}  // namespace profile

// ---------------------------------------------------------------- misc
// Exit statuses of a run the host had to stop, apart from the program's own
// (0, 1, 3 and 4): the launcher tells the user which it was.
constexpr int kExitHostAbort = 8;       // the host could not go on (no memory for the PC's parts)
constexpr int kExitScriptUnusable = 9;  // KN_INPUT cannot be read or parsed
constexpr int kExitScriptStuck = 10;    // the scripted run cannot go on: its input can never come

// The text screen's line of progress dots (on stdout) is open: a notice the
// host prints on stderr meanwhile starts on a line of its own.
void TextLineOpen();
void TextLineBreak();

// Ends the run with a message on stderr; for host failures that no game path
// can recover from (a wait that can never end).
[[noreturn]] void Abort(const char* message, int exitStatus = kExitHostAbort);
// The first KN_* switch of the environment the run could not honour (a
// malformed number, an unknown backend, an output that cannot be written),
// as a message naming it; empty when all are well.
std::string SwitchError();

}  // namespace host
