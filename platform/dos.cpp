// DOS, DPMI and BIOS services over the host's emulated machine.
#include "platform/dos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dos_host.h"
#include "host/host.h"
#include "platform/bytes.h"

// ---------------------------------------------------------------- critical error, Ctrl-Break
namespace {

constexpr uint16_t kCodeSelector = 0x0008;

// To DOS, action 0 means ignore the error and carry on.
int DefaultCritErr() { return 0; }

// Holds what RestoreCritErrHandler has to put back. The saved members are meaningful only while
// `installed` is true.
struct CritErr {
    CritErrFn callback = DefaultCritErr;
    host::dos::IntHandler oldHandler = nullptr;
    uint16_t oldSelector = 0;
    uint8_t breakState = 0;
    uint8_t exchanged = 0;
    bool installed = false;
};
CritErr g_crit;

// The program's INT 24h entry: the callback's answer is DOS's action.
void CritErrEntry() { host::dos::SetCriticalErrorAction(g_crit.callback()); }

}  // namespace

// May be called again to change the callback. The old vector and break state are read on the first
// installation only, since a second read would save this program's own handler as the old one.
void InstallCritErrHandler(CritErrFn callback) {
    g_crit.callback = callback ? callback : DefaultCritErr;
    if (!g_crit.installed) g_crit.oldHandler = host::dos::GetVector(0x24, &g_crit.oldSelector);
    host::dos::SetVector(0x24, CritErrEntry, kCodeSelector);
    if (!g_crit.installed) {
        // Read before the flag is switched off, or the original setting would be lost.
        g_crit.breakState = host::dos::GetBreakFlag();
        host::dos::SetBreakFlag(0);
        g_crit.exchanged = host::dos::ExchangeBreakFlag(0);
    }
    g_crit.installed = true;
}

void RestoreCritErrHandler() {
    if (!g_crit.installed) return;
    // The exchange goes first so that the state read at installation is
    // what remains.
    host::dos::ExchangeBreakFlag(g_crit.exchanged);
    host::dos::SetBreakFlag(g_crit.breakState);
    host::dos::SetVector(0x24, g_crit.oldHandler, g_crit.oldSelector);
    g_crit.installed = false;
}

// ---------------------------------------------------------------- text mode
namespace {

TextModeState g_textState;
// Points at g_textState or at the caller's own structure, and null means there is nothing to
// restore.
TextModeState* g_saved = nullptr;

// Indexed by BIOS video mode: 0 to 3 and 7 are text modes, 4 to 6 are graphics.
constexpr bool kTextModes[8] = {true, true, true, true, false, false, false, true};

}  // namespace

void GetTextModeState(TextModeState* state) {
    if (!state) return;
    host::dos::VideoGetMode(&state->biosColumns, &state->videoMode, &state->biosActivePage);
    // The bound is tested first to keep the index inside the table. Mode 3 gives 1, while mode
    // 0x13 is past the table and gives 0.
    state->textFlag = state->videoMode < 8 && kTextModes[state->videoMode] ? 1 : 0;
    // These offsets lie in the BIOS data area: columns at 0x4A, one cursor word for each of eight
    // pages from 0x50, the active page at 0x62 and rows minus one at 0x84.
    state->columns = host::dos::BiosWord(0x4A);
    for (int i = 0; i < 8; ++i) state->cursor[i] = host::dos::BiosWord(0x50 + 2 * i);
    state->activePage = host::dos::BiosData()[0x62];
    state->rowsMinusOne = host::dos::BiosData()[0x84];
}

