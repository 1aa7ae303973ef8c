/*
 * Stands in for the DOS and BIOS services a program calls, keeping their state in ordinary process
 * memory. Video calls update a copy of the BIOS data area, the break flag steers the SIGINT
 * handler, and interrupt vectors are a table of functions. Conventional memory is one array with a
 * sorted list of blocks, and RealInterrupt() accepts a call only if its stack lies in one of those
 * blocks. Page locking is merely recorded. The video state sets itself up on first use; the state
 * has no lock of its own.
 */
#include "host/dos_host.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/quit.h"

namespace host::dos {

// ---------------------------------------------------------------- video BIOS, BIOS data area
namespace {

constexpr unsigned kModeByte = 0x49;
constexpr unsigned kColumns = 0x4A;
constexpr unsigned kCursors = 0x50;
constexpr unsigned kActivePage = 0x62;
constexpr unsigned kRowsMinusOne = 0x84;
constexpr unsigned kCharHeight = 0x85;

struct Video {
    bool ready = false;
    uint8_t bda[kBiosDataSize] = {};
    // Selected height, used by the next text mode set and by the 8x8 font load.
    unsigned scanLines = 400;
    VideoCalls calls;
};
Video g_video;

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

uint8_t ColumnsOf(uint8_t mode) {
    switch (mode) {
    case 0: case 1: case 4: case 5: case 0x0D: case 0x13: return 40;
    default: return 80;
    }
}

// Modes 0x11 and 0x12 have 480 lines of 16-line characters, which makes 30 rows.
uint8_t RowsOfGraphics(uint8_t mode) { return (mode == 0x11 || mode == 0x12) ? 30 : 25; }

void ReadyVideo() {
    if (!g_video.ready) ResetVideo();
}

}  // namespace

uint8_t* BiosData() {
    ReadyVideo();
    return g_video.bda;
}

uint16_t BiosWord(unsigned offset) {
    ReadyVideo();
    if (offset + 1 >= kBiosDataSize) return 0;
    return static_cast<uint16_t>(g_video.bda[offset] | (g_video.bda[offset + 1] << 8));
}

void SetBiosWord(unsigned offset, uint16_t value) {
    ReadyVideo();
    if (offset + 1 >= kBiosDataSize) return;
    g_video.bda[offset] = static_cast<uint8_t>(value);
    g_video.bda[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void ResetVideo() {
    g_video = Video{};
    // Must be set before the SetBiosWord() calls below: they go through ReadyVideo(), which would
    // otherwise call back into this function without end.
    g_video.ready = true;
    g_video.bda[kModeByte] = 3;
    SetBiosWord(kColumns, 80);
    // A cursor word has the row in its high byte and the column in its low byte, so this is row
    // 24, column 0.
    SetBiosWord(kCursors, 24 << 8);   // the prompt sits on the bottom row
    g_video.bda[kRowsMinusOne] = 24;
    g_video.bda[kCharHeight] = 16;
}

void VideoGetMode(uint8_t* columns, uint8_t* mode, uint8_t* page) {
    ReadyVideo();
    if (columns) *columns = static_cast<uint8_t>(BiosWord(kColumns));
    // VideoSetMode() stores the mode without bit 7, but the byte can also be written through the
    // BiosData() pointer.
    if (mode) *mode = g_video.bda[kModeByte] & 0x7F;
    if (page) *page = g_video.bda[kActivePage];
}

void VideoSetMode(uint8_t mode) {
    ReadyVideo();
    // Bit 7 of a BIOS mode number asks to keep the screen contents and is not part of the mode:
    // 0x83 sets mode 3.
    mode &= 0x7F;
    ++g_video.calls.modeSets;
    uint8_t* bda = g_video.bda;
    bda[kModeByte] = mode;
    SetBiosWord(kColumns, ColumnsOf(mode));
    // Eight cursor words, one per page, all sent back to the top left corner.
    std::memset(bda + kCursors, 0, 16);
    bda[kActivePage] = 0;
    if (IsTextMode(mode)) {
        // Each height gives 25 rows: 200/8, 350/14 and 400/16. The stored value is one less, 24.
        unsigned height = g_video.scanLines == 200 ? 8 : g_video.scanLines == 350 ? 14 : 16;
        bda[kCharHeight] = static_cast<uint8_t>(height);
        bda[kRowsMinusOne] = static_cast<uint8_t>(g_video.scanLines / height - 1);
    } else {
        bda[kCharHeight] = mode == 0x11 || mode == 0x12 ? 16 : 8;
        bda[kRowsMinusOne] = static_cast<uint8_t>(RowsOfGraphics(mode) - 1);
    }
}

// The request is logged even when the height is not supported, but the selected height then stays
// as it was. The row count does not change until a mode set or font load.
void VideoSelectScanLines(unsigned lines) {
    ReadyVideo();
    ++g_video.calls.scanLineSelects;
    g_video.calls.lastScanLines = lines;
    if (lines == 200 || lines == 350 || lines == 400) g_video.scanLines = lines;
}

void VideoLoad8x8Font() {
    ReadyVideo();
    ++g_video.calls.fontLoads;
    uint8_t mode = g_video.bda[kModeByte] & 0x7F;
    if (!IsTextMode(mode)) return;
    g_video.bda[kCharHeight] = 8;
    g_video.bda[kRowsMinusOne] = static_cast<uint8_t>(g_video.scanLines / 8 - 1);
}

VideoCalls VideoCallLog() {
    ReadyVideo();
    return g_video.calls;
}

// ---------------------------------------------------------------- Ctrl-Break
namespace {
uint8_t g_break = 1;   // checking on: the interrupt key stops the process
// True while SIGINT has been taken over and g_savedInt holds the action to put back, even if what
// was installed is the quit handler.
bool g_ignoring = false;
struct sigaction g_savedInt;

void ApplyBreak() {
    // Acts just on a change of state. Taking over twice would save our own handler in g_savedInt
    // and lose the original.
    if (g_break == 0 && !g_ignoring) {
        // With checking off the interrupt key no longer stops the process at
        // once: it becomes the host's quit request, which the program ends
        // through its own quit path. An interrupt ignored from the start stays
        // ignored.
        struct sigaction current{};
        if (sigaction(SIGINT, nullptr, &current) != 0) return;
        struct sigaction quit{};
        quit.sa_handler = current.sa_handler == SIG_IGN ? SIG_IGN : QuitSignalHandler;
        sigemptyset(&quit.sa_mask);
        // System calls that the signal interrupts are restarted where possible instead of failing
        // with EINTR.
        quit.sa_flags = SA_RESTART;
        if (sigaction(SIGINT, &quit, &g_savedInt) == 0) g_ignoring = true;
    } else if (g_break != 0 && g_ignoring) {
        sigaction(SIGINT, &g_savedInt, nullptr);
        g_ignoring = false;
    }
}
}  // namespace

uint8_t GetBreakFlag() { return g_break; }

void SetBreakFlag(uint8_t on) {
    g_break = on ? 1 : 0;
    ApplyBreak();
}

uint8_t ExchangeBreakFlag(uint8_t on) {
    uint8_t old = g_break;
    SetBreakFlag(on);
    return old;
}

bool InterruptKeyIgnored() { return g_ignoring; }

// ---------------------------------------------------------------- interrupt vectors
namespace {
// The selector is only kept for GetVector() to return; calls go through the function pointer.
struct Slot {
    IntHandler handler = nullptr;
    uint16_t selector = 0;
};
Slot g_vectors[256];
int g_criticalAction = 3;
}  // namespace

void SetVector(int number, IntHandler handler, uint16_t selector) {
    if (number < 0 || number > 255) return;
    g_vectors[number] = Slot{handler, selector};
}

IntHandler GetVector(int number, uint16_t* selector) {
    if (number < 0 || number > 255) {
        if (selector) *selector = 0;
        return nullptr;
    }
    if (selector) *selector = g_vectors[number].selector;
    return g_vectors[number].handler;
}

void RaiseInterrupt(int number) {
    if (number < 0 || number > 255) return;
    // A vector without a handler does nothing.
    if (IntHandler h = g_vectors[number].handler) h();
}

void ResetVectors() {
    for (Slot& s : g_vectors) s = Slot{};
}

int RaiseCriticalError() {
    // The handler answers through SetCriticalErrorAction() while it runs. Resetting first means
    // that a missing or silent handler gives 3, not the answer to an earlier error.
    g_criticalAction = 3;
    RaiseInterrupt(0x24);
    return g_criticalAction;
}

void SetCriticalErrorAction(int action) { g_criticalAction = action; }

// ---------------------------------------------------------------- conventional memory
namespace {
// Segments count 16-byte paragraphs, and the end is exclusive: 0x9000 paragraphs, or 576 KB, can
// be handed out.
constexpr uint32_t kFirstSegment = 0x1000;
constexpr uint32_t kEndSegment = 0xA000;

struct DosBlock {
    uint16_t segment;
    uint16_t paragraphs;
    uint16_t selector;
};

struct Conventional {
    uint8_t* memory = nullptr;
    std::vector<DosBlock> blocks;   // sorted by segment
    uint16_t nextSelector = 0x0100;
    uint32_t allocations = 0;
};
Conventional g_conv;

// Steps by 8 and, after wrapping past 16 bits, starts again at 0x0100, skipping selectors still in
// use. As the counter moves on, a released selector is not reused at once, so a stale one does not
// soon name a newer block.
uint16_t FreshSelector() {
    for (;;) {
        uint16_t s = g_conv.nextSelector;
        g_conv.nextSelector = static_cast<uint16_t>(s + 8);
        if (g_conv.nextSelector < 0x0100) g_conv.nextSelector = 0x0100;
        bool used = false;
        for (const DosBlock& b : g_conv.blocks) used = used || b.selector == s;
        if (!used) return s;
    }
}
}  // namespace

uint8_t* ConventionalMemory() {
    // Lives for the whole run: exit handlers may still release blocks. From
    // calloc, the system's zero pages: no fill of a megabyte at start-up.
    if (!g_conv.memory) {
        g_conv.memory = static_cast<uint8_t*>(std::calloc(kConventionalSize, 1));
        if (!g_conv.memory) Abort("no memory for the conventional memory");
    }
    return g_conv.memory;
}

uint8_t* RealToLinear(uint16_t segment, uint16_t offset, uint32_t length) {
    // Sixteen times the segment plus the offset: 1234:0010 is 0x12350. The sum is 64-bit so that a
    // large length cannot wrap past the check below.
    uint64_t at = (static_cast<uint64_t>(segment) << 4) + offset;
    if (at + length > kConventionalSize) return nullptr;
    return ConventionalMemory() + at;
}

// First fit: looks at the gap before each block and then at the one after the last. With blocks at
// 0x1000 and 0x1020 of 0x10 paragraphs each, a request for 0x10 lands at 0x1010. On failure the
// outputs are left untouched.
bool DosAllocate(uint16_t paragraphs, uint16_t* segment, uint16_t* selector) {
    if (paragraphs == 0) return false;
    const size_t n = g_conv.blocks.size();
    uint32_t start = kFirstSegment;
    size_t at = 0;
    bool found = false;
    for (;; ++at) {
        uint32_t limit = at < n ? g_conv.blocks[at].segment : kEndSegment;
        if (limit >= start && limit - start >= paragraphs) {
            found = true;
            break;
        }
        if (at == n) break;
        start = g_conv.blocks[at].segment + static_cast<uint32_t>(g_conv.blocks[at].paragraphs);
    }
    if (!found) return false;
    DosBlock b{static_cast<uint16_t>(start), paragraphs, FreshSelector()};
    // The index of the gap is also the insertion point that keeps the list sorted, which the
    // search relies on.
    g_conv.blocks.insert(g_conv.blocks.begin() + static_cast<std::ptrdiff_t>(at), b);
    // The range may still hold the bytes of a released block, as DosRelease() does not clear them.
    std::memset(ConventionalMemory() + (start << 4), 0, static_cast<size_t>(paragraphs) << 4);
    ++g_conv.allocations;
    if (segment) *segment = b.segment;
    if (selector) *selector = b.selector;
    return true;
}

bool DosRelease(uint16_t selector) {
    for (size_t i = 0; i < g_conv.blocks.size(); ++i) {
        if (g_conv.blocks[i].selector == selector) {
            g_conv.blocks.erase(g_conv.blocks.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

uint32_t DosBlocksInUse() { return static_cast<uint32_t>(g_conv.blocks.size()); }
uint32_t DosAllocations() { return g_conv.allocations; }

// Forgets the blocks but keeps the array itself, so addresses from RealToLinear() still point into
// it.
void ResetConventionalMemory() {
    g_conv.blocks.clear();
    g_conv.nextSelector = 0x0100;
    g_conv.allocations = 0;
}

// ---------------------------------------------------------------- locking
namespace {
LockRequest g_lastLock;
uint32_t g_locked = 0;
}  // namespace

bool LockLinear(uintptr_t low, uint64_t size) {
    g_lastLock = LockRequest{true, low, size};
    ++g_locked;
    return true;
}

bool UnlockLinear(uintptr_t low, uint64_t size) {
    g_lastLock = LockRequest{false, low, size};
    // Counts calls without matching ranges, and stops at 0 when there are more unlocks than locks.
    if (g_locked) --g_locked;
    return true;
}

LockRequest LastLockRequest() { return g_lastLock; }
uint32_t LockedRanges() { return g_locked; }

// ---------------------------------------------------------------- real-mode interrupts
namespace {

// Like a 16-bit register write on the processor, this leaves the upper half alone.
void SetLow16(uint32_t* reg, uint16_t v) { *reg = (*reg & 0xFFFF0000u) | v; }
void SetLow8(uint32_t* reg, uint8_t v) { *reg = (*reg & 0xFFFFFF00u) | v; }

bool StackUsable(const RealCall& c) {
    uint32_t top = (static_cast<uint32_t>(c.ss) << 4) + c.sp;
    for (const DosBlock& b : g_conv.blocks) {
        uint32_t lo = static_cast<uint32_t>(b.segment) << 4;
        uint32_t hi = lo + (static_cast<uint32_t>(b.paragraphs) << 4);
        // A stack grows down, so its top may equal the end of the block but not the start. For
        // segment 0x1000 with 0x10 paragraphs, 1000:0100 passes and 1000:0000 does not.
        if (top > lo && top <= hi) return true;
    }
    return false;
}

// The multiplex interrupt: only the CD-ROM extension and Windows are asked.
void Multiplex(RealCall* c) {
    // Decides on AX alone; the upper half of EAX is ignored.
    switch (static_cast<uint16_t>(c->eax)) {
    case 0x1500:   // installation check: BX drives, CX first drive
        SetLow16(&c->ebx, 0);
        break;
    case 0x150B:   // drive check: not a CD-ROM drive, no extension signature
        SetLow16(&c->eax, 0);
        break;
    case 0x150D:   // drive letters: there are none to write
        break;
    case 0x1600:   // enhanced-mode Windows check: not running
        SetLow8(&c->eax, 0);
        break;
    case 0x160A:   // Windows version: AX stays non-zero, no Windows
        break;
    default:       // nobody else is resident: AL 0, not installed
        SetLow8(&c->eax, 0);
        break;
    }
}

}  // namespace

bool RealInterrupt(uint8_t number, RealCall* call) {
    // A refused call leaves the caller's registers and flags as they were.
    if (!call || !StackUsable(*call)) return false;
    if (number != 0x2F) return false;
    Multiplex(call);
    // Bit 0 is the carry flag, which callers read as failure, so it is cleared for every answered
    // call.
    call->flags &= static_cast<uint16_t>(~1u);
    return true;
}

}  // namespace host::dos
