// Interim allocation hooks over the C library; the logging allocators and the
// memory figures replace them.
#include "platform/alloc.h"

#include <cstdlib>

AllocFn generalmalloc = [](size_t size) -> void* { return size ? std::malloc(size) : nullptr; };
FreeFn generalfree = [](void* block) { std::free(block); };
CallocFn generalcalloc = [](size_t count, size_t size) -> void* { return std::calloc(count, size); };
const char* AllocLabel = "GEN_ALLOC";

void* MallocNamed(size_t size, const char* label) {
    AllocLabel = label;
    void* p = generalmalloc(size);
    AllocLabel = "GEN_ALLOC";
    return p;
}

void FreeNamed(void* block, const char* label) {
    AllocLabel = label;
    generalfree(block);
    AllocLabel = "GEN_ALLOC";
}
