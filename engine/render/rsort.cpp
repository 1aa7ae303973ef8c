#include "engine/render/rsort.h"

#include <cstring>

namespace {

inline uint32_t KeyOf(const void* item) {
    uint32_t key;
    std::memcpy(&key, item, sizeof key);
    return key;
}

// An object's few items (most models give under a dozen) are put in order by
// insertion: the radix passes' bucket set-up and gathers cost more than that.
constexpr int32_t kInsertionMost = 32;

// The stable descending order of the passes, by the bits they look at. With
// no more items than a bucket holds nothing can spill, so this is their
// result exactly.
void InsertionSort(void** items, int32_t count, uint32_t ordered) {
    uint32_t keys[kInsertionMost];
    for (int32_t i = 0; i < count; ++i) {
        void* item = items[i];
        const uint32_t key = KeyOf(item) & ordered;
        int32_t j = i;
        for (; j > 0 && keys[j - 1] < key; --j) {
            keys[j] = keys[j - 1];
            items[j] = items[j - 1];
        }
        keys[j] = key;
        items[j] = item;
    }
}

}  // namespace

int32_t RadixSortPointers(void** items, void** scratch, int32_t count, int32_t keyBits) {
    if (count < 2) return 1;
    bool overflow = false;
    // A digit at bit 32 or above is 0 for every key: such passes change nothing.
    const int32_t limit = keyBits < 0 ? 32 : 32 - keyBits;
    uint32_t ordered = 0;
    for (int32_t shift = 4; shift == 4 || (shift < limit && shift < 32); shift += 4) ordered |= 0xFu << shift;
    if (count <= kInsertionMost) {
        InsertionSort(items, count, ordered);
        return 1;
    }
    // Where no bucket can fill, a pass whose digit every key shares keeps the
    // order as it stands and is left out.
    uint32_t differ = ordered;
    if (count <= kRadixBucketCapacity) {
        differ = 0;
        const uint32_t first = KeyOf(items[0]);
        for (int32_t i = 1; i < count; ++i) differ |= KeyOf(items[i]) ^ first;
        differ &= ordered;
    }
    int32_t shift = 4;
    do {
        if (((differ >> shift) & 15) == 0) {
            shift += 4;
            continue;
        }
        int32_t filled[kRadixBuckets] = {};
        // Items that find every bucket from their digit up full are kept ahead
        // of bucket 15, at the front of the array, whose places the pass has
        // already read.
        int32_t spilled = 0;
        for (int32_t i = 0; i < count; ++i) {
            void* item = items[i];
            int32_t d = static_cast<int32_t>((KeyOf(item) >> shift) & 15);
            while (d < kRadixBuckets && filled[d] == kRadixBucketCapacity) {
                overflow = true;
                ++d;
            }
            if (d == kRadixBuckets)
                items[spilled++] = item;
            else
                scratch[d * kRadixBucketCapacity + filled[d]++] = item;
        }
        void** out = items + spilled;
        for (int32_t d = kRadixBuckets - 1; d >= 0; --d) {
            std::memcpy(out, scratch + d * kRadixBucketCapacity, sizeof(void*) * static_cast<size_t>(filled[d]));
            out += filled[d];
        }
        shift += 4;
    } while (shift < limit && shift < 32);
    return overflow ? 0 : 1;
}
