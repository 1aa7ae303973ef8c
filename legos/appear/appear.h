// Appearance component: the object's 3-D model, its child nodes and wreck.
#pragma once

#include <cstdint>

#include "legos/lego.h"

struct VFX_OA_Ref;  // engine render object handle
struct ChildNode;

constexpr int kAppearanceSlots = 437;

struct AppearanceSlot {
    VFX_OA_Ref* renderObject;  // none when the entry's model is "NONE"
    ChildNode* children;
    char modelName[9];
    char wreckName[9];
    int32_t explosionSize;    // blast radius = this x 64
    int32_t smokeTime;        // whole seconds
    int32_t destructionType;  // 0 none, 2 child nodes fly off, else effects only
    int32_t depthBias;
    LegoLink link;
};
