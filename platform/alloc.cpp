// Allocation hooks, the logging allocators and the memory figures. The heap
// is the C library's, but every block is charged against the host's emulated
// machine so the game sees its memory shrink and run out as it did on DOS.
#include "platform/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "host/host.h"
#include "platform/dos.h"

namespace {

// Also the resting label: named calls set another one for their duration and then return to this
// one.
const char* const kGeneral = "GEN_ALLOC";

// The DOS heap kept a 4-byte header and handed out 16-byte granules.
constexpr uint64_t kBlockHeader = 4;
constexpr uint64_t kGranule = 16;
// This cap keeps the rounded charge within the 32 bits that the charge table stores.
constexpr uint64_t kLargestRequest = 0x7FFFFFFF;

int g_debug = 0;

// Never destroyed: exit handlers release blocks after static destruction.
std::unordered_map<void*, uint32_t>& Charges() {
    // Built on first use, so a block can be requested even while other static objects are still
    // being constructed.
    static auto* charges = new std::unordered_map<void*, uint32_t>();
    return *charges;
}

// Adds the header, then rounds up to whole granules: 12 bytes are charged as 16, but 13 as 32.
uint64_t ChargeFor(size_t size) { return (size + kBlockHeader + kGranule - 1) / kGranule * kGranule; }

// Heap free is what lies in the heap's last, partly used extender page; the
// rest of the emulated memory is the extender's free pages.
uint32_t HeapFreeNow() { return host::MemoryFree() % 4096; }
// With 10000 bytes free this gives 8192 and the heap figure is the remaining 1808, so the two
// parts add up to the total.
uint32_t DPMIFreeNow() { return host::MemoryFree() / 4096 * 4096; }

uint32_t MeasureFree() {
    uint64_t total = static_cast<uint64_t>(HeapFreeNow()) + DPMIFreeNow();
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

const char* LabelText() { return AllocLabel ? AllocLabel : kGeneral; }

// The format must take an int and then a string, in that order. If the log cannot be opened, the
// line is dropped.
void LogLine(const char* format, int64_t amount) {
    FILE* f = host::OpenFile("memory.err", "a");
    if (!f) return;
    std::fprintf(f, format, static_cast<int>(amount), LabelText());
    std::fclose(f);
}

bool ProductFits(size_t count, size_t size, size_t* bytes) {
    // Dividing avoids the overflow being tested for. A zero size passes with a product of 0, which
    // StdMalloc then refuses.
    if (size != 0 && count > SIZE_MAX / size) return false;
    *bytes = count * size;
    return true;
}

}  // namespace

// The hooks start on the plain heap, so allocation works before either install function runs.
AllocFn generalmalloc = StdMalloc;
FreeFn generalfree = StdFree;
CallocFn generalcalloc = StdCalloc;
const char* AllocLabel = kGeneral;
AllocCallbackFn AllocCallback = nullptr;
MemoryFigures MemFigures;

// ---------------------------------------------------------------- the heap
void* StdMalloc(size_t size) {
    if (size == 0 || size > kLargestRequest) return nullptr;
    uint64_t charge = ChargeFor(size);
    // Compares the rounded charge, not the size: with 16 bytes left, a 13-byte request fails
    // because it costs 32.
    if (charge > host::MemoryFree()) return nullptr;
    void* block = std::malloc(size);
    if (!block) return nullptr;
    // Recorded only once the real allocation has succeeded, so a failed request leaves the figures
    // unchanged. StdFree has no size to go by and relies on this entry.
    Charges()[block] = static_cast<uint32_t>(charge);
    host::MemoryCharge(static_cast<int64_t>(charge));
    return block;
}

void StdFree(void* block) {
    if (!block) return;
    auto& charges = Charges();
    auto it = charges.find(block);
    // A block without an entry is still freed, but no charge is given back.
    if (it != charges.end()) {
        host::MemoryCharge(-static_cast<int64_t>(it->second));
        charges.erase(it);
    }
    std::free(block);
}

void* StdCalloc(size_t count, size_t size) {
    size_t bytes = 0;
    if (!ProductFits(count, size, &bytes)) return nullptr;
    void* block = StdMalloc(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}

// ---------------------------------------------------------------- hooks
void* MallocNamed(size_t size, const char* label) {
    // Set before the hook runs because the logging allocators print it. Only the pointer is kept,
    // so the text must last through the call.
    AllocLabel = label;
    void* block = generalmalloc(size);
    AllocLabel = kGeneral;
    return block;
}

void FreeNamed(void* block, const char* label) {
    AllocLabel = label;
    generalfree(block);
    AllocLabel = kGeneral;
}

void SetAllocHooks(AllocFn allocate, FreeFn release, CallocFn zeroedAllocate) {
    generalmalloc = allocate;
    generalfree = release;
    generalcalloc = zeroedAllocate;
}

void InstallAllocators() {
    SetAllocHooks(StdMalloc, StdFree, StdCalloc);
    SetMallocHook(StdMalloc);
    SetFreeHook(StdFree);
}

void InstallDebugAllocators() {
    // Both sets end in StdMalloc and StdFree, so a block obtained under one can be released under
    // the other.
    SetAllocHooks(DebugMalloc, DebugFree, DebugCalloc);
    SetMallocHook(DebugMalloc);
    SetFreeHook(DebugFree);
}

void SetAllocDebug(int on) { g_debug = on; }
int AllocDebug() { return g_debug; }

// ---------------------------------------------------------------- logging allocators
void* DebugMalloc(size_t size) {
    if (size == 0) {
        AllocLabel = kGeneral;
        return nullptr;
    }
    // Taken before the callback, so the logged amount is the net change: memory the callback
    // releases reduces it.
    uint32_t before = g_debug ? MeasureFree() : 0;
    if (AllocCallback) AllocCallback();
    void* block = StdMalloc(size);
    if (g_debug) {
        uint32_t after = MeasureFree();
        LogLine("Memory Used -%d   %s\n", static_cast<int64_t>(before) - after);
    }
    AllocLabel = kGeneral;
    return block;
}

void DebugFree(void* block) {
    // The label is cleared at the end, after LogLine has used it.
    uint32_t before = g_debug ? MeasureFree() : 0;
    StdFree(block);
    if (g_debug) {
        uint32_t after = MeasureFree();
        LogLine("Memory Free  %d   %s\n", static_cast<int64_t>(after) - before);
    }
    AllocLabel = kGeneral;
}

void* DebugCalloc(size_t count, size_t size) {
    size_t bytes = 0;
    if (!ProductFits(count, size, &bytes)) {
        AllocLabel = kGeneral;
        return nullptr;
    }
    // Goes through the hook, so with the logging set installed DebugMalloc runs the callback,
    // writes the log line and clears the label.
    void* block = generalmalloc(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}

// ---------------------------------------------------------------- figures
uint32_t MemoryAvailable() {
    MemFigures.heapFree = HeapFreeNow();
    MemFigures.dpmiFree = DPMIFreeNow();
    MemFigures.totalFree = MeasureFree();
    return MemFigures.totalFree;
}

void MemoryStatsReset() {
    MemoryAvailable();
    AllocCallback = nullptr;
}

// Leaves totalFree as it was, so it may differ from the sum of the parts until MemoryAvailable
// runs again.
void DPMIFreeMemory() { MemFigures.dpmiFree = DPMIFreeNow(); }
