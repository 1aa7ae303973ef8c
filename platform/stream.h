// The file locator as the game sees it: whole-file load and save, and a small
// stream layer for piecewise reading. A data file is looked for on the local
// path, then in the mounted archive trees, then through the CD file catalog;
// the last two are reached through the hooks below and are simply absent
// while nobody has installed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of the file most recently loaded by LoadWholeFile.
extern uint32_t LastLoadedSize;
// Set when the last LoadWholeFile found the file but had no memory for it
// (the length it wanted in LastLoadedSize), so a caller need not call it
// missing.
extern int LastLoadShortOfMemory;

// One member of a mounted archive tree. The handle belongs to the tree: it is
// shared between readers and never closed by them.
struct ArchiveEntry {
    FILE* handle;
    uint32_t offset;      // where the member's bytes start in the tree file
    uint32_t size;
    uint32_t fileLength;  // length of the whole tree file
    uint8_t flags;        // 0 = stored plain; nothing else is readable here
};

// Archive trees: 1 when a mounted tree holds `name`, with `entry` filled in.
using ArchiveFindHook = int (*)(ArchiveEntry* entry, const char* name);
// Reads a found member whole into `dest`; 1 when every byte arrived.
using ArchiveReadHook = int (*)(void* dest, const ArchiveEntry* entry);
// CD catalog: 0 not found; 1 when `result` now names the file on a CD drive;
// 2 when it mounted the archive tree that holds the file.
using CatalogResolveHook = int (*)(char* result, size_t capacity, const char* name);

// Null = that source is not present. A found archive member is read with
// LocatorArchiveRead, or straight from its handle when that hook is null.
extern ArchiveFindHook LocatorArchiveFind;
extern ArchiveReadHook LocatorArchiveRead;
extern CatalogResolveHook LocatorCatalogResolve;

constexpr size_t kLocatorPathMax = 260;

// Loads a whole file. With `allocate` the block is allocated here (labelled
// with the file name) and stored through `block`; without it the data goes
// into the caller's block of `capacity` bytes, and a larger file fails.
// 1 loaded, 0 failed (nothing is reported); an empty file cannot be loaded
// with allocation. A member of an archive tree that cannot be read is fatal
// error 50.
int LoadWholeFile(void** block, const char* name, int allocate, uint32_t capacity);
int LoadWholeFileAlloc(void** block, const char* name);

// Opens an existing file the way DOS open does (no create, no truncate, a
// directory is refused). Returns 0 and the handle, or the DOS error.
int32_t DosOpen(const char* name, bool write, FILE** handle);
int LoadWholeFileInto(void* block, uint32_t capacity, const char* name);

// Writes `n` bytes to a new file (an existing one is replaced whole, or left
// as it was when anything fails). 1 written; 0 when the disk lacks n + 1024
// free bytes or the write failed. A file that cannot be created (a read-only
// one included) is fatal error 52.
int SaveWholeFile(const char* name, const void* buffer, uint32_t n);
// The same for files whose loss costs nothing but the file (a screen kept
// while a dialog covers it): 0 also when the file cannot be created.
int SaveWholeFileQuietly(const char* name, const void* buffer, uint32_t n);

// 1 when the path names a file or a directory.
int FileExists(const char* path);

// ---------------------------------------------------------------- streams
constexpr uint32_t kStreamRead = 0x200;       // read-only, binary
constexpr uint32_t kStreamWriteOnly = 0x201;

enum StreamStatus : int32_t {
    kStreamOk = 0,
    kStreamNotFound = 1,
    kStreamNotOpen = 6,        // not open, or opened write-only
    kStreamBadSeek = 9,        // outside the data
    // anything else: a DOS error number
};

constexpr size_t kStreamNameMax = 144;

struct CatStream {
    uint8_t open;
    uint8_t inArchive;     // the handle belongs to an archive tree
    int32_t status;
    uint32_t mode;
    FILE* handle;
    uint32_t base;         // where the stream's data starts in the file
    uint32_t filePosition; // absolute position of the handle
    uint32_t size;
    uint32_t fileLength;
    int32_t position;      // relative to base
    int32_t end;           // relative to base
    uint8_t handlerSet;
    // the operation in progress
    void* buffer;
    uint32_t count;
    uint32_t transferred;  // bytes the last read delivered
    int32_t seekOffset;
    int32_t seekOrigin;
    char name[kStreamNameMax + 1];  // upper case
};

int32_t StreamOpen(CatStream* stream, const char* name, uint32_t mode);
// 0, or the status; stream->transferred holds the bytes read.
int32_t StreamRead(CatStream* stream, uint32_t n, void* buffer);
// The new position, -1 on failure (0 when the stream is not open).
int32_t StreamSeek(CatStream* stream, int32_t offset, int32_t origin);
int32_t StreamClose(CatStream* stream);
