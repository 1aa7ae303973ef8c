// The words every component slot ends with, so the object manager can point a
// component at its owner without knowing the module.
#pragma once

#include <cstdint>

struct WorldObject;

// Each module stores its own per-frame function here; the module casts the
// slot back to its own record.
using LegoUpdateFn = void (*)(void* slot);

struct LegoLink {
    WorldObject* owner;
    int32_t slotIndex;  // -1 free
    LegoUpdateFn update;
};
