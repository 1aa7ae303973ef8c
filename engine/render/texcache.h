// The texture cache: a fixed set of 64 KB pages of 256 x 256 palette indices,
// each cut into square slots of one size (1 of 256, 4 of 128, 16 of 64 or 64
// of 32 texels). Every slot keeps the page's 256-byte row stride, so a texel is
// always page + v * 256 + u with a page address whose low 16 bits are zero.
// Slots are found by name, counted while a frame's polygons use them and
// reused least recently used first by engine frame number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/render/profile.h"

class MDF;

constexpr int32_t kTexturePageBytes = 65536;
constexpr int32_t kTextureClasses = 4;

// Slots per page and slot edge of a size class.
constexpr int32_t SlotsPerPage(int32_t k) { return 1 << (2 * k); }
constexpr int32_t SlotEdge(int32_t k) { return 256 >> k; }
// Size class of a slot edge, or -1.
int32_t SizeClassOfEdge(int32_t edge);

// Cache keys carry '_' in the fourth character; chunk names the size digit.
void TextureKey(const char* name, char key9[9]);
void TextureChunkName(const char* key, int32_t sizeClass, char name9[9]);

struct TextureSlot {
    uint8_t* texels = nullptr;
    int32_t edge = 0;
    char* name = nullptr;   // the slot's own copy of its key, or null
};

class TexturePool {
public:
    TexturePool() = default;
    ~TexturePool();
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    // Cuts the page into slots of class k; false (class -1) when an
    // allocation fails.
    bool Carve(uint8_t* pagePointer, int32_t k);
    // The slot named `key` (counted again), else the first never-used slot,
    // else the unreferenced slot unused longest (at least one frame); null
    // when none qualifies.
    TextureSlot* Acquire(const char* key, int32_t frame);
    // Counts one more reference to a slot of this pool found by FindNamed.
    TextureSlot* Hold(TextureSlot* slot, int32_t frame) {
        const int32_t i = IndexOf(slot);
        // A named slot that was never counted (filled by hand) starts from 0.
        if (ref_counts[i] < 0) ref_counts[i] = 0;
        if (ref_counts[i]++ == 0) Counted();
        last_used[i] = frame;
        return slot;
    }
    void Release(TextureSlot* slot) {
        if (!Owns(slot)) return;
        const int32_t i = IndexOf(slot);
        // Never-used and unreferenced slots have nothing to give back.
        if (ref_counts[i] > 0 && --ref_counts[i] == 0) Uncounted();
    }
    TextureSlot* FindNamed(const char* key) const;
    bool Owns(const TextureSlot* slot) const {
        return slots && slot >= slots && slot < slots + num_textures;
    }
    int32_t IndexOf(const TextureSlot* slot) const { return static_cast<int32_t>(slot - slots); }
    // Drops every reference, keeping the pixels.
    void ReleaseAll();
    // The slot's own 9-byte name store.
    char* names_for(const TextureSlot* slot) const { return names_ + IndexOf(slot) * 9; }

    uint8_t* page = nullptr;
    int32_t size_class = -1;
    int32_t num_textures = 0;
    int32_t num_allocated = 0;
    TextureSlot* slots = nullptr;
    int32_t* ref_counts = nullptr;
    int32_t* last_used = nullptr;
    int32_t highest_allocated = 0;

private:
    void CheckAllocated() const;
    // A slot's first reference taken, its last given back.
    void Counted();
    void Uncounted();
    TextureSlot* Take(int32_t i, int32_t frame);
    char* names_ = nullptr;   // 9 bytes per slot: the slots' key copies
};

// Decoded compressed textures kept by chunk name, least recently used dropped
// first beyond a byte limit. A texture pushed out of its slot and wanted again
// is copied back instead of read and decoded again: decoding depends only on
// the chunk and the colour table, both fixed from the cache's Init on.
class DecodedTextures {
public:
    static constexpr size_t kLimitBytes = size_t{4} << 20;

    // The kept edge x edge texels of `chunk` (rows packed), or null.
    const uint8_t* Find(const char* chunk, int32_t edge);
    // Keeps a copy of a decoded square whose rows lie 256 bytes apart.
    void Keep(const char* chunk, int32_t edge, const uint8_t* texels);
    void Clear();
    size_t Bytes() const { return bytes_; }
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        char chunk[9];
        int32_t edge;
        uint64_t used;
        std::vector<uint8_t> texels;
    };
    std::vector<Entry> entries_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
};

