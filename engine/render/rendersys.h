// The render system and its memory: the engine-wide singleton that owns the
// palette, texture cache, haze tables, texture heap, frame number, render log
// and purge callbacks; the compacting handle heap that textures and the sky
// image live in; and the per-object arena that render items are cut from.
//
// Both the heap and the arena are byte arenas addressed by 32-bit offsets, so
// their sizes, free figures and purge thresholds are those of the 32-bit
// engine whatever the host's pointer width.
#pragma once

#include <cstdint>

#include "engine/render/haze.h"
#include "engine/render/texcache.h"

class MDF;

// Compacting handle heap. Layout: the handle table (4 bytes a slot, each 0 or
// the offset of a block's data), free space, then the blocks up to the top.
// A block of n data bytes takes n + 8: the 1-based number of its slot (0 once
// freed), the data, and n. Blocks are cut downward from the top.
class TRSHeap {
public:
    using Handle = uint32_t*;   // a slot of the table; the slot holds the data offset

    TRSHeap(int32_t slots, int32_t size);
    // Works inside the caller's block of `size` bytes (table first).
    TRSHeap(uint8_t* block, int32_t slots, int32_t size);
    virtual ~TRSHeap();
    TRSHeap(const TRSHeap&) = delete;
    TRSHeap& operator=(const TRSHeap&) = delete;

    Handle Alloc(int32_t size);
    void Free(Handle handle);
    int32_t FreeBytes();
    void Compact();
    Handle GetFreeHandle();
    Handle FindFreeHandle() const;
    // Compacts, counts an exhaustion and adds n empty slots when they fit;
    // returns the table end offset.
    uint32_t GrowTable(int32_t n);

    // The data a handle points at; valid until the next compaction.
    uint8_t* Data(Handle handle) const { return handle && *handle ? memory + *handle : nullptr; }
    int32_t SizeOf(Handle handle) const;
    bool Empty() const { return memory == nullptr; }
    void Lock() { ++lock_count; }
    void Unlock() { --lock_count; }

    uint8_t* own_block = nullptr;
    uint8_t* memory = nullptr;      // the table's start; every offset counts from here
    int32_t slot_count = 0;
    int32_t live_count = 0;
    uint32_t table_end = 0;
    uint32_t top = 0;
    uint32_t bottom = 0;
    int32_t lock_count = 0;
    int32_t free_bytes = 0;
    int32_t low_water = 0x7FFFFFFF;
    int32_t compactions = 0;
    int32_t table_exhaustions = 0;
    uint8_t dirty = 0;

private:
    void Setup(uint8_t* block, int32_t slots, int32_t size);
    uint32_t ReadWord(uint32_t offset) const;
    void WriteWord(uint32_t offset, uint32_t value);
    uint32_t* Slot(int32_t index) const { return reinterpret_cast<uint32_t*>(memory) + index; }
};

// What every render item starts with: its sort key and its draw routine.
struct RenderItem;
struct DrawRecord {
    uint8_t* pixels;
    int32_t max_x, max_y;          // buffer width - 1, height - 1
    int32_t x0, y0, x1, y1;        // clip window
};
struct RenderItemType {
    void (*draw)(RenderItem* item, const DrawRecord* record);
};
struct RenderItem {
    int32_t key;
    const RenderItemType* type;
};

// Items are cut from the top of the block downward; their offsets are
// registered from the bottom upward, 4 bytes each.
class FrameArena {
public:
    FrameArena() = default;
    ~FrameArena();
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;

    static constexpr int32_t kSortBufferBytes = 65536;

    int Init(int32_t size);
    void Reset();
    // Room for n bytes (null when the item and one more registration would
    // not fit).
    void* Alloc(int32_t n);
    // Registers an item the arena handed out; ignored when no room is left.
    void Register(void* item);
    // Orders the registered items for DrawAll, far first, by the radix sort
    // over key bits above 4 and below 32 - keyBits.
    void Sort(int32_t keyBits);
    void DrawAll(const DrawRecord* record);

    RenderItem* Item(int32_t i) const { return order[i]; }

    int32_t count = 0;
    uint8_t* block = nullptr;
    int32_t size = 0;
    int32_t cursor = 0;     // bytes of registered offsets
    int32_t top = 0;
    void** sort_buffer = nullptr;
    RenderItem** order = nullptr;   // the registered items, as sorted
};

using PurgeCallback = void (*)();

class RenderSystem {
public:
    static constexpr int32_t kMaxPurgeCallbacks = 10;

    RenderSystem() = default;
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    int Init(const char* iniName, MDF* mdf, int32_t heapSize);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddPurgeCallback(PurgeCallback fn);
    void GarbageCollect();
    uint32_t GetFreeMemory() const;
    uint32_t LargestFreeBlock() const;
    void SetFrameNumber(uint32_t frame);
    // Every slot's reference and every pool's in-use count to 0.
    void ReleaseAllTextures() { texture_cache.ReleaseAll(); }

    uint8_t palette[768] = {};
    MDF* mdf = nullptr;
    TextureCache texture_cache;
    TRSHeap* heap = nullptr;
    uint32_t frame_number = 1;
    HazeTables* haze = nullptr;
    char* ini_name = nullptr;
    int32_t logging = 0;
    int32_t purge_count = 0;
    PurgeCallback purges[kMaxPurgeCallbacks] = {};
    char log_file[80] = {};
};

extern RenderSystem render_system;
extern FrameArena frame_arena;
