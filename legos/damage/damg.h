// Damage components: non-player objects (damg), the player's helicopter
// (plyrdamg) and the damage a missile carries (weapdamg).
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

constexpr int kDamageSlots = 400;
constexpr int kWeaponDamageSlots = 112;

// A pending hit is a gun-burst record or this mark for a collision or blast.
inline const void* PendingHitMark() {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(1));
}

struct DamageSlot {
    WorldObject* hitBy;
    const void* pendingHit;
    WorldObject* killer;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;  // origin above the bottom of the box
    int32_t hitPoints;     // -1 cannot be destroyed
    int32_t damage;
    int32_t burning;
    Fixed burnTimer;
    uint32_t classWord;    // class x 16 + subtype (low four bits)
    LegoLink link;
};

struct PlayerSystem {
    uint8_t type;
    int32_t maximum;
    int32_t damage;
    int32_t hitChance;  // 1/128
    uint8_t category;   // hit direction 0..5
    int32_t announced;
};

struct PlayerDamageExtra {
    uint8_t byte;
    int32_t values[3];
};

struct PlayerDamage {
    PlayerSystem systems[9];
    PlayerDamageExtra extra[6];
    int32_t fireFlag1, fireFlag2;
    int32_t gunOverheated;
    Fixed gunHeat;
    int32_t burning;
    Fixed burnTimer;
    int32_t fuelLeak, fuelRemarkPending;
    int32_t oilLeak, oilRemarkPending;
    Fixed leakTimer;
    int32_t hitByEnemy;
    WorldObject* hitBy;
    const void* pendingHit;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;
    LegoLink link;
};

struct WeaponDamage {
    WorldObject* hitBy;
    const void* pendingHit;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;  // equal to the third extent
    LegoLink link;
};

struct ObjectPlacement;

void damg_Init();
DamageSlot* damg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form, WorldObject* owner);
void damg_Update(DamageSlot* slot);
void damg_Free(DamageSlot* slot);

void plyrdamg_Init();
PlayerDamage* plyrdamg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form, WorldObject* owner);
void plyrdamg_Update(PlayerDamage* slot);
void plyrdamg_Free(PlayerDamage* slot);

void weapdamg_Init();
WeaponDamage* weapdamg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form, WorldObject* owner);
// A free slot with the template's record, owned by the missile; null when
// every slot is taken.
WeaponDamage* weapdamg_Clone(const WeaponDamage* from, WorldObject* owner);
void weapdamg_Update(WeaponDamage* slot);
void weapdamg_Free(WeaponDamage* slot);
