// The number and orientation value types shared by the game code: 16.16 fixed
// point, binary angles, and the three-word vectors and angle triples the data
// files store.
#pragma once

#include <cstdint>

using Fixed = int32_t;     // 16 fraction bits, 1.0 = 0x10000
using Angle = uint32_t;    // full turn = 2^32, wraps
using Angle16 = uint16_t;  // full turn = 65536

struct FixVector {
    int32_t x, y, z;
};

// Same three-word layout as FixVector.
struct FixAngles {
    Angle heading, pitch, roll;
};
