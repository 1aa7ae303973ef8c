// The unit class of an object (0..8) by its kind and type: the CPG call-out
// categories, the camera's class cycling and the enemy kill counters use it.
#pragma once

#include <cstdint>

// Kinds 1, 2, 3, 7, 8: 0; kinds 5 and 6 by type (an unknown type: 8); any
// other kind 8.
int32_t Icon_UnitClass(int32_t kind, int32_t typeIndex);
