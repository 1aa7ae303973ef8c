// Shared by the fuzz targets: each target feeds the bytes to one reader the
// way the program does (from memory, or from a file in a private working
// folder), inside Run(). A fatal stop (the program's own error path, which
// ends in exit()) is a clean outcome: the targets link with --wrap=exit, the
// exit unwinds back to Run() and the error module is made ready for the next
// input. Anything else (a sanitizer report, a signal, a hang, runaway memory)
// is a finding. Large blocks (over 126 KB) that an input frees are kept,
// poisoned, for later inputs of the same process (fuzz.cpp tells why).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/window.h"

namespace fuzz {

// Thrown by the wrapped exit() while a reader runs.
struct Stop {
    int code;
};

// Runs the reader; a fatal stop ends it quietly. True when it returned.
// Blocks the program's allocation hooks handed out during the run and that
// are still held after a stop are released (the stop would have ended the
// process) once the target has reset the reader's own state, unless the
// program's globals still point to them; any other block made during a
// stopped run and still held then is left out of the leak check.
bool RunGuarded(void (*body)(void*), void* context);
void ReleaseAfterStop();

template <class F>
bool Run(F&& f) {
    bool returned = RunGuarded([](void* c) { (*static_cast<F*>(c))(); }, &f);
    ReleaseAfterStop();
    return returned;
}
// Run, then the reader's reset (freeing what its globals hold), then the
// release of what a stop left behind.
template <class F, class R>
bool Run(F&& f, R&& reset) {
    bool returned = RunGuarded([](void* c) { (*static_cast<F*>(c))(); }, &f);
    reset();
    ReleaseAfterStop();
    return returned;
}

// Writes the bytes as a file of the working folder (replacing it).
void WriteFile(const char* name, const uint8_t* data, size_t size);
void WriteFile(const char* name, const std::string& bytes);
void WriteFile(const char* name, const std::vector<uint8_t>& bytes);
void RemoveFile(const char* name);

// For a target whose reader does not write the files it reads: the files the
// target writes count as settled at once, so the program keeps a file after
// its first read instead of reading it again on every use (the settings
// files' readers read theirs once per value). The kept files are forgotten
// before each input.
void WrittenFilesSettle();

// Seeds a target makes with the project's own writers, for inputs that are
// not whole files of the demo tree (one chunk of a resource file, a
// container of several). scripts/fuzz.sh asks for them by running the target
// with KN_FUZZ_SEEDS_TO set to a folder: each seed becomes a file there and
// the target ends.
using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
struct SeedMaker {
    explicit SeedMaker(Seeds (*make)());
};

// An input made of parts: each but the last is a 16-bit little-endian length
// and that many bytes (cut short at the input's end), the last takes the
// rest. JoinParts writes parts that SplitParts gives back.
std::vector<std::vector<uint8_t>> SplitParts(const uint8_t* data, size_t size, size_t count);
std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts);

// The private working folder the target runs in (made on the first call,
// with an error.iff, so fatal stops find their message file).
const std::string& WorkDir();

// A 320 x 200 window and a pane over it a little larger than the window,
// for readers that draw what they read.
struct Canvas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 200);
    Window window{pixels.data(), 319, 199, nullptr, 0};
    Pane pane{&window, -4, -4, 323, 203};
};

}  // namespace fuzz
