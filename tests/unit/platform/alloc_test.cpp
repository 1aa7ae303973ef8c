/*
 * Checks the allocator routines against an emulated machine with a fixed amount of free memory. A
 * request passes from a named or general entry point through the installed hook, which charges the
 * block and, with debugging on, adds a line to memory.err. The tests then compare that log, the
 * refreshed figures and the shared AllocLabel. Hooks, label, callback and memory count are global
 * to the process, so the fixture puts them back on both sides of a test. KN_FREEMEM takes effect
 * at host::MemoryReset, so it must be set or cleared before that call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "tests/support/tempdir.h"

namespace {

class AllocHooks : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KN_FREEMEM");
        host::MemoryReset();
        SetAllocDebug(0);
        InstallAllocators();
        MemoryStatsReset();
        InstallDebugAllocators();
        // The plain allocators keep a label a test set by hand (the
        // zeroed-allocation cases): the logs below expect the general one.
        AllocLabel = "GEN_ALLOC";
    }
    void TearDown() override {
        SetAllocDebug(0);
        InstallAllocators();
        MemoryStatsReset();
        AllocLabel = "GEN_ALLOC";
        unsetenv("KN_FREEMEM");
        host::MemoryReset();
    }
    TempDir dir;
};

// MallocNamed puts the label back before it returns, even with logging off. MemFigures is a
// snapshot: it still shows the old total after the allocation, until MemoryAvailable refreshes it.
TEST_F(AllocHooks, DebugOffTouchesNoFileAndStillResetsTheLabel) {
    uint32_t before = MemoryAvailable();
    EXPECT_EQ(before, 16000000u);
    void* p = MallocNamed(100000, "Terrain");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(AllocLabel, "GEN_ALLOC");
    // The figures move only when refreshed, and by the block and its heap overhead.
    EXPECT_EQ(MemFigures.totalFree, before);
    EXPECT_EQ(MemoryAvailable(), before - 100016);
    FreeNamed(p, "Terrain");
    EXPECT_STREQ(AllocLabel, "GEN_ALLOC");
    EXPECT_EQ(MemoryAvailable(), before);
    EXPECT_FALSE(dir.exists("memory.err"));
}

TEST_F(AllocHooks, DebugOnLogsWhatEachCallConsumedOrReturned) {
    SetAllocDebug(1);
    void* p = MallocNamed(100000, "Big");
    ASSERT_NE(p, nullptr);
    // A zero-byte request fails and leaves no line in the log, while freeing null below does log,
    // with an amount of 0. Used amounts are negative and returned ones positive. The 10-byte block
    // costs 16, since the charge includes heap overhead.
    EXPECT_EQ(MallocNamed(0, "X"), nullptr);
    EXPECT_STREQ(AllocLabel, "GEN_ALLOC");
    FreeNamed(nullptr, "Nothing");
    FreeNamed(p, "Big");
    void* q = generalmalloc(10);
    generalfree(q);
    EXPECT_EQ(dir.read("memory.err"),
              "Memory Used -100016   Big\n"
              "Memory Free  0   Nothing\n"
              "Memory Free  100016   Big\n"
              "Memory Used -16   GEN_ALLOC\n"
              "Memory Free  16   GEN_ALLOC\n");
}

TEST_F(AllocHooks, UnwritableLogIsSkipped) {
    SetAllocDebug(1);
    // A directory with the log's name makes opening the log fail. The allocation must still
    // succeed and the label still be reset.
    dir.mkdir("memory.err");
    void* p = MallocNamed(64, "X");
    EXPECT_NE(p, nullptr);
    FreeNamed(p, "X");
    EXPECT_STREQ(AllocLabel, "GEN_ALLOC");
}

int g_purges = 0;
void Purge() { ++g_purges; }

TEST_F(AllocHooks, CallbackRunsBeforeEachAllocationUntilStatsReset) {
    g_purges = 0;
    AllocCallback = Purge;
    void* a = MallocNamed(10, "a");
    void* b = generalcalloc(2, 8);
    // The zero-byte request does not run the callback, so the count stays at 2 after three calls.
    EXPECT_EQ(MallocNamed(0, "zero"), nullptr);
    EXPECT_EQ(g_purges, 2);
    MemoryStatsReset();
    EXPECT_EQ(AllocCallback, nullptr);
    void* c = MallocNamed(10, "c");
    EXPECT_EQ(g_purges, 2);
    generalfree(a);
    generalfree(b);
    generalfree(c);
}

TEST_F(AllocHooks, ZeroedAllocationChecksTheProduct) {
    // The second product is 2^64, which wraps to 0. The third is 2^64 + 2^32, which wraps to 2^32,
    // so a test for a zero product would not catch it.
    const struct { size_t count, size; bool ok; } cases[] = {
        {10, 10, true},
        {SIZE_MAX / 2 + 1, 2, false},   // wraps to 0
        {0x100000001ull, 0x100000000ull, false},
        {3, 0, false},                  // zero bytes, as the plain allocation
    };
    for (CallocFn fn : {DebugCalloc, StdCalloc}) {
        for (const auto& c : cases) {
            AllocLabel = "Z";
            auto* p = static_cast<unsigned char*>(fn(c.count, c.size));
            EXPECT_EQ(p != nullptr, c.ok) << c.count << " x " << c.size;
            if (p) {
                for (size_t i = 0; i < c.count * c.size; ++i) ASSERT_EQ(p[i], 0);
                generalfree(p);
            }
            // DebugCalloc resets the label even when it returns null, as the failing cases show.
            // StdCalloc leaves it to the caller, so it is not checked there.
            if (fn == DebugCalloc) {
                EXPECT_STREQ(AllocLabel, "GEN_ALLOC");
            }
        }
    }
}

TEST_F(AllocHooks, EmulatedMachineSizeSetsTheFiguresAndExhaustion) {
    setenv("KN_FREEMEM", "1000000", 1);
    host::MemoryReset();
    EXPECT_EQ(MemoryAvailable(), 1000000u);
    EXPECT_EQ(MemFigures.heapFree + MemFigures.dpmiFree, MemFigures.totalFree);
    EXPECT_EQ(MemFigures.dpmiFree % 4096, 0u);
    // The whole machine cannot be handed out as one block, because the overhead comes on top of
    // the 1000000 bytes.
    EXPECT_EQ(MallocNamed(1000000, "too big"), nullptr);
    void* p = MallocNamed(900000, "fits");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MallocNamed(200000, "no room left"), nullptr);
    // Only the DPMI figure is refreshed here.
    uint32_t heapBefore = MemFigures.heapFree, totalBefore = MemFigures.totalFree;
    DPMIFreeMemory();
    // 1000000 - 900016 leaves 99984 bytes, which is 24 whole pages of 4096, so the figure is
    // 98304.
    EXPECT_EQ(MemFigures.dpmiFree, (1000000u - 900016u) / 4096 * 4096);
    EXPECT_EQ(MemFigures.heapFree, heapBefore);
    EXPECT_EQ(MemFigures.totalFree, totalBefore);
    FreeNamed(p, "fits");
    EXPECT_EQ(MemoryAvailable(), 1000000u);
}

TEST_F(AllocHooks, InstallersHandTheirRoutinesToTheDosServices) {
    // Setting a hook returns the one it replaces, which shows that SetUp had installed the debug
    // pair in the DOS services too.
    EXPECT_EQ(SetMallocHook(StdMalloc), DebugMalloc);
    EXPECT_EQ(SetFreeHook(StdFree), DebugFree);
    InstallAllocators();
    EXPECT_EQ(generalmalloc, StdMalloc);
    EXPECT_EQ(SetMallocHook(StdMalloc), StdMalloc);
    // Through the DOS services the logging allocator logs too.
    InstallDebugAllocators();
    SetAllocDebug(1);
    void* p = AllocLock(32);
    FreeUnlock(p, 32);
    EXPECT_EQ(dir.read("memory.err"), "Memory Used -48   GEN_ALLOC\nMemory Free  48   GEN_ALLOC\n");
}

TEST_F(AllocHooks, BlocksFromElsewhereAreReleasedWithoutCharge) {
    uint32_t before = MemoryAvailable();
    // This block was never charged to the emulated machine, so crediting it on release would raise
    // the free total above its start.
    generalfree(std::malloc(100));
    EXPECT_EQ(MemoryAvailable(), before);
}

}  // namespace

namespace {

TEST(EmulatedMemoryReset, ReleasingOlderBlocksStaysWithinTheMachine) {
    unsetenv("KN_FREEMEM");
    host::MemoryReset();
    void* p = StdMalloc(5000);
    ASSERT_NE(p, nullptr);
    // The reset forgets the charge for p while p is still held. Freeing it afterwards must not
    // credit it again, or the total would pass 16000000. The next block then costs 112 for 100
    // bytes, counted from a full machine.
    host::MemoryReset();
    StdFree(p);
    EXPECT_EQ(MemoryAvailable(), 16000000u);
    void* q = StdMalloc(100);
    EXPECT_EQ(MemoryAvailable(), 16000000u - 112);
    StdFree(q);
    host::MemoryReset();
}

}  // namespace
