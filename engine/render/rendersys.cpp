/*
 * Sets up and owns the renderer's shared memory, log and frame state. The handle heap gives out
 * table slots instead of addresses, so blocks can slide together while a caller's handle stays
 * good. The frame arena cuts items from one end of a block and records them from the other, then
 * sorts and draws them through a pointer list. The render system's set-up reads the settings,
 * starts the log first so that later steps can write to it, then builds the haze tables, the
 * texture cache and finally the heap. The arena has its own set-up call.
 */
#include "engine/render/rendersys.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/render/rsort.h"
#include "host/host.h"
#include "platform/profile.h"

RenderSystem render_system;
FrameArena frame_arena;

// ---------------------------------------------------------------- TRSHeap

namespace {
constexpr int32_t kGrowSlots = 32;
constexpr uint32_t kBlockFrame = 8;
// Handles of the texture heap, four bytes each out of the budget.
constexpr int32_t kMaxHandles = 1 << 20;
}  // namespace

TRSHeap::TRSHeap(int32_t slots, int32_t size) {
    if (slots <= 0 || size <= 0) return;
    // Here size counts block space only, and the table comes on top: 1536 slots and 1048576 bytes
    // make 1054720. The 64-bit sum cannot overflow before it is checked.
    const int64_t bytes = int64_t{slots} * 4 + size;
    // The machine's free memory bounds the heap as it bounds every block.
    if (bytes > 0x7FFFFFFF || bytes > int64_t{host::MemoryFree()}) return;
    own_block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (!own_block) return;
    host::MemoryCharge(bytes);
    Setup(own_block, slots, static_cast<int32_t>(bytes));
}

TRSHeap::TRSHeap(uint8_t* block, int32_t slots, int32_t size) {
    // Unlike the other constructor, size here includes the table. own_block stays null, so the
    // destructor leaves the caller's block alone.
    if (!block || slots <= 0 || size < 0 || int64_t{slots} * 4 > size) return;
    Setup(block, slots, size);
}

void TRSHeap::Setup(uint8_t* block, int32_t slots, int32_t size) {
    memory = block;
    slot_count = slots;
    std::memset(memory, 0, static_cast<size_t>(slots) * 4);
    table_end = static_cast<uint32_t>(slots) * 4;
    top = bottom = static_cast<uint32_t>(size);
}

TRSHeap::~TRSHeap() {
    if (own_block) {
        std::free(own_block);
        // For an owned block top still equals the byte count charged at construction, since only
        // Setup writes it.
        host::MemoryCharge(-(int64_t{top}));
    }
}

uint32_t TRSHeap::ReadWord(uint32_t offset) const {
    uint32_t v;
    // Blocks of odd sizes leave their words at unaligned offsets, so words are copied rather than
    // read through a pointer.
    std::memcpy(&v, memory + offset, 4);
    return v;
}

void TRSHeap::WriteWord(uint32_t offset, uint32_t value) { std::memcpy(memory + offset, &value, 4); }

TRSHeap::Handle TRSHeap::FindFreeHandle() const {
    for (int32_t i = 0; i < slot_count; ++i)
        if (*Slot(i) == 0) return Slot(i);
    return nullptr;
}

uint32_t TRSHeap::GrowTable(int32_t n) {
    Compact();
    ++table_exhaustions;
    // The table grows in place into the gap below the blocks, so handles already given out keep
    // their addresses. Compacting first makes that gap as wide as it can be. The new slots must be
    // zeroed, because 0 is what marks a slot as free.
    if (n > 0 && bottom - table_end >= static_cast<uint32_t>(n) * 4) {
        std::memset(memory + table_end, 0, static_cast<size_t>(n) * 4);
        slot_count += n;
        table_end += static_cast<uint32_t>(n) * 4;
    }
    return table_end;
}

TRSHeap::Handle TRSHeap::GetFreeHandle() {
    if (!memory) return nullptr;
    Handle h = FindFreeHandle();
    if (h) return h;
    GrowTable(kGrowSlots);
    return FindFreeHandle();
}

TRSHeap::Handle TRSHeap::Alloc(int32_t size) {
    if (size <= 0 || !memory) return nullptr;
    // The slot is taken before the space is measured, because finding one may grow the table and
    // raise table_end.
    Handle slot = GetFreeHandle();
    if (!slot) return nullptr;
    const uint32_t need = static_cast<uint32_t>(size) + kBlockFrame;
    // The first test keeps the unsigned subtraction from wrapping. A 100-byte request needs 108
    // bytes between table_end and bottom.
    auto fits = [&] { return bottom >= need && bottom - need >= table_end; };
    if (!fits()) {
        Compact();
        if (!fits()) return nullptr;
    }
    bottom -= need;
    const uint32_t index = static_cast<uint32_t>(slot - Slot(0));
    WriteWord(bottom, index + 1);
    // The size sits at the block's high end because every walk starts at top and steps downward:
    // the last word of a block tells where it begins.
    WriteWord(bottom + 4 + static_cast<uint32_t>(size), static_cast<uint32_t>(size));
    *slot = bottom + 4;
    ++live_count;
    return slot;
}

