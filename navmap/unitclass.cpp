/*
 * Turns an object's kind and type index into a class number from 0 to 8, using one lookup table
 * for kind 5 and another for kind 6.
 */
#include "navmap/unitclass.h"

namespace {

constexpr int32_t kStationaryClass[41] = {1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 3, 3, 3, 4, 7, 7, 7,
                                          7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 7, 7, 7, 7, 7, 1, 7, 1};
constexpr int32_t kMobileClass[33] = {1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 7, 7, 3, 3, 3, 3,
                                      7, 7, 7, 7, 4, 7, 7, 5, 5, 5, 5, 3, 7, 2, 7, 7};
constexpr int32_t kNoClass = 8;

template <int N>
int32_t ClassOf(const int32_t (&table)[N], int32_t type) {
    // N is deduced from the array, so each table brings its own bound: type 40 is valid in the
    // 41-entry table but gives 8 with the 33-entry one.
    return type >= 0 && type < N ? table[type] : kNoClass;
}

}  // namespace

int32_t Icon_UnitClass(int32_t kind, int32_t typeIndex) {
    switch (kind) {
        case 1: case 2: case 3: case 7: case 8:
            return 0;
        case 5:
            return ClassOf(kStationaryClass, typeIndex);
        case 6:
            return ClassOf(kMobileClass, typeIndex);
        default:
            return kNoClass;
    }
}
