// DOS, DPMI and BIOS services: the thin layer through which the game reaches
// the machine underneath it. On this platform the host layer stands behind
// every operation; callers get the results they always relied on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/alloc.h"

// ---------------------------------------------------------------- critical error, Ctrl-Break
// The callback's result is the critical-error action: 0 ignore, 1 retry,
// 2 abort, 3 fail. Null installs the default, which answers 0.
using CritErrFn = int (*)();

// Installs the critical-error hook and switches Ctrl-Break checking off
// (until RestoreCritErrHandler SIGINT only raises the host's quit request).
void InstallCritErrHandler(CritErrFn callback);
// Exit handler: puts the Ctrl-Break state and the previous hook back.
void RestoreCritErrHandler();

// ---------------------------------------------------------------- text mode
struct TextModeState {
    uint16_t columns = 0;         // BIOS data area 0x40:0x4A
    uint16_t cursor[8] = {};      // 0x40:0x50, row << 8 | column, one per page
    uint8_t activePage = 0;       // 0x40:0x62
    uint8_t rowsMinusOne = 0;     // 0x40:0x84
    uint8_t biosColumns = 0;      // video BIOS get-mode AH
    uint8_t videoMode = 0;        // video BIOS get-mode AL
    uint8_t biosActivePage = 0;   // video BIOS get-mode BH
    uint8_t textFlag = 0;         // 1 for modes 0, 1, 2, 3 and 7

    bool operator==(const TextModeState&) const = default;
};

// Reads the current state into the record (null: the module's own), remembers
// it as the saved state and registers RestoreTextMode with atexit; returns
// atexit's result.
int SaveTextMode(TextModeState* state);
// Exit handler (the fatal-error printer calls it too): restores the saved
// state when the screen differs from it, then forgets it.
void RestoreTextMode();
// Applies a state (null: the saved one). Returns 0 when there is nothing to
// apply, else 1.
int SetTextModeState(const TextModeState* state);
void GetTextModeState(TextModeState* state);

// ---------------------------------------------------------------- memory
// The routines that DOS-memory callers allocate and release through; both
// start as the C library's. Each setter returns the previous routine.
AllocFn SetMallocHook(AllocFn routine);
FreeFn SetFreeHook(FreeFn routine);

// Lock or unlock memory that interrupt-time code touches. The linear range
// runs from the lower to the higher address, both included; the region forms
// cover address .. address + length. 1 on success, 0 on failure.
int LockLinear(uintptr_t a, uintptr_t b);
int UnlockLinear(uintptr_t a, uintptr_t b);
int LockRegion(const void* address, uint32_t length);
int UnlockRegion(const void* address, uint32_t length);
// Allocates through the allocation routine and locks the block; the block is
// returned even when the lock fails.
void* AllocLock(uint32_t size);
// Null is ignored; otherwise unlocks and releases through the release routine.
void FreeUnlock(void* block, uint32_t length);

// Conventional memory blocks. On success fills the block's address, its
// real-mode far pointer (segment << 16) and its selector, and returns 1;
// on failure returns 0 and writes nothing.
int DOSAlloc(uint16_t paragraphs, void** linear, uint32_t* realPtr, uint16_t* selector);
// Releases the block by its selector; it does not unlock.
void DOSFree(void* linear, uint32_t realPtr, uint16_t selector);

// ---------------------------------------------------------------- real mode
// The transfer buffer: 65536 bytes that real-mode services can address. All
// three outputs are cleared first; when the buffer cannot be had they stay
// null / 0 except the size, which is always 65536.
void RealBufferInfo(void** pm, uint32_t* rm, uint32_t* size);
void RealBufferAlloc();
void RealBufferFree();

struct RealModeRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
    uint16_t ds = 0, es = 0, fs = 0, gs = 0;
    uint16_t flags = 0;   // filled in by the call
};

// Runs a real-mode interrupt with the given registers; when the call is
// refused the record is left as it was. Call RealBufferInfo first.
void RealModeInterrupt(int number, RealModeRegs* regs);

// ---------------------------------------------------------------- keyboard vector
// A protected-mode interrupt vector: the handler and its code selector. The
// host's pump raises the keyboard interrupt on the main thread once for each
// key byte, so the handler runs "at interrupt time" between two game steps.
using PMIntHandler = void (*)();
struct PMIntVector {
    PMIntHandler offset = nullptr;
    uint16_t selector = 0;
};

// The selector of the program's own code, for SetPMIntVector.
uint16_t ProgramCodeSelector();
// Sets the vector of the interrupt (9, the keyboard, at every call).
void SetPMIntVector(int number, PMIntHandler offset, uint16_t selector);
// Gives the vector that the last SetPMIntVector stored (null before any).
void GetPMIntVector(int number, PMIntVector* vector);
// Runs the handler that the vector holds, if any: the host's interrupt entry.
void RaisePMInterrupt(int number);

// ---------------------------------------------------------------- files
// Over DOS names. FileSize: bytes, or -1. FileRead: reads the whole file into
// the buffer (null: a block from the allocation routine); null on failure.
int32_t FileSize(const char* name);
void* FileRead(const char* name, void* buffer);

// ---------------------------------------------------------------- LX images
// Flag bit 0: the source is the image in memory (sourceLength bytes) and
// offsets count from its start; otherwise the source is a DOS file name and
// sourceLength is unused. Flag bit 2: LoadLXImage allocates the image block
// through the allocation routine; otherwise the caller's block, which must
// hold LXImageSize bytes, is used.
constexpr uint32_t kLXInMemory = 1;
constexpr uint32_t kLXAllocate = 4;

// Loads and relocates the image. A relocated 32-bit word holds its target's
// offset from the image block's start (a 64-bit address does not fit a word).
// Returns the block; null when the source cannot be opened, the allocation
// fails, it is no LX image, a fix-up has a form other than a 32-bit offset to
// an internal object, or any table, page or fix-up lies outside the image, the
// block or the loader's tables (144 pages, 9 objects).
void* LoadLXImage(const void* source, uint32_t flags, void* block, size_t sourceLength = 0);
// Bytes the loaded image needs, 0 when the source cannot be opened or is no
// LX image.
uint32_t LXImageSize(const void* source, uint32_t flags, size_t sourceLength = 0);
// Copies length bytes from the offset into the destination (what lies beyond
// the source's end reads as zeros); returns offset + length.
uint32_t LXReadAt(const void* source, uint32_t offset, uint32_t flags, void* destination, uint32_t length,
                  size_t sourceLength = 0);
