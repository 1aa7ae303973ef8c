/*
 * Each GameRand call advances one shared state and returns its bits 16..30.
 */
#include "platform/random.h"

static uint32_t g_state = 1;

int32_t GameRand() {
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int32_t>((g_state >> 16) & 0x7FFF);
}

void GameSeed(uint32_t seed) { g_state = seed; }
