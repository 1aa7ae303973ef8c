// Allocation hooks: the game allocates through these, naming each allocation.
#pragma once

#include <cstddef>

using AllocFn = void* (*)(size_t size);
using FreeFn = void (*)(void* block);
using CallocFn = void* (*)(size_t count, size_t size);

extern AllocFn generalmalloc;
extern FreeFn generalfree;
extern CallocFn generalcalloc;
extern const char* AllocLabel;

void* MallocNamed(size_t size, const char* label);
void FreeNamed(void* block, const char* label);
