// Allocation hooks: the game allocates through these, naming each allocation,
// and reads the memory figures that size its budgets.
#pragma once

#include <cstddef>
#include <cstdint>

using AllocFn = void* (*)(size_t size);
using FreeFn = void (*)(void* block);
using CallocFn = void* (*)(size_t count, size_t size);
using AllocCallbackFn = void (*)();

extern AllocFn generalmalloc;
extern FreeFn generalfree;
extern CallocFn generalcalloc;
// Names the allocation or release in progress; "GEN_ALLOC" when none was set.
extern const char* AllocLabel;
// Called before every allocation of the logging allocator when set (the
// start-up points it at the terrain-cache purge while it loads).
extern AllocCallbackFn AllocCallback;

void* MallocNamed(size_t size, const char* label);
void FreeNamed(void* block, const char* label);
void SetAllocHooks(AllocFn allocate, FreeFn release, CallocFn zeroedAllocate);

// The program's heap. Every block is charged against the host's emulated
// memory, so the figures move as the game allocates; a request that the
// emulated machine could not satisfy fails with null. Size 0 gives null.
// Release these blocks through the hooks, so the charge is given back.
void* StdMalloc(size_t size);
void StdFree(void* block);
void* StdCalloc(size_t count, size_t size);

// Hooks the program's heap (and hands it to the DOS-memory services).
void InstallAllocators();
// Hooks the logging allocators (and hands them to the DOS-memory services).
void InstallDebugAllocators();
void* DebugMalloc(size_t size);
void DebugFree(void* block);
void* DebugCalloc(size_t count, size_t size);

// The debug switch (zq.ini [Backdoors] FullOnFlightModel), set by the
// start-up: while it is non-zero the logging allocators append to memory.err.
void SetAllocDebug(int on);
int AllocDebug();

// The memory figures: heap free (the heap's own free bytes), DPMI free (the
// extender's free pages x 4096) and their sum. Refreshed only by the calls
// below.
struct MemoryFigures {
    uint32_t heapFree = 0;
    uint32_t dpmiFree = 0;
    uint32_t totalFree = 0;
};
extern MemoryFigures MemFigures;

// Refreshes all three figures and returns the total.
uint32_t MemoryAvailable();
// Refreshes the figures and clears the allocation callback.
void MemoryStatsReset();
// Refreshes the DPMI figure only.
void DPMIFreeMemory();