// A null state means the one kept by SaveTextMode. Returns 0 only when there is no state to set.
// For a graphics mode just the mode number is set.
int SetTextModeState(const TextModeState* state) {
    if (!state) state = g_saved;
    if (!state) return 0;
    if (!state->textFlag) {
        host::dos::VideoSetMode(state->videoMode);
        return 1;
    }
    // 43 and 50 rows come from the 8x8 font: 350 / 8 gives 43 full rows and 400 / 8 gives 50. The
    // scan line choice applies to the next mode set, so it comes before it, and the font is loaded
    // afterwards because a mode set brings back the default one.
    if (state->rowsMinusOne == 42 || state->rowsMinusOne == 49) {
        host::dos::VideoSelectScanLines(state->rowsMinusOne == 42 ? 350 : 400);
        host::dos::VideoSetMode(state->videoMode);
        host::dos::VideoLoad8x8Font();
    } else {
        host::dos::VideoSetMode(state->videoMode);
    }
    // Done after the mode set, which writes its own values to the BIOS data area.
    host::dos::SetBiosWord(0x4A, state->columns);
    // Saved cursor positions are not used; the eight pages start at the top left.
    for (int i = 0; i < 8; ++i) host::dos::SetBiosWord(0x50 + 2 * i, 0);
    host::dos::BiosData()[0x84] = state->rowsMinusOne;
    return 1;
}

// Keeps a pointer, not a copy, so a structure passed in must live until RestoreTextMode has run,
// normally at program exit. Returns the result of atexit, 0 on success.
int SaveTextMode(TextModeState* state) {
    if (!state) state = &g_textState;
    GetTextModeState(state);
    g_saved = state;
    return std::atexit(RestoreTextMode);
}

void RestoreTextMode() {
    if (!g_saved) return;
    TextModeState now;
    GetTextModeState(&now);
    // The mode is set only if something differs, because a BIOS mode set normally clears the
    // screen.
    if (!(now == *g_saved)) SetTextModeState(g_saved);
    // Makes later calls do nothing, such as those left by several registrations with atexit.
    g_saved = nullptr;
}

// ---------------------------------------------------------------- memory
namespace {
// The two routines form a pair: a block obtained through g_malloc is released through g_free, so
// both should be changed together and not while such blocks are in use.
AllocFn g_malloc = StdMalloc;
FreeFn g_free = StdFree;
}  // namespace

// Returns the previous routine so that the caller can put it back. A null is stored as it is, so a
// real routine must be passed.
AllocFn SetMallocHook(AllocFn routine) {
    AllocFn old = g_malloc;
    g_malloc = routine;
    return old;
}

FreeFn SetFreeHook(FreeFn routine) {
    FreeFn old = g_free;
    g_free = routine;
    return old;
}

// Takes the two ends in either order and counts both: 0x1000 and 0x1FFF give 0x1000 bytes, and
// equal ends give one.
int LockLinear(uintptr_t a, uintptr_t b) {
    uintptr_t low = a < b ? a : b, high = a < b ? b : a;
    return host::dos::LockLinear(low, static_cast<uint64_t>(high - low) + 1) ? 1 : 0;
}

int UnlockLinear(uintptr_t a, uintptr_t b) {
    uintptr_t low = a < b ? a : b, high = a < b ? b : a;
    return host::dos::UnlockLinear(low, static_cast<uint64_t>(high - low) + 1) ? 1 : 0;
}

int LockRegion(const void* address, uint32_t length) {
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    return LockLinear(a, a + length);
}

int UnlockRegion(const void* address, uint32_t length) {
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    return UnlockLinear(a, a + length);
}

void* AllocLock(uint32_t size) {
    void* block = g_malloc(size);
    // A refused lock does not fail the allocation; the block is returned either way.
    if (block) LockRegion(block, size);
    return block;
}

// The length is not stored with the block, so the caller must pass the size it gave AllocLock. The
// region is unlocked while the block still exists.
void FreeUnlock(void* block, uint32_t length) {
    if (!block) return;
    UnlockRegion(block, length);
    g_free(block);
}

