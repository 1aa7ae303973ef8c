/*
 * Turns a raw random draw into a roll for detection chances.
 */
#include "legos/detect/dtctcommon.h"

int32_t DetectChance() { return DebugRandom(0, __FILE__, __LINE__) >> 8; }
