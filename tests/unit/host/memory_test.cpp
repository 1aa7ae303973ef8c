/*
 * Checks how KN_FREEMEM and charges set the emulated memory figures, that a seed gives a fixed
 * random sequence, and that selecting a backend takes effect.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/host.h"
#include "platform/random.h"

namespace {

TEST(EmulatedMemory, BudgetAndCharges) {
    // An inherited KN_FREEMEM would change the default expected below.
    unsetenv("KN_FREEMEM");
    host::MemoryReset();
    EXPECT_EQ(host::MemoryBudget(), 16000000u);
    host::MemoryCharge(1000000);
    EXPECT_EQ(host::MemoryFree(), 15000000u);
    host::MemoryCharge(-1000000);
    EXPECT_EQ(host::MemoryFree(), 16000000u);
    // Overcharged by 4000000: free memory stops at 0 instead of wrapping round as an unsigned
    // value.
    host::MemoryCharge(20000000);
    EXPECT_EQ(host::MemoryFree(), 0u);

    // A number too large for 32 bits is capped at 0x7FFFFFFF; unparsable text gives the default.
    const struct { const char* env; uint32_t budget; } cases[] = {
        {"7000000", 7000000u}, {"99999999999", 0x7FFFFFFFu}, {"junk", 16000000u}, {"", 16000000u},
    };
    for (const auto& c : cases) {
        setenv("KN_FREEMEM", c.env, 1);
        host::MemoryReset();
        EXPECT_EQ(host::MemoryBudget(), c.budget) << c.env;
    }
    unsetenv("KN_FREEMEM");
    host::MemoryReset();
}

TEST(GameRandom, MatchesTheClassicGenerator) {
    GameSeed(1);
    // From seed 1, (1 * 1103515245 + 12345) >> 16 gives the first value, 16838.
    const int32_t first[] = {16838, 5758, 10113, 17515, 31051};
    for (int32_t v : first) EXPECT_EQ(GameRand(), v);
    GameSeed(12345);
    for (int i = 0; i < 10000; ++i) {
        int32_t v = GameRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
}

TEST(Backend, SelectedExplicitly) {
    host::SelectBackend(host::Backend::Headless);
    EXPECT_EQ(host::CurrentBackend(), host::Backend::Headless);
    // Headless alone must bring the virtual clock, as this test never calls UseVirtual.
    EXPECT_TRUE(host::clock::IsVirtual());
}

}  // namespace