// Each output pointer may be null, and none is written on failure. The real-mode pointer has the
// segment in its upper half, so segment 0x1234 gives 0x12340000.
int DOSAlloc(uint16_t paragraphs, void** linear, uint32_t* realPtr, uint16_t* selector) {
    uint16_t segment = 0, sel = 0;
    if (!host::dos::DosAllocate(paragraphs, &segment, &sel)) return 0;
    uint8_t* at = host::dos::RealToLinear(segment, 0, static_cast<uint32_t>(paragraphs) * 16);
    if (realPtr) *realPtr = static_cast<uint32_t>(segment) << 16;
    if (selector) *selector = sel;
    if (linear) *linear = at;
    // LockLinear counts its end address as part of the range, so one is taken off: two paragraphs
    // pass 31, which covers bytes 0 to 31.
    LockRegion(at, static_cast<uint32_t>(paragraphs) * 16 - 1);
    return 1;
}

// Only the selector identifies the block; the first two arguments are ignored.
void DOSFree(void*, uint32_t, uint16_t selector) { host::dos::DosRelease(selector); }

// ---------------------------------------------------------------- real mode
namespace {

// 0x1020 paragraphs are 66048 bytes: the 65536 bytes of transfer data and 512 more for the
// real-mode stack above them.
constexpr uint16_t kTransferParagraphs = 0x1020;
constexpr uint32_t kTransferSize = 65536;

// releaseRegistered stays set after the buffer is freed, so a later allocation does not register
// RealBufferFree with atexit a second time.
struct Transfer {
    bool allocated = false;
    bool releaseRegistered = false;
    uint32_t realPtr = 0;
    uint16_t selector = 0;
};
Transfer g_transfer;
host::dos::RealCall g_call;

}  // namespace

// Does nothing when the buffer exists. A failed allocation leaves the state unchanged, so the next
// call tries again.
void RealBufferAlloc() {
    if (g_transfer.allocated) return;
    uint16_t segment = 0, sel = 0;
    if (!host::dos::DosAllocate(kTransferParagraphs, &segment, &sel)) return;
    g_transfer.realPtr = static_cast<uint32_t>(segment) << 16;
    g_transfer.selector = sel;
    g_transfer.allocated = true;
    if (!g_transfer.releaseRegistered) {
        g_transfer.releaseRegistered = true;
        std::atexit(RealBufferFree);
    }
}

void RealBufferFree() {
    if (!g_transfer.allocated) return;
    // A release refused by the host means the block no longer exists (its
    // memory was reset), so the buffer is gone either way.
    host::dos::DosRelease(g_transfer.selector);
    g_transfer.allocated = false;
}

// Allocates the buffer on first use. The size is reported as 65536 even when the allocation
// failed, so callers must test the pointer rather than the size.
void RealBufferInfo(void** pm, uint32_t* rm, uint32_t* size) {
    if (pm) *pm = nullptr;
    if (rm) *rm = 0;
    if (size) *size = 0;
    RealBufferAlloc();
    if (pm && g_transfer.allocated) *pm = host::dos::RealToLinear(static_cast<uint16_t>(g_transfer.realPtr >> 16), 0, kTransferSize);
    if (rm) *rm = g_transfer.allocated ? g_transfer.realPtr : 0;
    if (size) *size = kTransferSize;
}

// Gives no sign of failure: when the call is not run, the caller's registers simply stay as they
// were.
void RealModeInterrupt(int number, RealModeRegs* regs) {
    // Without the transfer buffer there is no real-mode stack to run on.
    if (!regs || !g_transfer.allocated || number < 0 || number > 255) return;
    host::dos::RealCall& c = g_call;
    // The structure is shared between calls, so it is reset to keep values of the last call out of
    // this one.
    c = host::dos::RealCall{};
    c.eax = regs->eax;
    c.ebx = regs->ebx;
    c.ecx = regs->ecx;
    c.edx = regs->edx;
    c.esi = regs->esi;
    c.edi = regs->edi;
    c.ebp = regs->ebp;
    c.ds = regs->ds;
    c.es = regs->es;
    c.fs = regs->fs;
    c.gs = regs->gs;
    // 0x1000 paragraphs is 64 KB, which puts the stack segment right behind the transfer data. The
    // stack pointer 0x1F0 (496) lies inside the 512 extra bytes.
    c.ss = static_cast<uint16_t>((g_transfer.realPtr >> 16) + 0x1000);
    c.sp = 0x1F0;
    c.flags = 0x3000;
    if (!host::dos::RealInterrupt(static_cast<uint8_t>(number), &c)) return;
    // Flags travel outward only; the value in regs->flags is not passed in. The stack registers
    // are not handed back.
    regs->flags = c.flags;
    regs->eax = c.eax;
    regs->ebx = c.ebx;
    regs->ecx = c.ecx;
    regs->edx = c.edx;
    regs->esi = c.esi;
    regs->edi = c.edi;
    regs->ebp = c.ebp;
    regs->ds = c.ds;
    regs->es = c.es;
    regs->fs = c.fs;
    regs->gs = c.gs;
}