int32_t TRSHeap::SizeOf(Handle handle) const {
    if (!handle || !*handle) return 0;
    const uint32_t data = *handle;
    // The size word follows the data; walk from the block's slot number.
    for (uint32_t end = top; end > bottom;) {
        const uint32_t n = ReadWord(end - 4);
        const uint32_t start = end - n - kBlockFrame;
        if (start + 4 == data) return static_cast<int32_t>(n);
        end = start;
    }
    return 0;
}

void TRSHeap::Free(Handle handle) {
    if (!handle || !memory || !*handle) return;
    // Only the block's slot number is cleared. Its size word must survive, or the walks could not
    // step over it; the space itself returns at the next compaction, while the slot can be reused
    // at once.
    WriteWord(*handle - 4, 0);
    *handle = 0;
    dirty = 1;
    --live_count;
}

void TRSHeap::Compact() {
    // While the lock count is above zero nothing moves, so data pointers stay valid, but an
    // allocation that needs compaction then fails.
    if (lock_count > 0 || !dirty || !memory) return;
    // Kept blocks slide up against top. With top 1000, a freed block at 900 to 1000 and a live one
    // of 42 data bytes at 850 to 900, the live block moves to 950, its slot becomes 954 and bottom
    // ends at 950.
    uint32_t keep = top;   // where the next kept block must end
    for (uint32_t end = top; end > bottom;) {
        const uint32_t n = ReadWord(end - 4);
        const uint32_t start = end - n - kBlockFrame;
        const uint32_t slotNumber = ReadWord(start);
        if (slotNumber != 0) {
            if (keep != end) {
                // Source and target can overlap when the gap is smaller than the block, hence
                // memmove. The block's own slot number then finds the table entry to update.
                std::memmove(memory + keep - (n + kBlockFrame), memory + start, n + kBlockFrame);
                *Slot(static_cast<int32_t>(slotNumber) - 1) = keep - (n + kBlockFrame) + 4;
            }
            keep -= n + kBlockFrame;
        }
        end = start;
    }
    bottom = keep;
    dirty = 0;
    ++compactions;
}

int32_t TRSHeap::FreeBytes() {
    if (!memory) {
        free_bytes = 0;
    } else {
        int64_t free = int64_t{top} - table_end;
        for (uint32_t end = top; end > bottom;) {
            const uint32_t n = ReadWord(end - 4);
            const uint32_t start = end - n - kBlockFrame;
            // Freed blocks still awaiting compaction count as free, and only the data bytes of
            // live ones are taken off, not their 8-byte frames.
            if (ReadWord(start) != 0) free -= n;
            end = start;
        }
        free_bytes = static_cast<int32_t>(free);
    }
    if (free_bytes < low_water) low_water = free_bytes;
    return free_bytes;
}

// ---------------------------------------------------------------- FrameArena

FrameArena::~FrameArena() {
    EngineFree(block);
    EngineFree(sort_buffer);
    EngineFree(order);
}

int FrameArena::Init(int32_t bytes) {
    EngineFree(block);
    EngineFree(sort_buffer);
    EngineFree(order);
    block = nullptr;
    sort_buffer = nullptr;
    order = nullptr;
    size = 0;
    if (bytes <= 0) return 0;
    block = static_cast<uint8_t*>(EngineCharge(std::malloc(static_cast<size_t>(bytes))));
    // The radix sort's scratch: 16 buckets of 1024 entries.
    sort_buffer = static_cast<void**>(EngineCharge(std::malloc(sizeof(void*) * kRadixScratchEntries)));
    // At most one registration per 4 bytes of the block.
    order = static_cast<RenderItem**>(
        EngineCharge(std::malloc(sizeof(RenderItem*) * (static_cast<size_t>(bytes) / 4 + 1))));
    if (!block || !sort_buffer || !order) return 0;
    size = bytes;
    Reset();
    return 1;
}

void FrameArena::Reset() {
    count = 0;
    cursor = 0;
    top = size;
}

void* FrameArena::Alloc(int32_t n) {
    // One more 4-byte registration is held back: an empty 64-byte arena grants 60 bytes and
    // refuses 61.
    if (!block || n < 0 || int64_t{n} > int64_t{top} - (int64_t{count} + 1) * 4) return nullptr;
    top -= n;
    return block + top;
}

void FrameArena::Register(void* item) {
    if (!block || cursor + 4 > top) return;
    // The offset uses up the 4 bytes that the arena's accounting expects, whatever the host's
    // pointer size; sorting and drawing go through the order array.
    const uint32_t offset = static_cast<uint32_t>(static_cast<uint8_t*>(item) - block);
    std::memcpy(block + cursor, &offset, 4);
    order[count] = static_cast<RenderItem*>(item);
    cursor += 4;
    ++count;
}

