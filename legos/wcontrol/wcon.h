// What the weapon-control components share.
#pragma once

#include <cstdint>

constexpr int kLoadoutCount = 10;

// The wdat.iff keys of loadout numbers 0..9 (filled by wcon_Init).
extern char LoadoutCodes[kLoadoutCount][5];

void wcon_Init();