// ---------------------------------------------------------------- keyboard vector
uint16_t ProgramCodeSelector() { return kCodeSelector; }

void SetPMIntVector(int number, PMIntHandler offset, uint16_t selector) {
    host::dos::SetVector(number, offset, selector);
}

void GetPMIntVector(int number, PMIntVector* vector) {
    if (!vector) return;
    // Handler and selector are fetched together because SetPMIntVector needs both to put the
    // vector back.
    vector->offset = host::dos::GetVector(number, &vector->selector);
}

void RaisePMInterrupt(int number) { host::dos::RaiseInterrupt(number); }

// ---------------------------------------------------------------- files
int32_t FileSize(const char* name) {
    // -1 stands for a null name, a file that cannot be opened or measured, and a size that does
    // not fit the signed 32-bit result. An empty file gives 0.
    if (!name) return -1;
    FILE* f = host::OpenFile(name, "rb");
    if (!f) return -1;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fclose(f);
    if (size < 0 || size > 0x7FFFFFFF) return -1;
    return static_cast<int32_t>(size);
}

// With a null buffer the block comes from g_malloc and passes to the caller. A supplied buffer
// must hold FileSize bytes, as no capacity is passed and none can be checked.
void* FileRead(const char* name, void* buffer) {
    int32_t size = FileSize(name);
    if (size < 0) return nullptr;
    void* allocated = nullptr;
    if (!buffer) {
        allocated = g_malloc(static_cast<size_t>(size));
        if (!allocated) return nullptr;
        buffer = allocated;
    }
    FILE* f = host::OpenFile(name, "rb");
    if (!f) {
        if (allocated) g_free(allocated);
        return nullptr;
    }
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    // A short read is a failure, for example when the file shrank after it was measured. A
    // supplied buffer may then be partly overwritten.
    if (got != static_cast<size_t>(size)) {
        if (allocated) g_free(allocated);
        return nullptr;
    }
    return buffer;
}

// ---------------------------------------------------------------- LX images
namespace {

constexpr uint32_t kHeaderSize = 172;
// Sizes the page arrays in Loaded, so LoadPages and ApplyFixups both check against it before
// indexing them.
constexpr uint32_t kMaxPages = 144;
constexpr uint32_t kMaxObjects = 9;
constexpr uint32_t kLargestImage = 0x7FFFFFFF;

// Writes byte by byte, low byte first, because a fixup can lie at an unaligned address.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// An image in memory or an open file; every read is checked against its end.
class LXSource {
public:
    LXSource(const void* source, uint32_t flags, size_t length) {
        // The flag decides whether `source` is the image's bytes or a file name. Bytes in memory
        // are not copied, so they must outlive this object; `length` matters only for them.
        if (flags & kLXInMemory) {
            mem_ = static_cast<const uint8_t*>(source);
            size_ = mem_ ? length : 0;
            open_ = mem_ != nullptr;
            return;
        }
        if (!source) return;
        file_ = host::OpenFile(static_cast<const char*>(source), "rb");
        if (!file_) return;
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            long end = std::ftell(file_);
            if (end >= 0) {
                size_ = static_cast<uint64_t>(end);
                open_ = true;
            }
        }
    }
    ~LXSource() {
        if (file_) std::fclose(file_);
    }
    // The destructor closes the file, so a copy would close it twice.
    LXSource(const LXSource&) = delete;
    LXSource& operator=(const LXSource&) = delete;

