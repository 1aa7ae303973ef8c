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

struct ObjectPlacement;
struct FixAngles;

void appear_Init();
// The entry named by the record's next key; the render object stands at the
// placement. Null when every slot is taken.
AppearanceSlot* appear_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              const ObjectPlacement* placement, WorldObject* owner);
// Poses the render object and its child nodes at the owner.
void appear_Update(AppearanceSlot* slot);
// The owner's destruction: wreck, debris, effects; frees the slot.
void appear_Destroy(AppearanceSlot* slot);
// The rest angles of the model's first child part; 0 when it has none.
int appear_FirstChildRest(const AppearanceSlot* slot, FixAngles* rest);
// A missile's appearance made from its template's: a free slot with the
// template's record, owned by the missile, its render object loaded at the
// launch place (hidden when `visible` is 0). Null when every slot is taken.
AppearanceSlot* appear_Clone(const AppearanceSlot* from, WorldObject* owner, const ObjectPlacement* placement,
                             int visible);
// Turns the object's aiming nodes (turret, gun) toward its aim.
void appear_AimTurret(WorldObject* o);
// Unlinks and frees the first node, from `first` on, whose name begins with
// `name` (a fired missile's rail).
void appear_ChildRemove(AppearanceSlot* slot, ChildNode* first, const char* name);
// Lets the render object go while the record stays (the weapon templates).
void appear_ReleaseRenderObject(AppearanceSlot* slot);