void FrameArena::Sort(int32_t keyBits) {
    if (count < 2) return;
    RadixSortPointers(reinterpret_cast<void**>(order), sort_buffer, count, keyBits);
}

void FrameArena::DrawAll(const DrawRecord* record) {
    for (int32_t i = 0; i < count; ++i) order[i]->type->draw(order[i], record);
}

// ---------------------------------------------------------------- RenderSystem

namespace {

void LogSink(const char* line) {
    // Opening and closing the file for each line puts the line out at once, so it is kept if the
    // program stops later. A file that cannot be opened drops the line.
    FILE* f = host::OpenFile(render_system.log_file, "a");
    if (!f) return;
    std::fprintf(f, "%5u: %s\n", render_system.frame_number, line);
    std::fclose(f);
}

}  // namespace

RenderSystem::~RenderSystem() {
    delete heap;
    delete haze;
    std::free(ini_name);
}

int RenderSystem::Init(const char* iniName, MDF* resources, int32_t heapSize) {
    std::free(ini_name);
    ini_name = strdup(iniName ? iniName : "");
    mdf = resources;
    logging = GetPrivateProfileInt("RenderSystem", "Logging", 0, ini_name);
    if (logging) {
        GetPrivateProfileString("RenderSystem", "Logfile", "test.log", log_file, sizeof log_file, ini_name);
        log_file[sizeof log_file - 1] = '\0';
        SetRenderLogSink(LogSink);
        Log("Free memory = %.2lfK", GetFreeMemory() / 1024.0);
    } else {
        SetRenderLogSink(nullptr);
    }
    // The tables are read from the resource file, which can stop the set-up:
    // nothing may point at the old ones meanwhile.
    delete haze;
    haze = nullptr;
    haze = new HazeTables(ini_name, mdf);
    texture_cache.Init(ini_name, mdf);
    texture_cache.SetFrameNumber(static_cast<int32_t>(frame_number));

    const int32_t handles = EngineIniSize("RENDERER ", "RenderSystem", "InitHandles", 1536, 1, kMaxHandles, ini_name);
    if (heapSize <= 0) heapSize = EngineIniSize("RENDERER ", "RenderSystem", "HeapSize", 0x100000, 0, INT32_MAX, ini_name);
    // A heap larger than the free memory shrinks in 1 KB steps until it fits:
    // the steps that cannot fit the budget are skipped in one go.
    delete heap;
    // The old heap goes first, so that its charge is returned before free memory is measured.
    heap = nullptr;
    const int64_t over = int64_t{handles} * 4 + heapSize - int64_t{host::MemoryFree()};
    if (handles <= 0) return 0;
    if (heapSize > 0 && over > 0) {
        // Rounds the excess up to whole kilobytes. With 1536 handles, a 1048576-byte heap and
        // 1000000 bytes free, the excess is 54720, which takes 54 steps and leaves 993280.
        const int64_t steps = (over + 1023) / 1024;
        if (steps * 1024 >= heapSize) return 0;
        heapSize -= static_cast<int32_t>(steps * 1024);
    }
    // The allocation can still fail within the budget, so each retry asks for 1 KB less. When the
    // size runs out, heap is left pointing at an empty heap, not null.
    for (;;) {
        delete heap;
        heap = new (std::nothrow) TRSHeap(handles, heapSize);
        if (!heap) EngineAssertFailed("", "heap != NULL", __LINE__, __FILE__);
        if (!heap->Empty()) return 1;
        heapSize -= 1024;
        if (heapSize <= 0) return 0;
    }
}

void RenderSystem::Log(const char* format, ...) {
    if (!logging) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    LogSink(line);
}

void RenderSystem::AddPurgeCallback(PurgeCallback fn) {
    // Once ten callbacks are registered, further ones are dropped without notice.
    if (purge_count < kMaxPurgeCallbacks) purges[purge_count++] = fn;
}

void RenderSystem::GarbageCollect() {
    Log("Garbage collecting");
    for (int32_t i = 0; i < purge_count; ++i) purges[i]();
}

// The host's emulated budget stands for the extender's free pages and the
// library heap together.
uint32_t RenderSystem::GetFreeMemory() const { return host::MemoryFree(); }

uint32_t RenderSystem::LargestFreeBlock() const {
    const uint32_t free = host::MemoryFree();
    // The test stops the unsigned subtraction from wrapping when 4 bytes or fewer are free.
    return free > 4 ? free - 4 : 0;
}

void RenderSystem::SetFrameNumber(uint32_t frame) {
    frame_number = frame;
    // The cache is told of the number separately, so changing frame_number directly would leave
    // the two out of step.
    texture_cache.SetFrameNumber(static_cast<int32_t>(frame));
}