    bool open() const { return open_; }
    uint64_t size() const { return size_; }

    bool Read(uint64_t offset, void* destination, uint64_t length) {
        // Written as a subtraction because offset + length could wrap. With size 100 and offset
        // 96, a length of 8 exceeds the 4 bytes left and is refused.
        if (offset > size_ || length > size_ - offset) return false;
        if (length == 0) return true;
        if (mem_) {
            std::memcpy(destination, mem_ + offset, length);
            return true;
        }
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
        return std::fread(destination, 1, length, file_) == length;
    }

    bool Read32(uint64_t offset, uint32_t* value) {
        uint8_t b[4];
        if (!Read(offset, b, 4)) return false;
        *value = Le32(b);
        return true;
    }

private:
    const uint8_t* mem_ = nullptr;
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
    bool open_ = false;
};

// The table offsets count from the header at `at`, while dataPages counts from the start of the
// file.
struct LXHeader {
    uint64_t at = 0;   // file offset of the header
    uint32_t pages = 0;
    uint32_t pageSize = 0;
    uint32_t pageShift = 0;
    uint32_t objectTable = 0;
    uint32_t objects = 0;
    uint32_t objectPageTable = 0;
    uint32_t fixupPageTable = 0;
    uint32_t fixupRecordTable = 0;
    uint32_t dataPages = 0;
};

bool ReadHeader(LXSource& src, LXHeader* h) {
    uint32_t at = 0;
    uint8_t sig[2];
    // The word at 0x3C of the DOS header gives the position of the LX header.
    if (!src.Read32(0x3C, &at) || !src.Read(at, sig, 2) || sig[0] != 'L' || sig[1] != 'X') return false;
    uint8_t raw[kHeaderSize];
    if (!src.Read(at, raw, kHeaderSize)) return false;
    h->at = at;
    h->pages = Le32(raw + 0x14);
    h->pageSize = Le32(raw + 0x28);
    h->pageShift = Le32(raw + 0x2C);
    h->objectTable = Le32(raw + 0x40);
    h->objects = Le32(raw + 0x44);
    h->objectPageTable = Le32(raw + 0x48);
    h->fixupPageTable = Le32(raw + 0x68);
    h->fixupRecordTable = Le32(raw + 0x6C);
    h->dataPages = Le32(raw + 0x80);
    return true;
}

struct LXObject {
    uint32_t virtualSize = 0;
    uint32_t flags = 0;
    uint32_t pageIndex = 0;
    uint32_t pageCount = 0;
};

// Object table entries are 24 bytes each. The base address at offset 4 is not read, since
// LoadPages chooses the object's place in the block itself.
bool ReadObject(LXSource& src, const LXHeader& h, uint32_t i, LXObject* o) {
    uint8_t raw[24];
    if (!src.Read(h.at + h.objectTable + static_cast<uint64_t>(i) * 24, raw, 24)) return false;
    o->virtualSize = Le32(raw + 0);
    o->flags = Le32(raw + 8);
    o->pageIndex = Le32(raw + 12);
    o->pageCount = Le32(raw + 16);
    return true;
}

// Bytes the image needs, 0 when it is none or cannot be loaded here.
uint32_t ImageSize(LXSource& src, LXHeader* h) {
    if (!src.open() || !ReadHeader(src, h)) return 0;
    if (h->objects == 0 || h->objects > kMaxObjects) return 0;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < h->objects; ++i) {
        LXObject o;
        if (!ReadObject(src, *h, i, &o)) return 0;
        sum += o.virtualSize;
    }
    // Reserves the most that rounding an object up to 16 bytes can cost. Sizes 100 and 50 give 150
    // + 30 = 180. The sum is 64 bits wide, so nine objects cannot wrap it before the limit test.
    sum += 15ull * h->objects;
    return sum > kLargestImage ? 0 : static_cast<uint32_t>(sum);
}

