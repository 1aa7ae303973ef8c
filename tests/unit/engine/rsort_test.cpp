#include "engine/render/rsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/random.h"

namespace {

// An item: its key first, then its place in the input.
struct Item {
    uint32_t key;
    int32_t id;
};

struct Sorted {
    int32_t result;
    std::vector<int32_t> ids;
};

Sorted Sort(std::vector<Item>& items, int32_t keyBits) {
    std::vector<void*> ptrs;
    for (auto& it : items) ptrs.push_back(&it);
    std::vector<void*> scratch(kRadixScratchEntries);
    Sorted s;
    s.result = RadixSortPointers(ptrs.data(), scratch.data(), static_cast<int32_t>(ptrs.size()), keyBits);
    for (void* p : ptrs) s.ids.push_back(static_cast<Item*>(p)->id);
    return s;
}

TEST(RadixSort, OrdersDescendingByTheSortedBits) {
    struct Case {
        const char* what;
        std::vector<uint32_t> keys;
        int32_t key_bits;
        std::vector<int32_t> order;  // input places, in sorted order
    };
    const Case cases[] = {
        {"descending", {0x10, 0x20, 0x30}, 24, {2, 1, 0}},
        {"bits 0-3 never sorted", {0x11, 0x12}, 24, {0, 1}},
        {"ties keep their order", {0x20, 0x50, 0x20, 0x50, 0x20}, 24, {1, 3, 0, 2, 4}},
        {"b 24: bits 4-7 only", {0x110, 0x020}, 24, {1, 0}},
        {"b 28: bits 4-7 only", {0x110, 0x020}, 28, {1, 0}},
        {"b 20: bits 4-11", {0x110, 0x020}, 20, {0, 1}},
        {"b 20: bit 12 unsorted", {0x0100, 0x1000}, 20, {0, 1}},
        {"b 16: bits 4-15", {0x0100, 0x1000}, 16, {1, 0}},
        {"b 16: bit 16 unsorted", {0x10000, 0x0010}, 16, {1, 0}},
        {"b 0: every bit from 4", {0x10000000, 0xF0000000, 0x80000010}, 0, {1, 2, 0}},
        {"b 32: still one pass", {0x10, 0x30, 0x20}, 32, {1, 2, 0}},
        {"b 40: still one pass", {0x10, 0x30, 0x20}, 40, {1, 2, 0}},
        {"negative b: every bit from 4", {0x10000000, 0xF0000000}, -3, {1, 0}},
        {"unsigned keys", {0x7FFFFFF0, 0x80000000}, 0, {1, 0}},
        {"one item", {0x40}, 16, {0}},
        {"no items", {}, 16, {}},
    };
    for (const auto& c : cases) {
        std::vector<Item> items;
        for (uint32_t k : c.keys) items.push_back({k, static_cast<int32_t>(items.size())});
        const Sorted s = Sort(items, c.key_bits);
        EXPECT_EQ(s.result, 1) << c.what;
        EXPECT_EQ(s.ids, c.order) << c.what;
    }
}

// A sort of many keys agrees with a stable sort on the sorted bits.
TEST(RadixSort, AgreesWithAStableSortOnTheSortedBits) {
    GameSeed(7);
    for (int32_t keyBits : {28, 19, 16, 0}) {
        std::vector<Item> items;
        for (int i = 0; i < 2000; ++i)
            items.push_back({static_cast<uint32_t>(GameRand()) << 17 ^ static_cast<uint32_t>(GameRand()), i});
        // Whole digits from bit 4 while a digit starts below bit 32 - b.
        uint32_t mask = 0;
        for (int shift = 4; shift == 4 || (shift < 32 - keyBits && shift < 32); shift += 4) mask |= 0xFu << shift;
        std::vector<Item> want = items;
        std::stable_sort(want.begin(), want.end(),
                         [&](const Item& a, const Item& b) { return (a.key & mask) > (b.key & mask); });
        const Sorted s = Sort(items, keyBits);
        EXPECT_EQ(s.result, 1);
        std::vector<int32_t> ids;
        for (const auto& it : want) ids.push_back(it.id);
        EXPECT_EQ(s.ids, ids) << keyBits;
    }
}

// Lists of every size an object's items come in, and longer ones whose keys
// share some digits, agree with a stable sort on the sorted bits.
TEST(RadixSort, ShortListsAndSharedDigitsAgreeWithAStableSort) {
    GameSeed(11);
    struct Case {
        const char* what;
        int32_t count;
        uint32_t varying;  // the key bits that differ from item to item
        uint32_t fixed;    // bits every key has
        int32_t key_bits;
    };
    const Case cases[] = {
        {"two", 2, 0xFFFFFFFF, 0, 16},
        {"a model's few", 7, 0x000FFFF0, 0, 13},
        {"many ties", 20, 0x00000030, 0x1200, 13},
        {"the longest by insertion", 32, 0xFFFFFFFF, 0, 0},
        {"just past insertion", 33, 0xFFFFFFFF, 0, 0},
        {"low digits alone vary", 300, 0x000000FF, 0xABC00, 4},
        {"middle digits alone vary", 500, 0x00FF0000, 0x0000FF00, 0},
        {"unsorted bits vary", 60, 0xF000000F, 0x120, 8},
        {"one digit alone", 1024, 0x00000F00, 0x50, 12},
    };
    for (const auto& c : cases) {
        std::vector<Item> items;
        for (int i = 0; i < c.count; ++i) {
            const uint32_t r = static_cast<uint32_t>(GameRand()) << 17 ^ static_cast<uint32_t>(GameRand()) << 3 ^
                               static_cast<uint32_t>(GameRand());
            items.push_back({(r & c.varying) | c.fixed, i});
        }
        uint32_t mask = 0;
        for (int shift = 4; shift == 4 || (shift < 32 - c.key_bits && shift < 32); shift += 4) mask |= 0xFu << shift;
        std::vector<Item> want = items;
        std::stable_sort(want.begin(), want.end(),
                         [&](const Item& a, const Item& b) { return (a.key & mask) > (b.key & mask); });
        const Sorted s = Sort(items, c.key_bits);
        EXPECT_EQ(s.result, 1) << c.what;
        std::vector<int32_t> ids;
        for (const auto& it : want) ids.push_back(it.id);
        EXPECT_EQ(s.ids, ids) << c.what;
    }
}

// 1025 items of one digit: the last goes to the bucket above, which is
// gathered first, and the sort reports the overflow.
TEST(RadixSort, FullBucketSpillsIntoTheNextOne) {
    struct Case {
        uint32_t digit_key;
        int32_t extra_key;  // one more item of another digit, or -1
    };
    for (const Case c : {Case{0x30, -1}, Case{0x30, 0x40}, Case{0x00, 0x10}}) {
        std::vector<Item> items;
        for (int i = 0; i < 1025; ++i) items.push_back({c.digit_key, i});
        if (c.extra_key >= 0) items.push_back({static_cast<uint32_t>(c.extra_key), 1025});
        const Sorted s = Sort(items, 28);
        EXPECT_EQ(s.result, 0);
        std::vector<int32_t> want;
        want.push_back(1024);
        if (c.extra_key >= 0) want.push_back(1025);  // behind the spilled item in its bucket
        for (int i = 0; i < 1024; ++i) want.push_back(i);
        EXPECT_EQ(s.ids, want) << c.digit_key;
    }
}

TEST(RadixSort, ExactlyFullBucketsAreNoOverflow) {
    std::vector<Item> items;
    for (int i = 0; i < 1024; ++i) items.push_back({0xF0, i});
    for (int i = 0; i < 1024; ++i) items.push_back({0x00, 1024 + i});
    const Sorted s = Sort(items, 28);
    EXPECT_EQ(s.result, 1);
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(s.ids[i], i);
}

// Bucket 15 has none above it: what does not fit stays ahead of it, every
// item kept once, and nothing is written past the scratch.
TEST(RadixSort, OverflowOfTheTopBucketKeepsEveryItem) {
    const struct {
        int32_t top_items, low_items;
    } cases[] = {{1025, 0}, {1030, 3}, {1024 * 16 + 5, 0}};
    for (const auto& c : cases) {
        std::vector<Item> items;
        for (int i = 0; i < c.low_items; ++i) items.push_back({0x10, i});
        for (int i = 0; i < c.top_items; ++i) items.push_back({0xF0, c.low_items + i});
        const Sorted s = Sort(items, 28);
        EXPECT_EQ(s.result, 0);
        std::vector<int32_t> ids = s.ids;
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<int32_t>(i));
        if (c.top_items == 1030) {
            // Items 1024.. of key 0xF0 are spilled: first, in input order;
            // then bucket 15's 1024, then the three of digit 1.
            std::vector<int32_t> want;
            for (int i = 3 + 1024; i < 3 + 1030; ++i) want.push_back(i);
            for (int i = 3; i < 3 + 1024; ++i) want.push_back(i);
            for (int i = 0; i < 3; ++i) want.push_back(i);
            EXPECT_EQ(s.ids, want);
        }
    }
}

}  // namespace
