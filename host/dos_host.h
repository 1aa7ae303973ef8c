// The parts of the DOS machine that the game's DOS services talk to: the BIOS
// data area and the text-mode video BIOS, the Ctrl-Break flag, the interrupt
// vector slots, conventional memory, memory locking and the real-mode
// interrupts the program issues. Linux has none of these; the host keeps an
// emulated copy so the game's services keep their results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::dos {

// ---------------------------------------------------------------- video BIOS, BIOS data area
// The 256 bytes of segment 0x40.
constexpr size_t kBiosDataSize = 256;
uint8_t* BiosData();
uint16_t BiosWord(unsigned offset);
void SetBiosWord(unsigned offset, uint16_t value);

// Back to the machine's start: colour text mode 3, 80 x 25, 400 scan lines,
// the prompt's cursor on the bottom row of page 0.
void ResetVideo();
// Get mode: columns, mode, active page.
void VideoGetMode(uint8_t* columns, uint8_t* mode, uint8_t* page);
// Set mode: clears the screen, fills the BIOS data area for the mode with the
// font that matches the selected scan-line count.
void VideoSetMode(uint8_t mode);
// Scan lines for the next text mode set: 200, 350 or 400.
void VideoSelectScanLines(unsigned lines);
// Loads the 8 x 8 character set into the current text mode (43 or 50 rows).
void VideoLoad8x8Font();

// What the video BIOS was asked, for tests and diagnostics.
struct VideoCalls {
    unsigned modeSets = 0;
    unsigned scanLineSelects = 0;
    unsigned lastScanLines = 0;
    unsigned fontLoads = 0;
};
VideoCalls VideoCallLog();

// ---------------------------------------------------------------- Ctrl-Break
// The DOS Ctrl-Break checking flag. While the program has it off, the
// terminal's interrupt key is ignored; turning it back on restores what the
// process had before.
uint8_t GetBreakFlag();
void SetBreakFlag(uint8_t on);
// Stores the new flag and returns the previous one.
uint8_t ExchangeBreakFlag(uint8_t on);
bool InterruptKeyIgnored();

// ---------------------------------------------------------------- interrupt vectors
using IntHandler = void (*)();
void SetVector(int number, IntHandler handler, uint16_t selector);
IntHandler GetVector(int number, uint16_t* selector);
// Runs the handler in the slot (nothing when the slot is empty). The host's
// input pump raises interrupt 9 once per key byte.
void RaiseInterrupt(int number);
// Clears every slot.
void ResetVectors();

// A DOS critical error: raises interrupt 0x24 and returns the action the
// handler answered (0 ignore, 1 retry, 2 abort, 3 fail; 3 when no handler).
int RaiseCriticalError();
// Called by the interrupt 0x24 entry with its answer.
void SetCriticalErrorAction(int action);

// ---------------------------------------------------------------- conventional memory
// The first megabyte. Blocks come from 0x1000:0 up to 0xA000:0.
constexpr uint32_t kConventionalSize = 0x100000;
uint8_t* ConventionalMemory();
// Address of segment:offset, null when the range [address, address + length)
// lies outside the megabyte.
uint8_t* RealToLinear(uint16_t segment, uint16_t offset, uint32_t length);
// Allocates a block of paragraphs; false (nothing written) when it cannot.
bool DosAllocate(uint16_t paragraphs, uint16_t* segment, uint16_t* selector);
// Releases a block by its selector; false for an unknown selector.
bool DosRelease(uint16_t selector);
uint32_t DosBlocksInUse();
uint32_t DosAllocations();   // successful allocations since the reset
void ResetConventionalMemory();

// ---------------------------------------------------------------- locking
// Locking always succeeds here; the last request is kept for diagnostics.
struct LockRequest {
    bool lock = false;
    uintptr_t low = 0;
    uint64_t size = 0;
};
bool LockLinear(uintptr_t low, uint64_t size);
bool UnlockLinear(uintptr_t low, uint64_t size);
LockRequest LastLockRequest();
uint32_t LockedRanges();

// ---------------------------------------------------------------- real-mode interrupts
// The real-mode call structure of the DPMI real-mode interrupt service.
struct RealCall {
    uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
    uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};
// Serves the interrupts the program issues: the CD-ROM extension's drive
// queries (this machine has no real CD-ROM drives) and the Windows version
// queries (no Windows). False (the carry flag) for an interrupt that the
// host does not serve or a stack outside conventional memory.
bool RealInterrupt(uint8_t number, RealCall* call);

}  // namespace host::dos
