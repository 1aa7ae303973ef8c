// The texture heap, the frame arena and the render view's derived figures.
#include "engine/render/rendersys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/view.h"

namespace {

// Checks the engine's storage for textures and frames and the figures its renderer derives. The
// heap tests use heaps small enough to work out each byte count by hand, and reach blocks through
// handles, which stay good while Compact moves the bytes under them. The drawing test depends on
// an order: allocate an item, fill it, register it, sort, then draw, which calls back through the
// item's type. The view and light tests compare shifts, clip limits and shade levels with worked
// values.
TEST(TRSHeap, FreshHeapIsAllFreeAndSetsTheLowWaterMark) {
    TRSHeap h(4, 1000);
    ASSERT_FALSE(h.Empty());
    EXPECT_EQ(h.FreeBytes(), 1000);
    EXPECT_EQ(h.low_water, 1000);
    TRSHeap none(0, 1000);
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.Alloc(10), nullptr);
}

TEST(TRSHeap, AFullTableCompactsAndGrowsBy32Slots) {
    TRSHeap h(1, 1000);
    TRSHeap::Handle a = h.Alloc(100);
    ASSERT_NE(a, nullptr);
    TRSHeap::Handle b = h.Alloc(100);
    ASSERT_NE(b, nullptr);
    // The slot table costs 4 bytes a slot, so 32 more take 128 of the 1000 free bytes; the blocks
    // take 200 and 672 are left. The 8 framing bytes of a block do not show in FreeBytes.
    EXPECT_EQ(h.slot_count, 33);
    EXPECT_EQ(h.table_exhaustions, 1);
    EXPECT_EQ(h.live_count, 2);
    // Table, then two framed blocks: what is left is the free figure.
    EXPECT_EQ(h.FreeBytes(), 1004 - 33 * 4 - 200);
}

TEST(TRSHeap, CompactionMovesLaterBlocksUpAndKeepsHandles) {
    TRSHeap h(8, 1000);
    TRSHeap::Handle a = h.Alloc(10), b = h.Alloc(20), c = h.Alloc(30);
    std::memset(h.Data(a), 'a', 10);
    std::memset(h.Data(b), 'b', 20);
    std::memset(h.Data(c), 'c', 30);
    uint8_t* const aBefore = h.Data(a);
    uint8_t* const cBefore = h.Data(c);
    // This leaves a hole of 28 bytes, 20 of data and 8 of framing, and c moves up by that much
    // when it closes. A pointer from Data must be fetched again after a move.
    h.Free(b);
    EXPECT_EQ(h.dirty, 1);
    h.Lock();
    h.Compact();
    EXPECT_EQ(h.Data(c), cBefore);   // locked: nothing moves
    EXPECT_EQ(h.dirty, 1);
    h.Unlock();
    h.Compact();
    EXPECT_EQ(h.Data(a), aBefore);
    EXPECT_EQ(h.Data(c), cBefore + 20 + 8);
    EXPECT_EQ(std::vector<uint8_t>(h.Data(c), h.Data(c) + 30), std::vector<uint8_t>(30, 'c'));
    EXPECT_EQ(std::vector<uint8_t>(h.Data(a), h.Data(a) + 10), std::vector<uint8_t>(10, 'a'));
    EXPECT_EQ(h.SizeOf(c), 30);
    EXPECT_EQ(h.dirty, 0);
    EXPECT_EQ(h.compactions, 1);
    EXPECT_EQ(h.FreeBytes(), 1000 - 40);
}

TEST(TRSHeap, ARequestThatDoesNotFitAfterCompactionIsRefused) {
    TRSHeap h(2, 100);
    TRSHeap::Handle a = h.Alloc(50);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(h.Alloc(40), nullptr);   // 50 + 8 + 40 + 8 > 100
    EXPECT_EQ(h.live_count, 1);
    h.Free(a);
    EXPECT_NE(h.Alloc(84), nullptr);   // the freed block comes back by compaction
    EXPECT_EQ(h.Alloc(0), nullptr);
}

TEST(FrameArena, FreshArenaGivesUpTo65532BytesAndRefusesMore) {
    FrameArena a;
    ASSERT_EQ(a.Init(65536), 1);
    EXPECT_EQ(a.Alloc(65533), nullptr);
    // The refused request must have taken nothing, or this largest one could not succeed.
    EXPECT_NE(a.Alloc(65532), nullptr);
    a.Reset();
    EXPECT_EQ(a.top, 65536);
}

// DrawProbe stores without checking the index, so a test sets g_drawn to 0 first and draws at most
// 8 items.
int g_drawOrder[8];
int g_drawn = 0;
void DrawProbe(RenderItem* item, const DrawRecord*) { g_drawOrder[g_drawn++] = item->key; }
const RenderItemType kProbe{DrawProbe};

TEST(FrameArena, DrawsRegisteredItemsFarFirstAfterTheSort) {
    FrameArena a;
    ASSERT_EQ(a.Init(4096), 1);
    for (int key : {0x100, 0x3000, 0x20}) {
        auto* item = static_cast<RenderItem*>(a.Alloc(sizeof(RenderItem)));
        ASSERT_NE(item, nullptr);
        *item = RenderItem{key, &kProbe};
        a.Register(item);
    }
    EXPECT_EQ(a.count, 3);
    a.Sort(19);
    g_drawn = 0;
    DrawRecord r{};
    a.DrawAll(&r);
    ASSERT_EQ(g_drawn, 3);
    EXPECT_EQ(g_drawOrder[0], 0x3000);
    EXPECT_EQ(g_drawOrder[1], 0x100);
    EXPECT_EQ(g_drawOrder[2], 0x20);
}

TEST(RenderView, DepthShiftOfRanges) {
    // A non-zero range expects 32 less its count of trailing zero bits: 37888000 is 4625 * 2^13,
    // which gives 19, and an odd range gives 32. Zero gives 1.
    const struct {
        int32_t range, shift;
    } cases[] = {{37888000, 19}, {400000, 25}, {0, 1}, {2, 31}, {1 << 30, 2}, {37888001, 32}};
    for (const auto& c : cases) EXPECT_EQ(DepthShiftOf(c.range), c.shift) << c.range;
}

TEST(RenderView, ClipWindowLimitsToTheFullWindow) {
    RenderView v;
    v.SetWindow(0, 0, 319, 239, 0x18E3, kFixOne);
    EXPECT_EQ(v.ClipWindow(400, 0, 500, 10), 0);
    EXPECT_EQ(v.ClipWindow(-10, 100, 100, 300), 1);
    EXPECT_EQ(v.clip_x0, 0);
    EXPECT_EQ(v.clip_y0, 100);
    EXPECT_EQ(v.clip_x1, 100);
    EXPECT_EQ(v.clip_y1, 239);
}

TEST(Light, ShadeLevelsFollowTheLocalDirection) {
    Light l;
    l.Set(0, 0, 64 * 100, 200);
    l.Localise(&kFixIdentity);
    const WinogradPair facing{0, 0, kFixOne, 0};
    const WinogradPair away{0, 0, -kFixOne, 0};
    EXPECT_EQ(l.ShadeLevel(&facing, 0), 200);
    EXPECT_EQ(l.ShadeLevel(&away, 0), 0);
    EXPECT_EQ(l.ShadeLevel(&away, 1), 200);
    // Intensity is held shifted left by 16 bits; 400 is cut to 255.
    l.intensity = 400 << 16;
    EXPECT_EQ(l.ShadeLevel(&facing, 0), 255);
}

}  // namespace