class TextureCache {
public:
    TextureCache() = default;
    virtual ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Set-up from [CTS] of the engine .ini; `mdf` holds the texture chunks
    // (and, with Compressed on, the colour table chunk kYuvTableChunk).
    void Init(const char* iniFile, MDF* mdf);

    // A slot of class `level` or smaller holding `key`, or without a name and
    // ready to be filled with it; one reference counted. Null when no class
    // from `level` to 3 has a slot to give.
    TextureSlot* Acquire(int32_t level, const char* key);
    // The same for a key already made by TextureKey (which leaves a key as
    // it is), as a caller acquiring one texture many times keeps it.
    TextureSlot* AcquireKey(int32_t level, const char key9[9]);
    // One more reference to a slot AcquireKey has just handed out and named,
    // counted as an acquire: what AcquireKey would give for the same level
    // and key while the slot is still held and named and nothing else took
    // or filled a slot in between.
    // (Every terrain polygon takes one of these and gives its slot back as
    // it is drawn, so both are inline.)
    TextureSlot* AcquireAgain(TextureSlot* slot) {
        ++render_counts.texture_acquires;
        TexturePool* pool = PoolOf(slot);
        if (!pool) NoPool();
        return pool->Hold(slot, frame_number);
    }
    void Release(TextureSlot* slot) {
        // Found by address, so a slot acquired but never filled is released too.
        if (TexturePool* pool = PoolOf(slot)) pool->Release(slot);
    }
    // Names the slot and loads its pixels from the chunk of its size class
    // (a compressed one from the decoded copy when one is kept).
    void Fill(TextureSlot* slot, const char* key);
    // Drops every reference of every slot, keeping the cached pixels.
    void ReleaseAll();
    void LogStatus() const;
    void SetFrameNumber(int32_t frame) { frame_number = frame; }

    // Chunk readers. The stream stands at the chunk's data; `chunkSize` is
    // the bytes the chunk holds. A chunk too short for the slot ends the
    // program with the file-error report, as does a short read.
    static void LoadRaw(TextureSlot* slot, FILE* stream);
    static void LoadRaw(TextureSlot* slot, FILE* stream, uint32_t chunkSize);
    // Decodes `size` packed bytes at skip k into the slot.
    static void LoadCompressed(TextureSlot* slot, const uint8_t* packed, uint32_t size, int32_t k,
                               const char* name = nullptr);

    uint8_t* Page(int32_t i) const { return pages + static_cast<intptr_t>(i) * kTexturePageBytes; }
    TexturePool* PoolOf(const TextureSlot* slot) const {
        // A pool's slots lie in its own page: the page of the texels names it,
        // unless the record is not one of that pool's.
        if (slot && pools) {
            const uintptr_t page = (reinterpret_cast<uintptr_t>(slot->texels) - reinterpret_cast<uintptr_t>(pages)) /
                                   static_cast<uintptr_t>(kTexturePageBytes);
            if (page < static_cast<uintptr_t>(page_count) && pools[page].Owns(slot)) return &pools[page];
        }
        return SearchPools(slot);
    }

    int32_t page_count = 0;
    uint8_t* buffer = nullptr;
    TexturePool* pools = nullptr;
    int32_t Compressed = 0;
    int32_t DetailLevelling = 0;
    int32_t TextureDLDepth[4] = {};

    uint8_t* pages = nullptr;       // the first 64 KB boundary inside the buffer
    MDF* mdf = nullptr;
    int32_t frame_number = 0;
    DecodedTextures decoded;

private:
    TexturePool* SearchPools(const TextureSlot* slot) const;
    [[noreturn]] static void NoPool();

    std::vector<uint8_t> packed_;   // the last compressed chunk read
};

// The chunk the colour table of compressed textures is read from.
constexpr const char kYuvTableChunk[] = "YUV2IDX_";
// Upper bound on the [CTS] page counts (a 256 MB cache).
constexpr int32_t kMaxTexturePages = 4096;
