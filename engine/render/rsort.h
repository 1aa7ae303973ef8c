// Orders render items far to near before an object's items are drawn.
#pragma once

#include <cstdint>

// 16 buckets of 1024 item pointers.
constexpr int32_t kRadixBuckets = 16;
constexpr int32_t kRadixBucketCapacity = 1024;
constexpr int32_t kRadixScratchEntries = kRadixBuckets * kRadixBucketCapacity;

// Sorts `count` item pointers, descending by the unsigned 32-bit key in each
// item's first word, with stable 4-bit digit passes from bit 4 while the digit
// lies below bit 32 - keyBits (always at least the pass over bits 4-7); bits
// 0-3 and the top keyBits bits are not ordered. `scratch` holds
// kRadixScratchEntries pointers. An item whose bucket is full goes to the next
// one up; the result is 1 when every item fitted its own bucket, else 0.
int32_t RadixSortPointers(void** items, void** scratch, int32_t count, int32_t keyBits);
