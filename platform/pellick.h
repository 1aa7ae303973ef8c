// Archive trees: files holding many named entries behind a table of offsets
// and sizes. Up to 24 are mounted at once, from a settings section at start-up
// or when the file catalog names one. The whole-file loader and the stream
// layer look a name up in them after the local path and before the catalog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kPellickSlots = 24;
constexpr uint32_t kPellickHeaderSize = 20;
constexpr size_t kPellickNameMax = 259;   // mount names and paths

// PellickTreeOpen results.
enum PellickError : int32_t {
    ZF_OK = 0,
    ZF_FOREST_FULL = 1,
    ZF_TREEFILE_NOT_FOUND = 2,
    ZF_TREEFILE_NOT_PELLICK = 3,
    ZF_SEARCH_TABLE_FAIL = 4,
};

// One mounted tree. The tables point into the loaded table block; every
// offset and size in them was checked against the file when it was mounted.
struct PellickFile {
    FILE* handle;              // null while the file is closed and unavailable
    uint32_t count;
    uint32_t fileLength;
    uint8_t* table;            // the table block, with a NUL after its end
    uint32_t tableSize;
    const uint8_t* offsets;    // count little-endian 32-bit values each
    const uint8_t* sizes;
    const uint8_t* secondSizes;
    const uint8_t* flags;      // count bytes
    const char* names;
    const char** namePointers;
    uint32_t* hashes;
    char mountName[kPellickNameMax + 1];
    char path[kPellickNameMax + 1];
    char labels[4][kPellickNameMax + 1];   // allocation labels: STR, HDR, SZP, HSH
};

// The result of a search.
struct PellickEntry {
    FILE* handle;          // the tree's, shared; never closed by readers
    uint32_t offset;
    uint32_t size;
    uint32_t secondSize;   // readable only when equal to size
    uint8_t flag;          // readable only when 0
    const char* name;
    uint32_t fileLength;   // of the tree file
};

extern PellickFile* PellickSlots[kPellickSlots];

// Once per run: empties the slots, registers PellickTreeCloseAll to run at
// exit, takes the CD drive letters from the CD-ROM extension when no drives
// are emulated, and installs the trees in the file locator.
void PellickTreeInit();
// Mounts the trees a settings section lists: key "items" names keys of the
// same section, separated by blanks or commas, whose values are tree paths.
void PellickTreeMountList(const char* settingsFile, const char* section);
// The mounted tree of that name (mounting it when needed), or null with the
// reason in `error`.
PellickFile* PellickTreeOpen(int32_t* error, const char* name);
// The mounted tree of that name or null; trees whose file was closed are
// reopened on the way.
PellickFile* PellickTreeFindSlot(const char* name);
// 1 when a mounted tree holds the name (the later entry of a name within a
// tree, the earliest slot across trees).
int PellickTreeFind(PellickEntry* entry, const char* name);
// 1 when the entry's data arrived whole in the buffer.
int PellickTreeRead(void* buffer, const PellickEntry* entry);
void PellickTreeClose(PellickFile* tree);
// Exit handler: closes and empties every slot, the last first.
void PellickTreeCloseAll();

// 0 when exactly `count` bytes were read, else a DOS error (a short read is
// a read fault); the bytes that did arrive are stored in `bytesRead`.
int32_t CDPolledRead(FILE* handle, uint32_t count, void* buffer, uint32_t* bytesRead);
// DOS open of an existing file: 0 and the handle, or the DOS error.
int32_t OpenFileRead(const char* path, uint32_t mode, FILE** handle);
// Handles the program may hold beyond the five standard ones when it asks
// for n of them.
int32_t GrowFileHandles(int32_t n);

// The CD read complaint goes to the debug console and debug.err while this
// and the debug switch are on; nothing sets it in a normal run.
extern int PellickDebug;