// Pages are stored in loading order, and ApplyFixups pairs entry p here with entry p of the fixup
// page table.
struct Loaded {
    uint8_t* pageAddress[kMaxPages] = {};
    uint32_t pageObject[kMaxPages] = {};
    uint8_t* objectBase[kMaxObjects] = {};
    uint32_t objectSize[kMaxObjects] = {};
    uint32_t loadedPages = 0;
};

bool LoadPages(LXSource& src, const LXHeader& h, uint8_t* block, uint32_t size, Loaded* l) {
    // Limits the shift so that a 32-bit page offset still fits in 64 bits.
    if (h.pageShift > 31) return false;
    uint64_t cursor = 0;
    for (uint32_t i = 0; i < h.objects; ++i) {
        LXObject o;
        if (!ReadObject(src, h, i, &o)) return false;
        // Objects that are both readable and writable start on a paragraph: a cursor of 100 moves
        // to 112.
        if (i > 0 && (o.flags & 3) == 3 && cursor % 16) cursor = (cursor + 15) / 16 * 16;
        l->objectBase[i] = block + cursor;
        l->objectSize[i] = o.virtualSize;
        // Page numbers start at 1, so 0 is invalid for an object that has pages. Comparing with
        // the space left keeps the loop below inside the arrays.
        if (o.pageCount > 0 && (o.pageIndex == 0 || o.pageCount > kMaxPages - l->loadedPages)) return false;
        uint64_t base = cursor;
        for (uint32_t j = 0; j < o.pageCount; ++j) {
            uint8_t raw[8];
            // An entry is 8 bytes, so page index 3 with j = 0 starts 16 bytes into the table.
            uint64_t entry = h.at + h.objectPageTable + (static_cast<uint64_t>(o.pageIndex) - 1 + j) * 8;
            if (!src.Read(entry, raw, 8)) return false;
            uint64_t position = (static_cast<uint64_t>(Le32(raw)) << h.pageShift) + h.dataPages;
            uint64_t n = Le16(raw + 4);
            // A page is cut to what remains of the object's virtual size. As n is held to that
            // remainder, the subtraction cannot go below zero on later pages.
            uint64_t left = o.virtualSize - (cursor - base);
            if (n > left) n = left;
            if (cursor + n > size) return false;
            l->pageObject[l->loadedPages] = i;
            l->pageAddress[l->loadedPages++] = block + cursor;
            if (!src.Read(position, block + cursor, n)) return false;
            cursor += n;
        }
    }
    return true;
}

