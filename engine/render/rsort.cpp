#include "engine/render/rsort.h"

#include <cstring>

namespace {

inline uint32_t KeyOf(const void* item) {
    uint32_t key;
    std::memcpy(&key, item, sizeof key);
    return key;
}

}  // namespace

int32_t RadixSortPointers(void** items, void** scratch, int32_t count, int32_t keyBits) {
    if (count < 2) return 1;
    bool overflow = false;
    // A digit at bit 32 or above is 0 for every key: such passes change nothing.
    const int32_t limit = keyBits < 0 ? 32 : 32 - keyBits;
    int32_t shift = 4;
    do {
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
