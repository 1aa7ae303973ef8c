// Appearance component (module appear, data file appr.iff): the object's 3-D
// model in the render engine, the child nodes attached to it (rotors, turret,
// radar, gun, sight, weapon stores), the wreck it leaves, the effects of its
// destruction and the debris that flies off.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct VFX_OA_Ref;  // engine render object handle
struct ObjectPlacement;

constexpr int kAppearanceSlots = 437;
constexpr int kDebrisEntries = 50;

struct ChildNode {
    char name[9];
    VFX_OA_Ref* renderObject;
    // Body-frame position in world units; for debris the world position.
    FixVector offset;
    FixAngles angles;  // relative to the owner
    ChildNode* previous;
    ChildNode* next;  // debris: kDebrisUnlaunched until the piece is thrown
};

// The next-link mark of a debris piece that has not been thrown yet.
ChildNode* const kDebrisUnlaunched = reinterpret_cast<ChildNode*>(-1);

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

struct DebrisEntry {
    ChildNode* node;  // null: free
    Fixed velocity[3];  // world units per second
};

extern AppearanceSlot aAppearance[kAppearanceSlots];
extern DebrisEntry aDebris[kDebrisEntries];

void appear_Init();
// The co-pilot's remark when the player destroys a unit of the side, by a
// draw 0..99; null for none.
const char* PlayerKillRemark(int32_t side, int32_t draw);
// The entry named by the record's next key; the render object stands at the
// placement. Null when every slot is taken.
AppearanceSlot* appear_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              const ObjectPlacement* placement, WorldObject* owner);
// The same with the entry key given (the helicopters rebuilt for a loadout).
AppearanceSlot* appear_CreateNamed(const char* key, int32_t recordNumber, const char* kindTag, const IffForm* form,
                                   const ObjectPlacement* placement, WorldObject* owner);
void appear_Load(const IffForm* form, AppearanceSlot* slot, LegoKey key, const char* kindTag, int32_t recordNumber,
                 const ObjectPlacement* placement);
// Poses the render object and its child nodes at the owner.
void appear_Update(AppearanceSlot* slot);
// Stands the main render object at its final place once: the stationary
// kinds, which the per-frame update does not move, after their build has
// set their height and attitude.
void appear_Place(AppearanceSlot* slot, const FixAngles& orientation, FixVector position);
// Releases the slot, its nodes and render objects without any effect.
void appear_Free(AppearanceSlot* slot);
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
// A new node with its render object at parent position + offset; fatal 1
// "Child Node" when it cannot be allocated.
ChildNode* appear_ChildCreate(const char* name, const char* model, FixVector parentPosition, FixVector offset,
                              FixAngles angles);
// Unlinks and frees the first node, from `first` on, whose name begins with
// `name` (a fired missile's rail).
void appear_ChildRemove(AppearanceSlot* slot, ChildNode* first, const char* name);
// Lets the render object go while the record stays (the weapon templates).
void appear_ReleaseRenderObject(AppearanceSlot* slot);

// Debris: pieces thrown off a destroyed object until they hit the ground.
void appear_DebrisAdd(ChildNode* node);
void appear_DebrisUpdate();
void appear_DebrisClear();

// Loads and pins the models most used by the mission's objects while memory
// allows.
void appear_CacheModels();