bool ApplyFixups(LXSource& src, const LXHeader& h, uint8_t* block, uint32_t size, const Loaded& l) {
    if (h.pages > kMaxPages) return false;
    const uint64_t pageTable = h.at + h.fixupPageTable;
    const uint64_t records = h.at + h.fixupRecordTable;
    uint32_t previous = 0;
    // The table has one entry more than there are pages; entries p and p + 1 bound the records of
    // page p. Entries 0, 14, 14 mean two 7-byte records for page 0 and none for page 1.
    if (!src.Read32(pageTable, &previous)) return false;
    for (uint32_t p = 0; p < h.pages; ++p) {
        uint32_t next = 0;
        if (!src.Read32(pageTable + 4ull * (p + 1), &next)) return false;
        if (next == previous) continue;
        // Rejects a table that runs backwards, and records for a page that was not loaded and so
        // has no address.
        if (next < previous || p >= l.loadedPages) return false;
        const uint8_t* objectEnd = l.objectBase[l.pageObject[p]] + l.objectSize[l.pageObject[p]];
        uint64_t at = records + previous;
        const uint64_t end = records + next;
        while (at < end) {
            uint8_t r[7];
            // A record must lie wholly inside its page's range, so leftover bytes after the last
            // full record fail the load.
            if (end - at < sizeof r || !src.Read(at, r, sizeof r)) return false;
            at += sizeof r;
            uint8_t sourceType = r[0], targetFlags = r[1];
            // Only 32-bit offsets into an internal object, with 16-bit target
            // offsets, 8-bit object numbers and no additive value.
            if ((sourceType & 7) == 0 || (sourceType & 0x20) || (targetFlags & 0x04) || (targetFlags & 0x03) ||
                (targetFlags & 0x10) || (targetFlags & 0x40))
                return false;
            uint32_t sourceOffset = Le16(r + 2);
            uint32_t object = r[4];
            uint32_t target = Le16(r + 5);
            // Object numbers start at 1. A target equal to the object's size is accepted, as it
            // may name the end address.
            if (object == 0 || object > h.objects || target > l.objectSize[object - 1]) return false;
            if (sourceOffset > h.pageSize) continue;   // starts on the previous page
            uint8_t* where = l.pageAddress[p] + sourceOffset;
            if (where + 4 > objectEnd || where + 4 > block + size) return false;
            // The stored value is an offset from the start of the block, not a host address, which
            // may not fit in 32 bits. An object at offset 112 with target 16 gives 128.
            uint64_t value = static_cast<uint64_t>(l.objectBase[object - 1] - block) + target;
            Put32(where, static_cast<uint32_t>(value));
        }
        previous = next;
    }
    return true;
}

}  // namespace

// Returns 0 for a source that cannot be loaded; otherwise the size a caller's own block needs for
// LoadLXImage.
uint32_t LXImageSize(const void* source, uint32_t flags, size_t sourceLength) {
    LXSource src(source, flags, sourceLength);
    LXHeader h;
    return ImageSize(src, &h);
}

// Returns the offset after the requested range whatever was read, so calls can be chained. A short
// or failed read is not reported.
uint32_t LXReadAt(const void* source, uint32_t offset, uint32_t flags, void* destination, uint32_t length,
                  size_t sourceLength) {
    if (destination && length) {
        std::memset(destination, 0, length);
        LXSource src(source, flags, sourceLength);
        if (src.open()) {
            // Copy what is there; the rest stays zero.
            if (offset < src.size()) {
                // With a source of 100 bytes, offset 90 and length 20, 10 bytes are copied and 10
                // stay zero.
                uint64_t n = src.size() - offset < length ? src.size() - offset : length;
                src.Read(offset, destination, n);
            }
        }
    }
    return offset + length;
}

// Measures, clears, loads the pages and then applies the fixups, which need the addresses recorded
// by LoadPages. Without kLXAllocate the block must hold LXImageSize bytes, as its size is not
// passed.
void* LoadLXImage(const void* source, uint32_t flags, void* block, size_t sourceLength) {
    LXSource src(source, flags, sourceLength);
    if (!src.open()) return nullptr;
    LXHeader h;
    uint32_t size = ImageSize(src, &h);
    if (size == 0) return nullptr;
    void* allocated = nullptr;
    if (flags & kLXAllocate) {
        // Replaces the block passed in. It comes from g_malloc, so its new owner has to release it
        // through the matching free routine.
        allocated = g_malloc(size);
        if (!allocated) return nullptr;
        block = allocated;
    }
    if (!block) return nullptr;
    auto* image = static_cast<uint8_t*>(block);
    // Pages can supply fewer bytes than an object's virtual size, and the bytes they do not cover
    // must read as zero.
    std::memset(image, 0, size);
    Loaded loaded;
    if (!LoadPages(src, h, image, size, &loaded) || !ApplyFixups(src, h, image, size, loaded)) {
        // Only a block allocated here is freed. A caller's block stays with the caller, possibly
        // partly filled.
        if (allocated) g_free(allocated);
        return nullptr;
    }
    return block;
}
