// Checked file I/O of the engine's resource files: the fatal CHKFILE report
// and the gap moves that insert and remove bytes in the middle of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The resource file opened last by name; every CHKFILE and FILE ERROR report names it.
extern char* last_opened_file;
void SetLastOpenedFile(const char* name);

// "\nCHKFILE ERROR -- ", the code's line, "Last opened file: %s\n" on standard
// error, then exit status 1. Codes: 1 memory, 2 open, 3 read, 4 write, 5 seek.
[[noreturn]] void ChkFileError(uint8_t code);

// Inserts n bytes at the stream's position. With data they are written there
// and the stream stands behind them; without, the gap keeps its old bytes.
void FileInsertGap(const void* data, uint32_t n, FILE* stream);
// Removes the n bytes behind the stream's position and shortens the file.
void FileRemoveGap(uint32_t n, FILE* stream);

// Where the gap moves take their copy buffer from (the C library by default);
// tests shrink it to exercise the smaller buffers.
using GapBufferAllocFn = void* (*)(size_t size);
void SetGapBufferAllocator(GapBufferAllocFn fn);
