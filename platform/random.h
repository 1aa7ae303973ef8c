// The program's random generator: the DOS compiler's contract (32-bit linear
// congruential, RAND_MAX 32767; seeded with 1 the first value is 16838), so a
// seed gives the same sequence on every machine. Game and engine code call
// these, never the C library's rand().
#pragma once

#include <cstdint>

constexpr int32_t kRandMax = 32767;

int32_t GameRand();
void GameSeed(uint32_t seed);
